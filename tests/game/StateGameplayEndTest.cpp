// The song's end on the sample installation: the beginner tasks, the finish
// motions and when the result window opens, the results it is given and in
// which rows, and the instant replay the stage plays behind it until the
// window leaves for the room.
#include "2DControl/CtlNumLabel.h"
#include "Note/NotePlayer.h"
#include "Note/Replay.h"
#include "dialogs/StatisticDlg.h"
#include "System/RenderQueue.h"
#include "game/StateId.h"
#include "world/MotionMgr.h"
#include "tests/game/SongScreenFixture.h"
#include "world/Avatar.h"

#include <filesystem>

namespace {

constexpr std::uint16_t kGameResultAck = 4018, kGameFinishReq = 4016;

struct Row {
    std::uint8_t seat;
    std::uint32_t perfect, score;
    std::uint8_t rank;
    std::uint8_t levelUp = 0;
};

// GameResultAck as laid out by hand: the count, then per record the seat,
// the four counts, the maximum combo, the score, the rank, the experience,
// both G-coin amounts, the level-up count, privity and the task byte (the
// energy rule's explosion bytes and bonus), the exemption byte and the
// minutes played.
Payload Results(const std::vector<Row>& rows, bool energy = false)
{
    Payload p;
    p.u32(std::uint32_t(rows.size()));
    for (const Row& r : rows) {
        p.u8(r.seat).u32(r.perfect).u32(2).u32(1).u32(0).u32(r.perfect).u32(r.score);
        p.u8(r.rank).u32(40).u32(10).u32(5).u8(r.levelUp).u32(0).u8(0);
        if (energy)
            p.raw({255, 255, 255, 255, 255}).u32(0);
        p.u8(0).u32(30);
    }
    return p;
}

std::vector<std::int32_t> EventTypes(const CReplay& replay, std::int32_t type)
{
    std::vector<std::int32_t> subjects;
    for (const SReplayEvent& e : replay.GetEvents())
        if (e.type == type)
            subjects.push_back(e.subject == SReplayEvent::kNoSubject ? -1 : e.subject);
    return subjects;
}

} // namespace

TEST(SongEndTaskTest, EachLevelsTaskAndTheLevelsWithoutOne)
{
    using Facts = CStateGameplay::STaskFacts;
    const struct Case {
        const char* what;
        Facts facts;
        bool done;
    } cases[] = {
        {"level 2 has no task", {.level = 2}, true},
        {"level 3: three stars and a combo of 50", {.level = 3, .stars = 3, .maxCombo = 50}, true},
        {"level 3 with a combo of 49", {.level = 3, .stars = 3, .maxCombo = 49}, false},
        {"level 5 needs a team formation", {.level = 5, .maxCombo = 80}, false},
        {"level 5 in teams", {.level = 5, .maxCombo = 80, .teamMode = 2}, true},
        {"level 7: the couple game and a friend", {.level = 7, .gameMode = 2, .friends = 1}, true},
        {"level 7 without a friend", {.level = 7, .gameMode = 2}, false},
        {"level 9: four items in the bag", {.level = 9, .bagItems = 4}, true},
        {"level 9 with three", {.level = 9, .bagItems = 3}, false},
        {"level 13 only in the men-versus-women game", {.level = 13, .stars = 20, .maxCombo = 999}, false},
        {"level 13 in it", {.level = 13, .gameMode = 1}, true},
        {"level 19: at most 20 misses", {.level = 19, .stars = 7, .misses = 20}, true},
        {"level 19 with 21", {.level = 19, .stars = 7, .misses = 21}, false},
        {"level 22: reverse keys", {.level = 22, .stars = 3, .maxCombo = 50, .subMode = 2}, true},
        {"level 39: the slowest speed", {.level = 39, .stars = 7, .speedIndex = 0}, true},
        {"level 79: every note at speed 7", {.level = 79, .stars = 9, .hitRate = 100, .speedIndex = 7}, true},
        {"level 79 one note short", {.level = 79, .stars = 9, .hitRate = 99.99f, .speedIndex = 7}, false},
        {"level 98 with too few stars", {.level = 98, .stars = 12, .hitRate = 100, .speedIndex = 7}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CStateGameplay::TaskDone(c.facts), c.done) << c.what;
}

class SongEndTest : public SongScreenTest {
protected:
    void SetUp() override
    {
        SongScreenTest::SetUp();
        // The finish motions are the sample's, and the figures stand on a
        // scene.
        motions.Load();
    }
    void TearDown() override
    {
        std::filesystem::remove_all(kReplayFolder);
        SongScreenTest::TearDown();
    }
    // Two dancers, the local one the host, on keyboards or mats; the song
    // under way.
    void Play(bool localDances = true, bool mats = false)
    {
        const std::uint8_t input = mats ? 0 : 1;
        Seat(0, "Host", localDances, 0, input);
        Seat(1, "Second", false, 0, input);
        if (!localDances)
            Seat(6, "Watcher", true);
        room.TakeDancerCopies();
        ASSERT_NO_FATAL_FAILURE(Open());
        PlayPhase() = CStateGameplay::kPhaseSections;
    }
    void EndSong() { screen->GetNotePlayer()->GetEngine().SetState(CNewNote::kStateOver); }
    // Frames until the window is up, at most `ms`.
    std::uint32_t StepUntilWindow(std::uint32_t ms)
    {
        std::uint32_t waited = 0;
        while (!screen->GetResultDlg() && waited < ms) {
            Step(1, 50);
            // The figures' motions run as the scene is updated.
            queue.UpdateScene();
            waited += 50;
        }
        return waited;
    }
    std::vector<std::uint16_t> SentIds()
    {
        std::vector<std::uint16_t> ids;
        for (CMsg& m : net.sent)
            ids.push_back(m.GetID());
        return ids;
    }

    CRenderQueue queue;
    CMotionMgr motions;
};

TEST_F(SongEndTest, ASongThatRanOutEndsInFinishMotionsThenTheWindow)
{
    ASSERT_NO_FATAL_FAILURE(Play());
    EndSong();
    Step();
    EXPECT_TRUE(screen->IsSongEnded());
    EXPECT_EQ(screen->GetResultDlg(), nullptr);
    Step(2);
    ASSERT_EQ(screen->GetEndPhase(), CStateGameplay::kEndFinish);
    // The host leads and wins; each dancer's motion is in the replay.
    const CReplay& replay = *screen->GetReplay();
    EXPECT_EQ(EventTypes(replay, 13), (std::vector<std::int32_t>{0, 1}));
    EXPECT_EQ(replay.GetEvents()[replay.GetEvents().size() - 2].f, CStateGameplay::kWinnerGroup);
    EXPECT_EQ(replay.GetEvents().back().f, CStateGameplay::kLoserGroup);
    EXPECT_TRUE(screen->GetDancer(0)->IsMotionPlaying());

    // The window opens once both motions have ended, before the phase's
    // time-out, and tells the server the song is finished.
    const std::uint32_t waited = StepUntilWindow(CStateGameplay::kFinishTimeoutMs + 500);
    ASSERT_NE(screen->GetResultDlg(), nullptr);
    EXPECT_LT(waited, CStateGameplay::kFinishTimeoutMs);
    EXPECT_FALSE(room.acceptRoomMessages);
    Step();
    EXPECT_EQ(SentIds(), (std::vector<std::uint16_t>{kGameFinishReq}));
    // The finish value 0, then the task's verdict: the host's level asks no
    // task, which counts as done.
    EXPECT_EQ(FramesSent(kGameFinishReq), (std::vector<Bytes>{{0x0A, 0x00, 0xB0, 0x0F, 0, 0, 0, 0, 0, 1}}));
}

TEST_F(SongEndTest, AKnockOutOpensTheWindowWithoutFinishMotions)
{
    ASSERT_NO_FATAL_FAILURE(Play());
    // The knock-out's animation has played.
    GameOverState() = 3;
    EndSong();
    Step();
    EXPECT_NE(screen->GetResultDlg(), nullptr);
    EXPECT_EQ(screen->GetEndPhase(), CStateGameplay::kEndIdle);
    EXPECT_TRUE(EventTypes(*screen->GetReplay(), 13).empty());
}

// Alone in his room he is ranked first of one: knocked out, he lost.
TEST_F(SongEndTest, ALoneDancerKnockedOutIsShownTheLossAndOneWhoDancedToTheEndTheWin)
{
    for (const bool knockedOut : {true, false}) {
        SCOPED_TRACE(knockedOut ? "knocked out" : "to the end");
        Seat(0, "Host", true, 0, 1);
        room.TakeDancerCopies();
        ASSERT_NO_FATAL_FAILURE(Open());
        PlayPhase() = CStateGameplay::kPhaseSections;
        if (knockedOut) {
            screen->GetLocalDancer()->hp = CDancer::kHpFloor;
            Step();
            ASSERT_NE(screen->GetLocalDancer()->state, 0);
            GameOverState() = 3;
        }
        EndSong();
        StepUntilWindow(CStateGameplay::kFinishTimeoutMs + 500);
        ASSERT_NE(screen->GetResultDlg(), nullptr);
        Step();
        Receive(kGameResultAck, Results({{0, knockedOut ? 0u : 100u, knockedOut ? 0u : 5000u, 1}}));
        for (int i = 0; i < 140 && screen->GetResultDlg()->GetStep() < 7; ++i)
            Step(1, 50);
        ASSERT_EQ(screen->GetResultDlg()->GetStep(), 7);
        EXPECT_EQ(Visible("YouWin"), !knockedOut);
        EXPECT_EQ(Visible("YouLose"), knockedOut);
        screen->GetResultDlg()->OnOk(0, nullptr, 0);
        StepUntilLeft();
        ASSERT_EQ(states->GetCurrentStateId(), kStateRoom);
        room.EmptySeats();
    }
}

TEST_F(SongEndTest, UnderTheEnergyRuleTheBonusJoinsTheScoreAndTheMotionsWaitASecond)
{
    ASSERT_NO_FATAL_FAILURE(Play());
    GaugeRule() = 1;
    auto* score = Control<CCtlNumLabel>("EnergyScore");
    auto* bonus = Control<CCtlNumLabel>("EnergyBonus");
    score->SetNumber(1200);
    bonus->SetNumber(300);
    EndSong();
    Step();
    EXPECT_EQ(score->GetTarget(), 1500);
    EXPECT_EQ(bonus->GetTarget(), 0);
    EXPECT_EQ(bonus->GetRollState(), CCtlNumLabel::kRolling);
    Step(1);
    EXPECT_EQ(screen->GetEndPhase(), CStateGameplay::kEndWait);
    Step(1, 900);
    EXPECT_EQ(screen->GetEndPhase(), CStateGameplay::kEndWait);
    Step(1, 150);
    EXPECT_EQ(screen->GetEndPhase(), CStateGameplay::kEndFinish);
}

TEST_F(SongEndTest, ResultsFillTheRowsAndStartTheReplayBehindTheWindow)
{
    ASSERT_NO_FATAL_FAILURE(Play());
    CReplay& replay = *screen->GetReplay();
    // Two sections each, as the reports recorded them.
    for (std::uint8_t seat = 0; seat < 2; ++seat)
        for (std::int32_t section = 0; section < 2; ++section)
            replay.AddStep({.seat = seat, .section = section, .value = 1.5f, .round = 0});
    // Results that come before the window are not read.
    Receive(kGameResultAck, Results({{1, 200, 9000, 1}, {0, 100, 5000, 2}}));
    EXPECT_TRUE(EventTypes(replay, CReplay::kSongOverEvent).empty());

    EndSong();
    StepUntilWindow(CStateGameplay::kFinishTimeoutMs + 500);
    ASSERT_NE(screen->GetResultDlg(), nullptr);
    Step();
    const std::uint32_t level = room.seats[1]->level;
    room.resultArrived = 1;
    Receive(kGameResultAck, Results({{1, 200, 9000, 1, 2}, {0, 100, 5000, 2}}));
    EXPECT_EQ(room.resultArrived, 0);
    EXPECT_EQ(room.seats[1]->level, level + 2);
    // The first place first, each row with its seat's name.
    EXPECT_EQ(Label("nick1"), "Second");
    EXPECT_EQ(Label("nick2"), "Host");
    EXPECT_EQ(EventTypes(replay, CReplay::kSongOverEvent), (std::vector<std::int32_t>{-1}));
    EXPECT_EQ(replay.GetState(), CReplay::kPlaying);

    // The next frame the recorded figures take the stage and dance the
    // song from its first recorded section, then each next one when the
    // section has run.
    Step();
    EXPECT_TRUE(screen->IsReplayShowStarted());
    EXPECT_EQ(screen->GetPlayPhase(), CStateGameplay::kPhaseReplay);
    EXPECT_EQ(screen->GetDancer(0), nullptr);
    for (int seat = 0; seat < 2; ++seat) {
        ASSERT_NE(screen->GetSeatDancer(std::size_t(seat)), nullptr);
        EXPECT_NE(screen->GetSeatDancer(std::size_t(seat))->GetAvatar()->GetParent(), nullptr) << seat;
        EXPECT_TRUE(PanelPicture(std::size_t(seat))->IsVisible()) << seat;
    }
    EXPECT_EQ(screen->GetReplayCursor(), 1u);
    const std::uint32_t sectionMs = Script().GetSectionValue(0) * screen->GetMsPerUnit();
    Step(1, sectionMs / 2);
    EXPECT_EQ(screen->GetReplayCursor(), 1u);
    Step(1, sectionMs / 2 + 20);
    EXPECT_EQ(screen->GetReplayCursor(), 2u);
    // Past the steps the cursor moves on with nothing to dance.
    Step(4, sectionMs + 20);
    EXPECT_GT(screen->GetReplayCursor(), 2u);
}

TEST_F(SongEndTest, AnOnlookerGetsTheWindowButNoReplay)
{
    ASSERT_NO_FATAL_FAILURE(Play(false, true));
    EXPECT_TRUE(screen->IsOnlooker());
    // Dancers on mats: the rows follow the ranks the song showed.
    EXPECT_TRUE(screen->IsResultFromSeats());
    EndSong();
    StepUntilWindow(CStateGameplay::kFinishTimeoutMs + 500);
    ASSERT_NE(screen->GetResultDlg(), nullptr);
    Step();
    Receive(kGameResultAck, Results({{0, 100, 5000, 1}, {1, 90, 4000, 2}}));
    EXPECT_NE(screen->GetReplay()->GetState(), CReplay::kPlaying);
    Step(3);
    EXPECT_FALSE(screen->IsReplayShowStarted());
    EXPECT_NE(screen->GetDancer(0), nullptr);
}

// The song's live ranking and the window name their rows alike; the
// onlooker's song screen, which plays no replay behind the window, goes on
// ranking the dancers every frame, and must do so in its own rows.
TEST_F(SongEndTest, AnOnlookersWindowKeepsEachRowsNameWhileTheSongStillRanksItsDancers)
{
    ASSERT_NO_FATAL_FAILURE(Play(false));
    EndSong();
    StepUntilWindow(CStateGameplay::kFinishTimeoutMs + 500);
    ASSERT_NE(screen->GetResultDlg(), nullptr);
    Step();
    // The song ranks the host first, the second dancer in its second row.
    screen->GetDancer(0)->points = 9000;
    Receive(kGameResultAck, Results({{0, 100, 5000, 1}, {1, 90, 4000, 2}}));
    Step(5);
    EXPECT_EQ(Label("nick1"), "Host");
    EXPECT_EQ(Label("nick2"), "Second");
    for (int row = 3; row <= 6; ++row)
        EXPECT_EQ(Label("nick" + std::to_string(row)), "") << row;
    auto* score = Control<CCtlNumLabel>("score1");
    ASSERT_NE(score, nullptr);
    EXPECT_EQ(score->GetShown(), 5000);
}

TEST_F(SongEndTest, OkLeavesForTheRoomAndASaveWritesTheReplay)
{
    ASSERT_NO_FATAL_FAILURE(Play());
    EndSong();
    StepUntilWindow(CStateGameplay::kFinishTimeoutMs + 500);
    ASSERT_NE(screen->GetResultDlg(), nullptr);
    Step();
    Receive(kGameResultAck, Results({{0, 100, 5000, 1}, {1, 90, 4000, 2}}));
    Step();
    screen->GetResultDlg()->OnSaveRecord(0, nullptr, 0);
    Step();
    // Saved at once, so that a failure is told while the window is up.
    ASSERT_TRUE(std::filesystem::is_directory(kReplayFolder));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(kReplayFolder), std::filesystem::directory_iterator()), 1);
    screen->GetResultDlg()->OnOk(0, nullptr, 0);
    Step();
    EXPECT_EQ(screen->GetResultDlg(), nullptr);
    EXPECT_EQ(screen->GetNextScreen(), kStateRoom);
    StepUntilLeft();
    EXPECT_EQ(states->GetCurrentStateId(), kStateRoom);
    // One file: the save is not made again on the way out.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(kReplayFolder), std::filesystem::directory_iterator()), 1);
}
