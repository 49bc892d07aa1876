/*
 * The messages of the in-game dialogs: their ids and, for each request, its
 * writer beside its answer's reader. A dialog's answers that the game core
 * keeps (the room state's 2005) are read there, not here.
 */
#pragma once

#include "Lerko/Msg.h"

#include <cstdint>
#include <vector>

inline constexpr std::uint16_t kMsgCreateRoomReq = 2004;
inline constexpr std::uint16_t kMsgRoomNameReq = 3000;
inline constexpr std::uint16_t kMsgPlaylistAddReq = 3015;
inline constexpr std::uint16_t kMsgPlaylistAddAck = 3016;
inline constexpr std::uint16_t kMsgPlaylistDelReq = 3017;
inline constexpr std::uint16_t kMsgPlaylistDelAck = 3018;
inline constexpr std::uint16_t kMsgSongListReq = 3019;
inline constexpr std::uint16_t kMsgSongListAck = 3020;
inline constexpr std::uint16_t kMsgRoomOptionReq = 3025;
inline constexpr std::uint16_t kMsgLookerLimitReq = 3027;
inline constexpr std::uint16_t kMsgModeChangeReq = 4006;
inline constexpr std::uint16_t kMsgCreateAvatarReq = 1015;
inline constexpr std::uint16_t kMsgCreateAvatarAck = 1016;

namespace dialog_msg {

// CreateRoomReq: the room name and its password as NUL-terminated GBK
// texts, an empty password for an open room. The password goes in plain:
// that is how the server reads it. The texts are written straight into the
// frame, so the caller's buffers are the only other copies.
void WriteCreateRoomReq(CMsg& message, const char* name, const char* password);

// CreateAvatarReq: the chosen skin colour and body shape, then the hair,
// top, trousers and shoes items.
struct SAvatarLook {
    std::uint8_t skin = 0;
    std::uint8_t body = 0;
    std::int32_t hair = 0, top = 0, trousers = 0, shoes = 0;
};
void WriteCreateAvatarReq(CMsg& message, const SAvatarLook& look);
// CreateAvatarAck: a leading result byte where the server sends one; an
// answer without it made the character.
inline constexpr std::uint8_t kAvatarMade = 0;
// The server took none of the values: the character was not made.
inline constexpr std::uint8_t kAvatarRefused = 1;
// The account has its character already.
inline constexpr std::uint8_t kAvatarMadeAlready = 2;
std::uint8_t ReadCreateAvatarAck(CMsg& message);

// RoomNameReq: the new room name as a NUL-terminated GBK text.
void WriteRoomNameReq(CMsg& message, const char* name);

// The song value of the play-list and song messages: the song index with
// 0x01 in the top byte.
inline constexpr std::uint32_t kSongValueTag = 0x01000000u;
inline constexpr std::uint32_t SongValue(std::int32_t songIndex)
{
    return (std::uint32_t(songIndex) & 0x00FFFFFFu) | kSongValueTag;
}

// PlaylistAddReq, PlaylistDelReq: one u32 song value.
void WritePlaylistAddReq(CMsg& message, std::int32_t songIndex);
void WritePlaylistDelReq(CMsg& message, std::int32_t songIndex);
// PlaylistAddAck, PlaylistDelAck: an i32 result; false for a short answer.
bool ReadPlaylistResult(CMsg& message, std::int32_t& result);
// SongListAck: an i32 count, then that many u32 song values, of which the
// low 24 bits are the song index. A negative count, or values past the
// frame, end the list where the frame ends; false when not even the count
// is there.
bool ReadSongListAck(CMsg& message, std::vector<std::int32_t>& songIndexes);

// RoomOptionReq: u32 random-formation flag in bit 0, the formation above it.
void WriteRoomOptionReq(CMsg& message, std::int32_t formation, bool randomFormation);
// ModeChangeReq: room mode, sub-mode, a zero byte, the rule.
void WriteModeChangeReq(CMsg& message, std::uint8_t mode, std::uint8_t subMode, std::uint8_t rule);
// LookerLimitReq: u32 number of onlookers admitted.
void WriteLookerLimitReq(CMsg& message, std::int32_t limit);

} // namespace dialog_msg
