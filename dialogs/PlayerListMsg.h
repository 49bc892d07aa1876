/*
 * The requests that change the player's friend and black lists and the
 * room invitation: each carries one nickname, cut on a character boundary
 * to the 16 bytes a nickname may have, so that a long pasted name never
 * ends in half a character. The profile, the add-friend dialog and the
 * invitation dialog all send them.
 */
#pragma once

#include "Lerko/Msg.h"

#include <cstdint>
#include <string_view>

inline constexpr std::uint16_t kMsgFriendAddReq = 2033;
inline constexpr std::uint16_t kMsgFriendDelReq = 2035;
inline constexpr std::uint16_t kMsgInviteReq = 2057;
inline constexpr std::uint16_t kMsgInviteAck = 2058;
inline constexpr std::uint16_t kMsgBlackAddReq = 2061;
inline constexpr std::uint16_t kMsgBlackDelReq = 2063;

namespace player_list_msg {

inline constexpr std::size_t kNicknameBytes = 16;

// One of the five ids above with the nickname as a NUL-terminated GBK text.
void WriteNicknameReq(CMsg& message, std::uint16_t id, std::string_view nickname);

} // namespace player_list_msg
