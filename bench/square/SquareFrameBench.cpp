// The community square's frame (screen 12) beside an empty screen's, both
// as the client runs them at 800x600 on the sample installation
// (bench/support/BenchClient.h): the game object's update and draw passes,
// the input and the music around them, every clock moving 16 ms a frame.
//
// The square is entered from the room as the benchmark client comes to a
// screen: its stage of buildings under the fixed camera, the idle prop
// turning, the hot areas of its layout over them. The empty screen is the
// room's stand-in of the benchmark client, which draws nothing of its own,
// so that the difference is what the square adds to a frame of the client.
//
// Each screen runs in a process of its own, the square's forked before
// either is made, and the two take turns a block of frames each
// (bench/support/ScreenTurns.h). Per frame, medians over the blocks:
//  - ours_us: the main thread's CPU time outside the GL driver and the
//    present (bench/support/GlDriverTime.h), less what the timing itself
//    costs; ours_worst_us: the slowest single frame's of all the blocks;
//  - main_us: the main thread's CPU time of the whole frame, the driver's
//    share on the main thread included, driver_cpu_us that share;
//    driver_us: the wall time inside the driver, present_us of it in the
//    present; probes_us: the timing's own CPU cost a frame;
//    main_untimed_us: as many frames more with the timing off;
//  - the same for the empty screen (empty_*), and square_extra_us and
//    square_extra_driver_us, the square's ours_us and driver_us less the
//    empty screen's: what the square costs a frame, which should stay
//    under 2 ms.
// Skipped without an X display.
#include "bench/support/ScreenTurns.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>

namespace {

using bench_support::FrameCost;
using bench_support::MedianOf;

constexpr std::int32_t kSquareScreen = 12;

// The square as a player walks into it.
class SquarePlay : public bench_support::BenchClient {
public:
    SquarePlay() { ok = ready && EnterFromRoom(kSquareScreen) != nullptr; }
    bool Playing() const { return CStateMgr::GetInstance()->GetCurrentStateId() == kSquareScreen; }

    bool ok = false;
};

// The benchmark client's stand-in room screen, which draws nothing.
class EmptyPlay : public bench_support::BenchClient {
public:
    EmptyPlay()
    {
        if (!ready)
            return;
        CStateMgr& states = *CStateMgr::GetInstance();
        states.ChangeState(bench_support::kRoomScreen);
        for (int i = 0; i < 100 && !ok; ++i) {
            Frame();
            ok = Playing() && states.GetCurrentState()->GetPhase() == IState::kRunning;
        }
    }
    bool Playing() const { return CStateMgr::GetInstance()->GetCurrentStateId() == bench_support::kRoomScreen; }

    bool ok = false;
};

void SquareFrameBesideEmptyFrame(benchmark::State& state)
{
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        state.SkipWithError("no X display");
        return;
    }
    bench_support::ForkedScreen square(&bench_support::ServeBlocks<SquarePlay>);
    if (!square.Started()) {
        state.SkipWithError("the square's process was not started");
        return;
    }
    EmptyPlay empty;
    const bool squareReady = square.Ready();
    if (!empty.ok || !squareReady) {
        state.SkipWithError(!empty.ok ? "the empty screen did not run" : "the square did not run");
        return;
    }
    const bench_support::Turns turns = bench_support::TakeTurns(state, empty, square);
    if (turns.lost || turns.there.empty()) {
        state.SkipWithError("the square's process stopped answering");
        return;
    }
    bench_support::SetBlockCounters(state, "", turns.there, turns.thereUntimed);
    bench_support::SetBlockCounters(state, "empty_", turns.here, turns.hereUntimed);
    state.counters["square_extra_us"] =
        MedianOf(turns.there, &FrameCost::ours) - MedianOf(turns.here, &FrameCost::ours);
    state.counters["square_extra_driver_us"] =
        MedianOf(turns.there, &FrameCost::driver) - MedianOf(turns.here, &FrameCost::driver);
    state.SetLabel(turns.herePlaying && turns.therePlaying ? "a block of 20 frames of each screen per iteration"
                                                           : "a screen was left before the last block");
}

} // namespace

BENCHMARK(SquareFrameBesideEmptyFrame)->Unit(benchmark::kMicrosecond)->Iterations(15);
