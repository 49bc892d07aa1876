// The tutorial choice built from the sample installation's layout and used
// by mouse: what the passed count unlocks, marks and shades; the tutors
// dressed and standing on the first frame of their dances, a hover dancing
// an unlocked one in a loop and leaving rewinding it; a choice waiting for
// the chosen tutor's dance to end before the key page; back and start, the
// start binding the tutorial's keys while the player's own wait to be bound
// again; Quit and Escape cancelling; and the dialog as a player sees it.
#include "State/TeachingDlg.h"

#include "2DControl/CtlAvtShow.h"
#include "State/TutorialAvatars.h"
#include "System/AnimController.h"
#include "System/ArcFile.h"
#include "System/GameConfig.h"
#include "System/Hierarchy.h"
#include "System/InputMap.h"
#include "System/Motion.h"
#include "System/ResourceMgr.h"
#include "tests/2DControl/DialogScreenFixture.h"
#include "tests/platform/RenderTestUtil.h"
#include "world/Avatar.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace {

using Keys = std::array<std::uint8_t, 8>;

// A player's own keys, none of them the tutorial's.
constexpr Keys kOwnKeys{0x24, 0x25, 0x26, 0x27, 0x4B, 0x50, 0x48, 0x4D};
constexpr Keys kTutorialKeys{0x1E, 0x1F, 0x11, 0x20, 0xCB, 0xD0, 0xC8, 0xCD};
// The lane actions keys 0 to 7 are bound to: left, down, up, right twice.
constexpr std::array<std::uint32_t, 8> kLanes{31, 32, 33, 57, 31, 32, 33, 57};
constexpr std::array<const char*, 4> kMotionNames{"mdance9001.mot", "wdance9003.mot", "mdance9000.mot",
                                                  "wdance9002.mot"};

class TeachingDlgTest : public DialogScreenFixture {
protected:
    void SetUp() override
    {
        DialogScreenFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        pictures->LoadPics("TeachingDlg\\");
        config.ApplyKeyBindings(kOwnKeys.data());
    }
    void TearDown() override
    {
        // The owner deletes its dialog before the interface goes.
        dialog.reset();
        tutorial_keys::Restore();
        DialogScreenFixture::TearDown();
    }

    void OpenDialog(std::uint8_t passed)
    {
        config.m_tutorialProgress = passed;
        dialog = std::make_unique<CTeachingDlg>();
        dialog->Tick();
        for (int i = 0; i < 20 && !dialog->IsOpened(); ++i)
            Frame(50, dialog.get());
        ASSERT_TRUE(dialog->IsOpened());
        // Drawn, as the game draws every frame: the tutors take their poses.
        DrawScreen();
    }
    void RunUntilClosed()
    {
        for (int i = 0; i < 20 && !dialog->IsClosed(); ++i)
            Frame(50, dialog.get());
        ASSERT_TRUE(dialog->IsClosed());
    }
    CCtlBase* Control(const std::string& name) { return ui->FindControl(name); }
    CCtlBase* Control(const char* prefix, int i) { return Control(prefix + std::to_string(i)); }
    bool Visible(const std::string& name)
    {
        CCtlBase* c = Control(name);
        return c && c->IsVisible();
    }
    bool Visible(const char* prefix, int i) { return Visible(prefix + std::to_string(i)); }
    bool Enabled(int button)
    {
        CCtlBase* c = Control("Button", button);
        return c && !c->IsDisabled();
    }
    // The centre of the control on the screen.
    static D3DXVECTOR2 Centre(const CCtlBase* c)
    {
        return c->LocalToScreen(D3DXVECTOR2(float(c->m_rect.right - c->m_rect.left) / 2,
                                            float(c->m_rect.bottom - c->m_rect.top) / 2));
    }
    // The pointer over the control, a frame later.
    void MoveOnto(const std::string& name)
    {
        CCtlBase* c = Control(name);
        ASSERT_TRUE(c) << name;
        const D3DXVECTOR2 at = Centre(c);
        Send(kMove, int(at.x), int(at.y));
        Frame(20, dialog.get());
    }
    // The pointer to the screen's corner, off every control of the dialog.
    void MoveAway()
    {
        Send(kMove, 2, 2);
        Frame(20, dialog.get());
    }
    // As a player clicks: the pointer moves over the control, presses and
    // releases, and a frame is drawn.
    void ClickOn(const std::string& name)
    {
        CCtlBase* c = Control(name);
        ASSERT_TRUE(c) << name;
        const D3DXVECTOR2 at = Centre(c);
        Send(kMove, int(at.x) - 1, int(at.y));
        Click(int(at.x), int(at.y));
        Frame(20, dialog.get());
    }
    const CAnimController* Animation(int i)
    {
        CCtlAvtShow* preview = dialog->GetPreview(i);
        CAvatar* model = preview ? preview->GetModel() : nullptr;
        return model ? model->GetSkeleton()->GetAnimController() : nullptr;
    }
    bool Dancing(int i)
    {
        const CAnimController* a = Animation(i);
        return a && (a->m_flags & CAnimController::kPlaying);
    }
    // Paused on the first frame of its own dance.
    void ExpectAtStart(int i)
    {
        const CAnimController* a = Animation(i);
        ASSERT_TRUE(a) << "preview " << i;
        EXPECT_EQ(a->m_motion, dialog->GetPreviewMotion(i)) << "preview " << i;
        EXPECT_FALSE(a->m_flags & CAnimController::kPlaying) << "preview " << i;
        EXPECT_EQ(a->m_time, 0) << "preview " << i;
        EXPECT_EQ(a->m_wrappedTime, 0) << "preview " << i;
    }
    Keys BoundKeys()
    {
        Keys keys{};
        std::copy(config.GetKeyBindings(), config.GetKeyBindings() + keys.size(), keys.begin());
        return keys;
    }
    void ExpectBound(const Keys& bound, const Keys& unbound)
    {
        EXPECT_EQ(BoundKeys(), bound);
        for (std::size_t i = 0; i < bound.size(); ++i) {
            EXPECT_EQ(CInputMap::Get().GetAction(bound[i]), kLanes[i]) << "key " << i;
            EXPECT_EQ(CInputMap::Get().GetAction(unbound[i]), 0u) << "key " << i;
        }
    }
    // The mode page left for the key page through tutorial `i`, with the
    // pointer away from every tutor.
    void ChooseTutorial(int i)
    {
        ClickOn("Button" + std::to_string(i));
        MoveAway();
        Frame(20, dialog.get());
        ASSERT_TRUE(Visible("WinKeySelect"));
    }

    CGameConfig config;
    std::unique_ptr<CTeachingDlg> dialog;
};

} // namespace

TEST_F(TeachingDlgTest, ThePassedCountUnlocksMarksAndShadesTheTutorials)
{
    for (const std::uint8_t passed : {0, 1, 3, 4}) {
        SCOPED_TRACE("passed " + std::to_string(passed));
        ASSERT_NO_FATAL_FAILURE(OpenDialog(passed));
        EXPECT_TRUE(Visible("WinModeSelect"));
        EXPECT_FALSE(Visible("WinKeySelect"));
        for (int i = 0; i < CTeachingDlg::kTutorials; ++i) {
            SCOPED_TRACE("tutorial " + std::to_string(i));
            EXPECT_EQ(Enabled(i), i <= passed);
            EXPECT_EQ(Visible("pass", i), i < passed);
            EXPECT_EQ(Visible("black", i), i > passed);
        }
        // A locked tutorial's button takes no click.
        if (passed < 3) {
            ClickOn("Button3");
            Frame(20, dialog.get());
            EXPECT_FALSE(dialog->IsChoosing());
            EXPECT_FALSE(Visible("WinKeySelect"));
        }
        dialog.reset();
    }
}

TEST_F(TeachingDlgTest, TheTutorsStandDressedOnTheFirstFrameOfTheirDances)
{
    ASSERT_NO_FATAL_FAILURE(OpenDialog(3));
    SetArcFolder("Datas\\Motion.bin");
    for (int i = 0; i < CTeachingDlg::kTutorials; ++i) {
        SCOPED_TRACE("preview " + std::to_string(i));
        CCtlAvtShow* preview = dialog->GetPreview(i);
        ASSERT_NE(preview, nullptr);
        ASSERT_NE(preview->GetModel(), nullptr);
        EXPECT_TRUE(preview->IsVisible());
        const SUserInfo tutor = TutorialAvatar(i);
        EXPECT_EQ(preview->IsMale(), tutor.sex != 0);
        // The figure wears the tutor's items, slot by slot.
        for (int slot = 1; slot < 6; ++slot)
            if (tutor.wornItems[std::size_t(slot)] != CCtlAvtShow::kNoItem)
                EXPECT_NE(preview->GetModel()->GetPart(slot), nullptr) << "slot " << slot;
        // Its own dance, the one of that name in the motion archive.
        CMotion* named = resources->LoadMotion(kMotionNames[std::size_t(i)]);
        EXPECT_NE(named, nullptr);
        EXPECT_EQ(dialog->GetPreviewMotion(i), named);
        ReleaseResource(named);
        ExpectAtStart(i);
    }
    ClearArcFolder();
    // The figures leave with the dialog's closing, before its effects run.
    ClickOn("Quit");
    for (int i = 0; i < CTeachingDlg::kTutorials; ++i)
        EXPECT_FALSE(dialog->GetPreview(i)->IsVisible()) << i;
    ASSERT_NO_FATAL_FAILURE(RunUntilClosed());
}

TEST_F(TeachingDlgTest, AHoverDancesAnUnlockedTutorInALoopAndLeavingRewindsIt)
{
    ASSERT_NO_FATAL_FAILURE(OpenDialog(1));
    MoveOnto("Hover1");
    const CAnimController* a = Animation(1);
    ASSERT_TRUE(a);
    ASSERT_TRUE(Dancing(1));
    EXPECT_EQ(a->m_loop, 1);
    EXPECT_EQ(a->m_motion, dialog->GetPreviewMotion(1));
    // It blends in from the pose it stood in.
    EXPECT_TRUE(a->m_flags & CAnimController::kCrossFading);
    // Past the dance's length it starts again.
    ASSERT_NE(dialog->GetPreviewMotion(1), nullptr);
    const float length = dialog->GetPreviewMotion(1)->GetLength();
    ASSERT_GT(length, 0);
    const int frames = int(length / CAnimController::kSpeed / 100) + 3;
    bool restarted = false;
    for (int f = 0; f < frames; ++f) {
        const float before = a->m_time;
        Frame(100, dialog.get());
        DrawScreen();
        restarted = restarted || a->m_time < before;
        EXPECT_TRUE(Dancing(1)) << "frame " << f;
        EXPECT_LE(a->m_time, length) << "frame " << f;
    }
    EXPECT_TRUE(restarted);
    for (int i : {0, 2, 3})
        EXPECT_FALSE(Dancing(i)) << i;

    MoveAway();
    ExpectAtStart(1);
    EXPECT_FALSE(a->m_flags & CAnimController::kCrossFading);

    // Locked tutors stay on their first frame.
    for (int locked : {2, 3}) {
        MoveOnto("Hover" + std::to_string(locked));
        Frame(100, dialog.get());
        ExpectAtStart(locked);
        MoveAway();
    }
}

TEST_F(TeachingDlgTest, AChoiceWaitsWhileTheChosenTutorDancesForAHover)
{
    ASSERT_NO_FATAL_FAILURE(OpenDialog(2));
    // Within one frame the player clicks the button and the pointer comes
    // back over the tutor, which dances again.
    CCtlBase* button = Control("Button2");
    CCtlBase* hover = Control("Hover2");
    ASSERT_TRUE(button && hover);
    const D3DXVECTOR2 at = Centre(button), tutor = Centre(hover);
    Click(int(at.x), int(at.y));
    Send(kMove, int(tutor.x), int(tutor.y));
    Frame(20, dialog.get());
    ASSERT_TRUE(Dancing(2));
    EXPECT_TRUE(dialog->IsChoosing());
    EXPECT_EQ(config.m_tutorialIndex, 2);
    for (int i = 0; i < CTeachingDlg::kTutorials; ++i)
        EXPECT_FALSE(Enabled(i)) << i;
    for (int f = 0; f < 10; ++f)
        Frame(100, dialog.get());
    EXPECT_TRUE(Visible("WinModeSelect"));
    EXPECT_FALSE(Visible("WinKeySelect"));
    EXPECT_TRUE(dialog->IsChoosing());

    // The pointer leaves: the tutor stops and the key page comes up, the
    // tutor back on its first frame and the unlocked buttons enabled.
    MoveAway();
    Frame(20, dialog.get());
    EXPECT_FALSE(dialog->IsChoosing());
    EXPECT_FALSE(Visible("WinModeSelect"));
    EXPECT_TRUE(Visible("WinKeySelect"));
    ExpectAtStart(2);
    for (int i = 0; i < CTeachingDlg::kTutorials; ++i)
        EXPECT_EQ(Enabled(i), i <= 2) << i;
}

TEST_F(TeachingDlgTest, BackToTheTutorialsAndStartingBindsTheTutorialsKeysOnly)
{
    ASSERT_NO_FATAL_FAILURE(OpenDialog(3));
    ASSERT_NO_FATAL_FAILURE(ChooseTutorial(1));
    EXPECT_EQ(config.m_tutorialIndex, 1);
    ClickOn("prev");
    EXPECT_TRUE(Visible("WinModeSelect"));
    EXPECT_FALSE(Visible("WinKeySelect"));
    // Nothing is bound before the start.
    ExpectBound(kOwnKeys, kTutorialKeys);
    EXPECT_FALSE(tutorial_keys::IsApplied());

    ASSERT_NO_FATAL_FAILURE(ChooseTutorial(3));
    EXPECT_EQ(config.m_tutorialIndex, 3);
    ClickOn("next");
    ExpectBound(kTutorialKeys, kOwnKeys);
    EXPECT_TRUE(tutorial_keys::IsApplied());
    ASSERT_NO_FATAL_FAILURE(RunUntilClosed());
    EXPECT_EQ(dialog->GetResult(), CTeachingDlg::kStart);
    EXPECT_EQ(config.m_tutorialIndex, 3);
    // What the options would send while the tutorial runs is the
    // tutorial's; what the tutorial screen binds again when it is left is
    // the player's.
    tutorial_keys::Restore();
    ExpectBound(kOwnKeys, kTutorialKeys);
    EXPECT_EQ(config.GetOptionsBlock().keys, kOwnKeys);
    EXPECT_FALSE(tutorial_keys::IsApplied());
}

TEST_F(TeachingDlgTest, QuitAndEscapeCancelOnEitherPage)
{
    const struct {
        const char* what;
        bool escape;
        bool keyPage;
    } cases[] = {
        {"Quit on the tutorials", false, false},
        {"Escape on the tutorials", true, false},
        {"Quit on the keys", false, true},
        {"Escape on the keys", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(OpenDialog(0));
        if (c.keyPage)
            ASSERT_NO_FATAL_FAILURE(ChooseTutorial(0));
        if (c.escape)
            Escape();
        else
            ClickOn("Quit");
        ASSERT_NO_FATAL_FAILURE(RunUntilClosed());
        EXPECT_EQ(dialog->GetResult(), CTeachingDlg::kCancelled);
        ExpectBound(kOwnKeys, kTutorialKeys);
        EXPECT_FALSE(tutorial_keys::IsApplied());
        dialog.reset();
    }
}

// The tutorial's keys kept apart from the player's with no dialog: a second
// start keeps the keys of the first, a restore without a start changes
// nothing, and the player's keys come back however often it is called.
TEST(TutorialKeysTest, ThePlayersKeysAreKeptOnceAndBoundAgainOnce)
{
    CGameConfig config;
    config.ApplyKeyBindings(kOwnKeys.data());
    tutorial_keys::Restore();
    EXPECT_EQ(config.GetOptionsBlock().keys, kOwnKeys);

    tutorial_keys::Apply();
    tutorial_keys::Apply();
    EXPECT_EQ(config.GetOptionsBlock().keys, kTutorialKeys);
    tutorial_keys::Restore();
    EXPECT_EQ(config.GetOptionsBlock().keys, kOwnKeys);
    for (std::size_t i = 0; i < kOwnKeys.size(); ++i)
        EXPECT_EQ(CInputMap::Get().GetAction(kOwnKeys[i]), kLanes[i]) << i;

    // The player changes keys after the tutorial: a stray restore leaves them.
    const Keys later{0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17};
    config.ApplyKeyBindings(later.data());
    tutorial_keys::Restore();
    EXPECT_EQ(config.GetOptionsBlock().keys, later);
    EXPECT_EQ(tutorial_keys::kKeys, kTutorialKeys);
}

TEST_F(TeachingDlgTest, TheDialogAsAPlayerSeesIt)
{
    // One tutorial passed: the first stamped, the second open, the last two
    // shaded; every tutor on the first frame of its dance.
    ASSERT_NO_FATAL_FAILURE(OpenDialog(1));
    MoveAway();
    Frame(50, dialog.get());
    EXPECT_TRUE(render_test::MatchesReference(DrawScreen(), "dlg_teaching_tutorials.png", 8));
    ASSERT_NO_FATAL_FAILURE(ChooseTutorial(1));
    Frame(50, dialog.get());
    EXPECT_TRUE(render_test::MatchesReference(DrawScreen(), "dlg_teaching_keys.png", 8));
}
