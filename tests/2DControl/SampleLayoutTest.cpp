// The sample installation's controls screen and bubble pictures as the
// client reads them from the archive: the layout builds its edit boxes with
// their rules, number labels, progress bars and pop-up menu, and a room's
// bubble folder serves every bubble size.
#include "2DControl/CtlBubble.h"
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlNumLabel.h"
#include "2DControl/CtlPopMenu.h"
#include "2DControl/CtlProgressBar.h"
#include "2DControl/QelUIMgr.h"
#include "2DControl/UIFolder.h"
#include "2DControl/XMLInterfacePharse.h"
#include "System/ArcFile.h"
#include "System/FontMgr.h"
#include "System/TextureMgrD3D.h"
#include "System/Timer.h"
#include "System/UIPicMgr.h"
#include "System/Render2D.h"
#include "tests/support/SampleInstallSupport.h"
#include "tests/System/ScreenTest.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>

namespace {

class SampleLayoutTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(OpenSampleInstall(Dir()));
        frame.Update();
        fonts.SetFactory(new CFontFactoryD3DWin);
        fonts.InitDefaultFont();
    }
    void TearDown() override
    {
        root.DeleteChildren();
        fonts.Shutdown();
        CloseSampleInstall();
        TempDirTest::TearDown();
    }
    template <typename T>
    T* Find(const char* name)
    {
        return dynamic_cast<T*>(ui.FindControl(name));
    }

    testing_support::FakeClock clock{1000};
    CFrameTimer frame;
    CFontMgr fonts;
    CTextureMgrD3D textures{nullptr};
    CUIPicMgr pictures;
    CQelUIMgr ui;
    CXMLInterfacePharse reader;
    CCtlStatic root;
};

} // namespace

TEST_F(SampleLayoutTest, TheControlsScreenBuildsEveryControl)
{
    pictures.LoadPics("Samples\\");
    SetArcFolder("Datas\\UI.bin");
    const CUIFolderScope folder("Samples\\");
    ASSERT_TRUE(reader.LoadScreen(&root, "Samples\\Controls.xml")) << reader.GetLastError();
    const struct {
        const char* name;
        std::uint32_t flags;
        std::int32_t limit;
    } boxes[] = {{"SampleLine", 0, 40},
                 {"SamplePassword", CCtlEdit::kPassword, 16},
                 {"SampleDigits", CCtlEdit::kDigits, 6},
                 {"SampleLimited", CCtlEdit::kUpperCase, 5},
                 {"SampleNote", 0, 200}};
    for (const auto& b : boxes) {
        SCOPED_TRACE(b.name);
        CCtlEdit* box = Find<CCtlEdit>(b.name);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->GetEditFlags(), b.flags);
        EXPECT_EQ(box->GetEditCore()->GetLimit(), b.limit);
        EXPECT_NE(box->GetBackground(), nullptr);
    }
    ASSERT_NE(Find<CCtlNumLabel>("SampleScore"), nullptr);
    EXPECT_EQ(Find<CCtlNumLabel>("SampleScore")->GetShown(), 1234);
    EXPECT_EQ(Find<CCtlNumLabel>("SampleScore")->GetDigitCount(), 6u);
    ASSERT_NE(Find<CCtlProgressBar>("SampleLoading"), nullptr);
    EXPECT_EQ(Find<CCtlProgressBar>("SampleLoading")->m_rect.right, 200);
    ASSERT_NE(Find<CCtlPopMenu>("SampleMenu"), nullptr);
    EXPECT_EQ(Find<CCtlPopMenu>("SampleMenu")->GetChildCount(), 3u);
}

TEST_F(SampleLayoutTest, TheRoomBubbleFolderServesEverySize)
{
    pictures.LoadPics("Bubble2\\");
    auto* bubble = new CCtlBubble;
    bubble->SetFolder("Bubble2\\");
    bubble->GetEdit()->SetLimitText(50);
    const RECT home{0, 0, 171, 111};
    ASSERT_TRUE(bubble->Create(&home, &root, true));
    for (std::int32_t size = 0; size < CCtlBubble::kSizeCount; ++size) {
        SCOPED_TRACE(size);
        EXPECT_TRUE(bubble->PushBubble(size));
        EXPECT_NE(bubble->GetTypingPicture(size)->GetBackground(), nullptr);
    }
    EXPECT_EQ(bubble->GetCount(), 10);
}

namespace {

class SampleLayoutScreenTest : public ScreenTest {
protected:
    SampleLayoutScreenTest() : ScreenTest(800, 600) {}
    void SetUp() override
    {
        ScreenTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_NO_FATAL_FAILURE(OpenSampleInstall(Dir()));
        clock.Set(1000);
        frame.Update();
        pictures = std::make_unique<CUIPicMgr>();
        fonts = std::make_unique<CFontMgr>();
        fonts->SetFactory(new CFontFactoryD3DWin);
        fonts->InitDefaultFont();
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
        CloseSampleInstall();
        ScreenTest::TearDown();
    }

    testing_support::FakeClock clock{1000};
    CFrameTimer frame;
    std::unique_ptr<CUIPicMgr> pictures;
    std::unique_ptr<CFontMgr> fonts;
    std::unique_ptr<CRender2D> m_2d;
    CQelUIMgr ui;
    CXMLInterfacePharse reader;
    CCtlStatic root;
};

} // namespace

TEST_F(SampleLayoutScreenTest, TheControlsScreenWithTextTypedIn)
{
    pictures->LoadPics("Samples\\");
    SetArcFolder("Datas\\UI.bin");
    const CUIFolderScope folder("Samples\\");
    ASSERT_TRUE(reader.LoadScreen(&root, "Samples\\Controls.xml")) << reader.GetLastError();
    for (const auto& [name, text] : {std::pair{"SamplePassword", "secret"}, std::pair{"SampleDigits", "2024"},
                                     std::pair{"SampleLimited", "ABCDE"},
                                     std::pair{"SampleNote", "A note longer than its box, scrolled"}})
        dynamic_cast<CCtlEdit*>(ui.FindControl(name))->GetEditCore()->SetText(text);
    auto* line = dynamic_cast<CCtlEdit*>(ui.FindControl("SampleLine"));
    SetFocusEdit(line);
    line->GetEditCore()->OnTextInput("Hello \xC4\xE3\xBA\xC3");
    dynamic_cast<CCtlProgressBar*>(ui.FindControl("SampleLoading"))->SetPos(60);
    clock.Set(1016);
    frame.Tick();
    root.Update();
    ASSERT_TRUE(m_render->BeginScene());
    m_render->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f);
    m_render->Set2DProjection();
    m_render->SetDepth(false, false);
    m_render->SetBlend(kBlendSrcAlpha, kBlendInvSrcAlpha);
    m_render->SetCullMode(kCullNone);
    root.Render(nullptr);
    m_render->EndScene();
    platform::Image screen;
    ASSERT_TRUE(m_render->GetDevice()->ReadRenderTarget(screen));
    platform::Image out;
    out.width = 400;
    out.height = 300;
    for (std::uint32_t y = 150; y < 450; ++y)
        for (std::uint32_t x = 200; x < 600; ++x)
            out.pixels.push_back(screen.At(x, y) | 0xFF000000);
    EXPECT_TRUE(render_test::MatchesReference(out, "sample_controls.png", 8));
}
