// The server and channel selection inside the state manager, with the
// sample installation's layout and a network handler that keeps what is
// sent: what it asks for on entry, its wait box, which must go whenever the
// channel list can be used, also when the list arrives in pieces, a
// connection lost while it closes, and a new account's road through the
// character and tutorial dialogs to the tutorial screen.
#include "State/StateLobbySel.h"

#include "2DControl/CtlBase.h"
#include "State/TeachingDlg.h"
#include "System/InputMap.h"
#include "System/Timer.h"
#include "dialogs/NewPlayerDlg.h"
#include "game/ChannelList.h"
#include "game/PlayerMgr.h"
#include "tests/game/ScreenFixture.h"
#include "tests/game/TestScreen.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr std::uint16_t kChannelListReq = 1002, kChannelListAck = 1003, kOptionLoadReq = 2041,
                        kWebPageReq = 2066, kNewerTeachAck = 1012, kCreateAvatarReq = 1015,
                        kCreateAvatarAck = 1016;

class StateLobbySelTest : public ScreenFixture {
protected:
    // Screen 2 come to from the login, loaded and running.
    void Open()
    {
        Run(2, 1);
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
        Receive(kChannelListAck, Payload().i32(0).u8(status));
        Frames();
    }

    // Presses a button as the player does: click code 1.
    void Press(const char* name)
    {
        CCtlBase* button = ui.FindControl(name);
        ASSERT_NE(button, nullptr) << name;
        button->GetClickList().Fire3(1, button, 0);
    }

    CPlayerMgr players;
    CChannelList channels;
    CStateLobbySel* Screen() { return dynamic_cast<CStateLobbySel*>(states->GetCurrentState()); }
    // Frames until the dialog's opening effects have run.
    template <class Dialog>
    void UntilOpened(Dialog* (CStateLobbySel::*get)() const)
    {
        for (int i = 0; i < 40 && Screen() && (Screen()->*get)() && !((Screen()->*get)())->IsOpened(); ++i) {
            clock.Set(now += 50);
            frame.Tick();
            ui.Update();
            states->Update();
        }
        ASSERT_TRUE(Screen() && (Screen()->*get)() && ((Screen()->*get)())->IsOpened());
    }
    void Press(CCtlBase* button)
    {
        ASSERT_NE(button, nullptr);
        button->GetClickList().Fire3(1, button, 0);
    }
    void RunFrames(int n)
    {
        for (int i = 0; i < n; ++i) {
            clock.Set(now += 50);
            frame.Tick();
            ui.Update();
            states->Update();
            ui.RenderFade();
        }
    }

    testing_support::FakeClock clock{1000};
    CFrameTimer frame;
    std::uint32_t now = 1000;
    test_screen::Registration screens{{1, 3, 7, 13}};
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

TEST_F(StateLobbySelTest, AConnectionLostWhileClosingBringsTheScreenBackFromBlack)
{
    testing_support::FakeClock clock(1000);
    CFrameTimer frame;
    std::uint32_t now = 1000;
    ASSERT_NO_FATAL_FAILURE(Open());
    // One channel of the match group, which leads to the web-page screen.
    Receive(kChannelListAck, Payload().i32(1).u8(0).u16(5).u16(0).str("match").i32(100).i32(0));
    Frames();
    ASSERT_NO_FATAL_FAILURE(Press("Server5"));
    ASSERT_NO_FATAL_FAILURE(Press("EnterRoom"));
    ASSERT_TRUE(ui.IsFading());
    net.SetConnected(false);
    for (int i = 0; i < 60; ++i) {
        clock.Set(now += 50);
        frame.Tick();
        states->Update();
        ui.RenderFade();
    }
    // Not held black: the lost-connection box over the screen is seen.
    EXPECT_FALSE(ui.IsFading());
    EXPECT_EQ(states->GetCurrentStateId(), 2);
    EXPECT_EQ(states->GetRequestedStateId(), 0);
}

TEST_F(StateLobbySelTest, ANewAccountMakesItsCharacterAndIsOfferedTheFirstTutorial)
{
    config.m_characterFlag = 0;
    config.m_tutorialProgress = 3;
    config.m_loginText17 = "Momo";
    config.m_sexByte = 1;
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NE(Screen()->GetCharacterDialog(), nullptr);
    EXPECT_EQ(Screen()->GetTutorialDialog(), nullptr);
    // A new character has passed nothing, whatever the settings held.
    EXPECT_EQ(config.m_tutorialProgress, 0);
    ASSERT_NO_FATAL_FAILURE(ReceiveList(0));
    ASSERT_NO_FATAL_FAILURE(UntilOpened(&CStateLobbySel::GetCharacterDialog));

    // The screen's messages go on to the dialog: only its answer closes it.
    ASSERT_NO_FATAL_FAILURE(Press(ui.FindControl("OK")));
    ASSERT_EQ(net.sent.back().GetID(), kCreateAvatarReq);
    Receive(kCreateAvatarAck, Payload().u8(0));
    EXPECT_EQ(config.m_characterFlag, 1);
    RunFrames(20);
    EXPECT_EQ(Screen()->GetCharacterDialog(), nullptr);
    ASSERT_NE(Screen()->GetTutorialDialog(), nullptr);
    ASSERT_NO_FATAL_FAILURE(UntilOpened(&CStateLobbySel::GetTutorialDialog));

    // Cancelled: the player stays, and may ask for the offer again.
    ui.HandleInput(InputEvent{13, 1, 0}); // Escape released
    RunFrames(20);
    EXPECT_EQ(Screen()->GetTutorialDialog(), nullptr);
    EXPECT_EQ(states->GetRequestedStateId(), 0);
    Receive(kNewerTeachAck, Payload().u8(2));
    EXPECT_EQ(config.m_tutorialProgress, 2);
    ASSERT_NE(Screen()->GetTutorialDialog(), nullptr);
    CTeachingDlg* offer = Screen()->GetTutorialDialog();
    Receive(kNewerTeachAck, Payload().u8(2));
    EXPECT_EQ(Screen()->GetTutorialDialog(), offer) << "one offer at a time";
}

TEST_F(StateLobbySelTest, AChosenTutorialFadesOverToTheTutorialScreen)
{
    config.m_tutorialProgress = 0;
    ASSERT_NO_FATAL_FAILURE(Open());
    EXPECT_EQ(Screen()->GetCharacterDialog(), nullptr);
    ASSERT_NE(Screen()->GetTutorialDialog(), nullptr);
    ASSERT_NO_FATAL_FAILURE(ReceiveList(0));
    ASSERT_NO_FATAL_FAILURE(UntilOpened(&CStateLobbySel::GetTutorialDialog));
    ASSERT_NO_FATAL_FAILURE(Press(ui.FindControl("Button0")));
    RunFrames(5);
    ASSERT_NO_FATAL_FAILURE(Press(ui.FindControl("next")));
    RunFrames(10);
    EXPECT_EQ(Screen() ? Screen()->GetTutorialDialog() : nullptr, nullptr);
    EXPECT_EQ(config.m_tutorialIndex, 0);
    for (int i = 0; i < 60 && states->GetCurrentStateId() == 2; ++i)
        RunFrames(1);
    EXPECT_EQ(states->GetCurrentStateId(), 7);
    tutorial_keys::Restore();
}

TEST_F(StateLobbySelTest, APlayerWhoPassedEveryTutorialIsOfferedNone)
{
    config.m_tutorialProgress = 4;
    ASSERT_NO_FATAL_FAILURE(Open());
    EXPECT_EQ(Screen()->GetCharacterDialog(), nullptr);
    EXPECT_EQ(Screen()->GetTutorialDialog(), nullptr);
}
