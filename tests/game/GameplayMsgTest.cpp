// Song play's requests as whole frames written out by hand, its answers read
// from hand-written payloads (both lengths of the section report, refusals
// that are their status alone) and dropped when cut short or when a seat,
// code, level or dance length lies outside what the song can use; and the
// settings block at the head of a replay, byte for byte.
#include "game/msg/GameplayMsg.h"

#include "game/GameMsg.h"
#include "platform/ByteIO.h"
#include "tests/game/Payload.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace gameplay_msg;

// Runs one writer on a fresh message and returns the frame as bytes, header included, so a wrong
// size or number shows up as well as a wrong payload.
Bytes FrameOf(const std::function<void(CMsg&)>& write)
{
    CMsg m;
    write(m);
    return RecordingNet::Frame(m);
}

// Wraps literal bytes as a payload. Msg then gives them a number and Cut shortens them, which lets
// the readers be tested apart from the writers.
Payload From(const Bytes& bytes)
{
    Payload p;
    p.bytes = bytes;
    return p;
}

// Every prefix shorter than the whole payload is dropped by `read`.
void ExpectEveryCutDropped(const Bytes& whole, std::uint16_t id, const std::function<bool(CMsg&)>& reads,
                           const char* name)
{
    // The count starts at 0, so the empty payload is tried too, and stops before the full length.
    // A reader that refused everything would pass here, so the callers also check that the whole
    // payload is read.
    for (std::size_t n = 0; n < whole.size(); ++n) {
        // Each cut gets a new message, so no read position carries over from the one before.
        CMsg m = From(whole).Cut(n).Msg(id);
        EXPECT_FALSE(reads(m)) << name << " cut to " << n << " bytes";
    }
}

} // namespace

TEST(GameplayMsgTest, RequestsAsWholeFrames)
{
    SectionReport report;
    report.section = 5;
    report.stepValue = 1.5f;
    report.perfect = 7;
    report.great = 2;
    report.bad = 1;
    report.miss = 0;
    report.maxCombo = 12;
    report.gauge = 850;
    // The copy changes only what the energy rule stretches: section 300 (0x012C) and gauge 1120
    // (0x0460) both need a second byte, which would be lost if either were written as one.
    SectionReport energy = report;
    energy.section = 300;
    energy.stepValue = 0.0f;
    energy.gauge = 1120;
    // Only the first two values and the last are set, so a shifted or reversed table would show.
    NoteData notes{};
    notes[0] = 0xFFFF;
    notes[1] = 0x1234;
    notes[59] = 0xA05B;

    struct Case {
        const char* name;
        std::function<void(CMsg&)> write;
        Bytes frame; // u16 size, u16 id, payload
    };
    // Sizes count the four header bytes: a section report is 4 + 8 fields of 4 = 36 (0x24). A
    // burst request carries its section and count in single bytes, where 300 and 256 are held at
    // 255 instead of wrapping to 44 and 0.
    const Case cases[] = {
        {"SectionReportReq",
         [&](CMsg& m) { WriteSectionReportReq(m, report); },
         {0x24, 0x00, 0xAE, 0x0F,   // 36 bytes, 4014
          0x05, 0x00, 0x00, 0x00,   // section 5
          0x00, 0x00, 0xC0, 0x3F,   // step value 1.5
          0x07, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
          0x0C, 0x00, 0x00, 0x00,   // maximum combo 12
          0x52, 0x03, 0x00, 0x00}}, // HP 850
        {"SectionReportReq of the energy rule past a byte's sections",
         [&](CMsg& m) { WriteSectionReportReq(m, energy); },
         {0x24, 0x00, 0xAE, 0x0F, 0x2C, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00,
          0x02, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x00, 0x00, 0x00,
          0x60, 0x04, 0x00, 0x00}},
        {"the knock-out report",
         [](CMsg& m) { WriteSectionReportReq(m, KnockOutReport(40, {1, 2, 3, 4}, 9)); },
         {0x24, 0x00, 0xAE, 0x0F, 0x28, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,
          0x02, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x09, 0x00, 0x00, 0x00,
          0x6A, 0xFF, 0xFF, 0xFF}}, // HP -150
        {"GameFinishReq of a song that does not play", WriteGameFinishReq,
         {0x0A, 0x00, 0xB0, 0x0F, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00}},
        {"GameReadyReq", WriteGameReadyReq, {0x04, 0x00, 0xBB, 0x0F}},
        {"ComboMilestoneReq", [](CMsg& m) { WriteComboMilestoneReq(m, 3); }, {0x06, 0x00, 0xC3, 0x0F, 0x03, 0x00}},
        {"JudgeMilestoneReq", [](CMsg& m) { WriteJudgeMilestoneReq(m, 8); }, {0x06, 0x00, 0xCC, 0x0F, 0x08, 0x00}},
        {"EnergyBurstReq", [](CMsg& m) { WriteEnergyBurstReq(m, 12, 3, 1); },
         {0x07, 0x00, 0xCE, 0x0F, 0x0C, 0x03, 0x01}},
        {"EnergyBurstReq on a script of more sections than a byte holds",
         [](CMsg& m) { WriteEnergyBurstReq(m, 300, 256, 2); }, {0x07, 0x00, 0xCE, 0x0F, 0xFF, 0xFF, 0x02}},
        {"ReturnRoomReq", WriteReturnRoomReq, {0x04, 0x00, 0xC5, 0x0B}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FrameOf(c.write), c.frame) << c.name;

    // NoteDataReq: 124 bytes, 4023, the sixty values in order.
    Bytes noteFrame = {0x7C, 0x00, 0xB7, 0x0F, 0xFF, 0xFF, 0x34, 0x12};
    // The header and the first two values take 8 bytes. Growing to 122 fills values 2 to 58 with
    // zeros, and the last value then brings the frame to 124 (0x7C).
    noteFrame.resize(4 + 118, 0x00);
    noteFrame.insert(noteFrame.end(), {0x5B, 0xA0});
    EXPECT_EQ(FrameOf([&](CMsg& m) { WriteNoteDataReq(m, notes); }), noteFrame);
}

TEST(GameplayMsgTest, JudgementsCountInTheirSlotsOfTheReport)
{
    // The note engine's codes run from 4 down, not from 0 up: 0 is a miss.
    const struct {
        // Codes outside 0 to 4, here -1 and 5, also land in the miss slot, so any of these results
        // can index a table of four counts.
        std::int32_t code;
        EJudgeSlot slot;
    } cases[] = {{4, kPerfectSlot}, {3, kGreatSlot}, {2, kBadSlot}, {1, kMissSlot},
                 {0, kMissSlot},    {-1, kMissSlot}, {5, kMissSlot}};
    for (const auto& c : cases)
        EXPECT_EQ(JudgeSlot(c.code), c.slot) << c.code;

    // A section of two perfects, a great and a miss, reported as counted.
    std::array<std::uint32_t, 4> counts{};
    // The codes 4, 3, 4, 1 give counts of 2, 1, 0, 1 in slot order.
    for (std::int32_t code : {4, 3, 4, 1})
        ++counts[JudgeSlot(code)];
    CMsg m;
    WriteSectionReportReq(m, KnockOutReport(3, counts, 3));
    const Bytes frame = RecordingNet::Frame(m);
    // The counts begin at byte 12, after the header, the section and the step value, and take 16
    // bytes. Comparing just this range ties the slot order to the order on the wire.
    EXPECT_EQ(Bytes(frame.begin() + 12, frame.begin() + 28),
              (Bytes{0x02, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00}));
}

TEST(GameplayMsgTest, SectionReportsOfBothRules)
{
    // Seat 2, section 7, dance length 2.5, score 12345, gauge -20, counts
    // 5 1 0 2, and under the energy rule a bonus of 300.
    const Bytes plain = {0x02, 0x07, 0x00, 0x00, 0x00, 0x00, 0x00, 0x20, 0x40, 0x39, 0x30, 0x00,
                         0x00, 0xEC, 0xFF, 0xFF, 0xFF, 0x05, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00,
                         0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00};
    ASSERT_EQ(plain.size(), 33u);
    Bytes withBonus = plain;
    withBonus.insert(withBonus.end(), {0x2C, 0x01, 0x00, 0x00});

    struct Case {
        const char* name;
        Bytes payload;
        std::uint8_t rule;
        std::uint32_t bonus;
    };
    const Case read[] = {
        {"the life rule's 33 bytes", plain, 0, 0},
        {"the energy rule's 37 bytes", withBonus, 1, 300},
        {"a bonus the life rule has no use for", withBonus, 0, 0},
    };
    for (const Case& c : read) {
        CMsg m = From(c.payload).Msg(kMsgSectionReportAck);
        // The rule is passed in because the payload does not name it. Under rule 0 a trailing
        // bonus is left unread and reported as 0, while rule 1 takes 300 from the same bytes.
        const auto ack = ReadSectionReportAck(m, c.rule);
        ASSERT_TRUE(ack) << c.name;
        EXPECT_EQ(ack->seat, 2) << c.name;
        EXPECT_EQ(ack->section, 7u) << c.name;
        EXPECT_EQ(ack->danceLength, 2.5f) << c.name;
        EXPECT_EQ(ack->score, 12345u) << c.name;
        EXPECT_EQ(ack->gauge, -20) << c.name;
        EXPECT_EQ(ack->perfect, 5u) << c.name;
        EXPECT_EQ(ack->great, 1u) << c.name;
        EXPECT_EQ(ack->bad, 0u) << c.name;
        EXPECT_EQ(ack->miss, 2u) << c.name;
        EXPECT_EQ(ack->bonus, c.bonus) << c.name;
    }
    ExpectEveryCutDropped(plain, kMsgSectionReportAck,
                          [](CMsg& m) { return ReadSectionReportAck(m, 0).has_value(); }, "life rule");
    // These cuts include the one to 33 bytes, which the life rule accepts as whole. Under the
    // energy rule the bonus is required, so the same length is refused.
    ExpectEveryCutDropped(withBonus, kMsgSectionReportAck,
                          [](CMsg& m) { return ReadSectionReportAck(m, 1).has_value(); }, "energy rule");

    // An onlooker's seat still counts for the totals; what no seat or no
    // dancer could use is dropped.
    const auto with = [&](std::size_t at, Bytes bytes) {
        // Overwrites bytes in a copy of the plain report without changing its length, so a refusal
        // comes from the value and not from a short payload. The bytes given must fit between the
        // offset and the end.
        Bytes p = plain;
        std::copy(bytes.begin(), bytes.end(), p.begin() + std::ptrdiff_t(at));
        return p;
    };
    // Seats run up to 15 here. The dance lengths are floats, low byte first: 0xBF800000 is -1,
    // 0x7F800000 is infinity and 0x7FC00000 is not a number. Zero is still allowed.
    const struct {
        const char* name;
        Bytes payload;
        bool read;
    } edges[] = {
        {"an onlooker's seat", with(0, {0x0F}), true},
        {"seat 16", with(0, {0x10}), false},
        {"a dance length of 0", with(5, {0x00, 0x00, 0x00, 0x00}), true},
        {"a negative dance length", with(5, {0x00, 0x00, 0x80, 0xBF}), false},
        {"an infinite dance length", with(5, {0x00, 0x00, 0x80, 0x7F}), false},
        {"a dance length that is no number", with(5, {0x00, 0x00, 0xC0, 0x7F}), false},
    };
    for (const auto& e : edges) {
        CMsg m = From(e.payload).Msg(kMsgSectionReportAck);
        EXPECT_EQ(ReadSectionReportAck(m, 0).has_value(), e.read) << e.name;
    }
}

TEST(GameplayMsgTest, StartNoteDataMilestonesBurstsAndLeaving)
{
    {
        CMsg m = From({0x45, 0x23, 0x01, 0x00}).Msg(kMsgGameReadyAck);
        EXPECT_EQ(ReadGameReadyAck(m), std::optional<std::int32_t>(0x12345));
        // The value stays signed, so 0xFFFFFFFE must come out as -2 and must not be taken for a
        // failed read. The optional is what tells the two apart.
        CMsg late = From({0xFE, 0xFF, 0xFF, 0xFF}).Msg(kMsgGameReadyAck);
        EXPECT_EQ(ReadGameReadyAck(late), std::optional<std::int32_t>(-2)) << "the clock's value past 2^31";
        ExpectEveryCutDropped({0x45, 0x23, 0x01, 0x00}, kMsgGameReadyAck,
                              [](CMsg& c) { return ReadGameReadyAck(c).has_value(); }, "GameReadyAck");
    }
    {
        // Sixty values of two bytes, each with its index in the low byte and 0xA0 in the high one.
        // Value 59 is therefore 0xA03B, and a swapped byte order or a slipped index would be seen.
        Bytes table;
        for (int i = 0; i < 60; ++i)
            table.insert(table.end(), {std::uint8_t(i), 0xA0});
        CMsg m = From(table).Msg(kMsgNoteDataAck);
        const auto values = ReadNoteDataAck(m);
        ASSERT_TRUE(values);
        EXPECT_EQ((*values)[0], 0xA000);
        EXPECT_EQ((*values)[59], 0xA03B);
        Bytes longer = table;
        longer.push_back(0x77);
        CMsg more = From(longer).Msg(kMsgNoteDataAck);
        EXPECT_TRUE(ReadNoteDataAck(more)) << "bytes after the table are left alone";
        ExpectEveryCutDropped(table, kMsgNoteDataAck, [](CMsg& c) { return ReadNoteDataAck(c).has_value(); },
                              "NoteDataAck");
    }

    struct Milestone {
        const char* name;
        std::uint16_t id;
        Bytes payload;
        bool read;
    };
    // The payload is a seat byte and a two-byte code. Seats run from 0 to 5, combo codes from 0 to
    // 4 and judge codes from 0 to 8, with the last allowed value and the next one tried for each
    // code. The code 0x0100 has a low byte of 0, so it would pass for a valid one if it were
    // narrowed before the range check.
    const Milestone milestones[] = {
        {"combo code 4 of seat 3", kMsgComboMilestoneAck, {0x03, 0x04, 0x00}, true},
        {"combo code 5", kMsgComboMilestoneAck, {0x03, 0x05, 0x00}, false},
        {"a combo of seat 6", kMsgComboMilestoneAck, {0x06, 0x00, 0x00}, false},
        {"milestone 8 of seat 5", kMsgJudgeMilestoneAck, {0x05, 0x08, 0x00}, true},
        {"milestone 9", kMsgJudgeMilestoneAck, {0x05, 0x09, 0x00}, false},
        {"a milestone code past a byte", kMsgJudgeMilestoneAck, {0x00, 0x00, 0x01}, false},
        {"a milestone of seat 255", kMsgJudgeMilestoneAck, {0xFF, 0x00, 0x00}, false},
    };
    for (const Milestone& c : milestones) {
        CMsg m = From(c.payload).Msg(c.id);
        const auto ack = c.id == kMsgComboMilestoneAck ? ReadComboMilestoneAck(m) : ReadJudgeMilestoneAck(m);
        // This stops the test on a mismatch, before the fields or the cuts are looked at.
        ASSERT_EQ(ack.has_value(), c.read) << c.name;
        if (ack) {
            EXPECT_EQ(ack->seat, c.payload[0]) << c.name;
            // One payload byte is enough to compare, since an accepted code is at most 8 and its
            // high byte is 0.
            EXPECT_EQ(ack->code, c.payload[1]) << c.name;
        }
        // Only accepted payloads are cut. A refused one would be dropped at full length too, so
        // its prefixes would prove nothing about length.
        if (c.read)
            ExpectEveryCutDropped(c.payload, c.id, [&](CMsg& cut) {
                return (c.id == kMsgComboMilestoneAck ? ReadComboMilestoneAck(cut) : ReadJudgeMilestoneAck(cut))
                    .has_value();
            }, c.name);
    }

    {
        // The status takes four bytes, followed by one byte each for seat, first section, section
        // count and level. Among the cuts below is the bare status 0, which must be dropped,
        // because a granted burst needs all eight bytes.
        const Bytes burst = {0x00, 0x00, 0x00, 0x00, 0x02, 0x0A, 0x03, 0x01};
        CMsg m = From(burst).Msg(kMsgGameplayStatusAck);
        const auto ack = ReadGameplayStatusAck(m);
        ASSERT_TRUE(ack);
        EXPECT_EQ(ack->status, 0);
        EXPECT_EQ(ack->seat, 2);
        EXPECT_EQ(ack->firstSection, 10);
        EXPECT_EQ(ack->sections, 3);
        EXPECT_EQ(ack->level, 1);
        ExpectEveryCutDropped(burst, kMsgGameplayStatusAck,
                              [](CMsg& c) { return ReadGameplayStatusAck(c).has_value(); }, "GameplayStatusAck");

        // The same four-byte length is accepted once the status is not 0, so the status has to be
        // read before the rest is asked for.
        CMsg refused = From({0x01, 0x00, 0x00, 0x00}).Msg(kMsgGameplayStatusAck);
        const auto no = ReadGameplayStatusAck(refused);
        ASSERT_TRUE(no) << "a refusal needs only its status";
        EXPECT_EQ(no->status, 1);
        // Status 0 and the full length leave the level as the only reason to refuse. The next
        // payload does the same for the seat, where 5 is the last one allowed.
        CMsg level3 = From({0x00, 0x00, 0x00, 0x00, 0x02, 0x0A, 0x03, 0x03}).Msg(kMsgGameplayStatusAck);
        EXPECT_FALSE(ReadGameplayStatusAck(level3)) << "level 3 has no burst length";
        CMsg seat6 = From({0x00, 0x00, 0x00, 0x00, 0x06, 0x0A, 0x03, 0x01}).Msg(kMsgGameplayStatusAck);
        EXPECT_FALSE(ReadGameplayStatusAck(seat6)) << "an onlooker bursts no dance";
    }

    {
        CMsg granted = From({0x00, 0x00, 0x00, 0x00}).Msg(kMsgRoomLeaveAck);
        EXPECT_EQ(ReadRoomLeaveAck(granted), std::optional<std::int32_t>(0));
        // A refusal is still a message that was read: -1 comes back as a value, and only the
        // three-byte payload gives an empty optional.
        CMsg refused = From({0xFF, 0xFF, 0xFF, 0xFF}).Msg(kMsgRoomLeaveAck);
        EXPECT_EQ(ReadRoomLeaveAck(refused), std::optional<std::int32_t>(-1));
        CMsg cut = From({0x00, 0x00, 0x00}).Msg(kMsgRoomLeaveAck);
        EXPECT_FALSE(ReadRoomLeaveAck(cut));

        // The seat, the new host and the wedding byte; song play takes the seat.
        CMsg left = From({0x0F, 0x00, 0x00}).Msg(kMsgRoomLeaveBCAck);
        EXPECT_EQ(ReadPlayerLeft(left), std::optional<std::uint8_t>(15));
        CMsg past = From({0x10, 0x00, 0x00}).Msg(kMsgRoomLeaveBCAck);
        EXPECT_FALSE(ReadPlayerLeft(past));
        CMsg empty = From({}).Msg(kMsgRoomLeaveBCAck);
        EXPECT_FALSE(ReadPlayerLeft(empty));
    }
}

TEST(GameplayMsgTest, TheSettingsBlockByteForByte)
{
    // Most fields get values of their own, so that one written in another's place changes the
    // bytes.
    SettingsBlock b;
    b.randomValue = 0x11223344;
    b.sceneId = 5;
    b.dancers = 2;
    b.musicId = 10002;
    b.localSeat = 1;
    b.lengthValue = 95;
    b.levelValue = 3;
    b.difficulty = 1;
    b.songList = 1;
    b.roomMode = 4;
    b.teamPlay = 2;
    b.roomName = "Room A";
    b.speedIndex = 3;
    // The block holds the year as 26 (0x1A at offset 112), so reading it back gives 26 and not
    // 2026. The century does not survive the round trip.
    b.year = 2026;
    b.month = 12;
    b.day = 18;
    b.hour = 9;
    b.minute = 5;
    b.second = 7;
    b.msPerUnit = 1234;
    // The block starts with its own size, 0xB0 = 176. Four one-byte settings sit at 40 to 43, the
    // name fills 44 to 107, and the speed follows at 108. The other numbers take four bytes each,
    // low byte first, so song 10002 appears as 12 27 00 00 at 24.
    const Bytes golden = {
        0xB0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x44, 0x33, 0x22, 0x11, // 0
        0x05, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x12, 0x27, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, // 16
        0x5F, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x01, 0x01, 0x04, 0x02, 'R',  'o',  'o',  'm',  // 32
        ' ',  'A',  0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // 48
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // 64
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // 80
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, // 96
        0x1A, 0x00, 0x00, 0x00, 0x0C, 0x00, 0x00, 0x00, 0x12, 0x00, 0x00, 0x00, 0x09, 0x00, 0x00, 0x00, // 112
        0x05, 0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xD2, 0x04, 0x00, 0x00, // 128
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // 144
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // 160
    };
    ASSERT_EQ(golden.size(), 176u);
    const auto bytes = SettingsBytes(b);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.end()), golden);

    SettingsBlock back;
    ByteReader in(golden.data(), golden.size());
    ASSERT_TRUE(back.Read(in));
    EXPECT_EQ(back.roomName, "Room A");
    EXPECT_EQ(back.year, 26);
    EXPECT_EQ(back.musicId, 10002u);
    EXPECT_EQ(back.msPerUnit, 1234u);
    // Reading must consume the zeros at the end as well, so that whatever follows the block in a
    // replay starts at the right byte.
    EXPECT_TRUE(in.AtEnd());
    // One byte short is refused, even though the missing byte is only one of the closing zeros.
    ByteReader shortIn(golden.data(), golden.size() - 1);
    EXPECT_FALSE(SettingsBlock().Read(shortIn));
    Bytes otherSize = golden;
    // All 176 bytes are there, but the size at the head now says 177. The block is accepted only
    // when that number matches its fixed length.
    otherSize[0] = 0xB1;
    ByteReader wrong(otherSize.data(), otherSize.size());
    EXPECT_FALSE(SettingsBlock().Read(wrong));

    // A name past its field keeps 63 bytes and the NUL, and a two-byte
    // character that would reach the NUL's place is left out whole.
    const struct {
        const char* name;
        std::string roomName;
        std::size_t kept;
    } names[] = {
        {"seventy letters", std::string(70, 'x'), 63},
        {"62 letters and a character", std::string(62, 'a') + "\xB7\xBF", 62},
        {"61 letters and a character", std::string(61, 'a') + "\xB7\xBF", 63},
    };
    for (const auto& n : names) {
        b.roomName = n.roomName;
        const auto field = SettingsBytes(b);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(field.data() + 44), n.kept), n.roomName.substr(0, n.kept))
            << n.name;
        // The rest of the field up to byte 107 must be zero, which covers both the NUL and any
        // half of a character left behind by the cut.
        for (std::size_t i = 44 + n.kept; i < 108; ++i)
            ASSERT_EQ(field[i], 0) << n.name << " byte " << i;
        // Byte 108 is the first one after the name, so a name that ran over its field would
        // overwrite the speed index here.
        EXPECT_EQ(field[108], 3) << n.name << ": the speed stays where it is";
    }
}
