/*
 * The tables a room shows its settings by: speeds, hit effects, the random
 * difficulty classes, the name-tag colours of the teams, the game modes the
 * song choice steps through and their icons, and the scenes. Texts are GBK.
 *
 * Every lookup takes whatever a message from the server carries and answers
 * an index outside its table with a harmless default, so that no value from
 * the wire reads past a table or ends the program.
 */
#pragma once

#include "game/SongSpeedTable.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

// The speed factor of a speed index; the slowest speed for an index outside
// the table.
float SongSpeedFactor(std::int64_t index);

// Hit effects by index, 0 a random one each song.
inline constexpr std::size_t kHitEffectCount = 9;
extern const std::array<std::string_view, kHitEffectCount> HitEffectNames;
// Empty outside the table.
std::string_view HitEffectName(std::int64_t index);
// One step forward (+1) or back (-1) through the hit effects, round.
std::int32_t StepHitEffect(std::int64_t index, int step);

// The random difficulty classes 0 to 5; 255 means a chosen song.
inline constexpr std::uint8_t kNoDifficultyClass = 255;
inline constexpr std::size_t kDifficultyClassCount = 6;
// The text of a class: the men-versus-women mode names its first three by
// difficulty, the others by level range. Empty for another class.
std::string_view RandomDifficultyText(std::int64_t difficultyClass, bool menVersusWomen);

// Name colours (ARGB) by team byte: 0 no team, 1 to 3 teams A to C; the
// song-play screens' name plates know four more values, 4 to 7.
inline constexpr std::size_t kPlateColourCount = 8;
inline constexpr std::array<std::uint32_t, kPlateColourCount> TeamColourTable = {
    0xFFFFFFFF, 0xFFFFA500, 0xFF4FE400, 0xFF53C8FF, 0xFF505050, 0xFF5F3D00, 0xFF1F5A00, 0xFF004565,
};
// The room's name tags, the result window and the replay screen know the
// four teams only.
inline constexpr std::size_t kTeamCount = 4;
inline constexpr std::array<std::uint32_t, kTeamCount> TeamColors = {TeamColourTable[0], TeamColourTable[1],
                                                                    TeamColourTable[2], TeamColourTable[3]};
bool IsTeam(std::int64_t team);
// The no-team colour for a team outside the four.
std::uint32_t TeamColor(std::int64_t team);
// A song-play name plate's colour: the no-team colour outside the eight.
std::uint32_t PlateColour(std::int64_t team);

// The game modes the song choice steps through, by game-mode index (the
// order of RoomModeNames), as the room's three mode bytes.
struct SGameMode {
    std::uint8_t roomMode = 0, subMode = 0, rule = 0;
};
inline constexpr std::size_t kGameModeCount = 7;
inline constexpr std::array<SGameMode, kGameModeCount> GameModes = {{
    {0, 0, 0}, // multi-player
    {1, 0, 0}, // men versus women
    {2, 0, 0}, // couple
    {0, 1, 0}, // slant
    {0, 2, 0}, // reversed keys
    {0, 0, 1}, // ShowTime
    {2, 1, 0}, // slant couple
}};
inline constexpr std::int32_t kNoGameMode = -1;
// The game-mode index of the room's mode bytes (rule 1 is ShowTime); modes 3
// to 6 stand for themselves, a mode of 7 or more for none.
std::int32_t GameModeIndex(std::int64_t roomMode, std::int64_t subMode, std::int64_t rule);
// The mode bytes of an index; the multi-player mode outside the table.
SGameMode GameModeAt(std::int64_t index);
// One step forward (+1) or back (-1) through the game modes, round.
std::int32_t StepGameMode(std::int64_t index, int step);
// The room's mode icon "model%d" is numbered the game-mode index + 1.
inline std::int32_t RoomModeIcon(std::int64_t roomMode, std::int64_t subMode, std::int64_t rule)
{
    const std::int32_t index = GameModeIndex(roomMode, subMode, rule);
    return index == kNoGameMode ? 0 : index + 1;
}

// Scenes by scene number.
inline constexpr std::size_t kSceneCount = 19;
extern const std::array<std::string_view, kSceneCount> SceneNames;
extern const std::string_view kRandomSceneName;
bool IsSceneNumber(std::int64_t scene);
// Empty outside the table.
std::string_view SceneName(std::int64_t scene);

// A player's pose in the room: 255 none, 254 lovers, 0 to 4 costumes. The
// other values have no figure, outfit or motions; they read as none.
inline constexpr std::uint8_t kPoseNone = 255, kPoseLovers = 254, kPoseCount = 5;
std::uint8_t RoomPose(std::uint8_t pose);
