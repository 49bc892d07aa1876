// The prize wheel on the sample installation's layout and sounds, on a
// clock the test moves: its timetable (the spin a second after it opens,
// the glide three seconds later, the result sound three and a half seconds
// after that and the close two seconds on, each a frame past its time), the
// sector it rests on and the sound it ends with for no punishment, a
// punishment and results outside the draw, Escape that leaves it turning,
// its layout gone with it, and the wheel as drawn at rest.
#include "2DControl/EftTimed.h"
#include "dialogs/TurnPlateDlg.h"
#include "sound/SoundMgr.h"
#include "sound/SysMusic.h"
#include "tests/dialogs/LobbyDialogFixture.h"
#include "tests/platform/RenderTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace {

constexpr float kTwoPi = 6.2831853f;

// The angle from `target` on the circle, -pi to pi.
float Off(float angle, float target) { return std::remainder(angle - target, kTwoPi); }

class TurnPlateDlgTest : public LobbyDialogTest {
protected:
    static constexpr std::uint32_t kFrameMs = 10;
    // The sample's spin lasts as long as the spin and the glide; the
    // jingles of a punishment and of none are told apart by their length.
    static constexpr std::uint32_t kSpinSeconds = 6, kPunishedSeconds = 1, kSparedSeconds = 2;

    void SetUp() override
    {
        LobbyDialogTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        std::filesystem::create_directories("SE");
        for (const char* name : {"SE_0035.wav", "VOICE_0024.wav", "VOICE_0025.wav"})
            std::filesystem::copy_file(testing_support::BuiltProgram("install") / "SE" / name,
                                       std::filesystem::path("SE") / name);
        music = std::make_unique<CSysMusic>();
        ASSERT_TRUE(music->Init());
        sound = std::make_unique<CSoundMgr>();
        sound->InitChannels();
    }
    void TearDown() override
    {
        wheel.reset();
        sound.reset();
        music.reset();
        LobbyDialogTest::TearDown();
    }
    // As the song screen opens it on a drawn punishment: made, given the
    // result and ticked once.
    void OpenWheel(std::int32_t result)
    {
        wheel = std::make_unique<CTurnPlateDlg>();
        wheel->SetResult(result);
        wheel->Tick();
        opened = now;
    }
    // Frames until `done` holds (at most `limit` ms); the time since the
    // wheel opened when it did, 0 when it never did.
    std::uint32_t RunUntil(const std::function<bool()>& done, std::uint32_t limit = 20000)
    {
        for (std::uint32_t t = 0; t < limit; t += kFrameMs) {
            Frame(kFrameMs, wheel.get());
            if (done())
                return now - opened;
        }
        return 0;
    }
    void Run(std::uint32_t ms)
    {
        for (std::uint32_t t = 0; t < ms; t += kFrameMs)
            Frame(kFrameMs, wheel.get());
    }
    bool Resting() const { return wheel->GetWheelEffect()->GetStep() == 0.0f; }
    // The length of the sound on effect slot `slot`, 0 without one.
    std::uint32_t SoundSeconds(int slot) const
    {
        std::uint32_t seconds = 0;
        sound->GetEffectSlot(slot)->GetLengthSeconds(seconds);
        return seconds;
    }

    std::unique_ptr<CSysMusic> music;
    std::unique_ptr<CSoundMgr> sound;
    std::unique_ptr<CTurnPlateDlg> wheel;
    std::uint32_t opened = 0;
};

} // namespace

TEST_F(TurnPlateDlgTest, TheWheelKeepsItsTimetableEachStepAFramePastItsTime)
{
    OpenWheel(2);
    ASSERT_NE(wheel->GetWheelEffect(), nullptr);
    CEftCircumgyrate& turn = *wheel->GetWheelEffect();
    EXPECT_EQ(sound->GetCurrentEffect(), -1);
    EXPECT_EQ(RunUntil([&] { return wheel->IsSpinning(); }), 1010u);
    // It starts from rest at angle 0 and comes up to speed within a second,
    // to the spin sound, once.
    EXPECT_EQ(turn.GetStep(), 0.0f);
    EXPECT_EQ(turn.GetAngle(), 0.0f);
    EXPECT_EQ(sound->GetCurrentEffect(), 0);
    EXPECT_EQ(SoundSeconds(0), kSpinSeconds);
    Run(1100);
    const float speed = turn.GetStep();
    EXPECT_GT(speed, 0.1f);

    EXPECT_EQ(RunUntil([&] { return wheel->IsStopped(); }), 4020u);
    EXPECT_TRUE(wheel->IsSpinning());
    EXPECT_EQ(RunUntil([&] { return !wheel->IsSpinning(); }), 7530u);
    EXPECT_EQ(sound->GetCurrentEffect(), 1);
    EXPECT_EQ(SoundSeconds(1), kPunishedSeconds);
    EXPECT_FALSE(wheel->IsClosed());
    EXPECT_EQ(RunUntil([&] { return wheel->IsClosed(); }), 9540u);
    // Each sound played once.
    Run(2000);
    EXPECT_EQ(sound->GetCurrentEffect(), 1);
}

TEST_F(TurnPlateDlgTest, TheWheelRestsOnTheSectorOfItsResultAndEndsWithItsSound)
{
    struct Case {
        std::int32_t result;
        float degrees;
        std::uint32_t jingle;
    };
    // No punishment stops a sector short of the top, a punishment k sectors
    // on; results outside the draw go by their remainder, with its sign, and
    // sound as a punishment.
    for (const Case c : {Case{-1, -60, kSparedSeconds}, Case{0, 0, kPunishedSeconds}, Case{3, 180, kPunishedSeconds},
                         Case{7, 60, kPunishedSeconds}, Case{-7, -60, kPunishedSeconds}, Case{2, 120, kPunishedSeconds},
                         Case{4, 240, kPunishedSeconds}}) {
        SCOPED_TRACE(c.result);
        OpenWheel(c.result);
        const float target = c.degrees * 0.017453292f;
        EXPECT_FLOAT_EQ(wheel->GetTargetAngle(), target);
        ASSERT_NE(RunUntil([&] { return wheel->IsStopped(); }), 0u);
        // The glide waits for the point to start slowing from, at most a
        // turn, and then slows down over three seconds.
        const std::uint32_t glide = now;
        ASSERT_NE(RunUntil([&] { return Resting(); }), 0u);
        EXPECT_LE(now - glide, 5000u);
        const float angle = wheel->GetWheelEffect()->GetAngle();
        EXPECT_LT(std::fabs(Off(angle, target)), 0.15f) << angle;
        ASSERT_NE(RunUntil([&] { return wheel->IsClosed(); }), 0u);
        EXPECT_EQ(sound->GetCurrentEffect(), 1);
        EXPECT_EQ(SoundSeconds(1), c.jingle);
        // At rest it stays where it stopped.
        Run(1000);
        EXPECT_EQ(wheel->GetWheelEffect()->GetAngle(), angle);
        // The next wheel's sounds from the first slot again.
        wheel.reset();
        sound.reset();
        sound = std::make_unique<CSoundMgr>();
        sound->InitChannels();
    }
}

// A slow frame rate loses time on the wheel's steps, and its glide may wait
// up to a turn for the point to slow from: whatever the result and the
// frames, the wheel stands still on its sector for a second before it goes.
TEST_F(TurnPlateDlgTest, OnSlowFramesTheWheelStopsOnItsSectorBeforeItCloses)
{
    for (const std::uint32_t frameMs : {143u, 250u, 400u}) {
        for (std::int32_t result = -1; result <= 4; ++result) {
            SCOPED_TRACE(::testing::Message() << frameMs << " ms frames, result " << result);
            OpenWheel(result);
            std::uint32_t rested = 0;
            for (std::uint32_t t = 0; t < 30000 && !wheel->IsClosed(); t += frameMs) {
                Frame(frameMs, wheel.get());
                if (rested == 0 && wheel->IsStopped() && Resting())
                    rested = now;
            }
            ASSERT_TRUE(wheel->IsClosed());
            ASSERT_NE(rested, 0u) << "closed while turning at " << wheel->GetWheelEffect()->GetStep();
            EXPECT_GT(now - rested, CTurnPlateDlg::kRestShownMs);
            const float angle = wheel->GetWheelEffect()->GetAngle();
            EXPECT_LT(std::fabs(Off(angle, wheel->GetTargetAngle())), 0.2f) << angle;
            wheel.reset();
            sound.reset();
            sound = std::make_unique<CSoundMgr>();
            sound->InitChannels();
        }
    }
}

TEST_F(TurnPlateDlgTest, EscapeLeavesTheWheelTurningAndDeletingItRemovesItsLayout)
{
    OpenWheel(-1);
    ASSERT_NE(RunUntil([&] { return wheel->IsSpinning(); }), 0u);
    Escape();
    Run(200);
    EXPECT_FALSE(wheel->IsClosed());
    EXPECT_TRUE(wheel->IsSpinning());
    EXPECT_NE(ui->FindControl("TurnPlate"), nullptr);
    // The layout goes at the UI manager's next update, as a closed dialog's
    // does.
    wheel.reset();
    Frame(kFrameMs);
    EXPECT_EQ(ui->FindControl("TurnPlate"), nullptr);
    EXPECT_EQ(ui->FindEffect("Cirwin"), nullptr);
    // Its pictures stay for the next wheel.
    EXPECT_NE(pictures->GetPic("GamePlayDlg\\TurnPlate.an"), 0u);
}

TEST_F(TurnPlateDlgTest, TheWheelAtRestOnNoPunishment)
{
    OpenWheel(-1);
    ASSERT_NE(RunUntil([&] { return wheel->IsStopped(); }), 0u);
    ASSERT_NE(RunUntil([&] { return Resting(); }), 0u);
    EXPECT_TRUE(render_test::MatchesReference(render_test::Crop(DrawScreen(), 230, 92, 340, 420),
                                              "turnplate_spared.png", 8));
}
