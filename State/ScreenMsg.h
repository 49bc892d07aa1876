/*
 * The messages of the screens around the dance: their ids and, for each
 * request, its writer beside its answer's reader.
 */
#pragma once

#include "Lerko/Msg.h"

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

struct EnterChannelAck {
    bool read = false;       // the status was there
    std::int32_t status = 0; // 0 entered, else refused
    std::int32_t code = 0;   // a refusal's reason; 0 when the answer ends first
};
EnterChannelAck ReadEnterChannelAck(CMsg& message);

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

} // namespace screen_msg
