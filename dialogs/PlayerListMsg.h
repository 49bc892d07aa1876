/*
 * The requests that change the player's friend and black lists and the
 * room invitation: each carries one nickname, cut on a character boundary
 * to the 16 bytes a nickname may have, so that a long pasted name never
 * ends in half a character. The profile, the add-friend dialog and the
 * invitation dialog all send them. And the friend list as the dialogs that
 * list friends read it.
 */
#pragma once

#include "Lerko/Msg.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

// FriendListAck (2032): the status, and with status 0 the nicknames, each
// cut to its 16 bytes. False, the names untouched, for an answer cut short
// or with a count the frame cannot hold.
bool ReadFriendListAck(CMsg& message, std::int32_t& status, std::vector<std::string>& names);

} // namespace player_list_msg
