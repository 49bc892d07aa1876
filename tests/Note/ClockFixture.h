// The chart clock's test bench: the chart timer driven by hand through the
// platform's clock sources, small charts written through the chart writer,
// and recorders of what the engine reports, shows and sounds.
#pragma once

#include "2DControl/Callback.h"
#include "Note/NewNote.h"
#include "Note/NoteEffectStarters.h"
#include "System/Timer.h"
#include "game/RoomState.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace clock_bench {

// 128 ticks a second, so a frame of 1/64 s moves the clock by two ticks,
// exactly in f32.
inline constexpr float kBpm = 160.0f;
inline constexpr double kFrame = 1.0 / 64;

// The performance counter at 2^20 counts a second and a tick count that
// agrees with it, both moved only by the test.
class HandClock {
public:
    static constexpr std::int64_t kCountsPerSecond = std::int64_t(1) << 20;

    HandClock()
    {
        s_counts = 0;
        platform::ClockSource source;
        source.counter = [] { return s_counts; };
        source.ticks = [] { return static_cast<std::uint32_t>(s_counts * 1000 / kCountsPerSecond); };
        source.milliseconds = source.ticks;
        source.frequency = kCountsPerSecond;
        platform::SetClockSourceForTesting(source);
        m_timer.emplace();
    }
    ~HandClock()
    {
        m_timer.reset();
        platform::SetClockSourceForTesting({});
    }
    HandClock(const HandClock&) = delete;
    HandClock& operator=(const HandClock&) = delete;

    void Advance(double seconds) { s_counts += std::llround(seconds * double(kCountsPerSecond)); }
    // Seconds on the chart timer, which was reset at count 0.
    double Now() const { return double(s_counts) / double(kCountsPerSecond); }
    std::uint32_t NowMs() const { return static_cast<std::uint32_t>(s_counts * 1000 / kCountsPerSecond); }

private:
    static inline std::int64_t s_counts = 0;
    std::optional<CHiResTimer> m_timer;
};

inline std::uint32_t F32(float v) { return std::bit_cast<std::uint32_t>(v); }

inline std::uint32_t Note(std::uint16_t sound, NoteValue::Kind kind = NoteValue::kOrdinary)
{
    return NoteValue::Make(sound, kind).raw;
}

// A record of n slots with values at the given ticks of its bar.
inline NoteRecord At(std::uint32_t bar, std::uint16_t lane, std::uint16_t n,
                     std::initializer_list<std::pair<std::uint32_t, std::uint32_t>> tickValues)
{
    NoteRecord record{bar, lane, std::vector<std::uint32_t>(n, 0)};
    for (const auto& [tick, value] : tickValues) {
        EXPECT_EQ(tick % (kTicksPerBar / n), 0u) << "tick " << tick << " is no slot of " << n;
        record.values.at(tick / (kTicksPerBar / n)) = value;
    }
    return record;
}

// Difficulty 0 of a room chart of song 10001.
inline NoteLoadResult LoadChart(CNewNote& note, std::uint32_t barCount, std::vector<NoteRecord> records,
                                float bpm = kBpm)
{
    NoteChartInfo info;
    info.songId = 10001;
    info.bpm = bpm;
    info.barCount = {barCount, 0, 0};
    std::uint32_t notes = 0;
    for (const NoteRecord& r : records)
        if (r.lane >= kFirstPlayLane && r.lane < kFirstPlayLane + kPlayLaneCount)
            for (const std::uint32_t v : r.values)
                notes += v != 0;
    info.noteCount = {notes, 0, 0};
    auto body = WriteNoteChartBody(info, {std::move(records), {}, {}});
    const NoteChartHeader header = SealNoteChart(body, 0x5EA1ED, 0xB0D1E5);
    return note.LoadNoteFromMemory(body, 10001, header);
}

// What the engine started on its effects, one word each.
class EffectsLog final : public INoteEffects {
public:
    std::int32_t phase = kPhasePlaying;
    std::vector<std::string> calls;
    std::uint32_t lastInterval = 0;

    void StartHit(float, float, std::uint32_t, std::int32_t, std::uint8_t lane) override { Add("hit", lane); }
    void StartMark(float, float, std::uint32_t, std::uint8_t lane) override { Add("mark", lane); }
    void StartHold(float, float, std::uint32_t, std::int32_t, std::uint8_t lane) override { Add("hold", lane); }
    void StopHold(std::uint8_t lane) override { Add("stophold", lane); }
    void StartJudgement(std::int32_t picture, std::uint32_t interval) override
    {
        lastInterval = interval;
        Add("picture", picture);
    }
    void StartCombo(std::uint32_t, std::int32_t combo) override { Add("combo", combo); }
    void ResetCombo() override { calls.push_back("reset"); }
    void StartIntro1(float, float, std::uint32_t) override
    {
        calls.push_back("intro1");
        phase = kPhaseIntro1;
    }
    void StartIntro2(float, float, std::uint32_t) override
    {
        calls.push_back("intro2");
        phase = kPhaseIntro2;
    }
    std::int32_t GetPhase() const override { return phase; }
    void Update() override { ++updates; }

    int updates = 0;

    std::vector<std::string> Take() { return std::exchange(calls, {}); }

private:
    void Add(const char* what, std::int32_t n) { calls.push_back(std::string(what) + " " + std::to_string(n)); }
};

class KeySoundLog final : public INoteKeySounds {
public:
    std::vector<std::string> calls;
    void PlayKeySound(std::int32_t sound, std::int32_t a, std::int32_t b, std::int32_t lane) override
    {
        calls.push_back("play " + std::to_string(sound) + " " + std::to_string(a) + " " + std::to_string(b) + " " +
                        std::to_string(lane));
    }
    void StopKeySound(std::int32_t sound, std::int32_t lane) override
    {
        calls.push_back("stop " + std::to_string(sound) + " " + std::to_string(lane));
    }
    std::vector<std::string> Take() { return std::exchange(calls, {}); }
};

// An engine in a room, a hand clock, and the recorders; frames of kFrame
// unless a test sets another length. Presses and releases happen at a play
// position: the bench runs frames until the clock has passed it and then
// hands the engine the time of that position, as an input event stamped
// then and read in the next frame would.
class Bench {
public:
    explicit Bench(bool keyboard = true, std::uint8_t subMode = 0)
    {
        room.keyboardMode = keyboard ? 1 : 0;
        room.subMode = subMode;
        note = std::make_unique<CNewNote>();
        note->SetEffects(&effects);
        note->SetKeySounds(&sounds);
        note->AddJudgementListener(MakeCallback(this, &Bench::OnJudgement));
        note->AddMusicStartListener(MakeCallback(this, &Bench::OnMusicStart));
    }

    // Loads the chart and starts the clock, the first step after a frame.
    void Begin(std::uint32_t barCount, std::vector<NoteRecord> records, float bpm = kBpm)
    {
        ASSERT_TRUE(LoadChart(*note, barCount, std::move(records), bpm));
        ASSERT_TRUE(note->Start(0));
        m_samples.assign(1, {clock.Now(), note->GetPlayPosition()});
    }

    void Frame(double seconds)
    {
        clock.Advance(seconds);
        note->Update();
        m_samples.push_back({clock.Now(), note->GetPlayPosition()});
    }
    void Frame() { Frame(frame); }
    void RunTo(double play)
    {
        while (note->GetState() == CNewNote::kStatePlaying && note->GetPlayPosition() < play)
            Frame();
    }
    void RunToEnd()
    {
        while (note->GetState() == CNewNote::kStatePlaying)
            Frame();
    }

    // The time the clock was at a play position, from the frames run so far.
    double TimeOf(double play) const
    {
        for (std::size_t i = m_samples.size(); i-- > 1;) {
            const auto& [t0, p0] = m_samples[i - 1];
            const auto& [t1, p1] = m_samples[i];
            if (p1 > p0 && play >= p0 && play <= p1)
                return t0 + (play - p0) / (p1 - p0) * (t1 - t0);
        }
        ADD_FAILURE() << "the clock never passed " << play;
        return clock.Now();
    }

    void Press(std::uint8_t lane, double play, std::int32_t playSound = 1)
    {
        RunTo(play);
        note->OnKeyDownAt(lane, playSound, TimeOf(play));
    }
    void Release(std::uint8_t lane, double play)
    {
        RunTo(play);
        note->OnKeyUpAt(lane, TimeOf(play));
    }

    std::vector<std::int32_t> TakeCodes() { return std::exchange(codes, {}); }

    HandClock clock;
    CRoomState room;
    EffectsLog effects;
    KeySoundLog sounds;
    std::unique_ptr<CNewNote> note;
    double frame = kFrame;
    std::vector<std::int32_t> codes;
    int musicStarts = 0;

private:
    static void OnJudgement(Bench* bench, std::int32_t* code) { bench->codes.push_back(*code); }
    static void OnMusicStart(Bench* bench, std::int32_t zero, CNewNote* engine)
    {
        EXPECT_EQ(zero, 0);
        EXPECT_EQ(engine, bench->note.get());
        ++bench->musicStarts;
    }

    std::vector<std::pair<double, double>> m_samples;
};

} // namespace clock_bench
