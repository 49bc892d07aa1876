/*
 * Holds the texts behind the room's settings and turns raw numbers, many of them from messages,
 * into names, colours, modes and poses. The lookups take a wide signed index and test it against
 * the size of the very table they read, so a negative or oversized number ends in a default
 * instead of a bad read. The stepping functions share one wrap-around helper, and the game-mode
 * functions translate between the room's three mode bytes and one index. Nothing here changes at
 * run time, so calls need no order.
 */
#include "game/RoomTables.h"

// The last three literals are split before their digit because a hex escape takes every hex digit
// that follows: "\xC21" would be one escape too large for a char.
constinit const std::array<std::string_view, kHitEffectCount> HitEffectNames = {
    "\xCB\xE6\xBB\xFA", // 随机
    "\xE4\xF6\xCE\xD0", // 漩涡
    "\xB9\xE2\xD4\xCE", // 光晕
    "\xD0\xC7\xD0\xCE", // 星形
    "\xBB\xF0\xD1\xE6", // 火焰
    "\xB9\xE2\xBB\xB7", // 光环
    "\xD0\xC2" "1",     // 新1
    "\xD0\xC2" "2",     // 新2
    "\xD0\xC2" "3",     // 新3
};

// The position in the list is the scene number. Scenes 12 and 13 share one text, so a name can't
// be turned back into a number.
constinit const std::array<std::string_view, kSceneCount> SceneNames = {
    "\xB2\xBD\xD0\xD0\xBD\xD6",         // 步行街
    "\xD0\xC2\xCC\xEC\xB5\xD8",         // 新天地
    "\xB3\xB5\xBF\xE2",                 // 车库
    "\xCE\xE8\xCC\xA8",                 // 舞台
    "\xBA\xA3\xCC\xB2",                 // 海滩
    "\xCA\xA5\xB5\xAE\xD2\xB9",         // 圣诞夜
    "\xD3\xCE\xC0\xD6\xB3\xA1",         // 游乐场
    "\xBC\xAB\xB5\xD8\xBB\xA8\xD4\xB0", // 极地花园
    "\xB0\xA3\xBC\xB0\xB9\xC5\xC4\xB9", // 埃及古墓
    "\xBA\xDA\xB0\xD7\xCE\xE8\xBB\xE1", // 黑白舞会
    "\xBB\xA8\xB3\xB5",                 // 花车
    "\xCE\xE8\xC1\xD6\xB4\xF3\xBB\xE1", // 舞林大会
    "\xD7\xE3\xC7\xF2\xB3\xA1",         // 足球场
    "\xD7\xE3\xC7\xF2\xB3\xA1",         // 足球场
    "\xBA\xA3\xB5\xD7",                 // 海底
    "\xC4\xA7\xB7\xA8\xCE\xDD",         // 魔法屋
    "\xB7\xB1\xBB\xAA\xBD\xD6\xB5\xC0", // 繁华街道
    "\xB6\xBC\xCA\xD0\xB5\xD8\xCC\xFA", // 都市地铁
    "\xBA\xC0\xBB\xAA\xD3\xCA\xC2\xD6", // 豪华邮轮
};

constinit const std::string_view kRandomSceneName = "\xCB\xE6\xBB\xFA\xB3\xA1\xBE\xB0"; // 随机场景

namespace {

// By class: the men-versus-women names, then the level ranges.
constexpr std::array<std::array<std::string_view, kDifficultyClassCount>, 2> kDifficultyClassTexts = {{
    {
        "\xCB\xE6\xBB\xFA\xC4\xD1\xB6\xC8 Easy",   // 随机难度 Easy
        "\xCB\xE6\xBB\xFA\xC4\xD1\xB6\xC8 Normal", // 随机难度 Normal
        "\xCB\xE6\xBB\xFA\xC4\xD1\xB6\xC8 Hard",   // 随机难度 Hard
        "\xCB\xE6\xBB\xFA\xC4\xD1\xB6\xC8 1-17",   // 随机难度 1-17
        "\xCB\xE6\xBB\xFA\xC4\xD1\xB6\xC8 5-17",   // 随机难度 5-17
        "\xCB\xE6\xBB\xFA\xC4\xD1\xB6\xC8 9-17",   // 随机难度 9-17
    },
    {
        "\xCB\xE6\xBB\xFA\xC4\xD1\xB6\xC8 1-5",  // 随机难度 1-5
        "\xCB\xE6\xBB\xFA\xC4\xD1\xB6\xC8 1-9",  // 随机难度 1-9
        "\xCB\xE6\xBB\xFA\xC4\xD1\xB6\xC8 5-9",  // 随机难度 5-9
        "\xCB\xE6\xBB\xFA\xC4\xD1\xB6\xC8 1-17", // 随机难度 1-17
        "\xCB\xE6\xBB\xFA\xC4\xD1\xB6\xC8 5-17", // 随机难度 5-17
        "\xCB\xE6\xBB\xFA\xC4\xD1\xB6\xC8 9-17", // 随机难度 9-17
    },
}};

template <class Table>
bool Inside(const Table& table, std::int64_t index)
{
    // The size is cast to signed because comparing a negative index with an unsigned size would
    // turn it into a huge number.
    return index >= 0 && index < std::int64_t(table.size());
}

std::int32_t Step(std::int64_t index, int step, std::int64_t count)
{
    // An index outside the range counts as 0 before the step: with 9 entries, 12 stepped by +1
    // gives 1.
    const std::int64_t from = index >= 0 && index < count ? index : 0;
    // In C++ the remainder of a negative number is negative, so the count is added and the
    // remainder taken again: from 0 back by one of 9 is -1, then 8.
    return std::int32_t(((from + step) % count + count) % count);
}

} // namespace

float SongSpeedFactor(std::int64_t index)
{
    return Inside(SongSpeedTable, index) ? SongSpeedTable[std::size_t(index)] : SongSpeedTable[0];
}

std::string_view HitEffectName(std::int64_t index)
{
    return Inside(HitEffectNames, index) ? HitEffectNames[std::size_t(index)] : std::string_view();
}

std::int32_t StepHitEffect(std::int64_t index, int step)
{
    return Step(index, step, std::int64_t(kHitEffectCount));
}

std::string_view RandomDifficultyText(std::int64_t difficultyClass, bool menVersusWomen)
{
    // The two rows differ in classes 0 to 2 only: class 0 reads Easy in the first and 1-5 in the
    // second.
    const auto& texts = kDifficultyClassTexts[menVersusWomen ? 0 : 1];
    return Inside(texts, difficultyClass) ? texts[std::size_t(difficultyClass)] : std::string_view();
}

bool IsTeam(std::int64_t team)
{
    return Inside(TeamColors, team);
}

std::uint32_t TeamColor(std::int64_t team)
{
    return TeamColors[IsTeam(team) ? std::size_t(team) : 0];
}

std::uint32_t PlateColour(std::int64_t team)
{
    // Tested against the eight-entry table, not through IsTeam, which knows four: team 5 gets
    // 0xFF5F3D00 here but white from TeamColor.
    return TeamColourTable[Inside(TeamColourTable, team) ? std::size_t(team) : 0];
}

std::int32_t GameModeIndex(std::int64_t roomMode, std::int64_t subMode, std::int64_t rule)
{
    // The rule counts only when mode and sub mode are both 0: (0, 0, 1) gives 5, while (0, 1, 1)
    // gives 3.
    switch (roomMode) {
    case 0:
        if (subMode == 0)
            return rule == 1 ? 5 : 0;
        return subMode == 1 ? 3 : subMode == 2 ? 4 : 0;
    case 2:
        return subMode == 1 ? 6 : 2;
    default:
        return roomMode >= 0 && roomMode < std::int64_t(kGameModeCount) ? std::int32_t(roomMode) : kNoGameMode;
    }
}

SGameMode GameModeAt(std::int64_t index)
{
    // kNoGameMode (-1) falls outside the table too and reads as entry 0. The way back isn't exact
    // for modes 3 to 6: mode 3 has index 3, whose bytes are (0, 1, 0).
    return GameModes[Inside(GameModes, index) ? std::size_t(index) : 0];
}

std::int32_t StepGameMode(std::int64_t index, int step)
{
    return Step(index, step, std::int64_t(kGameModeCount));
}

bool IsSceneNumber(std::int64_t scene)
{
    return Inside(SceneNames, scene);
}

std::string_view SceneName(std::int64_t scene)
{
    return IsSceneNumber(scene) ? SceneNames[std::size_t(scene)] : std::string_view();
}

std::uint8_t RoomPose(std::uint8_t pose)
{
    // Values 0 to 4 and 254 pass unchanged; 5 to 253 become 255.
    return pose < kPoseCount || pose == kPoseLovers ? pose : kPoseNone;
}
