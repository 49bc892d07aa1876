// The glow post-process: tap counts, draws per pass by texture stages, and
// the glow of a bright square.
#include "System/GlowFilter.h"
#include "System/HwBufferMgrD3D.h"
#include "System/RenderStateBatchMgrD3D.h"
#include "System/RenderSysD3D.h"
#include "tests/System/ScreenTest.h"
#include "tests/platform/RenderTestUtil.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

using render_test::HaveDisplay;
using render_test::MatchesReference;

TEST(GlowFilterTaps, EvenCountsGoUpAndLargeOnesStopAtSeven)
{
    // Without a render system the filter is never ready and draws nothing.
    struct Case {
        std::uint32_t asked, used;
    };
    for (const Case c : {Case{3, 3}, Case{4, 5}, Case{5, 5}, Case{9, 7}, Case{2, 3}}) {
        CGlowFilter glow(256, c.asked);
        EXPECT_EQ(glow.GetTapCount(), c.used) << c.asked;
        EXPECT_FALSE(glow.IsReady());
        glow.SetActive(true);
        glow.PostProcess();
    }
    CGlowFilter glow(256, 3);
    EXPECT_EQ(CGlowFilter::GetInstance(), &glow);
    glow.BuildTaps(5, 256);
    ASSERT_EQ(glow.GetHorizontalTaps().size(), 5u);
    EXPECT_FLOAT_EQ(glow.GetHorizontalTaps()[0].u, -2.0f / 256);
    EXPECT_FLOAT_EQ(glow.GetHorizontalTaps()[4].u, 2.0f / 256);
    EXPECT_FLOAT_EQ(glow.GetVerticalTaps()[1].v, -1.0f / 256);
    EXPECT_FLOAT_EQ(glow.GetVerticalTaps()[1].u, 0.0f);
    for (std::uint32_t taps : {3u, 5u, 7u}) {
        int sum = 0;
        for (std::uint32_t i = 0; i < taps; ++i)
            sum += CGlowFilter::Weights(taps)[i];
        EXPECT_EQ(sum, 255) << taps;
    }
}

namespace {

class GlowTest : public ScreenTest {
protected:
    // The render system starts in each test, with its own caps.
    GlowTest() : ScreenTest(800, 600, false) {}
    void TearDown() override
    {
        ScreenTest::TearDown();
        platform::D3D9::SetCapsForTesting(nullptr);
    }
    void Start(std::uint32_t stages)
    {
        m_caps = platform::D3D9::DefaultCaps();
        m_caps.MaxSimultaneousTextures = stages;
        platform::D3D9::SetCapsForTesting(&m_caps);
        StartRender(800, 600);
    }
    // A white square in the middle of a dark frame, in screen coordinates.
    void DrawScene()
    {
        ASSERT_TRUE(m_render->BeginScene());
        m_render->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF101010, 1.0f);
        m_render->SetDepth(false, false);
        m_render->SetBlend(kBlendOne, kBlendZero);
        m_render->SetTexture(0, 0);
        const SVertexScreenTex q[4] = {{349.5f, 249.5f, 0, 1, 0xFFFFFFFF, 0, 0},
                                       {449.5f, 249.5f, 0, 1, 0xFFFFFFFF, 1, 0},
                                       {349.5f, 349.5f, 0, 1, 0xFFFFFFFF, 0, 1},
                                       {449.5f, 349.5f, 0, 1, 0xFFFFFFFF, 1, 1}};
        Device().SetFVF(VertexFormatTable::Get(SVertexScreenTex::s_format).fvf);
        Device().DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(SVertexScreenTex));
    }
    platform::Image Shot()
    {
        m_render->EndScene();
        platform::Image frame;
        EXPECT_TRUE(Device().ReadRenderTarget(frame));
        // The square with 30 pixels around it.
        platform::Image out;
        out.width = out.height = 160;
        for (std::uint32_t y = 0; y < 160; ++y)
            for (std::uint32_t x = 0; x < 160; ++x)
                out.pixels.push_back(frame.At(320 + x, 220 + y) | 0xFF000000);
        return out;
    }
    std::uint64_t Draws() { return Device().GetCounters().draws; }
    platform::D3D9Device& Device() { return *m_render->GetDevice(); }

    D3DCAPS9 m_caps;
};

} // namespace

TEST_F(GlowTest, TwoStagesPairTheTaps)
{
    for (std::uint32_t stages : {1u, 2u}) {
        Start(stages);
        CGlowFilter glow(256, 3);
        ASSERT_TRUE(glow.IsReady());
        EXPECT_EQ(glow.GetStageCount(), stages);
        DrawScene();
        std::uint64_t before = Draws();
        glow.PostProcess(); // not active: the frame is not touched
        EXPECT_EQ(Draws(), before);
        glow.SetActive(true);
        glow.SetEnabled(false);
        glow.PostProcess();
        EXPECT_EQ(Draws(), before);
        glow.SetEnabled(true);
        m_render->CopyFrmBufToTexture(glow.GetTextureA());
        const std::uint64_t copy = Draws() - before;
        before = Draws();
        glow.PostProcess();
        // Two passes of 3 taps (one stage) or 2 draws (two stages), then the
        // composite.
        EXPECT_EQ(Draws() - before, copy + 2 * (stages == 1 ? 3 : 2) + 1) << stages;
        m_render->EndScene();
        m_render->Shutdown();
        m_render.reset();
    }
}

TEST_F(GlowTest, BrightSquareGlows)
{
    struct Case {
        std::uint32_t taps;
        const char* reference;
    };
    std::uint32_t farGlow[2] = {};
    int i = 0;
    for (const Case c : {Case{3, "glow_taps3.png"}, Case{7, "glow_taps7.png"}}) {
        Start(2);
        CGlowFilter glow(256, c.taps);
        ASSERT_TRUE(glow.IsReady());
        glow.SetActive(true);
        DrawScene();
        glow.PostProcess();
        const platform::Image shot = Shot();
        // The square stays white; just outside it the dark frame is lit,
        // farther out with more taps; far away it is untouched.
        EXPECT_GE(shot.At(80, 80) & 0xFF, 0xF0u) << c.taps;
        EXPECT_GT(shot.At(28, 80) & 0xFF, 0x10u + 8) << c.taps;
        EXPECT_LE(shot.At(2, 80) & 0xFF, 0x10u + 2) << c.taps;
        farGlow[i++] = shot.At(22, 80) & 0xFF;
        EXPECT_TRUE(MatchesReference(shot, c.reference, 8));
        m_render->Shutdown();
        m_render.reset();
    }
    EXPECT_GT(farGlow[1], farGlow[0]);
}

TEST_F(GlowTest, BlocksAreTheManagersAndComeBackAfterAReset)
{
    Start(2);
    auto glow = std::make_unique<CGlowFilter>(256, 3);
    ASSERT_TRUE(glow->IsReady());
    auto* blocks = static_cast<CRenderStateBatchMgrD3D*>(CRenderStateBatchMgr::GetInstance());
    ASSERT_NE(blocks, nullptr);
    auto* const blur = static_cast<CRenderStateBlockD3D*>(glow->GetBlurBlock());
    auto* const save = static_cast<CRenderStateBlockD3D*>(glow->GetSaveBlock());
    ASSERT_NE(blur, nullptr);
    ASSERT_NE(save, nullptr);
    for (CRenderStateBlockD3D* block : {blur, save}) {
        EXPECT_TRUE(blocks->IsListed(block));
        EXPECT_EQ(block->GetRecorder(), glow.get());
        EXPECT_TRUE(block->IsRecorded());
    }

    // A lost device takes the recorded states with it; the reset records
    // them again, and the glow looks as it did.
    blocks->OnLostDevice();
    EXPECT_FALSE(blur->IsRecorded());
    EXPECT_FALSE(save->IsRecorded());
    ASSERT_FALSE(Failed(m_render->RestoreLostDevice()));
    EXPECT_TRUE(blur->IsRecorded());
    EXPECT_TRUE(save->IsRecorded());
    glow->SetActive(true);
    DrawScene();
    glow->PostProcess();
    EXPECT_TRUE(MatchesReference(Shot(), "glow_taps3.png", 8));

    // The filter deletes its blocks, which leave the list.
    const std::size_t listed = blocks->BlockCount();
    glow.reset();
    EXPECT_EQ(blocks->BlockCount(), listed - 2);
    EXPECT_FALSE(blocks->IsListed(blur));
    EXPECT_FALSE(blocks->IsListed(save));
}
