// The companion's services: its clocks step with the core, and listeners
// are taken out by what they are bound to.
#include "Twirlet/SysServices.h"

#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Checks two clocks and listener removal. The fixture installs g_ms as the clock source before
// each test and puts a default one back afterwards, so time moves only when a test changes g_ms
// and then calls Update on each clock.
std::uint32_t g_ms = 1000;
std::uint32_t Manual() { return g_ms; }

struct Counter {
    void A(CMsg*) { ++a; }
    void B(CMsg*) { ++b; }
    int a = 0, b = 0;
};

class TwirletServicesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::ClockSource source;
        source.milliseconds = Manual;
        // Both readings come from the same counter, so a step of 40 is 40 whichever one a clock
        // uses.
        source.ticks = Manual;
        platform::SetClockSourceForTesting(source);
    }
    void TearDown() override { platform::SetClockSourceForTesting(platform::ClockSource{}); }
};

} // namespace

TEST_F(TwirletServicesTest, BothClocksHoldStillBetweenUpdatesAndFollowTheTimerFirst)
{
    // The counter is global and keeps its value between tests, so it is set again here.
    g_ms = 1000;
    std::unique_ptr<INormalTimer> timer(CreateNormalTimer());
    std::unique_ptr<ILocalTime> clock(CreateLocalTime());
    timer->Update();
    clock->Update();
    const std::uint32_t start = timer->Now();
    EXPECT_EQ(clock->Now(), start);
    g_ms += 40;
    EXPECT_EQ(timer->Now(), start);
    EXPECT_EQ(clock->Now(), start);
    timer->Update();
    clock->Update();
    EXPECT_EQ(timer->Now(), start + 40);
    EXPECT_EQ(clock->Now(), start + 40);
    EXPECT_EQ(clock->GetFrameTime(), 40u);
    // HasElapsed: more than the span, and the stamp moves only when asked.
    std::uint32_t stamp = start;
    // Exactly 40 have passed, and 40 is not more than 40, so this fails and leaves the stamp alone
    // even though a move was asked for.
    EXPECT_FALSE(timer->HasElapsed(&stamp, 40, true));
    EXPECT_TRUE(timer->HasElapsed(&stamp, 39, false));
    EXPECT_EQ(stamp, start);
    EXPECT_TRUE(clock->HasElapsed(&stamp, 39, true));
    EXPECT_EQ(stamp, start + 40);
}

TEST_F(TwirletServicesTest, RemovingAListenerTakesTheFirstBoundToTheSameObjectAndFunction)
{
    CSysServices* services = GetSysServices();
    ASSERT_NE(services, nullptr);
    INetHandler* net = services->GetNetHandler();
    ASSERT_NE(net, nullptr);
    EXPECT_EQ(GetSysServices(), services);
    Counter one, two;
    auto* first = new CMsgDelegate(&one, &Counter::A);
    auto* other = new CMsgDelegate(&one, &Counter::B);
    auto* third = new CMsgDelegate(&two, &Counter::A);
    // Bound just like first, so it shows whether removal stops after one match.
    auto* again = new CMsgDelegate(&one, &Counter::A);
    net->m_listeners = {first, other, third, again};
    RemoveMsgListener(net, new CMsgDelegate(&one, &Counter::A));
    ASSERT_EQ(net->m_listeners.size(), 3u);
    EXPECT_EQ(net->m_listeners[0], other);
    EXPECT_EQ(net->m_listeners[1], third);
    EXPECT_EQ(net->m_listeners[2], again);
    CMsg message;
    message.ID(1);
    for (IMsgListener* l : net->m_listeners)
        l->OnMessage(&message);
    // Only again still counts here: 2 would mean first was kept, 0 that both were removed.
    EXPECT_EQ(one.a, 1);
    EXPECT_EQ(one.b, 1);
    EXPECT_EQ(two.a, 1);
    // A probe that matches nothing changes nothing.
    RemoveMsgListener(net, new CMsgDelegate(&two, &Counter::B));
    EXPECT_EQ(net->m_listeners.size(), 3u);
    for (IMsgListener* l : net->m_listeners)
        delete l;
    // The handler outlives this test's pointers, so the deleted ones must not stay in its list.
    net->m_listeners.clear();
    // One release for each GetSysServices call above, the one inside the comparison included.
    ReleaseSysServices();
    ReleaseSysServices();
}
