// The screen effect gauge: glides, sub-range switches and the value shown.
#include "System/ScreenEffect.h"
#include "System/ArcFile.h"
#include "System/Timer.h"
#include "tests/support/TestSupport.h"
#include "world/EffectSys.h"

#include <gtest/gtest.h>

namespace {

class ScreenEffectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        At(10000);
        // Without its lists the system loads nothing but still hands out
        // instances, which is all the gauge needs.
        effects.Init();
        ClearArcFolder();
    }
    void At(std::uint32_t now)
    {
        clock.Set(now);
        timer.Update();
    }
    testing_support::FakeClock clock;
    CFrameTimer timer;
    CEffectSys effects;
    const std::int32_t ids[3] = {11, 12, 13};
    const RECT rect{100, 50, 300, 150}; // 200 wide: x0 = -125
};

} // namespace

TEST_F(ScreenEffectTest, StartsOnTheFirstSubRange)
{
    CScreenEffect gauge(ids, rect, 0, {100, 200, 300});
    EXPECT_FLOAT_EQ(gauge.GetStartX(), -125.0f);
    EXPECT_EQ(gauge.GetEffect().GetId(), 11);
    EXPECT_FLOAT_EQ(gauge.GetEffect().GetPosition().x, -125.0f);
    EXPECT_FLOAT_EQ(gauge.GetEffect().GetRotation().y, 90.0f);
    EXPECT_FLOAT_EQ(gauge.GetEffect().GetScale().x, 100.0f);
    EXPECT_EQ(gauge.GetEffect().GetRect().right, 300);
    EXPECT_EQ(gauge.GetCurrentValue(), 0);
    // Perspective of the rectangle's size with y flipped.
    EXPECT_FLOAT_EQ(gauge.GetProjectionMatrix()(0, 0), 2 * 800.0f / 200);
    EXPECT_FLOAT_EQ(gauge.GetProjectionMatrix()(1, 1), -2 * 800.0f / 100);
    EXPECT_FLOAT_EQ(gauge.GetViewMatrix()(3, 2), 1000.0f);
}

TEST_F(ScreenEffectTest, GlidesAndSwitchesWhenTheValueLeavesASubRange)
{
    CScreenEffect gauge(ids, rect, 0, {100, 200, 300});
    gauge.SetValue(150);
    EXPECT_FLOAT_EQ(gauge.GetTargetPosition(0), 62.5f);
    EXPECT_FLOAT_EQ(gauge.GetTargetPosition(1), -62.5f);
    EXPECT_FLOAT_EQ(gauge.GetTargetPosition(2), -187.5f);

    struct Step {
        std::uint32_t at;
        int active;
        std::int32_t effect;
        float position0;
    };
    const Step steps[] = {
        {10250, 0, 11, -31.25f}, // half way
        {10330, 0, 11, -1.25f},  // just before two thirds
        {10340, 1, 12, 2.5f},    // sub-range 0 has passed 0
        {10500, 1, 12, 62.5f},
    };
    for (const auto& s : steps) {
        At(s.at);
        gauge.Update();
        EXPECT_EQ(gauge.GetActive(), s.active) << s.at;
        EXPECT_EQ(gauge.GetEffect().GetId(), s.effect) << s.at;
        EXPECT_NEAR(gauge.GetPosition(0), s.position0, 1e-3f) << s.at;
        EXPECT_FLOAT_EQ(gauge.GetEffect().GetPosition().x, gauge.GetPosition(s.active)) << s.at;
    }
    EXPECT_EQ(gauge.GetCurrentValue(), 150);

    // Outside the range: nothing changes.
    gauge.SetValue(301);
    gauge.SetValue(-1);
    At(11000);
    gauge.Update();
    EXPECT_EQ(gauge.GetTargetValue(), 150);
    EXPECT_EQ(gauge.GetCurrentValue(), 150);

    // Into the third sub-range in one long frame: the switch still happens.
    gauge.SetValue(250);
    At(12000);
    gauge.Update();
    EXPECT_EQ(gauge.GetActive(), 2);
    EXPECT_EQ(gauge.GetEffect().GetId(), 13);
    EXPECT_EQ(gauge.GetCurrentValue(), 250);

    gauge.Stop();
    EXPECT_EQ(gauge.GetEffect().GetId(), CEffect::kNone);
}

TEST_F(ScreenEffectTest, EqualThresholdsDoNotDivideByZero)
{
    CScreenEffect gauge(ids, rect, 0, {100, 100, 300});
    gauge.SetValue(100);
    EXPECT_FLOAT_EQ(gauge.GetTargetPosition(1), 0.0f);
    gauge.SetValue(50);
    EXPECT_FLOAT_EQ(gauge.GetTargetPosition(1), -125.0f);
    At(10600);
    gauge.Update();
    EXPECT_EQ(gauge.GetCurrentValue(), 50);
}
