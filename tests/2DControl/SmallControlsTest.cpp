// The small controls: the movie area's worker started only with the start
// flag and joined when the control goes, number labels over a table of
// values (leading zeros, clamping) and rolling on a clock the test moves,
// progress bars in each fill mode with their text, clamped at both ends and
// right over the whole 32-bit range; and number labels and bars drawn on a
// real device.
#include "2DControl/CtlMovie.h"
#include "2DControl/CtlNumLabel.h"
#include "2DControl/CtlProgressBar.h"
#include "System/ArcFile.h"
#include "System/FontMgr.h"
#include "System/GameConfig.h"
#include "System/TextureMgrD3D.h"
#include "System/Timer.h"
#include "System/UIPicMgr.h"
#include "platform/PathResolver.h"
#include "tests/2DControl/ControlScreenFixture.h"
#include "tests/2DControl/UITestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace {

// Cell size in pixels, shared by the generated frames, the digit offset checked in the number test
// and the label height in the screen tests.
constexpr int kDigitW = 12, kDigitH = 18;
// The input manager's event codes.
constexpr std::uint32_t kLeftPress = 1, kKeyDown = 12;

// Seven-segment digits 0 to 9 in `colour` on a dark cell.
std::vector<platform::Image> DigitFrames(std::uint32_t colour)
{
    // Segments a b c d e f g per digit.
    static const char* const kSegments[10] = {"abcdef", "bc", "abdeg", "abcdg", "bcfg",
                                              "acdfg",  "acdefg", "abc", "abcdefg", "abcdfg"};
    // Frames are pushed in digit order, so the index of a frame is the digit it shows. Shown()
    // relies on this to turn a picture back into a character.
    std::vector<platform::Image> frames;
    for (const char* segments : kSegments) {
        platform::Image img = Plain(kDigitW, kDigitH, 0xFF101010);
        // Fills a half-open box: x1 and y1 are excluded, so fill(3, 1, 9, 3) covers columns 3 to 8
        // and rows 1 to 2. There is no bounds check; the boxes below stay within 12 by 18, and a
        // changed cell size means changing them too.
        const auto fill = [&](int x0, int y0, int x1, int y1) {
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x)
                    img.pixels[std::size_t(y * kDigitW + x)] = colour;
        };
        for (const char* s = segments; *s; ++s) {
            switch (*s) {
            case 'a': fill(3, 1, 9, 3); break;
            case 'b': fill(9, 3, 11, 8); break;
            case 'c': fill(9, 10, 11, 15); break;
            case 'd': fill(3, 15, 9, 17); break;
            case 'e': fill(1, 10, 3, 15); break;
            case 'f': fill(1, 3, 3, 8); break;
            case 'g': fill(3, 8, 9, 10); break;
            }
        }
        frames.push_back(img);
    }
    return frames;
}

std::vector<TestPicture> SmallPictures(const std::string& folder)
{
    // A horizontal gradient makes a wrong source rectangle visible, which a flat colour would
    // hide. Over x = 0 to 159 red climbs from 60 to 219 and green falls from 200 to 41, so both
    // stay within a byte and do not spill into the neighbouring channel.
    platform::Image fore = Plain(160, 16, 0);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 160; ++x)
            fore.pixels[std::size_t(y * 160 + x)] = 0xFF000000 | std::uint32_t(60 + x) << 16 | std::uint32_t(200 - x) << 8 | 0x40;
    return {{folder + "digits.an", DigitFrames(0xFFFFD040)},
            {folder + "fore.an", {fore}},
            {folder + "back.an", {Framed(160, 16, 0xFF303030, 0xFF909090)}},
            {folder + "movie.an", {Framed(40, 30, 0xFF204020, 0xFF80C080)}}};
}

// Runs the controls without a device: a hand-moved clock, a texture manager built on a null
// device, and a root control that holds whatever a test creates. Results are read from the
// controls' state, not from drawn pixels.
class SmallControlsTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        platform::ClearPathCache();
        ClearArcFolder();
        clock.Set(now);
        frame.Update();
        fonts.SetFactory(new CFontFactoryD3DWin);
        fonts.InitDefaultFont();
        // The folder has to be written before LoadPics can read it, and loaded before the digit
        // handles can be fetched.
        ASSERT_TRUE(WritePictureFolder("small", SmallPictures("small\\")));
        pictures.LoadPics("small\\");
        pictures.GetPic("small\\digits.an", &digitFrames);
        // Shown() uses positions in this list as digits, so a short list would make later
        // comparisons meaningless; the assertion stops the test here instead.
        ASSERT_EQ(digitFrames.size(), 10u);
    }
    void TearDown() override
    {
        // Tests leave most controls under the root. They go first, while the fonts their labels
        // use are still up; this also deletes, and so joins, a movie control whose worker is still
        // running.
        root.DeleteChildren();
        fonts.Shutdown();
        TempDirTest::TearDown();
    }
    // Moves time on by ms and runs one frame. The clock is set before the timer ticks, and the
    // timer ticks before the root updates, so the controls see the new time in the same frame.
    void Frame(std::uint32_t ms)
    {
        now += ms;
        clock.Set(now);
        frame.Tick();
        root.Update();
    }
    // The flags are set before Create because the tests read the digits straight after it, with no
    // frame in between.
    CCtlNumLabel* Number(std::int16_t digits, std::int32_t value, bool hideZero, bool rolling = false)
    {
        auto* label = new CCtlNumLabel;
        label->SetHideZero(hideZero);
        label->SetRolling(rolling);
        const RECT at{0, 0, 100, 20};
        EXPECT_TRUE(label->Create(&at, value, "digits.an", digits, &root));
        return label;
    }
    // The digits shown, '.' for a hidden one.
    std::string Shown(const CCtlNumLabel* label) const
    {
        std::string out;
        for (std::size_t i = 0; i < label->GetDigitCount(); ++i) {
            const CCtlLabel* digit = label->GetDigit(i);
            // Finds the digit's texture handle among the ten loaded frames; the offset of the
            // match is the digit. Visibility is tested first, so a hidden digit gives '.' whatever
            // picture it holds, and '?' marks a picture that is not a digit frame.
            const auto at = std::find(digitFrames.begin(), digitFrames.end(), digit->m_picture);
            out += !digit->IsVisible() ? '.' : at == digitFrames.end() ? '?' : char('0' + (at - digitFrames.begin()));
        }
        return out;
    }
    // The bar is 160 by 16, the size of its fore picture, so one source pixel matches one pixel of
    // the bar and 25% is 40 pixels.
    CCtlProgressBar* Bar(std::int32_t minimum, std::int32_t maximum, std::int32_t mode)
    {
        auto* bar = new CCtlProgressBar;
        const RECT at{0, 0, 160, 16};
        EXPECT_TRUE(bar->Create("fore.an", "back.an", &at, &root));
        bar->SetRange(minimum, maximum);
        bar->SetFillMode(mode);
        return bar;
    }

    std::uint32_t now = 1000;
    testing_support::FakeClock clock{1000};
    CFrameTimer frame;
    CFontMgr fonts;
    CTextureMgrD3D textures{nullptr};
    CUIPicMgr pictures;
    CUIFolderScope folder{"small\\"};
    // Declared after the managers, so it is destroyed before them.
    CCtlStatic root;
    std::vector<TextureHandle> digitFrames;
};

} // namespace

TEST_F(SmallControlsTest, AMovieWorkerRunsOnlyWithTheStartFlagAndIsJoined)
{
    const RECT at{0, 0, 40, 30};
    CGameConfig config;
    auto* plain = new CCtlMovie;
    // Without the start flag Create still succeeds and sets the picture, but the name passed in is
    // not kept and no worker starts.
    ASSERT_TRUE(plain->Create("movie.an", "intro", &at, &root));
    EXPECT_FALSE(plain->HasWorker());
    EXPECT_EQ(plain->GetMovieName(), "");
    EXPECT_NE(plain->m_picture, 0u);
    // It takes the mouse over it only: what lies beside it, and the keys,
    // still reach the controls below.
    EXPECT_TRUE(plain->HandleInput(InputEvent{kLeftPress, 0, Point(20, 10)}));
    // x = 60 lies outside the 40 pixel wide area, so the press is refused.
    EXPECT_FALSE(plain->HandleInput(InputEvent{kLeftPress, 0, Point(60, 10)}));
    EXPECT_FALSE(plain->HandleInput(InputEvent{kKeyDown, 0x1C, 0}));

    config.m_startFlag = 1;
    auto* movie = new CCtlMovie;
    // A null picture name is accepted. The 300 character movie name is cut to its first 259.
    ASSERT_TRUE(movie->Create(nullptr, std::string(300, 'm').c_str(), &at, &root));
    EXPECT_TRUE(movie->HasWorker());
    EXPECT_EQ(movie->GetMovieName(), std::string(259, 'm'));
    Frame(16);
    // Measured in real time, since the fake clock stands still while a thread is joined. The limit
    // catches a destructor that waits for a worker without getting it to stop promptly.
    const auto start = std::chrono::steady_clock::now();
    delete movie;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
    // A stopped worker leaves later movies free to start theirs.
    auto* next = new CCtlMovie;
    ASSERT_TRUE(next->Create(nullptr, "next", &at, &root));
    EXPECT_TRUE(next->HasWorker());
}

TEST_F(SmallControlsTest, NumberLabelsShowTheirValueWithinTheirDigits)
{
    struct NumberCase {
        const char* name;
        std::int16_t digits;
        bool hideZero;
        std::int32_t value;
        const char* shown;
    };
    // A value is held between 0 and the largest number its digits can show: 12345 in three digits
    // becomes 999, and -5 becomes 0. Ten digits would allow 9999999999, which does not fit 32
    // bits, so that limit must not be worked out in an int32.
    const NumberCase cases[] = {
        {"leading zeros hidden", 3, true, 7, "..7"},
        {"zero shows its last digit", 3, true, 0, "..0"},
        {"zeros inside stay", 4, true, 1005, "1005"},
        {"leading zeros shown", 4, false, 42, "0042"},
        {"too large for the digits", 3, false, 12345, "999"},
        {"negative", 3, true, -5, "..0"},
        {"the largest int", 10, false, INT32_MAX, "2147483647"},
    };
    for (const NumberCase& c : cases) {
        SCOPED_TRACE(c.name);
        CCtlNumLabel* label = Number(c.digits, c.value, c.hideZero);
        EXPECT_EQ(Shown(label), c.shown);
        delete label;
    }
    // The same clamping has to hold when the value changes after Create.
    CCtlNumLabel* label = Number(3, 0, false);
    label->SetNumber(-1);
    EXPECT_EQ(Shown(label), "000");
    label->SetNumber(1000);
    EXPECT_EQ(Shown(label), "999");
    // The third digit starts two cell widths in, at 24; no spacing was set on this label.
    EXPECT_EQ(label->GetDigit(2)->m_x, float(2 * kDigitW));
}

TEST_F(SmallControlsTest, ANumberLabelRollsInTwentiethsAndEndsOnTheValue)
{
    CCtlNumLabel* still = Number(3, 100, false);
    // With rolling off, RollTo neither starts a roll nor jumps to the new value.
    still->RollTo(300);
    EXPECT_EQ(still->GetRollState(), CCtlNumLabel::kIdle);
    EXPECT_EQ(Shown(still), "100");

    CCtlNumLabel* label = Number(3, 100, false, true);
    label->RollTo(300);
    EXPECT_EQ(label->GetRollState(), CCtlNumLabel::kRolling);
    std::vector<std::int32_t> seen;
    for (int i = 0; i < 5; ++i) {
        // A frame of 51 ms advances the count by one step. The step is a twentieth of the
        // distance: (300 - 100) / 20 = 10, so five frames reach 150.
        Frame(51);
        seen.push_back(label->GetShown());
    }
    EXPECT_EQ(seen, (std::vector<std::int32_t>{110, 120, 130, 140, 150}));
    // Each digit swells while it rolls.
    EXPECT_GT(label->GetDigit(0)->m_scaleX, 1.0f);

    // A second call starts again from the value shown.
    label->RollTo(50);
    // The distance is now 50 - 150 = -100, a step of -5, so one frame gives 145. A step still
    // based on the old start of 100 would give another number.
    Frame(51);
    EXPECT_EQ(label->GetShown(), 145);
    // One long frame covers the remaining 19 steps and must land exactly on the target, without
    // overshooting.
    Frame(1000);
    EXPECT_EQ(label->GetShown(), 50);
    EXPECT_EQ(label->GetRollState(), CCtlNumLabel::kIdle);
    EXPECT_EQ(Shown(label), "050");
}

TEST_F(SmallControlsTest, ProgressBarsFillByTheirModeAndStayInRange)
{
    // foreX is where the fore picture is placed in the bar, and source is the part of that picture
    // shown there.
    struct BarCase {
        const char* name;
        std::int32_t mode, minimum, maximum, position;
        float foreX;
        RECT source;
        const char* text;
    };
    // At 25% of 160 pixels, 40 are shown. From the right, the picture stays in place and its last
    // 40 pixels appear at 120; sliding in, those same pixels appear at 0. For the full range, 0
    // lies 2147483648 above the minimum out of 4294967295, which is 50%; neither difference fits a
    // signed 32-bit int.
    const BarCase cases[] = {
        {"from the left", CCtlProgressBar::kFromLeft, 0, 100, 25, 0, {0, 0, 40, 16}, "25%"},
        {"from the right", CCtlProgressBar::kFromRight, 0, 100, 25, 120, {120, 0, 160, 16}, "25%"},
        {"sliding in", CCtlProgressBar::kSlideIn, 0, 100, 25, 0, {120, 0, 160, 16}, "25%"},
        {"offset range", CCtlProgressBar::kFromLeft, 100, 300, 200, 0, {0, 0, 80, 16}, "50%"},
        {"first drawn at 100", CCtlProgressBar::kFromLeft, 0, 200, 100, 0, {0, 0, 80, 16}, "50%"},
        {"full 32-bit range", CCtlProgressBar::kFromLeft, INT32_MIN, INT32_MAX, 0, 0, {0, 0, 80, 16}, "50%"},
        {"above the maximum", CCtlProgressBar::kFromLeft, 0, 10, 99, 0, {0, 0, 160, 16}, "100%"},
        {"below the minimum", CCtlProgressBar::kFromLeft, 10, 20, -99, 0, {0, 0, 0, 16}, "0%"},
    };
    for (const BarCase& c : cases) {
        SCOPED_TRACE(c.name);
        CCtlProgressBar* bar = Bar(c.minimum, c.maximum, c.mode);
        bar->SetPos(c.position);
        // Position, source rectangle and text are read after a tick.
        bar->Tick();
        EXPECT_EQ(bar->GetFore()->m_x, c.foreX);
        const RECT& r = bar->GetFore()->m_rect;
        // RECT has no comparison operator, so the edges are compared as vectors, which also print
        // readably on failure.
        EXPECT_EQ((std::vector<int>{r.left, r.top, r.right, r.bottom}),
                  (std::vector<int>{c.source.left, c.source.top, c.source.right, c.source.bottom}));
        EXPECT_EQ(bar->GetTextLabel()->GetText(), c.text);
        delete bar;
    }

    // The step runs every tick and stops at either end.
    CCtlProgressBar* down = Bar(0, 10, CCtlProgressBar::kFromLeft);
    down->SetPos(3);
    down->SetStep(-2);
    // The position goes 3, 1, then would be -1 and is held at 0 for the remaining ticks.
    for (int i = 0; i < 4; ++i)
        down->Tick();
    EXPECT_EQ(down->GetPos(), 0);
    down->SetStep(INT32_MAX);
    down->Tick();
    EXPECT_EQ(down->GetPos(), 10);

    // Equal ends: no percentage and the fore picture as it was.
    CCtlProgressBar* flat = Bar(5, 5, CCtlProgressBar::kFromLeft);
    // The range is zero wide, so a percentage would divide by zero. The text stays empty and the
    // source keeps its full width of 160.
    flat->SetPos(5);
    flat->Tick();
    EXPECT_EQ(flat->GetTextLabel()->GetText(), "");
    EXPECT_EQ(flat->GetFore()->m_rect.right, 160);

    CCtlProgressBar* fixed = Bar(0, 100, CCtlProgressBar::kFromLeft);
    // Fixed text takes the place of the percentage, and a tick must not overwrite it.
    fixed->SetFixedText("Loading");
    fixed->Tick();
    EXPECT_EQ(fixed->GetTextLabel()->GetText(), "Loading");
}

namespace {

// Draws the same pictures, built under another folder, and compares the result with stored
// reference images.
class SmallControlsScreenTest : public ControlScreenTest {
protected:
    SmallControlsScreenTest() : ControlScreenTest(SmallPictures("panel\\")) {}
    CCtlNumLabel* Number(int x, int y, std::int16_t digits, std::int32_t value, bool hideZero, bool rolling)
    {
        auto* label = new CCtlNumLabel;
        label->SetHideZero(hideZero);
        label->SetRolling(rolling);
        label->SetSpacing(2);
        const RECT at{x, y, x + 80, y + kDigitH};
        EXPECT_TRUE(label->Create(&at, value, "digits.an", digits, &root));
        return label;
    }
    CCtlProgressBar* Bar(int y, std::int32_t mode, std::int32_t position)
    {
        auto* bar = new CCtlProgressBar;
        // 160 pixels wide, again matching the fore picture.
        const RECT at{10, y, 170, y + 16};
        EXPECT_TRUE(bar->Create("fore.an", "back.an", &at, &root));
        bar->SetRange(0, 100);
        bar->SetFillMode(mode);
        bar->SetPos(position);
        bar->GetTextLabel()->SetTextColour(0xFFFFFFFF);
        return bar;
    }
};

} // namespace

TEST_F(SmallControlsScreenTest, NumberLabelsStillAndRolling)
{
    // The rows should read 7 with its leading zeros hidden, 0042, and 999 for the value that does
    // not fit.
    Number(10, 10, 3, 7, true, false);
    Number(10, 40, 4, 42, false, false);
    Number(10, 70, 3, 12345, false, false);
    CCtlNumLabel* rolling = Number(10, 100, 3, 100, false, true);
    Frame(1);
    rolling->RollTo(300);
    // A quarter of the way the count is at 150 and the digits are swollen.
    for (int i = 0; i < 5; ++i)
        Frame(51);
    // Checked before drawing, so a timing error shows up as a wrong number and not merely as a
    // picture that differs.
    EXPECT_EQ(rolling->GetShown(), 150);
    EXPECT_TRUE(render_test::MatchesReference(Draw(100, 130), "ctl_numlabels.png", 8));
}

TEST_F(SmallControlsScreenTest, ProgressBarsInEachFillMode)
{
    // 30% of 160 is 48 pixels: the first 48 at the left, the last 48 at the right, then the last
    // 48 at the left. The fourth bar is full, so the whole gradient shows.
    Bar(10, CCtlProgressBar::kFromLeft, 30);
    Bar(36, CCtlProgressBar::kFromRight, 30);
    Bar(62, CCtlProgressBar::kSlideIn, 30);
    Bar(88, CCtlProgressBar::kFromLeft, 100);
    // Runs a frame so the bars take up their positions before they are drawn.
    Frame(1);
    EXPECT_TRUE(render_test::MatchesReference(Draw(180, 114), "ctl_progressbars.png", 8));
}
