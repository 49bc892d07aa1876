#include "System/Timer.h"

#include "platform/Clock.h"

#include <cmath>

int CTimer::Start()
{
    m_start = platform::TimeGetTime();
    return 1;
}

bool CTimer::HasElapsed(const CTimer& timer, std::uint32_t& stamp, std::uint32_t milliseconds, int restamp)
{
    const std::uint32_t elapsed = timer.m_now - stamp;
    if (elapsed <= milliseconds)
        return false;
    if (restamp == 1)
        stamp = timer.m_now;
    return true;
}

CFrameTimer::CFrameTimer() { m_now = platform::TimeGetTime(); }

CFrameTimer::~CFrameTimer() = default;

void CFrameTimer::Update() { m_now = platform::TimeGetTime(); }

void CFrameTimer::Tick()
{
    m_previous = m_now;
    m_now = platform::TimeGetTime();
    m_delta = m_now - m_previous;
}

CNormalTimer::CNormalTimer() { CNormalTimer::Reset(); }

CNormalTimer::~CNormalTimer() = default;

void CNormalTimer::Reset()
{
    m_now = platform::TimeGetTime();
    m_previous = m_now;
}

void CNormalTimer::Update()
{
    const CFrameTimer* frame = CFrameTimer::GetInstance();
    if (!frame)
        return;
    // The last reading starts at 0, so the first update adds the frame timer's
    // whole value once; every comparison of these stamps is modulo 2^32.
    m_previous = m_lastFrameReading;
    m_lastFrameReading = frame->GetNow();
    m_delta = m_lastFrameReading - m_previous;
    m_start += m_delta;
    m_now = m_start;
}

CHiResTimer::CHiResTimer() { CHiResTimer::Reset(); }

CHiResTimer::~CHiResTimer() = default;

void CHiResTimer::Reset()
{
    std::int64_t frequency = 0;
    if (!platform::QueryPerformanceFrequency(frequency) || frequency == 0)
        return;
    std::int64_t counter = 0;
    platform::QueryPerformanceCounter(counter);
    m_frequency = frequency;
    m_secondsPerCount = 1.0 / static_cast<double>(frequency);
    m_counterBase = counter;
    m_tickBase = platform::GetTickCount();
}

double CHiResTimer::GetSeconds()
{
    // Without a counter there is no chart clock.
    if (m_frequency == 0)
        return 0.0;
    std::int64_t counter = 0;
    platform::QueryPerformanceCounter(counter);
    const double counterMs = static_cast<double>(counter - m_counterBase) * 1000.0 * m_secondsPerCount;
    const std::uint32_t tickMs = platform::GetTickCount() - m_tickBase;
    const double drift = counterMs - static_cast<double>(tickMs);
    if (std::fabs(drift) <= 20.0)
        return counterMs * 0.001;
    // The counter jumped or drifted: re-base it so it agrees with the tick
    // count from here on.
    m_counterBase += static_cast<std::int64_t>(drift * static_cast<double>(m_frequency) * 0.001);
    return static_cast<double>(tickMs) * 0.001;
}
