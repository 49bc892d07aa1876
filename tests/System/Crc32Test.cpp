// CRC-32 and the byte scrambler, against values worked out by hand.
#include "System/Crc32.h"
#include "System/QelException.h"
#include "platform/InstallConfig.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// The copy runs over the string's full length, so a NUL byte inside it is kept.
std::vector<std::uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

} // namespace

TEST(Crc32, MatchesTheStandardCheckValues)
{
    // The last case builds its string from a count, because a plain "\0" literal would become an
    // empty std::string and merely repeat the first case.
    const struct {
        std::string data;
        std::uint32_t crc;
    } cases[] = {
        {"", 0},
        {"123456789", 0xCBF43926u},
        {"a", 0xE8B7BE43u},
        {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
        {std::string(1, '\0'), 0xD202EF8Du},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Crc32(c.data.data(), c.data.size()), c.crc) << c.data;
}

TEST(Descramble, SubtractsBits16To23OfTheRunningProduct)
{
    // x = 0x10000, M = 3: the products are 0x30000, 0x90000, 0x1B0000,
    // 0x510000, 0xF30000, 0x2D90000, giving 03 09 1B 51 F3 D9.
    std::vector<std::uint8_t> bytes(6, 0);
    // Subtraction wraps modulo 256: 0 - 0x03 gives 0xFD, and 0 - 0xD9 gives 0x27. Scramble then
    // starts from the same seed and adds the same bytes back.
    Descramble(0x10000, 3, bytes.data(), bytes.data() + bytes.size());
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{0xFD, 0xF7, 0xE5, 0xAF, 0x0D, 0x27}));
    Scramble(0x10000, 3, bytes.data(), bytes.data() + bytes.size());
    EXPECT_EQ(bytes, std::vector<std::uint8_t>(6, 0));
}

TEST(Descramble, SeedZeroAndEmptyRangesChangeNothing)
{
    std::vector<std::uint8_t> bytes = Bytes("unchanged");
    // A zero seed stays zero however often it is multiplied, so each byte changes by 0.
    Descramble(0, 0x41C64E6D, bytes.data(), bytes.data() + bytes.size());
    Scramble(0, 0x41C64E6D, bytes.data(), bytes.data() + bytes.size());
    EXPECT_EQ(bytes, Bytes("unchanged"));
    Descramble(12345, 0x41C64E6D, bytes.data(), bytes.data());
    EXPECT_EQ(bytes, Bytes("unchanged"));
}

TEST(Descramble, UndoesScrambleForAnySeedAndMultiplier)
{
    // The fixed generator seed repeats the same rounds on every run, so a reported round number
    // can be reproduced.
    std::mt19937 random(7);
    for (int round = 0; round < 50; ++round) {
        std::vector<std::uint8_t> plain(random() % 300);
        for (auto& b : plain)
            b = static_cast<std::uint8_t>(random());
        const std::uint32_t seed = random() | 1u;
        const std::uint32_t multiplier = random();
        std::vector<std::uint8_t> bytes = plain;
        Scramble(seed, multiplier, bytes.data(), bytes.data() + bytes.size());
        // An odd seed times an odd multiplier stays odd and never reaches zero. An even multiplier
        // can bring the product to zero, and a very short buffer may meet only zero bytes, so
        // neither must show a change.
        if (plain.size() > 16 && (multiplier & 1)) {
            EXPECT_NE(bytes, plain);
        }
        Descramble(seed, multiplier, bytes.data(), bytes.data() + bytes.size());
        EXPECT_EQ(bytes, plain) << round;
    }
}

TEST(Descramble, TakesTheInstallationMultiplier)
{
    std::string error;
    auto config = platform::InstallConfig::Parse("ArchiveMultiplier = 3\n", "install.cfg", error);
    ASSERT_TRUE(config);
    platform::SetInstallConfig(std::move(*config));
    std::vector<std::uint8_t> bytes(2, 0);
    Descramble(0x10000, bytes.data(), bytes.data() + bytes.size());
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{0xFD, 0xF7}));

    // The configuration is shared by the whole process, so it is put back to the empty one, which
    // yields the default multiplier.
    platform::SetInstallConfig({});
    EXPECT_EQ(GetScrambleMultiplier(), kDefaultArchiveMultiplier);
    // Parse accepts the malformed number; the exception comes only when the multiplier is read.
    config = platform::InstallConfig::Parse("ArchiveMultiplier = 3x\n", "install.cfg", error);
    ASSERT_TRUE(config);
    platform::SetInstallConfig(std::move(*config));
    EXPECT_THROW(GetScrambleMultiplier(), CQelException);
    platform::SetInstallConfig({});
}
