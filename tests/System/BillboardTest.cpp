// Billboards and their pool, text billboards, lights and the lens flare.
#include "System/BillboardSet.h"
#include "System/CameraMgr.h"
#include "System/FontMgr.h"
#include "System/HwBufferMgrD3D.h"
#include "System/LensFlare.h"
#include "System/Light.h"
#include "System/RenderQueue.h"
#include "System/RenderSysD3D.h"
#include "System/Timer.h"
#include "platform/Clock.h"
#include "platform/Image.h"
#include "tests/System/ScreenTest.h"
#include "tests/platform/RenderTestUtil.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

using render_test::HaveDisplay;
using render_test::MatchesReference;

// The pool is state shared by the live sets, not owned by one of them. The counts below hold only
// if no set is alive when the test starts, and the inner scope is there so that both sets are gone
// before the pool is looked at again.
TEST(BillboardPool, SharedByTheLiveSetsAndRefilledAfterTheLast)
{
    {
        std::unique_ptr<CBillboardSet> a(CBillboardSet::Create());
        std::unique_ptr<CBillboardSet> b(CBillboardSet::Create());
        // Two sets are alive, yet 256 are free and not 512: the second set joins the pool that the
        // first one filled.
        EXPECT_EQ(CBillboardSet::GetPoolFree(), 256u);
        for (int i = 0; i < 200; ++i)
            ASSERT_NE(a->CreateBillboard({0, 0, 0}, 1, 1), nullptr);
        for (int i = 0; i < 56; ++i)
            ASSERT_NE(b->CreateBillboard({0, 0, 0}, 1, 1), nullptr);
        // 200 + 56 = 256 uses up the pool, so the next request gets null. The refused request must
        // not be counted, which is why b still reports 56.
        EXPECT_EQ(b->CreateBillboard({0, 0, 0}, 1, 1), nullptr); // the 257th
        EXPECT_EQ(b->GetBillboardCount(), 56u);
        // What a gives back is at once available to b. Rotation and colour are not arguments of
        // CreateBillboard, so the entry handed out has to carry their defaults: no rotation and
        // opaque white.
        a->ReturnAll();
        SBillboard* again = b->CreateBillboard({1, 2, 3}, 4, 5);
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->position, D3DXVECTOR3(1, 2, 3));
        EXPECT_EQ(again->width, 4.0f);
        EXPECT_EQ(again->rotation, 0.0f);
        EXPECT_EQ(again->colour, 0xFFFFFFFFu);
        // Destroying a must not take the pool from under b. Its 56 billboards and the one made
        // after the refusal are still out, so 256 - 57 = 199 are free.
        a.reset(); // b still lives: the pool stays
        EXPECT_EQ(CBillboardSet::GetPoolFree(), 256u - 57u);
    }
    // With the last set gone the pool is empty rather than full: 0 free, until the next Create
    // fills it to 256 again.
    EXPECT_EQ(CBillboardSet::GetPoolFree(), 0u);
    std::unique_ptr<CBillboardSet> c(CBillboardSet::Create());
    EXPECT_EQ(CBillboardSet::GetPoolFree(), 256u);
}

// The scale stands on the diagonal and the position in row 3, as D3DX's row vectors need. The zero
// at (0, 1) shows that no rotation gets into this matrix.
TEST(BillboardSet, DrawMatrixHasScaleAndPositionOnly)
{
    std::unique_ptr<CBillboardSet> set(CBillboardSet::Create());
    EXPECT_FALSE(set->m_lighting);
    set->m_worldScale = {2, 3, 4};
    set->m_worldPosition = {5, 6, 7};
    set->Update();
    const D3DXMATRIX& m = set->GetDrawMatrix();
    EXPECT_EQ(m(0, 0), 2.0f);
    EXPECT_EQ(m(1, 1), 3.0f);
    EXPECT_EQ(m(2, 2), 4.0f);
    EXPECT_EQ(m(0, 1), 0.0f);
    EXPECT_EQ(m(3, 0), 5.0f);
    EXPECT_EQ(m(3, 2), 7.0f);

    std::unique_ptr<CTextBillboard> text(CTextBillboard::Create());
    EXPECT_EQ(text->m_bucket, 2);
    // White with alpha 0, so a new text billboard starts with a fully transparent shadow colour.
    EXPECT_EQ(text->m_shadowColour, 0x00FFFFFFu);
}

// The light is not told about the queue. Submit finds the one constructed here, so the queue has
// to exist before the light is submitted.
TEST(SceneLight, OnlyEnabledLightsAreQueued)
{
    CRenderQueue queue;
    CLight light;
    light.m_visible = false;
    light.Submit();
    EXPECT_TRUE(queue.GetLights().empty());
    light.m_visible = true;
    light.m_kind = CLight::kPoint;
    light.m_range = 50;
    // One field of the light feeds two of the scene light: 0.25 has to appear as both attenuation1
    // and attenuation2.
    light.m_attenuation12 = 0.25f;
    light.Submit();
    ASSERT_EQ(queue.GetLights().size(), 1u);
    const SSceneLight& l = *queue.GetLights()[0];
    // The scene light has its own numbering of kinds: point is 0, directional 1 and spot 2. The
    // later checks read GetSceneLight directly, without another Submit.
    EXPECT_EQ(l.kind, 0);
    EXPECT_EQ(l.range, 50.0f);
    EXPECT_EQ(l.attenuation1, 0.25f);
    EXPECT_EQ(l.attenuation2, 0.25f);
    light.m_kind = CLight::kSpot;
    EXPECT_EQ(light.GetSceneLight().kind, 2);
    light.m_kind = CLight::kDirectional;
    EXPECT_EQ(light.GetSceneLight().kind, 1);
}

namespace {

// The clock source takes a plain function, which can't carry state, so the time is kept in a
// global. A new value reaches the code under test once the frame timer is updated.
std::uint32_t g_now = 0;
std::uint32_t FakeNow() { return g_now; }

} // namespace

// The flare depends on the frame timer and the current camera, neither of which is passed to it,
// so both are set up before the first Compute.
TEST(LensFlare, ShownWithin40DegreesForTenSeconds)
{
    platform::ClockSource source;
    source.milliseconds = &FakeNow;
    platform::SetClockSourceForTesting(source);
    g_now = 5000;
    CFrameTimer timer;
    timer.Update();
    CCameraMgr cameras;
    // Half of 90 degrees is 45 upwards and, at 4:3, about 53 sideways. The objects at 41 and -50
    // degrees are therefore still on screen, and it is the flare's own angle limit that refuses
    // them.
    cameras.SetFieldOfView(D3DX_PI / 2); // wide enough to keep 39 degrees on screen
    CCamera camera;
    camera.InitFixed({0, 0, 0}, {0, 0, 1});
    cameras.ChangeCamera(&camera);
    cameras.Update();

    CLensFlare flare;
    // Puts the object 100 units away in the horizontal plane, to the right for positive angles.
    // The flare keeps that position, so a later Compute can be called without setting it again.
    const auto at = [&flare](float degrees) {
        const float r = degrees * D3DX_PI / 180;
        flare.SetObjectPositionXYZ(100 * std::sin(r), 0, 100 * std::cos(r));
        float x = 0, y = 0, intensity = 0, scale = 0;
        return flare.Compute(x, y, intensity, scale);
    };
    EXPECT_FALSE(at(0)); // on the view axis
    EXPECT_TRUE(at(10));
    EXPECT_TRUE(at(39));
    EXPECT_FALSE(at(41));
    EXPECT_FALSE(at(-50));

    float x = 0, y = 0, intensity = 0, scale = 0;
    // The object is level with the camera and to its right: y is the middle of 600 and x lies past
    // the middle of 800.
    at(10);
    ASSERT_TRUE(flare.Compute(x, y, intensity, scale));
    EXPECT_NEAR(y, 300.0f, 0.5f);
    EXPECT_GT(x, 400.0f);
    EXPECT_EQ(intensity, 1.0f);
    // Near the centre the elements spread wider.
    EXPECT_GT(scale, 1.0f);

    // The flare was made and first computed at 5000. At 15000 exactly 10000 ms have passed and it
    // still shows; one millisecond more ends it.
    g_now = 15000;
    timer.Update();
    EXPECT_TRUE(at(10));
    g_now = 15001;
    timer.Update();
    EXPECT_FALSE(at(10));

    // The time goes back to 5000, where the same angle was accepted before, so the refusal can
    // come only from the missing camera.
    cameras.Reset();
    g_now = 5000;
    timer.Update();
    EXPECT_FALSE(at(10)); // no current camera
    // The clock source is global. An empty one takes FakeNow out again, so later tests don't run
    // on g_now.
    platform::SetClockSourceForTesting(platform::ClockSource{});
}

namespace {

class BillboardDrawTest : public ScreenTest {
protected:
    BillboardDrawTest() : ScreenTest(800, 600) {}
};

} // namespace

TEST_F(BillboardDrawTest, QuadsFaceTheCameraFromAnyAngle)
{
    CCameraMgr cameras;
    CCamera camera;
    // Looking down at the origin from the side and above.
    camera.InitFixed({120, 80, -120}, {0, 0, 0});
    cameras.ChangeCamera(&camera);
    cameras.Update();

    std::unique_ptr<CBillboardSet> set(CBillboardSet::Create());
    SBillboard* wide = set->CreateBillboard({0, 0, 0}, 40, 10);
    wide->colour = 0xFFFF4040;
    SBillboard* turned = set->CreateBillboard({0, 30, 0}, 40, 10);
    turned->rotation = D3DX_PI / 2;
    turned->colour = 0xFF40FF40;
    set->Update();

    ASSERT_TRUE(m_render->BeginScene());
    m_render->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF101018, 1.0f);
    m_render->SetViewMatrix(cameras.GetViewMatrix());
    m_render->SetProjectionMatrix(&cameras.GetProjectionMatrix());
    m_render->SetCullMode(kCullNone);
    // Without depth test and culling, neither quad can hide the other or vanish because of its
    // winding; the pixels then tell about place and facing alone.
    set->m_depthTest = false;
    set->m_cull = kCullNone;
    set->Draw();
    m_render->EndScene();
    platform::Image frame;
    ASSERT_TRUE(m_render->GetDevice()->ReadRenderTarget(frame));

    // Where the two centres land on the screen.
    const auto screen = [&cameras](const D3DXVECTOR3& p, int& x, int& y) {
        // TransformCoord divides by w, which gives -1 to 1 on both axes. Screen y grows downwards,
        // hence 1 - c.y: the point (0, 0) lands on pixel (400, 300).
        D3DXVECTOR3 c;
        D3DXVec3TransformCoord(&c, &p, &cameras.GetViewProjMatrix());
        x = int((c.x + 1) * 400);
        y = int((1 - c.y) * 300);
    };
    int wx = 0, wy = 0, tx = 0, ty = 0;
    screen({0, 0, 0}, wx, wy);
    screen({0, 30, 0}, tx, ty);
    // 40 units at about 190 units away: some 150 pixels wide, 38 high. The
    // wide one is wide on the screen, the turned one tall, both square to it.
    const auto rgb = [&frame](int x, int y) { return frame.At(std::uint32_t(x), std::uint32_t(y)) & 0xFFFFFF; };
    // The half width is about 75 pixels and the half height about 19, so 65 to either side is
    // still inside and 30 above is outside. The exact colour also shows that no light changes it.
    EXPECT_EQ(rgb(wx, wy), 0xFF4040u);
    EXPECT_EQ(rgb(wx + 65, wy), 0xFF4040u);
    EXPECT_EQ(rgb(wx - 65, wy), 0xFF4040u);
    EXPECT_NE(rgb(wx, wy - 30), 0xFF4040u);
    // Turned by a quarter, the same quad passes the same offsets with the axes exchanged: 65 up is
    // inside, 30 sideways is outside.
    EXPECT_EQ(rgb(tx, ty), 0x40FF40u);
    EXPECT_EQ(rgb(tx, ty - 65), 0x40FF40u);
    EXPECT_NE(rgb(tx + 30, ty), 0x40FF40u);

    platform::Image crop;
    crop.width = 200;
    crop.height = 200;
    // The crop starts 130 above the wide quad's centre but ends 70 below it, to take in part of
    // the turned quad. Alpha is forced to opaque so that it plays no part in the comparison.
    for (std::uint32_t y = 0; y < 200; ++y)
        for (std::uint32_t x = 0; x < 200; ++x)
            crop.pixels.push_back(frame.At(std::uint32_t(wx) - 100 + x, std::uint32_t(wy) - 130 + y) | 0xFF000000);
    EXPECT_TRUE(MatchesReference(crop, "billboards_facing.png", 8));
}

TEST_F(BillboardDrawTest, LensFlareInsideAndOutsideItsAngle)
{
    // Eight soft discs stacked in "lensflare.bmp", each brighter than the last.
    platform::Image sheet;
    sheet.width = 64;
    sheet.height = 512;
    for (std::uint32_t y = 0; y < 512; ++y)
        for (std::uint32_t x = 0; x < 64; ++x) {
            // 31.5 is the middle of a 64-pixel cell, between pixels 31 and 32. The radius is
            // scaled so that the disc fades to black 32 pixels out.
            const float dx = float(x) - 31.5f, dy = float(y % 64) - 31.5f;
            const float r = std::sqrt(dx * dx + dy * dy) / 32;
            // The factor runs from 96 in the first cell to 96 + 20 * 7 = 236 in the last. It stays
            // below 256, so the multiplication by 0x010101 copies the level into the three
            // channels without a carry: 0x60 gives 0x606060.
            const auto level = std::uint32_t(std::max(0.0f, 1 - r) * float(96 + 20 * (y / 64)));
            sheet.pixels.push_back(0xFF000000 | level * 0x010101);
        }
    const auto bmp = platform::EncodeBmp(sheet);
    testing_support::WriteFileBytes("lensflare.bmp", std::string(bmp.begin(), bmp.end()));

    platform::ClockSource source;
    source.milliseconds = &FakeNow;
    platform::SetClockSourceForTesting(source);
    g_now = 1000;
    CFrameTimer timer;
    timer.Update();
    CCameraMgr cameras;
    cameras.SetFieldOfView(D3DX_PI / 2);
    CCamera camera;
    camera.InitFixed({0, 0, 0}, {0, 0, 1});
    cameras.ChangeCamera(&camera);
    cameras.Update();

    // Each shot makes its own flare, and the clock stands still at 1000, so the ten-second limit
    // plays no part. The added height widens the angle: 25 becomes about 27.5 degrees and 45 about
    // 48, which is still on screen.
    const auto shoot = [this](float degrees) {
        CLensFlare flare;
        const float r = degrees * D3DX_PI / 180;
        flare.SetObjectPositionXYZ(100 * std::sin(r), 100 * std::sin(r) * 0.5f, 100 * std::cos(r));
        EXPECT_TRUE(m_render->BeginScene());
        m_render->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f);
        m_render->SetDepth(false, false);
        flare.Draw();
        m_render->EndScene();
        platform::Image frame;
        EXPECT_TRUE(m_render->GetDevice()->ReadRenderTarget(frame));
        platform::Image small;
        small.width = 200;
        small.height = 150;
        // Keeps one pixel of each 4 by 4 block, from (2, 2) to (798, 598), which turns 800 x 600
        // into 200 x 150.
        for (std::uint32_t y = 0; y < 150; ++y)
            for (std::uint32_t x = 0; x < 200; ++x)
                small.pixels.push_back(frame.At(4 * x + 2, 4 * y + 2) | 0xFF000000);
        return small;
    };
    const platform::Image inside = shoot(25);
    int lit = 0;
    for (std::uint32_t p : inside.pixels)
        lit += (p & 0xFFFFFF) != 0;
    EXPECT_GT(lit, 500);
    EXPECT_TRUE(MatchesReference(inside, "lensflare_inside.png", 8));

    const platform::Image outside = shoot(45);
    for (std::uint32_t p : outside.pixels)
        ASSERT_EQ(p & 0xFFFFFF, 0u);
    platform::SetClockSourceForTesting(platform::ClockSource{});
}

TEST_F(BillboardDrawTest, TextBillboardIsDrawnAtItsPlace)
{
    CFontMgr fonts;
    fonts.SetFactory(new CFontFactoryD3DWin);
    fonts.InitDefaultFont();
    ASSERT_NE(fonts.GetFontObject(0), nullptr) << "no CJK font installed";
    CCameraMgr cameras;
    CCamera camera;
    camera.InitFixed({0, 0, -100}, {0, 0, 0});
    cameras.ChangeCamera(&camera);
    cameras.Update();
    std::unique_ptr<CTextBillboard> text(CTextBillboard::Create());
    text->SetText("HELLO");
    text->m_depthTest = false;
    text->m_cull = kCullNone;
    text->Update();

    ASSERT_TRUE(m_render->BeginScene());
    m_render->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f);
    m_render->SetViewMatrix(cameras.GetViewMatrix());
    m_render->SetProjectionMatrix(&cameras.GetProjectionMatrix());
    text->Draw();
    m_render->EndScene();
    platform::Image frame;
    ASSERT_TRUE(m_render->GetDevice()->ReadRenderTarget(frame));
    // Lit pixels only around the screen centre, where the origin lands.
    int nearCentre = 0, elsewhere = 0;
    // One channel is enough to tell text from black, and the threshold leaves out faint edge
    // pixels. The box around the centre is about the area cropped below.
    for (std::uint32_t y = 0; y < 600; ++y)
        for (std::uint32_t x = 0; x < 800; ++x)
            if ((frame.At(x, y) & 0xFF) > 0x80)
                (std::abs(int(x) - 400) < 150 && std::abs(int(y) - 300) < 60 ? nearCentre : elsewhere)++;
    EXPECT_GT(nearCentre, 20);
    EXPECT_EQ(elsewhere, 0);
    platform::Image crop;
    crop.width = 300;
    crop.height = 120;
    for (std::uint32_t y = 0; y < 120; ++y)
        for (std::uint32_t x = 0; x < 300; ++x)
            crop.pixels.push_back(frame.At(250 + x, 240 + y) | 0xFF000000);
    EXPECT_TRUE(MatchesReference(crop, "text_billboard.png", 8));
    // The fonts go here, ahead of the fixture's teardown.
    fonts.Shutdown();
}
