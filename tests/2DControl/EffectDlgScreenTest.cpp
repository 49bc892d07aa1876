// The sample installation's test screen of the control effects, built from
// its layout in the archive by the layout reader: the five effects, one in
// each column, run on one fake clock and must draw the pictures of the
// hand-built effects at the same times.
#include "2DControl/CtlStatic.h"
#include "2DControl/QelUIMgr.h"
#include "2DControl/UIFolder.h"
#include "2DControl/XMLInterfacePharse.h"
#include "System/ArcFile.h"
#include "System/Render2D.h"
#include "System/Timer.h"
#include "System/UIPicMgr.h"
#include "platform/InstallConfig.h"
#include "platform/PathResolver.h"
#include "tests/2DControl/UITestSupport.h"
#include "tests/System/ScreenTest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

using testing_support::BuiltProgram;
using testing_support::ReadFileBytes;

namespace {

constexpr std::uint32_t kBack = 0xFF203040;
constexpr std::uint32_t kCellW = 128, kCellH = 80;

class EffectDlgScreenTest : public ScreenTest {
protected:
    EffectDlgScreenTest() : ScreenTest(800, 600) {}
    void SetUp() override
    {
        ScreenTest::SetUp();
        if (IsSkipped())
            return;
        for (const char* file : {"Datas.sai", "Datas.sac", "install.cfg"})
            std::filesystem::copy_file(BuiltProgram("install") / file, Dir() / file);
        std::string error;
        auto config = platform::InstallConfig::Parse(ReadFileBytes("install.cfg"), "install.cfg", error);
        ASSERT_TRUE(config) << error;
        platform::SetInstallConfig(*config);
        platform::ClearPathCache();
        CArcFile::StartArc("Datas");
        ASSERT_TRUE(CArcFile::IsOpen());
        SetArcFolder("Datas\\UI.bin");
        frame.Update();
        SetFocusInput(nullptr);
        CCtlInput::SetCapture(false);
        pictures = std::make_unique<CUIPicMgr>();
        pictures->LoadPics("EffectDlg\\");
        m_2d = std::make_unique<CRender2D>();
        CRender2D::SetInstance(m_2d.get());
        m_2d->SetBatching(false);
    }
    void TearDown() override
    {
        root.DeleteChildren();
        m_2d.reset();
        pictures.reset();
        ClearArcFolder();
        CArcFile::EndArc();
        platform::SetInstallConfig({});
        ScreenTest::TearDown();
    }
    void Load(const char* layout)
    {
        // Loading pictures leaves the archive at their folder.
        SetArcFolder("Datas\\UI.bin");
        ASSERT_TRUE(reader.LoadScreen(&root, layout)) << reader.GetLastError();
    }
    void Frame(std::uint32_t ms)
    {
        now += ms;
        clock.Set(now);
        frame.Tick();
        root.Update();
    }
    template <typename T>
    T* Find(const char* name)
    {
        return dynamic_cast<T*>(ui.FindControl(name));
    }
    // The frame drawn now, each column's first cell into its sheet at cell
    // `index`.
    void DrawCells(platform::Image (&sheets)[5], std::uint32_t index)
    {
        ASSERT_TRUE(m_render->BeginScene());
        m_render->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBack, 1.0f);
        m_render->Set2DProjection();
        m_render->SetDepth(false, false);
        m_render->SetBlend(kBlendSrcAlpha, kBlendInvSrcAlpha);
        m_render->SetCullMode(kCullNone);
        root.Render(nullptr);
        m_render->EndScene();
        platform::Image image;
        ASSERT_TRUE(m_render->GetDevice()->ReadRenderTarget(image));
        for (std::uint32_t column = 0; column < 5; ++column)
            for (std::uint32_t y = 0; y < kCellH; ++y)
                for (std::uint32_t x = 0; x < kCellW; ++x)
                    sheets[column].pixels[y * sheets[column].width + index * kCellW + x] =
                        image.At(column * kCellW + x, y) | 0xFF000000;
    }

    std::uint32_t now = 1000;
    testing_support::FakeClock clock{1000};
    CFrameTimer frame;
    std::unique_ptr<CUIPicMgr> pictures;
    std::unique_ptr<CRender2D> m_2d;
    CQelUIMgr ui;
    CXMLInterfacePharse reader;
    CUIFolderScope folder{"EffectDlg\\"};
    CCtlStatic root;
};

} // namespace

TEST_F(EffectDlgScreenTest, TheEffectsLayoutRunsEachEffectAsTheHandBuiltOnes)
{
    Load("EffectDlg\\Effects.xml");
    for (const char* name : {"EffectFadeRun", "EffectFramesRun", "EffectTurnRun", "EffectGrowRun", "EffectMoveRun"})
        EXPECT_NE(ui.FindEffect(name), nullptr) << name;
    platform::Image sheets[5];
    for (platform::Image& sheet : sheets)
        sheet = Plain(kCellW * 4, kCellH, 0);
    Frame(10); // the first step
    DrawCells(sheets, 0);
    Frame(250);
    DrawCells(sheets, 1);
    Frame(250);
    DrawCells(sheets, 2);
    Frame(750); // out to the end at 1000 ms and a quarter back
    DrawCells(sheets, 3);
    const char* const references[5] = {"eft_alpha.png", "eft_animation.png", "eft_rotation.png", "eft_scale.png",
                                       "eft_transform.png"};
    for (std::uint32_t column = 0; column < 5; ++column)
        EXPECT_TRUE(render_test::MatchesReference(sheets[column], references[column], 8)) << references[column];
}
