// The developer menu, a screen of developer builds only: the arrow follows
// Up and Down within the six items, and Enter asks for the item's screen
// under the state manager's connection rule, the replay row with the newest
// replay of the replay folder.
#if TARNWICK_DEV_SCREENS

#include "State/StateDbgMenu.h"

#include "Note/Replay.h"

#include "2DControl/CtlBase.h"
#include "2DControl/MessageBoxDlg.h"
#include "2DControl/QelUIMgr.h"
#include "System/ArcFile.h"
#include "System/GameConfig.h"
#include "System/InputMgrDInput.h"
#include "System/Timer.h"
#include "System/UIPicMgr.h"
#include "game/GameNetHandler.h"
#include "game/StateMgr.h"
#include "platform/FileSystem.h"
#include "platform/Gbk.h"
#include "platform/InstallConfig.h"
#include "platform/PathResolver.h"
#include "tests/game/TestScreen.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

using testing_support::BuiltProgram;
using testing_support::ReadFileBytes;

namespace {

constexpr std::uint32_t kUp = 200, kDown = 208, kEnter = 28;

class CPressedKeys : public CInputMgrDInput {
public:
    std::set<std::uint32_t> pressed;
    bool IsKeyPressed(std::uint32_t code) const override { return pressed.count(code) != 0; }
};

class DbgMenuTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        for (const char* file : {"Datas.sai", "Datas.sac", "install.cfg"})
            std::filesystem::copy_file(BuiltProgram("install") / file, file);
        std::string error;
        auto config = platform::InstallConfig::Parse(ReadFileBytes("install.cfg"), "install.cfg", error);
        ASSERT_TRUE(config) << error;
        platform::SetInstallConfig(*config);
        platform::ClearPathCache();
        CArcFile::StartArc("Datas");
        ASSERT_TRUE(CArcFile::IsOpen());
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
    // One frame with the keys pressed in it.
    void Frame(CStateMgr& states, std::set<std::uint32_t> keys = {})
    {
        input.pressed = std::move(keys);
        states.Update();
        input.pressed.clear();
    }
    // A running menu, entered while connected.
    void Enter(CStateMgr& states)
    {
        net.SetConnected(true);
        ASSERT_EQ(states.ChangeState(16), 16);
        for (int i = 0; i < 200 && !(states.GetCurrentStateId() == 16 && states.GetCurrentState()->GetPhase() ==
                                                                             IState::kRunning);
             ++i)
            states.Update();
        ASSERT_EQ(states.GetCurrentStateId(), 16);
        ASSERT_EQ(states.GetCurrentState()->GetPhase(), IState::kRunning);
    }
    std::string ArrowBeside() { return ui.FindControl("arrow")->GetParent()->GetName(); }

    CPressedKeys input;
    CQelUIMgr ui;
    CGameNetHandler net;
    test_screen::Registration screens{{1, 14, 17, 18, 19}};
};

} // namespace

TEST_F(DbgMenuTest, TheArrowFollowsUpAndDownWithinTheItems)
{
    CStateMgr states;
    Enter(states);
    auto* menu = dynamic_cast<CStateDbgMenu*>(states.GetCurrentState());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(ArrowBeside(), "game");
    const struct {
        std::uint32_t key;
        int index;
        const char* item;
    } steps[] = {
        {kUp, 0, "game"},     {kDown, 1, "avatar"}, {kDown, 2, "scene"},  {kDown, 3, "sound"},
        {kDown, 4, "effect"}, {kDown, 5, "replay"}, {kDown, 5, "replay"}, {kUp, 4, "effect"},
    };
    for (const auto& step : steps) {
        Frame(states, {step.key});
        EXPECT_EQ(menu->GetItemIndex(), step.index);
        EXPECT_EQ(ArrowBeside(), step.item);
    }
    // Up wins over Down in one frame.
    Frame(states, {kUp, kDown});
    EXPECT_EQ(menu->GetItemIndex(), 3);
}

TEST_F(DbgMenuTest, EnterAsksForTheItemsScreen)
{
    const struct {
        int downs;
        bool connected;
        std::int32_t shown; // the screen current once the menu has gone, 16 when it stays
    } cases[] = {
        {0, false, 1},  // the login is always taken
        {1, true, 17},  // the avatar viewer
        {2, true, 16},  // "scene" leads nowhere, and the menu stays in use
        {3, false, 16}, // the chart test is refused while disconnected
        {3, true, 18},
        {4, true, 19},
    };
    for (const auto& c : cases) {
        CStateMgr states;
        Enter(states);
        for (int i = 0; i < c.downs; ++i)
            Frame(states, {kDown});
        net.SetConnected(c.connected);
        Frame(states, {kEnter});
        for (int i = 0; i < 50 && states.GetCurrentStateId() == 16; ++i)
            Frame(states);
        EXPECT_EQ(states.GetCurrentStateId(), c.shown) << c.downs << " " << c.connected;
        if (c.shown == 16) {
            // Still taking keys: a menu left for no screen sat there for good.
            EXPECT_EQ(states.GetCurrentState()->GetPhase(), IState::kRunning) << c.downs;
            auto* menu = dynamic_cast<CStateDbgMenu*>(states.GetCurrentState());
            ASSERT_NE(menu, nullptr);
            Frame(states, {kDown});
            EXPECT_EQ(menu->GetItemIndex(), c.downs + 1) << c.downs;
        }
        states.DestroyStates();
    }
}

TEST_F(DbgMenuTest, TheReplayRowPlaysTheNewestReplayOrSaysThereIsNone)
{
    CGameConfig config;
    CUIPicMgr pictures;
    pictures.LoadPics("logindlg\\");
    const auto enterReplay = [&](CStateMgr& states) {
        Enter(states);
        for (int i = 0; i < 5; ++i)
            Frame(states, {kDown});
        Frame(states, {kEnter});
        for (int i = 0; i < 50 && states.GetCurrentStateId() == 16; ++i)
            Frame(states);
    };
    {
        SCOPED_TRACE("no replay folder");
        CStateMgr states;
        enterReplay(states);
        EXPECT_EQ(states.GetCurrentStateId(), 16);
        EXPECT_EQ(states.GetCurrentState()->GetPhase(), IState::kRunning);
        ASSERT_NE(ui.GetMessageBox(), nullptr);
        EXPECT_EQ(ui.GetMessageBox()->GetText(), gbk::FromUtf8("录像文件夹里没有录像。"));
        // The box has the keys: Enter again opens nothing.
        Frame(states, {kEnter});
        EXPECT_EQ(states.GetCurrentStateId(), 16);
        states.DestroyStates();
    }
    // The newest by the date the names hold, and a second's later replays
    // by their number; anything else in the folder is no replay.
    std::filesystem::create_directories(kReplayFolder);
    for (const char* name : {"251231235959.rec", "260101120000.rec", "260101120000_2.rec", "260101120000_10.rec",
                             "260101120000_9.rec", "991231235959.txt", "99123123595.rec", "notes.rec"})
        ASSERT_TRUE(platform::WriteFileAtomic(std::string(kReplayFolder) + "/" + name, std::vector<std::uint8_t>{1}));
    EXPECT_EQ(CStateDbgMenu::NewestReplay(), "260101120000_10.rec");
    {
        SCOPED_TRACE("replays in the folder");
        CStateMgr states;
        ui.CloseTopDialog();
        enterReplay(states);
        EXPECT_EQ(states.GetCurrentStateId(), 14);
        EXPECT_EQ(config.m_replayName, "260101120000_10.rec");
        states.DestroyStates();
    }
}

#endif // TARNWICK_DEV_SCREENS
