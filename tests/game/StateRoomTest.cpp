// The dance room inside the state manager, with the sample installation's
// layout and a network handler that keeps what is sent: the way back when
// the room is gone, what it asks for on entry, the seats, marks and
// buttons for the host, a dancer and an onlooker, every request the
// buttons and portraits send, the host's start checks and the start
// answers, the leave, the room chat and the broadcasts of players coming
// and going.
#include "tests/game/RoomScreenFixture.h"

#include "2DControl/ChatBubbleLabel.h"
#include "System/TextureMgrD3D.h"
#include "dialogs/ItemDlg.h"

#include <functional>

namespace {

constexpr std::uint16_t kRoomLeaveAck = 3006, kRoomLeaveBC = 3007, kIntoRoomBC = 3004, kRoomChatAck = 3012,
                        kSceneChangeBC = 4003, kTeamChangeBC = 4005, kGameStartAck = 4011,
                        kGameStartTeamAck = 4013, kSeatsReset = 3010;

} // namespace

TEST_F(StateRoomTest, ARoomNoLongerHeldLeadsStraightBackToTheLobbyWithNothingBuilt)
{
    // No room, then a local seat whose occupant was removed.
    for (int form = 0; form < 2; ++form) {
        if (form == 0) {
            room.roomNumber = -1;
        } else {
            room.roomNumber = 12;
            Seat(2, "Dancer", true);
            room.seatStates[2] = CRoomState::kSeatRemoved;
        }
        net.sent.clear();
        Run(5, 3);
        screen = dynamic_cast<CStateRoom*>(states->GetCurrentState());
        ASSERT_NE(screen, nullptr);
        EXPECT_FALSE(screen->IsBuilt());
        EXPECT_EQ(ui.FindControl("leaveroom"), nullptr);
        EXPECT_EQ(screen->GetNextScreen(), 3);
        EXPECT_TRUE(net.sent.empty());
        StepUntilLeft();
        EXPECT_EQ(states->GetCurrentStateId(), 3) << form;
    }
}

TEST_F(StateRoomTest, EntryShowsTheRoomAndAsksForATipAndTellsTheServerItIsIn)
{
    Seat(0, "Host", true);
    room.serverIndex = 1;
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_TRUE(screen->IsBuilt());
    const std::vector<Bytes> expected = {{0x04, 0x00, 0x00, 0x08}, {0x04, 0x00, 0xC7, 0x0F}};
    EXPECT_EQ(SentSince(0), expected);
    EXPECT_TRUE(net.replies[0]);
    EXPECT_TRUE(net.replies[1]);
    EXPECT_EQ(Label("roomid"), "12");
    EXPECT_EQ(Label("roomname"), "Stage");
    EXPECT_EQ(Label("channelnum"), "Channel 1");
    EXPECT_TRUE(Ticked("teamFreedom"));
    EXPECT_FALSE(Visible("wintime"));

    // A tip is a yellow line without sender.
    Receive(2049, Payload().str("Hello"));
    ASSERT_FALSE(ChatLines().empty());
    EXPECT_EQ(ChatLines().back(), G("小贴士:") + "Hello");
}

TEST_F(StateRoomTest, SeatsMarksAndButtonsFollowWhoIsHostDancerOrOnlooker)
{
    struct Case {
        const char* what;
        int localSeat;
        bool host;
    } cases[] = {{"host", 0, true}, {"dancer", 1, false}, {"onlooker", 7, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        room.seats.fill(nullptr);
        room.seatStates.fill(CRoomState::kSeatOpen);
        room.hostSeat = 0;
        Seat(0, "Host", c.localSeat == 0);
        Seat(1, "Second", c.localSeat == 1);
        if (c.localSeat == 7)
            Seat(7, "Watcher", true);
        // A record of another room shows no marks.
        SUserInfo* stale = Seat(2, "Stale");
        stale->roomNumber = 99;
        stale->readyState = 1;
        room.seatStates[3] = CRoomState::kSeatClosed;
        ASSERT_NO_FATAL_FAILURE(Open());

        EXPECT_EQ(Visible("start"), c.host);
        EXPECT_EQ(Visible("ready"), !c.host);
        EXPECT_EQ(Visible("look"), c.localSeat < 6);
        EXPECT_EQ(Visible("play"), c.localSeat >= 6);
        EXPECT_EQ(Enabled("songselect"), c.host);
        EXPECT_EQ(Enabled("changeroomname"), c.host);
        EXPECT_EQ(Enabled("teamA"), c.localSeat < 6);
        EXPECT_TRUE(Visible("master0"));
        EXPECT_FALSE(Visible("master1"));
        EXPECT_EQ(Visible("lightha1"), c.localSeat == 1);
        EXPECT_EQ(Visible("lightla1"), c.localSeat != 1);
        for (const char* mark : {"charready2", "master2", "lightha2", "lightla2"})
            EXPECT_FALSE(Visible(mark)) << mark;
        EXPECT_TRUE(Visible("close3"));
        EXPECT_FALSE(Visible("close1"));
        EXPECT_EQ(Label("AvatarName1"), "Second");
        EXPECT_EQ(Label("AvatarName4"), "");
    }
}

TEST_F(StateRoomTest, AnOnlookersPlayButtonIsOffWhileSixDancersArePresent)
{
    for (int seat = 0; seat < 6; ++seat)
        Seat(seat, "D" + std::to_string(seat));
    Seat(9, "Watcher", true);
    ASSERT_NO_FATAL_FAILURE(Open());
    EXPECT_TRUE(Visible("play"));
    EXPECT_FALSE(Enabled("play"));
    EXPECT_FALSE(Enabled("ready"));
}

TEST_F(StateRoomTest, ButtonsAndPortraitsSendTheirRequestsByteForByte)
{
    Seat(0, "Host", true);
    Seat(1, "Second");
    room.musicId = 0x0203;
    room.difficulty = 2;
    room.speedIndex = 8;
    room.hostSetsSpeed = 1;
    ASSERT_NO_FATAL_FAILURE(Open());
    std::size_t from = net.sent.size();

    ASSERT_NO_FATAL_FAILURE(Press("teamB"));
    ASSERT_NO_FATAL_FAILURE(Press("ready"));
    ASSERT_NO_FATAL_FAILURE(Press("look"));
    ASSERT_NO_FATAL_FAILURE(Press("songnext"));
    CCtlBase* portrait = ui.FindControl("AvatarCtl2");
    ASSERT_NE(portrait, nullptr);
    dynamic_cast<CCtlInput*>(portrait)->GetDoubleClickList().Fire2(portrait, 0);
    screen->OnActorDoubleClick(12);
    const std::vector<Bytes> expected = {
        {0x08, 0x00, 0xA4, 0x0F, 0x02, 0x00, 0x00, 0x00},             // 4004 team B
        {0x04, 0x00, 0xA8, 0x0F},                                     // 4008 ready
        {0x04, 0x00, 0xCD, 0x0B},                                     // 3021 become an onlooker
        {0x0A, 0x00, 0xA0, 0x0F, 0x03, 0x02, 0x00, 0x01, 0x02, 0x00}, // 4000 song, difficulty, speed 0
        {0x05, 0x00, 0xC0, 0x0B, 0x01},                               // 3008 portrait: u8 seat
        {0x08, 0x00, 0xC0, 0x0B, 0x0C, 0x00, 0x00, 0x00},             // 3008 actor: u32 position
    };
    EXPECT_EQ(SentSince(from), expected);
    EXPECT_FALSE(net.replies[from + 2]);
    EXPECT_TRUE(net.replies[from + 4]);
    EXPECT_TRUE(Ticked("teamB"));
    EXPECT_FALSE(Ticked("teamFreedom"));
    EXPECT_EQ(room.speedIndex, 0);

    // The hit effect is the player's own: nothing is sent, and back from 0
    // comes 8.
    from = net.sent.size();
    room.noteSkin = 1;
    ASSERT_NO_FATAL_FAILURE(Press("eftpre"));
    ASSERT_NO_FATAL_FAILURE(Press("eftpre"));
    EXPECT_EQ(room.noteSkin, 8u);
    EXPECT_TRUE(Visible("hiteft9"));
    EXPECT_FALSE(Visible("hiteft1"));
    EXPECT_EQ(net.sent.size(), from);
}

// The portraits' mouse areas of the layout as the mouse reaches them: a
// double click on a seat, occupied or empty, in either column asks for it,
// and the right button on an occupant asks for his profile.
TEST_F(StateRoomTest, ThePortraitsTakeTheMousesDoubleClickAndRightButton)
{
    Seat(0, "Host", true);
    Seat(1, "Second");
    ASSERT_NO_FATAL_FAILURE(Open());
    const auto mouse = [&](std::uint32_t type, int x, int y) {
        ui.HandleInput(InputEvent{type, 0, std::uint32_t(x) | std::uint32_t(y) << 16});
        Step();
    };
    constexpr std::uint32_t kRightPress = 2, kMove = 7, kDoubleClick = 8;
    // The centres of the portraits of seats 1, 2 and 4.
    const struct {
        int seat, x, y;
    } portraits[] = {{1, 63, 214}, {2, 63, 328}, {4, 735, 214}};
    for (const auto& p : portraits) {
        SCOPED_TRACE(p.seat);
        const std::size_t from = net.sent.size();
        mouse(kMove, p.x, p.y);
        mouse(kDoubleClick, p.x, p.y);
        const std::vector<Bytes> expected = {{0x05, 0x00, 0xC0, 0x0B, std::uint8_t(p.seat)}};
        EXPECT_EQ(SentSince(from), expected);
    }
    EXPECT_FALSE(ui.IsMessageBoxShown());
    // The right button on an empty seat opens nothing (on an occupant it
    // opens his profile, whose figure needs the device this test goes
    // without: the profile is tried in the dialogs' tests).
    mouse(kMove, 63, 328);
    mouse(kRightPress, 63, 328);
    EXPECT_EQ(screen->GetDialog(CStateRoom::kProfileDlg), nullptr);
    EXPECT_FALSE(ui.IsMessageBoxShown());
}

TEST_F(StateRoomTest, TheToolsButtonOpensTheItemBagWhichTheRoomsMessagesReach)
{
    Seat(0, "Host", true);
    ASSERT_NO_FATAL_FAILURE(Open());
    const std::size_t from = net.sent.size();
    ASSERT_NO_FATAL_FAILURE(Press("tools"));
    auto* bag = dynamic_cast<CItemDlg*>(screen->GetDialog(CStateRoom::kItemDlg));
    ASSERT_NE(bag, nullptr);
    Step(40);
    // The friends, for its cards, and the item list.
    EXPECT_EQ(SentSince(from), (std::vector<Bytes>{{0x04, 0x00, 0xEF, 0x07}, {0x04, 0x00, 0x58, 0x1B}}));
    // The bag's answer to a purchase of space it asked for and could
    // not make.
    ASSERT_NO_FATAL_FAILURE(Press("BuyItemSlot"));
    Step();
    ui.PressMessageBoxButton(1);
    Step();
    Receive(7009, Payload().i32(400).i32(1));
    EXPECT_EQ(ui.GetMessageBoxText(), G("G币不足或空间已达到最大数量，购买空间失败"));
    ui.PressMessageBoxButton(1);
    Step(20);
    // Escape closes it before it would leave the room.
    screen->OnEscape();
    for (int i = 0; i < 100 && screen->GetDialog(CStateRoom::kItemDlg); ++i)
        Step();
    EXPECT_EQ(screen->GetDialog(CStateRoom::kItemDlg), nullptr);
    EXPECT_EQ(states->GetCurrentStateId(), 5);
}

TEST_F(StateRoomTest, ASpeedIsTheHostsToShareOrEachPlayersOwn)
{
    Seat(0, "Host");
    Seat(1, "Dancer", true);
    room.hostSeat = 0;
    room.speedIndex = 0;
    room.hostSetsSpeed = 1;
    ASSERT_NO_FATAL_FAILURE(Open());
    const std::size_t from = net.sent.size();
    // Shared: a dancer who is not the host changes nothing.
    screen->OnButton(1, ui.FindControl("songnext"), 0);
    EXPECT_EQ(room.speedIndex, 0);
    EXPECT_EQ(Label("songspeed"), "1.0");
    // Personal: only the local display and the room state change.
    room.hostSetsSpeed = 0;
    ASSERT_NO_FATAL_FAILURE(Press("songpre"));
    EXPECT_EQ(room.speedIndex, 8);
    EXPECT_EQ(Label("songspeed"), "8.0");
    EXPECT_EQ(room.speedSetLocally, 1);
    EXPECT_EQ(net.sent.size(), from);
}

TEST_F(StateRoomTest, TheFreeTeamModeOfEachLineUp)
{
    struct Case {
        int none, a, b, c;
        bool showTime;
        int mode;
    } cases[] = {
        {2, 2, 2, 0, false, 1}, {0, 3, 3, 0, false, 2}, {0, 3, 2, 0, false, -1}, {0, 2, 2, 2, false, 3},
        {0, 0, 3, 3, false, 2}, {3, 0, 0, 0, false, 0}, {0, 0, 0, 0, false, -1}, {5, 1, 0, 0, true, -1},
        {6, 0, 0, 0, true, 0},  {1, 1, 0, 0, false, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CStateRoom::FreeTeamMode(c.none, c.a, c.b, c.c, c.showTime), c.mode)
            << c.none << c.a << c.b << c.c << c.showTime;
}

TEST_F(StateRoomTest, TheHostsStartChecksRefuseWithTheirTextAndSendNothing)
{
    struct Case {
        const char* what;
        std::uint8_t mode;
        std::uint8_t showTime;
        std::vector<std::pair<std::uint8_t, std::uint8_t>> dancers; // team, sex
        const char* text;
    } cases[] = {
        {"teams of 3 and 2", 0, 0, {{1, 1}, {1, 1}, {1, 1}, {2, 1}, {2, 1}}, "VS模式无法开局,请检查组队是否正确！"},
        {"a team in ShowTime", 0, 1, {{0, 1}, {1, 1}}, "ShowTime模式不能组队游戏，请检查组队情况"},
        {"five for a match", 1, 0, {{1, 1}, {1, 1}, {1, 0}, {2, 0}, {2, 0}}, "2v2或者3v3,请检查参加人数!"},
        {"a couple of two men", 2, 0, {{1, 1}, {1, 0}, {2, 1}, {2, 1}}, "情侣模式组队不正确!"},
        {"an odd couple", 2, 0, {{1, 1}, {1, 0}, {2, 1}}, "情侣模式组队不正确!"},
        {"mode 3", 3, 0, {{0, 1}}, "这个模式还不能开始游戏"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        room.seats.fill(nullptr);
        room.seatStates.fill(CRoomState::kSeatOpen);
        room.hostSeat = 0;
        room.roomMode = c.mode;
        room.modeRule = c.showTime;
        for (std::size_t i = 0; i < c.dancers.size(); ++i)
            Seat(int(i), "D" + std::to_string(i), i == 0, c.dancers[i].first, c.dancers[i].second);
        ASSERT_NO_FATAL_FAILURE(Open());
        const std::size_t from = net.sent.size();
        ASSERT_NO_FATAL_FAILURE(Press("start"));
        EXPECT_EQ(net.sent.size(), from);
        EXPECT_EQ(ui.GetMessageBoxType(), 1);
        EXPECT_EQ(ui.GetMessageBoxText(), G(c.text));
        EXPECT_EQ(states->GetCurrentStateId(), 5);
    }
}

TEST_F(StateRoomTest, AFreeStartIsAskedForAndItsAnswerKeepsTheDevicesHeaderAndGoesToTheSong)
{
    SUserInfo* me = Seat(0, "Host", true, 1);
    me->inputKind = 1;
    Seat(1, "B", false, 1);
    Seat(2, "C", false, 2);
    Seat(3, "D", false, 2);
    ASSERT_NO_FATAL_FAILURE(Open());
    const std::size_t from = net.sent.size();
    ASSERT_NO_FATAL_FAILURE(Press("start"));
    ASSERT_EQ(net.sent.size(), from + 1);
    EXPECT_EQ(LastFrame(), (Bytes{0x04, 0x00, 0xAA, 0x0F}));

    // Refusals tell why and keep the room.
    const char* reasons[] = {"无法开局,有人尚未准备!", "无法开局,请检查组队情况!",
                             "无法开局,组队模式下必须使用相同的游戏设备!"};
    for (int status = 1; status <= 3; ++status) {
        Receive(kGameStartAck, Payload().i32(status));
        EXPECT_EQ(ui.GetMessageBoxText(), G(reasons[status - 1]));
        EXPECT_EQ(screen->GetNextScreen(), -1);
    }

    Payload accepted;
    accepted.i32(0);
    for (int header = 0; header < 2; ++header)
        for (std::size_t i = 0; i < CRoomState::kChartHeaderSize; ++i)
            accepted.u8(std::uint32_t(header == 0 ? 0x11 : 0x22));
    Receive(kGameStartAck, accepted);
    ASSERT_TRUE(room.chartHeader.has_value());
    EXPECT_EQ((*room.chartHeader)[0], 0x22);
    EXPECT_EQ((*room.chartHeader)[83], 0x22);
    EXPECT_EQ(room.startValue, 1u);
    EXPECT_EQ(screen->GetNextScreen(), 8);
    EXPECT_EQ(ui.GetMessageBoxText(), G("游戏开始……"));
    EXPECT_EQ(room.dancerNames[2], "C");
    EXPECT_EQ(room.dancerTeams[3], 2);
    StepUntilLeft();
    EXPECT_EQ(states->GetCurrentStateId(), 8);
}

TEST_F(StateRoomTest, TheSpeechBubblesPicturesGoWithTheRoomWhereverItLeadsAndComeBackWithIt)
{
    // The bubbles' folder stayed loaded after the room: through the song
    // its 138 pictures held 17 MB, and each visit to the room counted them
    // once more.
    const auto toLobby = [this] { Receive(kSeatsReset, Payload()); };
    const auto toSong = [this] {
        Press("start");
        Payload accepted;
        accepted.i32(0);
        for (std::size_t i = 0; i < 2 * CRoomState::kChartHeaderSize; ++i)
            accepted.u8(0x11);
        Receive(kGameStartAck, accepted);
    };
    const struct {
        const char* exit;
        std::function<void()> leave;
        std::int32_t next;
    } exits[] = {{"lobby", toLobby, 3}, {"song", toSong, 8}};
    CTextureMgrD3D textures(nullptr);
    for (const auto& exit : exits)
        for (int visit = 0; visit < 2; ++visit) {
            SCOPED_TRACE(std::string(exit.exit) + " visit " + std::to_string(visit));
            room.roomNumber = 12;
            Seat(0, "Host", true, 1);
            ASSERT_NO_FATAL_FAILURE(Open());
            const TextureHandle bubble = pictures.GetPic(CChatBubbleLabel::kPicFolder + std::string("N1.an"));
            ASSERT_NE(bubble, 0u);
            ASSERT_NE(screen->GetScene(), nullptr);
            ASSERT_NE(screen->GetScene()->GetBubble(0, true), nullptr);
            exit.leave();
            EXPECT_EQ(screen->GetNextScreen(), exit.next);
            StepUntilLeft();
            ASSERT_EQ(states->GetCurrentStateId(), exit.next);
            EXPECT_EQ(pictures.GetPic(CChatBubbleLabel::kPicFolder + std::string("N1.an")), 0u);
            EXPECT_FALSE(textures.IsValid(bubble));
        }
}

TEST_F(StateRoomTest, AMatchStartOfTooManyHeadersOrCutShortStaysInTheRoom)
{
    Seat(0, "Host", true, 1);
    Seat(1, "B", false, 2);
    ASSERT_NO_FATAL_FAILURE(Open());
    Payload six;
    six.i32(0).i32(6);
    for (std::size_t i = 0; i < 6 * CRoomState::kChartHeaderSize; ++i)
        six.u8(0);
    Receive(kGameStartTeamAck, six);
    EXPECT_EQ(screen->GetNextScreen(), -1);
    EXPECT_TRUE(ui.IsMessageBoxShown());
    Receive(kGameStartTeamAck, Payload().i32(0).i32(1).u8(0));
    EXPECT_EQ(screen->GetNextScreen(), -1);
    EXPECT_EQ(room.seats[0]->nickname, "Host");
}

TEST_F(StateRoomTest, AMatchStartRemapsTheDancersAndKeepsItsSongs)
{
    Seat(0, "Host", true, 1, 1);
    Seat(1, "Girl", false, 2, 0);
    Seat(2, "Man", false, 1, 1);
    Seat(3, "Lady", false, 2, 0);
    room.hostSeat = 0;
    ASSERT_NO_FATAL_FAILURE(Open());
    Payload answer;
    answer.i32(0).i32(3);
    for (int h = 0; h < 3; ++h)
        for (std::size_t i = 0; i < CRoomState::kChartHeaderSize; ++i)
            answer.u8(std::uint32_t(0x30 + h));
    answer.u32(0x01000007).u32(0x01000008).u32(0x01000009).u32(0xFFFFFFFF).u32(0xFFFFFFFF);
    answer.u8(2).u8(0).u8(3).u8(1).u8(0xFF).u8(0xFF).u8(1);
    Receive(kGameStartTeamAck, answer);
    EXPECT_EQ(screen->GetNextScreen(), 8);
    ASSERT_NE(room.seats[0], nullptr);
    EXPECT_EQ(room.seats[0]->nickname, "Man");
    EXPECT_EQ(room.seats[1]->nickname, "Host");
    EXPECT_EQ(room.seats[2]->nickname, "Lady");
    EXPECT_EQ(room.seats[3]->nickname, "Girl");
    EXPECT_EQ(room.seats[4], nullptr);
    EXPECT_EQ(room.localSeat, 1);
    EXPECT_EQ(room.hostSeat, 1);
    EXPECT_EQ(room.pkSongs[0], 7u);
    EXPECT_EQ(room.pkSongs[2], 9u);
    EXPECT_EQ(room.difficulty, 1);
    ASSERT_TRUE(room.chartHeader.has_value());
    EXPECT_EQ((*room.chartHeader)[0], 0x30);
    EXPECT_EQ(room.dancerNames[0], "Man");
    EXPECT_EQ(room.teamStartByte, 1);
}

TEST_F(StateRoomTest, ServerValuesOutsideTheTablesShowNothingAndCarryOn)
{
    Seat(0, "Host", true);
    ASSERT_NO_FATAL_FAILURE(Open());
    Receive(kSceneChangeBC, Payload().u32(19).u8(0));
    for (int i = 0; i < 19; ++i)
        EXPECT_FALSE(Visible("scene" + std::to_string(i))) << i;
    EXPECT_FALSE(Visible("randomscene"));
    Receive(kSceneChangeBC, Payload().u32(4).u8(0));
    EXPECT_TRUE(Visible("scene4"));
    // The local dancer's team shows pressed and his tag takes its colour;
    // a team the tables lack presses none and colours the tag as no team.
    const CRoomScene::SNameTag& tag = screen->GetScene()->GetTag(0);
    ASSERT_NE(tag.name, nullptr);
    Receive(kTeamChangeBC, Payload().u8(0).u8(2));
    EXPECT_TRUE(Ticked("teamB"));
    EXPECT_EQ(tag.name->GetTextColour(), TeamColors[2]);
    Receive(kTeamChangeBC, Payload().u8(0).u8(7));
    for (const char* team : {"teamA", "teamB", "teamC", "teamFreedom"})
        EXPECT_FALSE(Ticked(team)) << team;
    EXPECT_EQ(tag.name->GetTextColour(), TeamColors[0]);
    Step();
    EXPECT_EQ(states->GetCurrentStateId(), 5);
}

TEST_F(StateRoomTest, AReadyDancerStaysAndTheLeaveIsAskedForAndAnswered)
{
    Seat(0, "Host");
    SUserInfo* me = Seat(1, "Dancer", true);
    room.hostSeat = 0;
    me->readyState = 1;
    ASSERT_NO_FATAL_FAILURE(Open());
    const std::size_t from = net.sent.size();
    screen->OnEscape();
    ASSERT_NO_FATAL_FAILURE(Press("leaveroom"));
    EXPECT_EQ(net.sent.size(), from);

    me->readyState = 0;
    screen->OnEscape();
    ASSERT_EQ(net.sent.size(), from + 1);
    EXPECT_EQ(LastFrame(), (Bytes{0x04, 0x00, 0xBD, 0x0B}));
    EXPECT_EQ(ui.GetMessageBoxText(), G("退回大厅……"));
    // Refused: the box goes and the player stays.
    Receive(kRoomLeaveAck, Payload().i32(1));
    EXPECT_FALSE(ui.IsMessageBoxShown());
    EXPECT_EQ(screen->GetNextScreen(), -1);

    screen->OnEscape();
    room.leaveValue = 5;
    Receive(kRoomLeaveAck, Payload().i32(0));
    EXPECT_EQ(room.leaveValue, 0);
    EXPECT_EQ(screen->GetNextScreen(), 3);
    StepUntilLeft();
    EXPECT_EQ(states->GetCurrentStateId(), 3);
}

TEST_F(StateRoomTest, TheRoomReleasedByTheServerLeadsBackToTheLobby)
{
    Seat(0, "Host", true);
    ASSERT_NO_FATAL_FAILURE(Open());
    Receive(kSeatsReset, Payload());
    EXPECT_EQ(screen->GetNextScreen(), 3);
    StepUntilLeft();
    EXPECT_EQ(states->GetCurrentStateId(), 3);
}

TEST_F(StateRoomTest, PlayersComingGoingAndChattingAreToldInTheOnePane)
{
    Seat(0, "Host", true);
    Seat(1, "Friend");
    SUserInfo* rude = Seat(2, "Rude");
    rude->isBlacklisted = 1;
    ASSERT_NO_FATAL_FAILURE(Open());

    Seat(8, "Watcher");
    Receive(kIntoRoomBC, Payload().u8(0).u8(8));
    ASSERT_FALSE(ChatLines().empty());
    EXPECT_EQ(ChatLines().back(), "Watcher" + G(" 进入房间旁观"));

    Receive(kRoomChatAck, Payload().str("Friend").str("hi all"));
    EXPECT_EQ(ChatLines().back(), "Friend:hi all");
    const std::size_t lines = ChatLines().size();
    Receive(kRoomChatAck, Payload().str("Rude").str("go away"));
    EXPECT_EQ(ChatLines().size(), lines);

    // The room state empties the seat before the screen hears of it.
    room.seats[1] = nullptr;
    room.seatStates[1] = CRoomState::kSeatOpen;
    Receive(kRoomLeaveBC, Payload().u8(1).u8(0).u8(0));
    EXPECT_EQ(ChatLines().back(), "Friend" + G(" 离开房间"));
    EXPECT_EQ(Label("AvatarName1"), "");
}

// A dancer who looks on and then dances again, the local one or another:
// his figure stands where the server last knew him, not at the middle of
// the stage, and an onlooker's stands at his seat's spot.
TEST_F(StateRoomTest, ADancerWhoLooksOnAndDancesAgainStandsWhereHeLastStood)
{
    constexpr std::uint16_t kChangeSeatBC = 3022;
    for (const bool local : {false, true}) {
        SCOPED_TRACE(local ? "the local dancer" : "another dancer");
        room.seats.fill(nullptr);
        room.seatStates.fill(CRoomState::kSeatOpen);
        room.hostSeat = 0;
        Seat(0, "Host", !local);
        Seat(1, "Mover", local);
        ASSERT_NO_FATAL_FAILURE(Open());
        // Facing right and standing at x 40, z -20: 40.0f is 0x42200000 and
        // -20.0f 0xC1A00000.
        const auto moved = [](int from, int to) {
            return Payload().u8(from).u8(to).u8(0).u8(0).u8(3).u8(1).u32(0x42200000).u32(0).u32(0xC1A00000);
        };
        Receive(kChangeSeatBC, moved(1, 6));
        Step();
        const CRoomActor* onlooker = screen->GetScene()->GetActor(6);
        ASSERT_NE(onlooker, nullptr);
        EXPECT_EQ(screen->GetScene()->GetActor(1), nullptr);
        EXPECT_FLOAT_EQ(onlooker->position.x, -132);
        EXPECT_FLOAT_EQ(onlooker->position.z, 31);

        Receive(kChangeSeatBC, moved(6, 1));
        Step();
        const CRoomActor* dancer = screen->GetScene()->GetActor(1);
        ASSERT_NE(dancer, nullptr);
        EXPECT_EQ(screen->GetScene()->GetActor(6), nullptr);
        EXPECT_EQ(dancer == screen->GetScene()->GetLocalActor(), local);
        EXPECT_FLOAT_EQ(dancer->position.x, 40);
        EXPECT_FLOAT_EQ(dancer->position.y, 0);
        EXPECT_FLOAT_EQ(dancer->position.z, -20);
        EXPECT_EQ(dancer->walking, 0);
        EXPECT_EQ(Label("AvatarName1"), "Mover");
    }
}

TEST_F(StateRoomTest, TheSongIsNamedByItsTitleAndARenameShowsTheNewName)
{
    // The title stands at byte 564 of the record and may run on past 588,
    // where the song choice's caption begins; the room shows the title.
    CSongMgr songs;
    SongEntry plain, longer;
    const std::string title = "Blue Lagoon";
    std::copy(title.begin(), title.end(), plain.values3.begin() + 56);
    const std::string caption = "A caption the room does not show";
    std::copy(caption.begin(), caption.end(), plain.caption.begin());
    plain.level = {4, 7, 9};
    std::fill(longer.values3.begin() + 56, longer.values3.end(), std::uint8_t('x'));
    const std::string tail = "Tail";
    std::copy(tail.begin(), tail.end(), longer.caption.begin());
    longer.level = {1, 2, 3};
    songs.keyboardSongs = {SongEntry{}, plain, longer};
    room.keyboardMode = 1;
    room.musicId = 1;
    room.difficulty = 2;
    Seat(0, "Host", true);
    ASSERT_NO_FATAL_FAILURE(Open());
    EXPECT_EQ(Label("songname"), title);
    EXPECT_EQ(Label("songid"), "9");
    Receive(4001, Payload().u32(0x01000002).u8(0).u8(0).u8(255));
    EXPECT_EQ(Label("songname"), std::string(24, 'x') + tail);
    EXPECT_EQ(Label("songid"), "1");

    // The host's new name, as the server tells it to the room.
    Receive(3001, Payload().str("Disco"));
    EXPECT_EQ(Label("roomname"), "Disco");
}
