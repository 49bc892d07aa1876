/*
 * A screen benchmark's blocks of frames (BenchClient.h's FrameCost) as its
 * counters: each figure's median over the blocks and the slowest single
 * frame's.
 */
#pragma once

#include "bench/support/BenchClient.h"
#include "bench/support/Median.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

namespace bench_support {

inline double MedianOf(const std::vector<FrameCost>& costs, double FrameCost::*figure)
{
    std::vector<double> values;
    for (const FrameCost& c : costs)
        values.push_back(c.*figure);
    return Median(values);
}

// `prefix` before every name: the medians of ours_us, main_us,
// driver_cpu_us, driver_us, present_us and probes_us, ours_worst_us the
// slowest single frame's ours of all the blocks, and main_untimed_us the
// median of `untimed` when there are such figures.
inline void SetBlockCounters(benchmark::State& state, const std::string& prefix, const std::vector<FrameCost>& costs,
                             const std::vector<double>& untimed = {})
{
    const struct {
        const char* name;
        double FrameCost::*figure;
    } figures[] = {{"ours_us", &FrameCost::ours},       {"main_us", &FrameCost::main},
                   {"driver_cpu_us", &FrameCost::driverCpu}, {"driver_us", &FrameCost::driver},
                   {"present_us", &FrameCost::present}, {"probes_us", &FrameCost::probes}};
    for (const auto& f : figures)
        state.counters[prefix + f.name] = MedianOf(costs, f.figure);
    double worst = 0;
    for (const FrameCost& c : costs)
        worst = std::max(worst, c.worst);
    state.counters[prefix + "ours_worst_us"] = worst;
    if (!untimed.empty())
        state.counters[prefix + "main_untimed_us"] = Median(untimed);
}

} // namespace bench_support
