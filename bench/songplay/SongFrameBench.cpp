// The song screen's frame as the client runs it, at 800x600: the game
// object's update and draw passes (the glow filter's stand-in, the render
// queue, the effects, the interface's passes and the fade), the input and
// the music around them, over the real song screen (screen 8) of a room
// filled as the room leaves it: six dressed dancers on stage 4 dancing the
// sample's first keyboard song section by section with their trails and
// team rings, the note field scrolling its chart at the normal level, and
// the play layout. The local player presses nothing, so every note is a
// miss, and he is never knocked out (his HP is filled before each frame);
// the other five players' section reports come back as the server passes
// them on. Every clock moves 16 ms a frame.
//
// Measured in blocks of frames, alternately with the six-dancer scene of
// the character benchmarks (bench/support/SixDancers.h, here at 800x600 on
// the same device) in the same run, so that the machine's load falls on
// both alike; each scene's nodes are under the scene's root, and its rings
// and stars in the effect system, only during its own blocks, which begin
// with frames that are not counted while its effects come back. Per frame, medians over the
// blocks:
//  - ours_us: the main thread's CPU time outside the GL driver and the
//    present (bench/support/GlDriverTime.h times every entry point the
//    device calls), less what the timing itself costs; ours_worst_us: the
//    slowest single frame's of all the blocks;
//  - main_us: the main thread's CPU time of the whole frame, the driver's
//    share on the main thread included (llvmpipe transforms and bins the
//    triangles there), driver_cpu_us that share; driver_us: the wall time
//    inside the driver, waits for the rasteriser's threads included, and
//    present_us of it in the present; probes_us: the timing's own CPU cost
//    a frame, taken out of the others; main_untimed_us: the main thread's
//    CPU time of as many frames more with the timing off, which main_us
//    should come close to;
//  - the same for the six dancers (dancers_*), and ours_ratio, the song
//    frame's ours_us over the dancers'.
// Skipped without an X display.
#include "bench/support/BenchClient.h"
#include "bench/support/BlockCounters.h"
#include "bench/support/SixDancers.h"
#include "System/RenderQueue.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

namespace {

using bench_support::kFrameMs;
using bench_support::MeasureFrames;
using bench_support::SongPlay;
using Cost = bench_support::FrameCost;

constexpr int kBlock = 20;
// Frames of the song before a block's count: the camera catches up and the
// rings come back.
constexpr int kSettleFrames = 10;

void SongFrameAgainstSixDancers(benchmark::State& state)
{
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        state.SkipWithError("no X display");
        return;
    }
    SongPlay play;
    if (!play.ok) {
        state.SkipWithError("the song screen did not reach its dance sections");
        return;
    }
    const bench_support::ProbeCost probe = bench_support::MeasureProbeCost();
    CSceneNode* root = CRenderQueue::GetInstance()->GetRoot();
    CCameraMgr& cameras = *CCameraMgr::GetInstance();
    SetArcFolder("Datas\\3DEft.bin");
    const TextureHandle trail = CTextureMgr::GetInstance()->Load("fx_glow.png", 1, true, false);
    ClearArcFolder();
    {
        bench_support::SixDancers dancers(trail);
        CCamera dancersCamera;
        dancersCamera.InitFixed({0, 150, -420}, {0, 60, 0});
        // The song's nodes, while the dancers are measured.
        auto* songGroup = new CSceneNode;
        const auto moveChildren = [](CSceneNode* from, CSceneNode* to) {
            while (CSceneNode* child = from->GetFirstChild()) {
                from->RemoveChild(child);
                to->AddChild(child);
            }
        };
        CCamera* songCamera = nullptr;
        std::vector<double> untimed;
        const auto songBlock = [&] {
            moveChildren(songGroup, root);
            cameras.ChangeCamera(songCamera);
            play.ShowRings(true);
            for (int i = 0; i < kSettleFrames; ++i)
                play.Frame();
            const Cost c = MeasureFrames([&] { play.Frame(); }, kBlock, probe);
            bench_support::SetDriverTiming(false);
            const std::uint64_t start = bench_support::ThreadCpuNs();
            for (int i = 0; i < kBlock; ++i)
                play.Frame();
            untimed.push_back(double(bench_support::ThreadCpuNs() - start) / kBlock / 1000.0);
            bench_support::SetDriverTiming(true);
            return c;
        };
        const auto dancerBlock = [&] {
            songCamera = cameras.GetCurrentCamera();
            play.ShowRings(false);
            moveChildren(root, songGroup);
            root->AddChild(dancers.Group());
            cameras.ChangeCamera(&dancersCamera);
            cameras.Update();
            dancers.ShowEffects();
            const auto frame = [&] {
                play.clock.Advance(kFrameMs);
                dancers.Frame();
            };
            for (const std::uint32_t shown = play.clock.Now();
                 play.clock.Now() - shown < bench_support::SixDancers::kEffectsSettleMs;)
                frame();
            const Cost c = MeasureFrames(frame, kBlock, probe);
            dancers.HideEffects();
            root->RemoveChild(dancers.Group());
            return c;
        };
        // The song's nodes start under the root; its camera is current.
        moveChildren(root, songGroup);
        songCamera = cameras.GetCurrentCamera();
        std::vector<Cost> song, six;
        for (auto _ : state) {
            song.push_back(songBlock());
            six.push_back(dancerBlock());
            if (!play.Playing())
                break;
        }
        moveChildren(songGroup, root);
        cameras.ChangeCamera(songCamera);
        delete songGroup;
        bench_support::SetBlockCounters(state, "", song, untimed);
        bench_support::SetBlockCounters(state, "dancers_", six);
        const double dancersOurs = bench_support::MedianOf(six, &Cost::ours);
        state.counters["ours_ratio"] = dancersOurs > 0 ? bench_support::MedianOf(song, &Cost::ours) / dancersOurs : 0;
        state.counters["song_phase"] = play.screen->GetPlayPhase();
        state.SetLabel(play.Playing() ? "a block of 20 frames of each scene per iteration"
                                      : "the song ended before the last block");
        root->AddChild(dancers.Group());
    }
}

} // namespace

BENCHMARK(SongFrameAgainstSixDancers)->Unit(benchmark::kMicrosecond)->Iterations(15)->Repetitions(3);
