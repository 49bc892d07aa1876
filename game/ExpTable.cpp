/*
 * Computes two threshold tables at compile time and answers lookups and progress questions from
 * them. Both tables go through the same two templates: Bounded brings an index into range, and
 * Progress calls it twice to find the stretch between one threshold and the next. The functions at
 * the end choose the table and pass their arguments on. The tables are const, so the order of
 * calls does not matter.
 */
#include "game/ExpTable.h"

namespace {

// The curve is four quadratic stretches with hand-set joins at levels 22,
// 32 and 99 to 101, so it is built here once rather than stored by value.
constexpr std::array<std::uint32_t, kExpLevelCount> BuildExpTable()
{
    // Entries 0 and 1 keep this zero, since the first loop starts at 2.
    std::array<std::uint32_t, kExpLevelCount> t{};
    for (std::uint32_t n = 2; n <= 11; ++n)
        t[n] = 100 * n * (n - 1);
    for (std::uint32_t n = 12; n <= 21; ++n)
        t[n] = 150 * n * (n - 1);
    t[22] = 126300;
    // Each entry now adds to the one before it, so the join value must be set first: t[23] is
    // 126300 + 600 * 21 = 138900.
    for (std::uint32_t n = 23; n <= 31; ++n)
        t[n] = t[n - 1] + 600 * (n - 2);
    t[32] = 372400;
    for (std::uint32_t n = 33; n <= 98; ++n)
        t[n] = t[n - 1] + 800 * (n - 2);
    t[99] = 3801200;
    t[100] = 3960400;
    t[101] = 3960600;
    for (std::uint32_t n = 102; n <= 141; ++n)
        t[n] = t[n - 1] + 4000 * (n - 61);
    // The last entry comes to 17280600, well within 32 bits.
    for (std::uint32_t n = 142; n <= 151; ++n)
        t[n] = t[n - 1] + 8000 * (n - 101);
    return t;
}

constexpr std::array<std::uint32_t, kDanGradeCount> BuildDanTable()
{
    std::array<std::uint32_t, kDanGradeCount> d{};
    for (std::uint32_t n = 2; n < kDanGradeCount; ++n)
        d[n] = 100 * n * (n - 1) + 100;
    return d;
}

template <std::size_t N>
std::uint32_t Bounded(const std::array<std::uint32_t, N>& table, std::int64_t index)
{
    if (index < 0)
        return table.front();
    if (index >= std::int64_t(N))
        return table.back();
    return table[std::size_t(index)];
}

template <std::size_t N>
std::int64_t Progress(const std::array<std::uint32_t, N>& table, std::int64_t index, std::int64_t value)
{
    // Nothing lies beyond the top of a table, so the bar is full there.
    if (index >= std::int64_t(N) - 1)
        return 100;
    const std::int64_t lower = Bounded(table, index);
    const std::int64_t upper = Bounded(table, index + 1);
    const std::int64_t gained = value - lower;
    // Levels 0 and 1 both start at 0, as do all indexes below them, so this also keeps the
    // division below from a zero divisor.
    if (upper <= lower)
        return gained >= 0 ? 100 : 0;
    // At level 2 with 300 experience the thresholds are 200 and 600, so 100 * 100 / 400 gives 25.
    // Multiplying first keeps the fraction from being lost.
    return gained * 100 / (upper - lower);
}

} // namespace

constinit const std::array<std::uint32_t, kExpLevelCount> ExpTable = BuildExpTable();
constinit const std::array<std::uint32_t, kDanGradeCount> DanTable = BuildDanTable();

constinit const std::array<std::string_view, kZodiacCount> ZodiacNames = {
    "\xB0\xD7\xD1\xF2\xD7\xF9", // 白羊座
    "\xBD\xF0\xC5\xA3\xD7\xF9", // 金牛座
    "\xCB\xAB\xD7\xD3\xD7\xF9", // 双子座
    "\xBE\xDE\xD0\xB7\xD7\xF9", // 巨蟹座
    "\xCA\xA8\xD7\xD3\xD7\xF9", // 狮子座
    "\xB4\xA6\xC5\xAE\xD7\xF9", // 处女座
    "\xCC\xEC\xB3\xD3\xD7\xF9", // 天秤座
    "\xCC\xEC\xD0\xAB\xD7\xF9", // 天蝎座
    "\xC9\xE4\xCA\xD6\xD7\xF9", // 射手座
    "\xC4\xA6\xF4\xC9\xD7\xF9", // 摩羯座
    "\xCB\xAE\xC6\xBF\xD7\xF9", // 水瓶座
    "\xCB\xAB\xD3\xE3\xD7\xF9", // 双鱼座
};

std::uint32_t ExpThreshold(std::int64_t level) { return Bounded(ExpTable, level); }

std::uint32_t DanThreshold(std::int64_t grade) { return Bounded(DanTable, grade); }

std::int64_t ExpProgress(std::int64_t level, std::int64_t experience) { return Progress(ExpTable, level, experience); }

std::int64_t DanProgress(std::int64_t grade, std::int64_t points) { return Progress(DanTable, grade, points); }

std::string_view ZodiacName(std::int64_t index)
{
    return index >= 0 && index < std::int64_t(kZodiacCount) ? ZodiacNames[std::size_t(index)] : std::string_view();
}
