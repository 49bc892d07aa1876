// The match's screen: its life cycle, its messages, the collection of the
// rounds, the rounds' starts, ends and hand-overs, the end of the match and
// the replay of all its rounds. Everything of a round's play is the song
// screen's, over the round that stands in its places.
#include "State/StateGameplayMatch.h"

#include "2DControl/CtlLabel.h"
#include "2DControl/CtlProgressBar.h"
#include "Note/NotePlayer.h"
#include "Note/Replay.h"
#include "State/PkMsg.h"
#include "System/CameraMgr.h"
#include "System/GameConfig.h"
#include "System/LogMgr.h"
#include "System/Timer.h"
#include "System/UIPicMgr.h"
#include "game/ChatSend.h"
#include "game/GameMsg.h"
#include "game/RoomState.h"
#include "game/ScreenHelpers.h"
#include "game/StateId.h"
#include "game/StateMgr.h"
#include "game/msg/GameplayMsg.h"
#include "game/msg/RoomMsg.h"
#include "platform/Gbk.h"
#include "sound/SoundMgr.h"
#include "world/DanceScript.h"
#include "world/Dancer.h"
#include "world/Stage.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

using screen_ui::Find;
using screen_ui::SetText;

constexpr const char* kMatchPictures = "MatchStatis\\";
constexpr std::uint32_t kRoundBannerMs = 100;
constexpr int kMatchEndSound = 24;
// The camera path of a free formation on the stage that has its own.
constexpr std::uint32_t kOwnPathStage = 10;

std::uint32_t FrameNow()
{
    const CFrameTimer* timer = CFrameTimer::GetInstance();
    return timer ? timer->GetNow() : 0;
}

void Show(const char* name, bool shown)
{
    if (CCtlBase* control = Find(name))
        control->SetVisible(shown);
}

// "m : ss" of a number of seconds.
std::string Clock(std::int32_t seconds)
{
    seconds = std::max(seconds, 0);
    char text[32];
    std::snprintf(text, sizeof text, "%d : %02d", seconds / 60, seconds % 60);
    return text;
}

void PlaySound(int effect)
{
    if (CSoundMgr* sound = CSoundMgr::GetInstance())
        sound->PlayEffect(effect, true, 0);
}

std::size_t LevelIndex(std::uint32_t level) { return std::min<std::size_t>(level, 2); }

std::string MusicFile(const SongEntry& song)
{
    const std::string file = song.FileNameText();
    return file.size() > 4 ? "music\\" + file.substr(0, file.size() - 4) + ".ogg" : std::string();
}

} // namespace

CStateGameplayMatch::CStateGameplayMatch() : CStateGameplay(SPlainForm{kLoadingPicture})
{
    if (const CRoomState* room = CRoomState::GetInstance())
        roomGameMode = room->roomMode;
    // The local player leaving the match room leaves the match for the
    // web page, and the ending plays none of the room game's extras.
    leftRoomScreen = kStateWeb;
    // A match it cannot play goes back to the match room, whose every way
    // out leads to the match lobby: the plain room would lead to the
    // channel's lobby, out of the match's channel.
    backScreen = kStateMatchRoom;
    endExtras = 0;
    playPhase = kMatchLoading;
}

CStateGameplayMatch::~CStateGameplayMatch()
{
    // The round in the song screen's places goes back with the others, and
    // every figure before the stage under them.
    SwapRoundIn(-1, roundNotePlayers, roundScripts, roundIn);
    roundNotePlayers.clear();
    roundScripts.clear();
}

CNotePlayer* CStateGameplayMatch::GetRoundNotePlayer(std::size_t round) const
{
    if (std::int32_t(round) == roundIn)
        return notePlayer.get();
    return round < roundNotePlayers.size() ? roundNotePlayers[round].get() : nullptr;
}

CDanceScript* CStateGameplayMatch::GetRoundScript(std::size_t round) const
{
    if (std::int32_t(round) == roundIn)
        return danceScript.get();
    return round < roundScripts.size() ? roundScripts[round].get() : nullptr;
}

float CStateGameplayMatch::ReplaySpeed(std::int32_t seconds, std::int32_t levelValue)
{
    if (levelValue == 0)
        return 1.0f;
    const float speed = float(seconds) / float(levelValue);
    return std::isfinite(speed) ? speed : 1.0f;
}

bool CStateGameplayMatch::RoundSong(std::uint32_t songNumber, SongEntry& song)
{
    const CRoomState* room = CRoomState::GetInstance();
    const CSongMgr* songs = CSongMgr::GetInstance();
    song = SongEntry{};
    if (!room || !songs || songNumber > std::uint32_t(INT32_MAX))
        return false;
    songs->GetSong(std::int32_t(songNumber), song, room->keyboardMode);
    // A number past the list gives an empty entry.
    return !song.FileNameText().empty();
}

// ---- Life cycle ----

void CStateGameplayMatch::PreLoad()
{
    CStateGameplay::PreLoad();
    if (CUIPicMgr* pictures = CUIPicMgr::GetInstance())
        pictures->LoadPics(kMatchPictures);
}

void CStateGameplayMatch::Load2DInterface()
{
    CStateGameplay::Load2DInterface();
    // The song screen's plain game showed its own window; the room's mode
    // chooses here.
    Show("PKgame", true);
    Show("normalgame", true);
    ShowGameWindows();
    // The life gauge is the match's whatever the room's rule was.
    Show("WinMyHp", true);
}

void CStateGameplayMatch::ShowGameWindows()
{
    if (roomGameMode == 0 || roomGameMode == 2)
        Show("PKgame", false);
    if (roomGameMode == 1)
        Show("normalgame", false);
}

void CStateGameplayMatch::Initialize()
{
    // The rounds' dance scripts come with their data: nothing loads here.
    InitializePlay(false);
}

bool CStateGameplayMatch::IsBusy() const
{
    return IsLoadingThreadRunning() || danceLoad.IsRunning() || playPhase == kMatchLoading;
}

void CStateGameplayMatch::Render()
{
    if (playPhase == kMatchLoading || playPhase == kMatchCollect || refused)
        return;
    DrawPlay();
}

void CStateGameplayMatch::Leave()
{
    SetSceneGlow(false);
    // Every round's field and script go with the screen's.
    SwapRoundIn(-1, roundNotePlayers, roundScripts, roundIn);
    roundNotePlayers.clear();
    roundScripts.clear();
    CStateGameplay::Leave();
    if (CUIPicMgr* pictures = CUIPicMgr::GetInstance())
        pictures->UnloadPics(kMatchPictures);
}

void CStateGameplayMatch::OnShortcutKey(std::uint32_t code, std::uint32_t modifiers)
{
    if (code == kKeyQ || code == kKeyF2)
        CStateGameplay::OnShortcutKey(code, modifiers);
}

// ---- Messages ----

void CStateGameplayMatch::OnMessage(CMsg& message)
{
    switch (message.GetID()) {
    case kMsgMatchMusicDataAck:
        OnXGBATCHNMusicDataAck(message);
        return;
    case kMsgMatchRoundAck:
        OnMatchRoundAck(message);
        return;
    case kMsgGameReadyAck:
        OnGameReadyAck(message);
        return;
    case kMsgRoundEndAck:
        OnRoundEndAck(message);
        return;
    case kMsgSectionReportAck:
        OnSectionReport(message);
        return;
    case kMsgRoomLeaveBCAck:
        OnPlayerLeft(message);
        return;
    case kMsgSmallSpeakerAck:
    case kMsgBigSpeakerAck:
        if (playPhase != kMatchLoading)
            chat.OnMessage(message);
        return;
    case kMsgGameResultAck:
        OnGameResultNormal(message);
        return;
    case kMsgRoomLeaveAck:
    case kMsgComboMilestoneAck:
    case kMsgJudgeMilestoneAck:
    case kMsgGameSignalAck:
    case kMsgRoomChatAck:
    case kMsgWhisperAck:
    case kMsgWhisperFailAck:
    case kMsgFamilyChatAck:
    case kMsgMatchPrizeAck:
        // As the song screen has them.
        CStateGameplay::OnMessage(message);
        return;
    default:
        // The ready answer 2512 among them.
        return;
    }
}

// ---- Collecting the rounds ----

void CStateGameplayMatch::AskRound(std::uint8_t round)
{
    CMsg request;
    match_msg::WriteMusicDataReq(request, round);
    awaitingRound = round;
    Send(request, true);
}

void CStateGameplayMatch::CollectRounds()
{
    roundCounter = 0;
    roundsCollected = 1;
    CMsg ready;
    match_msg::WriteMatchReadyReq(ready);
    Send(ready, true);
}

void CStateGameplayMatch::OnXGBATCHNMusicDataAck(CMsg& message)
{
    // Only the answer to the round asked for, while the rounds are collected.
    const std::uint8_t r = roundCounter;
    if (playPhase != kMatchCollect || roundsCollected || r >= roundCount || awaitingRound != r || refused)
        return;
    awaitingRound = -1;
    const auto ack = match_msg::ReadMusicDataAck(message);
    if (!ack || ack->status != 0) {
        LOG_EVENT(1, ack ? ("round " + std::to_string(r) + " data refused, status " + std::to_string(ack->status)).c_str()
                         : ("round " + std::to_string(r) + " data cut short").c_str());
        char text[64];
        std::snprintf(text, sizeof text, "Fatal error during query music data!! ROUND=%d", r);
        Refuse(text, true);
        return;
    }
    roundMusicIds[r] = ack->songNumber;
    roundLevels[r] = ack->level;

    CRoomState* room = CRoomState::GetInstance();
    SongEntry song;
    if (!room || !RoundSong(ack->songNumber, song)) {
        Refuse(gbk::FromUtf8("找不到比赛的歌曲，请更新歌曲列表。"), true);
        return;
    }
    // The mat's header, or the keyboard's; a list of neither loads no chart
    // and so cannot be played.
    const match_msg::MusicDataAck::Header* header =
        room->keyboardMode == 0 ? &ack->matHeader : room->keyboardMode == 1 ? &ack->keyboardHeader : nullptr;
    if (const auto failure = LoadRound(song, header, ack->level, roundNotePlayers[r], roundScripts[r])) {
        Refuse(*failure, true);
        return;
    }
    if (roomGameMode >= 0 && roomGameMode <= 2)
        SetHpTable(room->difficulty);
    const CNewNote& engine = roundNotePlayers[r]->GetEngine();
    const auto unit = MsPerUnit(engine.GetLengthValue(), engine.GetBarCount(), roundScripts[r]->headerValue);
    if (!unit) {
        RefuseBrokenDance();
        return;
    }
    msPerUnit = *unit;
    roundCounter = std::uint8_t(r + 1);
    if (roundCounter < roundCount)
        AskRound(roundCounter);
    if (roundCounter == 1) {
        ShowRoundSong(song, LevelIndex(roundLevels[0]));
        // The first round's time is the song's at the room's level.
        songLength = song.length[LevelIndex(room->difficulty)];
        SetText("musictime", Clock(songLength) + "    -- : --");
    }
}

void CStateGameplayMatch::ShowRoundSong(const SongEntry& song, std::size_t levelIndex)
{
    SongEntry named = song;
    named.caption.back() = '\0';
    SetText("musicname", std::string(named.caption.data()));
    SetText("musiclev", std::to_string(song.level[levelIndex]));
}

void CStateGameplayMatch::OnMatchRoundAck(CMsg& message)
{
    // The schedule sets the match up once, and only once its rounds are in.
    if (!roundEvents.empty() || !roundsCollected || playPhase != kMatchCollect || refused)
        return;
    const auto records = match_msg::ReadMatchRoundAck(message);
    if (!records)
        return;
    roundEvents.push_back((*records)[0]);
    for (std::size_t i = 1; i < records->size(); ++i)
        if ((*records)[i].round != match_msg::kNoRound)
            roundEvents.push_back((*records)[i]);
    playPhase = kMatchWaitStart;
    SendGameReady();
    SetUpMatch();
}

void CStateGameplayMatch::SetUpMatch()
{
    SwapRoundIn(0, roundNotePlayers, roundScripts, roundIn);
    LoadPlayPictures(kGameOverAnimation);
    BuildStageAndDancers();
    SongEntry first;
    RoundSong(roundMusicIds[0], first);
    // A match's replay: mode 3, the first round's song length and value.
    StartRecording(first, 3);
    RecordPlayers();
    HangScene();
    FindLocalDancer();
}

// ---- The start and the rounds ----

void CStateGameplayMatch::OnGameReadyAck(CMsg& message)
{
    const auto value = gameplay_msg::ReadGameReadyAck(message);
    if (!value || playPhase != kMatchWaitStart || refused)
        return;
    roundStartTime = std::uint32_t(*value);
    playPhase = kMatchWaitRound;
    // The song screen's panels at the start, but for its choice of window:
    // the room's mode hides one, the set-up both for an onlooker.
    const CCtlBase* pk = Find("PKgame");
    const bool pkShown = pk && pk->IsVisible();
    ResetSongPanels();
    Show("PKgame", pkShown);
    ShowGameWindows();
    const CRoomState* room = CRoomState::GetInstance();
    CCameraMgr* manager = CCameraMgr::GetInstance();
    if (!manager || !room)
        return;
    std::int32_t path = 0;
    if (teamMode == 0)
        path = room->sceneId == kOwnPathStage ? 25 : activeDancerCount == 1 ? 6 : activeDancerCount <= 3 ? 1 : 0;
    else if (teamMode == 3)
        path = 2;
    manager->LoadCameraSet(path);
    manager->StartMainCameras();
    const CGameConfig* config = CGameConfig::GetInstance();
    if (config && config->GetViewMode() && cameras[0]) {
        cameraIndex = 0;
        manager->ChangeCamera(cameras[0].get());
    }
}

void CStateGameplayMatch::StartRoundWhenDue()
{
    const CNormalTimer* clock = CNormalTimer::GetInstance();
    // The start time is on the server's clock, which the game clock keeps
    // to: compared as a signed difference, so that either may wrap.
    if (std::int32_t((clock ? clock->GetNow() : 0) - roundStartTime) < 0 || !notePlayer)
        return;
    playPhase = kMatchNotes;
    CNewNote& engine = notePlayer->GetEngine();
    if (isOnlooker)
        engine.SetSpectator(true);
    engine.StartMatchRoundAnimation(kRoundBannerMs);
    engine.SetCombo(carriedCombo);
    engine.Start(0);
    if (currentRound == 0)
        for (const char* name : {"myhp_progress", "HpEft_Progress", "MyFullHp", "MyHpBack"})
            Show(name, true);
    SongEntry song;
    RoundSong(roundMusicIds[currentRound], song);
    if (CSoundMgr* sound = CSoundMgr::GetInstance(); sound && !MusicFile(song).empty())
        sound->PlaySong(MusicFile(song));
    ListenTo(engine);
    // Each round's chart is an engine of its own, which the note log
    // listens to from its start.
    m_testLog.Open(engine);
    m_testLog.Start(song.FileNameText());
    if (danceScript)
        if (const auto unit = MsPerUnit(engine.GetLengthValue(), engine.GetBarCount(), danceScript->headerValue))
            msPerUnit = *unit;
    SetSectionTime();
}

bool CStateGameplayMatch::RunRound()
{
    if (!notePlayer)
        return false;
    notePlayer->Update(true);
    CNewNote& engine = notePlayer->GetEngine();
    m_testLog.LogClock(engine);
    combo = engine.GetCombo();
    if (engine.GetState() == CNewNote::kStateOver) {
        // Once a round: the replay plays on the same channel.
        if (!songOverSeen) {
            songOverSeen = 1;
            if (CSoundMgr* sound = CSoundMgr::GetInstance())
                sound->StopSong();
        }
        if (!matchOver && currentRound + 1 < roundCount) {
            // The round-end request depends on the local field alone, the
            // onlooker's too.
            if (!roundEndSent) {
                CMsg request;
                pk_msg::WriteRoundEndReq(request);
                Send(request, false);
                roundEndSent = 1;
            }
            return false;
        }
        FinishMatch();
        return true;
    }
    if (playPhase == kMatchNotes) {
        if (!musicStarted)
            return true;
        if (replay) {
            replay->SetRoundMusic(currentRound, std::int32_t(roundMusicIds[currentRound]));
            replay->AddEvent(GetSongElapsed(), -1, replay_event::kRoundStartEvent, 0, 0, 0, currentRound);
        }
        StartDanceSections();
        return true;
    }
    if (playPhase == kMatchSections) {
        RunSections();
        PlayAnnouncements();
    }
    return true;
}

void CStateGameplayMatch::DropPassedAnnouncements()
{
    // A schedule entry of no round, or of a round gone by, would hold every
    // later one behind it: it goes.
    while (!roundEvents.empty() &&
           (roundEvents.front().round == match_msg::kNoRound || roundEvents.front().round < currentRound))
        roundEvents.erase(roundEvents.begin());
}

void CStateGameplayMatch::PlayAnnouncements()
{
    // Only the first entry is looked at, and waits for its round.
    DropPassedAnnouncements();
    if (roundEvents.empty() || roundEvents.front().round != currentRound)
        return;
    // Without a song channel no time is left.
    const CSoundMgr* sound = CSoundMgr::GetInstance();
    const std::int32_t left = sound ? sound->GetSongSecondsLeft() : 0;
    if (left < 0 || std::uint32_t(left) > roundEvents.front().secondsLeft)
        return;
    if (notePlayer)
        notePlayer->GetEngine().StartAnnouncement(roundEvents.front().announcement);
    ++announcementsPlayed;
    roundEvents.erase(roundEvents.begin());
    DropPassedAnnouncements();
}

void CStateGameplayMatch::OnRoundEndAck(CMsg& message)
{
    const auto value = pk_msg::ReadRoundEndAck(message);
    // Only the answer to this round's end, and never past the last round.
    if (!value || !roundEndSent || currentRound + 1 >= roundCount || refused)
        return;
    roundStartTime = std::uint32_t(*value);
    roundEndSent = 0;
    NextRound();
    if (!matchOver)
        musicStarted = 0;
}

void CStateGameplayMatch::NextRound()
{
    if (replay)
        replay->AddEvent(GetSongElapsed(), -1, replay_event::kRoundEndEvent, 0, 0, 0, currentRound);
    if (CSoundMgr* sound = CSoundMgr::GetInstance())
        sound->StopSong();
    if (notePlayer) {
        carriedCombo = notePlayer->GetEngine().GetCombo();
        notePlayer->GetEngine().SetState(CNewNote::kStateOver);
    }
    ++currentRound;
    sectionIndex = 0;
    sectionCounts = {};
    songOverSeen = 0;
    playPhase = kMatchWaitRound;
    SwapRoundIn(currentRound, roundNotePlayers, roundScripts, roundIn);
    SongEntry song;
    RoundSong(roundMusicIds[currentRound], song);
    const std::size_t level = LevelIndex(roundLevels[currentRound]);
    ShowRoundSong(song, level);
    songLength = song.length[level];
    SetText("musictime", Clock(songLength) + "    -- : --");
}

void CStateGameplayMatch::CheckMatchOver()
{
    const std::int32_t before = gameOverState;
    CheckGameOver();
    // The local dancer out alone, or every dancer out: the match ends with
    // this round.
    if (before == 0 && gameOverState != 0)
        matchOver = 1;
}

void CStateGameplayMatch::OnSectionReport(CMsg& message)
{
    if (const auto report = match_msg::ReadSectionReportAck(message))
        TakeSectionReport(*report, currentRound, true);
}

// ---- The frame ----

void CStateGameplayMatch::OnUpdate()
{
    // A screen on its way out plays no more.
    if (!BeginFrame() || m_change.IsPending())
        return;
    if (playPhase == kMatchLoading) {
        DrawLoadingPicture(0, 1, 4);
        playPhase = kMatchCollect;
        roundNotePlayers.resize(roundCount);
        roundScripts.resize(roundCount);
        AskRound(0);
    }
    if (playPhase == kMatchCollect) {
        DrawLoadingPicture(0, 1, 4);
        if (!roundsCollected && roundCounter >= roundCount)
            CollectRounds();
        return;
    }
    if (playPhase == kPhaseBack || TickResultWindow())
        return;
    UpdateSceneAndDancers();
    RunEndSequence();
    RunMatchReplayShow();
    UpdateArrow();
    if (playPhase == kMatchWaitStart) {
        DrawLoadingPicture(0, 1, 4);
        return;
    }
    if (playPhase == kMatchWaitRound)
        StartRoundWhenDue();
    else if (!RunRound())
        return;
    if (m_change.IsPending() || refused)
        return;
    if (playPhase == kMatchReplay)
        if (const CSoundMgr* sound = CSoundMgr::GetInstance())
            SetText("musictime",
                    Clock(sound->GetSongSecondsLeft()) + "    " + Clock(sound->GetSongSecondsLeft()));
    if (!replay || replay->GetState() != CReplay::kPlaying) {
        UpdateRanking();
        CheckMatchOver();
        MoveLeaders();
    }
    UpdateCameraTarget();
}

// ---- The end of the match ----

void CStateGameplayMatch::FinishMatch()
{
    if (songEnded)
        return;
    if (gameOverState == 0) {
        PlaySound(kMatchEndSound);
        songEnded = 1;
        if (roomGameMode == 0 && activeDancerCount != 1)
            endPhase = kEndStart;
        else
            OpenResultWindow(false);
        return;
    }
    if (gameOverState == 3) {
        songEnded = 1;
        OpenResultWindow(false);
    }
}

void CStateGameplayMatch::OpenResultWindow(bool)
{
    // No task is asked of a match, the window shows the room's game, and
    // the match has no energy gauge to let go.
    if (!resultDlg)
        MakeResultWindow(roomGameMode, false, false);
}

std::int32_t CStateGameplayMatch::WinnerSeat() const
{
    const auto score = [this](std::int32_t seat) {
        const CDancer* leader = seat >= 0 ? DancerAtSeat(seat) : nullptr;
        return leader ? std::uint32_t(leader->points) : 0u;
    };
    std::int32_t winnerSeat = leaderSeats[0];
    if (teamMode == 0)
        return winnerSeat;
    std::uint32_t best = score(winnerSeat);
    for (std::size_t i = 1; i < leaderSeats.size(); ++i)
        if (score(leaderSeats[i]) > best) {
            best = score(leaderSeats[i]);
            winnerSeat = leaderSeats[i];
        }
    return winnerSeat;
}

// ---- The replay of the match ----

void CStateGameplayMatch::RunMatchReplayShow()
{
    if (!replay || replay->GetState() != CReplay::kPlaying)
        return;
    if (replaySwapPending && replayPhase == kReplayIdle) {
        replayShowStarted = 1;
        SwapInReplayDancers();
        replaySwapPending = 0;
    }
    PlayMatchReplayFrame();
    UpdateReplayDancers();
    if (playPhase == kMatchSections)
        playPhase = kMatchReplay;
}

void CStateGameplayMatch::StepMatchReplay(bool first)
{
    const std::int32_t round = std::max(replayRound, 0);
    StepReplayDancersOn(first, GetRoundScript(std::size_t(round)), round);
    if (!first && replayCursor >= replay->GetHeader().eventCount)
        replayStepState = 3;
}

void CStateGameplayMatch::PlayMatchReplayFrame()
{
    if (!replay)
        return;
    replay->ScheduleEvents();
    const std::uint32_t now = FrameNow();
    const std::uint8_t level = replay->GetHeader().Difficulty();
    if (replayPhase == kReplayStart) {
        replaySpeed = ReplaySpeed(replaySong.length[LevelIndex(level)], replaySong.noteCount[LevelIndex(level)]);
        replayPhase = kReplayReset;
    }
    if (replayPhase == kReplayReset) {
        replayCursor = 0;
        replayStepState = 0;
        replayPhase = kReplayStepping;
    }
    if (replayPhase == kReplayStepping) {
        if (replayStepState == 0) {
            StepMatchReplay(true);
        } else {
            RunDueReplaySteps([this, now] {
                if (replayStepState == 3)
                    replayStepStamp = now;
                else
                    StepMatchReplay(false);
            });
        }
    }
    SReplayEvent event;
    if (replay->TakeDueEvent(event))
        ApplyReplayEvent(event);
    BlendReplayMoves(now);
    const CFrameTimer* timer = CFrameTimer::GetInstance();
    if (replayRoundStarting && timer && CTimer::HasElapsed(*timer, sectionStamp, nextSectionTime, 1)) {
        replayRoundStarting = 0;
        replayPhase = kReplayStart;
        replayStepStamp = now;
    }
}

void CStateGameplayMatch::ReplayRoundStart() { StartReplayRound(); }

void CStateGameplayMatch::ReplayRoundEnd() { replayPhase = kReplayIdle; }

void CStateGameplayMatch::StartReplayRound()
{
    // A recording holds no more rounds than the match has.
    if (replayRound + 1 >= std::int32_t(roundCount))
        return;
    ++replayRound;
    const SReplayHeader& header = replay->GetHeader();
    const std::int32_t music = header.roundMusic[std::size_t(replayRound)];
    const CSongMgr* songs = CSongMgr::GetInstance();
    replaySong = SongEntry{};
    if (songs && music >= 0)
        songs->GetSong(music, replaySong, header.settings[SReplayHeader::kDifficultyOffset + 1]);
    replayRoundStarting = 1;
    sectionStamp = FrameNow();
    CDanceScript* script = GetRoundScript(std::size_t(replayRound));
    const std::size_t level = LevelIndex(header.Difficulty());
    // Song data that give a section no length keep the last round's.
    if (const auto unit = MsPerUnit(std::uint32_t(std::max(replaySong.length[level], 0)),
                                    std::uint32_t(std::max(replaySong.noteCount[level], 0)),
                                    script ? script->headerValue : 0))
        msPerUnit = *unit;
    nextSectionTime = script ? script->GetSectionValue(0) * msPerUnit : 0;
    for (const std::int32_t seat : ReplaySeats())
        if (CDancer* dancer = seatDancers[std::size_t(seat)].get(); dancer && script) {
            dancer->SetDance(script->GetSection(0), script->GetSectionLength(0));
            dancer->PlaySection();
        }
}
