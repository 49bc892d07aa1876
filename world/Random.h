/*
 * The program's global random generator (a Mersenne twister with the
 * mt11213b parameters), shared by every caller on the main thread.
 */
#pragma once

#include <boost/random/mersenne_twister.hpp>

#include <cstdint>

boost::random::mt11213b& GlobalRandom();

// Draws (value & 0x3FF) numbers from the global generator and drops them.
void RandomSkip(std::uint32_t value);
