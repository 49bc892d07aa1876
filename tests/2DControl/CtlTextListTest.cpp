// The chat text list: wrapping a table of texts (ASCII words, Chinese
// without spaces, mixed text, emote commands, a lone lead byte at the end, a
// word longer than the width, a column narrower than any character), line
// heights and the pixel offset, the line under a point, input, what a frame
// draws, and the layout error of a list without a width.
#include "2DControl/CtlScrollBar.h"
#include "2DControl/CtlTextList.h"
#include "2DControl/QelUIMgr.h"
#include "2DControl/UIFolder.h"
#include "System/ArcFile.h"
#include "System/FontMgr.h"
#include "System/QelException.h"
#include "System/Timer.h"
#include "System/UIPicMgr.h"
#include "game/GameData.h"
#include "game/WordFilter.h"
#include "platform/PathResolver.h"
#include "tests/2DControl/LayoutNodeSupport.h"
#include "tests/2DControl/UITestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// The tests put a text list under a root control, add messages, and read back its rows, pixel
// offset, selection and recorded draw calls, with no graphics device. AddText splits a message
// into rows at once, so wrapping can be checked directly, while following the newest line is
// checked after Frame. Wrap widths are measured with the fonts in use, not written as fixed
// pixels, so the cases do not depend on one font's metrics. Fonts and emote pictures must be ready
// before a list is filled, and the lists must be gone before the fonts shut down.
constexpr std::uint32_t kLeftPress = 1, kRightPress = 2, kRightRelease = 5, kMove = 7, kDoubleClick = 8;

// Written as bytes so that the encoding of the source cannot change them. The first byte is above
// 0x81, the limit Width uses to recognise a pair.
const std::string kZhong = "\xD6\xD0"; // one double-byte character
const std::string kWen = "\xCE\xC4";

// The three handlers write to one vector, so a test can check the order of reports across the
// lists as well as their contents.
struct Log {
    std::vector<std::string> seen;
    void Select(CCtlBase*, int i) { seen.push_back("select " + std::to_string(i)); }
    void Right(CCtlBase*, int i) { seen.push_back("right " + std::to_string(i)); }
    void Double(CCtlBase*, int i) { seen.push_back("double " + std::to_string(i)); }
};

class CtlTextListTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        // Paths and archives are remembered outside the fixture, so entries left by an earlier
        // test could point into its temporary directory.
        platform::ClearPathCache();
        ClearArcFolder();
        // Focus and capture are shared by all controls in the process. A leftover capture could
        // change where the mouse events of the next test go.
        SetFocusInput(nullptr);
        CCtlInput::SetCapture(false);
        frame.Update();
        // The factory has to be in place before the default font is made.
        fonts.SetFactory(new CFontFactoryD3DWin);
        fonts.InitDefaultFont();
        // A fatal failure in SetUp keeps the test body from running, so a machine without a
        // suitable font gets this message and not a series of wrong widths.
        ASSERT_NE(fonts.GetFontObject(0), nullptr) << "no CJK font installed";
        // The faces are 24 pixels high, taller than the usual 16-pixel line, which lets the tests
        // see lines grow and text move down.
        ASSERT_TRUE(WritePictureFolder("expressions", {{"expressions\\s_expression3.an", {Plain(24, 24, 0xFFFFCC00)}},
                                                       {"expressions\\s_expression15.an", {Plain(24, 24, 0xFF00CCFF)}}}));
        pictures.LoadPics("expressions\\");
    }
    void TearDown() override
    {
        // The controls go first, while the fonts they refer to still exist.
        root.DeleteChildren();
        fonts.Shutdown();
        TempDirTest::TearDown();
    }
    void Frame(std::uint32_t ms = 1)
    {
        // The clock moves before the tick, and the tick comes before the update, so the controls
        // see the new time in the same frame.
        now += ms;
        clock.Set(now);
        frame.Tick();
        root.Update();
    }
    // Events enter at root with root's coordinates and pass through the tree. A list at (100, 50)
    // sees the point (110, 70) as (10, 20).
    void Send(std::uint32_t type, int x, int y) { root.HandleInputTree(InputEvent{type, 0, Point(x, y)}); }
    // The width the list adds up for the text: one character at a time.
    std::int32_t Width(const std::string& text, std::uint32_t font = 0)
    {
        std::int32_t sum = 0;
        for (std::size_t i = 0; i < text.size();) {
            // A lead byte counts as two bytes just when another byte follows. A lone one at the
            // end is measured alone, so the loop never steps past the text.
            const std::size_t n = static_cast<unsigned char>(text[i]) >= 0x81 && i + 1 < text.size() ? 2 : 1;
            SFontSize size;
            fonts.LayoutTextByHandle(font ? font : fonts.GetDefaultFont(), text.c_str() + i, std::int32_t(n),
                                     DT_SINGLELINE, size);
            sum += size.width;
            i += n;
        }
        return sum;
    }
    // A 220 x 100 list at (100, 50) whose column is `width` wide.
    CCtlTextList* List(std::int32_t width, std::uint32_t lineHeight = 16)
    {
        auto* list = new CCtlTextList;
        list->SetLineHeight(lineHeight);
        list->SetRowsRect(RECT{0, 2, 200, 98}); // the layout reader's, until the creation
        const SLayoutNode element =
            Node("TextList", {},
                 {Node("Columns", {{"count", "1"}}, {Node("Column", {{"width", std::to_string(width)}, {"color", "FF102030"}})})});
        const RECT rect{100, 50, 320, 150};
        // Root takes over the list, so calling DeleteChildren frees it and the returned pointer
        // must not be used afterwards.
        EXPECT_TRUE(list->Create(nullptr, &rect, &root, &element));
        list->SetExpressions(true);
        return list;
    }
    // Emote commands stay in the row's text, so a row with icons reads back as typed, for example
    // a/GOb/?.
    static std::vector<std::string> Lines(const CCtlTextList& list)
    {
        std::vector<std::string> lines;
        for (std::int32_t i = 0; i < list.GetRowCount(); ++i)
            lines.push_back(list.FindRow(i)->cells[0].text);
        return lines;
    }

    std::uint32_t now = 1000;
    // The clock starts at the same value as now and is declared before the timer. Root is the last
    // member, so it is destroyed before the managers its controls use.
    testing_support::FakeClock clock{1000};
    CFrameTimer frame;
    CTextureMgrD3D textures{nullptr};
    CUIPicMgr pictures;
    CFontMgr fonts;
    CQelUIMgr ui;
    CCtlStatic root;
};

} // namespace

TEST(WordFilterTest, RemoveLineBreaksDropsOnlyCarriageReturnsAndLineFeeds)
{
    EXPECT_EQ(CWordFilter::RemoveLineBreaks("a\r\nb\nc\rd"), "abcd");
    // The line break sits between two double-byte characters, whose bytes must come through
    // untouched.
    EXPECT_EQ(CWordFilter::RemoveLineBreaks("\xD6\xD0\r\n\xCE\xC4"), "\xD6\xD0\xCE\xC4");
    EXPECT_EQ(CWordFilter::RemoveLineBreaks(""), "");
    EXPECT_EQ(CWordFilter::RemoveLineBreaks(nullptr), "");
}

TEST_F(CtlTextListTest, MessagesWrapBeforeTheWordCharacterOrEmoteThatCrossesTheWidth)
{
    // The list's own font is available from a temporary list that was never created, so the widths
    // in the table can be measured before any list exists.
    const std::uint32_t font = CCtlTextList().GetFont();
    const auto W = [&](const std::string& text) { return Width(text, font); };
    // With the width of "hello wor", the word "world" would cross the edge, so it moves down whole
    // and the blank stays behind in "hello ". "abcdefgh" has no earlier word start and is cut by
    // characters. Even at a width of 1, each row takes one character or emote, so wrapping always
    // advances.
    struct Case {
        const char* what;
        std::string text;
        std::int32_t width;
        std::vector<std::string> lines;
        std::vector<std::size_t> iconsPerLine;
        bool expressions = true;
    } const cases[] = {
        {"fits", "hello world", W("hello world"), {"hello world"}, {0}},
        {"ASCII words", "hello world again", W("hello wor"), {"hello ", "world ", "again"}, {0, 0, 0}},
        {"a word longer than the width", "abcdefgh", W("abc"), {"abc", "def", "gh"}, {0, 0, 0}},
        {"Chinese without spaces", kZhong + kWen + kZhong + kWen + kZhong, W(kZhong + kWen) + 3,
         {kZhong + kWen, kZhong + kWen, kZhong}, {0, 0, 0}},
        // An ASCII word right after a double-byte character has no word start.
        {"mixed, no word start after Chinese", kZhong + "abcdef", W(kZhong + "abc"), {kZhong + "abc", "def"}, {0, 0}},
        {"mixed, a word start after a blank", kZhong + " abcd", W(kZhong + " ab"), {kZhong + " ", "abcd"}, {0, 0}},
        {"an emote that crosses the width moves", "ab/GOcd", W("ab") + 10, {"ab", "/GO", "cd"}, {0, 1, 0}},
        {"emotes in the flow", "a/GOb/?", W("ab") + 48, {"a/GOb/?"}, {2}},
        {"emote commands stay text without expressions", "ab/GOcd", W("ab/G"), {"ab/G", "Ocd"}, {0, 0}, false},
        // The line-break removal decodes the text, so a lone lead byte arrives as '?'; nothing
        // reads past it.
        {"a lone lead byte at the end", "ab\xD6", 1, {"a", "b", "?"}, {0, 0, 0}},
        {"nothing but a lead byte", "\xD6", 1, {"?"}, {0}},
        {"a lone lead byte that fits", "ab\xD6", 200, {"ab?"}, {0}},
        {"a column narrower than any character", "ab" + kZhong + "/GO", 1, {"a", "b", kZhong, "/GO"}, {0, 0, 0, 1}},
        {"line breaks are taken out", "ab\r\ncd", 200, {"abcd"}, {0}},
        {"an empty text adds an empty line", "", 200, {""}, {0}},
    };
    for (const Case& c : cases) {
        root.DeleteChildren();
        CCtlTextList* list = List(c.width);
        list->SetExpressions(c.expressions);
        // This row takes index 0, so AddText must return 1, the index of the first row it adds. It
        // also shows that a message starts on a row of its own.
        list->AddItem("before");
        EXPECT_EQ(list->AddText(c.text.c_str(), font), 1) << c.what;
        std::vector<std::string> lines = Lines(*list);
        // Drop the "before" row, so that the expected lines hold just the wrapped message. The
        // icon loop starts at 1 for the same reason.
        lines.erase(lines.begin());
        EXPECT_EQ(lines, c.lines) << c.what;
        std::vector<std::size_t> icons;
        for (std::int32_t i = 1; i < list->GetRowCount(); ++i) {
            icons.push_back(list->FindRow(i)->marks.size());
            // A background on the icon means that its picture was found and loaded, not merely
            // that the command was recognised.
            for (const SEmoteMark* m : list->FindRow(i)->marks)
                EXPECT_NE(m->icon->GetBackground(), nullptr) << c.what;
        }
        EXPECT_EQ(icons, c.iconsPerLine) << c.what;
    }
}

TEST_F(CtlTextListTest, TheFirstLineTakesTheGivenFontAndTheRestTheListsOwn)
{
    CCtlTextList* list = List(Width("abc"));
    const std::uint32_t given = fonts.GetDefaultFont();
    // If the two fonts were the same, the checks below could not tell which one a row had taken.
    ASSERT_NE(given, list->GetFont());
    list->AddText("abc abc", given);
    // Stop here if the text did not wrap, since the checks below dereference row 1.
    ASSERT_GE(list->GetRowCount(), 2);
    EXPECT_EQ(list->FindRow(0)->cells[0].font, given);
    EXPECT_EQ(list->FindRow(1)->cells[0].font, list->GetFont());
    EXPECT_EQ(list->FindRow(1)->cells[0].colour, 0xFF102030u);
}

TEST_F(CtlTextListTest, LinesWithIconsAreTallerAndTheOffsetKeepsTheViewFull)
{
    CCtlTextList* list = List(200);
    list->AddText("plain", 0);
    list->AddText("with /GO", 0);
    EXPECT_EQ(list->LineHeight(*list->FindRow(0)), 16u);
    // The line takes the larger of the line height, 16, and the icon height, 24.
    EXPECT_EQ(list->LineHeight(*list->FindRow(1)), 24u);

    struct Case {
        int lines; // of 20 pixels in a view of 100
        std::int32_t offset, result;
    } const cases[] = {{5, 0, 0}, {5, 30, 0}, {3, 10, 0}, {20, 300, 300}, {20, 350, 300}, {20, 100, 100}, {20, -5, 0}};
    for (const Case& c : cases) {
        root.DeleteChildren();
        CCtlTextList* l = List(200, 20);
        for (int i = 0; i < c.lines; ++i)
            l->AddText("x", 0);
        // The offset is in pixels and is held between 0 and the content height less the view
        // height. Twenty lines give 400 - 100 = 300, so 350 becomes 300; five lines fill the view
        // exactly and three do not fill it, so both stay at 0.
        l->SetTopIndex(c.offset);
        EXPECT_EQ(l->GetTopIndex(), c.result) << c.lines << " " << c.offset;
        EXPECT_EQ(l->GetScrollBar()->GetPos(), c.result) << c.lines << " " << c.offset;
    }
}

TEST_F(CtlTextListTest, TheViewFollowsTheNewestLineOnceTheLinesOverflow)
{
    CCtlTextList* list = List(200);
    for (int i = 0; i < 6; ++i)
        list->AddText("line", 0);
    Frame();
    EXPECT_EQ(list->GetTopIndex(), 0); // 96 pixels fit in 100
    list->AddText("line", 0);
    list->AddText("line", 0);
    Frame();
    // Eight lines of 16 pixels make 128, and 128 - 100 = 28 puts the bottom of the last line at
    // the bottom of the view.
    EXPECT_EQ(list->GetTopIndex(), 28);
    EXPECT_EQ(list->GetScrollBar()->m_step, 16);
    // The page is the full height of the list, 100, and not the 96 pixels of the rows rectangle.
    EXPECT_EQ(list->GetScrollBar()->m_page, 100);
}

TEST_F(CtlTextListTest, TheLineUnderAPointCountsPixelsFromTheOffset)
{
    CCtlTextList* list = List(200);
    // An empty list answers row 0, so the result alone does not prove that the row exists.
    EXPECT_EQ(list->RowAt(0, 5), 0);
    list->AddText("a", 0);
    list->AddText("b /GO", 0);
    list->AddText("c", 0);
    struct Case {
        std::int32_t offset, y, row;
    } const cases[] = {{0, 0, 0}, {0, 15, 0}, {0, 16, 1}, {0, 39, 1}, {0, 40, 2}, {0, 56, 3}, {10, 5, 0}, {10, 6, 1}};
    // The rows are 16, 24 and 16 pixels high and start at 0, 16 and 40. A point at 56 is past the
    // last one and gives 3, the row count. With an offset of 10, y = 5 means pixel 15 in row 0,
    // and y = 6 means pixel 16 in row 1.
    for (const Case& c : cases) {
        // OnScroll takes the offset as given. SetTopIndex would turn 10 into 0 here, because 56
        // pixels of lines fit in the view.
        list->OnScroll(list, c.offset);
        EXPECT_EQ(list->RowAt(0, c.y), c.row) << c.offset << " " << c.y;
    }
}

TEST_F(CtlTextListTest, PressesSelectLinesAndADoubleClickDoesNothing)
{
    CCtlTextList* list = List(200);
    Log log;
    list->GetSelectList().Add(MakeDelegate(&log, &Log::Select));
    list->GetRightClickList().Add(MakeDelegate(&log, &Log::Right));
    list->GetRowDoubleClickList().Add(MakeDelegate(&log, &Log::Double));
    for (int i = 0; i < 3; ++i)
        list->AddText("line", 0);
    Send(kLeftPress, 110, 55);
    EXPECT_EQ(list->GetSelectedIndex(), 0);
    Send(kRightPress, 110, 70);
    // The right press takes the capture and selects the row under it; the release gives the
    // capture back.
    EXPECT_TRUE(CCtlInput::IsCaptured());
    EXPECT_EQ(list->GetSelectedIndex(), 1);
    Send(kRightRelease, 110, 70);
    EXPECT_FALSE(CCtlInput::IsCaptured());
    Send(kDoubleClick, 110, 85);
    Send(kLeftPress, 110, 140); // below the last line
    list->SetHoverSelect(true);
    // Selecting by hover changes the index without calling the select list, which is why the log
    // below has no entry for row 2.
    Send(kMove, 110, 85);
    EXPECT_EQ(list->GetSelectedIndex(), 2);
    EXPECT_EQ(log.seen, (std::vector<std::string>{"select 0", "right 1"}));
    // In the list's coordinates x is 215, right of the 200-pixel rows. The list declines the press
    // there, which leaves it to the scroll bar.
    EXPECT_FALSE(list->HandleInput(InputEvent{kLeftPress, 0, Point(315, 55)})); // over the bar
}

TEST_F(CtlTextListTest, AFrameDrawsWholeLinesOnlyAndLowersTextBesideIcons)
{
    CCtlTextList* list = List(200);
    for (int i = 0; i < 3; ++i)
        list->AddText(("line " + std::to_string(i)).c_str(), 0);
    list->AddText("an /GO here", 0);
    for (int i = 4; i < 9; ++i)
        list->AddText(("line " + std::to_string(i)).c_str(), 0);
    Frame();
    // 5 x 16 + 24 + 3 x 16 = 152 pixels; scroll 8 pixels into line 1.
    list->OnScroll(list, 24);
    // The recorder is created after the frame, so it holds just the draw calls made by Render.
    Recording2D recorder;
    root.Render(nullptr);
    std::vector<std::pair<std::string, float>> texts;
    int icons = 0;
    // Text positions count from the top of the list, not of the screen. The 24-pixel width tells
    // the emote sprite from other sprites.
    for (const RecordedDraw& d : recorder.draws) {
        if (d.kind == RecordedDraw::kText)
            texts.emplace_back(d.text, d.rect.y0);
        else if (d.kind == RecordedDraw::kSprite && d.rect.x1 - d.rect.x0 == 24)
            ++icons;
    }
    // Line 1 is half above the view and leaves its band empty; line 7 would
    // end below it.
    const std::vector<std::pair<std::string, float>> want = {
        {"line 2", 8}, {"an ", 24 + 8}, {" here", 24 + 8}, {"line 4", 48}, {"line 5", 64}, {"line 6", 80}};
    EXPECT_EQ(texts, want);
    EXPECT_EQ(icons, 1);
}

TEST_F(CtlTextListTest, ATextListWithoutAWidthIsALayoutError)
{
    const RECT rect{0, 0, 200, 100};
    const SLayoutNode cases[] = {
        Node("TextList"),
        Node("TextList", {}, {Node("Columns", {{"count", "1"}}, {Node("Column", {{"width", "0"}})})}),
    };
    for (const SLayoutNode& element : cases) {
        CCtlTextList list;
        list.SetRowsRect(RECT{0, 2, 180, 98});
        try {
            list.Create(nullptr, &rect, nullptr, &element);
            // Reached just when Create returns without throwing. Leaving out the columns and
            // giving a width of 0 must end in the same error text.
            ADD_FAILURE();
        } catch (const CQelException& e) {
            EXPECT_STREQ(e.GetText(), "xml error: Columns with a width must be specified");
        }
    }
    // A second "ScrollBar" fails; the bar made without element has no size
    // of its parts.
    CCtlTextList list;
    list.SetRowsRect(RECT{0, 2, 180, 98});
    // This node has no columns either, yet Create returns false and does not throw, so the scroll
    // bars are dealt with before the width is checked.
    const SLayoutNode two = Node("TextList", {}, {Node("ScrollBar"), Node("ScrollBar")});
    EXPECT_FALSE(list.Create(nullptr, &rect, nullptr, &two));
}
