// The song's end in the plain game: the finish motions, the beginner task,
// the result window and its rows, and the instant replay that the stage
// plays behind the window once the results are in.
#include "State/CoupleHeartSet.h"
#include "State/StateGameplay.h"

#include "2DControl/CtlLabel.h"
#include "2DControl/CtlNumLabel.h"
#include "2DControl/CtlStatic.h"
#include "2DControl/MessageBoxDlg.h"
#include "2DControl/QelUIMgr.h"
#include "Note/NotePlayer.h"
#include "Note/Replay.h"
#include "System/CameraMgr.h"
#include "System/FrameNow.h"
#include "System/LogMgr.h"
#include "System/RenderQueue.h"
#include "System/Timer.h"
#include "System/UIPicMgr.h"
#include "dialogs/StatisticDlg.h"
#include "game/PlayerMgr.h"
#include "game/RoomState.h"
#include "game/RoomTables.h"
#include "game/ScreenHelpers.h"
#include "game/SongMgr.h"
#include "game/msg/GameplayMsg.h"
#include "platform/Gbk.h"
#include "sound/SoundMgr.h"
#include "world/Avatar.h"
#include "world/DanceScript.h"
#include "world/Dancer.h"

#include <algorithm>

namespace {

using screen_ui::Find;

constexpr int kWinnerSound = 13, kLoserSound = 14, kBonusSound = 84;
constexpr const char* kResultFolder = "Statis\\";

// Without a sound manager this does nothing, so callers need no test of their own.
void PlaySound(int effect)
{
    if (CSoundMgr* sound = CSoundMgr::GetInstance())
        sound->PlayEffect(effect, true, 0);
}

void RestartBgm()
{
    if (CSoundMgr* sound = CSoundMgr::GetInstance())
        sound->PlayBgm(-1, 1);
}

using screen_ui::Show;

// What a number shows once its roll, if one runs, is over.
std::int32_t RolledValue(const CCtlNumLabel& number)
{
    // Adding to a number in mid-roll has to build on where the roll is going, not on the digits
    // now on screen. A score rolling from 100 to 250 counts as 250 here, so a bonus of 30 leads to
    // 280.
    return number.GetRollState() == CCtlNumLabel::kRolling ? number.GetTarget() : number.GetShown();
}

void Hang(CSceneNode* node)
{
    CRenderQueue* queue = CRenderQueue::GetInstance();
    // A node already under the root is left alone, so hanging the same avatar twice is harmless.
    if (node && queue && queue->GetRoot() && node->GetParent() != queue->GetRoot())
        queue->GetRoot()->AddChild(node);
}

void Unhang(CSceneNode* node)
{
    if (node && node->GetParent())
        node->GetParent()->RemoveChild(node);
}

// A level's beginner task: the least stars, combo, hit and perfect rates,
// the most misses, and the room it must be played in.
struct STask {
    // The defaults ask for nothing: -1 switches a test off in TaskDone, and a least count of 0 is
    // met by any count that is not negative. An entry names only what its level demands.
    std::uint32_t level;
    std::int32_t stars = 0;
    std::uint32_t combo = 0;
    std::int32_t maxMisses = -1;
    float hit = -1, perfect = -1;
    std::int32_t speed = -1, subMode = -1, gameMode = -1;
    bool teams = false, friendNeeded = false;
    std::int32_t bagItems = 0;
};

// Designated initialisers must follow the field order of STask. Each level may stand here once,
// since the search in TaskDone stops at the first match and would not reach a second entry.
const STask kTasks[] = {
    {.level = 3, .stars = 3, .combo = 50},
    {.level = 5, .combo = 50, .gameMode = 0, .teams = true},
    {.level = 7, .gameMode = 2, .friendNeeded = true},
    {.level = 9, .bagItems = 4},
    {.level = 11, .stars = 5, .combo = 100},
    {.level = 13, .gameMode = 1},
    {.level = 15, .hit = 80, .subMode = 1},
    {.level = 17, .stars = 6, .combo = 100},
    {.level = 19, .stars = 7, .maxMisses = 20},
    {.level = 22, .stars = 3, .combo = 50, .subMode = 2},
    {.level = 24, .stars = 8, .combo = 200},
    {.level = 29, .stars = 5, .speed = 5},
    {.level = 34, .stars = 6, .speed = 5},
    {.level = 39, .stars = 7, .speed = 0},
    {.level = 41, .stars = 6, .maxMisses = 3},
    {.level = 44, .stars = 7, .hit = 98},
    {.level = 49, .stars = 8, .perfect = 90},
    {.level = 54, .stars = 9, .perfect = 90},
    {.level = 59, .stars = 10, .combo = 400},
    {.level = 64, .stars = 11, .combo = 600},
    {.level = 69, .stars = 11, .speed = 6},
    {.level = 74, .stars = 12, .speed = 6},
    {.level = 79, .stars = 9, .hit = 100, .speed = 7},
    {.level = 84, .stars = 10, .hit = 100, .speed = 7},
    {.level = 89, .stars = 11, .hit = 100, .speed = 7},
    {.level = 94, .stars = 12, .hit = 100, .speed = 7},
    {.level = 98, .stars = 13, .hit = 100, .speed = 7},
};

} // namespace

// Every condition of the entry must hold at once. At level 19, 7 stars with 20 misses pass, while
// 7 stars with 21 misses fail. At level 5 the combo of 50 counts only in mode 0 with teams on.
bool CStateGameplay::TaskDone(const STaskFacts& f)
{
    const auto task = std::find_if(std::begin(kTasks), std::end(kTasks),
                                   [&](const STask& t) { return t.level == f.level; });
    // The level must match exactly, so one between two entries has no task and counts as done:
    // level 4 passes whatever was danced.
    if (task == std::end(kTasks))
        return true;
    const STask& t = *task;
    // A rate of 100 asks for every note: no rounding may pass 99.99.
    const auto rateAtLeast = [](float rate, float floor) { return floor < 0 || (floor >= 100 ? rate >= 100.0f : rate >= floor); };
    return f.stars >= t.stars && f.maxCombo >= t.combo && (t.maxMisses < 0 || f.misses <= t.maxMisses) &&
           rateAtLeast(f.hitRate, t.hit) && rateAtLeast(f.perfectRate, t.perfect) &&
           (t.speed < 0 || f.speedIndex == t.speed) && (t.subMode < 0 || f.subMode == t.subMode) &&
           (t.gameMode < 0 || f.gameMode == t.gameMode) && (!t.teams || f.teamMode != 0) &&
           (!t.friendNeeded || f.friends > 0) && f.bagItems >= t.bagItems;
}

// Gathers the facts from the local dancer, the player's record and the room, and leaves the
// judging to TaskDone. It has to run before the instant replay, because SwapInReplayDancers clears
// localDancer and the answer would then be false.
bool CStateGameplay::CheckTask() const
{
    if (!localDancer)
        return false;
    const CPlayerMgr* players = CPlayerMgr::GetInstance();
    const SUserInfo* me = players ? players->GetLocalPlayer() : nullptr;
    const CRoomState* room = CRoomState::GetInstance();
    STaskFacts facts;
    // Level 0 has no entry in kTasks, so without a player record no task is asked for.
    facts.level = me ? me->level : 0;
    facts.stars = taskStars;
    facts.maxCombo = localDancer->maxCombo;
    facts.misses = localDancer->judgements[3];
    facts.hitRate = localDancer->GetHitRate();
    facts.perfectRate = localDancer->GetPerfectRate();
    facts.gameMode = gameMode;
    facts.friends = players ? players->friendCount : 0;
    facts.bagItems = players ? players->bagItemCount : 0;
    // Without a room these three keep the defaults of STaskFacts.
    if (room) {
        facts.teamMode = room->startValue;
        facts.subMode = room->subMode;
        facts.speedIndex = room->speedIndex;
    }
    return TaskDone(facts);
}

// ---- The end of the song ----

void CStateGameplay::SongEndByMode()
{
    if (gameMode == 1)
        FinishSongPk();
    else if (gameMode == 2)
        FinishSongCouple();
    else
        OnSongEnd();
}

// Two states lead on from here. State 0 only sets endPhase, and RunEndSequence carries the end
// through the finish motions to the window; state 3 opens the window at once. Any other state
// leaves songEnded clear, so a later call can still act.
void CStateGameplay::OnSongEnd()
{
    // A second call would set endPhase back to kEndStart and run the finish again.
    if (songEnded)
        return;
    if (gameOverState == 0) {
        songEnded = 1;
        endPhase = kEndStart;
        if (gaugeRule == 1) {
            auto* score = Find<CCtlNumLabel>("EnergyScore");
            auto* bonus = Find<CCtlNumLabel>("EnergyBonus");
            // Read before the bonus is sent rolling to 0, or there would be nothing left to add.
            // With a score of 1200 and a bonus of 300, the score rolls to 1500 while the bonus
            // runs down to 0.
            const std::int32_t extra = bonus ? RolledValue(*bonus) : 0;
            if (score)
                score->RollTo(RolledValue(*score) + extra);
            if (bonus)
                bonus->RollTo(0);
            if (extra > 0)
                PlaySound(kBonusSound);
        }
        return;
    }
    if (gameOverState == 3) {
        OpenResultWindow(true);
        // This path skips RunEndSequence, where an onlooker's music is otherwise started again.
        if (isOnlooker)
            RestartBgm();
    }
}

// Without teams the first leader seat wins. With teams the leader with the most points does, and
// on a tie the earlier entry of leaderSeats stays. If no leader is found the first entry is
// returned as it is, which may be negative, so callers must test it.
std::int32_t CStateGameplay::WinnerSeat() const
{
    std::int32_t winnerSeat = leaderSeats[0];
    if (teamMode != 0) {
        std::int64_t best = -1;
        for (const std::int32_t seat : leaderSeats) {
            const CDancer* leader = seat >= 0 ? DancerAtSeat(seat) : nullptr;
            // Points are compared as unsigned values widened to 64 bits. That keeps very large
            // scores positive and lets a leader with 0 points still beat the starting value of -1.
            if (leader && std::int64_t(std::uint32_t(leader->points)) > best) {
                best = std::uint32_t(leader->points);
                winnerSeat = seat;
            }
        }
    }
    return winnerSeat;
}

// Starts the finish motions that the kEndFinish phase then waits for. The local player hears
// either the winner or loser sound or, when no local dancer is present, the background music
// again.
void CStateGameplay::PickWinners()
{
    const std::int32_t winnerSeat = WinnerSeat();
    const CDancer* winner = winnerSeat >= 0 ? DancerAtSeat(winnerSeat) : nullptr;
    bool localSound = false;
    for (std::uint8_t i = 0; i < kDancerSeats; ++i) {
        CDancer* dancer = dancers[i].get();
        if (!dancer)
            continue;
        // With teams on, the whole team of the winning leader wins. With no winner at all both
        // tests fail and every dancer gets the loser motion.
        const bool wins = dancer == winner || (teamMode != 0 && winner && dancer->team == winner->team);
        const int group = wins ? kWinnerGroup : kLoserGroup;
        dancer->PlayGroupMotion(group, CDancer::kRandomIndex);
        // The recording is kept by seat, hence the conversion from the dancer's index. It stores
        // kRandomIndex itself, not the motion that was drawn.
        if (replay && endExtras)
            replay->AddCoupleEvent(GetSongElapsed(), SeatOfDancer(i), replay_event::kMotionEvent, std::uint8_t(group),
                                   CDancer::kRandomIndex);
        dancer->trailsHidden = 0;
        if (dancer == localDancer && endExtras) {
            PlaySound(wins ? kWinnerSound : kLoserSound);
            localSound = true;
        }
        if (wins)
            dancer->ShowFinishEffect();
    }
    // Onlookers are left out because kEndStart has already restarted their music.
    if (!localSound && !isOnlooker && endExtras)
        RestartBgm();
}

// Runs one phase per call and leaves the next to a later call, so the window opens on the fourth
// call after kEndStart at the earliest. The energy wait and the finish motions stretch that.
void CStateGameplay::RunEndSequence()
{
    const std::uint32_t now = FrameNow();
    switch (endPhase) {
    case kEndStart:
        if (isOnlooker && endExtras)
            RestartBgm();
        endPhase = kEndWait;
        // An endStamp of 0 means no wait in the next phase, so a clock that reads 0 is stored as
        // 1.
        if (gaugeRule == 1)
            endStamp = std::max<std::uint32_t>(now, 1);
        return;
    case kEndWait:
        if (endStamp != 0 && now - endStamp < kEnergyEndWaitMs)
            return;
        // The marks are cleared before PickWinners starts the motions, so that the next phase
        // counts this finish from zero.
        endPhase = kEndFinish;
        finishStamp = now;
        finishedCount = 0;
        finishDone = {};
        PickWinners();
        return;
    case kEndFinish: {
        // A group without a motion plays nothing, which counts as ended.
        const bool late = now - finishStamp >= kFinishTimeoutMs;
        // Counted afresh on each call, so a dancer who leaves during the finish is no longer
        // waited for.
        std::uint32_t present = 0;
        for (std::uint8_t i = 0; i < kDancerSeats; ++i) {
            CDancer* dancer = dancers[i].get();
            if (!dancer)
                continue;
            ++present;
            // finishDone keeps a dancer from being counted twice. If one of four motions never
            // ends, the count stays at 3 until the timeout, when late lets the last one through
            // and sends that dancer to idle too.
            if (finishDone[i] || (dancer->IsMotionPlaying() && !late))
                continue;
            finishDone[i] = 1;
            ++finishedCount;
            dancer->PlayIdle();
            dancer->trailsHidden = 0;
        }
        // With nobody present 0 >= 0 holds, so an empty stage still reaches the window.
        if (finishedCount >= present)
            endPhase = kEndWindow;
        return;
    }
    case kEndWindow:
        // Set before the window opens, so that later calls fall through to the default case.
        endPhase = kEndIdle;
        OpenResultWindow(true);
        return;
    default:
        return;
    }
}

// Opens the window only when none is up, so a second caller cannot replace a window that already
// holds results. CheckTask runs here, while the song's own dancers are still in place.
void CStateGameplay::OpenResultWindow(bool dropGauge)
{
    if (!resultDlg)
        MakeResultWindow(gameMode, CheckTask(), dropGauge);
}

// Marks the song as ended as well, because the path from state 3 arrives without songEnded set.
// The pictures are loaded before the dialog is built.
void CStateGameplay::MakeResultWindow(std::int32_t windowMode, bool taskCompleted, bool dropGauge)
{
    songEnded = 1;
    taskDone = taskCompleted ? 1 : 0;
    // The window's own pictures, which the screen lets go when it goes.
    if (CUIPicMgr* pictures = CUIPicMgr::GetInstance())
        pictures->LoadPics(kResultFolder);
    // The mode is clamped before it is narrowed to a byte: -1 becomes 0 rather than 255, and 5
    // becomes 2.
    resultDlg = std::make_unique<CStatisticDlg>(std::uint8_t(std::clamp(windowMode, 0, 2)), taskDone);
    resultDlg->SetNoSave(isOnlooker);
    // Only a local dancer with a nonzero state counts as knocked out; an onlooker gives 0.
    resultDlg->SetLocalKnockedOut(!isOnlooker && localDancer && localDancer->state != 0 ? 1 : 0);
    // The note engine keeps no final score of its own.
    resultDlg->finishValue = 0;
    if (CCtlBase* win = Find("win2"))
        win->SetVisible(false);
    if (dropGauge)
        DropEnergyGauge();
    if (CRoomState* room = CRoomState::GetInstance())
        room->acceptRoomMessages = 0;
}

// ---- The results ----

void CStateGameplay::OnGameResult(CMsg& message)
{
    if (gameMode == 1)
        OnGameResultPk(message);
    else if (gameMode == 2)
        OnGameResultCouple(message);
    else
        OnGameResultNormal(message);
}

// Completes the message's records with names, teams and input flags from the room, sorts them into
// rows for the window, and then starts the replay. The window must be up first, because without it
// the message is dropped unread.
void CStateGameplay::OnGameResultNormal(CMsg& message)
{
    if (!resultDlg)
        return;
    CRoomState* room = CRoomState::GetInstance();
    // Cleared before the message is read, so it is reset even when the reading fails.
    if (room)
        room->resultArrived = 0;
    const auto ack = gameplay_msg::ReadGameResultAck(message, gaugeRule);
    if (!ack)
        return;
    resultDlg->SetRowCount(std::int32_t(std::min<std::uint32_t>(ack->count, kDancerSeats)));

    gameplay_msg::SeatBytes teams;
    // 255 stays in each seat that no record fills.
    teams.fill(255);
    // A copy, since the loop below writes names and teams into the records.
    std::vector<gameplay_msg::ResultRecord> records = ack->records;
    for (gameplay_msg::ResultRecord& r : records) {
        // The seat comes from the message and indexes the room's arrays, so a record beyond the
        // last seat is passed on unchanged.
        if (!room || r.seat >= CRoomState::kSeats)
            continue;
        if (r.seat < kDancerSeats) {
            teams[r.seat] = room->dancerTeams[r.seat];
            r.nickname = room->dancerNames[r.seat];
            r.team = room->dancerTeams[r.seat];
            // 0 marks a dancer on the mat.
            r.seatFlag = room->dancerInputs[r.seat];
        } else {
            // Seats from kDancerSeats up to the room's last seat have no entry in the dancer
            // arrays, so their flag is set by hand.
            r.seatFlag = 1;
        }
        // Nobody in the seat gains nothing.
        if (SUserInfo* player = room->seats[r.seat])
            player->level += r.levelUp;
    }
    // Stays empty unless the rows are to follow the ranks held on this side; an engaged value with
    // 255 marks a seat without a dancer.
    std::optional<gameplay_msg::SeatBytes> rows;
    if (resultFromSeats) {
        rows.emplace();
        rows->fill(255);
        for (std::uint8_t seat = 0; seat < kDancerSeats; ++seat) {
            // dancers and dancerPlay go by dancer index while rows goes by seat. The conversion
            // can give an index out of range, which the next test catches.
            const std::uint8_t d = SeatToDancer(seat);
            if (d < kDancerSeats && dancers[d])
                (*rows)[seat] = dancerPlay[d].rankByte;
        }
    }
    std::vector<gameplay_msg::ResultRecord> shown = gameplay_msg::OrderResultRows(records, teams, rows);
    for (std::size_t i = 0; i < shown.size(); ++i)
        resultDlg->SetPlayerResult(shown[i], std::int32_t(i));
    StartResultReplay();
}

// Closes the recording with its end event before playback begins, so that the replay has an end to
// reach. RunReplayShow waits for the kPlaying state set off here; a replay already playing is not
// started over.
void CStateGameplay::StartResultReplay()
{
    if (!replay)
        return;
    replay->AddEvent(GetSongElapsed(), -1, CReplay::kSongOverEvent, 0, 0, 0, -1);
    if (!isOnlooker && replay->GetState() != CReplay::kPlaying)
        replay->StartPlayback();
}

// ---- The window ----

void CStateGameplay::SaveReplayOnce()
{
    if (saveDone || !resultDlg || !resultDlg->IsSaveRequested() || isOnlooker || !replay)
        return;
    // Set before the attempt, not after it. TickResultWindow calls this on every tick, and a
    // failed save would otherwise be tried again and its message box shown again each time.
    saveDone = 1;
    if (replay->Save())
        return;
    // Told at once, while the window is still up: after it the screen goes.
    screen_ui::ShowBox(1, gbk::FromUtf8("录像保存失败，请检查Record文件夹是否可以写入。"));
}

// Returns true once, on the tick in which the window closes; after that there is no dialog and it
// returns false.
bool CStateGameplay::TickResultWindow()
{
    if (!resultDlg)
        return false;
    resultDlg->Tick();
    // Must come before the dialog is reset below, because the save request is read from the dialog
    // itself. A request made on the closing tick is thus still honoured.
    SaveReplayOnce();
    if (!resultDlg->IsClosed())
        return false;
    // Kept in a member because the dialog that knows it is destroyed a few lines on.
    windowNext = resultDlg->GetNextScreen();
    CQelUIMgr* ui = CQelUIMgr::GetInstance();
    // The window starts the fade as it closes; should none run, the screen
    // starts its own, so that the way out never waits on nothing.
    if (ui && (ui->IsFading() || ui->IsFadeDone()))
        m_change.Arm(windowNext);
    else if (!m_change.Request(windowNext, true))
        m_change.Arm(windowNext);
    resultDlg.reset();
    songEnded = 0;
    return true;
}

// ---- The instant replay ----

std::vector<std::int32_t> CStateGameplay::ReplaySeats() const
{
    // Gives only seats inside the dancer range, which is why the callers index seatDancers and the
    // panels without a check. Without a replay the list is empty and their loops do nothing.
    std::vector<std::int32_t> seats;
    if (!replay)
        return seats;
    // The recorded count is capped by the slots in the header, so a larger one cannot read past
    // them.
    const std::int32_t count = std::min(replay->GetPlayerCount(), std::int32_t(kReplaySeats));
    for (std::int32_t i = 0; i < count; ++i) {
        const std::int32_t seat = replay->GetHeader().playerSeats[std::size_t(i)];
        if (seat >= 0 && seat < kDancerSeats)
            seats.push_back(seat);
    }
    return seats;
}

// Does nothing until the replay is playing. The first call then swaps the dancers, sets the
// opening section and starts the music; every call plays the due events and steps before it
// updates the dancers, so that a new section shows in the same frame.
void CStateGameplay::RunReplayShow()
{
    if (!replay || replay->GetState() != CReplay::kPlaying)
        return;
    if (!replayShowStarted) {
        replayShowStarted = 1;
        // The replay's heart events build the couples' hearts again.
        if (gameMode == 2)
            StartCoupleReplay();
        replayPhase = kReplayStart;
        replayStepStamp = FrameNow();
        SwapInReplayDancers();
        const CRoomState* room = CRoomState::GetInstance();
        DanceSection* first = danceScript ? danceScript->GetSection(0) : nullptr;
        const float length = danceScript ? danceScript->GetSectionLength(0) : 0.0f;
        // The duel's rounds start with their own music and pairs.
        if (gameMode == 1)
            StartPkReplay();
        else
            for (const std::int32_t seat : ReplaySeats())
                if (CDancer* dancer = seatDancers[std::size_t(seat)].get()) {
                    // Gives the dancers the opening section at once, before the recorded steps
                    // take over in PlayReplayFrame.
                    dancer->SetDance(first, length);
                    if (first)
                        dancer->PlaySection();
                }
        // The song plays again under its dance.
        if (const CSongMgr* songs = CSongMgr::GetInstance(); songs && room && gameMode != 1) {
            SongEntry song;
            songs->GetSong(std::int32_t(room->musicId), song, room->keyboardMode);
            const std::string file = song.FileNameText();
            if (CSoundMgr* sound = CSoundMgr::GetInstance(); sound && file.size() > 4) {
                // The last four characters, a dot and three letters, give way to the music's
                // ending: "song.xyz" becomes "music\song.ogg". The size test above keeps the
                // subtraction from going below zero.
                sound->PlaySong("music\\" + file.substr(0, file.size() - 4) + ".ogg");
                sound->ResumeSong();
            }
        }
    }
    PlayReplayFrame();
    UpdateReplayDancers();
    // Only the section phase turns into the replay phase; any other is left as it is.
    if (playPhase == kPhaseSections)
        playPhase = kPhaseReplay;
}

// Turns the stage over from dancers to seatDancers. All panels are hidden first and then shown
// again for the recorded seats alone, so that a seat missing from the replay leaves none behind.
void CStateGameplay::SwapInReplayDancers()
{
    arrowFrame = 0;
    for (std::uint8_t i = 0; i < kDancerSeats; ++i) {
        Show(panelPictures[i], false);
        Show(panelArrows[i], false);
    }
    // It points to one of the dancers let go on the next line, so it must not outlive them.
    localDancer = nullptr;
    dancers = {};
    const CRoomState* room = CRoomState::GetInstance();
    for (const std::int32_t seat : ReplaySeats()) {
        CDancer* dancer = seatDancers[std::size_t(seat)].get();
        if (!dancer)
            continue;
        dancer->ShowTeamRing();
        Hang(dancer->GetAvatar());
        const SUserInfo* player = replay->GetPlayer(seat);
        if (CCtlLabel* label = panelLabels[std::size_t(seat)]; label && player) {
            label->SetText(player->nickname);
            label->SetTextColour(PlateColour(player->team));
        }
        Show(panelPictures[std::size_t(seat)], true);
        // The arrow marks the local player's own seat and needs the room to know it.
        Show(panelArrows[std::size_t(seat)], room && room->localSeat == seat);
    }
}

void CStateGameplay::StepReplayDancers(bool first)
{
    // The duel steps its pair of the round on the round's script.
    const bool duel = gameMode == 1;
    StepReplayDancersOn(first, duel ? PkRoundScript(replayMusicRound) : danceScript.get(), duel ? replayRound : 0);
}

// Gives each recorded seat its step at replayCursor and then moves the cursor on once for all
// seats. A seat that is skipped, being out, stopped or short of steps, therefore does not hold
// back the others or lose its place.
void CStateGameplay::StepReplayDancersOn(bool first, CDanceScript* script, std::int32_t round)
{
    const bool duel = gameMode == 1;
    // Without a script the count is 0, so the range test below rejects every step.
    const std::size_t sections = script ? script->GetSectionCount() : 0;
    for (const std::int32_t seat : ReplaySeats()) {
        if (duel && seat != replayDuelSeats[0] && seat != replayDuelSeats[1])
            continue;
        CDancer* dancer = duel ? pkDuelists[seat == replayDuelSeats[0] ? 0 : 1] : seatDancers[std::size_t(seat)].get();
        const std::int32_t state = replay->GetSeatState(seat);
        if (!dancer || state == CReplay::kSeatOut || state == CReplay::kSeatStopped)
            continue;
        const std::vector<SReplayStep>& steps = replay->GetSteps(round, seat);
        if (replayCursor >= steps.size())
            continue;
        const SReplayStep& step = steps[replayCursor];
        if (step.section < 0 || std::size_t(step.section) >= sections)
            continue;
        const std::size_t section = std::size_t(step.section);
        dancer->SetDance(script->GetSection(section), step.value);
        dancer->PlaySection();
        dancer->reportsPending = 0;
        // The wait until the next step, shared by all seats: a section value of 4 at 500 ms per
        // unit gives 2000 ms. The last seat stepped sets it.
        replaySectionMs = float(script->GetSectionValue(section)) * float(msPerUnit);
        // Only a dancer who really stepped starts the timed stepping. If none did, the state stays
        // 0 and the next frame tries a first step again with the cursor one further on.
        if (first)
            replayStepState = 1;
    }
    if (!first)
        replayStepState = 2;
    ++replayCursor;
    // A later step's stamp is where the wait before it ended, moved on by
    // its caller's timer test, so that the replayed dance keeps to the music.
    if (first)
        replayStepStamp = FrameNow();
}

// Catches up after a slow frame by running every step that has come due. With waits of 2000 ms and
// 4500 ms gone by, two steps run and the remaining 500 ms count towards the third.
void CStateGameplay::RunDueReplaySteps(const std::function<void()>& step)
{
    const CFrameTimer* timer = CFrameTimer::GetInstance();
    while (timer && replayStepState > 0) {
        // Read anew in each pass, because the step just run may have set another length.
        const std::uint32_t wait = std::uint32_t(replaySectionMs);
        if (!CTimer::HasElapsedOnSchedule(*timer, replayStepStamp, wait))
            return;
        step();
        // A wait of 0 is due at any time and would keep the loop going, so only one such step runs
        // per call.
        if (wait == 0)
            return;
    }
}

// The order matters: the phases first, then the dance steps, one event, and the moves. From
// kReplayStart a single call passes through the reset and into stepping without losing a frame.
void CStateGameplay::PlayReplayFrame()
{
    if (!replay)
        return;
    replay->ScheduleEvents();
    if (replayPhase == kReplayStart)
        replayPhase = kReplayReset;
    if (replayPhase == kReplayReset) {
        replayCursor = 0;
        replayStepState = 0;
        replayPhase = kReplayStepping;
        // A duel's later rounds go on reading its events where they are.
        if (!(gameMode == 1 && replayMusicRound >= 0))
            replay->RestartPlayback(true);
    }
    const std::uint32_t now = FrameNow();
    // A duel's round is stepped once its music plays.
    if (replayPhase == kReplayStepping && !(gameMode == 1 && replayMusicRound < 0)) {
        // State 0 means that no step has been timed yet, so the first step runs at once and sets
        // the stamp for those that follow.
        if (replayStepState == 0)
            StepReplayDancers(true);
        else
            RunDueReplaySteps([this] { StepReplayDancers(false); });
    }
    if (gameMode == 2)
        ShowReplayHearts(now);
    SReplayEvent event;
    // Takes one event at most per call; others that are due wait for the next frame.
    if (replay->TakeDueEvent(event))
        ApplyReplayEvent(event);
    BlendReplayMoves(now);
    // A duel round's first section has been danced: its records follow.
    const CFrameTimer* timer = CFrameTimer::GetInstance();
    // Going back to kReplayStart makes the next call reset the cursor and the step state for the
    // round.
    if (gameMode == 1 && replayMusicPlaying && timer && CTimer::HasElapsed(*timer, sectionStamp, nextSectionTime, 1)) {
        replayMusicPlaying = 0;
        replayPhase = kReplayStart;
    }
}

CDancer* CStateGameplay::ReplayDancer(std::uint8_t seat) const
{
    return seat < kDancerSeats ? seatDancers[seat].get() : nullptr;
}

// The replay must exist. PlayReplayFrame returns early without one, so events applied from there
// can rely on it.
CReplay& CStateGameplay::ReplayRecorder() { return *replay; }

// The couple and duel modes undo their own part before the avatar is taken from the scene. The
// dancer test also keeps the seat within panelPictures.
void CStateGameplay::ReplayLeave(std::uint8_t seat)
{
    if (gameMode == 2)
        LeaveCoupleReplay(seat);
    if (gameMode == 1)
        LeavePkReplay(seat);
    if (CDancer* dancer = ReplayDancer(seat)) {
        Unhang(dancer->GetAvatar());
        Show(panelPictures[seat], false);
    }
}

// Each seat has one slot, so a new move replaces one still under way and starts its time again.
// The seat indexes replayMoves directly and must lie within it.
void CStateGameplay::ReplayMoveSeat(std::uint8_t seat, const D3DXVECTOR3& target, bool)
{
    // The instant replay's camera follows nobody.
    replayMoves[seat] = {1, seat, target, FrameNow()};
}

// While this phase lasts PlayReplayFrame gives out no more steps, though events and moves still
// run.
void CStateGameplay::ReplaySongOver() { replayPhase = kReplayEnded; }

void CStateGameplay::ReplayMotion(std::uint8_t, CDancer& dancer, int group, int index)
{
    dancer.PlayGroupMotion(group, index);
}

void CStateGameplay::ReplayCamerasReset()
{
    keysEnabled = 0;
    if (gameMode == 2)
        FreeHearts();
}

// The instant replay leaves the cameras, the punishment banners and the
// outfits as the song left them, and ShowTime its cameras.
void CStateGameplay::ReplayCameraSet() {}
void CStateGameplay::ReplayPunishBanner(int) {}
void CStateGameplay::ReplayOutfit(std::uint8_t, std::int32_t) {}
void CStateGameplay::ReplayShowTime(std::uint8_t, bool) {}

// The section must not be negative, since the cast would turn -1 into a huge index.
void CStateGameplay::ReplayDanceSection(std::uint8_t, CDancer& dancer, CDanceScript& script, std::int32_t section,
                                        float value)
{
    dancer.SetDance(script.GetSection(std::size_t(section)), value);
    dancer.PlaySection();
}

// Draws each dancer a little nearer to the target per call and ends the move after kReplayMoveMs.
// A move whose dancer is gone is dropped.
void CStateGameplay::BlendReplayMoves(std::uint32_t now)
{
    for (SReplayMove& move : replayMoves) {
        if (!move.active)
            continue;
        CDancer* dancer = move.seat >= 0 && move.seat < kDancerSeats ? seatDancers[std::size_t(move.seat)].get() : nullptr;
        if (!dancer) {
            move = {};
            continue;
        }
        if (now - move.stamp >= kReplayMoveMs) {
            // The blend alone never quite arrives, so the end of the time puts the dancer exactly
            // on the target.
            dancer->walkPosition = move.target;
            if (gameMode == 1)
                dancer->ResetMotionBlend();
            move = {};
            continue;
        }
        // Each call covers a tenth of the way that is left: from 10 units off to 9, then 8.1, then
        // 7.29. The pace therefore depends on the frame rate.
        dancer->walkPosition = move.target * 0.1f + dancer->walkPosition * 0.9f;
    }
}

// The replay's dancers live in seatDancers, and dancers is empty by now, so they are moved on
// here, once per frame.
void CStateGameplay::UpdateReplayDancers()
{
    for (const std::int32_t seat : ReplaySeats())
        if (CDancer* dancer = seatDancers[std::size_t(seat)].get()) {
            dancer->NextStep(gameMode);
            dancer->Update();
            dancer->UpdateHandTrails();
            dancer->UpdateEffects();
        }
}
