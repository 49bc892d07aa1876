// The song screen inside the state manager, with the sample installation's
// layout, song list, charts and dance scripts, and a network handler that
// keeps what is sent: the tables of the set-up, the dancers in formation,
// the ready request and the start value, the intro, the way back, the songs
// that cannot be played and the game not in this build.
#include "State/StateGameplay.h"

#include "Note/NotePlayer.h"
#include "platform/Gbk.h"
#include "tests/game/SongScreenFixture.h"
#include "world/Dancer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Frames as sent: u16 size, u16 id, payload.
const Bytes kReadyReq = {0x04, 0x00, 0xBB, 0x0F};
const Bytes kReturnRoomReq = {0x04, 0x00, 0xC5, 0x0B};
const Bytes kGameFinishReq = {0x0A, 0x00, 0xB0, 0x0F, 0, 0, 0, 0, 1, 0};

TEST(GameplayTables, HpAndEnergyByLevelAndNotes)
{
    EXPECT_EQ(CStateGameplay::HpTable(0), (std::array<std::int32_t, 4>{6, 4, -10, -50}));
    EXPECT_EQ(CStateGameplay::HpTable(1), (std::array<std::int32_t, 4>{4, 2, -7, -40}));
    EXPECT_EQ(CStateGameplay::HpTable(2), (std::array<std::int32_t, 4>{2, 1, -5, -30}));
    // Another level leaves the HP changes at zero.
    EXPECT_FALSE(CStateGameplay::HpTable(3));

    const struct {
        std::int32_t notes;
        std::array<std::int32_t, 3> thresholds;
    } energy[] = {{-5, {60, 92, 160}},   {199, {60, 92, 160}},    {200, {120, 184, 320}},
                  {999, {300, 460, 800}}, {1000, {360, 552, 960}}, {1200, {420, 644, 1120}},
                  {5000, {420, 644, 1120}}};
    for (const auto& e : energy)
        EXPECT_EQ(CStateGameplay::EnergyThresholds(e.notes), e.thresholds) << e.notes;
}

TEST(GameplayTables, FormationsCamerasAndGameOverPictures)
{
    const struct {
        std::uint32_t set, count, place;
        D3DXVECTOR3 at;
    } free[] = {{0, 1, 0, {0, 0, 0}},     {1, 1, 0, {-15, 0, -25}}, {2, 1, 0, {-5, 0, 15}},
                {0, 2, 1, {-50, 0, 50}},  {0, 5, 4, {50, 0, 50}},   {1, 6, 5, {85, 0, 50}},
                {2, 6, 4, {-35, 0, -25}}, {0, 3, 3, {0, 0, 0}},     {0, 7, 0, {0, 0, 0}}};
    for (const auto& f : free) {
        const D3DXVECTOR3 at = CStateGameplay::FreePlace(f.set, f.count, f.place);
        EXPECT_TRUE(at.x == f.at.x && at.y == 0 && at.z == f.at.z) << f.set << " " << f.count << " " << f.place;
    }
    // Two teams of two: the third area's places are both the centre; two
    // teams of three: a team fills all three places and there is no third
    // area.
    EXPECT_EQ(CStateGameplay::TeamPlace(1, 2, 1)->z, 0);
    EXPECT_EQ(CStateGameplay::TeamPlace(2, 0, 2)->x, -30);
    EXPECT_FALSE(CStateGameplay::TeamPlace(2, 2, 0));
    EXPECT_FALSE(CStateGameplay::TeamPlace(1, 0, 2));
    EXPECT_EQ(CStateGameplay::TeamPlace(3, 2, 0)->x, 75);
    EXPECT_FALSE(CStateGameplay::TeamPlace(4, 0, 0));

    const struct {
        std::uint32_t scene, dancers;
        std::int32_t set;
    } sets[] = {{3, 3, 10}, {3, 4, 11}, {10, 1, 24}, {12, 2, 26}, {13, 6, 27}, {14, 2, 28},
                {18, 5, 37}, {11, 5, 0}, {11, 2, 1}, {11, 1, 6},  {2, 1, 6},   {4, 7, 0}};
    for (const auto& s : sets)
        EXPECT_EQ(CStateGameplay::CameraSet(s.scene, s.dancers), s.set) << s.scene << " " << s.dancers;

    EXPECT_STREQ(CStateGameplay::GameOverAnimation(3), "gameover8\\gameover.an");
    EXPECT_STREQ(CStateGameplay::GameOverAnimation(8), "gameover2\\gameover.an");
    EXPECT_STREQ(CStateGameplay::GameOverAnimation(1), "gameover5\\gameover.an");
    EXPECT_EQ(CStateGameplay::AmbientSound(13), 52);
    EXPECT_EQ(CStateGameplay::AmbientSound(1), -1);
    EXPECT_EQ(CStateGameplay::LoadingPictureNumber(1), 10);
    for (int i = 0; i < 200; ++i) {
        const std::int32_t n = CStateGameplay::LoadingPictureNumber(0);
        EXPECT_TRUE(n >= 1 && n <= 11 && n != 9) << n;
    }
}

TEST(GameplayTables, ZeroDivisorsGiveNoTimeBaseAndShortSongsNoCheer)
{
    EXPECT_EQ(CStateGameplay::MsPerUnit(120, 60, 4), 500u);
    EXPECT_FALSE(CStateGameplay::MsPerUnit(120, 0, 4));
    EXPECT_FALSE(CStateGameplay::MsPerUnit(120, 60, 0));
    EXPECT_FALSE(CStateGameplay::MsPerUnit(0, 60, 4));
    EXPECT_EQ(CStateGameplay::MsPerUnit(0xFFFFFFFFu, 1, 1), std::nullopt);

    // A song too short for a cheer past its bound has none; any other
    // draws one second past the bound, within the song, at once.
    for (const std::uint32_t length : {0u, 21u, 22u})
        EXPECT_EQ(CStateGameplay::CheerSecond(0xFFFFFFFFu, length, 20), length == 22 ? 21u : 0u) << length;
    for (const std::uint32_t length : {0u, 41u, 42u})
        EXPECT_EQ(CStateGameplay::CheerSecond(12345u << 17, length, 40), length == 42 ? 41u : 0u) << length;
    for (std::uint32_t r = 0; r < 64; ++r) {
        const std::uint32_t s = CStateGameplay::CheerSecond(r * 0x9E3779B9u, 95, 40);
        EXPECT_TRUE(s > 40 && s < 95) << s;
    }
}

using StateGameplayTest = SongScreenTest;

} // namespace

TEST_F(StateGameplayTest, TheDancersStandInFormationAndTheScreenAsksToStartOnceSetUp)
{
    Seat(0, "Host", true);
    Seat(3, "Second")->sex = 1;
    Seat(7, "Watcher");
    room.hostSeat = 0;
    room.roomName = "Stage";
    ASSERT_NO_FATAL_FAILURE(Arrive());
    ASSERT_EQ(screen->GetPlayPhase(), CStateGameplay::kPhaseWaitStart);
    EXPECT_FALSE(screen->IsBusy());
    EXPECT_FALSE(screen->HasDanceThread());

    // Two dancers, compacted in seat order; the host at the first place.
    EXPECT_EQ(screen->GetDancerCount(), 2u);
    EXPECT_EQ(screen->SeatToDancer(0), 0);
    EXPECT_EQ(screen->SeatToDancer(3), 1);
    EXPECT_EQ(screen->SeatToDancer(1), CStateGameplay::kNoDancer);
    EXPECT_EQ(screen->SeatToDancer(255), CStateGameplay::kNoDancer);
    ASSERT_NE(screen->GetDancer(1), nullptr);
    EXPECT_EQ(screen->GetDancer(2), nullptr);
    EXPECT_EQ(screen->GetLocalDancer(), screen->GetDancer(0));
    EXPECT_EQ(screen->GetDancer(0)->walkPosition.x, -25);
    EXPECT_EQ(screen->GetDancer(1)->walkPosition.x, -50);
    EXPECT_EQ(screen->GetDancer(1)->walkPosition.z, 50);
    EXPECT_EQ(screen->GetDancer(0)->hp, 1000);
    ASSERT_NE(screen->GetSeatDancer(3), nullptr);
    EXPECT_EQ(screen->GetSeatDancer(0)->walkPosition.x, -25);
    EXPECT_FALSE(screen->IsOnlooker());
    EXPECT_FALSE(Visible("AudiLabel"));
    EXPECT_EQ(Label("looker0"), "Watcher");
    EXPECT_TRUE(Visible("lookerTitle"));

    EXPECT_EQ(screen->GetHpPerJudge(), (std::array<std::int32_t, 4>{4, 2, -7, -40}));
    const SongEntry& song = songs.keyboardSongs[0];
    EXPECT_EQ(screen->GetEnergyThreshold(), CStateGameplay::EnergyThresholds(song.noteCount[1]));
    ASSERT_NE(screen->GetNotePlayer(), nullptr);
    const CNewNote& engine = screen->GetNotePlayer()->GetEngine();
    EXPECT_TRUE(engine.IsLoaded());
    EXPECT_NE(screen->GetMsPerUnit(), 0u);
    EXPECT_EQ(Label("musicname"), std::string(song.caption.data()));
    EXPECT_EQ(Label("musiclev"), std::to_string(song.level[1]));

    // The settings block of the song: its room, song and player.
    const std::vector<std::uint8_t>& block = screen->GetSettingsBlock();
    ASSERT_EQ(block.size(), 176u);
    const auto u32 = [&](std::size_t at) {
        return std::uint32_t(block[at]) | std::uint32_t(block[at + 1]) << 8 | std::uint32_t(block[at + 2]) << 16 |
               std::uint32_t(block[at + 3]) << 24;
    };
    EXPECT_EQ(u32(0), 176u);
    EXPECT_EQ(u32(16), 4u);
    EXPECT_EQ(u32(20), 2u);
    EXPECT_EQ(block[28], 0);
    EXPECT_EQ(u32(32), engine.GetLengthValue());
    EXPECT_EQ(block[40], 1);
    EXPECT_EQ(block[41], 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&block[44])), "Stage");
    EXPECT_EQ(u32(140), screen->GetMsPerUnit());

    // The ready request alone, without reply tracking.
    ASSERT_EQ(Sent(), std::vector<Bytes>{kReadyReq});
    EXPECT_FALSE(net.replies[0]);
}

TEST_F(StateGameplayTest, TheStartValueBeginsTheIntroOnceTheGameClockPassesIt)
{
    Seat(0, "Host", true);
    ASSERT_NO_FATAL_FAILURE(Arrive());
    ASSERT_EQ(screen->GetPlayPhase(), CStateGameplay::kPhaseWaitStart);

    // Cut short, the answer is dropped.
    Receive(kGameReadyAck, Payload().u16(7));
    EXPECT_EQ(screen->GetPlayPhase(), CStateGameplay::kPhaseWaitStart);

    const std::int32_t start = std::int32_t(game.GetNow() + 500);
    Receive(kGameReadyAck, Payload().i32(start));
    EXPECT_EQ(screen->GetPlayPhase(), CStateGameplay::kPhaseIntro);
    EXPECT_EQ(screen->GetReadyValue(), start);
    EXPECT_TRUE(Visible("win2"));
    EXPECT_FALSE(Visible("win1"));
    Step(5);
    EXPECT_EQ(screen->GetPlayPhase(), CStateGameplay::kPhaseIntro);
    Step(30);
    EXPECT_EQ(screen->GetPlayPhase(), CStateGameplay::kPhaseNotes);
    EXPECT_EQ(screen->GetNotePlayer()->GetEngine().GetState(), CNewNote::kStatePlaying);
    EXPECT_TRUE(Visible("myhp_progress"));

    // A second answer does not start the song again.
    Receive(kGameReadyAck, Payload().i32(start + 100000));
    EXPECT_EQ(screen->GetReadyValue(), start);
    EXPECT_NE(screen->GetPlayPhase(), CStateGameplay::kPhaseIntro);

    // Leaving tells the server and empties the seats for the room's return.
    net.sent.clear();
    net.replies.clear();
    states->ChangeState(5);
    StepUntilLeft();
    EXPECT_EQ(states->GetCurrentStateId(), 5);
    ASSERT_EQ(Sent(), std::vector<Bytes>{kReturnRoomReq});
    EXPECT_TRUE(net.replies[0]);
    EXPECT_EQ(room.localSeat, CRoomState::kNoSeat);
    EXPECT_EQ(room.seats[0], nullptr);
    EXPECT_EQ(room.acceptRoomMessages, 1);
}

TEST_F(StateGameplayTest, AnOnlookerWatchesWithoutADancerAndARoomWithoutDancersGoesBack)
{
    for (int seat = 6; seat < 16; ++seat)
        Seat(seat, "W" + std::to_string(seat), seat == 15);
    ASSERT_NO_FATAL_FAILURE(Arrive());
    ASSERT_EQ(screen->GetPlayPhase(), CStateGameplay::kPhaseWaitStart);
    EXPECT_TRUE(screen->IsOnlooker());
    EXPECT_EQ(screen->GetLocalDancer(), nullptr);
    EXPECT_TRUE(Visible("AudiLabel"));
    EXPECT_FALSE(Visible("normalgame"));
    EXPECT_EQ(Label("looker0"), "W6");
    EXPECT_EQ(Label("looker9"), "W15");

    net.sent.clear();
    Receive(kGameReadyAck, Payload().i32(5000));
    EXPECT_EQ(screen->GetPlayPhase(), CStateGameplay::kPhaseBack);
    EXPECT_EQ(screen->GetNextScreen(), 5);
    ASSERT_EQ(Sent(), std::vector<Bytes>{kGameFinishReq});
    StepUntilLeft();
    EXPECT_EQ(states->GetCurrentStateId(), 5);
    EXPECT_EQ(Sent().back(), kReturnRoomReq);
}

TEST_F(StateGameplayTest, ASongThatCannotBePlayedIsExplainedAndTheRoomComesBack)
{
    const struct Case {
        const char* what;
        bool damageHeader, noHeader;
    } cases[] = {
        {"damaged header", true, false},
        {"no header", false, true},
    };
    const CRoomState::ChartHeader header = *room.chartHeader;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        room.seats.fill(nullptr);
        room.seatStates.fill(CRoomState::kSeatOpen);
        Seat(0, "Host", true);
        room.chartHeader = header;
        if (c.damageHeader)
            (*room.chartHeader)[40] ^= 0x5A;
        if (c.noHeader)
            room.chartHeader.reset();
        ASSERT_NO_FATAL_FAILURE(Arrive());
        EXPECT_EQ(screen->GetPlayPhase(), CStateGameplay::kPhaseBack);
        EXPECT_FALSE(screen->IsBusy());
        EXPECT_EQ(ui.GetMessageBoxType(), 1);
        const std::string text = ui.GetMessageBoxText();
        EXPECT_NE(text.find(songs.keyboardSongs[0].FileNameText()), std::string::npos) << text;
        // Nobody is told the song is ready; the chart that failed ends it.
        EXPECT_EQ(Sent(), std::vector<Bytes>{kGameFinishReq});
        Step(10);
        EXPECT_EQ(states->GetCurrentStateId(), 8);
        ASSERT_NO_FATAL_FAILURE(CloseBox());
        StepUntilLeft();
        EXPECT_EQ(states->GetCurrentStateId(), 5);
        EXPECT_EQ(Sent().back(), kReturnRoomReq);
    }
}

// A guest of a reverse-key room whose host is gone before his marks came,
// or whose marks never come, is told so and goes back to the room; another
// dancer leaving changes nothing of the wait.
TEST_F(StateGameplayTest, AReverseKeyGuestWhoseHostLeavesBeforeHisMarksGoesBackToTheRoom)
{
    const struct {
        const char* what;
        int leaving; // -1: nobody
        std::uint32_t waitedMs;
        const char* told; // empty: still waiting
    } cases[] = {
        {"the host leaves", 0, 0, "房主离开了房间，这首歌曲无法开始。"},
        {"another dancer leaves", 2, 0, ""},
        {"the marks do not come", -1, CStateGameplay::kMarksWaitMs + 1000, "没有收到房主的反键数据，这首歌曲无法开始。"},
        {"the marks are late", -1, CStateGameplay::kMarksWaitMs - 2000, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        states.reset();
        room.seats.fill(nullptr);
        room.seatStates.fill(CRoomState::kSeatOpen);
        room.subMode = CNewNote::kReverseKeySubMode;
        room.hostSeat = 0;
        Seat(0, "Host");
        Seat(1, "Guest", true);
        Seat(2, "Third");
        ASSERT_NO_FATAL_FAILURE(Arrive());
        ASSERT_EQ(screen->GetPlayPhase(), CStateGameplay::kPhaseNoteData);
        // The server asks the host for his marks.
        Receive(kGameReadyAck, Payload().i32(std::int32_t(game.GetNow())));
        Step(2);
        net.sent.clear();
        if (c.leaving >= 0) {
            // The room hands the host's place to the guest.
            Receive(3007, Payload().u8(std::uint8_t(c.leaving)).u8(c.leaving == 0 ? 1 : 0).u8(0));
            Step();
        }
        for (std::uint32_t waited = 0; waited < c.waitedMs; waited += 500)
            Step(1, 500);
        if (!*c.told) {
            EXPECT_EQ(screen->GetPlayPhase(), CStateGameplay::kPhaseNoteData);
            EXPECT_EQ(ui.GetMessageBox(), nullptr);
            EXPECT_EQ(Sent(), std::vector<Bytes>{});
            continue;
        }
        EXPECT_EQ(screen->GetPlayPhase(), CStateGameplay::kPhaseBack);
        ASSERT_NE(ui.GetMessageBox(), nullptr);
        EXPECT_EQ(ui.GetMessageBoxType(), 1);
        EXPECT_EQ(ui.GetMessageBoxText(), gbk::FromUtf8(c.told));
        // The server hears he has left the song, once.
        EXPECT_EQ(Sent(), std::vector<Bytes>{kGameFinishReq});
        Step(10);
        EXPECT_EQ(states->GetCurrentStateId(), 8);
        ASSERT_NO_FATAL_FAILURE(CloseBox());
        StepUntilLeft();
        EXPECT_EQ(states->GetCurrentStateId(), 5);
        EXPECT_EQ(Sent().back(), kReturnRoomReq);
    }
}

TEST_F(StateGameplayTest, TheDancersMoveSectionBySectionAndTheSongsEndLeadsBackToTheRoom)
{
    Seat(0, "Host", true);
    Seat(1, "Second")->sex = 1;
    ASSERT_NO_FATAL_FAILURE(Arrive());
    Receive(kGameReadyAck, Payload().i32(std::int32_t(game.GetNow())));
    Step(2);
    ASSERT_EQ(screen->GetPlayPhase(), CStateGameplay::kPhaseNotes);
    // The chart's music start sets the dancers to their first section; the
    // sections follow each other by the dance script's lengths.
    for (int i = 0; i < 2000 && screen->GetSectionIndex() < 2; ++i)
        Step(1, 50);
    EXPECT_EQ(screen->GetPlayPhase(), CStateGameplay::kPhaseSections);
    EXPECT_EQ(screen->GetSectionIndex(), 2);
    net.sent.clear();
    for (int i = 0; i < 20000 && states->GetCurrentStateId() == 8; ++i)
        Step(1, 50);
    EXPECT_EQ(states->GetCurrentStateId(), 5);
    ASSERT_FALSE(net.sent.empty());
    EXPECT_EQ(Sent().back(), kReturnRoomReq);
}

// The sections keep to the music: each ends its length after the one
// before it, counted from the music's start, however the frames fall. Over
// frames of 14 to 19 ms with one stall past two sections' ends, every
// section is reported once, in order, in the first frame past its end, and
// the section clock stays on that schedule to the millisecond.
TEST_F(StateGameplayTest, TheSectionsKeepToTheMusicOverUnevenFramesAndAStall)
{
    Seat(0, "Host", true);
    ASSERT_NO_FATAL_FAILURE(Arrive());
    Receive(kGameReadyAck, Payload().i32(std::int32_t(game.GetNow())));
    ASSERT_NE(screen->GetNotePlayer(), nullptr);
    // Every note hit, so that the dancer stays in the song and reports.
    screen->GetNotePlayer()->GetEngine().SetAutoPlay(true);
    Step(2);
    for (int i = 0; i < 2000 && screen->GetPlayPhase() != CStateGameplay::kPhaseSections; ++i)
        Step(1, 50);
    ASSERT_EQ(screen->GetPlayPhase(), CStateGameplay::kPhaseSections);
    ASSERT_NO_FATAL_FAILURE(PlaySectionsOnUnevenFrames(48, CStateGameplay::kPhaseSections));
}

// A reverse-key room asks to start twice: the first answer opens the
// exchange of the marks that the host's chart load drew, which only the
// host sends (a guest's table holds none); the server's copy of them sets
// every screen's marks and sends the ready request again, whose answer
// starts the intro.
TEST_F(StateGameplayTest, AReverseKeyRoomStartsOnceTheHostsMarksHaveComeBack)
{
    const Bytes kNoteDataReq = {0x7C, 0x00, 0xB7, 0x0F};
    const struct {
        const char* who;
        int localSeat;
        bool sendsMarks;
    } cases[] = {{"the host", 0, true}, {"a guest", 1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.who);
        states.reset();
        room.seats.fill(nullptr);
        room.seatStates.fill(CRoomState::kSeatOpen);
        room.subMode = CNewNote::kReverseKeySubMode;
        room.hostSeat = 0;
        Seat(0, "Host", c.localSeat == 0);
        Seat(1, "Guest", c.localSeat == 1);
        ASSERT_NO_FATAL_FAILURE(Arrive());
        ASSERT_EQ(screen->GetPlayPhase(), CStateGameplay::kPhaseNoteData);
        EXPECT_EQ(Sent(), std::vector<Bytes>{kReadyReq});
        const CNewNote& engine = screen->GetNotePlayer()->GetEngine();
        EXPECT_EQ(engine.GetReverseMarks()[0] != CNewNote::kNoMark, c.sendsMarks);

        // The first answer: the host's marks go out, with reply tracking,
        // and the screen still loads.
        net.sent.clear();
        net.replies.clear();
        Receive(kGameReadyAck, Payload().i32(std::int32_t(game.GetNow())));
        Step(3);
        EXPECT_EQ(screen->GetPlayPhase(), CStateGameplay::kPhaseNoteData);
        const std::vector<Bytes> sent = Sent();
        if (c.sendsMarks) {
            ASSERT_EQ(sent.size(), 1u);
            ASSERT_EQ(sent[0].size(), 124u);
            EXPECT_EQ(Bytes(sent[0].begin(), sent[0].begin() + 4), kNoteDataReq);
            for (std::size_t k = 0; k < CNewNote::kReverseMarkCount; ++k)
                EXPECT_EQ(sent[0][4 + 2 * k] | sent[0][5 + 2 * k] << 8, engine.GetReverseMarks()[k]) << k;
            EXPECT_TRUE(net.replies[0]);
        } else {
            EXPECT_EQ(sent, std::vector<Bytes>{});
        }

        // The server's copy: notes 7 and 3 marked. The next frame asks to
        // start again; its answer starts the intro.
        Payload marks;
        marks.u16(7).u16(3);
        for (int i = 2; i < 60; ++i)
            marks.u16(0xFFFF);
        net.sent.clear();
        Receive(4024, marks);
        EXPECT_EQ(engine.GetReverseMarks()[0], 7);
        EXPECT_EQ(engine.GetReverseMarks()[1], 3);
        EXPECT_EQ(engine.GetReverseMarks()[2], CNewNote::kNoMark);
        Step();
        EXPECT_EQ(screen->GetPlayPhase(), CStateGameplay::kPhaseWaitStart);
        EXPECT_EQ(Sent(), std::vector<Bytes>{kReadyReq});
        const std::int32_t start = std::int32_t(game.GetNow() + 500);
        Receive(kGameReadyAck, Payload().i32(start));
        EXPECT_EQ(screen->GetPlayPhase(), CStateGameplay::kPhaseIntro);
        EXPECT_EQ(screen->GetReadyValue(), start);
        Step(40);
        EXPECT_EQ(screen->GetPlayPhase(), CStateGameplay::kPhaseNotes);
    }
}
