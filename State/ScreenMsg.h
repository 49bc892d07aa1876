/*
 * The messages of the screens around the dance: their ids and, for each
 * request, its writer beside its answer's reader.
 */
#pragma once

#include "Lerko/Msg.h"
#include "game/GameMsg.h"

#include <cstdint>
#include <string>

inline constexpr std::uint16_t kMsgLoginReq = 1000;
inline constexpr std::uint16_t kMsgLoginAck = 1001;
inline constexpr std::uint16_t kMsgEnterChannelReq = 1004;
inline constexpr std::uint16_t kMsgEnterChannelAck = 1005;
inline constexpr std::uint16_t kMsgWebPageReq = 2066;
inline constexpr std::uint16_t kMsgWebPageAck = 2067;
inline constexpr std::uint16_t kMsgChannelListReq = 1002;
inline constexpr std::uint16_t kMsgInputModeReq = 1007;
inline constexpr std::uint16_t kMsgNewerTeachReq = 1011;
inline constexpr std::uint16_t kMsgNewerTeachAck = 1012;
inline constexpr std::uint16_t kMsgOptionLoadReq = 2041;
inline constexpr std::uint16_t kMsgOptionLoadAck = 2042;

// The lobby's own requests and answers; the router's share of them (2001,
// 2005, 3003, 7001) and those that the dialogs or the song's screens send
// as well (1009, 2000, 2010, 2031, 3005, 6000, 6001, 7000) are named in
// game/GameMsg.h.
inline constexpr std::uint16_t kMsgRoomListReq = 2002;
inline constexpr std::uint16_t kMsgRoomListAck = 2003;
inline constexpr std::uint16_t kMsgRoomAddBC = 2006;
inline constexpr std::uint16_t kMsgRoomDelBC = 2007;
inline constexpr std::uint16_t kMsgRoomStateBC = 2009;
inline constexpr std::uint16_t kMsgRoomUpdateBC = 2020;
inline constexpr std::uint16_t kMsgBlackListReq = 2059;
inline constexpr std::uint16_t kMsgServerConfigReq = 2071;
inline constexpr std::uint16_t kMsgServerConfigAck = 2072;
inline constexpr std::uint16_t kMsgLobbyValueReq = 2073;
inline constexpr std::uint16_t kMsgLobbyValueAck = 2074;
inline constexpr std::uint16_t kMsgLobbyValue2Ack = 2076;
inline constexpr std::uint16_t kMsgIntoRoomReq = 3002;

// The match lobby's own.
inline constexpr std::uint16_t kMsgChannelExitAck = 1010;
inline constexpr std::uint16_t kMsgMatchInfoReq = 2500;
inline constexpr std::uint16_t kMsgMatchInfoAck = 2501;
inline constexpr std::uint16_t kMsgMatchNoticeAck = 2508;
inline constexpr std::uint16_t kMsgMatchRankReq = 2509;
inline constexpr std::uint16_t kMsgMatchRankAck = 2510;

// The match room's own: the match server's start, which the room never asks
// for.
inline constexpr std::uint16_t kMsgGameStartMatchAck = 4041;

// InputModeReq's input devices.
inline constexpr std::uint8_t kInputDanceMat = 0, kInputKeyboard = 1;

// The longest account name in bytes, agreed by the login form, the settings,
// "login.dat" and the login request.
inline constexpr std::size_t kAccountMax = 20;

namespace screen_msg {

inline constexpr std::uint16_t kClientVersionMajor = 5, kClientVersionMinor = 3;

// LoginReq: account and password as NUL-terminated GBK texts, the client's
// version and the client kind 0. The account is cut to kAccountMax bytes at
// a character boundary.
void WriteLoginReq(CMsg& message, const std::string& account, const std::string& password);

struct LoginAck {
    std::int32_t result = 0;
    // Present when the result is 0.
    std::uint16_t major = 0, minor = 0;
    std::string answer;   // at most 15 bytes
    std::uint8_t openOptions = 0;
    std::uint8_t hasCharacter = 0;
    std::string nickname; // at most 16 bytes
    std::uint8_t sex = 0;
    bool complete = false; // every field of an accepted answer was there
};
LoginAck ReadLoginAck(CMsg& message);

// The texts of the refused login results.
std::string LoginResultText(std::int32_t result);

// EnterChannelReq: the server group and the channel index, u16 each.
void WriteEnterChannelReq(CMsg& message, std::uint16_t group, std::uint16_t channel);

// An answer of an i32 status and, when it refuses, an i32 reason.
struct StatusCodeAck {
    bool read = false;       // the status was there
    std::int32_t status = 0; // 0 entered, else refused
    std::int32_t code = 0;   // a refusal's reason; 0 when the answer ends first
};
StatusCodeAck ReadStatusCodeAck(CMsg& message);

using EnterChannelAck = StatusCodeAck;
inline EnterChannelAck ReadEnterChannelAck(CMsg& message) { return ReadStatusCodeAck(message); }

// The text of a refused channel entry's code; empty for an unknown code.
std::string EnterChannelRefusalText(std::int32_t code);

// InputModeReq: the input device, u8.
void WriteInputModeReq(CMsg& message, std::uint8_t mode);

// WebPageAck: the stage variant, u8.
struct WebPageAck {
    bool read = false; // false for an empty answer
    std::uint8_t stageVariant = 0;
};
WebPageAck ReadWebPageAck(CMsg& message);

// NewerTeachAck: the tutorial progress, u8.
struct NewerTeachAck {
    bool read = false; // false for an empty answer
    std::uint8_t progress = 0;
};
NewerTeachAck ReadNewerTeachAck(CMsg& message);

// ServerConfigReq: the value "serverconfig.dat" gave, -1 without one.
void WriteServerConfigReq(CMsg& message, std::int32_t configValue);

// MailCheckReq: the list kind, always 0 from the lobby-type screens.
void WriteMailCheckReq(CMsg& message);

// IntoRoomReq: the room number and the room's password, empty for a room
// without one. The password travels as the player typed it, in plain text,
// since the server compares it so.
void WriteIntoRoomReq(CMsg& message, std::uint32_t room, const char* password);

// IntoRoomAck as the screens read it: the status, and the refusal's code
// (-1 no such room, -2 full, -3 wrong password, -4 playing) when it is not
// 0. The room record behind them is the room state's.
using IntoRoomAck = StatusCodeAck;
inline IntoRoomAck ReadIntoRoomAck(CMsg& message) { return ReadStatusCodeAck(message); }
// The text of a refused entry's code; empty for another code.
std::string IntoRoomRefusalText(std::int32_t code);

// CreateRoomAck as the screens read it: the status alone.
struct CreateRoomAck {
    bool read = false;
    std::int32_t status = 0;
};
CreateRoomAck ReadCreateRoomAck(CMsg& message);

// LobbyValueAck and LobbyValue2Ack: the level or the online minutes that
// earned a prize.
struct LobbyValueAck {
    bool read = false;
    std::uint32_t value = 0;
};
LobbyValueAck ReadLobbyValueAck(CMsg& message);

// MatchInfoAck: u32 the match time, in milliseconds of the game clock;
// MatchRankAck: the 32-bit bonus. Both read as LobbyValueAck's value.
inline LobbyValueAck ReadMatchInfoAck(CMsg& message) { return ReadLobbyValueAck(message); }
inline LobbyValueAck ReadMatchRankAck(CMsg& message) { return ReadLobbyValueAck(message); }

// GameStartMatchAck: the i32 status alone (0 starts the match round), read
// as CreateRoomAck's; no chart headers follow.
inline CreateRoomAck ReadGameStartMatchAck(CMsg& message) { return ReadCreateRoomAck(message); }

} // namespace screen_msg
