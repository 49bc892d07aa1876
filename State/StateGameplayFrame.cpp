// One frame of the song screen in the plain game, the start signal and the
// messages: from the first-frame set-up to the ready request, the wait for
// the start value, the intro, the note field and the dance sections, to
// the song's end and the way back to the room.
#include "State/StateGameplay.h"

#include "2DControl/CtlLabel.h"
#include "2DControl/CtlProgressBar.h"
#include "2DControl/CtlStatic.h"
#include "2DControl/EftTimed.h"
#include "2DControl/MessageBoxDlg.h"
#include "2DControl/QelUIMgr.h"
#include "Note/NotePlayer.h"
#include "Note/Replay.h"
#include "System/Camera.h"
#include "System/CameraMgr.h"
#include "System/GameConfig.h"
#include "System/Timer.h"
#include "dialogs/PhotoFrameDlg.h"
#include "game/RoomState.h"
#include "game/ScreenHelpers.h"
#include "game/SongMgr.h"
#include "game/StateId.h"
#include "game/msg/GameplayMsg.h"
#include "platform/Gbk.h"
#include "platform/Heap.h"
#include "sound/SoundMgr.h"
#include "world/DanceScript.h"
#include "world/Dancer.h"
#include "world/Stage.h"

#include <cstdio>

namespace {

using screen_ui::Find;

constexpr std::uint32_t kFamilyWaitMs = 3000;
constexpr std::uint32_t kShowTimeDelayMs = 800;
// The same length as the energy intro of a dancing player, so that an onlooker's notes start
// together with the dancers'.
constexpr std::uint32_t kShowTimeIntroMs = 6200;
constexpr int kShowTimeSound = 78;
constexpr int kCheerSound = 53;

void Show(const char* name, bool shown)
{
    if (CCtlBase* control = Find(name))
        control->SetVisible(shown);
}

using screen_ui::SetText;

void StartEffect(const char* name)
{
    CQelUIMgr* ui = CQelUIMgr::GetInstance();
    if (CEftTimed* effect = ui ? ui->FindEffect(name) : nullptr)
        effect->Start();
}

void PlaySound(int effect)
{
    if (CSoundMgr* sound = CSoundMgr::GetInstance())
        sound->PlayEffect(effect, true, 0);
}

// Without a timer the time reads 0. Stamps in which 0 means "not set" are therefore stored as at
// least 1.
std::uint32_t FrameNow()
{
    const CFrameTimer* timer = CFrameTimer::GetInstance();
    return timer ? timer->GetNow() : 0;
}

// "m : ss" of a number of seconds.
std::string Clock(std::int32_t seconds)
{
    seconds = std::max(seconds, 0);
    char text[32];
    // 125 seconds become "2 : 05"; the line above turns a negative time into 0.
    std::snprintf(text, sizeof text, "%d : %02d", seconds / 60, seconds % 60);
    return text;
}

// Passes the note engine's music start on to the screen. Like the judgement listener below it
// keeps a plain pointer, so the engine must not call it after the screen is gone.
class CMusicStartListener final : public CDelegateBase<std::int32_t, CNewNote*> {
public:
    explicit CMusicStartListener(CStateGameplay* screen) : m_screen(screen) {}
    void Invoke(std::int32_t, CNewNote*) override { m_screen->OnMusicStart(); }
    const void* GetObject() const override { return m_screen; }
    bool HasFunctionOf(const CDelegateBase&) const override { return false; }

private:
    CStateGameplay* m_screen;
};

class CJudgementListener final : public CDelegateBase<std::int32_t*> {
public:
    explicit CJudgementListener(CStateGameplay* screen) : m_screen(screen) {}
    void Invoke(std::int32_t* code) override { m_screen->OnJudge(code); }
    const void* GetObject() const override { return m_screen; }
    bool HasFunctionOf(const CDelegateBase&) const override { return false; }

private:
    CStateGameplay* m_screen;
};

} // namespace

std::int32_t CStateGameplay::CameraSet(std::uint32_t sceneId, std::uint32_t activeDancers)
{
    if (activeDancers > 6)
        return 0;
    const bool few = activeDancers <= 3;
    // Each scene has a pair of sets, the even one for up to three dancers and the odd one for four
    // to six. Scene 5 with four dancers gives 10 + 4 + 1 = 15.
    if (sceneId >= 3 && sceneId <= 10)
        return std::int32_t(10 + 2 * (sceneId - 3)) + (few ? 0 : 1);
    if (sceneId >= 12 && sceneId <= 18) {
        // 12 and 13 share a pair.
        const std::uint32_t pair = sceneId <= 13 ? 0 : sceneId - 13;
        // Scene 12 or 13 gives 26 or 27, scene 14 gives 28 or 29, and scene 18 ends the row with
        // 36 or 37.
        return std::int32_t(26 + 2 * pair) + (few ? 0 : 1);
    }
    if (!few)
        return 0;
    // Scenes without a pair of their own: a single dancer gets set 6, up to three share set 1, and
    // larger groups were given set 0 just above.
    return activeDancers == 1 ? 6 : 1;
}

int CStateGameplay::AmbientSound(std::uint32_t sceneId)
{
    // -1 means that the scene has no ambient sound; OnUpdate plays only values from 0 up.
    switch (sceneId) {
    case 4: return 30;
    case 14: return 31;
    case 15: return 33;
    case 12:
    case 13: return 52;
    default: return -1;
    }
}

bool CStateGameplay::BeginFrame()
{
    // The input of the frame has been handed out.
    chatLineEnded = 0;
    // Runs before the test for a refusal, so that a refused screen still carries out its change to
    // another one while the rest of its frame is skipped.
    m_change.Tick();
    if (refused)
        return false;
    UpdatePanels();
    SortRankPanels();
    return true;
}

void CStateGameplay::UpdateSceneAndDancers()
{
    // Expressions stand still while the result window is open; the stage and the dancers go on.
    if (!resultDlg)
        UpdateExpressions();
    if (stage)
        stage->Update();
    UpdateDancersNormal();
}

void CStateGameplay::MoveLeaders()
{
    if (teamMode == 0)
        UpdateLeader();
    else
        UpdateLeadersTeams();
}

void CStateGameplay::OnUpdate()
{
    if (!BeginFrame())
        return;
    const CRoomState* room = CRoomState::GetInstance();
    // Asked for again on each frame from the intro onwards, in all game modes, because it stands
    // before the branches to the duel and the couples.
    if (playPhase > kPhaseWaitStart && room)
        if (const int ambient = AmbientSound(room->sceneId); ambient >= 0)
            if (CSoundMgr* sound = CSoundMgr::GetInstance())
                sound->PlayAmbient(ambient);
    if (gameMode == 1) {
        UpdatePk();
        return;
    }
    if (gameMode == 2) {
        UpdateCouple();
        return;
    }
    UpdateNormal();
}

void CStateGameplay::UpdateNormal()
{
    // A screen on its way out plays no more: what a frame would do could
    // reach a dancer that a leave has already taken.
    if (m_change.IsPending())
        return;
    if (playPhase == kPhaseSetUp) {
        // Nothing is set up while loading goes on; the frame only draws the loading picture and
        // tries again on the next one.
        DrawLoadingPicture(0, 1, 4);
        if (WaitLoading() != 0)
            return;
        FirstFrame();
        // FirstFrame can already have sent the player back or refused the song, and then nothing
        // below may run.
        if (playPhase == kPhaseBack || refused)
            return;
    }
    if (playPhase == kPhaseNoteData) {
        // The marks have arrived, so the ready request goes out a second time; the answer to it
        // finds kPhaseWaitStart and starts the song.
        if (noteDataReceived) {
            playPhase = kPhaseWaitStart;
            SendGameReady();
        } else if (marksAskedStamp && FrameNow() - marksAskedStamp > kMarksWaitMs) {
            GiveUpMarks("没有收到房主的反键数据，这首歌曲无法开始。");
            return;
        }
        DrawLoadingPicture(0, 1, 4);
        return;
    }
    if (TickResultWindow())
        return;
    if (!resultDlg && photoFrameDlg)
        photoFrameDlg->Tick();
    UpdateSceneAndDancers();
    if (gameMode == 2) {
        RunEndSequenceCouple();
        RunPhotoSequence();
    } else {
        RunEndSequence();
    }
    RunReplayShow();
    UpdateArrow();
    if (playPhase == kPhaseWaitStart) {
        DrawLoadingPicture(0, 1, 4);
        return;
    }
    // A false answer holds back the rest of the frame. When the intro ends, it moves the phase on
    // to the notes, and RunNotes below already runs in this same frame.
    if (playPhase == kPhaseIntro && !RunIntro())
        return;
    if (playPhase >= kPhaseNotes && playPhase <= kPhaseReplay)
        RunNotes();
    // Looked at again because RunNotes may just have ended the song or asked for another screen.
    if (playPhase < kPhaseIntro || playPhase == kPhaseBack || m_change.IsPending())
        return;
    if (playPhase == kPhaseReplay) {
        SetText("musictime", Clock(songLength) + "    " + Clock(songLength));
        Show("space", false);
    }
    // While the replay is playing, the standings stay as the song left them and the song is not
    // ended a second time.
    if (!replay || replay->GetState() != CReplay::kPlaying) {
        // The couples' standings follow the section reports alone.
        if (gameMode != 2)
            UpdateRanking();
        CheckGameOverByMode();
    }
    if (gameMode == 2) {
        UpdateHearts();
        // The replay shows its own hearts.
        if (!replay || replay->GetState() != CReplay::kPlaying)
            UpdateHeartLights();
        UpdateCoupleCameraTarget();
    } else {
        MoveLeaders();
        UpdateCameraTarget();
    }
    PlayCheers();
}

void CStateGameplay::FirstFrame()
{
    if (!SetUp())
        return;
    // The stage, the dancers and the song's pictures were loaded here, after
    // the screen's own load: what their loading decoded and let go goes back.
    platform::ReturnFreedMemory();
    if (gameMode == 2 && coupleSetUpFailed) {
        // Seats that make no couples.
        FinishAndGoBack();
        return;
    }
    CNewNote& engine = notePlayer->GetEngine();
    // The listeners must be in place before the song starts: without the music start the phase
    // would never go on from the notes to the dance sections.
    ListenTo(engine);
    m_testLog.Open(engine);
    SetSectionTime();
    // Only sub-mode 2 outside the couples' game has marks to exchange; all other games wait for
    // the start value straight away.
    playPhase = subMode == 2 && gameMode != 2 ? kPhaseNoteData : kPhaseWaitStart;
    // The chart of the host at its load drew the marks.
    if (const CRoomState* room = CRoomState::GetInstance(); room && playPhase == kPhaseNoteData)
        marksSeat = room->hostSeat;
    if (gameMode == 2) {
        totalNotes = std::int32_t(engine.GetNoteCount());
        heartSizeClass = couple::SizeClass(totalNotes);
        RecordCouples();
    }
    // In a room that exchanges marks this is the first of two ready requests; UpdateNormal sends
    // the other when the marks are in.
    SendGameReady();

    const CRoomState* room = CRoomState::GetInstance();
    SongEntry song;
    if (const CSongMgr* songs = CSongMgr::GetInstance(); songs && room)
        songs->GetSong(std::int32_t(room->musicId), song, room->keyboardMode);
    // Level and length are looked up by difficulty, so one above 2 is brought down to 2 and a
    // missing room counts as 0.
    const std::size_t level = room ? std::min<std::size_t>(room->difficulty, 2) : 0;
    // Closes the caption before it is read as a C string, in case its text fills the whole array.
    song.caption.back() = '\0';
    SetText("musicname", std::string(song.caption.data()));
    taskStars = song.level[level];
    SetText("musiclev", std::to_string(taskStars));
    songLength = song.length[level];
    SetText("musictime", "-- : --    " + Clock(songLength));
}

void CStateGameplay::ListenTo(CNewNote& engine)
{
    engine.AddJudgementListener(std::make_unique<CJudgementListener>(this));
    engine.AddMusicStartListener(std::make_unique<CMusicStartListener>(this));
}

void CStateGameplay::GiveUpMarks(const char* why)
{
    // Cleared so that the wait cannot run out a second time.
    marksAskedStamp = 0;
    Refuse(gbk::FromUtf8(why), true);
}

void CStateGameplay::SendGameReady()
{
    CMsg ready;
    gameplay_msg::WriteGameReadyReq(ready);
    Send(ready, false);
}

void CStateGameplay::StartSong(std::int32_t value)
{
    // One start a song: a repeated answer must not start the intro again.
    if (playPhase != kPhaseWaitStart && playPhase != kPhaseNoteData)
        return;
    // Kept for RunIntro, which counts the intro's time from it. With an exchange of marks, the
    // second answer overwrites the value of the first.
    readyValue = value;
    if (dancerCount == 0) {
        FinishAndGoBack();
        return;
    }
    // A reverse-key room answers first to open the exchange of the marks:
    // the host, whose chart load drew them, sends them, and every screen
    // waits for the server's copy before it asks to start again. A guest's
    // table holds none.
    if (playPhase == kPhaseNoteData) {
        if (!noteDataReceived && notePlayer && notePlayer->GetEngine().GetReverseMarks()[0] != CNewNote::kNoMark)
            SendNoteData();
        else if (!noteDataReceived && !marksAskedStamp)
            marksAskedStamp = std::max<std::uint32_t>(FrameNow(), 1);
        return;
    }
    // Left before the cameras and effects are started, so that the test at the top turns a second
    // answer away.
    playPhase = kPhaseIntro;
    ResetSongPanels();
    const CRoomState* room = CRoomState::GetInstance();
    if (CCameraMgr* manager = CCameraMgr::GetInstance()) {
        manager->LoadCameraSet(CameraSet(room ? room->sceneId : 0, activeDancerCount));
        manager->LoadCameraSet(9);
        manager->StartMainCameras();
        const CGameConfig* config = CGameConfig::GetInstance();
        if (config && config->GetViewMode() && cameras[0]) {
            // The index is set along with the camera, so the camera key goes on from here and a
            // burst leaves this view alone.
            cameraIndex = 0;
            manager->ChangeCamera(cameras[0].get());
        }
    }
    // The energy opening takes precedence: with both set, the room flag's opening effect is not
    // started.
    if (gaugeRule == 1) {
        StartEffect("TransShowTime1");
        StartEffect("Cirwin1");
        StartEffect("Cirwin2");
        PlaySound(kShowTimeSound);
    } else if (room && room->roomFlag) {
        StartEffect("TransFamilyBattle1");
    }
}

void CStateGameplay::ResetSongPanels()
{
    Show("win1", false);
    Show("win2", true);
    for (const char* name : {"myhp_progress", "HpEft_Progress"})
        if (auto* bar = Find<CCtlProgressBar>(name))
            bar->SetPos(1000);
    // Hides the panel of the kind of game that is not being played.
    Show(gameMode == 1 ? "normalgame" : "PKgame", false);
    for (int i = 0; i < kDancerSeats; ++i) {
        SetRankRow(std::size_t(i), "", "");
        Show(("hp" + std::to_string(i) + "_progress").c_str(), false);
    }
}

bool CStateGameplay::RunIntro()
{
    const CNormalTimer* clock = CNormalTimer::GetInstance();
    CRoomState* room = CRoomState::GetInstance();
    // The start value is on the server's clock, which the game clock keeps
    // to: compared as a signed difference, so that either may wrap. A start
    // still to come skips the intro's work but not the rest of the frame.
    const std::int32_t signedD = std::int32_t((clock ? clock->GetNow() : 0) - std::uint32_t(readyValue));
    // With the clock at 5 and a start value of 4294967290 the difference is 11 ms past the start,
    // not a huge negative number.
    if (signedD < 0)
        return true;
    const std::uint32_t d = std::uint32_t(signedD);
    if (room && room->roomFlag && d < kFamilyWaitMs)
        return false;
    if (gaugeRule == 1) {
        if (d < kShowTimeDelayMs)
            return false;
        // Played once, although this point is passed on each frame of the intro.
        if (!showTimeIntro) {
            showTimeIntro = 1;
            StartEffect("TransShowTime2");
            StartEffect("Cirwin1");
            StartEffect("Cirwin2");
        }
        // A dancer's intro runs the gauge and decides by itself when it is over; onlookers have no
        // gauge and wait out the same time.
        if (!isOnlooker && localDancer) {
            if (RunEnergyIntro(d))
                return false;
        } else if (d < kShowTimeIntroMs) {
            return false;
        }
    }
    playPhase = kPhaseNotes;
    CNewNote& engine = notePlayer->GetEngine();
    // Told to the engine before it starts, so that an onlooker's song runs as a spectator's from
    // its first note.
    if (isOnlooker)
        engine.SetSpectator(true);
    engine.Start(0);
    if (const CSongMgr* songs = CSongMgr::GetInstance(); songs && room) {
        SongEntry song;
        songs->GetSong(std::int32_t(room->musicId), song, room->keyboardMode);
        m_testLog.Start(song.FileNameText());
    }
    if (gaugeRule == 0)
        for (const char* name : {"myhp_progress", "HpEft_Progress", "MyFullHp"})
            Show(name, !isOnlooker);
    Show("MyHpBack", !isOnlooker);
    if (room && room->roomFlag) {
        // Used up by this song: while the flag is set the intro waits three seconds, and a later
        // song should not wait again for the same flag.
        room->roomFlag = 0;
        StartEffect("TransFamilyBattle2");
    }
    return true;
}

void CStateGameplay::RunNotes()
{
    if (!notePlayer)
        return;
    // The update comes first, so the combo, the state and the music start read below belong to
    // this frame.
    notePlayer->Update(true);
    CNewNote& engine = notePlayer->GetEngine();
    m_testLog.LogClock(engine);
    combo = engine.GetCombo();
    if (engine.GetState() == CNewNote::kStateOver) {
        // Once: the instant replay plays the song again on the same channel.
        if (!songOverSeen) {
            songOverSeen = 1;
            if (CSoundMgr* sound = CSoundMgr::GetInstance())
                sound->StopSong();
            if (CRoomState* room = CRoomState::GetInstance(); room && room->noteSkinOverride) {
                // An overriding note skin lasts for one song; the skin then goes back to 0.
                room->noteSkin = 0;
                room->noteSkinOverride = 0;
            }
        }
        SongEndByMode();
        return;
    }
    if (playPhase == kPhaseNotes) {
        // The flag is set by the engine's music start listener, so the dance begins with the music
        // and not with the first falling notes.
        if (musicStarted)
            StartDanceSections();
        return;
    }
    if (playPhase == kPhaseSections)
        RunSections();
}

void CStateGameplay::StartDanceSections()
{
    playPhase = kPhaseSections;
    sectionStamp = FrameNow();
    // A sectionIndex below 0 counts as the first section. Without a script the dancers are given
    // no section and a length of 0, and nothing is played.
    const std::size_t index = std::size_t(std::max(sectionIndex, 0));
    ::DanceSection* section = danceScript ? danceScript->GetSection(index) : nullptr;
    const float length = danceScript ? danceScript->GetSectionLength(index) : 0.0f;
    for (const auto& dancer : dancers)
        if (dancer) {
            dancer->SetDance(section, length);
            if (section)
                dancer->PlaySection();
        }
}

void CStateGameplay::RunSections()
{
    const bool dancing = !isOnlooker && localDancer && localDancer->state == 0;
    if (dancing)
        UpdateGauges();
    // Outside the test for dancing, so that onlookers see the other dancers' show-time dances too.
    if (gaugeRule == 1)
        UpdateShowTimeDances();
    ReportEndedSections([this] {
        if (gaugeRule == 1)
            SendSectionReportEnergy();
        else
            SendSectionReport();
    });
    if (const CSoundMgr* sound = CSoundMgr::GetInstance())
        SetText("musictime", Clock(sound->GetSongSecondsLeft()) + "    " + Clock(songLength));
}

void CStateGameplay::ReportEndedSections(const std::function<void()>& report)
{
    const CFrameTimer* timer = CFrameTimer::GetInstance();
    // A long frame may cover the end of several sections, and each gets its own report. The phase
    // is tested on every round because a report may end the song.
    while (timer && playPhase == kPhaseSections) {
        // Kept in a copy because the report may set the time of the following section, while the
        // test after it is about the one just ended.
        const std::uint32_t length = nextSectionTime;
        if (!CTimer::HasElapsedOnSchedule(*timer, sectionStamp, length))
            return;
        if (!isOnlooker && firstReportStamp == 0) {
            firstReportStamp = std::max<std::uint32_t>(FrameNow(), 1);
            if (replay)
                replay->SetTimeOffset(firstReportStamp - songStartStamp);
        }
        report();
        // A section without length would count as ended again at once and keep the loop from
        // finishing, so only one such report is made in a frame.
        if (length == 0)
            return;
    }
}

void CStateGameplay::SetSectionTime()
{
    const std::uint32_t units = danceScript ? danceScript->GetSectionValue(std::size_t(std::max(sectionIndex, 0))) : 0;
    // Four units at 500 ms each make 2000 ms. Without a script the time is 0, which
    // ReportEndedSections handles on its own.
    nextSectionTime = units * msPerUnit;
}

void CStateGameplay::UpdateDancersNormal()
{
    // The first call only sets the flag; trails and effects are updated from the second frame on.
    if (!firstFrameDone) {
        firstFrameDone = 1;
        return;
    }
    for (const auto& dancer : dancers)
        if (dancer) {
            dancer->UpdateHandTrails();
            dancer->UpdateEffects();
        }
}

void CStateGameplay::UpdatePanels()
{
    for (std::size_t i = 0; i < std::size_t(kDancerSeats); ++i) {
        // A seat without a playing dancer falls back to the dancer held for the seat.
        CDancer* dancer = dancers[i] ? dancers[i].get() : seatDancers[i].get();
        CCtlStatic* picture = panelPictures[i];
        if (!dancer || !picture)
            continue;
        const D3DXVECTOR3 head = dancer->GetHeadScreenPos();
        // Cut to whole pixels, so 37.8 becomes 37 and the picture does not stand between two.
        picture->m_x = float(std::int32_t(head.x));
        picture->m_y = float(std::int32_t(head.y));
    }
}

void CStateGameplay::UpdateCameraTarget()
{
    CCameraMgr* manager = CCameraMgr::GetInstance();
    if (!manager)
        return;
    // The camera follows the player's own dancer while there is life left. After that, and for
    // onlookers, it follows the first leader; with no leader the target stays where it was.
    if (!isOnlooker && localDancer && localDancer->hp > CDancer::kHpFloor) {
        manager->SetTargetPoint(localDancer->walkPosition);
        return;
    }
    const std::uint8_t index = leaderSeats[0] >= 0 ? SeatToDancer(std::uint32_t(leaderSeats[0])) : kNoDancer;
    if (index < kDancerSeats && dancers[index])
        manager->SetTargetPoint(dancers[index]->walkPosition);
}

void CStateGameplay::PlayCheers()
{
    const std::uint32_t elapsed = (FrameNow() - setUpStamp) / 1000;
    // A second of 20 or less plays no cheer, and the 0 stored afterwards makes sure it plays once.
    // With 30 drawn, it sounds when 31 full seconds have passed since the set-up.
    if (randomSecond1 > 20 && elapsed > randomSecond1) {
        PlaySound(kCheerSound);
        randomSecond1 = 0;
    }
    if (randomSecond2 > 40 && elapsed > randomSecond2) {
        PlaySound(kCheerSound);
        randomSecond2 = 0;
    }
}

void CStateGameplay::OnMusicStart()
{
    // RunNotes reads this flag and starts the dance sections, while the song itself is resumed
    // here.
    musicStarted = 1;
    if (CSoundMgr* sound = CSoundMgr::GetInstance())
        sound->ResumeSong();
}

void CStateGameplay::OnBoxClosed(int) { BackToRoom(); }

void CStateGameplay::FinishAndGoBack()
{
    CMsg finish;
    gameplay_msg::WriteGameFinishReq(finish);
    Send(finish, true);
    // Stops the play part of UpdateNormal while the change of screen is still pending.
    playPhase = kPhaseBack;
    // Not left waiting for the server's answer, which may never come.
    BackToRoom();
}

void CStateGameplay::BackToRoom()
{
    // A change already asked for keeps its target; this one would otherwise replace it.
    if (!m_change.IsPending())
        m_change.Request(backScreen, false);
}
