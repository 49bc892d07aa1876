// The match's messages as whole frames written out by hand: the round-data
// request and its answer (a song number tagged with list 1 keeping its low
// 24 bits, a refusal read as its status alone), the ready request, the six
// records of the announcement schedule and the short section report of the
// match. Every answer cut short is dropped.
#include "State/MatchMsg.h"

#include "tests/game/Payload.h"

#include <gtest/gtest.h>

#include <bit>
#include <functional>
#include <limits>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace match_msg;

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

// A round's data: status 0, song 0x01000005 (list 1, song 5), level 2, the
// mat's header of bytes 0x10 + i, the keyboard's of bytes 0x80 + i.
Bytes MusicData()
{
    Bytes b = {0x00, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x01, 0x02};
    for (int i = 0; i < 84; ++i)
        b.push_back(std::uint8_t(0x10 + i));
    for (int i = 0; i < 84; ++i)
        b.push_back(std::uint8_t(0x80 + i));
    return b;
}

// The schedule: round 0 at 30 s announcement 1, round 255 (none), round 2 at
// 300 s announcement 4, round 1 at 0 s announcement 0, two records of none.
const Bytes kSchedule = {
    0x00, 0x1E, 0x00, 0x00, 0x00, 0x01, // round 0, 30 s, announcement 1
    0xFF, 0x0A, 0x00, 0x00, 0x00, 0x02, // no round
    0x02, 0x2C, 0x01, 0x00, 0x00, 0x04, // round 2, 300 s, announcement 4
    0x01, 0x00, 0x00, 0x00, 0x00, 0x00, // round 1, 0 s
    0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, // no round
    0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, // no round
};

// Seat 3, section 7, dance length 1.5, score 12345, gauge -20, 9 perfect.
const Bytes kReport = {0x03, 0x07, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0x3F, 0x39, 0x30,
                       0x00, 0x00, 0xEC, 0xFF, 0xFF, 0xFF, 0x09, 0x00, 0x00, 0x00};

} // namespace

TEST(MatchMsg, RequestsAreTheirIdsAndTheRoundByte)
{
    EXPECT_EQ(FrameOf([](CMsg& m) { WriteMusicDataReq(m, 3); }), (Bytes{0x05, 0x00, 0xC7, 0x09, 0x03}));
    EXPECT_EQ(FrameOf([](CMsg& m) { WriteMatchReadyReq(m); }), (Bytes{0x04, 0x00, 0xCF, 0x09}));
}

TEST(MatchMsg, RoundDataGiveTheSongItsLevelAndBothHeaders)
{
    CMsg m = MsgOf(MusicData(), kMsgMatchMusicDataAck);
    const auto ack = ReadMusicDataAck(m);
    ASSERT_TRUE(ack);
    EXPECT_EQ(ack->status, 0);
    EXPECT_EQ(ack->songNumber, 5u);
    EXPECT_EQ(ack->level, 2);
    EXPECT_EQ(ack->matHeader.front(), 0x10);
    EXPECT_EQ(ack->matHeader.back(), 0x10 + 83);
    EXPECT_EQ(ack->keyboardHeader.front(), 0x80);
    EXPECT_EQ(ack->keyboardHeader.back(), 0x80 + 83);

    // Only a top byte of 1 is a list tag; any other number is the song's own.
    for (const auto& [top, expected] :
         {std::pair<std::uint8_t, std::uint32_t>{0x00, 5u}, {0x01, 5u}, {0x02, 0x02000005u}, {0xFF, 0xFF000005u}}) {
        Bytes b = MusicData();
        b[7] = top;
        CMsg tagged = MsgOf(b, kMsgMatchMusicDataAck);
        const auto read = ReadMusicDataAck(tagged);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->songNumber, expected) << int(top);
    }
    ExpectEveryCutDropped(MusicData(), kMsgMatchMusicDataAck, ReadMusicDataAck, "2504");
}

TEST(MatchMsg, ARefusedRoundIsItsStatusAlone)
{
    CMsg m = MsgOf({0xFE, 0xFF, 0xFF, 0xFF}, kMsgMatchMusicDataAck);
    const auto ack = ReadMusicDataAck(m);
    ASSERT_TRUE(ack);
    EXPECT_EQ(ack->status, -2);
    CMsg cut = MsgOf({0x01, 0x00, 0x00}, kMsgMatchMusicDataAck);
    EXPECT_FALSE(ReadMusicDataAck(cut));
}

TEST(MatchMsg, TheScheduleIsItsSixRecordsInOrder)
{
    CMsg m = MsgOf(kSchedule, kMsgMatchRoundAck);
    const auto records = ReadMatchRoundAck(m);
    ASSERT_TRUE(records);
    const RoundEvent expected[] = {{0, 1, 30}, {255, 2, 10}, {2, 4, 300}, {1, 0, 0}, {255, 0, 0}, {255, 0, 0}};
    for (std::size_t i = 0; i < records->size(); ++i) {
        EXPECT_EQ((*records)[i].round, expected[i].round) << i;
        EXPECT_EQ((*records)[i].announcement, expected[i].announcement) << i;
        EXPECT_EQ((*records)[i].secondsLeft, expected[i].secondsLeft) << i;
    }
    ExpectEveryCutDropped(kSchedule, kMsgMatchRoundAck, ReadMatchRoundAck, "2506");
}

TEST(MatchMsg, TheMatchReportCarriesOnlyThePerfectCount)
{
    Bytes withMore = kReport;
    // Bytes after the perfect count are not the match's.
    for (int i = 0; i < 16; ++i)
        withMore.push_back(0x77);
    for (const Bytes& bytes : {kReport, withMore}) {
        CMsg m = MsgOf(bytes, 4015);
        const auto report = ReadSectionReportAck(m);
        ASSERT_TRUE(report);
        EXPECT_EQ(report->seat, 3);
        EXPECT_EQ(report->section, 7u);
        EXPECT_EQ(report->danceLength, 1.5f);
        EXPECT_EQ(report->score, 12345u);
        EXPECT_EQ(report->gauge, -20);
        EXPECT_EQ(report->perfect, 9u);
        EXPECT_EQ(report->great + report->bad + report->miss + report->bonus, 0u);
    }
    ExpectEveryCutDropped(kReport, 4015, ReadSectionReportAck, "4015");

    // A seat past the sixteen, or a length no dancer can take, drops it.
    const auto put = [](Bytes b, std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
        return b;
    };
    Bytes seat16 = kReport;
    seat16[0] = 16;
    for (const Bytes& bad : {seat16, put(kReport, 5, std::bit_cast<std::uint32_t>(-1.0f)),
                             put(kReport, 5, std::bit_cast<std::uint32_t>(std::numeric_limits<float>::infinity()))}) {
        CMsg m = MsgOf(bad, 4015);
        EXPECT_FALSE(ReadSectionReportAck(m));
    }
}
