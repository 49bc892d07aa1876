// The common control: its background animation from the UI pictures, the
// creations that fail, and its default input (key and wheel events reported
// and passed on, mouse events taken when they hit).
#include "2DControl/CtlStatic.h"
#include "2DControl/EftTimed.h"
#include "2DControl/QelUIMgr.h"
#include "2DControl/UIFolder.h"
#include "System/ArcFile.h"
#include "System/Timer.h"
#include "System/UIPicMgr.h"
#include "platform/PathResolver.h"
#include "tests/2DControl/UITestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

struct Reports {
    std::vector<std::string> log;
    void OnKeyDown(std::uint32_t code, std::uint32_t param, CCtlBase*)
    {
        log.push_back("down " + std::to_string(code) + " " + std::to_string(param));
    }
    void OnKeyUp(std::uint32_t code, std::uint32_t, CCtlBase*) { log.push_back("up " + std::to_string(code)); }
    void OnWheel(CCtlBase*, int notches) { log.push_back("wheel " + std::to_string(notches)); }
    void OnWheelTarget(CCtlBase*) { log.push_back("target"); }
    void Watch(CCtlStatic& c)
    {
        c.GetKeyDownList().Add(MakeDelegate(this, &Reports::OnKeyDown));
        c.GetKeyUpList().Add(MakeDelegate(this, &Reports::OnKeyUp));
        c.GetWheelList().Add(MakeDelegate(this, &Reports::OnWheel));
        c.GetWheelTargetList().Add(MakeDelegate(this, &Reports::OnWheelTarget));
    }
};

class CtlStaticTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        platform::ClearPathCache();
        ClearArcFolder();
        SetFocusInput(nullptr);
        CCtlInput::SetCapture(false);
        frame.Update();
        ASSERT_TRUE(WritePictureFolder("bg", {{"bg\\glow.an", {Plain(40, 20, 0xFFFF0000), Plain(40, 20, 0xFF00FF00)}},
                                              {"bg\\still.an", {Plain(8, 8, 0xFF0000FF)}}}));
        pictures.LoadPics("bg\\");
    }
    void Frame(std::uint32_t ms)
    {
        now += ms;
        clock.Set(now);
        frame.Tick();
    }

    std::uint32_t now = 1000;
    testing_support::FakeClock clock{1000};
    CFrameTimer frame;
    CTextureMgrD3D textures{nullptr};
    CUIPicMgr pictures;
    CQelUIMgr ui;
    Reports reports;
};

} // namespace

TEST_F(CtlStaticTest, BackgroundPlaysFromTheCurrentFolderAndBadOnesFailTheCreation)
{
    CCtlStatic parent;
    const CUIFolderScope folder("bg\\");

    // No background: no picture, attached.
    auto* plain = new CCtlStatic;
    const RECT box{5, 6, 25, 16};
    ASSERT_TRUE(plain->Create(nullptr, &box, &parent, -1));
    EXPECT_EQ(plain->GetParent(), &parent);
    EXPECT_EQ(plain->GetBackground(), nullptr);
    EXPECT_TRUE(plain->GetEffects().empty());
    plain->Update();
    EXPECT_EQ(plain->m_picture, 0u);
    EXPECT_EQ(plain->m_x, 5);
    EXPECT_EQ(plain->m_rect.right, 20);

    // An unknown animation fails and the control stays out of the tree.
    CCtlStatic missing;
    EXPECT_FALSE(missing.Create("nothing.an", &box, &parent, -1));
    EXPECT_EQ(missing.GetParent(), nullptr);
    EXPECT_TRUE(missing.GetEffects().empty());
    EXPECT_EQ(parent.GetChildCount(), 1u);

    // A rectangle without area takes the picture's size; the frames change
    // every 50 ms by default.
    auto* glow = new CCtlStatic;
    const RECT at{30, 40, 30, 40};
    ASSERT_TRUE(glow->Create("glow.an", &at, &parent, -1));
    EXPECT_EQ(glow->m_rect.right, 40);
    EXPECT_EQ(glow->m_rect.bottom, 20);
    ASSERT_NE(glow->GetBackground(), nullptr);
    const std::vector<TextureHandle> frames = glow->GetBackground()->GetFrames();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(glow->m_picture, 0u); // until the first update
    glow->Update();
    EXPECT_EQ(glow->m_picture, frames[0]);
    Frame(49);
    glow->Update();
    EXPECT_EQ(glow->m_picture, frames[0]);
    Frame(1);
    glow->Update();
    EXPECT_EQ(glow->m_picture, frames[1]);

    // Another background replaces the first in the effect list; a failed
    // one keeps it.
    ASSERT_TRUE(glow->SetBackground("still.an", nullptr));
    ASSERT_EQ(glow->GetEffects().size(), 1u);
    EXPECT_EQ(glow->GetEffects()[0], glow->GetBackground());
    EXPECT_EQ(glow->GetBackground()->GetFrames().size(), 1u);
    CEftAnimation* still = glow->GetBackground();
    EXPECT_FALSE(glow->SetBackground("nothing.an", nullptr));
    EXPECT_EQ(glow->GetBackground(), still);
    glow->SetBackgroundInterval(200);
    EXPECT_EQ(still->GetPeriod(), 200u);

    // A background an owner finished is gone with it.
    still->SetFinished();
    glow->Update();
    EXPECT_EQ(glow->GetBackground(), nullptr);
    glow->SetBackgroundInterval(10); // nothing to change

    // The frame interval set before creation is the background's.
    auto* slow = new CCtlStatic;
    slow->SetFrameInterval(120);
    ASSERT_TRUE(slow->Create("glow.an", &at, &parent, 1));
    EXPECT_EQ(slow->GetBackground()->GetPeriod(), 120u);
}

TEST_F(CtlStaticTest, KeysAndWheelAreReportedAndPassedOnMouseEventsTakenWhenTheyHit)
{
    CCtlStatic root;
    auto* c = new CCtlStatic;
    const RECT box{10, 10, 110, 60};
    ASSERT_TRUE(c->Create(nullptr, &box, &root, -1));
    reports.Watch(*c);

    struct Case {
        InputEvent event;
        bool taken;
        std::vector<std::string> log;
    } const cases[] = {
        {{12, 28, 7}, false, {"down 28 7"}},
        {{13, 1, 0}, false, {"up 1"}},
        {{7, 0, Point(20, 20)}, true, {}},
        {{1, 0, Point(200, 20)}, false, {}},
        {{1, 0, Point(109, 59)}, true, {}},
        {{1, 0, Point(110, 59)}, false, {}},
    };
    for (const Case& k : cases) {
        reports.log.clear();
        EXPECT_EQ(c->HandleInput(k.event), k.taken) << k.event.type << " " << k.event.param;
        EXPECT_EQ(reports.log, k.log) << k.event.type;
    }
    // A key event walks on through the whole tree.
    reports.log.clear();
    EXPECT_FALSE(root.HandleInputTree(InputEvent{12, 57, 0}));
    EXPECT_EQ(reports.log, std::vector<std::string>{"down 57 0"});
    EXPECT_EQ(CCtlInput::GetFocusInput(), static_cast<CCtlInput*>(c));
}

TEST_F(CtlStaticTest, WheelNotchesAndWheelTargets)
{
    CCtlStatic c;
    const RECT box{0, 0, 100, 50};
    ASSERT_TRUE(c.Create(nullptr, &box, nullptr, -1));
    reports.Watch(c);
    // The wheel is hit-tested where the cursor last was.
    c.HandleInput(InputEvent{7, 0, Point(10, 10)});
    EXPECT_TRUE(c.HandleInput(InputEvent{11, 0, std::uint32_t(-240)}));
    EXPECT_EQ(reports.log, std::vector<std::string>{"wheel -2"});

    // A left press inside fires the wheel-target list only when the control
    // routes the wheel and has a target.
    CCtlStatic target;
    struct Case {
        bool routing, withTarget;
        std::uint32_t type;
        bool fires;
    } const cases[] = {
        {false, true, 1, false}, {true, false, 1, false}, {true, true, 1, true}, {true, true, 2, false}};
    for (const Case& k : cases) {
        CCtlStatic routed;
        ASSERT_TRUE(routed.Create(nullptr, &box, nullptr, -1));
        reports.log.clear();
        reports.Watch(routed);
        routed.SetWheelRouting(k.routing);
        if (k.withTarget)
            routed.AddWheelTarget(&target);
        routed.HandleInput(InputEvent{k.type, 0, Point(5, 5)});
        EXPECT_EQ(reports.log.size(), k.fires ? 1u : 0u) << k.routing << k.withTarget << k.type;
    }
}
