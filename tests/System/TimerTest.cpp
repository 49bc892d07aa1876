#include "System/Timer.h"

#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// A timer whose `now` the test sets.
class CFixedTimer : public CTimer {
public:
    void Reset() override {}
    void SetNow(std::uint32_t now) { m_now = now; }
};

struct ElapsedCase {
    const char* name;
    std::uint32_t now;
    std::uint32_t stamp;
    std::uint32_t milliseconds;
    int restamp;
    bool expected;
    std::uint32_t stampAfter;
};

TEST(TimerHasElapsed, ComparesByUnsignedSubtraction)
{
    const std::vector<ElapsedCase> cases = {
        {"stamp equal to now, 0 ms", 1000, 1000, 0, 1, false, 1000},
        {"1 ms elapsed, 0 ms", 1001, 1000, 0, 1, true, 1001},
        {"exactly the wait is not more", 1100, 1000, 100, 1, false, 1000},
        {"across the wrap, 32 elapsed > 31", 0x10, 0xFFFFFFF0, 31, 1, true, 0x10},
        {"across the wrap, 32 elapsed not > 32", 0x10, 0xFFFFFFF0, 32, 1, false, 0xFFFFFFF0},
        {"stamp from the future", 1000, 2000, 100000, 1, true, 1000},
        {"no restamp when flag 0", 5000, 1000, 10, 0, true, 1000},
        {"restamp only for flag 1", 5000, 1000, 10, 2, true, 1000},
    };
    for (const auto& c : cases) {
        CFixedTimer timer;
        timer.SetNow(c.now);
        std::uint32_t stamp = c.stamp;
        EXPECT_EQ(CTimer::HasElapsed(timer, stamp, c.milliseconds, c.restamp), c.expected) << c.name;
        EXPECT_EQ(stamp, c.stampAfter) << c.name;
    }
}

// The scheduled test moves the stamp to where the span ended, not to now,
// and answers again for a second span that the same `now` has passed.
TEST(TimerHasElapsedOnSchedule, MovesTheStampByTheSpan)
{
    const std::vector<ElapsedCase> cases = {
        {"exactly the span is not more", 1100, 1000, 100, 0, false, 1000},
        {"a late frame: the stamp is the span's end", 1137, 1000, 100, 0, true, 1100},
        {"two spans passed: the first is answered", 1250, 1000, 100, 0, true, 1100},
        {"across the wrap", 0x10, 0xFFFFFFF0, 16, 0, true, 0},
        {"no length: over at once, the stamp stays", 1001, 1000, 0, 0, true, 1000},
        {"a stamp ahead of now has not begun", 1000, 2000, 100, 0, false, 2000},
    };
    for (const auto& c : cases) {
        CFixedTimer timer;
        timer.SetNow(c.now);
        std::uint32_t stamp = c.stamp;
        EXPECT_EQ(CTimer::HasElapsedOnSchedule(timer, stamp, c.milliseconds), c.expected) << c.name;
        EXPECT_EQ(stamp, c.stampAfter) << c.name;
    }
    // A frame 350 ms after the stamp ends three spans of 100, in three
    // answers, and leaves the fourth running from 1300.
    CFixedTimer timer;
    timer.SetNow(1350);
    std::uint32_t stamp = 1000;
    int ended = 0;
    while (ended < 10 && CTimer::HasElapsedOnSchedule(timer, stamp, 100))
        ++ended;
    EXPECT_EQ(ended, 3);
    EXPECT_EQ(stamp, 1300u);
}

// Drives the platform clocks by hand.
class TimerClockTest : public ::testing::Test {
protected:
    static inline std::uint32_t s_ms = 0;
    static inline std::uint32_t s_ticks = 0;
    static inline std::int64_t s_counter = 0;

    void UseClocks(std::int64_t frequency)
    {
        platform::ClockSource source;
        source.milliseconds = [] { return s_ms; };
        source.ticks = [] { return s_ticks; };
        source.counter = [] { return s_counter; };
        source.frequency = frequency;
        platform::SetClockSourceForTesting(source);
    }
    void SetUp() override { UseClocks(1000000); }
    void TearDown() override { platform::SetClockSourceForTesting(platform::ClockSource{}); }
};

TEST_F(TimerClockTest, FrameTimerTicksAcrossTheWrap)
{
    s_ms = 0xFFFFFFF0;
    CFrameTimer frame;
    EXPECT_EQ(frame.GetNow(), 0xFFFFFFF0u);
    s_ms = 0x0C;
    frame.Tick();
    EXPECT_EQ(frame.GetNow(), 0x0Cu);
    EXPECT_EQ(frame.GetDelta(), 0x1Cu);
    s_ms = 0x20;
    frame.Update();
    EXPECT_EQ(frame.GetNow(), 0x20u);
    EXPECT_EQ(frame.GetDelta(), 0x1Cu);
}

TEST_F(TimerClockTest, GameClockAddsEachFrameDuration)
{
    s_ms = 5000;
    CNormalTimer clock;
    CFrameTimer frame;
    EXPECT_EQ(clock.GetNow(), 5000u);
    s_ms = 5200;
    EXPECT_EQ(clock.Start(), 1);

    // The start-up between Start and the first frame counts once, so the
    // clock reads the system's millisecond time from the first update on,
    // which is what the server's start and match times are given on.
    s_ms = 7500;
    frame.Tick();
    clock.Update();
    EXPECT_EQ(clock.GetDelta(), 2300u);
    EXPECT_EQ(clock.GetNow(), 7500u);

    // From then on the clock follows the frame timer's steps, one frame late.
    struct Step {
        std::uint32_t frameTime;
        std::uint32_t clockAfter;
    };
    const Step steps[] = {{7516, 7516}, {7556, 7556}, {7556, 7556}, {8556, 8556}};
    for (const Step& step : steps) {
        s_ms = step.frameTime;
        frame.Tick();
        s_ms = 999999;  // the game clock never reads the system time itself
        clock.Update();
        EXPECT_EQ(clock.GetNow(), step.clockAfter) << step.frameTime;
    }

    // Reset re-reads the system time but the next update continues the total.
    s_ms = 123;
    clock.Reset();
    EXPECT_EQ(clock.GetNow(), 123u);
    s_ms = 8566;
    frame.Tick();
    clock.Update();
    EXPECT_EQ(clock.GetNow(), 8566u);
}

TEST_F(TimerClockTest, GameClockNeverStartedReadsTheFrameTimer)
{
    s_ms = 5000;
    CNormalTimer clock;
    CFrameTimer frame;
    clock.Update();
    EXPECT_EQ(clock.GetNow(), 5000u);
}

TEST_F(TimerClockTest, GameClockFollowsTheFrameTimerThroughTheWrap)
{
    s_ms = 0xFFFFFF00;
    CNormalTimer clock;
    CFrameTimer frame;
    clock.Start();
    clock.Update();
    std::uint32_t expected = clock.GetNow();
    std::uint32_t stamp = expected;
    for (std::uint32_t t : {0xFFFFFF80u, 0x00000000u, 0x00000080u}) {
        s_ms = t;
        frame.Tick();
        clock.Update();
        expected += 0x80;
        EXPECT_EQ(clock.GetNow(), expected);
        EXPECT_EQ(clock.GetDelta(), 0x80u);
    }
    EXPECT_TRUE(CTimer::HasElapsed(clock, stamp, 0x17F, 0));
    EXPECT_FALSE(CTimer::HasElapsed(clock, stamp, 0x180, 0));
}

struct DriftCase {
    const char* name;
    std::int64_t counterStepMs;  // unseen by the tick count
    std::uint32_t tickStepMs;    // unseen by the counter
    double seconds;              // the reading right after the step
};

TEST_F(TimerClockTest, ChartClockFollowsTheTickCountWhenTheCounterDrifts)
{
    const std::vector<DriftCase> cases = {
        {"counter jumps 25 ms ahead", 25, 0, 0.010},
        {"tick count jumps 25 ms ahead", 0, 25, 0.035},
        {"counter 10 ms ahead is kept", 10, 0, 0.020},
        {"counter 10 ms behind is kept", 0, 10, 0.010},
    };
    constexpr std::int64_t kPerMs = 1000;  // counts per millisecond at 1 MHz
    for (const auto& c : cases) {
        s_counter = 7'000'000;
        s_ticks = 0xFFFFFFFA;  // the tick count wraps during the case
        CHiResTimer timer;
        s_counter += 10 * kPerMs;
        s_ticks += 10;
        EXPECT_NEAR(timer.GetSeconds(), 0.010, 1e-9) << c.name;

        s_counter += c.counterStepMs * kPerMs;
        s_ticks += c.tickStepMs;
        EXPECT_NEAR(timer.GetSeconds(), c.seconds, 1e-9) << c.name;

        // Both advance 5 ms: a corrected counter now agrees with the tick
        // count, an uncorrected one keeps its own reading.
        s_counter += 5 * kPerMs;
        s_ticks += 5;
        EXPECT_NEAR(timer.GetSeconds(), c.seconds + 0.005, 1e-9) << c.name;
    }
}

// An input event's GetTickCount time on the chart clock: its age is taken
// off the reading now, through the tick count's wrap and after the counter
// was re-based to the tick count.
TEST_F(TimerClockTest, ChartClockReadsAnInputEventsTimeByItsAge)
{
    constexpr std::int64_t kPerMs = 1000; // counts per millisecond at 1 MHz
    s_counter = 3'000'000;
    s_ticks = 0xFFFFFF00;
    CHiResTimer timer;
    const std::uint32_t pressed = 0xFFFFFF00 + 0x40; // 64 ms after the reset
    s_counter += 0x140 * kPerMs;
    s_ticks += 0x140; // now 320 ms after the reset, past the wrap
    struct Case {
        const char* name;
        std::uint32_t stamp;
        double seconds;
    };
    const Case cases[] = {
        {"a press 256 ms ago", pressed, 0.064},
        {"a stamp of now", 0x40, 0.320},
        {"before the reset", 0xFFFFFF00 - 1000, -1.0},
        {"later than now reads as now", 0x41, 0.320},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(timer.GetSecondsAt(c.stamp), c.seconds, 1e-9) << c.name;
    // Half a millisecond between tick-count steps stays on the counter's
    // reading.
    s_counter += kPerMs / 2;
    EXPECT_NEAR(timer.GetSecondsAt(pressed), 0.0645, 1e-9);

    // The counter jumps 30 ms: the reading follows the tick count, and so
    // does the event's.
    s_counter += 30 * kPerMs;
    EXPECT_NEAR(timer.GetSecondsAt(pressed), 0.064, 1e-9);
    s_ticks += 10;
    s_counter += 10 * kPerMs;
    EXPECT_NEAR(timer.GetSecondsAt(pressed + 5), 0.069, 1e-6);
}

TEST_F(TimerClockTest, ChartClockWithoutCounterReadsZero)
{
    UseClocks(0);
    s_counter = 1000;
    s_ticks = 1000;
    CHiResTimer timer;
    s_counter += 50000;
    s_ticks += 50;
    EXPECT_EQ(timer.GetSeconds(), 0.0);
}

} // namespace
