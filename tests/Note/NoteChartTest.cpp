/*
 * Pins the binary layout of a note chart by reading hand-written bytes, comparing the decoded
 * fields, and writing the result back to the same bytes. The tests climb from the header and info
 * through records and single values to a whole sealed chart. Expected data comes partly from hex
 * literals and partly from the golden helpers, which several tests share. Scrambling has two
 * layers: a key in the clear part of the header opens the header's block, and a second key found
 * there belongs to the body.
 */
#include "Note/NoteChart.h"

#include "GoldenChart.h"
#include "platform/ByteIO.h"

#include <gtest/gtest.h>

using namespace golden;

namespace {

// Serves any type with a Write(ByteWriter&) that returns a bool. The check inside is an EXPECT
// because gtest's ASSERT macros need a function returning void, so after a failed write the caller
// still gets whatever bytes were produced.
template <class Record>
std::vector<std::uint8_t> Written(const Record& record)
{
    ByteWriter out;
    EXPECT_TRUE(record.Write(out));
    return out.Take();
}

// Scramble works in place on a begin/end range, so the vector is taken by value and the caller's
// bytes stay as they were.
std::vector<std::uint8_t> Scrambled(std::vector<std::uint8_t> bytes, std::uint32_t key)
{
    Scramble(key, kDefaultArchiveMultiplier, bytes.data(), bytes.data() + bytes.size());
    return bytes;
}

} // namespace

TEST(NoteChartHeaderTest, ReadsTheFieldsAtTheirOffsetsAndWritesTheSameBytes)
{
    // Each byte holds its own index, 0 to 51, so a block read from a shifted offset can't compare
    // equal.
    std::vector<std::uint8_t> block(52);
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<std::uint8_t>(i);
    // Five little-endian 32-bit fields, 12 unread bytes and the 52-byte block make 20 + 12 + 52 =
    // 84. The bytes 34 12 00 00 must therefore read as 0x1234.
    const auto bytes = Cat({Hex("71 65 6C 6D | 01 00 00 00 | 34 12 00 00 | EF CD AB 89 | 44 33 22 11"),
                            Hex("A0 A1 A2 A3 A4 A5 A6 A7 A8 A9 AA AB"), block});
    ASSERT_EQ(bytes.size(), NoteChartHeader::kSize);

    NoteChartHeader h;
    ASSERT_TRUE(NoteChartHeader::FromBytes(bytes, h));
    EXPECT_EQ(h.magic, kNoteChartMagic);
    EXPECT_EQ(h.version, 1u);
    EXPECT_EQ(h.totalSize, 0x1234u);
    EXPECT_EQ(h.keyA, 0x89ABCDEFu);
    EXPECT_EQ(h.headerCrc, 0x11223344u);
    EXPECT_EQ(h.unread20[0], 0xA0);
    EXPECT_EQ(h.unread20[11], 0xAB);
    EXPECT_EQ(std::vector<std::uint8_t>(h.block.begin(), h.block.end()), block);
    EXPECT_EQ(Written(h), bytes);
    const auto array = h.ToBytes();
    EXPECT_EQ(std::vector<std::uint8_t>(array.begin(), array.end()), bytes);

    // The room state's copy is exactly 84 bytes.
    NoteChartHeader other;
    EXPECT_FALSE(NoteChartHeader::FromBytes(std::span(bytes).first(83), other));
    auto longer = bytes;
    longer.push_back(0);
    EXPECT_FALSE(NoteChartHeader::FromBytes(longer, other));
}

TEST(NoteChartHeaderTest, TheBlockOpensToKeyBAndTheBodyCrcWithoutChangingTheHeader)
{
    NoteChartHeader h;
    ASSERT_TRUE(NoteChartHeader::FromBytes(Cat({HeaderFront(kRoomKeyed), RoomKeyedBlock()}), h));
    // The CRC is compared while the block is still scrambled, just as it was read.
    EXPECT_EQ(h.BlockCrc(), kRoomKeyed.headerCrc);
    const auto stored = h.block;
    // The keys come back by value and h.block keeps its scrambled form, so the header can still be
    // written out unchanged after opening.
    const NoteChartKeys keys = OpenNoteChartBlock(h, kDefaultArchiveMultiplier);
    EXPECT_EQ(keys.keyB, kRoomKeyed.keyB);
    EXPECT_EQ(keys.bodyCrc, kRoomKeyed.bodyCrc);
    EXPECT_EQ(h.block, stored);
}

TEST(NoteChartInfoTest, ReadsTheTypedInfoAndWritesItBack)
{
    // These four bytes are the song id in little-endian order: 0x2711 is 10001.
    const auto bytes = InfoBytes("11 27 00 00");
    ASSERT_EQ(bytes.size(), NoteChartInfo::kSize);
    ByteReader in(bytes);
    NoteChartInfo info;
    ASSERT_TRUE(info.Read(in));
    EXPECT_TRUE(in.AtEnd());
    EXPECT_EQ(info.songId, 10001u);
    EXPECT_TRUE(info.HasChartTag());
    EXPECT_EQ(info.bpm, 120.0f);
    EXPECT_EQ(info.noteCount, (std::array<std::uint32_t, 3>{5, 1, 0}));
    EXPECT_EQ(info.barCount, (std::array<std::uint32_t, 3>{1, 0, 0}));
    EXPECT_EQ(info.recordCount, (std::array<std::uint32_t, 3>{7, 1, 0}));
    EXPECT_EQ(info.lengthValue, (std::array<std::uint32_t, 3>{0x11, 0x22, 0x33}));
    // The first chart's data starts at 300, right behind the info. The third has no records, yet
    // its offset is 412 rather than zero.
    EXPECT_EQ(info.dataOffset, (std::array<std::uint32_t, 3>{300, 400, 412}));
    EXPECT_EQ(Written(info), bytes);

    // Unread bytes come back as they were.
    auto marked = bytes;
    marked[12] = 0x5A;
    marked[100] = 0xA5;
    marked[299] = 0x77;
    ByteReader again(marked);
    ASSERT_TRUE(info.Read(again));
    EXPECT_EQ(Written(info), marked);

    // One byte short of the full 300 must fail.
    ByteReader shorter{std::span(bytes).first(299)};
    EXPECT_FALSE(info.Read(shorter));
}

// The third byte must be zero to end the tag, while the fourth is ignored: 'g', 'N', 0, 'x' passes
// and 'g', 'n', 'n', 'n' doesn't. The last case is 0xC7, a 'G' with its top bit set, which case
// folding must not accept.
TEST(NoteChartInfoTest, TheTagIsGnInAnyCaseEndingWithinItsFourBytes)
{
    struct Case {
        std::array<std::uint8_t, 4> tag;
        bool ok;
    } const cases[] = {
        {{'g', 'n', 0, 0}, true},   {{'G', 'N', 0, 0}, true},   {{'g', 'N', 0, 'x'}, true},
        {{'g', 'x', 0, 0}, false},  {{'g', 'n', 'x', 0}, false}, {{'g', 'n', 'n', 'n'}, false},
        {{'g', 0, 0, 0}, false},    {{0, 0, 0, 0}, false},       {{'g' ^ 0x20 ^ 0x80, 'n', 0, 0}, false},
    };
    for (const Case& c : cases) {
        NoteChartInfo info;
        info.tag = c.tag;
        EXPECT_EQ(info.HasChartTag(), c.ok) << c.tag[0] << c.tag[1] << int(c.tag[2]) << int(c.tag[3]);
    }
}

TEST(NoteRecordTest, ReadsBarLaneAndItsValuesAndNoMoreThanTheBytesHold)
{
    // A record is a 4-byte bar, a 2-byte lane, a 2-byte value count and then 4 bytes per value,
    // here 8 + 2 * 4 = 16. The trailing FF belongs to no record and shows that reading stops at
    // the count.
    const auto bytes = Hex("07 00 00 00 | 05 00 | 02 00 | 00 00 00 00 03 00 10 00 | FF");
    ByteReader in(bytes);
    NoteRecord r;
    ASSERT_TRUE(r.Read(in));
    EXPECT_EQ(r.bar, 7u);
    EXPECT_EQ(r.lane, 5);
    EXPECT_EQ(r.values, (std::vector<std::uint32_t>{0, 0x00100003}));
    EXPECT_EQ(in.Position(), 16u);
    EXPECT_EQ(r.ByteSize(), 16u);
    EXPECT_EQ(Written(r), std::vector<std::uint8_t>(bytes.begin(), bytes.end() - 1));

    const std::vector<std::uint8_t> broken[] = {
        Hex("07 00 00 00 | 05 00 | 02 00 | 00 00 00 00 03 00 10"), // a value cut short
        Hex("07 00 00 00 | 05 00 | FF FF | 00 00 00 00"),          // n far past the bytes
        Hex("07 00 00 00 | 05 00 | 00"),                           // n cut short
    };
    for (const auto& b : broken) {
        ByteReader cut(b);
        EXPECT_FALSE(NoteRecord().Read(cut));
        EXPECT_FALSE(cut.Ok());
    }

    const auto empty = Hex("01 00 00 00 | 07 00 | 00 00");
    ByteReader none(empty);
    // r still holds two values from the first read, so this also proves that Read replaces old
    // values instead of appending.
    ASSERT_TRUE(r.Read(none));
    EXPECT_TRUE(r.values.empty());
}

TEST(NoteRecordTest, SlotCountsAreZeroOrTheDivisorsOf192)
{
    std::vector<std::size_t> counts;
    // Going past 192 covers multiples such as 384, which must be refused. Zero needs its own rule,
    // since it divides nothing.
    for (std::size_t n = 0; n <= 400; ++n)
        if (NoteRecord::IsSlotCount(n))
            counts.push_back(n);
    EXPECT_EQ(counts, (std::vector<std::size_t>{0, 1, 2, 3, 4, 6, 8, 12, 16, 24, 32, 48, 64, 96, 192}));
}

// Sound is bits 0 to 11, ParamB bits 16 to 19, ParamA bits 20 to 23, the kind bits 24 and 25, and
// the bank bit 26. A stored zero reads as 16 for ParamA and 8 for ParamB. In 0x0720F00A the top
// byte 07 gives kind 3 plus the bank, 2 is ParamA, and the zero ParamB becomes 8.
TEST(NoteValueTest, TheBitsGiveSoundParametersKindAndBank)
{
    struct Case {
        std::uint32_t raw;
        std::uint16_t sound;
        std::uint8_t a, b;
        NoteValue::Kind kind;
        bool bank;
    } const cases[] = {
        {0x00000001, 1, 16, 8, NoteValue::kOrdinary, false},
        {0x000003E8, 1000, 16, 8, NoteValue::kOrdinary, false},
        {0x00100003, 3, 1, 8, NoteValue::kOrdinary, false},
        {0x00F50FFF, 0xFFF, 15, 5, NoteValue::kOrdinary, false},
        {0x01000007, 7, 16, 8, NoteValue::kOrdinaryUnrecorded, false},
        {0x02000004, 4, 16, 8, NoteValue::kLongStart, false},
        {0x03000004, 4, 16, 8, NoteValue::kLongEnd, false},
        {0x04000000, 0, 16, 8, NoteValue::kOrdinary, true},
        {0xF8000000, 0, 16, 8, NoteValue::kOrdinary, false}, // bits 27 to 31 mean nothing
        {0x0720F00A, 10, 2, 8, NoteValue::kLongEnd, true},   // bits 12 to 15 mean nothing
    };
    for (const Case& c : cases) {
        const NoteValue v{c.raw};
        EXPECT_EQ(v.Sound(), c.sound) << std::hex << c.raw;
        EXPECT_EQ(v.ParamA(), c.a) << std::hex << c.raw;
        EXPECT_EQ(v.ParamB(), c.b) << std::hex << c.raw;
        EXPECT_EQ(v.GetKind(), c.kind) << std::hex << c.raw;
        EXPECT_EQ(v.SecondBank(), c.bank) << std::hex << c.raw;
    }
    // Make takes the stored bits, so ParamB is passed as 0 here although it reads back as 8.
    EXPECT_EQ(NoteValue::Make(3, NoteValue::kOrdinary, false, 1, 0).raw, 0x00100003u);
    EXPECT_EQ(NoteValue::Make(10, NoteValue::kLongEnd, true, 2, 0).raw, 0x0720000Au);
    EXPECT_EQ(NoteValue::Make(NoteValue::kMusicStartSound).raw, 0x3E8u);
    EXPECT_EQ(Written(NoteValue{0x0720000A}), Hex("0A 00 20 07"));
}

TEST(NoteChartWriterTest, TheBodyAndTheSealedHeaderAreTheTypedOnes)
{
    auto body = WriteNoteChartBody(TinyInfo(), TinyRecords());
    ASSERT_EQ(body, RoomBody());

    for (const Keys& k : {kRoomPlain, kRoomKeyed}) {
        // SealNoteChart scrambles the body in place, so each key pair needs a fresh copy of the
        // plain one.
        auto sealed = body;
        const NoteChartHeader h = SealNoteChart(sealed, k.keyA, k.keyB);
        EXPECT_EQ(sealed, Scrambled(body, k.keyB));
        EXPECT_EQ(Written(h), Cat({HeaderFront(k), Scrambled(PlainBlock(k), k.keyA)})) << k.keyA;
    }
    // The scrambler the CRCs were computed with, written out apart.
    EXPECT_EQ(Scrambled(PlainBlock(kRoomKeyed), kRoomKeyed.keyA), RoomKeyedBlock());
}
