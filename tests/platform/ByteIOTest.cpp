#include "platform/ByteIO.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

namespace {
// u16 0x1234, u32 0x12345678, i32 -2, f32 1.0, f32 -2.5, i16 -32768, u64 0x0102030405060708.
const Bytes kNumbers = {0x34, 0x12,                                     //
                        0x78, 0x56, 0x34, 0x12,                         //
                        0xFE, 0xFF, 0xFF, 0xFF,                         //
                        0x00, 0x00, 0x80, 0x3F,                         //
                        0x00, 0x00, 0x20, 0xC0,                         //
                        0x00, 0x80,                                     //
                        0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01};
} // namespace

TEST(ByteIO, ReadsLittleEndianNumbers)
{
    ByteReader r(kNumbers.data(), kNumbers.size());
    std::uint16_t u16 = 0;
    std::uint32_t u32 = 0;
    std::int32_t i32 = 0;
    float f1 = 0, f2 = 0;
    std::int16_t i16 = 0;
    std::uint64_t u64 = 0;
    EXPECT_TRUE(r.ReadU16(u16) && r.ReadU32(u32) && r.ReadI32(i32) && r.ReadF32(f1) && r.ReadF32(f2) &&
                r.ReadI16(i16) && r.ReadU64(u64));
    EXPECT_EQ(u16, 0x1234);
    EXPECT_EQ(u32, 0x12345678u);
    EXPECT_EQ(i32, -2);
    EXPECT_EQ(f1, 1.0f);
    EXPECT_EQ(f2, -2.5f);
    EXPECT_EQ(i16, -32768);
    EXPECT_EQ(u64, 0x0102030405060708u);
    EXPECT_TRUE(r.AtEnd());
    EXPECT_TRUE(r.Ok());
}

TEST(ByteIO, WritesLittleEndianNumbers)
{
    ByteWriter w;
    EXPECT_TRUE(w.WriteU16(0x1234) && w.WriteU32(0x12345678) && w.WriteI32(-2) && w.WriteF32(1.0f) &&
                w.WriteF32(-2.5f) && w.WriteI16(-32768) && w.WriteU64(0x0102030405060708u));
    EXPECT_EQ(w.Bytes(), kNumbers);

    // A size field filled in afterwards.
    ByteWriter p;
    p.WriteU32(0);
    p.WriteU8(0xAA);
    EXPECT_TRUE(p.PatchU32(0, 0xA1B2C3D4));
    EXPECT_FALSE(p.PatchU32(2, 1)); // would run past the end
    EXPECT_EQ(p.Bytes(), (Bytes{0xD4, 0xC3, 0xB2, 0xA1, 0xAA}));
}

TEST(ByteIO, FailedReadKeepsFailing)
{
    const Bytes three = {1, 2, 3};
    ByteReader r(three.data(), three.size());
    std::uint32_t u32 = 0xDEAD;
    EXPECT_FALSE(r.ReadU32(u32));
    EXPECT_EQ(u32, 0xDEADu); // untouched
    std::uint8_t u8 = 0;
    EXPECT_FALSE(r.ReadU8(u8)); // three bytes are there, but the record is already broken
    EXPECT_FALSE(r.Ok());
    EXPECT_EQ(r.Remaining(), 0u);
    EXPECT_FALSE(r.Seek(0));
}

TEST(ByteIO, CStrings)
{
    const Bytes bytes = {'a', 'b', 0, 'c', 'd'};
    ByteReader r(bytes.data(), bytes.size());
    std::string s;
    ASSERT_TRUE(r.ReadCString(s));
    EXPECT_EQ(s, "ab");
    EXPECT_EQ(r.Position(), 3u);
    // No NUL before the end: a clean failure, not a read past it.
    EXPECT_FALSE(r.ReadCString(s));
    EXPECT_FALSE(r.Ok());

    // Kept text is cut on a character boundary, but the whole string is consumed.
    const Bytes gbk = {'a', 0xD6, 0xD0, 'b', 0, 'z'};
    ByteReader g(gbk.data(), gbk.size());
    ASSERT_TRUE(g.ReadCString(s, 2));
    EXPECT_EQ(s, "a");
    EXPECT_EQ(g.Position(), 5u);

    ByteReader empty;
    EXPECT_FALSE(empty.ReadCString(s));

    ByteWriter w;
    EXPECT_TRUE(w.WriteCString("ab"));
    EXPECT_TRUE(w.WriteCString(std::string_view("x\0y", 3))); // stops at an inner NUL
    EXPECT_EQ(w.Bytes(), (Bytes{'a', 'b', 0, 'x', 0}));
}

TEST(ByteIO, FixedStrings)
{
    const Bytes bytes = {'a', 'b', 'c', 0, 'x', 'y', 'x', 'y', 'z', 'q'};
    ByteReader r(bytes.data(), bytes.size());
    std::string s;
    ASSERT_TRUE(r.ReadFixedString(s, 6));
    EXPECT_EQ(s, "abc"); // junk after the NUL is not text
    ASSERT_TRUE(r.ReadFixedString(s, 3));
    EXPECT_EQ(s, "xyz"); // a full field without a NUL
    EXPECT_FALSE(r.ReadFixedString(s, 2));
    EXPECT_FALSE(r.Ok());

    const struct {
        std::string text;
        std::size_t field;
        Bytes expected;
    } cases[] = {
        {"ab", 4, {'a', 'b', 0, 0}},
        {"abcd", 4, {'a', 'b', 'c', 0}},
        {"a\xD6\xD0", 3, {'a', 0, 0}}, // the double-byte character would lose its trail byte
        {"a\xD6\xD0", 4, {'a', 0xD6, 0xD0, 0}},
        {"abc", 1, {0}},
    };
    for (const auto& c : cases) {
        ByteWriter w;
        EXPECT_TRUE(w.WriteFixedString(c.text, c.field));
        EXPECT_EQ(w.Bytes(), c.expected) << c.text << " in " << c.field;
    }
}

TEST(ByteIO, WriterLimit)
{
    ByteWriter w(5);
    EXPECT_TRUE(w.WriteU32(0x01020304));
    EXPECT_FALSE(w.WriteU16(0xFFFF)); // would make six
    EXPECT_FALSE(w.WriteU8(0xFF));    // fits, but the writer has failed
    EXPECT_FALSE(w.Ok());
    EXPECT_EQ(w.Bytes(), (Bytes{4, 3, 2, 1}));

    // Strings are all or nothing.
    ByteWriter c(3);
    EXPECT_FALSE(c.WriteCString("abc"));
    EXPECT_EQ(c.Size(), 0u);
    ByteWriter f(3);
    EXPECT_FALSE(f.WriteFixedString("a", 4));
    EXPECT_EQ(f.Size(), 0u);
}
