// The sample installation's test screens of the labels and buttons, built
// from their layouts in the archive by the layout reader and driven the way
// the hand-built screens are: they must draw the same pictures.
#include "2DControl/CtlButton.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/QelUIMgr.h"
#include "2DControl/UIFolder.h"
#include "2DControl/XMLInterfacePharse.h"
#include "System/ArcFile.h"
#include "System/FontMgr.h"
#include "System/Render2D.h"
#include "System/Timer.h"
#include "System/UIPicMgr.h"
#include "platform/InstallConfig.h"
#include "platform/PathResolver.h"
#include "tests/2DControl/UITestSupport.h"
#include "tests/System/ScreenTest.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

using testing_support::BuiltProgram;
using testing_support::ReadFileBytes;

namespace {

constexpr std::uint32_t kBack = 0xFF203040;

// A 24 x 24 face: a yellow disc with two eyes, or an orange one.
platform::Image Face(std::uint32_t colour)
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

class LabelButtonDlgScreenTest : public ScreenTest {
protected:
    LabelButtonDlgScreenTest() : ScreenTest(800, 600) {}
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
        // The sample's emote folder is empty: the faces are read from files
        // before the archive opens.
        ASSERT_TRUE(WritePictureFolder("expressions", {{"expressions\\s_expression3.an", {Face(0xFFFFD020)}},
                                                       {"expressions\\s_expression15.an", {Face(0xFFFF8020)}}}));
        pictures = std::make_unique<CUIPicMgr>();
        pictures->LoadPics("expressions\\");
        CArcFile::StartArc("Datas");
        ASSERT_TRUE(CArcFile::IsOpen());
        SetArcFolder("Datas\\UI.bin");
        frame.Update();
        SetFocusInput(nullptr);
        CCtlInput::SetCapture(false);
        pictures->LoadPics("LabelButtonDlg\\");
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

    std::uint32_t now = 1000;
    testing_support::FakeClock clock{1000};
    CFrameTimer frame;
    std::unique_ptr<CUIPicMgr> pictures;
    std::unique_ptr<CFontMgr> fonts;
    std::unique_ptr<CRender2D> m_2d;
    CQelUIMgr ui;
    CXMLInterfacePharse reader;
    CUIFolderScope folder{"LabelButtonDlg\\"};
    CCtlStatic root;
};

} // namespace

TEST_F(LabelButtonDlgScreenTest, TheButtonsLayoutShowsEachState)
{
    Load("LabelButtonDlg\\Buttons.xml");
    CCtlButton* buttons[5] = {Find<CCtlButton>("ButtonNormal"), Find<CCtlButton>("ButtonHover"),
                              Find<CCtlButton>("ButtonPushed"), Find<CCtlButton>("ButtonGray"),
                              Find<CCtlButton>("ButtonFocus")};
    for (CCtlButton* button : buttons)
        ASSERT_NE(button, nullptr);
    auto* box = Find<CCtl3StateButton>("ButtonTicked");
    ASSERT_NE(box, nullptr);
    Frame(1);
    root.HandleInputTree(InputEvent{1, 0, Point(200, 20)});
    CCtlInput::SetCapture(false);
    buttons[1]->HandleInput(InputEvent{7, 0, Point(110, 20)});
    buttons[3]->SetEnabled(false);
    buttons[4]->SetFocusShown(1);
    box->SetTicked(true);
    Frame(60);
    EXPECT_TRUE(buttons[1]->IsHover());
    EXPECT_TRUE(buttons[2]->IsPressed());
    EXPECT_TRUE(render_test::MatchesReference(Draw(460, 80), "ctl_buttons.png", 8));
}

TEST_F(LabelButtonDlgScreenTest, TheLabelsLayoutAlignsWrapsOutlinesAndShowsEmotes)
{
    Load("LabelButtonDlg\\Labels.xml");
    auto* outlined = Find<CCtlLabel>("LabelOutlined");
    auto* emotes = Find<CCtlLabel>("LabelEmotes");
    ASSERT_NE(outlined, nullptr);
    ASSERT_NE(emotes, nullptr);
    // A layout names neither the text's outline nor emotes: a screen sets them.
    outlined->m_textEffectKind = 2;
    outlined->m_textEffectColour = 0xFF000000;
    emotes->SetExpressions(true);
    emotes->SetText(emotes->GetText());
    Frame(1);
    EXPECT_TRUE(render_test::MatchesReference(Draw(350, 200), "ctl_labels.png", 8));
}
