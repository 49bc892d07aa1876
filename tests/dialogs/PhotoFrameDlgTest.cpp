// The couples' photo frame on the sample installation's layout: each style
// shows its own window and no other, a style a replay may carry beyond the
// three shows none, Escape leaves the frame up, deleting it removes its
// layout, and the three frames as drawn keep the photograph's middle clear.
#include "dialogs/PhotoFrameDlg.h"
#include "tests/dialogs/LobbyDialogFixture.h"
#include "tests/platform/RenderTestUtil.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

class PhotoFrameDlgTest : public LobbyDialogTest {
protected:
    void SetUp() override
    {
        LobbyDialogTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The couple game loads the frames' pictures, not the frame.
        pictures->LoadPics(CPhotoFrameDlg::kPictureFolder);
    }
    void TearDown() override
    {
        frame.reset();
        LobbyDialogTest::TearDown();
    }
    void OpenFrame(std::int32_t style)
    {
        frame = std::make_unique<CPhotoFrameDlg>(style);
        frame->Tick();
        Frame(20, frame.get());
    }
    // "1" for each of PhotoWin1 to PhotoWin3 that is shown, else "0".
    std::string ShownWindows()
    {
        std::string shown;
        for (int i = 1; i <= 3; ++i) {
            CCtlBase* window = ui->FindControl("PhotoWin" + std::to_string(i));
            shown += window && window->IsVisible() ? '1' : '0';
        }
        return shown;
    }

    std::unique_ptr<CPhotoFrameDlg> frame;
};

} // namespace

TEST_F(PhotoFrameDlgTest, EachStyleShowsItsOwnWindowAndNoOther)
{
    struct Case {
        std::int32_t style;
        const char* shown;
    };
    for (const Case c : {Case{0, "100"}, Case{1, "010"}, Case{2, "001"}, Case{3, "000"}, Case{-1, "000"}}) {
        SCOPED_TRACE(c.style);
        OpenFrame(c.style);
        EXPECT_EQ(frame->GetFrameStyle(), c.style);
        EXPECT_EQ(ShownWindows(), c.shown);
        for (int i = 0; i < CPhotoFrameDlg::kStyles; ++i)
            EXPECT_EQ(frame->GetFrameWindow(i), ui->FindControl("PhotoWin" + std::to_string(i + 1))) << i;
        frame.reset();
        EXPECT_EQ(ui->FindControl("PhotoWin1"), nullptr);
    }
}

TEST_F(PhotoFrameDlgTest, TheFrameStaysUpUntilItsOwnerDeletesIt)
{
    OpenFrame(1);
    Escape();
    for (int i = 0; i < 100; ++i)
        Frame(50, frame.get());
    EXPECT_FALSE(frame->IsClosed());
    EXPECT_EQ(ShownWindows(), "010");
}

TEST_F(PhotoFrameDlgTest, TheThreeFramesAsDrawnAroundAClearMiddle)
{
    // Each frame's top left corner and its caption at the bottom, side by
    // side; the middle of the screen is the photograph's own.
    std::vector<platform::Image> parts;
    for (std::int32_t style = 0; style < CPhotoFrameDlg::kStyles; ++style) {
        OpenFrame(style);
        const platform::Image screen = DrawScreen();
        EXPECT_EQ(screen.At(400, 300) & 0xFFFFFF, kBackdrop & 0xFFFFFF) << style;
        EXPECT_EQ(screen.At(120, 200) & 0xFFFFFF, kBackdrop & 0xFFFFFF) << style;
        parts.push_back(render_test::Crop(screen, 0, 0, 200, 150));
        parts.push_back(render_test::Crop(screen, 200, 450, 400, 150));
        frame.reset();
    }
    EXPECT_TRUE(render_test::MatchesReference(render_test::SideBySide({parts[0], parts[2], parts[4]}),
                                              "photoframe_corners.png", 8));
    EXPECT_TRUE(render_test::MatchesReference(render_test::SideBySide({parts[1], parts[3], parts[5]}),
                                              "photoframe_captions.png", 8));
}
