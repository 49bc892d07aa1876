// Song play's readers on arbitrary payloads, each answer put to the use the
// song puts it to: a report's or a result's seat indexes the sixteen seats,
// a milestone's or a burst's seat the six dancers and its code or level
// their tables, the result rows come from the records read, and the note
// data goes back into the 120 bytes it came from.
#include "game/msg/GameplayMsg.h"
#include "fuzz/common/GameMessages.h"
#include "game/GameMsg.h"
#include "platform/ByteIO.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace {

using namespace gameplay_msg;

// What a song keeps per seat, as the song-play screen keeps it.
struct SeatTotals {
    // Holds perfect, great, bad and miss per seat, in that order, summed over the section reports
    // of one input; the unsigned sums wrap instead of overflowing.
    std::array<std::array<std::uint32_t, 4>, kSeats> counts{};
    // Holds the score of the seat's latest report, which replaces the earlier one and is not added
    // to it.
    std::array<std::uint32_t, kSeats> scores{};
};

// A row must match one record in seat, score and rank together, so a row mixed from two records
// fails. An empty row list passes.
void CheckRows(const std::vector<ResultRecord>& rows, const std::vector<ResultRecord>& records)
{
    Require(rows.size() <= kDancerSeats);
    for (const ResultRecord& row : rows) {
        Require(row.seat < kSeats);
        Require(std::any_of(records.begin(), records.end(), [&](const ResultRecord& r) {
            return r.seat == row.seat && r.score == row.score && r.rank == row.rank;
        }));
    }
}

// A refused message passes unchecked: sizes and values are tested only once a reader has accepted
// the payload. The totals carry over from one message of an input to the next.
void Check(CMsg& m, SeatTotals& totals)
{
    // GetSize counts the header too. The subtraction is unsigned, so it relies on a message of at
    // least kHeaderSize bytes; a shorter one would wrap to a huge payload and satisfy every
    // minimum below.
    const std::size_t payload = std::size_t(m.GetSize()) - CMsg::kHeaderSize;
    switch (m.GetID()) {
    case kMsgSectionReportAck:
        // The rule is an argument of the reader, not taken from the message here, so the same
        // bytes are tried under both. A payload of 35 bytes may pass under rule 0, which needs 33,
        // but not under rule 1, which needs 37.
        for (std::uint8_t rule : {0, 1}) {
            const auto ack = ReadSectionReportAck(m, rule);
            if (!ack)
                continue;
            Require(payload >= (rule == 1 ? 37u : 33u));
            // Infinity would pass the comparison alone, so the finite test is needed as well.
            Require(std::isfinite(ack->danceLength) && ack->danceLength >= 0.0f);
            Require(rule == 1 || ack->bonus == 0);
            const std::array<std::uint32_t, 4> counts{ack->perfect, ack->great, ack->bad, ack->miss};
            // The at() calls throw on a seat of kSeats or more instead of writing past the arrays.
            for (std::size_t i = 0; i < counts.size(); ++i)
                totals.counts.at(ack->seat)[i] += counts[i];
            totals.scores.at(ack->seat) = ack->score;
        }
        return;
    case kMsgGameResultAck:
        for (std::uint8_t rule : {0, 1}) {
            const auto ack = ReadGameResultAck(m, rule);
            if (!ack)
                continue;
            const std::size_t record = rule == 1 ? GameResultAck::kShowTimeRecordSize : GameResultAck::kRecordSize;
            Require(ack->count <= GameResultAck::kMaxRecords && ack->records.size() <= ack->count);
            // The announced count must fit behind the first 4 bytes, even where fewer records were
            // kept than announced.
            Require(4 + std::size_t(ack->count) * record <= payload);
            SeatBytes teams, rows;
            // Seats 4, 9 and 14 land in team 4. Seats 0 to 5 get rows 0, 5, 3, 1, 6 and 4, so the
            // rows are out of seat order, row 2 stays empty and seat 4 has no row; later seats get
            // 255.
            for (std::size_t s = 0; s < kSeats; ++s) {
                teams[s] = std::uint8_t(s % 5);                   // team 4 takes no row
                rows[s] = s < kDancerSeats ? std::uint8_t((s * 5) % 7) : 255; // row 6 is none
            }
            std::vector<ResultRecord> records = ack->records;
            for (ResultRecord& r : records) {
                Require(r.seat < kSeats);
                // The length follows the seat, 1 to 16 characters, so records of different seats
                // carry different names.
                r.nickname = std::string(std::size_t(r.seat) + 1, 'n');
                r.team = teams[r.seat];
                // A record with nothing judged gets accuracy 0 instead of a division by zero; 3
                // perfect out of 4 judged gives 0.75.
                const std::uint32_t judged = r.perfect + r.great + r.bad + r.miss;
                r.accuracy = judged ? float(r.perfect) / float(judged) : 0.0f;
                for (std::uint8_t e : r.explosions)
                    Require(rule == 1 || e == ResultRecord::kNoExplosion);
            }
            // The rows are ordered once without a row table and once with the one built above, and
            // both results must come from the same records.
            CheckRows(OrderResultRows(records, teams, std::nullopt), records);
            CheckRows(OrderResultRows(records, teams, rows), records);
        }
        return;
    case kMsgMatchPrizeAck:
        if (const auto ack = ReadMatchPrizeAck(m)) {
            Require(ack->status == 0 ? payload >= 7 : payload >= 4);
            // The base itself is no prize: valid items lie 1 to 12 above it. Pieces do start at
            // their base and run up to 53 above it.
            if (ack->HasPrize())
                Require(ack->PrizeItem() > MatchPrizeAck::kPrizeItemBase &&
                        ack->PrizeItem() <= MatchPrizeAck::kPrizeItemBase + 12);
            if (ack->HasPiece())
                Require(ack->PieceItem() >= MatchPrizeAck::kPieceItemBase &&
                        ack->PieceItem() <= MatchPrizeAck::kPieceItemBase + 7 * 6 + 11);
        }
        return;
    case kMsgNoteDataAck:
        if (const auto values = ReadNoteDataAck(m)) {
            Require(payload >= 2 * kNoteDataValues);
            // The values go back to the note engine as the bytes they were.
            ByteWriter out;
            for (std::uint16_t v : *values)
                out.WriteU16(v);
            // The size is compared first, so memcmp reads no more than the payload was just shown
            // to hold. Equal bytes prove that no value was lost, reordered or byte-swapped.
            Require(out.Bytes().size() == 2 * kNoteDataValues &&
                    std::memcmp(out.Bytes().data(), m.Data() + CMsg::kHeaderSize, out.Bytes().size()) == 0);
        }
        return;
    case kMsgGameReadyAck:
        if (ReadGameReadyAck(m))
            Require(payload >= 4);
        return;
    case kMsgComboMilestoneAck:
    case kMsgJudgeMilestoneAck: {
        const bool combo = m.GetID() == kMsgComboMilestoneAck;
        const auto ack = combo ? ReadComboMilestoneAck(m) : ReadJudgeMilestoneAck(m);
        if (ack) {
            // The code picks an effect or an expression of the dancer.
            static const std::array<std::array<std::uint8_t, kLastMilestoneCode + 1>, kDancerSeats> shown{};
            // A combo code has its own limit, tested apart from the table, whose width follows
            // kLastMilestoneCode for both messages.
            Require(ack->code <= (combo ? kLastComboCode : kLastMilestoneCode));
            (void)shown.at(ack->seat).at(ack->code);
        }
        return;
    }
    case kMsgGameplayStatusAck:
        // Seat and level are tested only for status 0; with another status they are not used.
        if (const auto ack = ReadGameplayStatusAck(m); ack && ack->status == 0) {
            static const std::array<std::int32_t, kLastBurstLevel + 1> burstMs{4000, 6000, 8000};
            Require(ack->seat < kDancerSeats && ack->level < burstMs.size());
            const std::uint32_t end =
                std::min<std::uint32_t>(std::uint32_t(ack->firstSection) + ack->sections, kLastBurstSection);
            Require(end <= kLastBurstSection);
        }
        return;
    case kMsgRoomLeaveAck:
        if (ReadRoomLeaveAck(m))
            Require(payload >= 4);
        return;
    // Of the ids handed in below, only kMsgRoomLeaveBCAck gets here. The leaver's counts start
    // again from zero.
    default:
        if (const auto seat = ReadPlayerLeft(m))
            totals.counts.at(*seat) = {};
        return;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Fresh totals for each input keep a run repeatable from its own bytes alone.
    SeatTotals totals;
    ForEachMessage(data, size,
                   {kMsgSectionReportAck, kMsgGameResultAck, kMsgMatchPrizeAck, kMsgNoteDataAck, kMsgGameReadyAck,
                    kMsgComboMilestoneAck, kMsgJudgeMilestoneAck, kMsgGameplayStatusAck, kMsgRoomLeaveAck,
                    kMsgRoomLeaveBCAck},
                   [&](CMsg& m) { Check(m, totals); });
    return 0;
}
