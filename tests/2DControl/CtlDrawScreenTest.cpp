// A small control tree drawn on a real device: a picture, a child fading
// through its parent's alpha, one turned about its centre, one scaled about
// its corner showing part of the picture, lines and fills drawn through an
// element, and a picture drawn once at a matrix.
#include "2DControl/CtlBase.h"
#include "System/ArcFile.h"
#include "System/Render2D.h"
#include "platform/FileSystem.h"
#include "platform/PathResolver.h"
#include "tests/2DControl/UITestSupport.h"
#include "tests/System/ScreenTest.h"

#include <gtest/gtest.h>

namespace {

constexpr std::uint32_t kBack = 0xFF202020;

// Draws a frame and a cross of lines over its own area.
class Marks final : public TestControl {
public:
    using TestControl::TestControl;
    bool Render(CCtlElement* parent) override
    {
        if (!CCtlBase::Render(parent))
            return false;
        const RECT fill{0, 0, 40, 20};
        FillRect(&fill, 0xFF2060FF);
        const RECT line{0, 0, 40, 40};
        DrawLine(&line, 0xFFFFFF00);
        const RECT across{40, 0, 0, 40};
        DrawLine(&across, 0xFF00FF00);
        return true;
    }
};

class CtlDrawScreenTest : public ScreenTest {
protected:
    CtlDrawScreenTest() : ScreenTest(800, 600) {}
    void SetUp() override
    {
        ScreenTest::SetUp();
        if (IsSkipped())
            return;
        platform::ClearPathCache();
        ClearArcFolder();
        ASSERT_TRUE(platform::WriteFileAtomic("checker.png", platform::EncodePng(Checker())));
        m_picture = CTextureMgr::GetInstance()->Load("checker.png", 1, true, false);
        ASSERT_NE(m_picture, 0u);
        m_2d = std::make_unique<CRender2D>();
        CRender2D::SetInstance(m_2d.get());
        m_2d->SetBatching(false);
    }
    void TearDown() override
    {
        m_2d.reset();
        ScreenTest::TearDown();
    }
    platform::Image Crop(std::uint32_t w, std::uint32_t h)
    {
        m_render->EndScene();
        platform::Image frame;
        EXPECT_TRUE(m_render->GetDevice()->ReadRenderTarget(frame));
        platform::Image out;
        out.width = w;
        out.height = h;
        for (std::uint32_t y = 0; y < h; ++y)
            for (std::uint32_t x = 0; x < w; ++x)
                out.pixels.push_back(frame.At(x, y) | 0xFF000000);
        return out;
    }
    TestControl* Picture(CCtlBase* parent, float x, float y)
    {
        auto* c = new TestControl(x, y, 32, 32);
        c->m_picture = m_picture;
        parent->AddChild(c);
        return c;
    }

    TextureHandle m_picture = 0;
    std::unique_ptr<CRender2D> m_2d;
};

} // namespace

TEST_F(CtlDrawScreenTest, TreeOfPicturesLinesAndFills)
{
    TestControl root;
    TestControl* base = Picture(&root, 10, 10);

    TestControl* faded = Picture(base, 40, 0);
    faded->m_alpha = 0.5f;

    TestControl* turned = Picture(base, 90, 0);
    const D3DXVECTOR3 z(0, 0, 1);
    D3DXQuaternionRotationAxis(&turned->m_rotation, &z, D3DX_PI / 4);
    turned->m_rotationCentreX = turned->m_rotationCentreY = 16;

    // The local area is the picture's top-left quarter, shown twice as big.
    TestControl* scaled = Picture(base, 0, 50);
    scaled->m_rect = RECT{0, 0, 16, 16};
    scaled->m_scaleX = scaled->m_scaleY = 2;

    auto* marks = new Marks(60, 50, 40, 40);
    base->AddChild(marks);

    ASSERT_TRUE(m_render->BeginScene());
    m_render->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBack, 1.0f);
    m_render->Set2DProjection();
    m_render->SetDepth(false, false);
    m_render->SetBlend(kBlendSrcAlpha, kBlendInvSrcAlpha);
    m_render->SetCullMode(kCullNone);
    root.Render(nullptr);
    D3DXMATRIX at;
    D3DXMatrixTranslation(&at, 130, 60, 0);
    DrawPictureAt(0, 0, m_picture, nullptr, 0xFFFFFFFF, 0xFF00FF00, 0xFF0000FF, 0x80FFFFFF, &at);
    EXPECT_TRUE(render_test::MatchesReference(Crop(180, 110), "ctl_tree.png", 8));
}
