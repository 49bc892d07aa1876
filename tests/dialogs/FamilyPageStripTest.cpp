// The page strip of the family window's three lists (ten families, ten
// ranked families, nine members a page): the labels after a set-up and
// after steps left and right, and the label each step clicks next.
#include "dialogs/FamilyPageStrip.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The numbers of the shown labels, in order.
std::vector<int> Shown(const CFamilyPageStrip& strip)
{
    std::vector<int> numbers;
    for (int k = 0; k < CFamilyPageStrip::kLabels; ++k)
        if (strip.IsShown(k))
            numbers.push_back(strip.Label(k).number);
    return numbers;
}

} // namespace

TEST(FamilyPageStrip, StepsLeftAndRightByBlocksOfEightPages)
{
    const struct {
        const char* what;
        std::int32_t pageSize;
        std::int32_t total;
        // 'L' and 'R' steps after the set-up.
        std::string steps;
        std::vector<int> shown;
        // What the last step answered; -2 without steps.
        int lastClick;
    } cases[] = {
        {"no families", 10, 0, "", {}, -2},
        {"25 families", 10, 25, "", {1, 2, 3}, -2},
        {"85 families", 10, 85, "", {1, 2, 3, 4, 5, 6, 7, 8}, -2},
        {"the ninth block of 85", 10, 85, "R", {9}, 0},
        {"and back", 10, 85, "RL", {1, 2, 3, 4, 5, 6, 7, 8}, 7},
        {"80 fill eight pages exactly", 10, 80, "R", {1, 2, 3, 4, 5, 6, 7, 8}, -1},
        {"Left on the first block", 10, 85, "L", {1, 2, 3, 4, 5, 6, 7, 8}, -1},
        {"200 families", 10, 200, "R", {9, 10, 11, 12, 13, 14, 15, 16}, 0},
        {"the third block of 200", 10, 200, "RR", {17, 18, 19, 20}, 0},
        {"back from the third block", 10, 200, "RRL", {9, 10, 11, 12, 13, 14, 15, 16}, 7},
        {"a ranking of 10", 10, 10, "", {1}, -2},
        {"a ranking of 11", 10, 11, "", {1, 2}, -2},
        {"10 members", 9, 10, "", {1, 2}, -2},
        {"9 members", 9, 9, "", {1}, -2},
        {"73 members", 9, 73, "", {1, 2, 3, 4, 5, 6, 7, 8}, -2},
        {"the ninth page of 73 members", 9, 73, "R", {9}, 0},
        {"72 members fill eight pages", 9, 72, "R", {1, 2, 3, 4, 5, 6, 7, 8}, -1},
    };
    for (const auto& c : cases) {
        CFamilyPageStrip strip(c.pageSize);
        strip.SetUp(c.total);
        int answer = -2;
        for (char step : c.steps)
            answer = step == 'L' ? strip.Left() : strip.Right(c.total);
        EXPECT_EQ(Shown(strip), c.shown) << c.what;
        EXPECT_EQ(answer, c.lastClick) << c.what;
    }
}

TEST(FamilyPageStrip, ASetUpChecksTheFirstLabelAndAClickChecksOneAlone)
{
    CFamilyPageStrip strip(10);
    strip.SetUp(35);
    EXPECT_TRUE(strip.Label(0).checked);
    EXPECT_TRUE(strip.Label(0).red);
    for (int k = 1; k < CFamilyPageStrip::kLabels; ++k)
        EXPECT_FALSE(strip.Label(k).checked || strip.Label(k).red) << k;

    EXPECT_EQ(strip.Click(2), 3);
    for (int k = 0; k < CFamilyPageStrip::kLabels; ++k)
        EXPECT_EQ(strip.Label(k).checked, k == 2) << k;
    // The colour is the list's to choose.
    EXPECT_TRUE(strip.Label(0).red);
    strip.Highlight(2);
    for (int k = 0; k < CFamilyPageStrip::kLabels; ++k)
        EXPECT_EQ(strip.Label(k).red, k == 2) << k;

    // After a step right a page number is the label's, not its place.
    strip.SetUp(200);
    ASSERT_EQ(strip.Right(200), 0);
    EXPECT_EQ(strip.Click(3), 12);
    // Nothing shown, nothing checked.
    strip.SetUp(0);
    EXPECT_FALSE(strip.Label(0).checked);
}
