// The match screen's frame beside the plain song screen's, and the match's
// round hand-over frame beside its own frames, as the client runs them at
// 800x600 on the sample installation (bench/support/BenchClient.h): the
// game object's update and draw passes, the input and the music around
// them, every clock moving 16 ms a frame.
//
// The plain screen is the one of the song-frame benchmark
// (SongFrameBench.cpp): six dancers on stage 4 dancing the sample's first
// keyboard song, the local player pressing nothing and the others' reports
// passed on. The match screen is the same room's match: each of its five
// rounds is that song at that level, its six dancers the same, their
// reports passed on in the match's form.
//
// MatchFrameBesidePlainFrame: each screen runs in a process of its own, the
// matches' forked before any is made, and they take turns a block of frames
// each (bench/support/ScreenTurns.h). Per frame, medians over the blocks:
//  - ours_us: the main thread's CPU time outside the GL driver and the
//    present (bench/support/GlDriverTime.h), less what the timing itself
//    costs; ours_worst_us: the slowest single frame's of all the blocks;
//  - main_us: the main thread's CPU time of the whole frame, the driver's
//    share on the main thread included, driver_cpu_us that share;
//    driver_us: the wall time inside the driver, present_us of it in the
//    present; probes_us: the timing's own CPU cost a frame;
//    main_untimed_us: as many frames more with the timing off;
//  - the same for the plain screen (song_*), and ours_ratio and main_ratio,
//    the match frame's over the plain frame's, which should stay within
//    1.1.
// Both screens lay the glow over their scene, as the player's option has
// it: a second match with the option off takes its turns too, its figures
// glowoff_* and glowoff_ours_ratio and glowoff_main_ratio, the match's own
// cost beside the plain frame with the glow's taken out of it.
//
// MatchHandOverBesideMatchFrame: one match in this process; an iteration is
// a block of frames of the round in play, then the round's chart ends, the
// round-end request goes out, and the hand-over frame is measured: the
// server's answer, which runs the hand-over to the next round and names its
// start as now, and the frame that starts that round. Then the frames until
// the new round's dance sections. Four iterations, the four hand-overs of a
// match. The block counters as above for the round's frames; handover_*_us
// the slowest hand-over frame's figures, and handover_ratio its ours over
// the rounds' median ours_us, which should stay under 2.
// Skipped without an X display.
#include "State/StateGameplayMatch.h"
#include "System/GlowFilter.h"
#include "bench/support/ScreenTurns.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

using bench_support::FrameCost;
using bench_support::MedianOf;

// At most this many frames for a round to reach its dance sections.
constexpr int kRoundStartFrames = 1000;

bool HaveDisplay(benchmark::State& state)
{
    const char* display = std::getenv("DISPLAY");
    if (display && *display)
        return true;
    state.SkipWithError("no X display");
    return false;
}

// The match with the player's glow option off.
class MatchPlayGlowOff : public bench_support::MatchPlay {
public:
    MatchPlayGlowOff()
    {
        if (CGlowFilter* glow = CGlowFilter::GetInstance())
            glow->SetEnabled(false);
    }
};

void MatchFrameBesidePlainFrame(benchmark::State& state)
{
    if (!HaveDisplay(state))
        return;
    // Both matches are forked before this process opens its display, whose
    // connection a process forked later would share.
    bench_support::ForkedScreen match(&bench_support::ServeBlocks<bench_support::MatchPlay>);
    bench_support::ForkedScreen matchGlowOff(&bench_support::ServeBlocks<MatchPlayGlowOff>);
    if (!match.Started() || !matchGlowOff.Started()) {
        state.SkipWithError("a match's process was not started");
        return;
    }
    bench_support::SongPlay play;
    const bool matchReady = match.Ready() && matchGlowOff.Ready();
    if (!play.ok || !matchReady) {
        state.SkipWithError(!play.ok ? "the song screen did not reach its dance sections"
                                     : "a match screen did not reach its first round's dance sections");
        return;
    }
    const bench_support::ProbeCost probe = bench_support::MeasureProbeCost();
    std::vector<FrameCost> song, on, off;
    std::vector<double> songUntimed, onUntimed, offUntimed;
    bool playing = true;
    for (auto _ : state) {
        double untimed = 0;
        song.push_back(bench_support::MeasureBlock(play, probe, untimed));
        songUntimed.push_back(untimed);
        bench_support::BlockReport withGlow, withoutGlow;
        if (!match.Block(withGlow) || !matchGlowOff.Block(withoutGlow)) {
            state.SkipWithError("a match's process stopped answering");
            return;
        }
        on.push_back(withGlow.cost);
        onUntimed.push_back(withGlow.untimed);
        off.push_back(withoutGlow.cost);
        offUntimed.push_back(withoutGlow.untimed);
        playing = play.Playing() && withGlow.playing && withoutGlow.playing;
        if (!playing)
            break;
    }
    bench_support::SetBlockCounters(state, "", on, onUntimed);
    bench_support::SetBlockCounters(state, "song_", song, songUntimed);
    bench_support::SetBlockCounters(state, "glowoff_", off, offUntimed);
    const auto ratio = [&](const std::vector<FrameCost>& match, double FrameCost::*figure) {
        const double plain = MedianOf(song, figure);
        return plain > 0 ? MedianOf(match, figure) / plain : 0;
    };
    state.counters["ours_ratio"] = ratio(on, &FrameCost::ours);
    state.counters["main_ratio"] = ratio(on, &FrameCost::main);
    state.counters["glowoff_ours_ratio"] = ratio(off, &FrameCost::ours);
    state.counters["glowoff_main_ratio"] = ratio(off, &FrameCost::main);
    state.SetLabel(playing ? "a block of 20 frames of each screen per iteration" : "a song ended before the last block");
}

void MatchHandOverBesideMatchFrame(benchmark::State& state)
{
    if (!HaveDisplay(state))
        return;
    bench_support::MatchPlay play;
    if (!play.ok) {
        state.SkipWithError("the match screen did not reach its first round's dance sections");
        return;
    }
    const bench_support::ProbeCost probe = bench_support::MeasureProbeCost();
    std::vector<FrameCost> frames, handOvers;
    std::vector<double> untimed;
    bool lost = false;
    for (auto _ : state) {
        double blockUntimed = 0;
        frames.push_back(bench_support::MeasureBlock(play, probe, blockUntimed));
        untimed.push_back(blockUntimed);
        const std::uint8_t round = play.match->GetCurrentRound();
        if (round + 1 >= CStateGameplayMatch::kRounds || !play.EndRound()) {
            lost = true;
            break;
        }
        handOvers.push_back(bench_support::MeasureFrames([&] { play.HandOver(); }, 1, probe));
        for (int i = 0; i < kRoundStartFrames && play.Playing() &&
                        play.match->GetPlayPhase() != CStateGameplayMatch::kMatchSections;
             ++i)
            play.Frame();
        if (play.match->GetCurrentRound() != round + 1 ||
            play.match->GetPlayPhase() != CStateGameplayMatch::kMatchSections) {
            lost = true;
            break;
        }
    }
    if (handOvers.empty()) {
        state.SkipWithError("no round was handed over");
        return;
    }
    bench_support::SetBlockCounters(state, "", frames, untimed);
    const auto worst = [&](double FrameCost::*figure) {
        double w = 0;
        for (const FrameCost& c : handOvers)
            w = std::max(w, c.*figure);
        return w;
    };
    state.counters["handover_ours_us"] = worst(&FrameCost::ours);
    state.counters["handover_main_us"] = worst(&FrameCost::main);
    state.counters["handover_driver_us"] = worst(&FrameCost::driver);
    const double median = MedianOf(frames, &FrameCost::ours);
    state.counters["handover_ratio"] = median > 0 ? worst(&FrameCost::ours) / median : 0;
    state.SetLabel(lost ? "a round did not hand over or start its dance sections"
                        : "a block of 20 frames and a hand-over per iteration");
}

} // namespace

BENCHMARK(MatchFrameBesidePlainFrame)->Unit(benchmark::kMicrosecond)->Iterations(15);
// A match has four hand-overs.
BENCHMARK(MatchHandOverBesideMatchFrame)->Unit(benchmark::kMicrosecond)->Iterations(4)->Repetitions(3);
