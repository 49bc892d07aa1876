#include "State/ReplayMsg.h"

#include "game/GameMsg.h"

#include <algorithm>

namespace replay_msg {

std::optional<SongInfoAck> ReadSongInfoAck(CMsg& message)
{
    ByteReader in = game_msg::PayloadOf(message);
    SongInfoAck ack;
    if (!in.ReadI32(ack.status))
        return std::nullopt;
    if (ack.status != 0)
        return ack;
    std::uint8_t count = 0;
    if (!in.ReadU8(count))
        return std::nullopt;
    // The entries past the slots have nowhere to go: they are not read.
    ack.entries.resize(std::min<std::size_t>(count, kSongInfoSlots));
    for (SongInfoEntry& entry : ack.entries)
        if (!in.ReadBytes(entry.key.data(), entry.key.size()) || !in.ReadBytes(entry.block.data(), entry.block.size()))
            return std::nullopt;
    return ack;
}

} // namespace replay_msg
