/*
 * The time of the current frame in milliseconds, for everything that stamps
 * or compares against the frame clock. The frame timer's `now` moves only
 * once per frame, so every reader within one frame sees the same value.
 * Before the frame timer exists (in tools and in tests that make none) the
 * two functions differ: FrameNow gives 0, so frame-driven waits stand
 * still, while FrameNowOrClock falls back on the system's millisecond clock,
 * for stamps that must advance without a frame (input events, the sound
 * manager's waits, the chat's flood checks).
 */
#pragma once

#include "System/Timer.h"
#include "platform/Clock.h"

#include <cstdint>

inline std::uint32_t FrameNow()
{
    const CFrameTimer* frame = CFrameTimer::GetInstance();
    return frame ? frame->GetNow() : 0;
}

inline std::uint32_t FrameNowOrClock()
{
    const CFrameTimer* frame = CFrameTimer::GetInstance();
    return frame ? frame->GetNow() : platform::TimeGetTime();
}

// Whether more than `ms` have passed on the frame clock since `stamp`,
// which then moves to now; never before the frame timer exists.
inline bool FrameElapsed(std::uint32_t& stamp, std::uint32_t ms)
{
    const CFrameTimer* frame = CFrameTimer::GetInstance();
    return frame && CTimer::HasElapsed(*frame, stamp, ms, 1);
}
