// The sample installation's effects drawn on a real device: sparks, rings,
// a glow, snow and the heart mesh, each at three fixed update steps of a
// fake frame clock (16 ms a frame), side by side in one picture compared
// with its tests/data reference within a few levels per channel; the
// screens' petals before the screen camera. Also an effect moved, spun and
// stopped through its handle.
#include "System/ArcFile.h"
#include "System/CameraMgr.h"
#include "System/RenderSysD3D.h"
#include "System/ResourceMgr.h"
#include "System/ScreenEffect.h"
#include "System/Timer.h"
#include "tests/System/ScreenTest.h"
#include "tests/platform/RenderTestUtil.h"
#include "tests/support/SampleInstallSupport.h"
#include "tests/support/TestSupport.h"
#include "world/Effect.h"
#include "world/EffectSys.h"
#include "world/Random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

using render_test::MatchesReference;

namespace {

constexpr int kSize = 200;
constexpr int kTolerance = 8;

class EffectDrawTest : public ScreenTest {
protected:
    EffectDrawTest(int width = kSize, int height = kSize) : ScreenTest(width, height) {}
    void SetUp() override
    {
        ScreenTest::SetUp();
        if (IsSkipped())
            return;
        setenv("TARNWICK_NO_DIALOGS", "1", 1);
        ASSERT_NO_FATAL_FAILURE(OpenSampleInstall(Dir()));
        clock = std::make_unique<testing_support::FakeClock>(1000);
        timer = std::make_unique<CFrameTimer>();
        resources = std::make_unique<CResourceMgr>();
        cameras = std::make_unique<CCameraMgr>();
        effects = std::make_unique<CEffectSys>();
        effects->Init();
        ASSERT_TRUE(effects->IsPoolLinked());
        ASSERT_EQ(effects->GetTextureCount(), 11);
        ASSERT_EQ(effects->GetMeshCount(), 1);
        GlobalRandom().seed(5489u);
    }
    void TearDown() override
    {
        if (effects)
            effects->ReleaseAll();
        effects.reset();
        cameras.reset();
        resources.reset();
        timer.reset();
        clock.reset();
        CloseSampleInstall();
        ScreenTest::TearDown();
    }
    void Look(const D3DXVECTOR3& eye, const D3DXVECTOR3& target)
    {
        cameras->GetDefaultCamera().InitFixed(eye, target);
        cameras->SetAspect(1);
        cameras->Update();
    }
    // Frames of 16 ms until the effects have taken `step` update steps.
    void RunTo(int step)
    {
        for (; m_steps < step; ++m_steps) {
            m_now += 16;
            clock->Set(m_now);
            timer->Update();
            effects->Update();
        }
    }
    platform::Image Frame(int pass = 0)
    {
        EXPECT_TRUE(m_render->BeginScene());
        m_render->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF101820, 1.0f);
        m_render->SetViewMatrix(cameras->GetViewMatrix());
        m_render->SetProjectionMatrix(&cameras->GetProjectionMatrix());
        effects->Render(pass);
        m_render->EndScene();
        platform::Image frame;
        EXPECT_TRUE(m_render->GetDevice()->ReadRenderTarget(frame));
        for (auto& p : frame.pixels)
            p |= 0xFF000000;
        return frame;
    }
    // The frames at the given steps, left to right.
    platform::Image Strip(const std::vector<int>& steps)
    {
        platform::Image strip;
        strip.width = kSize * std::uint32_t(steps.size());
        strip.height = kSize;
        strip.pixels.resize(std::size_t(strip.width) * kSize);
        for (std::size_t i = 0; i < steps.size(); ++i) {
            RunTo(steps[i]);
            const platform::Image frame = Frame();
            for (int y = 0; y < kSize; ++y)
                for (int x = 0; x < kSize; ++x)
                    strip.pixels[std::size_t(y) * strip.width + i * kSize + x] = frame.At(x, y);
        }
        return strip;
    }
    static bool AnyLit(const platform::Image& image)
    {
        for (std::uint32_t p : image.pixels)
            if ((p & 0xFFFFFF) != 0x101820)
                return true;
        return false;
    }

    std::unique_ptr<testing_support::FakeClock> clock;
    std::unique_ptr<CFrameTimer> timer;
    std::unique_ptr<CResourceMgr> resources;
    std::unique_ptr<CCameraMgr> cameras;
    std::unique_ptr<CEffectSys> effects;
    std::uint32_t m_now = 1000;
    int m_steps = 0;
};

} // namespace

TEST_F(EffectDrawTest, EachSampleEffectAtFixedSteps)
{
    struct Case {
        int effect;
        D3DXVECTOR3 eye, target;
        std::vector<int> steps;
        const char* reference;
    };
    const Case cases[] = {
        {37, {0, 40, -170}, {0, 40, 0}, {4, 14, 34}, "effect_sparks.png"},
        {58, {0, 70, -70}, {0, 0, 0}, {10, 30, 55}, "effect_rings.png"},
        {3, {0, 0, -120}, {0, 0, 0}, {10, 30, 50}, "effect_glow.png"},
        {69, {0, 50, -150}, {0, 40, 40}, {30, 90, 150}, "effect_snow.png"},
        {62, {0, 25, -70}, {0, 20, 0}, {5, 25, 45}, "effect_mesh.png"},
    };
    for (const Case& c : cases) {
        effects->StopAll();
        GlobalRandom().seed(5489u);
        m_steps = 0;
        Look(c.eye, c.target);
        CEffect handle;
        ASSERT_TRUE(handle.Start(c.effect, CEffect::kAlways)) << c.effect;
        EXPECT_TRUE(MatchesReference(Strip(c.steps), c.reference, kTolerance)) << c.effect;
    }
}

// A ring reaches the device in one draw however many segments it has.
TEST_F(EffectDrawTest, ARingIsOneDrawForAllItsSegments)
{
    Look({0, 70, -70}, {0, 0, 0});
    CEffect rings;
    // A team ring at a dancer's scale: rings of 24, 32 and 32 segments.
    ASSERT_TRUE(rings.StartAt(10, {0, 0, 0}, {0, 0, 0}, {20, 20, 20}, CEffect::kAlways));
    RunTo(30);
    const std::uint64_t before = m_render->GetDevice()->GetCounters().draws;
    EXPECT_TRUE(AnyLit(Frame()));
    EXPECT_EQ(m_render->GetDevice()->GetCounters().draws - before, 3u);
}

TEST_F(EffectDrawTest, MovedSpunAndStoppedThroughTheHandle)
{
    Look({0, 70, -70}, {0, 0, 0});
    CEffect ring;
    ASSERT_TRUE(ring.Start(58, CEffect::kAlways)); // a gold ring that does not loop
    ring.SetTransform({-15, 0, 0}, {0, 0, 0}, {0.6f, 0.6f, 0.6f});
    RunTo(20);
    platform::Image strip;
    strip.width = 3 * kSize;
    strip.height = kSize;
    strip.pixels.resize(std::size_t(strip.width) * kSize);
    const auto put = [&](int column, const platform::Image& frame) {
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
                strip.pixels[std::size_t(y) * strip.width + column * kSize + x] = frame.At(x, y);
    };
    put(0, Frame());
    // Moved right and rolled by a spin of 30 degrees about z per call.
    ring.SetSpin({0, 0, 30});
    ring.SetTransform({15, 0, 0}, {0, 0, 0}, {0.6f, 0.6f, 0.6f});
    RunTo(21);
    put(1, Frame());
    ring.SetTransform({15, 0, 0}, {0, 0, 0}, {0.6f, 0.6f, 0.6f});
    RunTo(22);
    put(2, Frame());
    EXPECT_TRUE(MatchesReference(strip, "effect_handle_moves.png", kTolerance));

    ring.Stop();
    RunTo(23);
    EXPECT_FALSE(AnyLit(Frame()));
}

TEST_F(EffectDrawTest, OwnCameraAndRectangleForAScreenEffect)
{
    // A glow drawn with a camera of its own into the left half only.
    Look({0, 0, -120}, {0, 0, 0});
    D3DXMATRIX view, projection;
    const D3DXVECTOR3 eye(0, 0, -1000), at(0, 0, 0), up(0, 1, 0);
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    D3DXMatrixPerspectiveLH(&projection, 100, 200, 800, 1200);
    CEffect glow;
    ASSERT_TRUE(glow.Start(3, CEffect::kAlways, 2, 1, &view, &projection));
    glow.SetTransform({0, 0, 0}, {0, 0, 0}, {1.5f, 1.5f, 1.5f});
    glow.ApplyTransform(RECT{0, 0, 100, 200});
    RunTo(25);
    EXPECT_FALSE(AnyLit(Frame(0))); // pass 2 only
    const platform::Image frame = Frame(2);
    bool right = false, left = false;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            if ((frame.At(x, y) & 0xFFFFFF) != 0x101820)
                (x < 100 ? left : right) = true;
    EXPECT_TRUE(left);
    EXPECT_FALSE(right);
}

namespace {

// The login, server-selection and lobby screens' petals: effect 73 drawn
// over the interface before the screen camera (the default camera, 800 x
// 600), turned a quarter round about y and stretched by 10, 10 and 15.
class ScreenPetalsTest : public EffectDrawTest {
protected:
    ScreenPetalsTest() : EffectDrawTest(400, 300) {}
    void SetUp() override
    {
        EffectDrawTest::SetUp();
        if (IsSkipped())
            return;
        cameras->SetAspect(4.0f / 3.0f);
        cameras->Update();
        ASSERT_TRUE(petals.Start(73, CEffect::kAlways, 2, 0, nullptr, nullptr));
        petals.SetTransform({0, 0, 0}, {0, 90, 0}, {10, 10, 15});
    }
    CEffect petals;
};

} // namespace

// A petal drifting near the camera drew as a large pink blob over the
// panes: every petal stays far from the camera and small on the screen,
// and the petals do fill the view.
TEST_F(ScreenPetalsTest, PetalsStaySmallAndFarFromTheCamera)
{
    const D3DXMATRIX& view = cameras->GetViewMatrix();
    const D3DXMATRIX& projection = cameras->GetProjectionMatrix();
    float nearest = 1e9f, largest = 0;
    int onScreen = 0, left = 0, right = 0;
    for (int step = 1; step <= 1500; ++step) {
        RunTo(step);
        if (step % 10 != 0)
            continue;
        effects->ForEachRunning([&](const EffectElement& e) {
            if (!e.stepped || e.Waiting() || (e.p.flags & kEftHidden))
                return;
            const D3DXVECTOR3 world(e.matrix(3, 0), e.matrix(3, 1), e.matrix(3, 2));
            D3DXVECTOR3 eye;
            D3DXVec3TransformCoord(&eye, &world, &view);
            nearest = std::min(nearest, eye.z);
            // The billboard's height in pixels of a 600-pixel screen.
            const float size = 10 * e.p.size.x * e.scale.x;
            largest = std::max(largest, size / eye.z * projection(1, 1) * 300);
            D3DXVECTOR3 clip;
            D3DXVec3TransformCoord(&clip, &eye, &projection);
            if (std::fabs(clip.x) < 1 && std::fabs(clip.y) < 1) {
                ++onScreen;
                (clip.x < 0 ? left : right) += 1;
            }
        });
    }
    EXPECT_GT(nearest, 60.0f);
    EXPECT_LT(largest, 32.0f);
    EXPECT_GT(onScreen, 1500) << onScreen; // ten petals in view at a time or more
    EXPECT_GT(left, onScreen / 4);
    EXPECT_GT(right, onScreen / 4);
}

TEST_F(ScreenPetalsTest, PetalsOverTheScreen)
{
    std::vector<platform::Image> frames;
    for (int step : {200, 500, 900}) {
        RunTo(step);
        frames.push_back(Frame(2));
    }
    EXPECT_TRUE(MatchesReference(render_test::SideBySide(frames), "effect_screen_petals.png", kTolerance));
}

namespace {

// The energy gauge's glows in their 488 x 15 rectangle with a camera of
// their own, as the song screen shows its energy.
class GaugeGlowTest : public EffectDrawTest {
protected:
    GaugeGlowTest() : EffectDrawTest(532, 44) {}
};

} // namespace

TEST_F(GaugeGlowTest, EachGlowInsideTheGaugesRectangle)
{
    const std::int32_t ids[3] = {67, 59, 66};
    CScreenEffect gauge(ids, RECT{22, 14, 510, 29}, 0, {100, 200, 300});
    std::vector<platform::Image> frames;
    for (const std::int32_t value : {60, 160, 290}) {
        gauge.SetValue(value);
        for (int frame = 0; frame < 40; ++frame) { // past the glide of 500 ms
            RunTo(m_steps + 1);
            gauge.Update();
        }
        frames.push_back(Frame(2));
    }
    EXPECT_TRUE(MatchesReference(render_test::SideBySide(frames), "effect_energy_gauge.png", kTolerance));
}
