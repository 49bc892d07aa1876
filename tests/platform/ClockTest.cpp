#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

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

namespace {

struct ServerStep {
    std::uint32_t server;
    std::uint32_t received;
    std::uint32_t local;
};

struct ServerClockCase {
    const char* name;
    bool sameMachine;
    std::uint32_t since;
    std::vector<ServerStep> steps;
    bool sameClockAfter;
};

} // namespace

TEST(ServerClock, TakesOurOwnClockAsItIsAndEstimatesAnyOther)
{
    const std::vector<ServerClockCase> cases = {
        {"this machine's clock: each stamp as it is, however late it was read",
         true, 1000, {{1500, 1510, 1500}, {1600, 1650, 1600}, {1700, 1700, 1700}, {1800, 9800, 1800}}, true},
        {"a stamp 1 ms after its receipt is its receipt", true, 1000, {{2001, 2000, 2000}, {2100, 2140, 2100}}, true},
        // 100 ms ahead of its receipt: from then on the smallest lag, -110
        // from the first, applies, and nothing lands after its receipt.
        {"a stamp ahead of its receipt is another clock",
         true, 1000, {{1500, 1510, 1500}, {1700, 1600, 1600}, {1800, 1705, 1700}}, false},
        {"a stamp from before the window existed is another clock", true, 5000, {{4000, 5010, 5010}}, false},
        {"this machine's clock near the wrap",
         true, 0xFFFFFF00, {{0xFFFFFFF0, 0x10, 0xFFFFFFF0}, {0x20, 0x30, 0x20}}, true},
        // Server time = ours - 1000000, delivered 30, 5 and 40 ms late: the
        // shortest delivery seen is taken as no delay.
        {"another machine: the shortest delivery so far",
         false, 0, {{100, 1000130, 1000130}, {200, 1000205, 1000205}, {300, 1000340, 1000305}}, false},
        {"another machine whose lag crosses 2^31",
         false, 0, {{0x1000, 0x80001005, 0x80001005}, {0x2000, 0x80001FFE, 0x80001FFE}, {0x3000, 0x80003010, 0x80002FFE}},
         false},
    };
    for (const auto& c : cases) {
        platform::ServerClock clock(c.sameMachine, c.since);
        for (const ServerStep& step : c.steps)
            EXPECT_EQ(clock.ToLocal(step.server, step.received), step.local) << c.name << ", stamp " << step.server;
        EXPECT_EQ(clock.IsSameClock(), c.sameClockAfter) << c.name;
    }
}

// Another machine's clock 40 ppm slower than ours: the offset estimate may
// rise by 50 ppm, so the shortest delivery is kept track of instead of
// pinning the first one, which would put the stamps of a 20-minute session
// 48 ms early.
TEST(ServerClock, FollowsAServerClockSlowerThanOurs)
{
    platform::ServerClock clock(false, 0);
    for (std::uint32_t second = 0; second <= 1200; second += 10) {
        const std::uint32_t received = 5000 + second * 1000 + 7;
        const std::uint32_t server = 3'000'000 + second * 1000 - second * 1000 / 25000; // 40 ppm slow
        const std::uint32_t local = clock.ToLocal(server, received);
        EXPECT_LE(received - local, 1u) << second << " s";
    }
}
