/*
 * Gives the companion its two clocks over one shared pair of engine timers. Each source raises a
 * user count when it is made and lowers it when it is deleted, so timers made here last until the
 * last source goes. Updating the normal timer ticks the frame timer, and updating the local clock
 * then copies that reading, so the normal timer has to be updated first in each step.
 */
#include "Twirlet/TwirletClock.h"

#include "System/Timer.h"

#include <memory>

namespace {

// The engine's timers are singletons; the companion makes them when it runs
// without the game's engine root, and the time sources share them.
struct EngineTimers {
    std::unique_ptr<CFrameTimer> frame;
    std::unique_ptr<CNormalTimer> normal;
    int users = 0;
};

EngineTimers& Timers()
{
    static EngineTimers timers;
    return timers;
}

void AcquireTimers()
{
    EngineTimers& t = Timers();
    // The lookup comes before the making, so a timer that already exists is shared and its pointer
    // here stays null; ReleaseTimers then leaves it alone.
    if (t.users++ == 0) {
        if (CFrameTimer::GetInstance() == nullptr) {
            t.frame = std::make_unique<CFrameTimer>();
            t.frame->Update();
        }
        if (CNormalTimer::GetInstance() == nullptr) {
            t.normal = std::make_unique<CNormalTimer>();
            t.normal->Start();
        }
    }
}

void ReleaseTimers()
{
    EngineTimers& t = Timers();
    if (--t.users == 0) {
        t.normal.reset();
        t.frame.reset();
    }
}

bool Elapsed(std::uint32_t now, std::uint32_t* stamp, std::uint32_t ms, bool restamp)
{
    // Unsigned subtraction keeps this right when the counter wraps: stamp 0xFFFFFFF0 and now 0x10
    // give 32 ms. A difference of exactly ms does not count yet.
    if (stamp == nullptr || now - *stamp <= ms)
        return false;
    if (restamp)
        *stamp = now;
    return true;
}

class CTwirletNormalTimer final : public INormalTimer {
public:
    CTwirletNormalTimer() { AcquireTimers(); }
    ~CTwirletNormalTimer() override { ReleaseTimers(); }
    // The frame timer reads the system clock, the game timer follows it.
    void Update() override
    {
        if (CFrameTimer* frame = CFrameTimer::GetInstance())
            frame->Tick();
        if (CNormalTimer* normal = CNormalTimer::GetInstance())
            normal->Update();
    }
    std::uint32_t Now() override
    {
        const CNormalTimer* normal = CNormalTimer::GetInstance();
        return normal != nullptr ? normal->GetNow() : 0;
    }
    bool HasElapsed(std::uint32_t* stamp, std::uint32_t ms, bool restamp) override
    {
        return Elapsed(Now(), stamp, ms, restamp);
    }
};

class CTwirletLocalTime final : public ILocalTime {
public:
    CTwirletLocalTime()
    {
        AcquireTimers();
        Update();
        // Update has just counted the whole reading, from 0, as one step; the first frame time is
        // put back to 0.
        m_frameTime = 0;
    }
    ~CTwirletLocalTime() override { ReleaseTimers(); }
    std::uint32_t Now() override { return m_now; }
    std::uint32_t GetFrameTime() override { return m_frameTime; }
    bool HasElapsed(std::uint32_t* stamp, std::uint32_t ms, bool restamp) override
    {
        return Elapsed(m_now, stamp, ms, restamp);
    }
    // Reads the frame timer the network timer's update advanced.
    void Update() override
    {
        const CFrameTimer* frame = CFrameTimer::GetInstance();
        const std::uint32_t now = frame != nullptr ? frame->GetNow() : m_now;
        m_frameTime = now - m_now;
        m_now = now;
    }

private:
    std::uint32_t m_now = 0;
    std::uint32_t m_frameTime = 0;
};

} // namespace

INormalTimer* CreateNormalTimer() { return new CTwirletNormalTimer(); }
ILocalTime* CreateLocalTime() { return new CTwirletLocalTime(); }
