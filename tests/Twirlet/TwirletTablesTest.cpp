// The companion's command line and the placement of its tool windows.
#include "Twirlet/CommandLine.h"
#include "Twirlet/DialogPlacement.h"

#include <gtest/gtest.h>

TEST(CompanionCommandLineTest, HostAndPortAreCheckedWhenRead)
{
    struct Case {
        std::vector<std::string> args;
        std::string installServer;
        bool ok;
        std::string host;
        std::uint16_t port;
    } const cases[] = {
        {{}, "", true, "127.0.0.1", 16010},
        {{}, "10.0.0.7", true, "10.0.0.7", 16010},
        {{}, "server.example", false, "", 0},
        {{"192.168.1.2"}, "10.0.0.7", true, "192.168.1.2", 16010},
        {{"192.168.1.2", "1234"}, "", true, "192.168.1.2", 1234},
        {{"192.168.1.2", "65535"}, "", true, "192.168.1.2", 65535},
        {{"192.168.1.2", "0"}, "", false, "", 0},
        {{"192.168.1.2", "65536"}, "", false, "", 0},
        {{"192.168.1.2", "12ab"}, "", false, "", 0},
        {{"192.168.1.2", "-1"}, "", false, "", 0},
        {{"host with blanks"}, "", false, "", 0},
        {{"1.2.3.4 -x"}, "", false, "", 0},
        {{"1.2.3.4", "80", "extra"}, "", false, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        std::string host, error;
        std::uint16_t port = 0;
        EXPECT_EQ(ParseCompanionArgs(c.args, c.installServer, host, port, error), c.ok) << error;
        if (c.ok) {
            EXPECT_EQ(host, c.host);
            EXPECT_EQ(port, c.port);
        } else {
            EXPECT_FALSE(error.empty());
        }
    }
}

TEST(ToolDialogPlacementTest, BesideTheAvatarStackedByOpeningOrder)
{
    // Avatar window at (500, 300)-(756, 556) on a 1024x768 screen; the
    // options (279x168), jukebox (377x310) and wardrobe (410x277).
    const platform::DeskRect avatar{500, 300, 756, 556};
    // Where the avatar window comes up, in the middle of the screen.
    const platform::DeskRect centred{384, 256, 640, 512};
    struct Case {
        const char* name;
        platform::DeskRect avatar;
        int width, height, openCount;
        SPlacedDialog first, second;
        SDialogPlacement before;
        int x, y, stackSide;
        // Under the avatar in part: only where no place on the screen is
        // clear of it.
        bool covered = false;
    } const cases[] = {
        // The right side has no room for 279: left of the avatar.
        {"first", avatar, 279, 168, 1, {}, {}, {}, 221, 300, 0},
        {"first with room on the right", {100, 300, 356, 556}, 279, 168, 1, {}, {}, {}, 356, 300, 0},
        // 300 + 168 + 310 = 778 passes the bottom: above the avatar's top,
        // which would be -10, so at the screen's.
        {"second, no room below", avatar, 377, 310, 2, {168, false}, {}, {}, 123, 0, 2},
        {"second below", {100, 100, 356, 356}, 377, 310, 2, {168, false}, {}, {}, 356, 268, 1},
        {"second after the first was moved", avatar, 377, 310, 2, {168, true}, {}, {}, 123, 300, 0},
        {"second after the avatar was moved", avatar, 377, 310, 2, {168, false}, {}, {0, true}, 123, 300, 0},
        {"third under both", {100, 0, 356, 256}, 410, 277, 3, {168, false}, {310, false}, {1, false}, 356, 478, 1},
        {"third, no room under both", avatar, 410, 277, 3, {168, false}, {310, false}, {1, false}, 90, 23, 1},
        {"third, second above", avatar, 410, 277, 3, {168, false}, {310, false}, {2, false}, 90, 468, 2},
        {"third, second above, no room below the first", {500, 400, 756, 656}, 410, 277, 3, {168, false},
         {310, false}, {2, false}, 90, 0, 2},
        {"third, first moved, taller than it", avatar, 410, 277, 3, {168, true}, {310, false}, {1, false}, 90, 191, 1},
        {"third, both moved", avatar, 410, 277, 3, {168, true}, {310, true}, {1, false}, 90, 300, 1},
        {"third, second moved", {100, 100, 356, 356}, 410, 277, 3, {168, false}, {310, true}, {1, false}, 356, 268, 1},
        {"third, avatar moved", avatar, 410, 277, 3, {168, false}, {310, false}, {1, true}, 90, 300, 1},
        // Kept whole on the screen: the wardrobe beside the avatar in the
        // middle of the screen would go to x -26, above it to y -21, and
        // beside one dragged partly below the screen past its bottom.
        {"wardrobe second above, right", {320, 256, 576, 512}, 410, 277, 2, {310, false}, {}, {}, 576, 0, 2},
        {"first beside an avatar partly below the screen", {900, 700, 1156, 956}, 279, 168, 1, {}, {}, {}, 621, 600,
         0},
        // Moved in at the edge, the wardrobe would stand under the avatar:
        // below or above it where the screen has room.
        {"wardrobe first below an avatar above the middle", {384, 200, 640, 456}, 410, 277, 1, {}, {}, {}, 0, 456, 0},
        {"wardrobe first above an avatar below the middle", {384, 300, 640, 556}, 410, 277, 1, {}, {}, {}, 0, 23, 0},
        {"wardrobe second, above the avatar's top", {384, 290, 640, 546}, 410, 277, 2, {310, false}, {}, {}, 0, 13,
         2},
        {"wardrobe third under the avatar", {384, 150, 640, 406}, 410, 277, 3, {168, false}, {310, false}, {1, false},
         0, 406, 1},
        // The centred avatar leaves the wardrobe no room clear of it on a
        // 1024x768 screen: a corner of its left edge goes under the avatar,
        // away from its close and page buttons.
        {"wardrobe first, no room on either side", centred, 410, 277, 1, {}, {}, {}, 614, 491, 0, true},
        {"wardrobe second above, no room on either side", centred, 410, 277, 2, {310, false}, {}, {}, 614, 0, 2,
         true},
        {"wardrobe third, no room on either side", centred, 410, 277, 3, {168, false}, {310, false}, {1, false}, 614,
         0, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SDialogPlacement state = c.before;
        int x = 0, y = 0;
        PlaceToolDialog(state, c.avatar, 1024, 768, c.width, c.height, c.openCount, c.first, c.second, x, y);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
        EXPECT_EQ(state.stackSide, c.stackSide);
        EXPECT_FALSE(state.avatarMoved);
        const bool covered = x < c.avatar.right && x + c.width > c.avatar.left && y < c.avatar.bottom &&
                             y + c.height > c.avatar.top;
        EXPECT_EQ(covered, c.covered);
        EXPECT_TRUE(x >= 0 && y >= 0 && x + c.width <= 1024 && y + c.height <= 768);
    }
}
