// The lottery's outcome tables, checked against every arrangement the three
// reels can stop on, the choice of a row for a class, and the reels stopping
// on a fake clock at several frame rates.
#include "dialogs/GamingTables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace gaming;

namespace {

// The strips as the machine's cards are printed, typed apart from the code.
constexpr std::uint8_t kStrips[3][21] = {
    {1, 3, 6, 5, 8, 2, 7, 8, 7, 2, 1, 5, 6, 8, 3, 1, 4, 5, 3, 1, 2},
    {2, 3, 6, 6, 1, 2, 3, 4, 8, 2, 4, 1, 2, 3, 7, 8, 1, 8, 4, 5, 1},
    {8, 5, 6, 3, 2, 1, 4, 3, 8, 1, 5, 3, 2, 1, 7, 8, 4, 2, 1, 5, 2},
};

// Cell (reel, row) of the window when strip position t[reel] is in row 0.
int Cell(const Targets& t, int reel, int row) { return kStrips[reel][(t[std::size_t(reel)] + row) % 21]; }

// The cells a line mode lights, as (row of reel 0, reel 1, reel 2).
const std::map<std::pair<int, int>, std::array<int, 3>> kLines = {
    {{0, 0}, {1, 1, 1}}, {{0, 1}, {0, 0, 0}}, {{0, 2}, {2, 2, 2}}, {{0, 3}, {0, 2, 0}},
    {{1, 5}, {0, 1, 2}}, {{1, 6}, {2, 1, 0}},
};

// Whether the window shows the pattern a row of the class's table claims.
bool Shows(int serverClass, int mode, const Targets& t)
{
    std::vector<int> all;
    for (int j = 0; j < 3; ++j)
        for (int r = 0; r < 3; ++r)
            all.push_back(Cell(t, j, r));
    const auto count = [&](int s) { return int(std::count(all.begin(), all.end(), s)); };
    std::set<int> distinct(all.begin(), all.end());
    if (const auto line = kLines.find({serverClass, mode}); line != kLines.end()) {
        const auto& rows = line->second;
        return Cell(t, 0, rows[0]) == Cell(t, 1, rows[1]) && Cell(t, 1, rows[1]) == Cell(t, 2, rows[2]);
    }
    if (serverClass == 0 && mode == 4) {
        distinct.erase(8);
        return count(8) == 1 && distinct.size() == 4;
    }
    if (serverClass == 1 && mode == 0) {
        std::multiset<int> row = {Cell(t, 0, 1), Cell(t, 1, 1), Cell(t, 2, 1)};
        return row == std::multiset<int>{1, 3, 5} || row == std::multiset<int>{2, 4, 6} ||
               row == std::multiset<int>{4, 4, 4} || row == std::multiset<int>{5, 5, 5};
    }
    if (serverClass == 2 && mode == 7)
        return count(6) == 4;
    if (serverClass == 2 && mode == 8)
        return count(7) == 4;
    if (serverClass == 2 && mode == 9)
        return distinct.size() == 3 && count(8) == 0;
    return serverClass == 255 && mode == 255;
}

std::string Name(const Targets& t)
{
    return "(" + std::to_string(t[0]) + ", " + std::to_string(t[1]) + ", " + std::to_string(t[2]) + ")";
}

} // namespace

TEST(GamingTables, PartitionEveryArrangementOnceWithEachRowShowingItsMode)
{
    const struct {
        std::uint8_t serverClass;
        std::size_t rows;
        std::set<int> modes;
        std::vector<SOutcome> first;
    } tables[] = {
        {0, 359, {0, 1, 2, 3, 4}, {{{0, 0, 2}, 0}, {{0, 0, 10}, 0}, {{0, 2, 5}, 3}}},
        {1, 183, {0, 5, 6}, {{{0, 3, 3}, 5}, {{0, 3, 9}, 0}}},
        {2, 35, {7, 8, 9}, {{{0, 1, 1}, 7}, {{0, 1, 2}, 7}}},
        {255, 8684, {255}, {{{0, 0, 0}, 255}, {{0, 0, 1}, 255}, {{0, 0, 3}, 255}}},
    };
    std::map<Targets, int> seen;
    for (const auto& table : tables) {
        SCOPED_TRACE(int(table.serverClass));
        const std::vector<SOutcome>& rows = OutcomeTable(table.serverClass);
        ASSERT_EQ(rows.size(), table.rows);
        EXPECT_TRUE(std::equal(table.first.begin(), table.first.end(), rows.begin()));
        EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end(),
                                   [](const SOutcome& a, const SOutcome& b) { return a.targets < b.targets; }));
        // Every mode of the table has rows, so each highlight can be shown.
        std::set<int> modes;
        for (const SOutcome& row : rows) {
            ++seen[row.targets];
            modes.insert(row.winMode);
            ASSERT_TRUE(row.targets[0] < 21 && row.targets[1] < 21 && row.targets[2] < 21) << Name(row.targets);
            EXPECT_TRUE(Shows(table.serverClass, row.winMode, row.targets))
                << Name(row.targets) << " mode " << int(row.winMode);
            EXPECT_TRUE(ShowsWinMode(table.serverClass, row.winMode, row.targets)) << Name(row.targets);
        }
        EXPECT_EQ(modes, table.modes);
    }
    for (std::uint8_t a = 0; a < 21; ++a)
        for (std::uint8_t b = 0; b < 21; ++b)
            for (std::uint8_t c = 0; c < 21; ++c) {
                const Targets t = {a, b, c};
                EXPECT_EQ(seen[t], 1) << Name(t);
            }
    EXPECT_EQ(seen.size(), 9261u);

    // Other classes have no table.
    for (const std::uint8_t other : {3, 4, 128, 254})
        EXPECT_TRUE(OutcomeTable(other).empty()) << int(other);
}

TEST(GamingTables, WinModePatternsOnKnownWindows)
{
    // Windows worked out by hand from the strips.
    const struct {
        Targets targets;
        std::uint8_t serverClass, mode;
        bool shows;
    } cases[] = {
        {{0, 0, 2}, 0, 0, true},   // row 1: 3 3 3
        {{0, 0, 2}, 0, 1, false},  // row 0: 1 2 6
        {{0, 0, 0}, 0, 2, true},   // row 2: 6 6 6
        {{0, 2, 5}, 0, 3, true},   // 1 at reel 0 row 0, reel 1 row 2, reel 2 row 0
        {{0, 0, 7}, 0, 4, true},   // one 8; 1, 2, 3, 6 besides
        {{0, 0, 2}, 0, 4, false},  // no 8
        {{0, 3, 9}, 1, 0, true},   // row 1: 3 1 5
        {{0, 0, 2}, 1, 0, false},  // row 1: 3 3 3 is class 0's
        {{0, 3, 3}, 1, 5, true},   // 1 1 1 falling
        {{0, 1, 2}, 1, 6, true},   // 6 6 6 rising
        {{0, 1, 1}, 2, 7, true},   // four 6s
        {{0, 1, 0}, 2, 7, true},   // four 6s, an 8 besides
        {{6, 12, 12}, 2, 8, true}, // 7 at reel 0 rows 0 and 2, reels 1 and 2 row 2
        {{0, 0, 2}, 2, 9, false},  // 1, 2, 3, 6
        {{0, 0, 2}, 255, 255, true},
        {{0, 0, 2}, 0, 5, false},  // a mode outside its class
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ShowsWinMode(c.serverClass, c.mode, c.targets), c.shows)
            << Name(c.targets) << " class " << int(c.serverClass) << " mode " << int(c.mode);
        EXPECT_EQ(Shows(c.serverClass, c.mode, c.targets), c.shows) << Name(c.targets);
    }
}

TEST(GamingTables, PickedRowBelongsToTheClassAsked)
{
    for (const std::uint8_t serverClass : {0, 1, 2, 255}) {
        SCOPED_TRACE(int(serverClass));
        const std::vector<SOutcome>& table = OutcomeTable(serverClass);
        const std::uint32_t draws[] = {0, 1, std::uint32_t(table.size() - 1), std::uint32_t(table.size()),
                                       0x7FFF, 0x7FFFFFFF, 0xFFFFFFFF};
        for (const std::uint32_t draw : draws) {
            int calls = 0;
            const std::optional<SOutcome> row = PickOutcome(serverClass, [&] {
                ++calls;
                return draw;
            });
            ASSERT_TRUE(row);
            EXPECT_EQ(calls, 1);
            EXPECT_EQ(*row, table[draw % table.size()]) << draw;
        }
    }
    // A class the server does not send draws nothing and picks nothing.
    for (const std::uint8_t serverClass : {3, 200, 254}) {
        int calls = 0;
        EXPECT_FALSE(PickOutcome(serverClass, [&] {
            ++calls;
            return 0u;
        }));
        EXPECT_EQ(calls, 0);
    }
}

namespace {

struct SRun {
    std::vector<int> stopOrder;
    std::uint32_t lastFullSpeed = 0, firstSlowing = 0;
    bool finished = false;
    // Reel 0's speed when reel 1 was first seen braking, reel 1's for reel 2.
    std::array<float, 3> previousSpeedAtBraking{-1, -1, -1};
    // How far the target card stood from row 0 just before each reel stopped.
    std::array<float, 3> missBeforeStop{999, 999, 999};
};

// Spins on a fake clock: the answer before or after the release, frames of
// `frameMs`, until the reels stop or a minute has passed.
SRun Spin(CGamingReels& reels, std::uint32_t start, std::uint32_t frameMs, const std::optional<Targets>& targets,
          bool answerFirst)
{
    SRun run;
    if (answerFirst)
        reels.SetResult(targets);
    reels.Start(start);
    for (std::uint32_t now = start + frameMs; now - start < 60000; now += frameMs) {
        if (!answerFirst && now - start >= 1000 && !reels.ResultArrived())
            reels.SetResult(targets);
        std::array<float, 3> miss{};
        for (int j = 0; j < 3; ++j) {
            miss[std::size_t(j)] = 999;
            for (int k = 0; k < 4; ++k)
                if (reels.CardPosition(j, k) == reels.Target(j) % 21)
                    miss[std::size_t(j)] = reels.CardY(j, k) - 229.0f;
        }
        const CGamingReels::SEvents events = reels.Update(now);
        if (!events.fullSpeed.empty())
            run.lastFullSpeed = now;
        if (!events.slowingDown.empty() && run.firstSlowing == 0)
            run.firstSlowing = now;
        for (const int j : events.stopped) {
            run.stopOrder.push_back(j);
            run.missBeforeStop[std::size_t(j)] = miss[std::size_t(j)];
        }
        for (int j = 1; j < 3; ++j)
            if (run.previousSpeedAtBraking[std::size_t(j)] < 0 && reels.State(j) == CGamingReels::kSlowingDown &&
                reels.Acceleration(j) > 0)
                run.previousSpeedAtBraking[std::size_t(j)] = reels.Speed(j - 1);
        if (events.allStopped) {
            run.finished = true;
            break;
        }
    }
    return run;
}

} // namespace

TEST(GamingReels, StopOnTheTargetInRowZeroReelByReelAtAnyFrameRate)
{
    const std::optional<Targets> targets[] = {
        Targets{0, 0, 2}, Targets{20, 20, 20}, Targets{6, 12, 12}, Targets{13, 4, 17},
        std::nullopt, // refused play: 255 mod 21
    };
    for (const std::uint32_t frameMs : {16u, 50u, 120u})
        for (const auto& target : targets)
            for (const bool answerFirst : {false, true})
                for (const std::uint32_t start : {0u, 5000u, 0xFFFFF000u}) {
                    SCOPED_TRACE("frame " + std::to_string(frameMs) + " ms, targets " +
                                 (target ? Name(*target) : "none") + (answerFirst ? ", answer first" : "") +
                                 ", start " + std::to_string(start));
                    CGamingReels reels;
                    const SRun run = Spin(reels, start, frameMs, target, answerFirst);
                    ASSERT_TRUE(run.finished);
                    EXPECT_EQ(run.stopOrder, (std::vector<int>{0, 1, 2}));
                    EXPECT_GT(run.firstSlowing - run.lastFullSpeed, 500u);
                    EXPECT_LT(run.previousSpeedAtBraking[1], 40.0f / 3);
                    EXPECT_LT(run.previousSpeedAtBraking[2], 50.0f / 3);
                    EXPECT_FALSE(reels.IsRunning());
                    for (int j = 0; j < 3; ++j) {
                        const int top = target ? (*target)[std::size_t(j)] : 3;
                        EXPECT_EQ(reels.State(j), CGamingReels::kStopped);
                        EXPECT_EQ(reels.Speed(j), 0.0f);
                        // The braking, not only the final placing, brought
                        // the target to row 0.
                        EXPECT_LT(std::abs(run.missBeforeStop[std::size_t(j)]), 73.0f / 2) << j;
                        for (int k = 0; k < 4; ++k) {
                            EXPECT_EQ(reels.CardY(j, k), 229.0f + 73.0f * float(k));
                            EXPECT_EQ(reels.CardPosition(j, k), (top + k) % 21) << j << " " << k;
                        }
                        for (int row = 0; row < 3; ++row)
                            EXPECT_EQ(reels.PositionInRow(j, row), std::optional<std::uint8_t>((top + row) % 21));
                    }
                }
}

TEST(GamingReels, RunWholeStepsOnlyAndDropTheRest)
{
    CGamingReels reels;
    reels.Start(1000);
    EXPECT_EQ(reels.Update(1049).steps, 0);
    EXPECT_EQ(reels.Speed(0), 0.0f);
    // 120 ms: two steps, and the 20 ms over them are lost.
    EXPECT_EQ(reels.Update(1120).steps, 2);
    EXPECT_EQ(reels.StepTime(), 1120u);
    EXPECT_FLOAT_EQ(reels.Speed(0), 1.6f);
    EXPECT_FLOAT_EQ(reels.Speed(2), 2.4f);
    EXPECT_FLOAT_EQ(reels.CardY(1, 0), 229.0f + 1.0f + 2.0f);
    EXPECT_EQ(reels.Update(1169).steps, 0);
    EXPECT_EQ(reels.Update(1170).steps, 1);

    // A card sliding out at the bottom comes back above the first, four
    // strip positions back.
    CGamingReels wrap;
    wrap.Start(0);
    std::uint32_t now = 0;
    while (wrap.CardPosition(0, 3) == 3) {
        now += 50;
        wrap.Update(now);
        ASSERT_LT(now, 10000u);
    }
    EXPECT_EQ(wrap.CardPosition(0, 3), 20);
    EXPECT_FLOAT_EQ(wrap.CardY(0, 3), wrap.CardY(0, 0) - 73.0f);
    EXPECT_LE(wrap.CardY(0, 0), 229.0f + 73.0f);
}

TEST(GamingReels, WithoutAnAnswerKeepFullSpeed)
{
    CGamingReels reels;
    reels.Start(100);
    for (std::uint32_t now = 150; now <= 30100; now += 50)
        reels.Update(now);
    EXPECT_TRUE(reels.IsRunning());
    for (int j = 0; j < 3; ++j) {
        EXPECT_EQ(reels.State(j), CGamingReels::kFullSpeed);
        EXPECT_FLOAT_EQ(reels.Speed(j), CGamingReels::kMaxSpeed[std::size_t(j)]);
    }
    // An answer still stops them.
    reels.SetResult(Targets{1, 2, 3});
    std::uint32_t now = 30100;
    while (reels.IsRunning() && now < 90000)
        reels.Update(now += 50);
    EXPECT_FALSE(reels.IsRunning());
    EXPECT_EQ(reels.PositionInRow(2, 0), std::optional<std::uint8_t>(3));

    // Reset keeps where the cards stand.
    reels.Reset();
    EXPECT_EQ(reels.Target(0), kNoTarget);
    EXPECT_EQ(reels.State(0), CGamingReels::kIdle);
    EXPECT_EQ(reels.PositionInRow(0, 0), std::optional<std::uint8_t>(1));
    EXPECT_EQ(reels.Update(200000).steps, 0);
}
