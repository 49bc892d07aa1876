// The timed effects on a clock the test sets: steps, bounce, cycles, the
// repeat limit, start times, picture frames, rotation and glide, the
// refused periods, and names that go with their effect.
#include "2DControl/CtlElement.h"
#include "2DControl/EftTimed.h"
#include "2DControl/QelUIMgr.h"
#include "System/QelException.h"
#include "System/Timer.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

namespace {

struct Counter {
    int started = 0, finished = 0, cycles = 0;
    void OnStarted(CEftBase*) { ++started; }
    void OnFinished(CEftBase*) { ++finished; }
    void OnCycle(CEftBase*) { ++cycles; }
    void Watch(CEftTimed& e)
    {
        e.GetStartedList().Add(MakeDelegate(this, &Counter::OnStarted));
        e.GetFinishedList().Add(MakeDelegate(this, &Counter::OnFinished));
        e.GetCycleList().Add(MakeDelegate(this, &Counter::OnCycle));
    }
};

class EftTimedTest : public ::testing::Test {
protected:
    void SetUp() override { frame.Update(); }
    // Moves the clock on by `ms` and runs one frame of the element.
    void Frame(std::uint32_t ms)
    {
        now += ms;
        clock.Set(now);
        frame.Tick();
        target.Update();
    }
    // `count` frames of one period each.
    void Steps(int count, std::uint32_t period = 50)
    {
        for (int i = 0; i < count; ++i)
            Frame(period);
    }

    std::uint32_t now = 1000;
    testing_support::FakeClock clock{1000};
    CFrameTimer frame;
    CCtlPicture target;
    Counter counter;
};

} // namespace

TEST_F(EftTimedTest, FadeRunsItsStepsAndCyclesWithAndWithoutBounce)
{
    struct Case {
        bool bounce;
        int stepsToEnd;
    } const cases[] = {{true, 20}, {false, 10}};
    for (const Case& c : cases) {
        target.ClearEffects();
        target.m_alpha = 1;
        counter = {};
        auto* fade = new CEftAlphaBlend(&target, 50, 0.0f, 1.0f, 0, 1000, c.bounce, -1);
        counter.Watch(*fade);
        Frame(10);
        EXPECT_FALSE(fade->IsRunning());
        EXPECT_FLOAT_EQ(target.m_alpha, 1.0f); // idle until started
        fade->Start();
        Frame(10); // first step: the starting state
        EXPECT_EQ(counter.started, 1);
        EXPECT_FLOAT_EQ(target.m_alpha, 0.0f);
        Steps(c.stepsToEnd - 1);
        EXPECT_LT(target.m_alpha, 1.0f);
        EXPECT_EQ(counter.cycles, 0);
        Steps(1);
        EXPECT_FLOAT_EQ(target.m_alpha, 1.0f);
        if (c.bounce) {
            EXPECT_EQ(counter.cycles, 0);
            Steps(19);
            EXPECT_GT(target.m_alpha, 0.0f);
            Steps(1);
            EXPECT_FLOAT_EQ(target.m_alpha, 0.0f);
            EXPECT_EQ(counter.cycles, 1);
        } else {
            EXPECT_EQ(counter.cycles, 1);
            Steps(1); // back to the start and on again
            EXPECT_FLOAT_EQ(target.m_alpha, 0.0f);
            Steps(1);
            EXPECT_NEAR(target.m_alpha, 0.1f, 1e-5);
        }
        EXPECT_EQ(fade->GetCycles(), 1u);
        EXPECT_EQ(counter.started, 1);
    }
}

TEST_F(EftTimedTest, RepeatLimitFiresFinishedOncePausesAndWaitsForItsOwner)
{
    auto* fade = new CEftAlphaBlend(&target, 50, 0.0f, 1.0f, 0, 100, false, 1);
    counter.Watch(*fade);
    fade->Start();
    Frame(0);
    Steps(1);
    EXPECT_EQ(counter.cycles, 1);
    EXPECT_EQ(counter.finished, 0);
    Steps(1);
    EXPECT_EQ(counter.finished, 1);
    EXPECT_TRUE(fade->IsPaused());
    Steps(5);
    EXPECT_EQ(counter.finished, 1);
    ASSERT_EQ(target.GetEffects().size(), 1u);
    fade->SetFinished();
    Frame(1);
    EXPECT_TRUE(target.GetEffects().empty());
}

TEST_F(EftTimedTest, NothingHappensBeforeTheTargetsClockReachesTheStartTime)
{
    auto* scale = new CEftScale(&target, 50, 8, 4, 1, 1, 2, 3, 500, 1000, true, -1);
    counter.Watch(*scale);
    scale->Start();
    Steps(9); // the element has existed 450 ms
    EXPECT_EQ(counter.started, 0);
    EXPECT_FLOAT_EQ(target.m_scaleCentreX, 0);
    Steps(1);
    EXPECT_EQ(counter.started, 1);
    EXPECT_FLOAT_EQ(target.m_scaleCentreX, 8);
    EXPECT_FLOAT_EQ(target.m_scaleCentreY, 4);
    Steps(10); // half way: both axes half way
    EXPECT_NEAR(target.m_scaleX, 1.5f, 1e-5);
    EXPECT_NEAR(target.m_scaleY, 2.0f, 1e-5);
    Steps(10);
    EXPECT_FLOAT_EQ(target.m_scaleX, 2);
    EXPECT_FLOAT_EQ(target.m_scaleY, 3);
}

TEST_F(EftTimedTest, MoveStartsFromWhereItsTargetIsAndStopPutsItBack)
{
    target.m_x = 100;
    target.m_y = 50;
    auto* move = new CEftTransform(&target, 50, 0, 0, 200, 150, 0, 500, false, -1);
    move->Start();
    Frame(0);
    Steps(2); // a fifth of the way, as the move does not bounce
    EXPECT_NEAR(target.m_x, 140, 1e-3);
    EXPECT_NEAR(target.m_y, 90, 1e-3);
    move->Stop();
    EXPECT_FLOAT_EQ(target.m_x, 100);
    EXPECT_FLOAT_EQ(target.m_y, 50);
    EXPECT_FALSE(move->IsRunning());
}

TEST_F(EftTimedTest, AnimationShowsFrameKAtStepKPlusOneAndCountsCycles)
{
    auto* animation = new CEftAnimation(&target, 50, nullptr, 0, -1);
    for (TextureHandle h : {11u, 12u, 13u, 14u})
        animation->AddFrame(h);
    EXPECT_TRUE(animation->IsRunning());
    const TextureHandle want[] = {11, 12, 13, 14, 11, 12, 13, 14, 11};
    Frame(0);
    for (std::size_t step = 0; step < std::size(want); ++step) {
        EXPECT_EQ(target.m_picture, want[step]) << step;
        EXPECT_EQ(animation->GetCycles(), step / 4 + (step % 4 == 3 ? 1 : 0)) << step;
        Frame(30); // not a whole period since the last step
        EXPECT_EQ(target.m_picture, want[step]);
        Frame(20);
    }
    animation->Stop();
    EXPECT_EQ(animation->GetFrameIndex(), 0u);

    // Without frames nothing changes.
    target.ClearEffects();
    target.m_picture = 5;
    new CEftAnimation(&target, 50, nullptr, 0, -1);
    Steps(3);
    EXPECT_EQ(target.m_picture, 5u);
}

TEST_F(EftTimedTest, RotationStepsOnTheRealClockAndGlidesToAStop)
{
    const D3DXVECTOR3 z(0, 0, 1);
    auto* spin = new CEftCircumgyrate(&target, 50, 16, 16, z, 0, 360, 0, 1000, false, -1);
    counter.Watch(*spin);
    spin->Start();
    EXPECT_EQ(counter.started, 1);
    EXPECT_FLOAT_EQ(target.m_rotation.w, 1);
    Steps(5); // a revolution takes 10 steps without bounce
    EXPECT_FLOAT_EQ(target.m_rotationCentreX, 16);
    EXPECT_NEAR(spin->GetAngle(), D3DX_PI, 1e-3);
    EXPECT_NEAR(target.m_rotation.z, 1, 1e-3);
    Steps(5);
    EXPECT_EQ(spin->GetCycles(), 1u);
    EXPECT_NEAR(spin->GetAngle(), 0, 1e-3);

    // A glide slows a finer rotation down to a stop near its target angle.
    target.ClearEffects();
    spin = new CEftCircumgyrate(&target, 10, 16, 16, z, 0, 360, 0, 1000, false, -1);
    spin->Start();
    spin->GlideTo(1000, 1.0f);
    float previous = spin->GetStep();
    for (int i = 0; i < 5000 && spin->GetStep() > 0; ++i) {
        Steps(1, 10);
        EXPECT_LE(spin->GetStep(), previous + 1e-6f);
        previous = spin->GetStep();
    }
    EXPECT_EQ(spin->GetStep(), 0.0f);
    const float angle = spin->GetAngle();
    Steps(10);
    EXPECT_EQ(spin->GetAngle(), angle);
    const float off = std::fabs(std::remainder(angle - 1.0f, 6.2831853f));
    EXPECT_LT(off, 0.7f) << angle;
}

// The prize wheel's rotation (a turn of 99 steps of 30 ms, slowing over
// 100 steps for a turn) glides onto its target whatever the frames' length:
// on a slow machine a frame takes several steps, and the point to start
// slowing from, which a frame of one step always meets within a turn, must
// not be stepped over.
TEST_F(EftTimedTest, AGlideStopsOnItsTargetWithFramesOfSeveralSteps)
{
    const D3DXVECTOR3 z(0, 0, 1);
    constexpr float kSector = 1.0471976f;
    for (const std::uint32_t frameMs : {30u, 50u, 100u, 143u, 250u}) {
        for (int sector = -1; sector <= 4; ++sector) {
            SCOPED_TRACE(::testing::Message() << frameMs << " ms frames, sector " << sector);
            target.ClearEffects();
            auto* wheel = new CEftCircumgyrate(&target, 30, 150, 150, z, 0, 360, 0, 2970, false, -1);
            wheel->Start();
            wheel->Restart(1000, 0.0f);
            // Spinning at full speed from some angle, as the wheel does
            // three seconds after its start.
            Steps(int(3000 / frameMs) + sector + 2, frameMs);
            const float targetAngle = float(sector) * kSector;
            wheel->GlideTo(3000, targetAngle);
            const std::uint32_t glide = now;
            while (wheel->GetStep() > 0 && now - glide < 20000)
                Frame(frameMs);
            // At most a turn (99 steps) to the point to slow from, then the
            // slowing (100 steps), a frame's whole periods at each frame.
            const std::uint32_t stepsPerFrame = frameMs / 30;
            EXPECT_LE(now - glide, (99 + 100 + 2 * stepsPerFrame) * frameMs / stepsPerFrame);
            EXPECT_LT(std::fabs(std::remainder(wheel->GetAngle() - targetAngle, 6.2831853f)), 0.2f)
                << wheel->GetAngle();
        }
    }
}

TEST_F(EftTimedTest, APeriodOfZeroOrLongerThanTheDurationIsRefused)
{
    const D3DXVECTOR3 z(0, 0, 1);
    const std::function<void()> makers[] = {
        [&] { new CEftAlphaBlend(&target, 0, 0, 1, 0, 1000, false, -1); },
        [&] { new CEftAlphaBlend(&target, 50, 0, 1, 0, 40, false, -1); },
        [&] { new CEftScale(&target, 0, 0, 0, 1, 1, 2, 2, 0, 1000, false, -1); },
        [&] { new CEftScale(&target, 100, 0, 0, 1, 1, 2, 2, 0, 99, false, -1); },
        [&] { new CEftTransform(&target, 0, 0, 0, 1, 1, 0, 1000, false, -1); },
        [&] { new CEftTransform(&target, 60, 0, 0, 1, 1, 0, 59, true, -1); },
        [&] { new CEftCircumgyrate(&target, 0, 0, 0, z, 0, 90, 0, 1000, false, -1); },
        [&] { new CEftCircumgyrate(&target, 50, 0, 0, z, 0, 90, 0, 10, false, -1); },
        [&] { new CEftAnimation(&target, 0, nullptr, 0, -1); },
    };
    for (std::size_t i = 0; i < std::size(makers); ++i) {
        EXPECT_THROW(makers[i](), CQelException) << i;
        EXPECT_TRUE(target.GetEffects().empty()) << i;
    }
    auto* fade = new CEftAlphaBlend(&target, 50, 0, 1, 0, 1000, false, -1);
    EXPECT_THROW(fade->SetPeriod(0), CQelException);
    EXPECT_THROW(fade->SetPeriod(1001), CQelException);
    fade->SetPeriod(100);
    fade->Start();
    Frame(0);
    Steps(2, 100); // steps of 0.1, doubled without bounce
    EXPECT_NEAR(target.m_alpha, 0.4f, 1e-5);
}

TEST_F(EftTimedTest, DestroyedEffectsLeaveTheNameMap)
{
    CQelUIMgr ui;
    auto* fade = new CEftAlphaBlend(&target, 50, 0, 1, 0, 1000, false, -1);
    ui.RegisterEffect("FadeIn", fade);
    EXPECT_EQ(ui.FindEffect("FadeIn"), fade);
    fade->SetFinished();
    Frame(1);
    EXPECT_EQ(ui.FindEffect("FadeIn"), nullptr);

    {
        CCtlPicture other;
        ui.RegisterEffect("Spin", new CEftAlphaBlend(&other, 50, 0, 1, 0, 1000, false, -1));
    }
    EXPECT_EQ(ui.FindEffect("Spin"), nullptr);
}

TEST(EftTimedAxisTest, AMoveAlongOneAxisRunsItsWholeCourse)
{
    testing_support::FakeClock clock{1000};
    CFrameTimer frame;
    frame.Update();
    for (const bool vertical : {true, false}) {
        CCtlElement element;
        element.m_x = 10;
        element.m_y = 20;
        // 400 ms without bounce: steps of 50 ms, a quarter of the way each
        // (a run without bounce takes half its duration).
        auto* move = new CEftTransform(&element, 50, 10, 20, vertical ? 10.0f : 110.0f, vertical ? 120.0f : 20.0f,
                                       0, 400, false, 1);
        move->Start();
        std::vector<float> path;
        for (std::uint32_t now = 1000; now <= 1300; now += 50) {
            clock.Set(now);
            frame.Tick();
            element.Update();
            path.push_back(vertical ? element.m_y : element.m_x);
        }
        const float s = vertical ? 20.0f : 10.0f;
        EXPECT_EQ(path, (std::vector<float>{s, s + 25, s + 50, s + 75, s + 100, s + 100, s + 100})) << vertical;
        EXPECT_EQ(move->GetCycles(), 1u) << vertical;
    }
}
