/*
 * The median the block benchmarks quote of their per-block figures: the
 * middle value (the upper one of an even count), 0 for none.
 */
#pragma once

#include <algorithm>
#include <vector>

namespace bench_support {

inline double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace bench_support
