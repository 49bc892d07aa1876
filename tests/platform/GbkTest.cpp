#include "platform/Gbk.h"

#include <gtest/gtest.h>

namespace {
// "中文" in GBK: D6 D0 CE C4. 0x5C ('\') and 0x61 ('a') are valid trail bytes.
const std::string kZhongWen = "\xD6\xD0\xCE\xC4";
const std::string kTrailBackslash = "\x81\x5C";
const std::string kTrailLetter = "\x81\x61";
} // namespace

TEST(Gbk, CutNeverSplitsADoubleByteCharacter)
{
    struct Case {
        std::string text;
        std::size_t max;
        std::string expected;
    } cases[] = {
        {"a" + kZhongWen, 2, "a"},
        {"a" + kZhongWen, 3, "a\xD6\xD0"},
        {kZhongWen, 1, ""},
        {kZhongWen, 4, kZhongWen},
        {"abc", 2, "ab"},
        {"ab\xD6", 3, "ab\xD6"}, // a lone lead byte at the end is one byte
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::string(gbk::CutAt(c.text, c.max)), c.expected) << c.max;
}

TEST(Gbk, CaseFoldingLeavesTrailBytesAlone)
{
    EXPECT_EQ(gbk::ToUpperAscii("ab" + kTrailLetter + "c"), "AB" + kTrailLetter + "C");
    EXPECT_EQ(gbk::ToLowerAscii("AB" + kTrailLetter), "ab" + kTrailLetter);
}

TEST(Gbk, StepsOverTrailBytesThatLookLikeAscii)
{
    const std::string text = kTrailBackslash + "x";
    EXPECT_EQ(gbk::Next(text, 0), 2u);
    EXPECT_EQ(gbk::Prev(text, 2), 0u);
    EXPECT_EQ(gbk::Prev(text, 3), 2u);
}

TEST(Gbk, FindsWordsOnCharacterBoundariesOnly)
{
    // "中" is D6 D0; "文" is CE C4. D0 CE, the trail of one and the lead of
    // the next, is the first half of "形" (D0 CE); a byte search finds it.
    const std::string xing = "\xD0\xCE";
    const struct {
        std::string text, word;
        std::size_t from, expected;
    } cases[] = {
        {kZhongWen, xing, 0, std::string::npos},
        {"a" + xing, xing, 0, 1},
        {kZhongWen + xing, xing, 0, 4},
        {kZhongWen + "ab", "ab", 0, 4},
        {"abab", "ab", 1, 2},
        {kZhongWen, kZhongWen + "x", 0, std::string::npos},
        {kZhongWen, "", 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(gbk::Find(c.text, c.word, c.from), c.expected) << c.text << " / " << c.word;
}

TEST(Gbk, ConvertsBothWays)
{
    EXPECT_EQ(gbk::ToUtf8(kZhongWen), "\xE4\xB8\xAD\xE6\x96\x87");
    EXPECT_EQ(gbk::FromUtf8("\xE4\xB8\xAD\xE6\x96\x87"), kZhongWen);
    EXPECT_EQ(gbk::ToUtf32(kZhongWen), std::u32string(U"\u4E2D\u6587"));
    // An invalid sequence becomes '?' and the rest still converts.
    EXPECT_EQ(gbk::ToUtf8("a\xFF" "b"), "a?b");
}
