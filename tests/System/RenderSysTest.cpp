#include "System/HwBufferMgrD3D.h"
#include "System/RenderStateBatchMgrD3D.h"
#include "System/RenderSysD3D.h"
#include "platform/FileSystem.h"
#include "platform/Window.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// A DISPLAY variable that is set but empty counts as no display.
bool HaveDisplay()
{
    const char* d = std::getenv("DISPLAY");
    return d && *d;
}

class RenderSysTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        if (!HaveDisplay())
            GTEST_SKIP() << "no X display";
        ASSERT_TRUE(platform::InitVideo());
        ASSERT_TRUE(m_window.Create("render", "render", 0, 0, 800, 600, platform::Window::Style::Captioned, nullptr));
    }
    // Also runs after a skip, when there is no render system. The device is shut down before its
    // window is destroyed. The overrides and the direct-copy finding are static, so they would
    // carry over into later tests if they were not put back here.
    void TearDown() override
    {
        if (m_render) {
            m_render->Shutdown();
            m_render.reset();
        }
        platform::D3D9::SetCapsForTesting(nullptr);
        platform::D3D9::SetCheckDeviceTypeResultForTesting(nullptr);
        CRenderSysD3D::ResetDirectCopyForTesting();
        m_window.Destroy();
        TempDirTest::TearDown();
    }
    // Can be called again within a test to create the device under other caps. The new object is
    // constructed before the assignment destroys the old one, so tests call Shutdown first.
    void Start()
    {
        m_render = std::make_unique<CRenderSysD3D>();
        m_render->InitializeOn(m_window, 800, 600, true);
        ASSERT_NE(m_render->GetDevice(), nullptr);
    }
    platform::D3D9Device& Device() { return *m_render->GetDevice(); }

    platform::Window m_window;
    std::unique_ptr<CRenderSysD3D> m_render;
};

// Draws nothing, so that Apply can be tested with just the settings a new CRenderState starts
// with.
struct Drawable : CRenderState {
    void Draw() override {}
};

} // namespace

TEST(RenderCodes, EngineCodesMapToDeviceValues)
{
    EXPECT_EQ(MapBlendCode(0), std::uint32_t(D3DBLEND_ZERO));
    EXPECT_EQ(MapBlendCode(9), std::uint32_t(D3DBLEND_INVDESTCOLOR));
    // Codes outside the table give 0x7fffffff for blending and culling, but 0 for comparisons.
    EXPECT_EQ(MapBlendCode(10), 0x7fffffffu);
    EXPECT_EQ(MapBlendCode(-1), 0x7fffffffu);
    // The engine's order is not the device's shifted by one: code 1 is ALWAYS, which comes last
    // among the device's values. The table must therefore be checked entry by entry.
    const std::uint32_t compare[8] = {D3DCMP_NEVER, D3DCMP_ALWAYS, D3DCMP_LESS, D3DCMP_LESSEQUAL,
                                      D3DCMP_EQUAL, D3DCMP_NOTEQUAL, D3DCMP_GREATEREQUAL, D3DCMP_GREATER};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(MapCompareCode(i), compare[i]) << i;
    EXPECT_EQ(MapCompareCode(8), 0u);
    EXPECT_EQ(MapCullCode(2), std::uint32_t(D3DCULL_CCW));
    EXPECT_EQ(MapCullCode(3), 0x7fffffffu);
    EXPECT_EQ(MapAddressCode(2), std::uint32_t(D3DTADDRESS_CLAMP));
    EXPECT_EQ(MapSamplerCode(0), std::uint32_t(D3DSAMP_MINFILTER));
    EXPECT_EQ(MapSamplerCode(1), std::uint32_t(D3DSAMP_MAGFILTER));
    EXPECT_EQ(MapSamplerCode(2), std::uint32_t(D3DSAMP_MIPFILTER));
    EXPECT_EQ(MapFilterCode(3), std::uint32_t(D3DTEXF_ANISOTROPIC));
    EXPECT_EQ(MapBlendOpCode(4), std::uint32_t(D3DBLENDOP_MAX));
    // Code 5 alone gives the invalid value here; 6 and negative codes fall back to ADD.
    EXPECT_EQ(MapBlendOpCode(5), 0x7fffffffu);
    EXPECT_EQ(MapBlendOpCode(6), std::uint32_t(D3DBLENDOP_ADD));
    EXPECT_EQ(MapBlendOpCode(-3), std::uint32_t(D3DBLENDOP_ADD));
    // The largest power of two not above the size.
    EXPECT_EQ(PowerOfTwoBelow(800), 512u);
    EXPECT_EQ(PowerOfTwoBelow(600), 512u);
    EXPECT_EQ(PowerOfTwoBelow(512), 512u);
    EXPECT_EQ(PowerOfTwoBelow(2), 2u);
    EXPECT_EQ(PowerOfTwoBelow(1), 1u);
    // No power of two is at or below zero, so the result bottoms out at 1.
    EXPECT_EQ(PowerOfTwoBelow(0), 1u);
}

TEST(HwBuffers, DynamicAppendsWrapWithADiscard)
{
    CHwBufferMgrD3D mgr;
    mgr.Init();
    // Init hands out the format numbers, and they index both VertexFormatTable and GetDynamicVB.
    // Each of the three formats gets a dynamic buffer, hence three listed.
    EXPECT_EQ(SVertexColor::s_format, 0u);
    EXPECT_EQ(SVertexColorTex::s_format, 1u);
    EXPECT_EQ(SVertexScreenTex::s_format, 2u);
    EXPECT_EQ(VertexFormatTable::Get(2).stride, 28u);
    EXPECT_EQ(VertexFormatTable::Get(1).fvf, 0x142u);
    ASSERT_EQ(mgr.ListedVertexBuffers(), 3u);

    CHwVtxBufferD3D* vb = mgr.GetDynamicVB(SVertexColorTex::s_format);
    ASSERT_NE(vb, nullptr);
    // Starts at 99 so that the 0 expected below must have been written by LockAppend.
    std::uint32_t first = 99;
    ASSERT_NE(vb->LockAppend(first, 2000), nullptr);
    vb->Unlock();
    EXPECT_EQ(first, 0u);
    EXPECT_EQ(vb->GetLastLockFlags(), D3DLOCK_NOOVERWRITE);
    // Another 2000 vertices do not fit behind the first 2000, so the append starts over at 0.
    // DISCARD then gives fresh memory, as the device may still be reading the old; NOOVERWRITE
    // would promise that nothing in use is touched.
    ASSERT_NE(vb->LockAppend(first, 2000), nullptr);
    vb->Unlock();
    EXPECT_EQ(first, 0u);
    EXPECT_EQ(vb->GetLastLockFlags(), D3DLOCK_DISCARD);

    CHwVtxBufferD3D* other = mgr.GetDynamicVB(SVertexColor::s_format);
    other->LockAppend(first, 1000);
    other->Unlock();
    EXPECT_EQ(first, 0u);
    // Here 1000 + 1000 still fits, so the second append goes on at 1000 and the first stays
    // intact.
    other->LockAppend(first, 1000);
    other->Unlock();
    EXPECT_EQ(first, 1000u);
    EXPECT_EQ(other->GetLastLockFlags(), D3DLOCK_NOOVERWRITE);
    // More than the buffer holds is refused, not overrun.
    EXPECT_EQ(other->LockAppend(first, 2049), nullptr);
    EXPECT_EQ(mgr.GetDynamicVB(7), nullptr);

    CHwIdxBufferD3D* ib = mgr.GetDynamicIB();
    ASSERT_NE(ib, nullptr);
    EXPECT_EQ(ib->GetD3DBuffer()->GetFormat(), D3DFMT_INDEX16);
    EXPECT_TRUE(ib->GetD3DBuffer()->GetUsage() & D3DUSAGE_DYNAMIC);

    // A managed static buffer keeps its object through a reset; a default-
    // pool one is made again, empty.
    CHwVtxBufferD3D* kept = mgr.CreateVertexBufferListed(16, 10, 0, true, false);
    CHwVtxBufferD3D* remade = mgr.CreateVertexBufferListed(16, 10, 0, false, false);
    const auto keptObject = kept->GetD3DBuffer();
    auto* bytes = static_cast<std::uint8_t*>(remade->LockRange(0, 10));
    // A mark that must be gone after the reset: reading 0 later shows that the buffer was made
    // anew and not kept.
    bytes[0] = 7;
    remade->Unlock();
    // Direct3D 9 refuses a reset while default-pool resources exist, so they are let go here and
    // made again in OnResetDevice.
    mgr.OnLostDevice();
    EXPECT_EQ(remade->GetD3DBuffer(), nullptr);
    mgr.OnResetDevice();
    EXPECT_EQ(kept->GetD3DBuffer(), keptObject);
    bytes = static_cast<std::uint8_t*>(remade->LockRange(0, 10));
    EXPECT_EQ(bytes[0], 0);
    remade->Unlock();
    delete remade; // unregisters itself
    // Three dynamic buffers and the two made here, less the deleted one.
    EXPECT_EQ(mgr.ListedVertexBuffers(), 4u);
    mgr.ReleaseDynamic();
}

TEST_F(RenderSysTest, CreationFollowsTheCaps)
{
    Start();
    const SRenderCaps& caps = m_render->GetCaps();
    EXPECT_TRUE(caps.nonPow2Conditional);
    EXPECT_EQ(caps.vertexProcessingLimit, 0u);
    EXPECT_EQ(caps.maxSimultaneousTextures, 2u);
    EXPECT_EQ(Device().GetBehaviourFlags(), D3DCREATE_MIXED_VERTEXPROCESSING | D3DCREATE_MULTITHREADED);
    EXPECT_EQ(m_render->GetPresentParameters().BackBufferFormat, D3DFMT_R5G6B5);
    EXPECT_EQ(m_render->GetPresentParameters().AutoDepthStencilFormat, D3DFMT_D16);
    m_render->Shutdown();

    // A desktop without R5G6B5 and a device without hardware transform.
    D3DCAPS9 weak = platform::D3D9::DefaultCaps();
    // No device capability bits means no hardware transform and lighting, so creation has to
    // choose software vertex processing.
    weak.DevCaps = 0;
    platform::D3D9::SetCapsForTesting(&weak);
    const D3DRESULT notAvailable = D3DERR_NOTAVAILABLE;
    platform::D3D9::SetCheckDeviceTypeResultForTesting(&notAvailable);
    Start();
    // For a windowed device, D3DFMT_UNKNOWN means that the back buffer takes the desktop's format.
    EXPECT_EQ(m_render->GetPresentParameters().BackBufferFormat, D3DFMT_UNKNOWN);
    EXPECT_EQ(Device().GetBehaviourFlags(), D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_MULTITHREADED);
}

TEST_F(RenderSysTest, DefaultStatesAndTheSaveSlot)
{
    Start();
    platform::D3D9Device& d = Device();
    EXPECT_EQ(d.GetRenderState(D3DRS_ALPHABLENDENABLE), 0u);
    EXPECT_EQ(d.GetRenderState(D3DRS_CULLMODE), std::uint32_t(D3DCULL_CCW));
    EXPECT_EQ(d.GetRenderState(D3DRS_AMBIENT), 0xFFAAAAAFu);
    EXPECT_EQ(d.GetRenderState(D3DRS_DIFFUSEMATERIALSOURCE), std::uint32_t(D3DMCS_MATERIAL));
    EXPECT_EQ(d.GetTextureStageState(0, D3DTSS_ALPHAOP), std::uint32_t(D3DTOP_MODULATE));
    EXPECT_EQ(d.GetTextureStageState(0, D3DTSS_COLORARG2), D3DTA_DIFFUSE);
    EXPECT_EQ(d.GetTextureStageState(1, D3DTSS_COLOROP), std::uint32_t(D3DTOP_DISABLE));
    EXPECT_EQ(d.GetSamplerState(0, D3DSAMP_MINFILTER), std::uint32_t(D3DTEXF_LINEAR));
    EXPECT_EQ(d.GetSamplerState(0, D3DSAMP_MIPFILTER), std::uint32_t(D3DTEXF_POINT));

    // Capture into the default block, change blend and cull, apply: back.
    m_render->SetBlend(kBlendSrcAlpha, kBlendInvSrcAlpha);
    CRenderStateBlock* slot = CRenderStateBatchMgr::GetInstance()->GetDefaultBlock();
    ASSERT_NE(slot, nullptr);
    slot->Capture();
    // Both states are moved away from what was captured, so the values checked below can come only
    // from Apply.
    m_render->SetBlend(kBlendOne, kBlendZero);
    m_render->SetCullMode(kCullNone);
    slot->Apply();
    EXPECT_EQ(d.GetRenderState(D3DRS_ALPHABLENDENABLE), 1u);
    EXPECT_EQ(d.GetRenderState(D3DRS_SRCBLEND), std::uint32_t(D3DBLEND_SRCALPHA));
    EXPECT_EQ(d.GetRenderState(D3DRS_DESTBLEND), std::uint32_t(D3DBLEND_INVSRCALPHA));
    EXPECT_EQ(d.GetRenderState(D3DRS_CULLMODE), std::uint32_t(D3DCULL_CCW));

    // A fresh drawable's settings: no blending, no bias, depth on, lighting
    // on, no alpha test, counter-clockwise culling.
    m_render->SetCullMode(kCullNone);
    m_render->SetAlphaTest(kCmpGreater, 160);
    EXPECT_EQ(d.GetRenderState(D3DRS_ALPHAFUNC), std::uint32_t(D3DCMP_GREATER));
    m_render->SetLighting(false);
    Drawable drawable;
    drawable.Apply();
    EXPECT_EQ(d.GetRenderState(D3DRS_ALPHABLENDENABLE), 0u);
    EXPECT_EQ(d.GetRenderState(D3DRS_DEPTHBIAS), 0u);
    EXPECT_EQ(d.GetRenderState(D3DRS_ZENABLE), 1u);
    EXPECT_EQ(d.GetRenderState(D3DRS_ZWRITEENABLE), 1u);
    EXPECT_EQ(d.GetRenderState(D3DRS_LIGHTING), 1u);
    EXPECT_EQ(d.GetRenderState(D3DRS_ALPHATESTENABLE), 0u);
    EXPECT_EQ(d.GetRenderState(D3DRS_CULLMODE), std::uint32_t(D3DCULL_CCW));

    // The reset passes record the default block again.
    m_render->SetCullMode(kCullCW);
    slot->Capture();
    EXPECT_EQ(m_render->RestoreLostDevice(), D3D_OK);
    m_render->SetCullMode(kCullNone);
    CRenderStateBatchMgr::GetInstance()->GetDefaultBlock()->Apply();
    EXPECT_EQ(d.GetRenderState(D3DRS_CULLMODE), std::uint32_t(D3DCULL_CCW));
    EXPECT_FALSE(m_render->HasResetFailed());
}

TEST_F(RenderSysTest, FramesStandInAndScreenshots)
{
    Start();
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(m_render->BeginScene());
        m_render->Clear(D3DCLEAR_TARGET, 0xFF204060, 1.0f);
        m_render->EndScene();
        EXPECT_EQ(m_render->SwapBuffers(), D3D_OK);
    }
    // Our device copies the back buffer into textures directly, so no
    // stand-in is kept and the redirection does nothing.
    m_render->AcquireStandInBackbuffer();
    EXPECT_TRUE(CRenderSysD3D::IsDirectCopy());
    EXPECT_EQ(m_render->GetStandIn(), nullptr);
    m_render->BeginRenderToStandIn();
    m_render->EndRenderToStandIn();
    m_render->ReleaseStandInBackbuffer();

    // Stand-in sizes on other hardware.
    auto full = m_render->CreateStandInBackbuffer(800, 600, D3DFMT_R5G6B5);
    ASSERT_NE(full, nullptr);
    D3DSURFACE_DESC desc;
    full->GetLevelDesc(0, desc);
    EXPECT_EQ(desc.Width, 800u);
    m_render->Shutdown();
    D3DCAPS9 pow2 = platform::D3D9::DefaultCaps();
    pow2.TextureCaps = D3DPTEXTURECAPS_POW2;
    platform::D3D9::SetCapsForTesting(&pow2);
    Start();
    auto rounded = m_render->CreateStandInBackbuffer(800, 600, D3DFMT_R5G6B5);
    ASSERT_NE(rounded, nullptr);
    rounded->GetLevelDesc(0, desc);
    EXPECT_EQ(desc.Width, 512u);
    EXPECT_EQ(desc.Height, 512u);
    m_render->Shutdown();
    D3DCAPS9 small = platform::D3D9::DefaultCaps();
    // The full size is over the device's limit here, and the result is null rather than a smaller
    // texture.
    small.MaxTextureWidth = small.MaxTextureHeight = 512;
    platform::D3D9::SetCapsForTesting(&small);
    Start();
    EXPECT_EQ(m_render->CreateStandInBackbuffer(800, 600, D3DFMT_R5G6B5), nullptr);

    // Screenshots by extension, in any case; a bad name is logged, not fatal.
    ASSERT_TRUE(m_render->BeginScene());
    m_render->Clear(D3DCLEAR_TARGET, 0xFF808080, 1.0f);
    m_render->EndScene();
    m_render->SwapBuffers();
    ASSERT_TRUE(m_render->WriteScreenToFile("shot.JPG"));
    const auto jpg = platform::ReadSmallFile("shot.JPG", 1 << 20);
    ASSERT_TRUE(jpg && jpg->size() > 3);
    // 0xFF 0xD8 is the marker that opens a JPEG file, so the upper-case extension did select that
    // format.
    EXPECT_EQ((*jpg)[0], 0xFF);
    EXPECT_EQ((*jpg)[1], 0xD8);
    ASSERT_TRUE(m_render->WriteScreenToFile("shot.bmp"));
    const auto bmp = platform::ReadSmallFile("shot.bmp", 4 << 20);
    ASSERT_TRUE(bmp);
    // 14 bytes of file header and 40 of info header, then three bytes a pixel. A row of 2400 bytes
    // is a multiple of four, so no padding is added.
    EXPECT_EQ(bmp->size(), 54u + 800u * 600u * 3u);
    EXPECT_EQ((*bmp)[54], 0x80);
    EXPECT_FALSE(m_render->WriteScreenToFile("noextension"));
    EXPECT_FALSE(m_render->WriteScreenToFile("shot.gif"));
    EXPECT_FALSE(platform::PathExists("shot.gif"));
}
