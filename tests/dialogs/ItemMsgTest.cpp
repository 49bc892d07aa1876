// The item bag's messages against bytes written out by hand: the
// requests byte for byte, each answer read field by field, texts longer
// than their fields cut on character boundaries, and answers cut short
// anywhere, or with counts past their frames, refused whole.
#include "dialogs/ItemMsg.h"

#include "platform/Gbk.h"
#include "tests/game/Payload.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace item_msg;

Bytes FrameOf(CMsg& m)
{
    return RecordingNet::Frame(m);
}

CMsg Answer(std::uint16_t id, const Bytes& payload)
{
    Payload p;
    p.bytes = payload;
    return p.Msg(id);
}

TEST(ItemMsgTest, RequestsByteForByte)
{
    CMsg m;
    WriteItemEquipReq(m, 401);
    EXPECT_EQ(FrameOf(m), (Bytes{0x06, 0x00, 0x5A, 0x1B, 0x91, 0x01}));
    WriteItemSellPriceReq(m, 403);
    EXPECT_EQ(FrameOf(m), (Bytes{0x06, 0x00, 0x8E, 0x13, 0x93, 0x01}));
    WriteItemSellConfirmReq(m, 599);
    EXPECT_EQ(FrameOf(m), (Bytes{0x06, 0x00, 0x8C, 0x13, 0x57, 0x02}));
    WriteBagExpandReq(m, 400);
    EXPECT_EQ(FrameOf(m), (Bytes{0x08, 0x00, 0x60, 0x1B, 0x90, 0x01, 0x00, 0x00}));
}

TEST(ItemMsgTest, EquipAnswerWithItsChanges)
{
    // Status 0, two changes: slot 401 now three double-score cards named
    // "卡" expiring "7/1" at level 5; slot 402 emptied.
    const Bytes bytes = {
        0x00, 0x00, 0x00, 0x00,                         // status
        0x02, 0x00, 0x00, 0x00,                         // count
        0x91, 0x01, 0xDC, 0x86, 0x01, 0x00,             // 401, 100060
        0x03, 0x00, 0x00, 0x00, '7',  '/',  '1',  0x00, // amount, expiry
        0xBF, 0xA8, 0x00, 0x05, 0x00, 0x00, 0x00,       // name, level
        0x92, 0x01, 0xFF, 0xFF, 0xFF, 0x7F,             // 402, no item
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00,             // amount, empty texts
        0x01, 0x00, 0x00, 0x00,                         // level
    };
    CMsg m = Answer(kMsgItemEquipAck, bytes);
    std::int32_t status = -99;
    std::vector<SItemSlot> changes;
    ASSERT_TRUE(ReadItemEquipAck(m, status, changes));
    EXPECT_EQ(status, 0);
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].slot, 401);
    EXPECT_EQ(changes[0].itemCode, 100060);
    EXPECT_EQ(changes[0].amount, 3);
    EXPECT_EQ(changes[0].expiryText, "7/1");
    EXPECT_EQ(changes[0].name, "\xBF\xA8");
    EXPECT_EQ(changes[0].levelLimit, 5);
    EXPECT_EQ(changes[1].slot, 402);
    EXPECT_EQ(changes[1].itemCode, 0x7FFFFFFF);
    EXPECT_EQ(changes[1].name, "");

    // A failure carries nothing more; what was kept is dropped.
    CMsg failed = Answer(kMsgItemEquipAck, {0xFC, 0xFF, 0xFF, 0xFF});
    ASSERT_TRUE(ReadItemEquipAck(failed, status, changes));
    EXPECT_EQ(status, -4);
    EXPECT_TRUE(changes.empty());

    // Every cut of the good answer, and counts past the frame, are refused
    // and leave the caller's values alone.
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        SCOPED_TRACE(n);
        CMsg cut = Answer(kMsgItemEquipAck, Bytes(bytes.begin(), bytes.begin() + std::ptrdiff_t(n)));
        status = 77;
        changes.assign(1, SItemSlot{});
        EXPECT_FALSE(ReadItemEquipAck(cut, status, changes));
        EXPECT_EQ(status, 77);
        EXPECT_EQ(changes.size(), 1u);
    }
    for (std::uint8_t count : {3, 0xFF}) {
        Bytes more = bytes;
        more[4] = count;
        more[7] = count == 0xFF ? 0xFF : 0;
        CMsg m2 = Answer(kMsgItemEquipAck, more);
        EXPECT_FALSE(ReadItemEquipAck(m2, status, changes)) << int(count);
    }
}

TEST(ItemMsgTest, EquipAnswerTextsAreCutToTwentyBytesOnCharacters)
{
    // 19 ASCII bytes then a two-byte character: the character would end
    // at byte 21, so it goes whole.
    const std::string expiry = std::string(19, 'e') + "\xC0\xD7";
    const std::string name = std::string(20, 'n') + "tail";
    CMsg m = Payload().i32(0).i32(1).u16(450).i32(100141).i32(-1).str(expiry).str(name).i32(9).Msg(kMsgItemEquipAck);
    std::int32_t status = -1;
    std::vector<SItemSlot> changes;
    ASSERT_TRUE(ReadItemEquipAck(m, status, changes));
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].expiryText, std::string(19, 'e'));
    EXPECT_EQ(changes[0].name, std::string(20, 'n'));
    EXPECT_EQ(changes[0].amount, -1);
    EXPECT_EQ(changes[0].levelLimit, 9);
}

TEST(ItemMsgTest, SellPriceAnswer)
{
    // Status 0, "雷达", price 250, renewal 30 days in M coins for 1000.
    const Bytes bytes = {0x00, 0x00, 0x00, 0x00, 0xC0, 0xD7, 0xB4, 0xEF, 0x00, 0xFA, 0x00, 0x00, 0x00,
                         0x1E, 0x00, 0x00, 0x00, 0x01, 0xE8, 0x03, 0x00, 0x00};
    CMsg m = Answer(kMsgItemSellPriceAck, bytes);
    SSellPrice price;
    ASSERT_TRUE(ReadItemSellPriceAck(m, price));
    EXPECT_EQ(price.status, 0);
    EXPECT_EQ(price.name, "\xC0\xD7\xB4\xEF");
    EXPECT_EQ(price.price, 250);
    EXPECT_EQ(price.renewalDays, 30);
    EXPECT_EQ(price.renewalCurrency, 1);
    EXPECT_EQ(price.renewalPrice, 1000);

    for (std::size_t n = 0; n < bytes.size(); ++n) {
        SCOPED_TRACE(n);
        CMsg cut = Answer(kMsgItemSellPriceAck, Bytes(bytes.begin(), bytes.begin() + std::ptrdiff_t(n)));
        SSellPrice kept;
        kept.price = 5;
        EXPECT_FALSE(ReadItemSellPriceAck(cut, kept));
        EXPECT_EQ(kept.price, 5);
    }
    CMsg refused = Answer(kMsgItemSellPriceAck, {0x02, 0x00, 0x00, 0x00});
    ASSERT_TRUE(ReadItemSellPriceAck(refused, price));
    EXPECT_EQ(price.status, 2);
    EXPECT_EQ(price.price, 0);
}

TEST(ItemMsgTest, SellConfirmBagExpandAndPlayerStatus)
{
    std::uint16_t slot = 0;
    std::int32_t status = -9;
    CMsg sold = Answer(kMsgItemSellConfirmAck, {0x93, 0x01, 0x00, 0x00, 0x00, 0x00});
    ASSERT_TRUE(ReadItemSellConfirmAck(sold, slot, status));
    EXPECT_EQ(slot, 403);
    EXPECT_EQ(status, 0);
    CMsg shortSale = Answer(kMsgItemSellConfirmAck, {0x93, 0x01, 0x00, 0x00, 0x00});
    EXPECT_FALSE(ReadItemSellConfirmAck(shortSale, slot, status));

    // Kind 400, status 0, cost 1000, 16 slots.
    const Bytes bought = {0x90, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                          0xE8, 0x03, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00};
    SBagExpand expand;
    CMsg m = Answer(kMsgBagExpandAck, bought);
    ASSERT_TRUE(ReadBagExpandAck(m, expand));
    EXPECT_EQ(expand.spaceKind, 400);
    EXPECT_EQ(expand.status, 0);
    EXPECT_EQ(expand.cost, 1000);
    EXPECT_EQ(expand.newSize, 16);
    for (std::size_t n = 0; n < bought.size(); ++n) {
        CMsg cut = Answer(kMsgBagExpandAck, Bytes(bought.begin(), bought.begin() + std::ptrdiff_t(n)));
        EXPECT_FALSE(ReadBagExpandAck(cut, expand)) << n;
    }
    // A refusal carries no cost or size.
    CMsg refused = Answer(kMsgBagExpandAck, {0x90, 0x01, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00});
    ASSERT_TRUE(ReadBagExpandAck(refused, expand));
    EXPECT_EQ(expand.status, 1);
    EXPECT_EQ(expand.cost, 0);

    CMsg record = Answer(kMsgPlayerInfoAck, {0xFF, 0xFF, 0xFF, 0xFF, 'M', 0x00});
    ASSERT_TRUE(ReadPlayerInfoStatus(record, status));
    EXPECT_EQ(status, -1);
    CMsg empty = Answer(kMsgPlayerInfoAck, {0x00, 0x00});
    EXPECT_FALSE(ReadPlayerInfoStatus(empty, status));
}

TEST(ItemMsgTest, BannerRequestAndAnswers)
{
    // Slot 405, target cut to sixteen bytes on a character boundary: 15
    // letters and a two-byte character would make seventeen.
    CMsg m;
    WriteBannerReq(m, 405, std::string(15, 'a') + "\xC0\xD7", "hi");
    Bytes want = {0x00, 0x00, 0x06, 0x08, 0x95, 0x01};
    want.insert(want.end(), 15, 'a');
    want.insert(want.end(), {0x00, 'h', 'i', 0x00});
    want[0] = std::uint8_t(want.size());
    EXPECT_EQ(FrameOf(m), want);

    // BannerAck: status 0, kind 3, sender "Momo", then what the banner shows.
    const Bytes ok = {0x00, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 'M', 'o', 'm', 'o', 0x00, 'S', 0x00, 'x', 0x00};
    SBannerAnswer answer;
    CMsg a = Answer(kMsgBannerAck, ok);
    ASSERT_TRUE(ReadBannerAck(a, answer));
    EXPECT_EQ(answer.status, 0);
    EXPECT_EQ(answer.kind, 3);
    EXPECT_EQ(answer.sender, "Momo");
    for (std::size_t n : {0u, 3u, 4u, 8u, 12u}) {
        CMsg cut = Answer(kMsgBannerAck, Bytes(ok.begin(), ok.begin() + std::ptrdiff_t(n)));
        EXPECT_FALSE(ReadBannerAck(cut, answer)) << n;
    }
    CMsg failed = Answer(kMsgBannerAck, {0x01, 0x00, 0x00, 0x00});
    ASSERT_TRUE(ReadBannerAck(failed, answer));
    EXPECT_EQ(answer.status, 1);
    EXPECT_EQ(answer.sender, "");
}

TEST(ItemMsgTest, ItemListAsTheGameCoreReadsIt)
{
    // Two items: slot 400 radar x2, byte 0, expiry "2027-01-01", M coins,
    // "雷达", level 3; slot 12 with its name cut short by the frame.
    const Bytes bytes = {
        0x02, 0x00, 0x00, 0x00,                                                  // count
        0x90, 0x01, 0x2D, 0x87, 0x01, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00,        // 400, 100141, 2, byte
        '2',  '0',  '2',  '7',  '-',  '0',  '1',  '-',  '0',  '1',  0x00, 0x01,  // expiry, currency
        0xC0, 0xD7, 0xB4, 0xEF, 0x00, 0x03, 0x00, 0x00, 0x00,                    // name, level
        0x0C, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, // 12, 1, 1, byte, no expiry
        0x00, 'c',  'u',                                                         // currency, name cut short
    };
    CMsg m = Answer(kMsgItemListAck, bytes);
    const std::vector<SItemSlot> items = CItemSlotList::ReadItemList(m);
    ASSERT_EQ(items.size(), 1u) << "the item cut short is not kept";
    EXPECT_EQ(items[0].slot, 400);
    EXPECT_EQ(items[0].itemCode, 100141);
    EXPECT_EQ(items[0].amount, 2);
    EXPECT_EQ(items[0].expiryText, "2027-01-01");
    EXPECT_EQ(items[0].tipKind, 1);
    EXPECT_EQ(items[0].name, "\xC0\xD7\xB4\xEF");
    EXPECT_EQ(items[0].levelLimit, 3);
    EXPECT_EQ(m.ReadPosition(), CMsg::kHeaderSize) << "the message keeps its read position";
}

} // namespace
