/*
 * The fixture of the control screenshot tests: a real device under a
 * window, the default font, the 2D renderer drawing at once, a frame timer
 * on a clock the test moves, a picture folder "panel\" written by the test
 * and a root control to build under. Draw renders the root over a plain
 * background and returns the top-left w x h pixels.
 */
#pragma once

#include "2DControl/CtlStatic.h"
#include "2DControl/UIFolder.h"
#include "System/ArcFile.h"
#include "System/FontMgr.h"
#include "System/Render2D.h"
#include "System/Timer.h"
#include "System/UIPicMgr.h"
#include "platform/PathResolver.h"
#include "tests/2DControl/UITestSupport.h"
#include "tests/System/ScreenTest.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// A w x h picture of `fill` with a one-pixel `edge` frame.
inline platform::Image Framed(std::uint32_t w, std::uint32_t h, std::uint32_t fill, std::uint32_t edge)
{
    platform::Image img = Plain(w, h, fill);
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x)
            if (x == 0 || y == 0 || x == w - 1 || y == h - 1)
                img.pixels[y * w + x] = edge;
    return img;
}

class ControlScreenTest : public ScreenTest {
protected:
    static constexpr std::uint32_t kBack = 0xFF203040;

    explicit ControlScreenTest(std::vector<TestPicture> pictureList) : ScreenTest(800, 600), m_list(std::move(pictureList)) {}
    void SetUp() override
    {
        ScreenTest::SetUp();
        if (IsSkipped())
            return;
        platform::ClearPathCache();
        ClearArcFolder();
        SetFocusInput(nullptr);
        CCtlInput::SetCapture(false);
        clock.Set(now);
        frame.Update();
        ASSERT_TRUE(WritePictureFolder("panel", m_list));
        pictures = std::make_unique<CUIPicMgr>();
        pictures->LoadPics("panel\\");
        fonts = std::make_unique<CFontMgr>();
        fonts->SetFactory(new CFontFactoryD3DWin);
        fonts->InitDefaultFont();
        ASSERT_NE(fonts->GetDefaultFont(), 0u) << "no CJK font installed";
        m_2d = std::make_unique<CRender2D>();
        CRender2D::SetInstance(m_2d.get());
        m_2d->SetBatching(false);
    }
    void TearDown() override
    {
        root.DeleteChildren();
        m_2d.reset();
        if (fonts)
            fonts->Shutdown();
        fonts.reset();
        pictures.reset();
        ScreenTest::TearDown();
    }
    void Frame(std::uint32_t ms)
    {
        now += ms;
        clock.Set(now);
        frame.Tick();
        root.Update();
    }
    platform::Image Draw(std::uint32_t w, std::uint32_t h)
    {
        EXPECT_TRUE(m_render->BeginScene());
        m_render->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBack, 1.0f);
        m_render->Set2DProjection();
        m_render->SetDepth(false, false);
        m_render->SetBlend(kBlendSrcAlpha, kBlendInvSrcAlpha);
        m_render->SetCullMode(kCullNone);
        root.Render(nullptr);
        m_render->EndScene();
        platform::Image frameImage;
        EXPECT_TRUE(m_render->GetDevice()->ReadRenderTarget(frameImage));
        platform::Image out;
        out.width = w;
        out.height = h;
        for (std::uint32_t y = 0; y < h; ++y)
            for (std::uint32_t x = 0; x < w; ++x)
                out.pixels.push_back(frameImage.At(x, y) | 0xFF000000);
        return out;
    }

    std::uint32_t now = 1000;
    testing_support::FakeClock clock{1000};
    CFrameTimer frame;
    std::unique_ptr<CUIPicMgr> pictures;
    std::unique_ptr<CFontMgr> fonts;
    std::unique_ptr<CRender2D> m_2d;
    CUIFolderScope folder{"panel\\"};
    CCtlStatic root;

private:
    std::vector<TestPicture> m_list;
};
