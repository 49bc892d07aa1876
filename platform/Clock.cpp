#include "platform/Clock.h"

#include <time.h>

namespace platform {
namespace {

ClockSource g_source;
bool g_overridden = false;

std::int64_t MonotonicNanoseconds()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

std::uint32_t MonotonicMilliseconds()
{
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(MonotonicNanoseconds() / 1000000));
}

} // namespace

std::uint32_t TimeGetTime()
{
    if (g_overridden && g_source.milliseconds)
        return g_source.milliseconds();
    return MonotonicMilliseconds();
}

std::uint32_t GetTickCount()
{
    if (g_overridden && g_source.ticks)
        return g_source.ticks();
    return MonotonicMilliseconds();
}

bool QueryPerformanceCounter(std::int64_t& counts)
{
    if (g_overridden && g_source.counter) {
        counts = g_source.counter();
        return g_source.frequency != 0;
    }
    counts = MonotonicNanoseconds();
    return true;
}

bool QueryPerformanceFrequency(std::int64_t& countsPerSecond)
{
    if (g_overridden && g_source.counter) {
        countsPerSecond = g_source.frequency;
        return g_source.frequency != 0;
    }
    countsPerSecond = 1000000000LL;
    return true;
}

void Sleep(std::uint32_t milliseconds)
{
    timespec ts{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
    while (nanosleep(&ts, &ts) != 0) {
    }
}

void SetClockSourceForTesting(const ClockSource& source)
{
    g_source = source;
    g_overridden = source.milliseconds || source.ticks || source.counter;
}

} // namespace platform
