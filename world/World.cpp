/*
 * Shares one default-seeded generator across the process; RandomSkip discards value modulo 1024
 * draws, so 1025 skips one.
 */
#include "world/EffectSys.h"
#include "world/Random.h"

CBoneAttachTable::~CBoneAttachTable() = default;

boost::random::mt11213b& GlobalRandom()
{
    static boost::random::mt11213b generator;
    return generator;
}

void RandomSkip(std::uint32_t value)
{
    auto& generator = GlobalRandom();
    for (std::uint32_t i = 0, n = value & 0x3FF; i < n; ++i)
        generator();
}
