// The judgement's error through the X server: key presses and releases sent
// with XTest at scripted times, early and late of the notes of a chart, to a
// window on a private virtual X server, while the main thread runs the
// client's input chain (the window's messages, the input manager, the key
// map, the note player and the engine) in frames of 16 and of 50 ms. Each
// press and release read alone in its frame is measured twice: the time of
// the play position the engine judged it at, and the time of the frame
// position it was read at, each against the time it was sent. The counters
// give the mean and the largest error of both in ms, the judgements the
// presses earned and those they would have earned at the frame position;
// the goal is a mean under 2 ms and a largest under 5 ms at both frame
// lengths, where the frame position is off by about half a frame. Skipped
// without Xvfb.
#include "2DControl/Callback.h"
#include "Note/NewNote.h"
#include "Note/NoteChart.h"
#include "Note/NoteEffectStarters.h"
#include "Note/NotePlayer.h"
#include "System/InputMap.h"
#include "System/InputMgrDInput.h"
#include "System/Timer.h"
#include "game/RoomState.h"
#include "platform/Clock.h"
#include "platform/Window.h"
#include "tests/e2e/PrivateXServer.h"

#include <benchmark/benchmark.h>

// After the project's headers: Xlib's macros (None, Bool...) would clash
// with them.
#include "tests/e2e/XFocus.h"
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// 150 beats a minute, 120 play ticks a second; a note every 32 ticks
// (267 ms) from bar 1 on, the four lanes in turn within each bar, a press
// for each; two empty bars after them.
constexpr float kBpm = 150.0f;
constexpr std::uint32_t kNoteSpacing = 32;
constexpr std::uint32_t kNotesPerBar = kTicksPerBar / kNoteSpacing;
constexpr std::size_t kPresses = 120;
constexpr std::uint32_t kBars = 1 + kPresses / kNotesPerBar + 2;
// The keyboard's windows in play ticks: perfect, great, bad.
constexpr std::array<double, 3> kWindows = {5, 10, 16};
// Each press lands up to 35 ms off its note; its release 90 ms after it, so
// that no two keys fall in one frame of 50 ms.
constexpr int kSpreadMs = 35;
constexpr double kHoldMs = 90;

// Keys A, S, W and D on the four lanes.
constexpr std::array<std::uint32_t, 4> kCodes = {0x1E, 0x1F, 0x11, 0x20};
constexpr std::array<KeySym, 4> kKeys = {XK_a, XK_s, XK_w, XK_d};

// Effects that show nothing and hold no intro: the clock runs at once.
class NoEffects final : public INoteEffects {
public:
    void StartHit(float, float, std::uint32_t, std::int32_t, std::uint8_t) override {}
    void StartMark(float, float, std::uint32_t, std::uint8_t) override {}
    void StartHold(float, float, std::uint32_t, std::int32_t, std::uint8_t) override {}
    void StopHold(std::uint8_t) override {}
    void StartJudgement(std::int32_t, std::uint32_t) override {}
    void StartCombo(std::uint32_t, std::int32_t) override {}
    void ResetCombo() override {}
    void StartIntro1(float, float, std::uint32_t) override {}
    void StartIntro2(float, float, std::uint32_t) override {}
    std::int32_t GetPhase() const override { return kPhasePlaying; }
    void Update() override {}
};

// A room chart of the notes above, difficulty 0.
bool LoadChart(CNewNote& engine)
{
    NoteChartInfo info;
    info.songId = 10001;
    info.bpm = kBpm;
    info.barCount = {kBars, 0, 0};
    std::vector<NoteRecord> records;
    std::uint32_t notes = 0;
    for (std::uint32_t bar = 1; bar <= kPresses / kNotesPerBar; ++bar)
        for (std::uint16_t lane = 0; lane < 4; ++lane) {
            NoteRecord record{bar, std::uint16_t(kFirstPlayLane + lane), std::vector<std::uint32_t>(kNotesPerBar, 0)};
            for (std::uint32_t slot = lane; slot < kNotesPerBar; slot += 4) {
                record.values[slot] = NoteValue::Make(1, NoteValue::kOrdinary).raw;
                ++notes;
            }
            records.push_back(std::move(record));
        }
    info.noteCount = {notes, 0, 0};
    auto body = WriteNoteChartBody(info, {std::move(records), {}, {}});
    const NoteChartHeader header = SealNoteChart(body, 0x5EA1ED, 0xB0D1E5);
    return bool(engine.LoadNoteFromMemory(body, 10001, header));
}

// The note of press i: its lane and its play tick.
std::uint32_t LaneOf(std::size_t i) { return std::uint32_t(i % kNotesPerBar % 4); }
double TickOf(std::size_t i) { return double(kTicksPerBar + kNoteSpacing * i); }

std::int64_t Counter()
{
    std::int64_t counter = 0;
    platform::QueryPerformanceCounter(counter);
    return counter;
}

struct Errors {
    double sum = 0, largest = 0;
    std::size_t count = 0;
    void Add(double ms)
    {
        sum += ms;
        largest = std::max(largest, ms);
        ++count;
    }
    double Mean() const { return count ? sum / double(count) : 0; }
};

class JudgeRun {
public:
    explicit JudgeRun(benchmark::State& state) : m_state(state) {}
    ~JudgeRun()
    {
        m_player.reset();
        m_input.Shutdown();
        if (m_sender)
            XCloseDisplay(m_sender);
        m_window.Destroy();
        if (m_video)
            platform::QuitVideo();
    }

    bool Open()
    {
        if (m_server.Name().empty())
            return Skip("needs Xvfb");
        setenv("DISPLAY", m_server.Name().c_str(), 1);
        m_video = platform::InitVideo();
        if (!m_video || !m_window.Create("Judgement", "", 0, 0, 320, 240, platform::Window::Style::Captioned, nullptr))
            return Skip("no window");
        m_sender = XOpenDisplay(m_server.Name().c_str());
        if (!m_sender || !Focus())
            return Skip("the window took no focus");
        m_input.Initialize();
        for (std::size_t k = 0; k < kCodes.size(); ++k)
            CInputMap::Get().Bind(kCodes[k], kLaneActions[k]);
        m_room.keyboardMode = 1;
        m_player = std::make_unique<CNotePlayer>();
        CNewNote& engine = m_player->GetEngine();
        engine.SetEffects(&m_effects);
        engine.AddJudgementListener(MakeCallback(this, &JudgeRun::OnJudgement));
        if (!LoadChart(engine) || !engine.Start(0))
            return Skip("the chart did not start");
        return true;
    }

    void Run(std::uint32_t frameMs)
    {
        CNewNote& engine = m_player->GetEngine();
        // A few frames for the clock to run; then the moment of play tick 0.
        for (int i = 0; i < 5; ++i) {
            Frame(frameMs);
            m_player->Update(true);
        }
        const double ticksPerSecond = engine.GetTicksPerSecond();
        const double now = m_hires.GetSeconds();
        const double zero = now - engine.PlayPositionAt(now) / ticksPerSecond;
        const std::int64_t zeroCounter = Counter() - std::llround((now - zero) * double(Frequency()));

        std::thread sender([&] { Send(zeroCounter, ticksPerSecond); });
        const double end = zero + (TickOf(kPresses - 1) + kTicksPerBar) / ticksPerSecond;
        while (m_hires.GetSeconds() < end && engine.GetState() == CNewNote::kStatePlaying)
            Measure(frameMs, ticksPerSecond);
        sender.join();
        Measure(frameMs, ticksPerSecond);

        std::printf("frames of %u ms, %zu of %zu keys measured: judged at their own time mean %.2f ms, largest "
                    "%.2f ms; at the frame position mean %.2f ms, largest %.2f ms; presses judged %zu "
                    "(perfect %d, great %d, bad %d, miss %d), at the frame position they would be "
                    "(perfect %d, great %d, bad %d, miss %d)\n",
                    frameMs, m_judged.count, 2 * kPresses, m_judged.Mean(), m_judged.largest, m_frame.Mean(),
                    m_frame.largest, m_codes.size(), Count(CNewNote::kPerfect), Count(CNewNote::kGreat),
                    Count(CNewNote::kBad), Count(CNewNote::kMiss), m_atFrame[0], m_atFrame[1], m_atFrame[2],
                    m_atFrame[3]);
        m_state.counters["judged_mean_ms"] = m_judged.Mean();
        m_state.counters["judged_max_ms"] = m_judged.largest;
        m_state.counters["frame_mean_ms"] = m_frame.Mean();
        m_state.counters["frame_max_ms"] = m_frame.largest;
        m_state.counters["keys"] = double(m_judged.count);
        m_state.counters["perfect"] = Count(CNewNote::kPerfect);
        m_state.counters["perfect_at_frame"] = m_atFrame[0];
        if (m_sent.size() != 2 * kPresses || m_judged.count < kPresses)
            m_state.SkipWithError("keys were lost or read together");
    }

private:
    static constexpr std::array<std::uint32_t, 4> kLaneActions = {31, 32, 33, 57};

    bool Skip(const char* why)
    {
        m_state.SkipWithError(why);
        return false;
    }
    static std::int64_t Frequency()
    {
        std::int64_t frequency = 0;
        platform::QueryPerformanceFrequency(frequency);
        return frequency;
    }

    bool Focus() { return e2e::FocusXWindow(m_sender, m_window.GetX11Window(), [this] { return Pump(); }); }
    bool Pump()
    {
        bool activated = false;
        platform::WindowMessage m;
        while (platform::PeekWindowMessage(m)) {
            if (m.type == platform::WindowMessage::kActivate && m.a == 1)
                activated = true;
            m_input.OnWindowMessage(m);
        }
        return activated;
    }

    // The sender's thread: each press at its note's time and the spread's
    // offset, its release kHoldMs later; the counter reading just before
    // each key is recorded, before the key goes.
    void Send(std::int64_t zeroCounter, double ticksPerSecond)
    {
        const double frequency = double(Frequency());
        std::uint32_t seed = 20260;
        const auto at = [&](double ms) {
            const std::int64_t when = zeroCounter + std::llround(ms * frequency / 1000);
            for (;;) {
                const std::int64_t left = when - Counter();
                if (left <= 0)
                    return;
                if (left > std::int64_t(frequency / 500))
                    std::this_thread::sleep_for(std::chrono::microseconds(500));
            }
        };
        for (std::size_t i = 0; i < kPresses; ++i) {
            seed = seed * 1103515245u + 12345u;
            const int offset = int((seed >> 16) % (2 * kSpreadMs + 1)) - kSpreadMs;
            const double press = TickOf(i) / ticksPerSecond * 1000 + offset;
            for (const bool down : {true, false}) {
                at(down ? press : press + kHoldMs);
                {
                    const std::lock_guard<std::mutex> lock(m_mutex);
                    m_sent.push_back(Counter());
                }
                XTestFakeKeyEvent(m_sender, XKeysymToKeycode(m_sender, kKeys[LaneOf(i)]), down ? True : False,
                                  CurrentTime);
                XFlush(m_sender);
            }
        }
        XSync(m_sender, False);
    }

    void Frame(std::uint32_t frameMs)
    {
        const auto next = m_frameStart + std::chrono::milliseconds(frameMs);
        const auto now = std::chrono::steady_clock::now();
        m_frameStart = next > now ? next : now;
        std::this_thread::sleep_until(m_frameStart);
        Pump();
        m_input.Update();
    }

    // One frame; the keys it read, when it read one alone.
    void Measure(std::uint32_t frameMs, double ticksPerSecond)
    {
        Frame(frameMs);
        std::size_t keys = 0;
        for (const InputEvent& e : CInputMap::Get().GetEvents())
            if (e.type == CNotePlayer::kKeyDownEvent || e.type == CNotePlayer::kKeyUpEvent)
                ++keys;
        CNewNote& engine = m_player->GetEngine();
        m_player->Update(true);
        if (keys == 0)
            return;
        const double now = m_hires.GetSeconds();
        const std::int64_t counter = Counter();
        std::int64_t sent = 0;
        std::size_t index = 0;
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            index = m_read + keys - 1;
            m_read += keys;
            if (index >= m_sent.size())
                return;
            sent = m_sent[index];
        }
        if (keys != 1)
            return;
        const double scripted = engine.PlayPositionAt(now - double(counter - sent) / double(Frequency()));
        const double msPerTick = 1000.0 / ticksPerSecond;
        m_judged.Add(std::fabs(engine.GetLastPressPosition() - scripted) * msPerTick);
        m_frame.Add(std::fabs(engine.GetPlayPosition() - scripted) * msPerTick);
        // A press judged at the frame position instead.
        if (index % 2 == 0) {
            const double d = std::round(std::fabs(engine.GetPlayPosition() - TickOf(index / 2)));
            ++m_atFrame[std::size_t(std::find_if(kWindows.begin(), kWindows.end(), [&](double w) { return d <= w; }) -
                                    kWindows.begin())];
        }
    }

    static void OnJudgement(JudgeRun* run, std::int32_t* code) { run->m_codes.push_back(*code); }
    int Count(std::int32_t code) const { return int(std::count(m_codes.begin(), m_codes.end(), code)); }

    benchmark::State& m_state;
    e2e::PrivateXServer m_server;
    bool m_video = false;
    platform::Window m_window;
    Display* m_sender = nullptr;
    CHiResTimer m_hires;
    CRoomState m_room;
    CInputMgrDInput m_input;
    NoEffects m_effects;
    std::unique_ptr<CNotePlayer> m_player;
    std::chrono::steady_clock::time_point m_frameStart = std::chrono::steady_clock::now();
    std::mutex m_mutex;
    std::vector<std::int64_t> m_sent;
    std::size_t m_read = 0;
    Errors m_judged, m_frame;
    std::vector<std::int32_t> m_codes;
    std::array<int, 4> m_atFrame{};
};

void JudgementThroughTheXServer(benchmark::State& state)
{
    const std::uint32_t frameMs = std::uint32_t(state.range(0));
    for (auto _ : state) {
        JudgeRun run(state);
        if (!run.Open())
            return;
        run.Run(frameMs);
    }
}

} // namespace

BENCHMARK(JudgementThroughTheXServer)->Arg(16)->Arg(50)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
