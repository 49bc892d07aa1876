// The list control and the report list: rows and cells by index, selection,
// the top index against the rows and the scroll bar, the row under a point
// (the bottom edge belongs to no row), mouse input with the delegate lists
// fired once each and in order, the "Columns" element with its errors, and
// what a frame draws (only the visible rows, the selection, cell pictures
// placed and cut to their cell).
#include "2DControl/CtlListCtrl.h"
#include "2DControl/CtlScrollBar.h"
#include "2DControl/QelUIMgr.h"
#include "2DControl/UIFolder.h"
#include "System/ArcFile.h"
#include "System/FontMgr.h"
#include "System/QelException.h"
#include "System/Timer.h"
#include "System/UIPicMgr.h"
#include "platform/Gbk.h"
#include "platform/PathResolver.h"
#include "tests/2DControl/LayoutNodeSupport.h"
#include "tests/2DControl/UITestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// Event types as the tests pass them in the first field of InputEvent. The third field holds a
// point for presses, releases and moves, but the signed notch delta for kWheel.
constexpr std::uint32_t kLeftPress = 1, kRightPress = 2, kLeftRelease = 4, kMove = 7, kDoubleClick = 8,
                        kWheel = 11;

// Collects the calls of all four delegate lists as strings in one vector, so a test can compare
// the order between lists as well as the count. The control's name leads each entry.
struct Log {
    std::vector<std::string> seen;
    void Select(CCtlBase* c, int i) { seen.push_back(c->GetName() + " select " + std::to_string(i)); }
    void Right(CCtlBase* c, int i) { seen.push_back(c->GetName() + " right " + std::to_string(i)); }
    void Double(CCtlBase* c, int i) { seen.push_back(c->GetName() + " double " + std::to_string(i)); }
    void Scrolled(CCtlBase* c, int i) { seen.push_back(c->GetName() + " scrolled " + std::to_string(i)); }
    // The delegates keep the address of this Log, so it must stay in place while the list can
    // still fire.
    void Watch(CCtlListCtrl& list)
    {
        list.GetSelectList().Add(MakeDelegate(this, &Log::Select));
        list.GetRightClickList().Add(MakeDelegate(this, &Log::Right));
        list.GetRowDoubleClickList().Add(MakeDelegate(this, &Log::Double));
        list.GetScrolledList().Add(MakeDelegate(this, &Log::Scrolled));
    }
};

// The picture names carry no folder. They match the files written to "rl\" because the fixture
// holds a CUIFolderScope for that folder.
SLayoutNode BarElement()
{
    return Node("ScrollBar", {}, {Node("ButtonUL", {{"bgnormal", "up.an"}}), Node("ButtonDR", {{"bgnormal", "down.an"}}),
                                  Node("Handle", {{"background", "handle.an"}})});
}

// Drives real controls under a root with a fake clock and small generated pictures. Members are
// destroyed in reverse order, so root, declared after the picture managers, goes before them.
class CtlReportListTest : public TempDirTest {
protected:
    // Path cache, archive folder, focus and mouse capture are shared by the whole process, so they
    // are reset here to keep one test from changing the next. The pictures must be on disk before
    // LoadPics runs.
    void SetUp() override
    {
        TempDirTest::SetUp();
        platform::ClearPathCache();
        ClearArcFolder();
        SetFocusInput(nullptr);
        CCtlInput::SetCapture(false);
        frame.Update();
        ASSERT_TRUE(WritePictureFolder("rl", {{"rl\\up.an", {Plain(20, 10, 0xFF808080)}},
                                              {"rl\\down.an", {Plain(20, 10, 0xFF808080)}},
                                              {"rl\\handle.an", {Plain(20, 20, 0xFFC0C0C0)}},
                                              {"rl\\small.an", {Plain(10, 6, 0xFFC0C0C0)}},
                                              {"rl\\big.an", {Plain(80, 50, 0xFFC0C0C0)}},
                                              {"rl\\light.an", {Plain(180, 20, 0xFFC0C0C0)}}}));
        pictures.LoadPics("rl\\");
    }
    // The clock moves before the tick, and the tick comes before the controls update, so they see
    // the new time. A changed scroll position is reported during this update, so a test must run a
    // frame before it looks for a "scrolled" entry.
    void Frame(std::uint32_t ms = 1)
    {
        now += ms;
        clock.Set(now);
        frame.Tick();
        root.Update();
    }
    // Takes root coordinates. For a point inside the usual list, add its corner at (100, 50).
    void Send(std::uint32_t type, int x, int y) { root.HandleInputTree(InputEvent{type, 0, Point(x, y)}); }
    // A 200 x 84 list at (100, 50) with rows (0, 2, 180, 82) of 20 pixels:
    // four visible rows, and a bar in the 20 pixels at the right.
    CCtlReportList* List(int rows, bool bar = true, const char* name = "list")
    {
        auto* list = new CCtlReportList;
        list->SetName(name);
        // Row height and rows rectangle come before Create because the bar made there takes its
        // place from the rows: x 181 for a right edge of 180.
        list->SetRowHeight(20);
        list->SetRowsRect(RECT{0, 2, 180, 82});
        const SLayoutNode element = bar ? Node("ReportList", {}, {BarElement()}) : Node("ReportList");
        const RECT rect{100, 50, 300, 134};
        EXPECT_TRUE(list->Create(nullptr, &rect, &root, &element));
        for (int i = 0; i < rows; ++i)
            list->AddItem(("row " + std::to_string(i)).c_str());
        // Adding or deleting rows does not by itself give the bar a new range, so this call must
        // follow the last AddItem. It is also made for lists without a bar.
        list->UpdateScrollRange();
        // Registered last, so nothing that happens during setup reaches the log.
        log.Watch(*list);
        return list;
    }

    // Must start at the same value as the fake clock, or the first Frame would jump by more than
    // the requested milliseconds.
    std::uint32_t now = 1000;
    testing_support::FakeClock clock{1000};
    CFrameTimer frame;
    CTextureMgrD3D textures{nullptr};
    CUIPicMgr pictures;
    CQelUIMgr ui;
    CUIFolderScope folder{"rl\\"};
    CCtlStatic root;
    Log log;
};

} // namespace

TEST_F(CtlReportListTest, RowsAndCellsAreFoundByPosition)
{
    CCtlReportList* list = List(0, false);
    // A null text adds no row and gives -1, so the next item still gets index 0.
    EXPECT_EQ(list->AddItem(nullptr), -1);
    EXPECT_EQ(list->AddItem("a"), 0);
    EXPECT_EQ(list->AddItem("b"), 1);
    EXPECT_EQ(list->AddItem("c"), 2);
    // An index past the end appends: with three rows, 7 becomes 3.
    EXPECT_EQ(list->InsertItem(7, "end"), 3);
    EXPECT_EQ(list->InsertItem(1, "ABC"), 1);
    EXPECT_EQ(list->InsertItem(0, nullptr), -1);
    EXPECT_EQ(list->GetRowCount(), 5);
    // The search is case-sensitive. The order is now a, ABC, b, c, end.
    EXPECT_EQ(list->FindItem("abc"), -1);
    EXPECT_EQ(list->FindItem("ABC"), 1);
    EXPECT_EQ(list->FindItem("end"), 4);
    EXPECT_TRUE(list->DeleteItem(1));
    // After "ABC" is gone four rows remain, so 4 is one past the last.
    EXPECT_FALSE(list->DeleteItem(4));
    EXPECT_FALSE(list->DeleteItem(-1));
    std::string text = "x";
    EXPECT_TRUE(list->GetCellText(2, 0, text));
    EXPECT_EQ(text, "c");
    // Without AllocColumns a row has a single cell, so column 1 does not exist.
    EXPECT_FALSE(list->GetCellText(2, 1, text));
    EXPECT_FALSE(list->GetCellText(9, 0, text));
    EXPECT_TRUE(list->SetItemData(3, 77));
    EXPECT_FALSE(list->SetItemData(4, 1));
    std::uint32_t data = 0;
    EXPECT_TRUE(list->GetItemData(3, data));
    EXPECT_EQ(data, 77u);

    // Two columns: the second cell never got a text.
    CCtlReportList* wide = List(0, false, "wide");
    ASSERT_TRUE(wide->AllocColumns(2));
    // Columns can be allocated once; a second call is refused, whatever the count.
    EXPECT_FALSE(wide->AllocColumns(3));
    wide->AddItem("first");
    // A row gets one cell per column when it is added. A cell that exists but has no text succeeds
    // with an empty string, unlike a missing cell, which returns false.
    EXPECT_TRUE(wide->GetCellText(0, 1, text));
    EXPECT_EQ(text, "");
    wide->SetItemText(0, 1, "second", 0, 0);
    // With zeros as its last two arguments the cell ends up opaque black, the same colour a column
    // has by default.
    EXPECT_EQ(wide->FindRow(0)->cells[1].colour, 0xFF000000u);
    wide->SetItemText(0, 2, "nowhere", 0, 0); // past the row's cells
    EXPECT_EQ(wide->FindRow(0)->cells.size(), 2u);
    // SetItemText needs allocated columns and throws without them, even for cell 0, which
    // GetCellText can read.
    EXPECT_THROW(list->SetItemText(0, 0, "x", 0, 0), CQelException);
    try {
        // Only the message is checked here. If nothing were thrown this block would pass silently,
        // so the EXPECT_THROW above is needed too.
        list->SetItemText(0, 0, "x", 0, 0);
    } catch (const CQelException& e) {
        EXPECT_STREQ(e.GetText(), "m_pcolumn==Null");
    }
}

TEST_F(CtlReportListTest, AColumnWidthIsSetOnceAndOnlyOnAColumnThatExists)
{
    CCtlReportList* list = List(0, false);
    ASSERT_TRUE(list->AllocColumns(2));
    // A width can be set while it still has its initial 0. After that the first value stays, so 60
    // is refused and 50 is kept.
    EXPECT_TRUE(list->SetColumnWidth(1, 50));
    EXPECT_FALSE(list->SetColumnWidth(1, 60));
    EXPECT_FALSE(list->SetColumnWidth(2, 60));
    // The index is checked as unsigned, so a converted -1 is just another column past the end.
    EXPECT_FALSE(list->SetColumnWidth(0xFFFFFFFF, 60));
    EXPECT_EQ(list->GetColumns()[1].width, 50u);
}

TEST_F(CtlReportListTest, TheTopIndexKeepsAFullPageAndMovesTheBar)
{
    // The highest top index is the row count less the four visible rows, and never below 0: with
    // 10 rows, 8 and 20 both end at 6; with 2 rows every index ends at 0.
    struct Case {
        int rows, index, top;
    } const cases[] = {{10, 8, 6}, {10, 3, 3}, {10, 20, 6}, {10, 0, 0}, {10, 6, 6}, {2, 0, 0}, {2, 1, 0}, {2, 5, 0}};
    for (const Case& c : cases) {
        root.DeleteChildren();
        CCtlReportList* list = List(c.rows);
        list->SetTopIndex(c.index);
        EXPECT_EQ(list->GetTopIndex(), c.top) << c.rows << " " << c.index;
        EXPECT_EQ(list->GetScrollBar()->GetPos(), c.top) << c.rows << " " << c.index;
        // The bar is marked even when the top index stays at 0, so its report is still due at the
        // next update.
        EXPECT_TRUE(list->GetScrollBar()->IsDirty());
    }
    // The bar's report comes back as the top index and the scrolled list.
    root.DeleteChildren();
    CCtlReportList* list = List(10);
    log.seen.clear();
    list->SetTopIndex(5);
    Frame();
    EXPECT_EQ(log.seen, std::vector<std::string>{"list scrolled 5"});
    // The page is the number of whole rows in view: 80 pixels / 20 = 4.
    EXPECT_EQ(list->GetScrollBar()->m_page, 4);
}

TEST_F(CtlReportListTest, SelectingTogglesWithMultiSelectAndAlwaysScrolls)
{
    CCtlReportList* list = List(10);
    list->SelectItem(2);
    list->SelectItem(3);
    EXPECT_EQ(list->GetSelectedCount(), 1);
    EXPECT_EQ(list->GetSelectedIndex(), 3);
    // Switching to multi-select keeps the selected row 3. From here each call toggles its row: 5
    // on, 7 on, 5 off, which leaves 3 and 7.
    list->SetMultiSelect(true);
    list->SelectItem(5);
    list->SelectItem(7);
    list->SelectItem(5);
    EXPECT_EQ(list->GetSelectedCount(), 2);
    // The search starts after the given index and writes back the row it finds, so -1 starts at
    // row 0 and the result feeds the next call.
    std::int32_t at = -1;
    ASSERT_TRUE(list->GetNextSelected(at));
    EXPECT_EQ(at, 3);
    ASSERT_TRUE(list->GetNextSelected(at));
    EXPECT_EQ(at, 7);
    EXPECT_FALSE(list->GetNextSelected(at));
    // Row 40 does not exist, so the selection stays as it was, but the list still scrolls, to the
    // last full page at 10 - 4 = 6.
    list->SelectItem(40);
    EXPECT_EQ(list->GetSelectedCount(), 2);
    EXPECT_EQ(list->GetTopIndex(), 6);
    list->ClearSelection();
    EXPECT_EQ(list->GetSelectedIndex(), -1);
    // Selecting from code does not fire the select list; only mouse input does. No frame has run,
    // so no scroll report is here either.
    EXPECT_TRUE(log.seen.empty());
}

TEST_F(CtlReportListTest, TheRowUnderAPointLeavesOutTheBottomEdge)
{
    CCtlReportList* list = List(10);
    list->SetTopIndex(3);
    // Points are in the list's own coordinates and the row is top + (y - 2) / 20: y 21 gives 3 +
    // 0, y 22 gives 3 + 1, y 81 gives 3 + 3. The right edge, x 180, still belongs to the rows,
    // while 181 does not.
    struct Case {
        int x, y, row;
    } const cases[] = {
        {0, 2, 3},    {180, 2, 3},  {90, 21, 3}, {90, 22, 4}, {90, 81, 6},
        {90, 82, -1}, {90, 1, -1},  {-1, 10, -1}, {181, 10, -1},
        {90, 0x10000 + 22, 4}, // the point is 16-bit
    };
    for (const Case& c : cases)
        EXPECT_EQ(list->RowAt(c.x, c.y), c.row) << c.x << "," << c.y;
}

TEST_F(CtlReportListTest, MouseInputSelectsRowsAndFiresEachListOnce)
{
    struct Step {
        std::uint32_t type;
        int x, y; // in the list
    };
    // With three rows from y 2, a y of 25 falls in row 1, 45 in row 2, and 70 in slot 3, which has
    // no row. Hover-select moves the selection without firing the select list.
    struct Case {
        const char* what;
        bool hoverSelect;
        std::vector<Step> steps;
        std::vector<std::string> log;
        int selected;
    } const cases[] = {
        {"left press", false, {{kLeftPress, 10, 25}, {kLeftRelease, 10, 25}}, {"list select 1"}, 1},
        {"right press: right-click first", false, {{kRightPress, 10, 45}}, {"list right 2", "list select 2"}, 2},
        {"double click", false, {{kDoubleClick, 10, 45}}, {"list double 2"}, 2},
        {"below the last row", false, {{kLeftPress, 10, 70}}, {}, -1},
        {"outside the rows", false, {{kLeftPress, 190, 25}}, {}, -1},
        {"moving without hover-select", false, {{kMove, 10, 5}, {kMove, 10, 25}}, {}, -1},
        {"moving with hover-select", true, {{kMove, 10, 5}, {kMove, 10, 25}, {kMove, 10, 45}}, {}, 2},
    };
    for (const Case& c : cases) {
        root.DeleteChildren();
        // Focus and capture outlive the deleted list, so each case clears them before it builds
        // the next one.
        SetFocusInput(nullptr);
        CCtlInput::SetCapture(false);
        CCtlReportList* list = List(3);
        list->SetHoverSelect(c.hoverSelect);
        log.seen.clear();
        for (const Step& s : c.steps)
            Send(s.type, 100 + s.x, 50 + s.y);
        EXPECT_EQ(log.seen, c.log) << c.what;
        EXPECT_EQ(list->GetSelectedIndex(), c.selected) << c.what;
        EXPECT_EQ(list->GetSelectedCount(), c.selected < 0 ? 0 : 1) << c.what;
    }
    // Taken inside the rows, row or not; not taken outside.
    root.DeleteChildren();
    CCtlReportList* list = List(1);
    // Point (110, 120) is y 70 in the list, below its only row but inside the rows rectangle.
    // Point (295, 60) is x 195, right of it.
    EXPECT_TRUE(list->HandleInput(InputEvent{kLeftPress, 0, Point(110, 120)}));
    EXPECT_FALSE(list->HandleInput(InputEvent{kLeftPress, 0, Point(295, 60)}));
}

TEST_F(CtlReportListTest, TheWheelOverTheListScrollsThroughItsBar)
{
    CCtlReportList* list = List(10);
    list->GetScrollBar()->EnableWheel(true);
    log.seen.clear();
    Send(kMove, 150, 60);
    // The delta of -240 is two notches of 120, and a negative delta moves towards later rows, so
    // the top index goes from 0 to 2.
    root.HandleInputTree(InputEvent{kWheel, 0, std::uint32_t(-240)});
    Frame();
    EXPECT_EQ(list->GetTopIndex(), 2);
    EXPECT_EQ(log.seen, std::vector<std::string>{"list scrolled 2"});
    // Deleting rows leaves the bar alone until the range is updated.
    for (int i = 0; i < 8; ++i)
        list->DeleteItem(0);
    EXPECT_EQ(list->GetScrollBar()->GetPos(), 2);
    // Two rows fit on one page, so the range shrinks to nothing and the position is clamped to 0.
    // The clamp does not mark the bar, so no scroll report follows.
    list->UpdateScrollRange();
    EXPECT_EQ(list->GetScrollBar()->GetPos(), 0);
    EXPECT_FALSE(list->GetScrollBar()->IsDirty());
}

TEST_F(CtlReportListTest, ASecondScrollBarElementFailsTheCreation)
{
    // Created without a parent, so the test owns the list itself.
    auto list = std::make_unique<CCtlReportList>();
    list->SetRowsRect(RECT{0, 2, 180, 82});
    const SLayoutNode element = Node("ReportList", {}, {BarElement(), BarElement()});
    const RECT rect{0, 0, 200, 84};
    // Creation stops at the second element, but the bar from the first one stays, as the checks
    // below rely on.
    EXPECT_FALSE(list->Create(nullptr, &rect, nullptr, &element));
    ASSERT_NE(list->GetScrollBar(), nullptr);
    EXPECT_TRUE(list->CreateScrollBar(nullptr));
    // The bar sits right of the rows.
    EXPECT_EQ(list->GetScrollBar()->m_x, 181);
    // m_rect is in the bar's own coordinates, so right and bottom are its size. The height is that
    // of the rows, 82 - 2 = 80.
    EXPECT_EQ(list->GetScrollBar()->m_rect.right, 20);
    EXPECT_EQ(list->GetScrollBar()->m_rect.bottom, 80);
}

TEST_F(CtlReportListTest, TheColumnsElementDefinesColumnsOrFailsWithItsMessage)
{
    const auto column = [](std::vector<std::pair<std::string, std::string>> a) { return Node("Column", std::move(a)); };
    // The count must be a number that the children can match, and 3 for one child fails. A bad
    // width, font height or flag is an error too, but an unreadable colour such as "zz" is not:
    // that column keeps the default black.
    struct Case {
        SLayoutNode element;
        const char* error; // null: defined
    } const cases[] = {
        {Node("Columns", {}, {column({{"width", "10"}})}), "xml error at count must be specified"},
        {Node("Columns", {{"count", "x"}}, {column({{"width", "10"}})}), "xml error at count=\"x\""},
        {Node("Columns", {{"count", "3"}}, {column({{"width", "10"}})}), "xml error at count=\"3\""},
        {Node("Columns", {{"count", "1"}}, {column({})}), "xml error at width must be specified"},
        {Node("Columns", {{"count", "1"}}, {column({{"width", "-4"}})}), "xml error at width=\"-4\""},
        {Node("Columns", {{"count", "1"}}, {column({{"width", "4"}, {"fontheight", "big"}})}),
         "xml error at fontheight=\"big\""},
        {Node("Columns", {{"count", "1"}}, {column({{"width", "4"}, {"bold", "yes"}})}), "xml error at bold=\"yes\""},
        {Node("Columns", {{"count", "1"}}, {column({{"width", "4"}, {"italic", "2x"}})}),
         "xml error at italic=\"2x\""},
        {Node("Columns", {{"count", "2"}},
              {column({{"width", "40"}, {"color", "FFFF0000"}, {"bold", "TRUE"}}),
               column({{"width", "60"}, {"color", "zz"}, {"fontheight", "14"}})}),
         nullptr},
    };
    for (const Case& c : cases) {
        CCtlReportList list;
        try {
            list.DefineColumn(c.element);
            // Reached only when nothing was thrown, so it fails for a case that expected an error.
            EXPECT_EQ(c.error, nullptr);
        } catch (const CQelException& e) {
            ASSERT_NE(c.error, nullptr) << e.GetText();
            EXPECT_STREQ(e.GetText(), c.error);
            continue;
        }
        ASSERT_EQ(list.GetColumns().size(), 2u);
        EXPECT_EQ(list.GetColumns()[0].width, 40u);
        EXPECT_EQ(list.GetColumns()[0].colour, 0xFFFF0000u);
        EXPECT_EQ(list.GetColumns()[1].colour, 0xFF000000u);
        EXPECT_EQ(list.GetColumns()[1].width, 60u);
    }
    // At the first child that is no "Column" the rest keep their defaults.
    CCtlReportList list;
    // Reading stops at "Other", so the width 5 behind it is never used. The count of 2 still fixes
    // how many columns exist.
    list.DefineColumn(Node("Columns", {{"count", "2"}}, {Node("Other"), column({{"width", "5"}})}));
    EXPECT_EQ(list.GetColumns()[1].width, 0u);
}

TEST_F(CtlReportListTest, AFrameDrawsOnlyTheVisibleRowsWithTheSelectionAndCutPictures)
{
    // Must exist before Render so that the draws are recorded.
    Recording2D recorder;
    CCtlReportList* list = List(0, false);
    ASSERT_TRUE(list->AllocColumns(2));
    for (int i = 0; i < 10000; ++i)
        list->AddItem(("row " + std::to_string(i)).c_str());
    list->SetColumnWidth(0, 100);
    list->SetColumnWidth(1, 40);
    list->SelectItem(5001);
    // Comes after SelectItem, which scrolls by itself. In the other order the selection would
    // decide the top row.
    list->SetTopIndex(5000);
    const TextureHandle small = pictures.GetPic("rl\\small.an"), big = pictures.GetPic("rl\\big.an");
    ASSERT_NE(small, 0u);
    list->SetCellPicture(5002, 1, small);
    list->SetCellPicture(5003, 1, big);
    list->m_picAlignH = CCtlReportList::kPicCentreX;
    list->m_picAlignV = CCtlReportList::kPicBottom;
    root.Render(nullptr);
    std::vector<std::string> texts;
    std::vector<SRect2D> fills, sprites;
    // Sorts the draws by kind. Anything that is neither text nor a primitive counts as a picture.
    for (const RecordedDraw& d : recorder.draws) {
        if (d.kind == RecordedDraw::kText)
            texts.push_back(d.text);
        else if (d.kind == RecordedDraw::kPrimitive)
            fills.push_back(d.rect);
        else
            sprites.push_back(d.rect);
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"row 5000", "row 5001", "row 5002", "row 5003"}));
    ASSERT_EQ(fills.size(), 1u);
    // Recorded positions are relative to the list, not to its corner at (100, 50). Row 5001 is the
    // second in view, so its fill runs from 2 + 20 = 22 to 42.
    EXPECT_FLOAT_EQ(fills[0].y0, 22);
    EXPECT_FLOAT_EQ(fills[0].y1, 42);
    ASSERT_EQ(sprites.size(), 2u);
    // 10 x 6 centred in a 40 x 20 cell at (100, 42), on its bottom.
    EXPECT_FLOAT_EQ(sprites[0].x0, 115 - 0.5f);
    // The row ends at 62, less the picture's 6 pixels gives 56. The x above is 100 + (40 - 10) / 2
    // = 115. Both are drawn half a pixel lower.
    EXPECT_FLOAT_EQ(sprites[0].y0, 56 - 0.5f);
    EXPECT_FLOAT_EQ(sprites[0].x1 - sprites[0].x0, 10);
    // 80 x 50 shows its top-left 40 x 20.
    EXPECT_FLOAT_EQ(sprites[1].x1 - sprites[1].x0, 40);
    EXPECT_FLOAT_EQ(sprites[1].y1 - sprites[1].y0, 20);
}

TEST(CtlReportListTextTest, ACellsTextIsCutAtItsColumnOnACharactersBoundary)
{
    CFontMgr fonts;
    fonts.SetFactory(new CFontFactoryD3DWin);
    fonts.InitDefaultFont();
    ASSERT_NE(fonts.GetFontObject(0), nullptr) << "no CJK font installed";
    const std::uint32_t font = fonts.GetFont("SimSun", 0, 12, 0, false);
    // Measures with the same font layout the controls use, so the column widths below follow the
    // installed font instead of fixed pixel numbers.
    const auto width = [&](const std::string& text) {
        SFontSize size;
        fonts.LayoutTextByHandle(font, text.c_str(), -1, DT_SINGLELINE, size);
        return size.width;
    };
    // In GBK each of these characters takes two bytes, and the lengths compared below count bytes.
    const std::string wide = gbk::FromUtf8("莉莉的求婚的宣言"), two = gbk::FromUtf8("莉莉");
    const std::string mixed = "ab" + gbk::FromUtf8("莉莉");
    Recording2D recorder;
    CCtlStatic root;
    auto* list = new CCtlReportList;
    list->SetRowHeight(20);
    const RECT rect{0, 0, 400, 100};
    const SLayoutNode element = Node("ReportList");
    ASSERT_TRUE(list->Create(nullptr, &rect, &root, &element));
    list->SetRowsRect(RECT{0, 0, 400, 100});
    ASSERT_TRUE(list->AllocColumns(2));
    // The first column fits two characters and a little more; the second
    // takes what fits.
    list->SetColumnWidth(0, width(two) + width(two) / 4);
    // Wide enough for each of the texts, so this column shows the uncut case beside the cut one.
    list->SetColumnWidth(1, 400);
    for (const std::string& text : {wide, two, mixed}) {
        const std::int32_t row = list->AddItem(text.c_str());
        list->SetCellText(row, 1, text.c_str(), font, 0xFFFFFFFF);
    }
    root.Render(nullptr);
    std::vector<std::pair<std::string, std::int32_t>> drawn;
    for (const RecordedDraw& d : recorder.draws)
        if (d.kind == RecordedDraw::kText)
            drawn.emplace_back(d.text, d.length);
    // A text wider than its column is drawn up to the last whole
    // character that fits; one that fits is drawn whole. Two CJK characters
    // and a little more hold "ab" and one of them.
    const std::vector<std::pair<std::string, std::int32_t>> expected = {
        {wide, 4}, {wide, -1}, {two, -1}, {two, -1}, {mixed, 4}, {mixed, -1}};
    // Draws come row by row, first column first. The first column is about two and a half
    // characters wide, so the long text stops at two characters, 4 bytes, and the mixed one at
    // "ab" plus one character, also 4.
    EXPECT_EQ(drawn, expected);
}
