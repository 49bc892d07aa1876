/*
 * The message ids the development server reads and writes, by family.
 */
#pragma once

#include <cstdint>

namespace devserver {

// Session and keys.
inline constexpr std::uint16_t kMsgKey = 2065;
inline constexpr std::uint16_t kMsgKeyAnswer = 2068;
inline constexpr std::uint16_t kMsgServerKeepAlive = 10000;
inline constexpr std::uint16_t kMsgClientKeepAlive = 10001;

// Login and web pages.
inline constexpr std::uint16_t kMsgLoginReq = 1000;
inline constexpr std::uint16_t kMsgLoginAck = 1001;
inline constexpr std::uint16_t kMsgWebPageReq = 2066;
inline constexpr std::uint16_t kMsgWebPageAck = 2067;

// Server groups and channels.
inline constexpr std::uint16_t kMsgChannelListReq = 1002;
inline constexpr std::uint16_t kMsgChannelListAck = 1003;
inline constexpr std::uint16_t kMsgEnterChannelReq = 1004;
inline constexpr std::uint16_t kMsgEnterChannelAck = 1005;
inline constexpr std::uint16_t kMsgInputModeReq = 1007;
inline constexpr std::uint16_t kMsgNewerTeachReq = 1011;
inline constexpr std::uint16_t kMsgNewerTeachAck = 1012;

// Options stored with the account.
inline constexpr std::uint16_t kMsgOptionSave = 2039;
inline constexpr std::uint16_t kMsgOptionLoadReq = 2041;
inline constexpr std::uint16_t kMsgOptionLoadAck = 2042;

// Server configuration.
inline constexpr std::uint16_t kMsgServerConfigReq = 2071;
inline constexpr std::uint16_t kMsgServerConfigAck = 2072;

// Bulletin and banners.
inline constexpr std::uint16_t kMsgBulletin = 2016;
inline constexpr std::uint16_t kMsgBanner = 2055;
inline constexpr std::uint16_t kMsgBannerDone = 2056;

} // namespace devserver
