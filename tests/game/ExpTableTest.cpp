// The progress tables against thresholds worked out by hand at every join
// of the experience curve, the bounded lookups and progress at both ends of
// each table, and the medal names in their order.
#include "game/ExpTable.h"

#include "platform/Gbk.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// The index is 64 bits wide so that rows can also hold values far outside a table, negative ones
// included.
struct Threshold {
    std::int64_t index;
    std::uint32_t value;
};

} // namespace

TEST(ExpTableTest, ThresholdsAtEveryJoinOfTheCurve)
{
    // Rows 1 to 11 fit 100 * n * (n - 1), as in 100 * 11 * 10 = 11000, and rows 12 and 21 fit 150
    // * n * (n - 1), as in 150 * 12 * 11 = 19800. Rows on both sides of a join catch a segment
    // that starts one level early or late.
    const Threshold expected[] = {
        {0, 0},          {1, 0},          {2, 200},        {3, 600},        {4, 1200},
        {5, 2000},       {6, 3000},       {7, 4200},       {8, 5600},       {9, 7200},
        {10, 9000},      {11, 11000},     {12, 19800},     {21, 63000},     {22, 126300},
        {23, 138900},    {31, 261300},    {32, 372400},    {33, 397200},    {98, 3725200},
        {99, 3801200},   {100, 3960400},  {101, 3960600},  {102, 4124600},  {141, 13640600},
        {142, 13968600}, {150, 16880600}, {151, 17280600},
    };
    // The size is asserted first because the indexing below is not checked: 152 entries are levels
    // 0 to 151.
    ASSERT_EQ(ExpTable.size(), 152u);
    for (const Threshold& t : expected) {
        SCOPED_TRACE(t.index);
        EXPECT_EQ(ExpTable[std::size_t(t.index)], t.value);
        EXPECT_EQ(ExpThreshold(t.index), t.value);
    }
    // Progress divides by the step to the next level: every step past the
    // first must rise.
    for (std::size_t n = 2; n < ExpTable.size(); ++n)
        EXPECT_GT(ExpTable[n], ExpTable[n - 1]) << n;
}

TEST(ExpTableTest, DanThresholds)
{
    // From grade 2 on, these rows fit 100 * n * (n - 1) + 100: grade 10 gives 9000 + 100 = 9100.
    const Threshold expected[] = {{0, 0}, {1, 0}, {2, 300}, {3, 700}, {10, 9100}, {99, 970300}, {100, 990100}};
    ASSERT_EQ(DanTable.size(), 101u);
    for (const Threshold& t : expected) {
        SCOPED_TRACE(t.index);
        EXPECT_EQ(DanTable[std::size_t(t.index)], t.value);
        EXPECT_EQ(DanThreshold(t.index), t.value);
    }
}

TEST(ExpTableTest, LookupsOutsideTheTablesGiveTheNearestEnd)
{
    // 0xFFFFFFFF is what -1 becomes when it passes through an unsigned 32-bit field; it counts as
    // a large level and gives the top end. The 64-bit extremes fail if the index is narrowed
    // before it is bounded.
    const Threshold exp[] = {{-1, 0}, {INT64_MIN, 0}, {152, 17280600}, {0xFFFFFFFFLL, 17280600}, {INT64_MAX, 17280600}};
    for (const Threshold& t : exp)
        EXPECT_EQ(ExpThreshold(t.index), t.value) << t.index;
    const Threshold dan[] = {{-1, 0}, {101, 990100}, {0xFFFFFFFFLL, 990100}};
    for (const Threshold& t : dan)
        EXPECT_EQ(DanThreshold(t.index), t.value) << t.index;
}

TEST(ExpTableTest, ProgressTowardsTheNextThreshold)
{
    struct Case {
        const char* name;
        std::int64_t level, experience, percent;
    };
    // Percent is (experience - own threshold) * 100 / step to the next threshold, cut towards
    // zero. Level 10 with 9999 gives 999 * 100 / 2000 = 49. The largest experience gives
    // 4294967295 * 100 / 200 = 2147483647 after the cut, which needs 64-bit arithmetic. An empty
    // step, or no next level, gives 100 and no division.
    const Case exp[] = {
        {"half way through level 2", 2, 400, 50},
        {"truncated, not rounded", 10, 9999, 49},
        {"at the threshold", 150, 16880600, 0},
        {"the short step of level 100", 100, 3960500, 50},
        {"level 1 starts at nothing", 1, 100, 50},
        {"below the level's own threshold", 5, 1000, -100},
        {"the largest experience a record holds", 1, 0xFFFFFFFFLL, 2147483647},
        {"level 0's step is empty", 0, 0, 100},
        {"the top level is full", 151, 17280600, 100},
        {"and so is a level past it, whatever the experience", 152, 0, 100},
        {"or far past it", 0xFFFFFFFFLL, 20000000, 100},
        {"a negative level with experience", -3, 10, 100},
    };
    for (const Case& c : exp)
        EXPECT_EQ(ExpProgress(c.level, c.experience), c.percent) << c.name;

    // Grade 99 has 980200 - 970300 = 9900 of a step of 19800, hence 50.
    const Case dan[] = {
        {"half way through grade 2", 2, 500, 50},
        {"grade 99", 99, 980200, 50},
        {"the top grade is full", 100, 990100, 100},
        {"a grade past the table", 500, 990100, 100},
    };
    for (const Case& c : dan)
        EXPECT_EQ(DanProgress(c.level, c.experience), c.percent) << c.name;
}

TEST(ExpTableTest, MedalNamesInOrder)
{
    // The expected names are written in UTF-8 and converted, because the table holds GBK bytes.
    const char* utf8[] = {"白羊座", "金牛座", "双子座", "巨蟹座", "狮子座", "处女座",
                          "天秤座", "天蝎座", "射手座", "摩羯座", "水瓶座", "双鱼座"};
    ASSERT_EQ(ZodiacNames.size(), 12u);
    for (std::size_t i = 0; i < 12; ++i) {
        EXPECT_EQ(std::string(ZodiacNames[i]), gbk::FromUtf8(utf8[i])) << i;
        EXPECT_EQ(ZodiacName(std::int64_t(i)), ZodiacNames[i]);
    }
    // An index just outside either end gives an empty name, unlike the thresholds, which fall back
    // to the nearest entry.
    EXPECT_TRUE(ZodiacName(-1).empty());
    EXPECT_TRUE(ZodiacName(12).empty());
}
