/*
 * Turns mode and server-group numbers into the texts shown for them. Both lookups test the range
 * before they index a constant table, and the returned views refer to string literals, so they
 * stay valid for the whole run.
 */
#include "game/RoomModes.h"

constinit const std::array<std::string_view, kRoomModeCount> RoomModeNames = {
    "\xB6\xE0\xC8\xCB\xC4\xA3\xCA\xBD",                             // 多人模式
    "\xC4\xD0\xC5\xAE" "PK" "\xC4\xA3\xCA\xBD",                     // 男女PK模式
    "\xC7\xE9\xC2\xC2\xC4\xA3\xCA\xBD",                             // 情侣模式
    "\xC7\xE3\xD0\xB1\xC4\xA3\xCA\xBD",                             // 倾斜模式
    "\xB7\xB4\xBC\xFC\xC4\xA3\xCA\xBD",                             // 反键模式
    "ShowTime" "\xC4\xA3\xCA\xBD",                                  // ShowTime模式
    "\xC7\xE3\xD0\xB1\xC7\xE9\xC2\xC2\xC4\xA3\xCA\xBD",             // 倾斜情侣模式
};

constinit const std::array<std::string_view, kServerGroupCount> ServerGroupNames = {
    "\xB3\xBF\xB9\xE2\xBD\xD6\xC7\xF8", // 晨光街区
    "\xBC\xB2\xB7\xE7\xBB\xD8\xC0\xC8", // 疾风回廊
    "Stepvane",
    "\xC7\xE0\xCA\xAF\xB9\xE3\xB3\xA1", // 青石广场
    "\xC4\xDE\xBA\xE7\xB3\xA4\xBD\xD6", // 霓虹长街
    "\xB9\xDA\xBE\xFC\xD6\xAE\xBB\xB7", // 冠军之环
};

namespace {

enum : std::size_t { kMulti = 0, kSlant = 3, kReversed = 4, kShowTime = 5, kSlantCouple = 6 };

} // namespace

std::string_view GetRoomModeName(std::int64_t mode, std::int64_t subMode)
{
    // Mode 0 with sub-mode 2 gives entry 4 and mode 2 with sub-mode 1 gives entry 6. Mode 2 with
    // another sub-mode leaves the switch and is looked up by its own number, entry 2.
    switch (mode) {
    case 0:
        return RoomModeNames[subMode == 1 ? kSlant : subMode == 2 ? kReversed : kMulti];
    case 2:
        if (subMode == 1)
            return RoomModeNames[kSlantCouple];
        break;
    case 4:
        return RoomModeNames[kShowTime];
    default:
        break;
    }
    // Tested while still signed: a negative mode cast to size_t would become a huge index.
    if (mode < 0 || mode >= std::int64_t(kRoomModeCount))
        return RoomModeNames[kMulti];
    return RoomModeNames[std::size_t(mode)];
}

std::string_view ServerGroupName(std::int64_t group)
{
    return group >= 0 && group < std::int64_t(kServerGroupCount) ? ServerGroupNames[std::size_t(group)]
                                                                 : std::string_view();
}
