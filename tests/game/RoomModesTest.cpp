// The room-mode texts by mode and sub-mode, modes the table lacks, and the
// server-group names with groups outside the six.
#include "game/RoomModes.h"

#include "platform/Gbk.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

TEST(RoomModesTest, ModeNamesByModeAndSubMode)
{
    struct Case {
        std::int64_t mode, subMode;
        const char* utf8;
    };
    const Case cases[] = {
        {0, 0, "多人模式"},      {0, 1, "倾斜模式"},        {0, 2, "反键模式"},     {0, 3, "多人模式"},
        {0, 255, "多人模式"},    {1, 0, "男女PK模式"},      {1, 1, "男女PK模式"},   {2, 0, "情侣模式"},
        {2, 1, "倾斜情侣模式"},  {2, 2, "情侣模式"},        {3, 0, "倾斜模式"},     {4, 0, "ShowTime模式"},
        {4, 1, "ShowTime模式"},  {4, 2, "ShowTime模式"},    {5, 0, "ShowTime模式"}, {5, 1, "ShowTime模式"},
        {6, 0, "倾斜情侣模式"},  {6, 2, "倾斜情侣模式"},
        // Modes past the table read as the plain multi-player mode.
        {7, 0, "多人模式"},      {7, 1, "多人模式"},        {255, 2, "多人模式"},   {-1, 0, "多人模式"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::string(GetRoomModeName(c.mode, c.subMode)), gbk::FromUtf8(c.utf8))
            << "mode " << c.mode << " sub-mode " << c.subMode;

    const char* rows[] = {"多人模式", "男女PK模式", "情侣模式", "倾斜模式", "反键模式", "ShowTime模式", "倾斜情侣模式"};
    ASSERT_EQ(RoomModeNames.size(), 7u);
    for (std::size_t i = 0; i < 7; ++i)
        EXPECT_EQ(std::string(RoomModeNames[i]), gbk::FromUtf8(rows[i])) << i;
}

TEST(RoomModesTest, ServerGroupNamesAndGroupsOutsideThem)
{
    const char* names[] = {"晨光街区", "疾风回廊", "Stepvane", "青石广场", "霓虹长街", "冠军之环"};
    ASSERT_EQ(ServerGroupNames.size(), 6u);
    for (std::int64_t group = 0; group < 6; ++group) {
        EXPECT_EQ(std::string(ServerGroupNames[std::size_t(group)]), gbk::FromUtf8(names[group])) << group;
        EXPECT_EQ(ServerGroupName(group), ServerGroupNames[std::size_t(group)]);
    }
    EXPECT_EQ(std::string(ServerGroupName(kMatchServerGroup)), gbk::FromUtf8("冠军之环"));
    for (const std::int64_t group : {std::int64_t(-1), std::int64_t(6), std::int64_t(0xFFFF)})
        EXPECT_TRUE(ServerGroupName(group).empty()) << group;
}
