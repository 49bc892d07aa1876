// The community square inside the state manager, on the sample
// installation's layouts, with a network handler that keeps what is sent
// and a clock the test moves: the family building opens one family window,
// which hears the screen's messages from their payload's start and goes
// when it closes or the screen is left; Escape and the signpost lead back
// to the lobby behind a wait box and a fade.
#include "State/StateCommunity.h"

#include "2DControl/CtlBase.h"
#include "System/Timer.h"
#include "dialogs/FamilyDlg.h"
#include "game/PlayerMgr.h"
#include "game/StateId.h"
#include "tests/game/ScreenFixture.h"
#include "tests/game/TestScreen.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint16_t kFamilyCountAck = 7524;
constexpr std::uint32_t kEscapeKey = 1;

class StateCommunityTest : public ScreenFixture {
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        frame.Tick();
        SUserInfo me;
        me.nickname = "dancer";
        me.sex = 1;
        players.AddPlayer(me, true, true);
    }

    // The square come to from the lobby, loaded, past its first update.
    void Open()
    {
        net.sent.clear();
        net.replies.clear();
        Run(kStateCommunity, kStateLobby);
        square = dynamic_cast<CStateCommunity*>(states->GetCurrentState());
        ASSERT_NE(square, nullptr);
        Step();
    }
    void Step(int frames = 1, std::uint32_t ms = 20)
    {
        for (int i = 0; i < frames; ++i) {
            clock.Set(now += ms);
            frame.Tick();
            ui.Update();
            states->Update();
            ui.RenderFade();
        }
    }
    void StepUntilLeft()
    {
        for (int i = 0; i < 500 && states->GetCurrentStateId() == kStateCommunity; ++i)
            Step();
    }
    void Press(const std::string& name)
    {
        CCtlBase* control = ui.FindControl(name);
        ASSERT_NE(control, nullptr) << name;
        control->GetClickList().Fire3(1, control, 0);
    }
    // The family window opened and past its first tick, which built it and
    // asked for the totals.
    CFamilyDlg* OpenFamily()
    {
        Press("family");
        Step();
        return square->GetFamilyDialog();
    }
    // Frames until the open family window has gone; false when it stays.
    bool StepUntilFamilyGone()
    {
        for (int i = 0; i < 200 && square->GetFamilyDialog(); ++i)
            Step();
        return square->GetFamilyDialog() == nullptr;
    }
    Bytes Frame(std::size_t i) { return RecordingNet::Frame(net.sent.at(i)); }

    testing_support::FakeClock clock{1000};
    std::uint32_t now = 1000;
    CFrameTimer frame;
    CPlayerMgr players;
    CStateCommunity* square = nullptr;
    test_screen::Registration screens{{kStateLobby}};
};

} // namespace

TEST_F(StateCommunityTest, TheSquareShowsItsHotAreasOverAnOpenMainLayer)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    for (const char* name : {"family", "exit"}) {
        SCOPED_TRACE(name);
        CCtlBase* area = ui.FindControl(name);
        ASSERT_NE(area, nullptr);
        EXPECT_TRUE(area->IsVisible());
        EXPECT_FALSE(area->IsDisabled());
    }
    EXPECT_EQ(square->GetFamilyDialog(), nullptr);
    EXPECT_EQ(square->GetNextScreen(), -1);
    // The lobby's fade to black turns into the square's fade-in.
    Step(60);
    EXPECT_FALSE(ui.IsFading());
    EXPECT_FALSE(ui.IsMessageBoxShown());
}

TEST_F(StateCommunityTest, TheFamilyBuildingOpensOneFamilyWindowThatAsksForTheTotals)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    net.sent.clear();
    CFamilyDlg* dialog = OpenFamily();
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(net.sent.size(), 1u);
    // 7523 without a payload, a reply awaited.
    EXPECT_EQ(Frame(0), (Bytes{0x04, 0x00, 0x63, 0x1D}));
    EXPECT_TRUE(net.replies.back());

    // The building clicked again while the window is open leaves it alone.
    Press("family");
    Step();
    EXPECT_EQ(square->GetFamilyDialog(), dialog);
    EXPECT_EQ(ui.GetDialogs().size(), 1u);
    EXPECT_EQ(net.sent.size(), 1u);
}

TEST_F(StateCommunityTest, TheFamilyWindowReadsEachMessageFromThePayloadsStartWhateverWasReadBefore)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    // Bytes of the message already read when it reaches the screen's
    // handler: none, the family total, the whole payload. The state manager
    // rewinds what it hands over, so the screen is called here itself.
    for (const int readBefore : {0, 4, 8}) {
        SCOPED_TRACE(readBefore);
        CFamilyDlg* dialog = OpenFamily();
        ASSERT_NE(dialog, nullptr);
        net.sent.clear();
        net.replies.clear();
        // 7524: 25 families, 40 players.
        CMsg message = Payload().raw({25, 0, 0, 0, 40, 0, 0, 0}).Msg(kFamilyCountAck);
        const int start = message.ReadPosition();
        std::uint8_t skipped[8] = {};
        message.ReadData(skipped, readBefore);
        ASSERT_EQ(message.ReadPosition(), start + readBefore);
        square->OnMessage(message);
        EXPECT_EQ(dialog->GetFamilyTotal(), 25);
        // The totals' answer asks for the newest families: 7518, kind 2.
        ASSERT_EQ(net.sent.size(), 1u);
        EXPECT_EQ(Frame(0), (Bytes{0x05, 0x00, 0x5E, 0x1D, 0x02}));
        EXPECT_TRUE(net.replies.back());
        dialog->Close();
        ASSERT_TRUE(StepUntilFamilyGone());
    }
}

TEST_F(StateCommunityTest, AClosedFamilyWindowIsDeletedAndTheBuildingOpensAFreshOne)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    // Closed by its close button, then by Escape, which the window hears
    // before the square does.
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "Close");
        CFamilyDlg* dialog = OpenFamily();
        ASSERT_NE(dialog, nullptr);
        Step(30);
        if (escape)
            ui.OnScreenKeyUp(kEscapeKey, 0, nullptr);
        else
            ASSERT_NO_FATAL_FAILURE(Press("Close"));
        ASSERT_TRUE(StepUntilFamilyGone());
        EXPECT_TRUE(ui.GetDialogs().empty());
        EXPECT_EQ(square->GetNextScreen(), -1);
        EXPECT_EQ(states->GetCurrentStateId(), kStateCommunity);
    }
    net.sent.clear();
    ASSERT_NE(OpenFamily(), nullptr);
    ASSERT_EQ(net.sent.size(), 1u);
    EXPECT_EQ(net.sent[0].GetID(), 7523);
}

TEST_F(StateCommunityTest, TheSignpostAndEscapeFadeBackToTheLobbyBehindAWaitBox)
{
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "exit");
        ASSERT_NO_FATAL_FAILURE(Open());
        Step(60);
        if (escape)
            ui.OnScreenKeyUp(kEscapeKey, 0, nullptr);
        else
            ASSERT_NO_FATAL_FAILURE(Press("exit"));
        EXPECT_EQ(square->GetNextScreen(), kStateLobby);
        EXPECT_TRUE(ui.IsFading());
        ASSERT_TRUE(ui.IsMessageBoxShown());
        EXPECT_EQ(ui.GetMessageBoxType(), 0);
        EXPECT_EQ(ui.GetMessageBoxText(), "");
        // Nothing opens on the way out.
        ASSERT_NO_FATAL_FAILURE(Press("family"));
        EXPECT_EQ(square->GetFamilyDialog(), nullptr);
        // The change waits for the second's fade to black.
        Step(40);
        EXPECT_EQ(states->GetCurrentStateId(), kStateCommunity);
        StepUntilLeft();
        EXPECT_EQ(states->GetCurrentStateId(), kStateLobby);
        EXPECT_TRUE(net.sent.empty());
    }
}

TEST_F(StateCommunityTest, LeavingTheSquareDeletesAnOpenFamilyWindow)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NE(OpenFamily(), nullptr);
    ASSERT_EQ(ui.GetDialogs().size(), 1u);
    // Another screen asked for while the window is open (a lost connection's
    // way to the login goes so).
    states->ChangeState(kStateLobby);
    for (int i = 0; i < 20 && states->GetCurrentStateId() == kStateCommunity; ++i)
        Step();
    Step(3);
    EXPECT_EQ(states->GetCurrentStateId(), kStateLobby);
    EXPECT_TRUE(ui.GetDialogs().empty());
}
