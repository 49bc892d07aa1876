/*
 * The three clocks of the game client. CFrameTimer holds the millisecond time
 * of the current frame, CNormalTimer the game clock advanced once per frame by
 * the frame's duration, CHiResTimer the chart clock in seconds. All waits are
 * written as CTimer::HasElapsed against a timer's stored `now`, which is read
 * from the system only when the timer is updated; nothing here runs on its own
 * thread. Millisecond values wrap at 2^32 and are compared by unsigned
 * subtraction.
 */
#pragma once

#include "System/Singleton.h"

#include <cstdint>

class CTimer {
public:
    CTimer() = default;
    // Re-reads the time source (each timer its own way).
    virtual void Reset() = 0;
    virtual ~CTimer() = default;

    std::uint32_t GetNow() const { return m_now; }
    std::uint32_t GetDelta() const { return m_delta; }
    // start = TimeGetTime(); returns 1.
    int Start();

    // True when more than `milliseconds` have passed between `stamp` and the
    // timer's `now`; with restamp == 1 the stamp is then moved to `now`.
    static bool HasElapsed(const CTimer& timer, std::uint32_t& stamp, std::uint32_t milliseconds, int restamp);
    // The same test for spans that follow each other, such as the sections
    // of a song: when it answers true the stamp moves on by exactly
    // `milliseconds`, to the moment the span ended, so that the next span
    // starts then however late the frame that saw the end. Called again in
    // the same frame it answers for the next span, so a caller can catch up
    // on every span a long frame passed; a span of no length ends at once
    // and keeps answering true, so a caller that loops stops after one. A
    // stamp ahead of `now` (by half the clock's range or less) has not
    // begun, and answers false.
    static bool HasElapsedOnSchedule(const CTimer& timer, std::uint32_t& stamp, std::uint32_t milliseconds);

protected:
    std::uint32_t m_now = 0;
    std::uint32_t m_previous = 0;
    std::uint32_t m_start = 0;
    std::uint32_t m_delta = 0;
};

class CFrameTimer : public CTimer, public TSingleton<CFrameTimer> {
public:
    CFrameTimer();
    ~CFrameTimer() override;
    void Reset() override { Update(); }
    // now = TimeGetTime().
    void Update();
    // Once per frame: previous = now, now = TimeGetTime(), delta = now - previous.
    void Tick();
    using TSingleton<CFrameTimer>::GetInstance;
};

class CNormalTimer : public CTimer, public TSingleton<CNormalTimer> {
public:
    CNormalTimer();
    ~CNormalTimer() override;
    // now and previous = TimeGetTime().
    void Reset() override;
    // CTimer::Start, and the frame timer's progress is counted from here, so
    // that the clock keeps to the system's millisecond clock (the one the
    // server's start times are given on) instead of starting it twice over.
    int Start();
    // Once per frame, first in the frame: advances the clock by the frame
    // timer's progress since the previous call.
    void Update();
    using TSingleton<CNormalTimer>::GetInstance;

private:
    std::uint32_t m_lastFrameReading = 0;
};

class CHiResTimer : public CTimer, public TSingleton<CHiResTimer> {
public:
    CHiResTimer();
    ~CHiResTimer() override;
    void Reset() override;
    // Seconds since the last reset. When the counter and the tick count
    // disagree by more than 20 ms, the tick count wins and the counter is
    // re-based to agree with it.
    double GetSeconds();
    // The reading GetSeconds gave, or would have given, at `tickMs`, a time
    // on GetTickCount's clock such as an input event's: the reading now less
    // the stamp's age. A stamp later than now reads as now.
    double GetSecondsAt(std::uint32_t tickMs);
    using TSingleton<CHiResTimer>::GetInstance;

private:
    std::int64_t m_counterBase = 0;
    std::int64_t m_frequency = 0;
    double m_secondsPerCount = 0.0;
    std::uint32_t m_tickBase = 0;
};
