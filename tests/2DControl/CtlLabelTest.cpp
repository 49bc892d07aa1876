// Labels: the emote finder, wrapping with emotes in the text flow (every
// line takes something, a new text replaces the old lines), the display
// modes on a clock the test sets, numbers, input that is never taken, the
// tooltip's text, and what a label asks the 2D renderer to draw.
#include "2DControl/CtlLabel.h"
#include "2DControl/EftTimed.h"
#include "2DControl/QelUIMgr.h"
#include "System/ArcFile.h"
#include "System/FontMgr.h"
#include "System/Timer.h"
#include "System/UIPicMgr.h"
#include "game/GameData.h"
#include "platform/PathResolver.h"
#include "tests/2DControl/UITestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// "/开始" and "中" in GBK.
const std::string kStart = "/\xBF\xAA\xCA\xBC";
// Offsets in these tests count bytes, not characters: kStart is five bytes long and kZhong two.
const std::string kZhong = "\xD6\xD0";

// The plain values of a mark, for comparing whole lists at once. Both offsets are inclusive, so
// "/go" starting at byte 1 is 1 to 3.
struct Found {
    std::int32_t first, last;
    std::string animation;
};

// Copies values out and leaves the marks with their owner, so the result stays valid after the
// marks are deleted.
std::vector<Found> Marks(const std::vector<SEmoteMark*>& marks)
{
    std::vector<Found> out;
    for (const SEmoteMark* m : marks)
        out.push_back({m->firstByte, m->lastByte, m->animationName});
    return out;
}

// Needed by EXPECT_EQ, which compares the vectors element by element.
bool operator==(const Found& a, const Found& b)
{
    return a.first == b.first && a.last == b.last && a.animation == b.animation;
}

// Gives each test a temporary folder with emote pictures, a real font and a clock that moves only
// when told to. Expected widths are measured with that font instead of being written as pixels, so
// the tests do not depend on which font is installed.
class CtlLabelTest : public TempDirTest {
protected:
    // The path cache and archive folder are cleared before any picture is written, so nothing
    // found by an earlier test is used again. The pictures can be loaded only after their folder
    // exists.
    void SetUp() override
    {
        TempDirTest::SetUp();
        platform::ClearPathCache();
        ClearArcFolder();
        frame.Update();
        fonts.SetFactory(new CFontFactoryD3DWin);
        fonts.InitDefaultFont();
        ASSERT_NE(fonts.GetFontObject(0), nullptr) << "no CJK font installed";
        // Only these two emotes have pictures. The file names are in lower case while the marks
        // say "S_Expression3.an", so finding an icon's picture also depends on case being ignored.
        ASSERT_TRUE(WritePictureFolder("expressions", {{"expressions\\s_expression3.an",
                                                        {Plain(24, 24, 0xFFFFCC00), Plain(24, 24, 0xFFFF8800)}},
                                                       {"expressions\\s_expression2.an", {Plain(24, 24, 0xFF00CCFF)}}}));
        pictures.LoadPics("expressions\\");
    }
    void TearDown() override
    {
        fonts.Shutdown();
        TempDirTest::TearDown();
    }
    // Moves the fake clock on and then ticks the frame timer, so that controls see the new time.
    // Time adds up over a whole test, also across several labels.
    void Frame(std::uint32_t ms)
    {
        now += ms;
        clock.Set(now);
        frame.Tick();
    }
    // Measures on a single line with font handle 0, the one SetUp checks for.
    std::int32_t Width(const std::string& text)
    {
        SFontSize size;
        fonts.LayoutTextByHandle(0, text.c_str(), -1, DT_SINGLELINE, size);
        return size.width;
    }
    // A label `width` wide, created.
    std::unique_ptr<CCtlLabel> Label(std::int32_t width, bool expressions = false, std::int32_t height = 40)
    {
        // Created without a parent, so the caller owns the label through the pointer. Expressions
        // are switched before any text is set.
        auto label = std::make_unique<CCtlLabel>();
        label->SetExpressions(expressions);
        const RECT box{0, 0, width, height};
        EXPECT_TRUE(label->Create(nullptr, &box, nullptr, -1));
        return label;
    }

    // Has to equal the clock's starting value, as Frame adds to this and writes the sum to the
    // clock.
    std::uint32_t now = 1000;
    testing_support::FakeClock clock{1000};
    CFrameTimer frame;
    CTextureMgrD3D textures{nullptr};
    CUIPicMgr pictures;
    CFontMgr fonts;
    CQelUIMgr ui;
};

} // namespace

// In the joined string "a" is byte 0, "/go" is 1 to 3, the space is 4, kStart is 5 to 9, "/GO" is
// 10 to 12 and "/?" is 13 to 14. The lone "x" yields no mark.
TEST(ChatHelperTest, FindEmotesMarksEveryCommandInEitherCaseInTextOrder)
{
    std::vector<SEmoteMark*> marks;
    CChatHelper::FindEmotes(("a/go " + kStart + "/GO/?x").c_str(), &marks);
    EXPECT_EQ(Marks(marks), (std::vector<Found>{{1, 3, "S_Expression3.an"},
                                                {5, 9, "S_Expression2.an"},
                                                {10, 12, "S_Expression3.an"},
                                                {13, 14, "S_Expression15.an"}}));
    // A mark carries an icon control even here, where no fixture has loaded any pictures.
    for (const SEmoteMark* m : marks) {
        EXPECT_NE(m->icon, nullptr);
        EXPECT_EQ(m->frameInterval, 200);
    }
    // The list is refilled, not appended to; the caller deletes the old marks.
    std::vector<SEmoteMark*> old = marks;
    // Refilling drops the old pointers, so without the copy taken above they could no longer be
    // deleted.
    CChatHelper::FindEmotes("/!", &marks);
    EXPECT_EQ(Marks(marks), (std::vector<Found>{{0, 1, "S_Expression21.an"}}));
    for (SEmoteMark* m : old)
        delete m;
    // The freed pointer is still in the list during the next call. That works only because the
    // list is emptied without touching the old marks; deleting them there would free this one
    // twice.
    delete marks[0];
    CChatHelper::FindEmotes(nullptr, &marks);
    EXPECT_TRUE(marks.empty());
    CChatHelper::FindEmotes("/GO", nullptr); // nothing to fill
}

TEST_F(CtlLabelTest, WrappingPlacesSomethingOnEveryLineAndMovesEmotesWhole)
{
    const std::int32_t abc = Width("abc");
    // An icon is 24 wide. With abc + 16, "abc" leaves 16, too little, so the emote opens the next
    // line. With abc + 24, "ab", the icon and "c" fill the line exactly. At width 10 no icon fits,
    // yet each still gets a line of its own, which keeps the wrapping from looping without
    // progress.
    struct Case {
        const char* what;
        std::string text;
        std::int32_t width;
        std::vector<std::string> lines;
        // The zero-based line of each emote, in text order.
        std::vector<std::int32_t> emoteLines;
    } const cases[] = {
        {"fits", "abc", abc, {"abc"}, {}},
        {"wraps at the width", "abcabcab", abc, {"abc", "abc", "ab"}, {}},
        {"emote moves to the next line", "abc/GOd", abc + 16, {"abc", "/GOd"}, {1}},
        {"emote in the flow", "ab/goc", abc + 24, {"ab/goc"}, {0}},
        {"emote wider than the label", "a/GO/GOb", 10, {"a", "/GO", "/GO", "b"}, {1, 2}},
        {"characters wider than the label", kZhong + kZhong + "a", 3, {kZhong, kZhong, "a"}, {}},
        {"hardly any width", "ab", 1, {"a", "b"}, {}},
        {"empty", "", 50, {}, {}},
    };
    for (const Case& c : cases) {
        auto label = Label(c.width, true);
        label->SetText(c.text);
        EXPECT_EQ(label->GetLines(), c.lines) << c.what;
        std::vector<std::int32_t> emoteLines;
        for (const SEmoteMark* m : label->GetEmoteMarks()) {
            emoteLines.push_back(m->lineIndex);
            // Each placed icon is a 24 by 24 control playing its emote.
            EXPECT_EQ(m->icon->m_rect.right, 24) << c.what;
            // A background shows that the emote's picture was really found, not just that room was
            // kept for it.
            EXPECT_NE(m->icon->GetBackground(), nullptr) << c.what;
        }
        EXPECT_EQ(emoteLines, c.emoteLines) << c.what;
    }
}

TEST_F(CtlLabelTest, ANewTextReplacesTheLinesAndIconsOfTheOldOne)
{
    auto label = Label(Width("abc"), true);
    label->SetText("abcabc/GO");
    // "abc" fills a line twice, and the icon then finds no room on the second, which makes three
    // lines.
    ASSERT_EQ(label->GetLines().size(), 3u);
    ASSERT_EQ(label->GetEmoteMarks().size(), 1u);
    label->SetText("ab");
    EXPECT_EQ(label->GetLines(), std::vector<std::string>{"ab"});
    EXPECT_TRUE(label->GetEmoteMarks().empty());
    EXPECT_EQ(label->GetText(), "ab");

    // Without expressions the text stays whole and emotes stay text.
    auto plain = Label(10);
    plain->SetText("abcabc/GO");
    EXPECT_EQ(plain->GetText(), "abcabc/GO");
    EXPECT_TRUE(plain->GetLines().empty());
    EXPECT_TRUE(plain->GetEmoteMarks().empty());
}

TEST_F(CtlLabelTest, BlinkRainbowAndMarqueeStepEvery250Ms)
{
    auto label = Label(100);
    label->SetAlign(CCtlLabel::kBlink);
    std::vector<std::uint32_t> colours;
    // Each round waits 250 ms and then one more, so the interval must count from the last step.
    // The alpha runs FF, 80, 00, 80 and is back at FF on the fifth step, while the colour below it
    // stays the same.
    for (int i = 0; i < 5; ++i) {
        Frame(250);
        label->Tick(); // 250 ms is not more than 250
        EXPECT_EQ(colours.size(), std::size_t(i));
        Frame(1);
        label->Tick();
        colours.push_back(label->GetTextColour());
    }
    EXPECT_EQ(colours, (std::vector<std::uint32_t>{0xFF000000, 0x80000000, 0x00000000, 0x80000000, 0xFF000000}));

    auto rainbow = Label(100);
    rainbow->SetAlign(CCtlLabel::kRainbow);
    colours.clear();
    // Eleven steps are taken to see the colours come round: the eleventh equals the first.
    for (int i = 0; i < 11; ++i) {
        Frame(251);
        rainbow->Tick();
        colours.push_back(rainbow->GetTextColour());
    }
    EXPECT_EQ(colours[0], 0xFFFF12D7u);
    EXPECT_EQ(colours[5], 0xFF0039F8u);
    EXPECT_EQ(colours[9], 0xFFCC1ADEu);
    EXPECT_EQ(colours[10], 0xFFFF12D7u);

    // The marquee pads to the label's width, then turns one character at a
    // time, a double-byte one whole.
    auto marquee = Label(100);
    marquee->SetText(kZhong + "ab");
    // The text was set before the mode, so it is the switch to marquee that pads it.
    marquee->SetAlign(CCtlLabel::kMarquee);
    const std::string padded = marquee->GetText();
    EXPECT_GE(Width(padded), 100);
    // One character less would fall short of the label, so the padding is no longer than needed.
    EXPECT_LT(Width(padded.substr(0, padded.size() - 1)), 100);
    EXPECT_EQ(padded.substr(0, 4), kZhong + "ab");
    Frame(251);
    marquee->Tick();
    // The first character is two bytes, so the text now starts at byte 2 of the padded one. The
    // next step moves the single byte "a", giving byte 3.
    EXPECT_EQ(marquee->GetText(), padded.substr(2) + kZhong);
    Frame(251);
    marquee->Tick();
    EXPECT_EQ(marquee->GetText(), padded.substr(3) + kZhong + "a");
    // A new text in marquee mode is padded again.
    marquee->SetNumber(-5);
    EXPECT_EQ(marquee->GetText().substr(0, 3), "-5 ");
    EXPECT_GE(Width(marquee->GetText()), 100);

    auto number = Label(100);
    number->SetNumber(-5);
    EXPECT_EQ(number->GetText(), "-5");
}

TEST_F(CtlLabelTest, ALabelNeverTakesAnEventButReportsKeys)
{
    auto label = Label(100);
    int keys = 0;
    struct Keys {
        int* count;
        void On(std::uint32_t, std::uint32_t, CCtlBase*) { ++*count; }
    } watch{&keys};
    label->GetKeyDownList().Add(MakeDelegate(&watch, &Keys::On));
    // The point lies inside the label, so refusal is not due to a miss. Only one of the five types
    // counts as a key, and the move still marks the label as hovered.
    for (const std::uint32_t type : {1u, 4u, 7u, 8u, 12u})
        EXPECT_FALSE(label->HandleInput(InputEvent{type, 28, Point(10, 10)})) << type;
    EXPECT_EQ(keys, 1);
    EXPECT_TRUE(label->IsHovering());
}

TEST_F(CtlLabelTest, TipTextGoesToTheTipsLabel)
{
    CCtlStatic control;
    control.SetTipText("nothing happens"); // no tooltip
    // Released because the control takes over its tip and deletes it.
    auto* tip = Label(59).release();
    control.SetTip(tip);
    control.SetTipText("hello");
    EXPECT_EQ(tip->GetText(), "hello");

    CCtlStatic other;
    auto* plainTip = new CCtlStatic;
    other.SetTip(plainTip);
    // There is nothing to assert: the call has to get by without treating the plain tip as a
    // label.
    other.SetTipText("no label"); // a tip without a label ignores it
}

TEST_F(CtlLabelTest, DrawsTheTextWithItsFlagsAndEmotesInTheFlow)
{
    // Must exist before Render, which is not handed a renderer; the label's draws end up in this
    // recorder.
    Recording2D recorder;
    auto label = Label(200, false, 30);
    label->m_x = 10;
    label->SetTextColour(0xFF112233);
    label->SetText("hello");
    label->Render(nullptr);
    ASSERT_EQ(recorder.draws.size(), 1u);
    EXPECT_EQ(recorder.draws[0].text, "hello");
    // The label stands at x 10, yet the right edge is 200 and not 210, as the rectangle is in the
    // label's own coordinates.
    EXPECT_EQ(recorder.draws[0].rect.x1, 200);
    EXPECT_EQ(recorder.draws[0].rect.y1, 30);
    // The mask leaves the alpha out of the comparison.
    EXPECT_EQ(recorder.draws[0].colour & 0xFFFFFF, 0x112233u);

    // "ab", the icon, "cd" on one line; then a plain line below.
    recorder.draws.clear();
    // Just wide enough for "ab", the 24 wide icon and "cd"; "efgh" goes to the second line.
    auto flow = Label(Width("abcd") + 24, true, 60);
    flow->SetText("ab/GOcdefgh");
    ASSERT_EQ(flow->GetLines().size(), 2u);
    flow->Update(); // the icon's first frame
    flow->Render(nullptr);
    std::vector<std::string> order;
    for (const RecordedDraw& d : recorder.draws)
        order.push_back(d.kind == RecordedDraw::kSprite ? "icon" : d.text);
    // "ab/GO" is five bytes, so substr(5) is the text behind the icon on the first line.
    EXPECT_EQ(order, (std::vector<std::string>{"ab", "icon", flow->GetLines()[0].substr(5), flow->GetLines()[1]}));
    const std::int32_t lineHeight = Width("A") > 0 ? fonts.GetFontObject(0)->GetTextMetrics().height : 0;
    const float top = 0 - float((24 - lineHeight) * 0 / 2);
    // Row 3 of the matrix holds the translation. The icon is placed by it, right after "ab", while
    // texts are placed by their rectangles.
    EXPECT_EQ(recorder.draws[1].matrix(3, 0), float(Width("ab")));
    EXPECT_EQ(recorder.draws[1].matrix(3, 1), top);
    EXPECT_EQ(recorder.draws[2].rect.x0, float(Width("ab") + 24));
    EXPECT_EQ(recorder.draws[3].rect.y0, top + 24); // after a line with an emote
}
