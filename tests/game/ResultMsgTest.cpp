// The song's end as messages: the result window's finish request beside the
// one of a song that never played, the results read from hand-written
// frames at both record lengths (the count bounded by the frame and the
// seats, a seat past the room's dropped), the rows they make in the window,
// and the match prize with its refusals.
#include "game/msg/GameplayMsg.h"

#include "tests/game/Payload.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace gameplay_msg;

// One result record at its widths: seat, the four counts, the maximum combo
// and score, then rank, experience, the two G-coin amounts, level-up,
// privity and the task byte; under the energy rule five explosion bytes and
// the bonus; the exemption byte and the minutes. The values derive from
// `base`, so that every record of a frame is told apart.
void PutRecord(Payload& p, std::uint8_t seat, std::uint32_t base, std::uint8_t rank, bool showTime)
{
    p.u8(seat).u32(base + 1).u32(base + 2).u32(base + 3).u32(base + 4).u32(base + 5).u32(base + 6);
    p.u8(rank).u32(base + 7).u32(base + 8).u32(base + 9).u8(1).u32(base + 10).u8(2);
    if (showTime)
        p.raw({0, 255, 2, 255, 1}).u32(base + 11);
    p.u8(3).u32(base + 12);
}

Payload Results(std::uint32_t n, std::size_t records, bool showTime)
{
    Payload p;
    p.u32(n);
    for (std::size_t i = 0; i < records; ++i)
        PutRecord(p, std::uint8_t(i), std::uint32_t(100 * i), std::uint8_t(i + 1), showTime);
    return p;
}

} // namespace

TEST(ResultMsgTest, FinishRequestInBothForms)
{
    CMsg noSong;
    WriteGameFinishReq(noSong);
    EXPECT_EQ(RecordingNet::Frame(noSong), (Bytes{0x0A, 0x00, 0xB0, 0x0F, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00}));
    CMsg window;
    WriteWindowFinishReq(window, 0x01020304, 1);
    // u32 finish value, u8 0, u8 the task verdict.
    EXPECT_EQ(RecordingNet::Frame(window), (Bytes{0x0A, 0x00, 0xB0, 0x0F, 0x04, 0x03, 0x02, 0x01, 0x00, 0x01}));
}

TEST(ResultMsgTest, OneRecordFieldByFieldAtBothLengths)
{
    // Written out by hand, so that the order of the fields is pinned apart
    // from PutRecord.
    const Bytes plain = {
        0x01, 0x00, 0x00, 0x00,                         // one record
        0x03,                                           // seat 3
        0x0A, 0, 0, 0, 0x0B, 0, 0, 0, 0x0C, 0, 0, 0, 0x0D, 0, 0, 0, // perfect, great, bad, miss
        0x2A, 0, 0, 0,                                  // maximum combo 42
        0x39, 0x30, 0, 0,                               // score 12345
        0x02,                                           // rank 2
        0x10, 0x27, 0, 0,                               // experience 10000
        0x05, 0, 0, 0, 0x07, 0, 0, 0,                   // G coins 5 and 7
        0x01,                                           // a level gained
        0x63, 0, 0, 0,                                  // privity 99
        0x01,                                           // a task pending
        0x00,                                           // exemption 0
        0xB4, 0, 0, 0,                                  // 180 minutes
    };
    ASSERT_EQ(plain.size(), 4 + GameResultAck::kRecordSize);
    Payload p;
    p.bytes = plain;
    CMsg m = p.Msg(kMsgGameResultAck);
    const auto ack = ReadGameResultAck(m, 0);
    ASSERT_TRUE(ack);
    ASSERT_EQ(ack->count, 1u);
    ASSERT_EQ(ack->records.size(), 1u);
    const ResultRecord& r = ack->records[0];
    EXPECT_EQ(r.seat, 3);
    EXPECT_EQ(r.perfect, 10u);
    EXPECT_EQ(r.great, 11u);
    EXPECT_EQ(r.bad, 12u);
    EXPECT_EQ(r.miss, 13u);
    EXPECT_EQ(r.maxCombo, 42u);
    EXPECT_EQ(r.score, 12345u);
    EXPECT_EQ(r.rank, 2);
    EXPECT_EQ(r.experienceGain, 10000u);
    EXPECT_EQ(r.gCoins1, 5u);
    EXPECT_EQ(r.gCoins2, 7u);
    EXPECT_EQ(r.levelUp, 1);
    EXPECT_EQ(r.privity, 99u);
    EXPECT_EQ(r.taskPending, 1);
    EXPECT_EQ(r.exemption, 0);
    EXPECT_EQ(r.playMinutes, 180u);
    EXPECT_EQ(r.explosions, (std::array<std::uint8_t, 5>{255, 255, 255, 255, 255}));

    // The energy rule's record: the explosion bytes and the bonus after the
    // task byte.
    Bytes energy(plain.begin(), plain.begin() + 4 + 44);
    const Bytes tail = {0x00, 0xFF, 0x02, 0xFF, 0x04, 0xE8, 0x03, 0, 0, 0x01, 0xB4, 0, 0, 0};
    energy.insert(energy.end(), tail.begin(), tail.end());
    ASSERT_EQ(energy.size(), 4 + GameResultAck::kShowTimeRecordSize);
    p.bytes = energy;
    CMsg e = p.Msg(kMsgGameResultAck);
    const auto energyAck = ReadGameResultAck(e, 1);
    ASSERT_TRUE(energyAck);
    ASSERT_EQ(energyAck->records.size(), 1u);
    const ResultRecord& s = energyAck->records[0];
    EXPECT_EQ(s.explosions, (std::array<std::uint8_t, 5>{0, 255, 2, 255, 4}));
    EXPECT_EQ(s.showTimeBonus, 1000u);
    EXPECT_EQ(s.exemption, 1);
    EXPECT_EQ(s.playMinutes, 180u);
    EXPECT_EQ(s.score, 12345u);

    // Read at the other rule's length, the same frame holds no whole
    // record (49 bytes of 58) or one with 9 bytes to spare.
    CMsg shortForRule = Payload{plain}.Msg(kMsgGameResultAck);
    EXPECT_EQ(ReadGameResultAck(shortForRule, 1)->records.size(), 0u);
    CMsg longForRule = Payload{energy}.Msg(kMsgGameResultAck);
    EXPECT_EQ(ReadGameResultAck(longForRule, 0)->records.size(), 1u);
}

TEST(ResultMsgTest, CountBoundedByTheFrameAndTheSeats)
{
    struct Case {
        const char* name;
        std::uint32_t n;
        std::size_t records; // whole records in the frame
        bool showTime;
        std::uint32_t read;
    };
    const Case cases[] = {
        {"none", 0, 0, false, 0},
        {"six", 6, 6, false, 6},
        {"seven (the window shows six)", 7, 7, false, 7},
        {"seventeen: sixteen seats", 17, 17, true, 16},
        {"a count past the records", 6, 5, false, 5},
        {"a count of four billion", 0xFFFFFFFF, 3, true, 3},
        {"records past the count stay unread", 2, 6, false, 2},
    };
    for (const Case& c : cases) {
        CMsg m = Results(c.n, c.records, c.showTime).Msg(kMsgGameResultAck);
        const auto ack = ReadGameResultAck(m, c.showTime ? 1 : 0);
        ASSERT_TRUE(ack) << c.name;
        EXPECT_EQ(ack->count, c.read) << c.name;
        ASSERT_EQ(ack->records.size(), c.read) << c.name;
        for (std::size_t i = 0; i < c.read; ++i) {
            EXPECT_EQ(ack->records[i].seat, i) << c.name;
            EXPECT_EQ(ack->records[i].playMinutes, 100 * i + 12) << c.name;
        }
    }

    // A seat past the sixteen is read past and dropped; the records after
    // it keep their place in the frame.
    Payload p;
    p.u32(3);
    PutRecord(p, 2, 0, 1, false);
    PutRecord(p, 16, 100, 2, false);
    PutRecord(p, 5, 200, 3, false);
    CMsg m = p.Msg(kMsgGameResultAck);
    const auto ack = ReadGameResultAck(m, 0);
    ASSERT_TRUE(ack);
    EXPECT_EQ(ack->count, 3u);
    ASSERT_EQ(ack->records.size(), 2u);
    EXPECT_EQ(ack->records[1].seat, 5);
    EXPECT_EQ(ack->records[1].score, 206u);

    // Without its count there is no answer.
    for (std::size_t n = 0; n < 4; ++n) {
        CMsg cut = Results(1, 1, false).Cut(n).Msg(kMsgGameResultAck);
        EXPECT_FALSE(ReadGameResultAck(cut, 0)) << n;
    }
}

TEST(ResultMsgTest, RowsOfTheWindow)
{
    const auto rec = [](std::uint8_t seat, std::uint8_t rank, std::uint32_t score) {
        ResultRecord r;
        r.seat = seat;
        r.rank = rank;
        r.score = score;
        return r;
    };
    const auto seats = [](const std::vector<ResultRecord>& rows) {
        std::vector<int> out;
        for (const ResultRecord& r : rows)
            out.push_back(r.seat);
        return out;
    };
    const SeatBytes teams{};

    struct Case {
        const char* name;
        std::vector<ResultRecord> records;
        SeatBytes teams;
        std::optional<SeatBytes> dancerRows;
        std::vector<int> rowSeats;
    };
    const SeatBytes twoTeams = {1, 2, 1, 2, 255, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    const SeatBytes threeTeams = {1, 2, 3, 1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    SeatBytes rows{};
    rows.fill(255);
    rows[0] = 2;
    rows[1] = 0;
    rows[2] = 255; // a dancer never ranked
    rows[3] = 0;   // a row already taken
    const Case cases[] = {
        {"solo: by rank, equal ranks by score",
         {rec(0, 2, 500), rec(1, 1, 100), rec(2, 2, 900), rec(3, 255, 0)}, teams, std::nullopt, {1, 2, 0, 3}},
        {"two teams: the first place's team whole first; teams 255 and 4 take no row",
         {rec(0, 3, 0), rec(1, 1, 0), rec(2, 4, 0), rec(3, 2, 0), rec(4, 1, 0), rec(5, 1, 0)}, twoTeams,
         std::nullopt, {1, 3, 0, 2}},
        {"three teams, one left empty", {rec(0, 2, 0), rec(3, 4, 0), rec(2, 1, 0), rec(5, 3, 0)}, threeTeams,
         std::nullopt, {2, 5, 0, 3}},
        {"seven records of team 0 make six rows",
         {rec(0, 1, 0), rec(1, 2, 0), rec(2, 3, 0), rec(3, 4, 0), rec(4, 5, 0), rec(5, 6, 0), rec(6, 7, 0)}, teams,
         std::nullopt, {0, 1, 2, 3, 4, 5}},
        {"by seat: a rank byte of 255 or a taken row goes to the next free row",
         {rec(0, 1, 0), rec(1, 2, 0), rec(2, 3, 0), rec(3, 4, 0)}, teams, rows, {1, 2, 0, 3}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(seats(OrderResultRows(c.records, c.teams, c.dancerRows)), c.rowSeats) << c.name;
}

TEST(ResultMsgTest, MatchPrize)
{
    struct Case {
        const char* name;
        Payload payload;
        bool read, prize, piece;
        std::int32_t prizeItem, pieceItem;
    };
    const Case cases[] = {
        {"a prize and a piece", Payload().i32(0).u8(12).u8(6).u8(5), true, true, true, 1000012, 1000100 + 41},
        {"the last piece of group 7", Payload().i32(0).u8(0).u8(7).u8(11), true, false, true, 0, 1000100 + 53},
        {"kind 13, group 7 index 12", Payload().i32(0).u8(13).u8(7).u8(12), true, false, false, 0, 0},
        {"group 6 index 6", Payload().i32(0).u8(1).u8(6).u8(6), true, true, false, 1000001, 0},
        {"a refusal is its status alone", Payload().i32(3), true, false, false, 0, 0},
        {"a prize cut short", Payload().i32(0).u8(1).u8(0), false, false, false, 0, 0},
        {"no status", Payload().u8(0).u8(0), false, false, false, 0, 0},
    };
    for (const Case& c : cases) {
        CMsg m = c.payload.Msg(kMsgMatchPrizeAck);
        const auto ack = ReadMatchPrizeAck(m);
        ASSERT_EQ(bool(ack), c.read) << c.name;
        if (!ack)
            continue;
        EXPECT_EQ(ack->HasPrize(), c.prize) << c.name;
        EXPECT_EQ(ack->HasPiece(), c.piece) << c.name;
        if (c.prize) {
            EXPECT_EQ(ack->PrizeItem(), c.prizeItem) << c.name;
        }
        if (c.piece) {
            EXPECT_EQ(ack->PieceItem(), c.pieceItem) << c.name;
        }
    }
}
