/*
 * The ids of the messages the game core reads and writes, and the bounded
 * readers its holders share. A text from a message is cut to its field on a
 * character boundary; a read past the frame, or a text without its NUL,
 * fails, and a reader takes the failure as the end of what it may use.
 */
#pragma once

#include "Lerko/Msg.h"
#include "platform/ByteIO.h"

#include <algorithm>

#include <cstdint>
#include <string>

inline constexpr std::uint16_t kMsgChannelListAck = 1003;
inline constexpr std::uint16_t kMsgChannelExitReq = 1009;
inline constexpr std::uint16_t kMsgPlayerInfoReq = 2000;
inline constexpr std::uint16_t kMsgPlayerInfoAck = 2001;
inline constexpr std::uint16_t kMsgCreateRoomAck = 2005;
inline constexpr std::uint16_t kMsgUserListReq = 2010;
inline constexpr std::uint16_t kMsgUserListAck = 2011;
inline constexpr std::uint16_t kMsgBulletin = 2016;
inline constexpr std::uint16_t kMsgFriendListReq = 2031;
inline constexpr std::uint16_t kMsgFriendListAck = 2032;
inline constexpr std::uint16_t kMsgFriendAddAck = 2034;
inline constexpr std::uint16_t kMsgFriendDelAck = 2036;
inline constexpr std::uint16_t kMsgFriendNotice = 2047;
inline constexpr std::uint16_t kMsgBannerAck = 2055;
inline constexpr std::uint16_t kMsgBannerDone = 2056;
inline constexpr std::uint16_t kMsgBlackListAck = 2060;
inline constexpr std::uint16_t kMsgBlackAddAck = 2062;
inline constexpr std::uint16_t kMsgBlackDelAck = 2064;
inline constexpr std::uint16_t kMsgRoomNameAck = 3001;
inline constexpr std::uint16_t kMsgIntoRoomAck = 3003;
inline constexpr std::uint16_t kMsgIntoRoomBCAck = 3004;
inline constexpr std::uint16_t kMsgRoomLeaveReq = 3005;
inline constexpr std::uint16_t kMsgRoomLeaveAck = 3006;
inline constexpr std::uint16_t kMsgRoomLeaveBCAck = 3007;
inline constexpr std::uint16_t kMsgSeatStateBCAck = 3009;
inline constexpr std::uint16_t kMsgSeatsResetBCAck = 3010;
inline constexpr std::uint16_t kMsgReturnRoomAck = 3014;
inline constexpr std::uint16_t kMsgChangeSeatBCAck = 3022;
inline constexpr std::uint16_t kMsgRoomOptionBCAck = 3026;
inline constexpr std::uint16_t kMsgMusicChangeReq = 4000;
inline constexpr std::uint16_t kMsgMusicChangeBCAck = 4001;
inline constexpr std::uint16_t kMsgSceneChangeBCAck = 4003;
inline constexpr std::uint16_t kMsgTeamChangeBCAck = 4005;
inline constexpr std::uint16_t kMsgModeChangeBCAck = 4007;
inline constexpr std::uint16_t kMsgReadyBCAck = 4009;
inline constexpr std::uint16_t kMsgGameResults = 4018;
inline constexpr std::uint16_t kMsgShopOpenAck = 5001;
inline constexpr std::uint16_t kMsgSetInfoReq = 5010;
inline constexpr std::uint16_t kMsgSetInfoAck = 5011;
inline constexpr std::uint16_t kMsgItemInfoReq = 5012;
inline constexpr std::uint16_t kMsgItemInfoAck = 5013;
inline constexpr std::uint16_t kMsgItemPageReq = 5014;
inline constexpr std::uint16_t kMsgItemPageAck = 5015;
inline constexpr std::uint16_t kMsgMailCheckReq = 6000;
inline constexpr std::uint16_t kMsgMailCheckAck = 6001;
inline constexpr std::uint16_t kMsgItemListReq = 7000;
inline constexpr std::uint16_t kMsgItemListAck = 7001;
inline constexpr std::uint16_t kMsgFamilyInfoReq = 7504;
inline constexpr std::uint16_t kMsgFamilyInfoAck = 7505;
inline constexpr std::uint16_t kMsgFamilyQuitAck = 7507;
inline constexpr std::uint16_t kMsgFamilyListReq = 7508;
inline constexpr std::uint16_t kMsgFamilyListAck = 7509;
inline constexpr std::uint16_t kMsgRoomFlagAck = 7522;

namespace game_msg {

// The payload from the message's read position; the message itself is not
// moved.
inline ByteReader PayloadOf(CMsg& message)
{
    const int position = message.ReadPosition();
    const int end = std::min<int>(message.GetSize(), CMsg::kBufferSize);
    return ByteReader(message.Data() + position, end > position ? std::size_t(end - position) : 0);
}

// A text cut to fieldSize - 1 bytes (the field keeps its NUL).
inline std::string Text(ByteReader& in, std::size_t fieldSize)
{
    std::string text;
    in.ReadCString(text, fieldSize - 1);
    return text;
}

inline std::uint8_t U8(ByteReader& in)
{
    std::uint8_t v = 0;
    in.ReadU8(v);
    return v;
}

inline std::uint16_t U16(ByteReader& in)
{
    std::uint16_t v = 0;
    in.ReadU16(v);
    return v;
}

inline std::int16_t I16(ByteReader& in) { return static_cast<std::int16_t>(U16(in)); }

inline std::uint32_t U32(ByteReader& in)
{
    std::uint32_t v = 0;
    in.ReadU32(v);
    return v;
}

inline std::int32_t I32(ByteReader& in) { return static_cast<std::int32_t>(U32(in)); }

// Puts the writer's fields after the message's header; a message they do not
// fit is left bad (CMsg::WriteData refuses it).
inline void Append(CMsg& message, const ByteWriter& fields)
{
    const auto& bytes = fields.Bytes();
    if (!bytes.empty())
        message.WriteData(const_cast<std::uint8_t*>(bytes.data()), static_cast<int>(bytes.size()));
}

} // namespace game_msg
