// The shop dialogs' messages against bytes written out by hand: the
// purchase, the bill and the gift with their texts' NULs and the option id
// last; the answers' result read and refused when cut short; and the box
// text of every answer, the purchase's success by what was bought.
#include "dialogs/ShopMsg.h"

#include "platform/Gbk.h"
#include "tests/game/Payload.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace shop_msg;

// The literals here are UTF-8 while the messages and box texts hold GBK, so expected and sent
// Chinese text passes through this first. Compared raw, 小 would be three bytes against GBK's two.
std::string G(const char* utf8)
{
    return gbk::FromUtf8(utf8);
}

} // namespace

TEST(ShopMsg, RequestsAsTheServerReadsThem)
{
    // A frame opens with its own whole length and then the message id, both 16-bit with the low
    // byte first. Here 2 + 2 + 4 bytes make 0x0008, the id 0x138A follows, and the item 0x0001E0F3
    // goes out as F3 E0 01 00.
    CMsg buy;
    WriteShopBuyReq(buy, 0x0001E0F3);
    EXPECT_EQ(RecordingNet::Frame(buy), (Bytes{0x08, 0x00, 0x8A, 0x13, 0xF3, 0xE0, 0x01, 0x00}));

    // The length counts the text's NUL: 4 header bytes, 6 for "Sally" and 4 for the option id make
    // 14, or 0x0E.
    CMsg bill;
    WriteShopBillReq(bill, "Sally", 77);
    EXPECT_EQ(RecordingNet::Frame(bill),
              (Bytes{0x0E, 0x00, 0x98, 0x13, 'S', 'a', 'l', 'l', 'y', 0x00, 0x4D, 0x00, 0x00, 0x00}));
    // An empty payer goes as its NUL alone: the server answers it.
    CMsg unnamed;
    WriteShopBillReq(unnamed, "", 0xFFFFFFFF);
    EXPECT_EQ(RecordingNet::Frame(unnamed), (Bytes{0x09, 0x00, 0x98, 0x13, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}));

    // "小雪" in GBK is D0 A1 D1 A9.
    CMsg gift;
    // The empty third text still takes its NUL, which is the second of the two zeros after "Hi";
    // without it the reader would take the option id's first byte as the text's end. The length is
    // 4 + 5 + 3 + 1 + 4 = 17, or 0x11.
    WriteShopGiftReq(gift, G("小雪"), "Hi", "", 5);
    EXPECT_EQ(RecordingNet::Frame(gift), (Bytes{0x11, 0x00, 0x90, 0x13, 0xD0, 0xA1, 0xD1, 0xA9, 0x00, 'H', 'i', 0x00,
                                                0x00, 0x05, 0x00, 0x00, 0x00}));
}

TEST(ShopMsg, AnswersCarryAnI32Result)
{
    // FD FF FF FF is -3 in two's complement, so the sign must survive the read. A byte beyond the
    // four is tolerated, but three bytes or none are refused.
    const struct {
        Bytes payload;
        bool ok;
        std::int32_t result;
    } cases[] = {
        {{0x00, 0x00, 0x00, 0x00}, true, 0},
        {{0xFD, 0xFF, 0xFF, 0xFF}, true, -3},
        {{0x01, 0x00, 0x00, 0x00, 0x99}, true, 1},
        {{0xFD, 0xFF, 0xFF}, false, 0},
        {{}, false, 0},
    };
    for (std::uint16_t id : {kMsgShopBuyAck, kMsgShopBillAck, kMsgShopGiftAck})
        for (const auto& c : cases) {
            Payload p;
            p.bytes = c.payload;
            CMsg m = p.Msg(id);
            std::int32_t result = 0;
            EXPECT_EQ(ReadResult(m, result), c.ok) << id << " of " << c.payload.size() << " bytes";
            // After a refused read only the return value is checked; the zeros in those rows of
            // the table are never compared.
            if (c.ok)
                EXPECT_EQ(result, c.result);
        }
}

TEST(ShopMsg, WhatABoughtItemIs)
{
    // The kind alone does not decide: 100789 and 100120 share kind 21000 yet differ. The package
    // flag outranks both, as the last row shows by turning 100789 into house goods.
    const struct {
        std::uint32_t item, kind;
        bool package;
        BoughtGoods goods;
    } cases[] = {
        {100789, 21000, false, BoughtGoods::kRecordGift}, {100120, 21000, false, BoughtGoods::kBagGoods},
        {100555, 22000, false, BoughtGoods::kBagGoods},   {100900, 23000, false, BoughtGoods::kBagGoods},
        {200010, 24000, false, BoughtGoods::kBagGoods},   {12001, 3, false, BoughtGoods::kHouseGoods},
        {300100, 201, false, BoughtGoods::kHouseGoods},   {600001, 14000, true, BoughtGoods::kHouseGoods},
        {100789, 21000, true, BoughtGoods::kHouseGoods},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GoodsOf(c.item, c.kind, c.package), c.goods) << c.item;
}

TEST(ShopMsg, EachAnswersText)
{
    // Codes with no text of their own, such as 1, -6 and the largest positive value, fall back to
    // the unknown error.
    const struct {
        std::int32_t result;
        const char* text;
    } buy[] = {
        {-1, "商品信息错误,请检查"}, {-2, "密码错误 请检查"},         {-3, "G币/M币/积分不足 请检查"},
        {-4, "小屋空间不够 请检查"}, {-5, "未知错误"},                 {-8, "不能购买异性服装 请检查"},
        {1, "未知错误"},             {-6, "未知错误"},                 {0x7FFFFFFF, "未知错误"},
    };
    for (const auto& c : buy)
        EXPECT_EQ(ShopBuyText(c.result, BoughtGoods::kHouseGoods), G(c.text)) << c.result;
    // Only a result of 0 is checked against all three kinds of goods; the failures above are tried
    // with house goods alone.
    EXPECT_EQ(ShopBuyText(0, BoughtGoods::kRecordGift), G("购买成功"));
    EXPECT_EQ(ShopBuyText(0, BoughtGoods::kBagGoods), G("购买成功 请去道具包查收"));
    EXPECT_EQ(ShopBuyText(0, BoughtGoods::kHouseGoods), G("购买成功 请去我的房间查收"));

    const struct {
        std::int32_t result;
        const char* text;
    } bill[] = {
        {0, "帐单已经成功寄出，请耐心等待对方回复"},
        {-1, "该昵称不存在，请检查后重新赠送"},
        {-2, "商品信息错误,请检查"},
        {-3, "未知错误"},
        {-4, "发送失败，对方信箱已满"},
        {-5, "数据库错误"},
        {-6, "G币物品不能赠送"},
        {-7, "帐单邮寄失败，对方拒绝支付任何帐单"},
        {1, "未知错误"},
    };
    for (const auto& c : bill)
        EXPECT_EQ(ShopBillText(c.result), G(c.text)) << c.result;

    // The codes are not shared with the bill: a missing nickname is 1 here but -1 there, and a
    // full mailbox is 4 against -4. Here -1 gives the goods-information error, so the two tables
    // can't be merged.
    const struct {
        std::int32_t result;
        const char* text;
    } gift[] = {
        {0, "赠送成功!"},
        {1, "该昵称不存在，请检查后重新赠送"},
        {4, "发送失败，对方信箱已满"},
        {-3, "G币/M币/积分不足 请检查"},
        {-5, "数据库错误"},
        {-6, "G币物品不能赠送"},
        {-1, "商品信息错误,请检查"},
        {2, "商品信息错误,请检查"},
    };
    for (const auto& c : gift)
        EXPECT_EQ(ShopGiftText(c.result), G(c.text)) << c.result;
}
