#include "RenderTestUtil.h"

#include <cmath>
#include <cstring>

using render_test::DeviceTest;
using render_test::MatchesReference;

namespace {

struct ScreenVertex {
    float x, y, z, rhw;
    std::uint32_t colour;
    float u, v;
};
constexpr std::uint32_t kScreenFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

struct LitVertex {
    float x, y, z;
    float nx, ny, nz;
};

// A quad over the pixels [l, r) x [t, b), texel centres on pixel centres.
void Quad(ScreenVertex (&q)[4], float l, float t, float r, float b, std::uint32_t colour)
{
    q[0] = {l - 0.5f, t - 0.5f, 0, 1, colour, 0, 0};
    q[1] = {r - 0.5f, t - 0.5f, 0, 1, colour, 1, 0};
    q[2] = {l - 0.5f, b - 0.5f, 0, 1, colour, 0, 1};
    q[3] = {r - 0.5f, b - 0.5f, 0, 1, colour, 1, 1};
}

std::shared_ptr<platform::D3D9Texture> Checker(std::uint32_t a, std::uint32_t b, std::uint32_t alpha = 0xFF)
{
    auto t = platform::D3D9Texture::Create(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED);
    platform::Image img;
    img.width = img.height = 4;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            img.pixels.push_back(((x + y) & 1 ? b : a) | (alpha << 24));
    t->FillFromImage(img);
    return t;
}

} // namespace

TEST_F(DeviceTest, ClearFillsTheViewport)
{
    ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF336699, 1.0f, 0), D3D_OK);
    D3DVIEWPORT9 vp{10, 20, 30, 40, 0, 1};
    ASSERT_EQ(m_device->SetViewport(vp), D3D_OK);
    ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0), D3D_OK);
    const platform::Image f = Frame();
    EXPECT_EQ(f.At(0, 0), 0xFF336699u);
    EXPECT_EQ(f.At(10, 20), 0xFFFF0000u);
    EXPECT_EQ(f.At(39, 59), 0xFFFF0000u);
    EXPECT_EQ(f.At(40, 59), 0xFF336699u);
    EXPECT_EQ(f.At(39, 60), 0xFF336699u);
    // A viewport beyond the target is refused.
    vp = {100, 0, 40, 10, 0, 1};
    EXPECT_EQ(m_device->SetViewport(vp), D3DERR_INVALIDCALL);
}

TEST_F(DeviceTest, ScreenQuadsTexturedBlendedCulledAndLit)
{
    m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000040, 1.0f, 0);
    m_device->SetRenderState(D3DRS_LIGHTING, 0);
    m_device->SetRenderState(D3DRS_ZENABLE, 0);
    m_device->SetFVF(kScreenFvf);

    // A 4x4 checker on 32x32 pixels with point sampling: 8x8 cells.
    m_device->SetTexture(0, Checker(0xFFFFFF, 0xFF0000));
    m_device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    m_device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    m_device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    ScreenVertex q[4];
    Quad(q, 0, 0, 32, 32, 0xFFFFFFFF);
    ASSERT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(ScreenVertex)), D3D_OK);

    // Half-transparent green over the background: source alpha blending.
    m_device->SetTexture(0, nullptr);
    m_device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    m_device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    m_device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    Quad(q, 40, 0, 72, 32, 0x8000FF00);
    m_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(ScreenVertex));
    m_device->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);

    // Alpha test: texels of alpha 0x40 fail "greater than 0x80".
    m_device->SetRenderState(D3DRS_ALPHATESTENABLE, 1);
    m_device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
    m_device->SetRenderState(D3DRS_ALPHAREF, 0x80);
    m_device->SetTexture(0, Checker(0xFFFF00, 0xFFFF00, 0x40));
    Quad(q, 80, 0, 112, 32, 0xFFFFFFFF);
    m_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(ScreenVertex));
    m_device->SetRenderState(D3DRS_ALPHATESTENABLE, 0);
    m_device->SetTexture(0, nullptr);

    // Winding: with the default culling (counter-clockwise culled) the
    // clockwise triangle on the y-down screen is drawn, its mirror is not.
    const ScreenVertex cw[3] = {{0, 40, 0, 1, 0xFFFFFF00, 0, 0}, {30, 40, 0, 1, 0xFFFFFF00, 0, 0},
                                {0, 70, 0, 1, 0xFFFFFF00, 0, 0}};
    const ScreenVertex ccw[3] = {{40, 40, 0, 1, 0xFFFF00FF, 0, 0}, {40, 70, 0, 1, 0xFFFF00FF, 0, 0},
                                 {70, 40, 0, 1, 0xFFFF00FF, 0, 0}};
    m_device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, cw, sizeof(ScreenVertex));
    m_device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, ccw, sizeof(ScreenVertex));

    // A lit triangle: directional light straight down the view axis on a
    // face whose normal points at the viewer.
    D3DXMATRIX view, proj, world;
    const D3DXVECTOR3 eye(0, 0, -10), at(0, 0, 0), up(0, 1, 0);
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    D3DXMatrixOrthoLH(&proj, float(kWidth), float(kHeight), 1, 100);
    D3DXMatrixTranslation(&world, 25, -25, 0); // towards the bottom right
    m_device->SetTransform(D3DTS_VIEW, view);
    m_device->SetTransform(D3DTS_PROJECTION, proj);
    m_device->SetTransform(D3DTS_WORLD, world);
    m_device->SetRenderState(D3DRS_LIGHTING, 1);
    m_device->SetRenderState(D3DRS_AMBIENT, 0xFF202020);
    D3DMATERIAL9 mat;
    mat.Diffuse = {1.0f, 0.5f, 0.0f, 1.0f};
    mat.Ambient = {1.0f, 1.0f, 1.0f, 1.0f};
    m_device->SetMaterial(mat);
    D3DLIGHT9 light;
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {0.5f, 0.5f, 0.5f, 1};
    light.Direction = {0, 0, 1};
    m_device->SetLight(0, light);
    m_device->LightEnable(0, true);
    m_device->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL);
    // Clockwise seen from the eye (y up in the world): top, right, bottom-left.
    const LitVertex tri[3] = {{0, 20, 0, 0, 0, -1}, {20, -20, 0, 0, 0, -1}, {-20, -20, 0, 0, 0, -1}};
    ASSERT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri, sizeof(LitVertex)), D3D_OK);

    const platform::Image f = Frame();
    EXPECT_EQ(f.At(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(f.At(8, 0), 0xFFFF0000u);
    EXPECT_EQ(f.At(7, 7), 0xFFFFFFFFu);
    EXPECT_EQ(f.At(8, 8), 0xFFFFFFFFu);
    EXPECT_EQ(f.At(31, 16), 0xFFFF0000u);
    EXPECT_EQ(f.At(32, 0), 0xFF000040u); // nothing beyond the quad's last pixel
    const std::uint32_t blended = f.At(50, 10);
    EXPECT_NEAR(int((blended >> 8) & 0xFF), 128, 2);
    EXPECT_NEAR(int(blended & 0xFF), 32, 2);
    EXPECT_EQ(f.At(90, 10), 0xFF000040u); // alpha test rejected every texel
    EXPECT_EQ(f.At(5, 45), 0xFFFFFF00u);
    EXPECT_EQ(f.At(45, 45), 0xFF000040u);
    // 0.125 ambient + 0.5 * diffuse (1, 0.5, 0): (0.625, 0.375, 0.125).
    const std::uint32_t lit = f.At(int(kWidth) / 2 + 25, int(kHeight) / 2 + 20);
    EXPECT_NEAR(int((lit >> 16) & 0xFF), 159, 2);
    EXPECT_NEAR(int((lit >> 8) & 0xFF), 96, 2);
    EXPECT_NEAR(int(lit & 0xFF), 32, 2);

    EXPECT_TRUE(MatchesReference(f, "device_scene.png", 2));
}

TEST_F(DeviceTest, StateBlockCaptureAndApply)
{
    m_device->BeginStateBlock();
    m_device->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
    m_device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    m_device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
    std::unique_ptr<platform::D3D9StateBlock> block;
    ASSERT_EQ(m_device->EndStateBlock(block), D3D_OK);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->StateCount(), 3u);

    // Recording does not change the device.
    m_device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    m_device->BeginStateBlock();
    m_device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    std::unique_ptr<platform::D3D9StateBlock> other;
    m_device->EndStateBlock(other);
    EXPECT_EQ(m_device->GetRenderState(D3DRS_CULLMODE), std::uint32_t(D3DCULL_NONE));

    block->Apply();
    EXPECT_EQ(m_device->GetRenderState(D3DRS_CULLMODE), std::uint32_t(D3DCULL_CCW));
    m_device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    m_device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    block->Capture();
    m_device->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
    m_device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    m_device->SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS); // not in the block
    block->Apply();
    EXPECT_EQ(m_device->GetRenderState(D3DRS_ALPHABLENDENABLE), 1u);
    EXPECT_EQ(m_device->GetRenderState(D3DRS_CULLMODE), std::uint32_t(D3DCULL_NONE));
    EXPECT_EQ(m_device->GetRenderState(D3DRS_ZFUNC), std::uint32_t(D3DCMP_ALWAYS));
    EXPECT_EQ(m_device->BeginStateBlock(), D3D_OK);
    EXPECT_EQ(m_device->BeginStateBlock(), D3DERR_INVALIDCALL);
    m_device->EndStateBlock(other);
}

TEST_F(DeviceTest, RenderTargetTextureAndFrameCopies)
{
    std::shared_ptr<platform::D3D9Texture> rt;
    ASSERT_EQ(m_device->CreateTexture(32, 32, 1, D3DUSAGE_RENDERTARGET, D3DFMT_R5G6B5, D3DPOOL_DEFAULT, rt), D3D_OK);
    D3DLOCKED_RECT locked;
    EXPECT_EQ(rt->LockRect(0, locked, nullptr, 0), D3DERR_INVALIDCALL);
    std::shared_ptr<platform::D3D9Surface> back, surface = rt->GetSurfaceLevel(0);
    m_device->GetRenderTarget(0, back);
    ASSERT_EQ(m_device->SetRenderTarget(0, surface), D3D_OK);
    D3DVIEWPORT9 vp;
    m_device->GetViewport(vp);
    EXPECT_EQ(vp.Width, 32u);
    m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1, 0);
    // Top half red: rows stay top-down in a texture target too.
    m_device->SetRenderState(D3DRS_LIGHTING, 0);
    m_device->SetFVF(kScreenFvf);
    ScreenVertex q[4];
    Quad(q, 0, 0, 32, 16, 0xFFFF0000);
    m_device->SetTexture(0, nullptr);
    m_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(ScreenVertex));
    m_device->SetRenderTarget(0, back);
    m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1, 0);
    m_device->SetTexture(0, rt);
    Quad(q, 0, 0, 64, 64, 0xFFFFFFFF);
    m_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(ScreenVertex));
    platform::Image f = Frame();
    EXPECT_EQ(f.At(10, 10), 0xFFFF0000u);
    EXPECT_EQ(f.At(10, 50), 0xFF00FF00u);

    // The back buffer copied into the target, then presented: the front
    // buffer holds what was presented.
    ASSERT_EQ(m_device->StretchRect(back, nullptr, surface, nullptr, D3DTEXF_LINEAR), D3D_OK);
    ASSERT_EQ(m_device->Present(), D3D_OK);
    std::shared_ptr<platform::D3D9Surface> capture;
    ASSERT_EQ(m_device->CreateOffscreenPlainSurface(kWidth, kHeight, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, capture),
              D3D_OK);
    ASSERT_EQ(m_device->GetFrontBufferData(0, capture), D3D_OK);
    capture->LockRect(locked, nullptr, 0);
    std::uint32_t pixel = 0;
    std::memcpy(&pixel, static_cast<std::uint8_t*>(locked.pBits) + 50 * locked.Pitch + 10 * 4, 4);
    EXPECT_EQ(pixel, 0xFF00FF00u);
}

// Copies between the back buffer and target textures: same-size rectangles
// copy texel for texel, anywhere in either surface; a different size scales.
TEST_F(DeviceTest, StretchRectCopiesAndScalesRectangles)
{
    m_device->SetRenderState(D3DRS_LIGHTING, 0);
    m_device->SetRenderState(D3DRS_ZENABLE, 0);
    m_device->SetFVF(kScreenFvf);
    m_device->SetTexture(0, nullptr);
    std::shared_ptr<platform::D3D9Surface> back;
    m_device->GetBackBuffer(back);
    // Back buffer: green, with a red 32x32 square at the top left.
    m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1, 0);
    ScreenVertex q[4];
    Quad(q, 0, 0, 32, 32, 0xFFFF0000);
    m_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(ScreenVertex));

    std::shared_ptr<platform::D3D9Texture> rt;
    ASSERT_EQ(m_device->CreateTexture(64, 64, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, rt), D3D_OK);
    const auto level = rt->GetSurfaceLevel(0);
    m_device->SetRenderTarget(0, level);
    m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1, 0);
    m_device->SetRenderTarget(0, back);

    // Back (16,16)-(48,48) to texture (8,4)-(40,36): its top-left quarter red.
    const RECT from{16, 16, 48, 48}, to{8, 4, 40, 36};
    ASSERT_EQ(m_device->StretchRect(back, &from, level, &to, D3DTEXF_LINEAR), D3D_OK);
    // The whole back buffer scaled into the texture's bottom-right quarter.
    const RECT scaled{32, 32, 64, 64};
    ASSERT_EQ(m_device->StretchRect(back, nullptr, level, &scaled, D3DTEXF_POINT), D3D_OK);

    // The texture drawn 1:1 with point sampling shows what it holds.
    m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1, 0);
    m_device->SetTexture(0, rt);
    m_device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    m_device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    Quad(q, 0, 0, 64, 64, 0xFFFFFFFF);
    m_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(ScreenVertex));
    const platform::Image f = Frame();
    const struct {
        int x, y;
        std::uint32_t colour;
    } cases[] = {
        {8, 4, 0xFFFF0000},   {23, 19, 0xFFFF0000}, {24, 19, 0xFF00FF00}, {23, 20, 0xFF00FF00},
        {39, 31, 0xFF00FF00}, {7, 4, 0xFF0000FF},   {8, 3, 0xFF0000FF},   {40, 20, 0xFF0000FF},
        {20, 36, 0xFF0000FF}, {32, 32, 0xFFFF0000}, {63, 63, 0xFF00FF00}, {2, 60, 0xFF0000FF},
    };
    for (const auto& c : cases)
        EXPECT_EQ(f.At(c.x, c.y), c.colour) << c.x << "," << c.y;

    // Rectangles beyond either surface are clipped by the scaling path, not
    // refused.
    const RECT over{56, 56, 88, 88};
    EXPECT_EQ(m_device->StretchRect(back, &from, level, &over, D3DTEXF_POINT), D3D_OK);
}

TEST_F(DeviceTest, UnchangedResourcesAreUploadedOnce)
{
    std::shared_ptr<platform::D3D9Buffer> vb;
    ASSERT_EQ(m_device->CreateVertexBuffer(4 * sizeof(ScreenVertex), D3DUSAGE_WRITEONLY, kScreenFvf,
                                           D3DPOOL_MANAGED, vb),
              D3D_OK);
    void* p = nullptr;
    ASSERT_EQ(vb->Lock(0, 0, &p, 0), D3D_OK);
    ScreenVertex q[4];
    Quad(q, 0, 0, 16, 16, 0xFFFFFFFF);
    std::memcpy(p, q, sizeof q);
    vb->Unlock();
    auto tex = Checker(0xFF, 0xFF00);
    m_device->SetTexture(0, tex);
    m_device->SetFVF(kScreenFvf);
    m_device->SetStreamSource(0, vb, 0, sizeof(ScreenVertex));
    for (int frame = 0; frame < 5; ++frame) {
        m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1, 0);
        ASSERT_EQ(m_device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
        m_device->Present();
    }
    EXPECT_EQ(tex->GetUploadCount(), 1u);
    EXPECT_EQ(vb->GetUploadCount(), 1u);
    // A lock marks the bytes for one more upload.
    vb->Lock(0, 0, &p, 0);
    vb->Unlock();
    m_device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
    EXPECT_EQ(vb->GetUploadCount(), 2u);
    // A draw reaching past the buffer is refused.
    EXPECT_EQ(m_device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 1, 2), D3DERR_INVALIDCALL);
}

// A picture smaller than the texture fills its top-left; every other texel
// is transparent black, also where an earlier picture was. Lower levels are
// box averages of the level above.
TEST(D3D9TextureFill, PictureTopLeftRestClearedLevelsAveraged)
{
    const auto texel = [](const std::shared_ptr<platform::D3D9Texture>& t, std::uint32_t level, int x, int y) {
        D3DLOCKED_RECT locked;
        EXPECT_EQ(t->LockRect(level, locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        std::uint32_t v = 0;
        std::memcpy(&v, static_cast<const std::uint8_t*>(locked.pBits) + y * locked.Pitch + x * 4, 4);
        t->UnlockRect(level);
        return v;
    };
    platform::Image full, small;
    full.width = 4;
    full.height = 4;
    full.pixels.assign(16, 0xFFFFFFFF);
    small.width = 3;
    small.height = 2;
    small.pixels = {0x11223344, 0x55667788, 0x99AABBCC, 0xDDEEFF00, 0x01020304, 0x05060708};

    // One level and a mip chain take different ways through the fill.
    std::shared_ptr<platform::D3D9Texture> chain;
    for (std::uint32_t levels : {1u, 2u}) {
        auto t = platform::D3D9Texture::Create(4, 4, levels, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED);
        t->FillFromImage(full);
        t->FillFromImage(small);
        const struct {
            int x, y;
            std::uint32_t texel;
        } cases[] = {{0, 0, 0x11223344}, {2, 0, 0x99AABBCC}, {1, 1, 0x01020304}, {2, 1, 0x05060708},
                     {3, 0, 0},          {0, 2, 0},          {3, 1, 0},          {3, 3, 0}};
        for (const auto& c : cases)
            EXPECT_EQ(texel(t, 0, c.x, c.y), c.texel) << levels << " levels, " << c.x << "," << c.y;
        chain = t;
    }
    // Alpha (0x11 + 0x55 + 0xDD + 0x01) / 4 = 0x51, and so on per channel.
    EXPECT_EQ(texel(chain, 1, 0, 0), 0x515E6B34u);
    EXPECT_EQ(texel(chain, 1, 1, 0), 0x272C3035u);
}

TEST(D3D9Caps, TheDeviceReportsWhatTheEngineDecidesBy)
{
    const D3DCAPS9 caps = platform::D3D9::DefaultCaps();
    EXPECT_TRUE(caps.TextureCaps & D3DPTEXTURECAPS_NONPOW2CONDITIONAL);
    EXPECT_EQ(caps.MaxSimultaneousTextures, 2u);
    EXPECT_EQ(caps.MaxVertexBlendMatrices, 0u);
    EXPECT_EQ(caps.MaxActiveLights, 8u);
    EXPECT_TRUE(caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT);
    EXPECT_FALSE(caps.DevCaps & D3DDEVCAPS_PUREDEVICE);
    const auto bytes = caps.Bytes();
    ASSERT_EQ(bytes.size(), 304u);
    EXPECT_EQ(bytes[88] | (bytes[89] << 8), 4096); // MaxTextureWidth
    EXPECT_EQ(bytes[152], 2);                      // MaxSimultaneousTextures
    EXPECT_EQ(bytes[61], 0x01);                    // NONPOW2CONDITIONAL in TextureCaps
}

TEST_F(DeviceTest, VertexBlendingRunsOnTheCpu)
{
    struct BlendVertex {
        float x, y, z, weight;
        std::uint8_t indices[4];
        std::uint32_t colour;
    };
    m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    D3DXMATRIX proj, moved;
    D3DXMatrixOrthoOffCenterLH(&proj, 0, float(kWidth), float(kHeight), 0, -1, 1); // pixels, y down
    m_device->SetTransform(D3DTS_PROJECTION, proj);
    D3DXMatrixTranslation(&moved, 40, 0, 0);
    m_device->SetTransform(D3DTS_WORLDMATRIX(1), moved);
    m_device->SetRenderState(D3DRS_LIGHTING, 0);
    m_device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    m_device->SetRenderState(D3DRS_VERTEXBLEND, 1);
    m_device->SetRenderState(D3DRS_INDEXEDVERTEXBLENDENABLE, 1);
    m_device->SetFVF(D3DFVF_XYZB2 | D3DFVF_LASTBETA_UBYTE4 | D3DFVF_DIFFUSE);
    // Weight 0 on matrix 0 (the world): all of it on matrix 1, 40 to the right.
    std::shared_ptr<platform::D3D9Buffer> vb;
    ASSERT_EQ(m_device->CreateVertexBuffer(6 * sizeof(BlendVertex), 0, 0, D3DPOOL_MANAGED, vb), D3D_OK);
    void* p = nullptr;
    vb->Lock(0, 0, &p, 0);
    const BlendVertex tris[6] = {
        {0, 0, 0, 0.0f, {0, 1, 0, 0}, 0xFFFF0000},   {10, 0, 0, 0.0f, {0, 1, 0, 0}, 0xFFFF0000},
        {0, 10, 0, 0.0f, {0, 1, 0, 0}, 0xFFFF0000},  {0, 40, 0, 0.5f, {0, 1, 0, 0}, 0xFF00FF00},
        {10, 40, 0, 0.5f, {0, 1, 0, 0}, 0xFF00FF00}, {0, 50, 0, 0.5f, {0, 1, 0, 0}, 0xFF00FF00}};
    std::memcpy(p, tris, sizeof tris);
    vb->Unlock();
    m_device->SetStreamSource(0, vb, 0, sizeof(BlendVertex));
    ASSERT_EQ(m_device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2), D3D_OK);
    const platform::Image f = Frame();
    EXPECT_EQ(f.At(42, 2), 0xFFFF0000u);  // moved the whole way
    EXPECT_EQ(f.At(2, 2), 0xFF000000u);
    EXPECT_EQ(f.At(22, 42), 0xFF00FF00u); // half way
    EXPECT_EQ(f.At(2, 42), 0xFF000000u);
}

TEST_F(DeviceTest, StageOperationsTextureTransformAndClipPlanes)
{
    m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    m_device->SetRenderState(D3DRS_LIGHTING, 0);
    m_device->SetFVF(kScreenFvf);
    // A 2x1 texture: grey 0x80, then blue.
    auto t = platform::D3D9Texture::Create(2, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED);
    platform::Image img;
    img.width = 2;
    img.height = 1;
    img.pixels = {0xFF808080, 0xFF0000FF};
    t->FillFromImage(img);
    m_device->SetTexture(0, t);
    // ADDSMOOTH of the factor and the texture: a + b - a*b.
    m_device->SetRenderState(D3DRS_TEXTUREFACTOR, 0xFF808080);
    m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_ADDSMOOTH);
    m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TFACTOR);
    m_device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_TEXTURE);
    ScreenVertex q[4];
    Quad(q, 0, 0, 2, 1, 0xFFFFFFFF);
    m_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(ScreenVertex));
    platform::Image f = Frame();
    EXPECT_NEAR(int(f.At(0, 0) & 0xFF), 192, 2);  // 0.5 + 0.5 - 0.25
    EXPECT_NEAR(int(f.At(1, 0) & 0xFF), 255, 1);  // blue: 0.5 + 1 - 0.5
    EXPECT_NEAR(int((f.At(1, 0) >> 16) & 0xFF), 128, 2);

    // A texture transform of half a texture in u (third row) swaps the
    // texels of a wrapped quad.
    m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    D3DXMATRIX shift;
    shift.m[2][0] = 0.5f;
    m_device->SetTransform(D3DTS_TEXTURE0, shift);
    m_device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
    Quad(q, 0, 4, 2, 5, 0xFFFFFFFF);
    m_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(ScreenVertex));
    m_device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
    f = Frame();
    EXPECT_EQ(f.At(0, 4), 0xFF0000FFu);
    EXPECT_EQ(f.At(1, 4), 0xFF808080u);

    // A user clip plane in world space: keep x <= 20 of a transformed quad.
    struct V {
        float x, y, z;
        std::uint32_t c;
    };
    D3DXMATRIX proj;
    D3DXMatrixOrthoOffCenterLH(&proj, 0, float(kWidth), float(kHeight), 0, -1, 1);
    m_device->SetTransform(D3DTS_PROJECTION, proj);
    m_device->SetTexture(0, nullptr);
    m_device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    const float plane[4] = {-1, 0, 0, 20};
    m_device->SetClipPlane(0, plane);
    m_device->SetRenderState(D3DRS_CLIPPLANEENABLE, 1);
    m_device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    const V quad[4] = {{0, 10, 0, 0xFFFFFFFF}, {40, 10, 0, 0xFFFFFFFF}, {0, 20, 0, 0xFFFFFFFF}, {40, 20, 0, 0xFFFFFFFF}};
    m_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(V));
    f = Frame();
    EXPECT_EQ(f.At(10, 15), 0xFFFFFFFFu);
    EXPECT_EQ(f.At(30, 15), 0xFF000000u);
}

// Two subsets of one skinned mesh, each drawn from its own stretch of the
// vertex buffer: each draw blends its own vertices and no others, and the
// picture shows both shapes as their matrices place them.
TEST_F(DeviceTest, SkinnedSubsetsBlendOnlyTheirOwnVertices)
{
    struct BlendVertex {
        float x, y, z, weight;
        std::uint8_t indices[4];
        std::uint32_t colour;
    };
    m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    D3DXMATRIX proj, right, down, far;
    D3DXMatrixOrthoOffCenterLH(&proj, 0, float(kWidth), float(kHeight), 0, -1, 1); // pixels, y down
    m_device->SetTransform(D3DTS_PROJECTION, proj);
    D3DXMatrixTranslation(&right, 60, 0, 0);
    D3DXMatrixTranslation(&down, 0, 40, 0);
    D3DXMatrixTranslation(&far, 60, 50, 0);
    m_device->SetTransform(D3DTS_WORLDMATRIX(1), right);
    m_device->SetTransform(D3DTS_WORLDMATRIX(2), down);
    m_device->SetTransform(D3DTS_WORLDMATRIX(3), far);
    m_device->SetRenderState(D3DRS_LIGHTING, 0);
    m_device->SetRenderState(D3DRS_ZENABLE, 0);
    m_device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    m_device->SetRenderState(D3DRS_VERTEXBLEND, 1);
    m_device->SetRenderState(D3DRS_INDEXEDVERTEXBLENDENABLE, 1);
    m_device->SetFVF(D3DFVF_XYZB2 | D3DFVF_LASTBETA_UBYTE4 | D3DFVF_DIFFUSE);

    // Vertices 0-3: the first subset, its top edge on the world matrix, its
    // bottom edge half way to 60 to the right. 4-5: used by neither.
    // 6-9: the second, its left edge moved down 40, its right edge 60 to the
    // right and 50 down.
    const BlendVertex vertices[10] = {
        {4, 4, 0, 1.0f, {0, 1, 0, 0}, 0xFFFF0000},    {24, 4, 0, 1.0f, {0, 1, 0, 0}, 0xFFFF0000},
        {4, 24, 0, 0.5f, {0, 1, 0, 0}, 0xFFFFFF00},   {24, 24, 0, 0.5f, {0, 1, 0, 0}, 0xFFFFFF00},
        {0, 0, 0, 1.0f, {0, 0, 0, 0}, 0xFFFFFFFF},    {0, 0, 0, 1.0f, {0, 0, 0, 0}, 0xFFFFFFFF},
        {4, 4, 0, 1.0f, {2, 3, 0, 0}, 0xFF00FF00},    {24, 4, 0, 0.0f, {2, 3, 0, 0}, 0xFF0000FF},
        {4, 24, 0, 1.0f, {2, 3, 0, 0}, 0xFF00FF00},   {24, 24, 0, 0.0f, {2, 3, 0, 0}, 0xFF0000FF}};
    // The second subset's indices count from vertex 4 (its base vertex) and
    // reach 2-5 of them.
    const std::uint16_t indices[12] = {0, 1, 2, 1, 3, 2, 2, 3, 4, 3, 5, 4};
    std::shared_ptr<platform::D3D9Buffer> vb, ib;
    ASSERT_EQ(m_device->CreateVertexBuffer(sizeof vertices, 0, 0, D3DPOOL_MANAGED, vb), D3D_OK);
    ASSERT_EQ(m_device->CreateIndexBuffer(sizeof indices, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, ib), D3D_OK);
    void* p = nullptr;
    vb->Lock(0, 0, &p, 0);
    std::memcpy(p, vertices, sizeof vertices);
    vb->Unlock();
    ib->Lock(0, 0, &p, 0);
    std::memcpy(p, indices, sizeof indices);
    ib->Unlock();
    m_device->SetStreamSource(0, vb, 0, sizeof(BlendVertex));
    m_device->SetIndices(ib);

    const std::uint64_t before = m_device->GetCounters().blendedVertices;
    ASSERT_EQ(m_device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2), D3D_OK);
    EXPECT_EQ(m_device->GetCounters().blendedVertices - before, 4u);
    ASSERT_EQ(m_device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 4, 2, 4, 6, 2), D3D_OK);
    EXPECT_EQ(m_device->GetCounters().blendedVertices - before, 8u);

    const platform::Image f = Frame();
    EXPECT_TRUE(MatchesReference(f, "device_skinned_subsets.png", 2));
    const auto green = [](std::uint32_t c) { return (c >> 8) & 0xFF; };
    const auto blue = [](std::uint32_t c) { return c & 0xFF; };

    // The first subset, red above to yellow below: its top edge in place,
    // its bottom edge 30 over.
    EXPECT_EQ(f.At(12, 5) & 0xFFFF00FFu, 0xFFFF0000u);
    EXPECT_LT(green(f.At(12, 5)), 0x20u);
    EXPECT_EQ(f.At(40, 20) & 0xFFFF00FFu, 0xFFFF0000u);
    EXPECT_EQ(f.At(12, 20), 0xFF000000u);
    EXPECT_EQ(f.At(2, 5), 0xFF000000u);
    // The second, green on the left to blue on the right: its left edge at
    // x 4 from y 44, its right edge at x 84 from y 54.
    EXPECT_GT(green(f.At(5, 46)), 0xE0u);
    EXPECT_GT(blue(f.At(82, 72)), 0xE0u);
    EXPECT_EQ(f.At(82, 50), 0xFF000000u);
    EXPECT_EQ(f.At(5, 30), 0xFF000000u);
}

// Border addressing shows the sampler's border colour outside [0, 1], per
// axis, and takes a new colour on the same texture.
TEST_F(DeviceTest, BorderAddressingShowsTheBorderColour)
{
    DrawIntoArgbTarget();
    m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    m_device->SetRenderState(D3DRS_LIGHTING, 0);
    m_device->SetRenderState(D3DRS_ZENABLE, 0);
    m_device->SetFVF(kScreenFvf);
    // 2x2: red, green above blue, white.
    auto t = platform::D3D9Texture::Create(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED);
    platform::Image img;
    img.width = img.height = 2;
    img.pixels = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
    t->FillFromImage(img);
    m_device->SetTexture(0, t);

    const struct {
        std::uint32_t u, v, border;
        int x, y; // a pixel of the 8x8 quad, whose texture spans pixels 2 to 5
        std::uint32_t colour;
    } cases[] = {
        {D3DTADDRESS_BORDER, D3DTADDRESS_BORDER, 0x80FF00FF, 1, 3, 0x80FF00FF}, // left of the texture
        {D3DTADDRESS_BORDER, D3DTADDRESS_BORDER, 0x80FF00FF, 4, 6, 0x80FF00FF}, // below it
        {D3DTADDRESS_BORDER, D3DTADDRESS_BORDER, 0x80FF00FF, 2, 2, 0xFFFF0000}, // inside
        {D3DTADDRESS_BORDER, D3DTADDRESS_CLAMP, 0xFF00FFFF, 0, 4, 0xFF00FFFF},  // a new colour
        {D3DTADDRESS_BORDER, D3DTADDRESS_CLAMP, 0xFF00FFFF, 3, 0, 0xFFFF0000},  // clamped in v
        {D3DTADDRESS_CLAMP, D3DTADDRESS_BORDER, 0xFF00FFFF, 7, 4, 0xFFFFFFFF},  // clamped in u
        {D3DTADDRESS_CLAMP, D3DTADDRESS_BORDER, 0xFF00FFFF, 7, 7, 0xFF00FFFF},
        {D3DTADDRESS_WRAP, D3DTADDRESS_WRAP, 0xFF00FFFF, 1, 3, 0xFF00FF00},     // wrapped
    };
    for (const auto& c : cases) {
        m_device->SetSamplerState(0, D3DSAMP_ADDRESSU, c.u);
        m_device->SetSamplerState(0, D3DSAMP_ADDRESSV, c.v);
        m_device->SetSamplerState(0, D3DSAMP_BORDERCOLOR, c.border);
        ScreenVertex q[4];
        Quad(q, 0, 0, 8, 8, 0xFFFFFFFF);
        for (ScreenVertex& v : q) {
            v.u = v.u * 2 - 0.5f;
            v.v = v.v * 2 - 0.5f;
        }
        m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        ASSERT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(ScreenVertex)), D3D_OK);
        const platform::Image f = Frame();
        EXPECT_EQ(f.At(c.x, c.y), c.colour) << c.u << "/" << c.v << " at " << c.x << "," << c.y;
    }
}

// A render target copied into system memory reads back in the surface's own
// format, rows top-down; the copy takes only a target of the same size and
// format into system memory.
TEST_F(DeviceTest, GetRenderTargetDataCopiesATargetIntoSystemMemory)
{
    m_device->SetRenderState(D3DRS_LIGHTING, 0);
    m_device->SetRenderState(D3DRS_ZENABLE, 0);
    m_device->SetFVF(kScreenFvf);
    m_device->SetTexture(0, nullptr);
    m_device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    ScreenVertex q[4];
    const auto at = [](const std::shared_ptr<platform::D3D9Surface>& s, int x, int y, int bytes) {
        D3DLOCKED_RECT locked;
        EXPECT_EQ(s->LockRect(locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        std::uint32_t v = 0;
        std::memcpy(&v, static_cast<const std::uint8_t*>(locked.pBits) + y * locked.Pitch + x * bytes, bytes);
        s->UnlockRect();
        return v;
    };

    // The back buffer (16-bit, as the device was made): grey with a red
    // square at the top left.
    std::shared_ptr<platform::D3D9Surface> back;
    m_device->GetBackBuffer(back);
    D3DSURFACE_DESC desc;
    back->GetDesc(desc);
    ASSERT_EQ(desc.Format, D3DFMT_R5G6B5);
    m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF336699, 1, 0);
    Quad(q, 0, 0, 8, 8, 0xFFFF0000);
    m_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(ScreenVertex));
    std::shared_ptr<platform::D3D9Surface> backCopy;
    ASSERT_EQ(m_device->CreateOffscreenPlainSurface(kWidth, kHeight, D3DFMT_R5G6B5, D3DPOOL_SYSTEMMEM, backCopy),
              D3D_OK);
    ASSERT_EQ(m_device->GetRenderTargetData(back, backCopy), D3D_OK);
    EXPECT_EQ(at(backCopy, 7, 7, 2), 0xF800u);
    EXPECT_EQ(at(backCopy, 8, 7, 2), 0x3333u); // 0x33 >> 3, 0x66 >> 2, 0x99 >> 3
    EXPECT_EQ(at(backCopy, kWidth - 1, kHeight - 1, 2), 0x3333u);

    // A wide ARGB target texture, its top half half-transparent green: the
    // alpha comes through, the rows stay top-down.
    std::shared_ptr<platform::D3D9Texture> rt;
    ASSERT_EQ(m_device->CreateTexture(64, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, rt), D3D_OK);
    const auto level = rt->GetSurfaceLevel(0);
    m_device->SetRenderTarget(0, level);
    m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1, 0);
    Quad(q, 0, 0, 64, 8, 0x8000FF00);
    m_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(ScreenVertex));
    m_device->SetRenderTarget(0, back);
    std::shared_ptr<platform::D3D9Surface> copy;
    ASSERT_EQ(m_device->CreateOffscreenPlainSurface(64, 16, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, copy), D3D_OK);
    ASSERT_EQ(m_device->GetRenderTargetData(level, copy), D3D_OK);
    EXPECT_EQ(at(copy, 63, 0, 4), 0x8000FF00u);
    EXPECT_EQ(at(copy, 0, 8, 4), 0xFF0000FFu);
    EXPECT_EQ(at(copy, 63, 15, 4), 0xFF0000FFu);
    // A level of a system-memory texture takes the copy as well.
    auto memory = platform::D3D9Texture::Create(64, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM);
    ASSERT_EQ(m_device->GetRenderTargetData(level, memory->GetSurfaceLevel(0)), D3D_OK);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(memory->LockRect(0, locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    std::uint32_t texel = 0;
    std::memcpy(&texel, static_cast<const std::uint8_t*>(locked.pBits) + 7 * locked.Pitch + 5 * 4, 4);
    EXPECT_EQ(texel, 0x8000FF00u);
    memory->UnlockRect(0);

    // What the copy refuses.
    std::shared_ptr<platform::D3D9Surface> inDefaultPool, otherSize, otherFormat, depth;
    m_device->CreateOffscreenPlainSurface(64, 16, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, inDefaultPool);
    m_device->CreateOffscreenPlainSurface(64, 32, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, otherSize);
    m_device->CreateOffscreenPlainSurface(64, 16, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, otherFormat);
    m_device->GetDepthStencilSurface(depth);
    auto managed = platform::D3D9Texture::Create(64, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED);
    std::shared_ptr<platform::D3D9Texture> otherTarget;
    m_device->CreateTexture(64, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, otherTarget);
    const struct {
        const char* what;
        std::shared_ptr<platform::D3D9Surface> from, to;
    } refused[] = {
        {"no source", nullptr, copy},
        {"no destination", level, nullptr},
        {"destination in the default pool", level, inDefaultPool},
        {"destination of another size", level, otherSize},
        {"destination of another format", level, otherFormat},
        {"destination a managed texture", level, managed->GetSurfaceLevel(0)},
        {"destination a render target", level, otherTarget->GetSurfaceLevel(0)},
        {"source not a render target", copy, otherSize},
        {"source a plain texture", managed->GetSurfaceLevel(0), copy},
        {"source the depth buffer", depth, backCopy},
    };
    for (const auto& r : refused)
        EXPECT_EQ(m_device->GetRenderTargetData(r.from, r.to), D3DERR_INVALIDCALL) << r.what;
}

// DXT textures draw the texels their blocks hold, kept compressed in GL where
// the driver has S3TC and decompressed on upload where it has not; a lock of
// whole blocks updates only those.
TEST_F(DeviceTest, DxtTexturesDrawTheirBlocksWithAndWithoutS3tc)
{
    // Four-colour red to blue, row 0 indices 0 1 2 3; three-colour blue to
    // red with transparent black last; plain green; plain red.
    const std::uint8_t redBlue[8] = {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0x00, 0x00, 0x00};
    const std::uint8_t blueRed[8] = {0x1F, 0x00, 0x00, 0xF8, 0xE4, 0x00, 0x00, 0x00};
    const std::uint8_t green[8] = {0xE0, 0x07, 0xE0, 0x07, 0x00, 0x00, 0x00, 0x00};
    const std::uint8_t red[8] = {0x00, 0xF8, 0x00, 0xF8, 0x00, 0x00, 0x00, 0x00};
    // DXT5: alpha 255 to 0 in eight steps, texels 0-3 take indices 0, 1, 2
    // and 7; the colour is white.
    const std::uint8_t alphaSteps[16] = {0xFF, 0x00, 0x88, 0x0E, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};
    const auto near = [](std::uint32_t got, std::uint32_t want) {
        for (int s = 0; s < 32; s += 8)
            if (std::abs(int((got >> s) & 0xFF) - int((want >> s) & 0xFF)) > 1)
                return false;
        return true;
    };

    for (const bool noS3tc : {false, true}) {
        SCOPED_TRACE(noS3tc ? "decompressed" : "compressed");
        platform::D3D9::SetNoS3tcForTesting(noS3tc);
        m_device.reset();
        D3DPRESENT_PARAMETERS params;
        params.BackBufferWidth = kWidth;
        params.BackBufferHeight = kHeight;
        ASSERT_EQ(m_d3d->CreateDevice(0, m_window, D3DCREATE_MULTITHREADED, params, m_device), D3D_OK);
        platform::D3D9::SetNoS3tcForTesting(false);
        // Mesa, which the tests run on, has S3TC.
        EXPECT_EQ(m_device->KeepsDxtCompressed(), !noS3tc);
        DrawIntoArgbTarget();

        std::shared_ptr<platform::D3D9Texture> t;
        ASSERT_EQ(m_device->CreateTexture(8, 8, 1, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, t), D3D_OK);
        D3DLOCKED_RECT locked;
        ASSERT_EQ(t->LockRect(0, locked, nullptr, 0), D3D_OK);
        EXPECT_EQ(locked.Pitch, 16);
        auto* bytes = static_cast<std::uint8_t*>(locked.pBits);
        std::memcpy(bytes, redBlue, 8);
        std::memcpy(bytes + 8, blueRed, 8);
        std::memcpy(bytes + 16, green, 8);
        std::memcpy(bytes + 24, green, 8);
        t->UnlockRect(0);

        m_device->SetRenderState(D3DRS_LIGHTING, 0);
        m_device->SetRenderState(D3DRS_ZENABLE, 0);
        m_device->SetFVF(kScreenFvf);
        m_device->SetTexture(0, t);
        const auto draw = [&](float w, float h) {
            m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF404040, 1.0f, 0);
            ScreenVertex q[4];
            Quad(q, 0, 0, w, h, 0xFFFFFFFF);
            EXPECT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(ScreenVertex)), D3D_OK);
            return Frame();
        };
        const std::uint64_t compressed = m_device->GetCounters().compressedUploads;
        platform::Image f = draw(8, 8);
        const struct {
            int x, y;
            std::uint32_t colour;
        } texels[] = {
            {0, 0, 0xFFFF0000}, {1, 0, 0xFF0000FF}, {2, 0, 0xFFAA0055}, {3, 0, 0xFF5500AA}, {0, 3, 0xFFFF0000},
            {4, 0, 0xFF0000FF}, {5, 0, 0xFFFF0000}, {6, 0, 0xFF7F007F}, {7, 0, 0x00000000}, {7, 7, 0xFF00FF00},
        };
        for (const auto& c : texels)
            EXPECT_TRUE(near(f.At(c.x, c.y), c.colour)) << c.x << "," << c.y << ": " << std::hex << f.At(c.x, c.y);

        // The bottom-right block alone turns red.
        const RECT corner{4, 4, 8, 8};
        ASSERT_EQ(t->LockRect(0, locked, &corner, 0), D3D_OK);
        std::memcpy(locked.pBits, red, 8);
        t->UnlockRect(0);
        f = draw(8, 8);
        EXPECT_EQ(f.At(5, 5), 0xFFFF0000u);
        EXPECT_EQ(f.At(3, 5), 0xFF00FF00u);
        EXPECT_EQ(f.At(0, 0), 0xFFFF0000u);
        EXPECT_EQ(m_device->GetCounters().compressedUploads - compressed, noS3tc ? 0u : 2u);

        // A DXT5 picture of one block in a texture two blocks wide: the
        // block it does not cover is transparent black.
        platform::DxtPicture picture;
        picture.kind = 5;
        picture.width = picture.height = 4;
        picture.levels.push_back({4, 4, alphaSteps});
        std::shared_ptr<platform::D3D9Texture> five;
        ASSERT_EQ(m_device->CreateTexture(8, 4, 1, 0, D3DFMT_DXT5, D3DPOOL_MANAGED, five), D3D_OK);
        ASSERT_TRUE(five->FillFromBlocks(picture));
        m_device->SetTexture(0, five);
        f = draw(8, 4);
        EXPECT_EQ(f.At(0, 0), 0xFFFFFFFFu);
        EXPECT_EQ(f.At(1, 0), 0x00FFFFFFu);
        EXPECT_TRUE(near(f.At(2, 0), 0xDAFFFFFF)) << std::hex << f.At(2, 0); // (6 * 255) / 7
        EXPECT_TRUE(near(f.At(3, 0), 0x24FFFFFF)) << std::hex << f.At(3, 0); // 255 / 7
        EXPECT_EQ(f.At(5, 2), 0x00000000u);
    }

    // Locks and fills that do not fit the blocks.
    auto t = platform::D3D9Texture::Create(8, 6, 2, 0, D3DFMT_DXT1, D3DPOOL_MANAGED);
    ASSERT_NE(t, nullptr);
    D3DLOCKED_RECT locked;
    const RECT offBlock{2, 0, 8, 4}, shortOfTheEdge{0, 0, 6, 4}, toTheEdge{4, 4, 8, 6};
    EXPECT_EQ(t->LockRect(0, locked, &offBlock, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(t->LockRect(0, locked, &shortOfTheEdge, 0), D3DERR_INVALIDCALL);
    ASSERT_EQ(t->LockRect(0, locked, &toTheEdge, 0), D3D_OK);
    t->UnlockRect(0);
    platform::DxtPicture one;
    one.kind = 1;
    one.width = 8;
    one.height = 6;
    one.levels.push_back({8, 6, redBlue});
    EXPECT_FALSE(t->FillFromBlocks(one)) << "fewer levels than the texture";
    one.kind = 5;
    EXPECT_FALSE(platform::D3D9Texture::Create(4, 4, 1, 0, D3DFMT_DXT1, D3DPOOL_MANAGED)->FillFromBlocks(one));
    EXPECT_EQ(platform::D3D9Texture::Create(4, 4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_DXT1, D3DPOOL_DEFAULT), nullptr);
}
