// The replay screen's song-key reader on arbitrary payloads: the entries go
// into the screen's five slots as the screen copies them, only whole ones
// are kept, and a refusal keeps none.
#include "State/ReplayMsg.h"
#include "fuzz/common/GameMessages.h"

#include <algorithm>
#include <array>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace replay_msg;
    std::array<SongInfoEntry, kSongInfoSlots> slots{};
    ForEachMessage(data, size, {kMsgSongInfoAck}, [&](CMsg& m) {
        const std::size_t payload = std::size_t(m.GetSize()) - CMsg::kHeaderSize;
        const auto ack = ReadSongInfoAck(m);
        if (!ack)
            return;
        if (ack->status != 0) {
            Require(ack->entries.empty());
            return;
        }
        constexpr std::size_t kEntry = SongInfoEntry::kKeySize + SongInfoEntry::kBlockSize;
        Require(5 + ack->entries.size() * kEntry <= payload);
        std::copy(ack->entries.begin(), ack->entries.end(), slots.begin());
        const std::uint8_t* bytes = m.Data() + CMsg::kHeaderSize + 5;
        for (std::size_t i = 0; i < ack->entries.size(); ++i)
            Require(std::memcmp(slots[i].key.data(), bytes + i * kEntry, SongInfoEntry::kKeySize) == 0 &&
                    std::memcmp(slots[i].block.data(), bytes + i * kEntry + SongInfoEntry::kKeySize,
                                SongInfoEntry::kBlockSize) == 0);
    });
    return 0;
}
