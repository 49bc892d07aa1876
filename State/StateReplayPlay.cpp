// One frame of the replay screen: the name plates over the dancers, the
// first frame's music and dance, the wait for the first section's end, the
// dancers' recorded sections one after the other, one recorded event a
// frame, the moves, the rounds' waits and the camera's point.
#include "State/StateReplay.h"

#include "2DControl/CtlLabel.h"
#include "2DControl/CtlStatic.h"
#include "2DControl/QelUIMgr.h"
#include "System/CameraMgr.h"
#include "System/FrameNow.h"
#include "System/Timer.h"
#include "dialogs/PhotoFrameDlg.h"
#include "platform/FileSystem.h"
#include "world/DanceScript.h"
#include "world/Dancer.h"
#include "world/Stage.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr std::uint32_t kMoveMs = 1000;

bool Elapsed(std::uint32_t stamp, std::uint32_t ms)
{
    const CFrameTimer* timer = CFrameTimer::GetInstance();
    return timer && CTimer::HasElapsed(*timer, stamp, ms, 0);
}

#if TARNWICK_DEV_SCREENS
// Test hook of developer builds: when TARNWICK_TEST_REPLAY_LOG names a file,
// every section a dancer begins goes to it as "step <seat> <section>
// <value>", and every recorded event played as "event <subject> <type>
// <ms>", the time since the playback started, so that an end-to-end test
// can hold the playback against the recording's steps and times.
void LogLine(const char* line, int n)
{
    static int fd = -2;
    if (fd == -2) {
        const char* path = std::getenv("TARNWICK_TEST_REPLAY_LOG");
        fd = path && *path ? platform::OpenForAppendNoFollow(path) : -1;
    }
    if (fd < 0 || n <= 0)
        return;
    if (::write(fd, line, std::size_t(n)) < 0)
        return;
}

void LogStep(std::uint8_t seat, std::int32_t section, float value)
{
    char line[64];
    LogLine(line, std::snprintf(line, sizeof line, "step %u %d %.6g\n", unsigned(seat), section, double(value)));
}

void LogEvent(const SReplayEvent& event, std::uint32_t ms)
{
    char line[64];
    LogLine(line, std::snprintf(line, sizeof line, "event %u %d %u\n", unsigned(event.subject), event.type, ms));
}
#else
void LogStep(std::uint8_t, std::int32_t, float) {}
void LogEvent(const SReplayEvent&, std::uint32_t) {}
#endif

} // namespace

std::uint8_t CStateReplay::Mode() const { return m_header.Mode(); }

bool CStateReplay::IsTagged() const { return m_replay.GetVersionTag() == kReplayTag; }

bool CStateReplay::WaitsForRounds() const
{
    const std::uint8_t mode = Mode();
    return mode == kModePk || (IsTagged() && (mode == kModeCouple || mode == kModeMatch));
}

CDanceScript* CStateReplay::ScriptInUse() const
{
    const std::uint8_t mode = Mode();
    if (mode != kModePk && mode != kModeMatch)
        return m_script.get();
    return m_scriptRound >= 0 && m_scriptRound < kReplayRounds ? m_roundScripts[std::size_t(m_scriptRound)].get()
                                                               : nullptr;
}

std::vector<std::int32_t> CStateReplay::SteppingSeats() const
{
    std::vector<std::int32_t> seats;
    if (Mode() == kModePk) {
        for (const std::int32_t seat : m_focusSeats)
            if (seat >= 0)
                seats.push_back(seat);
        return seats;
    }
    const std::int32_t dancers = std::clamp(m_header.DancerCount(), 0, kSeats);
    for (std::int32_t i = 0; i < dancers; ++i)
        seats.push_back(m_header.playerSeats[std::size_t(i)]);
    return seats;
}

void CStateReplay::Dance(std::int32_t seat, std::int32_t section, float value, CDanceScript* script)
{
    CDancer* dancer = GetDancer(seat);
    if (!dancer)
        return;
    DanceSection* part = script && section >= 0 ? script->GetSection(std::size_t(section)) : nullptr;
    dancer->SetDance(part, value);
    dancer->PlaySection();
    m_danced.push_back({FrameNow() - m_firstFrameStamp, std::uint8_t(seat), section, value});
    LogStep(std::uint8_t(seat), section, value);
}

void CStateReplay::OnUpdate()
{
    m_change.Tick();
    if (m_refused || m_sceneState == kSceneNone)
        return;
    UpdatePanels();
    SortPanels();
    if (m_photoFrame)
        m_photoFrame->Tick();
    if (m_stage)
        m_stage->Update();
    for (const auto& dancer : m_dancers)
        if (dancer) {
            dancer->UpdateHandTrails();
            dancer->UpdateEffects();
        }
    if (m_sceneState == kSceneBuilt)
        FirstFrame();
    if (!m_playing && Elapsed(m_firstFrameStamp, m_startDelay)) {
        m_playing = 1;
        m_replay.StartPlayback();
    }
    if (m_playing) {
        PlaybackStep();
        for (const auto& dancer : m_dancers)
            if (dancer) {
                dancer->NextStep(Mode());
                dancer->Update();
            }
    }
    if (Mode() == kModePk)
        UpdateTeamRings();
    UpdateCameraPoint();
    if (Mode() == kModeCouple)
        UpdateHeartMeters();
}

void CStateReplay::UpdatePanels()
{
    for (int seat = 0; seat < kSeats; ++seat) {
        CDancer* dancer = m_dancers[std::size_t(seat)].get();
        CCtlStatic* picture = m_panelPictures[std::size_t(seat)];
        if (!dancer || !picture)
            continue;
        const D3DXVECTOR3 head = dancer->GetHeadScreenPos();
        picture->m_x = float(std::int32_t(head.x));
        picture->m_y = float(std::int32_t(head.y));
    }
}

void CStateReplay::SortPanels()
{
    // The last six entries order the dancers' plates: the empty seats' first,
    // then the farther a dancer the earlier, so that a nearer plate covers
    // a farther one.
    const auto first = m_panelOrder.end() - kSeats;
    const auto depth = [this](int panel) {
        const CDancer* dancer = panel >= 0 && panel < kSeats ? m_dancers[std::size_t(panel)].get() : nullptr;
        return dancer ? dancer->headDepth : 0.0f;
    };
    const auto present = [this](int panel) { return panel >= 0 && panel < kSeats && m_dancers[std::size_t(panel)]; };
    std::stable_sort(first, m_panelOrder.end(), [&](int a, int b) {
        if (present(a) != present(b))
            return !present(a);
        return present(a) && depth(a) > depth(b);
    });
    if (CQelUIMgr* ui = CQelUIMgr::GetInstance())
        ui->SetPanelOrder(m_panelOrder.data());
}

void CStateReplay::FirstFrame()
{
    m_sceneState = kSceneRunning;
    m_firstFrameStamp = FrameNow();
    const std::uint8_t mode = Mode();
    // The tagged men-versus-women, couple and match recordings begin their
    // music with their first round or at their time offset.
    const bool now = IsTagged() ? mode == kModeNormal || mode >= kModeShowTime : mode != kModePk;
    if (!now)
        return;
    PlayMusic(m_header.roundMusic[0]);
    // An older match recording has no single script: it starts on its
    // first round's.
    CDanceScript* script = mode == kModeMatch ? m_roundScripts[0].get() : m_script.get();
    if (!script)
        return;
    const float length = script->GetSectionLength(0);
    for (int seat = 0; seat < kSeats; ++seat)
        if (m_dancers[std::size_t(seat)])
            Dance(seat, 0, length, script);
}

void CStateReplay::PlaybackStep()
{
    const std::uint8_t mode = Mode();
    if (m_stepState == kStepWaiting) {
        if (!WaitsForRounds())
            m_stepState = kStepRequested;
        if (!m_stepStarted) {
            m_stepStarted = 1;
            if (mode == kModeCouple)
                m_pendingMusic = m_pendingSteps = 1;
        }
    }
    m_replay.ScheduleEvents();
    if (m_stepState == kStepRequested)
        m_stepState = kStepPrepared;
    if (m_stepState == kStepPrepared) {
        m_stepCounter = 0;
        m_stepPhase = kPhaseNone;
        m_stepState = kStepping;
        if (mode != kModePk && mode != kModeCouple && mode != kModeMatch)
            m_replay.RestartPlayback(true);
    }
    if (m_stepState == kStepping) {
        const std::uint32_t now = FrameNow();
        if (m_stepPhase == kPhaseNone) {
            for (const std::int32_t seat : SteppingSeats())
                StepSeat(seat, false);
            ++m_stepCounter;
            m_stepStamp = now;
        } else if (m_stepPhase == kPhaseStopped) {
            m_stepStamp = now;
        } else {
            StepDueSections();
        }
    }
    // Nothing recorded after the song's end, or after Exit, is played.
    SReplayEvent event;
    if (m_stepState != kStepEnded && !m_change.IsPending() && m_replay.TakeDueEvent(event)) {
        LogEvent(event, FrameNow() - m_replay.GetPlayStamp());
        ApplyReplayEvent(event);
    }
    UpdateMoves();
    UpdateRounds();
}

void CStateReplay::StepDueSections()
{
    // Each wait counts from the end of the one before, not from the frame
    // that saw it end, so that the dance keeps to the music; a late frame
    // takes every step it passed, in order, and one of no wait alone.
    const CFrameTimer* timer = CFrameTimer::GetInstance();
    while (timer) {
        const std::uint32_t wait = m_wait;
        if (!CTimer::HasElapsedOnSchedule(*timer, m_stepStamp, wait))
            return;
        for (const std::int32_t seat : SteppingSeats())
            StepSeat(seat, true);
        ++m_stepCounter;
        // A file could end the stepping at a count of its header's byte
        // 296, which every recording leaves 0 and the reader does not keep:
        // the steps end with the lists.
        m_stepPhase = kPhaseStepping;
        if (wait == 0)
            return;
    }
}

void CStateReplay::StepSeat(std::int32_t seat, bool later)
{
    CDancer* dancer = GetDancer(seat);
    const std::int32_t state = m_replay.GetSeatState(seat);
    if (!dancer || state == CReplay::kSeatOut || state == CReplay::kSeatStopped) {
        if (CCtlStatic* panel = GetNamePanel(seat))
            panel->SetVisible(false);
        return;
    }
    const auto& steps = m_replay.GetSteps(m_roundIndex, seat);
    if (m_stepCounter >= steps.size())
        return;
    const SReplayStep& step = steps[m_stepCounter];
    CDanceScript* script = ScriptInUse();
    if (later && (!script || step.section < 0 || std::size_t(step.section) >= script->GetSectionCount()))
        return;
    // A ShowTime dancer dances its own burst: the recorded section only
    // keeps the time.
    const bool inShowTime = later && Mode() == kModeShowTime && m_inShowTime[std::size_t(seat)];
    if (!inShowTime)
        Dance(seat, step.section, step.value, script);
    const std::uint32_t units = script && step.section >= 0 ? script->GetSectionValue(std::size_t(step.section)) : 0;
    m_wait = units * m_msPerUnit;
    if (m_stepPhase == kPhaseNone)
        m_stepPhase = kPhaseFirst;
}

void CStateReplay::UpdateMoves()
{
    const std::uint32_t now = FrameNow();
    for (int seat = 0; seat < kSeats; ++seat) {
        SMove& move = m_seatMoves[std::size_t(seat)];
        CDancer* dancer = m_dancers[std::size_t(seat)].get();
        if (!move.active)
            continue;
        if (!dancer) {
            move.active = false;
            continue;
        }
        if (now - move.stamp > kMoveMs) {
            dancer->walkPosition = move.target;
            move.active = false;
            if (Mode() == kModePk)
                dancer->ResetMotionBlend();
        } else {
            dancer->walkPosition = move.target * 0.1f + dancer->walkPosition * 0.9f;
        }
    }
    for (int pair = 0; pair < kPairs; ++pair) {
        SMove& move = m_pairMoves[std::size_t(pair)];
        if (!move.active)
            continue;
        if (!HasHeartMeter(pair)) {
            move.active = false;
            continue;
        }
        D3DXVECTOR3& at = m_hearts[std::size_t(pair)]->position;
        if (now - move.stamp > kMoveMs) {
            at = move.target;
            move.active = false;
        } else {
            at = move.target * 0.1f + at * 0.9f;
        }
    }
}

void CStateReplay::UpdateRounds()
{
    const std::uint8_t mode = Mode();
    if ((mode == kModePk || mode == kModeMatch) && m_roundPlaying && Elapsed(m_roundStamp, m_startDelay)) {
        m_roundPlaying = 0;
        m_stepState = kStepRequested;
    }
    if (mode != kModeCouple || !IsTagged())
        return;
    // A time offset shorter than the start delay starts the music at once.
    const std::uint32_t offset = m_header.timeOffset;
    if (m_pendingMusic && Elapsed(m_firstFrameStamp, offset > m_startDelay ? offset - m_startDelay : 0)) {
        PlayMusic(m_header.roundMusic[std::size_t(std::clamp(m_roundIndex, 0, kReplayRounds - 1))]);
        m_pendingMusic = 0;
        m_musicStarted = 1;
    }
    if (m_pendingSteps && Elapsed(m_firstFrameStamp, offset)) {
        m_stepState = kStepRequested;
        m_pendingSteps = 0;
    }
}

void CStateReplay::UpdateTeamRings()
{
    for (const auto& dancer : m_dancers)
        if (dancer) {
            if (dancer.get() == FocusDancer(0) || dancer.get() == FocusDancer(1))
                dancer->ShowTeamRing();
            else
                dancer->HideTeamRing();
        }
}

void CStateReplay::UpdateCameraPoint()
{
    CCameraMgr* manager = CCameraMgr::GetInstance();
    const std::uint8_t mode = Mode();
    if (!manager || mode == kModePk)
        return;
    D3DXVECTOR3 point(0, 0, 0);
    if (mode == kModeCouple) {
        const std::uint8_t pair = PairOf(m_followedSeat);
        if (pair < kPairs && m_hearts[pair])
            point = m_hearts[pair]->position - D3DXVECTOR3(0, 60, 0);
    } else if (const CDancer* dancer = GetDancer(m_followedSeat)) {
        if (!m_notFollowed[std::size_t(m_followedSeat)])
            point = dancer->walkPosition;
    }
    manager->SetTargetPoint(point);
}
