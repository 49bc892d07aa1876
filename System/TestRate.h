/*
 * The test hooks that cap how often the client does something a second
 * (TARNWICK_TEST_FRAME_RATE, TARNWICK_TEST_DRAW_RATE): the period in
 * milliseconds that the variable's number of times a second gives, or 0
 * when it is unset, not a number or out of 1..1000, which leaves the client
 * as a player's runs.
 */
#pragma once

#include <cstdint>
#include <cstdlib>

inline std::uint32_t TestPeriodOfRate(const char* variable)
{
    const char* rate = std::getenv(variable);
    const long perSecond = rate != nullptr ? std::strtol(rate, nullptr, 10) : 0;
    return perSecond > 0 && perSecond <= 1000 ? std::uint32_t(1000 / perSecond) : 0u;
}
