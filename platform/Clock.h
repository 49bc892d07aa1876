/*
 * The program's clocks, all on CLOCK_MONOTONIC: TimeGetTime and GetTickCount
 * give u32 milliseconds that wrap like their Windows namesakes (compare them
 * by unsigned subtraction), the performance counter gives nanoseconds.
 * Tests may replace the sources to drive time by hand.
 */
#pragma once

#include <cstdint>

namespace platform {

std::uint32_t TimeGetTime();
std::uint32_t GetTickCount();
// Counts since an arbitrary start, and counts per second; false when there is
// no counter.
bool QueryPerformanceCounter(std::int64_t& counts);
bool QueryPerformanceFrequency(std::int64_t& countsPerSecond);
void Sleep(std::uint32_t milliseconds);

struct ClockSource {
    std::uint32_t (*milliseconds)() = nullptr;  // TimeGetTime
    std::uint32_t (*ticks)() = nullptr;         // GetTickCount
    std::int64_t (*counter)() = nullptr;        // performance counter
    std::int64_t frequency = 0;                 // 0: no counter
};

// Replaces the clocks (null members keep the real ones); call with a
// default-constructed source to restore them.
void SetClockSourceForTesting(const ClockSource& source);

} // namespace platform
