/*
 * Shows the results after a song and leads the player on to the next screen. Initialize builds the
 * layout, binds the controls and sends the finish request; SetPlayerResult fills one row per
 * record and takes the win, experience and task values from the local player's. Update then plays
 * the reveal as numbered steps, takes the match prizes through their turns and runs the auto-close
 * timer. Finish is the common way out for the button and the timer. Controls may be null, and the
 * small helpers skip those.
 */
#include "dialogs/StatisticDlg.h"

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlNumLabel.h"
#include "2DControl/Delegate.h"
#include "2DControl/EftTimed.h"
#include "2DControl/QelUIMgr.h"
#include "Lerko/Msg.h"
#include "System/FrameNow.h"
#include "System/GameConfig.h"
#include "System/Timer.h"
#include "System/UIPicMgr.h"
#include "dialogs/DialogHelpers.h"
#include "game/GameMsg.h"
#include "game/GameNetHandler.h"
#include "game/PlayerMgr.h"
#include "game/RoomState.h"
#include "game/RoomTables.h"
#include "game/ScreenHelpers.h"
#include "game/SongMgr.h"
#include "game/SongSpeedTable.h"
#include "game/StateId.h"
#include "platform/Gbk.h"
#include "sound/SoundMgr.h"
#include "world/Effect.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

using gameplay_msg::ResultRecord;
using screen_ui::Find;

namespace {

constexpr std::uint16_t kMatchServerGroup = 5;
constexpr std::uint8_t kCoupleRoom = 2;
// The window's game modes beside the plain game (0).
constexpr std::uint8_t kPkMode = 1, kCoupleMode = 2;
constexpr std::int32_t kRevealSound = 20, kExpSound = 21, kBannerSound = 22, kPrizeSound = 23, kLevelUpSound = 36;
constexpr std::uint32_t kRevealMs = 300, kExpWaitMs = 1500, kExpRollMs = 500, kBannerWaitMs = 500,
                        kAfterBannerMs = 300, kTaskWaitMs = 500, kFadeMs = 1000;
// Caps only the figure the label rolls to: a gain of 12000 is shown as 9999 while m_rewardExp
// keeps 12000.
constexpr std::int32_t kShownExpLimit = 9999;
constexpr std::uint8_t kMatchWebPage = 10;
constexpr std::int32_t kWebPageScreen = kStateWeb;
// The fireworks of a won match: effects 33 to 35 at three places each.
constexpr std::array<std::int32_t, 3> kFireworks = {33, 34, 35};
constexpr std::array<float, 3> kFireworkScales = {2.5f, 3.0f, 2.0f};
constexpr std::array<float, 3> kFireworkX = {-50.0f, 0.0f, 50.0f};

// The beginner task of each level that has one: the panel's two lines
// (UTF-8), the second null where the level leaves it as it was.
struct TaskLines {
    // Compared for equality with m_localLevel, so a level between two entries, such as 12, finds
    // no lines.
    std::int32_t level;
    const char* first;
    const char* second;
};
constexpr TaskLines kTasks[] = {
    {0, "", ""},
    {1, "", ""},
    {3, "完成一首3级的歌曲，", "并且完成50combo以上既可升级。"},
    {5, "在组队模式下完成一首歌曲，", "并且完成50combo以上既可升级。"},
    {7, "顺利完成一次情侣模式，", "并且成功添加一位好友。"},
    {9, "小屋橱柜中拥有4件物品，即可过关。", nullptr},
    {11, "顺利完成一首5级的歌曲，", "并且完成100combo以上既可过关。"},
    {13, "顺利完成一次PK模式，", "并且获得胜利既可过关。"},
    {15, "顺利完成一局倾斜模式，", "并且命中率达到80％既可过关。"},
    {17, "顺利完成一首6级的歌曲，", "并且完成100Combo以上既可以过关。"},
    {19, "顺利完成一首7级的歌曲，", "并且notes的Miss数不超过20个。"},
    {22, "顺利完成一首3级的反箭模式，", "并且完成50combo以上既可以过关。"},
    {24, "顺利完成一首8级的歌曲，", "并且完成200Combo以上既可以过关。"},
    {29, "顺利完成一首5级歌曲，", "并且使用4倍速既可以完成任务。"},
    {34, "顺利完成一首6级歌曲，", "并且使用4倍速既可以完成任务。"},
    {39, "顺利完成一首7级歌曲，", "并且使用1倍速既可以完成任务。"},
    {41, "顺利完成一首6级歌曲，", "并且Notes的Miss数不超过3个。"},
    {44, "顺利完成一首7级歌曲，", "并且命中率达到98％既可以完成任务。"},
    {49, "顺利完成一首8级歌曲，", "其中Perfect率达到90％既可以完成任务。"},
    {54, "顺利完成一首9级歌曲，", "并且Perfect率达到90％既可以完成任务。"},
    {59, "顺利完成一首10级歌曲，", "并且完成400combo既可以完成任务。"},
    {64, "顺利完成一首11级歌曲，", "并且完成600combo既可以完成任务。"},
    {69, "顺利完成一首11级歌曲，", "并且使用5倍速既可以完成任务。"},
    {74, "顺利完成一首12级歌曲，", "并且使用5倍速既可以完成任务。"},
    {79, "顺利完成一首9级歌曲，使用6倍速，", "并且notes全连。"},
    {84, "顺利完成一首10级歌曲，使用6倍速，", "并且notes全连。"},
    {89, "顺利完成一首11级歌曲，使用6倍速，", "并且notes全连。"},
    {94, "顺利完成一首12级歌曲，使用6倍速，", "并且notes全连。"},
    {98, "顺利完成一首13级歌曲，使用6倍速，", "并且notes全连。"},
};
constexpr const char* kTaskNotice0 = "注意：在任务没有完成之前进行的";
constexpr const char* kTaskNotice1 = "游戏将不再获得经验值。";

// Play time in whole hours from which each notice is shown; the first only
// up to the second.
constexpr std::uint32_t kRestHours = 3, kNoExpHours = 5;
constexpr int kNoticeBox = 1, kNoticeFlag = 1;
constexpr const char* kRestNotice = "您的游戏已经时间超过3小时，为了您的健康请注意休息拉！";
constexpr const char* kNoExpNotice = "您的游戏时间已超过5个小时 已无法在游戏内获得经验值 请切换到twirlet挂机";

// The accuracy bands of the grade pictures 1 to 19, best first.
constexpr std::array<float, 19> kGradeFloors = {95, 92, 90, 85, 80, 75, 70, 68, 65, 62,
                                                60, 58, 55, 52, 50, 40, 30, 20, 10};



void PlaySound(std::int32_t effect)
{
    if (CSoundMgr* sound = CSoundMgr::GetInstance())
        sound->PlayEffect(effect, true, 0);
}

void SetVisible(CCtlBase* control, bool visible)
{
    if (control)
        control->SetVisible(visible);
}

void SetEnabled(CCtlBase* control, bool enabled)
{
    if (control)
        control->SetEnabled(enabled);
}

bool IsShown(const CCtlBase* control) { return control && control->IsVisible(); }

// Takes 64 bits so that unsigned counters and sums arrive without wrapping; negatives show as 0
// and anything past 2147483647 as that value.
void SetNumber(CCtlNumLabel* label, std::int64_t value)
{
    if (label)
        label->SetNumber(std::int32_t(std::clamp<std::int64_t>(value, 0, 0x7FFFFFFF)));
}

void SetText(CCtlLabel* label, const std::string& text)
{
    if (label)
        label->SetText(text);
}

void StartEffect(CEftTimed* effect)
{
    if (effect)
        effect->Start();
}

std::string Numbered(const char* name, int i)
{
    char text[48];
    std::snprintf(text, sizeof text, "%s%d", name, i);
    return text;
}

} // namespace

// m_taskFlag first carries taskDone for Initialize's request and is overwritten with levelUp when
// the local player's row arrives, so it must not be read as taskDone later.
CStatisticDlg::CStatisticDlg(std::uint8_t gameMode, std::uint8_t taskDone)
    : m_gameMode(gameMode), m_taskFlag(taskDone)
{
    UseUnfoldEffects();
}

CStatisticDlg::~CStatisticDlg()
{
    for (auto& firework : m_fireworks)
        if (firework)
            firework->Stop();
    if (CQelUIMgr* ui = CQelUIMgr::GetInstance())
        ui->CloseDialogScreen();
}

// Asked anew at each use and false without a room. The layout, the bound controls and the exit in
// Finish depend on the same answer, so the room's server index must not change while the window is
// open.
bool CStatisticDlg::IsMatch() const
{
    const CRoomState* room = CRoomState::GetInstance();
    return room && room->serverIndex == kMatchServerGroup;
}

bool CStatisticDlg::IsShowTime() const
{
    const CRoomState* room = CRoomState::GetInstance();
    return room && room->IsShowTime();
}

bool CStatisticDlg::IsLocal(const ResultRecord& record) const
{
    const CRoomState* room = CRoomState::GetInstance();
    return room && record.seat == room->localSeat;
}

// The screen must exist before BindControls looks names up, and the labels must be bound before
// ShowSong writes to them. finishValue and m_noSave are read during this call, so they have to be
// set before it.
void CStatisticDlg::Initialize()
{
    const bool match = IsMatch();
    const char* layout = match ? kMatchLayout : IsShowTime() ? kShowTimeLayout : kLayout;
    dialog_ui::CreateModalScreen(layout);
    if (CQelUIMgr* ui = CQelUIMgr::GetInstance())
        ui->ShowDialogShade(false);
    // The owner has loaded the window's picture folder.
    if (CUIPicMgr* pictures = CUIPicMgr::GetInstance())
        pictures->GetPic(match ? kMatchGrades : kGrades, &m_gradeFrames);
    m_closed = false;
    BindControls();
    ShowSong();

    // Without a row the window closes 30 s after its opening, so that an
    // answer that never comes does not hold the player; the first row
    // restarts the count.
    m_autoCloseStamp = FrameNow();
    m_autoCloseRunning = true;
    m_prizeStamp = m_stepStamp = FrameNow();

    CMsg finish;
    gameplay_msg::WriteWindowFinishReq(finish, finishValue, m_taskFlag);
    if (CGameNetHandler* net = screen_ui::Net())
        net->Send(&finish, true, 0);
}

// Looks the controls up by their layout names and puts the window in its opening state. The
// pointers may be null, so later code has to go through the helpers or test them first.
void CStatisticDlg::BindControls()
{
    const bool match = IsMatch();
    m_getItem = Find("GetItem");
    m_getItemPiece = Find("GetItemPiece");
    SetVisible(m_getItem, false);
    SetVisible(m_getItemPiece, false);
    m_matchItem = Find<CCtlAvtShow>("matchitem");
    m_itemPiece = Find<CCtlAvtShow>("itempiece");
    m_ok = Find("ok");
    if (m_ok) {
        // Stays disabled until the first row arrives or, in a match, until the prizes have had
        // their turns.
        m_ok->SetEnabled(false);
        m_ok->GetClickList().Add(MakeDelegate(this, &CStatisticDlg::OnOk));
    }
    m_continue = Find("continute");
    SetEnabled(m_continue, false);
    m_saveRecord = Find("saverecord");
    if (m_saveRecord) {
        m_saveRecord->GetClickList().Add(MakeDelegate(this, &CStatisticDlg::OnSaveRecord));
        if (m_noSave) {
            m_saveRecord->SetVisible(false);
            m_saveRecord->SetEnabled(false);
        }
    }
    m_songName = Find<CCtlLabel>("songname");
    m_songLevel = Find<CCtlLabel>("songlevel");
    m_songSpeed = Find<CCtlLabel>("songspeed");
    m_bestScore = Find<CCtlLabel>("bestscore");
    SetText(m_bestScore, "");

    const CRoomState* room = CRoomState::GetInstance();
    const bool couple = room && room->roomMode == kCoupleRoom;
    CCtlBase* back = Find("statis_BG");
    CCtlBase* backV = Find("statis_BG_V");
    SetVisible(Find("statis_heart"), couple);
    if (couple)
        SetVisible(back, false);
    if (match) {
        SetVisible(back, false);
        SetVisible(backV, false);
    }
    m_g1 = Find<CCtlNumLabel>("G1");
    m_g2 = Find<CCtlNumLabel>("G2");
    m_g = Find<CCtlNumLabel>("G");
    for (int group = 0; group < 5; ++group)
        for (int point = 0; point < 3; ++point) {
            char name[32];
            // Control names count from 1 and the array from 0, so ExplodePoint2_3 is stored at
            // [1][2].
            std::snprintf(name, sizeof name, "ExplodePoint%d_%d", group + 1, point + 1);
            CCtlBase* control = Find(name);
            SetVisible(control, false);
            m_explodePoints[std::size_t(group)][std::size_t(point)] = control;
        }
    m_youWin = Find("YouWin");
    m_youLose = Find("YouLose");
    SetVisible(m_youWin, false);
    SetVisible(m_youLose, false);
    m_exp = Find<CCtlNumLabel>("exp");
    SetVisible(m_exp, false);
    if (CQelUIMgr* ui = CQelUIMgr::GetInstance()) {
        m_scaleWin = ui->FindEffect("scalewin");
        m_scaleLose = ui->FindEffect("scalelose");
    }

    for (int i = 0; i < kRows; ++i) {
        Row& row = m_rows[std::size_t(i)];
        const int n = i + 1;
        row.rankBack = Find(Numbered("Rank", n));
        SetVisible(row.rankBack, false);
        if (CQelUIMgr* ui = CQelUIMgr::GetInstance())
            row.reveal = ui->FindEffect(Numbered("tranwinRank", n));
        row.allCombo = Find(Numbered("AllCombo", n));
        row.rank = Find<CCtlNumLabel>(Numbered("rank", n));
        // The star is looked up only for a match and the level-up mark only outside one;
        // SetPlayerResult keeps to the same split.
        if (match) {
            row.star = Find(Numbered("Star", n));
            SetVisible(row.star, false);
        }
        row.pad = Find(Numbered("pad", n));
        SetVisible(row.pad, false);
        if (!match) {
            row.levelUp = Find(Numbered("levelup", n));
            SetVisible(row.levelUp, false);
        }
        row.nick = Find<CCtlLabel>(Numbered("nick", n));
        SetText(row.nick, "");
        row.perfect = Find<CCtlNumLabel>(Numbered("perfect", n));
        row.cool = Find<CCtlNumLabel>(Numbered("cool", n));
        row.bad = Find<CCtlNumLabel>(Numbered("bad", n));
        row.miss = Find<CCtlNumLabel>(Numbered("miss", n));
        row.combo = Find<CCtlNumLabel>(Numbered("combo", n));
        row.magic = Find(Numbered("magic", n));
        row.bonus = Find<CCtlNumLabel>(Numbered("bonus", n));
        SetVisible(row.bonus, false);
        row.hitInt = Find<CCtlNumLabel>(Numbered("hitint", n));
        row.hitDeci = Find<CCtlNumLabel>(Numbered("hitdeci", n));
        row.score = Find<CCtlNumLabel>(Numbered("score", n));
        row.level = Find(Numbered("level", n));
        row.percent = Find(Numbered("percent", n));
        row.dot = Find(Numbered("dot", n));
    }
    if (!match) {
        m_missionDlg = Find("MissionDlg");
        SetVisible(m_missionDlg, false);
    }
}

// Fills the heading from the room's settings. Without a room nothing is written; without the song
// manager only the speed is. Difficulty and speed index are clamped to the last entry of their
// tables, so a value out of range cannot read past them.
void CStatisticDlg::ShowSong()
{
    const CRoomState* room = CRoomState::GetInstance();
    const CSongMgr* songs = CSongMgr::GetInstance();
    if (!room)
        return;
    if (songs) {
        SongEntry entry;
        songs->GetSong(std::int32_t(room->musicId), entry, room->keyboardMode);
        SetText(m_songName, entry.TitleText());
        const std::size_t difficulty = std::min<std::size_t>(room->difficulty, entry.level.size() - 1);
        SetText(m_songLevel, std::to_string(std::uint16_t(entry.level[difficulty])));
    }
    char speed[16];
    std::snprintf(speed, sizeof speed, "%.1f",
                  double(SongSpeedTable[std::min<std::size_t>(room->speedIndex, kSongSpeedCount - 1)]));
    SetText(m_songSpeed, speed);
}

// Clamped because RunReveal indexes m_rows up to this count. It has to be set before the first
// reveal step ends: once m_revealIndex reaches the count the step moves on, and a larger count set
// later reveals nothing more.
void CStatisticDlg::SetRowCount(std::int32_t n) { m_rowCount = std::clamp(n, 0, kRows); }

// Perfect and great hits count alike: 180 perfect, 10 great, 6 bad and 4 miss give 190 of 200, or
// 95.0. A record without any notes gives 0 instead of dividing by zero, and so takes the lowest
// grade.
float CStatisticDlg::Accuracy(const ResultRecord& record)
{
    const double hits = double(record.perfect) + double(record.great);
    const double all = hits + double(record.bad) + double(record.miss);
    return all > 0 ? float(hits / all * 100.0) : 0.0f;
}

// Returns an index into m_gradeFrames: 0 only for exactly 100, otherwise one more than the
// position of the first floor reached. So 95 gives 1, 91.5 gives 3 (floor 90) and 10 gives 19;
// anything below 10 takes the last picture. The floors must stay in falling order, as one placed
// after a lower floor could never be reached.
int CStatisticDlg::GradeOf(float accuracy)
{
    if (accuracy == 100.0f)
        return 0;
    for (std::size_t i = 0; i < kGradeFloors.size(); ++i)
        if (accuracy >= kGradeFloors[i])
            return int(i) + 1;
    return kGradeCount - 1;
}

// Fills one row and folds its record into the flags of the whole window. m_allFirst and
// m_noneRanked are only ever cleared here, so they are final once the last row is in, and
// MarkPkOutcome and HideWinLoseOnDraw belong after that. The computed accuracy is written back
// into the caller's record.
void CStatisticDlg::SetPlayerResult(ResultRecord& record, std::int32_t rowIndex)
{
    if (rowIndex < 0 || rowIndex >= kRows)
        return;
    Row& row = m_rows[std::size_t(rowIndex)];
    const bool match = IsMatch();
    // Only the first row starts the reveal and restarts the auto-close count; if later rows did so
    // too, a slow delivery would keep pushing both back.
    if (!m_resultsStarted) {
        m_autoCloseStamp = FrameNow();
        m_autoCloseRunning = true;
        m_resultsStarted = 1;
        m_stepStamp = FrameNow();
    }
    // In a match the button waits for RunPrizeTurn, so that the player does not leave before
    // seeing the prizes.
    if (!match)
        SetEnabled(m_ok, true);

    SetVisible(row.rankBack, true);
    SetNumber(row.rank, record.rank == ResultRecord::kNoRank ? 0 : record.rank);
    if (match && record.rank == 1)
        SetVisible(row.star, true);
    if (record.rank != 1)
        m_allFirst = 0;
    if (record.rank != ResultRecord::kNoRank)
        m_noneRanked = 0;
    if (!match) {
        SetVisible(row.rank, !record.levelUp);
        SetVisible(row.levelUp, record.levelUp != 0);
        if (record.levelUp)
            PlaySound(kLevelUpSound);
    }
    SetVisible(row.pad, record.seatFlag == 0);

    const bool local = IsLocal(record);
    if (local) {
        const CRoomState* room = CRoomState::GetInstance();
        // The better half wins: of the teams where a team shares its rank
        // (the duel, a team game, the couples, each couple a team), else
        // of the dancers.
        const bool byTeams = m_gameMode == kPkMode || m_gameMode == kCoupleMode || (room && room->startValue != 0);
        const int count = !room ? 0 : byTeams ? room->CountTeams() : room->CountOccupiedSeats();
        // The half rounds up: of 6 dancers ranks 1 to 3 win, of 5 also 1 to 3, and of 2 teams only
        // rank 1.
        m_win = record.rank <= (count + 1) / 2 ? 1 : 0;
        // Alone in his room a dancer ranks first of one, which is no win
        // when he was knocked out; the teams and the match keep theirs.
        if (!byTeams && !match && count <= 1 && m_localKnockedOut)
            m_win = 0;
        m_ownRow = 1;
        if (match && m_win)
            StartFireworks();
        // Limited before the cast, as a gain above 2147483647 would turn negative.
        m_rewardExp = std::int32_t(std::min<std::uint32_t>(record.experienceGain, 0x7FFFFFFF));
        // From here on the flag tells whether this result brought a level-up; RunReveal opens the
        // task panel only while it is 0.
        m_taskFlag = record.levelUp ? 1 : 0;
        m_taskPending = record.taskPending;
        if (const CPlayerMgr* players = CPlayerMgr::GetInstance())
            if (const SUserInfo* me = players->GetLocalPlayer())
                m_localLevel = std::int32_t(me->level);
    }
    SetNumber(m_exp, 0);

    SetText(row.nick, record.nickname);
    // A team byte outside the four teams keeps the layout's colour.
    if (row.nick && IsTeam(record.team)) {
        row.nick->SetTextColour(TeamColor(record.team));
        row.nick->SetText(record.nickname);
    }
    SetNumber(row.perfect, record.perfect);
    SetNumber(row.cool, record.great);
    SetNumber(row.bad, record.bad);
    SetNumber(row.miss, record.miss);
    SetNumber(row.combo, record.maxCombo);
    SetVisible(row.magic, false);
    if (IsShowTime() && row.bonus) {
        row.bonus->SetVisible(true);
        SetNumber(row.bonus, record.showTimeBonus);
    }
    if (local) {
        SetNumber(m_g1, record.gCoins1);
        SetNumber(m_g2, record.gCoins2);
        // Added in 64 bits, so two large amounts are clamped by SetNumber instead of wrapping.
        SetNumber(m_g, std::int64_t(record.gCoins1) + record.gCoins2);
        if (IsShowTime())
            for (std::size_t k = 0; k < record.explosions.size(); ++k) {
                // The byte picks which of the group's three points lights up: 2 in the second
                // group shows ExplodePoint2_3. A value of 3 or more lights none, which also keeps
                // the index inside the array.
                const std::uint8_t b = record.explosions[k];
                if (b < 3)
                    SetVisible(m_explodePoints[k][b], true);
            }
    }

    record.accuracy = Accuracy(record);
    const bool full = record.accuracy == 100.0f;
    SetVisible(row.allCombo, full);
    for (CCtlBase* part : {static_cast<CCtlBase*>(row.hitInt), static_cast<CCtlBase*>(row.hitDeci), row.percent,
                           row.dot})
        SetVisible(part, !full);
    if (!full) {
        // Both parts are cut, not rounded: 97.25 reads 97 and 25, and 99.996 reads 99 and 99, so a
        // result short of full never appears as 100.
        SetNumber(row.hitInt, std::int64_t(record.accuracy));
        SetNumber(row.hitDeci, std::int64_t(record.accuracy * 100.0f) % 100);
    }
    const int grade = GradeOf(record.accuracy);
    if (row.level && std::size_t(grade) < m_gradeFrames.size())
        screen_ui::SetPicture(row.level, m_gradeFrames[std::size_t(grade)]);
    SetNumber(row.score, record.score);
    CheckPlayTime(record);
}

// Warns the local player about long play. The record is matched by nickname here, not by seat, and
// a nonzero exemption silences both notices. Minutes are cut to whole hours: 179 gives 2 and no
// notice, 180 to 299 the rest notice, 300 and more the no-experience notice.
void CStatisticDlg::CheckPlayTime(const ResultRecord& record)
{
    const CPlayerMgr* players = CPlayerMgr::GetInstance();
    const SUserInfo* me = players ? players->GetLocalPlayer() : nullptr;
    if (!me || record.nickname != me->nickname || record.exemption != 0)
        return;
    const std::uint32_t hours = record.playMinutes / 60;
    if (hours >= kRestHours && hours < kNoExpHours && s_threeHourNoticeDue) {
        screen_ui::ShowBox(kNoticeBox, gbk::FromUtf8(kRestNotice), kNoticeFlag);
        // Keeps the rest notice from coming again while the flag stays 0; the five-hour notice has
        // no such flag and comes with each result of the player's own.
        s_threeHourNoticeDue = 0;
    }
    if (hours >= kNoExpHours)
        screen_ui::ShowBox(kNoticeBox, gbk::FromUtf8(kNoExpNotice), kNoticeFlag);
}

// Fills the task panel just before RunReveal shows it. The two notice lines are set in any case,
// while a level without an entry leaves the mission lines untouched.
void CStatisticDlg::FillTaskText()
{
    screen_ui::SetText("Notice0", gbk::FromUtf8(kTaskNotice0));
    screen_ui::SetText("Notice1", gbk::FromUtf8(kTaskNotice1));
    for (const TaskLines& task : kTasks) {
        if (task.level != m_localLevel)
            continue;
        screen_ui::SetText("Mission0", gbk::FromUtf8(task.first));
        if (task.second)
            screen_ui::SetText("Mission1", gbk::FromUtf8(task.second));
        return;
    }
}

void CStatisticDlg::SetBestScore(std::int32_t value) { SetText(m_bestScore, std::to_string(value)); }

// Replaces the number SetPlayerResult wrote in the first row, so it has to run after the rows are
// filled. It acts only if some row was ranked and some row was not first.
void CStatisticDlg::MarkPkOutcome()
{
    if (!m_noneRanked && !m_allFirst)
        SetNumber(m_rows[0].rank, 7);
}

// An early call could take a partial result for a draw, since one later row with another rank
// clears m_allFirst. A banner already standing is hidden again.
void CStatisticDlg::HideWinLoseOnDraw()
{
    if (!m_allFirst)
        return;
    // Told before the banner's step, the draw keeps it away too.
    m_draw = 1;
    SetVisible(m_youWin, false);
    SetVisible(m_youLose, false);
}

// An unreadable answer or a nonzero status changes nothing, so in a match OK stays disabled and
// the window leaves by its timer. With both a prize and a piece, the prize panel comes first and
// RunPrizeTurn brings the piece; a piece alone is shown at once.
void CStatisticDlg::OnMatchPrize(CMsg& message)
{
    const auto prize = gameplay_msg::ReadMatchPrizeAck(message);
    if (!prize || prize->status != 0)
        return;
    if (prize->HasPrize()) {
        if (m_matchItem)
            m_matchItem->ShowItem(prize->PrizeItem(), true);
        SetVisible(m_getItem, true);
        m_hasPrize = 1;
        PlaySound(kPrizeSound);
    }
    if (prize->HasPiece()) {
        if (m_itemPiece)
            m_itemPiece->ShowItem(prize->PieceItem(), true);
        m_hasPiece = 1;
        if (!m_hasPrize)
            SetVisible(m_getItemPiece, true);
    }
    // Gives the first panel its full turn from now, not from the window's opening.
    m_prizeStamp = FrameNow();
}

// Fills slots 0 to 8 of m_fireworks kind by kind, each kind at its own scale. Effects already
// created are started again, not replaced, and the destructor stops them.
void CStatisticDlg::StartFireworks()
{
    std::size_t n = 0;
    for (std::size_t kind = 0; kind < kFireworks.size(); ++kind)
        for (float x : kFireworkX) {
            auto& effect = m_fireworks[n++];
            if (!effect)
                effect = std::make_unique<CEffect>();
            const float s = kFireworkScales[kind];
            effect->StartAt(kFireworks[kind], D3DXVECTOR3(x, 80.0f, 0.0f), D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(s, s, s),
                            CEffect::kAlways);
        }
}

// After Finish the reveal and the timer stand still. Until then they run independently, so the
// window closes after kAutoCloseMs even in the middle of a reveal step.
void CStatisticDlg::Update()
{
    if (m_finished)
        return;
    const std::uint32_t now = FrameNow();
    RunReveal();
    if (m_hasPrize || m_hasPiece)
        RunPrizeTurn();
    if (m_autoCloseRunning) {
        // A clock behind the stamp counts as no time passed.
        const std::uint32_t elapsed = std::int32_t(now - m_autoCloseStamp) < 0 ? 0 : now - m_autoCloseStamp;
        if (elapsed >= kAutoCloseMs)
            Finish(true);
    }
}

// Moves the reveal on by at most one step a call, from m_step 1 to 7, where it stays. Each step
// returns until FrameElapsed reports its wait over; the stamp is handed to that call and not
// restarted here, so the pace of the whole sequence rests on FrameElapsed.
void CStatisticDlg::RunReveal()
{
    if (!m_resultsStarted)
        return;
    switch (m_step) {
    case 1:
        if (!FrameElapsed(m_stepStamp, kRevealMs))
            return;
        // One row per pass; with a row count of 0 the step ends after its first wait without an
        // effect.
        if (m_revealIndex < m_rowCount) {
            StartEffect(m_rows[std::size_t(m_revealIndex)].reveal);
            PlaySound(kRevealSound);
            ++m_revealIndex;
        }
        if (m_revealIndex >= m_rowCount)
            m_step = 2;
        return;
    case 2:
        if (!FrameElapsed(m_stepStamp, kExpWaitMs))
            return;
        SetVisible(m_exp, true);
        // Without a gain the roll, its sound and its wait are skipped, and the figure stays at 0.
        if (m_rewardExp != 0) {
            if (m_exp) {
                m_exp->SetRolling(true);
                m_exp->RollTo(std::min(m_rewardExp, kShownExpLimit));
            }
            PlaySound(kExpSound);
            m_step = 3;
        } else {
            m_step = 4;
        }
        return;
    case 3:
        if (FrameElapsed(m_stepStamp, kExpRollMs))
            m_step = 4;
        return;
    case 4:
        if (!FrameElapsed(m_stepStamp, kBannerWaitMs))
            return;
        // Nobody wins or loses a draw, and a player without a row of his
        // own (an onlooker) played for neither.
        if (!m_draw && m_ownRow) {
            if (m_win) {
                SetVisible(m_youWin, true);
                StartEffect(m_scaleWin);
            } else {
                SetVisible(m_youLose, true);
                StartEffect(m_scaleLose);
            }
            PlaySound(kBannerSound);
        }
        // Set even when a draw or an onlooker got no banner, as the step has passed.
        m_bannerShown = 1;
        m_step = 5;
        return;
    case 5:
        if (FrameElapsed(m_stepStamp, kAfterBannerMs))
            m_step = 6;
        return;
    case 6:
        if (!FrameElapsed(m_stepStamp, kTaskWaitMs))
            return;
        // The panel is for a player whose task is still open: this result brought no level-up and
        // a task is pending. A match has no such panel bound.
        if (m_taskFlag == 0 && m_taskPending != 0 && !IsMatch()) {
            FillTaskText();
            SetVisible(m_missionDlg, true);
        }
        m_step = 7;
        return;
    default:
        return;
    }
}

// Uses the panels' visibility as its state: with both awards the prize gives way to the piece, and
// the last panel to go enables OK. Once both are hidden no branch applies, so further calls change
// nothing.
void CStatisticDlg::RunPrizeTurn()
{
    if (!FrameElapsed(m_prizeStamp, kPrizeTurnMs))
        return;
    if (m_hasPrize && m_hasPiece && IsShown(m_getItem)) {
        SetVisible(m_getItem, false);
        SetVisible(m_getItemPiece, true);
    } else if (m_hasPiece && IsShown(m_getItemPiece)) {
        SetVisible(m_getItemPiece, false);
        SetEnabled(m_ok, true);
    } else if (m_hasPrize && !m_hasPiece && IsShown(m_getItem)) {
        SetVisible(m_getItem, false);
        SetEnabled(m_ok, true);
    }
}

void CStatisticDlg::OnOk(int, CCtlBase*, std::uint32_t) { Finish(false); }

// The click only sets a flag; no saving happens in this handler.
void CStatisticDlg::OnSaveRecord(int, CCtlBase*, std::uint32_t) { m_saveRequested = 1; }

// Picks the next screen, starts the fade and marks the window closed. A match leaves the channel
// for the web page screen; otherwise the player returns to his room, or to the lobby if his seat
// was removed.
void CStatisticDlg::Finish(bool byTimer)
{
    // The button stays clickable while the timer's fade runs: the window
    // leaves once, and a match sends its channel exit once.
    if (m_finished)
        return;
    m_finished = true;
    const CRoomState* room = CRoomState::GetInstance();
    if (IsMatch()) {
        m_nextScreen = kWebPageScreen;
        if (CGameConfig* config = CGameConfig::GetInstance())
            config->m_webPageSelector = kMatchWebPage;
        screen_ui::SendEmpty(kMsgChannelExitReq, true);
    } else {
        // The seat is checked against kSeats before it indexes seatStates; one out of range counts
        // as not removed.
        const bool removed = room && room->localSeat < CRoomState::kSeats &&
                             room->seatStates[room->localSeat] == CRoomState::kSeatRemoved;
        m_nextScreen = removed ? kStateLobby : kStateRoom;
    }
    if (CQelUIMgr* ui = CQelUIMgr::GetInstance()) {
        // The timer leaves a fade already under way alone, while a click starts its own. Only a
        // click disables the dialog screen as well.
        if (!byTimer || !ui->IsFading())
            ui->StartFadeOut(kFadeMs);
        ui->EnableMainScreen(false);
        if (!byTimer)
            ui->EnableDialogScreen(false);
    }
    m_closed = true;
}
