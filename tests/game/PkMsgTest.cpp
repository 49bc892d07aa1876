// The duel's and the couples' messages as whole frames written out by hand:
// the knock-out pair, round ends, the host's punishment and its broadcast
// (every byte outside the five costumes read as none), gestures with their
// chat line, walks, the sixteen-field results whatever the gauge rule, the
// result rows of both games team by team, and the couple report built from
// the results just read. Every answer cut short
// is dropped, and so is one naming a seat, gesture, direction, action or
// position no dancer could take.
#include "State/PkMsg.h"

#include "game/ChatSend.h"
#include "tests/game/Payload.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace pk_msg;

Bytes FrameOf(const std::function<void(CMsg&)>& write)
{
    CMsg m;
    write(m);
    return RecordingNet::Frame(m);
}

CMsg MsgOf(const Bytes& payload, std::uint16_t id)
{
    Payload p;
    p.bytes = payload;
    return p.Msg(id);
}

template <class Read>
void ExpectEveryCutDropped(const Bytes& whole, std::uint16_t id, Read read, const char* name)
{
    for (std::size_t n = 0; n < whole.size(); ++n) {
        CMsg m = MsgOf(Bytes(whole.begin(), whole.begin() + std::ptrdiff_t(n)), id);
        EXPECT_FALSE(read(m)) << name << " cut to " << n << " bytes";
    }
}

// Two records of sixteen fields: seat, perfect, great, bad, miss, result
// value 1, score, placement, experience, result values 2 and 3, level gain,
// rapport, result bytes 1 and 2, result value 4.
const Bytes kTwoResults = {
    0x02, 0x00, 0x00, 0x00,                                     // two records
    0x00,                                                       // seat 0
    0x64, 0, 0, 0, 0x0A, 0, 0, 0, 0x02, 0, 0, 0, 0x01, 0, 0, 0, // 100 10 2 1
    0x1E, 0, 0, 0,                                              // result value 1: 30
    0x10, 0x27, 0, 0,                                           // score 10000
    0x01,                                                       // placed first
    0xC8, 0, 0, 0,                                              // experience 200
    0x32, 0, 0, 0, 0x00, 0, 0, 0,                               // result values 2 and 3: 50, 0
    0x01,                                                       // a level gained
    0x07, 0, 0, 0,                                              // rapport 7
    0x00, 0x01,                                                 // result bytes 1 and 2
    0x3C, 0, 0, 0,                                              // result value 4: 60
    0x03,                                                       // seat 3
    0x50, 0, 0, 0, 0x14, 0, 0, 0, 0x05, 0, 0, 0, 0x03, 0, 0, 0, // 80 20 5 3
    0x0C, 0, 0, 0,                                              // 12
    0x40, 0x1F, 0, 0,                                           // score 8000
    0x02,                                                       // placed second
    0x96, 0, 0, 0,                                              // experience 150
    0x1E, 0, 0, 0, 0x00, 0, 0, 0,                               // 30, 0
    0x00,                                                       // no level gained
    0x00, 0, 0, 0,                                              // rapport 0
    0x01, 0x00,                                                 //
    0x05, 0, 0, 0,                                              // 5
};

} // namespace

TEST(PkMsgTest, RequestsAsWholeFrames)
{
    struct Case {
        const char* name;
        std::function<void(CMsg&)> write;
        Bytes frame; // u16 size, u16 id, payload
    };
    const Case cases[] = {
        {"the duellist's knock-out report: the round's section count, step 0, life at the floor",
         [](CMsg& m) { gameplay_msg::WriteSectionReportReq(m, gameplay_msg::KnockOutReport(12, {30, 4, 1, 2}, 25)); },
         {0x24, 0x00, 0xAE, 0x0F,   // 36 bytes, 4014
          0x0C, 0x00, 0x00, 0x00,   // section 12
          0x00, 0x00, 0x00, 0x00,   // step value 0
          0x1E, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00,
          0x19, 0x00, 0x00, 0x00,   // maximum combo 25
          0x6A, 0xFF, 0xFF, 0xFF}}, // life -150
        {"PkKnockOutReq", WritePkKnockOutReq, {0x04, 0x00, 0xB3, 0x0F}},
        {"RoundEndReq", WriteRoundEndReq, {0x04, 0x00, 0xB5, 0x0F}},
        {"GameSignalReq", [](CMsg& m) { WriteGameSignalReq(m, 9); }, {0x05, 0x00, 0xBF, 0x0F, 0x09}},
        {"PlayerActionReq: start walking towards -x from (-30, 0, 60)",
         [](CMsg& m) { WritePlayerActionReq(m, 1, 0, D3DXVECTOR3(-30.0f, 0.0f, 60.0f)); },
         {0x12, 0x00, 0xC1, 0x0F, 0x01, 0x00, 0x00, 0x00, 0xF0, 0xC1, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x70,
          0x42}},
        {"PlayerActionReq: stop facing +x at (1.5, 0, -20)",
         [](CMsg& m) { WritePlayerActionReq(m, 3, 1, D3DXVECTOR3(1.5f, 0.0f, -20.0f)); },
         {0x12, 0x00, 0xC1, 0x0F, 0x03, 0x01, 0x00, 0x00, 0xC0, 0x3F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xA0,
          0xC1}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FrameOf(c.write), c.frame) << c.name;
}

TEST(PkMsgTest, TheHostsPunishmentNamesCostumesOfTheGamesSeatsOnly)
{
    // Seat 3 holds the lovers' pose byte, seat 4 a byte past the table.
    const SeatPunishments poses{0, 4, 255, 254, 7, 2};
    const struct {
        std::size_t dancers;
        Bytes frame;
    } cases[] = {
        {4, {0x0A, 0x00, 0xB9, 0x0F, 0x00, 0x04, 0xFF, 0xFF, 0xFF, 0xFF}},
        {6, {0x0A, 0x00, 0xB9, 0x0F, 0x00, 0x04, 0xFF, 0xFF, 0xFF, 0x02}},
        {0, {0x0A, 0x00, 0xB9, 0x0F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FrameOf([&](CMsg& m) { WritePkPunishmentReq(m, poses, c.dancers); }), c.frame) << c.dancers;
}

TEST(PkMsgTest, ThePunishmentBroadcastKeepsOnlyTheFiveCostumes)
{
    // One byte per seat of a four-dancer game; seat 1 carries the byte.
    const struct {
        std::uint8_t byte;
        std::uint8_t seat;
        std::int32_t punishment;
    } bytes[] = {{0, 0, 0},     {1, 1, 1},     {2, 2, 2},     {3, 3, 3},     {4, 4, 4},
                 {5, 255, -1},  {9, 255, -1},  {128, 255, -1}, {254, 255, -1}, {255, 255, -1}};
    for (const auto& b : bytes) {
        CMsg m = MsgOf({0xFF, b.byte, 0xFF, 0xFF}, kMsgPkPunishmentAck);
        const auto ack = ReadPkPunishmentAck(m, 4);
        ASSERT_TRUE(ack) << int(b.byte);
        EXPECT_EQ(ack->seats, (SeatPunishments{255, b.seat, 255, 255, 255, 255})) << int(b.byte);
        EXPECT_EQ(ack->Punishment(), b.punishment) << int(b.byte);
    }

    // Six dancers: the wheel shows the last seat's costume; bytes past the
    // game's seats are not read as seats.
    CMsg six = MsgOf({0x02, 0xFF, 0xFF, 0x01, 0xFF, 0xFF}, kMsgPkPunishmentAck);
    const auto sixAck = ReadPkPunishmentAck(six, 6);
    ASSERT_TRUE(sixAck);
    EXPECT_EQ(sixAck->seats, (SeatPunishments{2, 255, 255, 1, 255, 255}));
    EXPECT_EQ(sixAck->Punishment(), 1);
    CMsg extra = MsgOf({0xFF, 0xFF, 0xFF, 0xFF, 0x03, 0x03}, kMsgPkPunishmentAck);
    const auto extraAck = ReadPkPunishmentAck(extra, 4);
    ASSERT_TRUE(extraAck);
    EXPECT_EQ(extraAck->Punishment(), -1);
    // A dancer count past the six seats reads six bytes, no more.
    CMsg many = MsgOf({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x03}, kMsgPkPunishmentAck);
    ASSERT_TRUE(ReadPkPunishmentAck(many, 16));
    EXPECT_EQ(ReadPkPunishmentAck(many, 16)->Punishment(), 3);

    ExpectEveryCutDropped({0x00, 0x01, 0x02, 0x03}, kMsgPkPunishmentAck,
                          [](CMsg& m) { return ReadPkPunishmentAck(m, 4).has_value(); }, "four seats");
}

TEST(PkMsgTest, GesturesSayTheirTextInRoomChat)
{
    // Written out by hand from the GBK bytes.
    const struct {
        std::uint8_t sex, gesture;
        Bytes frame;
    } cases[] = {
        {0, 2, {0x0E, 0x00, 0xC3, 0x0B, 'H', 'i', 0xA3, 0xA1, 'h', 'e', 'l', 'l', 'o', 0x00}},        // Hi！hello
        {1, 7, {0x0B, 0x00, 0xC3, 0x0B, 'Y', 'e', 'a', 'h', 0xA3, 0xA1, 0x00}},                       // Yeah！
        {2, 7, {0x0B, 0x00, 0xC3, 0x0B, 'Y', 'e', 'a', 'h', 0xA3, 0xA1, 0x00}},                       // any man
        {0, 4, {0x0F, 0x00, 0xC3, 0x0B, 0xD2, 0xAA, 0xBC, 0xD3, 0xD3, 0xCD, 0xC5, 0xB6, 0xA3, 0xA1, 0x00}}, // 要加油哦！
        {1, 9, {0x0E, 0x00, 0xC3, 0x0B, 'Y', 'o', 0xA3, 0xA1, ' ', 'Y', 'o', 0xA3, 0xA1, 0x00}},     // Yo！ Yo！
    };
    for (const auto& c : cases) {
        CMsg m;
        ASSERT_TRUE(WriteGestureChatReq(m, c.sex, c.gesture)) << int(c.sex) << " " << int(c.gesture);
        EXPECT_EQ(RecordingNet::Frame(m), c.frame) << int(c.sex) << " " << int(c.gesture);
    }
    // Twenty texts, none empty, none the same.
    std::vector<std::string> texts;
    for (std::uint8_t sex : {0, 1})
        for (std::uint8_t g = 0; g <= kLastGesture; ++g) {
            ASSERT_NE(GestureText(sex, g), nullptr);
            texts.emplace_back(GestureText(sex, g));
            EXPECT_FALSE(texts.back().empty());
        }
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(std::adjacent_find(texts.begin(), texts.end()), texts.end());

    EXPECT_EQ(GestureText(0, 10), nullptr);
    CMsg none;
    EXPECT_FALSE(WriteGestureChatReq(none, 1, 10));
    EXPECT_EQ(none.GetSize(), CMsg().GetSize());
}

TEST(PkMsgTest, AnswersOfTheDuel)
{
    // PkPlayerOutAck: the seat of a dancer.
    for (std::uint8_t seat : {0, 5}) {
        CMsg m = MsgOf({seat}, kMsgPkPlayerOutAck);
        EXPECT_EQ(ReadPkPlayerOutAck(m), seat);
    }
    CMsg onlooker = MsgOf({0x06}, kMsgPkPlayerOutAck);
    EXPECT_FALSE(ReadPkPlayerOutAck(onlooker));
    ExpectEveryCutDropped({0x01}, kMsgPkPlayerOutAck, [](CMsg& m) { return ReadPkPlayerOutAck(m).has_value(); },
                          "PkPlayerOutAck");

    // RoundEndAck and GameReadyAck: the game-clock millisecond of the start.
    const Bytes start = {0x90, 0x5F, 0x01, 0x00}; // 90000
    CMsg round = MsgOf(start, kMsgRoundEndAck);
    EXPECT_EQ(ReadRoundEndAck(round), 90000);
    CMsg ready = MsgOf(start, kMsgGameReadyAck);
    EXPECT_EQ(gameplay_msg::ReadGameReadyAck(ready), 90000);
    ExpectEveryCutDropped(start, kMsgRoundEndAck, [](CMsg& m) { return ReadRoundEndAck(m).has_value(); },
                          "RoundEndAck");
    ExpectEveryCutDropped(start, kMsgGameReadyAck,
                          [](CMsg& m) { return gameplay_msg::ReadGameReadyAck(m).has_value(); }, "GameReadyAck");

    // SectionReportAck as the duel reads it: the life rule's 33 bytes.
    // Seat 3, section 4, step value 1.5, score 2500, life -150, 20 3 1 6.
    const Bytes report = {0x03, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0x3F, 0xC4, 0x09, 0x00,
                          0x00, 0x6A, 0xFF, 0xFF, 0xFF, 0x14, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00,
                          0x00, 0x01, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00};
    CMsg r = MsgOf(report, kMsgSectionReportAck);
    const auto ack = gameplay_msg::ReadSectionReportAck(r, 0);
    ASSERT_TRUE(ack);
    EXPECT_EQ(ack->seat, 3);
    EXPECT_EQ(ack->section, 4u);
    EXPECT_EQ(ack->danceLength, 1.5f);
    EXPECT_EQ(ack->score, 2500u);
    EXPECT_EQ(ack->gauge, -150);
    EXPECT_EQ(ack->perfect, 20u);
    EXPECT_EQ(ack->great, 3u);
    EXPECT_EQ(ack->bad, 1u);
    EXPECT_EQ(ack->miss, 6u);
}

TEST(PkMsgTest, GesturesAndWalksOfTheWaitingDancers)
{
    // PlayerEffectAck: seat, gesture.
    const struct {
        const char* name;
        Bytes payload;
        bool read;
    } effects[] = {
        {"seat 2, gesture 9", {0x02, 0x09}, true},
        {"seat 5, gesture 0", {0x05, 0x00}, true},
        {"an onlooker's seat", {0x06, 0x00}, false},
        {"gesture 10", {0x00, 0x0A}, false},
        {"gesture 255", {0x00, 0xFF}, false},
    };
    for (const auto& e : effects) {
        CMsg m = MsgOf(e.payload, kMsgPlayerEffectAck);
        const auto ack = ReadPlayerEffectAck(m);
        ASSERT_EQ(ack.has_value(), e.read) << e.name;
        if (ack) {
            EXPECT_EQ(ack->seat, e.payload[0]) << e.name;
            EXPECT_EQ(ack->gesture, e.payload[1]) << e.name;
        }
    }
    ExpectEveryCutDropped({0x02, 0x09}, kMsgPlayerEffectAck,
                          [](CMsg& m) { return ReadPlayerEffectAck(m).has_value(); }, "PlayerEffectAck");

    // PlayerActionAck: seat 4 starts walking towards -z from (-30, 0, 60).
    const Bytes walk = {0x04, 0x02, 0x00, 0x00, 0x00, 0xF0, 0xC1, 0x00, 0x00,
                        0x00, 0x00, 0x00, 0x00, 0x70, 0x42};
    CMsg w = MsgOf(walk, kMsgPlayerActionAck);
    const auto ack = ReadPlayerActionAck(w);
    ASSERT_TRUE(ack);
    EXPECT_EQ(ack->seat, 4);
    EXPECT_EQ(ack->direction, 2);
    EXPECT_EQ(ack->kind, SActorWalk::kWalking);
    EXPECT_EQ(ack->position.x, -30.0f);
    EXPECT_EQ(ack->position.y, 0.0f);
    EXPECT_EQ(ack->position.z, 60.0f);
    ExpectEveryCutDropped(walk, kMsgPlayerActionAck, [](CMsg& m) { return ReadPlayerActionAck(m).has_value(); },
                          "PlayerActionAck");

    const auto with = [&](std::size_t at, Bytes bytes) {
        Bytes p = walk;
        std::copy(bytes.begin(), bytes.end(), p.begin() + std::ptrdiff_t(at));
        return p;
    };
    const struct {
        const char* name;
        Bytes payload;
        bool read;
    } edges[] = {
        {"a stop", with(2, {0x01}), true},
        {"an onlooker's seat", with(0, {0x06}), false},
        {"direction 4", with(1, {0x04}), false},
        {"action 2", with(2, {0x02}), false},
        {"x no number", with(3, {0x00, 0x00, 0xC0, 0x7F}), false},
        {"y infinite", with(7, {0x00, 0x00, 0x80, 0x7F}), false},
        {"z minus infinite", with(11, {0x00, 0x00, 0x80, 0xFF}), false},
    };
    for (const auto& e : edges) {
        CMsg m = MsgOf(e.payload, kMsgPlayerActionAck);
        EXPECT_EQ(ReadPlayerActionAck(m).has_value(), e.read) << e.name;
    }
}

TEST(PkMsgTest, ResultsOfSixteenFieldsWhateverTheGaugeRule)
{
    ASSERT_EQ(kTwoResults.size(), 4 + 2 * gameplay_msg::GameResultAck::kRecordSize);
    CMsg m = MsgOf(kTwoResults, kMsgGameResultAck);
    const auto ack = ReadPkResultAck(m);
    ASSERT_TRUE(ack);
    ASSERT_EQ(ack->records.size(), 2u);
    const gameplay_msg::ResultRecord& a = ack->records[0];
    EXPECT_EQ(a.seat, 0);
    EXPECT_EQ(a.perfect, 100u);
    EXPECT_EQ(a.great, 10u);
    EXPECT_EQ(a.bad, 2u);
    EXPECT_EQ(a.miss, 1u);
    EXPECT_EQ(a.maxCombo, 30u); // result value 1
    EXPECT_EQ(a.score, 10000u);
    EXPECT_EQ(a.rank, 1);
    EXPECT_EQ(a.experienceGain, 200u);
    EXPECT_EQ(a.gCoins1, 50u);
    EXPECT_EQ(a.gCoins2, 0u);
    EXPECT_EQ(a.levelUp, 1);
    EXPECT_EQ(a.privity, 7u);
    EXPECT_EQ(a.taskPending, 0);   // result byte 1
    EXPECT_EQ(a.exemption, 1);     // result byte 2
    EXPECT_EQ(a.playMinutes, 60u); // result value 4
    const gameplay_msg::ResultRecord& b = ack->records[1];
    EXPECT_EQ(b.seat, 3);
    EXPECT_EQ(b.score, 8000u);
    EXPECT_EQ(b.rank, 2);
    EXPECT_EQ(b.taskPending, 1);
    EXPECT_EQ(b.exemption, 0);
    EXPECT_EQ(b.playMinutes, 5u);

    // A record cut short is not read; the count field cut short drops it all.
    CMsg cut = MsgOf(Bytes(kTwoResults.begin(), kTwoResults.end() - 1), kMsgGameResultAck);
    ASSERT_TRUE(ReadPkResultAck(cut));
    EXPECT_EQ(ReadPkResultAck(cut)->records.size(), 1u);
    CMsg noCount = MsgOf({0x02, 0x00, 0x00}, kMsgGameResultAck);
    EXPECT_FALSE(ReadPkResultAck(noCount));
}

TEST(PkMsgTest, TheCoupleReportNamesTheSeatsOfTheWinnersStillDancing)
{
    // Couples: seats 0 and 3 placed first, seats 1 and 4 second.
    const Bytes results = {
        0x04, 0x00, 0x00, 0x00,
        0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x64, 0, 0, 0, 0x01,
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        0x03, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x5A, 0, 0, 0, 0x01,
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x50, 0, 0, 0, 0x02,
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        0x04, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x46, 0, 0, 0, 0x02,
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    };
    ASSERT_EQ(results.size(), 4 + 4 * gameplay_msg::GameResultAck::kRecordSize);
    CMsg m = MsgOf(results, kMsgGameResultAck);
    const auto ack = ReadPkResultAck(m);
    ASSERT_TRUE(ack);
    ASSERT_EQ(ack->records.size(), 4u);

    std::array<std::string, kSeats> names{"ann", "bob", "cid", "dan", "eve", "fay"};
    std::array<bool, kDancerSeats> present{true, true, true, true, true, true};
    const auto report = [&] {
        CMsg out;
        WriteCoupleEventReq(out, *ack, names, present);
        return RecordingNet::Frame(out);
    };
    EXPECT_EQ(report(), (Bytes{0x0A, 0x00, 0xCA, 0x0F, 0xFE, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF}));

    // A winner whose dancer left before the results is not named.
    present[3] = false;
    EXPECT_EQ(report(), (Bytes{0x0A, 0x00, 0xCA, 0x0F, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    // A winner's seat the room no longer names (its player gone) is not
    // named either.
    present[3] = true;
    names[0] = "";
    EXPECT_EQ(report(), (Bytes{0x0A, 0x00, 0xCA, 0x0F, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF}));

    // No results, no winners.
    EXPECT_EQ(FrameOf([&](CMsg& out) { WriteCoupleEventReq(out, gameplay_msg::GameResultAck{}, names, present); }),
              (Bytes{0x0A, 0x00, 0xCA, 0x0F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
}

namespace {

struct Placed {
    std::uint8_t seat, rank;
    std::uint32_t score;
};

std::vector<gameplay_msg::ResultRecord> Records(std::initializer_list<Placed> placed)
{
    std::vector<gameplay_msg::ResultRecord> out;
    for (const Placed& p : placed) {
        gameplay_msg::ResultRecord r;
        r.seat = p.seat;
        r.rank = p.rank;
        r.score = p.score;
        out.push_back(r);
    }
    return out;
}

Bytes SeatsOf(const std::vector<gameplay_msg::ResultRecord>& rows)
{
    Bytes out;
    for (const auto& r : rows)
        out.push_back(r.seat);
    return out;
}

} // namespace

TEST(PkMsgTest, TheDuelsRowsGoTeamByTeam)
{
    const struct {
        const char* name;
        std::size_t dancers;
        std::vector<gameplay_msg::ResultRecord> records;
        Bytes rows;
        bool draw;
        std::uint8_t winner;
    } cases[] = {
        {"team 1 placed first, each team by score",
         4, Records({{0, 1, 500}, {1, 1, 900}, {2, 2, 800}, {3, 2, 100}}), {1, 0, 2, 3}, false, 1},
        {"team 2 placed first",
         4, Records({{0, 2, 900}, {1, 2, 100}, {2, 1, 100}, {3, 1, 300}}), {3, 2, 0, 1}, false, 2},
        {"placement before score within a team",
         4, Records({{0, 2, 900}, {1, 1, 100}, {2, 3, 0}, {3, 3, 10}}), {1, 0, 3, 2}, false, 1},
        {"equal first placements: a draw, team 1 listed first",
         4, Records({{2, 1, 700}, {3, 1, 300}, {0, 1, 100}, {1, 1, 200}}), {1, 0, 2, 3}, true, 0},
        // Two of the six gone from team 2: the halves are the six seats'.
        {"six dancers, two gone", 6, Records({{0, 1, 10}, {1, 1, 30}, {2, 1, 20}, {3, 2, 50}}), {1, 2, 0, 3},
         false, 1},
        {"a team with nobody left comes last with no rows", 4, Records({{2, 2, 10}, {3, 2, 20}}), {3, 2}, false, 2},
        {"records past the game's seats take no row",
         4, Records({{4, 1, 999}, {6, 1, 999}, {0, 2, 5}, {2, 1, 5}}), {2, 0}, false, 2},
        {"no records", 4, {}, {}, false, 0},
    };
    for (const auto& c : cases) {
        const PkRows out = OrderPkRows(c.records, c.dancers);
        EXPECT_EQ(SeatsOf(out.rows), c.rows) << c.name;
        EXPECT_EQ(out.draw, c.draw) << c.name;
        EXPECT_EQ(out.winningTeam, c.winner) << c.name;
    }
}

TEST(PkMsgTest, TheCouplesRowsGoFirstPlacesFirst)
{
    // Seats 0 and 1 are couple 2, seats 2 and 3 couple 1, seats 4 and 5
    // couple 3; onlooker seat 6 has a team byte of its own.
    gameplay_msg::SeatBytes teams{};
    teams = {2, 2, 1, 1, 3, 3, 1};
    const struct {
        const char* name;
        std::vector<gameplay_msg::ResultRecord> records;
        Bytes rows;
    } cases[] = {
        {"one couple placed first, one second, one third",
         Records({{0, 1, 10}, {1, 1, 20}, {2, 2, 0}, {3, 2, 5}, {4, 3, 0}, {5, 3, 0}}), {1, 0, 3, 2, 4, 5}},
        {"two couples placed first go in team order",
         Records({{0, 1, 10}, {1, 1, 10}, {2, 2, 0}, {3, 2, 0}, {4, 1, 30}, {5, 1, 0}}), {0, 1, 4, 5, 2, 3}},
        {"none placed first or second: team order",
         Records({{0, 3, 0}, {1, 3, 0}, {2, 4, 0}, {3, 4, 0}, {4, 5, 0}, {5, 5, 0}}), {2, 3, 0, 1, 4, 5}},
        {"second places before the others",
         Records({{0, 3, 0}, {1, 3, 0}, {4, 2, 0}, {5, 2, 0}}), {4, 5, 0, 1}},
        {"an onlooker's record takes no row", Records({{6, 1, 99}, {2, 1, 0}}), {2}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SeatsOf(OrderCoupleRows(c.records, teams)), c.rows) << c.name;

    // A team byte outside the three couples takes no row.
    gameplay_msg::SeatBytes odd{};
    odd = {0, 4, 255, 1, 1, 2};
    EXPECT_EQ(SeatsOf(OrderCoupleRows(Records({{0, 1, 0}, {1, 1, 0}, {2, 1, 0}, {3, 2, 0}, {5, 2, 0}}), odd)),
              (Bytes{3, 5}));
}
