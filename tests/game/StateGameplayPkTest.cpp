// The men-versus-women game on the song screen, with the sample
// installation's layout, songs, charts, dance scripts and motions: the duel
// seats and their slots, the rounds from the start value through the round
// end and the next pair's walk to the front, knock-outs, reports that come
// after a round, the waiting dancers' walks and gestures, the ending with
// and without the punishment, and the results by team.
#include "2DControl/CtlNumLabel.h"
#include "Note/NotePlayer.h"
#include "Note/Replay.h"
#include "System/RenderQueue.h"
#include "dialogs/StatisticDlg.h"
#include "dialogs/TurnPlateDlg.h"
#include "platform/Gbk.h"
#include "tests/game/SongScreenFixture.h"
#include "world/MotionMgr.h"

#include <bit>

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint16_t kSectionReportAck = 4015, kPkPlayerOutAck = 4020, kRoundEndAck = 4022,
                        kPkPunishmentAck = 4026, kPlayerEffectAck = 4032, kPlayerActionAck = 4034,
                        kGameResultAck = 4018, kRoomLeaveBCAck = 3007;
constexpr std::uint16_t kSectionReportReq = 4014, kPkKnockOutReq = 4019, kRoundEndReq = 4021,
                        kPkPunishmentReq = 4025, kRoomChatReq = 3011,
                        kPlayerActionReq = 4033;

// Frames as sent: u16 size, u16 id, payload.
const Bytes kReadyReqFrame = {0x04, 0x00, 0xBB, 0x0F};
const Bytes kKnockOutFrame = {0x04, 0x00, 0xB3, 0x0F};
const Bytes kRoundEndFrame = {0x04, 0x00, 0xB5, 0x0F};
const Bytes kGameFinishFrame = {0x0A, 0x00, 0xB0, 0x0F, 0, 0, 0, 0, 1, 0};

std::uint16_t IdOf(const Bytes& frame) { return frame.size() < 4 ? 0 : std::uint16_t(frame[2] | frame[3] << 8); }

Payload Report(std::uint8_t seat, std::uint32_t section, std::uint32_t score, std::int32_t life)
{
    Payload p;
    p.u8(seat).u32(section).u32(std::bit_cast<std::uint32_t>(1.5f)).u32(score).i32(life);
    p.u32(1).u32(2).u32(0).u32(0);
    return p;
}

// One record of the duel's results: sixteen fields, 49 bytes.
void Record(Payload& p, std::uint8_t seat, std::uint32_t score, std::uint8_t placement)
{
    p.u8(seat).u32(10).u32(5).u32(1).u32(0); // perfect, great, bad, miss
    p.u32(7).u32(score).u8(placement);       // result value 1, score, placement
    p.u32(120).u32(30).u32(0);               // experience, result values 2 and 3
    p.u8(0).u32(0).u8(0).u8(0).u32(0);       // level gain, rapport, result bytes, result value 4
}

} // namespace

class PkGameTest : public SongScreenTest {
protected:
    void SetUp() override
    {
        SongScreenTest::SetUp();
        motions.Load();
        ASSERT_GE(songs.keyboardSongs.size(), 3u);
        room.roomMode = 1;
        // The rounds play the first songs of the list.
        for (std::size_t r = 0; r < 3; ++r)
            room.pkSongs[r] = std::uint32_t(r);
        GiveHeaders();
    }
    // The rounds' chart headers, as the room's start answer leaves them.
    void GiveHeaders()
    {
        for (std::size_t r = 0; r < 3; ++r)
            room.pkHeaders[r] = HeaderOf(songs.keyboardSongs[r].songId);
    }
    static CRoomState::ChartHeader HeaderOf(std::int32_t songId)
    {
        std::ifstream in(testing_support::BuiltProgram("songs-src") / "charts" / (std::to_string(songId) + ".hdr"),
                         std::ios::binary);
        const Bytes headers((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        CRoomState::ChartHeader header{};
        if (headers.size() == 2 * CRoomState::kChartHeaderSize)
            std::copy(headers.begin() + CRoomState::kChartHeaderSize, headers.end(), header.begin());
        return header;
    }
    // `n` dancers, men in the first half and women in the second; the local
    // player in `local` (an onlooker from 6), the host in seat 0.
    void SeatDuel(int n, int local = 0)
    {
        const char* names[] = {"A", "B", "C", "D", "E", "F"};
        for (int seat = 0; seat < n; ++seat) {
            SUserInfo* player = Seat(seat, names[seat], seat == local, seat < n / 2 ? 1 : 2, 1);
            player->sex = seat < n / 2 ? 1 : 0;
        }
        if (local >= 6)
            Seat(local, "Watcher", true);
        room.hostSeat = 0;
        room.TakeDancerCopies();
    }
    // Set up, the start value come and passed: round 0's intro is over.
    void StartDuel(int n, int local = 0)
    {
        SeatDuel(n, local);
        ASSERT_NO_FATAL_FAILURE(Arrive());
        ASSERT_EQ(screen->GetPlayPhase(), CStateGameplay::kPhaseWaitStart) << ui.GetMessageBoxText();
        Receive(kGameReadyAck, Payload().i32(std::int32_t(game.GetNow())));
        Step(2);
        ASSERT_EQ(screen->GetPlayPhase(), CStateGameplay::kPhaseNotes);
        net.sent.clear();
    }
    // The music of the round begins: the sections run.
    void MusicStarts()
    {
        screen->OnMusicStart();
        Step(1);
        ASSERT_EQ(screen->GetPlayPhase(), CStateGameplay::kPhaseSections);
    }
    void EndChart() { screen->GetNotePlayer()->GetEngine().SetState(CNewNote::kStateOver); }
    // Frames until `done`, at most `ms`; the figures' motions run.
    template <class Done>
    bool StepUntil(Done done, std::uint32_t ms = 20000)
    {
        for (std::uint32_t waited = 0; waited < ms; waited += 50) {
            if (done())
                return true;
            Step(1, 50);
            queue.UpdateScene();
        }
        return done();
    }
    // The round ends and the server lets the next begin at once.
    void NextRoundStarts()
    {
        ASSERT_TRUE(StepUntil([&] { return !FramesSent(kRoundEndReq).empty(); }));
        net.sent.clear();
        Receive(kRoundEndAck, Payload().i32(std::int32_t(game.GetNow())));
    }
    static bool At(const CDancer* d, float x, float z) { return d && d->walkPosition.x == x && d->walkPosition.z == z; }

    CRenderQueue queue;
    CMotionMgr motions;
};

TEST(PkSlots, FrontAndBackPlacesOfFourAndSixDancers)
{
    const struct {
        std::uint32_t dancers, slot;
        float x, z, facing, endFacing;
    } rows[] = {{6, 0, -30, -20, 270, 0}, {6, 2, -90, 20, 330, 330}, {6, 3, 30, -20, 90, 0},
                {6, 5, 90, 20, 55, 55},   {4, 1, -50, 60, 305, 305}, {4, 2, 30, -20, 90, 0},
                {4, 3, 50, 60, 30, 30}};
    for (const auto& r : rows) {
        const auto slot = CStateGameplay::PkSlot(r.dancers, r.slot);
        ASSERT_TRUE(slot) << r.dancers << " " << r.slot;
        EXPECT_TRUE(slot->position.x == r.x && slot->position.y == 0 && slot->position.z == r.z)
            << r.dancers << " " << r.slot;
        EXPECT_EQ(slot->facing, r.facing);
        EXPECT_EQ(slot->endFacing, r.endFacing);
    }
    for (const auto& [dancers, slot] : {std::pair{4u, 4u}, {6u, 6u}, {5u, 0u}, {2u, 0u}})
        EXPECT_FALSE(CStateGameplay::PkSlot(dancers, slot)) << dancers << " " << slot;
}

TEST_F(PkGameTest, TheDuelSetsUpItsRoundsAndItsFirstPairAndAsksToStart)
{
    SeatDuel(4);
    ASSERT_NO_FATAL_FAILURE(Arrive());
    EXPECT_EQ(screen->GetPlayPhase(), CStateGameplay::kPhaseWaitStart);
    EXPECT_EQ(Sent(), std::vector<Bytes>{kReadyReqFrame});
    EXPECT_EQ(screen->GetPkRoundCount(), 2);
    EXPECT_EQ(screen->GetPkRound(), 0);
    // Each seat stands in its own slot, turned as the slot says.
    EXPECT_TRUE(At(screen->GetDancer(1), -50, 60));
    EXPECT_EQ(screen->GetDancer(1)->facing, 305);
    EXPECT_TRUE(At(screen->GetDancer(2), 30, -20));
    EXPECT_EQ(screen->GetDancer(2)->facing, 90);
    EXPECT_EQ(screen->GetPkDuelist(0), screen->GetDancer(0));
    EXPECT_EQ(screen->GetPkDuelist(1), screen->GetDancer(2));
    EXPECT_TRUE(screen->IsPkLocalDancing());
    EXPECT_EQ(Label("CurPlayer1Name"), "A");
    EXPECT_EQ(Label("CurPlayer2Name"), "C");
    EXPECT_EQ(Label("musicname"), [&] {
        SongEntry song = songs.keyboardSongs[0];
        song.caption.back() = '\0';
        return std::string(song.caption.data());
    }());
    // The rounds' chart headers were used up by their charts.
    EXPECT_FALSE(room.pkHeaders[0]);
    EXPECT_FALSE(room.pkHeaders[1]);
    EXPECT_EQ(screen->GetReplay()->GetHeader().roundMusic[1], std::int32_t(room.pkSongs[1]));
    // The recorder holds the four duellists where they stand.
    EXPECT_EQ(screen->GetReplay()->GetPlayerCount(), 4);
    EXPECT_EQ(screen->GetReplay()->GetHeader().startPositions[1], (std::array<float, 3>{-50, 0, 60}));
}

TEST_F(PkGameTest, SeatsThatMakeNoDuelEndTheSongAndGoBack)
{
    for (const int n : {3, 2}) {
        SCOPED_TRACE(n);
        room.seats.fill(nullptr);
        room.seatStates.fill(CRoomState::kSeatOpen);
        GiveHeaders();
        SeatDuel(n);
        ASSERT_NO_FATAL_FAILURE(Arrive());
        EXPECT_TRUE(screen->IsPkSetUpFailed());
        EXPECT_EQ(screen->GetPlayPhase(), CStateGameplay::kPhaseBack);
        ASSERT_FALSE(Sent().empty());
        EXPECT_EQ(Sent()[0], kGameFinishFrame);
        EXPECT_TRUE(net.replies[0]);
        StepUntilLeft();
        EXPECT_EQ(states->GetCurrentStateId(), 5);
    }
}

TEST_F(PkGameTest, TwoRoundsPlayTheirPairsAndTheNextPairWalksToTheFront)
{
    ASSERT_NO_FATAL_FAILURE(StartDuel(4));
    ASSERT_NO_FATAL_FAILURE(MusicStarts());
    // A report of team 1's duellist counts for team 1.
    Receive(kSectionReportAck, Report(0, 0, 900, 800));
    EXPECT_EQ(screen->GetDancer(0)->points, 900);
    // Its team's number, the one of team 1's duellist, shows and rolls to
    // the team's total.
    const auto* teamScore = Control<CCtlNumLabel>("PKscore1_team1");
    ASSERT_NE(teamScore, nullptr);
    EXPECT_TRUE(teamScore->IsVisible());
    EXPECT_EQ(teamScore->GetTarget(), 900);
    EXPECT_FALSE(Visible("PKscore1_team2"));

    EndChart();
    Step(1);
    EXPECT_TRUE(screen->IsPkRoundEnded());
    // The winner cheers, the loser droops, each kept in the replay.
    std::vector<std::pair<std::uint8_t, std::uint8_t>> motionsPlayed;
    for (const SReplayEvent& e : ReplayEvents(13))
        if (e.f == 8 || e.f == 9)
            motionsPlayed.emplace_back(e.subject, e.f);
    EXPECT_EQ(motionsPlayed, (std::vector<std::pair<std::uint8_t, std::uint8_t>>{{0, 8}, {2, 9}}));
    // A report after the round's end changes nothing.
    Receive(kSectionReportAck, Report(2, 1, 5000, 800));
    EXPECT_EQ(screen->GetDancer(2)->points, 0);

    // The round end is told once, when the motions are over.
    ASSERT_TRUE(StepUntil([&] { return !FramesSent(kRoundEndReq).empty(); }));
    Step(5);
    EXPECT_EQ(FramesSent(kRoundEndReq), std::vector<Bytes>{kRoundEndFrame});
    net.sent.clear();

    const CDancer* first = screen->GetDancer(0);
    const CDancer* next = screen->GetDancer(1);
    Receive(kRoundEndAck, Payload().i32(std::int32_t(game.GetNow() + 200)));
    EXPECT_EQ(screen->GetPkRound(), 1);
    EXPECT_EQ(screen->GetPkTeamDone(0), 1);
    EXPECT_EQ(screen->GetPkTeamDone(1), 1);
    EXPECT_EQ(screen->GetPkDuelist(0), next);
    EXPECT_EQ(screen->GetPkDuelist(1), screen->GetDancer(3));
    EXPECT_FALSE(screen->IsPkLocalDancing());
    EXPECT_EQ(screen->GetPlayPhase(), CStateGameplay::kPhaseIntro);
    EXPECT_EQ(Label("CurPlayer1Name"), "B");
    EXPECT_EQ(Label("CurPlayer2Name"), "D");
    EXPECT_TRUE(screen->IsPkSwapping());
    Step(10, 50);
    // Half-way the two are still under way; after a second they stand in
    // each other's slots.
    EXPECT_TRUE(screen->IsPkSwapping());
    EXPECT_FALSE(At(next, -30, -20));
    Step(12, 50);
    EXPECT_FALSE(screen->IsPkSwapping());
    EXPECT_TRUE(At(next, -30, -20));
    EXPECT_EQ(next->facing, 270);
    EXPECT_TRUE(At(first, -50, 60));
    EXPECT_EQ(first->facing, 305);
    EXPECT_TRUE(At(screen->GetDancer(3), 30, -20));

    // Round 1 started when the clock passed its value; its end is the last.
    ASSERT_EQ(screen->GetPlayPhase(), CStateGameplay::kPhaseNotes);
    ASSERT_NO_FATAL_FAILURE(MusicStarts());
    EndChart();
    ASSERT_NO_FATAL_FAILURE(NextRoundStarts());
    EXPECT_TRUE(screen->IsPkOver());
    EXPECT_EQ(screen->GetPkRound(), 1);
    // Without the punishment the ending goes straight to the results.
    ASSERT_TRUE(StepUntil([&] { return screen->GetResultDlg() != nullptr; }));
    EXPECT_EQ(screen->GetPkWinner(), 0);
}

// A duellist's sections keep to the round's music as a song's do.
TEST_F(PkGameTest, TheDuellistsSectionsKeepToTheMusicOverUnevenFramesAndAStall)
{
    ASSERT_NO_FATAL_FAILURE(StartDuel(4));
    ASSERT_TRUE(screen->IsPkLocalDancing());
    screen->GetNotePlayer()->GetEngine().SetAutoPlay(true);
    ASSERT_NO_FATAL_FAILURE(MusicStarts());
    net.sent.clear();
    ASSERT_NO_FATAL_FAILURE(PlaySectionsOnUnevenFrames(24, CStateGameplay::kPhaseSections));
}

TEST_F(PkGameTest, AKnockedOutDuellistIsReportedAndTwoKnockOutsEndTheRound)
{
    ASSERT_NO_FATAL_FAILURE(StartDuel(4));
    ASSERT_NO_FATAL_FAILURE(MusicStarts());
    CDancer* local = screen->GetLocalDancer();
    local->hp = CDancer::kHpFloor + 1;
    Step(1);
    EXPECT_TRUE(FramesSent(kPkKnockOutReq).empty());
    local->hp = CDancer::kHpFloor;
    Step(3);
    // Its last report (the section count, no step, life at the floor), then
    // the knock-out, once.
    const std::vector<Bytes> sent = Sent();
    ASSERT_EQ(sent.size(), 2u);
    const std::uint32_t n = std::uint32_t(Script().GetSectionCount());
    EXPECT_EQ(IdOf(sent[0]), kSectionReportReq);
    EXPECT_EQ(Bytes(sent[0].begin() + 4, sent[0].begin() + 12),
              (Bytes{std::uint8_t(n), std::uint8_t(n >> 8), 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Bytes(sent[0].end() - 4, sent[0].end()), (Bytes{0x6A, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(sent[1], kKnockOutFrame);
    EXPECT_EQ(local->state, 1);

    // One duellist out lets the other dance on; both out end the round.
    Receive(kPkPlayerOutAck, Payload().u8(0));
    EXPECT_EQ(screen->GetPkTeamDone(0), 1);
    Step(1);
    EXPECT_FALSE(screen->IsPkRoundEnded());
    // A seat that is no duellist, and a repeat, count for nothing.
    Receive(kPkPlayerOutAck, Payload().u8(1));
    Receive(kPkPlayerOutAck, Payload().u8(0));
    EXPECT_EQ(screen->GetPkTeamDone(0), 1);
    Receive(kPkPlayerOutAck, Payload().u8(2));
    EXPECT_EQ(screen->GetPkTeamDone(1), 1);
    Step(1);
    EXPECT_TRUE(screen->IsPkRoundEnded());
    // Equal scores: both duellists play the losing motion.
    std::vector<std::uint8_t> losers;
    for (const SReplayEvent& e : ReplayEvents(13))
        if (e.f == 9)
            losers.push_back(e.subject);
    EXPECT_EQ(losers, (std::vector<std::uint8_t>{0, 2}));
}

TEST_F(PkGameTest, ADuellistWhoLeavesLeavesTheDuelToTheOtherTeam)
{
    ASSERT_NO_FATAL_FAILURE(StartDuel(4));
    ASSERT_NO_FATAL_FAILURE(MusicStarts());
    const CDancer* stays = screen->GetDancer(3);
    // RoomLeaveBCAck: the seat, the host's seat, the wedding byte.
    Receive(kRoomLeaveBCAck, Payload().u8(2).u8(0).u8(0));
    EXPECT_EQ(screen->GetDancer(2), nullptr);
    EXPECT_EQ(screen->GetPkDuelist(1), nullptr);
    EXPECT_EQ(screen->GetPkTeamDone(1), 1);
    // Nobody moves into the gap.
    EXPECT_EQ(screen->GetDancer(3), stays);
    EXPECT_EQ(room.seats[2], nullptr);
    // The other duellist dances on alone.
    Step(3);
    EXPECT_FALSE(screen->IsPkRoundEnded());
    EXPECT_FALSE(screen->IsPkOver());
}

TEST_F(PkGameTest, OnlyAWaitingDancerWalksAndGesturesAndOnlyWhileTheDuelRuns)
{
    ASSERT_NO_FATAL_FAILURE(StartDuel(4, 1));
    // Round 0 before its sections: nobody may act.
    EXPECT_FALSE(screen->CanSeatAct(1));
    ASSERT_NO_FATAL_FAILURE(MusicStarts());
    EXPECT_TRUE(screen->CanSeatAct(1));
    EXPECT_TRUE(screen->CanSeatAct(3));
    EXPECT_FALSE(screen->CanSeatAct(0)) << "a duellist";
    EXPECT_FALSE(screen->CanSeatAct(2)) << "a duellist";
    EXPECT_FALSE(screen->CanSeatAct(4)) << "no dancer";
    for (const std::int32_t phase : {1, 2, 4, 5, 6, 7, 8, 9}) {
        EndPhase() = phase;
        EXPECT_FALSE(screen->CanSeatAct(1)) << phase;
    }
    EndPhase() = 0;

    // Gesture 1 (key 2): the signal and a man's words for it in the room's
    // chat.
    net.sent.clear();
    screen->OnShortcutKey(3, 0);
    const std::vector<Bytes> sent = Sent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0], (Bytes{0x05, 0x00, 0xBF, 0x0F, 0x01}));
    EXPECT_EQ(IdOf(sent[1]), kRoomChatReq);
    const std::string words = gbk::FromUtf8("来点掌声！！！");
    Bytes text(words.begin(), words.end());
    text.push_back(0);
    EXPECT_EQ(Bytes(sent[1].begin() + 4, sent[1].end()), text);
    // Busy with it, the dancer makes no second one.
    net.sent.clear();
    screen->OnShortcutKey(4, 0);
    EXPECT_TRUE(Sent().empty());

    // The server's echo makes the figure react.
    Receive(kPlayerEffectAck, Payload().u8(1).u8(1));
    EXPECT_TRUE(screen->GetDancer(1)->IsReacting());

    // Walking: the up key asks, its release stops the dancer where it is.
    CDancer* local = screen->GetLocalDancer();
    local->StopReaction();
    local->motionFlag = 0;
    const D3DXVECTOR3 at = local->walkPosition;
    screen->OnShortcutKey(200, 0);
    ASSERT_EQ(FramesSent(kPlayerActionReq).size(), 1u);
    Payload want;
    want.u8(0).u8(0).u32(std::bit_cast<std::uint32_t>(at.x)).u32(std::bit_cast<std::uint32_t>(at.y))
        .u32(std::bit_cast<std::uint32_t>(at.z));
    const Bytes walk = FramesSent(kPlayerActionReq)[0];
    EXPECT_EQ(Bytes(walk.begin() + 4, walk.end()), want.bytes);
    // A duellist's walk answer is refused; a waiting dancer's is taken.
    Receive(kPlayerActionAck, Payload().u8(0).u8(3).u8(0).u32(0).u32(0).u32(0));
    EXPECT_FALSE(screen->GetDancer(0)->IsWalking());
    Receive(kPlayerActionAck, Payload().u8(3).u8(3).u8(0).u32(0).u32(0).u32(0));
    EXPECT_TRUE(screen->GetDancer(3)->IsWalking());
    net.sent.clear();
    screen->OnShortcutKeyUp(200, 0);
    ASSERT_EQ(FramesSent(kPlayerActionReq).size(), 1u);
    EXPECT_EQ(FramesSent(kPlayerActionReq)[0][5], 1) << "the stop";
}

TEST_F(PkGameTest, TheEndingWithThePunishmentWaitsForTheHostsDrawAndDressesTheLosers)
{
    room.pkPunishmentOn = 1;
    ASSERT_NO_FATAL_FAILURE(StartDuel(4));
    EXPECT_TRUE(Visible("PKFlag1"));
    ASSERT_NO_FATAL_FAILURE(MusicStarts());
    Receive(kSectionReportAck, Report(0, 0, 3000, 800));
    // Both duellists of both rounds drop out: the game is over.
    Receive(kPkPlayerOutAck, Payload().u8(0));
    Receive(kPkPlayerOutAck, Payload().u8(2));
    ASSERT_NO_FATAL_FAILURE(NextRoundStarts());
    Step(1);
    Receive(kPkPlayerOutAck, Payload().u8(1));
    Receive(kPkPlayerOutAck, Payload().u8(3));
    EXPECT_TRUE(screen->IsPkOver());
    ASSERT_TRUE(StepUntil([&] { return screen->GetEndPhase() == 7; }, 5000));
    EXPECT_EQ(screen->GetPkWinner(), 0);
    // The winner stands at its team's front, turned to the crowd.
    EXPECT_TRUE(At(screen->GetDancer(0), -30, -20));
    EXPECT_EQ(screen->GetDancer(0)->facing, 0);
    // A broadcast before the draw is not the one the ending waits for.
    Receive(kPkPunishmentAck, Payload().u8(1).u8(1).u8(1).u8(1));
    EXPECT_EQ(screen->GetTurnPlateDlg(), nullptr);

    // 2 s, 3 s, 0.7 s of the punishment's pictures, then 3 s: the host draws.
    ASSERT_TRUE(StepUntil([&] { return !FramesSent(kPkPunishmentReq).empty(); }, 12000));
    const Bytes draw = FramesSent(kPkPunishmentReq)[0];
    ASSERT_EQ(draw.size(), 10u);
    EXPECT_EQ(screen->GetEndPhase(), 2);
    // The winners' seats and those past the duel carry none; the losers
    // carry the costume drawn, or none for no costume.
    const std::uint8_t costume = screen->GetPkPunishment() < 0 ? 255 : std::uint8_t(screen->GetPkPunishment());
    EXPECT_EQ(Bytes(draw.begin() + 4, draw.end()), (Bytes{255, 255, costume, costume, 255, 255}));
    Step(20, 50);
    EXPECT_EQ(FramesSent(kPkPunishmentReq).size(), 1u) << "once";

    // The broadcast spins the wheel; its last costume is the one shown.
    Receive(kPkPunishmentAck, Payload().u8(255).u8(255).u8(4).u8(4));
    ASSERT_NE(screen->GetTurnPlateDlg(), nullptr);
    EXPECT_EQ(screen->GetPkPunishment(), 4);
    EXPECT_EQ(room.seats[2]->roomPose, 4);
    const CDancer* loser = screen->GetDancer(2);
    ASSERT_TRUE(StepUntil([&] { return screen->GetTurnPlateDlg() == nullptr; }, 15000));
    Step(1);
    // The losers wear the costume: new figures in the same places.
    EXPECT_NE(screen->GetDancer(2), loser);
    EXPECT_EQ(screen->GetDancer(2)->outfit, 4);
    EXPECT_EQ(ReplayEvents(21).size(), 2u);
    ASSERT_TRUE(StepUntil([&] { return screen->GetResultDlg() != nullptr; }, 15000));
}

TEST_F(PkGameTest, WithoutTheHostsDrawOrWithEqualTotalsTheResultsOpenAnyway)
{
    const struct Case {
        const char* what;
        int local;
        std::uint32_t score;
    } cases[] = {{"a silent host", 1, 3000}, {"equal totals", 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The last case's screen leaves first: leaving empties the seats.
        states.reset();
        room.seats.fill(nullptr);
        room.seatStates.fill(CRoomState::kSeatOpen);
        room.pkPunishmentOn = 1;
        GiveHeaders();
        ASSERT_NO_FATAL_FAILURE(StartDuel(4, c.local));
        ASSERT_NO_FATAL_FAILURE(MusicStarts());
        if (c.score)
            Receive(kSectionReportAck, Report(0, 0, c.score, 800));
        for (const std::uint8_t seat : {0, 2})
            Receive(kPkPlayerOutAck, Payload().u8(seat));
        ASSERT_NO_FATAL_FAILURE(NextRoundStarts());
        Step(1);
        for (const std::uint8_t seat : {1, 3})
            Receive(kPkPlayerOutAck, Payload().u8(seat));
        const std::uint32_t before = now;
        ASSERT_TRUE(StepUntil([&] { return screen->GetResultDlg() != nullptr; }, 30000));
        EXPECT_TRUE(FramesSent(kPkPunishmentReq).empty());
        if (c.score == 0) {
            EXPECT_EQ(screen->GetPkWinner(), 255);
        } else {
            // The pictures' 5.7 s, the draw's 3 s and the wait of 10 s.
            EXPECT_GE(now - before, 15700u);
        }
    }
}

TEST_F(PkGameTest, TheResultsAreListedTeamByTeamAndEqualFirstsAreADraw)
{
    const struct Case {
        const char* what;
        std::array<std::uint8_t, 4> placements;
        std::vector<std::uint8_t> rowSeats;
        bool draw;
    } cases[] = {
        {"team 2 won", {3, 4, 1, 2}, {2, 3, 0, 1}, false},
        {"equal firsts", {1, 2, 1, 2}, {0, 1, 2, 3}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The last case's screen leaves first: leaving empties the seats.
        states.reset();
        room.seats.fill(nullptr);
        room.seatStates.fill(CRoomState::kSeatOpen);
        GiveHeaders();
        ASSERT_NO_FATAL_FAILURE(StartDuel(4));
        ASSERT_NO_FATAL_FAILURE(MusicStarts());
        for (const std::uint8_t seat : {0, 2})
            Receive(kPkPlayerOutAck, Payload().u8(seat));
        ASSERT_NO_FATAL_FAILURE(NextRoundStarts());
        Step(1);
        for (const std::uint8_t seat : {1, 3})
            Receive(kPkPlayerOutAck, Payload().u8(seat));
        ASSERT_TRUE(StepUntil([&] { return screen->GetResultDlg() != nullptr; }));
        // The window builds its rows on its first frame.
        Step();
        Payload results;
        results.u32(4);
        for (std::uint8_t seat = 0; seat < 4; ++seat)
            Record(results, seat, 1000u * (4 - c.placements[seat]), c.placements[seat]);
        ASSERT_EQ(results.bytes.size(), 4u + 4 * 49);
        Receive(kGameResultAck, results);
        EXPECT_EQ(screen->IsPkDraw(), c.draw);
        // The window's rows, named by the seats' names.
        const char* names[] = {"A", "B", "C", "D"};
        for (std::size_t row = 0; row < c.rowSeats.size(); ++row)
            EXPECT_EQ(Label("nick" + std::to_string(row + 1)), names[c.rowSeats[row]]) << row;
        EXPECT_FALSE(Visible("win2"));
    }
}

TEST_F(PkGameTest, TheInstantReplayDancesTheRoundsPairByPairToTheirOwnMusic)
{
    ASSERT_NO_FATAL_FAILURE(StartDuel(4));
    ASSERT_NO_FATAL_FAILURE(MusicStarts());
    Receive(kSectionReportAck, Report(2, 0, 700, 800));
    for (const std::uint8_t seat : {0, 2})
        Receive(kPkPlayerOutAck, Payload().u8(seat));
    ASSERT_NO_FATAL_FAILURE(NextRoundStarts());
    ASSERT_TRUE(StepUntil([&] { return screen->GetPlayPhase() == CStateGameplay::kPhaseNotes; }));
    ASSERT_NO_FATAL_FAILURE(MusicStarts());
    Receive(kSectionReportAck, Report(3, 0, 600, 800));
    for (const std::uint8_t seat : {1, 3})
        Receive(kPkPlayerOutAck, Payload().u8(seat));
    ASSERT_TRUE(StepUntil([&] { return screen->GetResultDlg() != nullptr; }));
    // Each round's reports went to that round's list.
    EXPECT_FALSE(screen->GetReplay()->GetSteps(0, 2).empty());
    EXPECT_TRUE(screen->GetReplay()->GetSteps(0, 3).empty());
    EXPECT_FALSE(screen->GetReplay()->GetSteps(1, 3).empty());
    Step();
    Payload results;
    results.u32(4);
    for (std::uint8_t seat = 0; seat < 4; ++seat)
        Record(results, seat, 100, seat < 2 ? 1 : 2);
    Receive(kGameResultAck, results);
    Step(1);
    ASSERT_TRUE(screen->IsReplayShowStarted());
    // Round 0's pair at the front, the recorded figures, waiting for its music.
    EXPECT_EQ(screen->GetReplayDuelSeat(0), 0);
    EXPECT_EQ(screen->GetReplayDuelSeat(1), 2);
    EXPECT_EQ(screen->GetPkDuelist(0), screen->GetSeatDancer(0));
    EXPECT_EQ(screen->GetPkDuelist(1), screen->GetSeatDancer(2));
    EXPECT_EQ(screen->GetPkDuelist(1)->facing, 90);
    ASSERT_TRUE(StepUntil([&] { return screen->GetReplayMusicRound() == 0; }));
    // The round's end brings the next pair, whose music starts its round.
    ASSERT_TRUE(StepUntil([&] { return screen->GetReplayRound() == 1; }));
    EXPECT_EQ(screen->GetReplayDuelSeat(0), 1);
    EXPECT_EQ(screen->GetReplayDuelSeat(1), 3);
    EXPECT_EQ(screen->GetPkDuelist(0), screen->GetSeatDancer(1));
    EXPECT_EQ(screen->GetPkDuelist(0)->facing, 270);
    // The pair that danced turned to its places at the back.
    EXPECT_EQ(screen->GetSeatDancer(0)->facing, 305);
    ASSERT_TRUE(StepUntil([&] { return screen->GetReplayMusicRound() == 1; }));
}
