/*
 * Encrypts or decrypts 8-byte blocks, each independent of the others, with sixteen mixing rounds
 * driven by precomputed tables. DesCrypt loads a block into a little-endian word, TransformBlock
 * permutes it, runs its two halves through the rounds with the subkeys from MakeSchedule and
 * permutes it back, and DesCrypt stores the bytes. BuildTables derives the lookup tables from the
 * position lists through PermuteBits, which MakeSchedule also uses directly for the key. The
 * tables are constant, so a call writes only its own locals and the output buffer.
 */
#include "Lerko/DesCrypt.h"

#include <array>
#include <cstring>

namespace {

// Tables of FIPS 46, positions counted from 1.
constexpr std::array<std::uint8_t, 64> kIP = {
    58, 50, 42, 34, 26, 18, 10, 2, 60, 52, 44, 36, 28, 20, 12, 4, 62, 54, 46, 38, 30, 22, 14, 6,
    64, 56, 48, 40, 32, 24, 16, 8, 57, 49, 41, 33, 25, 17, 9,  1, 59, 51, 43, 35, 27, 19, 11, 3,
    61, 53, 45, 37, 29, 21, 13, 5, 63, 55, 47, 39, 31, 23, 15, 7};
// The inverse of kIP: output position 1 of kIP comes from input position 58, and entry 58 here is
// 1. Decryption relies on this, because its first permutation must undo the last one of
// encryption.
constexpr std::array<std::uint8_t, 64> kFP = {
    40, 8, 48, 16, 56, 24, 64, 32, 39, 7, 47, 15, 55, 23, 63, 31, 38, 6, 46, 14, 54, 22, 62, 30,
    37, 5, 45, 13, 53, 21, 61, 29, 36, 4, 44, 12, 52, 20, 60, 28, 35, 3, 43, 11, 51, 19, 59, 27,
    34, 2, 42, 10, 50, 18, 58, 26, 33, 1, 41, 9,  49, 17, 57, 25};
// Neighbouring groups of six share their edge positions, which is how 32 bits become 48: positions
// 4 and 5 end the first group and begin the second.
constexpr std::array<std::uint8_t, 48> kE = {
    32, 1,  2,  3,  4,  5,  4,  5,  6,  7,  8,  9,  8,  9,  10, 11, 12, 13, 12, 13, 14, 15, 16, 17,
    16, 17, 18, 19, 20, 21, 20, 21, 22, 23, 24, 25, 24, 25, 26, 27, 28, 29, 28, 29, 30, 31, 32, 1};
constexpr std::array<std::uint8_t, 32> kP = {16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,
                                             2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25};
// Positions 8, 16 and so on up to 64 are absent, so the top bit of each key byte has no effect.
// The first 28 entries fill c in MakeSchedule, the last 28 fill d.
constexpr std::array<std::uint8_t, 56> kPC1 = {57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18,
                                               10, 2,  59, 51, 43, 35, 27, 19, 11, 3,  60, 52, 44, 36,
                                               63, 55, 47, 39, 31, 23, 15, 7,  62, 54, 46, 38, 30, 22,
                                               14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4};
// The first 24 entries draw only on c (positions 1 to 28) and the last 24 only on d (29 to 56).
constexpr std::array<std::uint8_t, 48> kPC2 = {14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10,
                                               23, 19, 12, 4,  26, 8,  16, 7,  27, 20, 13, 2,
                                               41, 52, 31, 37, 47, 55, 30, 40, 51, 45, 33, 48,
                                               44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};
// The steps add up to 28, the width of a half, so after the last round both halves are back where
// they began.
constexpr std::array<std::uint8_t, 16> kShifts = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};
constexpr std::uint8_t kS[8][64] = {
    {14, 4,  13, 1, 2,  15, 11, 8,  3,  10, 6,  12, 5,  9,  0, 7,  0, 15, 7,  4,  14, 2,
     13, 1,  10, 6, 12, 11, 9,  5,  3,  8,  4,  1,  14, 8,  13, 6, 2,  11, 15, 12, 9,  7,
     3,  10, 5,  0, 15, 12, 8,  2,  4,  9,  1,  7,  5,  11, 3,  14, 10, 0,  6,  13},
    {15, 1,  8,  14, 6,  11, 3, 4,  9,  7,  2,  13, 12, 0, 5,  10, 3,  13, 4,  7, 15, 2,
     8,  14, 12, 0,  1,  10, 6, 9,  11, 5,  0,  14, 7,  11, 10, 4, 13, 1,  5,  8, 12, 6,
     9,  3,  2,  15, 13, 8,  10, 1, 3,  15, 4,  2,  11, 6,  7,  12, 0, 5,  14, 9},
    {10, 0,  9,  14, 6,  3,  15, 5,  1,  13, 12, 7,  11, 4, 2,  8,  13, 7,  0,  9, 3, 4,
     6,  10, 2,  8,  5,  14, 12, 11, 15, 1,  13, 6,  4,  9, 8,  15, 3,  0,  11, 1, 2, 12,
     5,  10, 14, 7,  1,  10, 13, 0,  6,  9,  8,  7,  4,  15, 14, 3, 11, 5,  2,  12},
    {7,  13, 14, 3,  0,  6,  9,  10, 1,  2, 8,  5,  11, 12, 4,  15, 13, 8,  11, 5,  6, 15,
     0,  3,  4,  7,  2,  12, 1,  10, 14, 9, 10, 6,  9,  0,  12, 11, 7,  13, 15, 1,  3, 14,
     5,  2,  8,  4,  3,  15, 0,  6,  10, 1, 13, 8,  9,  4,  5,  11, 12, 7,  2,  14},
    {2,  12, 4,  1,  7,  10, 11, 6,  8,  5,  3,  15, 13, 0,  14, 9,  14, 11, 2, 12, 4,  7,
     13, 1,  5,  0,  15, 10, 3,  9,  8,  6,  4,  2,  1,  11, 10, 13, 7,  8,  15, 9, 12, 5,
     6,  3,  0,  14, 11, 8,  12, 7,  1,  14, 2,  13, 6,  15, 0,  9,  10, 4,  5,  3},
    {12, 1,  10, 15, 9, 2,  6,  8,  0,  13, 3,  4, 14, 7,  5,  11, 10, 15, 4,  2,  7,  12,
     9,  5,  6,  1,  13, 14, 0, 11, 3,  8,  9,  14, 15, 5, 2,  8,  12, 3,  7,  0,  4,  10,
     1,  13, 11, 6,  4,  3,  2, 12, 9,  5,  15, 10, 11, 14, 1, 7,  6,  0,  8,  13},
    {4,  11, 2,  14, 15, 0,  8,  13, 3, 12, 9,  7,  5,  10, 6, 1,  13, 0,  11, 7,  4,  9,
     1,  10, 14, 3,  5,  12, 2,  15, 8, 6,  1,  4,  11, 13, 12, 3, 7,  14, 10, 15, 6,  8,
     0,  5,  9,  2,  6,  11, 13, 8,  1, 4,  10, 7,  9,  5,  0,  15, 14, 2,  3,  12},
    {13, 2,  8,  4,  6,  15, 11, 1,  10, 9,  3,  14, 5,  0,  12, 7, 1,  15, 13, 8,  10, 3,
     7,  4,  12, 5,  6,  11, 0,  14, 9,  2,  7,  11, 4,  1,  9,  12, 14, 2, 0,  6,  10, 13,
     15, 3,  5,  8,  2,  1,  14, 7,  4,  10, 8,  13, 15, 12, 9,  0,  3, 5,  6,  11}};

// Bit position p (from 1) of a group of bytes is bit (p - 1) % 8 of byte
// (p - 1) / 8, so a little-endian word holds position p in bit p - 1. Every
// permutation is then a sum of per-byte table lookups.
struct Tables {
    std::uint64_t ip[8][256];
    std::uint64_t fp[8][256];
    std::uint64_t e[4][256];      // 32 bits of R to 48 expanded bits
    std::uint32_t sp[8][64];      // S-box n on its 6 bits (b1 in bit 0), then P
};

// Output bit i is input bit table[i] - 1: the table says where an output bit comes from, not where
// an input bit goes. Entries must be 1 to 64, since a wider shift is undefined.
constexpr std::uint64_t PermuteBits(std::uint64_t in, const std::uint8_t* table, int count)
{
    std::uint64_t out = 0;
    for (int i = 0; i < count; ++i)
        out |= ((in >> (table[i] - 1)) & 1u) << i;
    return out;
}

// Every output bit depends on a single input bit, so permuting each byte alone and joining the
// results with OR equals permuting the whole word.
constexpr Tables BuildTables()
{
    Tables t{};
    for (int j = 0; j < 8; ++j) {
        for (int v = 0; v < 256; ++v) {
            const std::uint64_t in = static_cast<std::uint64_t>(v) << (8 * j);
            t.ip[j][v] = PermuteBits(in, kIP.data(), 64);
            t.fp[j][v] = PermuteBits(in, kFP.data(), 64);
            // The expansion reads one 32-bit half, hence four byte tables instead of eight.
            if (j < 4)
                t.e[j][v] = PermuteBits(in, kE.data(), 48);
        }
    }
    for (int n = 0; n < 8; ++n) {
        for (int c = 0; c < 64; ++c) {
            const int b1 = c & 1, b2 = (c >> 1) & 1, b3 = (c >> 2) & 1;
            const int b4 = (c >> 3) & 1, b5 = (c >> 4) & 1, b6 = (c >> 5) & 1;
            // The outer bits b1 and b6 choose the row, the inner four the column. For n = 0 and c
            // = 1 that is row 2, column 0: kS[0][32], which is 4.
            const int row = 2 * b1 + b6;
            const int column = 8 * b2 + 4 * b3 + 2 * b4 + b5;
            // The value's least significant bit goes to the group's first position.
            const std::uint64_t s = static_cast<std::uint64_t>(kS[n][16 * row + column]) << (4 * n);
            // Continuing that example, 4 has only bit 2 set, which is position 3; kP lists 3 at
            // index 22, so sp[0][1] is 1 << 22.
            t.sp[n][c] = static_cast<std::uint32_t>(PermuteBits(s, kP.data(), 32));
        }
    }
    return t;
}

// Evaluated at compile time, so no start-up order matters and threads only read it.
constexpr Tables kTables = BuildTables();

using Schedule = std::array<std::uint64_t, 16>;

// Returns the sixteen 48-bit subkeys in encryption order; decryption walks the same array
// backwards. Reads exactly eight key bytes.
Schedule MakeSchedule(const std::uint8_t key[8])
{
    std::uint64_t k = 0;
    for (int j = 0; j < 8; ++j)
        k |= static_cast<std::uint64_t>(key[j]) << (8 * j);
    const std::uint64_t cd = PermuteBits(k, kPC1.data(), 56);
    std::uint32_t c = static_cast<std::uint32_t>(cd & 0x0FFFFFFFu);
    std::uint32_t d = static_cast<std::uint32_t>(cd >> 28);
    Schedule schedule{};
    for (int round = 0; round < 16; ++round) {
        // Rotating left moves position 2 to 1: a right shift of the word.
        for (int s = 0; s < kShifts[round]; ++s) {
            // Bit 0 re-enters at bit 27, the top of a 28-bit half: a c of 1 becomes 0x8000000.
            c = ((c >> 1) | ((c & 1u) << 27)) & 0x0FFFFFFFu;
            d = ((d >> 1) | ((d & 1u) << 27)) & 0x0FFFFFFFu;
        }
        // Puts c back at positions 1 to 28 and d at 29 to 56, the numbering kPC2 uses.
        const std::uint64_t joined = static_cast<std::uint64_t>(c) | (static_cast<std::uint64_t>(d) << 28);
        schedule[round] = PermuteBits(joined, kPC2.data(), 48);
    }
    return schedule;
}

// Expands r to 48 bits, mixes in the subkey and looks up six bits at a time. The sp tables already
// contain the kP step, and the boxes' results occupy separate bits, so OR joins them.
inline std::uint32_t RoundFunction(std::uint32_t r, std::uint64_t subkey)
{
    const Tables& t = kTables;
    const std::uint64_t x = (t.e[0][r & 0xFF] | t.e[1][(r >> 8) & 0xFF] | t.e[2][(r >> 16) & 0xFF] |
                             t.e[3][r >> 24]) ^ subkey;
    return t.sp[0][x & 63] | t.sp[1][(x >> 6) & 63] | t.sp[2][(x >> 12) & 63] | t.sp[3][(x >> 18) & 63] |
           t.sp[4][(x >> 24) & 63] | t.sp[5][(x >> 30) & 63] | t.sp[6][(x >> 36) & 63] |
           t.sp[7][(x >> 42) & 63];
}

inline std::uint64_t Permute64(const std::uint64_t (&table)[8][256], std::uint64_t v)
{
    std::uint64_t out = 0;
    for (int j = 0; j < 8; ++j)
        out |= table[j][(v >> (8 * j)) & 0xFF];
    return out;
}

// One block, as a word holding the 64 bits in position order.
inline std::uint64_t TransformBlock(std::uint64_t block, const Schedule& schedule, bool decrypt)
{
    const std::uint64_t permuted = Permute64(kTables.ip, block);
    std::uint32_t l = static_cast<std::uint32_t>(permuted);
    std::uint32_t r = static_cast<std::uint32_t>(permuted >> 32);
    if (!decrypt) {
        for (int round = 0; round < 16; ++round) {
            const std::uint32_t next = l ^ RoundFunction(r, schedule[round]);
            l = r;
            r = next;
        }
    } else {
        // Undoes the rounds from last to first. After an encryption round l holds the old r, so
        // RoundFunction gets the same input again and the XOR cancels; the function itself need
        // not be invertible.
        for (int round = 15; round >= 0; --round) {
            const std::uint32_t next = r ^ RoundFunction(l, schedule[round]);
            r = l;
            l = next;
        }
    }
    // The halves are not exchanged before the final permutation.
    return Permute64(kTables.fp, static_cast<std::uint64_t>(l) | (static_cast<std::uint64_t>(r) << 32));
}

} // namespace

bool DesCrypt(std::uint8_t* out, const std::uint8_t* in, int length, const std::uint8_t* key, int keyLength,
              bool decrypt)
{
    if (out == nullptr || in == nullptr || key == nullptr || length <= 0)
        return false;

    std::uint8_t padded[16] = {};
    // Clamped at both ends: a negative length copies nothing, and a longer key is cut to the size
    // of padded.
    std::memcpy(padded, key, static_cast<std::size_t>(keyLength < 0 ? 0 : (keyLength > 16 ? 16 : keyLength)));
    const bool triple = keyLength >= 9;
    const Schedule first = MakeSchedule(padded);
    const Schedule second = triple ? MakeSchedule(padded + 8) : Schedule{};

    // Rounds up without computing length + 7, which could overflow near the largest int. A length
    // of 9 gives 2 blocks, so 16 bytes are read and written.
    const int blocks = length / 8 + (length % 8 != 0 ? 1 : 0);
    for (int b = 0; b < blocks; ++b) {
        std::uint8_t bytes[8];
        // The block is copied out before its result is stored, which lets out and in be the same
        // buffer.
        std::memcpy(bytes, in + 8 * b, 8);
        std::uint64_t v = 0;
        for (int j = 0; j < 8; ++j)
            v |= static_cast<std::uint64_t>(bytes[j]) << (8 * j);
        v = TransformBlock(v, first, decrypt);
        if (triple) {
            // The middle pass runs the other way. The schedules come in the order first, second,
            // first, the same read backwards, so decryption only has to flip each direction.
            v = TransformBlock(v, second, !decrypt);
            v = TransformBlock(v, first, decrypt);
        }
        for (int j = 0; j < 8; ++j)
            bytes[j] = static_cast<std::uint8_t>(v >> (8 * j));
        std::memcpy(out + 8 * b, bytes, 8);
    }
    return true;
}
