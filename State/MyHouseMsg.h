/*
 * The messages of the house's own dialogs: the computer's play statistics
 * (asked for one input mode and difficulty and answered in one or more
 * parts) and its history of recent results, and the wardrobe's renewal of
 * an expired item, with the texts the dialogs show for them. The
 * wardrobe's equip, sale, quote and space messages (7002/7003, 5004 to
 * 5007, 7008/7009) are the item bag's, in dialogs/ItemMsg.h; the renewal's
 * quote is ItemSellPriceAck read there.
 *
 * A reader fails for an answer too short for its fixed fields. The
 * statistics keep the records read before the first one the frame cannot
 * hold, so a count larger than the frame stops at the frame's end.
 */
#pragma once

#include "Lerko/Msg.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace item_msg {
struct SSellPrice;
}

inline constexpr std::uint16_t kMsgPlayStatReq = 7004;
inline constexpr std::uint16_t kMsgPlayStatAck = 7005;
inline constexpr std::uint16_t kMsgHouseComputerReq = 7006;
inline constexpr std::uint16_t kMsgHouseComputerAck = 7007;
inline constexpr std::uint16_t kMsgItemRenewReq = 7010;
inline constexpr std::uint16_t kMsgItemRenewAck = 7011;

namespace house_msg {

// PlayStatReq: the u8 input mode (0 dance mat, 1 keyboard) and the u8
// difficulty.
void WritePlayStatReq(CMsg& message, std::uint8_t mode, std::uint8_t level);

// One song's statistics: the song index (the low 24 bits of the song
// value), the four judgement counts and the number shown beside them.
struct SPlayStat {
    std::uint32_t songIndex = 0;
    std::int32_t perfect = 0, cool = 0, bad = 0, miss = 0;
    std::int32_t shown = 0;
};
// One part of PlayStatAck: the u8 mode and level, the i32 record count,
// the u8 more flag (false on the answer's last part), then the records of
// seven i32 each: song value, perfect, cool, bad and miss counts, one not
// used, the shown number. A record of song value 0 is skipped.
struct SPlayStatPart {
    std::uint8_t mode = 0, level = 0;
    bool more = false;
    std::vector<SPlayStat> records;
};
inline constexpr std::size_t kPlayStatRecordBytes = 7 * 4;
bool ReadPlayStatAck(CMsg& message, SPlayStatPart& out);

// HouseComputerReq: no payload.
void WriteHouseComputerReq(CMsg& message);
// HouseComputerAck: the i32 result; with 0 the ten history bytes as they
// came.
inline constexpr std::size_t kHistorySize = 10;
using History = std::array<std::uint8_t, kHistorySize>;
bool ReadHouseComputerAck(CMsg& message, std::int32_t& result, History& history);
// The line graph's ten values of a history: the bytes from the last to the
// first, 0xFF counted as 6, the non-zero ones at the front in that order
// and zeros behind them.
History GraphValues(const History& history);

// The statistics' cells (GBK): the four counts as "  %3d %3d %3d %3d";
// the hit rate, (perfect + cool) x 100 / the four counts' sum, 0 for a sum
// of 0; its cell "%6.2f%%", "0.00%" for a sum of 0; and the grade of a
// rate, empty for a rate of exactly 100, which shows the grade picture.
std::string CountsCell(const SPlayStat& stat);
double HitRate(const SPlayStat& stat);
std::string RateCell(const SPlayStat& stat);
std::string GradeText(double rate);
// The share of the pool's songs played, "%.2f%%"; "0.00%" for an empty
// pool.
std::string SongRateText(std::int32_t playedSongs, std::size_t poolSize);

// ItemRenewReq: the u16 slot of the expired item.
void WriteItemRenewReq(CMsg& message, std::uint16_t slot);
// ItemRenewAck: the u16 slot and the i32 result (0 renewed).
bool ReadItemRenewAck(CMsg& message, std::uint16_t& slot, std::int32_t& result);
// The box text of a renewal's result; empty when it was renewed.
std::string RenewAckText(std::int32_t result);
// The currency word of a renewal: "G币", "M币" or "积分" for 0, 1 or 4,
// empty for any other.
std::string CurrencyWord(std::uint8_t currency);
// The renewal quote's question, or "该物品不能续费" for a price of 0.
std::string RenewQuoteText(const item_msg::SSellPrice& quote);

} // namespace house_msg
