// The match clock: the minutes and seconds left as the labels show them,
// whole hours kept in the minutes, and the countdown sounds of the last ten
// seconds, which a late frame skips one of but not the rest.
#include "State/MatchClock.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Frame {
    std::uint32_t now;
    std::uint32_t minutes, seconds;
    int effect; // 0: none
};

void Play(CMatchClock& clock, const std::vector<Frame>& frames)
{
    for (const Frame& f : frames) {
        SCOPED_TRACE(f.now);
        const auto shown = clock.Update(f.now);
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->minutes, f.minutes);
        EXPECT_EQ(shown->seconds, f.seconds);
        EXPECT_EQ(shown->effect.value_or(0), f.effect);
    }
}

} // namespace

TEST(MatchClockTest, TheLabelsCountDownInWholeMinutesAndSeconds)
{
    CMatchClock clock;
    EXPECT_FALSE(clock.Update(1000)) << "no match time yet";
    clock.SetMatchTime(100000 + 75000);
    Play(clock, {{100000, 1, 15, 0}, {100999, 1, 14, 0}, {160500, 0, 14, 0}});
    // More than an hour ahead: all its minutes.
    clock.SetMatchTime(100000 + 3725000);
    Play(clock, {{100000, 62, 5, 0}});
    // Reached and passed: nothing to show, the labels keep their values.
    clock.SetMatchTime(5000);
    EXPECT_FALSE(clock.Update(5000));
    EXPECT_FALSE(clock.Update(9000));
    EXPECT_TRUE(clock.IsRunning());
}

TEST(MatchClockTest, TheLastTenSecondsSoundOnceEachAndALateFrameSkipsOnlyItsOwn)
{
    CMatchClock clock;
    clock.SetMatchTime(20000);
    Play(clock, {
                    {9500, 0, 10, 0},
                    {10001, 0, 9, CMatchClock::kTickEffect},
                    {10500, 0, 9, 0}, // the same second again: no second sound
                    {11001, 0, 8, CMatchClock::kTickEffect},
                    {14001, 0, 5, CMatchClock::kTickEffect}, // 7 and 6 skipped by a late frame
                    {15001, 0, 4, CMatchClock::kTickEffect},
                    {18001, 0, 1, CMatchClock::kTickEffect},
                    {19001, 0, 0, CMatchClock::kZeroEffect},
                    {19999, 0, 0, 0},
                });
    // A match time sent again restarts the labels but not the countdown.
    clock.SetMatchTime(40000);
    Play(clock, {{30500, 0, 9, 0}, {39500, 0, 0, 0}});
}
