// The note field of the sample installation's dense chart (sixteenths in
// three lanes, a long note a bar in the fourth) at speed 8, on the keyboard,
// in frames of 16 ms of the chart clock: the main thread's CPU time of the
// field's drawing (CNewNote::Render: the lane boards, the targets, the notes
// and long notes, placed from the chart, the clock and the judgement),
// beside the time the same pictures take when handed straight to the 2D
// renderer, recorded from the same frames beforehand. Both draw the way the
// game draws between the UI manager's passes, the renderer's immediate path;
// every frame ends in glFinish, so what the software rasteriser leaves for
// later is not hidden in the next one.
#include "Note/NewNote.h"
#include "System/ArcFile.h"
#include "System/GameConfig.h"
#include "System/Timer.h"
#include "bench/support/InstalledDevice.h"
#include "bench/support/ThreadCpu.h"
#include "game/RoomState.h"
#include "platform/Clock.h"
#include "tests/Note/NoteEffectsFixture.h"
#include "tests/Note/SpriteRecorder.h"

#include <benchmark/benchmark.h>

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>

#include <memory>
#include <optional>
#include <vector>

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr std::uint32_t kFrameMs = 16;
// Frames recorded and drawn in turn: the first 20 seconds of the chart.
constexpr std::size_t kFrames = 1250;
constexpr std::int32_t kTopSpeed = 8;

struct Bench {
    // Every clock at a time the benchmark sets; the device is made after
    // and gone before.
    note_effects_test::MsClock clock{1000};
    std::optional<bench_support::InstalledDevice> device;
    std::optional<CFrameTimer> frameTimer;
    std::optional<CHiResTimer> hires;
    std::optional<CGameConfig> config;
    std::optional<CRoomState> room;
    std::unique_ptr<CNewNote> engine;
    std::vector<std::vector<SFieldSprite>> frames;
    std::size_t sprites = 0;
    bool ok = false;

    Bench()
    {
        device.emplace();
        if (!device->ok)
            return;
        device->r2d->SetBatching(false);
        frameTimer.emplace();
        hires.emplace();
        config.emplace();
        room.emplace();
        room->keyboardMode = 1;

        // The pictures of every frame, from an engine of their own.
        CSpriteRecorder recorder;
        recorder.SetBatching(false);
        CRender2D::SetInstance(&recorder);
        auto recording = Start();
        if (!recording)
            return;
        for (std::size_t i = 0; i < kFrames; ++i) {
            Step(*recording, i);
            recorder.sprites.clear();
            recording->Render(false);
            sprites += recorder.sprites.size();
            frames.push_back(std::move(recorder.sprites));
        }
        CRender2D::SetInstance(device->r2d.get());
        engine = Start();
        recording.reset();
        ok = engine && sprites > 0;
    }
    ~Bench()
    {
        CRender2D::SetInstance(nullptr);
        engine.reset();
        room.reset();
        config.reset();
        hires.reset();
        frameTimer.reset();
        device.reset();
    }

    void SetNow(std::uint32_t ms) { clock.Advance(ms - clock.Now()); }

    std::unique_ptr<CNewNote> Start()
    {
        SetNow(1000);
        frameTimer->Tick();
        hires->Reset();
        auto note = std::make_unique<CNewNote>();
        SetArcFolder("Datas\\NoteImage.bin");
        note->LoadNoteImages("note_image5.dgn");
        ClearArcFolder();
        note->SetScrollSpeed(kTopSpeed);
        if (!note->LoadNote("Music\\dense.gn") || !note->Start(0))
            return nullptr;
        return note;
    }
    void Step(CNewNote& note, std::size_t frame)
    {
        SetNow(1000 + std::uint32_t(frame + 1) * kFrameMs);
        frameTimer->Tick();
        note.Update();
    }
    void Begin()
    {
        device->render->BeginScene();
        device->render->Clear(D3DCLEAR_TARGET, 0xFF000000, 1.0f);
        device->render->SetViewMatrix(D3DXMATRIX());
        D3DXMATRIX projection;
        D3DXMatrixOrthoOffCenterLH(&projection, 0, float(kWidth), float(kHeight), 0, 0, 1024);
        device->render->SetProjectionMatrix(&projection);
        device->render->SetLighting(false);
        device->render->SetDepth(false, false);
        device->render->SetBlend(kBlendSrcAlpha, kBlendInvSrcAlpha);
        device->render->SetAlphaTest(kCmpAlways, 0);
    }
    void End()
    {
        device->render->EndScene();
        device->render->SwapBuffers();
        glFinish();
    }
};

// Made at the first run and ended before main returns: the archive's
// folder is the thread's, and gone by the time static objects are destroyed.
std::unique_ptr<Bench> g_bench;

void BM_NoteFieldBesideRender2D(benchmark::State& state)
{
    if (!g_bench)
        g_bench = std::make_unique<Bench>();
    Bench& bench = *g_bench;
    if (!bench.ok) {
        state.SkipWithError("no display, device, sample installation or chart");
        return;
    }
    std::uint64_t fieldNs = 0, render2dNs = 0;
    std::size_t frame = 0;
    for (auto _ : state) {
        if (frame == kFrames) {
            frame = 0;
            bench.engine = bench.Start();
        }
        bench.Step(*bench.engine, frame);
        bench.Begin();
        const std::uint64_t t0 = bench_support::ThreadCpuNs();
        bench.engine->Render(false);
        fieldNs += bench_support::ThreadCpuNs() - t0;
        bench.End();

        bench.Begin();
        const std::uint64_t t1 = bench_support::ThreadCpuNs();
        for (const SFieldSprite& s : bench.frames[frame])
            bench.device->r2d->DrawSprite4(&s.rect, 0, &s.tex, s.texture, s.colours[0], s.colours[1], s.colours[2],
                                   s.colours[3], s.matrix ? &*s.matrix : nullptr);
        render2dNs += bench_support::ThreadCpuNs() - t1;
        bench.End();
        ++frame;
    }
    const double n = double(state.iterations());
    state.counters["field_cpu_ms"] = double(fieldNs) / n / 1e6;
    state.counters["render2d_cpu_ms"] = double(render2dNs) / n / 1e6;
    state.counters["ratio"] = render2dNs ? double(fieldNs) / double(render2dNs) : 0;
    state.counters["sprites_per_frame"] = double(bench.sprites) / double(kFrames);
}

} // namespace

BENCHMARK(BM_NoteFieldBesideRender2D)->Unit(benchmark::kMillisecond)->MinTime(3.0);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    g_bench.reset();
    benchmark::Shutdown();
    return 0;
}
