/*
 * Feeds small configuration texts to InstallConfig and checks what it accepts, how it converts
 * values and how it words its errors. Most cases go through ParseOk, which parses text in memory
 * under the name install.cfg, and then query the result with the typed getters. The error string
 * is part of the contract: success and an absent key both leave it empty, so some cases start with
 * stale text to show that it gets cleared. The fixture cases call Load with relative file names
 * instead. The last case swaps the process-wide configuration and leaves an empty one behind.
 */
#include "platform/InstallConfig.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

using platform::InstallConfig;

namespace {

// Uses EXPECT rather than ASSERT because GoogleTest's fatal assertions can't be used in a function
// that returns a value. If parsing fails, the failure is recorded and the caller goes on with an
// empty configuration.
InstallConfig ParseOk(std::string_view text)
{
    std::string error;
    auto config = InstallConfig::Parse(text, "install.cfg", error);
    EXPECT_TRUE(config.has_value()) << error;
    EXPECT_EQ(error, "");
    return config ? *config : InstallConfig{};
}

} // namespace

TEST(InstallConfig, ReadsKeysValuesCommentsAndLineEndings)
{
    // The text mixes CRLF and LF endings and ends without a newline, so no line may depend on its
    // neighbour's ending. A line splits at its first equals sign: "formula = a=b # kept" gives the
    // key "formula" and the value "a=b # kept". A hash starts a comment only as the first
    // non-blank character.
    const InstallConfig config = ParseOk("# installation constants\r\n"
                                         "\r\n"
                                         "  web_host =  www.example.com  \r\n"
                                         "\tseed\t=\t0x1234\n"
                                         "   # indented comment = not a key\n"
                                         "formula = a=b # kept\n"
                                         "empty =\n"
                                         "seed = 99\n"
                                         "last = no newline");
    const struct {
        const char* key;
        // The optional separates a key that is present with an empty value ("empty") from one that
        // was not found ("missing").
        std::optional<std::string> value;
    } cases[] = {
        {"web_host", "www.example.com"},
        {"seed", "99"}, // the later of two equal keys wins
        {"formula", "a=b # kept"},
        {"empty", ""},
        {"last", "no newline"},
        {"# indented comment", std::nullopt},
        {"missing", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(config.Get(c.key), c.value) << c.key;
}

TEST(InstallConfig, MalformedLineNamesFileAndLine)
{
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"a = 1\n# note\nno equals sign\n", "install.cfg line 3: expected 'key = value'"},
        {"a = 1\r\n = value\r\n", "install.cfg line 2: expected 'key = value'"},
        {"=\n", "install.cfg line 1: expected 'key = value'"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(InstallConfig::Parse(c.text, "install.cfg", error).has_value()) << c.text;
        EXPECT_EQ(error, c.error);
    }
}

TEST(InstallConfig, NumbersAreDecimalOrHexadecimal)
{
    // The range ends are tested on both sides: 4294967295 is the largest 32-bit value and
    // 4294967296 is one too many; in hexadecimal, 0x100000000 is that same first value out of
    // range. Both cases of the prefix and of the digits are accepted.
    const InstallConfig config = ParseOk("dec = 4294967295\n"
                                         "hex = 0xDEADbeef\n"
                                         "hexUpper = 0X10\n"
                                         "zero = 0\n"
                                         "tooBig = 4294967296\n"
                                         "hexTooBig = 0x100000000\n"
                                         "negative = -1\n"
                                         "junk = 12ab\n"
                                         "prefixOnly = 0x\n"
                                         "inner = 1 2\n"
                                         "blank =\n");
    const struct {
        const char* key;
        std::optional<std::uint32_t> value;
    } good[] = {{"dec", 4294967295u}, {"hex", 0xDEADBEEFu}, {"hexUpper", 16u}, {"zero", 0u}};
    for (const auto& c : good) {
        // The old text must be gone after a successful call, so callers may reuse one string for
        // several lookups.
        std::string error = "stale";
        EXPECT_EQ(config.GetU32(c.key, error), c.value) << c.key;
        EXPECT_EQ(error, "") << c.key;
    }
    // These keys exist but hold no usable number. The error has to quote the key and name the
    // source given to Parse, so that a user can find the entry.
    for (const char* key : {"tooBig", "hexTooBig", "negative", "junk", "prefixOnly", "inner", "blank"}) {
        std::string error;
        EXPECT_FALSE(config.GetU32(key, error).has_value()) << key;
        EXPECT_NE(error.find(std::string("'") + key + "'"), std::string::npos) << error;
        EXPECT_NE(error.find("install.cfg"), std::string::npos) << error;
    }
    // An absent key also returns nullopt but with an empty error. That is how a caller tells "not
    // set, use a default" from "set, but wrong".
    std::string error = "stale";
    EXPECT_FALSE(config.GetU32("absent", error).has_value());
    EXPECT_EQ(error, "");
}

TEST(InstallConfig, ErrorsNeverRepeatTheValue)
{
    // Both values fail on a character that is no hex digit. The second has 12 characters, just
    // right for the 6 bytes requested below, so its length is not what gets it refused.
    const InstallConfig config = ParseOk("secret = 0xSECRETVALUE\nkey = C0FFEE5ECRET\n");
    std::string error;
    EXPECT_FALSE(config.GetU32("secret", error).has_value());
    // The search is case-sensitive, so the message may still contain the lower-case key name
    // "secret"; only the upper-case value text must stay out.
    EXPECT_EQ(error.find("SECRET"), std::string::npos) << error;
    EXPECT_FALSE(config.GetHexBytes("key", 6, error).has_value());
    EXPECT_EQ(error.find("C0FFEE"), std::string::npos) << error;
}

TEST(InstallConfig, HexBytesInOrder)
{
    // The 16 digits of "key" make 8 bytes, with the leftmost pair first and upper and lower case
    // mixed even within a pair.
    const InstallConfig config = ParseOk("key = 0011aAfF7e80C3d9\n"
                                         "short = 0011\n"
                                         "long = 001122\n"
                                         "bad = 00g1\n"
                                         "prefixed = 0x0011\n");
    std::string error;
    EXPECT_EQ(config.GetHexBytes("key", 8, error),
              (std::vector<std::uint8_t>{0x00, 0x11, 0xAA, 0xFF, 0x7E, 0x80, 0xC3, 0xD9}));
    EXPECT_EQ(error, "");
    // Each row isolates one reason. "short" has 2 bytes where 8 are wanted and "long" has 3 where
    // 2 are wanted. "bad" has the right length but contains a g. "prefixed" is six characters
    // long, which would fit 3 bytes, so it is the x that must be refused.
    const struct {
        const char* key;
        std::size_t count;
    } bad[] = {{"short", 8}, {"long", 2}, {"bad", 2}, {"prefixed", 3}};
    for (const auto& c : bad) {
        EXPECT_FALSE(config.GetHexBytes(c.key, c.count, error).has_value()) << c.key;
        EXPECT_NE(error.find(std::string("'") + c.key + "'"), std::string::npos) << error;
    }
    // The string still holds the message of the last loop pass here, so the final check for an
    // empty error also shows that it was cleared.
    EXPECT_EQ(config.GetHexBytes("short", 2, error), (std::vector<std::uint8_t>{0x00, 0x11}));
    EXPECT_FALSE(config.GetHexBytes("absent", 2, error).has_value());
    EXPECT_EQ(error, "");
}

// Needs a suite name of its own, because GoogleTest does not allow TEST and TEST_F in the same
// suite.
class InstallConfigFile : public TempDirTest {};

TEST_F(InstallConfigFile, MissingFileIsAnEmptyConfiguration)
{
    std::string error = "stale";
    // Nothing was written beforehand. Having no file is a valid state: the result is a
    // configuration without keys, not nullopt.
    const auto config = InstallConfig::Load("install.cfg", error);
    ASSERT_TRUE(config.has_value());
    EXPECT_EQ(error, "");
    EXPECT_FALSE(config->Get("web_host").has_value());
}

TEST_F(InstallConfigFile, LoadsFromDiskAndReportsTheFileName)
{
    testing_support::WriteFileBytes("install.cfg", "web_host = localhost:8080\n");
    std::string error;
    const auto config = InstallConfig::Load("install.cfg", error);
    ASSERT_TRUE(config.has_value()) << error;
    EXPECT_EQ(config->Get("web_host"), "localhost:8080");

    // The name on disk and the name requested differ in case, so on a case-sensitive file system a
    // plain open would miss the file and yield an empty configuration.
    testing_support::WriteFileBytes("Other.CFG", "web_host = other\n");
    const auto other = InstallConfig::Load("other.cfg", error);
    ASSERT_TRUE(other.has_value()) << error;
    EXPECT_EQ(other->Get("web_host"), "other");

    // The message carries the name passed to Load, in the same format that Parse produces.
    testing_support::WriteFileBytes("broken.cfg", "a = 1\nb\n");
    EXPECT_FALSE(InstallConfig::Load("broken.cfg", error).has_value());
    EXPECT_EQ(error, "broken.cfg line 2: expected 'key = value'");
}

TEST_F(InstallConfigFile, UnreadableFileIsAnError)
{
    // A directory of that name exists but can't be read as a file. This must not be confused with
    // a missing file, which would load as empty.
    std::filesystem::create_directory("install.cfg");
    std::string error;
    EXPECT_FALSE(InstallConfig::Load("install.cfg", error).has_value());
    EXPECT_NE(error.find("install.cfg"), std::string::npos);

    // One mebibyte of hash characters would parse as a single comment line, so the refusal can
    // only come from the size.
    testing_support::WriteFileBytes("huge.cfg", std::string(1024 * 1024, '#'));
    EXPECT_FALSE(InstallConfig::Load("huge.cfg", error).has_value());
    EXPECT_NE(error.find("huge.cfg"), std::string::npos);
}

TEST(InstallConfig, ProcessWideConfiguration)
{
    platform::SetInstallConfig(ParseOk("web_host = example.org\n"));
    EXPECT_EQ(platform::GetInstallConfig().Get("web_host"), "example.org");
    // Setting replaces the whole configuration instead of merging into it, so web_host disappears.
    // It also keeps the value from reaching later tests in the same process.
    platform::SetInstallConfig(InstallConfig{});
    EXPECT_FALSE(platform::GetInstallConfig().Get("web_host").has_value());
}
