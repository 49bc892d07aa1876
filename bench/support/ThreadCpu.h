/*
 * The calling thread's CPU time, for benchmarks that report the main
 * thread's share of a frame apart from the rasteriser's threads, and the
 * wall clock they report beside it.
 */
#pragma once

#include <time.h>

#include <chrono>
#include <cstdint>

namespace bench_support {

inline std::uint64_t ThreadCpuNs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return std::uint64_t(t.tv_sec) * 1000000000u + std::uint64_t(t.tv_nsec);
}

// The monotonic clock in milliseconds, for differences.
inline double WallMilliseconds()
{
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

} // namespace bench_support
