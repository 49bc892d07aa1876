// The match lobby on the sample installation's layout: its entry requests
// with the match's last, the item list after every mail check, the clock
// and the bonus, the way back that the server locks and the server's own
// return that goes whatever holds the screen, the entry answers that lead
// to the match room, and the rooms, invitations and pages it does without.
#include "State/StateMatchLobby.h"

#include "2DControl/CtlListCtrl.h"
#include "game/ScreenHelpers.h"
#include "tests/game/LobbyScreenFixture.h"

namespace {

constexpr std::uint16_t kChannelExitAck = 1010, kMatchInfoAck = 2501, kMatchNoticeAck = 2508,
                        kMatchRankAck = 2510, kInviteAck = 2058;

class StateMatchLobbyTest : public StateLobbyTest {
protected:
    void OpenMatch()
    {
        ASSERT_NO_FATAL_FAILURE(Open(10, 4));
        match = dynamic_cast<CStateMatchLobby*>(lobby);
        ASSERT_NE(match, nullptr);
    }
    void StepMatch(int frames = 1, std::uint32_t ms = 20)
    {
        // The game clock goes first in the client's frame.
        for (int i = 0; i < frames; ++i) {
            clock.Set(now += ms);
            frame.Tick();
            normal.Update();
            ui.Update();
            states->Update();
            ui.RenderFade();
        }
    }

    CNormalTimer normal;
    CStateMatchLobby* match = nullptr;
};

} // namespace

TEST_F(StateMatchLobbyTest, EntryAsksForTheMatchLastAndEveryMailCheckForTheItemList)
{
    ASSERT_NO_FATAL_FAILURE(OpenMatch());
    const std::vector<Bytes> expected = {
        {0x04, 0x00, 0xD0, 0x07},       // 2000 player record
        {0x04, 0x00, 0x19, 0x08},       // 2073 prize values
        {0x04, 0x00, 0xDA, 0x07},       // 2010 user list
        {0x04, 0x00, 0xD2, 0x07},       // 2002 room list
        {0x04, 0x00, 0xEF, 0x07},       // 2031 friends
        {0x05, 0x00, 0x70, 0x17, 0x00}, // 6000 list kind 0
        {0x04, 0x00, 0xCD, 0x09},       // 2509 the bonus
        {0x04, 0x00, 0xC4, 0x09},       // 2500 the match
    };
    ASSERT_EQ(net.sent.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(RecordingNet::Frame(net.sent[i]), expected[i]) << "request " << i;
        EXPECT_TRUE(net.replies[i]) << "request " << i;
    }
    ASSERT_TRUE(ui.IsMessageBoxShown());
    EXPECT_EQ(ui.GetMessageBoxText(), G("与服务器连接中……"));
    // No pages, no help; no rooms shown.
    EXPECT_FALSE(Visible("web1"));
    for (int i = 0; i < CStateLobby::kCells; ++i)
        EXPECT_FALSE(Visible("room" + std::to_string(i)));
    // The lists' cell pictures: in the middle of the row but for the black
    // list's, at the cell's left in every list.
    for (const char* name : {"AllUserList", "FriendList", "FamilyList", "BlackList"}) {
        const auto* list = screen_ui::Find<CCtlReportList>(name);
        ASSERT_NE(list, nullptr) << name;
        EXPECT_EQ(list->m_picAlignV, std::string(name) == "BlackList" ? 0u : CCtlReportList::kPicCentreY) << name;
        EXPECT_EQ(list->m_picAlignH, 0u) << name;
    }

    for (int check = 0; check < 2; ++check) {
        Receive(kMailCheckAck, Payload().i32(0).u8(0));
        EXPECT_EQ(LastFrame(), (Bytes{0x04, 0x00, 0x58, 0x1B})) << "check " << check;
    }
    FinishEntry();
    EXPECT_FALSE(ui.IsMessageBoxShown());

    // A room list is kept, never shown; an invitation is not offered.
    Receive(kRoomListAck, Payload().i32(0).u8(1));
    Receive(kInviteAck, Payload().str("Ann").i32(7).u8(0));
    StepMatch();
    EXPECT_FALSE(Visible("room0"));
    EXPECT_FALSE(ui.IsMessageBoxShown());
}

TEST_F(StateMatchLobbyTest, TheClockShowsTheMinutesAndSecondsToTheMatchAndTheBonusComes)
{
    ASSERT_NO_FATAL_FAILURE(OpenMatch());
    FinishEntry();
    const std::uint32_t start = normal.GetNow();
    Receive(kMatchInfoAck, Payload().u32(start + 3725000));
    StepMatch();
    EXPECT_EQ(Number("time_minute"), 62);
    EXPECT_EQ(Number("time_second"), 4);
    Receive(kMatchInfoAck, Payload().u32(normal.GetNow() + 75500));
    StepMatch();
    EXPECT_EQ(Number("time_minute"), 1);
    EXPECT_EQ(Number("time_second"), 15);
    EXPECT_TRUE(match->GetClock().IsRunning());

    EXPECT_EQ(Number("bonus"), 0);
    Receive(kMatchRankAck, Payload().i32(1234));
    EXPECT_EQ(Number("bonus"), 1234);
}

TEST_F(StateMatchLobbyTest, TheServerLocksTheWayBackAndItsOwnReturnLeavesWhateverIsOpen)
{
    ASSERT_NO_FATAL_FAILURE(OpenMatch());
    FinishEntry();
    Receive(kMatchNoticeAck, Payload());
    EXPECT_TRUE(match->IsReturnLocked());
    ASSERT_NO_FATAL_FAILURE(Press("returnlubbysel"));
    match->OnEscape();
    StepMatch(5);
    EXPECT_EQ(match->GetNextScreen(), -1);
    EXPECT_FALSE(ui.IsMessageBoxShown());

    // A box holds the screen; the server's return goes all the same.
    screen_ui::ShowBox(1, G("随便什么"));
    net.sent.clear();
    Receive(kChannelExitAck, Payload());
    EXPECT_FALSE(match->IsReturnLocked());
    EXPECT_EQ(match->GetNextScreen(), 2);
    StepUntilLeft();
    EXPECT_EQ(states->GetCurrentStateId(), 2);
    ASSERT_FALSE(net.sent.empty());
    EXPECT_EQ(SentIds().back(), kChannelExitReq);
}

TEST_F(StateMatchLobbyTest, TheReturnButtonLeavesForTheServersWhileTheWayIsOpen)
{
    ASSERT_NO_FATAL_FAILURE(OpenMatch());
    FinishEntry();
    ASSERT_NO_FATAL_FAILURE(Press("returnlubbysel"));
    EXPECT_EQ(match->GetNextScreen(), 2);
    EXPECT_EQ(ui.GetMessageBoxText(), G("退回服务器选择界面……"));
}

TEST_F(StateMatchLobbyTest, EntryAnswersLeadToTheMatchRoom)
{
    struct Case {
        const char* what;
        std::uint16_t id;
        Payload payload;
        std::int32_t next;
        const char* box; // a Close box's text, or none
    };
    const Case cases[] = {
        {"an entry", kIntoRoomAck, Payload().i32(0), 6, nullptr},
        {"a creation", kCreateRoomAck, Payload().i32(0), 6, nullptr},
        {"a full room", kIntoRoomAck, Payload().i32(1).i32(-2), -1, "该房间已满"},
        {"a failed creation", kCreateRoomAck, Payload().i32(1), -1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(OpenMatch());
        FinishEntry();
        Receive(c.id, c.payload);
        EXPECT_EQ(match->GetNextScreen(), c.next);
        if (c.box) {
            ASSERT_TRUE(ui.IsMessageBoxShown());
            EXPECT_EQ(ui.GetMessageBoxType(), 1);
            EXPECT_EQ(ui.GetMessageBoxText(), G(c.box));
            ui.PressMessageBoxButton(1);
        }
        if (c.next == 6) {
            StepUntilLeft();
            EXPECT_EQ(states->GetCurrentStateId(), 6);
        }
    }
}
