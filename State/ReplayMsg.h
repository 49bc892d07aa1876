/*
 * The one message of the replay screen, 2070 (server to client): the key
 * material of up to five songs, each eight bytes and a 512-byte block, that
 * the deciphering music player is handed. The server sends it of its own;
 * the client asks for nothing. The reader keeps at most the five entries
 * there are slots for and never reads past the frame: an answer whose kept
 * entries are cut short is dropped whole, and entries beyond the fifth are
 * left unread. The blocks are key material: nothing here logs them.
 */
#pragma once

#include "Lerko/Msg.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

inline constexpr std::uint16_t kMsgSongInfoAck = 2070;

namespace replay_msg {

inline constexpr std::size_t kSongInfoSlots = 5;

struct SongInfoEntry {
    static constexpr std::size_t kKeySize = 8, kBlockSize = 512;
    std::array<std::uint8_t, kKeySize> key{};
    std::array<std::uint8_t, kBlockSize> block{};
};

struct SongInfoAck {
    std::int32_t status = 0;
    // Empty unless the status is 0; never more than kSongInfoSlots.
    std::vector<SongInfoEntry> entries;
};

std::optional<SongInfoAck> ReadSongInfoAck(CMsg& message);

} // namespace replay_msg
