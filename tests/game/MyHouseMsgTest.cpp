// The house dialogs' messages against bytes written out by hand: the
// computer's statistics in parts with overstated counts and records cut
// short, its history and the graph made of it, the cells and grades of the
// statistics, and the wardrobe's renewal with its texts.
#include "State/MyHouseMsg.h"

#include "dialogs/ItemMsg.h"
#include "platform/Gbk.h"
#include "tests/game/Payload.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace house_msg;

std::string G(const char* utf8)
{
    return gbk::FromUtf8(utf8);
}

CMsg Answer(std::uint16_t id, const Bytes& payload)
{
    Payload p;
    p.bytes = payload;
    return p.Msg(id);
}

SPlayStat Stat(std::int32_t perfect, std::int32_t cool, std::int32_t bad, std::int32_t miss)
{
    SPlayStat s;
    s.perfect = perfect;
    s.cool = cool;
    s.bad = bad;
    s.miss = miss;
    return s;
}

} // namespace

TEST(MyHouseMsg, RequestsAsTheServerReadsThem)
{
    CMsg stats;
    WritePlayStatReq(stats, 1, 2);
    EXPECT_EQ(RecordingNet::Frame(stats), (Bytes{0x06, 0x00, 0x5C, 0x1B, 0x01, 0x02}));

    CMsg history;
    WriteHouseComputerReq(history);
    EXPECT_EQ(RecordingNet::Frame(history), (Bytes{0x04, 0x00, 0x5E, 0x1B}));

    CMsg renew;
    WriteItemRenewReq(renew, 0x0102);
    EXPECT_EQ(RecordingNet::Frame(renew), (Bytes{0x06, 0x00, 0x62, 0x1B, 0x02, 0x01}));
}

TEST(MyHouseMsg, AStatisticsPartStopsWhereTheFrameEnds)
{
    // Keyboard, hard, two records, more to come: song value 0x01000005
    // (song 5) with 10, 20, 3, 4, a value not used (99) and 7; then song
    // value 0x01000000 (song 0) with 1, 0, 0, 0, 0, -1.
    const Bytes part = {
        0x01, 0x02, 0x02, 0x00, 0x00, 0x00, 0x01,                                           //
        0x05, 0x00, 0x00, 0x01, 0x0A, 0x00, 0x00, 0x00, 0x14, 0x00, 0x00, 0x00, 0x03, 0x00, //
        0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x63, 0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00, //
        0x00, 0x00, 0x00, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, //
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF,
    };
    SPlayStatPart read;
    CMsg m = Answer(kMsgPlayStatAck, part);
    ASSERT_TRUE(ReadPlayStatAck(m, read));
    EXPECT_EQ(read.mode, 1);
    EXPECT_EQ(read.level, 2);
    EXPECT_TRUE(read.more);
    ASSERT_EQ(read.records.size(), 2u);
    EXPECT_EQ(read.records[0].songIndex, 5u);
    EXPECT_EQ(read.records[0].perfect, 10);
    EXPECT_EQ(read.records[0].cool, 20);
    EXPECT_EQ(read.records[0].bad, 3);
    EXPECT_EQ(read.records[0].miss, 4);
    EXPECT_EQ(read.records[0].shown, 7);
    EXPECT_EQ(read.records[1].songIndex, 0u);
    EXPECT_EQ(read.records[1].perfect, 1);
    EXPECT_EQ(read.records[1].shown, -1);

    // A count of a million over the same two records; a frame cut inside
    // the second record keeps the first.
    Bytes many = part;
    many[2] = 0x40;
    many[3] = 0x42;
    many[4] = 0x0F;
    CMsg mm = Answer(kMsgPlayStatAck, many);
    ASSERT_TRUE(ReadPlayStatAck(mm, read));
    EXPECT_EQ(read.records.size(), 2u);
    CMsg cut = Answer(kMsgPlayStatAck, Bytes(part.begin(), part.end() - 1));
    ASSERT_TRUE(ReadPlayStatAck(cut, read));
    ASSERT_EQ(read.records.size(), 1u);
    EXPECT_EQ(read.records[0].songIndex, 5u);

    // A count of 0 on the last part; a head cut before the more flag.
    CMsg last = Answer(kMsgPlayStatAck, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00});
    ASSERT_TRUE(ReadPlayStatAck(last, read));
    EXPECT_FALSE(read.more);
    EXPECT_TRUE(read.records.empty());
    read.mode = 9;
    CMsg head = Answer(kMsgPlayStatAck, Bytes(part.begin(), part.begin() + 6));
    EXPECT_FALSE(ReadPlayStatAck(head, read));
    EXPECT_EQ(read.mode, 9);
}

TEST(MyHouseMsg, ARecordOfSongValueZeroIsSkipped)
{
    Payload p;
    p.u8(0).u8(0).i32(3).u8(0);
    p.i32(0).i32(50).i32(0).i32(0).i32(0).i32(0).i32(1);
    // Only the top byte set: song 0 all the same.
    p.i32(0x01000000).i32(2).i32(0).i32(0).i32(0).i32(0).i32(2);
    // The top byte is not part of the index.
    p.i32(0x7F000102).i32(3).i32(0).i32(0).i32(0).i32(0).i32(3);
    CMsg m = p.Msg(kMsgPlayStatAck);
    SPlayStatPart read;
    ASSERT_TRUE(ReadPlayStatAck(m, read));
    ASSERT_EQ(read.records.size(), 2u);
    EXPECT_EQ(read.records[0].songIndex, 0u);
    EXPECT_EQ(read.records[0].shown, 2);
    EXPECT_EQ(read.records[1].songIndex, 0x102u);
}

TEST(MyHouseMsg, TheHistoryAndItsGraph)
{
    History history{};
    history[0] = 9;
    // Result 0 with 3, 0, 0xFF, 1 and six zeros.
    CMsg m = Answer(kMsgHouseComputerAck, {0x00, 0x00, 0x00, 0x00, 0x03, 0x00, 0xFF, 0x01, 0, 0, 0, 0, 0, 0});
    std::int32_t result = 5;
    ASSERT_TRUE(ReadHouseComputerAck(m, result, history));
    EXPECT_EQ(result, 0);
    EXPECT_EQ(history, (History{3, 0, 0xFF, 1, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(GraphValues(history), (History{1, 6, 3, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(GraphValues(History{1, 2, 3, 4, 5, 0xFF, 7, 8, 9, 10}), (History{10, 9, 8, 7, 6, 5, 4, 3, 2, 1}));
    EXPECT_EQ(GraphValues(History{}), History{});

    // A failure carries no history and leaves the one held.
    CMsg failed = Answer(kMsgHouseComputerAck, {0xFF, 0xFF, 0xFF, 0xFF});
    ASSERT_TRUE(ReadHouseComputerAck(failed, result, history));
    EXPECT_EQ(result, -1);
    EXPECT_EQ(history[0], 3);

    // Nine bytes of history, or a cut result, are refused.
    CMsg nine = Answer(kMsgHouseComputerAck, {0x00, 0x00, 0x00, 0x00, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    EXPECT_FALSE(ReadHouseComputerAck(nine, result, history));
    EXPECT_EQ(result, -1);
    EXPECT_EQ(history[0], 3);
    CMsg shortResult = Answer(kMsgHouseComputerAck, {0x00, 0x00});
    EXPECT_FALSE(ReadHouseComputerAck(shortResult, result, history));
}

TEST(MyHouseMsg, TheStatisticsCells)
{
    EXPECT_EQ(CountsCell(Stat(10, 200, 3, 4444)), "   10 200   3 4444");
    EXPECT_EQ(RateCell(Stat(10, 20, 3, 7)), " 75.00%");
    EXPECT_EQ(RateCell(Stat(1, 0, 0, 0)), "100.00%");
    EXPECT_EQ(RateCell(Stat(0, 0, 0, 0)), "0.00%");
    EXPECT_EQ(HitRate(Stat(0, 0, 0, 0)), 0);
    // Counts whose sum passes an i32 still give their rate.
    EXPECT_EQ(HitRate(Stat(0x7FFFFFFF, 0x7FFFFFFF, 0, 0)), 100);
    EXPECT_EQ(RateCell(Stat(0x7FFFFFFF, 0, 0x7FFFFFFF, 0)), " 50.00%");

    const struct {
        double rate;
        const char* grade;
    } grades[] = {
        {100, ""},     {99.99, "A+"}, {95, "A+"},  {94.99, "A"}, {92, "A"},   {90, "A-"},  {89.9, "B++"},
        {85, "B++"},   {80, "B+"},    {75, "B"},   {70, "B-"},   {68, "C++"}, {65, "C+"},  {62, "C"},
        {60, "C-"},    {58, "D++"},   {55, "D+"},  {52, "D"},    {50, "D-"},  {40, "E++"}, {30, "E+"},
        {20, "E"},     {10, "E-"},    {9.99, "F"}, {0, "F"},
    };
    for (const auto& g : grades)
        EXPECT_EQ(GradeText(g.rate), g.grade) << g.rate;
    // 9999 of 10000 is just below 100.
    EXPECT_EQ(GradeText(HitRate(Stat(9999, 0, 1, 0))), "A+");
    EXPECT_EQ(GradeText(HitRate(Stat(19, 0, 1, 0))), "A+");

    EXPECT_EQ(SongRateText(3, 8), "37.50%");
    EXPECT_EQ(SongRateText(0, 8), "0.00%");
    // An empty pool divides nothing.
    EXPECT_EQ(SongRateText(0, 0), "0.00%");
}

TEST(MyHouseMsg, TheRenewalsAnswerAndTexts)
{
    std::uint16_t slot = 0;
    std::int32_t result = 9;
    CMsg renewed = Answer(kMsgItemRenewAck, {0x2C, 0x01, 0x00, 0x00, 0x00, 0x00});
    ASSERT_TRUE(ReadItemRenewAck(renewed, slot, result));
    EXPECT_EQ(slot, 300);
    EXPECT_EQ(result, 0);
    CMsg poor = Answer(kMsgItemRenewAck, {0x05, 0x00, 0xFF, 0xFF, 0xFF, 0xFF});
    ASSERT_TRUE(ReadItemRenewAck(poor, slot, result));
    EXPECT_EQ(slot, 5);
    EXPECT_EQ(result, -1);
    CMsg cut = Answer(kMsgItemRenewAck, {0x07, 0x00, 0x00, 0x00, 0x00});
    EXPECT_FALSE(ReadItemRenewAck(cut, slot, result));
    EXPECT_EQ(slot, 5);
    EXPECT_EQ(result, -1);

    item_msg::SSellPrice quote;
    quote.renewalPrice = 300;
    quote.renewalDays = 30;
    const struct {
        std::string shown;
        const char* expected;
    } cases[] = {
        {RenewAckText(0), ""},
        {RenewAckText(1), "G币/M币不足，续费失败："},
        {RenewAckText(-1), "G币/M币不足，续费失败："},
        {CurrencyWord(0), "G币"},
        {CurrencyWord(1), "M币"},
        {CurrencyWord(4), "积分"},
        {CurrencyWord(2), ""},
        {RenewQuoteText(quote), "该物品已到期，花费300G币可继续使用30天"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.shown, G(c.expected)) << c.expected;
    quote.renewalCurrency = 4;
    EXPECT_EQ(RenewQuoteText(quote), G("该物品已到期，花费300积分可继续使用30天"));
    quote.renewalPrice = 0;
    EXPECT_EQ(RenewQuoteText(quote), G("该物品不能续费"));
}

TEST(MyHouseMsg, TheRenewalQuoteIsReadByTheBagsReader)
{
    // The quote's long form: status 0, "Cap", a value not used, 7 days,
    // M coins, price 15.
    Payload p;
    p.i32(0).str("Cap").i32(123).i32(7).u8(1).i32(15);
    CMsg m = p.Msg(kMsgItemSellPriceAck);
    item_msg::SSellPrice quote;
    ASSERT_TRUE(item_msg::ReadItemSellPriceAck(m, quote));
    EXPECT_EQ(RenewQuoteText(quote), G("该物品已到期，花费15M币可继续使用7天"));
}
