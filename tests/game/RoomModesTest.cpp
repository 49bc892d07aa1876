// The room-mode texts by mode and sub-mode, modes the table lacks, and the
// server-group names with groups outside the six; the room's tables of
// speeds, hit effects, random difficulty classes, team colours, game modes
// and scenes, each looked up with indexes outside it as a server may send.
#include "game/RoomModes.h"
#include "game/RoomTables.h"

#include "platform/Gbk.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Expected texts are written in UTF-8 and go through gbk::FromUtf8 before the comparison, because
// the tables hold GBK bytes. The lookups take signed 64-bit numbers, so a case can pass -1 or a
// value wider than a byte as it stands.
TEST(RoomModesTest, ModeNamesByModeAndSubMode)
{
    struct Case {
        std::int64_t mode, subMode;
        const char* utf8;
    };
    // The sub-mode changes the text only under modes 0 and 2. Under mode 0, sub-modes 1 and 2 have
    // their own texts, while 3 and 255 fall back to the plain one. Mode 7 with sub-mode 1 is also
    // plain, not slanted: the sub-mode does not count once the mode is outside the table.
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

    // Row order is not mode order. Modes 4 and 5 both read row 5, and row 4 is reached through
    // mode 0 with sub-mode 2.
    const char* rows[] = {"多人模式", "男女PK模式", "情侣模式", "倾斜模式", "反键模式", "ShowTime模式", "倾斜情侣模式"};
    // An ASSERT, so that a table of another size ends the test before the loop indexes it.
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
    // Unlike a mode, an unknown group has no fallback text: the name is empty.
    for (const std::int64_t group : {std::int64_t(-1), std::int64_t(6), std::int64_t(0xFFFF)})
        EXPECT_TRUE(ServerGroupName(group).empty()) << group;
}

TEST(RoomTablesTest, SpeedsHitEffectsAndDifficultyClasses)
{
    EXPECT_FLOAT_EQ(SongSpeedFactor(0), 1.0f);
    EXPECT_FLOAT_EQ(SongSpeedFactor(3), 2.5f);
    EXPECT_FLOAT_EQ(SongSpeedFactor(8), 8.0f);
    // An index outside the table gives the neutral factor 1.0, the same as index 0.
    for (const std::int64_t index : {std::int64_t(-1), std::int64_t(9), std::int64_t(255)})
        EXPECT_FLOAT_EQ(SongSpeedFactor(index), 1.0f) << index;

    const char* effects[] = {"随机", "漩涡", "光晕", "星形", "火焰", "光环", "新1", "新2", "新3"};
    ASSERT_EQ(HitEffectNames.size(), 9u);
    for (std::int64_t i = 0; i < 9; ++i)
        EXPECT_EQ(std::string(HitEffectName(i)), gbk::FromUtf8(effects[i])) << i;
    EXPECT_TRUE(HitEffectName(9).empty());
    EXPECT_TRUE(HitEffectName(-1).empty());
    struct Step {
        std::int64_t from;
        int step;
        std::int32_t to;
    };
    // Steps wrap over the nine effects, and a start outside them counts as 0 before the step: 12
    // by 1 gives 1, where a plain remainder of 13 by 9 would give 4.
    for (const Step& s : {Step{0, -1, 8}, Step{8, 1, 0}, Step{4, 1, 5}, Step{4, -1, 3}, Step{12, 1, 1}})
        EXPECT_EQ(StepHitEffect(s.from, s.step), s.to) << s.from << " by " << s.step;

    struct Class {
        std::int64_t cls;
        const char* pk;
        const char* other;
    };
    // The PK flag changes the wording of classes 0 to 2 only; classes 3 to 5 read the same both
    // ways.
    const Class classes[] = {
        {0, "随机难度 Easy", "随机难度 1-5"},    {1, "随机难度 Normal", "随机难度 1-9"},
        {2, "随机难度 Hard", "随机难度 5-9"},    {3, "随机难度 1-17", "随机难度 1-17"},
        {4, "随机难度 5-17", "随机难度 5-17"},   {5, "随机难度 9-17", "随机难度 9-17"},
        {6, "", ""}, {255, "", ""}, {-1, "", ""},
    };
    for (const Class& c : classes) {
        EXPECT_EQ(std::string(RandomDifficultyText(c.cls, true)), gbk::FromUtf8(c.pk)) << c.cls;
        EXPECT_EQ(std::string(RandomDifficultyText(c.cls, false)), gbk::FromUtf8(c.other)) << c.cls;
    }
}

TEST(RoomTablesTest, TeamsGameModesScenesAndPoses)
{
    struct Team {
        std::int64_t team;
        std::uint32_t colour;
        bool known;
    };
    // Team 0 is a team whose white is also the colour returned for unknown numbers, so the colour
    // cannot tell them apart and IsTeam has to.
    for (const Team& t : {Team{0, 0xFFFFFFFF, true}, Team{1, 0xFFFFA500, true}, Team{2, 0xFF4FE400, true},
                          Team{3, 0xFF53C8FF, true}, Team{4, 0xFFFFFFFF, false}, Team{255, 0xFFFFFFFF, false}}) {
        EXPECT_EQ(TeamColor(t.team), t.colour) << t.team;
        EXPECT_EQ(IsTeam(t.team), t.known) << t.team;
    }

    // The room's mode bytes to the game-mode index, and each index's bytes
    // back to the same index.
    struct Mode {
        std::int64_t mode, sub, rule;
        std::int32_t index;
    };
    // Rule 1 turns only plain mode 0 into index 5; with sub-mode 1 the index stays 3. Several byte
    // triples share an index: 0/1 and 3/0 both give 3, 2/1 and 6/1 both give 6.
    const Mode modes[] = {
        {0, 0, 0, 0}, {0, 0, 1, 5}, {0, 0, 2, 0}, {0, 1, 0, 3}, {0, 1, 1, 3}, {0, 2, 0, 4}, {0, 3, 0, 0},
        {1, 0, 0, 1}, {1, 2, 1, 1}, {2, 0, 0, 2}, {2, 1, 0, 6}, {2, 2, 0, 2}, {3, 0, 0, 3}, {6, 1, 0, 6},
        {7, 0, 0, kNoGameMode}, {255, 0, 0, kNoGameMode},
    };
    for (const Mode& m : modes) {
        EXPECT_EQ(GameModeIndex(m.mode, m.sub, m.rule), m.index) << m.mode << "/" << m.sub << "/" << m.rule;
        // Icons count from 1, leaving 0 for no game mode: index 6 has icon 7.
        EXPECT_EQ(RoomModeIcon(m.mode, m.sub, m.rule), m.index == kNoGameMode ? 0 : m.index + 1);
    }
    // The round trip starts from the index because the bytes do not survive it: 3/0/0 and 0/1/0
    // both become index 3, which has one set of bytes to give back.
    for (std::int64_t i = 0; i < 7; ++i) {
        const SGameMode g = GameModeAt(i);
        EXPECT_EQ(GameModeIndex(g.roomMode, g.subMode, g.rule), i);
    }
    EXPECT_EQ(GameModeAt(7).roomMode, 0);
    EXPECT_EQ(GameModeAt(5).rule, 1) << "ShowTime is the multi-player mode with rule 1";
    EXPECT_EQ(StepGameMode(0, -1), 6);
    EXPECT_EQ(StepGameMode(6, 1), 0);

    // Scenes 12 and 13 share one name, so a name does not identify its scene number.
    const char* scenes[] = {"步行街", "新天地", "车库",   "舞台",   "海滩",     "圣诞夜",   "游乐场",
                            "极地花园", "埃及古墓", "黑白舞会", "花车", "舞林大会", "足球场",   "足球场",
                            "海底",   "魔法屋", "繁华街道", "都市地铁", "豪华邮轮"};
    ASSERT_EQ(SceneNames.size(), 19u);
    for (std::int64_t i = 0; i < 19; ++i) {
        EXPECT_EQ(std::string(SceneName(i)), gbk::FromUtf8(scenes[i])) << i;
        EXPECT_TRUE(IsSceneNumber(i));
    }
    // 0x02000003 has a low byte of 3, a valid scene, yet is refused: the whole value is checked,
    // not its low byte.
    for (const std::int64_t scene : {std::int64_t(19), std::int64_t(-1), std::int64_t(0x02000003)}) {
        EXPECT_TRUE(SceneName(scene).empty()) << scene;
        EXPECT_FALSE(IsSceneNumber(scene)) << scene;
    }
    EXPECT_EQ(std::string(kRandomSceneName), gbk::FromUtf8("随机场景"));

    // Poses up to 4 and the value 254 read as themselves; the others tried, such as 5 and 253,
    // become 255.
    for (const auto& [pose, read] : std::vector<std::pair<int, int>>{
             {0, 0}, {4, 4}, {5, 255}, {100, 255}, {253, 255}, {254, 254}, {255, 255}})
        EXPECT_EQ(RoomPose(std::uint8_t(pose)), read) << pose;
}
