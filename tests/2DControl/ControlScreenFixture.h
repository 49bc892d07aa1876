/*
 * The fixtures of the control screenshot tests: a real device under a
 * window, a frame timer on a clock the test moves, the 2D renderer drawing
 * at once and a root control to build under.
 *
 * ControlScreenTest adds the default font and picture folders written by the
 * test (the first, "panel\" unless named, is the current UI folder); Draw
 * renders the root over a plain background and returns the top-left w x h
 * pixels. SampleScreenTest stands on the sample installation instead: its
 * archive open and one dialog's folder of pictures loaded from it.
 */
#pragma once

#include "2DControl/CtlStatic.h"
#include "2DControl/QelUIMgr.h"
#include "2DControl/UIFolder.h"
#include "2DControl/XMLInterfacePharse.h"
#include "System/ArcFile.h"
#include "System/FontMgr.h"
#include "System/Render2D.h"
#include "System/Timer.h"
#include "System/UIPicMgr.h"
#include "platform/PathResolver.h"
#include "tests/support/SampleInstallSupport.h"
#include "tests/2DControl/UITestSupport.h"
#include "tests/System/ScreenTest.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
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

// A 24 x 24 face: a disc of `colour` with two black eyes.
inline platform::Image Face(std::uint32_t colour)
{
    platform::Image img = Plain(24, 24, 0x00000000);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x) {
            const int dx = x - 12, dy = y - 12;
            if (dx * dx + dy * dy <= 121)
                img.pixels[std::size_t(y * 24 + x)] = colour;
            if ((std::abs(x - 8) <= 1 || std::abs(x - 15) <= 1) && std::abs(y - 9) <= 1)
                img.pixels[std::size_t(y * 24 + x)] = 0xFF000000;
        }
    return img;
}

// The two emote faces a text with expressions draws.
inline std::vector<TestPicture> ExpressionFaces()
{
    return {{"expressions\\s_expression3.an", {Face(0xFFFFD020)}},
            {"expressions\\s_expression15.an", {Face(0xFFFF8020)}}};
}

// The font manager with the default font, which must be there.
inline void StartDefaultFont(std::unique_ptr<CFontMgr>& fonts)
{
    fonts = std::make_unique<CFontMgr>();
    fonts->SetFactory(new CFontFactoryD3DWin);
    fonts->InitDefaultFont();
    ASSERT_NE(fonts->GetDefaultFont(), 0u) << "no CJK font installed";
}

// The 2D renderer in force, drawing every call at once.
inline std::unique_ptr<CRender2D> StartRender2D()
{
    auto render2d = std::make_unique<CRender2D>();
    CRender2D::SetInstance(render2d.get());
    render2d->SetBatching(false);
    return render2d;
}

// The controls under `root` gone, then the 2D renderer, fonts and pictures
// they drew with.
inline void StopControls(CCtlStatic& root, std::unique_ptr<CRender2D>& render2d, std::unique_ptr<CFontMgr>& fonts,
                         std::unique_ptr<CUIPicMgr>& pictures)
{
    root.DeleteChildren();
    render2d.reset();
    if (fonts)
        fonts->Shutdown();
    fonts.reset();
    pictures.reset();
}

// The whole frame with `root` drawn over `back`.
inline platform::Image RenderControls(CRenderSysD3D& render, CCtlStatic& root, std::uint32_t back)
{
    EXPECT_TRUE(render.BeginScene());
    render.Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, back, 1.0f);
    render.Set2DProjection();
    render.SetDepth(false, false);
    render.SetBlend(kBlendSrcAlpha, kBlendInvSrcAlpha);
    render.SetCullMode(kCullNone);
    root.Render(nullptr);
    render.EndScene();
    platform::Image image;
    EXPECT_TRUE(render.GetDevice()->ReadRenderTarget(image));
    return image;
}

using render_test::Crop;

// A picture folder the fixture writes and loads, in the order given.
struct PictureFolder {
    std::string name;
    std::vector<TestPicture> pictures;
};

// What both control screen fixtures share; SetUp and TearDown are theirs.
class ControlDrawTest : public ScreenTest {
protected:
    static constexpr std::uint32_t kBack = 0xFF203040;

    explicit ControlDrawTest(const std::string& uiFolder) : ScreenTest(800, 600), folder{uiFolder} {}
    void StartFonts() { ASSERT_NO_FATAL_FAILURE(StartDefaultFont(fonts)); }
    void Start2D() { m_2d = StartRender2D(); }
    // Everything SetUp started but the device.
    void StopControls() { ::StopControls(root, m_2d, fonts, pictures); }
    void Frame(std::uint32_t ms)
    {
        now += ms;
        clock.Set(now);
        frame.Tick();
        root.Update();
    }
    // The whole frame with the root drawn over `back`.
    platform::Image RenderRoot(std::uint32_t back) { return RenderControls(*m_render, root, back); }

    // The top-left w x h pixels of the root drawn over kBack.
    platform::Image Draw(std::uint32_t w, std::uint32_t h) { return Crop(RenderRoot(kBack), 0, 0, w, h); }

    std::uint32_t now = 1000;
    testing_support::FakeClock clock{1000};
    CFrameTimer frame;
    std::unique_ptr<CUIPicMgr> pictures;
    std::unique_ptr<CFontMgr> fonts;
    std::unique_ptr<CRender2D> m_2d;
    CUIFolderScope folder;
    CCtlStatic root;
};

class ControlScreenTest : public ControlDrawTest {
protected:
    explicit ControlScreenTest(std::vector<TestPicture> pictureList)
        : ControlScreenTest(std::vector<PictureFolder>{{"panel", std::move(pictureList)}})
    {
    }
    explicit ControlScreenTest(std::vector<PictureFolder> folders, bool withFonts = true)
        : ControlDrawTest(folders.front().name + "\\"), m_folders(std::move(folders)), m_withFonts(withFonts)
    {
    }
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
        for (const PictureFolder& written : m_folders)
            ASSERT_TRUE(WritePictureFolder(written.name, written.pictures));
        pictures = std::make_unique<CUIPicMgr>();
        for (const PictureFolder& loaded : m_folders)
            pictures->LoadPics(loaded.name + "\\");
        if (m_withFonts) {
            ASSERT_NO_FATAL_FAILURE(StartFonts());
        }
        Start2D();
    }
    void TearDown() override
    {
        StopControls();
        ScreenTest::TearDown();
    }
private:
    std::vector<PictureFolder> m_folders;
    bool m_withFonts;
};

// The dialog's layouts are read from the archive's "Datas\UI.bin"; its
// pictures are those of the archive's folder named after it.
class SampleScreenTest : public ControlDrawTest {
protected:
    explicit SampleScreenTest(const std::string& dialog, bool withFonts = true)
        : ControlDrawTest(dialog + "\\"), m_withFonts(withFonts)
    {
    }
    void SetUp() override
    {
        ScreenTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_NO_FATAL_FAILURE(InstallSample(Dir()));
        pictures = std::make_unique<CUIPicMgr>();
        ASSERT_NO_FATAL_FAILURE(LoadLoosePictures());
        ASSERT_NO_FATAL_FAILURE(OpenSampleArchive());
        SetArcFolder("Datas\\UI.bin");
        frame.Update();
        SetFocusInput(nullptr);
        CCtlInput::SetCapture(false);
        pictures->LoadPics(CurrentUIFolder());
        if (m_withFonts) {
            ASSERT_NO_FATAL_FAILURE(StartFonts());
        }
        Start2D();
    }
    // Pictures the test writes and loads from files before the archive opens.
    virtual void LoadLoosePictures() {}
    void TearDown() override
    {
        StopControls();
        CloseSampleInstall();
        ScreenTest::TearDown();
    }
    void Load(const char* layout)
    {
        // Loading pictures leaves the archive at their folder.
        SetArcFolder("Datas\\UI.bin");
        ASSERT_TRUE(reader.LoadScreen(&root, layout)) << reader.GetLastError();
    }
    template <typename T>
    T* Find(const char* name)
    {
        return dynamic_cast<T*>(ui.FindControl(name));
    }

    CQelUIMgr ui;
    CXMLInterfacePharse reader;

private:
    bool m_withFonts;
};
