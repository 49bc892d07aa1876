// The 2D renderer on a real device: layer merge, four-colour sprites, 3D
// objects in rectangles, buffer growth and the immediate mode.
#include "System/CameraMgr.h"
#include "System/FontMgr.h"
#include "System/HwBufferMgrD3D.h"
#include "System/MatrixPool.h"
#include "System/Render2D.h"
#include "System/RenderStateBatchMgrD3D.h"
#include "System/RenderSysD3D.h"
#include "tests/System/ScreenTest.h"
#include "tests/platform/RenderTestUtil.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <vector>

using render_test::HaveDisplay;
using render_test::MatchesReference;

namespace {

// Colours are 0xAARRGGBB. kBack is what Begin2D clears to, so a probe that finds it has hit a
// place where nothing was drawn.
constexpr std::uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kYellow = 0xFFFFFF00;
constexpr std::uint32_t kMagenta = 0xFFFF00FF, kWhite = 0xFFFFFFFF, kBack = 0xFF202020;

// A 3D object that draws a triangle in vertex colours about the origin and
// notes the viewport it was drawn in.
struct Triangle : CRenderState {
    // The viewport is noted during the call because the renderer sets the whole target again
    // afterwards; reading it later would show 800 by 600 and the full depth range.
    void Draw() override
    {
        CRenderSysD3D* render = CRenderSysD3D::GetInstance();
        platform::D3D9Device* d = render->GetDevice();
        D3DVIEWPORT9 v;
        d->GetViewport(v);
        viewports.push_back(v);
        render->SetWorldMatrix(D3DXMATRIX());
        // With lighting on, the device would compute a lit colour instead of passing the vertex
        // colours through, and a texture left bound by an earlier draw could tint them.
        render->SetLighting(false);
        render->SetTexture(0, 0);
        const SVertexColor tri[3] = {{-40, -40, 0, kRed}, {0, 40, 0, kGreen}, {40, -40, 0, kBlue}};
        d->SetFVF(VertexFormatTable::Get(SVertexColor::s_format).fvf);
        d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri, sizeof(SVertexColor));
    }
    std::vector<D3DVIEWPORT9> viewports;
};

class Render2DTest : public ScreenTest {
protected:
    Render2DTest() : ScreenTest(800, 600) {}
    // A skip in the base SetUp returns from that function alone, so it has to be asked for here
    // before anything that needs the device is made.
    void SetUp() override
    {
        ScreenTest::SetUp();
        if (IsSkipped())
            return;
        m_cameras = std::make_unique<CCameraMgr>();
        m_2d = std::make_unique<CRender2D>();
    }
    // Runs after a skipped SetUp too, when the pointers are still null. The renderer goes first,
    // then the fonts, which only some tests create, then the cameras, and the device behind them
    // all goes last in the base class.
    void TearDown() override
    {
        m_2d.reset();
        if (m_fonts)
            m_fonts->Shutdown();
        m_fonts.reset();
        m_cameras.reset();
        ScreenTest::TearDown();
    }
    // Sets the states that the tests' 2D drawing relies on. A failed ASSERT here leaves this
    // function but not the test that called it.
    void Begin2D()
    {
        ASSERT_TRUE(m_render->BeginScene());
        m_render->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBack, 1.0f);
        m_render->Set2DProjection();
        // Without depth testing, the order of the draws alone decides what covers what, which is
        // what the layer checks measure.
        m_render->SetDepth(false, false);
        m_render->SetBlend(kBlendSrcAlpha, kBlendInvSrcAlpha);
        m_render->SetCullMode(kCullNone);
    }
    // Ends the scene before reading the target back, so a test calls this once, after its last
    // draw, and does not call EndScene itself. Alpha is forced to 0xFF so that image comparisons
    // depend on colour alone.
    platform::Image Crop(std::uint32_t x0, std::uint32_t y0, std::uint32_t w, std::uint32_t h)
    {
        m_render->EndScene();
        platform::Image frame;
        EXPECT_TRUE(Device().ReadRenderTarget(frame));
        platform::Image out;
        out.width = w;
        out.height = h;
        for (std::uint32_t y = 0; y < h; ++y)
            for (std::uint32_t x = 0; x < w; ++x)
                out.pixels.push_back(frame.At(x0 + x, y0 + y) | 0xFF000000);
        return out;
    }
    static std::uint32_t Rgb(const platform::Image& image, std::uint32_t x, std::uint32_t y)
    {
        return image.At(x, y) & 0xFFFFFF;
    }
    // The rectangle is a local that is gone when this returns. In batching mode Flush comes later,
    // so the renderer must have taken the values during the call.
    void Sprite(float x0, float y0, float x1, float y1, std::uint32_t layer, std::uint32_t colour)
    {
        const SRect2D r{x0, y0, x1, y1};
        m_2d->DrawSprite(&r, layer, nullptr, 0, colour, nullptr);
    }
    platform::D3D9Device& Device() { return *m_render->GetDevice(); }
    // The counter runs on for the life of the device; tests take it before and after a step and
    // compare the difference.
    std::uint64_t Draws() { return Device().GetCounters().draws; }

    std::unique_ptr<CCameraMgr> m_cameras;
    std::unique_ptr<CFontMgr> m_fonts;
    std::unique_ptr<CRender2D> m_2d;
};

} // namespace

// Entries are recorded out of layer order on purpose, and single pixels where two of them overlap
// tell which was drawn last. Expected order: the line (2), green (3), red, yellow and magenta (4),
// blue and the text (5), the outline (6).
TEST_F(Render2DTest, BatchedEntriesAreMergedByLayer)
{
    m_fonts = std::make_unique<CFontMgr>();
    m_fonts->SetFactory(new CFontFactoryD3DWin);
    m_fonts->InitDefaultFont();
    ASSERT_NE(m_fonts->GetFontObject(0), nullptr) << "no CJK font installed";

    Begin2D();
    ASSERT_TRUE(m_2d->IsBatching());
    // A text at layer 5 recorded before a sprite of that layer is drawn over
    // it; the text came from a buffer that is gone by Flush.
    {
        char temporary[16];
        std::strcpy(temporary, "TEXT");
        const RECT r{20, 20, 180, 40};
        m_2d->DrawText(&r, 5, 0, temporary, -1, 0, kWhite, 0, 0, nullptr);
        // Spoils the characters after the call, so that a renderer which kept just the pointer
        // would draw something other than TEXT.
        std::memset(temporary, 'x', sizeof(temporary) - 1);
    }
    Sprite(10, 10, 190, 50, 5, kBlue);
    // Recorded later but on a lower layer: drawn first, under the blue.
    Sprite(100, 30, 190, 90, 3, kGreen);
    // Same layer, order recorded: the yellow covers the red.
    Sprite(10, 60, 60, 110, 4, kRed);
    Sprite(30, 80, 80, 130, 4, kYellow);
    // A primitive of layer 4 over the sprites of layer 4.
    const float rect[6] = {40, 100, 90, 120, 0, 0};
    // A primitive takes three x, y pairs, and a rectangle uses the first two as opposite corners,
    // here (40, 100) and (90, 120). The probe at (60, 110) lies in both this and the yellow
    // sprite.
    m_2d->DrawPrimitive(rect, 4, kMagenta, nullptr, kPrimRectangle);
    const float outline[6] = {110, 140, 190, 140, 150, 100};
    m_2d->DrawPrimitive(outline, 6, kWhite, nullptr, kPrimTriangleOutline);
    const float line[6] = {10, 145, 90, 145, 0, 0};
    m_2d->DrawPrimitive(line, 2, kWhite, nullptr, kPrimLine);
    m_2d->DrawPrimitive(rect, 2, kWhite, nullptr, 7); // no such kind
    // Never drawn.
    Sprite(0, 0, 200, 150, CRender2D::kNeverDrawn, kMagenta);
    m_2d->Flush();
    const platform::Image shot = Crop(0, 0, 200, 150);

    EXPECT_EQ(Rgb(shot, 150, 45), 0x0000FFu);  // blue over green
    EXPECT_EQ(Rgb(shot, 150, 70), 0x00FF00u);  // green below the blue
    EXPECT_EQ(Rgb(shot, 50, 90), 0xFFFF00u);   // yellow over red
    EXPECT_EQ(Rgb(shot, 15, 65), 0xFF0000u);
    EXPECT_EQ(Rgb(shot, 60, 110), 0xFF00FFu);  // primitive over the sprites
    EXPECT_EQ(Rgb(shot, 5, 5), kBack & 0xFFFFFFu);
    // Glyph shapes and their smoothed edges depend on the installed font, so no fixed pixel is
    // probed; one pure white pixel within the text's area is enough.
    std::set<std::uint32_t> textArea;
    for (std::uint32_t y = 20; y < 36; ++y)
        for (std::uint32_t x = 20; x < 60; ++x)
            textArea.insert(Rgb(shot, x, y));
    EXPECT_TRUE(textArea.count(0xFFFFFF)) << "the text is drawn over the blue";
    EXPECT_TRUE(MatchesReference(shot, "render2d_layers.png", 8));
}

TEST_F(Render2DTest, FourColourSpriteAndThe3DObjectInItsRectangle)
{
    Begin2D();
    m_2d->SetBatching(false);
    const SRect2D r{10, 10, 110, 110};
    m_2d->DrawSprite4(&r, 0, nullptr, 0, kRed, kGreen, kBlue, kWhite, nullptr);
    Triangle triangle;
    // 128 by 128 pixels, with its middle at (130 + 64, 10 + 64) = (194, 74), where the object's
    // origin is expected to land.
    const RECT objectRect{130, 10, 258, 138};
    m_2d->DrawObject3D(&objectRect, 2999, &triangle);
    const platform::Image shot = Crop(0, 0, 270, 150);

    // The colours belong to the top left, top right, bottom left and bottom right corners in that
    // order. The probes lie a pixel or so inside, where roughly 97 % of the corner's colour is
    // left, about 247 or 0xF7, so the low four bits of each channel are masked off.
    EXPECT_EQ(Rgb(shot, 11, 11) & 0xF0F0F0, 0xF00000u);
    EXPECT_EQ(Rgb(shot, 108, 11) & 0xF0F0F0, 0x00F000u);
    EXPECT_EQ(Rgb(shot, 11, 108) & 0xF0F0F0, 0x0000F0u);
    EXPECT_EQ(Rgb(shot, 108, 108) & 0xF0F0F0, 0xF0F0F0u);
    ASSERT_EQ(triangle.viewports.size(), 1u);
    EXPECT_EQ(triangle.viewports[0].X, 130u);
    EXPECT_EQ(triangle.viewports[0].Width, 128u);
    EXPECT_FLOAT_EQ(triangle.viewports[0].MinZ, 0.5f);
    // Centre of the rectangle is inside the triangle; its corners are not.
    EXPECT_NE(Rgb(shot, 194, 74), kBack & 0xFFFFFFu);
    EXPECT_EQ(Rgb(shot, 132, 12), kBack & 0xFFFFFFu);
    EXPECT_TRUE(MatchesReference(shot, "render2d_sprite4_object.png", 8));
}

// Layer 3000 is where the near half of the depth range begins: 2999 gets 0.5 to 1 and 3000 gets 0
// to 0.5, so an object of a higher layer stands in front whatever its own depths. In batching mode
// Draw runs inside Flush, not in DrawObject3D.
TEST_F(Render2DTest, ObjectsTakeTheDepthHalfOfTheirLayerAndLeaveTheWholeRange)
{
    Begin2D();
    Triangle back, front, empty;
    const RECT r{0, 0, 64, 32};
    // Left equals right, so the rectangle has no width and the object's Draw must not be called at
    // all.
    const RECT none{10, 10, 10, 40};
    m_2d->DrawObject3D(&r, 3000, &front);
    m_2d->DrawObject3D(&r, 2999, &back);
    m_2d->DrawObject3D(&none, 1, &empty);
    // Taken before Flush, to show that drawing the objects leaves the camera's field of view as it
    // was.
    const float fov = m_cameras->GetFieldOfView();
    m_2d->Flush();
    m_render->EndScene();
    ASSERT_EQ(back.viewports.size(), 1u);
    ASSERT_EQ(front.viewports.size(), 1u);
    EXPECT_FLOAT_EQ(back.viewports[0].MinZ, 0.5f);
    EXPECT_FLOAT_EQ(back.viewports[0].MaxZ, 1.0f);
    EXPECT_FLOAT_EQ(front.viewports[0].MinZ, 0.0f);
    EXPECT_FLOAT_EQ(front.viewports[0].MaxZ, 0.5f);
    EXPECT_TRUE(empty.viewports.empty()); // nothing to draw into
    D3DVIEWPORT9 after;
    Device().GetViewport(after);
    EXPECT_EQ(after.Width, 800u);
    EXPECT_EQ(after.Height, 600u);
    EXPECT_FLOAT_EQ(after.MinZ, 0.0f);
    EXPECT_FLOAT_EQ(after.MaxZ, 1.0f);
    EXPECT_FLOAT_EQ(m_cameras->GetFieldOfView(), fov);
    // Two units of clip space over 800 pixels: the orthographic matrix is again the one for the
    // whole screen, not for a 64-pixel rectangle.
    EXPECT_FLOAT_EQ(m_cameras->GetOrthoMatrix()(0, 0), 2.0f / 800);
}

TEST_F(Render2DTest, BuffersGrowByDoublingAndVerticesAreBuiltOnce)
{
    Begin2D();
    EXPECT_EQ(m_2d->GetSpriteCapacity(), 128u);
    for (int i = 0; i < 200; ++i)
        Sprite(float(i), 0, float(i + 1), 1, std::uint32_t(i % 7), kRed);
    m_2d->Flush();
    // Capacity counts vertices, four to a sprite: 200 sprites need 800, so 128 doubles to 256, 512
    // and then 1024.
    EXPECT_EQ(m_2d->GetSpriteCapacity(), 1024u);
    EXPECT_EQ(m_2d->GetSpriteBuilds(), 1u);

    // Again without Reset: everything drawn again, nothing rebuilt; one draw
    // per layer for sprites of one texture and matrix.
    std::uint64_t before = Draws();
    m_2d->Flush();
    EXPECT_EQ(Draws() - before, 7u);
    EXPECT_EQ(m_2d->GetSpriteBuilds(), 1u);

    // Another texture in a layer's run starts a new draw.
    const SRect2D r{0, 0, 1, 1};
    // The earlier sprites are still recorded. Layer 0 now holds a run of texture 0, one sprite of
    // texture 1 and one of texture 0 again, which makes three draws; the other six layers add one
    // each, nine in all. The new entries also make a second build necessary.
    m_2d->DrawSprite(&r, 0, nullptr, 1, kRed, nullptr);
    m_2d->DrawSprite(&r, 0, nullptr, 0, kRed, nullptr);
    before = Draws();
    m_2d->Flush();
    EXPECT_EQ(Draws() - before, 9u);
    EXPECT_EQ(m_2d->GetSpriteBuilds(), 2u);

    // Reset drops the entries but keeps the grown buffer, and the build counter runs on rather
    // than starting over.
    m_2d->Reset();
    Sprite(0, 0, 1, 1, 0, kRed);
    m_2d->Flush();
    EXPECT_EQ(m_2d->GetSpriteCapacity(), 1024u);
    EXPECT_EQ(m_2d->GetSpriteBuilds(), 3u);

    const float p[6] = {0, 0, 1, 1, 2, 0};
    m_2d->Reset();
    // Goes through the four kinds in turn. Each is given room for four vertices even if it uses
    // fewer, so 40 of them take 160, and the next doubling that holds them is 256.
    for (int i = 0; i < 40; ++i)
        m_2d->DrawPrimitive(p, 0, kRed, nullptr, std::uint32_t(i % 4));
    m_2d->Flush();
    EXPECT_EQ(m_2d->GetPrimitiveCapacity(), 256u); // 4 vertices per primitive
    m_render->EndScene();
}

// Sprites with different affine matrices can share a draw only if their corners are transformed
// before they reach the vertex buffer. A matrix that changes w has to go to the device, which ends
// the run before it and starts another after it.
TEST_F(Render2DTest, SpritesOfOneTextureShareADrawWhateverTheirAffineMatrices)
{
    Begin2D();
    D3DXMATRIX moved, scaled, projective;
    D3DXMatrixTranslation(&moved, 50, 10, 0);
    D3DXMatrixScaling(&scaled, 2, 2, 1);
    // Row 3 holds the translation, so x becomes 2x + 100 and the blue sprite covers 100 to 140
    // across and 0 to 40 down.
    scaled(3, 0) = 100;
    // w = 2 everywhere: the same place as the identity once divided, but
    // only the device can divide.
    D3DXMatrixScaling(&projective, 2, 2, 2);
    projective(3, 3) = 2;
    const SRect2D r{0, 0, 20, 20};
    const SRect2D low{0, 100, 20, 120};
    m_2d->DrawSprite(&r, 0, nullptr, 0, kRed, &moved);
    m_2d->DrawSprite(&r, 0, nullptr, 0, kBlue, &scaled);
    m_2d->DrawSprite(&low, 0, nullptr, 0, kGreen, &projective);
    m_2d->DrawSprite(&low, 0, nullptr, 0, kYellow, &moved);
    const std::uint64_t before = Draws();
    m_2d->Flush();
    EXPECT_EQ(Draws() - before, 3u); // the projective one breaks the run
    const platform::Image shot = Crop(0, 0, 150, 150);

    // Red is moved to (50, 10) to (70, 30), so x = 45 is just outside it. The probe at (135, 35)
    // is blue only if the scale was applied as well as the shift. Green goes to twice its
    // coordinates and w = 2 brings it back to (0, 100); yellow is moved to (50, 110).
    EXPECT_EQ(Rgb(shot, 60, 20), 0xFF0000u);
    EXPECT_EQ(Rgb(shot, 45, 20), kBack & 0xFFFFFFu);
    EXPECT_EQ(Rgb(shot, 135, 35), 0x0000FFu);
    EXPECT_EQ(Rgb(shot, 10, 110), 0x00FF00u);
    EXPECT_EQ(Rgb(shot, 60, 120), 0xFFFF00u);
}

TEST_F(Render2DTest, UnbatchedCallsDrawAtOnceAndFlushHasNothing)
{
    Begin2D();
    m_2d->SetBatching(false);
    std::uint64_t before = Draws();
    Sprite(0, 0, 10, 10, 0, kRed);
    EXPECT_EQ(Draws() - before, 1u);
    const float p[6] = {0, 0, 10, 10, 0, 10};
    before = Draws();
    m_2d->DrawPrimitive(p, 0, kRed, nullptr, kPrimTriangle);
    // Kind 4 is one past the last that exists and adds no draw, so the count for the pair is 1 and
    // not 2.
    m_2d->DrawPrimitive(p, 0, kRed, nullptr, 4);
    EXPECT_EQ(Draws() - before, 1u);
    m_2d->Reset();
    before = Draws();
    m_2d->Flush();
    EXPECT_EQ(Draws(), before);

    // Switching back records again.
    m_2d->SetBatching(true);
    // Recording must leave the draw counter alone until Flush, so the count taken before the empty
    // Flush still serves as the base.
    Sprite(0, 0, 10, 10, 0, kRed);
    EXPECT_EQ(Draws(), before);
    m_2d->Flush();
    EXPECT_EQ(Draws() - before, 1u);
    m_render->EndScene();
}

namespace {

// An outlined text as the name tags over the room's figures draw it.
struct SOutlined {
    const char* what;
    std::string text;
    std::int32_t height, weight;
    std::uint32_t flags, colour, effectKind;
};

const std::string kNiHao = "\xC4\xE3\xBA\xC3"; // two ideographs

} // namespace

// Draws each text three times over equal backdrops, once directly through the font manager and
// twice through the renderer, and demands identical pixels. That holds the cached picture to the
// result of the passes it replaces, smoothed edges included.
TEST_F(Render2DTest, OutlinedTextsFromTheirPicturesPutDownThePixelsOfTheirPasses)
{
    m_fonts = std::make_unique<CFontMgr>();
    m_fonts->SetFactory(new CFontFactoryD3DWin);
    m_fonts->InitDefaultFont();
    ASSERT_NE(m_fonts->GetFontObject(0), nullptr) << "no CJK font installed";
    constexpr std::uint32_t kCentred = DT_SINGLELINE | DT_VCENTER | DT_CENTER;
    // Even and odd widths (a centred text of odd width starts on a half
    // pixel), both outlines, a text wider than its box, other placements.
    const SOutlined cases[] = {
        {"name", "dancer0", 14, 700, kCentred, 0xFEFFFFFF, 3},
        {"level", "LV: 7", 14, 700, kCentred, 0xFEFFA500, 3},
        {"onlooker", "dancer12", 12, 400, kCentred, 0xFEFFEA74, 2},
        {"ideographs", kNiHao + "ok", 14, 700, kCentred, 0xFF4FE400, 3},
        {"wider than the box", "a rather long name for a tag", 12, 400, kCentred, 0xFE53C8FF, 2},
        {"right, bottom", "Rb:1", 12, 400, DT_SINGLELINE | DT_RIGHT | DT_BOTTOM, 0xFEFFFFFF, 3},
        {"left, top", "lt i.", 12, 400, DT_SINGLELINE, 0xFEFFFFFF, 2},
    };
    Begin2D();
    m_2d->SetBatching(false);
    // Each text over a backdrop of four colours, so that whatever the
    // passes leave shows: pass by pass at x = 20, from its new picture at
    // 280 and from the kept one at 540.
    const auto backdrop = [&](float x, float y) {
        Sprite(x, y, x + 100, y + 25, 0, 0xFF4060A0);
        Sprite(x + 100, y, x + 200, y + 25, 0, 0xFFE0E0E0);
        Sprite(x, y + 25, x + 100, y + 50, 0, 0xFF101010);
        Sprite(x + 100, y + 25, x + 200, y + 50, 0, 0xFFA02020);
    };
    std::uint32_t y = 10;
    for (const SOutlined& c : cases) {
        const std::uint32_t font = m_fonts->GetFont("SimSun", 0, c.height, c.weight, false);
        for (const float x : {20.0f, 280.0f, 540.0f})
            backdrop(x, float(y));
        m_render->SetWorldMatrix(D3DXMATRIX());
        // Each copy sits 30 pixels right of its backdrop's left edge and 12 below its top: 20 + 30
        // = 50 here, and 280 + 30 and 540 + 30 through the matrix below. A shift in one of them
        // alone would show up as a difference.
        RECT direct{50, std::int32_t(y + 12), 150, std::int32_t(y + 32)};
        m_fonts->DrawTextFor2D(font, c.text.c_str(), -1, &direct, c.flags, c.colour, 0xFF2B2B2B,
                               std::int32_t(c.effectKind));
        // The two calls differ only in their matrix, so the first makes the picture and the second
        // must find it: one build for the pair.
        const std::uint32_t builds = m_2d->GetTextImageBuilds();
        const RECT box{0, 0, 100, 20};
        for (const float x : {310.0f, 570.0f}) {
            D3DXMATRIX move;
            D3DXMatrixTranslation(&move, x, float(y + 12), 0);
            m_2d->DrawText(&box, 0, font, c.text.c_str(), -1, c.flags, c.colour, c.effectKind, 0xFF2B2B2B, &move);
        }
        EXPECT_EQ(m_2d->GetTextImageBuilds() - builds, 1u) << c.what;
        y += 60;
    }
    const platform::Image shot = Crop(0, 0, 800, 600);
    y = 10;
    for (const SOutlined& c : cases) {
        int worst = 0, drawn = 0;
        // The 240 columns take in 40 beyond the backdrop, so a text wider than its box is compared
        // there too. They end at 260, 520 and 780, short of the next copy and of the screen's
        // edge.
        for (std::uint32_t j = y; j < y + 50; ++j)
            for (std::uint32_t i = 0; i < 240; ++i) {
                const std::uint32_t want = Rgb(shot, 20 + i, j);
                drawn += want != 0x4060A0 && want != 0xE0E0E0 && want != 0x101010 && want != 0xA02020;
                // Keeps the largest difference in a single channel over both copies, from the new
                // picture and from the kept one.
                for (const std::uint32_t at : {280 + i, 540 + i})
                    for (int channel = 0; channel < 24; channel += 8)
                        worst = std::max(worst, std::abs(int((want >> channel) & 0xFF) -
                                                         int((Rgb(shot, at, j) >> channel) & 0xFF)));
            }
        EXPECT_GT(drawn, 20) << c.what;
        EXPECT_EQ(worst, 0) << c.what;
        y += 60;
    }
}

TEST_F(Render2DTest, TextPicturesAreDrawnAnewWhenWhatTheyShowOrTheirTextureChanges)
{
    m_fonts = std::make_unique<CFontMgr>();
    m_fonts->SetFactory(new CFontFactoryD3DWin);
    m_fonts->InitDefaultFont();
    ASSERT_NE(m_fonts->GetFontObject(0), nullptr) << "no CJK font installed";
    const std::uint32_t bold = m_fonts->GetFont("SimSun", 0, 14, 700, false);
    const std::uint32_t plain = m_fonts->GetFont("SimSun", 0, 12, 400, false);
    Begin2D();
    m_2d->SetBatching(false);
    const RECT box{100, 100, 200, 120};
    struct Step {
        const char* what;
        std::uint32_t font;
        const char* text;
        std::uint32_t colour, effectColour, effectKind;
        RECT box;
        bool drawn; // a new picture is drawn
    };
    // The steps run in order and depend on those before them. A picture is found again by text,
    // font, both colours, effect kind and box size; the position of the box plays no part, so
    // moving it costs nothing.
    const Step steps[] = {
        {"first sight", bold, "dancer1", 0xFEFFFFFF, 0xFF2B2B2B, 3, box, true},
        {"the same again", bold, "dancer1", 0xFEFFFFFF, 0xFF2B2B2B, 3, box, false},
        {"the box moved, same size", bold, "dancer1", 0xFEFFFFFF, 0xFF2B2B2B, 3, {300, 40, 400, 60}, false},
        {"another text", bold, "dancer2", 0xFEFFFFFF, 0xFF2B2B2B, 3, box, true},
        {"another colour", bold, "dancer1", 0xFEFFA500, 0xFF2B2B2B, 3, box, true},
        {"another outline colour", bold, "dancer1", 0xFEFFFFFF, 0xFF000000, 3, box, true},
        {"the thin outline", bold, "dancer1", 0xFEFFFFFF, 0xFF2B2B2B, 2, box, true},
        {"another font", plain, "dancer1", 0xFEFFFFFF, 0xFF2B2B2B, 3, box, true},
        {"a wider box", bold, "dancer1", 0xFEFFFFFF, 0xFF2B2B2B, 3, {100, 100, 220, 120}, true},
        {"back to the first: still kept", bold, "dancer1", 0xFEFFFFFF, 0xFF2B2B2B, 3, box, false},
        // Fading, shadowed or plain texts, and outlines in a see-through
        // colour, are drawn pass by pass.
        {"fading", bold, "dancer1", 0x80FFFFFF, 0xFF2B2B2B, 3, box, false},
        {"a shadow", bold, "dancer1", 0xFEFFFFFF, 0xFF2B2B2B, 1, box, false},
        {"no effect", bold, "dancer1", 0xFEFFFFFF, 0xFF2B2B2B, 0, box, false},
        {"see-through outline", bold, "dancer1", 0xFEFFFFFF, 0x802B2B2B, 3, box, false},
    };
    std::size_t kept = 0;
    for (const Step& s : steps) {
        const std::uint32_t builds = m_2d->GetTextImageBuilds();
        const std::uint64_t draws = Draws();
        m_2d->DrawText(&s.box, 0, s.font, s.text, -1, DT_SINGLELINE | DT_VCENTER | DT_CENTER, s.colour,
                       s.effectKind, s.effectColour, nullptr);
        EXPECT_EQ(m_2d->GetTextImageBuilds() - builds, s.drawn ? 1u : 0u) << s.what;
        kept += s.drawn;
        // Once there, a picture is one draw; pass by pass an outline is at
        // least one per glyph pass.
        if (!s.drawn && s.effectKind >= 2 && (s.colour >> 24) >= 0xFE && (s.effectColour >> 24) == 0xFF) {
            EXPECT_EQ(Draws() - draws, 1u) << s.what;
        }
    }
    // Seven steps make a picture, and none is dropped on the way: a change of text, colour, font
    // or size adds a picture and replaces none.
    EXPECT_EQ(m_2d->GetTextImageCount(), kept);

    // A lost device's render targets come back empty: the picture is drawn
    // again, once.
    ASSERT_FALSE(Failed(m_render->RestoreLostDevice()));
    m_render->SetBlend(kBlendSrcAlpha, kBlendInvSrcAlpha); // as the next frame's 2D pass sets it
    for (int i = 0; i < 2; ++i) {
        const std::uint32_t builds = m_2d->GetTextImageBuilds();
        m_2d->DrawText(&box, 0, bold, "dancer1", -1, DT_SINGLELINE | DT_VCENTER | DT_CENTER, 0xFEFFFFFF, 3,
                       0xFF2B2B2B, nullptr);
        EXPECT_EQ(m_2d->GetTextImageBuilds() - builds, i == 0 ? 1u : 0u) << "after the reset, pass " << i;
    }

    // Batched texts are recorded as texts.
    m_2d->SetBatching(true);
    const std::uint32_t builds = m_2d->GetTextImageBuilds();
    m_2d->DrawText(&box, 0, bold, "batched", -1, DT_SINGLELINE, 0xFEFFFFFF, 3, 0xFF2B2B2B, nullptr);
    m_2d->Flush();
    EXPECT_EQ(m_2d->GetTextImageBuilds(), builds);
    m_2d->SetBatching(false);

    // Pictures unused for long are let go when a new one is needed.
    for (std::uint32_t i = 0; i <= CRender2D::kTextImageLife; ++i)
        m_2d->Reset();
    m_2d->DrawText(&box, 0, bold, "newcomer", -1, DT_SINGLELINE, 0xFEFFFFFF, 3, 0xFF2B2B2B, nullptr);
    EXPECT_EQ(m_2d->GetTextImageCount(), 1u);
    m_render->EndScene();
}

TEST(MatrixPool, HandsOutAlignedMatricesInBlocksOf64)
{
    CMatrixPool pool;
    EXPECT_EQ(pool.GetBlockCount(), 1u);
    std::set<D3DXMATRIX*> seen;
    std::vector<D3DXMATRIX*> taken;
    // The pool starts with one block, so 64 matrices fit and the 65th calls for a second. The set
    // catches an address handed out twice.
    for (int i = 0; i < 65; ++i) {
        D3DXMATRIX* m = pool.Alloc();
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(m) % 16, 0u);
        EXPECT_TRUE(seen.insert(m).second);
        taken.push_back(m);
    }
    EXPECT_EQ(pool.GetBlockCount(), 2u);
    pool.Free(nullptr);
    // A freed matrix is handed out again before the untouched ones left in the second block, so
    // the block count stays at 2.
    pool.Free(taken.back());
    EXPECT_EQ(pool.Alloc(), taken.back());
    EXPECT_EQ(pool.GetBlockCount(), 2u);
}
