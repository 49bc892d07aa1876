/*
 * Builds CMsg frames through the writers and checks their bytes, sizes, cursors and bad flag, with
 * no network involved. A frame starts with a little-endian 16-bit size that counts the four header
 * bytes, then a 16-bit id; fields follow from offset 4 in a buffer of 8192 bytes. ID starts a
 * frame and has to come before the writes, while reads move a cursor of their own. A WriteData or
 * a read that overruns is expected to set the bad flag and stay inside its bounds.
 */
#include "Lerko/Msg.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Frame(CMsg& m)
{
    return Bytes(m.GetBuff(), m.GetBuff() + m.GetSize());
}

TEST(MsgTest, BuildsGoldenFrames)
{
    CMsg m;
    m.ID(2039);
    EXPECT_EQ(Frame(m), (Bytes{0x04, 0x00, 0xF7, 0x07}));

    m.ID(0x1234);
    // WriteU8 keeps the low byte, so 0x1AB goes out as AB; the -2 below goes out as FE FF FF FF.
    m.WriteU8(0x1AB);
    std::uint16_t u16 = 0xBEEF;
    m.WriteData(&u16, 2);
    m.WriteU32(-2);
    m << "abc" << std::string() << std::string("\xC4\xE3");
    // 4 header + 1 + 2 + 4 + "abc" NUL + empty NUL + two GBK bytes NUL = 19.
    EXPECT_EQ(Frame(m), (Bytes{0x13, 0x00, 0x34, 0x12, 0xAB, 0xEF, 0xBE, 0xFE, 0xFF, 0xFF, 0xFF, 'a', 'b', 'c',
                               0x00, 0x00, 0xC4, 0xE3, 0x00}));
    EXPECT_EQ(m.GetSize(), m.GetTotalSize());
    EXPECT_EQ(m.GetID(), 0x1234);
}

TEST(MsgTest, ReadsFieldsInOrderAndRereadsAfterClear)
{
    CMsg m;
    m.ID(7);
    m.WriteU8(200);
    m.WriteU32(0x01020304);
    m << "name";
    // The second pass reads the same 14 bytes again, so Clear has to rewind the read cursor and
    // leave size, id and fields alone.
    for (int pass = 0; pass < 2; ++pass) {
        std::uint8_t b = 0;
        std::uint32_t v = 0;
        char text[16] = {};
        m.ReadU8(&b);
        m.ReadU32(&v);
        m >> text;
        EXPECT_EQ(b, 200);
        EXPECT_EQ(v, 0x01020304u);
        EXPECT_STREQ(text, "name");
        EXPECT_FALSE(m.IsBad());
        m.Clear();
        EXPECT_EQ(m.GetSize(), 4 + 1 + 4 + 5);
        EXPECT_EQ(m.GetID(), 7);
    }
}

TEST(MsgTest, IdResetsAFrame)
{
    CMsg m;
    m.ID(1);
    m << "payload";
    m.ID(2);
    EXPECT_EQ(m.GetSize(), 4);
    EXPECT_EQ(m.GetID(), 2);
    EXPECT_EQ(m.WritePosition(), 4);
}

TEST(MsgTest, CopiesHoldTheFrameWithCursorsAtTheFirstField)
{
    CMsg source;
    source.ID(99);
    source.WriteU32(5);
    // This read moves the source's cursor from 4 to 8; a copy that took the cursor over would not
    // find the 5 again.
    std::uint32_t skip;
    source.ReadU32(&skip);
    const CMsg copy(source);
    CMsg assigned;
    assigned.ID(1);
    assigned = source;
    for (const CMsg* m : {&copy, static_cast<const CMsg*>(&assigned)}) {
        CMsg c(*m);
        EXPECT_EQ(c.GetSize(), 8);
        EXPECT_EQ(c.GetID(), 99);
        EXPECT_EQ(c.ReadPosition(), 4);
        EXPECT_EQ(c.WritePosition(), 4);
        std::uint32_t v = 0;
        c.ReadU32(&v);
        EXPECT_EQ(v, 5u);
    }
}

TEST(MsgTest, WriteInDataRefusesTheLastByte)
{
    CMsg m;
    m.ID(1);
    std::vector<std::uint8_t> big(8192, 0x55);
    // Cursor at 4: 8187 bytes would reach offset 8191, 8188 would reach the end.
    EXPECT_EQ(m.WriteInData(big.data(), 8188), nullptr);
    EXPECT_EQ(m.GetSize(), 4);
    void* where = m.WriteInData(big.data(), 8187);
    EXPECT_EQ(where, m.GetBuff() + 4);
    EXPECT_EQ(m.GetSize(), 8191);
    EXPECT_EQ(m.WriteInData(big.data(), 1), nullptr);
    // WriteData may fill the very last byte, and no more.
    m.WriteData(big.data(), 1);
    EXPECT_EQ(m.GetSize(), 8192);
    EXPECT_FALSE(m.IsBad());
    m.WriteData(big.data(), 1);
    EXPECT_EQ(m.GetSize(), 8192);
    EXPECT_TRUE(m.IsBad());
}

TEST(MsgTest, ReadsPastTheFrameGiveZerosAndMarkBad)
{
    CMsg m;
    m.ID(1);
    m.WriteU8(9);
    std::uint8_t b = 0;
    // Starting from 77 shows that a failed read writes zero to its target instead of leaving it
    // alone.
    std::uint32_t v = 77;
    m.ReadU8(&b);
    m.ReadU32(&v);
    EXPECT_EQ(b, 9);
    EXPECT_EQ(v, 0u);
    EXPECT_TRUE(m.IsBad());
}

TEST(MsgTest, StringReadsAreBounded)
{
    struct Case {
        const char* name;
        Bytes payload;        // after the header
        std::size_t capacity;
        std::string expected;
        bool bad;
        int nextRead;         // read cursor afterwards
    };
    // The cursor passes the whole text even when the copy is cut: "longer" and its NUL take 7
    // bytes, so reading goes on at 4 + 7 = 11 although three letters were kept.
    const Case cases[] = {
        {"fits", {'h', 'i', 0, 'x'}, 8, "hi", false, 7},
        {"empty", {0, 'x'}, 8, "", false, 5},
        {"cut to the buffer", {'l', 'o', 'n', 'g', 'e', 'r', 0}, 4, "lon", true, 11},
        {"no NUL in the frame", {'a', 'b', 'c'}, 8, "abc", true, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CMsg m;
        m.ID(3);
        m.WriteData(const_cast<std::uint8_t*>(c.payload.data()), static_cast<int>(c.payload.size()));
        char out[16];
        // The fill makes a write at out[capacity] visible; the capacities stay below 16 so that
        // this byte exists.
        std::memset(out, 0x7F, sizeof out);
        m.ReadString(out, c.capacity);
        EXPECT_EQ(std::string(out), c.expected);
        EXPECT_EQ(out[c.capacity], 0x7F) << "wrote past the caller's buffer";
        EXPECT_EQ(m.IsBad(), c.bad);
        EXPECT_EQ(m.ReadPosition(), c.nextRead);
    }
}

TEST(MsgTest, TextAtTheBufferEndStopsThere)
{
    CMsg m;
    m.ID(4);
    // 4 + 8188 = 8192 fills the buffer, so no NUL follows the letters and the second read starts
    // at the very end.
    std::vector<std::uint8_t> letters(8188, 'z');
    m.WriteData(letters.data(), 8188);
    std::string text;
    m.ReadString(text);
    EXPECT_EQ(text.size(), 8188u);
    EXPECT_TRUE(m.IsBad());
    std::string again;
    m.ReadString(again);
    EXPECT_TRUE(again.empty());
}

} // namespace
