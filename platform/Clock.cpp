#include "platform/Clock.h"

#include <algorithm>
#include <cmath>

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

std::uint32_t ServerClock::ToLocal(std::uint32_t serverMs, std::uint32_t receivedMs)
{
    // The estimate is kept up in either mode, so that it has the whole
    // history when a stamp shows the server's clock is not ours after all.
    const std::uint32_t lag = receivedMs - serverMs;
    if (!m_estimated) {
        m_estimated = true;
        m_base = lag;
        m_offset = 0.0;
        m_lastReceived = receivedMs;
    } else {
        const auto elapsed = static_cast<std::int32_t>(receivedMs - m_lastReceived);
        if (elapsed > 0) {
            m_offset += kDriftPerMs * elapsed;
            m_lastReceived = receivedMs;
        }
        m_offset = std::min(m_offset, static_cast<double>(static_cast<std::int32_t>(lag - m_base)));
    }

    if (m_sameClock) {
        // Nothing handed to us waited 2^30 ms (12 days); keeping `since`
        // within that keeps the comparison clear of the wrap.
        constexpr std::uint32_t kSpan = 1u << 30;
        if (receivedMs - m_since > kSpan)
            m_since = receivedMs - kSpan;
        const auto age = static_cast<std::int32_t>(lag);
        const auto sinceStart = static_cast<std::int32_t>(serverMs - m_since);
        if (age >= -kSlackMs && sinceStart >= -kSlackMs)
            return age >= 0 ? serverMs : receivedMs;
        m_sameClock = false;
    }
    // floor: the offset never exceeds this stamp's own lag, so the result
    // is never after the receipt.
    const auto offset = static_cast<std::int32_t>(std::floor(m_offset));
    return serverMs + m_base + static_cast<std::uint32_t>(offset);
}

} // namespace platform
