// One frame of the tutorial screen: the set-up once the dance script is in,
// the intro and its two waits, the chart and the tutor's sections, the
// judgements, the song's end with its report and the answer to it, the
// result motion and the way back to the server selection.
#include "State/StateTeaching.h"

#include "2DControl/CallbackList.h"
#include "2DControl/QelUIMgr.h"
#include "Lerko/Msg.h"
#include "Note/NotePlayer.h"
#include "System/Camera.h"
#include "System/CameraMgr.h"
#include "System/GameConfig.h"
#include "System/Timer.h"
#include "game/GameNetHandler.h"
#include "game/ScreenHelpers.h"
#include "game/StateId.h"
#include "platform/Gbk.h"
#include "sound/SoundMgr.h"
#include "world/DanceScript.h"
#include "world/Dancer.h"
#include "world/MotionMgr.h"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace {

const D3DXVECTOR3 kCameraEye{0, 50, -130};
const D3DXVECTOR3 kCameraTarget{-20, 40, 0};
// The tutorial's cues play once each.
constexpr int kBgmOnce = 0;

// The frame's time, or 0 without a timer. Stamps taken here come from the same timer that Elapsed
// compares them with.
std::uint32_t FrameNow()
{
    const CFrameTimer* timer = CFrameTimer::GetInstance();
    return timer ? timer->GetNow() : 0;
}

// Without a timer nothing counts as elapsed, so the waiting steps hold instead of running through
// at once. Both callers in this file pass 0 for `restamp`, each with a stamp of its own.
bool Elapsed(std::uint32_t& stamp, std::uint32_t ms, int restamp)
{
    const CFrameTimer* timer = CFrameTimer::GetInstance();
    return timer && CTimer::HasElapsed(*timer, stamp, ms, restamp);
}

// Hands the engine's music start on to OnMusicStart and drops the values that come with it. The
// screen is held by plain pointer, as it owns the note player whose engine is given this listener.
class CMusicStartListener final : public CDelegateBase<std::int32_t, CNewNote*> {
public:
    explicit CMusicStartListener(CStateTeaching* screen) : m_screen(screen) {}
    void Invoke(std::int32_t, CNewNote*) override { m_screen->OnMusicStart(); }
    const void* GetObject() const override { return m_screen; }
    bool HasFunctionOf(const CDelegateBase&) const override { return false; }

private:
    CStateTeaching* m_screen;
};

// Passes the code on as the pointer it came as; OnJudge tests it for null before reading it.
class CJudgementListener final : public CDelegateBase<std::int32_t*> {
public:
    explicit CJudgementListener(CStateTeaching* screen) : m_screen(screen) {}
    void Invoke(std::int32_t* code) override { m_screen->OnJudge(code); }
    const void* GetObject() const override { return m_screen; }
    bool HasFunctionOf(const CDelegateBase&) const override { return false; }

private:
    CStateTeaching* m_screen;
};

} // namespace

// The order within a frame matters. The frame that finishes the set-up goes straight on into the
// first step. Notes run before steps, so a song end found by RunNotes can already have set the
// result step when RunSteps looks, and the tutor is updated last, after both may have changed what
// he does.
void CStateTeaching::OnUpdate()
{
    m_change.Tick();
    if (m_refused)
        return;
    if (m_step == kStepSetUp) {
        DrawLoadingPicture(0, 1, 4);
        if (WaitLoading() != 0)
            return;
        if (!SetUp())
            return;
        CNewNote& engine = m_notePlayer->GetEngine();
        engine.AddJudgementListener(std::make_unique<CJudgementListener>(this));
        engine.AddMusicStartListener(std::make_unique<CMusicStartListener>(this));
        m_sectionIndex = 0;
        // SectionWait reads the script and m_msPerUnit, so the first wait is taken only after
        // SetUp has succeeded.
        m_wait = SectionWait(0);
        m_step = kStepIntroWait;
        m_camera = std::make_unique<CCamera>();
        m_camera->InitFixed(kCameraEye, kCameraTarget);
        if (CCameraMgr* manager = CCameraMgr::GetInstance())
            manager->ChangeCamera(m_camera.get());
        screen_ui::SetText("musicname", gbk::FromUtf8("新手教学"));
        m_setUpStamp = FrameNow();
        m_setUpDone = 1;
    }
    if (!m_setUpDone)
        return;
    // Steps are compared by number, so the notes keep running through the result and the leaving
    // too. A new step has to be numbered to fit this comparison and the one for the tutor below.
    if (m_step >= kStepChart)
        RunNotes();
    RunSteps();
    if (m_dancer) {
        if (m_step >= kStepChartWait)
            m_dancer->NextStep(0);
        m_dancer->Update();
    }
}

std::uint32_t CStateTeaching::SectionWait(std::int32_t index) const
{
    // The product is made in 64 bits and capped, so that a huge section gives a very long wait
    // instead of wrapping round to a short one. At 500 ms a unit, 16 units wait 8000 ms, while
    // 10,000,000 units would be 5,000,000,000 ms and are cut to 4,294,967,295.
    const std::uint64_t units = m_script && index >= 0 ? m_script->GetSectionValue(std::size_t(index)) : 0;
    return std::uint32_t(std::min<std::uint64_t>(units * m_msPerUnit, std::numeric_limits<std::uint32_t>::max()));
}

void CStateTeaching::RunNotes()
{
    if (!m_notePlayer)
        return;
    m_notePlayer->Update(true);
    m_testLog.LogClock(m_notePlayer->GetEngine());
    // m_songEnded lets the end through once; otherwise a later frame still finding the engine over
    // would judge the song and send the report again.
    if (m_songEnded || m_notePlayer->GetEngine().GetState() != CNewNote::kStateOver)
        return;
    m_songEnded = 1;
    if (CSoundMgr* sound = CSoundMgr::GetInstance())
        sound->StopSong();
    // A tutorial being left is not judged: nothing is reported on the way
    // out.
    if (m_step != kStepLeaving)
        EndOfSong();
}

void CStateTeaching::RunSteps()
{
    switch (m_step) {
    case kStepIntroWait:
        if (!Elapsed(m_createdStamp, kIntroWaitMs, 0)) {
            DrawLoadingPicture(0, 1, 4);
            return;
        }
        // A tutorial has three cues in a row: intro, passed and failed. Tutorial 2 uses 106, 107
        // and 108.
        PlayBgm(kFirstBgm + 3 * m_tutorial);
        if (m_dancer)
            m_dancer->PlayGroupMotion(kIntroGroup, m_tutorial < 2 ? 0 : 1);
        m_step = kStepIntroMotion;
        return;
    case kStepIntroMotion:
        // Without a tutor there is no motion to wait for, and the step passes at once.
        if (m_dancer && m_dancer->IsMotionPlaying())
            return;
        if (m_dancer)
            m_dancer->PlayIdle();
        m_step = kStepChartWait;
        return;
    case kStepChartWait:
        // Counted from the end of the set-up, so the intro motion falls inside this wait. If that
        // motion ends 13000 ms after the set-up, the chart starts on the next frame.
        if (!Elapsed(m_setUpStamp, kChartWaitMs, 0))
            return;
        m_step = kStepChart;
        ShowBoard(kBoardRunning);
        if (m_notePlayer) {
            m_notePlayer->GetEngine().Start(0);
            m_testLog.Start(m_songName + ".gn");
        }
        return;
    case kStepChart:
        // The sections are timed from the frame that finds the music started, not from the
        // engine's start, so this step holds until OnMusicStart has set the flag.
        if (!m_musicStarted)
            return;
        m_step = kStepDancing;
        m_danceStamp = FrameNow();
        StartSection(m_sectionIndex, m_script ? m_script->GetSectionLength(std::size_t(m_sectionIndex)) : 0.0f);
        return;
    case kStepDancing:
        StepSections();
        ShowTimeLeft();
        return;
    case kStepResult:
        PlayBgm(kFirstBgm + 3 * m_tutorial + (m_passed ? 1 : 2));
        if (m_dancer)
            m_dancer->PlayGroupMotion(m_passed ? kPassedGroup : kFailedGroup, 0);
        m_step = kStepResultMotion;
        return;
    case kStepResultMotion:
        if (m_dancer && m_dancer->IsMotionPlaying())
            return;
        if (m_dancer)
            m_dancer->PlayIdle();
        OnLeave();
        // OnLeave sets this step only when the screen change is accepted. Setting it here as well
        // keeps a refused request from being repeated every frame.
        m_step = kStepLeaving;
        return;
    default:
        return;
    }
}

void CStateTeaching::StepSections()
{
    // A section ends its length after it began, not at the frame that sees
    // it end, so that the tutor keeps to the music; a late frame steps
    // every section it passed, in order, and one of no length ends alone.
    const CFrameTimer* timer = CFrameTimer::GetInstance();
    while (timer) {
        // Copied first, because StepSection replaces m_wait. With waits of 500 ms and a frame 1200
        // ms after m_danceStamp, two sections are stepped and 200 ms already count towards the
        // third.
        const std::uint32_t length = m_wait;
        if (!CTimer::HasElapsedOnSchedule(*timer, m_danceStamp, length))
            return;
        StepSection();
        // A wait of 0 has passed at any time, and past the last section StepSection leaves m_wait
        // alone, so without this return the loop could run for ever.
        if (length == 0)
            return;
    }
}

void CStateTeaching::StepSection()
{
    const float accuracy = Accuracy(m_counts);
    ++m_sectionIndex;
    if (!m_script || std::size_t(m_sectionIndex) >= m_script->GetSectionCount())
        return;
    m_wait = SectionWait(m_sectionIndex);
    const float length = m_script->GetSectionLength(std::size_t(m_sectionIndex));
    if (m_sectionIndex == 1) {
        // The second section is always danced whole, and what was judged
        // before it is not kept.
        StartSection(m_sectionIndex, length);
        return;
    }
    // A section after a flawless one is danced whole, any other stands.
    StartSection(m_sectionIndex, m_previousAccuracy == 1.0f ? length : 0.0f);
    // Stored after the comparison, so it decides the next section, not this one: the accuracy read
    // when section 1 ends is used when section 3 starts.
    m_previousAccuracy = accuracy;
}

void CStateTeaching::StartSection(std::int32_t index, float value)
{
    if (!m_dancer || !m_script)
        return;
    DanceSection* section = m_script->GetSection(std::size_t(index));
    m_dancer->SetDance(section, value);
    m_dancer->PlaySection();
    m_danced.push_back({FrameNow(), index, value});
}

void CStateTeaching::ShowTimeLeft()
{
    const CSoundMgr* sound = CSoundMgr::GetInstance();
    // A negative time is shown as 0. With 125 seconds left the text is "2 : 05    0 : 00".
    const int left = std::max(sound ? sound->GetSongSecondsLeft() : 0, 0);
    // The song screens' second time has no value here.
    char text[64];
    std::snprintf(text, sizeof text, "%d : %02d    %d : %02d", left / 60, left % 60, 0, 0);
    screen_ui::SetText("musictime", text);
}

void CStateTeaching::PlayBgm(int entry)
{
    m_lastBgm = entry;
    if (CSoundMgr* sound = CSoundMgr::GetInstance())
        sound->PlayBgm(entry, kBgmOnce);
}

// ---- Judgements and the song's end ----

void CStateTeaching::OnJudge(const std::int32_t* code)
{
    if (!code)
        return;
    const std::int32_t judged = *code;
    if (m_dancer) {
        // Great is 3 and perfect 4, so this takes both. Codes 4, 3 and 2 in turn bring a combo of
        // 0 to 1, to 2 and back to 0.
        if (judged >= CNewNote::kGreat) {
            ++m_dancer->combo;
            m_dancer->UpdateMaxCombo();
        } else {
            m_dancer->combo = 0;
        }
    }
    switch (judged) {
    case CNewNote::kPerfect:
        ++m_counts.perfect;
        break;
    case CNewNote::kGreat:
        ++m_counts.great;
        if (m_dancer)
            ++m_dancer->judgements[1];
        break;
    case CNewNote::kBad:
        ++m_counts.bad;
        if (m_dancer)
            ++m_dancer->judgements[2];
        break;
    default:
        // Everything but the three named codes lands here, so 1, 0 and negative codes are all
        // misses.
        ++m_counts.miss;
        if (m_dancer)
            m_dancer->AddMisses(1);
        break;
    }
}

void CStateTeaching::OnMusicStart()
{
    m_musicStarted = 1;
    if (CSoundMgr* sound = CSoundMgr::GetInstance())
        sound->ResumeSong();
}

void CStateTeaching::EndOfSong()
{
    m_passed = Passes(m_counts) ? 1 : 0;
    const CGameConfig* config = CGameConfig::GetInstance();
    // Tutorials count from 0 and the progress is how many are passed. With a progress of 2,
    // passing tutorial 2 is a first pass and is reported, while passing tutorial 1 shows its
    // result directly.
    const int passedCount = config ? config->m_tutorialProgress : 0;
    if (!m_passed) {
        ShowBoard(FailedFrame(m_tutorial));
    } else if (m_tutorial >= passedCount) {
        // Passed for the first time: the result waits for the server's
        // answer, which raises the count.
        SendTeachingEnd();
        // The step stays as it is, so RunSteps carries on as before until OnTeachingEndAck sets
        // the result step.
        return;
    } else {
        ShowBoard(PassedFrame(m_tutorial));
    }
    m_resultStamp = FrameNow();
    m_step = kStepResult;
}

void CStateTeaching::SendTeachingEnd()
{
    CMsg message;
    message.ID(kMsgTeachingEndReq);
    // Sent counting from 1, so tutorial 2 goes out as 3, the same number the answer later stores
    // as the progress.
    message.WriteU8(m_tutorial + 1);
    if (CGameNetHandler* net = screen_ui::Net())
        net->Send(&message, false, 0);
    m_waitingAnswer = 1;
}

void CStateTeaching::OnMessage(CMsg& message)
{
    if (message.GetID() == kMsgTeachingEndAck)
        OnTeachingEndAck();
}

void CStateTeaching::OnTeachingEndAck()
{
    // Only the answer to this screen's report counts.
    if (!m_waitingAnswer)
        return;
    // Cleared first, so a second answer changes nothing. The message itself is not read: the new
    // progress comes from m_tutorial.
    m_waitingAnswer = 0;
    if (CGameConfig* config = CGameConfig::GetInstance())
        config->m_tutorialProgress = std::uint8_t(m_tutorial + 1);
    // An answer that arrives during the way out still raises the progress, but must not pull the
    // screen back into the result step.
    if (m_step == kStepLeaving)
        return;
    ShowBoard(PassedFrame(m_tutorial));
    m_resultStamp = FrameNow();
    m_step = kStepResult;
}

// ---- Leaving ----

void CStateTeaching::OnLeaveClick(int, CCtlBase*, std::uint32_t) { OnLeave(); }

void CStateTeaching::OnLeave()
{
    // A second click, or the result motion ending after a click, finds the change pending and does
    // nothing more.
    if (m_change.IsPending())
        return;
    if (CSoundMgr* sound = CSoundMgr::GetInstance())
        sound->StopBgm();
    if (!m_change.Request(kStateLobbySel, false))
        return;
    // Reached only once the change is accepted; after a refusal the controls stay usable, so the
    // player can try again.
    if (CQelUIMgr* ui = CQelUIMgr::GetInstance()) {
        ui->EnableMainScreen(false);
        ui->EnableDialogScreen(false);
    }
    // Nothing more of the tutorial plays on the way out.
    m_step = kStepLeaving;
}
