/*
 * Computes a table-driven checksum and runs a keyed byte stream that is added to bytes to scramble
 * them and subtracted to restore them.
 */
#include "System/Crc32.h"

#include "System/QelException.h"
#include "platform/InstallConfig.h"

#include <array>

std::uint32_t Crc32(const void* data, std::size_t length)
{
    std::array<std::uint32_t, 256> table;
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? (0xEDB88320u ^ (c >> 1)) : (c >> 1);
        table[i] = c;
    }
    const auto* p = static_cast<const std::uint8_t*>(data);
    // Starting from all ones and inverting at the end makes leading zero bytes count; empty input
    // gives 0.
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < length; ++i)
        crc = table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

namespace {

template <int Sign>
void Run(std::uint32_t x, std::uint32_t multiplier, std::uint8_t* begin, std::uint8_t* end)
{
    // From 0 each product, and so each key byte, would stay 0.
    if (x == 0)
        return;
    for (std::uint8_t* b = begin; b < end; ++b) {
        // The key depends on the seed and position alone, which makes subtraction undo addition.
        // Seed 1 with multiplier 0x41C64E6D gives 0xC6 as its first key byte.
        const std::uint32_t p = x * multiplier;
        const auto k = static_cast<std::uint8_t>(p >> 16);
        *b = static_cast<std::uint8_t>(Sign > 0 ? *b + k : *b - k);
        x = p;
    }
}

} // namespace

void Descramble(std::uint32_t seed, std::uint32_t multiplier, std::uint8_t* begin, std::uint8_t* end)
{
    Run<-1>(seed, multiplier, begin, end);
}

void Scramble(std::uint32_t seed, std::uint32_t multiplier, std::uint8_t* begin, std::uint8_t* end)
{
    Run<+1>(seed, multiplier, begin, end);
}

std::uint32_t GetScrambleMultiplier()
{
    std::string error;
    const auto value = platform::GetInstallConfig().GetU32("ArchiveMultiplier", error);
    if (!error.empty())
        THROW_ERROR("%s", error.c_str());
    // The default applies when no value came back and no error was reported.
    return value.value_or(kDefaultArchiveMultiplier);
}

void Descramble(std::uint32_t seed, std::uint8_t* begin, std::uint8_t* end)
{
    Descramble(seed, GetScrambleMultiplier(), begin, end);
}
