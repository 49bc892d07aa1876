/*
 * Encodes the house dialogs' requests, decodes their answers and turns the numbers into the text
 * the dialogs show. The readers work on locals and write to the caller's variables only once the
 * fixed fields have been read, so a failed read leaves the old values standing. For the
 * statistics, ReadPlayStatAck yields the records, and the cell functions format one record at a
 * time, with HitRate feeding both the rate cell and, through its caller, GradeText.
 */
#include "State/MyHouseMsg.h"

#include "dialogs/DialogText.h"
#include "dialogs/ItemMsg.h"
#include "game/GameMsg.h"
#include "platform/Gbk.h"

#include <cstdio>
#include <utility>

namespace house_msg {

namespace {

using dialog_ui::G;


// The sum of the four counts, wide enough for any four i32.
std::int64_t CountSum(const SPlayStat& s)
{
    // Widening the first term makes the whole chain of additions 64-bit.
    return std::int64_t(s.perfect) + s.cool + s.bad + s.miss;
}

// "%.2f%%", or "%6.2f%%" when padded to six places.
std::string Percent(double value, bool padded)
{
    char text[64];
    if (padded)
        std::snprintf(text, sizeof text, "%6.2f%%", value);
    else
        std::snprintf(text, sizeof text, "%.2f%%", value);
    return text;
}

} // namespace

void WritePlayStatReq(CMsg& message, std::uint8_t mode, std::uint8_t level)
{
    message.ID(kMsgPlayStatReq);
    message.WriteU8(mode);
    message.WriteU8(level);
}

bool ReadPlayStatAck(CMsg& message, SPlayStatPart& out)
{
    using namespace game_msg;
    ByteReader in = PayloadOf(message);
    SPlayStatPart part;
    part.mode = U8(in);
    part.level = U8(in);
    const std::uint32_t count = U32(in);
    part.more = U8(in) != 0;
    if (!in.Ok())
        return false;
    // The count comes from the frame and is not trusted alone: a count of 3 with 60 bytes left
    // gives two records of 28 and leaves 4 bytes unread.
    for (std::uint32_t i = 0; i < count && in.Remaining() >= kPlayStatRecordBytes; ++i) {
        const std::uint32_t songValue = U32(in);
        SPlayStat stat;
        stat.songIndex = songValue & 0xFFFFFF;
        stat.perfect = I32(in);
        stat.cool = I32(in);
        stat.bad = I32(in);
        stat.miss = I32(in);
        // Read only to step over the unused value, so that the next read lands on the shown
        // number.
        I32(in);
        stat.shown = I32(in);
        // Tested after the whole record is read, so a skipped one still moves the reader on to the
        // next. The test is on the full value: 0x01000000 is kept, with song index 0.
        if (songValue != 0)
            part.records.push_back(stat);
    }
    out = std::move(part);
    return true;
}

void WriteHouseComputerReq(CMsg& message)
{
    message.ID(kMsgHouseComputerReq);
}

bool ReadHouseComputerAck(CMsg& message, std::int32_t& result, History& history)
{
    ByteReader in = game_msg::PayloadOf(message);
    const std::int32_t read = game_msg::I32(in);
    History bytes{};
    if (in.Ok() && read == 0)
        in.ReadBytes(bytes.data(), bytes.size());
    // Covers both the result and, for a result of 0, the history bytes; a non-zero result needs no
    // bytes after it.
    if (!in.Ok())
        return false;
    result = read;
    // For any other result the caller's history keeps what it held.
    if (read == 0)
        history = bytes;
    return true;
}

History GraphValues(const History& history)
{
    History values{};
    std::size_t n = 0;
    // Counts down from the last byte; the test comes before the decrement, so the unsigned index
    // ends at 0 without wrapping. For example 1, 0, 0xFF, then six zeros and 2 gives 2, 6, 1 and
    // seven zeros.
    for (std::size_t i = kHistorySize; i-- > 0;) {
        const std::uint8_t v = history[i] == 0xFF ? 6 : history[i];
        if (v != 0)
            values[n++] = v;
    }
    return values;
}

std::string CountsCell(const SPlayStat& stat)
{
    char text[64];
    // Four counts of up to 11 characters, with the spaces, come to 49, which fits the buffer.
    std::snprintf(text, sizeof text, "  %3d %3d %3d %3d", stat.perfect, stat.cool, stat.bad, stat.miss);
    return text;
}

double HitRate(const SPlayStat& stat)
{
    const std::int64_t sum = CountSum(stat);
    if (sum == 0)
        return 0;
    // Counts of 70, 20, 5 and 5 give 90 x 100 / 100 = 90, shown as " 90.00%" and graded "A-".
    return double(std::int64_t(stat.perfect) + stat.cool) * 100 / double(sum);
}

std::string RateCell(const SPlayStat& stat)
{
    return CountSum(stat) == 0 ? std::string("0.00%") : Percent(HitRate(stat), true);
}

std::string GradeText(double rate)
{
    if (rate == 100)
        return {};
    static const struct {
        double bound;
        const char* grade;
    } grades[] = {
        {95, "A+"}, {92, "A"},  {90, "A-"},  {85, "B++"}, {80, "B+"}, {75, "B"},  {70, "B-"},
        {68, "C++"}, {65, "C+"}, {62, "C"},  {60, "C-"},  {58, "D++"}, {55, "D+"}, {52, "D"},
        {50, "D-"},  {40, "E++"}, {30, "E+"}, {20, "E"},  {10, "E-"},
    };
    // The bounds must stay in falling order, as the first one reached wins: 91.5 misses 95 and 92
    // and stops at 90, "A-". A rate below 10 falls through to "F".
    for (const auto& g : grades)
        if (rate >= g.bound)
            return g.grade;
    return "F";
}

std::string SongRateText(std::int32_t playedSongs, std::size_t poolSize)
{
    // An empty pool has no share to divide out.
    if (poolSize == 0)
        return "0.00%";
    return Percent(double(playedSongs) * 100 / double(poolSize), false);
}

void WriteItemRenewReq(CMsg& message, std::uint16_t slot)
{
    message.ID(kMsgItemRenewReq);
    // Low byte first whatever the machine's byte order: slot 0x0102 goes out as 02 01.
    std::uint8_t bytes[2] = {std::uint8_t(slot & 0xFF), std::uint8_t(slot >> 8)};
    message.WriteData(bytes, 2);
}

bool ReadItemRenewAck(CMsg& message, std::uint16_t& slot, std::int32_t& result)
{
    ByteReader in = game_msg::PayloadOf(message);
    const std::uint16_t s = game_msg::U16(in);
    const std::int32_t r = game_msg::I32(in);
    if (!in.Ok())
        return false;
    slot = s;
    result = r;
    return true;
}

std::string RenewAckText(std::int32_t result)
{
    return result == 0 ? std::string() : G("G币/M币不足，续费失败：");
}

std::string CurrencyWord(std::uint8_t currency)
{
    switch (currency) {
    case 0: return G("G币");
    case 1: return G("M币");
    case 4: return G("积分");
    default: return {};
    }
}

std::string RenewQuoteText(const item_msg::SSellPrice& quote)
{
    if (quote.renewalPrice == 0)
        return G("该物品不能续费");
    return G("该物品已到期，花费") + std::to_string(quote.renewalPrice) + CurrencyWord(quote.renewalCurrency) +
           G("可继续使用") + std::to_string(quote.renewalDays) + G("天");
}

} // namespace house_msg
