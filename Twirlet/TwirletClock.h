/*
 * The companion's two time sources: the timer the network library reads
 * (INormalTimer) and the clock of its engine pieces (ILocalTime). Both stand
 * on the engine's own timers, so the companion keeps the game's clock, test
 * hook included. Each is advanced by its Update, once per core step, timer
 * first; between two updates every read gives the same value.
 */
#pragma once

#include "Lerko/Lerko.h"

#include <cstdint>

class ILocalTime {
public:
    virtual ~ILocalTime() = default;
    virtual std::uint32_t Now() = 0;
    // Milliseconds the last step took.
    virtual std::uint32_t GetFrameTime() = 0;
    virtual bool HasElapsed(std::uint32_t* stamp, std::uint32_t ms, bool restamp) = 0;
    virtual void Update() = 0;
};

// Owned by the caller. The first timer made also makes the engine's frame
// and game timers when nobody has; they go with the last one deleted.
INormalTimer* CreateNormalTimer();
ILocalTime* CreateLocalTime();
