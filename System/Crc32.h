/*
 * CRC-32 (the zlib / IEEE 802.3 one) and the multiplicative byte scrambler of
 * the archive index and the note charts. Descramble and Scramble are exact
 * inverses for the same seed and multiplier; a seed of 0 leaves the bytes as
 * they are. The multiplier is an installation constant ("ArchiveMultiplier"
 * in install.cfg); callers that have their own value pass it explicitly.
 */
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr std::uint32_t kDefaultArchiveMultiplier = 0x41C64E6Du;

std::uint32_t Crc32(const void* data, std::size_t length);

void Descramble(std::uint32_t seed, std::uint32_t multiplier, std::uint8_t* begin, std::uint8_t* end);
// The inverse, for the tools that write archives and charts.
void Scramble(std::uint32_t seed, std::uint32_t multiplier, std::uint8_t* begin, std::uint8_t* end);

// With the installation's multiplier; raises when install.cfg holds a value
// that does not parse.
void Descramble(std::uint32_t seed, std::uint8_t* begin, std::uint8_t* end);
std::uint32_t GetScrambleMultiplier();
