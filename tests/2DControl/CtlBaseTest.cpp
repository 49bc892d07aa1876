// The control tree: order, ownership and deletion, names, hit tests,
// transforms, colour inheritance, the update walk and element drawing,
// checked through a recording 2D renderer.
#include "2DControl/CtlBase.h"
#include "2DControl/EftBase.h"
#include "2DControl/QelUIMgr.h"
#include "System/Timer.h"
#include "platform/FileSystem.h"
#include "platform/Image.h"
#include "platform/PathResolver.h"
#include "System/ArcFile.h"
#include "tests/2DControl/UITestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// An effect the test steers by hand: `finished` and `paused` are plain fields that the element
// reads through IsFinished and IsPaused. The destructor counts through a pointer into the test
// body, so that counter has to be declared before, and outlive, the element that owns the effects.
struct ProbeEffect final : CEftBase {
    explicit ProbeEffect(int* deleted) : m_deleted(deleted) {}
    ~ProbeEffect() override { ++*m_deleted; }
    void Update() override { ++updates; }
    bool IsFinished() const override { return finished; }
    void SetPaused(bool p) override { paused = p; }
    bool IsPaused() const override { return paused; }
    const char* GetTypeName() const override { return "Probe"; }
    void SetName(const std::string& n) override { name = n; }
    const std::string& GetName() const override { return name; }
    void Stop() override {}
    int* m_deleted;
    int updates = 0;
    bool finished = false, paused = false;
    std::string name;
};

// The controls are locals of each test body, so they are destroyed before these two members, while
// the name map and the recorder still exist. Render is called without the recorder, which picks up
// the draws by being alive.
class CtlBaseTest : public ::testing::Test {
protected:
    CQelUIMgr ui;
    Recording2D recorder;
};

// Works in a temporary directory because the test writes a real picture file. It makes its own
// recorder after the texture manager instead of sharing the fixture above.
class CtlElementDraw : public TempDirTest {};

} // namespace

TEST_F(CtlBaseTest, NewestChildIsDrawnLastAndSeesInputFirst)
{
    std::vector<std::string> log;
    TestControl root(&log, "root");
    for (const char* name : {"A", "B", "C"}) {
        auto* child = new TestControl(0, 0, 10, 10, &log, name);
        child->m_picture = 1;
        root.AddChild(child);
    }
    // AddChild puts the newcomer at index 0, so adding A, B, C leaves the list as C, B, A.
    EXPECT_EQ(root.GetFirstChild()->GetName(), "C");
    EXPECT_EQ(root.GetChild(0)->GetTreeLevel(), 1);

    root.Render(nullptr);
    // Four controls are rendered but only three were given a picture; the root adds no draw.
    ASSERT_EQ(recorder.draws.size(), 3u);

    // The root is a layer root: it passes events on without looking at them.
    root.HandleInputTree(InputEvent{7, 0, Point(50, 50)});
    EXPECT_EQ(log, (std::vector<std::string>{"C", "B", "A"}));
}

TEST_F(CtlBaseTest, DeletingAControlTakesOnlyItsOwnSubtree)
{
    // Every TestControl given this address adds one to it when destroyed, so the counts below tell
    // exactly which controls have gone.
    int deleted = 0;
    auto root = std::make_unique<TestControl>(nullptr, "root", &deleted);
    std::vector<TestControl*> kids;
    for (int i = 0; i < 4; ++i) {
        kids.push_back(new TestControl(nullptr, std::to_string(i), &deleted));
        root->AddChild(kids.back());
    }
    // The children now stand as 3, 2, 1, 0, and child 1 has a child of its own.
    kids[1]->AddChild(new TestControl(nullptr, "grandchild", &deleted));

    // Still linked: it leaves the list, its later and earlier siblings stay.
    delete kids[1];
    // Child 1 and its grandchild.
    EXPECT_EQ(deleted, 2);
    ASSERT_EQ(root->GetChildCount(), 3u);
    EXPECT_EQ(root->GetChild(0), kids[3]);
    EXPECT_EQ(root->GetChild(1), kids[2]);
    EXPECT_EQ(root->GetChild(2), kids[0]);

    // Detached children are not deleted with their old parent.
    auto* detached = kids[0];
    // Removing a control hands its ownership to the caller, which is why the test has to delete it
    // itself further down.
    detached->RemoveFromParent();
    EXPECT_EQ(detached->GetParent(), nullptr);
    root->DeleteChildren();
    // The two from before plus children 3 and 2. Child 0 was unlinked first and is not reached.
    EXPECT_EQ(deleted, 4);
    EXPECT_EQ(root->GetChildCount(), 0u);
    delete detached;
    // Five of the six controls; the root itself lives until its unique_ptr leaves the test.
    EXPECT_EQ(deleted, 5);
}

TEST_F(CtlBaseTest, LongAndDeepTreesAreDeletedWithoutRecursion)
{
    int deleted = 0;
    {
        // The inner scope ends the list's life before the final count: 10000 children and the list
        // itself make 10001.
        TestControl list(nullptr, "list", &deleted);
        for (int i = 0; i < 10000; ++i)
            list.AddChild(new TestControl(nullptr, {}, &deleted));
        // One in the middle goes alone.
        delete list.GetChild(5000);
        EXPECT_EQ(list.GetChildCount(), 9999u);
        EXPECT_EQ(deleted, 1);
    }
    EXPECT_EQ(deleted, 10001);

    // Far deeper than the stack could hold one frame per level.
    deleted = 0;
    constexpr int kDepth = 150000;
    auto* top = new TestControl(nullptr, {}, &deleted);
    CCtlBase* bottom = top;
    // Starts at 1 because `top` is already the first level, so the chain holds exactly kDepth
    // controls.
    for (int i = 1; i < kDepth; ++i) {
        auto* next = new TestControl(nullptr, {}, &deleted);
        bottom->AddChild(next);
        bottom = next;
    }
    // The depth passes down the whole chain, each level one more than its parent: the bottom gets
    // 10 + 149999 = 150009. Like deletion, this walk has to manage without a stack frame per
    // level.
    top->SetDepth(10);
    EXPECT_EQ(bottom->m_depth, 10 + kDepth - 1);
    delete top;
    EXPECT_EQ(deleted, kDepth);
}

TEST_F(CtlBaseTest, AControlCannotBecomeItsOwnDescendant)
{
    TestControl root;
    auto* child = new TestControl;
    root.AddChild(child);
    // Root is already the child's parent, so accepting this would close the parent chain into a
    // loop. The call must leave both links as they were.
    child->AddChild(&root);
    EXPECT_EQ(root.GetParent(), nullptr);
    // Moving a child to another parent takes it out of the first.
    TestControl other;
    // No RemoveFromParent is needed first: AddChild unlinks the child from its old parent, so only
    // one parent is left to delete it.
    other.AddChild(child);
    EXPECT_EQ(root.GetChildCount(), 0u);
    EXPECT_EQ(child->GetParent(), &other);
}

TEST_F(CtlBaseTest, DestroyedControlsLeaveTheNameMap)
{
    auto* first = new TestControl(nullptr, "Ok");
    ui.RegisterControl("Ok", first);
    // One control may hold several names. Deleting it has to clear them all, not just the one it
    // was made with.
    ui.RegisterControl("OkAlias", first);
    EXPECT_EQ(ui.FindControl("Ok"), first);
    delete first;
    EXPECT_EQ(ui.FindControl("Ok"), nullptr);
    EXPECT_EQ(ui.FindControl("OkAlias"), nullptr);

    // A name taken over by a newer control stays with it when the older one
    // goes, and a whole tree's names go with the tree.
    auto root = std::make_unique<TestControl>();
    auto* older = new TestControl(nullptr, "Close");
    auto* newer = new TestControl(nullptr, "Close");
    root->AddChild(older);
    root->AddChild(newer);
    ui.RegisterControl("Close", older);
    ui.RegisterControl("Close", newer);
    // The name now maps to `newer`, so removal has to go by the control the entry points at. Going
    // by the name alone would drop the newer control's entry.
    delete older;
    EXPECT_EQ(ui.FindControl("Close"), newer);
    root.reset();
    EXPECT_EQ(ui.FindControl("Close"), nullptr);
    // Unregistering an unknown name has to be harmless; there is nothing to check beyond the call
    // returning.
    ui.UnregisterControl("never there");
}

TEST_F(CtlBaseTest, HitTestUsesTheScreenOriginAndTheLocalSize)
{
    TestControl parent(50, 20, 300, 300);
    auto* child = new TestControl(10, 5, 100, 40);
    parent.AddChild(child);
    // The child's screen origin is (50 + 10, 20 + 5) = (60, 25) and its size 100 by 40, so it
    // covers x from 60 up to 160 and y from 25 up to 65. The left and top edges belong to it, the
    // right and bottom edges do not.
    struct Case {
        float x, y;
        bool hit;
    } const cases[] = {
        {59.9f, 30, false}, {60, 30, true},  {159.9f, 30, true}, {160, 30, false},
        {100, 24.9f, false}, {100, 25, true}, {100, 64.9f, true}, {100, 65, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(child->HitTest(c.x, c.y), c.hit) << c.x << "," << c.y;
    const D3DXVECTOR2 screen = child->LocalToScreen({1, 2});
    EXPECT_FLOAT_EQ(screen.x, 61);
    EXPECT_FLOAT_EQ(screen.y, 27);
    const D3DXVECTOR2 local = child->ScreenToLocal(screen);
    EXPECT_FLOAT_EQ(local.x, 1);
    EXPECT_FLOAT_EQ(local.y, 2);
}

TEST_F(CtlBaseTest, TransformScalesAndRotatesAboutTheirCentres)
{
    CCtlPicture e;
    e.m_x = 100;
    e.m_y = 200;
    e.m_scaleX = 2;
    e.m_scaleY = 3;
    e.m_scaleCentreX = 10;
    e.m_scaleCentreY = 10;
    // Half of 255 is 127.5, cut to 0x7F, and a quarter is 63.75, cut to 0x3F. Red and blue keep
    // their default and come out as 0xFF.
    e.m_alpha = 0.5f;
    e.m_green = 0.25f;
    // The matrix and the packed colour are computed here from the fields, so the fields have to be
    // set first.
    e.UpdateTransform();
    D3DXVECTOR3 p(10, 10, 0), out;
    D3DXVec3TransformCoord(&out, &p, &e.GetMatrix());
    EXPECT_FLOAT_EQ(out.x, 110); // the centre stays put
    EXPECT_FLOAT_EQ(out.y, 210);
    // One pixel from the centre on each axis becomes 2 and 3 pixels after scaling: 100 + 10 + 2 =
    // 112 and 200 + 10 + 3 = 213.
    p = {11, 11, 0};
    D3DXVec3TransformCoord(&out, &p, &e.GetMatrix());
    EXPECT_FLOAT_EQ(out.x, 112);
    EXPECT_FLOAT_EQ(out.y, 213);
    // Channels are truncated to bytes.
    EXPECT_EQ(e.m_colour, 0x7FFF3FFFu);

    CCtlPicture r;
    const D3DXVECTOR3 z(0, 0, 1);
    D3DXQuaternionRotationAxis(&r.m_rotation, &z, D3DX_PI / 2);
    r.m_rotationCentreX = 5;
    r.m_rotationCentreY = 5;
    r.UpdateTransform();
    // The point lies (5, 0) from the centre (5, 5); a quarter turn makes that (0, 5), which gives
    // (5, 10). The comparison allows a small error because the rotation goes through a quaternion
    // in floats.
    p = {10, 5, 0};
    D3DXVec3TransformCoord(&out, &p, &r.GetMatrix());
    EXPECT_NEAR(out.x, 5, 1e-4);
    EXPECT_NEAR(out.y, 10, 1e-4);
}

TEST_F(CtlBaseTest, ChildrenInheritMatrixAndColourByTheirRenderFlags)
{
    TestControl parent(50, 0, 10, 10);
    // 0.502 * 255 is 128.01, which truncates to 128; 0.5 would give 127.
    parent.m_alpha = 0.502f; // 128
    parent.m_red = 1;
    parent.m_green = 0;
    parent.m_blue = 0;
    parent.m_picture = 1;
    // Inheriting means multiplying. With flags 5 and 7 the alpha is 0.502 * 0.5 = 0.251, or 0x40,
    // and the child sits at 50 + 10 = 60. With bit 2 the parent's red scales the child's to 0x7F
    // while its zero green and blue wipe out the child's. Flags 2 take the parent's alpha 0x80
    // unmultiplied.
    struct Case {
        std::uint32_t flags;
        std::uint32_t colour;
        float x;
    } const cases[] = {
        {5, 0x407FFF3F, 60}, // alpha from the parent, own colour
        {7, 0x407F0000, 60}, // colour and alpha from the parent
        {2, 0x807F0000, 10}, // colour with the parent's alpha, own matrix
        {0, 0x7F7FFF3F, 10},
    };
    for (const Case& c : cases) {
        auto* child = new TestControl(10, 0, 10, 10);
        child->m_renderFlags = c.flags;
        child->m_alpha = 0.5f;
        child->m_red = 0.5f;
        child->m_green = 1;
        child->m_blue = 0.25f;
        child->m_picture = 1;
        parent.AddChild(child);
        // The recorder serves all the cases, so the draws of the previous one must go before the
        // parent is rendered again.
        recorder.draws.clear();
        parent.Render(nullptr);
        ASSERT_EQ(recorder.draws.size(), 2u);
        EXPECT_EQ(recorder.draws[0].colour, 0x80FF0000u);
        EXPECT_EQ(recorder.draws[1].colour, c.colour) << "flags " << c.flags;
        // Row 3 of a D3DX matrix holds the translation, so this is the x position the quad is
        // drawn at.
        EXPECT_FLOAT_EQ(recorder.draws[1].matrix(3, 0), c.x) << "flags " << c.flags;
        // Otherwise the next case would render two children and record three draws.
        delete child;
    }
}

TEST_F(CtlBaseTest, TextTakesTheElementsAlphaAndSkipsEmptyTexts)
{
    CCtlPicture e;
    e.m_alpha = 0.502f; // 128
    e.m_textEffectKind = 2;
    e.m_depth = 7;
    e.UpdateTransform();
    const RECT r{0, 0, 100, 20};
    e.DrawText(0, "hi", 0x25, &r, -1, 0xFF123456);
    e.DrawTextPlain(0, "hi", 0x25, &r, -1, 0x80123456);
    e.DrawText(0, "", 0x25, &r, -1, 0xFF123456);
    e.DrawText(0, nullptr, 0x25, &r, -1, 0xFF123456);
    ASSERT_EQ(recorder.draws.size(), 2u);
    // The element's alpha 128 scales the text's own: 255 * 128 / 256 is cut to 0x7F, and below 128
    // * 128 / 256 = 0x40. The other channels are untouched.
    EXPECT_EQ(recorder.draws[0].colour, 0x7F123456u);
    EXPECT_EQ(recorder.draws[0].effectKind, 2u);
    EXPECT_EQ(recorder.draws[0].layer, 7u);
    EXPECT_EQ(recorder.draws[1].colour, 0x40123456u);
    // The plain variant ignores the element's text effect but still applies its alpha.
    EXPECT_EQ(recorder.draws[1].effectKind, 0u);
}

TEST_F(CtlBaseTest, ElementUpdateAdvancesItsClockAndDropsFinishedEffects)
{
    testing_support::FakeClock clock(1000);
    CFrameTimer frame;
    // Takes 1000 as the starting time, so the Tick after the clock moves to 1040 yields a frame of
    // 40 ms.
    frame.Update();
    int deleted = 0;
    CCtlPicture e;
    auto* running = new ProbeEffect(&deleted);
    auto* paused = new ProbeEffect(&deleted);
    auto* done = new ProbeEffect(&deleted);
    paused->paused = true;
    // The element owns its effects from here on and deletes them, either when they finish or in
    // ClearEffects.
    e.AddEffect(running);
    e.AddEffect(paused);
    e.AddEffect(done);
    clock.Set(1040);
    frame.Tick();
    e.Update();
    EXPECT_EQ(e.GetClock(), 40u);
    EXPECT_EQ(running->updates, 1);
    EXPECT_EQ(paused->updates, 0);
    EXPECT_EQ(deleted, 0);
    done->finished = true;
    e.Update();
    EXPECT_EQ(deleted, 1);
    // The remaining effects keep the order they were added in, and a paused one is kept although
    // it is not updated.
    EXPECT_EQ(e.GetEffects(), (std::vector<CEftBase*>{running, paused}));
    e.ClearEffects();
    EXPECT_EQ(deleted, 3);
}

TEST_F(CtlBaseTest, HiddenControlsAreNeitherUpdatedNorDrawnNorGivenInput)
{
    TestControl root;
    auto* parent = new TestControl(0, 0, 100, 100);
    auto* child = new TestControl(0, 0, 50, 50);
    parent->m_picture = child->m_picture = 1;
    root.AddChild(parent);
    parent->AddChild(child);
    const InputEvent move{7, 0, Point(10, 10)};

    parent->SetVisible(false);
    // The child's own flag was never changed; being shown depends on its ancestors as well.
    EXPECT_FALSE(child->IsShown());
    root.Update();
    EXPECT_FALSE(parent->Render(&root));
    EXPECT_FALSE(root.HandleInputTree(move));
    // None of these counters can go below zero, so a zero sum proves that all four are zero.
    EXPECT_EQ(parent->ticks + child->ticks + parent->events + child->events, 0);
    EXPECT_TRUE(recorder.draws.empty());

    parent->SetVisible(true);
    root.Update();
    root.Render(nullptr);
    EXPECT_TRUE(root.HandleInputTree(move));
    EXPECT_EQ(child->ticks, 1);
    EXPECT_EQ(child->events, 1);
    // The parent and the child; the root has no picture.
    EXPECT_EQ(recorder.draws.size(), 2u);

    // Disabled: still drawn and updated, but nothing below it sees input.
    parent->SetEnabled(false);
    EXPECT_TRUE(child->IsParentDisabled());
    EXPECT_TRUE(child->IsDisabled());
    EXPECT_FALSE(root.HandleInputTree(move));
    // Still the one event from before the parent was disabled.
    EXPECT_EQ(child->events, 1);
    parent->SetEnabled(true);
    EXPECT_FALSE(child->IsDisabled());
}

TEST_F(CtlElementDraw, QuadsAreHalfAPixelUpLeftWithCoordinatesInThePaddedTexture)
{
    // Paths and archives remembered from earlier tests must not answer for the file written here.
    platform::ClearPathCache();
    ClearArcFolder();
    platform::Image img;
    img.width = 20;
    img.height = 12;
    img.pixels.assign(20 * 12, 0xFFFFFFFF);
    ASSERT_TRUE(platform::WriteFileAtomic("p.png", platform::EncodePng(img)));
    {
        CTextureMgrD3D textures(nullptr);
        const TextureHandle pic = textures.Load("p.png", 1, true, false);
        ASSERT_NE(pic, 0u);
        // The 20 by 12 picture is padded to the next powers of two, 32 by 16. Texture coordinates
        // are therefore fractions of 32 and 16, and the picture's far corner is at 20/32 and
        // 12/16, not at 1.
        ASSERT_EQ(textures.GetTexWidth(pic), 32u);
        ASSERT_EQ(textures.GetTexHeight(pic), 16u);
        Recording2D recorder;
        CCtlPicture e;
        const RECT part{4, 2, 12, 10};
        e.DrawPicture(10, 20, pic, &part, 0xFFFFFFFF);
        e.DrawPicture(10, 20, pic, nullptr, 0xFFFFFFFF);
        // Stretching keeps the quad at the part's 8 by 8 pixels but maps the whole picture onto it
        // instead of the part.
        e.m_stretch = true;
        e.DrawPicture(10, 20, pic, &part, 0xFFFFFFFF);
        e.DrawPicture(10, 20, 0, &part, 0xFFFFFFFF);
        // Four calls, three draws: handle 0 means no picture and draws nothing.
        ASSERT_EQ(recorder.draws.size(), 3u);
        // The first case starts at 10 - 0.5 = 9.5 and is 12 - 4 = 8 wide, so it ends at 17.5.
        // Without a part the quad takes the picture's own 20 by 12, not the padded size.
        struct Want {
            SRect2D rect, tex;
        } const want[] = {
            {{9.5f, 19.5f, 17.5f, 27.5f}, {4 / 32.0f, 2 / 16.0f, 12 / 32.0f, 10 / 16.0f}},
            {{9.5f, 19.5f, 29.5f, 31.5f}, {0, 0, 20 / 32.0f, 12 / 16.0f}},
            {{9.5f, 19.5f, 17.5f, 27.5f}, {0, 0, 20 / 32.0f, 12 / 16.0f}},
        };
        for (std::size_t i = 0; i < 3; ++i) {
            const RecordedDraw& d = recorder.draws[i];
            EXPECT_FLOAT_EQ(d.rect.x0, want[i].rect.x0) << i;
            EXPECT_FLOAT_EQ(d.rect.y0, want[i].rect.y0) << i;
            EXPECT_FLOAT_EQ(d.rect.x1, want[i].rect.x1) << i;
            EXPECT_FLOAT_EQ(d.rect.y1, want[i].rect.y1) << i;
            EXPECT_FLOAT_EQ(d.tex.x0, want[i].tex.x0) << i;
            EXPECT_FLOAT_EQ(d.tex.y0, want[i].tex.y0) << i;
            EXPECT_FLOAT_EQ(d.tex.x1, want[i].tex.x1) << i;
            EXPECT_FLOAT_EQ(d.tex.y1, want[i].tex.y1) << i;
        }
    }
}
