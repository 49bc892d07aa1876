#include "platform/Clock.h"

#include <gtest/gtest.h>

namespace {

std::uint32_t g_fakeMs = 0;
std::int64_t g_fakeCounter = 0;

std::uint32_t FakeMilliseconds() { return g_fakeMs; }
std::int64_t FakeCounter() { return g_fakeCounter; }

class Clock : public ::testing::Test {
protected:
    void TearDown() override { platform::SetClockSourceForTesting({}); }
};

} // namespace

TEST_F(Clock, TestingSourceDrivesTimeByHand)
{
    platform::ClockSource source;
    source.milliseconds = FakeMilliseconds;
    source.counter = FakeCounter;
    source.frequency = 1000;
    platform::SetClockSourceForTesting(source);

    g_fakeMs = 0xFFFFFFFEu;
    const std::uint32_t before = platform::TimeGetTime();
    g_fakeMs = 4;
    // Elapsed time across the wrap, by unsigned subtraction.
    EXPECT_EQ(platform::TimeGetTime() - before, 6u);

    g_fakeCounter = 12345;
    std::int64_t counts = 0, frequency = 0;
    EXPECT_TRUE(platform::QueryPerformanceCounter(counts));
    EXPECT_TRUE(platform::QueryPerformanceFrequency(frequency));
    EXPECT_EQ(counts, 12345);
    EXPECT_EQ(frequency, 1000);

    // A member left null keeps the real clock.
    const std::uint32_t t0 = platform::GetTickCount();
    platform::Sleep(2);
    EXPECT_GE(platform::GetTickCount() - t0, 2u);

    source.frequency = 0;
    platform::SetClockSourceForTesting(source);
    EXPECT_FALSE(platform::QueryPerformanceFrequency(frequency));

    platform::SetClockSourceForTesting({});
    EXPECT_TRUE(platform::QueryPerformanceFrequency(frequency));
    EXPECT_EQ(frequency, 1000000000);
}

TEST_F(Clock, RealClocksMoveForwardAcrossASleep)
{
    std::int64_t c0 = 0, c1 = 0;
    const std::uint32_t m0 = platform::TimeGetTime();
    const std::uint32_t t0 = platform::GetTickCount();
    ASSERT_TRUE(platform::QueryPerformanceCounter(c0));
    platform::Sleep(25);
    const std::uint32_t m1 = platform::TimeGetTime();
    const std::uint32_t t1 = platform::GetTickCount();
    ASSERT_TRUE(platform::QueryPerformanceCounter(c1));
    EXPECT_GE(m1 - m0, 25u);
    EXPECT_LT(m1 - m0, 10000u);
    EXPECT_GE(t1 - t0, 25u);
    EXPECT_GE(c1 - c0, 25 * 1000000LL);
}
