// The dialog base: the first tick builds the dialog and starts its opening
// effects on "WinMainEffect", whose input is off until they have all
// finished; closing plays the closing effects, or closes at once when the
// dialog never opened; Escape reaches the newest dialog's close control; a
// dialog deleted while its effects still run is not called by them; opening
// and closing a dialog hand the keys to the first edit field.
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlStatic.h"
#include "2DControl/DlgBase.h"
#include "2DControl/EditCore.h"
#include "2DControl/EftTimed.h"
#include "2DControl/QelUIMgr.h"
#include "System/ArcFile.h"
#include "System/Timer.h"
#include "platform/PathResolver.h"
#include "tests/2DControl/UITestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>

namespace {

// Drives CDlgBase through a dialog that counts its hook calls, on a UI manager with small XML
// layouts and a clock the test moves. A dialog enters the manager's list on construction, and its
// first Tick calls Initialize, which loads the layout and hooks up the close control. After that,
// Frame advances the time, lets the manager move the effects and then ticks the dialogs, which
// react to what has finished. Closing starts with StartClose, called by the test or through the
// close control's click.
class TestDialog : public CDlgBase {
public:
    // Without a layout the dialog uses the one on the dialog layer, with
    // the close control of that name.
    TestDialog(std::initializer_list<EffectKind> kinds, const char* layout = "dlg.xml", const char* close = "close")
        : m_layout(layout), m_close(close)
    {
        // The effects are made on the first Tick, so flags set in a constructor, here or in a
        // derived class, are still in time.
        for (EffectKind kind : kinds)
            m_enabled[kind] = true;
    }
    void Initialize() override
    {
        ++initializes;
        if (m_layout)
            CQelUIMgr::GetInstance()->CreateDialogScreen(m_layout, false);
        m_closeControl = CQelUIMgr::GetInstance()->FindControl(m_close);
        // Null when no layout has a control of that name, as with editdlg.xml; such a dialog can
        // still be closed by calling StartClose.
        if (m_closeControl)
            m_closeControl->GetClickList().Add(MakeDelegate(this, &TestDialog::OnCloseClick));
    }
    void Show() override { ++shows; }
    void Hide() override { ++hides; }
    void Update() override { ++updates; }
    // Records the code first, so a test can tell an Escape, which arrives as 0, from no click at
    // all.
    void OnCloseClick(int code, CCtlBase*, std::uint32_t)
    {
        closeCodes.push_back(code);
        StartClose();
    }
    int initializes = 0, shows = 0, hides = 0, updates = 0;
    std::vector<int> closeCodes;

private:
    // Both names are kept as bare pointers and read on the first Tick, so the strings must live
    // until then; the tests pass literals.
    const char* m_layout;
    const char* m_close;
};

class DlgBaseTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        platform::ClearPathCache();
        ClearArcFolder();
        testing_support::WriteFileBytes("dlg.xml", "<Screen><WinMainEffect name=\"WinMainEffect\" x=\"200\" y=\"150\" "
                                                   "w=\"400\" h=\"300\"><Window name=\"close\" x=\"0\" y=\"0\" "
                                                   "w=\"10\" h=\"10\"/></WinMainEffect></Screen>");
        // The same close control without a WinMainEffect around it, for a dialog that has nothing
        // to play its effects on.
        testing_support::WriteFileBytes("plain.xml", "<Screen><Window name=\"close\" x=\"0\" y=\"0\" w=\"10\" "
                                                     "h=\"10\"/></Screen>");
        ui.Initialize();
    }
    // One frame of `ms`: the clock, the UI's effects, the dialogs.
    void Frame(std::uint32_t ms, std::initializer_list<CDlgBase*> dialogs)
    {
        // The order matters: the timer reads the clock just set, the manager moves the effects by
        // that time, and the dialogs tick last so that they see the result in the same frame.
        now += ms;
        clock.Set(now);
        frame.Tick();
        ui.Update();
        for (CDlgBase* dialog : dialogs)
            dialog->Tick();
    }

    // Must start at the same value as the clock below, since Frame adds to this one and copies it
    // over: the first Frame(50) sets 1050.
    std::uint32_t now = 1000;
    testing_support::FakeClock clock{1000};
    CFrameTimer frame;
    // Declared last and so destroyed first, while the timer and the clock still exist.
    CQelUIMgr ui;
};

TEST_F(DlgBaseTest, OpeningEffectsGateTheMainControlAndClosingEffectsTheClose)
{
    TestDialog dialog({CDlgBase::kFade, CDlgBase::kScale});
    ASSERT_EQ(ui.GetDialogs().back(), &dialog);
    dialog.Tick();
    EXPECT_EQ(dialog.initializes, 1);
    // Hide runs once on the first tick, before the dialog has ever been shown, so the count after
    // closing is 2.
    EXPECT_EQ(dialog.hides, 1);
    CCtlStatic* main = dialog.GetMainControl();
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(main->IsDisabled());
    EXPECT_NE(dialog.GetOpeningEffect(CDlgBase::kFade), nullptr);
    // A kind that was not enabled gets no effect object, so callers must expect null here.
    EXPECT_EQ(dialog.GetOpeningEffect(CDlgBase::kRotation), nullptr);
    EXPECT_TRUE(dialog.GetOpeningEffect(CDlgBase::kScale)->IsRunning());
    // The closing effects are built together with the opening ones and stand still until the
    // close.
    EXPECT_FALSE(dialog.GetClosingEffect(CDlgBase::kScale)->IsRunning());

    // Half way the fade is half done and the dialog not open.
    for (int i = 0; i < 2; ++i)
        Frame(50, {&dialog});
    EXPECT_FALSE(dialog.IsOpened());
    // The bounds are loose on purpose of the check: the fade must have left its start and not
    // reached its end, whatever the exact value after two frames.
    EXPECT_GT(main->m_alpha, 0.2f);
    EXPECT_LT(main->m_alpha, 0.8f);
    for (int i = 0; i < 4; ++i)
        Frame(50, {&dialog});
    EXPECT_TRUE(dialog.IsOpened());
    EXPECT_EQ(dialog.shows, 1);
    EXPECT_FALSE(main->IsDisabled());
    // The count is not reset between the two directions: it reads 1 after the opening and 2 once
    // the closing effect has finished as well.
    EXPECT_EQ(dialog.GetPartCount(CDlgBase::kFade), 1);
    EXPECT_NEAR(main->m_alpha, 1.0f, 1e-4f);
    EXPECT_NEAR(main->m_scaleX, 1.0f, 1e-4f);
    EXPECT_GT(dialog.updates, 0);

    // Escape: the close control's click with code 0, which closes.
    ui.HandleInput(InputEvent{13, 1, 0});
    EXPECT_EQ(dialog.closeCodes, std::vector<int>{0});
    EXPECT_EQ(dialog.hides, 2);
    EXPECT_TRUE(main->IsDisabled());
    // Hide and the input lock come at once with the click, but the dialog counts as closed only
    // when its closing effects are through.
    EXPECT_FALSE(dialog.IsClosed());
    // The frame limit makes a close that never finishes fail the next check instead of hanging the
    // test.
    for (int i = 0; i < 6 && !dialog.IsClosed(); ++i)
        Frame(50, {&dialog});
    EXPECT_TRUE(dialog.IsClosed());
    EXPECT_EQ(dialog.GetPartCount(CDlgBase::kScale), 2);
    // The closing effects leave their end values on the control: alpha 0.2 and scale 0.5, not
    // zero.
    EXPECT_NEAR(main->m_alpha, 0.2f, 1e-4f);
    EXPECT_NEAR(main->m_scaleY, 0.5f, 1e-4f);
    EXPECT_EQ(dialog.shows, 1);
}

TEST_F(DlgBaseTest, ADialogThatNeverOpenedClosesAtOnce)
{
    struct Case {
        const char* what;
        // The list only refers to its elements. Plain brace initialisation keeps them alive as
        // long as the cases array; a constructor taking the list would leave it dangling.
        std::initializer_list<CDlgBase::EffectKind> kinds;
        const char* layout;
        // One frame is too short for the rotation to finish. Ten frames make 500 ms, enough to
        // show that the other two do not open later either.
        int framesBefore;
    } const cases[] = {
        {"before its effects have finished", {CDlgBase::kRotation}, "dlg.xml", 1},
        {"without effects", {}, "dlg.xml", 10},
        {"without a WinMainEffect", {CDlgBase::kFade}, "plain.xml", 10},
    };
    for (const Case& c : cases) {
        TestDialog dialog(c.kinds, c.layout);
        dialog.Tick();
        for (int i = 0; i < c.framesBefore; ++i)
            Frame(50, {&dialog});
        EXPECT_FALSE(dialog.IsOpened()) << c.what;
        EXPECT_EQ(dialog.shows, 0) << c.what;
        // No Frame follows, so the close has to be complete when this call returns.
        dialog.StartClose();
        EXPECT_TRUE(dialog.IsClosed()) << c.what;
    }
}

TEST_F(DlgBaseTest, RotationAndMoveRunTheirCourseBothWays)
{
    struct MovingDialog : TestDialog {
        MovingDialog() : TestDialog({kRotation, kMove})
        {
            // The path runs straight down, from y -300 to 150 at x 200, and ends where dlg.xml
            // places the control.
            m_moveFrom[0] = 200;
            m_moveFrom[1] = -300;
            m_moveTo[0] = 200;
            m_moveTo[1] = 150;
            m_moveDuration = 200;
        }
    } dialog;
    dialog.Tick();
    for (int i = 0; i < 8 && !dialog.IsOpened(); ++i)
        Frame(50, {&dialog});
    ASSERT_TRUE(dialog.IsOpened()) << int(dialog.GetPartCount(CDlgBase::kRotation)) << " "
                                   << int(dialog.GetPartCount(CDlgBase::kMove));
    // The getter returns the base type, so the cast is right only for the rotation kind. The
    // remainder by a full turn below accepts an angle of 0 as well as one of two pi.
    const auto* turn = static_cast<CEftCircumgyrate*>(dialog.GetOpeningEffect(CDlgBase::kRotation));
    // A full turn is stored as no turn at all.
    EXPECT_NEAR(std::remainder(turn->GetAngle(), 2 * 3.14159265f), 0.0f, 1e-3f);
    EXPECT_NEAR(dialog.GetMainControl()->m_y, 150.0f, 1e-3f);
    dialog.StartClose();
    for (int i = 0; i < 8 && !dialog.IsClosed(); ++i)
        Frame(50, {&dialog});
    ASSERT_TRUE(dialog.IsClosed());
    const auto* back = static_cast<CEftCircumgyrate*>(dialog.GetClosingEffect(CDlgBase::kRotation));
    // The closing turn stops at a quarter turn, while the move runs its path backwards to y -300.
    EXPECT_NEAR(back->GetAngle(), 3.14159265f / 2, 1e-3f);
    EXPECT_NEAR(dialog.GetMainControl()->m_y, -300.0f, 1e-3f);
}

TEST_F(DlgBaseTest, EscapeOnAStackOfThreeClosesFromTheNewest)
{
    testing_support::WriteFileBytes("three.xml", "<Screen><Window name=\"close0\" x=\"0\" y=\"0\" w=\"9\" h=\"9\"/>"
                                                 "<Window name=\"close1\" x=\"10\" y=\"0\" w=\"9\" h=\"9\"/>"
                                                 "<Window name=\"close2\" x=\"20\" y=\"0\" w=\"9\" h=\"9\"/></Screen>");
    platform::ClearPathCache();
    ui.CreateDialogScreen("three.xml", false);
    // Held by pointer because the manager and the click delegates keep the dialogs' addresses,
    // which must not change when the vector grows.
    std::vector<std::unique_ptr<TestDialog>> dialogs;
    for (const char* close : {"close0", "close1", "close2"}) {
        // The empty effect list needs its type spelled out, since make_unique cannot deduce one
        // from bare braces. The null layout makes all three share three.xml.
        dialogs.push_back(std::make_unique<TestDialog>(std::initializer_list<CDlgBase::EffectKind>{}, nullptr, close));
        dialogs.back()->Tick();
    }
    // Type 13 is a key release and 1 the Escape key.
    const InputEvent escape{13, 1, 0};
    for (std::size_t left = 3; left > 0; --left) {
        ui.HandleInput(escape);
        // With three left, only index 2 may have a code and be closed; after its removal the same
        // holds for index 1, then 0. A dialog further down must not have noticed the earlier
        // Escapes.
        for (std::size_t i = 0; i < left; ++i) {
            EXPECT_EQ(dialogs[i]->closeCodes, i + 1 == left ? std::vector<int>{0} : std::vector<int>{}) << left;
            EXPECT_EQ(dialogs[i]->IsClosed(), i + 1 == left) << left;
        }
        // The owner deletes the closed one; the next Escape is the next one's.
        dialogs.pop_back();
        // Deleting a dialog takes it out of the manager's list, so the newest remaining one is at
        // the back again.
        EXPECT_EQ(ui.GetDialogs().size(), left - 1);
        Frame(10, {});
    }
}

TEST_F(DlgBaseTest, OpeningAndClosingGiveTheKeysToTheFirstEditField)
{
    CCtlEdit* const defaultEdit = ui.GetDefaultEdit();
    ASSERT_EQ(EditRegistry::GetFirstRegistered(), defaultEdit->GetEditCore());
    // The registry holds the current edit core and the control with the input separately, and both
    // must name the default field.
    const auto expectKeysWithDefault = [&](const char* when) {
        EXPECT_EQ(EditRegistry::GetCurrent(), defaultEdit->GetEditCore()) << when;
        EXPECT_EQ(EditRegistry::GetFocusInput(), defaultEdit) << when;
    };
    // A field of the screen below has the keys when the dialog opens.
    CCtlStatic screen;
    const RECT screenRect{0, 0, 800, 600}, fieldRect{10, 10, 110, 30};
    ASSERT_TRUE(screen.Create(nullptr, &screenRect, nullptr, -1));
    auto* field = new CCtlEdit;
    field->SetLimitText(20);
    ASSERT_TRUE(field->Create(nullptr, &fieldRect, &screen, -1));
    SetFocusEdit(field);
    // Without this, the later checks that the field is not focused would pass even if it had never
    // had the keys.
    ASSERT_TRUE(field->GetEditCore()->IsFocused());

    testing_support::WriteFileBytes("editdlg.xml", "<Screen><WinMainEffect name=\"WinMainEffect\" x=\"200\" "
                                                   "y=\"150\" w=\"400\" h=\"300\"><EditBox name=\"dlgfield\" "
                                                   "x=\"10\" y=\"10\" w=\"100\" h=\"20\" limittext=\"20\"/>"
                                                   "</WinMainEffect></Screen>");
    platform::ClearPathCache();
    auto dialog = std::make_unique<TestDialog>(std::initializer_list<CDlgBase::EffectKind>{}, "editdlg.xml");
    // The keys move in the constructor already, before any Tick has loaded the layout.
    expectKeysWithDefault("on construction");
    EXPECT_FALSE(field->GetEditCore()->IsFocused());

    // The dialog puts the keys into its own field; they leave it with the
    // dialog and do not go back to the screen's field.
    dialog->Tick();
    auto* dialogField = dynamic_cast<CCtlEdit*>(ui.FindControl("dlgfield"));
    ASSERT_NE(dialogField, nullptr);
    SetFocusEdit(dialogField);
    ASSERT_TRUE(dialogField->GetEditCore()->IsFocused());
    // The dialog field is still read after this, which works because the layout belongs to the
    // manager and not to the dialog.
    dialog.reset();
    expectKeysWithDefault("on destruction");
    EXPECT_FALSE(dialogField->GetEditCore()->IsFocused());
    EXPECT_FALSE(field->GetEditCore()->IsFocused());
}

TEST_F(DlgBaseTest, EffectsOutlivingTheirDialogDoNotCallIt)
{
    auto* dialog = new TestDialog({CDlgBase::kFade, CDlgBase::kScale});
    dialog->Tick();
    // Fetched before the deletion, as the dialog cannot be asked for it afterwards.
    CCtlStatic* main = dialog->GetMainControl();
    Frame(50, {dialog});
    delete dialog;
    // The control still exists and keeps moving, but its name is no longer found, so a later
    // dialog cannot pick it up by mistake.
    EXPECT_EQ(ui.FindControl("WinMainEffect"), nullptr);
    // The layout stays; its effects finish with nobody to tell.
    for (int i = 0; i < 8; ++i)
        Frame(50, {});
    // The eight frames add 400 ms; reaching full alpha shows that the fade ran on to its end
    // without the dialog.
    EXPECT_NEAR(main->m_alpha, 1.0f, 1e-4f);
    EXPECT_TRUE(ui.GetDialogs().empty());
}

} // namespace
