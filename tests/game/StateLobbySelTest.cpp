// The server and channel selection inside the state manager, with the
// sample installation's layout and a network handler that keeps what is
// sent: what it asks for on entry, and its wait box, which must go whenever
// the channel list can be used, also when the list arrives in pieces.
#include "State/StateLobbySel.h"

#include "2DControl/QelUIMgr.h"
#include "System/ArcFile.h"
#include "System/GameConfig.h"
#include "System/UIPicMgr.h"
#include "game/ChannelList.h"
#include "game/PlayerMgr.h"
#include "game/RoomState.h"
#include "game/StateMgr.h"
#include "platform/InstallConfig.h"
#include "platform/PathResolver.h"
#include "platform/WebView.h"
#include "tests/game/Payload.h"
#include "tests/game/TestScreen.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

using testing_support::BuiltProgram;

namespace {

constexpr std::uint16_t kChannelListReq = 1002, kChannelListAck = 1003, kOptionLoadReq = 2041,
                        kWebPageReq = 2066;

class StateLobbySelTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        for (const char* file : {"Datas.sai", "Datas.sac"})
            std::filesystem::copy_file(BuiltProgram("install") / file, file);
        std::string error;
        auto parsed = platform::InstallConfig::Parse(
            "ArchiveSeed = 0x5EED1234\nArchiveMultiplier = 0x41C64E6D\nKeyBytePosition = 5\n", "install.cfg", error);
        ASSERT_TRUE(parsed) << error;
        platform::SetInstallConfig(*parsed);
        platform::SetWebHelperPath((Dir() / "no-helper").string());
        platform::ClearPathCache();
        CArcFile::StartArc("Datas");
        ASSERT_TRUE(CArcFile::IsOpen());
        ui.Initialize();
        pictures.LoadPics("logindlg\\");
    }
    void TearDown() override
    {
        states.reset();
        ui.Shutdown();
        ClearArcFolder();
        CArcFile::EndArc();
        platform::SetWebHelperPath({});
        platform::SetInstallConfig({});
        TempDirTest::TearDown();
    }
    void Frames(int n = 3)
    {
        for (int i = 0; i < n; ++i)
            states->Update();
    }
    // Screen 2 come to from the login, loaded and running.
    void Open()
    {
        states.emplace();
        net.SetConnected(true);
        states->ChangeState(1);
        Frames();
        states->ChangeState(2);
        for (int i = 0; i < 200 && !(states->GetCurrentStateId() == 2 &&
                                     states->GetCurrentState()->GetPhase() == IState::kRunning);
             ++i)
            states->Update();
        ASSERT_NE(dynamic_cast<CStateLobbySel*>(states->GetCurrentState()), nullptr);
        Frames();
    }
    std::vector<std::uint16_t> SentIds()
    {
        std::vector<std::uint16_t> ids;
        for (CMsg& m : net.sent)
            ids.push_back(m.GetID());
        return ids;
    }
    // A channel list answer with its status and no channels.
    void ReceiveList(std::uint8_t status)
    {
        CMsg message = Payload().i32(0).u8(status).Msg(kChannelListAck);
        states->OnMessage(message);
        Frames();
    }

    CUIPicMgr pictures;
    CQelUIMgr ui;
    RecordingNet net;
    CGameConfig config;
    CRoomState room;
    CPlayerMgr players;
    CChannelList channels;
    std::optional<CStateMgr> states;
    test_screen::Registration screens{{1, 3, 13}};
};

} // namespace

TEST_F(StateLobbySelTest, TheWaitBoxGoesWheneverTheListCanBeUsed)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    // On entry: the list and the options are asked for behind a wait box.
    EXPECT_EQ(SentIds(), (std::vector<std::uint16_t>{kChannelListReq, kOptionLoadReq}));
    ASSERT_NE(ui.GetMessageBox(), nullptr);
    EXPECT_EQ(ui.GetMessageBoxType(), 0);

    // A failed list keeps the box: nothing can be chosen yet.
    ReceiveList(1);
    EXPECT_NE(ui.GetMessageBox(), nullptr);
    // The first piece of a list that goes on: usable, so the box goes, and
    // the operator's page waits for the whole list.
    ReceiveList(2);
    EXPECT_EQ(ui.GetMessageBox(), nullptr);
    EXPECT_EQ(SentIds().back(), kOptionLoadReq);
    ReceiveList(0);
    EXPECT_EQ(ui.GetMessageBox(), nullptr);
    EXPECT_EQ(SentIds().back(), kWebPageReq);
}
