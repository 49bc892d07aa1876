/*
 * The calling thread's CPU time, for benchmarks that report the main
 * thread's share of a frame apart from the rasteriser's threads.
 */
#pragma once

#include <time.h>

#include <cstdint>

namespace bench_support {

inline std::uint64_t ThreadCpuNs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return std::uint64_t(t.tv_sec) * 1000000000u + std::uint64_t(t.tv_nsec);
}

} // namespace bench_support
