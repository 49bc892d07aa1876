// The match room on the room's layout of the sample installation: what it
// asks for on entry, byte for byte, the clock to the match and its sounds,
// the controls no player can use and Escape, the speed buttons of the
// host, a dancer and an onlooker, the designated song, the start answers,
// every way back to the match lobby, the onlookers' spots and the seats'
// presence marks.
#include "State/StateMatchRoom.h"

#include "2DControl/CtlNumLabel.h"
#include "2DControl/EftTimed.h"
#include "game/ScreenHelpers.h"
#include "platform/PathResolver.h"
#include "sound/SoundMgr.h"
#include "sound/SysMusic.h"
#include "tests/game/RoomScreenFixture.h"

#include <filesystem>

namespace {

constexpr std::uint16_t kIntoRoomBC = 3004, kRoomLeaveAck = 3006, kRoomLeaveBC = 3007, kSeatsReset = 3010,
                        kReturnRoomAck = 3014, kChangeSeatBC = 3022, kMusicChangeBC = 4001,
                        kModeChangeBC = 4007, kReadyBC = 4009, kGameStartAck = 4011, kMatchInfoAck = 2501,
                        kGameStartMatchAck = 4041;

// The buttons no player of a match room can use, and those never shown.
const std::vector<std::string> kLockedButtons = {"leaveroom", "tools", "songselect", "invite", "changeroomname",
                                                 "teamA",     "teamB", "teamC",      "teamFreedom"};
const std::vector<std::string> kHiddenButtons = {"start", "ready", "look", "play"};

class StateMatchRoomTest : public StateRoomTest {
protected:
    void SetUp() override
    {
        StateRoomTest::SetUp();
        normal.emplace();
        room.serverIndex = 5;
        room.channelIndex = 2;
    }
    // The match room come to from the match lobby.
    void OpenMatch()
    {
        ASSERT_NO_FATAL_FAILURE(Open(6, 4));
        match = dynamic_cast<CStateMatchRoom*>(screen);
        ASSERT_NE(match, nullptr);
    }
    std::int32_t Number(const std::string& name)
    {
        auto* label = dynamic_cast<CCtlNumLabel*>(ui.FindControl(name));
        EXPECT_NE(label, nullptr) << name;
        return label ? label->GetShown() : -1;
    }
    bool MainLayerEnabled() { return !ui.GetLayer(CQelUIMgr::kMainLayer)->IsDisabled(); }
    void EmptySeats()
    {
        room.seats.fill(nullptr);
        room.seatStates.fill(CRoomState::kSeatOpen);
        room.hostSeat = 0;
    }

    CStateMatchRoom* match = nullptr;
};

} // namespace

TEST_F(StateMatchRoomTest, EntryAsksForTheTipTheEndOfEntryAndTheMatchAndNamesNoSong)
{
    // The host of a room with a random scene and a random song class: the
    // server runs the match room, so neither is drawn.
    Seat(0, "Host", true);
    room.sceneOption = 1;
    room.sceneId = 4;
    room.difficultyClass = 0;
    room.speedIndex = 1;
    ASSERT_NO_FATAL_FAILURE(OpenMatch());
    const std::vector<Bytes> expected = {
        {0x04, 0x00, 0x00, 0x08}, // 2048 tip
        {0x04, 0x00, 0xC7, 0x0F}, // 4039 room built
        {0x04, 0x00, 0xC4, 0x09}, // 2500 the match
    };
    EXPECT_EQ(SentSince(0), expected);
    ASSERT_EQ(net.replies.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_TRUE(net.replies[i]) << i;

    EXPECT_EQ(Label("servername"), G("冠军之环"));
    EXPECT_EQ(Label("channelnum"), "3");
    EXPECT_EQ(Label("roomid"), "12");
    EXPECT_EQ(Label("songname"), G(" 赛事指定歌曲 "));
    EXPECT_EQ(Label("songid"), " ");
    EXPECT_EQ(Label("songspeed"), "1.5");
    EXPECT_FALSE(Visible("songlevel"));
    for (int mode = 1; mode <= 7; ++mode)
        EXPECT_FALSE(Visible("model" + std::to_string(mode))) << mode;
    EXPECT_TRUE(Visible("scene4"));
    EXPECT_FALSE(Visible("randomscene"));
    EXPECT_TRUE(Ticked("teamFreedom"));
    EXPECT_TRUE(Visible("time_minute"));

    // Whatever song the room state comes to hold, it stays unnamed.
    room.musicId = 2;
    room.speedIndex = 3;
    Receive(kMusicChangeBC, Payload().u32(0x01000002).u8(1).u8(3).u8(255));
    EXPECT_EQ(Label("songname"), G(" 赛事指定歌曲 "));
    EXPECT_EQ(Label("songid"), " ");
    EXPECT_EQ(Label("songspeed"), "2.5");
    EXPECT_EQ(net.sent.size(), 3u);
}

TEST_F(StateMatchRoomTest, EveryWayOutLeadsBackToTheMatchLobby)
{
    struct Case {
        const char* what;
        int form; // 0 no room, 1 a removed local seat, else a message after entry
        std::uint16_t id;
        Payload payload;
    };
    const Case cases[] = {
        {"no room", 0, 0, {}},
        {"a removed local seat", 1, 0, {}},
        {"the room released", 2, kSeatsReset, Payload()},
        {"a granted leave", 2, kRoomLeaveAck, Payload().i32(0)},
        {"a return without a room", 2, kReturnRoomAck, Payload().i32(-1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EmptySeats();
        room.roomNumber = c.form == 0 ? -1 : 12;
        Seat(1, "Dancer", true);
        if (c.form == 1)
            room.seatStates[1] = CRoomState::kSeatRemoved;
        ASSERT_NO_FATAL_FAILURE(OpenMatch());
        if (c.form < 2) {
            EXPECT_FALSE(match->IsBuilt());
            EXPECT_TRUE(net.sent.empty());
        } else {
            ASSERT_TRUE(match->IsBuilt());
            // The room state keeps no room it is told of as negative.
            if (c.id == kReturnRoomAck)
                room.roomNumber = -1;
            Receive(c.id, c.payload);
        }
        EXPECT_EQ(match->GetNextScreen(), 4);
        StepUntilLeft();
        EXPECT_EQ(states->GetCurrentStateId(), 4);
    }

    // A refused leave closes the box and stays.
    EmptySeats();
    room.roomNumber = 12;
    Seat(1, "Dancer", true);
    ASSERT_NO_FATAL_FAILURE(OpenMatch());
    screen_ui::ShowBox(0, "wait");
    Receive(kRoomLeaveAck, Payload().i32(1));
    EXPECT_FALSE(ui.IsMessageBoxShown());
    EXPECT_EQ(match->GetNextScreen(), -1);
}

TEST_F(StateMatchRoomTest, TheClockCountsDownToTheMatchTimeAndThenStops)
{
    Seat(1, "Dancer", true);
    ASSERT_NO_FATAL_FAILURE(OpenMatch());
    EXPECT_FALSE(match->GetClock().IsRunning());
    Receive(kMatchInfoAck, Payload().u32(normal->GetNow() + 75000));
    Step(1, 0);
    EXPECT_TRUE(match->GetClock().IsRunning());
    EXPECT_EQ(Number("time_minute"), 1);
    EXPECT_EQ(Number("time_second"), 15);
    Step(1, 1000);
    EXPECT_EQ(Number("time_second"), 14);
    // At the match time the labels keep what they showed last.
    Step(1, 73999);
    EXPECT_EQ(Number("time_minute"), 0);
    EXPECT_EQ(Number("time_second"), 0);
    Step(3, 2000);
    EXPECT_EQ(Number("time_second"), 0);
    EXPECT_EQ(states->GetCurrentStateId(), 6);
}

// The clock's sounds as the player hears them: each effect's file alone is
// in the installation, so that a slot holding a sound after a frame tells
// that this effect played on it.
TEST_F(StateMatchRoomTest, TheLastTenSecondsSoundOncePerSecondAndTheLastItsOwn)
{
    ScopedEnv driver{"SDL_AUDIODRIVER"};
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    CSysMusic music;
    ASSERT_TRUE(music.Init());
    CSoundMgr sound;
    sound.InitChannels();
    struct Case {
        int effect;
        std::vector<std::int32_t> heardAt; // the seconds shown when it sounded
    } cases[] = {{16, {9, 8, 7, 6, 5, 4, 3, 2, 1}}, {17, {0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.effect);
        std::filesystem::remove_all("SE");
        std::filesystem::create_directories("SE");
        std::string name = CSoundMgr::EffectName(c.effect);
        name.replace(0, 3, "SE/");
        testing_support::WriteFileBytes(name, SilentWav());
        platform::ClearPathCache();
        EmptySeats();
        Seat(1, "Dancer", true);
        ASSERT_NO_FATAL_FAILURE(OpenMatch());
        Receive(kMatchInfoAck, Payload().u32(normal->GetNow() + 12000));
        std::vector<std::int32_t> heard;
        for (int frame = 0; frame < 60; ++frame) {
            sound.GetEffectSlot(0)->Release();
            Step(1, 250);
            if (sound.GetEffectSlot(0)->HasSound())
                heard.push_back(Number("time_second"));
        }
        EXPECT_EQ(heard, c.heardAt);
    }
}

TEST_F(StateMatchRoomTest, NoPlayerCanStartGetReadyChangeTeamsOrLeave)
{
    struct Case {
        const char* what;
        int localSeat;
    } cases[] = {{"host", 0}, {"dancer", 1}, {"onlooker", 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EmptySeats();
        Seat(0, "Host", c.localSeat == 0);
        Seat(1, "Second", c.localSeat == 1);
        if (c.localSeat == 8)
            Seat(8, "Watcher", true);
        ASSERT_NO_FATAL_FAILURE(OpenMatch());
        // What would bring the room's buttons back: the seats again, a mode
        // change, a seat change and the return from a song.
        Receive(kReadyBC, Payload().u8(1).u8(1));
        Receive(kModeChangeBC, Payload().u8(0).u8(0).u8(0).u8(0));
        Receive(kChangeSeatBC, Payload().u8(1).u8(9).u8(0).u8(0).u8(3).u8(1).u32(0).u32(0).u32(0));
        ASSERT_NE(room.seats[9], nullptr);
        Receive(kReturnRoomAck, Payload());
        Step();
        for (const std::string& name : kLockedButtons)
            EXPECT_FALSE(Enabled(name)) << name;
        for (const std::string& name : kHiddenButtons)
            EXPECT_FALSE(Visible(name)) << name;
        for (int mode = 1; mode <= 7; ++mode)
            EXPECT_FALSE(Visible("model" + std::to_string(mode))) << mode;
        // Even asked directly, they do nothing.
        const std::size_t sent = net.sent.size();
        std::vector<std::string> all = kLockedButtons;
        all.insert(all.end(), kHiddenButtons.begin(), kHiddenButtons.end());
        for (const std::string& name : all) {
            CCtlBase* control = ui.FindControl(name);
            ASSERT_NE(control, nullptr) << name;
            if (name.rfind("team", 0) == 0)
                match->OnTeamButton(1, control, 0);
            else
                match->OnButton(1, control, 0);
        }
        EXPECT_EQ(net.sent.size(), sent);
        for (int slot = 0; slot < CStateRoom::kDialogCount; ++slot)
            EXPECT_EQ(match->GetDialog(CStateRoom::Dialog(slot)), nullptr) << slot;
        EXPECT_FALSE(ui.IsMessageBoxShown());
        EXPECT_EQ(match->GetNextScreen(), -1);
        EXPECT_TRUE(Ticked("teamFreedom"));
    }
}

TEST_F(StateMatchRoomTest, EscapeClosesTheOptionsAndOtherwiseDoesNothing)
{
    Seat(0, "Host", true);
    ASSERT_NO_FATAL_FAILURE(OpenMatch());
    const std::size_t sent = net.sent.size();
    match->OnEscape();
    Step(5);
    EXPECT_EQ(net.sent.size(), sent);
    EXPECT_EQ(match->GetNextScreen(), -1);
    EXPECT_FALSE(ui.IsMessageBoxShown());

    ASSERT_NO_FATAL_FAILURE(Press("setting"));
    ASSERT_NE(match->GetDialog(CStateRoom::kOptionDlg), nullptr);
    Step(3);
    match->OnEscape();
    for (int i = 0; i < 100 && match->GetDialog(CStateRoom::kOptionDlg); ++i)
        Step();
    EXPECT_EQ(match->GetDialog(CStateRoom::kOptionDlg), nullptr);
    EXPECT_EQ(match->GetNextScreen(), -1);
    EXPECT_EQ(states->GetCurrentStateId(), 6);
}

TEST_F(StateMatchRoomTest, TheSpeedIsTheHostsOrEachDancersAndNeverAnOnlookers)
{
    struct Case {
        const char* what;
        int localSeat;
        std::uint8_t shared;
        bool enabled;
        bool request; // a 4000 rather than a change of the player's own
    } cases[] = {
        {"the host, shared", 0, 1, true, true},     {"the host, personal", 0, 0, true, false},
        {"a dancer, personal", 1, 0, true, false},  {"a dancer, shared", 1, 1, false, false},
        {"an onlooker, personal", 8, 0, false, false}, {"an onlooker, shared", 8, 1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EmptySeats();
        Seat(0, "Host", c.localSeat == 0);
        Seat(1, "Second", c.localSeat == 1);
        if (c.localSeat == 8)
            Seat(8, "Watcher", true);
        room.hostSetsSpeed = c.shared;
        room.musicId = 5;
        room.difficulty = 1;
        room.speedIndex = 0;
        room.speedSetLocally = 0;
        ASSERT_NO_FATAL_FAILURE(OpenMatch());
        EXPECT_EQ(Enabled("songpre"), c.enabled);
        EXPECT_EQ(Enabled("songnext"), c.enabled);
        if (!c.enabled)
            continue;
        const std::size_t from = net.sent.size();
        ASSERT_NO_FATAL_FAILURE(Press("songnext"));
        EXPECT_EQ(room.speedIndex, 1);
        if (c.request) {
            // 4000: u32 song with its top byte, u8 difficulty, u8 speed.
            const std::vector<Bytes> expected = {{0x0A, 0x00, 0xA0, 0x0F, 0x05, 0x00, 0x00, 0x01, 0x01, 0x01}};
            EXPECT_EQ(SentSince(from), expected);
        } else {
            EXPECT_EQ(net.sent.size(), from);
            EXPECT_EQ(Label("songspeed"), "1.5");
            EXPECT_EQ(room.speedSetLocally, 1);
        }
    }
}

TEST_F(StateMatchRoomTest, TheMatchStartGoesToTheMatchSongAtOnceAndARefusalChangesNothing)
{
    Seat(0, "Host", true, 1);
    SUserInfo* second = Seat(1, "Second", false, 2);
    second->inputKind = 0;
    second->roomPose = 2;
    room.startValue = 3;
    room.subMode = 1;
    ASSERT_NO_FATAL_FAILURE(OpenMatch());
    for (const Payload& refused : {Payload().i32(1), Payload().i32(-1), Payload()}) {
        Receive(kGameStartMatchAck, refused);
        EXPECT_EQ(match->GetNextScreen(), -1);
        EXPECT_FALSE(ui.IsMessageBoxShown());
        EXPECT_EQ(room.startValue, 3u);
    }

    Receive(kGameStartMatchAck, Payload().i32(0));
    EXPECT_EQ(match->GetNextScreen(), 9);
    EXPECT_EQ(ui.GetMessageBoxType(), 0);
    EXPECT_EQ(ui.GetMessageBoxText(), G("游戏开始……"));
    EXPECT_EQ(room.startValue, 0u);
    EXPECT_EQ(room.subMode, 0);
    EXPECT_EQ(room.dancerNames[1], "Second");
    EXPECT_EQ(room.dancerTeams[1], 2);
    EXPECT_EQ(room.dancerInputs[1], 0);
    EXPECT_EQ(second->roomPose, 2);
    // The closing effects are not played, and so not waited for.
    const CEftTimed* closing = ui.FindEffect("tranwin12");
    ASSERT_NE(closing, nullptr);
    EXPECT_FALSE(closing->IsRunning());
    StepUntilLeft();
    EXPECT_EQ(states->GetCurrentStateId(), 9);
}

TEST_F(StateMatchRoomTest, TheRoomsStartAnswerStillLeadsToTheSong)
{
    Seat(0, "Host", true, 1);
    ASSERT_NO_FATAL_FAILURE(OpenMatch());
    Payload accepted;
    accepted.i32(0);
    for (std::size_t i = 0; i < 2 * CRoomState::kChartHeaderSize; ++i)
        accepted.u8(0x11);
    Receive(kGameStartAck, accepted);
    EXPECT_EQ(match->GetNextScreen(), 8);
    StepUntilLeft();
    EXPECT_EQ(states->GetCurrentStateId(), 8);
}

TEST_F(StateMatchRoomTest, EveryOnlookerStandsAtHisSeatsMatchSpotInHisTeamsColour)
{
    // Whatever the sex, the room's onlooker layout or the costume.
    struct Case {
        const char* what;
        std::uint8_t sex, layout, pose;
    } cases[] = {{"a woman", 0, 0, 255}, {"a man in layout 1", 1, 1, 255}, {"a woman in costume", 0, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EmptySeats();
        Seat(0, "Host");
        SUserInfo* watcher = Seat(6, "Watcher", true, 2, c.sex);
        watcher->roomPose = c.pose;
        room.weddingRoom = c.layout;
        ASSERT_NO_FATAL_FAILURE(OpenMatch());
        const CRoomActor* actor = match->GetScene()->GetActor(6);
        ASSERT_NE(actor, nullptr);
        EXPECT_FLOAT_EQ(actor->position.x, -152);
        EXPECT_FLOAT_EQ(actor->position.y, 0);
        EXPECT_FLOAT_EQ(actor->position.z, 118);
        // The local onlooker's camera starts from his spot, kept in its box.
        EXPECT_FLOAT_EQ(match->GetScene()->GetCameraPoint().x, CRoomScene::kPanMinX);
        EXPECT_FLOAT_EQ(match->GetScene()->GetCameraPoint().z, CRoomScene::kPanMaxZ);
        const CRoomScene::SNameTag& tag = match->GetScene()->GetTag(6);
        ASSERT_NE(tag.name, nullptr);
        EXPECT_EQ(tag.name->GetTextColour(), TeamColors[2]);
    }

    // One who comes in stands there too.
    EmptySeats();
    Seat(0, "Host", true);
    ASSERT_NO_FATAL_FAILURE(OpenMatch());
    Seat(15, "Late");
    Receive(kIntoRoomBC, Payload().u8(0).u8(15));
    const CRoomActor* late = match->GetScene()->GetActor(15);
    ASSERT_NE(late, nullptr);
    EXPECT_FLOAT_EQ(late->position.x, 185);
    EXPECT_FLOAT_EQ(late->position.z, 100);
}

TEST_F(StateMatchRoomTest, ASeatsMarkShowsOnlyWhileItsDancerIsThere)
{
    Seat(0, "Host", true);
    Seat(1, "Second");
    SUserInfo* stale = Seat(2, "Stale");
    stale->roomNumber = 99;
    ASSERT_NO_FATAL_FAILURE(OpenMatch());
    EXPECT_TRUE(Visible("charready0"));
    EXPECT_TRUE(Visible("charready1"));
    EXPECT_FALSE(Visible("charready2"));
    for (int seat = 0; seat < 6; ++seat)
        EXPECT_FALSE(Visible("master" + std::to_string(seat))) << seat;

    // The room state empties the seat before the screen hears of it.
    room.seats[1] = nullptr;
    room.seatStates[1] = CRoomState::kSeatOpen;
    Receive(kRoomLeaveBC, Payload().u8(1).u8(0).u8(0));
    EXPECT_FALSE(Visible("charready1"));
    Step();
    EXPECT_FALSE(Visible("charready1"));
    EXPECT_TRUE(Visible("charready0"));
    EXPECT_TRUE(MainLayerEnabled());
}

TEST_F(StateMatchRoomTest, WithNobodyPresentTheMainLayerIsOffAndTheSpeedButtonsKeepTheirState)
{
    // The local dancer's own record still names another room.
    SUserInfo* me = Seat(0, "Host", true);
    ASSERT_NO_FATAL_FAILURE(OpenMatch());
    ASSERT_TRUE(MainLayerEnabled());
    ASSERT_TRUE(Enabled("songpre"));
    me->roomNumber = 99;
    Receive(kReadyBC, Payload().u8(0).u8(0));
    EXPECT_FALSE(MainLayerEnabled());
    EXPECT_FALSE(Visible("charready0"));
    // The layer back on shows the buttons as they were.
    ui.EnableMainScreen(true);
    EXPECT_TRUE(Enabled("songpre"));
    EXPECT_TRUE(Enabled("songnext"));
}
