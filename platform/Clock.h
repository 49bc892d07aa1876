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

// Puts the millisecond stamps of another clock (the X server's event times)
// on GetTickCount's clock. A server on this machine normally stamps with this
// machine's monotonic clock, which is ours: its stamps are taken as they are
// while every one lies between `since` (a local time before the server could
// stamp anything handed to us) and its receipt. Otherwise, or once a stamp
// falls outside, the offset is estimated as the smallest (receipt - stamp)
// seen: the receipt minus the shortest delivery. That estimate is let rise by
// at most kDriftPerMs, so a server clock running slower than ours is
// followed. No stamp is ever put later than its receipt. Both clocks wrap at
// 2^32 and are compared by unsigned subtraction.
class ServerClock {
public:
    static constexpr std::int32_t kSlackMs = 1;   // a coarse or rounded clock
    static constexpr double kDriftPerMs = 0.00005; // 50 ppm
    ServerClock(bool sameMachine, std::uint32_t since) : m_sameClock(sameMachine), m_since(since) {}

    std::uint32_t ToLocal(std::uint32_t serverMs, std::uint32_t receivedMs);
    // The stamps are still taken as ours.
    bool IsSameClock() const { return m_sameClock; }

private:
    bool m_sameClock;
    std::uint32_t m_since;
    bool m_estimated = false;
    std::uint32_t m_base = 0; // the first (receipt - stamp)
    double m_offset = 0.0;    // the estimate, relative to m_base
    std::uint32_t m_lastReceived = 0;
};

} // namespace platform
