#include "System/Timer.h"

#include "platform/Clock.h"

#include <atomic>
#include <cmath>
#include <csignal>
#include <cstdlib>

namespace {

// Test hook, inert unless TARNWICK_TEST_CLOCK is set when the frame timer is
// made: then every SIGUSR1 sent with a value (sigqueue) moves the frame
// timer's time forward by that many milliseconds, so that an end-to-end test
// can pass the client's long waits without sitting them out. Everything timed
// by the frame (time-outs, fades, the network handler's clock) sees the jump;
// the players' clients never set the variable and keep the offset at 0.
std::atomic<std::uint32_t> g_testClockOffset{0};
static_assert(std::atomic<std::uint32_t>::is_always_lock_free, "the signal handler adds to it");

void OnTestClockSignal(int, siginfo_t* info, void*)
{
    if (info != nullptr && info->si_code == SI_QUEUE)
        g_testClockOffset.fetch_add(static_cast<std::uint32_t>(info->si_value.sival_int));
}

void InstallTestClockHook()
{
    static const bool installed = [] {
        if (std::getenv("TARNWICK_TEST_CLOCK") == nullptr)
            return false;
        struct sigaction action {};
        action.sa_sigaction = OnTestClockSignal;
        action.sa_flags = SA_SIGINFO | SA_RESTART;
        sigemptyset(&action.sa_mask);
        return sigaction(SIGUSR1, &action, nullptr) == 0;
    }();
    (void)installed;
}

std::uint32_t FrameClock()
{
    return platform::TimeGetTime() + g_testClockOffset.load(std::memory_order_relaxed);
}

} // namespace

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

bool CTimer::HasElapsedOnSchedule(const CTimer& timer, std::uint32_t& stamp, std::uint32_t milliseconds)
{
    const std::uint32_t elapsed = timer.m_now - stamp;
    if (elapsed <= milliseconds || elapsed >= 0x80000000u)
        return false;
    stamp += milliseconds;
    return true;
}

CFrameTimer::CFrameTimer()
{
    InstallTestClockHook();
    m_now = FrameClock();
}

CFrameTimer::~CFrameTimer() = default;

void CFrameTimer::Update() { m_now = FrameClock(); }

void CFrameTimer::Tick()
{
    m_previous = m_now;
    m_now = FrameClock();
    m_delta = m_now - m_previous;
}

CNormalTimer::CNormalTimer() { CNormalTimer::Reset(); }

CNormalTimer::~CNormalTimer() = default;

void CNormalTimer::Reset()
{
    m_now = platform::TimeGetTime();
    m_previous = m_now;
}

int CNormalTimer::Start()
{
    CTimer::Start();
    m_lastFrameReading = m_start;
    return 1;
}

void CNormalTimer::Update()
{
    const CFrameTimer* frame = CFrameTimer::GetInstance();
    if (!frame)
        return;
    // The first update adds the time since Start (or, never started, the
    // frame timer's whole value), so the total is the frame timer's reading;
    // every comparison of these stamps is modulo 2^32.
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

double CHiResTimer::GetSecondsAt(std::uint32_t tickMs)
{
    const double now = GetSeconds();
    if (m_frequency == 0)
        return 0.0;
    const auto age = static_cast<std::int32_t>(platform::GetTickCount() - tickMs);
    return age > 0 ? now - static_cast<double>(age) * 0.001 : now;
}
