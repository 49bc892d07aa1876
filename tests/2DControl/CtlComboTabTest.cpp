// The combo box (unfolding, choosing after its delay, folding away, the
// "ListBox" element), the tab control wired by names, and the line graph's
// drawing and input.
#include "2DControl/CtlButton.h"
#include "2DControl/CtlComboBox.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/CtlTab.h"
#include "2DControl/QelUIMgr.h"
#include "2DControl/UIFolder.h"
#include "System/ArcFile.h"
#include "System/QelException.h"
#include "System/Timer.h"
#include "System/UIPicMgr.h"
#include "platform/PathResolver.h"
#include "tests/2DControl/LayoutNodeSupport.h"
#include "tests/2DControl/UITestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

constexpr std::uint32_t kLeftPress = 1, kLeftRelease = 4, kMove = 7, kKeyDown = 12;

// Keeps the two numbers of a choice report as text, such as "3,3" for row 3 and "-1,-1" when no
// row was selected.
struct Choices {
    std::vector<std::string> seen;
    void On(CCtlBase*, int a, int b) { seen.push_back(std::to_string(a) + "," + std::to_string(b)); }
};

// Runs the controls under one root on a clock that only Frame moves. A combo box's unfolding,
// choice delay and folding depend on elapsed time, so a test steps through them by the
// milliseconds it passes. The root is declared after the managers and so is destroyed before them.
class CtlComboTabTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        platform::ClearPathCache();
        ClearArcFolder();
        SetFocusInput(nullptr);
        CCtlInput::SetCapture(false);
        frame.Update();
        ASSERT_TRUE(WritePictureFolder("cb", {{"cb\\box.an", {Plain(120, 20, 0xFF808080)}},
                                              {"cb\\drop.an", {Plain(120, 100, 0xFF404040)}},
                                              {"cb\\tall.an", {Plain(120, 200, 0xFF404040)}},
                                              {"cb\\check.an", {Plain(40, 20, 0xFF808080)}},
                                              {"cb\\window.an", {Plain(100, 100, 0xFF808080)}}}));
        ASSERT_TRUE(WritePictureFolder("myhousedlg", {{"myhousedlg\\housecomputerdlg56.an", {Plain(10, 8, 0xFF00FF00)}},
                                                      {"myhousedlg\\housecomputerdlg57.an", {Plain(10, 8, 0xFFFF0000)}}}));
        pictures.LoadPics("cb\\");
        pictures.LoadPics("myhousedlg\\");
    }
    void Frame(std::uint32_t ms = 1)
    {
        now += ms;
        clock.Set(now);
        frame.Tick();
        root.Update();
    }
    void Send(std::uint32_t type, int x, int y) { root.HandleInputTree(InputEvent{type, 0, Point(x, y)}); }
    // A 120 x 20 box at (100, 300) whose 120 x 100 list opens above it, at
    // y 200; its rows are 20 high from y 202.
    CCtlComboBox* Combo()
    {
        auto* box = new CCtlComboBox;
        const SLayoutNode element = Node("ComboBox", {}, {Node("ListBox", {{"background", "drop.an"}})});
        const RECT rect{100, 300, 220, 320};
        EXPECT_TRUE(box->Create("box.an", &rect, &root, &element));
        for (int i = 0; i < 10; ++i)
            box->AddItem(("Test_" + std::to_string(i)).c_str());
        box->GetChoiceList().Add(MakeDelegate(&choices, &Choices::On));
        return box;
    }
    // Brings the box to open and ready: the press starts the unfolding, and IsReady turns true
    // only once that is over, which the 300 ms frame and one more frame see to. An ASSERT that
    // fails here ends this helper, not the test that called it.
    void Open(CCtlComboBox* box)
    {
        Frame();
        Send(kLeftPress, 150, 310);
        Send(kLeftRelease, 150, 310);
        Frame(10);
        ASSERT_TRUE(box->IsOpen());
        Frame(300);
        Frame(10);
        ASSERT_TRUE(box->IsReady());
    }

    std::uint32_t now = 1000;
    testing_support::FakeClock clock{1000};
    CFrameTimer frame;
    CTextureMgrD3D textures{nullptr};
    CUIPicMgr pictures;
    CQelUIMgr ui;
    CUIFolderScope folder{"cb\\"};
    CCtlStatic root;
    Choices choices;
};

} // namespace

TEST_F(CtlComboTabTest, TheListBoxElementGivesTheDropDown)
{
    auto box = std::make_unique<CCtlComboBox>();
    const RECT rect{0, 0, 120, 20};
    const SLayoutNode tall = Node("ComboBox", {}, {Node("Other"), Node("ListBox", {{"background", "tall.an"}, {"height", "25"}})});
    // The list takes its size from tall.an, 120 x 200, and its first column is 16 narrower, 104.
    // With rows 25 high, 200 / 25 gives 8 visible rows. The child element named Other is passed
    // over.
    ASSERT_TRUE(box->Create("box.an", &rect, nullptr, &tall));
    CCtlReportList* list = box->GetListBox();
    EXPECT_EQ(list->m_rect.right, 120);
    EXPECT_EQ(list->m_rect.bottom, 200);
    EXPECT_EQ(list->GetColumns()[0].width, 104u);
    EXPECT_EQ(list->GetRowHeight(), 25u);
    EXPECT_EQ(list->GetVisibleRows(), 8u);
    EXPECT_FALSE(list->IsVisible());
    EXPECT_TRUE(list->IsHoverSelect());
    // The list exists already, so another ListBox element is refused, while a null element is
    // accepted.
    EXPECT_FALSE(box->CreateListBox(&tall.children[1]));
    EXPECT_TRUE(box->CreateListBox(nullptr));

    struct Case {
        SLayoutNode element;
        const char* error;
    } const cases[] = {
        {Node("ComboBox"), "xml error: ListBox must be specified"},
        {Node("ComboBox", {}, {Node("Other")}), "xml error: ListBox must be specified"},
        {Node("ComboBox", {}, {Node("ListBox", {{"height", "-1"}})}), "xml error at height=\"-1\""},
        {Node("ComboBox", {}, {Node("ListBox", {{"w", "wide"}})}), "xml error at w=\"wide\""},
    };
    for (const Case& c : cases) {
        CCtlComboBox failing;
        try {
            failing.Create("box.an", &rect, nullptr, &c.element);
            ADD_FAILURE() << c.error;
        } catch (const CQelException& e) {
            EXPECT_STREQ(e.GetText(), c.error);
        }
    }
}

TEST_F(CtlComboTabTest, ARowClickChoosesItAfter100MillisecondsAndClosesAtOnce)
{
    CCtlComboBox* box = Combo();
    CCtlReportList* list = box->GetListBox();
    Frame();
    Send(kLeftPress, 150, 310);
    EXPECT_FALSE(box->IsReady()); // unfolding
    Frame(10);
    EXPECT_TRUE(list->IsVisible());
    // The list's position is relative to the box: 300 - 100 puts it at y 200 on the screen,
    // directly above the box.
    EXPECT_FLOAT_EQ(list->m_y, -100);
    EXPECT_TRUE(CCtlInput::IsCaptured());
    EXPECT_EQ(CCtlInput::GetFocusInput(), list);
    EXPECT_EQ(list->GetSelectedIndex(), 0);
    Frame(300);
    Frame(10);
    EXPECT_TRUE(box->IsReady());
    // The highlight follows the pointer; the click on row 3 chooses it.
    Send(kMove, 150, 225);
    // Rows start at y 202 and are 20 high: (225 - 202) / 20 gives row 1, and (265 - 202) / 20
    // further down gives row 3.
    EXPECT_EQ(list->GetSelectedIndex(), 1);
    Send(kMove, 150, 265);
    Send(kLeftPress, 150, 265);
    EXPECT_EQ(list->GetSelectedIndex(), 3);
    // The press starts the delay. After 50 ms the list is still open and nothing is reported; at
    // 110 ms the 100 ms are over and the choice is made.
    Frame(50);
    EXPECT_TRUE(box->IsOpen());
    EXPECT_TRUE(choices.seen.empty());
    Frame(60);
    EXPECT_FALSE(box->IsOpen());
    EXPECT_EQ(choices.seen, std::vector<std::string>{"3,3"});
    EXPECT_EQ(box->GetChoiceText(), "Test_3");
    EXPECT_EQ(box->GetText(), "Test_3");
    EXPECT_EQ(box->GetCurrentIndex(), 3);
    Frame();
    EXPECT_FALSE(list->IsVisible());
    EXPECT_FALSE(CCtlInput::IsCaptured());

    // Opening again scrolls to the choice and selects it; choosing the same
    // row fires nothing.
    Open(box);
    EXPECT_EQ(list->GetSelectedIndex(), 3);
    // The chosen row 3 is scrolled to the top, so y 205 now falls on row 3 and not on row 0.
    EXPECT_EQ(list->GetTopIndex(), 3);
    Send(kMove, 150, 205);
    EXPECT_EQ(list->GetSelectedIndex(), 3);
    Send(kLeftPress, 150, 205);
    Frame(110);
    EXPECT_EQ(choices.seen.size(), 1u);

    // A press on the box while open chooses the highlighted row.
    Open(box);
    Send(kMove, 150, 245); // the third row shown: 3 + 2
    Send(kLeftPress, 150, 310);
    Frame(110);
    EXPECT_EQ(choices.seen, (std::vector<std::string>{"3,3", "5,5"}));
    EXPECT_EQ(box->GetChoiceText(), "Test_5");
}

TEST_F(CtlComboTabTest, APressElsewhereFoldsTheListWithoutAChoice)
{
    CCtlComboBox* box = Combo();
    CCtlReportList* list = box->GetListBox();
    box->SetText("pick one");
    Frame();
    Open(box);
    Send(kMove, 150, 245);
    // The point is outside both the box and its list. Row 2 is highlighted by then, so the empty
    // choice log shows that a highlight alone is not taken.
    Send(kLeftPress, 500, 500);
    // Closed and free of the capture at once, though the list is still being drawn: IsOpen tells
    // the state, IsReady whether a fold or unfold is over.
    EXPECT_FALSE(box->IsOpen());
    EXPECT_FALSE(CCtlInput::IsCaptured());
    // Drawn while it folds, hidden when the fold ends.
    Frame(20);
    EXPECT_TRUE(list->IsVisible());
    EXPECT_FALSE(box->IsReady());
    for (int i = 0; i < 7; ++i)
        Frame(50);
    EXPECT_FALSE(list->IsVisible());
    EXPECT_TRUE(box->IsReady());
    EXPECT_TRUE(choices.seen.empty());
    EXPECT_EQ(box->GetText(), "pick one");
    EXPECT_EQ(box->GetCurrentIndex(), 0);

    // A choice without a selected row stores -1 and keeps the text.
    Open(box);
    list->ClearSelection();
    Send(kLeftPress, 150, 310);
    Frame(110);
    EXPECT_EQ(choices.seen, std::vector<std::string>{"-1,-1"});
    EXPECT_EQ(box->GetText(), "pick one");
}

TEST_F(CtlComboTabTest, TabsShowTheWindowOfTheTickedCheckButtonOnly)
{
    auto* tab = new CCtlTab;
    tab->SetName("tab");
    const RECT area{0, 0, 400, 300};
    ASSERT_TRUE(tab->Create(nullptr, &area, &root));
    CCtl3StateButton* checks[3] = {};
    CCtlStatic* windows[3] = {};
    // Tab 1 is left out. The count is still 3, as it goes by the highest number, and Select
    // refuses 1 for the gap and 3 for being past the end.
    for (int i : {0, 2}) {
        checks[i] = new CCtl3StateButton;
        const RECT at{10 + 50 * i, 10, 50 + 50 * i, 30};
        ASSERT_TRUE(checks[i]->Create3State("check.an", nullptr, nullptr, nullptr, nullptr, &at, nullptr, tab));
        // The tab finds its parts by its own name plus Check or Window and a number, so
        // registering them under these names is what ties a button to its window. It has to happen
        // before the first frame.
        ui.RegisterControl("tabCheck" + std::to_string(i), checks[i]);
        windows[i] = new CCtlStatic;
        const RECT inside{10, 40, 110, 140};
        ASSERT_TRUE(windows[i]->Create("window.an", &inside, tab, -1));
        ui.RegisterControl("tabWindow" + std::to_string(i), windows[i]);
    }
    Frame();
    EXPECT_EQ(tab->GetCount(), 3);
    EXPECT_EQ(tab->GetCurrent(), 0);
    EXPECT_TRUE(windows[0]->IsVisible());
    EXPECT_FALSE(windows[2]->IsVisible());
    // A window out of view is disabled as well, not just hidden.
    EXPECT_TRUE(windows[2]->IsDisabled());
    EXPECT_FALSE(tab->Select(1));
    EXPECT_FALSE(tab->Select(3));
    EXPECT_TRUE(tab->Select(2));
    EXPECT_FALSE(windows[0]->IsVisible());
    EXPECT_TRUE(windows[2]->IsVisible());
    EXPECT_FALSE(windows[2]->IsDisabled());

    // Clicking tab 0 by mouse, then clicking it again, leaves it ticked.
    Frame();
    // A check button on its own would untick at the second press. The tab keeps it ticked, so one
    // tab stays current.
    for (int n = 0; n < 2; ++n) {
        Send(kLeftPress, 20, 20);
        Send(kLeftRelease, 20, 20);
        Frame();
        EXPECT_EQ(tab->GetCurrent(), 0) << n;
        EXPECT_TRUE(windows[0]->IsVisible()) << n;
        EXPECT_FALSE(windows[2]->IsVisible()) << n;
    }
    tab->UntickAll();
    // Here kMaxTabs means that no tab is ticked.
    EXPECT_EQ(tab->GetCurrent(), CCtlTab::kMaxTabs);
    tab->HideAll();
    EXPECT_FALSE(windows[0]->IsVisible());
    // The tab itself takes nothing.
    EXPECT_FALSE(tab->HandleInput(InputEvent{kLeftPress, 0, Point(300, 200)}));
}

TEST_F(CtlComboTabTest, ACheckButtonWithoutItsWindowFailsAtTheFirstTick)
{
    auto* tab = new CCtlTab;
    tab->SetName("lonely");
    const RECT area{0, 0, 100, 100};
    ASSERT_TRUE(tab->Create(nullptr, &area, &root));
    auto* check = new CCtl3StateButton;
    const RECT at{0, 0, 40, 20};
    ASSERT_TRUE(check->Create3State("check.an", nullptr, nullptr, nullptr, nullptr, &at, nullptr, tab));
    ui.RegisterControl("lonelyCheck0", check);
    // Creating the tab succeeds, since the names are resolved only when it is first updated; that
    // is where the missing window throws.
    try {
        Frame();
        ADD_FAILURE();
    } catch (const CQelException& e) {
        EXPECT_STREQ(e.GetText(), "Can't find control: Name=lonelyWindow0");
    }
}

TEST_F(CtlComboTabTest, TheLineGraphDrawsItsSeriesAndTakesOnlyEventsInside)
{
    // A series of n values gives n - 1 lines and n - 1 plain markers, and the last value gets a
    // marker of its own. Markers are 27 apart, so the last of ten stands at 9 * 27 = 243. A single
    // 4 draws only the last marker, at x 0.
    struct Case {
        std::vector<std::uint8_t> values;
        int lines, points;
        float lastX; // -1: no last-point marker
    } const cases[] = {
        {{3, 5}, 1, 1, 27},
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 9, 9, 243},
        {{4}, 0, 0, 0},
        {{}, 0, 0, -1},
        {{2, 0, 7}, 0, 0, 0}, // the series ends at the first 0
    };
    // The letter case differs from the names in the folder, so the lookup has to ignore it.
    const TextureHandle point = pictures.GetPic("MyHouseDlg\\HouseComputerDlg56.an");
    const TextureHandle last = pictures.GetPic("MyHouseDlg\\HouseComputerDlg57.an");
    ASSERT_NE(point, 0u);
    for (const Case& c : cases) {
        CCtlLineGraph graph;
        const RECT rect{0, 0, 280, 160};
        ASSERT_TRUE(graph.Create(&rect, nullptr));
        // Copies only the given values. The entries behind them have to be 0 already, since the
        // series is read up to the first 0.
        std::copy(c.values.begin(), c.values.end(), graph.m_values);
        Recording2D recorder;
        graph.Render(nullptr);
        int lines = 0, points = 0;
        float lastX = -1;
        // Primitives are the lines; the markers are told apart by their texture. The last marker
        // is recorded half a pixel to the left, which the 0.5 makes up for.
        for (const RecordedDraw& d : recorder.draws) {
            if (d.kind == RecordedDraw::kPrimitive)
                ++lines;
            else if (d.texture == point)
                ++points;
            else if (d.texture == last)
                lastX = d.rect.x0 + 0.5f;
        }
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(points, c.points);
        EXPECT_FLOAT_EQ(lastX, c.lastX);
    }
    // Lines join the markers' centres: 10 x 8 markers at 3 and 5.
    CCtlLineGraph graph;
    const RECT rect{0, 0, 280, 160};
    ASSERT_TRUE(graph.Create(&rect, &root));
    graph.m_values[0] = 3;
    graph.m_values[1] = 5;
    Recording2D recorder;
    graph.Render(nullptr);
    ASSERT_FALSE(recorder.draws.empty());
    // Half a marker is 5 wide and 4 high. The first centre is at x 0 + 5, the second at 27 + 5 =
    // 32. Values 3 and 5 give y 34 and 64, so one unit is 15 pixels and a larger value lies
    // further down.
    EXPECT_FLOAT_EQ(recorder.draws[0].rect.x0, 5);
    EXPECT_FLOAT_EQ(recorder.draws[0].rect.y0, 34);
    EXPECT_FLOAT_EQ(recorder.draws[0].rect.x1, 32);
    EXPECT_FLOAT_EQ(recorder.draws[0].rect.y1, 64);

    EXPECT_TRUE(graph.HandleInput(InputEvent{kLeftPress, 0, Point(100, 100)}));
    EXPECT_FALSE(graph.HandleInput(InputEvent{kLeftPress, 0, Point(300, 100)}));
    EXPECT_FALSE(graph.HandleInput(InputEvent{kKeyDown, 0x1C, 0}));
}
