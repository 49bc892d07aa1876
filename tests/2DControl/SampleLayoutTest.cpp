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
#include "tests/2DControl/ControlScreenFixture.h"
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

class SampleLayoutScreenTest : public SampleScreenTest {
protected:
    SampleLayoutScreenTest() : SampleScreenTest("Samples") {}
};

} // namespace

TEST_F(SampleLayoutScreenTest, TheControlsScreenWithTextTypedIn)
{
    // The fixture has loaded the sample folder's pictures.
    ASSERT_NO_FATAL_FAILURE(Load("Samples\\Controls.xml"));
    for (const auto& [name, text] : {std::pair{"SamplePassword", "secret"}, std::pair{"SampleDigits", "2024"},
                                     std::pair{"SampleLimited", "ABCDE"},
                                     std::pair{"SampleNote", "A note longer than its box, scrolled"}})
        dynamic_cast<CCtlEdit*>(ui.FindControl(name))->GetEditCore()->SetText(text);
    auto* line = dynamic_cast<CCtlEdit*>(ui.FindControl("SampleLine"));
    SetFocusEdit(line);
    line->GetEditCore()->OnTextInput("Hello \xC4\xE3\xBA\xC3");
    dynamic_cast<CCtlProgressBar*>(ui.FindControl("SampleLoading"))->SetPos(60);
    Frame(16);
    EXPECT_TRUE(render_test::MatchesReference(Crop(RenderRoot(0xFF000000), 200, 150, 400, 300),
                                              "sample_controls.png", 8));
}
