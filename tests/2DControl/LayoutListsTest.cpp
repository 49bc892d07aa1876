// The layout elements of scroll bars, sliders, report and text lists and
// combo boxes, on small hand-written layouts: the control each builds with
// its parts, ranges and rows, or the exact layout error it raises.
#include "2DControl/CtlButton.h"
#include "2DControl/CtlComboBox.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/CtlScrollBar.h"
#include "2DControl/CtlTextList.h"
#include "2DControl/QelUIMgr.h"
#include "2DControl/UIFolder.h"
#include "2DControl/XMLInterfacePharse.h"
#include "System/ArcFile.h"
#include "System/FontMgr.h"
#include "System/QelException.h"
#include "System/Timer.h"
#include "System/UIPicMgr.h"
#include "platform/PathResolver.h"
#include "tests/2DControl/UITestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace {

// The parts shared by the vertical bar and the report list's bar: buttons 20 by 10 and a handle 20
// by 20. ButtonUL leaves out bghover, which is optional, whereas bgnormal is required. This is a
// plain character pointer, so the text before it is wrapped in std::string to make + join them.
const char* const kParts = "<ButtonUL bgnormal=\"up.an\"/><ButtonDR bgnormal=\"up.an\" bghover=\"up.an\"/>"
                           "<Handle background=\"handle.an\"/>";

// The tests are tables of layout bodies, each with the string Load must return and, for those that
// build something, a check on the control. The members are public because the checks are lambdas
// that take the fixture by reference: protected members could not be reached through that
// reference from the derived class a test body belongs to.
class LayoutListsTest : public TempDirTest {
public:
    void SetUp() override
    {
        TempDirTest::SetUp();
        platform::ClearPathCache();
        ClearArcFolder();
        frame.Update();
        // The expected coordinates below are worked out from these sizes, above all the button
        // height of 10, so changing a picture here changes the numbers in the checks.
        ASSERT_TRUE(WritePictureFolder("lay", {{"lay\\up.an", {Plain(20, 10, 0xFF808080)}},
                                               {"lay\\handle.an", {Plain(20, 20, 0xFFC0C0C0)}},
                                               {"lay\\bg.an", {Plain(120, 100, 0xFF204060)}}}));
        std::filesystem::create_directories("lay");
        pictures.LoadPics("lay\\");
        SetCurrentUIFolder("lay\\");
    }
    void TearDown() override
    {
        // The controls are deleted before the base cleans up, and the UI folder set for this test
        // is cleared so that it does not carry over.
        root.DeleteChildren();
        SetCurrentUIFolder("");
        TempDirTest::TearDown();
    }
    // Loaded: ""; not loaded: "failed"; a layout error: its text.
    std::string Load(const std::string& body)
    {
        // Removes the controls of the previous case, so names such as v and s can be used again
        // and pointers found earlier are no longer valid.
        root.DeleteChildren();
        testing_support::WriteFileBytes("lay/t.xml", "<Screen name=\"root\">" + body + "</Screen>");
        // Forgets resolved paths, since t.xml has just been replaced by another layout.
        platform::ClearPathCache();
        try {
            // A refusal without an exception carries no message here, so a table tells it from a
            // layout error by the word "failed".
            return reader.LoadScreen(&root, "lay\\t.xml") ? "" : "failed";
        } catch (const CQelException& e) {
            return e.GetText();
        }
    }
    template <typename T>
    T* Find(const char* name)
    {
        return dynamic_cast<T*>(ui.FindControl(name));
    }

    // Declared so that root, with the controls it holds, is destroyed before the reader and the
    // managers, which go in reverse order after it.
    testing_support::FakeClock clock{1000};
    CFrameTimer frame;
    CTextureMgrD3D textures{nullptr};
    CUIPicMgr pictures;
    CFontMgr fonts;
    CQelUIMgr ui;
    CXMLInterfacePharse reader;
    CCtlStatic root;
};

} // namespace

TEST_F(LayoutListsTest, ScrollBarsAndSlidersTakeTheirRangesPagesAndParts)
{
    struct Case {
        const char* what;
        std::string body;
        std::string result;
        // Rows that expect a failure pass nullptr, which makes an empty function that the loop
        // skips.
        std::function<void(LayoutListsTest&)> check;
    };
    const Case cases[] = {
        {"a vertical bar", std::string("<ScrollBarV name=\"v\" x=\"5\" y=\"6\" w=\"20\" h=\"122\" minrange=\"2\" "
                                       "maxrange=\"9\" pagesize=\"3\">") + kParts + "</ScrollBarV>",
         "",
         [](LayoutListsTest& t) {
             auto* bar = t.Find<CCtlScrollBarV>("v");
             ASSERT_NE(bar, nullptr);
             EXPECT_EQ(bar->m_x, 5);
             EXPECT_EQ(bar->GetMin(), 2);
             EXPECT_EQ(bar->GetMax(), 9);
             // The position starts at the bottom of the range, 2, not at 0.
             EXPECT_EQ(bar->GetPos(), 2);
             EXPECT_EQ(bar->m_page, 3);
             // The track begins one pixel past the upper button: 10 + 1 = 11.
             EXPECT_EQ(bar->GetTrack().top, 11);
             // The lower button ends at the bottom edge: 122 - 10 = 112.
             EXPECT_EQ(bar->GetDRButton()->m_y, 112);
             // Two buttons and the handle, with nothing else added to the bar.
             EXPECT_EQ(bar->GetChildCount(), 3u);
         }},
        {"no page size, no down button",
         "<ScrollBarV name=\"v\" x=\"0\" y=\"0\" w=\"20\" h=\"122\"><ButtonUL bgnormal=\"up.an\"/></ScrollBarV>", "",
         [](LayoutListsTest& t) {
             auto* bar = t.Find<CCtlScrollBarV>("v");
             ASSERT_NE(bar, nullptr);
             // Without pagesize the page is 1, but a negative one is kept as given, as the next
             // case shows.
             EXPECT_EQ(bar->m_page, 1);
             // With no ButtonDR element the button object still exists. Its place fits one of zero
             // size: half the width, 20 / 2 = 10, and the very bottom, 122 - 0 = 122.
             EXPECT_EQ(bar->GetDRButton()->m_x, 10);
             EXPECT_EQ(bar->GetDRButton()->m_y, 122);
             // The track still ends as if a button 10 high stood there: 122 - 10 - 1 = 111. A
             // missing lower button moves the button, not the track.
             EXPECT_EQ(bar->GetTrack().bottom, 111);
         }},
        {"a negative page stays", "<ScrollBarH name=\"h\" x=\"0\" y=\"0\" w=\"122\" h=\"20\" pagesize=\"-3\"/>", "",
         [](LayoutListsTest& t) { EXPECT_EQ(t.Find<CCtlScrollBarH>("h")->m_page, -3); }},
        {"a range that does not convert", "<ScrollBarV x=\"0\" y=\"0\" w=\"20\" h=\"90\" maxrange=\"ten\"/>",
         "xml error at maxrange=\"ten\"", nullptr},
        {"a button without its picture", "<ScrollBarH x=\"0\" y=\"0\" w=\"90\" h=\"20\"><ButtonDR bghover=\"up.an\"/></ScrollBarH>",
         "xml error: bgnormal must be specified", nullptr},
        {"a handle without its picture", "<ScrollBarV x=\"0\" y=\"0\" w=\"20\" h=\"90\"><Handle/></ScrollBarV>",
         "xml error: background must be specified", nullptr},
        {"a comment among the parts", "<ScrollBarV x=\"0\" y=\"0\" w=\"20\" h=\"90\"><!-- up --></ScrollBarV>", "failed",
         nullptr},
        {"a slider without maxrange keeps 0 to 0",
         "<Slider name=\"s\" x=\"0\" y=\"0\" w=\"100\" h=\"20\" minrange=\"5\" step=\"0\"><Knob background=\"handle.an\"/></Slider>",
         "",
         [](LayoutListsTest& t) {
             auto* slider = t.Find<CCtlSlider>("s");
             ASSERT_NE(slider, nullptr);
             // Without maxrange the minrange of 5 is ignored as well, so the range cannot end up
             // with its minimum above its maximum.
             EXPECT_EQ(slider->GetMin(), 0);
             EXPECT_EQ(slider->GetMax(), 0);
             // step="0" becomes 1, while a negative step is refused as a layout error in a later
             // case.
             EXPECT_EQ(slider->m_page, 1);
             // The handle takes the 20 of its picture although the element is called Knob, so a
             // slider does not insist on the name Handle.
             EXPECT_EQ(slider->GetHandle()->m_rect.right, 20);
         }},
        {"a slider's range and grid",
         "<Slider name=\"s\" x=\"0\" y=\"0\" w=\"100\" h=\"20\" maxrange=\"10\" step=\"3\"><Handle/></Slider>", "",
         [](LayoutListsTest& t) {
             auto* slider = t.Find<CCtlSlider>("s");
             EXPECT_EQ(slider->GetMax(), 10);
             // A slider's step is kept in m_page, the field that holds the page size of a scroll
             // bar. The bare Handle is accepted here, while a scroll bar refuses one without a
             // background.
             EXPECT_EQ(slider->m_page, 3);
         }},
        {"a negative slider step", "<Slider x=\"0\" y=\"0\" w=\"100\" h=\"20\" step=\"-3\"><Handle/></Slider>",
         "xml error at step=\"-3\"", nullptr},
        {"a slider without its handle", "<Slider x=\"0\" y=\"0\" w=\"100\" h=\"20\" maxrange=\"4\"/>",
         "xml error: Handle must be specified", nullptr},
    };
    for (const Case& c : cases) {
        // A mismatch does not stop the row: its check still runs, and an ASSERT inside a check
        // leaves only that lambda, so the later rows are tested too.
        EXPECT_EQ(Load(c.body), c.result) << c.what;
        if (c.check)
            c.check(*this);
    }
}

TEST_F(LayoutListsTest, ListsReadTheirRowsColumnsAndScrollBar)
{
    struct Case {
        const char* what;
        std::string body;
        std::string result;
        std::function<void(LayoutListsTest&)> check;
    };
    const Case cases[] = {
        {"a report list's defaults", "<ReportList name=\"r\" x=\"0\" y=\"0\" w=\"200\" h=\"84\"/>", "",
         [](LayoutListsTest& t) {
             auto* list = t.Find<CCtlReportList>("r");
             ASSERT_NE(list, nullptr);
             EXPECT_EQ(list->GetRowHeight(), 20u);
             // A strip of 20 is kept free at the right, 200 - 20 = 180, although this list has no
             // scroll bar.
             EXPECT_EQ(list->GetRowsRect().right, 180);
             // The rows stop 2 short of the list's height of 84, and 82 / 20 gives the 4 whole
             // rows expected next.
             EXPECT_EQ(list->GetRowsRect().bottom, 82);
             EXPECT_EQ(list->GetVisibleRows(), 4u);
             // A report list gets a bar only from a ScrollBar element, unlike the text list
             // further down.
             EXPECT_EQ(list->GetScrollBar(), nullptr);
             EXPECT_FALSE(list->IsHoverSelect());
         }},
        {"a report list with columns and a bar",
         std::string("<ReportList name=\"r\" x=\"0\" y=\"0\" w=\"200\" h=\"124\" height=\"30\" scrollwidth=\"16\" "
                     "hoverlight=\"true\" align=\"left\"><ScrollBar>") +
             kParts +
             "</ScrollBar><Columns count=\"2\"><Column width=\"100\" color=\"FFFF0000\"/><Column width=\"84\" "
             "bold=\"true\"/></Columns></ReportList>",
         "",
         [](LayoutListsTest& t) {
             auto* list = t.Find<CCtlReportList>("r");
             ASSERT_NE(list, nullptr);
             // The height counts without its last 2: (124 - 2) / 30 = 4 whole rows, the rest being
             // dropped.
             EXPECT_EQ(list->GetVisibleRows(), 4u);
             EXPECT_TRUE(list->IsHoverSelect());
             ASSERT_EQ(list->GetColumns().size(), 2u);
             EXPECT_EQ(list->GetColumns()[0].colour, 0xFFFF0000u);
             EXPECT_EQ(list->GetColumns()[1].width, 84u);
             ASSERT_NE(list->GetScrollBar(), nullptr);
             // The page is the number of visible rows, so it follows from the list's height and
             // row height rather than from a pagesize.
             EXPECT_EQ(list->GetScrollBar()->m_page, 4);
             // The bar stands one pixel past the rows: 200 - 16 + 1 = 185, with the 16 taken from
             // scrollwidth.
             EXPECT_EQ(list->GetScrollBar()->m_x, 185);
             // The parts are the bar's, not registered controls of the layout.
             EXPECT_EQ(t.ui.FindControl("Column"), nullptr);
         }},
        {"a column without a width", "<ReportList x=\"0\" y=\"0\" w=\"200\" h=\"84\"><Columns count=\"1\"><Column/></Columns></ReportList>",
         "xml error at width must be specified", nullptr},
        {"columns without a count", "<ReportList x=\"0\" y=\"0\" w=\"200\" h=\"84\"><Columns/></ReportList>",
         "xml error at count must be specified", nullptr},
        {"a row height that does not convert", "<ReportList x=\"0\" y=\"0\" w=\"200\" h=\"84\" height=\"-2\"/>",
         "xml error at height=\"-2\"", nullptr},
        {"two scroll bars", "<ReportList x=\"0\" y=\"0\" w=\"200\" h=\"84\"><ScrollBar/><ScrollBar/></ReportList>",
         "failed", nullptr},
        {"a text list", "<TextList name=\"t\" x=\"0\" y=\"0\" w=\"200\" h=\"100\" height=\"18\"><Columns count=\"1\">"
                        "<Column width=\"170\"/></Columns></TextList>",
         "",
         [](LayoutListsTest& t) {
             auto* list = t.Find<CCtlTextList>("t");
             ASSERT_NE(list, nullptr);
             EXPECT_EQ(list->GetLineHeight(), 18u);
             // The text list counts its full height of 100, without the 2 that a report list
             // leaves off.
             EXPECT_EQ(list->GetVisibleHeight(), 100u);
             // The layout has no ScrollBar element, yet the bar is there: a text list makes its
             // own.
             ASSERT_NE(list->GetScrollBar(), nullptr);
             // The step is 16 although the lines are 18 high, so it does not follow the height
             // attribute.
             EXPECT_EQ(list->GetScrollBar()->m_step, 16);
         }},
        {"a text list without a width", "<TextList x=\"0\" y=\"0\" w=\"200\" h=\"100\"/>",
         "xml error: Columns with a width must be specified", nullptr},
    };
    for (const Case& c : cases) {
        // Rows such as the two scroll bars expect "failed", a refusal without a message; the
        // others that must not load name the exact error.
        EXPECT_EQ(Load(c.body), c.result) << c.what;
        if (c.check)
            c.check(*this);
    }
}

TEST_F(LayoutListsTest, AComboBoxNeedsItsListBoxAndStartsWithTenPlaceholders)
{
    // The height inside ListBox is that of a row in the drop-down list; the h of the ComboBox is
    // the box's own.
    EXPECT_EQ(Load("<ComboBox name=\"c\" x=\"0\" y=\"200\" w=\"120\" h=\"20\" labeltext=\"pick\" hoverpic=\"up.an\">"
                   "<ListBox background=\"bg.an\" height=\"25\"/></ComboBox>"),
              "");
    auto* box = Find<CCtlComboBox>("c");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetText(), "pick");
    CCtlReportList* list = box->GetListBox();
    // The layout gives no rows, so these ten come from the control itself. A screen that fills the
    // list has to reckon with them.
    ASSERT_EQ(list->GetRowCount(), 10);
    std::string text;
    // Rows count from 0, so row 9 is the last of the ten and its text carries the same index.
    EXPECT_TRUE(list->GetCellText(9, 0, text));
    EXPECT_EQ(text, "Test_9");
    // 120 is the width of the box and of bg.an alike.
    EXPECT_EQ(list->m_rect.right, 120);
    EXPECT_EQ(list->GetRowHeight(), 25u);

    // This load deletes the box built above, so box and list must not be used from here on.
    EXPECT_EQ(Load("<ComboBox x=\"0\" y=\"0\" w=\"120\" h=\"20\"/>"), "xml error: ListBox must be specified");
    // The ListBox has neither a background nor a valid height, and the error is about the height,
    // so the picture is not what is refused here.
    EXPECT_EQ(Load("<ComboBox x=\"0\" y=\"0\" w=\"120\" h=\"20\"><ListBox height=\"tall\"/></ComboBox>"),
              "xml error at height=\"tall\"");
    // Here the list box is bare and accepted as present; the error comes from the attribute of the
    // ComboBox around it, where "maybe" is no truth value.
    EXPECT_EQ(Load("<ComboBox x=\"0\" y=\"0\" w=\"120\" h=\"20\" hoverlight=\"maybe\"><ListBox/></ComboBox>"),
              "xml error at hoverlight=\"maybe\"");
}
