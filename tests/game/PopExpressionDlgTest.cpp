// The emote picker: built from the sample installation's room layout and
// used by mouse through the UI manager (pages, the counter, tooltips, the
// emote reported and the menu closing), and the lobby's variant bound in a
// layout of its own that lacks the first page picture.
#include "game/PopExpressionDlg.h"

#include "2DControl/CtlLabel.h"
#include "2DControl/Delegate.h"
#include "2DControl/QelUIMgr.h"
#include "System/ArcFile.h"
#include "System/InputMap.h"
#include "System/UIPicMgr.h"
#include "game/ChatHelper.h"
#include "platform/Gbk.h"
#include "platform/InstallConfig.h"
#include "platform/PathResolver.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using testing_support::BuiltProgram;
using testing_support::ReadFileBytes;
using testing_support::WriteFileBytes;

namespace {

std::string Command(int index)
{
    std::string command;
    CChatHelper::GetEmoteCommand(std::uint32_t(index), command);
    return command;
}

std::string TipOf(CCtlBase* control)
{
    CCtlBase* tip = control ? control->GetTip() : nullptr;
    CCtlLabel* label = tip ? tip->GetTextLabel() : nullptr;
    return label ? label->GetText() : "(no tip)";
}

class PopExpressionDlgTest : public TempDirTest {
protected:
    // The sample installation's archive with the picker's pictures.
    void OpenArchive()
    {
        for (const char* file : {"Datas.sai", "Datas.sac", "install.cfg"})
            std::filesystem::copy_file(BuiltProgram("install") / file, file);
        std::string error;
        auto config = platform::InstallConfig::Parse(ReadFileBytes("install.cfg"), "install.cfg", error);
        ASSERT_TRUE(config) << error;
        platform::SetInstallConfig(*config);
        platform::ClearPathCache();
        CArcFile::StartArc("Datas");
        ASSERT_TRUE(CArcFile::IsOpen());
        pictures.LoadPics("expressions\\");
        // The tooltips' grounds, which the client loads at start-up.
        pictures.LoadPics("tips\\");
        // Loading pictures leaves no archive folder set.
        SetArcFolder("Datas\\UI.bin");
        ui.Initialize();
    }
    void TearDown() override
    {
        ui.Shutdown();
        ClearArcFolder();
        CArcFile::EndArc();
        platform::SetInstallConfig({});
        TempDirTest::TearDown();
    }
    void Click(int x, int y)
    {
        ui.HandleInput(InputEvent{1, 0, std::uint32_t(x) | std::uint32_t(y) << 16});
        ui.HandleInput(InputEvent{4, 0, std::uint32_t(x) | std::uint32_t(y) << 16});
    }
    std::string Label(const char* name) { return dynamic_cast<CCtlLabel*>(ui.FindControl(name))->GetText(); }
    bool Visible(const char* name) { return ui.FindControl(name)->IsVisible(); }

public:
    void OnEmote(int index) { picked.push_back(index); }

protected:

    CUIPicMgr pictures;
    CQelUIMgr ui;
    std::vector<int> picked;
};

// The centre of emote button i and of the page buttons in the room layout.
int ButtonX(int i) { return 31 + (i % 6) * 34; }
int ButtonY(int i) { return 31 + (i / 6) * 34; }
constexpr int kPrevX = 70, kNextX = 162, kPageY = 174;

} // namespace

TEST_F(PopExpressionDlgTest, TheRoomPickerTurnsPagesAndReportsTheEmoteClicked)
{
    OpenArchive();

    CPopExpressionDlg picker;
    picker.CreateInRoom();
    picker.GetListeners().Add(MakeDelegate(this, &PopExpressionDlgTest::OnEmote));
    ASSERT_NE(picker.GetRoot(), nullptr);
    EXPECT_FALSE(picker.GetRoot()->IsVisible());
    EXPECT_EQ(picker.GetPage(), 0);
    EXPECT_TRUE(Visible("ExpBg0"));
    EXPECT_FALSE(Visible("ExpBg1"));
    EXPECT_EQ(Label("CurrentPage"), "1");
    EXPECT_EQ(Label("TotalPage"), "2");
    EXPECT_EQ(TipOf(ui.FindControl("BtExpSel_0")), Command(0));
    EXPECT_EQ(TipOf(ui.FindControl("BtExpSel_23")), Command(23));

    picker.Show(true);
    // Each page button turns to the other page and keeps the menu open.
    const struct {
        int x;
        int page;
    } turns[] = {{kNextX, 1}, {kNextX, 0}, {kPrevX, 1}, {kPrevX, 0}, {kNextX, 1}};
    for (const auto& turn : turns) {
        Click(turn.x, kPageY);
        EXPECT_EQ(picker.GetPage(), turn.page);
        EXPECT_TRUE(picker.GetRoot()->IsVisible()) << "a page button keeps the menu open";
        EXPECT_EQ(Label("CurrentPage"), std::to_string(turn.page + 1));
        EXPECT_EQ(Visible("ExpBg0"), turn.page == 0);
        EXPECT_EQ(Visible("ExpBg1"), turn.page == 1);
    }
    EXPECT_EQ(TipOf(ui.FindControl("BtExpSel_5")), Command(29));
    EXPECT_EQ(TipOf(ui.FindControl("BtExpSel_23")), Command(47));
    EXPECT_TRUE(picked.empty());

    // Button 5 of page 1: emote 29, and the menu closes.
    Click(ButtonX(5), ButtonY(5));
    EXPECT_EQ(picked, std::vector<int>{29});
    EXPECT_EQ(Command(29), gbk::FromUtf8("/羡慕"));
    EXPECT_FALSE(picker.GetRoot()->IsVisible());

    // Opened again on the same page, the last button reports the last emote.
    picker.Show(true);
    Click(ButtonX(23), ButtonY(23));
    EXPECT_EQ(picked, (std::vector<int>{29, 47}));
}

TEST_F(PopExpressionDlgTest, TheLobbyPickerBindsInItsOwnLayoutWithoutTheFirstPagePicture)
{
    // The lobby's layout as a loose file beside the archive, with the second
    // page picture only and three of the emote buttons.
    std::filesystem::create_directories("Datas/UI/expressions");
    WriteFileBytes("Datas/UI/expressions/LobbyExp.xml",
                   "<Screen><Window name=\"expression\" x=\"0\" y=\"0\" w=\"200\" h=\"100\">"
                   "<Window name=\"ExpBg1\" x=\"0\" y=\"0\" w=\"200\" h=\"80\" background=\"ExpBg1.an\"/>"
                   "<Button name=\"BtExpSel_0\" x=\"0\" y=\"0\" w=\"20\" h=\"20\" bgnormal=\"ExpBtn.an\"/>"
                   "<Button name=\"BtExpSel_1\" x=\"20\" y=\"0\" w=\"20\" h=\"20\" bgnormal=\"ExpBtn.an\"/>"
                   "<Button name=\"BtExpSel_7\" x=\"40\" y=\"0\" w=\"20\" h=\"20\" bgnormal=\"ExpBtn.an\"/>"
                   "<Button name=\"nextexp\" x=\"100\" y=\"80\" w=\"20\" h=\"20\" bgnormal=\"ExpBtn.an\"/>"
                   "</Window></Screen>");
    OpenArchive();
    ui.CreateMainScreen("expressions\\LobbyExp.xml");

    CPopExpressionDlg picker;
    picker.CreateInLobby(ui.FindControl("expression"));
    picker.GetListeners().Add(MakeDelegate(this, &PopExpressionDlgTest::OnEmote));
    EXPECT_EQ(picker.GetPage(), 0);
    EXPECT_FALSE(Visible("ExpBg1")) << "no page picture shows";
    EXPECT_FALSE(picker.GetRoot()->IsVisible());

    picker.Show(true);
    picker.ShowCurrentPage();
    EXPECT_TRUE(picker.GetRoot()->IsVisible());
    Click(50, 10);
    EXPECT_EQ(picked, std::vector<int>{7});
    Click(110, 90);
    EXPECT_EQ(picker.GetPage(), 1);
    EXPECT_TRUE(Visible("ExpBg1"));
    Click(30, 10);
    EXPECT_EQ(picked, (std::vector<int>{7, 25}));
    // A click on the root itself is no emote.
    Click(150, 50);
    EXPECT_EQ(picked.size(), 2u);
}
