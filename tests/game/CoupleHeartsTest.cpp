// The couple game's measures: the hearts of a member's string, the tip and
// middle hearts, the best couple, the song's size class, the photo value's
// ending motion and the photograph's pose, each threshold met exactly.
#include "State/CoupleHearts.h"

#include <gtest/gtest.h>

#include <array>

namespace {

using couple::SPair;
using couple::SPhotoValue;

// Each couple:: function under test is a plain calculation on the numbers passed in, so the cases
// need no fixture and share nothing from test to test.
TEST(CoupleHearts, AStringLightsTwentyHeartsAtNinetyFivePerCent)
{
    // The rows fit one heart for each 4.75 per cent of perfects, rounded down and capped at
    // twenty: 94 of 100 is 94 / 4.75 = 19.8 and gives 19, while 95 and 19 of 20 both reach 20.
    // Zero or negative note counts must give 0 hearts. The last row has more perfects than a
    // signed 32-bit number holds, so narrowing the count would break it.
    const struct {
        std::uint32_t perfect;
        bool counts;
        std::int32_t notes;
        std::uint32_t hearts;
    } cases[] = {
        {0, true, 100, 0},    {50, true, 100, 10},   {94, true, 100, 19}, {95, true, 100, 20},
        {100, true, 100, 20}, {19, true, 20, 20},    {1, true, 19, 1},    {50, false, 100, 0},
        {5, true, 0, 0},      {5, true, -3, 0},      {4000000000u, true, 2147483647, 20},
    };
    for (const auto& c : cases)
        EXPECT_EQ(couple::StringHearts(c.perfect, c.counts, c.notes), c.hearts) << c.perfect << "/" << c.notes;
}

TEST(CoupleHearts, TheTipNeedsAPerfectTheMiddleBothMembersNearlyPerfect)
{
    // A member whose flag is false is left out even with full perfects. So {100, 100, true, false}
    // still earns the tip through the first member, but not the middle heart, which needs both at
    // 95 per cent. With 0 notes neither heart may show.
    const struct {
        SPair pair;
        std::int32_t notes;
        bool tip, middle;
    } cases[] = {
        {{0, 0, true, true}, 100, false, false},  {{1, 0, true, true}, 100, true, false},
        {{95, 95, true, true}, 100, true, true},  {{95, 94, true, true}, 100, true, false},
        {{100, 100, true, false}, 100, true, false}, {{100, 100, false, false}, 100, false, false},
        {{3, 3, true, true}, 0, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(couple::TipShown(c.pair, c.notes), c.tip) << c.pair.perfectA << " " << c.pair.perfectB;
        EXPECT_EQ(couple::MiddleShown(c.pair, c.notes), c.middle) << c.pair.perfectA << " " << c.pair.perfectB;
    }
}

TEST(CoupleHearts, TheBestCoupleIsTheFirstOfTheHighestAboveNothing)
{
    // With 100 notes the pairs hold 20, 30 and 30 perfects. The last two tie, and the lower index,
    // 1, must win.
    const std::array<SPair, 3> pairs = {SPair{10, 10, true, true}, SPair{30, 0, true, true}, SPair{20, 10, true, true}};
    EXPECT_EQ(couple::BestCouple(pairs.data(), 3, 100), std::optional<std::uint8_t>(1));
    // A count of 1 limits the search to the first pair, so the better ones behind it must not be
    // found.
    EXPECT_EQ(couple::BestCouple(pairs.data(), 1, 100), std::optional<std::uint8_t>(0));
    // Neither pair rises above zero: the first has no perfects, and both members of the second are
    // out of the song. The answer is then empty, not index 0.
    const std::array<SPair, 2> none = {SPair{0, 0, true, true}, SPair{9, 9, false, false}};
    EXPECT_FALSE(couple::BestCouple(none.data(), 2, 100));
    EXPECT_FALSE(couple::BestCouple(pairs.data(), 3, 0));
    for (const auto& [notes, size] : {std::pair{0, 0}, {299, 0}, {300, 1}, {499, 1}, {500, 2}, {3000, 2}})
        EXPECT_EQ(couple::SizeClass(notes), size) << notes;
}

TEST(CoupleHearts, ThePhotoValueChoosesTheEndingMotionAndThePose)
{
    // Perfects of both members out of 100 notes each (the value is half
    // their sum over 100).
    const struct {
        std::uint32_t perfects;
        std::uint8_t size;
        // The same value gives a higher group for a bigger size class: 196 perfects give group 14,
        // 15 or 16 for size 0, 1 or 2. The lowest bound is exclusive, since 140 (0.70) gives no
        // pose and 141 does, while the photograph's bound is inclusive at 160 (0.80).
        int group; // 0: no photograph
        bool photographed, flash, happy;
    } cases[] = {
        {140, 2, 0, false, false, false},  {141, 0, 13, false, false, false}, {159, 2, 13, false, false, false},
        {160, 0, 13, true, false, true},   {160, 1, 13, true, false, true},   {160, 2, 14, true, false, true},
        {179, 2, 14, true, false, true},   {180, 1, 14, true, false, true},   {180, 2, 15, true, false, true},
        {195, 2, 15, true, false, true},   {196, 0, 14, true, false, true},   {196, 1, 15, true, false, true},
        {196, 2, 16, true, true, true},    {200, 2, 16, true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.perfects) + " size " + std::to_string(c.size));
        // The total is split so that odd numbers work too: 141 becomes 70 and 71.
        const SPair pair{c.perfects / 2, c.perfects - c.perfects / 2, true, true};
        const SPhotoValue value = SPhotoValue::Of(pair, 100);
        EXPECT_FLOAT_EQ(value.Value(), float(c.perfects) / 200.0f);
        EXPECT_EQ(couple::Happy(value), c.happy);
        const auto pose = couple::PhotoPose(value, c.size);
        ASSERT_EQ(pose.has_value(), c.group != 0);
        // The optional must not be read when it is empty. Happy has been checked by then, so rows
        // with group 0 are still tested for it.
        if (!pose)
            continue;
        EXPECT_EQ(pose->group, c.group);
        EXPECT_EQ(pose->photographed, c.photographed);
        EXPECT_EQ(pose->flash, c.flash);
    }
    // A member out of the song adds nothing; a chart without notes gives 0.
    EXPECT_FALSE(couple::PhotoPose(SPhotoValue::Of({100, 100, true, false}, 100), 2));
    // Dividing by 0 notes would give an infinity or no number at all, so this case must come out
    // as exactly 0, which is too low for a pose.
    EXPECT_EQ(SPhotoValue::Of({100, 100, true, true}, 0).Value(), 0.0f);
    EXPECT_FALSE(couple::PhotoPose(SPhotoValue::Of({100, 100, true, true}, 0), 2));
}

} // namespace
