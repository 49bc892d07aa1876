/*
 * Checks DesCrypt, a DES-like block cipher, against fixed vectors and against properties it must
 * keep. Crypt wraps it with a fresh output buffer of whole blocks; the tests of length rounding,
 * refusals and in-place work also call DesCrypt directly, as they need buffers of their own. The
 * fixed vectors pin the exact bytes, which round trips cannot do: a wrong table used in both
 * directions still undoes itself. The key's length picks the variant, single up to 8 bytes and
 * triple above.
 */
#include "Lerko/DesCrypt.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// A negative length stands for the whole of the input. DesCrypt reads whole blocks, so the input
// must reach the rounded-up length, not just the given one.
Bytes Crypt(const Bytes& in, const Bytes& key, bool decrypt, int length = -1)
{
    const int n = length < 0 ? static_cast<int>(in.size()) : length;
    // Rounds up to whole blocks: 13 gives (13 + 7) / 8 * 8 = 16. The 0xEE filler makes a block
    // left unwritten stand out.
    Bytes out((static_cast<std::size_t>(n) + 7) / 8 * 8, 0xEE);
    EXPECT_TRUE(DesCrypt(out.data(), in.data(), n, key.data(), static_cast<int>(key.size()), decrypt));
    return out;
}

// Computed by a separate bit-array model of the cipher. Round 1 of the
// one-bit case was checked by hand: input position 1 (bit 0 of byte 0) lands
// at IP position 40 (bit 8 of R); E copies it to positions 11 and 13; with
// K1 = 011011 111010 000110 ... the S-box lookups are S1 row 1 column 13 -> 5,
// S2 row 2 column 12 -> 9 and S3 row 2 column 3 -> 9.
struct Vector {
    const char* name;
    // 8 bytes run the single cipher, 16 the triple one.
    Bytes key;
    Bytes plain;
    Bytes cipher;
};

const Vector kVectors[] = {
    {"zero key, zero block", Bytes(8, 0), Bytes(8, 0), {0xac, 0xec, 0x93, 0xd9, 0xa7, 0xc0, 0x3c, 0x98}},
    {"text block",
     {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef},
     {0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37},
     {0x74, 0x29, 0xe3, 0x0c, 0x3a, 0x72, 0xb0, 0x37}},
    {"one bit",
     {0x13, 0x34, 0x57, 0x79, 0x9b, 0xbc, 0xdf, 0xf1},
     {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
     {0x2a, 0x78, 0x1e, 0xbd, 0x5e, 0x4c, 0xe4, 0x70}},
    {"two blocks",
     {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef},
     {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f},
     {0x4e, 0xa5, 0x8f, 0x54, 0x7b, 0xf6, 0xf9, 0x0a, 0xb6, 0xb3, 0xa9, 0x36, 0x7c, 0xbf, 0x50, 0xb1}},
    {"triple",
     {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef, 0xfe, 0xdc, 0xba, 0x98, 0x76, 0x54, 0x32, 0x10},
     {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f},
     {0x79, 0x0a, 0xf5, 0xb9, 0x29, 0xcb, 0x72, 0x56, 0x31, 0xf8, 0x3b, 0xbf, 0x46, 0x04, 0x24, 0x43}},
};

TEST(DesCryptTest, MatchesVectorsBothWays)
{
    for (const Vector& v : kVectors) {
        SCOPED_TRACE(v.name);
        EXPECT_EQ(Crypt(v.plain, v.key, false), v.cipher);
        EXPECT_EQ(Crypt(v.cipher, v.key, true), v.plain);
    }
}

TEST(DesCryptTest, IsNotStandardDes)
{
    // Standard DES gives 85 E8 13 54 0F 0A B4 05 for this classic pair.
    const Bytes key = {0x13, 0x34, 0x57, 0x79, 0x9b, 0xbc, 0xdf, 0xf1};
    const Bytes plain = {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef};
    // The tables differ from the standard's; putting those in would still pass the round trips,
    // but not this.
    EXPECT_NE(Crypt(plain, key, false), (Bytes{0x85, 0xe8, 0x13, 0x54, 0x0f, 0x0a, 0xb4, 0x05}));
}

TEST(DesCryptTest, DecryptDirectionOfArbitraryBytes)
{
    const Bytes key = {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef};
    EXPECT_EQ(Crypt({0, 1, 2, 3, 4, 5, 6, 7}, key, true), (Bytes{0xc4, 0x15, 0x63, 0xbb, 0xcd, 0x45, 0x3d, 0x1d}));
}

TEST(DesCryptTest, LengthIsRoundedUpToWholeBlocks)
{
    const Bytes key(8, 0x5a);
    Bytes in(16, 0);
    // Bytes 13 to 15 become 91, 98 and 105, so zeroing them instead of reading them would change
    // the second block.
    for (std::size_t i = 0; i < in.size(); ++i)
        in[i] = static_cast<std::uint8_t>(i * 7);
    // One block more than the 16 bytes due, to catch a write past the end.
    Bytes out13(24, 0xEE);
    ASSERT_TRUE(DesCrypt(out13.data(), in.data(), 13, key.data(), 8, false));
    // 13 bytes process two blocks (including the three beyond), and nothing after.
    EXPECT_EQ(Bytes(out13.begin(), out13.begin() + 16), Crypt(in, key, false, 16));
    EXPECT_EQ(Bytes(out13.begin() + 16, out13.end()), Bytes(8, 0xEE));
}

TEST(DesCryptTest, RefusesEmptyAndNull)
{
    std::uint8_t buf[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    const std::uint8_t key[8] = {};
    // Input and output are the same buffer, so a write before the refusal would show in the bytes
    // checked at the end.
    EXPECT_FALSE(DesCrypt(buf, buf, 0, key, 8, false));
    EXPECT_FALSE(DesCrypt(buf, buf, -5, key, 8, false));
    EXPECT_FALSE(DesCrypt(nullptr, buf, 8, key, 8, false));
    EXPECT_FALSE(DesCrypt(buf, nullptr, 8, key, 8, false));
    EXPECT_FALSE(DesCrypt(buf, buf, 8, nullptr, 8, false));
    EXPECT_EQ(buf[0], 1);
    EXPECT_EQ(buf[7], 8);
}

TEST(DesCryptTest, RoundTripsSingleAndTriple)
{
    Bytes data(64);
    // The cast keeps the low byte: the last value, 63 * 31 + 3 = 1956, becomes 164. As 31 is odd,
    // the 64 bytes all differ, and mixed-up blocks would show.
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<std::uint8_t>(i * 31 + 3);
    for (const Bytes& key : {Bytes{9, 8, 7, 6, 5, 4, 3, 2}, Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}}) {
        const Bytes enciphered = Crypt(data, key, false);
        // Without this a cipher that merely copied its input would pass.
        EXPECT_NE(enciphered, data);
        EXPECT_EQ(Crypt(enciphered, key, true), data);
    }
}

// This fits an encrypt, decrypt, encrypt chain: with equal halves two of the steps cancel and one
// is left.
TEST(DesCryptTest, EqualHalvesEqualSingle)
{
    const Bytes half = {0x0f, 0x1e, 0x2d, 0x3c, 0x4b, 0x5a, 0x69, 0x78};
    Bytes both = half;
    both.insert(both.end(), half.begin(), half.end());
    const Bytes data = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    EXPECT_EQ(Crypt(data, both, false), Crypt(data, half, false));
    EXPECT_EQ(Crypt(data, both, true), Crypt(data, half, true));
}

TEST(DesCryptTest, KeyShorterThanItsLengthClassIsZeroPadded)
{
    const Bytes data(8, 0x42);
    // A 3-byte key is the 8-byte key with zeros; a 12-byte key the 16-byte one.
    EXPECT_EQ(Crypt(data, {1, 2, 3}, false), Crypt(data, {1, 2, 3, 0, 0, 0, 0, 0}, false));
    EXPECT_EQ(Crypt(data, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, false),
              Crypt(data, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0, 0, 0, 0}, false));
    // Bytes past the sixteenth play no part in the key.
    EXPECT_EQ(Crypt(data, Bytes(20, 7), false), Crypt(data, Bytes(16, 7), false));
}

TEST(DesCryptTest, TopBitOfEachKeyByteIsIgnored)
{
    const Bytes key = {0x13, 0x34, 0x57, 0x79, 0x9b, 0xbc, 0xdf, 0xf1, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};
    const Bytes data = {0xde, 0xad, 0xbe, 0xef, 0x00, 0x11, 0x22, 0x33};
    for (int length : {8, 16}) {
        const Bytes base(key.begin(), key.begin() + length);
        for (int i = 0; i < length; ++i) {
            Bytes flipped = base;
            // Key bits count from the low end of a byte, so the eighth, which the key schedule
            // drops, is 0x80: 0x13 and 0x93 are the same key byte.
            flipped[static_cast<std::size_t>(i)] ^= 0x80;
            EXPECT_EQ(Crypt(data, flipped, false), Crypt(data, base, false)) << "byte " << i;
        }
        // Any other bit matters.
        Bytes other = base;
        // Standard DES would ignore this lowest bit as parity; here it counts.
        other[0] ^= 0x01;
        EXPECT_NE(Crypt(data, other, false), Crypt(data, base, false));
    }
}

TEST(DesCryptTest, WorksInPlace)
{
    const Bytes key = {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef, 0x10, 0x32, 0x54, 0x76, 0x98, 0xba, 0xdc, 0xfe};
    Bytes data(32);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<std::uint8_t>(255 - i);
    const Bytes expected = Crypt(data, key, false);
    Bytes buffer = data;
    // Each block must be read in full before its result is written over it.
    ASSERT_TRUE(DesCrypt(buffer.data(), buffer.data(), 32, key.data(), 16, false));
    EXPECT_EQ(buffer, expected);
}

} // namespace
