// The song choice's play-list readers on arbitrary payloads: a list holds
// no more songs than its count and its frame, each a song index of 24 bits,
// matched against the group's songs as the dialog matches them, and the
// list read before stays as it was only when even the count is missing.
#include "dialogs/DialogMsg.h"
#include "fuzz/common/GameMessages.h"

#include <algorithm>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace dialog_msg;
    // The songs of the dialog's group.
    const std::vector<std::int32_t> groupSongs = {0, 1, 7, 100, 0x00FFFFFF};
    std::vector<std::int32_t> playList;
    ForEachMessage(data, size, {kMsgPlaylistAddAck, kMsgPlaylistDelAck, kMsgSongListAck}, [&](CMsg& m) {
        const std::size_t payload = std::size_t(m.GetSize()) - CMsg::kHeaderSize;
        if (m.GetID() != kMsgSongListAck) {
            std::int32_t result = 0;
            Require(ReadPlaylistResult(m, result) == (payload >= 4));
            return;
        }
        std::vector<std::int32_t> songs = {-1};
        if (!ReadSongListAck(m, songs)) {
            Require(payload < 4 && songs.empty());
            return;
        }
        std::int32_t count = 0;
        std::copy_n(m.Data() + CMsg::kHeaderSize, sizeof count, reinterpret_cast<std::uint8_t*>(&count));
        Require(songs.size() <= std::size_t(std::max(count, 0)) && 4 + songs.size() * 4 <= payload);
        playList.clear();
        for (std::int32_t song : songs) {
            Require(song >= 0 && song <= 0x00FFFFFF);
            if (std::find(groupSongs.begin(), groupSongs.end(), song) != groupSongs.end())
                playList.push_back(song);
        }
        Require(playList.size() <= songs.size());
    });
    return 0;
}
