/*
 * Pins the options file's byte layout from both sides: a default object must save as six exact
 * bytes, and hand-written files must load or be refused by length. Raw stream helpers do the other
 * half of each trip, so a matching mistake in Save and Load cannot cancel out.
 */
#include "Twirlet/TwirletConfig.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <vector>

namespace {

std::vector<std::uint8_t> ReadAll(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    // A path that cannot be opened yields an empty vector, which fails the comparison.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteAll(const char* path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

} // namespace

TEST(TwirletConfigTest, DefaultsAreWrittenAsTheSixBytesInOrder)
{
    const char* path = "config_defaults.dat";
    std::remove(path);
    TwirletConfigFile config;
    ASSERT_TRUE(config.Save(path));
    EXPECT_EQ(ReadAll(path), (std::vector<std::uint8_t>{0x01, 0x01, 0x02, 0x1E, 0x01, 0x01}));
}

TEST(TwirletConfigTest, ShortOrMissingFilesLeaveTheBytesAndOversizedSizesReadLarge)
{
    struct Case {
        const char* name;
        std::vector<std::uint8_t> file; // empty: no file
        bool loads;
        int sizeOption;
    } const cases[] = {
        {"missing", {}, false, 2},
        {"three bytes", {0, 0, 0}, false, 2},
        {"small", {0, 1, 0, 200, 0, 1}, true, 0},
        {"middle, longer file", {1, 0, 1, 9, 1, 0, 7, 7}, true, 1},
        {"size 7", {1, 1, 7, 30, 1, 1}, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const char* path = "config_case.dat";
        // The cases share one path and the last file stays behind, so on a rerun "missing" would
        // otherwise find it.
        std::remove(path);
        if (!c.file.empty())
            WriteAll(path, c.file);
        TwirletConfigFile config;
        EXPECT_EQ(config.Load(path), c.loads);
        // Byte 2 holds the size: 7 reads as 2, and a refused load keeps the default 2.
        EXPECT_EQ(config.SizeOption(), c.sizeOption);
        // The three-byte case has no index 3, so refused loads are compared whole with a fresh
        // object.
        if (c.loads)
            EXPECT_EQ(config.bytes[3], c.file[3]);
        else
            EXPECT_EQ(config.bytes, (TwirletConfigFile{}.bytes));
    }
}
