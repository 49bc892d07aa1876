// The UI manager: input across the layers, Escape routing, the rule that
// nothing but the background layer runs while a screen loads, the dialog
// stack, layer and panel numbers, the fade's course and a fade drawn half
// way on a real device.
#include "2DControl/CtlStatic.h"
#include "2DControl/DlgBase.h"
#include "2DControl/MessageBoxDlg.h"
#include "2DControl/QelUIMgr.h"
#include "State/StateBase.h"
#include "System/LogMgr.h"
#include "System/QelException.h"
#include "System/RenderSysD3D.h"
#include "System/Timer.h"
#include "System/UIPicMgr.h"
#include "platform/PathResolver.h"
#include "game/StateMgr.h"
#include "tests/2DControl/UITestSupport.h"
#include "tests/System/ScreenTest.h"
#include "tests/game/TestScreen.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <thread>

namespace {

// Each test drives one manager, created by the fixture, with hand-made input events, fake time and
// controls that count what reaches them, then compares the counts with what the layer rules allow.
// Events enter through HandleInput, ticks through Update, and drawing through the separate
// background, panel, main and fade passes. Screens, dialogs and the renderer are never handed to
// the manager; constructing them is enough for it to find them. Fade tests depend on order: set
// the clock, tick the frame timer, then start or draw the fade.
constexpr std::uint32_t kPress = 1, kRelease = 4, kMove = 7, kKeyUp = 13;
constexpr std::uint32_t kEscape = 1;

// Counts by control address. Looking up a control that was never clicked yields zero, so the tests
// can query any control directly.
struct Clicks {
    std::map<CCtlBase*, int> count;
    void OnClick(int, CCtlBase* control, std::uint32_t) { ++count[control]; }
};

// Notes when it is drawn.
class DrawnControl : public TestControl {
public:
    using TestControl::TestControl;
    // Counts the call before the base decides anything, so a pass that reaches the control shows
    // up even if the base then draws nothing.
    bool Render(CCtlElement* parent) override
    {
        ++renders;
        return TestControl::Render(parent);
    }
    int renders = 0;
};

// Constructing one puts it on the manager's dialog stack and deleting it takes it off. Closing
// does not: a closed dialog remains there and can be closed again.
class TestDialog : public CDlgBase {
public:
    void Close() override
    {
        ++closes;
        CDlgBase::Close();
    }
    int closes = 0;
};

// A screen that counts its Escapes.
int g_escapes = 0;
class EscapeScreen : public IState {
public:
    void Initialize() override {}
    void Leave() override {}
    void OnUpdate() override {}
    void Render() override {}
    void OnEscape() override { ++g_escapes; }
};
// A plain function, because the screen table takes a function pointer as its factory.
IState* MakeEscapeScreen() { return new EscapeScreen; }

class QelUIMgrTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        // Focus and capture are global rather than part of the manager, so they are reset before
        // and after each test; otherwise one test's press could steer the next one's input.
        SetFocusInput(nullptr);
        CCtlInput::SetCapture(false);
        ui.Initialize();
        testing_support::WriteFileBytes("main.xml", "<Screen/>");
        testing_support::WriteFileBytes("dialog.xml", "<Screen/>");
        // The message box's layout, without controls.
        std::filesystem::create_directories("datas/ui/logindlg");
        // Creating a message box reads this layout, so it must exist even for tests that only want
        // the box itself.
        testing_support::WriteFileBytes("datas/ui/logindlg/NoticeDlg.xml", "<Screen/>");
    }
    void TearDown() override
    {
        SetFocusInput(nullptr);
        CCtlInput::SetCapture(false);
        TempDirTest::TearDown();
    }
    // Places a control of 200 by 200 at (100, 100), so a click at (150, 150) hits it and one at
    // (700, 10) misses. Layer 1 is made up of panels, so its control goes into panel 0 instead of
    // the layer itself. The object is really a DrawnControl, which the loading test relies on when
    // it casts back.
    TestControl* Control(int layer, const char* name)
    {
        auto* control = new DrawnControl(100, 100, 200, 200, nullptr, name);
        control->GetClickList().Add(MakeDelegate(&clicks, &Clicks::OnClick));
        (layer == 1 ? ui.GetPanel(0) : ui.GetLayer(layer))->AddChild(control);
        return control;
    }
    // A whole click at one point: the move comes first, as it would from a real mouse, then press
    // and release.
    void Click(int x, int y)
    {
        for (std::uint32_t type : {kMove, kPress, kRelease})
            ui.HandleInput(InputEvent{type, 0, Point(x, y)});
    }
    // The screen that answers Escape, running.
    void RunEscapeScreen(CStateMgr& states)
    {
        CStateMgr::RegisterScreen(1, &MakeEscapeScreen);
        states.ChangeState(1);
        // Loading takes several updates. The cap turns a screen that never starts into a failed
        // assertion instead of an endless loop.
        for (int i = 0; i < 1000 && (!states.GetCurrentState() || states.GetCurrentState()->GetPhase() != 1); ++i)
            states.Update();
        ASSERT_EQ(states.GetCurrentState()->GetPhase(), 1);
    }

    // Members are built in this order, so the frame timer and the manager are constructed with the
    // fake time already at 1000.
    testing_support::FakeClock clock{1000};
    CFrameTimer frame;
    CQelUIMgr ui;
    Clicks clicks;
};

} // namespace

TEST_F(QelUIMgrTest, AClickReachesTheTopmostVisibleEnabledControlAcrossTheLayers)
{
    // Controls at one place in the panels, the main screen, the dialog and
    // the pop-up layer. The main screen taking a press does not keep it from
    // the panels (which, with the capture held elsewhere, do not click).
    enum Change { kNone, kHidePopUp, kDisableDialogs, kHideMain };
    struct Case {
        // Changes are cumulative: kDisableDialogs also hides the pop-up, and kHideMain includes
        // both earlier ones. Each step uncovers the next layer down, so the winner goes 3, 2, 1,
        // 0.
        Change upTo;
        int winner;      // index into panel, main, dialog, pop-up
        bool panelSees;  // the panel control was offered the events
    } const cases[] = {{kNone, 3, false}, {kHidePopUp, 2, false}, {kDisableDialogs, 1, true}, {kHideMain, 0, true}};
    for (const Case& c : cases) {
        // Starting afresh undoes the hiding and disabling of the previous case. The counts go too,
        // since they are keyed by address and new controls may reuse an old one.
        ui.Initialize();
        clicks.count.clear();
        SetFocusInput(nullptr);
        TestControl* controls[4] = {Control(1, "panel"), Control(2, "main"), Control(3, "dialog"),
                                    Control(5, "popup")};
        if (c.upTo >= kHidePopUp)
            controls[3]->SetVisible(false);
        if (c.upTo >= kDisableDialogs)
            ui.EnableDialogScreen(false);
        if (c.upTo >= kHideMain)
            ui.ShowMainScreen(false);
        Click(150, 150);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(clicks.count[controls[i]], i == c.winner ? 1 : 0) << c.upTo << " " << i;
        // Being offered events differs from clicking: in the kDisableDialogs case the main
        // screen's control gets the click, yet the panel's control has seen events as well.
        EXPECT_EQ(controls[0]->events > 0, c.panelSees) << c.upTo;
        // Nothing there: no layer takes it.
        EXPECT_FALSE(ui.HandleInput(InputEvent{kPress, 0, Point(700, 10)}));
    }
}

TEST_F(QelUIMgrTest, EscapeClosesTheNewestDialogElseReachesTheScreen)
{
    CStateMgr states;
    RunEscapeScreen(states);
    g_escapes = 0;
    ui.CreateMainScreen("main.xml");
    // Escape acts on key-up.
    const InputEvent escape{kKeyUp, kEscape, 0};

    // No dialog: the screen's handler, once; another key does nothing.
    ui.HandleInput(InputEvent{kKeyUp, 28, 0});
    EXPECT_EQ(g_escapes, 0);
    ui.HandleInput(escape);
    EXPECT_EQ(g_escapes, 1);

    // A dialog layout open: the newest dialog closes, the older stays; once,
    // though the main screen under a dialog that leaves it enabled hears the
    // key too.
    TestDialog older, newer;
    // Runs with the main screen left enabled and then disabled. In the first pass two layers hear
    // the same key, and the count of one proves that it is still handled once. The screen's count
    // stays at 1 throughout, because an open dialog keeps Escape from it.
    for (bool disableMain : {false, true}) {
        newer.closes = 0;
        ui.CreateDialogScreen("dialog.xml", disableMain);
        ui.HandleInput(escape);
        EXPECT_EQ(newer.closes, 1) << disableMain;
        EXPECT_EQ(older.closes, 0) << disableMain;
        EXPECT_EQ(g_escapes, 1) << disableMain;
    }

    // A message box on the top layer answers its own keys.
    newer.closes = 0;
    ui.CreateTopDialogScreen("dialog.xml", false);
    ui.CreateMessageBox(1, 0);
    // The box's layout file is empty, so this control gives the top layer content of its own.
    ui.GetLayer(4)->AddChild(new TestControl(300, 250, 200, 100)); // the box's layout
    ui.HandleInput(escape);
    EXPECT_EQ(newer.closes, 0);
    EXPECT_EQ(g_escapes, 1);

    // Both closed: the screen again.
    ui.CloseTopDialogScreen();
    ui.CloseDialogScreen();
    // Both dialogs are still on the stack here, yet neither closes: with no dialog layout open the
    // stack is not consulted and Escape goes to the screen.
    ui.HandleInput(escape);
    EXPECT_EQ(newer.closes, 0);
    EXPECT_EQ(g_escapes, 2);
    states.DestroyStates();
    // The screen table is static and outlives the test, so the entry is taken out again.
    CStateMgr::RegisterScreen(1, nullptr);
}

TEST_F(QelUIMgrTest, WhileAScreenLoadsOnlyTheBackgroundLayerRuns)
{
    test_screen::Registration registration({1});
    CStateMgr states;
    // The loading thread is let go however the test ends.
    struct Gate {
        // Locals are destroyed in reverse order, so an early return from a failed assertion opens
        // the gate before the state manager goes, and the loading thread is not left waiting.
        ~Gate() { test_screen::Log().gate = true; }
    } gate;
    // Must be shut before the state change, or the loading could finish before the checks below.
    test_screen::Log().gate = false;
    states.ChangeState(1);
    states.Update();
    ASSERT_TRUE(states.IsLoading());

    // The box builds its layout first, which hides the tip.
    ui.CreateMessageBox(1, 0);
    // Pressing the button closes the box, but its removal is left to a later update, which the
    // loading holds up.
    ui.PressMessageBoxButton(0);
    // Covers the whole 800 by 600 picture, so the press at (150, 150) lands on it as well as on
    // the controls above.
    auto* background = new DrawnControl(0, 0, 800, 600);
    ui.GetLayer(0)->AddChild(background);
    // Entry i belongs to layer i + 1: index 3 is the top dialog layer and the last one is the tip
    // layer.
    std::vector<DrawnControl*> others;
    for (int layer = 1; layer < 7; ++layer)
        others.push_back(static_cast<DrawnControl*>(Control(layer, "above")));

    EXPECT_TRUE(ui.HandleInput(InputEvent{kPress, 0, Point(150, 150)}));
    ui.Update();
    ui.RenderBackground();
    ui.RenderPanels();
    ui.Render();
    EXPECT_EQ(background->ticks, 1);
    EXPECT_EQ(background->renders, 1);
    for (DrawnControl* control : others) {
        EXPECT_EQ(control->events, 0);
        EXPECT_EQ(control->ticks, 0);
        EXPECT_EQ(control->renders, 0);
    }
    // The closed box waits for the loading to end.
    EXPECT_NE(ui.GetMessageBox(), nullptr);

    test_screen::Log().gate = true;
    for (int i = 0; i < 1000 && states.IsLoading(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        states.Update();
    }
    ASSERT_FALSE(states.IsLoading());
    // The closing box takes the top dialog layer's content with it.
    others.erase(others.begin() + 3);
    // The control of layer 4 was dropped from the list first, because the update below destroys it
    // along with the box and its pointer would dangle.
    ui.HandleInput(InputEvent{kMove, 0, Point(150, 150)});
    ui.Update();
    ui.RenderPanels();
    ui.Render();
    EXPECT_EQ(ui.GetMessageBox(), nullptr);
    // Exactly one tick and one draw: nothing was saved up during the loading and replayed
    // afterwards.
    for (std::size_t i = 0; i < others.size(); ++i) {
        EXPECT_EQ(others[i]->ticks, 1) << i;
        EXPECT_EQ(others[i]->renders, 1) << i;
    }
    EXPECT_GT(others.back()->events, 0); // the topmost layer takes the move
    delete others.back(); // tips are their controls' own
    states.DestroyStates();
}

TEST_F(QelUIMgrTest, DeletingADialogThatIsNotTheNewestLeavesTheOthersOnTheStack)
{
    auto* first = new TestDialog;
    auto* second = new TestDialog;
    auto* third = new TestDialog;
    // Escape looks at the dialog stack only while a dialog layout is open, so one is needed here.
    ui.CreateDialogScreen("dialog.xml", false);
    delete second;
    // The stack keeps creation order with the newest last; removing the middle entry must not
    // disturb its neighbours.
    ASSERT_EQ(ui.GetDialogs(), (std::vector<CDlgBase*>{first, third}));

    const InputEvent escape{kKeyUp, kEscape, 0};
    ui.HandleInput(escape);
    EXPECT_EQ(third->closes, 1);
    EXPECT_EQ(first->closes, 0);
    // Closing left the dialog on the stack. It has to be deleted before the next Escape can reach
    // the older one.
    delete third;
    ui.HandleInput(escape);
    EXPECT_EQ(first->closes, 1);
    delete first;
    EXPECT_TRUE(ui.GetDialogs().empty());
    // The message box stays off the stack.
    ui.CreateMessageBox(0, 0);
    EXPECT_TRUE(ui.GetDialogs().empty());
}

TEST_F(QelUIMgrTest, EachDialogLayerGetsOneShadeUnderItsControlsAndForgetsItWithItsContent)
{
    // Forgets earlier path lookups, so that the picture folder written below is found.
    platform::ClearPathCache();
    CTextureMgrD3D textures{nullptr};
    CUIPicMgr pictures;
    ASSERT_TRUE(WritePictureFolder("logindlg", {{"logindlg\\bg.an", {Plain(8, 8, 0x80000000)}}}));
    pictures.LoadPics("logindlg\\");
    CCtlStatic* dialogs = ui.GetLayer(3);

    // A null layout empties the layer without opening a dialog, hence no shade.
    ui.CreateDialogScreen(nullptr, false);
    EXPECT_EQ(ui.GetDialogShade(), nullptr);
    EXPECT_EQ(dialogs->GetChildCount(), 0u);

    ui.CreateDialogScreen("dialog.xml", false);
    CCtlStatic* shade = ui.GetDialogShade();
    ASSERT_NE(shade, nullptr);
    EXPECT_EQ(shade->GetParent(), dialogs);
    EXPECT_EQ(dialogs->GetChild(0), shade); // drawn first, under the dialog
    EXPECT_TRUE(shade->m_stretch);
    EXPECT_EQ(shade->m_rect.right, 800);
    EXPECT_EQ(shade->m_depth, 3001);
    ui.ShowDialogShade(false);
    EXPECT_FALSE(shade->IsVisible());

    // Over a shaded dialog the top dialog gets none.
    ui.CreateTopDialogScreen("dialog.xml", false);
    // The dialog's shade was hidden just above and still counts: what matters is that it exists,
    // not that it is visible.
    EXPECT_EQ(ui.GetTopDialogShade(), nullptr);

    // Clearing the layer takes its shade; the next layout has a fresh one,
    // and now the top dialog gets its own.
    ui.CreateDialogScreen(nullptr, false);
    EXPECT_EQ(ui.GetDialogShade(), nullptr);
    ui.CreateTopDialogScreen("dialog.xml", false);
    ASSERT_NE(ui.GetTopDialogShade(), nullptr);
    EXPECT_EQ(ui.GetTopDialogShade()->GetParent(), ui.GetLayer(4));
    ui.CloseTopDialogScreen();
    EXPECT_EQ(ui.GetTopDialogShade(), nullptr);
    ui.CreateDialogScreen("dialog.xml", false);
    ASSERT_NE(ui.GetDialogShade(), nullptr);
    EXPECT_EQ(ui.GetDialogShade()->GetParent(), dialogs);
    // Hiding applied to the old shade; the one made with the new layout starts out visible.
    EXPECT_TRUE(ui.GetDialogShade()->IsVisible());
    // The manager belongs to the fixture and outlives the local picture and texture managers, so
    // it lets go of its controls while those still exist.
    ui.Shutdown();
}

TEST_F(QelUIMgrTest, LayerPanelAndScreenNumbersOutsideTheirTablesFindNothing)
{
    // Valid layers are 0 to 6 and valid panels 0 to 15; the values tried include those just past
    // either end.
    for (int index : {-1, 7, 1000, -1000})
        EXPECT_EQ(ui.GetLayer(index), nullptr) << index;
    for (int index : {-1, 16, -16})
        EXPECT_EQ(ui.GetPanel(index), nullptr) << index;
    EXPECT_NE(ui.GetLayer(6), nullptr);
    EXPECT_NE(ui.GetPanel(15), nullptr);

    ui.CreateMainScreen("main.xml");
    const std::size_t content = ui.GetLayer(2)->GetChildCount();
    // The layer must hold something beforehand, or a bad screen number that wrongly cleared it
    // would go unnoticed.
    ASSERT_GT(content, 0u);
    for (int screen : {-1, 9, 1 << 30})
        ui.CreateStateScreen(screen);
    EXPECT_EQ(ui.GetLayer(2)->GetChildCount(), content);
}

TEST_F(QelUIMgrTest, APanelOrderThatIsNotAPermutationIsRefused)
{
    CCtlStatic* layer = ui.GetLayer(1);
    const auto order = [&] {
        std::vector<CCtlBase*> children;
        for (std::size_t i = 0; i < layer->GetChildCount(); ++i)
            children.push_back(layer->GetChild(i));
        return children;
    };
    int reversed[16];
    for (int k = 0; k < 16; ++k)
        reversed[k] = 15 - k;
    // Entry k names the panel placed at child position k, so the reversed table puts panel 15
    // first and panel 0 last.
    ASSERT_TRUE(ui.SetPanelOrder(reversed));
    const std::vector<CCtlBase*> good = order();
    ASSERT_EQ(good.size(), 16u);
    EXPECT_EQ(good.front(), ui.GetPanel(15));
    EXPECT_EQ(good.back(), ui.GetPanel(0));

    int repeated[16], outside[16], negative[16];
    for (int k = 0; k < 16; ++k)
        repeated[k] = outside[k] = negative[k] = k;
    // Each table breaks one rule: panel 4 twice and panel 3 absent, an index one past the end, and
    // a negative index.
    repeated[3] = 4;
    outside[0] = 16;
    negative[15] = -1;
    for (const int* bad : {repeated, outside, negative}) {
        EXPECT_FALSE(ui.SetPanelOrder(bad));
        // The bad tables are otherwise in ascending order while the current order is descending,
        // so a partly applied table or a fall back to the default would both show.
        EXPECT_EQ(order(), good);
    }
}

TEST_F(QelUIMgrTest, FadesRunTheirCourseOnTheFrameClock)
{
    // Alpha drawn at each frame time; the value each frame computes is the
    // next frame's.
    struct Step {
        std::uint32_t at;
        std::uint8_t alpha; // after the frame
        bool active, done;
    };
    // Setting the clock alone does not move the frame time; the tick takes it over.
    const auto at = [&](std::uint32_t ms) {
        clock.Set(ms);
        frame.Tick();
    };
    const auto run = [&](const std::vector<Step>& steps, const char* what) {
        for (const Step& s : steps) {
            at(s.at);
            ui.RenderFade();
            EXPECT_EQ(ui.GetFadeAlpha(), s.alpha) << what << " " << s.at;
            EXPECT_EQ(ui.IsFading(), s.active) << what << " " << s.at;
            EXPECT_EQ(ui.IsFadeDone(), s.done) << what << " " << s.at;
        }
    };
    // With no fade running there is nothing to reverse, and the call must not start one.
    EXPECT_FALSE(ui.ReverseFade());
    EXPECT_FALSE(ui.IsFading());

    at(1000);
    ui.StartFadeOut(500);
    // Alpha is 255 * elapsed / length, cut to a whole number: 250 of 500 ms gives 127.5, so 127. A
    // finished fade-out stays active at 255, keeping the screen black until it is stopped.
    run({{1000, 0, true, false}, {1250, 127, true, false}, {1499, 254, true, false}, {1500, 255, true, true},
         {5000, 255, true, true}},
        "out");
    ui.StopFade();
    EXPECT_FALSE(ui.IsFading());
    EXPECT_TRUE(ui.IsFadeDone());

    at(6000);
    ui.StartFadeIn(500);
    // Falls from 255: after 100 of 500 ms it is 255 - 51 = 204. The frame that reaches the end
    // switches the fade off without computing a new alpha, so 204 remains, and a fade-in does not
    // report itself done.
    run({{6000, 255, true, false}, {6100, 204, true, false}, {6500, 204, false, false}}, "in");

    // Reversed half way: back from black over the whole length.
    at(7000);
    ui.StartFadeOut(400);
    run({{7200, 127, true, false}}, "reversed");
    EXPECT_TRUE(ui.ReverseFade());
    // The 400 ms count again from the reversal at 7200, starting at 255 and not at 127: at 7300 a
    // quarter has passed, giving 191, and at 7600 the fade is over.
    run({{7300, 191, true, false}, {7600, 191, false, false}}, "reversed");
}

namespace {

// Shared by the renderer and the controls, so state changes and draws land in one list and their
// relative order can be checked.
std::vector<std::string> g_trace;

// The states the 2D passes set, in order, without a device.
class TracingRender : public CRenderSysD3D {
public:
    void SetViewMatrix(const D3DXMATRIX&) override { g_trace.push_back("view"); }
    void SetProjectionMatrix(const D3DXMATRIX*) override { g_trace.push_back("projection"); }
    void SetLighting(bool on) override { g_trace.push_back("lighting " + std::to_string(on)); }
    void SetDepth(bool test, bool write) override
    {
        g_trace.push_back("depth " + std::to_string(test) + " " + std::to_string(write));
    }
    void SetAlphaTest(std::int32_t compare, std::uint32_t reference) override
    {
        g_trace.push_back("alpha test " + std::to_string(compare) + " " + std::to_string(reference));
    }
    void SetBlend(std::int32_t source, std::int32_t dest) override
    {
        g_trace.push_back("blend " + std::to_string(source) + " " + std::to_string(dest));
    }
    void SetTextureAddress(std::uint32_t stage, std::int32_t address) override
    {
        g_trace.push_back("address " + std::to_string(stage) + " " + std::to_string(address));
    }
};

class TracingControl : public TestControl {
public:
    explicit TracingControl(int layer) : m_layer(layer) {}
    bool Render(CCtlElement* parent) override
    {
        g_trace.push_back("draw " + std::to_string(m_layer));
        return TestControl::Render(parent);
    }

private:
    int m_layer;
};

} // namespace

TEST_F(QelUIMgrTest, TheFourPassesSetTheir2DStatesAndDrawTheirLayersInOrder)
{
    TracingRender render;
    // Added from the highest layer down, so the expected drawing order cannot come from the order
    // of insertion.
    for (int layer = 5; layer >= 0; --layer)
        (layer == 1 ? ui.GetPanel(3) : ui.GetLayer(layer))->AddChild(new TracingControl(layer));
    TracingControl tip(6);
    // The tip layer is filled through ShowTip; the tip stays the test's own object.
    ui.ShowTip(0, 0, &tip);
    const std::vector<std::string> begin = {"view",         "projection",   "lighting 0", "depth 0 0",
                                            "alpha test 1 0", "blend 4 5", "address 0 2"};
    const std::vector<std::string> end = {"address 0 0"};
    // Every pass is expected to set the same states before its draws and to put the texture
    // addressing of stage 0 back afterwards.
    const auto pass = [&](std::vector<std::string> draws) {
        std::vector<std::string> all = begin;
        all.insert(all.end(), draws.begin(), draws.end());
        all.insert(all.end(), end.begin(), end.end());
        return all;
    };
    // Band 1 lies behind band 0: depth -1024 to 0 against 0 to 1024.
    struct Step {
        void (CQelUIMgr::*run)();
        std::vector<std::string> draws;
        float zScale, zOffset;
    } const steps[] = {
        {&CQelUIMgr::RenderBackground, {"draw 0"}, 1.0f / 1024, 1},
        {&CQelUIMgr::RenderPanels, {"draw 1"}, 1.0f / 1024, 1},
        {&CQelUIMgr::Render, {"draw 2", "draw 3", "draw 4", "draw 5", "draw 6"}, 1.0f / 1024, 0},
        {&CQelUIMgr::RenderFade, {}, 1.0f / 1024, 0},
    };
    for (const Step& step : steps) {
        g_trace.clear();
        (ui.*step.run)();
        EXPECT_EQ(g_trace, pass(step.draws));
        // Depth comes out as z / 1024 + offset. With offset 1, z from -1024 to 0 maps to 0 to 1;
        // with offset 0, z from 0 to 1024 does. The fade pass draws no control but still sets its
        // states.
        EXPECT_FLOAT_EQ(ui.GetProjection()(2, 2), step.zScale);
        EXPECT_FLOAT_EQ(ui.GetProjection()(3, 2), step.zOffset);
        EXPECT_FLOAT_EQ(ui.GetProjection()(1, 1), -2.0f / 600); // y grows downwards
    }
}

namespace {

// A white square in the main screen.
class SquareControl : public CCtlBase {
public:
    bool HandleInput(const InputEvent&) override { return false; }
    void Tick() override {}
    bool Render(CCtlElement* parent) override
    {
        if (!CCtlBase::Render(parent))
            return false;
        // Fixed screen coordinates, whatever the control's own place: the test samples (400, 300)
        // inside the square and (50, 50) outside it.
        const RECT box{300, 200, 500, 400};
        FillRect(&box, 0xFFFFFFFF);
        return true;
    }
};

class QelUIMgrScreenTest : public ScreenTest {
protected:
    QelUIMgrScreenTest() : ScreenTest(800, 600) {}
    testing_support::FakeClock clock{1000};
    CFrameTimer frame;
};

} // namespace

TEST_F(QelUIMgrScreenTest, AFadeHalfWayDarkensEverythingDrawnBeforeIt)
{
    CQelUIMgr ui;
    ui.Initialize();
    ui.GetLayer(2)->AddChild(new SquareControl);
    // The fade takes its start from the frame time, so the timer has to tick before the fade
    // begins.
    frame.Tick();
    ui.StartFadeOut(500);
    // A frame draws the alpha computed by the one before. The first computes 0, the second draws 0
    // and computes 127, and the third, at the same time, draws 127; that last picture is the one
    // read back.
    for (std::uint32_t at : {1000u, 1250u, 1250u}) {
        clock.Set(at);
        frame.Tick();
        ASSERT_TRUE(m_render->BeginScene());
        m_render->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF2060C0, 1.0f);
        ui.Render();
        ui.RenderFade();
        m_render->EndScene();
    }
    platform::Image shot;
    ASSERT_TRUE(m_render->GetDevice()->ReadRenderTarget(shot));
    // Makes the picture opaque, so the comparison depends on the colours alone.
    for (auto& pixel : shot.pixels)
        pixel |= 0xFF000000;
    // Half of each channel: the square 0x7F, the blue background 0x10 0x30 0x60.
    EXPECT_NEAR(int((shot.At(400, 300) >> 16) & 0xFF), 0x80, 3);
    // With alpha 127 about 128/255 of each channel is left: blue 0xC0 becomes 0x60 and white
    // becomes 0x80.
    EXPECT_NEAR(int(shot.At(50, 50) & 0xFF), 0x60, 3);
    EXPECT_TRUE(render_test::MatchesReference(shot, "ui_fade_half.png", 8));
    ui.Shutdown();
}

TEST_F(QelUIMgrTest, ALayoutThatDoesNotLoadShowsTheSystemTextAndLogsItsCause)
{
    testing_support::WriteFileBytes("comment.xml", "<Screen><Window x=\"0\" y=\"0\" w=\"1\" h=\"1\"><!-- no -->"
                                                   "</Window></Screen>");
    testing_support::WriteFileBytes("nopicture.xml", "<Screen><Button x=\"0\" y=\"0\"/></Screen>");
    platform::ClearPathCache();
    std::string log;
    {
        CLogMgr logger;
        // Two different causes show the player the same text, so only the log tells them apart.
        // Searching backwards from position 0 can match only at the start, which makes the check
        // below a prefix test.
        for (const char* layout : {"comment.xml", "missing.xml"}) {
            try {
                ui.CreateMainScreen(layout);
                ADD_FAILURE() << layout;
            } catch (const CQelException& e) {
                // "解析xml文件错误！" and the rest of the system's own text.
                EXPECT_EQ(std::string(e.GetText()).rfind("\xBD\xE2\xCE\xF6xml", 0), 0u) << layout;
            }
        }
        try {
            // A missing attribute is reported differently: the exception carries the specific
            // message itself.
            ui.CreateDialogScreen("nopicture.xml", false);
            ADD_FAILURE();
        } catch (const CQelException& e) {
            EXPECT_STREQ(e.GetText(), "xml error: bgnormal must be specified");
        }
    }
    // Read after the inner block has ended and the logger is destroyed.
    log = testing_support::ReadFileBytes("DefaultLog.xml");
    // The log is XML, so the quotes around the element's name appear escaped.
    EXPECT_NE(log.find("comment.xml: a comment among the children of &quot;Window&quot;"), std::string::npos) << log;
    EXPECT_NE(log.find("missing.xml: cannot be read"), std::string::npos) << log;
    EXPECT_NE(log.find("<Function>Ctl2D::CXMLInterfacePharse::CreateButton</Function>"), std::string::npos) << log;
}
