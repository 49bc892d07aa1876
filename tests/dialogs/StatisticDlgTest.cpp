// The song's result window on the sample installation's layouts, on a clock
// the test moves: the finish request it sends when it opens, the rows it
// fills (accuracy, grade, team colours, full accuracy, level-up), the reveal
// step by step as drawn, the reward rolled to at most 9999, the banners of
// a draw and of a men-versus-women result, the way out by OK once or by the
// 30-second close (from the first row, or from the opening when no row
// comes), the lobby for a player removed from his seat, the match's prize
// rotation and channel exit, the save button of a dancer, the beginner-task
// panel by the local player's level, and the play-time notices after three
// hours (once a run) and five (after every song) for the local nickname.
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlNumLabel.h"
#include "2DControl/MessageBoxDlg.h"
#include "System/GameConfig.h"
#include "dialogs/StatisticDlg.h"
#include "game/RoomState.h"
#include "game/SongMgr.h"
#include "game/StateId.h"
#include "tests/dialogs/LobbyDialogFixture.h"
#include "tests/platform/RenderTestUtil.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using gameplay_msg::ResultRecord;

ResultRecord Record(std::uint8_t seat, std::uint8_t rank, std::uint32_t perfect, std::uint32_t great,
                    std::uint32_t bad, std::uint32_t miss, const char* nickname, std::uint8_t team = 0)
{
    ResultRecord r;
    r.seat = seat;
    r.rank = rank;
    r.perfect = perfect;
    r.great = great;
    r.bad = bad;
    r.miss = miss;
    r.maxCombo = perfect + great;
    r.score = 1000 * perfect + 500 * great + 100 * bad;
    r.nickname = nickname;
    r.team = team;
    r.seatFlag = 1;
    return r;
}

class StatisticDlgTest : public LobbyDialogTest {
protected:
    void SetUp() override
    {
        LobbyDialogTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        pictures->LoadPics("Statis\\");
        pictures->LoadPics("MatchStatis\\");
        SongEntry song;
        const std::string title = "Starlight Parade";
        // The title starts at byte 564 of the record.
        std::memcpy(song.values3.data() + 56, title.data(), title.size());
        song.songId = 10001;
        song.level = {3, 7, 11};
        songs.allSongs.push_back(song);
        songs.keyboardSongs.push_back(song);
        room.musicId = 0;
        room.difficulty = 1;
        room.speedIndex = 3;
        room.localSeat = 0;
        for (int seat = 0; seat < 3; ++seat)
            room.seatStates[std::size_t(seat)] = CRoomState::kSeatOccupied;
    }
    void TearDown() override
    {
        dialog.reset();
        LobbyDialogTest::TearDown();
    }
    // As the song-play screen opens it: constructed, told its finish value
    // and its save flag, ticked until its opening effects have run.
    void OpenWindow(std::uint8_t mode = 0, std::uint8_t taskDone = 0, bool noSave = true)
    {
        dialog = std::make_unique<CStatisticDlg>(mode, taskDone);
        dialog->finishValue = 0;
        dialog->SetNoSave(noSave ? 1 : 0);
        ASSERT_NO_FATAL_FAILURE(Open(*dialog));
    }
    // Three dancers: the local player first by accuracy, then two others.
    void FillThreeRows(std::uint32_t experience = 120)
    {
        rows = {Record(0, 1, 300, 20, 4, 1, kNickname), Record(1, 2, 240, 60, 12, 9, "Lulu", 1),
                Record(2, 3, 100, 80, 40, 30, "Kiki", 2)};
        rows[0].experienceGain = experience;
        rows[0].gCoins1 = 30;
        rows[0].gCoins2 = 12;
        dialog->SetRowCount(3);
        for (std::size_t i = 0; i < rows.size(); ++i)
            dialog->SetPlayerResult(rows[i], std::int32_t(i));
    }
    // Frames of `step` ms until `ms` have passed.
    void Run(std::uint32_t ms, std::uint32_t step = 50)
    {
        for (std::uint32_t t = 0; t < ms; t += step)
            Frame(step, dialog.get());
    }
    CCtlBase* Control(const std::string& name) { return ui->FindControl(name); }
    bool Visible(const std::string& name)
    {
        CCtlBase* c = Control(name);
        return c && c->IsVisible();
    }
    CCtlNumLabel* Number(const std::string& name) { return dynamic_cast<CCtlNumLabel*>(Control(name)); }
    // The pointer moves over the control before it is pressed, as a
    // player's does.
    void ClickOn(const std::string& name)
    {
        CCtlBase* c = Control(name);
        ASSERT_TRUE(c) << name;
        const D3DXVECTOR2 origin = c->LocalToScreen(D3DXVECTOR2(0, 0));
        const int x = int(origin.x) + (c->m_rect.right - c->m_rect.left) / 2;
        const int y = int(origin.y) + (c->m_rect.bottom - c->m_rect.top) / 2;
        Send(kMove, x - 1, y);
        Click(x, y);
        Frame(20, dialog.get());
    }
    std::vector<std::uint16_t> SentIds()
    {
        std::vector<std::uint16_t> ids;
        for (CMsg& m : net.sent)
            ids.push_back(m.GetID());
        return ids;
    }

    CGameConfig config;
    CRoomState room;
    CSongMgr songs;
    std::unique_ptr<CStatisticDlg> dialog;
    std::vector<ResultRecord> rows;
};

} // namespace

TEST_F(StatisticDlgTest, TheRevealStepByStepThenOkOnce)
{
    dialog = std::make_unique<CStatisticDlg>(0, 1);
    dialog->finishValue = 0x01020304;
    dialog->SetNoSave(0);
    ASSERT_NO_FATAL_FAILURE(Open(*dialog));
    // Opening tells the server the song is finished, with the task verdict.
    ASSERT_EQ(SentFrames().size(), 1u);
    EXPECT_EQ(SentFrames()[0], (Bytes{0x0A, 0x00, 0xB0, 0x0F, 0x04, 0x03, 0x02, 0x01, 0x00, 0x01}));
    EXPECT_TRUE(net.replies[0]);
    EXPECT_EQ(dynamic_cast<CCtlLabel*>(Control("songname"))->GetText(), "Starlight Parade");
    EXPECT_EQ(dynamic_cast<CCtlLabel*>(Control("songlevel"))->GetText(), "7");
    EXPECT_EQ(dynamic_cast<CCtlLabel*>(Control("songspeed"))->GetText(), "2.5");
    EXPECT_TRUE(Control("ok")->IsDisabled());
    EXPECT_TRUE(Control("continute")->IsDisabled());
    EXPECT_FALSE(Visible("Rank1"));

    FillThreeRows();
    EXPECT_FALSE(Control("ok")->IsDisabled());
    // The rows are filled at once; the reveal plays one rank every 300 ms.
    EXPECT_EQ(dynamic_cast<CCtlLabel*>(Control("nick2"))->GetTextColour(), 0xFFFFA500u);
    EXPECT_EQ(dynamic_cast<CCtlLabel*>(Control("nick3"))->GetTextColour(), 0xFF4FE400u);
    EXPECT_NEAR(rows[0].accuracy, 320.0f / 325 * 100, 1e-3);
    EXPECT_EQ(Number("hitint1")->GetShown(), 98);
    EXPECT_EQ(Number("hitdeci1")->GetShown(), 46);
    EXPECT_EQ(Number("score1")->GetShown(), 310400);
    EXPECT_EQ(Number("G")->GetShown(), 42);
    EXPECT_EQ(dialog->GetStep(), 1);
    Run(1100);
    EXPECT_EQ(dialog->GetStep(), 2);
    EXPECT_FALSE(Visible("exp"));
    EXPECT_TRUE(render_test::MatchesReference(DrawScreen(), "statistic_rows.png", 8));

    // The reward 1500 ms later, then the banner: the local player ranked 1
    // of three dancers has won.
    Run(1600);
    EXPECT_TRUE(Visible("exp"));
    EXPECT_EQ(Number("exp")->GetTarget(), 120);
    Run(1200);
    EXPECT_EQ(dialog->GetStep(), 5);
    EXPECT_TRUE(Visible("YouWin"));
    EXPECT_FALSE(Visible("YouLose"));
    Run(1000);
    EXPECT_EQ(dialog->GetStep(), 7);
    EXPECT_TRUE(render_test::MatchesReference(DrawScreen(), "statistic_banner.png", 8));

    ClickOn("saverecord");
    EXPECT_TRUE(dialog->IsSaveRequested());
    ClickOn("ok");
    EXPECT_TRUE(dialog->IsClosed());
    EXPECT_EQ(dialog->GetNextScreen(), kStateRoom);
    EXPECT_TRUE(ui->IsFading());
    // Nothing more goes out, however often OK is clicked or the time runs.
    ClickOn("ok");
    Run(31000, 500);
    EXPECT_EQ(SentIds(), (std::vector<std::uint16_t>{4016}));
}

TEST_F(StatisticDlgTest, AccuracyGradesAndTheRowsMarks)
{
    struct Case {
        float accuracy;
        int grade;
    };
    for (const Case c : {Case{100, 0}, Case{99.99f, 1}, Case{95, 1}, Case{94.99f, 2}, Case{68, 8}, Case{67.9f, 9},
                         Case{50, 15}, Case{49.9f, 16}, Case{10, 19}, Case{9.99f, 20}, Case{0, 20}})
        EXPECT_EQ(CStatisticDlg::GradeOf(c.accuracy), c.grade) << c.accuracy;

    ASSERT_NO_FATAL_FAILURE(OpenWindow());
    std::vector<TextureHandle> grades;
    pictures->GetPic("Statis\\Level.an", &grades);
    ASSERT_EQ(grades.size(), std::size_t(CStatisticDlg::kGradeCount));

    // Every note perfect or great; no judgement at all; a level gained; an
    // onlooker's seat flag shows the dance mat; a row past the six is ignored.
    std::vector<ResultRecord> records = {Record(0, 1, 200, 50, 0, 0, kNickname), Record(1, 2, 0, 0, 0, 0, "Nono"),
                                         Record(2, 3, 10, 0, 0, 10, "Upup")};
    records[2].levelUp = 1;
    records[1].seatFlag = 0;
    dialog->SetRowCount(9);
    for (std::size_t i = 0; i < records.size(); ++i)
        dialog->SetPlayerResult(records[i], std::int32_t(i));
    ResultRecord seventh = Record(3, 4, 1, 1, 1, 1, "Past");
    dialog->SetPlayerResult(seventh, 6);
    dialog->SetPlayerResult(seventh, -1);
    EXPECT_EQ(seventh.accuracy, 0.0f);

    EXPECT_EQ(records[0].accuracy, 100.0f);
    EXPECT_TRUE(Visible("AllCombo1"));
    EXPECT_FALSE(Visible("hitint1"));
    EXPECT_FALSE(Visible("percent1"));
    EXPECT_EQ(Control("level1")->m_picture, grades[0]);
    EXPECT_EQ(records[1].accuracy, 0.0f);
    EXPECT_FALSE(Visible("AllCombo2"));
    EXPECT_TRUE(Visible("hitint2"));
    EXPECT_EQ(Control("level2")->m_picture, grades[20]);
    EXPECT_TRUE(Visible("pad2"));
    EXPECT_FALSE(Visible("pad1"));
    EXPECT_EQ(Control("level3")->m_picture, grades[15]);
    EXPECT_TRUE(Visible("levelup3"));
    EXPECT_FALSE(Visible("rank3"));
    EXPECT_TRUE(Visible("rank2"));

    // A count of nine reveals six ranks, one every 300 ms, and no more.
    Run(2200);
    EXPECT_EQ(dialog->GetStep(), 2);
}

TEST_F(StatisticDlgTest, TheRewardRollsToAtMost9999AndNoRewardSkipsItsWait)
{
    struct Case {
        std::uint32_t gain;
        std::int32_t shown;
        std::int32_t stepAfterReward;
    };
    for (const Case c : {Case{12345, 9999, 3}, Case{0, 0, 4}}) {
        ASSERT_NO_FATAL_FAILURE(OpenWindow());
        FillThreeRows(c.gain);
        Run(1100);
        ASSERT_EQ(dialog->GetStep(), 2) << c.gain;
        Run(1550);
        EXPECT_EQ(dialog->GetStep(), c.stepAfterReward) << c.gain;
        EXPECT_TRUE(Visible("exp"));
        EXPECT_EQ(Number("exp")->GetTarget(), c.shown) << c.gain;
        dialog.reset();
    }
}

TEST_F(StatisticDlgTest, ADrawShowsNoBannerAndADecidedDuelMarksTheFirstRank)
{
    ASSERT_NO_FATAL_FAILURE(OpenWindow(1));
    std::vector<ResultRecord> draw = {Record(0, 1, 10, 0, 0, 0, kNickname, 1), Record(1, 1, 10, 0, 0, 0, "Lulu", 2)};
    dialog->SetRowCount(2);
    for (std::size_t i = 0; i < draw.size(); ++i)
        dialog->SetPlayerResult(draw[i], std::int32_t(i));
    dialog->MarkPkOutcome();
    EXPECT_EQ(Number("rank1")->GetShown(), 1);
    Run(5000);
    ASSERT_EQ(dialog->GetStep(), 7);
    dialog->HideWinLoseOnDraw();
    EXPECT_FALSE(Visible("YouWin"));
    EXPECT_FALSE(Visible("YouLose"));
    EXPECT_TRUE(render_test::MatchesReference(DrawScreen(), "statistic_draw.png", 8));
    dialog.reset();

    // Told of the draw as the rows come, before the banner's turn, the
    // window shows no banner then either.
    ASSERT_NO_FATAL_FAILURE(OpenWindow(1));
    dialog->SetRowCount(2);
    for (std::size_t i = 0; i < draw.size(); ++i)
        dialog->SetPlayerResult(draw[i], std::int32_t(i));
    dialog->HideWinLoseOnDraw();
    Run(5000);
    ASSERT_EQ(dialog->GetStep(), 7);
    EXPECT_FALSE(Visible("YouWin"));
    EXPECT_FALSE(Visible("YouLose"));
    dialog.reset();

    ASSERT_NO_FATAL_FAILURE(OpenWindow(1));
    std::vector<ResultRecord> decided = {Record(1, 1, 10, 0, 0, 0, "Lulu", 2),
                                         Record(0, 2, 5, 0, 0, 5, kNickname, 1)};
    dialog->SetRowCount(2);
    for (std::size_t i = 0; i < decided.size(); ++i)
        dialog->SetPlayerResult(decided[i], std::int32_t(i));
    dialog->MarkPkOutcome();
    EXPECT_EQ(Number("rank1")->GetShown(), 7);
    Run(5000);
    dialog->HideWinLoseOnDraw();
    EXPECT_TRUE(Visible("YouLose"));
    EXPECT_FALSE(dialog->HasWon());
}

// The better half wins: of the dancers where each dances for himself, of the
// teams where a team shares its rank (a couple is a team and shares its
// rank, whatever the room's team byte says). An onlooker, who has no row of
// his own, is shown neither banner; a dancer alone in his room, first of
// one, is shown the loss when he was knocked out.
TEST_F(StatisticDlgTest, TheBetterHalfOfTheDancersOrTheCouplesWinsAndAnOnlookerIsShownNeither)
{
    enum Banner { kWin, kLose, kNeither };
    const struct Case {
        const char* what;
        std::uint8_t mode;
        std::uint32_t teamPlay;
        std::vector<std::uint8_t> teams; // by dancer seat
        std::uint8_t localSeat;
        std::vector<std::uint8_t> ranks; // by dancer seat
        Banner banner;
        std::uint8_t knockedOut = 0;
    } cases[] = {
        {"a lone dancer", 0, 0, {0}, 0, {1}, kWin},
        {"a lone dancer knocked out", 0, 0, {0}, 0, {1}, kLose, 1},
        {"the first of two knocked out", 0, 0, {0, 0}, 0, {1, 2}, kWin, 1},
        {"the only couple knocked out", 2, 0, {1, 1}, 1, {1, 1}, kWin, 1},
        {"a lone dancer of a team knocked out", 0, 1, {1}, 0, {1}, kWin, 1},
        {"second of three dancers", 0, 0, {0, 0, 0}, 1, {1, 2, 3}, kWin},
        {"last of three dancers", 0, 0, {0, 0, 0}, 2, {1, 2, 3}, kLose},
        {"second of four dancers", 0, 0, {0, 0, 0, 0}, 1, {1, 2, 3, 4}, kWin},
        {"second team of two in a team game", 0, 1, {1, 2, 1, 2}, 1, {1, 2, 1, 2}, kLose},
        {"first couple of two", 2, 0, {1, 1, 2, 2}, 0, {1, 1, 2, 2}, kWin},
        {"last couple of two", 2, 0, {1, 1, 2, 2}, 2, {1, 1, 2, 2}, kLose},
        {"second couple of three", 2, 0, {1, 1, 2, 2, 3, 3}, 2, {1, 1, 2, 2, 3, 3}, kWin},
        {"last couple of three", 2, 0, {1, 1, 2, 2, 3, 3}, 5, {1, 1, 2, 2, 3, 3}, kLose},
        {"the only couple", 2, 0, {1, 1}, 1, {1, 1}, kWin},
        {"an onlooker of a plain game", 0, 0, {0, 0, 0}, 7, {1, 2, 3}, kNeither},
        {"an onlooker of a couple game", 2, 0, {1, 1, 2, 2}, 6, {1, 1, 2, 2}, kNeither},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        room.EmptySeats();
        std::array<SUserInfo, CRoomState::kDancerSeats> dancers{};
        for (std::size_t seat = 0; seat < c.teams.size(); ++seat) {
            dancers[seat].team = c.teams[seat];
            room.seats[seat] = &dancers[seat];
            room.seatStates[seat] = CRoomState::kSeatOccupied;
        }
        room.startValue = c.teamPlay;
        room.localSeat = c.localSeat;
        ASSERT_NO_FATAL_FAILURE(OpenWindow(c.mode));
        dialog->SetLocalKnockedOut(c.knockedOut);
        std::vector<ResultRecord> records;
        for (std::size_t seat = 0; seat < c.ranks.size(); ++seat)
            records.push_back(Record(std::uint8_t(seat), c.ranks[seat], 10, 0, 0, 0,
                                     seat == c.localSeat ? kNickname : "Lulu", c.teams[seat]));
        dialog->SetRowCount(std::int32_t(records.size()));
        for (std::size_t i = 0; i < records.size(); ++i)
            dialog->SetPlayerResult(records[i], std::int32_t(i));
        Run(6000);
        ASSERT_EQ(dialog->GetStep(), 7);
        EXPECT_EQ(Visible("YouWin"), c.banner == kWin);
        EXPECT_EQ(Visible("YouLose"), c.banner == kLose);
        dialog.reset();
        room.EmptySeats();
    }
}

TEST_F(StatisticDlgTest, TheWindowClosesItselfThirtySecondsOn)
{
    struct Case {
        const char* name;
        bool rows;
        std::int32_t seatState;
        std::int32_t nextScreen;
    };
    const Case cases[] = {
        {"no answer: from the opening", false, CRoomState::kSeatOccupied, kStateRoom},
        {"from the first row", true, CRoomState::kSeatOccupied, kStateRoom},
        {"a player removed from his seat goes to the lobby", true, CRoomState::kSeatRemoved, kStateLobby},
    };
    for (const Case& c : cases) {
        room.seatStates[0] = c.seatState;
        ASSERT_NO_FATAL_FAILURE(OpenWindow());
        if (c.rows) {
            Run(10000, 500);
            FillThreeRows();
        }
        Run(29500, 500);
        EXPECT_FALSE(dialog->IsClosed()) << c.name;
        Run(1000, 500);
        EXPECT_TRUE(dialog->IsClosed()) << c.name;
        EXPECT_EQ(dialog->GetNextScreen(), c.nextScreen) << c.name;
        EXPECT_TRUE(ui->IsFading()) << c.name;
        // OK stays clickable while the fade runs and changes nothing.
        if (c.rows) {
            ClickOn("ok");
            EXPECT_EQ(dialog->GetNextScreen(), c.nextScreen) << c.name;
        }
        EXPECT_EQ(SentIds(), (std::vector<std::uint16_t>{4016})) << c.name;
        dialog.reset();
        net.sent.clear();
        net.replies.clear();
        ui->StopFade();
    }
}

TEST_F(StatisticDlgTest, TheMatchTurnsItsPrizeAndLeavesForTheMatchPage)
{
    room.serverIndex = 5;
    ASSERT_NO_FATAL_FAILURE(OpenWindow());
    EXPECT_TRUE(Control("GetItem")); // the match's layout
    FillThreeRows();
    // In a match only the prize rotation enables OK.
    EXPECT_TRUE(Control("ok")->IsDisabled());
    EXPECT_TRUE(Visible("Star1"));
    EXPECT_FALSE(Visible("Star2"));
    // The match hides the song window's board and header glow; its own
    // stand under the rows, so the stage does not show through them.
    EXPECT_FALSE(Visible("statis_BG"));
    Run(1100);
    EXPECT_TRUE(render_test::MatchesReference(DrawScreen(), "statistic_match_rows.png", 8));
    CMsg prize = Payload().i32(0).u8(3).u8(7).u8(11).Msg(kMsgMatchPrizeAck);
    dialog->OnMatchPrize(prize);
    EXPECT_TRUE(Visible("GetItem"));
    EXPECT_FALSE(Visible("GetItemPiece"));
    Run(6100, 100);
    EXPECT_FALSE(Visible("GetItem"));
    EXPECT_TRUE(Visible("GetItemPiece"));
    EXPECT_TRUE(Control("ok")->IsDisabled());
    Run(6100, 100);
    EXPECT_FALSE(Visible("GetItemPiece"));
    EXPECT_FALSE(Control("ok")->IsDisabled());

    ClickOn("ok");
    EXPECT_TRUE(dialog->IsClosed());
    EXPECT_EQ(dialog->GetNextScreen(), kStateWeb);
    EXPECT_EQ(config.m_webPageSelector, 10);
    dialog->OnOk(0, nullptr, 0);
    Run(31000, 500);
    EXPECT_EQ(SentIds(), (std::vector<std::uint16_t>{4016, 1009}));
}

TEST_F(StatisticDlgTest, AWindowWithoutASaveShowsNoSaveButton)
{
    ASSERT_NO_FATAL_FAILURE(OpenWindow(0, 0, true));
    EXPECT_FALSE(Visible("saverecord"));
    EXPECT_TRUE(Control("saverecord")->IsDisabled());
    FillThreeRows();
    ClickOn("saverecord");
    EXPECT_FALSE(dialog->IsSaveRequested());
}

TEST_F(StatisticDlgTest, TheTaskPanelShowsTheTaskOfTheLocalPlayersLevel)
{
    // What the layout held before the panel was filled.
    const std::string kept = "(layout)";
    const char* const notice0 = "注意：在任务没有完成之前进行的";
    const char* const notice1 = "游戏将不再获得经验值。";
    struct Case {
        const char* name;
        std::uint32_t level;
        std::uint8_t levelUp, pending;
        bool shown;
        const char* mission0; // null: kept
        const char* mission1;
    };
    const Case cases[] = {
        {"a level without a task", 2, 0, 1, true, nullptr, nullptr},
        {"the first line alone", 9, 0, 1, true, "小屋橱柜中拥有4件物品，即可过关。", nullptr},
        {"both lines", 3, 0, 1, true, "完成一首3级的歌曲，", "并且完成50combo以上既可升级。"},
        {"the last level", 98, 0, 1, true, "顺利完成一首13级歌曲，使用6倍速，", "并且notes全连。"},
        {"a beginner's empty task", 0, 0, 1, true, "", ""},
        {"a level gained with this song", 3, 1, 1, false, nullptr, nullptr},
        {"no task pending", 3, 0, 0, false, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        players.GetLocalPlayer()->level = c.level;
        ASSERT_NO_FATAL_FAILURE(OpenWindow());
        const auto label = [&](const char* name) { return dynamic_cast<CCtlLabel*>(Control(name)); };
        for (const char* name : {"Mission0", "Mission1"})
            label(name)->SetText(kept);
        rows = {Record(0, 1, 300, 20, 4, 1, kNickname), Record(1, 2, 240, 60, 12, 9, "Lulu", 1)};
        rows[0].levelUp = c.levelUp;
        rows[0].taskPending = c.pending;
        dialog->SetRowCount(2);
        for (std::size_t i = 0; i < rows.size(); ++i)
            dialog->SetPlayerResult(rows[i], std::int32_t(i));
        Run(5000);
        ASSERT_EQ(dialog->GetStep(), 7);
        EXPECT_EQ(Visible("MissionDlg"), c.shown);
        EXPECT_EQ(label("Notice0")->GetText(), c.shown ? gbk::FromUtf8(notice0) : "");
        EXPECT_EQ(label("Notice1")->GetText(), c.shown ? gbk::FromUtf8(notice1) : "");
        EXPECT_EQ(label("Mission0")->GetText(), c.mission0 ? gbk::FromUtf8(c.mission0) : kept);
        EXPECT_EQ(label("Mission1")->GetText(), c.mission1 ? gbk::FromUtf8(c.mission1) : kept);
        dialog.reset();
    }
}

TEST_F(StatisticDlgTest, PlayTimeNoticesAfterThreeHoursOnceARunAndAfterFiveEveryTime)
{
    CStatisticDlg::SetThreeHourNoticeDue(true);
    const std::string rest = gbk::FromUtf8("您的游戏已经时间超过3小时，为了您的健康请注意休息拉！");
    const std::string noExp =
        gbk::FromUtf8("您的游戏时间已超过5个小时 已无法在游戏内获得经验值 请切换到twirlet挂机");
    struct Step {
        const char* name;
        const char* nickname;
        std::uint32_t minutes;
        std::uint8_t exempt;
        const std::string* notice; // null: no new box
    };
    const Step steps[] = {
        {"two hours and 59 minutes", kNickname, 179, 0, nullptr},
        {"three hours", kNickname, 180, 0, &rest},
        {"three hours again in the same run", kNickname, 299, 0, nullptr},
        {"five hours", kNickname, 300, 0, &noExp},
        {"five hours after every song", kNickname, 301, 0, &noExp},
        {"another player spelled in other letters", "momo", 300, 0, nullptr},
        {"an exempt record", kNickname, 400, 1, nullptr},
    };
    ASSERT_NO_FATAL_FAILURE(OpenWindow());
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        const int boxes = ui->GetMessageBoxesCreated();
        // Every row is checked, not the local seat's alone.
        ResultRecord record = Record(2, 1, 10, 0, 0, 0, s.nickname);
        record.playMinutes = s.minutes;
        record.exemption = s.exempt;
        dialog->SetPlayerResult(record, 1);
        if (!s.notice) {
            EXPECT_EQ(ui->GetMessageBoxesCreated(), boxes);
            continue;
        }
        EXPECT_EQ(ui->GetMessageBoxesCreated(), boxes + 1);
        ASSERT_NE(ui->GetMessageBox(), nullptr);
        EXPECT_EQ(ui->GetMessageBox()->GetType(), 1);
        EXPECT_EQ(ui->GetMessageBox()->GetFlag(), 1);
        EXPECT_EQ(ui->GetMessageBoxText(), *s.notice);
    }
    // The next song's window does not tell of the three hours again.
    dialog.reset();
    ASSERT_NO_FATAL_FAILURE(OpenWindow());
    const int boxes = ui->GetMessageBoxesCreated();
    ResultRecord record = Record(0, 1, 10, 0, 0, 0, kNickname);
    record.playMinutes = 200;
    dialog->SetPlayerResult(record, 0);
    EXPECT_EQ(ui->GetMessageBoxesCreated(), boxes);
    EXPECT_FALSE(CStatisticDlg::IsThreeHourNoticeDue());
}
