// The house's television built from the sample installation's layout over
// folders prepared here ("Record" and "ScreenSave", spelt as a player's
// copy might spell them): replays with either tag and without one, one cut
// short and one under a name the replay screen would not open; screenshots
// under the game's names and under others. Clicked as a player clicks: the
// lists newest first, the pages that wrap, the shown screenshot, Delete
// when the file goes and when it stays, Play and the name it leaves for the
// replay screen, and the television as the player sees it.
#include "State/HouseTvDlg.h"

#include "2DControl/CtlButton.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/CtlNumLabel.h"
#include "2DControl/MessageBoxDlg.h"
#include "System/GameConfig.h"
#include "platform/Image.h"
#include "platform/PathResolver.h"
#include "tests/dialogs/LobbyDialogFixture.h"
#include "tests/platform/RenderTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A replay's first bytes: `tag` (none for an untagged file), then the
// 176-byte settings block whose six i32 values at byte 112 are the date
// (the year in two digits), padded with zeros or cut to `size` bytes.
std::string Replay(const std::string& tag, std::int32_t year, std::int32_t month, std::int32_t day, std::int32_t hour,
                   std::int32_t minute, std::int32_t second, std::size_t size = 400)
{
    std::string block("\xB0\0\0\0", 4);
    block.resize(112, '\0');
    for (const std::int32_t v : {year, month, day, hour, minute, second})
        for (int i = 0; i < 4; ++i)
            block += char(std::uint32_t(v) >> (8 * i));
    block.resize(176, '\0');
    std::string file = tag + block;
    file.resize(size, '\0');
    return file;
}

// A small screenshot of one colour, as the game saves them.
std::string Screenshot(std::uint32_t colour)
{
    platform::Image image;
    image.width = 80;
    image.height = 60;
    image.pixels.assign(std::size_t(image.width) * image.height, 0xFF000000u | colour);
    for (std::uint32_t y = 20; y < 40; ++y)
        for (std::uint32_t x = 30; x < 50; ++x)
            image.pixels[y * image.width + x] = 0xFFFFFFFFu;
    const auto bytes = platform::EncodeBmp(image);
    return std::string(bytes.begin(), bytes.end());
}

std::string ReplayName(int n)
{
    std::string digits = std::to_string(n);
    return std::string(12 - digits.size(), '0') + digits + ".rec";
}

class HouseTvDlgTest : public LobbyDialogTest {
protected:
    void SetUp() override
    {
        LobbyDialogTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        pictures->LoadPics("MyHouseDlg\\");
        fs::create_directories("Record");
        fs::create_directories("ScreenSave");
    }
    void TearDown() override
    {
        dialog.reset();
        LobbyDialogTest::TearDown();
    }
    void Write(const fs::path& path, const std::string& bytes) { testing_support::WriteFileBytes(path, bytes); }
    // Three replays that date (tagged 1, untagged, tagged 2), one cut short
    // and one misnamed; two screenshots that date and two that do not.
    void PrepareFolders()
    {
        Write("Record/000000000001.rec", Replay("REPLAY000001", 26, 12, 19, 20, 15, 0));
        Write("Record/000000000002.rec", Replay("", 26, 12, 20, 21, 5, 9));
        Write("Record/000000000003.rec", Replay("REPLAY000002", 25, 1, 2, 3, 4, 5));
        Write("Record/000000000004.rec", Replay("REPLAY000001", 26, 12, 21, 0, 0, 0, 12 + 100));
        Write("Record/my dance.rec", Replay("REPLAY000001", 26, 12, 22, 0, 0, 0));
        Write("ScreenSave/20261220_210509.bmp", Screenshot(0x2060C0));
        Write("ScreenSave/20261218_080000.bmp", Screenshot(0xC04020));
        Write("ScreenSave/holiday.bmp", Screenshot(0x20A040));
        Write("ScreenSave/2026122_080000.bmp", Screenshot(0x20A040));
    }
    // `count` replays dated a minute apart, the newest the last written.
    void PrepareReplays(int count)
    {
        for (int i = 0; i < count; ++i)
            Write("Record/" + ReplayName(i + 1), Replay("REPLAY000001", 26, 12, 20, 10, i, 0));
    }
    void OpenDialog()
    {
        platform::ClearPathCache();
        dialog = std::make_unique<CHouseTvDlg>();
        ASSERT_NO_FATAL_FAILURE(Open(*dialog));
        EXPECT_TRUE(net.sent.empty());
    }
    void ClickOn(const std::string& name) { ClickControl(name, dialog.get()); }
    CCtlReportList* List() { return dynamic_cast<CCtlReportList*>(ui->FindControl("TvList")); }
    // The dates of the list's rows, column 1, in UTF-8.
    std::vector<std::string> Rows()
    {
        std::vector<std::string> rows;
        for (std::int32_t r = 0; r < List()->GetRowCount(); ++r) {
            std::string text;
            List()->GetCellText(r, 1, text);
            rows.push_back(gbk::ToUtf8(text));
        }
        return rows;
    }
    // Row `row` clicked where it is drawn, the list scrolled so that it is.
    void ClickRow(std::int32_t row)
    {
        CCtlReportList* list = List();
        ASSERT_NE(list, nullptr);
        const std::int32_t slot = row - list->GetTopIndex();
        ASSERT_GE(slot, 0);
        ASSERT_LT(slot, std::int32_t(list->GetVisibleRows()));
        const RECT& rows = list->GetRowsRect();
        const float x = float(rows.left + rows.right) / 2;
        const float y = float(rows.top) + float(list->GetRowHeight()) * (float(slot) + 0.5f);
        const D3DXVECTOR2 at = list->LocalToScreen(D3DXVECTOR2(x, y));
        Click(int(at.x), int(at.y));
        Frame(20, dialog.get());
    }
    std::int32_t Number(const std::string& name)
    {
        auto* label = dynamic_cast<CCtlNumLabel*>(ui->FindControl(name));
        return label ? label->GetShown() : -1;
    }
    std::string Pages() { return std::to_string(Number("CurrentPage")) + "/" + std::to_string(Number("TotalPage")); }
    bool Ticked(const std::string& name)
    {
        auto* box = dynamic_cast<CCtl3StateButton*>(ui->FindControl(name));
        return box && box->IsTicked();
    }

    CGameConfig config;
    std::unique_ptr<CHouseTvDlg> dialog;
};

TEST_F(HouseTvDlgTest, TheReplaysOpenNewestFirstAndTheScreenshotsShowTheirPicture)
{
    PrepareFolders();
    ASSERT_NO_FATAL_FAILURE(OpenDialog());
    EXPECT_TRUE(Ticked("Movie"));
    EXPECT_FALSE(Ticked("Photo"));
    EXPECT_TRUE(Shown("WinMovie"));
    EXPECT_FALSE(Shown("WinPhoto"));
    EXPECT_TRUE(Usable("Play"));
    // The untagged replay is dated from its first byte; the short and the
    // misnamed files are left out.
    EXPECT_EQ(Rows(), (std::vector<std::string>{"2026年12月20日 21:5:9", "2026年12月19日 20:15:0",
                                                "2025年01月02日 3:4:5"}));
    EXPECT_EQ(List()->GetSelectedIndex(), 0);
    EXPECT_EQ(Pages(), "1/1");

    ClickOn("Photo");
    EXPECT_TRUE(Ticked("Photo"));
    EXPECT_FALSE(Ticked("Movie"));
    EXPECT_FALSE(Shown("WinMovie"));
    EXPECT_TRUE(Shown("WinPhoto"));
    EXPECT_TRUE(Shown("Play"));
    EXPECT_FALSE(Usable("Play"));
    EXPECT_EQ(Rows(), (std::vector<std::string>{"2026年12月20日 21:5:9", "2026年12月18日 8:0:0"}));
    EXPECT_TRUE(Shown("LabelPhoto"));
    const TextureHandle first = dialog->GetShownPicture();
    ASSERT_NE(first, 0u);
    EXPECT_EQ(CTextureMgr::GetInstance()->GetPicWidth(first), 80u);
    // Another row, another picture, and the first let go.
    ClickRow(1);
    EXPECT_EQ(dialog->GetScreenshots().Selected(), 1);
    EXPECT_NE(dialog->GetShownPicture(), 0u);
    EXPECT_FALSE(CTextureMgr::GetInstance()->IsValid(first));
    // Play does nothing for a picture.
    ClickOn("Play");
    EXPECT_FALSE(dialog->IsPlayRequested());
    EXPECT_FALSE(dialog->IsClosed());

    ClickOn("Movie");
    EXPECT_EQ(Rows().size(), 3u);
    EXPECT_TRUE(Usable("Play"));
}

TEST_F(HouseTvDlgTest, PagesOfTenWrapAround)
{
    const struct {
        int replays;
        int pages;
    } cases[] = {{0, 1}, {10, 1}, {11, 2}, {25, 3}};
    for (const auto& c : cases) {
        fs::remove_all("Record");
        fs::create_directories("Record");
        PrepareReplays(c.replays);
        ASSERT_NO_FATAL_FAILURE(OpenDialog());
        EXPECT_EQ(List()->GetRowCount(), c.replays) << c.replays;
        EXPECT_EQ(Pages(), "1/" + std::to_string(c.pages)) << c.replays;
        // The list scrolls to the page's first row, or as far as it goes:
        // the last page ends with the last row.
        const auto top = [&](int page) { return std::max(0, std::min((page - 1) * 10, c.replays - 10)); };
        // Right from the last page comes back to the first; left from the
        // first goes to the last.
        for (int k = 1; k <= c.pages; ++k) {
            ClickOn("PageRight");
            EXPECT_EQ(Number("CurrentPage"), k % c.pages + 1) << c.replays;
            EXPECT_EQ(List()->GetTopIndex(), top(k % c.pages + 1)) << c.replays;
        }
        ClickOn("PageLeft");
        EXPECT_EQ(Number("CurrentPage"), c.pages) << c.replays;
        EXPECT_EQ(List()->GetTopIndex(), top(c.pages)) << c.replays;
        dialog.reset();
    }
}

TEST_F(HouseTvDlgTest, SwitchingListsShowsThePageOfTheChosenRow)
{
    for (int i = 0; i < 11; ++i)
        Write("ScreenSave/202612" + std::to_string(10 + i) + "_120000.bmp", Screenshot(0x102030));
    ASSERT_NO_FATAL_FAILURE(OpenDialog());
    ClickOn("Photo");
    EXPECT_EQ(Pages(), "1/2");
    ClickOn("PageRight");
    ClickRow(10);
    EXPECT_EQ(dialog->GetScreenshots().Selected(), 10);
    ClickOn("Movie");
    EXPECT_EQ(Pages(), "1/1");
    ClickOn("Photo");
    EXPECT_EQ(Pages(), "2/2");
    EXPECT_EQ(List()->GetTopIndex(), 1); // the last ten rows
    EXPECT_EQ(List()->GetSelectedIndex(), 10);
    // The tenth is on the first page.
    ClickOn("PageLeft");
    ClickRow(9);
    ClickOn("Movie");
    ClickOn("Photo");
    EXPECT_EQ(Pages(), "1/2");
}

TEST_F(HouseTvDlgTest, DeleteDropsARowOnlyOnceItsFileIsGone)
{
    PrepareFolders();
    ASSERT_NO_FATAL_FAILURE(OpenDialog());
    // The last row deleted: the choice moves up to the new last row.
    ClickRow(2);
    ClickOn("Delete");
    EXPECT_FALSE(fs::exists("Record/000000000003.rec"));
    EXPECT_EQ(Rows().size(), 2u);
    EXPECT_EQ(List()->GetSelectedIndex(), 1);
    EXPECT_EQ(dialog->GetReplays().Selected(), 1);

    // A file that cannot be removed keeps its row, and the player is told.
    fs::remove("Record/000000000001.rec");
    fs::create_directory("Record/000000000001.rec");
    ClickOn("Delete");
    EXPECT_EQ(Rows().size(), 2u);
    ASSERT_NE(ui->GetMessageBox(), nullptr);
    EXPECT_EQ(gbk::ToUtf8(ui->GetMessageBox()->GetText()), "删除失败");
    ASSERT_NO_FATAL_FAILURE(PressBoxOf(dialog.get(), 1));
    fs::remove("Record/000000000001.rec");

    // The rest deleted one by one; then Delete and Play do nothing.
    ClickRow(0);
    ClickOn("Delete");
    ClickOn("Delete"); // the file already gone: its row goes too
    EXPECT_EQ(List()->GetRowCount(), 0);
    EXPECT_EQ(dialog->GetReplays().Selected(), -1);
    EXPECT_EQ(Pages(), "1/1");
    ClickOn("Delete");
    ClickOn("Play");
    EXPECT_FALSE(dialog->IsPlayRequested());
    EXPECT_TRUE(config.m_replayName.empty());

    // The screenshots: the last one gone, the picture goes with it.
    ClickOn("Photo");
    ClickOn("Delete");
    EXPECT_FALSE(fs::exists("ScreenSave/20261220_210509.bmp"));
    EXPECT_TRUE(Shown("LabelPhoto"));
    ClickOn("Delete");
    EXPECT_FALSE(fs::exists("ScreenSave/20261218_080000.bmp"));
    EXPECT_TRUE(fs::exists("ScreenSave/holiday.bmp"));
    EXPECT_FALSE(Shown("LabelPhoto"));
    EXPECT_EQ(dialog->GetShownPicture(), 0u);
}

TEST_F(HouseTvDlgTest, PlayLeavesTheReplaysNameAndClosing)
{
    PrepareFolders();
    ASSERT_NO_FATAL_FAILURE(OpenDialog());
    ClickRow(1);
    ClickOn("Play");
    EXPECT_TRUE(dialog->IsPlayRequested());
    EXPECT_EQ(config.m_replayName, "000000000001.rec");
    ASSERT_NO_FATAL_FAILURE(RunUntilClosed(*dialog));

    // Closing any other way asks for nothing.
    for (bool escape : {true, false}) {
        config.m_replayName.clear();
        ASSERT_NO_FATAL_FAILURE(OpenDialog());
        if (escape)
            Escape();
        else
            ClickOn("CloseDlg");
        ASSERT_NO_FATAL_FAILURE(RunUntilClosed(*dialog));
        EXPECT_FALSE(dialog->IsPlayRequested());
        EXPECT_TRUE(config.m_replayName.empty());
    }
}

TEST_F(HouseTvDlgTest, TheTelevisionAsThePlayerSeesIt)
{
    PrepareFolders();
    ASSERT_NO_FATAL_FAILURE(OpenDialog());
    Frame(50, dialog.get());
    EXPECT_TRUE(
        render_test::MatchesReference(render_test::Crop(DrawScreen(), 80, 90, 640, 420), "dlg_house_tv.png", 8));
    ClickOn("Photo");
    Frame(50, dialog.get());
    EXPECT_TRUE(
        render_test::MatchesReference(render_test::Crop(DrawScreen(), 80, 90, 640, 420), "dlg_house_tv_photo.png", 8));
    render_test::KeepActualPictures();
}

} // namespace
