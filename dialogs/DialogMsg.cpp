/*
 * Converts between the dialogs' values and the byte layout of their messages. Each writer sets the
 * message id and then appends its fields in wire order, so reordering the calls changes the
 * format. The readers go through a bounds-checked reader over the payload and fall back to a
 * default or report false when the data is short.
 */
#include "dialogs/DialogMsg.h"

#include "game/GameMsg.h"
#include "platform/ByteIO.h"

namespace dialog_msg {

void WriteCreateRoomReq(CMsg& message, const char* name, const char* password)
{
    message.ID(kMsgCreateRoomReq);
    // A null text is written as an empty one, so the field is still present and the password stays
    // second.
    message << (name ? name : "");
    message << (password ? password : "");
}

void WriteCreateAvatarReq(CMsg& message, const SAvatarLook& look)
{
    message.ID(kMsgCreateAvatarReq);
    message.WriteU8(look.skin);
    message.WriteU8(look.body);
    for (const std::int32_t item : {look.hair, look.top, look.trousers, look.shoes})
        message.WriteU32(item);
}

std::uint8_t ReadCreateAvatarAck(CMsg& message)
{
    ByteReader in = game_msg::PayloadOf(message);
    std::uint8_t result = kAvatarMade;
    return in.ReadU8(result) ? result : kAvatarMade;
}

void WriteRoomNameReq(CMsg& message, const char* name)
{
    message.ID(kMsgRoomNameReq);
    message << (name ? name : "");
}

void WritePlaylistAddReq(CMsg& message, std::int32_t songIndex)
{
    message.ID(kMsgPlaylistAddReq);
    // Song 5 goes out as 0x01000005.
    message.WriteU32(int(SongValue(songIndex)));
}

void WritePlaylistDelReq(CMsg& message, std::int32_t songIndex)
{
    message.ID(kMsgPlaylistDelReq);
    message.WriteU32(int(SongValue(songIndex)));
}

bool ReadPlaylistResult(CMsg& message, std::int32_t& result)
{
    ByteReader in = game_msg::PayloadOf(message);
    return in.ReadI32(result);
}

bool ReadSongListAck(CMsg& message, std::vector<std::int32_t>& songIndexes)
{
    songIndexes.clear();
    ByteReader in = game_msg::PayloadOf(message);
    std::int32_t count = 0;
    // Only a missing count is a failure. A count of 3 with two values present gives two songs and
    // true; a negative count skips the loop and gives an empty list and true.
    if (!in.ReadI32(count))
        return false;
    for (std::int32_t i = 0; i < count; ++i) {
        std::uint32_t value = 0;
        if (!in.ReadU32(value))
            break;
        // Drops the top byte, so 0x01000005 is read back as song 5.
        songIndexes.push_back(std::int32_t(value & 0x00FFFFFFu));
    }
    return true;
}

void WriteRoomOptionReq(CMsg& message, std::int32_t formation, bool randomFormation)
{
    message.ID(kMsgRoomOptionReq);
    // Formation 3 is sent as 7 with the random flag and as 6 without it.
    message.WriteU32(int((std::uint32_t(formation) << 1) | (randomFormation ? 1u : 0u)));
}

void WriteModeChangeReq(CMsg& message, std::uint8_t mode, std::uint8_t subMode, std::uint8_t rule)
{
    message.ID(kMsgModeChangeReq);
    message.WriteU8(mode);
    message.WriteU8(subMode);
    message.WriteU8(0);
    message.WriteU8(rule);
}

void WriteLookerLimitReq(CMsg& message, std::int32_t limit)
{
    message.ID(kMsgLookerLimitReq);
    message.WriteU32(limit);
}

} // namespace dialog_msg
