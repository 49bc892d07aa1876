/*
 * The player's progress tables: the experience a level starts at, the dan
 * points a dan grade starts at, and the names of the twelve medals (the
 * zodiac signs). The tables are fixed; the lookups accept any level or grade
 * a record may carry and answer with the nearest end of the table, so a
 * value from the server never reads past it.
 *
 * The progress helpers give how far a player has come from his level's (or
 * grade's) threshold towards the next one, in whole per cent, truncated; a
 * player at or past the top of a table reads 100, and so does one whose next
 * threshold does not rise above his own once he has reached it. The value is
 * not clamped to a bar: the caller clamps it to its own bar's range.
 */
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

inline constexpr std::size_t kExpLevelCount = 152;
inline constexpr std::size_t kDanGradeCount = 101;
inline constexpr std::size_t kZodiacCount = 12;

// Experience needed to reach each level, 0 to 151.
extern const std::array<std::uint32_t, kExpLevelCount> ExpTable;
// Dan points needed to reach each dan grade, 0 to 100.
extern const std::array<std::uint32_t, kDanGradeCount> DanTable;
// The medal names, medal 1 first, in GBK.
extern const std::array<std::string_view, kZodiacCount> ZodiacNames;

// The table's value at `level`; below 0 the first, past 151 the last.
std::uint32_t ExpThreshold(std::int64_t level);
std::uint32_t DanThreshold(std::int64_t grade);

// Per cent of the way from the threshold of `level` to that of the next
// level; negative while the experience is below the level's threshold.
std::int64_t ExpProgress(std::int64_t level, std::int64_t experience);
std::int64_t DanProgress(std::int64_t grade, std::int64_t points);

// The medal's name for an index 0 to 11, else empty.
std::string_view ZodiacName(std::int64_t index);
