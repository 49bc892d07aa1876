/*
 * The names a room's settings and a channel's server group are shown by:
 * the seven room-mode texts, the text of a room's mode and sub-mode as the
 * room list and the rooms show it, and the six server-group names (group 5
 * is the match group). Texts are GBK.
 *
 * The lookups take whatever a record from the server carries: a room mode
 * past the table reads as the plain multi-player mode, and a server group
 * outside the table has no name (an empty text).
 */
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

inline constexpr std::size_t kRoomModeCount = 7;
inline constexpr std::size_t kServerGroupCount = 6;
inline constexpr std::int64_t kMatchServerGroup = 5;

// By game-mode index 0 to 6.
extern const std::array<std::string_view, kRoomModeCount> RoomModeNames;
// By server group 0 to 5.
extern const std::array<std::string_view, kServerGroupCount> ServerGroupNames;

// The text of a room's mode with its sub-mode: the slant and reversed-key
// forms of the multi-player mode and the slant couple mode have names of
// their own, mode 4 is shown as ShowTime.
std::string_view GetRoomModeName(std::int64_t mode, std::int64_t subMode);

std::string_view ServerGroupName(std::int64_t group);
