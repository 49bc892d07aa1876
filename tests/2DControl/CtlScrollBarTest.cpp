// Scroll bars, the slider and the handle: the parts a layout element gives
// and those it leaves out, the track geometry, the setters and the range,
// the wheel, track presses, auto-repeat of the step buttons on a clock the
// test sets, drags with their position reports, the slider's grid, and the
// handle's drag codes.
#include "2DControl/CtlButton.h"
#include "2DControl/CtlScrollBar.h"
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

#include <climits>

namespace {

constexpr std::uint32_t kLeftPress = 1, kRightPress = 2, kLeftRelease = 4, kRightRelease = 5, kMove = 7,
                        kWheel = 11;

struct Positions {
    std::vector<int> seen;
    void On(CCtlBase*, int position) { seen.push_back(position); }
};

struct Codes {
    std::vector<int> seen;
    void On(int code, CCtlBase*, std::uint32_t) { seen.push_back(code); }
};

SLayoutNode VerticalElement(bool up = true, bool down = true)
{
    std::vector<SLayoutNode> parts;
    if (up)
        parts.push_back(Node("ButtonUL", {{"bgnormal", "up.an"}}));
    parts.push_back(Node("Other", {{"bgnormal", "nothing.an"}}));
    if (down)
        parts.push_back(Node("ButtonDR", {{"bgnormal", "down.an"}, {"bghover", "down.an"}}));
    parts.push_back(Node("Handle", {{"background", "handle.an"}}));
    return Node("ScrollBarV", {}, parts);
}

class CtlScrollBarTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        platform::ClearPathCache();
        ClearArcFolder();
        SetFocusInput(nullptr);
        CCtlInput::SetCapture(false);
        frame.Update();
        ASSERT_TRUE(WritePictureFolder("sb", {{"sb\\bar.an", {Plain(20, 122, 0xFF404040)}},
                                              {"sb\\up.an", {Plain(20, 10, 0xFF808080)}},
                                              {"sb\\down.an", {Plain(20, 10, 0xFF808080)}},
                                              {"sb\\handle.an", {Plain(20, 20, 0xFFC0C0C0)}},
                                              {"sb\\hbar.an", {Plain(122, 20, 0xFF404040)}},
                                              {"sb\\left.an", {Plain(10, 20, 0xFF808080)}},
                                              {"sb\\right.an", {Plain(10, 20, 0xFF808080)}},
                                              {"sb\\slider.an", {Plain(100, 20, 0xFF404040)}},
                                              {"sb\\long.an", {Plain(100, 20, 0xFFC0C0C0)}}}));
        pictures.LoadPics("sb\\");
    }
    void Frame(std::uint32_t ms)
    {
        now += ms;
        clock.Set(now);
        frame.Tick();
        root.Update();
    }
    void Send(std::uint32_t type, int x, int y) { root.HandleInputTree(InputEvent{type, 0, Point(x, y)}); }
    void Wheel(int delta) { root.HandleInputTree(InputEvent{kWheel, 0, std::uint32_t(delta)}); }
    // A 20 x 122 bar at (100, 50): buttons 10 high, so the track runs from
    // 11 to 111 and a 20-pixel handle travels 80 pixels.
    CCtlScrollBarV* Vertical(std::int32_t minimum, std::int32_t maximum, const SLayoutNode& element = VerticalElement())
    {
        auto* bar = new CCtlScrollBarV;
        bar->SetRange(minimum, maximum);
        const RECT rect{100, 50, 120, 172};
        EXPECT_TRUE(bar->Create("bar.an", &rect, &root, &element));
        bar->GetPositionList().Add(MakeDelegate(&positions, &Positions::On));
        return bar;
    }
    CCtlSlider* Slider(std::int32_t minimum, std::int32_t maximum, std::int32_t page, const char* knob = "handle.an")
    {
        auto* slider = new CCtlSlider;
        slider->SetRange(minimum, maximum);
        slider->m_page = page;
        const RECT rect{100, 50, 200, 70};
        const SLayoutNode element = Node("Slider", {}, {Node("Knob", {{"background", knob}})});
        EXPECT_TRUE(slider->Create("slider.an", &rect, &root, &element));
        slider->GetPositionList().Add(MakeDelegate(&positions, &Positions::On));
        return slider;
    }

    std::uint32_t now = 1000;
    testing_support::FakeClock clock{1000};
    CFrameTimer frame;
    CTextureMgrD3D textures{nullptr};
    CUIPicMgr pictures;
    CQelUIMgr ui;
    CUIFolderScope folder{"sb\\"};
    CCtlStatic root;
    Positions positions;
};

} // namespace

TEST_F(CtlScrollBarTest, PartsArePlacedFromTheirPicturesAndMissingOnesHaveNoSize)
{
    CCtlScrollBarV* full = Vertical(0, 10);
    EXPECT_EQ(full->GetTrack().top, 11);
    EXPECT_EQ(full->GetTrack().bottom, 111);
    EXPECT_EQ(full->GetULButton()->m_y, 0);
    EXPECT_EQ(full->GetDRButton()->m_y, 112);
    EXPECT_EQ(full->GetHandle()->m_y, 11);
    EXPECT_EQ(full->GetHandle()->m_rect.bottom, 20);
    // The parts and nothing else are the bar's children.
    EXPECT_EQ(full->GetChildCount(), 3u);

    // Without "ButtonDR" the down button has no size and sits at (W / 2, H);
    // the track is laid out from the up button alone.
    CCtlScrollBarV* noDown = Vertical(0, 10, VerticalElement(true, false));
    EXPECT_EQ(noDown->GetDRButton()->m_x, 10);
    EXPECT_EQ(noDown->GetDRButton()->m_y, 122);
    EXPECT_EQ(noDown->GetDRButton()->m_rect.right, 0);
    EXPECT_EQ(noDown->GetTrack().bottom, 111);

    CCtlScrollBarV* noUp = Vertical(0, 10, VerticalElement(false, true));
    EXPECT_EQ(noUp->GetTrack().top, 1);
    EXPECT_EQ(noUp->GetTrack().bottom, 121);

    // The text list's bar has no element at all.
    auto* bare = new CCtlScrollBarV;
    const RECT rect{0, 0, 16, 100};
    ASSERT_TRUE(bare->Create(nullptr, &rect, &root, nullptr));
    EXPECT_EQ(bare->GetTrack().top, 1);
    EXPECT_EQ(bare->GetHandle()->m_x, 8);
    EXPECT_EQ(bare->GetHandle()->m_rect.bottom, 0);

    auto* horizontal = new CCtlScrollBarH;
    const RECT across{0, 0, 122, 20};
    const SLayoutNode element = Node("ScrollBarH", {}, {Node("ButtonUL", {{"bgnormal", "left.an"}}),
                                                        Node("ButtonDR", {{"bgnormal", "right.an"}}),
                                                        Node("Handle", {{"background", "handle.an"}})});
    ASSERT_TRUE(horizontal->Create("hbar.an", &across, &root, &element));
    EXPECT_EQ(horizontal->GetTrack().left, 11);
    EXPECT_EQ(horizontal->GetTrack().right, 111);
    EXPECT_EQ(horizontal->GetDRButton()->m_x, 112);
    EXPECT_EQ(horizontal->GetHandle()->m_x, 11);
}

TEST_F(CtlScrollBarTest, APartElementWithoutItsPictureIsALayoutError)
{
    struct Case {
        SLayoutNode element;
        const char* text;
    } const cases[] = {
        {Node("ScrollBarV", {}, {Node("ButtonUL", {{"bghover", "up.an"}})}), "xml error: bgnormal must be specified"},
        {Node("ScrollBarV", {}, {Node("ButtonDR", {})}), "xml error: bgnormal must be specified"},
        {Node("ScrollBarV", {}, {Node("Handle", {{"bgnormal", "handle.an"}})}),
         "xml error: background must be specified"},
    };
    for (const Case& c : cases) {
        auto bar = std::make_unique<CCtlScrollBarV>();
        const RECT rect{0, 0, 20, 122};
        try {
            bar->Create("bar.an", &rect, nullptr, &c.element);
            ADD_FAILURE() << c.text;
        } catch (const CQelException& e) {
            EXPECT_STREQ(e.GetText(), c.text);
        }
    }
    // A picture that does not exist fails the creation without an error.
    auto bar = std::make_unique<CCtlScrollBarV>();
    const RECT rect{0, 0, 20, 122};
    const SLayoutNode missing = Node("ScrollBarV", {}, {Node("Handle", {{"background", "nothing.an"}})});
    EXPECT_FALSE(bar->Create("bar.an", &rect, nullptr, &missing));
}

TEST_F(CtlScrollBarTest, SettersClampAndTheTickPlacesTheHandleAndReportsOnce)
{
    CCtlScrollBarV* bar = Vertical(0, 10);
    bar->SetPos(15);
    EXPECT_EQ(bar->GetPos(), 10);
    Frame(1);
    Frame(1);
    EXPECT_EQ(positions.seen, std::vector<int>{10});
    EXPECT_FLOAT_EQ(bar->GetHandle()->m_y, 91);

    // A new range clamps the position without marking the bar, so the handle
    // stays where it was drawn.
    bar->SetRange(0, 5);
    EXPECT_EQ(bar->GetPos(), 5);
    EXPECT_FALSE(bar->IsDirty());
    Frame(1);
    EXPECT_FLOAT_EQ(bar->GetHandle()->m_y, 91);

    bar->SetPos(-3);
    bar->StepBack();
    bar->StepForward();
    bar->StepForward();
    Frame(1);
    EXPECT_EQ(positions.seen, (std::vector<int>{10, 2}));
    EXPECT_FLOAT_EQ(bar->GetHandle()->m_y, 11 + 80 * 2 / 5.0f);

    // An empty range never reports and keeps the handle at the track start.
    positions.seen.clear();
    bar->SetRange(0, 0);
    bar->SetPos(4);
    bar->StepForward();
    Frame(1);
    EXPECT_TRUE(positions.seen.empty());
    EXPECT_FLOAT_EQ(bar->GetHandle()->m_y, 11);
}

TEST_F(CtlScrollBarTest, TheWheelMovesByWholeNotchesOnlyWhileEnabled)
{
    struct Case {
        bool enabled;
        int delta;
        int position;
    } const cases[] = {
        {false, -120, 5}, {true, -120, 6}, {true, -240, 7}, {true, 120, 4},
        {true, 60, 5},    {true, -60, 5},  {true, -1200, 10}, {true, 1200, 0},
    };
    for (const Case& c : cases) {
        root.DeleteChildren();
        CCtlScrollBarV* bar = Vertical(0, 10);
        bar->SetPos(5);
        bar->EnableWheel(c.enabled);
        Wheel(c.delta);
        EXPECT_EQ(bar->GetPos(), c.position) << c.delta;
    }
    // A common control that routes the wheel switches its targets.
    root.DeleteChildren();
    CCtlScrollBarV* bar = Vertical(0, 10);
    root.SetWheelRouting(true);
    root.AddWheelTarget(bar);
    root.SetWheelTargetsActive(true);
    EXPECT_TRUE(bar->IsWheelEnabled());
}

TEST_F(CtlScrollBarTest, APressOnTheTrackJumpsOnePageTowardsItWithinTheRange)
{
    CCtlScrollBarV* bar = Vertical(0, 10);
    bar->m_page = 4;
    bar->SetPos(5);
    Frame(1); // handle at 11 + 40 = 51 .. 71 in the bar
    struct Step {
        int y; // in the bar
        int position;
    } const steps[] = {{30, 1}, {15, 0}, {60, 4}, {60, 4}, {100, 8}, {110, 10}};
    for (const Step& s : steps) {
        Send(kLeftPress, 110, 50 + s.y);
        Send(kLeftRelease, 110, 50 + s.y);
        Frame(1);
        EXPECT_EQ(bar->GetPos(), s.position) << s.y;
    }
    // Other events over the track are taken and change nothing.
    EXPECT_TRUE(bar->HandleInput(InputEvent{kRightPress, 0, Point(110, 80)}));
    EXPECT_EQ(bar->GetPos(), 10);
}

TEST_F(CtlScrollBarTest, AHeldStepButtonRepeatsEvery100Milliseconds)
{
    CCtlScrollBarV* bar = Vertical(0, 100);
    Frame(1);
    Send(kLeftPress, 110, 165); // the down button
    struct Step {
        std::uint32_t ms;
        int position;
    } const steps[] = {{50, 0}, {40, 0}, {20, 1}, {50, 1}, {60, 2}, {100, 2}, {10, 3}};
    for (const Step& s : steps) {
        Frame(s.ms);
        EXPECT_EQ(bar->GetPos(), s.position) << s.ms;
    }
    Send(kLeftRelease, 110, 165); // the release inside is a click too
    Frame(1);
    EXPECT_EQ(bar->GetPos(), 4);
    Frame(300);
    EXPECT_EQ(bar->GetPos(), 4);
    Send(kLeftPress, 110, 55);
    Send(kLeftRelease, 110, 55);
    Frame(1);
    EXPECT_EQ(bar->GetPos(), 3);
    // Each frame reports the position once, the last one it reached.
    EXPECT_EQ(positions.seen, (std::vector<int>{1, 2, 4, 3}));
}

TEST_F(CtlScrollBarTest, ADragReportsEveryMoveAndTheReleaseSettlesTheHandle)
{
    CCtlScrollBarV* bar = Vertical(0, 10);
    Frame(1);
    // Grab the handle 5 pixels below its top (screen y 61 + 5).
    Send(kLeftPress, 110, 66);
    EXPECT_TRUE(bar->GetHandle()->IsLeftDragging());
    EXPECT_TRUE(CCtlInput::IsCaptured());
    Send(kMove, 110, 106); // 40 down: the handle's top at 51
    EXPECT_FLOAT_EQ(bar->GetHandle()->m_y, 51);
    EXPECT_EQ(bar->GetPos(), 5);
    Send(kMove, 130, 96); // the pointer may leave the bar sideways
    EXPECT_EQ(bar->GetPos(), 3);
    Send(kMove, 110, 500); // clamped to the track's end
    EXPECT_FLOAT_EQ(bar->GetHandle()->m_y, 91);
    Send(kMove, 110, 99);
    EXPECT_FLOAT_EQ(bar->GetHandle()->m_y, 44);
    EXPECT_EQ(positions.seen, (std::vector<int>{5, 3, 10, 4}));
    EXPECT_FALSE(bar->IsDirty());
    Send(kLeftRelease, 110, 99);
    EXPECT_FALSE(CCtlInput::IsCaptured());
    Frame(1);
    // The handle jumps to the exact place of position 4.
    EXPECT_FLOAT_EQ(bar->GetHandle()->m_y, 11 + 32);
    EXPECT_EQ(positions.seen.back(), 4);

    // A right drag fires its own codes, which the bar ignores.
    Codes codes;
    bar->GetHandle()->GetClickList().Add(MakeDelegate(&codes, &Codes::On));
    Send(kRightPress, 110, 100);
    Send(kMove, 110, 130);
    Send(kRightRelease, 110, 130);
    EXPECT_EQ(codes.seen, (std::vector<int>{kHandleRightDrag, kHandleRightDrop}));
    EXPECT_EQ(bar->GetPos(), 4);
    EXPECT_FALSE(CCtlInput::IsCaptured());
}

TEST_F(CtlScrollBarTest, TheHandleFiresItsCodesWhileDragging)
{
    auto* handle = new CCtlHandle;
    const RECT rect{10, 10, 30, 30};
    ASSERT_TRUE(handle->Create("handle.an", &rect, &root, -1));
    Codes codes;
    handle->GetClickList().Add(MakeDelegate(&codes, &Codes::On));
    struct Step {
        std::uint32_t type;
        int x, y;
    } const steps[] = {
        {kMove, 50, 50},        // outside, not captured: nothing
        {kLeftPress, 15, 15},   // grab
        {kMove, 60, 60},        // 32
        {kRightPress, 70, 70},  // outside while captured: nothing
        {kLeftRelease, 60, 60}, // 33, capture off
        {kLeftRelease, 15, 15}, // not dragging: nothing
        {kRightPress, 20, 20},
        {kLeftPress, 21, 21}, // both buttons
        {kMove, 22, 22},      // 32 and 34
        {kRightRelease, 22, 22},
        {kMove, 23, 23},
        {kLeftRelease, 23, 23},
    };
    for (const Step& s : steps)
        Send(s.type, s.x, s.y);
    EXPECT_EQ(codes.seen, (std::vector<int>{32, 33, 32, 34, 35, 32, 33}));
    EXPECT_FALSE(CCtlInput::IsCaptured());
    EXPECT_FLOAT_EQ(handle->GetLeftGrabX(), 11);
}

TEST_F(CtlScrollBarTest, TheSliderSnapsToItsGridByArithmetic)
{
    struct Case {
        std::int32_t minimum, maximum, page, position, snapped;
    } const cases[] = {
        {0, 10, 3, 7, 6},   {0, 10, 3, 8, 9},   {0, 10, 3, 10, 10}, {0, 10, 3, 0, 0},
        {0, 10, 4, 6, 8},   // a tie goes up
        {5, 25, 10, 9, 5},  {5, 25, 10, 11, 15}, {-10, 10, 5, -7, -5},
        {0, INT_MAX, 1000000000, INT_MAX - 1, INT_MAX - 1}, // the next grid value lies past the maximum
        {0, INT_MAX, 1000000000, 1499999999, 1000000000},
        {0, 10, -2, 7, 7}, {0, 10, 0, 7, 7}, // a page below 1 counts as 1
    };
    for (const Case& c : cases) {
        root.DeleteChildren();
        CCtlSlider* slider = Slider(c.minimum, c.maximum, c.page);
        slider->SetPos(c.position);
        Frame(1);
        EXPECT_EQ(slider->GetPos(), c.snapped) << c.minimum << ".." << c.maximum << " / " << c.page << " @ "
                                               << c.position;
    }
}

TEST_F(CtlScrollBarTest, TheSliderRoundsWhereABarTruncatesAndTakesPressesOffItsHandle)
{
    CCtlSlider* slider = Slider(0, 10, 1);
    EXPECT_EQ(slider->ValueFromHandle(39, 0), 5);
    CCtlScrollBarV* bar = Vertical(0, 10);
    EXPECT_EQ(bar->ValueFromHandle(0, 11 + 39), 4);

    // A press at 50 of 80 pixels of travel: 6.25 truncated, then snapped.
    positions.seen.clear();
    Send(kLeftPress, 150, 60);
    Frame(1);
    EXPECT_EQ(slider->GetPos(), 6);
    EXPECT_FLOAT_EQ(slider->GetHandle()->m_x, 48);
    // A press on the handle is the handle's, and the wheel does nothing.
    slider->EnableWheel(true);
    Send(kLeftPress, 150, 60);
    Wheel(-120);
    Frame(1);
    EXPECT_EQ(slider->GetPos(), 6);
    EXPECT_EQ(positions.seen, std::vector<int>{6});
}

TEST_F(CtlScrollBarTest, AHandleAsLongAsItsTrackStandsForTheMinimum)
{
    CCtlSlider* slider = Slider(3, 10, 1, "long.an");
    EXPECT_EQ(slider->ValueFromHandle(0, 0), 3);
    EXPECT_EQ(slider->ValueFromHandle(50, 0), 3);
    slider->SetPos(8);
    Frame(1);
    EXPECT_FLOAT_EQ(slider->GetHandle()->m_x, 0);

    auto* bar = new CCtlScrollBarV;
    bar->SetRange(2, 9);
    const RECT rect{0, 200, 20, 222};
    const SLayoutNode element = Node("ScrollBarV", {}, {Node("Handle", {{"background", "handle.an"}})});
    ASSERT_TRUE(bar->Create(nullptr, &rect, &root, &element)); // track 1..21 for a 20-pixel handle
    EXPECT_EQ(bar->ValueFromHandle(0, 1), 2);
    EXPECT_EQ(bar->ValueFromHandle(0, 5), 2);
}

TEST_F(CtlScrollBarTest, ASliderWithoutItsHandleElementIsALayoutError)
{
    CCtlSlider slider;
    const RECT rect{0, 0, 100, 20};
    const SLayoutNode element = Node("Slider");
    EXPECT_THROW(slider.Create("slider.an", &rect, nullptr, &element), CQelException);
    EXPECT_THROW(slider.Create("slider.an", &rect, nullptr, nullptr), CQelException);
    // The handle's picture is optional.
    auto* bare = new CCtlSlider;
    const SLayoutNode plain = Node("Slider", {}, {Node("Handle")});
    ASSERT_TRUE(bare->Create("slider.an", &rect, &root, &plain));
    EXPECT_EQ(bare->GetHandle()->m_rect.right, 0);
}
