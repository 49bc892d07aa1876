/*
 * The main thread's time inside the GL driver: a program that links
 * GlDriverTime.cpp defines every GL entry point the device calls, and
 * SDL_GL_SwapWindow, so that the engine's calls bind there; each one hands
 * on to the library's own and adds the time inside it to the calling
 * thread's totals: the CPU time of the present and of the calls that may
 * wait for the rasteriser's threads (draws, clears, buffer and texture
 * uploads, maps, copies), the wall time of the others, which never wait.
 * Taking the times costs CPU of its own, partly inside the call and partly
 * outside: MeasureProbeCost says how much of each a call of either kind
 * adds, for the caller to take away. An entry point the
 * device starts to use without a definition here goes uncounted, that is,
 * counted as the program's own time.
 */
#pragma once

#include <cstdint>

namespace bench_support {

struct DriverTime {
    std::uint64_t cpuNs = 0;  // inside every counted call, the presents included
    std::uint64_t wallNs = 0; // the same as wall time, waits included
    std::uint64_t presentCpuNs = 0, presentNs = 0;
    std::uint64_t cpuCalls = 0, wallCalls = 0; // the calls timed by each clock
};

// The calling thread's totals so far.
DriverTime ThreadDriverTime();

// The CPU nanoseconds that timing one call adds inside it (to cpuNs) and
// outside it, by the clock it is timed with, measured on the calling
// thread.
struct ProbeCost {
    double cpuInsideNs = 0, cpuOutsideNs = 0, wallInsideNs = 0, wallOutsideNs = 0;
};
ProbeCost MeasureProbeCost();

// Timing on (the default) or off: off, the entry points only hand on, so a
// frame can be measured whole without the probes' cost, to check the
// figures they give.
void SetDriverTiming(bool on);

} // namespace bench_support
