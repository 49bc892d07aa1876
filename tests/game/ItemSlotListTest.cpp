// The item list from 7001: its fields from hand-written bytes, texts cut to
// their fields with the stream kept aligned, a list cut short, a refill, and
// the routed message left where it was.
#include "game/ItemSlotList.h"

#include "platform/ByteIO.h"
#include "tests/game/Payload.h"

#include <gtest/gtest.h>

namespace {

// count 2; {slot 400, code 1001, amount -1, expired 1, "2027", tip 0, "Hat", level 5}
//          {slot 401, code 0x01020304, amount 3, expired 0, "", tip 1, "Shoe", level -1}
const std::vector<std::uint8_t> kTwoItems = {
    0x02, 0x00, 0x00, 0x00,                                      // count
    0x90, 0x01, 0xE9, 0x03, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, // slot, code, amount
    0x01, '2',  '0',  '2',  '7',  0x00, 0x00, 'H',  'a',  't',  0x00, 0x05, 0x00, 0x00, 0x00,
    0x91, 0x01, 0x04, 0x03, 0x02, 0x01, 0x03, 0x00, 0x00, 0x00, //
    0x00, 0x00, 0x01, 'S',  'h',  'o',  'e',  0x00, 0xFF, 0xFF, 0xFF, 0xFF,
};

// Wraps hand-written payload bytes as a 7001 message. Each call gives a fresh one, so a read in
// one check cannot shift the next.
CMsg Message(const std::vector<std::uint8_t>& bytes)
{
    Payload p;
    p.bytes = bytes;
    return p.Msg(7001);
}

} // namespace

TEST(ItemSlotList, ReadsEveryFieldAndLeavesTheRoutedMessageAlone)
{
    CItemSlotList list;
    CMsg m = Message(kTwoItems);
    // Reading the count first moves the message to position 8: four bytes of length and id, then
    // the count's four. The list still has to find the count itself, and afterwards the position
    // must be 8 again.
    std::uint32_t first = 0;
    m.ReadU32(&first);
    list.OnMessage(m);
    EXPECT_EQ(m.ReadPosition(), 8) << "the routed message keeps its read position";
    // Stops the test here on a wrong count, since the lines below index both entries.
    ASSERT_EQ(list.GetCount(), 2u);
    const SItemSlot& a = list.Items()[0];
    EXPECT_EQ(a.slot, 400);
    EXPECT_EQ(a.itemCode, 1001);
    EXPECT_EQ(a.amount, -1);
    EXPECT_EQ(a.expired, 1);
    EXPECT_EQ(a.expiryText, "2027");
    EXPECT_EQ(a.tipKind, 0);
    EXPECT_EQ(a.name, "Hat");
    EXPECT_EQ(a.levelLimit, 5);
    const SItemSlot& b = list.Items()[1];
    EXPECT_EQ(b.slot, 401);
    // Four different bytes, sent as 04 03 02 01, so a swapped byte order would show.
    EXPECT_EQ(b.itemCode, 0x01020304);
    EXPECT_EQ(b.amount, 3);
    EXPECT_EQ(b.expiryText, "");
    EXPECT_EQ(b.tipKind, 1);
    EXPECT_EQ(b.name, "Shoe");
    EXPECT_EQ(b.levelLimit, -1);
    // Addresses are compared, so a find must return the entry held in the list and not a copy; a
    // slot not held gives null.
    EXPECT_EQ(list.FindBySlot(401), &b);
    EXPECT_EQ(list.FindByCode(1001), &a);
    EXPECT_EQ(list.FindBySlot(402), nullptr);

    CMsg other = Message(kTwoItems);
    CMsg wrongId = other;
    // Byte 2 is the low byte of the id, right after the two length bytes.
    wrongId.GetBuff()[2] = 0x52; // 7002
    list.OnMessage(wrongId);
    EXPECT_EQ(list.GetCount(), 2u) << "other ids are ignored";
}

TEST(ItemSlotList, ShortOversizeAndEmptyLists)
{
    const std::string longName(60, 'n');
    // One payload and the names expected to remain, in message order. In the case with count 3,
    // the second entry ends after its code, so only "one" is whole and kept.
    struct Case {
        const char* what;
        Payload payload;
        std::vector<std::string> names;
    } cases[] = {
        {"count 0 empties the list", Payload().i32(0), {}},
        {"a negative count empties the list", Payload().i32(-5), {}},
        {"no count at all", Payload(), {}},
        {"a count larger than the entries keeps the whole ones",
         Payload().i32(3).u16(1).i32(7).i32(1).u8(0).str("").u8(0).str("one").i32(1).u16(2).i32(8),
         {"one"}},
        {"long texts are cut and the next entry still read",
         Payload().i32(2).u16(1).i32(7).i32(1).u8(0).str(std::string(30, 'e')).u8(0).str(longName).i32(9)
             .u16(2).i32(8).i32(1).u8(0).str("").u8(0).str("two").i32(1),
         {longName.substr(0, 50), "two"}},
        {"a text without its NUL ends the list", Payload().i32(1).u16(1).i32(7).i32(1).u8(0).raw({'a', 'b'}), {}},
    };
    for (const Case& c : cases) {
        CItemSlotList list;
        // The list starts with Hat and Shoe, so an expected empty result proves that the old
        // entries were dropped, even when the new message has no count.
        CMsg old = Message(kTwoItems);
        list.OnMessage(old);
        CMsg m = c.payload.Msg(7001);
        list.OnMessage(m);
        std::vector<std::string> names;
        for (const SItemSlot& item : list.Items())
            names.push_back(item.name);
        EXPECT_EQ(names, c.names) << c.what;
    }
    // The names above do not show the other fields. Here 30 characters of expiry text are cut to
    // 20, and level 9 comes out right only if the other ten and the NUL were skipped.
    CItemSlotList list;
    CMsg m = Payload().i32(2).u16(1).i32(7).i32(1).u8(0).str(std::string(30, 'e')).u8(0).str("x").i32(9)
                 .u16(2).i32(8).i32(1).u8(0).str("").u8(0).str("two").i32(1).Msg(7001);
    list.OnMessage(m);
    ASSERT_EQ(list.GetCount(), 2u);
    EXPECT_EQ(list.Items()[0].expiryText, std::string(20, 'e'));
    EXPECT_EQ(list.Items()[0].levelLimit, 9);
}

TEST(ItemSlot, InitialValuesAndRecordBytes)
{
    // Both texts start as a single newline, not as empty strings.
    const SItemSlot fresh;
    EXPECT_EQ(fresh.levelLimit, 1);
    EXPECT_EQ(fresh.amount, 0);
    EXPECT_EQ(fresh.expiryText, "\n");
    EXPECT_EQ(fresh.name, "\n");

    SItemSlot item;
    item.slot = 0x0102;
    item.itemCode = -2;
    item.amount = 7;
    item.expiryText = "e";
    item.name = "n";
    item.levelLimit = 0x11223344;
    item.tipKind = 1;
    item.expired = 1;
    ByteWriter out;
    ASSERT_TRUE(item.Write(out));
    // The record has fixed widths, unlike the message: 2 + 4 + 4 bytes of numbers, 21 for the
    // expiry text and 51 for the name, both padded with zeros, then the level and two single
    // bytes, 88 in all.
    std::vector<std::uint8_t> want = {0x02, 0x01, 0xFE, 0xFF, 0xFF, 0xFF, 0x07, 0x00, 0x00, 0x00, 'e'};
    want.resize(10 + 21, 0);
    want.push_back('n');
    want.resize(10 + 21 + 51, 0);
    want.insert(want.end(), {0x44, 0x33, 0x22, 0x11, 0x01, 0x01});
    EXPECT_EQ(out.Bytes(), want);
    EXPECT_EQ(want.size(), SItemSlot::kSize);

    ByteReader in(out.Bytes().data(), out.Size());
    SItemSlot back;
    ASSERT_TRUE(back.Read(in));
    EXPECT_EQ(back.levelLimit, item.levelLimit);
    EXPECT_EQ(back.name, "n");
    EXPECT_EQ(back.expired, 1);
    // One byte less than a record must make the read fail.
    ByteReader shortIn(out.Bytes().data(), out.Size() - 1);
    EXPECT_FALSE(back.Read(shortIn));
}
