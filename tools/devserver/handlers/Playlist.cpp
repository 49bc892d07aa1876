// The song choice's play list: the player's own songs, kept with his
// account, added and taken out one at a time and listed whole.
#include "tools/devserver/MessageIds.h"
#include "tools/devserver/handlers/Records.h"

#include <algorithm>

namespace devserver {

namespace {

constexpr std::int32_t kOk = 0;
constexpr std::int32_t kRefused = 1;
constexpr std::uint32_t kSongMark = 0x01000000;
// More than the songs one page of the list shows several times over.
constexpr std::size_t kPlaylistSongs = 50;

bool SongKnown(const Context& ctx, std::uint32_t song)
{
    const std::vector<std::uint32_t> songs = SongIndexes(ctx.settings.charts);
    return std::find(songs.begin(), songs.end(), song) != songs.end();
}

// A song value carries the song's index in its low three bytes and 0x01
// above them.
bool ReadSong(PayloadReader& in, std::uint32_t& song)
{
    const std::uint32_t value = in.U32();
    song = value & 0xFFFFFF;
    return value >> 24 == kSongMark >> 24;
}

// A song the server knows and the list lacks goes at its end, while the
// list has room.
void OnPlaylistAddReq(Context& ctx, PayloadReader& in)
{
    std::uint32_t song = 0;
    const bool marked = ReadSong(in, song);
    if (!ctx.Finish(kMsgPlaylistAddReq, in))
        return;
    Account* a = ctx.world.FindAccount(ctx.session.account);
    std::int32_t result = kRefused;
    if (a != nullptr && marked && SongKnown(ctx, song) && a->playlist.size() < kPlaylistSongs &&
        std::find(a->playlist.begin(), a->playlist.end(), song) == a->playlist.end()) {
        a->playlist.push_back(song);
        result = kOk;
    }
    ctx.Reply(kMsgPlaylistAddAck, PayloadWriter().I32(result).Take());
}

void OnPlaylistDelReq(Context& ctx, PayloadReader& in)
{
    std::uint32_t song = 0;
    const bool marked = ReadSong(in, song);
    if (!ctx.Finish(kMsgPlaylistDelReq, in))
        return;
    Account* a = ctx.world.FindAccount(ctx.session.account);
    std::int32_t result = kRefused;
    if (a != nullptr && marked) {
        const auto it = std::find(a->playlist.begin(), a->playlist.end(), song);
        if (it != a->playlist.end()) {
            a->playlist.erase(it);
            result = kOk;
        }
    }
    ctx.Reply(kMsgPlaylistDelAck, PayloadWriter().I32(result).Take());
}

void OnSongListReq(Context& ctx, PayloadReader& in)
{
    if (!ctx.Finish(kMsgSongListReq, in))
        return;
    const Account* a = ctx.world.FindAccount(ctx.session.account);
    PayloadWriter out;
    out.I32(a != nullptr ? static_cast<std::int32_t>(a->playlist.size()) : 0);
    if (a != nullptr)
        for (const std::uint32_t song : a->playlist)
            out.U32(song | kSongMark);
    ctx.Reply(kMsgSongListAck, out.Take());
}

} // namespace

void RegisterPlaylistHandlers(HandlerTable& table)
{
    table[kMsgPlaylistAddReq] = {OnPlaylistAddReq, true};
    table[kMsgPlaylistDelReq] = {OnPlaylistDelReq, true};
    table[kMsgSongListReq] = {OnSongListReq, true};
}

} // namespace devserver
