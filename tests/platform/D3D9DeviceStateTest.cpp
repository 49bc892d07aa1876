// The device's GL state cache, its narrow program for 2D draws, streaming
// buffer, flushes before large uploads, locks, specular colour, separate
// alpha blending and its reports of what it does not emulate.
#include "GlCallCounter.h"
#include "RenderTestUtil.h"

#include <SDL.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

using render_test::DeviceTest;

namespace {

struct ScreenVertex {
    float x, y, z, rhw;
    std::uint32_t colour;
    float u, v;
};
constexpr std::uint32_t kScreenFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

struct SpecularVertex {
    float x, y, z, rhw;
    std::uint32_t diffuse, specular;
};
constexpr std::uint32_t kSpecularFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR;

// A quad over the pixels [l, r) x [t, b) as a strip, texel centres on pixel centres.
template <typename V, typename Fill>
void Quad(V (&q)[4], float l, float t, float r, float b, Fill fill)
{
    const float xs[4] = {l, r, l, r}, ys[4] = {t, t, b, b};
    for (int i = 0; i < 4; ++i) {
        q[i] = {};
        q[i].x = xs[i] - 0.5f;
        q[i].y = ys[i] - 0.5f;
        q[i].rhw = 1;
        fill(q[i], i);
    }
}

void ScreenQuad(ScreenVertex (&q)[4], float l, float t, float r, float b, std::uint32_t colour)
{
    Quad(q, l, t, r, b, [&](ScreenVertex& v, int i) {
        v.colour = colour;
        v.u = float(i & 1);
        v.v = float(i >> 1);
    });
}

std::shared_ptr<platform::D3D9Texture> Checker(std::uint32_t a, std::uint32_t b)
{
    auto t = platform::D3D9Texture::Create(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED);
    platform::Image img;
    img.width = img.height = 4;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            img.pixels.push_back((x + y) & 1 ? b : a);
    t->FillFromImage(img);
    return t;
}

std::shared_ptr<platform::D3D9Buffer> VertexBuffer(platform::D3D9Device& device, const void* data, std::uint32_t bytes)
{
    std::shared_ptr<platform::D3D9Buffer> vb;
    device.CreateVertexBuffer(bytes, 0, 0, D3DPOOL_MANAGED, vb);
    void* to = nullptr;
    vb->Lock(0, 0, &to, 0);
    std::memcpy(to, data, bytes);
    vb->Unlock();
    return vb;
}

class DeviceStateTest : public DeviceTest {
protected:
    // Screen quads modulated by a checker, alpha blended, nothing culled.
    void ScreenStates()
    {
        m_device->SetRenderState(D3DRS_LIGHTING, 0);
        m_device->SetRenderState(D3DRS_ZENABLE, 0);
        m_device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        m_device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
        m_device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        m_device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        m_device->SetFVF(kScreenFvf);
        m_device->SetTexture(0, m_checker);
        m_device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        m_device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        m_device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    }

    std::shared_ptr<platform::D3D9Texture> m_checker = Checker(0xFFFFFFFF, 0xFFFF0000);
};

// The GL calls of one draw after an identical one: the draw and whatever
// changed in between, nothing else.
TEST_F(DeviceStateTest, ASecondDrawMakesOnlyTheCallsOfWhatChanged)
{
    ScreenVertex q[4];
    ScreenQuad(q, 0, 0, 32, 32, 0xFFFFFFFF);
    const auto vb = VertexBuffer(*m_device, q, sizeof q);
    const std::uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
    std::shared_ptr<platform::D3D9Buffer> ib;
    m_device->CreateIndexBuffer(sizeof indices, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, ib);
    void* to = nullptr;
    ib->Lock(0, 0, &to, 0);
    std::memcpy(to, indices, sizeof indices);
    ib->Unlock();
    std::shared_ptr<platform::D3D9Texture> target;
    m_device->CreateTexture(64, 64, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, target);
    std::shared_ptr<platform::D3D9Surface> back;
    m_device->GetBackBuffer(back);
    const auto dxt = platform::D3D9Texture::Create(4, 4, 1, 0, D3DFMT_DXT1, D3DPOOL_MANAGED);
    const auto rewriteDxt = [&](platform::D3D9Device&) {
        D3DLOCKED_RECT locked;
        dxt->LockRect(0, locked, nullptr, 0);
        const std::uint8_t green[8] = {0xE0, 0x07, 0xE0, 0x07, 0, 0, 0, 0};
        std::memcpy(locked.pBits, green, sizeof green);
        dxt->UnlockRect(0);
    };

    using Step = std::function<void(platform::D3D9Device&)>;
    const Step fromBuffer = [&](platform::D3D9Device& d) {
        d.SetStreamSource(0, vb, 0, sizeof(ScreenVertex));
        d.DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
    };
    const Step indexed = [&](platform::D3D9Device& d) {
        d.SetStreamSource(0, vb, 0, sizeof(ScreenVertex));
        d.SetIndices(ib);
        d.DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2);
    };
    const Step fromMemory = [&](platform::D3D9Device& d) {
        d.DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(ScreenVertex));
    };
    const Step nothing = [](platform::D3D9Device&) {};
    struct Case {
        const char* name;
        Step before; // once, ahead of both draws
        Step change; // between the two
        Step draw;
        std::uint64_t calls;
    };
    const Case cases[] = {
        {"same draw from a buffer", nothing, nothing, fromBuffer, 1},
        {"same indexed draw", nothing, nothing, indexed, 1},
        // The vertices are copied into the streaming buffer: map, unmap, draw.
        {"same draw from memory", nothing, nothing, fromMemory, 3},
        {"same draw into a target with depth",
         [&](platform::D3D9Device& d) { d.SetRenderTarget(0, target->GetSurfaceLevel(0)); }, nothing, fromBuffer, 1},
        {"world matrix changed", nothing,
         [](platform::D3D9Device& d) {
             D3DXMATRIX m;
             D3DXMatrixTranslation(&m, 1, 2, 3);
             d.SetTransform(D3DTS_WORLD, m);
         },
         fromBuffer, 2},
        {"texture factor changed", nothing,
         [](platform::D3D9Device& d) { d.SetRenderState(D3DRS_TEXTUREFACTOR, 0xFF102030); }, fromBuffer, 2},
        {"blending switched off", nothing,
         [](platform::D3D9Device& d) { d.SetRenderState(D3DRS_ALPHABLENDENABLE, 0); }, fromBuffer, 2},
        {"one clip plane switched on", nothing,
         [](platform::D3D9Device& d) { d.SetRenderState(D3DRS_CLIPPLANEENABLE, 1); }, fromBuffer, 3},
        // The stage's sampler object alone: the border colour and the four
        // states sent with it.
        {"border colour changed",
         [](platform::D3D9Device& d) {
             d.SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_BORDER);
             d.SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_BORDER);
         },
         [](platform::D3D9Device& d) { d.SetSamplerState(0, D3DSAMP_BORDERCOLOR, 0xFF00FF00); }, fromBuffer, 6},
        // States set again to what they were, or changed and put back, send
        // nothing.
        {"world, format and stream set again, another texture put back", nothing,
         [&](platform::D3D9Device& d) {
             d.SetTransform(D3DTS_WORLD, D3DXMATRIX());
             d.SetFVF(kScreenFvf);
             d.SetStreamSource(0, vb, 0, sizeof(ScreenVertex));
             d.SetTexture(0, dxt);
             d.SetTexture(0, m_checker);
         },
         fromBuffer, 1},
        // Sent on the upload unit, compressed or not: that unit made active
        // (the stage's unit was), the upload and the draw.
        {"DXT texture rewritten after a present", [&](platform::D3D9Device& d) { d.SetTexture(0, dxt); },
         [&](platform::D3D9Device& d) {
             d.Present();
             rewriteDxt(d);
         },
         fromBuffer, 3},
        // Rewritten after a draw of the same frame: the old texture deleted,
        // a new one made and bound on the upload unit (still active from the
        // upload before), its level count and the whole upload, then the
        // stage's unit made active, the new texture bound there and the draw.
        {"DXT texture rewritten after a draw of the frame", [&](platform::D3D9Device& d) { d.SetTexture(0, dxt); },
         rewriteDxt, fromBuffer, 8},
    };
    for (const Case& c : cases) {
        ScreenStates();
        m_device->SetRenderTarget(0, back);
        m_device->SetRenderState(D3DRS_TEXTUREFACTOR, 0xFFFFFFFF);
        m_device->SetRenderState(D3DRS_CLIPPLANEENABLE, 0);
        m_device->SetTransform(D3DTS_WORLD, D3DXMATRIX());
        m_device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
        m_device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
        m_device->SetSamplerState(0, D3DSAMP_BORDERCOLOR, 0);
        c.before(*m_device);
        c.draw(*m_device);
        c.change(*m_device);
        const std::uint64_t start = GlCallCount();
        c.draw(*m_device);
        EXPECT_EQ(GlCallCount() - start, c.calls) << c.name;
    }
}

// The classic fault of a state cache: GL state changed behind its back by a
// target switch, an upload, a present or a copy into system memory. A
// texture on stage 1 (not used, its stage is off) must not take stage 0's
// place.
TEST_F(DeviceStateTest, StatesADrawDidNotChangeHoldAfterATargetSwitchAnUploadAndAPresent)
{
    ScreenVertex left[4], right[4];
    ScreenQuad(left, 0, 0, 32, 32, 0x80FFFFFF);
    ScreenQuad(right, 64, 32, 96, 64, 0xFF00FF00);
    const auto other = Checker(0xFF0000FF, 0xFF0000FF);
    std::shared_ptr<platform::D3D9Texture> target, copy;
    m_device->CreateTexture(64, 64, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, target);
    m_device->CreateTexture(kWidth, kHeight, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, copy);
    std::shared_ptr<platform::D3D9Surface> back;
    m_device->GetBackBuffer(back);

    const auto draw = [&](const ScreenVertex (&q)[4]) {
        ASSERT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(ScreenVertex)), D3D_OK);
    };
    const auto setUp = [&] {
        ScreenStates();
        m_device->SetTexture(1, other);
        m_device->SetSamplerState(1, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    };
    // In one go.
    m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000040, 1, 0);
    setUp();
    draw(left);
    draw(right);
    const platform::Image once = Frame();

    // The same, with a present, a draw into a target, a copy into a fresh
    // texture and an upload of the stage 1 texture between, and the back
    // buffer copied into system memory between the two quads.
    m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000040, 1, 0);
    setUp();
    draw(left);
    ASSERT_EQ(m_device->Present(), D3D_OK);
    m_device->SetRenderTarget(0, target->GetSurfaceLevel(0));
    m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1, 0);
    draw(left);
    m_device->SetRenderTarget(0, back);
    m_device->StretchRect(back, nullptr, copy->GetSurfaceLevel(0), nullptr, D3DTEXF_POINT);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(other->LockRect(0, locked, nullptr, 0), D3D_OK);
    static_cast<std::uint32_t*>(locked.pBits)[0] = 0xFF00FFFF;
    other->UnlockRect(0);
    m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000040, 1, 0);
    draw(left);
    std::shared_ptr<platform::D3D9Surface> readBack;
    ASSERT_EQ(m_device->CreateOffscreenPlainSurface(kWidth, kHeight, D3DFMT_R5G6B5, D3DPOOL_SYSTEMMEM, readBack),
              D3D_OK);
    ASSERT_EQ(m_device->GetRenderTargetData(back, readBack), D3D_OK);
    draw(right);
    const platform::Image between = Frame();
    D3DLOCKED_RECT copied;
    ASSERT_EQ(readBack->LockRect(copied, nullptr, D3DLOCK_READONLY), D3D_OK);
    const auto copiedAt = [&](int x, int y) {
        return static_cast<const std::uint16_t*>(copied.pBits)[y * copied.Pitch / 2 + x];
    };
    EXPECT_EQ(copiedAt(64, 32), 0x0008u); // the dark blue: the right quad came after
    EXPECT_NE(copiedAt(0, 0), 0x0008u);
    readBack->UnlockRect();

    // Half of the checker's white and red over the dark blue; green cells
    // where the right quad is opaque.
    for (const platform::Image* f : {&once, &between}) {
        EXPECT_NEAR(int(f->At(0, 0) & 0xFF), 0x40 / 2 + 0x80, 2);
        EXPECT_NEAR(int((f->At(8, 0) >> 16) & 0xFF), 0x80, 2);
        EXPECT_NEAR(int(f->At(8, 0) & 0xFF), 0x20, 2);
        EXPECT_EQ(f->At(64, 32), 0xFF00FF00u);
        EXPECT_EQ(f->At(72, 32), 0xFF000000u); // green times the red cell
        EXPECT_EQ(f->At(40, 40), 0xFF000040u);
    }
    EXPECT_EQ(once.pixels, between.pixels);
    m_device->SetRenderTarget(0, target->GetSurfaceLevel(0));
    const platform::Image inTarget = Frame();
    EXPECT_NEAR(int((inTarget.At(8, 0) >> 16) & 0xFF), 0x80, 2);
    EXPECT_NEAR(int(inTarget.At(0, 0) & 0xFF), 0x80, 2);
    EXPECT_EQ(inTarget.At(40, 40) & 0xFFFFFF, 0u);
}

// A texture rewritten between draws of a frame, as a glyph atlas is when a
// text brings new glyphs, after another texture took a stage's unit: the
// upload reaches the rewritten texture, not the one the stage last bound.
TEST_F(DeviceStateTest, ARewriteAfterAnotherTexturesDrawReachesItsOwnTexture)
{
    ScreenStates();
    m_device->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
    for (const std::uint32_t otherStage : {0u, 1u}) {
        SCOPED_TRACE(otherStage);
        const auto rewritten = Checker(0xFFFF0000, 0xFFFF0000), other = Checker(0xFF0000FF, 0xFF0000FF);
        const auto draw = [&](float l, float t) {
            ScreenVertex q[4];
            ScreenQuad(q, l, t, l + 32, t + 32, 0xFFFFFFFF);
            ASSERT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(ScreenVertex)), D3D_OK);
        };
        m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1, 0);
        m_device->SetTexture(1, nullptr);
        m_device->SetTexture(0, other);
        draw(0, 0);
        m_device->SetTexture(0, rewritten);
        if (otherStage == 1)
            m_device->SetTexture(1, other); // its stage is off
        draw(32, 0);
        if (otherStage == 0) {
            m_device->SetTexture(0, other);
            draw(0, 0);
        }
        D3DLOCKED_RECT locked;
        const RECT rows{0, 1, 4, 3};
        ASSERT_EQ(rewritten->LockRect(0, locked, &rows, D3DLOCK_NOSYSLOCK), D3D_OK);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 4; ++x)
                reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(locked.pBits) + y * locked.Pitch)[x] =
                    0xFF00FF00;
        rewritten->UnlockRect(0);
        m_device->SetTexture(0, rewritten);
        draw(64, 0);
        m_device->SetTexture(1, nullptr);
        m_device->SetTexture(0, other);
        draw(0, 32);
        const platform::Image f = Frame();
        EXPECT_EQ(f.At(40, 4), 0xFFFF0000u);  // drawn before the rewrite
        EXPECT_EQ(f.At(72, 4), 0xFFFF0000u);  // a row it left alone
        EXPECT_EQ(f.At(72, 12), 0xFF00FF00u); // a rewritten row
        EXPECT_EQ(f.At(4, 4), 0xFF0000FFu);
        EXPECT_EQ(f.At(4, 44), 0xFF0000FFu);  // the other texture kept its texels
    }
}

// A texture the frame has already drawn from is rewritten into new storage,
// so the driver need not finish the frame's draws first: those draws keep
// the old texels, the later ones see the new. A rewrite after the present,
// or of a texture the frame has not drawn yet, goes into the old storage.
TEST_F(DeviceStateTest, ARewriteOfATextureTheFrameHasDrawnTakesNewStorage)
{
    ScreenStates();
    m_device->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
    const auto texture = Checker(0xFFFF0000, 0xFFFF0000);
    const auto fill = [&](std::uint32_t colour) {
        D3DLOCKED_RECT locked;
        ASSERT_EQ(texture->LockRect(0, locked, nullptr, 0), D3D_OK);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(locked.pBits) + y * locked.Pitch)[x] =
                    colour;
        texture->UnlockRect(0);
    };
    const auto draw = [&](float l) {
        ScreenVertex q[4];
        ScreenQuad(q, l, 0, l + 32, 32, 0xFFFFFFFF);
        ASSERT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(ScreenVertex)), D3D_OK);
    };
    const auto renames = [&] { return m_device->GetCounters().textureRenames; };
    m_device->SetTexture(0, texture);
    m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1, 0);
    const std::uint64_t before = renames();
    fill(0xFF00FF00); // not drawn in this frame yet
    draw(0);
    EXPECT_EQ(renames(), before);
    fill(0xFF0000FF);
    draw(32);
    fill(0xFFFFFFFF);
    draw(64);
    EXPECT_EQ(renames(), before + 2);
    const platform::Image f = Frame();
    EXPECT_EQ(f.At(4, 4), 0xFF00FF00u);
    EXPECT_EQ(f.At(36, 4), 0xFF0000FFu);
    EXPECT_EQ(f.At(68, 4), 0xFFFFFFFFu);

    ASSERT_EQ(m_device->Present(), D3D_OK);
    const std::uint32_t uploads = texture->GetUploadCount();
    fill(0xFFFF00FF);
    m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1, 0);
    draw(0);
    EXPECT_EQ(renames(), before + 2);
    EXPECT_EQ(texture->GetUploadCount(), uploads + 1);
    EXPECT_EQ(Frame().At(4, 4), 0xFFFF00FFu);
}

// Writes made after Lock reach GL even when an upload ran between the Lock
// and the writes.
// The draws queued in a frame are flushed before a large texture's first
// upload, and only then.
TEST_F(DeviceStateTest, ALargeTexturesFirstUploadFlushesTheDrawsQueuedBeforeIt)
{
    ScreenStates();
    ScreenVertex q[4];
    ScreenQuad(q, 0, 0, 32, 32, 0xFFFFFFFF);
    const auto large = [] { return platform::D3D9Texture::Create(512, 512, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED); };
    const auto small = [] { return platform::D3D9Texture::Create(128, 128, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED); };
    const auto drawn = large();
    struct Case {
        const char* name;
        bool drawFirst;
        std::shared_ptr<platform::D3D9Texture> texture;
        std::uint64_t flushes;
    };
    const Case cases[] = {
        {"large, first draw of the frame", false, large(), 0},
        {"large, after a draw", true, large(), 1},
        {"small, after a draw", true, small(), 0},
        {"large, uploaded before", true, drawn, 0},
    };
    m_device->SetTexture(0, drawn);
    m_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(ScreenVertex));
    for (const Case& c : cases) {
        m_device->Present();
        if (c.drawFirst) {
            m_device->SetTexture(0, m_checker);
            m_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(ScreenVertex));
        }
        const std::uint64_t before = m_device->GetCounters().uploadFlushes;
        m_device->SetTexture(0, c.texture);
        m_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(ScreenVertex));
        EXPECT_EQ(m_device->GetCounters().uploadFlushes - before, c.flushes) << c.name;
    }
}

TEST_F(DeviceStateTest, LocksMarkTheirRangeDirtyAtUnlock)
{
    ScreenStates();
    m_device->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
    ScreenVertex q[4];
    ScreenQuad(q, 0, 0, 32, 32, 0xFFFFFFFF);
    const auto vb = VertexBuffer(*m_device, q, sizeof q);
    m_device->SetStreamSource(0, vb, 0, sizeof(ScreenVertex));
    const auto texture = Checker(0xFFFFFFFF, 0xFFFFFFFF);
    m_device->SetTexture(0, texture);
    m_device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);

    void* vertices = nullptr;
    ASSERT_EQ(vb->Lock(0, 0, &vertices, 0), D3D_OK);
    D3DLOCKED_RECT texels;
    ASSERT_EQ(texture->LockRect(0, texels, nullptr, 0), D3D_OK);
    m_device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2); // uploads whatever is dirty
    for (int i = 0; i < 4; ++i)
        static_cast<ScreenVertex*>(vertices)[i].colour = 0xFF00FF00;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(texels.pBits) + y * texels.Pitch)[x] =
                x < 2 ? 0xFFFFFFFF : 0xFF0000FF;
    vb->Unlock();
    texture->UnlockRect(0);
    m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1, 0);
    m_device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
    const platform::Image f = Frame();
    EXPECT_EQ(f.At(4, 4), 0xFF00FF00u);  // green vertices on white texels
    EXPECT_EQ(f.At(20, 4), 0xFF000000u); // green times blue
}

// The specular colour: from the vertex when unlit, from the lights when
// lit, added after the stages when SPECULARENABLE is set, and an argument
// of its own.
TEST_F(DeviceStateTest, SpecularColourAsDirect3DDoes)
{
    m_device->SetRenderState(D3DRS_ZENABLE, 0);
    m_device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    struct Case {
        const char* name;
        bool enable;
        std::uint32_t colourOp, colourArg1;
        std::uint32_t want;
    };
    // Diffuse 0x204060, specular 0x402010.
    const Case unlit[] = {
        {"added", true, D3DTOP_MODULATE, D3DTA_TEXTURE, 0xFF606070},
        {"not added when off", false, D3DTOP_MODULATE, D3DTA_TEXTURE, 0xFF204060},
        {"as an argument", false, D3DTOP_SELECTARG1, D3DTA_SPECULAR, 0xFF402010},
        {"as an argument and added", true, D3DTOP_SELECTARG1, D3DTA_SPECULAR, 0xFF804020},
    };
    m_device->SetRenderState(D3DRS_LIGHTING, 0);
    m_device->SetFVF(kSpecularFvf);
    for (const Case& c : unlit) {
        m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1, 0);
        m_device->SetRenderState(D3DRS_SPECULARENABLE, c.enable ? 1 : 0);
        m_device->SetTextureStageState(0, D3DTSS_COLOROP, c.colourOp);
        m_device->SetTextureStageState(0, D3DTSS_COLORARG1, c.colourArg1);
        m_device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        SpecularVertex q[4];
        Quad(q, 0, 0, 16, 16, [](SpecularVertex& v, int) {
            v.diffuse = 0xFF204060;
            v.specular = 0x00402010;
        });
        m_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(SpecularVertex));
        const std::uint32_t got = Frame().At(8, 8);
        for (int s = 0; s < 24; s += 8)
            EXPECT_NEAR(int((got >> s) & 0xFF), int((c.want >> s) & 0xFF), 1) << c.name << " " << std::hex << got;
    }

    // Lit: a light along the view axis on a face turned to the viewer, so
    // the halfway vector is the normal and the specular term is the
    // material's specular colour.
    m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    m_device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_CURRENT);
    D3DXMATRIX view, proj;
    const D3DXVECTOR3 eye(0, 0, -10), at(0, 0, 0), up(0, 1, 0);
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    D3DXMatrixOrthoLH(&proj, float(kWidth), float(kHeight), 1, 100);
    m_device->SetTransform(D3DTS_VIEW, view);
    m_device->SetTransform(D3DTS_PROJECTION, proj);
    m_device->SetRenderState(D3DRS_LIGHTING, 1);
    m_device->SetRenderState(D3DRS_LOCALVIEWER, 0);
    D3DMATERIAL9 mat;
    mat.Diffuse = {0.2f, 0.2f, 0.2f, 1};
    mat.Specular = {1.0f, 0.5f, 0.0f, 1};
    mat.Power = 8;
    m_device->SetMaterial(mat);
    D3DLIGHT9 light;
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {0.5f, 0.5f, 0.5f, 1};
    light.Specular = {1, 1, 1, 1};
    light.Direction = {0, 0, 1};
    m_device->SetLight(0, light);
    m_device->LightEnable(0, true);
    struct LitVertex {
        float x, y, z, nx, ny, nz;
    };
    const LitVertex tri[3] = {{0, 20, 0, 0, 0, -1}, {20, -20, 0, 0, 0, -1}, {-20, -20, 0, 0, 0, -1}};
    m_device->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL);
    for (const bool enable : {true, false}) {
        m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1, 0);
        m_device->SetRenderState(D3DRS_SPECULARENABLE, enable ? 1 : 0);
        m_device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri, sizeof(LitVertex));
        const std::uint32_t got = Frame().At(int(kWidth) / 2, int(kHeight) / 2);
        // Diffuse 0.2 * 0.5 = 0.1 (26); plus (1, 0.5, 0) when enabled.
        EXPECT_NEAR(int((got >> 16) & 0xFF), enable ? 255 : 26, 2) << enable;
        EXPECT_NEAR(int((got >> 8) & 0xFF), enable ? 153 : 26, 2) << enable;
        EXPECT_NEAR(int(got & 0xFF), 26, 2) << enable;
    }
}

namespace {

struct LitScreenVertex {
    float x, y, z, rhw;
    std::uint32_t diffuse, specular;
    float u, v;
};
constexpr std::uint32_t kLitScreenFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1;

// Stage 1 handing stage 0's result on unchanged: the same picture, through
// the general program.
void PassThroughStage1(platform::D3D9Device& d, bool on)
{
    d.SetTextureStageState(1, D3DTSS_COLOROP, on ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE);
    d.SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_CURRENT);
    d.SetTextureStageState(1, D3DTSS_ALPHAOP, on ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE);
    d.SetTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_CURRENT);
}

int PixelsDiffering(const platform::Image& a, const platform::Image& b)
{
    if (a.pixels.size() != b.pixels.size())
        return -1;
    int n = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i)
        n += a.pixels[i] != b.pixels[i] ? 1 : 0;
    return n;
}

} // namespace

// Texture times diffuse colour in colour and alpha, stage 1 off and no alpha
// test go to the narrow program, anything else to the general one; either
// way the picture is the general program's to the bit, specular colour and
// blending included.
TEST_F(DeviceStateTest, TheNarrowProgramDrawsWhatTheGeneralOneWould)
{
    DrawIntoArgbTarget();
    LitScreenVertex q[4];
    Quad(q, 8, 8, 72, 56, [](LitScreenVertex& v, int i) {
        v.diffuse = i == 3 ? 0x40FFFFFF : 0xC0A0B0C0;
        v.specular = 0x00302010;
        v.u = float(i & 1);
        v.v = float(i >> 1);
    });
    const auto texture = Checker(0x80FF8040, 0xFF2060A0);
    using Set = std::function<void(platform::D3D9Device&)>;
    struct Case {
        const char* name;
        Set set;
        bool narrow;
    };
    const Case cases[] = {
        {"texture times diffuse", [](platform::D3D9Device&) {}, true},
        {"diffuse times texture",
         [](platform::D3D9Device& d) {
             d.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
             d.SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_TEXTURE);
             d.SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
             d.SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_TEXTURE);
         },
         true},
        {"specular colour added", [](platform::D3D9Device& d) { d.SetRenderState(D3DRS_SPECULARENABLE, 1); }, true},
        {"an alpha test every pixel passes",
         [](platform::D3D9Device& d) {
             d.SetRenderState(D3DRS_ALPHATESTENABLE, 1);
             d.SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_ALWAYS);
         },
         true},
        {"an alpha test by value",
         [](platform::D3D9Device& d) {
             d.SetRenderState(D3DRS_ALPHATESTENABLE, 1);
             d.SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
             d.SetRenderState(D3DRS_ALPHAREF, 0x50);
         },
         false},
        {"twice the product", [](platform::D3D9Device& d) { d.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE2X); },
         false},
        {"alpha of the texture alone",
         [](platform::D3D9Device& d) { d.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1); }, false},
        {"complemented texture",
         [](platform::D3D9Device& d) {
             d.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE | D3DTA_COMPLEMENT);
         },
         false},
        {"no texture", [](platform::D3D9Device& d) { d.SetTexture(0, nullptr); }, false},
    };
    for (const Case& c : cases) {
        ScreenStates();
        m_device->SetFVF(kLitScreenFvf);
        m_device->SetTexture(0, texture);
        m_device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
        m_device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
        m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        m_device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        m_device->SetRenderState(D3DRS_SPECULARENABLE, 0);
        m_device->SetRenderState(D3DRS_ALPHATESTENABLE, 0);
        c.set(*m_device);
        platform::Image pictures[2];
        for (const bool general : {false, true}) {
            PassThroughStage1(*m_device, general);
            m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF405060, 1, 0);
            const std::uint64_t before = m_device->GetCounters().modulateDraws;
            m_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(LitScreenVertex));
            EXPECT_EQ(m_device->GetCounters().modulateDraws - before, c.narrow && !general ? 1u : 0u)
                << c.name << (general ? ", stage 1 on" : "");
            pictures[general] = Frame();
        }
        EXPECT_EQ(PixelsDiffering(pictures[0], pictures[1]), 0) << c.name;
    }
    PassThroughStage1(*m_device, false);
}

// Uniforms made while one program draws reach the other at its next draw:
// the specular switch and the texture transform are changed with stage 1
// on, then drawn again with it off.
TEST_F(DeviceStateTest, StatesChangedUnderOneProgramReachTheOther)
{
    DrawIntoArgbTarget();
    LitScreenVertex q[4];
    Quad(q, 8, 8, 72, 56, [](LitScreenVertex& v, int i) {
        v.diffuse = 0xFFC0C0C0;
        v.specular = 0x00402000;
        v.u = float(i & 1);
        v.v = float(i >> 1);
    });
    ScreenStates();
    m_device->SetFVF(kLitScreenFvf);
    D3DXMATRIX half;
    half.m[2][0] = 0.5f; // u moves by half the texture
    using Set = std::function<void(platform::D3D9Device&)>;
    const Set changes[] = {
        [](platform::D3D9Device& d) { d.SetRenderState(D3DRS_SPECULARENABLE, 1); },
        [&](platform::D3D9Device& d) {
            d.SetTransform(D3DTRANSFORMSTATETYPE(D3DTS_TEXTURE0), half);
            d.SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
        },
        [](platform::D3D9Device& d) { d.SetRenderState(D3DRS_SPECULARENABLE, 0); },
    };
    for (const Set& change : changes) {
        platform::Image pictures[2];
        for (const bool general : {true, false}) {
            if (general)
                change(*m_device);
            PassThroughStage1(*m_device, general);
            m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1, 0);
            m_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(LitScreenVertex));
            pictures[general] = Frame();
        }
        EXPECT_EQ(PixelsDiffering(pictures[0], pictures[1]), 0) << &change - changes;
    }
    EXPECT_EQ(m_device->GetCounters().modulateDraws, 3u);
}

TEST_F(DeviceStateTest, SeparateAlphaBlending)
{
    DrawIntoArgbTarget();
    ScreenStates();
    m_device->SetTexture(0, nullptr);
    struct Case {
        const char* name;
        bool separate;
        std::uint32_t src, dest, op;
        int alpha;
    };
    // 0x400000FF over 0x80FF0000: the colour is blended by source alpha in
    // every case, (0xBF, 0, 0x40).
    const Case cases[] = {
        {"as the colour", false, D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_ADD, 0x10 + 0x60},
        {"source only", true, D3DBLEND_ONE, D3DBLEND_ZERO, D3DBLENDOP_ADD, 0x40},
        {"destination kept", true, D3DBLEND_ZERO, D3DBLEND_ONE, D3DBLENDOP_ADD, 0x80},
        {"the larger", true, D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_MAX, 0x80},
        {"reverse subtract", true, D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_REVSUBTRACT, 0x40},
    };
    for (const Case& c : cases) {
        m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x80FF0000, 1, 0);
        m_device->SetRenderState(D3DRS_SEPARATEALPHABLENDENABLE, c.separate ? 1 : 0);
        m_device->SetRenderState(D3DRS_SRCBLENDALPHA, c.src);
        m_device->SetRenderState(D3DRS_DESTBLENDALPHA, c.dest);
        m_device->SetRenderState(D3DRS_BLENDOPALPHA, c.op);
        ScreenVertex q[4];
        ScreenQuad(q, 0, 0, 16, 16, 0x400000FF);
        m_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(ScreenVertex));
        const std::uint32_t got = Frame().At(8, 8);
        EXPECT_NEAR(int(got >> 24), c.alpha, 2) << c.name;
        EXPECT_NEAR(int((got >> 16) & 0xFF), 0xBF, 2) << c.name;
        EXPECT_NEAR(int(got & 0xFF), 0x40, 2) << c.name;
    }
}

// The back buffer is the window's own framebuffer when the window fits it
// and a texture otherwise. Either way a draw, a clear rectangle and a
// viewport land where Direct3D puts them and every read and copy of the back
// buffer gives its rows top-down; a present into the window is a swap, with
// no GL call at all.
TEST_F(DeviceStateTest, TheWindowHoldsTheBackBufferAndEveryReadGivesRowsTopDown)
{
    const struct {
        const char* name;
        bool offscreen;
        std::uint32_t width, height;
        bool window;
    } cases[] = {
        {"the window's size", false, kWidth, kHeight, true},
        {"kept in a texture on request", true, kWidth, kHeight, false},
        {"smaller than the window", false, kWidth / 2, kHeight / 2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform::D3D9::SetOffscreenBackBufferForTesting(c.offscreen);
        m_device.reset();
        D3DPRESENT_PARAMETERS params;
        params.BackBufferWidth = c.width;
        params.BackBufferHeight = c.height;
        params.BackBufferFormat = D3DFMT_X8R8G8B8;
        ASSERT_EQ(m_d3d->CreateDevice(0, m_window, D3DCREATE_MULTITHREADED, params, m_device), D3D_OK);
        platform::D3D9::SetOffscreenBackBufferForTesting(false);
        EXPECT_EQ(m_device->BackBufferIsWindow(), c.window);

        // Blue; a red square drawn at the top left, a green clear rectangle
        // at the bottom right, yellow over the whole screen in a viewport of
        // the bottom-left quarter.
        const int w = int(c.width), h = int(c.height);
        m_device->SetRenderState(D3DRS_LIGHTING, 0);
        m_device->SetFVF(kScreenFvf);
        m_device->SetTexture(0, nullptr);
        m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF0000FF, 1, 0);
        ScreenVertex q[4];
        ScreenQuad(q, 0, 0, 8, 8, 0xFFFF0000);
        m_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(ScreenVertex));
        const RECT corner{w - 16, h - 8, w, h};
        m_device->Clear(1, &corner, D3DCLEAR_TARGET, 0xFF00FF00, 1, 0);
        const D3DVIEWPORT9 quarter{0, std::uint32_t(h / 2), std::uint32_t(w / 2), std::uint32_t(h / 2), 0, 1};
        m_device->SetViewport(quarter);
        ScreenQuad(q, 0, 0, float(w), float(h), 0xFFFFFF00);
        m_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(ScreenVertex));
        const D3DVIEWPORT9 all{0, 0, c.width, c.height, 0, 1};
        m_device->SetViewport(all);

        const struct {
            int x, y;
            std::uint32_t colour;
        } points[] = {
            {0, 0, 0xFFFF0000},          {7, 7, 0xFFFF0000},         {8, 0, 0xFF0000FF},
            {0, 8, 0xFF0000FF},          {w - 1, h - 1, 0xFF00FF00}, {w - 16, h - 8, 0xFF00FF00},
            {w - 17, h - 1, 0xFF0000FF}, {w - 1, h - 9, 0xFF0000FF}, {0, h - 1, 0xFFFFFF00},
            {w / 2 - 1, h / 2, 0xFFFFFF00}, {w / 2, h / 2, 0xFF0000FF}, {0, h / 2 - 1, 0xFF0000FF},
        };
        const auto check = [&](const char* how, const std::function<std::uint32_t(int, int)>& at) {
            for (const auto& p : points)
                EXPECT_EQ(at(p.x, p.y), p.colour) << how << " at " << p.x << "," << p.y;
        };
        const auto surfaceAt = [](const std::shared_ptr<platform::D3D9Surface>& s) {
            return [s](int x, int y) {
                D3DLOCKED_RECT locked;
                s->LockRect(locked, nullptr, D3DLOCK_READONLY);
                std::uint32_t v = 0;
                std::memcpy(&v, static_cast<const std::uint8_t*>(locked.pBits) + y * locked.Pitch + x * 4, 4);
                s->UnlockRect();
                return v | 0xFF000000u;
            };
        };
        const platform::Image drawn = Frame();
        check("read", [&](int x, int y) { return drawn.At(x, y) | 0xFF000000u; });

        std::shared_ptr<platform::D3D9Surface> back, copy;
        m_device->GetBackBuffer(back);
        ASSERT_EQ(m_device->CreateOffscreenPlainSurface(c.width, c.height, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, copy),
                  D3D_OK);
        ASSERT_EQ(m_device->GetRenderTargetData(back, copy), D3D_OK);
        check("GetRenderTargetData", surfaceAt(copy));

        // Into a target texture and back over a cleared back buffer.
        std::shared_ptr<platform::D3D9Texture> rt;
        ASSERT_EQ(m_device->CreateTexture(c.width, c.height, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8,
                                          D3DPOOL_DEFAULT, rt),
                  D3D_OK);
        ASSERT_EQ(m_device->StretchRect(back, nullptr, rt->GetSurfaceLevel(0), nullptr, D3DTEXF_POINT), D3D_OK);
        m_device->SetRenderTarget(0, rt->GetSurfaceLevel(0));
        const platform::Image copied = Frame();
        check("copied into a texture", [&](int x, int y) { return copied.At(x, y) | 0xFF000000u; });
        m_device->SetRenderTarget(0, back);
        m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1, 0);
        ASSERT_EQ(m_device->StretchRect(rt->GetSurfaceLevel(0), nullptr, back, nullptr, D3DTEXF_POINT), D3D_OK);
        const platform::Image returned = Frame();
        check("copied back", [&](int x, int y) { return returned.At(x, y) | 0xFF000000u; });

        const std::uint64_t calls = GlCallCount();
        ASSERT_EQ(m_device->Present(), D3D_OK);
        if (c.window)
            EXPECT_EQ(GlCallCount() - calls, 0u);
        else
            EXPECT_GT(GlCallCount() - calls, 0u);
        std::shared_ptr<platform::D3D9Surface> front;
        ASSERT_EQ(m_device->CreateOffscreenPlainSurface(c.width, c.height, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, front),
                  D3D_OK);
        ASSERT_EQ(m_device->GetFrontBufferData(0, front), D3D_OK);
        check("front buffer", surfaceAt(front));
    }
}

// A copy out of a window that holds one colour, as after a whole clear (the
// glow's test copy at start-up), fills the destination instead of blitting;
// whatever else changes the window makes copies blit its pixels again.
TEST_F(DeviceStateTest, CopiesOutOfAWindowOfOneColourFillInsteadOfBlitting)
{
    constexpr std::uint32_t kBlue = 0xFF0000FF, kGreen = 0xFF00FF00, kRed = 0xFFFF0000, kBlack = 0xFF000000;
    const RECT square{0, 0, 8, 8};
    const D3DVIEWPORT9 corner{0, 0, 32, 24, 0, 1}, all{0, 0, kWidth, kHeight, 0, 1};
    const struct {
        const char* name;
        std::function<void(platform::D3D9Device&)> change;
        bool blit;
        std::uint32_t corner, middle; // at (0, 0) and (40, 40) of the copy
    } cases[] = {
        {"as the device made it", [](platform::D3D9Device&) {}, false, kBlack, kBlack},
        {"cleared whole",
         [&](platform::D3D9Device& d) { d.Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBlue, 1, 0); },
         false, kBlue, kBlue},
        {"cleared whole twice",
         [&](platform::D3D9Device& d) {
             d.Clear(1, &square, D3DCLEAR_TARGET, kRed, 1, 0);
             d.Clear(0, nullptr, D3DCLEAR_TARGET, kGreen, 1, 0);
         },
         false, kGreen, kGreen},
        {"drawn into",
         [&](platform::D3D9Device& d) {
             d.Clear(0, nullptr, D3DCLEAR_TARGET, kBlue, 1, 0);
             ScreenVertex q[4];
             ScreenQuad(q, 0, 0, 8, 8, kRed);
             d.SetTexture(0, nullptr);
             d.DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(ScreenVertex));
         },
         true, kRed, kBlue},
        {"cleared in a rectangle",
         [&](platform::D3D9Device& d) {
             d.Clear(0, nullptr, D3DCLEAR_TARGET, kBlue, 1, 0);
             d.Clear(1, &square, D3DCLEAR_TARGET, kGreen, 1, 0);
         },
         true, kGreen, kBlue},
        {"cleared in a smaller viewport",
         [&](platform::D3D9Device& d) {
             d.Clear(0, nullptr, D3DCLEAR_TARGET, kBlue, 1, 0);
             d.SetViewport(corner);
             d.Clear(0, nullptr, D3DCLEAR_TARGET, kGreen, 1, 0);
             d.SetViewport(all);
         },
         true, kGreen, kBlue},
        {"only its depth cleared",
         [&](platform::D3D9Device& d) {
             d.Clear(0, nullptr, D3DCLEAR_TARGET, kBlue, 1, 0);
             d.Clear(0, nullptr, D3DCLEAR_ZBUFFER, kGreen, 1, 0);
         },
         false, kBlue, kBlue},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_device.reset();
        D3DPRESENT_PARAMETERS params;
        params.BackBufferWidth = kWidth;
        params.BackBufferHeight = kHeight;
        params.BackBufferFormat = D3DFMT_X8R8G8B8;
        ASSERT_EQ(m_d3d->CreateDevice(0, m_window, D3DCREATE_MULTITHREADED, params, m_device), D3D_OK);
        if (!m_device->BackBufferIsWindow())
            GTEST_SKIP() << "the window cannot hold the back buffer";
        ScreenStates();
        c.change(*m_device);

        std::shared_ptr<platform::D3D9Surface> back, copy;
        m_device->GetBackBuffer(back);
        std::shared_ptr<platform::D3D9Texture> rt;
        ASSERT_EQ(m_device->CreateTexture(64, 64, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, rt),
                  D3D_OK);
        const std::uint64_t blits = GlBlitCount();
        const RECT from{0, 0, 64, 64};
        ASSERT_EQ(m_device->StretchRect(back, &from, rt->GetSurfaceLevel(0), nullptr, D3DTEXF_LINEAR), D3D_OK);
        EXPECT_EQ(GlBlitCount() - blits > 0, c.blit);

        ASSERT_EQ(m_device->CreateOffscreenPlainSurface(64, 64, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, copy), D3D_OK);
        ASSERT_EQ(m_device->GetRenderTargetData(rt->GetSurfaceLevel(0), copy), D3D_OK);
        D3DLOCKED_RECT locked;
        ASSERT_EQ(copy->LockRect(locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        const auto at = [&](int x, int y) {
            std::uint32_t v = 0;
            std::memcpy(&v, static_cast<const std::uint8_t*>(locked.pBits) + y * locked.Pitch + x * 4, 4);
            return v;
        };
        EXPECT_EQ(at(0, 0), c.corner);
        EXPECT_EQ(at(40, 40), c.middle);
        copy->UnlockRect();
    }

    // After a present the window holds nothing known: the next copy blits.
    m_device->Clear(0, nullptr, D3DCLEAR_TARGET, kBlue, 1, 0);
    ASSERT_EQ(m_device->Present(), D3D_OK);
    std::shared_ptr<platform::D3D9Surface> back;
    m_device->GetBackBuffer(back);
    std::shared_ptr<platform::D3D9Texture> rt;
    ASSERT_EQ(m_device->CreateTexture(64, 64, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, rt), D3D_OK);
    const std::uint64_t blits = GlBlitCount();
    ASSERT_EQ(m_device->StretchRect(back, nullptr, rt->GetSurfaceLevel(0), nullptr, D3DTEXF_LINEAR), D3D_OK);
    EXPECT_GT(GlBlitCount() - blits, 0u);
}

// Draws from memory go one after another through the streaming buffer (4
// MiB at first). One that does not fit what is left starts over in new
// storage, one larger than the whole buffer grows it; the draws made before
// still show their own vertices.
TEST_F(DeviceStateTest, TheStreamingBufferStartsOverWhenFullAndGrowsForALargerDraw)
{
    ScreenStates();
    m_device->SetTexture(0, nullptr);
    m_device->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
    m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1, 0);
    constexpr std::uint32_t kMiB = 1u << 20;
    // Zero-area triangles off the screen, then one quad of its own colour.
    const auto draw = [&](std::uint32_t bytes, float left, std::uint32_t colour) {
        const std::uint32_t triangles = bytes / sizeof(ScreenVertex) / 3;
        std::vector<ScreenVertex> v(std::size_t(triangles) * 3, ScreenVertex{-8, -8, 0, 1, colour, 0, 0});
        ScreenVertex q[4];
        ScreenQuad(q, left, 0, left + 16, 16, colour);
        const ScreenVertex quad[6] = {q[0], q[1], q[2], q[2], q[1], q[3]};
        std::copy(quad, quad + 6, v.end() - 6);
        ASSERT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, triangles, v.data(), sizeof(ScreenVertex)),
                  D3D_OK);
    };
    const struct {
        const char* what;
        std::uint32_t bytes;
        std::uint32_t colour;
        std::uint64_t newStorages;
    } draws[] = {
        {"the first, in new storage", 3 * kMiB, 0xFFFF0000, 1},
        {"one beyond what is left", 2 * kMiB, 0xFF00FF00, 1},
        {"one beyond the whole buffer", 5 * kMiB, 0xFF0000FF, 1},
        {"a small one after it", 1024, 0xFFFFFFFF, 0},
    };
    float left = 0;
    for (const auto& d : draws) {
        const std::uint64_t before = m_device->GetCounters().streamStorages;
        draw(d.bytes, left, d.colour);
        EXPECT_EQ(m_device->GetCounters().streamStorages - before, d.newStorages) << d.what;
        left += 16;
    }
    const platform::Image f = Frame();
    for (std::size_t i = 0; i < std::size(draws); ++i) {
        EXPECT_EQ(f.At(std::uint32_t(16 * i), 0), draws[i].colour) << draws[i].what;
        EXPECT_EQ(f.At(std::uint32_t(16 * i + 15), 15), draws[i].colour) << draws[i].what;
    }
    EXPECT_EQ(f.At(64, 0), 0xFF000000u);
    EXPECT_EQ(f.At(0, 16), 0xFF000000u);
}

// A dynamic buffer written between queued draws the way the font and the
// 2D renderer write theirs: appending without overwriting, starting over
// with a discard, and a plain lock. Each draw shows the vertices written
// for it, whichever way its range reached GL.
TEST_F(DeviceStateTest, DynamicBufferWritesLeaveQueuedDrawsTheirVertices)
{
    ScreenStates();
    m_device->SetTexture(0, nullptr);
    m_device->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
    m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1, 0);
    constexpr std::uint32_t kQuad = sizeof(ScreenVertex[4]);
    std::shared_ptr<platform::D3D9Buffer> vb;
    ASSERT_EQ(m_device->CreateVertexBuffer(3 * kQuad, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, kScreenFvf,
                                           D3DPOOL_DEFAULT, vb),
              D3D_OK);
    m_device->SetStreamSource(0, vb, 0, sizeof(ScreenVertex));
    const struct {
        const char* what;
        std::uint32_t flags;
        std::uint32_t slot; // which quad of the buffer
        std::uint32_t colour;
    } writes[] = {
        {"the first, discarding", D3DLOCK_DISCARD, 0, 0xFFFF0000},
        {"appended", D3DLOCK_NOOVERWRITE, 1, 0xFF00FF00},
        {"over the first after a discard", D3DLOCK_DISCARD, 0, 0xFF0000FF},
        {"a plain lock over the second", 0, 1, 0xFFFFFFFF},
        {"appended after it", D3DLOCK_NOOVERWRITE, 2, 0xFFFFFF00},
    };
    float left = 0;
    for (const auto& w : writes) {
        ScreenVertex q[4];
        ScreenQuad(q, left, 0, left + 16, 16, w.colour);
        void* to = nullptr;
        ASSERT_EQ(vb->Lock(w.slot * kQuad, kQuad, &to, w.flags), D3D_OK) << w.what;
        std::memcpy(to, q, kQuad);
        vb->Unlock();
        ASSERT_EQ(m_device->DrawPrimitive(D3DPT_TRIANGLESTRIP, w.slot * 4, 2), D3D_OK) << w.what;
        left += 16;
    }
    const platform::Image f = Frame();
    for (std::size_t i = 0; i < std::size(writes); ++i) {
        EXPECT_EQ(f.At(std::uint32_t(16 * i + 2), 2), writes[i].colour) << writes[i].what;
        EXPECT_EQ(f.At(std::uint32_t(16 * i + 13), 13), writes[i].colour) << writes[i].what;
    }
}

std::vector<std::string> g_log;

void Capture(void*, int, SDL_LogPriority, const char* message) { g_log.emplace_back(message); }

TEST_F(DeviceStateTest, WhatIsNotEmulatedIsReportedOnceByNameAndValue)
{
    SDL_LogOutputFunction previous = nullptr;
    void* previousData = nullptr;
    SDL_LogGetOutputFunction(&previous, &previousData);
    SDL_LogSetOutputFunction(Capture, nullptr);
    g_log.clear();
    ScreenStates();
    ScreenVertex q[4];
    ScreenQuad(q, 0, 0, 16, 16, 0xFFFFFFFF);
    const auto draw = [&] { m_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(ScreenVertex)); };
    draw();
    const std::size_t quiet = g_log.size();
    m_device->SetRenderState(D3DRS_FOGENABLE, 1);
    m_device->SetTextureStageState(0, D3DTSS_COLOROP, 24); // dot product
    m_device->SetTextureStageState(0, D3DTSS_COLORARG1, 6); // a per-stage constant
    m_device->SetSamplerState(0, D3DSAMP_ADDRESSV, 5);       // mirror once
    draw();
    m_device->SetRenderState(D3DRS_TEXTUREFACTOR, 0xFF000000);
    draw();
    m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    m_device->SetTextureStageState(0, D3DTSS_COLOROP, 24);
    draw();
    SDL_LogSetOutputFunction(previous, previousData);
    EXPECT_EQ(quiet, 0u);
    const auto count = [&](const std::string& what) {
        int n = 0;
        for (const std::string& line : g_log)
            n += line.find(what) != std::string::npos;
        return n;
    };
    EXPECT_EQ(count("D3DRS_FOGENABLE = 1 "), 1);
    EXPECT_EQ(count("D3DTSS_COLOROP = 24 "), 1);
    EXPECT_EQ(count("D3DTSS_COLORARG1 = 6 "), 1);
    EXPECT_EQ(count("D3DSAMP_ADDRESSV = 5 "), 1);
    EXPECT_EQ(g_log.size(), 4u);
}

} // namespace
