// The chart clock and the judgement: the clock's steps on the chart timer,
// the walk over the ticks it passes, the notes coming into reach and passing
// out of it, and the presses and releases judged at their own times.
//
// The walk works on chart ticks, where a bar cut short is jumped over; the
// judgement measures in play ticks, which run on through a cut, so a note
// just past a cut is as far from a press just before it as the music says.
//
// A frame reads its key events after the clock's step, each stamped with its
// own time: a press or release is judged at the play position of that time,
// interpolated over the step, against the notes in reach by then. A note the
// walk saw pass out of reach is missed at the next step only, so a press of
// the same frame that came in time still plays it.
#include "Note/NewNote.h"

#include "Note/NoteEffectStarters.h"
#include "System/FrameNow.h"
#include "System/Timer.h"
#include "game/RoomState.h"
#include "sound/SoundMgr.h"
#include "sound/SoundPlayer.h"
#include "world/Random.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace {

// Windows in ticks: dance mat, keyboard.
constexpr SNoteWindows kMatWindows{25, 20, 15, 6};
constexpr SNoteWindows kKeyboardWindows{20, 16, 10, 5};

// A frame this many times longer than the one before moves the clock by the
// one before only, so a stall does not throw the chart forward.
constexpr float kClampFactor = 50.0f;
constexpr float kFirstPreviousDt = 0.0001f;

constexpr std::uint32_t kHitInterval = 30;
constexpr std::int32_t kHitList = 2;
constexpr std::uint32_t kIntroInterval = 100;
constexpr float kIntroX = 400.0f;
constexpr float kIntroY = 300.0f;
constexpr int kIntroSound = 38;
constexpr int kShowTimeIntroSound = 76;

// Judgement pictures.
constexpr std::int32_t kPicturePerfect = 5;
constexpr std::int32_t kPictureGreat = 6;
constexpr std::int32_t kPictureBad = 7;
constexpr std::int32_t kPictureMiss = 8;

// The combo voices: effect-table entries 39 to 43 hold the voices of the
// combos 500, 400, 300, 200 and 100.
constexpr int kFirstVoiceEffect = 39;
constexpr std::int32_t kComboStep = 100;
constexpr std::size_t kVoiceCount = 5;

constexpr std::uint32_t kKindMask = 0x03000000u;
constexpr std::uint32_t kLongEndBits = 0x03000000u;
constexpr std::uint32_t kSecondBankBit = 1u << 26;
constexpr std::int32_t kSecondBankOffset = 1000;

NoteValue::Kind KindOf(std::uint32_t value) { return NoteValue{value}.GetKind(); }

bool IsLongNote(NoteValue::Kind kind) { return kind == NoteValue::kLongStart || kind == NoteValue::kLongEnd; }

std::int64_t Trunc(float x) { return static_cast<std::int64_t>(std::trunc(x)); }
std::int64_t Trunc(double x) { return static_cast<std::int64_t>(std::trunc(x)); }

// r(x): to the nearest whole tick, halves down.
float RoundTicks(float x) { return std::ceil(x - 0.5f); }

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

std::wstring Widen(const std::string& ascii) { return {ascii.begin(), ascii.end()}; }

} // namespace

void CNewNote::Reset()
{
    const CRoomState* room = CRoomState::GetInstance();
    m_keyboard = !room || room->keyboardMode != 0;
    m_windows = m_keyboard ? kKeyboardWindows : kMatWindows;
    m_showTime = room && room->IsShowTime();
    for (SKeyLane& lane : m_lanes)
        lane = {};
    m_reverseMarks.fill(kNoMark);
    m_state = kStateLoaded;
    m_position = 0.0f;
    m_exactPosition = 0.0;
    m_playPosition = 0.0;
    m_lastPressPosition = 0.0;
    m_lastWalked = 0.0f;
    m_bpm = 0.0f;
    m_ticksPerSecond = 0.0f;
    m_barFraction = 0.0f;
    m_cutBar = 0;
    m_cuts.clear();
    m_missChecks.clear();
    m_endTick = 0;
    m_lastFrameStamp = 0.0;
    m_frameDt = 0.0f;
    m_previousDt = kFirstPreviousDt;
    m_step = {};
    m_lastEarlyMiss = -1;
    m_streak = 0;
    m_combo = 0;
    m_autoPlay = 0;
    m_spectator = false;
    m_musicStart = 0;
    m_reverseKeys = false;
    m_marksApplied = false;
}

void CNewNote::PrepareComboVoices()
{
    for (std::size_t i = 0; i < kVoiceCount; ++i) {
        // Index 0 is the voice of combo 100, entry 43.
        const std::string& name = CSoundMgr::EffectName(kFirstVoiceEffect + int(kVoiceCount - 1 - i));
        auto voice = std::make_unique<CSoundPlayer>();
        voice->Play(Widen(name), 0, true, true);
        if (voice->GetSlot() && voice->GetSlot()->HasSound())
            m_comboVoices[i] = std::move(voice);
    }
}

const CSoundPlayer* CNewNote::GetComboVoice(std::size_t index) const
{
    return index < m_comboVoices.size() ? m_comboVoices[index].get() : nullptr;
}

bool CNewNote::Start(std::uint32_t startTick)
{
    if (!IsLoaded() || m_state != kStateLoaded)
        return false;
    m_exactPosition = double(startTick) - kTicksPerBar;
    m_playPosition = m_exactPosition;
    m_position = static_cast<float>(m_exactPosition);
    m_lastWalked = m_position - 1.0f;
    m_bpm = m_chart.info.bpm;
    m_ticksPerSecond = m_bpm * 48.0f / 60.0f;
    m_barFraction = 0.0f;
    m_cuts.clear();
    m_missChecks.clear();
    m_previousDt = kFirstPreviousDt;
    m_frameDt = 0.0f;
    CHiResTimer* timer = CHiResTimer::GetInstance();
    m_lastFrameStamp = timer ? timer->GetSeconds() : 0.0;
    m_step = {m_lastFrameStamp, m_playPosition, 0.0};
    m_endTick = m_chart.GetEndTick();
    m_state = kStatePlaying;
    const CRoomState* room = CRoomState::GetInstance();
    m_reverseKeys = room && room->subMode == kReverseKeySubMode;
    return true;
}

void CNewNote::SetState(std::uint16_t state)
{
    if (state == kStateOver)
        m_state = kStateOver;
}

void CNewNote::Update()
{
    if (m_state != kStatePlaying)
        return;
    // Without note effects there is no intro to wait for.
    const auto phase = [this] { return m_effects ? m_effects->GetPhase() : INoteEffects::kPhasePlaying; };
    if (!m_effects || phase() == INoteEffects::kPhaseIdle)
        ApplyReverseMarks();
    if (m_effects && phase() == INoteEffects::kPhaseIdle) {
        m_effects->StartIntro1(kIntroX, kIntroY, kIntroInterval);
        if (CSoundMgr* sound = CSoundMgr::GetInstance())
            sound->PlayEffect(m_showTime ? kShowTimeIntroSound : kIntroSound, true, 0);
    }
    if (m_effects && phase() == INoteEffects::kPhaseIntro1Ended)
        m_effects->StartIntro2(kIntroX, kIntroY, kIntroInterval);
    if (phase() == INoteEffects::kPhasePlaying)
        AdvanceClock();
    if (m_musicStart == 1) {
        m_musicStart = 2;
        m_musicStartListeners.Fire2(0, this);
    }
    if (m_effects)
        m_effects->Update();
}

void CNewNote::ApplyReverseMarks()
{
    if (!m_reverseKeys || m_marksApplied)
        return;
    const std::size_t count = std::min(GetReverseMarkCount(), m_reverseMarks.size());
    for (std::size_t k = 0; k < count; ++k) {
        const std::uint16_t serial = m_reverseMarks[k];
        if (serial == kNoMark || serial >= m_chart.notes.size())
            continue;
        const SNotePlace& place = m_chart.notes[serial];
        SChordEntry& entry = ChordEntryAt(place.bar * kTicksPerBar + place.tick);
        entry.reversal[place.lane - kFirstPlayLane] = SChordEntry::kReversed;
    }
    m_marksApplied = true;
}

// ---- The clock ----------------------------------------------------------

void CNewNote::AdvanceClock()
{
    FlushMissChecks();
    CHiResTimer* timer = CHiResTimer::GetInstance();
    const double now = timer ? timer->GetSeconds() : m_lastFrameStamp;
    m_previousDt = m_frameDt;
    m_frameDt = static_cast<float>(now - m_lastFrameStamp);
    const double from = m_lastFrameStamp;
    m_lastFrameStamp = now;
    float dt = m_frameDt > kClampFactor * m_previousDt ? m_previousDt : m_frameDt;
    // A timer set back to agree with the tick count does not move the chart
    // back.
    dt = std::max(dt, 0.0f);

    // The ticks of this step in f32 as the rules have them, added to a
    // double: an f32 position that adds every frame's ticks to itself loses
    // up to half its last digit each time.
    const double ticks = double(dt * m_ticksPerSecond);
    m_step = {from, m_playPosition, now > from ? ticks / (now - from) : 0.0};
    m_playPosition += ticks;
    m_exactPosition += ticks;
    m_position = static_cast<float>(m_exactPosition);

    if (RoundTicks(m_position) <= RoundTicks(m_lastWalked))
        return;
    if (m_position >= float(m_endTick)) {
        m_state = kStateOver;
        return;
    }
    WalkTicks();
    m_lastWalked = m_position;
}

void CNewNote::WalkTicks()
{
    const SNoteChart& chart = m_chart;
    std::int64_t i = Trunc(m_lastWalked) + 1;
    while (m_state == kStatePlaying && i <= Trunc(m_position)) {
        const std::int64_t bar = FloorDiv(i, kTicksPerBar);
        const std::int64_t inBar = i - bar * kTicksPerBar;
        std::int64_t next = i + 1;
        for (std::uint16_t j = 0; j <= chart.highestLane; ++j) {
            if (j == kBarLengthLane) {
                if (i >= 0 && WalkBarLength(i, next))
                    break;
            } else if (j == kTempoLane) {
                if (i < 0)
                    continue;
                if (const std::uint32_t v = chart.ValueAt(std::uint32_t(bar), j, std::uint32_t(inBar))) {
                    m_bpm = std::bit_cast<float>(v);
                    m_ticksPerSecond = m_bpm * 48.0f / 60.0f;
                }
            } else if (j < kFirstSoundLane) {
                if (IsAutoPlay() && PlaySoundAtTick(bar, j, i) != 0) {
                    // The note is played where it was queued: on the mirrored
                    // key for a reversed note.
                    // A long note's end lets go and every other note is
                    // pressed. The hold state cannot tell: on the mat a hold
                    // outlasts its end, which is never judged, and would turn
                    // the lane's next presses into releases.
                    const std::uint8_t k = KeyLaneOf(i, j);
                    if (KindOf(chart.ValueAt(std::uint32_t(bar), j, std::uint32_t(inBar))) == NoteValue::kLongEnd)
                        ReleaseAt(k, PlayTickOf(i));
                    else
                        PressAt(k, 0, PlayTickOf(i));
                }
                if (!m_keyboard)
                    PlaySoundAtTick(bar, j, i);
                CheckMissed(i, j);
                EnqueueNote(i, j);
            } else if (i >= 0) {
                if (const std::uint32_t v = chart.ValueAt(std::uint32_t(bar), j, std::uint32_t(inBar)))
                    PlayKeySound(v, j);
            }
        }
        i = next;
    }
}

bool CNewNote::WalkBarLength(std::int64_t tick, std::int64_t& next)
{
    const std::int64_t bar = tick / kTicksPerBar;
    const SNoteLaneRecord* record = m_chart.Find(std::uint32_t(bar), kBarLengthLane);
    if (!record)
        return false;
    // The cut point is the next bar's first tick: the bar is over once a
    // tick reaches it, so no moment is walked twice.
    if (m_barFraction != 0.0f && bar == m_cutBar &&
        double(tick - bar * kTicksPerBar) >= double(m_barFraction) * kTicksPerBar) {
        CutBar();
        next = (bar + 1) * kTicksPerBar;
        return true;
    }
    const std::int32_t slot = record->SlotAt(std::uint32_t(tick - bar * kTicksPerBar));
    if (slot >= 0 && record->values[std::size_t(slot)] != 0) {
        m_barFraction = std::bit_cast<float>(record->values[std::size_t(slot)]);
        m_cutBar = bar;
    }
    return false;
}

void CNewNote::CutBar()
{
    // The rest of the bar is skipped: the chart position jumps by it, the
    // play position runs on.
    const float jump = (1.0f - m_barFraction) * float(kTicksPerBar);
    const double before = m_cuts.empty() ? 0.0 : m_cuts.back().jumpedBefore + m_cuts.back().jump;
    m_cuts.push_back({(m_cutBar + 1) * kTicksPerBar, jump, before});
    m_barFraction = 0.0f;
    m_exactPosition += jump;
    m_position = static_cast<float>(m_exactPosition);
    // A cut near the end may jump past it.
    if (m_position >= float(m_endTick))
        m_state = kStateOver;
}

double CNewNote::PlayTickOf(std::int64_t chartTick) const
{
    double play = double(chartTick);
    for (auto it = m_cuts.rbegin(); it != m_cuts.rend(); ++it) {
        if (chartTick >= it->nextBarTick) {
            play -= it->jumpedBefore + it->jump;
            break;
        }
    }
    // Past a cut that is still to come.
    if (m_barFraction != 0.0f && chartTick >= (m_cutBar + 1) * kTicksPerBar)
        play -= (1.0f - m_barFraction) * float(kTicksPerBar);
    return play;
}

double CNewNote::PlayPositionAt(double seconds) const
{
    if (m_state == kStateLoaded)
        return m_playPosition;
    return m_step.playPosition + (seconds - m_step.stamp) * m_step.rate;
}

// ---- Reach and misses -----------------------------------------------------

std::uint8_t CNewNote::KeyLaneOf(std::int64_t tick, std::uint16_t lane)
{
    const auto keyLane = static_cast<std::uint8_t>(lane - kFirstPlayLane);
    if (tick < 0)
        return keyLane;
    const SChordEntry& entry = ChordEntryAt(std::uint32_t(tick));
    // Chart lanes 2 to 5 mirrored onto key lanes 3 to 0.
    if (entry.reversal[keyLane] == SChordEntry::kReversed)
        return static_cast<std::uint8_t>(kPlayLaneCount - 1 - keyLane);
    return keyLane;
}

void CNewNote::EnqueueNote(std::int64_t tick, std::uint16_t lane)
{
    std::int64_t b = tick + m_windows.w1;
    // A reach past the point where this bar is cut lands in the next bar.
    if (m_barFraction != 0.0f && double(b) >= double(m_cutBar * kTicksPerBar) + double(m_barFraction) * kTicksPerBar)
        b += static_cast<std::int64_t>((1.0f - m_barFraction) * float(kTicksPerBar));
    if (b < 0 || b >= std::int64_t(m_endTick))
        return;
    const auto bar = std::uint32_t(b / kTicksPerBar);
    const auto inBar = std::uint32_t(b % kTicksPerBar);
    const SNoteLaneRecord* record = m_chart.Find(bar, lane);
    const std::uint32_t v = m_chart.ValueAt(bar, lane, inBar);
    if (!record || v == 0)
        return;
    const std::uint8_t k = KeyLaneOf(b, lane);
    m_lanes[k].pending.push_back(
        {std::uint16_t(bar), lane, std::uint16_t(inBar), v, record->GetN()});
}

void CNewNote::CheckMissed(std::int64_t tick, std::uint16_t lane)
{
    std::int64_t b = tick - m_windows.w1 - 1;
    // Just past a cut the note out of reach stands before the cut point.
    if (!m_cuts.empty() && b < m_cuts.back().nextBarTick && tick >= m_cuts.back().nextBarTick)
        b -= static_cast<std::int64_t>(m_cuts.back().jump);
    // The presses of this step are read after it: the note is missed at the
    // next step unless one of them played it.
    if (b >= 0)
        m_missChecks.push_back({b, lane});
}

void CNewNote::FlushMissChecks()
{
    const std::vector<SMissCheck> checks = std::exchange(m_missChecks, {});
    for (const SMissCheck& check : checks) {
        const auto bar = std::uint32_t(check.tick / kTicksPerBar);
        const auto inBar = std::uint32_t(check.tick % kTicksPerBar);
        if (m_chart.ValueAt(bar, check.lane, inBar) == 0)
            continue;
        std::vector<SPendingNote>& pending = m_lanes[KeyLaneOf(check.tick, check.lane)].pending;
        const auto it = std::find_if(pending.begin(), pending.end(), [&](const SPendingNote& e) {
            return e.bar == bar && e.tick == inBar && e.lane == check.lane;
        });
        // Not waiting any more: it was played.
        if (it == pending.end())
            continue;
        const SPendingNote note = *it;
        pending.erase(it);
        ResolveMissed(note);
    }
}

void CNewNote::ResolveMissed(const SPendingNote& note)
{
    const auto k = static_cast<std::uint8_t>(note.lane - kFirstPlayLane);
    SKeyLane& lane = m_lanes[k];
    const NoteValue::Kind kind = KindOf(note.value);
    const std::int32_t serial = SerialOf(note);

    if (kind == NoteValue::kLongEnd && !m_keyboard) {
        StopHoldEffect(k);
        return;
    }
    if (kind == NoteValue::kLongEnd && !lane.hold.holding) {
        FireJudgement(k, kMiss);
        BreakStreak(false);
        StartJudgementPicture(kPictureMiss);
        lane.longNoteStatus = LongNoteStatus::kBroken;
        lane.hold = {};
        StopHoldEffect(k);
        m_lastEarlyMiss = FrameMs();
        return;
    }
    if (IsMarkedNote(serial)) {
        // A marked note left alone counts as hit.
        ContinueStreak();
        if (m_streak > 1) {
            FireJudgement(k, kPerfect);
            lane.lastHitTime = FrameMs();
        }
        if (!IsLongNote(kind)) {
            StartJudgementPicture(kPicturePerfect);
            ResolveMark(serial);
        }
    } else if (kind != NoteValue::kLongStart) {
        lane.lastValue = note.value;
        lane.lastValueSet = true;
        FireJudgement(k, kMiss);
        BreakStreak(true);
        StartJudgementPicture(kPictureMiss);
        m_lastEarlyMiss = FrameMs();
    }
    switch (kind) {
    case NoteValue::kLongStart:
        // A missed start keeps the streak.
        FireJudgement(k, kMiss);
        lane.hold = {};
        lane.holdEffect = false;
        StopHoldEffect(k);
        break;
    case NoteValue::kLongEnd:
        // Held past its end.
        lane.holdEffect = false;
        lane.longNoteStatus = LongNoteStatus::kBroken;
        StopHoldEffect(k);
        break;
    case NoteValue::kOrdinary: WriteResult(note, k); break;
    default: break;
    }
}

// ---- Presses and releases -------------------------------------------------

std::int64_t CNewNote::DistanceOf(const SPendingNote& note, double playPosition) const
{
    // A press counts in the tick it falls in, as the chart counts ticks: a
    // cut bar between the two moves the position along with the note.
    const std::int64_t tick = note.GetTick();
    return Trunc(playPosition + (double(tick) - PlayTickOf(tick))) - tick;
}

std::int32_t CNewNote::FindNearestPending(std::uint8_t keyLane, double playPosition, std::int32_t longEndOf) const
{
    const std::vector<SPendingNote>& pending = m_lanes[keyLane].pending;
    std::int32_t best = -1;
    std::int64_t bestDistance = 0;
    for (std::size_t i = 0; i < pending.size(); ++i) {
        const SPendingNote& e = pending[i];
        if (longEndOf >= 0 && (e.lane != longEndOf || KindOf(e.value) != NoteValue::kLongEnd))
            continue;
        const std::int64_t d = DistanceOf(e, playPosition);
        // Queued since the press by a walk that ran ahead of its time.
        if (d < -m_windows.w1)
            continue;
        if (best < 0 || std::llabs(d) < bestDistance) {
            best = static_cast<std::int32_t>(i);
            bestDistance = std::llabs(d);
        }
    }
    return best;
}

void CNewNote::MissPassedNotes(std::uint8_t keyLane, double playPosition)
{
    std::vector<SPendingNote>& pending = m_lanes[keyLane].pending;
    for (std::size_t i = 0; i < pending.size();) {
        if (DistanceOf(pending[i], playPosition) > m_windows.w1) {
            const SPendingNote note = pending[i];
            pending.erase(pending.begin() + std::ptrdiff_t(i));
            ResolveMissed(note);
        } else {
            ++i;
        }
    }
}

void CNewNote::OnKeyDown(std::uint8_t keyLane, std::int32_t playSound)
{
    PressAt(keyLane, playSound, m_playPosition);
}

void CNewNote::OnKeyDown(std::uint8_t keyLane, std::int32_t playSound, std::uint32_t eventTime)
{
    CHiResTimer* timer = CHiResTimer::GetInstance();
    PressAt(keyLane, playSound, timer ? PlayPositionAt(timer->GetSecondsAt(eventTime)) : m_playPosition);
}

void CNewNote::OnKeyDownAt(std::uint8_t keyLane, std::int32_t playSound, double seconds)
{
    PressAt(keyLane, playSound, PlayPositionAt(seconds));
}

void CNewNote::OnKeyUp(std::uint8_t keyLane) { ReleaseAt(keyLane, m_playPosition); }

void CNewNote::OnKeyUp(std::uint8_t keyLane, std::uint32_t eventTime)
{
    CHiResTimer* timer = CHiResTimer::GetInstance();
    ReleaseAt(keyLane, timer ? PlayPositionAt(timer->GetSecondsAt(eventTime)) : m_playPosition);
}

void CNewNote::OnKeyUpAt(std::uint8_t keyLane, double seconds) { ReleaseAt(keyLane, PlayPositionAt(seconds)); }

void CNewNote::PressAt(std::uint8_t keyLane, std::int32_t playSound, double playPosition)
{
    m_lastPressPosition = playPosition;
    if (keyLane >= kKeyLaneCount)
        return;
    const bool sound = playSound != 0 && m_keyboard;
    // A note the press came too late for was missed before it.
    MissPassedNotes(keyLane, playPosition);
    const std::int32_t index = FindNearestPending(keyLane, playPosition);
    if (index < 0) {
        if (sound)
            PlayKeySound(GetLastNoteValue(keyLane), keyLane + kFirstPlayLane);
        return;
    }
    std::vector<SPendingNote>& pending = m_lanes[keyLane].pending;
    const SPendingNote e = pending[std::size_t(index)];
    pending.erase(pending.begin() + index);
    const NoteValue::Kind kind = KindOf(e.value);
    // A long note's end is released, not pressed.
    if (kind == NoteValue::kLongEnd)
        return;

    // Judged and reported on the note's own chart lane.
    const auto l = static_cast<std::uint8_t>(e.lane - kFirstPlayLane);
    SKeyLane& lane = m_lanes[l];
    lane.lastValue = e.value;
    lane.lastValueSet = true;
    const std::int64_t signedDistance = DistanceOf(e, playPosition);
    const std::int64_t d = std::llabs(signedDistance);
    const SNoteWindows& w = m_windows;
    const std::int32_t serial = SerialOf(e);

    const auto miss = [&] {
        BreakStreak(true);
        StartJudgementPicture(kPictureMiss);
        FireJudgement(l, kMiss);
        m_lastEarlyMiss = FrameMs();
    };
    if (IsMarkedNote(serial)) {
        // Marked notes are judged the other way round.
        if (d <= w.w1) {
            if (d > w.w2) {
                ContinueStreak();
                StartJudgementPicture(kPicturePerfect);
                FireJudgement(l, kPerfect);
                if (!IsLongNote(kind))
                    StartMarkEffect(l);
            } else {
                BreakStreak(true);
                FireJudgement(l, kMiss);
                StartJudgementPicture(kPictureMiss);
                StartMarkEffect(l);
            }
            if (!IsLongNote(kind))
                ResolveMark(serial);
        }
    } else if (d <= w.w3) {
        ContinueStreak();
        StartHitEffect(l);
        lane.lastHitTime = FrameMs();
        const bool perfect = d <= w.w4;
        StartJudgementPicture(perfect ? kPicturePerfect : kPictureGreat);
        FireJudgement(l, perfect ? kPerfect : kGreat);
    } else if (d <= w.w2) {
        BreakStreak(true);
        lane.lastHitTime = FrameMs();
        StartJudgementPicture(kPictureBad);
        FireJudgement(l, kBad);
    } else if (d <= w.w1 || signedDistance < 0) {
        miss();
    } else {
        m_lastEarlyMiss = FrameMs();
    }

    if (kind == NoteValue::kLongStart) {
        if (d <= w.w3)
            lane.longNoteStatus = LongNoteStatus::kStartHit;
        if (lane.lastCode < kGreat) {
            lane.hold = {};
            lane.holdEffect = false;
        } else {
            lane.hold = {true, lane.lastCode, e.value};
            StartHoldEffect(l);
            lane.holdEffect = true;
        }
    }
    if (kind == NoteValue::kOrdinary)
        WriteResult(e, l);
    if (sound)
        PlayKeySound(e.value, l + kFirstPlayLane);
}

void CNewNote::ReleaseAt(std::uint8_t keyLane, double playPosition)
{
    m_lastPressPosition = playPosition;
    if (keyLane >= kKeyLaneCount || !m_lanes[keyLane].hold.holding)
        return;
    SKeyLane& lane = m_lanes[keyLane];
    if (!m_keyboard) {
        // On the mat a hold goes on after letting go; its end is not judged.
        StopHoldEffect(keyLane);
        lane.matReleased = true;
        return;
    }
    // An end held past its reach was missed before the release.
    MissPassedNotes(keyLane, playPosition);
    lane.holdEffect = false;
    lane.longNoteStatus = LongNoteStatus::kBroken;
    // The release ends the held note only: other notes of the lane wait for
    // their own presses.
    const std::int32_t index = FindNearestPending(keyLane, playPosition, keyLane + kFirstPlayLane);
    if (index < 0) {
        PlayKeySound((lane.hold.value & ~kKindMask) | kLongEndBits, keyLane);
        lane.hold = {};
        StopHoldEffect(keyLane);
        return;
    }
    const SPendingNote e = lane.pending[std::size_t(index)];
    lane.pending.erase(lane.pending.begin() + index);
    lane.lastValue = e.value;
    lane.lastValueSet = true;
    const std::int64_t d = std::llabs(DistanceOf(e, playPosition));
    const SNoteWindows& w = m_windows;
    if (d <= w.w3) {
        lane.longNoteStatus = LongNoteStatus::kEndHit;
        ContinueStreak();
        StartHitEffect(keyLane);
        const bool perfect = d < w.w4;
        StartJudgementPicture(perfect ? kPicturePerfect : kPictureGreat);
        FireJudgement(keyLane, perfect ? kPerfect : kGreat);
    } else if (d <= w.w2) {
        BreakStreak(false);
        StartHitEffect(keyLane);
        StartJudgementPicture(kPictureBad);
        if (m_effects)
            m_effects->ResetCombo();
        FireJudgement(keyLane, kBad);
        PlayKeySound(e.value, keyLane + kFirstPlayLane);
    } else {
        FireJudgement(keyLane, kMiss);
        BreakStreak(false);
        StartJudgementPicture(kPictureMiss);
        if (m_effects)
            m_effects->ResetCombo();
        PlayKeySound(e.value, keyLane + kFirstPlayLane);
    }
    lane.hold = {};
    StopHoldEffect(keyLane);
}

void CNewNote::FireJudgement(std::uint8_t keyLane, std::int32_t code)
{
    std::int32_t value = code;
    m_judgementListeners.Fire1(&value);
    m_lanes[keyLane].lastCode = static_cast<std::uint16_t>(code);
}

void CNewNote::ContinueStreak()
{
    ++m_streak;
    if (m_streak <= 1)
        return;
    ++m_combo;
    if (m_effects)
        m_effects->StartCombo(GetDisplayTime(), m_combo);
    if (m_combo > 0 && m_combo % kComboStep == 0 && m_combo / kComboStep <= std::int32_t(kVoiceCount)) {
        if (const auto& voice = m_comboVoices[std::size_t(m_combo / kComboStep - 1)])
            voice->Replay();
    }
}

void CNewNote::BreakStreak(bool resetDisplay)
{
    m_streak = 0;
    m_combo = 0;
    if (resetDisplay && m_effects)
        m_effects->ResetCombo();
}

void CNewNote::WriteResult(const SPendingNote& note, std::uint8_t keyLane)
{
    if (std::uint16_t* slot = m_chart.ResultAt(note.bar, std::uint16_t(note.lane - kFirstPlayLane), note.tick))
        *slot = m_lanes[keyLane].lastCode;
}

// ---- Sounds -----------------------------------------------------------------

std::int32_t CNewNote::PlayKeySound(std::uint32_t value, std::int32_t lane)
{
    const std::int32_t s = std::int32_t(value & 0xFFF) - 1;
    if (m_musicStart == 0 && s == NoteValue::kMusicStartSound - 1)
        m_musicStart = 1;
    const bool longEnd = KindOf(value) == NoteValue::kLongEnd;
    const auto play = [&](std::int32_t sound, std::int32_t a, std::int32_t b) {
        if (m_keySounds)
            m_keySounds->PlayKeySound(sound, a, b, lane);
        else if (CSoundMgr* mgr = CSoundMgr::GetInstance())
            mgr->PlayKeySound(sound, a, b, lane);
    };
    const auto stop = [&](std::int32_t sound) {
        if (m_keySounds)
            m_keySounds->StopKeySound(sound, lane);
        else if (CSoundMgr* mgr = CSoundMgr::GetInstance())
            mgr->Nop(sound, lane);
    };
    if (value & kSecondBankBit) {
        if (longEnd)
            stop(s + kSecondBankOffset);
        else if (s >= 0)
            play(s + kSecondBankOffset, 16, 8);
        return 1;
    }
    if (s < 0)
        return 0;
    const NoteValue v{value};
    if (longEnd)
        stop(s);
    else
        play(s, v.ParamA(), v.ParamB());
    return 1;
}

std::int32_t CNewNote::PlaySoundAtTick(std::int64_t bar, std::uint16_t lane, std::int64_t tick)
{
    if (tick < 0 || bar < 0)
        return 0;
    const std::uint32_t v = m_chart.ValueAt(std::uint32_t(bar), lane, std::uint32_t(tick % kTicksPerBar));
    return v ? PlayKeySound(v, lane) : 0;
}

// ---- Effects ------------------------------------------------------------------

void CNewNote::SetHitEffectPosition(std::uint8_t keyLane, float x, float y)
{
    if (keyLane < kPlayLaneCount)
        m_hitEffectPositions[keyLane] = {x, y};
}

void CNewNote::StartHitEffect(std::uint8_t keyLane)
{
    if (m_effects && keyLane < kPlayLaneCount) {
        const auto& [x, y] = m_hitEffectPositions[keyLane];
        m_effects->StartHit(x, y, kHitInterval, kHitList, keyLane);
    }
}

void CNewNote::StartMarkEffect(std::uint8_t keyLane)
{
    if (m_effects && keyLane < kPlayLaneCount) {
        const auto& [x, y] = m_hitEffectPositions[keyLane];
        m_effects->StartMark(x, y, kHitInterval, keyLane);
    }
}

void CNewNote::StartHoldEffect(std::uint8_t keyLane)
{
    if (m_effects && keyLane < kPlayLaneCount) {
        const auto& [x, y] = m_hitEffectPositions[keyLane];
        m_effects->StartHold(x, y, kHitInterval, kHitList, keyLane);
    }
}

void CNewNote::StopHoldEffect(std::uint8_t keyLane)
{
    if (m_effects)
        m_effects->StopHold(keyLane);
}

void CNewNote::StartJudgementPicture(std::int32_t picture)
{
    if (m_effects)
        m_effects->StartJudgement(picture, GetDisplayTime());
}

std::uint32_t CNewNote::GetDisplayTime() const
{
    const float bpm = m_chart.info.bpm;
    if (!IsLoaded() || !(bpm > 0.0f))
        return 0;
    return static_cast<std::uint32_t>(std::trunc(4.0f * float(m_chart.barCount) / bpm * 60.0f)) / 9;
}

// ---- Marks --------------------------------------------------------------------

std::int32_t CNewNote::SerialOf(const SPendingNote& note) const
{
    return m_chart.SerialAt(note.bar, note.lane, note.tick);
}

bool CNewNote::IsMarkedNote(std::int32_t serial) const
{
    return serial >= 0 && std::size_t(serial) < m_noteMarks.size() && m_noteMarks[std::size_t(serial)] &&
           !m_noteResolved[std::size_t(serial)];
}

void CNewNote::ResolveMark(std::int32_t serial)
{
    if (serial >= 0 && std::size_t(serial) < m_noteMarks.size()) {
        m_noteMarks[std::size_t(serial)] = 0;
        m_noteResolved[std::size_t(serial)] = 1;
    }
}

bool CNewNote::IsMarked(std::uint32_t serial) const { return serial < m_noteMarks.size() && m_noteMarks[serial]; }

bool CNewNote::IsResolved(std::uint32_t serial) const
{
    return serial < m_noteResolved.size() && m_noteResolved[serial];
}

void CNewNote::MarkRandomNotes(std::uint32_t fieldTopBar)
{
    if (!IsLoaded())
        return;
    const std::int64_t first = m_chart.FirstSerialPastField(fieldTopBar);
    if (first < 0)
        return;
    // Signed, so a chart of one or two notes marks nothing instead of
    // running past its last note.
    auto& random = GlobalRandom();
    for (std::int64_t s = first; s <= std::int64_t(m_noteMarks.size()) - 2; ++s)
        if (random() % 100 < 50)
            m_noteMarks[std::size_t(s)] = 1;
}

// ---- Accessors -------------------------------------------------------------------

void CNewNote::AddJudgementListener(std::unique_ptr<JudgementDelegate> listener)
{
    m_judgementListeners.Add(std::move(listener));
}

void CNewNote::AddMusicStartListener(std::unique_ptr<MusicStartDelegate> listener)
{
    m_musicStartListeners.Add(std::move(listener));
}

const std::vector<SPendingNote>& CNewNote::GetPending(std::uint8_t keyLane) const
{
    static const std::vector<SPendingNote> none;
    return keyLane < kKeyLaneCount ? m_lanes[keyLane].pending : none;
}

SHoldState CNewNote::GetHoldState(std::uint8_t keyLane) const
{
    return keyLane < kKeyLaneCount ? m_lanes[keyLane].hold : SHoldState{};
}

LongNoteStatus CNewNote::GetLongNoteStatus(std::uint8_t keyLane) const
{
    return keyLane < kKeyLaneCount ? m_lanes[keyLane].longNoteStatus : LongNoteStatus::kNone;
}

std::uint16_t CNewNote::GetLastJudgement(std::uint8_t keyLane) const
{
    return keyLane < kKeyLaneCount ? m_lanes[keyLane].lastCode : 0;
}

std::uint32_t CNewNote::GetLastNoteValue(std::uint8_t keyLane) const
{
    if (keyLane >= kKeyLaneCount)
        return 0;
    const SKeyLane& lane = m_lanes[keyLane];
    return lane.lastValueSet ? lane.lastValue : m_chart.firstValues[keyLane];
}

bool CNewNote::HasHoldEffect(std::uint8_t keyLane) const
{
    return keyLane < kKeyLaneCount && m_lanes[keyLane].holdEffect;
}

bool CNewNote::IsMatReleased(std::uint8_t keyLane) const
{
    return keyLane < kKeyLaneCount && m_lanes[keyLane].matReleased;
}

std::int64_t CNewNote::GetLastHitTime(std::uint8_t keyLane) const
{
    return keyLane < kKeyLaneCount ? m_lanes[keyLane].lastHitTime : -1;
}

std::int64_t CNewNote::FrameMs() const { return FrameNow(); }
