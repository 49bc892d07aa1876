// Input through the control tree: which control a click reaches, the mouse
// capture, hover tooltips on a clock the test sets, and tooltips of controls
// that go away.
#include "2DControl/CtlBase.h"
#include "2DControl/QelUIMgr.h"
#include "System/Timer.h"
#include "tests/2DControl/UITestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace {

struct Clicks {
    std::map<CCtlBase*, int> count;
    void OnClick(int code, CCtlBase* control, std::uint32_t) { count[control] += code; }
};

class CtlInputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui.Initialize();
        SetFocusInput(nullptr);
        CCtlInput::SetCapture(false);
        At(0);
    }
    void At(std::uint32_t ms)
    {
        clock.Set(1000 + ms);
        frame.Tick();
    }
    TestControl* Button(float x, float y, int w, int h, const char* name)
    {
        auto* b = new TestControl(x, y, w, h, nullptr, name);
        b->GetClickList().Add(MakeDelegate(&clicks, &Clicks::OnClick));
        root.AddChild(b);
        return b;
    }
    void Click(int x, int y)
    {
        root.HandleInputTree(InputEvent{7, 0, Point(x, y)});
        root.HandleInputTree(InputEvent{1, 0, Point(x, y)});
        root.HandleInputTree(InputEvent{4, 0, Point(x, y)});
    }

    testing_support::FakeClock clock{1000};
    CFrameTimer frame;
    CQelUIMgr ui;
    Clicks clicks;
    TestControl root;
};

} // namespace

TEST_F(CtlInputTest, ClickReachesTheTopmostVisibleEnabledControlOnce)
{
    enum Change { kNone, kHideTop, kDisableTop, kDisableParent, kHideAll };
    struct Case {
        Change change;
        int winner; // index into bottom, middle, top; -1 none
    } const cases[] = {
        {kNone, 2}, {kHideTop, 1}, {kDisableTop, 1}, {kDisableParent, 0}, {kHideAll, -1},
    };
    for (const Case& c : cases) {
        root.DeleteChildren();
        clicks.count.clear();
        SetFocusInput(nullptr);
        TestControl* bottom = Button(0, 0, 100, 100, "bottom");
        TestControl* middle = Button(20, 20, 60, 60, "middle");
        // The top one's parent has no area of its own to take a press with.
        auto* holder = new TestControl(30, 30, 0, 0);
        root.AddChild(holder);
        auto* top = new TestControl(0, 0, 40, 40, nullptr, "top");
        top->GetClickList().Add(MakeDelegate(&clicks, &Clicks::OnClick));
        holder->AddChild(top);
        switch (c.change) {
        case kNone: break;
        case kHideTop: top->SetVisible(false); break;
        case kDisableTop: top->SetEnabled(false); break;
        case kDisableParent:
            holder->SetEnabled(false);
            middle->SetVisible(false);
            break;
        case kHideAll: root.SetVisible(false); break;
        }
        Click(50, 50);
        TestControl* const buttons[] = {bottom, middle, top};
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(clicks.count[buttons[i]], i == c.winner ? 1 : 0)
                << "change " << c.change << ", " << buttons[i]->GetName();
        EXPECT_FALSE(CCtlInput::IsCaptured());
    }
}

TEST_F(CtlInputTest, PressHoldsTheCaptureWhileDragging)
{
    TestControl* left = Button(0, 0, 100, 100, "left");
    TestControl* right = Button(200, 0, 100, 100, "right");
    root.HandleInputTree(InputEvent{1, 0, Point(50, 50)});
    EXPECT_TRUE(CCtlInput::IsCaptured());
    EXPECT_EQ(CCtlInput::GetFocusInput(), left);

    // Dragged over the other control: it is not hovered and takes nothing.
    root.HandleInputTree(InputEvent{7, 0, Point(250, 50)});
    EXPECT_FALSE(right->IsHovering());
    EXPECT_EQ(CCtlInput::GetFocusInput(), left);
    EXPECT_FALSE(right->TakeFocus());

    // Released outside: no click, and the capture is gone.
    root.HandleInputTree(InputEvent{4, 0, Point(250, 50)});
    EXPECT_FALSE(CCtlInput::IsCaptured());
    EXPECT_EQ(clicks.count[left] + clicks.count[right], 0);

    // Hiding (or disabling) the control that holds the capture lets it go.
    for (const bool hide : {true, false}) {
        root.HandleInputTree(InputEvent{1, 0, Point(50, 50)});
        ASSERT_TRUE(CCtlInput::IsCaptured());
        if (hide)
            left->SetVisible(false);
        else
            root.SetEnabled(false);
        EXPECT_FALSE(CCtlInput::IsCaptured()) << hide;
        left->SetVisible(true);
        root.SetEnabled(true);
        root.HandleInputTree(InputEvent{4, 0, Point(50, 50)});
    }
}

TEST_F(CtlInputTest, WheelEventsHitTestWhereTheCursorIs)
{
    // A wheel notch's parameter (120) read as a point would be (120, 0).
    TestControl* atDelta = Button(100, 0, 50, 20, "atDelta");
    TestControl* atCursor = Button(400, 300, 50, 50, "atCursor");
    root.HandleInputTree(InputEvent{7, 0, Point(420, 320)});
    root.HandleInputTree(InputEvent{11, 0, 120});
    EXPECT_FALSE(atDelta->IsHovering());
    EXPECT_TRUE(atCursor->IsHovering());
}

TEST_F(CtlInputTest, TooltipShowsAfterTheMouseRestsMoreThan100Ms)
{
    TestControl* control = Button(100, 100, 100, 50, "withTip");
    auto* tip = new TestControl(0, 0, 60, 20);
    control->SetTip(tip);
    CCtlBase* layer = ui.GetTipLayer();

    root.HandleInputTree(InputEvent{7, 0, Point(150, 120)});
    At(100);
    root.Update();
    EXPECT_EQ(layer->GetChildCount(), 0u);
    At(101);
    root.Update();
    ASSERT_EQ(layer->GetChildCount(), 1u);
    EXPECT_EQ(layer->GetChild(0), tip);
    EXPECT_FLOAT_EQ(tip->m_x, 150);
    EXPECT_FLOAT_EQ(tip->m_y, 100); // above the cursor by its height
    EXPECT_EQ(tip->m_depth, 6001);

    // The next mouse event hides it at the next tick, and a moving mouse
    // never shows it.
    for (std::uint32_t t = 110; t < 400; t += 50) {
        root.HandleInputTree(InputEvent{7, 0, Point(160, 120)});
        At(t);
        root.Update();
        EXPECT_EQ(layer->GetChildCount(), 0u) << t;
    }

    // Near the right edge it opens to the left, near the top below.
    root.DeleteChildren();
    control = Button(700, 0, 100, 50, "corner");
    tip = new TestControl(0, 0, 60, 20);
    control->SetTip(tip);
    root.HandleInputTree(InputEvent{7, 0, Point(780, 10)});
    At(1000);
    root.Update();
    ASSERT_EQ(layer->GetChildCount(), 1u);
    EXPECT_FLOAT_EQ(tip->m_x, 720);
    EXPECT_FLOAT_EQ(tip->m_y, 10);

    // Disabling the hovered control hides its tip.
    control->SetEnabled(false);
    control->Tick();
    EXPECT_EQ(layer->GetChildCount(), 0u);
    EXPECT_FALSE(control->IsTipShown());
}

TEST_F(CtlInputTest, ATipShownWhenItsControlIsDeletedLeavesTheTipLayer)
{
    int deleted = 0;
    TestControl* control = Button(0, 0, 100, 100, "goes");
    control->SetTip(new TestControl(nullptr, "tip", &deleted));
    root.HandleInputTree(InputEvent{7, 0, Point(10, 10)});
    At(200);
    root.Update();
    ASSERT_EQ(ui.GetTipLayer()->GetChildCount(), 1u);

    delete control;
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(ui.GetTipLayer()->GetChildCount(), 0u);
    EXPECT_EQ(CCtlInput::GetFocusInput(), nullptr);
    ui.HideTip();

    // Replacing a shown tip takes the old one out too.
    control = Button(0, 0, 100, 100, "again");
    control->SetTip(new TestControl(nullptr, "tip", &deleted));
    root.HandleInputTree(InputEvent{7, 0, Point(20, 20)});
    At(400);
    root.Update();
    ASSERT_EQ(ui.GetTipLayer()->GetChildCount(), 1u);
    control->SetTip(nullptr);
    EXPECT_EQ(deleted, 2);
    EXPECT_EQ(ui.GetTipLayer()->GetChildCount(), 0u);
}
