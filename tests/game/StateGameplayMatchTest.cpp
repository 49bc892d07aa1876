// The match screen with the sample installation's layout, songs, charts and
// dance scripts: the five rounds' data collected one answer after the other
// and the ready request after them, answers out of turn, round data that
// cannot be played, the schedule, the start at the server's time, the round
// ends and hand-overs with the combo carried, the fifth round's end, the
// result window's game and task verdict, the announcements and the
// onlooker's way out.
#include "Note/NotePlayer.h"
#include "State/StateGameplayMatch.h"
#include "System/AnimController.h"
#include "System/Hierarchy.h"
#include "System/RenderQueue.h"
#include "dialogs/StatisticDlg.h"
#include "platform/Gbk.h"
#include "tests/game/SongScreenFixture.h"
#include "tests/game/TestScreen.h"
#include "world/Avatar.h"
#include "world/MotionMgr.h"

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint16_t kMusicDataAck = 2504, kMatchRoundAck = 2506, kRoundEndAck = 4022, kRoomLeaveBCAck = 3007,
                        kSectionReportAck = 4015;
constexpr std::uint16_t kMusicDataReq = 2503, kRoundEndReq = 4021,
                        kReturnRoomReq = 3013, kGameFinishReq = 4016, kRoomLeaveReq = 3005;

std::uint16_t IdOf(const Bytes& frame) { return frame.size() < 4 ? 0 : std::uint16_t(frame[2] | frame[3] << 8); }

struct SEvent {
    std::uint8_t round;
    std::uint32_t seconds;
    std::uint8_t announcement;
};

Payload Schedule(const std::vector<SEvent>& events)
{
    Payload p;
    for (std::size_t i = 0; i < 6; ++i) {
        const SEvent e = i < events.size() ? events[i] : SEvent{255, 0, 0};
        p.u8(e.round).u32(e.seconds).u8(e.announcement);
    }
    return p;
}

} // namespace

class MatchScreenTest : public SongScreenTest {
protected:
    void SetUp() override
    {
        SongScreenTest::SetUp();
        motions.Load();
        ASSERT_FALSE(songs.keyboardSongs.empty());
        room.roomMode = 0;
    }
    // The song list position of round r's song.
    std::uint32_t SongOf(std::size_t r) const { return std::uint32_t(r % songs.keyboardSongs.size()); }
    // Round r's answer as the server sends it: the song of SongOf(r) at
    // level 1 with both of its chart headers.
    Payload RoundData(std::size_t r, std::int32_t status = 0)
    {
        Payload p;
        p.i32(status);
        if (status != 0)
            return p;
        const SongEntry& song = songs.keyboardSongs[SongOf(r)];
        std::ifstream in(testing_support::BuiltProgram("songs-src") / "charts" / (std::to_string(song.songId) + ".hdr"),
                         std::ios::binary);
        const Bytes headers((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        p.u32(SongOf(r)).u8(1);
        p.bytes.insert(p.bytes.end(), headers.begin(), headers.end());
        return p;
    }
    // The local dancer in seat 0 (or an onlooker in seat `local` past the
    // dancers), `dancers` dancers in all.
    void SeatMatch(int dancers = 1, int local = 0)
    {
        // A screen still up clears the room's seats as it goes.
        states.reset();
        room.seats.fill(nullptr);
        room.seatStates.fill(CRoomState::kSeatOpen);
        const char* names[] = {"A", "B", "C", "D", "E", "F"};
        for (int seat = 0; seat < dancers; ++seat)
            Seat(seat, names[seat], seat == local);
        if (local >= 6)
            Seat(local, "Watcher", true);
        room.hostSeat = 0;
    }
    // The match screen come to, its first frames run: round 0 is asked for.
    void ArriveMatch()
    {
        net.sent.clear();
        net.replies.clear();
        Run(9, 5);
        match = dynamic_cast<CStateGameplayMatch*>(states->GetCurrentState());
        ASSERT_NE(match, nullptr);
        screen = match;
        Step(2);
    }
    void Collect()
    {
        for (std::size_t r = 0; r < 5; ++r)
            Receive(kMusicDataAck, RoundData(r));
        Step();
    }
    // Collected, scheduled and started: round 0's chart runs.
    void StartMatch(const std::vector<SEvent>& events = {{0, 10, 1}})
    {
        ASSERT_NO_FATAL_FAILURE(ArriveMatch());
        Collect();
        Receive(kMatchRoundAck, Schedule(events));
        ASSERT_EQ(match->GetPlayPhase(), CStateGameplayMatch::kMatchWaitStart);
        Receive(kGameReadyAck, Payload().i32(std::int32_t(game.GetNow())));
        Step();
        ASSERT_EQ(match->GetPlayPhase(), CStateGameplayMatch::kMatchNotes);
        net.sent.clear();
    }
    void MusicStarts()
    {
        match->OnMusicStart();
        Step();
        ASSERT_EQ(match->GetPlayPhase(), CStateGameplayMatch::kMatchSections);
    }
    CNewNote& Engine() { return match->GetNotePlayer()->GetEngine(); }
    void EndChart() { Engine().SetState(CNewNote::kStateOver); }
    // The round ends and the server lets the next one begin at once.
    void NextRound()
    {
        EndChart();
        Step();
        ASSERT_TRUE(match->IsRoundEndSent());
        Receive(kRoundEndAck, Payload().i32(std::int32_t(game.GetNow())));
        Step();
    }
    std::vector<Bytes> SentOf(std::uint16_t id)
    {
        std::vector<Bytes> found;
        for (const Bytes& f : Sent())
            if (IdOf(f) == id)
                found.push_back(f);
        return found;
    }
    void StepUntilLeftMatch()
    {
        for (int i = 0; i < 500 && states->GetCurrentStateId() == 9; ++i)
            Step();
    }
    // The last round's chart ends; frames, the figures' finish motions
    // running, until the result window is up.
    void EndMatch()
    {
        EndChart();
        for (int i = 0; i < 400 && !match->GetResultDlg(); ++i) {
            Step(1, 50);
            queue.UpdateScene();
        }
        ASSERT_NE(match->GetResultDlg(), nullptr);
    }
    // A record of the results 4018 for `seat` at `rank`.
    static void AddResult(Payload& results, std::uint8_t seat, std::uint8_t rank)
    {
        results.u8(seat).u32(10).u32(5).u32(1).u32(0).u32(7).u32(900).u8(rank);
        results.u32(120).u32(30).u32(0).u8(0).u32(0).u8(0).u8(0).u32(0);
    }

    // Whether the dancer's figure plays one of the group's motions.
    bool PlaysGroup(const CDancer& dancer, int group)
    {
        const CAnimController* controller = dancer.GetAvatar()->GetSkeleton()->GetAnimController();
        for (std::size_t i = 0; i < motions.GetMotionCount(group, dancer.GetSex()); ++i)
            if (controller->m_motion && controller->m_motion == motions.GetMotion(group, i, dancer.GetSex()))
                return true;
        return false;
    }

    CRenderQueue queue;
    CMotionMgr motions;
    CStateGameplayMatch* match = nullptr;
    // The match room the match goes back to.
    test_screen::Registration matchRoom{{6}};
};

TEST_F(MatchScreenTest, TheRoundsAreAskedForOneAfterTheOtherAndTheReadyRequestFollowsOnTheNextFrame)
{
    SeatMatch();
    ASSERT_NO_FATAL_FAILURE(ArriveMatch());
    EXPECT_EQ(match->GetPlayPhase(), CStateGameplayMatch::kMatchCollect);
    EXPECT_EQ(Sent(), (std::vector<Bytes>{{0x05, 0x00, 0xC7, 0x09, 0x00}}));
    for (std::uint8_t r = 0; r < 5; ++r) {
        SCOPED_TRACE(int(r));
        net.sent.clear();
        net.replies.clear();
        Receive(kMusicDataAck, RoundData(r));
        EXPECT_EQ(match->GetRoundMusicIds()[r], SongOf(r));
        EXPECT_EQ(match->GetRoundLevels()[r], 1);
        ASSERT_NE(match->GetRoundNotePlayer(r), nullptr);
        EXPECT_TRUE(match->GetRoundNotePlayer(r)->GetEngine().IsLoaded());
        if (r < 4) {
            EXPECT_EQ(Sent(), (std::vector<Bytes>{{0x05, 0x00, 0xC7, 0x09, std::uint8_t(r + 1)}}));
        }
        else
            EXPECT_TRUE(Sent().empty());
        if (r == 0) {
            // The first round's song and its time at the room's level.
            const std::int32_t length = songs.keyboardSongs[SongOf(0)].length[room.difficulty];
            char time[32];
            std::snprintf(time, sizeof time, "%d : %02d    -- : --", length / 60, length % 60);
            EXPECT_EQ(Label("musictime"), time);
            EXPECT_EQ(Label("musiclev"), std::to_string(songs.keyboardSongs[SongOf(0)].level[1]));
        }
    }
    Step();
    EXPECT_EQ(Sent(), (std::vector<Bytes>{{0x04, 0x00, 0xCF, 0x09}}));
    EXPECT_EQ(match->GetRoundCounter(), 0);

    // A late answer, or one asking past the rounds, changes no round.
    net.sent.clear();
    Payload late = RoundData(1);
    late.bytes[4] = 0;
    Receive(kMusicDataAck, late);
    Step(3);
    EXPECT_EQ(match->GetRoundMusicIds()[0], SongOf(0));
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(match->GetPlayPhase(), CStateGameplayMatch::kMatchCollect);
}

TEST_F(MatchScreenTest, RoundDataThatCannotBePlayedAreExplainedAndLeadBackToTheMatchRoom)
{
    const struct Case {
        const char* what;
        std::int32_t status;
        std::uint32_t song;    // 0: the round's own
        bool damageHeader;
        std::uint8_t keyboardMode;
    } cases[] = {
        {"refused by the server", 3, 0, false, 1},
        {"a song the list does not hold", 0, 50000, false, 1},
        {"a chart that does not match", 0, 0, true, 1},
        {"a song list of neither input", 0, 0, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        room.seats.fill(nullptr);
        room.seatStates.fill(CRoomState::kSeatOpen);
        room.keyboardMode = 1;
        SeatMatch();
        ASSERT_NO_FATAL_FAILURE(ArriveMatch());
        Receive(kMusicDataAck, RoundData(0));
        room.keyboardMode = c.keyboardMode;
        net.sent.clear();
        Payload answer = RoundData(1, c.status);
        if (c.song != 0)
            for (int i = 0; i < 4; ++i)
                answer.bytes[4 + std::size_t(i)] = std::uint8_t(c.song >> (8 * i));
        if (c.damageHeader)
            answer.bytes[9 + 84 + 40] ^= 0x5A;
        Receive(kMusicDataAck, answer);
        // The program goes on: the box says why, the server hears the match
        // is over for this player, and nothing more is asked.
        EXPECT_EQ(ui.GetMessageBoxType(), 1);
        EXPECT_FALSE(ui.GetMessageBoxText().empty());
        EXPECT_EQ(SentOf(kGameFinishReq).size(), 1u);
        EXPECT_TRUE(SentOf(kMusicDataReq).empty());
        room.keyboardMode = 1;
        Step(5);
        EXPECT_EQ(states->GetCurrentStateId(), 9);
        ASSERT_NO_FATAL_FAILURE(CloseBox());
        StepUntilLeftMatch();
        // The match room, not the plain room, whose way out would leave the
        // match's channel.
        EXPECT_EQ(states->GetCurrentStateId(), 6);
        ASSERT_FALSE(Sent().empty());
        EXPECT_EQ(IdOf(Sent().back()), kReturnRoomReq);
    }
}

TEST_F(MatchScreenTest, TheScheduleKeepsItsFirstRecordDropsRoundsOfNoneAndSetsTheMatchUpOnce)
{
    SeatMatch();
    ASSERT_NO_FATAL_FAILURE(ArriveMatch());
    // Before the rounds are in, a schedule sets nothing up.
    Receive(kMatchRoundAck, Schedule({{0, 10, 1}}));
    EXPECT_TRUE(match->GetRoundEvents().empty());
    Collect();
    net.sent.clear();
    Receive(kMatchRoundAck, Schedule({{255, 5, 2}, {1, 20, 3}, {255, 7, 1}, {3, 40, 4}}));
    const auto& events = match->GetRoundEvents();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].round, 255);
    EXPECT_EQ(events[0].secondsLeft, 5u);
    EXPECT_EQ(events[1].round, 1);
    EXPECT_EQ(events[1].announcement, 3);
    EXPECT_EQ(events[2].round, 3);
    EXPECT_EQ(match->GetPlayPhase(), CStateGameplayMatch::kMatchWaitStart);
    EXPECT_EQ(Sent(), (std::vector<Bytes>{{0x04, 0x00, 0xBB, 0x0F}}));
    ASSERT_NE(match->GetLocalDancer(), nullptr);
    // A match's replay: mode 3.
    EXPECT_EQ(match->GetReplay()->GetHeader().Mode(), 3);

    net.sent.clear();
    Receive(kMatchRoundAck, Schedule({{2, 10, 1}}));
    EXPECT_EQ(match->GetRoundEvents().size(), 3u);
    EXPECT_TRUE(Sent().empty());
}

TEST_F(MatchScreenTest, TheFirstRoundStartsWhenTheGameClockReachesTheServersTime)
{
    SeatMatch();
    ASSERT_NO_FATAL_FAILURE(ArriveMatch());
    Collect();
    Receive(kMatchRoundAck, Schedule({}));
    const std::uint32_t start = game.GetNow() + 300;
    Receive(kGameReadyAck, Payload().i32(std::int32_t(start)));
    EXPECT_EQ(match->GetPlayPhase(), CStateGameplayMatch::kMatchWaitRound);
    EXPECT_FALSE(Visible("win1"));
    EXPECT_TRUE(Visible("win2"));
    // A second start answer changes nothing.
    Receive(kGameReadyAck, Payload().i32(std::int32_t(start + 100000)));
    EXPECT_EQ(match->GetRoundStartTime(), start);
    Step(5);
    EXPECT_EQ(match->GetPlayPhase(), CStateGameplayMatch::kMatchWaitRound);
    for (int i = 0; i < 50 && match->GetPlayPhase() == CStateGameplayMatch::kMatchWaitRound; ++i)
        Step();
    EXPECT_EQ(match->GetPlayPhase(), CStateGameplayMatch::kMatchNotes);
    EXPECT_GE(std::int32_t(game.GetNow() - start), 0);
    EXPECT_EQ(Engine().GetState(), CNewNote::kStatePlaying);
}

TEST_F(MatchScreenTest, AStartTimeJustBeforeTheClocksWrapHasPassed)
{
    // The clocks compare as a signed difference: a server time just before
    // the wrap is behind a game clock just past it, not far ahead.
    SeatMatch();
    ASSERT_NO_FATAL_FAILURE(ArriveMatch());
    Collect();
    Receive(kMatchRoundAck, Schedule({}));
    ASSERT_LT(game.GetNow(), 0x10000000u);
    Receive(kGameReadyAck, Payload().i32(-std::int32_t(game.GetNow()) - 500));
    Step();
    EXPECT_EQ(match->GetPlayPhase(), CStateGameplayMatch::kMatchNotes);
}

TEST_F(MatchScreenTest, ARoundsEndIsToldOnceAndTheNextRoundGoesOnFromItsCombo)
{
    SeatMatch();
    ASSERT_NO_FATAL_FAILURE(StartMatch());
    ASSERT_NO_FATAL_FAILURE(MusicStarts());
    Engine().SetCombo(37);
    EndChart();
    Step(3);
    EXPECT_EQ(SentOf(kRoundEndReq), (std::vector<Bytes>{{0x04, 0x00, 0xB5, 0x0F}}));

    const std::uint32_t start = game.GetNow() + 200;
    Receive(kRoundEndAck, Payload().i32(std::int32_t(start)));
    EXPECT_EQ(match->GetCurrentRound(), 1);
    EXPECT_EQ(match->GetPlayPhase(), CStateGameplayMatch::kMatchWaitRound);
    EXPECT_EQ(match->GetCarriedCombo(), 37);
    EXPECT_EQ(match->GetNotePlayer(), match->GetRoundNotePlayer(1));
    EXPECT_EQ(match->GetRoundNotePlayer(0)->GetEngine().GetState(), CNewNote::kStateOver);
    // Later rounds show their song at their own level.
    EXPECT_EQ(Label("musiclev"), std::to_string(songs.keyboardSongs[SongOf(1)].level[1]));

    // A repeated round end starts no further round.
    Receive(kRoundEndAck, Payload().i32(std::int32_t(start)));
    EXPECT_EQ(match->GetCurrentRound(), 1);
    for (int i = 0; i < 50 && match->GetPlayPhase() == CStateGameplayMatch::kMatchWaitRound; ++i)
        Step();
    ASSERT_EQ(match->GetPlayPhase(), CStateGameplayMatch::kMatchNotes);
    EXPECT_EQ(Engine().GetCombo(), 37);
}

// Under TARNWICK_TEST_NOTE_LOG each round writes its chart's start, its
// clock and the judgements of its own chart, the second round's as the
// first's.
TEST_F(MatchScreenTest, EachRoundWritesItsStartClockAndJudgementsToTheNoteLog)
{
    std::string dir = (std::filesystem::temp_directory_path() / "tarnwick-test-XXXXXX").string();
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    const std::unique_ptr<std::string, void (*)(std::string*)> removed(
        &dir, [](std::string* d) { std::filesystem::remove_all(*d); });
    const std::filesystem::path file = std::filesystem::path(dir) / "note.txt";
    ScopedEnv log{"TARNWICK_TEST_NOTE_LOG"};
    setenv("TARNWICK_TEST_NOTE_LOG", file.c_str(), 1);
    // The lines since the last start, by their first word.
    const auto sinceStart = [&] {
        std::map<std::string, int> words;
        std::ifstream in(file);
        for (std::string line; std::getline(in, line);) {
            const std::string word = line.substr(0, line.find(' '));
            if (word == "start")
                words.clear();
            ++words[word];
        }
        return words;
    };
    // The chart's notes pass unplayed, each judged a miss.
    const auto playUntilJudged = [&] {
        for (int i = 0; i < 600 && sinceStart()["judge"] == 0; ++i)
            Step(1, 50);
    };

    SeatMatch();
    ASSERT_NO_FATAL_FAILURE(StartMatch());
    playUntilJudged();
    const auto first = sinceStart();
    EXPECT_EQ(first.count("start"), 1u);
    EXPECT_GT(first.count("clock"), 0u);
    EXPECT_GT(first.count("judge"), 0u);

    ASSERT_NO_FATAL_FAILURE(NextRound());
    ASSERT_EQ(match->GetCurrentRound(), 1);
    playUntilJudged();
    const auto second = sinceStart();
    EXPECT_EQ(second.count("start"), 1u);
    EXPECT_GT(second.count("clock"), 0u);
    EXPECT_GT(second.count("judge"), 0u);
    // Each start names its round's chart.
    std::vector<std::string> charts;
    std::ifstream in(file);
    for (std::string word, at, chart; in >> word;)
        if (word == "start" && in >> at >> chart)
            charts.push_back(chart);
    EXPECT_EQ(charts, (std::vector<std::string>{songs.keyboardSongs[SongOf(0)].FileNameText(),
                                                songs.keyboardSongs[SongOf(1)].FileNameText()}));
}

TEST_F(MatchScreenTest, TheFifthRoundsEndFinishesTheMatchWithoutARoundEnd)
{
    SeatMatch();
    ASSERT_NO_FATAL_FAILURE(StartMatch());
    for (int r = 0; r < 4; ++r)
        ASSERT_NO_FATAL_FAILURE(NextRound());
    ASSERT_EQ(match->GetCurrentRound(), 4);
    ASSERT_EQ(match->GetPlayPhase(), CStateGameplayMatch::kMatchNotes);
    net.sent.clear();
    EndChart();
    Step(3);
    EXPECT_TRUE(SentOf(kRoundEndReq).empty());
    // A match of one dancer opens its results at once.
    EXPECT_TRUE(match->IsSongEnded());
    EXPECT_NE(match->GetResultDlg(), nullptr);
    // The window tells the server no task was done: a match asks none,
    // where the song screen would count a level without a task as done.
    EXPECT_EQ(SentOf(kGameFinishReq), (std::vector<Bytes>{{0x0A, 0x00, 0xB0, 0x0F, 0, 0, 0, 0, 0, 0}}));
    // And a round end out of turn after the last round starts nothing.
    Receive(kRoundEndAck, Payload().i32(std::int32_t(game.GetNow())));
    EXPECT_EQ(match->GetCurrentRound(), 4);
}

TEST_F(MatchScreenTest, TheResultsStartTheReplayOfEveryRoundBehindTheWindow)
{
    SeatMatch(2);
    ASSERT_NO_FATAL_FAILURE(StartMatch());
    for (int r = 0; r < 5; ++r) {
        ASSERT_NO_FATAL_FAILURE(MusicStarts());
        Step(3, 50);
        if (r < 4) {
            ASSERT_NO_FATAL_FAILURE(NextRound());
        }
    }
    ASSERT_NO_FATAL_FAILURE(EndMatch());
    // A count far past the records, a seat past the sixteen and a team past
    // the four among them: only the whole records of real seats count.
    Payload results;
    results.u32(0x7FFFFFFF);
    for (const std::uint8_t seat : {std::uint8_t(0), std::uint8_t(200), std::uint8_t(1)})
        AddResult(results, seat, 1);
    Receive(4018, results);
    EXPECT_EQ(match->GetReplay()->GetState(), CReplay::kPlaying);
    for (int i = 0; i < 400 && match->GetReplayRound() < 4; ++i) {
        Step(1, 50);
        queue.UpdateScene();
    }
    // Every recorded round begins again on its own script, the live dancers
    // gone for the recorded ones.
    EXPECT_EQ(match->GetReplayRound(), 4);
    EXPECT_EQ(match->GetDancer(0), nullptr);
    EXPECT_EQ(match->GetPlayPhase(), CStateGameplayMatch::kMatchReplay);
}

TEST_F(MatchScreenTest, TheResultWindowJudgesTheWinByTheRoomsGame)
{
    // Three dancers in two teams, the local one ranked second: second of
    // three seats wins, second of two teams does not.
    const struct Case {
        std::uint8_t mode;
        bool won;
    } cases[] = {{0, true}, {1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << int(c.mode));
        states.reset();
        room.seats.fill(nullptr);
        room.seatStates.fill(CRoomState::kSeatOpen);
        Seat(0, "A", true, 1);
        Seat(1, "B", false, 1);
        Seat(2, "C", false, 2);
        room.hostSeat = 0;
        room.roomMode = c.mode;
        ASSERT_NO_FATAL_FAILURE(StartMatch());
        for (int r = 0; r < 4; ++r)
            ASSERT_NO_FATAL_FAILURE(NextRound());
        ASSERT_NO_FATAL_FAILURE(EndMatch());
        Payload results;
        results.u32(3);
        AddResult(results, 0, 2);
        AddResult(results, 1, 1);
        AddResult(results, 2, 3);
        Receive(4018, results);
        EXPECT_EQ(match->GetResultDlg()->HasWon(), c.won);
    }
}

TEST_F(MatchScreenTest, AMatchOverForTheLocalDancerEndsWithItsRound)
{
    SeatMatch();
    ASSERT_NO_FATAL_FAILURE(StartMatch());
    ASSERT_NO_FATAL_FAILURE(MusicStarts());
    match->GetLocalDancer()->hp = CDancer::kHpFloor;
    for (int i = 0; i < 200 && !match->GetResultDlg(); ++i)
        Step(1, 50);
    EXPECT_TRUE(match->IsMatchOver());
    EXPECT_TRUE(SentOf(kRoundEndReq).empty());
    EXPECT_NE(match->GetResultDlg(), nullptr);
}

TEST_F(MatchScreenTest, TheEndingsWinnerInTeamsMustScoreMoreThanTheLeaderBeforeAndAnEmptySeatScoresNothing)
{
    const struct Case {
        const char* what;
        std::array<std::int32_t, 3> leaders;
        std::array<std::int32_t, 4> points;
        std::int32_t winningTeam; // 0: nobody wins
    } cases[] = {
        {"the first leader's team", {0, 2, -1}, {300, 0, 200, 0}, 1},
        {"a tie keeps the earlier", {0, 2, -1}, {300, 0, 300, 0}, 1},
        {"a later leader scoring more", {1, 3, -1}, {0, 10, 0, 11}, 2},
        {"no first leader, a later one of no score", {-1, 2, -1}, {0, 0, 0, 0}, 0},
        {"no first leader, a later one who scored", {-1, 2, -1}, {0, 0, 5, 0}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        states.reset();
        room.seats.fill(nullptr);
        room.seatStates.fill(CRoomState::kSeatOpen);
        room.startValue = 1;
        Seat(0, "A", true, 1);
        Seat(1, "B", false, 1);
        Seat(2, "C", false, 2);
        Seat(3, "D", false, 2);
        room.hostSeat = 0;
        ASSERT_NO_FATAL_FAILURE(StartMatch());
        ASSERT_NO_FATAL_FAILURE(MusicStarts());
        match->FinishMatch();
        Step();
        ASSERT_EQ(EndPhase(), CStateGameplay::kEndWait);
        // The dancers' figures still at a dance move's speed.
        for (std::uint8_t seat = 0; seat < 4; ++seat) {
            CDancer* dancer = match->GetDancer(match->SeatToDancer(seat));
            ASSERT_NE(dancer, nullptr);
            dancer->points = c.points[seat];
            dancer->GetAvatar()->GetSkeleton()->GetAnimController()->m_speed = 0.05f;
        }
        LeaderSeats() = c.leaders;
        Step();
        ASSERT_EQ(EndPhase(), CStateGameplay::kEndFinish);
        for (std::uint8_t seat = 0; seat < 4; ++seat) {
            SCOPED_TRACE(int(seat));
            const CDancer& dancer = *match->GetDancer(match->SeatToDancer(seat));
            const bool wins = dancer.team == c.winningTeam;
            EXPECT_TRUE(PlaysGroup(dancer, wins ? CStateGameplay::kWinnerGroup : CStateGameplay::kLoserGroup));
            EXPECT_FLOAT_EQ(dancer.GetAvatar()->GetSkeleton()->GetAnimController()->m_speed, 0.03f);
        }
        room.startValue = 0;
    }
}

TEST_F(MatchScreenTest, AnAnnouncementWaitsAtTheHeadForItsRound)
{
    SeatMatch();
    // Round 1's announcement first, then one of round 0 behind it, which the
    // head holds back, then one of round 2.
    ASSERT_NO_FATAL_FAILURE(StartMatch({{1, 100000, 2}, {0, 100000, 1}, {2, 100000, 3}}));
    ASSERT_NO_FATAL_FAILURE(MusicStarts());
    Step(5);
    EXPECT_EQ(match->GetAnnouncementsPlayed(), 0u);
    EXPECT_EQ(match->GetRoundEvents().size(), 3u);
    ASSERT_NO_FATAL_FAILURE(NextRound());
    ASSERT_NO_FATAL_FAILURE(MusicStarts());
    Step();
    // Round 1's plays; round 0's, passed, goes; round 2's waits.
    EXPECT_EQ(match->GetAnnouncementsPlayed(), 1u);
    ASSERT_EQ(match->GetRoundEvents().size(), 1u);
    EXPECT_EQ(match->GetRoundEvents()[0].round, 2);
}

TEST_F(MatchScreenTest, AScheduleHeadOfNoRoundHoldsNoAnnouncementBack)
{
    SeatMatch();
    ASSERT_NO_FATAL_FAILURE(StartMatch({{255, 100000, 2}, {0, 100000, 1}}));
    ASSERT_NO_FATAL_FAILURE(MusicStarts());
    Step();
    EXPECT_EQ(match->GetAnnouncementsPlayed(), 1u);
    EXPECT_TRUE(match->GetRoundEvents().empty());
}

TEST_F(MatchScreenTest, AnotherDancersReportAddsOnlyItsPerfectsAndGoesToTheRoundsReplay)
{
    SeatMatch(2);
    ASSERT_NO_FATAL_FAILURE(StartMatch());
    ASSERT_NO_FATAL_FAILURE(NextRound());
    CDancer* other = match->GetDancer(1);
    ASSERT_NE(other, nullptr);
    Receive(kSectionReportAck, Payload().u8(1).u32(0).u32(std::bit_cast<std::uint32_t>(2.0f)).u32(500).i32(600).u32(7));
    EXPECT_EQ(other->judgements[0], 7);
    EXPECT_EQ(other->judgements[1] + other->judgements[2], 0);
    EXPECT_EQ(other->points, 500);
    EXPECT_EQ(other->hp, 600);
    EXPECT_FALSE(match->GetReplay()->GetSteps(1, 1).empty());
    EXPECT_TRUE(match->GetReplay()->GetSteps(0, 1).empty());
}

TEST_F(MatchScreenTest, TheLocalPlayerLeavingTheRoomLeavesNoDancerBehindAndGoesToTheWebPage)
{
    SeatMatch(2);
    ASSERT_NO_FATAL_FAILURE(StartMatch());
    Receive(kRoomLeaveBCAck, Payload().u8(0));
    EXPECT_EQ(match->GetLocalDancer(), nullptr);
    EXPECT_EQ(match->GetNextScreen(), 13);
    // The frames until the change play nothing more.
    Step(5);
}

TEST_F(MatchScreenTest, AnOnlookerLeavesWithCtrlQAndDancersCannot)
{
    for (const int local : {0, 7}) {
        SCOPED_TRACE(local);
        room.seats.fill(nullptr);
        room.seatStates.fill(CRoomState::kSeatOpen);
        SeatMatch(1, local);
        ASSERT_NO_FATAL_FAILURE(StartMatch());
        EXPECT_EQ(match->IsOnlooker(), local >= 6);
        EXPECT_EQ(Visible("AudiLabel"), local >= 6);
        match->OnShortcutKey(CStateGameplay::kKeyQ, 0);
        EXPECT_TRUE(SentOf(kRoomLeaveReq).empty());
        match->OnShortcutKey(CStateGameplay::kKeyQ, 0x08);
        EXPECT_EQ(SentOf(kRoomLeaveReq).size(), local >= 6 ? 1u : 0u);
        if (local >= 6) {
            EXPECT_FALSE(Visible("normalgame"));
            EXPECT_EQ(ui.GetMessageBoxText(), gbk::FromUtf8("退回大厅……"));
        }
        // The song screen's other keys do nothing here.
        const std::int32_t speed = Engine().GetScrollSpeedIndex();
        match->OnShortcutKey(63, 0);
        EXPECT_EQ(Engine().GetScrollSpeedIndex(), speed);
    }
}

TEST_F(MatchScreenTest, TheRoomsModeChoosesTheGameWindowAndAnOnlookerSeesNeither)
{
    const struct Case {
        std::uint8_t mode;
        int local;
        bool normal, pk;
    } cases[] = {{0, 0, true, false}, {1, 0, false, true}, {2, 0, true, false}, {0, 7, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << int(c.mode) << " seat " << c.local);
        SeatMatch(1, c.local);
        room.roomMode = c.mode;
        ASSERT_NO_FATAL_FAILURE(StartMatch());
        EXPECT_EQ(Visible("normalgame"), c.normal);
        EXPECT_EQ(Visible("PKgame"), c.pk);
        // The life gauge is the match's whatever the room's rule.
        EXPECT_TRUE(Visible("WinMyHp"));
    }
}

TEST_F(MatchScreenTest, F2CyclesTheFixedCamerasAndBackToThePath)
{
    SeatMatch();
    ASSERT_NO_FATAL_FAILURE(StartMatch());
    std::vector<std::int32_t> seen;
    for (int i = 0; i < 7; ++i) {
        match->OnShortcutKey(CStateGameplay::kKeyF2, 0);
        seen.push_back(match->GetCameraIndex());
    }
    EXPECT_EQ(seen, (std::vector<std::int32_t>{0, 1, 2, 3, 4, 5, -1}));
}

TEST(MatchReplaySpeed, AZeroValueGivesTheOrdinarySpeed)
{
    EXPECT_EQ(CStateGameplayMatch::ReplaySpeed(120, 60), 2.0f);
    EXPECT_EQ(CStateGameplayMatch::ReplaySpeed(120, 0), 1.0f);
    EXPECT_EQ(CStateGameplayMatch::ReplaySpeed(0, 0), 1.0f);
}
