// The song screen's frame in the couple game beside the plain game's, both
// as the client runs them at 800x600 on the sample installation
// (bench/support/BenchClient.h): the game object's update and draw passes,
// the input and the music around them, every clock moving 16 ms a frame.
//
// The plain screen is the one of the song-frame benchmark
// (bench/songplay/SongFrameBench.cpp): six dancers on stage 4 dancing the
// sample's first keyboard song, the local player pressing nothing and the
// others' reports passed on. The couple screen is the same room's song in
// the couple game: its six dancers in the teams 1, 1, 2, 2, 3 and 3, so in
// three couples at their places under their hearts. Before it is measured
// every dancer has as many perfects as the chart has notes, which the
// screen only adds to, so that every string shows all its twenty hearts,
// the tip and the middle hearts show, and the lights chase or blink along
// the whole strings for the rest of the run.
//
// Each screen runs in a process of its own, the couple game's forked
// before either is made, and the two take turns a block of frames each
// (bench/support/ScreenTurns.h). Per frame, medians over the blocks:
//  - ours_us: the main thread's CPU time outside the GL driver and the
//    present (bench/support/GlDriverTime.h), less what the timing itself
//    costs; ours_worst_us: the slowest single frame's of all the blocks;
//  - main_us: the main thread's CPU time of the whole frame, the driver's
//    share on the main thread included, driver_cpu_us that share;
//    driver_us: the wall time inside the driver, present_us of it in the
//    present; probes_us: the timing's own CPU cost a frame;
//    main_untimed_us: as many frames more with the timing off;
//  - the same for the plain game (song_*), and hearts_extra_us, the couple
//    frame's ours_us less the plain frame's: what the couples' hearts and
//    places cost the main thread a frame, which should stay under 1 ms.
// Skipped without an X display.
#include "State/CoupleHeartSet.h"
#include "State/StateGameplay.h"
#include "bench/support/ScreenTurns.h"
#include "game/RoomState.h"
#include "world/Dancer.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>

namespace {

using bench_support::FrameCost;
using bench_support::MedianOf;

constexpr std::uint8_t kCoupleMode = 2;
// The team formation the room starts three couples' teams of two in.
constexpr std::uint32_t kThreeTeamsOfTwo = 3;
constexpr int kCouples = 3;
// Frames after the perfects are given: the small hearts' pictures come in
// and the lights go round more than once.
constexpr int kHeartFrames = 120;

void SeatCouples(CRoomState& room)
{
    room.roomMode = kCoupleMode;
    room.startValue = kThreeTeamsOfTwo;
    for (std::size_t seat = 0; seat < std::size_t(CStateGameplay::kDancerSeats); ++seat)
        if (SUserInfo* player = room.seats[seat])
            player->team = std::uint8_t(1 + seat / 2);
    room.TakeDancerCopies();
}

// The couple game's song screen with every heart string full and lighting.
class CouplePlay : public bench_support::SongPlay {
public:
    CouplePlay() : SongPlay(&SeatCouples)
    {
        if (!ok)
            return;
        ok = false;
        if (screen->GetCoupleCount() != kCouples || screen->GetTotalNotes() <= 0)
            return;
        for (std::size_t d = 0; d < std::size_t(CStateGameplay::kDancerSeats); ++d)
            if (CDancer* dancer = screen->GetDancer(d))
                dancer->judgements[0] = screen->GetTotalNotes();
        bool lit[kCouples] = {};
        for (int i = 0; i < kHeartFrames && Playing(); ++i) {
            Frame();
            for (int c = 0; c < kCouples; ++c)
                if (const CCoupleHeartSet* set = screen->GetHeartSet(std::size_t(c)))
                    for (int h = 0; h < CCoupleHeartSet::kHearts && !lit[c]; ++h)
                        lit[c] = set->IsLit(h);
        }
        if (!Playing() || screen->IsCoupleSwapping())
            return;
        for (int c = 0; c < kCouples; ++c) {
            const CCoupleHeartSet* set = screen->GetHeartSet(std::size_t(c));
            if (!set || !lit[c] || !set->IsVisible() || set->GetShownCount(0) != couple::kStringHearts ||
                set->GetShownCount(1) != couple::kStringHearts || !set->IsShown(CCoupleHeartSet::kTip) ||
                !set->IsShown(CCoupleHeartSet::kMiddle))
                return;
        }
        ok = true;
    }
};

void CoupleFrameBesidePlainFrame(benchmark::State& state)
{
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        state.SkipWithError("no X display");
        return;
    }
    bench_support::ForkedScreen couples(&bench_support::ServeBlocks<CouplePlay>);
    if (!couples.Started()) {
        state.SkipWithError("the couple game's process was not started");
        return;
    }
    bench_support::SongPlay play;
    const bool couplesReady = couples.Ready();
    if (!play.ok || !couplesReady) {
        state.SkipWithError(!play.ok ? "the song screen did not reach its dance sections"
                                     : "the couple game did not reach its sections with every heart lighting");
        return;
    }
    const bench_support::Turns turns = bench_support::TakeTurns(state, play, couples);
    if (turns.lost || turns.there.empty()) {
        state.SkipWithError("the couple game's process stopped answering");
        return;
    }
    bench_support::SetBlockCounters(state, "", turns.there, turns.thereUntimed);
    bench_support::SetBlockCounters(state, "song_", turns.here, turns.hereUntimed);
    state.counters["hearts_extra_us"] =
        MedianOf(turns.there, &FrameCost::ours) - MedianOf(turns.here, &FrameCost::ours);
    state.SetLabel(turns.herePlaying && turns.therePlaying ? "a block of 20 frames of each screen per iteration"
                                                           : "a song ended before the last block");
}

} // namespace

BENCHMARK(CoupleFrameBesidePlainFrame)->Unit(benchmark::kMicrosecond)->Iterations(15);
