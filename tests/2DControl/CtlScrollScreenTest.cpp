// Scroll bars, sliders, lists, the chat list, the combo box and the line
// graph drawn on a real device at rest, scrolled and with a selection,
// compared with their references.
#include "2DControl/CtlButton.h"
#include "2DControl/CtlComboBox.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/CtlTab.h"
#include "2DControl/QelUIMgr.h"
#include "2DControl/CtlScrollBar.h"
#include "2DControl/CtlTextList.h"
#include "tests/2DControl/ControlScreenFixture.h"
#include "tests/2DControl/LayoutNodeSupport.h"

#include <gtest/gtest.h>

namespace {

// These tests build controls under root from small framed pictures, drive them with setters or
// input events, run Frame so the controls update, and compare the drawn area with a stored
// picture. The constructor hands the picture folders to the base class. Names given to Create and
// to the layout nodes are bare, such as up.an, while GetPic takes the folder as well, as in
// sb\cell.an. State that shapes the layout, such as ranges, row heights and rows rectangles, goes
// in before Create; positions, texts and selections follow it.
class CtlScrollScreenTest : public ControlScreenTest {
protected:
    CtlScrollScreenTest()
        : ControlScreenTest(std::vector<PictureFolder>{{"sb", SbPictures()},
                                                       {"expressions", ExpressionFaces()},
                                                       {"myhousedlg", HousePictures()}})
    {
    }
    // The sizes are tied to the rectangles used in the tests: bar.an is 16 x 122 like the
    // rectangle in Vertical, list.an is 200 x 124 like each list, and tab.an is 40 x 18 like each
    // tab button. Changing a size here means changing the matching rectangle and the reference
    // picture.
    static std::vector<TestPicture> SbPictures()
    {
        return {{"sb\\bar.an", {Framed(16, 122, 0xFF304050, 0xFF8090A0)}},
                {"sb\\hbar.an", {Framed(122, 16, 0xFF304050, 0xFF8090A0)}},
                {"sb\\up.an", {Framed(16, 12, 0xFF6080A0, 0xFFE0E0E0)}},
                {"sb\\down.an", {Framed(16, 12, 0xFF6080A0, 0xFFE0E0E0)}},
                {"sb\\left.an", {Framed(12, 16, 0xFF6080A0, 0xFFE0E0E0)}},
                {"sb\\right.an", {Framed(12, 16, 0xFF6080A0, 0xFFE0E0E0)}},
                {"sb\\handle.an", {Framed(16, 20, 0xFFD0A040, 0xFFFFFFFF)}},
                {"sb\\hhandle.an", {Framed(20, 16, 0xFFD0A040, 0xFFFFFFFF)}},
                {"sb\\slider.an", {Framed(120, 8, 0xFF506070, 0xFFA0B0C0)}},
                {"sb\\knob.an", {Framed(10, 16, 0xFF40C060, 0xFFFFFFFF)}},
                {"sb\\list.an", {Framed(200, 124, 0xFF283848, 0xFF8090A0)}},
                {"sb\\cell.an", {Framed(12, 12, 0xFFE04040, 0xFFFFFFFF)}},
                {"sb\\big.an", {Framed(40, 40, 0xFF40E0E0, 0xFFFFFFFF)}},
                {"sb\\highlight.an", {Framed(180, 20, 0xFF705030, 0xFFFFC080)}},
                {"sb\\box.an", {Framed(120, 20, 0xFF506070, 0xFFA0B0C0)}},
                {"sb\\drop.an", {Framed(120, 100, 0xFF304050, 0xFF8090A0)}},
                {"sb\\marker.an", {Framed(10, 10, 0xFF40C0FF, 0xFFFFFFFF)}},
                {"sb\\row.an", {Framed(104, 20, 0xFF705030, 0xFFFFC080)}},
                {"sb\\tab.an", {Framed(40, 18, 0xFF405060, 0xFFA0B0C0)}},
                {"sb\\tabon.an", {Framed(40, 18, 0xFFC08030, 0xFFFFFFFF)}},
                {"sb\\page.an", {Framed(200, 60, 0xFF506070, 0xFFA0B0C0)}}};
    }
    static std::vector<TestPicture> HousePictures()
    {
        return {{"myhousedlg\\housecomputerdlg56.an", {Framed(10, 10, 0xFF40C0FF, 0xFFFFFFFF)}},
                {"myhousedlg\\housecomputerdlg57.an", {Framed(10, 10, 0xFFFF4040, 0xFFFFFFFF)}}};
    }
    // Create attaches the bar to root, so callers keep the returned pointer for access and do not
    // delete it.
    CCtlScrollBarV* Vertical(int x, int y, std::int32_t maximum, std::int32_t position)
    {
        auto* bar = new CCtlScrollBarV;
        bar->SetRange(0, maximum);
        const SLayoutNode element = Node("ScrollBarV", {}, {Node("ButtonUL", {{"bgnormal", "up.an"}}),
                                                            Node("ButtonDR", {{"bgnormal", "down.an"}}),
                                                            Node("Handle", {{"background", "handle.an"}})});
        const RECT rect{x, y, x + 16, y + 122};
        // The function returns a value, so it cannot use ASSERT_TRUE, which returns without one. A
        // failed creation is reported and the code still goes on to SetPos.
        EXPECT_TRUE(bar->Create("bar.an", &rect, &root, &element));
        // The position comes after the range, because it is meant to lie within 0 to maximum.
        bar->SetPos(position);
        return bar;
    }
};

} // namespace

TEST_F(CtlScrollScreenTest, ScrollBarsAndSliderAtRestAndScrolled)
{
    // The three bars put the handle at the start, at the end and at 4 of 10. They are 16 wide and
    // 26 apart, which leaves 10 pixels between them.
    Vertical(10, 10, 10, 0);
    Vertical(36, 10, 10, 10);
    Vertical(62, 10, 10, 4);
    auto* across = new CCtlScrollBarH;
    across->SetRange(0, 100);
    const SLayoutNode element = Node("ScrollBarH", {}, {Node("ButtonUL", {{"bgnormal", "left.an"}}),
                                                        Node("ButtonDR", {{"bgnormal", "right.an"}}),
                                                        Node("Handle", {{"background", "hhandle.an"}})});
    const RECT rect{90, 10, 212, 26};
    ASSERT_TRUE(across->Create("hbar.an", &rect, &root, &element));
    across->SetPos(75);
    // A slider on a grid of 25: 60 snaps to 50.
    auto* slider = new CCtlSlider;
    slider->SetRange(0, 100);
    // The page size acts as the slider's grid. 60 lies between 50 and 75 and is nearer to 50, so
    // rounding down and rounding to the nearest both give 50.
    slider->m_page = 25;
    const SLayoutNode knob = Node("Slider", {}, {Node("Handle", {{"background", "knob.an"}})});
    const RECT along{90, 40, 210, 48};
    ASSERT_TRUE(slider->Create("slider.an", &along, &root, &knob));
    slider->SetPos(60);
    // A control has no background picture until its first update, so a frame has to run before
    // anything is drawn.
    Frame(1);
    EXPECT_EQ(slider->GetPos(), 50);
    EXPECT_TRUE(render_test::MatchesReference(Draw(220, 140), "ctl_scrollbars.png", 8));
}

TEST_F(CtlScrollScreenTest, ReportListsAtRestScrolledAndWithASelection)
{
    // Both lists are created from this one node. The column widths, 120 + 60, add up to the 180
    // pixels of the rows rectangle, which leaves 18 pixels at the right of the 200-pixel list for
    // the 16-pixel scroll bar.
    const SLayoutNode element =
        Node("ReportList", {},
             {Node("ScrollBar", {}, {Node("ButtonUL", {{"bgnormal", "up.an"}}), Node("ButtonDR", {{"bgnormal", "down.an"}}),
                                     Node("Handle", {{"background", "handle.an"}})}),
              Node("Columns", {{"count", "2"}},
                   {Node("Column", {{"width", "120"}, {"color", "FFFFFFFF"}, {"fontheight", "12"}}),
                    Node("Column", {{"width", "60"}, {"color", "FFFFE040"}, {"fontheight", "12"}})})});
    // One handle is fetched here and shared by the cells of both lists: rows 0, 3, 6 and so on up
    // to 198.
    const TextureHandle cell = pictures->GetPic("sb\\cell.an");
    CCtlReportList* lists[2];
    for (int i = 0; i < 2; ++i) {
        auto* list = lists[i] = new CCtlReportList;
        // Six rows of 20 pixels fill the 120-pixel height of the rows rectangle exactly, so no row
        // is cut at the bottom when the view starts on a row.
        list->SetRowHeight(20);
        list->SetRowsRect(RECT{2, 2, 182, 122});
        list->SetTextFormat(0);
        // Just the second list gets this picture. At 180 x 20 it covers one row exactly, so the
        // reference shows the lists with and without it.
        if (i == 1)
            list->SetHoverPicture("highlight.an");
        const RECT rect{10 + i * 210, 10, 210 + i * 210, 134};
        ASSERT_TRUE(list->Create("list.an", &rect, &root, &element));
        for (int r = 0; r < 200; ++r) {
            list->AddItemAndRefresh(("Player " + std::to_string(r)).c_str());
            // Rows are appended in order, so r is the index of the row just added. The second
            // column holds r * 7: row 12 shows 84.
            list->SetItemText(r, 1, std::to_string(r * 7).c_str(), fonts->GetDefaultFont(), 0);
            if (r % 3 == 0)
                list->SetCellPicture(r, 1, cell);
        }
        // A 12-pixel picture centred in a 20-pixel row leaves 4 pixels above and below it.
        list->m_picAlignH = CCtlReportList::kPicRight;
        list->m_picAlignV = CCtlReportList::kPicCentreY;
    }
    // The top index is set after the selection, so it decides what is in view. The first list
    // shows rows 0 to 5 and the second rows 10 to 15, and in both the selected row is the third
    // one visible.
    lists[0]->SelectItem(2);
    lists[0]->SetTopIndex(0);
    lists[1]->SelectItem(12);
    lists[1]->SetTopIndex(10);
    Frame(1);
    // Here the index counts rows. With 200 rows and six in view, 10 is far from the end and must
    // come back unchanged.
    EXPECT_EQ(lists[1]->GetTopIndex(), 10);
    EXPECT_TRUE(render_test::MatchesReference(Draw(430, 144), "ctl_reportlists.png", 8));
}

TEST_F(CtlScrollScreenTest, ChatListsWithEmotesAndWrappedChineseAtTheEndAndScrolledBack)
{
    const SLayoutNode element =
        Node("TextList", {},
             {Node("ScrollBar", {}, {Node("ButtonUL", {{"bgnormal", "up.an"}}), Node("ButtonDR", {{"bgnormal", "down.an"}}),
                                     Node("Handle", {{"background", "handle.an"}})}),
              Node("Columns", {{"count", "1"}}, {Node("Column", {{"width", "176"}, {"color", "FFFFFFFF"}})})});
    // "中文聊天" repeated: a long line of Chinese without blanks.
    std::string chinese;
    // Six rounds of four double-byte characters give 24 characters in 48 bytes. With no blank to
    // break at, the line has to wrap between characters and must not split a pair of bytes.
    for (int i = 0; i < 6; ++i)
        chinese += "\xD6\xD0\xCE\xC4\xC1\xC4\xCC\xEC";
    CCtlTextList* lists[2];
    for (int i = 0; i < 2; ++i) {
        auto* list = lists[i] = new CCtlTextList;
        list->SetLineHeight(16);
        list->SetRowsRect(RECT{0, 2, 184, 120});
        const RECT rect{10 + i * 210, 10, 210 + i * 210, 134};
        ASSERT_TRUE(list->Create("list.an", &rect, &root, &element));
        // This has to precede AddText, which cuts the text into lines and creates the emote icons
        // as it adds them.
        list->SetExpressions(true);
        list->AddText("Welcome to the room, have fun /GO", list->GetFont());
        list->AddText(chinese.c_str(), list->GetFont());
        list->AddText("Who is ready /? Press start when you are", list->GetFont());
        for (int n = 0; n < 4; ++n)
            list->AddText(("Line number " + std::to_string(n)).c_str(), list->GetFont());
    }
    lists[1]->SelectItem(1);
    // The first frame lets both views settle at the newest line. Scrolling the second list back
    // after it, and running another frame, shows that the next update does not pull the view down
    // again.
    Frame(1);
    lists[1]->SetTopIndex(0);
    Frame(1);
    // For a text list this value is an offset in pixels. The untouched list must have moved off 0,
    // which also proves that the messages overflow the view.
    EXPECT_GT(lists[0]->GetTopIndex(), 0);
    EXPECT_EQ(lists[1]->GetTopIndex(), 0);
    EXPECT_TRUE(render_test::MatchesReference(Draw(430, 144), "ctl_textlists.png", 8));
}

TEST_F(CtlScrollScreenTest, AnOpenComboBoxTabsAndALineGraph)
{
    CQelUIMgr ui;
    auto* box = new CCtlComboBox;
    box->SetTextColour(0xFFFFFFFF);
    const SLayoutNode element =
        Node("ComboBox", {}, {Node("ListBox", {{"background", "drop.an"}, {"hoverpic", "row.an"}})});
    const RECT at{10, 120, 130, 140};
    ASSERT_TRUE(box->Create("box.an", &at, &root, &element));
    for (int i = 0; i < 8; ++i)
        box->AddItem(("Choice " + std::to_string(i)).c_str());
    box->SetText("Choice 0");

    auto* tab = new CCtlTab;
    // The controls below are registered under this name followed by Check or Window and an index,
    // as in pageCheck3 and pageWindow3. Keep the three names in step, since Select is given just
    // the index.
    tab->SetName("page");
    const RECT area{150, 10, 400, 100};
    ASSERT_TRUE(tab->Create(nullptr, &area, &root));
    for (int i = 0; i < 5; ++i) {
        auto* check = new CCtl3StateButton;
        check->SetTextColour(0xFFFFFFFF);
        const RECT r{i * 44, 0, i * 44 + 40, 18};
        ASSERT_TRUE(check->Create3State("tab.an", nullptr, "tabon.an", nullptr, nullptr, &r, nullptr, tab));
        check->SetText("Tab " + std::to_string(i));
        ui.RegisterControl("pageCheck" + std::to_string(i), check);
        auto* page = new CCtlLabel;
        page->SetTextColour(0xFFFFFFFF);
        // The five pages share one rectangle below the buttons, so the picture depends on which
        // page Select leaves showing.
        const RECT p{0, 24, 200, 84};
        ASSERT_TRUE(page->Create("page.an", &p, tab, -1));
        page->SetText("Page " + std::to_string(i));
        ui.RegisterControl("pageWindow" + std::to_string(i), page);
    }
    auto* graph = new CCtlLineGraph;
    const RECT g{150, 110, 420, 260};
    ASSERT_TRUE(graph->Create(&g, &root));
    const std::uint8_t values[] = {3, 5, 4, 6, 2, 7, 8};
    // The values are written straight into the graph's array with no bounds check, so it must hold
    // at least seven entries.
    std::copy(std::begin(values), std::end(values), graph->m_values);

    Frame(1);
    ASSERT_TRUE(tab->Select(3));
    // Open the box, let it unfold and move over the third choice.
    root.HandleInputTree(InputEvent{1, 0, Point(60, 130)});
    // Eight frames of 50 ms are more than the three steps the unfolding takes, so the list is
    // fully open before the pointer moves.
    for (int i = 0; i < 8; ++i)
        Frame(50);
    // The point is above the box, whose top edge is at 120, because the list opens upwards. A move
    // alone, without a press, is enough to select the row.
    root.HandleInputTree(InputEvent{7, 0, Point(60, 66)});
    Frame(1);
    EXPECT_EQ(box->GetListBox()->GetSelectedIndex(), 2);
    EXPECT_TRUE(render_test::MatchesReference(Draw(430, 270), "ctl_combo_tabs_graph.png", 8));
}

TEST_F(CtlScrollScreenTest, AComboBoxHalfWayThroughItsUnfold)
{
    auto* box = new CCtlComboBox;
    box->SetTextColour(0xFFFFFFFF);
    const SLayoutNode element = Node("ComboBox", {}, {Node("ListBox", {{"background", "drop.an"}})});
    const RECT at{10, 120, 130, 140};
    ASSERT_TRUE(box->Create("box.an", &at, &root, &element));
    for (int i = 0; i < 8; ++i)
        box->AddItem(("Choice " + std::to_string(i)).c_str());
    box->SetText("Choice 0");
    // This frame settles the closed box, so the frames after the press count the unfolding alone.
    Frame(1);
    root.HandleInputTree(InputEvent{1, 0, Point(60, 130)});
    Frame(1);  // shown, at its first step: folded flat
    Frame(50); // one step of three
    Frame(50);
    // The scale goes from 0 to 1/3 to 2/3 over the two 50 ms frames. The comparison allows a small
    // error because thirds are not exact in floating point.
    EXPECT_NEAR(box->GetListBox()->m_scaleY, 2.0f / 3, 1e-4);
    EXPECT_TRUE(render_test::MatchesReference(Draw(140, 150), "ctl_combo_unfolding.png", 8));
}
