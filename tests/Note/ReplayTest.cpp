// The replay recorder: its records against bytes laid out by hand from the
// file's field table, the rules for what it takes in which state, and the
// header fields the set-up fills.
#include "Note/Replay.h"

#include "GoldenChart.h"
#include "System/LogMgr.h"
#include "System/Timer.h"
#include "platform/ByteIO.h"
#include "platform/PathResolver.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

using namespace golden;

namespace {

// Serialises one record on its own, so that a test can compare the whole byte image at once. A
// Write that fails is reported, but EXPECT does not leave the function, so the bytes written up to
// then still come back and the comparison goes on.
template <class Record>
std::vector<std::uint8_t> Written(const Record& record)
{
    ByteWriter out;
    EXPECT_TRUE(record.Write(out));
    return out.Take();
}

// Stores a value lowest byte first, whatever the byte order of the machine: 0x12345678 becomes 78
// 56 34 12. The checked at() throws on an offset past the end, so a wrong table offset stops the
// test instead of spoiling memory.
void Put32(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        bytes.at(offset + i) = static_cast<std::uint8_t>(v >> (8 * i));
}

// Copies the characters without a closing NUL; the callers rely on the buffer being zeroed
// beforehand for that. The length comes from the string, so an embedded NUL is copied too. Nothing
// checks the end here: offset plus length must stay inside the vector.
void PutText(std::vector<std::uint8_t>& bytes, std::size_t offset, const std::string& text)
{
    std::copy(text.begin(), text.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset));
}

// A player whose every field holds a value of its own, the ones the block
// leaves out too.
SUserInfo SamplePlayer()
{
    SUserInfo p;
    // Fifteen letters and a two-byte character: the character does not fit.
    p.nickname = "ABCDEFGHIJKLMNO\xC3\xC0";
    p.sex = 1;
    p.marriageState = 3;
    p.coupleName = "Partner";
    p.age = 23;
    // Two neighbouring flags with different values: 0x31 is expected in byte 19 of the block,
    // while 0x32 must not turn up, and a block read back leaves the second flag at its default of
    // 1.
    p.privacyFlag1 = 0x31;
    p.privacyFlag2 = 0x32;
    p.detailsPublic = 1;
    p.skinColour = 3;
    p.team = 2;
    p.readyState = 4;
    p.inputKind = 0;
    // A value other than kNoItem, so that the default found after reading a block shows that the
    // base look is not stored there.
    p.baseLook.fill(900001);
    // The numbers from here on count upwards without a repeat, so two counters written to each
    // other's offsets give different bytes and fail the comparison. 25, for profileNumberB, is one
    // that the block does not hold.
    p.level = 10;
    p.experience = 11;
    p.gamesPlayed = 12;
    p.wins = 13;
    p.draws = 14;
    p.losses = 15;
    p.charmCount = 16;
    p.perfectTotal = 17;
    p.goodTotal = 18;
    p.badTotal = 19;
    p.missTotal = 20;
    p.gCoins = 21;
    p.mCoins = 22;
    p.privity = 23;
    p.profileNumberA = 24;
    p.profileNumberB = 25;
    p.familyName = "Family";
    p.familyContribution = 26;
    p.familyNote = "Note";
    p.address = "Street 1";
    // Slot i wears item 100 + i, so a value tells its slot: 106 is the seventh item, the one an
    // untagged block lacks.
    for (int i = 0; i < SUserInfo::kAvatarSlots; ++i)
        p.wornItems[static_cast<std::size_t>(i)] = 100 + i;
    p.bodyShape = 110;
    p.roomNumber = 27;
    p.smallSpeakerCount = 28;
    p.mvpGrade = 29;
    p.city = "City";
    p.qqNumber = "12345";
    p.longText = "Long text";
    p.constellation = "Leo";
    p.isFriend = 1;
    p.inUserList = 1;
    p.bagExpansion1 = 5;
    p.bagExpansion2 = 6;
    p.leaderboardRank = 30;
    p.bigSpeakerCount = 31;
    p.roomPose = 2;
    return p;
}

// SamplePlayer's block, placed field by field at the offsets of the table.
std::vector<std::uint8_t> SampleBlock()
{
    // Whatever is not placed below stays zero and is expected as zero, so the comparison also
    // covers the gaps, such as byte 24 and bytes 104 to 111.
    std::vector<std::uint8_t> b(kReplayPlayerBlockSize, 0);
    // The name field is bytes 0 to 16. The fifteen letters fill 0 to 14, and the two-byte
    // character would take 15 and 16 and leave no room for the NUL, so it is dropped whole instead
    // of being split.
    PutText(b, 0, "ABCDEFGHIJKLMNO");
    b[17] = 1;    // sex
    b[18] = 23;   // age
    b[19] = 0x31; // the byte after the age
    b[20] = 1;    // open details
    b[21] = 3;    // skin colour
    b[22] = 2;    // team
    b[23] = 4;    // ready
    b[25] = 0;    // input: dance mat
    // Seventeen words from offset 28 to 95, right up to the family contribution at 96. The zeros
    // at places 7, 8 and 12 are offsets 56, 60 and 76, which the writer must leave empty. The 24
    // at the end is profileNumberA.
    const std::uint32_t counters[17] = {10, 11, 12, 13, 14, 15, 16, 0, 0, 17, 18, 19, 0, 20, 21, 22, 24};
    for (std::size_t i = 0; i < 17; ++i)
        Put32(b, 28 + 4 * i, counters[i]);
    Put32(b, 96, 26);  // family contribution
    Put32(b, 100, 23); // intimacy
    PutText(b, 112, "Family");
    PutText(b, 372, "Street 1");
    // Eleven items of four bytes, from 632 to 675. The seventh starts at 632 + 24 = 656, the place
    // the untagged test cuts out.
    for (std::size_t i = 0; i < 11; ++i)
        Put32(b, 632 + 4 * i, 100 + static_cast<std::uint32_t>(i));
    Put32(b, 684, 110); // body shape, the third after the items
    Put32(b, 696, 27);
    Put32(b, 700, 28);
    Put32(b, 704, 29);
    PutText(b, 708, "City");
    PutText(b, 721, "12345");
    PutText(b, 734, "Long text");
    // Seven bytes up to the flag at 1142, so the longest text that still has its NUL is six bytes.
    // The test of unterminated texts depends on this size.
    PutText(b, 1135, "Leo");
    b[1142] = 1;
    b[1143] = 1;
    b[1144] = 5;
    b[1145] = 6;
    Put32(b, 1148, 30);
    Put32(b, 1152, 31);
    return b;
}

} // namespace

// Checks writer and reader separately against the block laid out by hand, so that an offset wrong
// in both the same way cannot cancel out. Then it reads the shorter untagged layout and a block
// that ends too early.
TEST(ReplayRecordTest, APlayerBlockHoldsItsFieldsAtTheirOffsetsAndReadsBack)
{
    ByteWriter out;
    ASSERT_TRUE(WriteReplayPlayerBlock(out, SamplePlayer()));
    const std::vector<std::uint8_t> golden = SampleBlock();
    EXPECT_EQ(out.Bytes(), golden);

    SUserInfo read;
    ByteReader in(golden);
    ASSERT_TRUE(ReadReplayPlayerBlock(in, read, false));
    EXPECT_TRUE(in.AtEnd());
    // Writing the record just read compares all stored fields in one go; a field the reader misses
    // or puts elsewhere changes the bytes.
    ByteWriter again;
    WriteReplayPlayerBlock(again, read);
    EXPECT_EQ(again.Bytes(), golden);
    // What the block does not hold keeps a fresh record's value.
    EXPECT_EQ(read.coupleName, "");
    EXPECT_EQ(read.baseLook[0], kNoItem);
    EXPECT_EQ(read.roomPose, 255);
    EXPECT_EQ(read.privacyFlag2, 1);

    // An untagged file's block lacks the seventh item: its 1152 bytes read
    // the same fields, and that slot holds none.
    std::vector<std::uint8_t> untagged = golden;
    // Removes bytes 656 to 659, which takes 1156 bytes down to 1152. All that follows moves down
    // by four, the body shape from 684 to 680 for instance, so the reader has to leave out the
    // slot and not merely stop early.
    untagged.erase(untagged.begin() + 632 + 6 * 4, untagged.begin() + 632 + 7 * 4);
    ASSERT_EQ(untagged.size(), kReplayPlayerBlockSizeUntagged);
    SUserInfo old;
    ByteReader oldIn(untagged);
    ASSERT_TRUE(ReadReplayPlayerBlock(oldIn, old, true));
    EXPECT_TRUE(oldIn.AtEnd());
    // The slots on both sides keep their items: 107 stays in slot 7 and does not slide into the
    // empty slot 6, and the fields after the items are found at their shifted places.
    EXPECT_EQ(old.wornItems[5], 105);
    EXPECT_EQ(old.wornItems[6], kNoItem);
    EXPECT_EQ(old.wornItems[7], 107);
    EXPECT_EQ(old.bodyShape, 110);
    EXPECT_EQ(old.bigSpeakerCount, 31u);

    // One missing byte at the end is enough for a refusal, though it belongs to the last counter
    // and the rest is there.
    SUserInfo cut;
    ByteReader shortIn(golden.data(), golden.size() - 1);
    EXPECT_FALSE(ReadReplayPlayerBlock(shortIn, cut, false));
}

// Compares the fixed-size records with bytes written by hand: a step takes 56 bytes and an event
// 44. The step is written first and then read; the event is read first and then written.
TEST(ReplayRecordTest, StepAndEventRecordsByteForByte)
{
    SReplayStep step;
    step.seat = 3;
    step.section = 7;
    step.bar = 12;
    step.value = 1.5f;
    step.score = 123456;
    step.life = -80;
    step.round = 2;
    // Seven words of four bytes and 28 zeros make 56. The seat is one byte followed by three
    // zeros, 1.5 is 0x3FC00000, 123456 is 0x0001E240 and -80 is 0xFFFFFFB0, each stored lowest
    // byte first.
    const auto stepBytes = Cat({Hex("03 000000 | 07000000 | 0C000000 | 0000C03F | 40E20100 | B0FFFFFF | 02000000"),
                                Zeros(28)});
    EXPECT_EQ(Written(step), stepBytes);
    SReplayStep stepBack;
    ByteReader stepIn(stepBytes);
    ASSERT_TRUE(stepBack.Read(stepIn));
    EXPECT_EQ(Written(stepBack), stepBytes);

    // Eight words, three single bytes and nine zeros make 44. The subject 0xE2 lies above the
    // seats, so it also shows that the byte is read back as 226 and not as a negative number. The
    // state word 1 is kPending.
    const auto eventBytes = Cat({Hex("E2 000000 | 0C000000 | E8030000 | 01 000000 | 0000803F | 000000C0 | 0000003F"),
                                 Hex("FFFFFFFF | 03 FF 07"), Zeros(9)});
    SReplayEvent event;
    ByteReader eventIn(eventBytes);
    ASSERT_TRUE(event.Read(eventIn));
    EXPECT_EQ(event.subject, 0xE2);
    EXPECT_EQ(event.type, 12);
    EXPECT_EQ(event.time, 1000u);
    EXPECT_EQ(event.state, SReplayEvent::kPending);
    EXPECT_EQ(event.b, -2.0f);
    EXPECT_EQ(event.d, -1);
    EXPECT_EQ(event.g, 7);
    EXPECT_EQ(Written(event), eventBytes);
}

namespace {

// Hands each test a recorder that is already recording, since steps and plain events are dropped
// in the idle state. A test that needs another state makes its own recorder or changes this one.
class ReplayRecorderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        replay.Reset();
        replay.BeginRecording();
    }
    CReplay replay;
};

// Names the four adders, so that one table can run them all through the same checks.
enum class Adder { Event, Show, Seat, Couple };

// Calls the chosen adder with fixed values for everything but the subject and the type, since the
// caller only looks at whether the event is kept and under which subject.
void Add(CReplay& replay, Adder adder, std::int32_t subject, std::int32_t type)
{
    switch (adder) {
    case Adder::Event: replay.AddEvent(500, subject, type, 1.0f, 2.0f, 3.0f, 4); break;
    case Adder::Show: replay.AddShowEvent(500, subject, type, 5, 6, 7, 1.0f, 2.0f, 3.0f); break;
    case Adder::Seat: replay.AddSeatEvent(500, subject, type, 5, 1.0f, 2.0f, 3.0f); break;
    case Adder::Couple: replay.AddCoupleEvent(500, subject, type, 6, 7); break;
    }
}

} // namespace

// Runs every adder through the edges of its subject range and through the states. Plain and show
// events need a running recording and also take -1 and some subjects from 224 up; seat and couple
// events take the seats 0 to 5, and are kept in the idle and ended states too.
TEST_F(ReplayRecorderTest, EachAdderTakesItsSubjectsInItsStates)
{
    // The subject byte is compared for stored cases alone; the refused ones carry a 0 there that
    // means nothing.
    struct Case {
        Adder adder;
        std::int32_t subject;
        std::int32_t state; // idle, recording, ended or playing back
        bool stored;
        std::uint8_t subjectByte;
    };
    constexpr std::int32_t idle = CReplay::kIdle, rec = CReplay::kRecording, ended = CReplay::kRecordingEnded,
                           play = CReplay::kPlaying;
    // The subjects sit on both sides of each limit: 5 is kept and 6 is not, 223 is refused and 224
    // kept, 255 is kept and 256 refused. -1 and 255 both end up as the byte 0xFF.
    const Case cases[] = {
        {Adder::Event, -1, rec, true, 0xFF},   {Adder::Event, 0, rec, true, 0},
        {Adder::Event, 5, rec, true, 5},       {Adder::Event, 6, rec, false, 0},
        {Adder::Event, 223, rec, false, 0},    {Adder::Event, 224, rec, true, 224},
        {Adder::Event, 241, rec, true, 241},   {Adder::Event, 255, rec, true, 0xFF},
        {Adder::Event, 256, rec, false, 0},    {Adder::Event, -2, rec, false, 0},
        {Adder::Event, 0, idle, false, 0},     {Adder::Event, 0, ended, false, 0},
        {Adder::Show, -1, rec, true, 0xFF},    {Adder::Show, 3, rec, true, 3},
        {Adder::Show, 240, rec, true, 240},    {Adder::Show, 6, rec, false, 0},
        {Adder::Show, 3, idle, false, 0},      {Adder::Show, 3, ended, false, 0},
        {Adder::Seat, 0, rec, true, 0},        {Adder::Seat, 5, idle, true, 5},
        {Adder::Seat, 2, ended, true, 2},      {Adder::Seat, -1, rec, false, 0},
        {Adder::Seat, 6, rec, false, 0},       {Adder::Seat, 240, rec, false, 0},
        {Adder::Couple, 0, rec, true, 0},      {Adder::Couple, 5, idle, true, 5},
        {Adder::Couple, 4, ended, true, 4},    {Adder::Couple, -1, rec, false, 0},
        {Adder::Couple, 6, rec, false, 0},     {Adder::Couple, 224, rec, false, 0},
        // A playback records nothing: what it plays would come back twice.
        {Adder::Event, 0, play, false, 0},     {Adder::Show, 0, play, false, 0},
        {Adder::Seat, 0, play, false, 0},      {Adder::Couple, 0, play, false, 0},
    };
    for (const Case& c : cases) {
        // A recorder of its own for each case, because the song-over event and the start of a
        // playback change the state for whatever comes after.
        CReplay r;
        r.Reset();
        if (c.state != idle)
            r.BeginRecording();
        // The ended state is reached the way a song reaches it, through the song-over event. That
        // event needs the recording state and is itself stored, which is why the count is taken
        // after it.
        if (c.state == ended)
            r.AddEvent(100, -1, CReplay::kSongOverEvent, 0, 0, 0, -1);
        if (c.state == play)
            r.StartPlayback();
        const std::size_t before = r.GetEvents().size();
        Add(r, c.adder, c.subject, 5);
        const std::size_t added = r.GetEvents().size() - before;
        EXPECT_EQ(added, c.stored ? 1u : 0u) << int(c.adder) << " subject " << c.subject << " state " << c.state;
        // Checked for refused events as well: the header's count must follow the list in both
        // cases.
        EXPECT_EQ(r.GetHeader().eventCount, r.GetEvents().size());
        // The check of the count keeps back() from being called on an empty list when an event
        // that should have been stored was not; the EXPECT above has reported that already.
        if (c.stored && added == 1) {
            EXPECT_EQ(r.GetEvents().back().subject, c.subjectByte) << int(c.adder) << " subject " << c.subject;
        }
    }
}

// Gives each adder different arguments and checks where they land in the common record, and what
// it puts into the places it has no argument for.
TEST_F(ReplayRecorderTest, EachAdderFillsItsOwnValues)
{
    replay.AddEvent(10, 1, 2, 1.0f, 2.0f, 3.0f, -1);
    replay.AddSeatEvent(20, 2, 8, 3, 4.0f, 5.0f, 6.0f);
    replay.AddCoupleEvent(30, 3, 13, 12, 0xFF);
    replay.AddShowEvent(40, 4, 22, 1, 9, 8000, 7.0f, 8.0f, 9.0f);
    // The same 1, 9 and 8000 as the call before, but with type 23 instead of 22: the expected row
    // holds zeros in their places, so the type decides whether these values are kept.
    replay.AddShowEvent(50, 4, 23, 1, 9, 8000, 0.0f, 0.0f, 0.0f);
    struct Expected {
        std::uint32_t time;
        std::int32_t type;
        float a;
        std::int32_t d;
        std::uint8_t e, f, g;
    };
    // Read against the calls: the seat event's 3 goes to E and F is filled with 0xFF; the couple
    // event's 12 and 0xFF go to F and G and E is filled with 0xFF; the show event of type 22 keeps
    // 8000 in D and 1 and 9 in E and F.
    const Expected expected[] = {
        {10, 2, 1.0f, -1, 0, 0, 0},          {20, 8, 4.0f, -1, 3, 0xFF, 0}, {30, 13, 0.0f, -1, 0xFF, 12, 0xFF},
        {40, 22, 7.0f, 8000, 1, 9, 0},       {50, 23, 0.0f, 0, 0, 0, 0},
    };
    const auto& events = replay.GetEvents();
    // Stops here if the counts differ, since the loop below indexes both lists with the same i.
    ASSERT_EQ(events.size(), std::size(expected));
    for (std::size_t i = 0; i < events.size(); ++i) {
        const SReplayEvent& ev = events[i];
        const Expected& x = expected[i];
        EXPECT_EQ(ev.time, x.time) << i;
        EXPECT_EQ(ev.type, x.type) << i;
        EXPECT_EQ(ev.state, SReplayEvent::kPending) << i;
        EXPECT_EQ(ev.a, x.a) << i;
        EXPECT_EQ(ev.d, x.d) << i;
        EXPECT_EQ(ev.e, x.e) << i;
        EXPECT_EQ(ev.f, x.f) << i;
        EXPECT_EQ(ev.g, x.g) << i;
    }
    EXPECT_EQ(replay.GetHeader().eventCount, 5u);
}

// After the song-over event, steps, plain events and show events are dropped, while seat and
// couple events still come in.
TEST_F(ReplayRecorderTest, TheSongOverEventEndsTheRecordingOfStepsAndPlainEvents)
{
    SReplayStep step;
    step.seat = 1;
    step.round = 0;
    replay.AddStep(step);
    replay.AddEvent(9000, -1, CReplay::kSongOverEvent, 0, 0, 0, -1);
    EXPECT_EQ(replay.GetState(), CReplay::kRecordingEnded);

    replay.AddStep(step);
    replay.AddEvent(9100, 1, 6, 0, 0, 0, 2);
    replay.AddShowEvent(9100, 1, 22, 0, 0, 0, 0, 0, 0);
    replay.AddSeatEvent(9200, 1, 9, 2, 0, 0, 0);
    replay.AddCoupleEvent(9300, 1, 5, 3, 0);
    EXPECT_EQ(replay.GetSteps(0, 1).size(), 1u);
    // Five events were offered and three remain: the song-over event itself, then the seat event 9
    // and the couple event 5. The plain event 6 and the show event 22 are gone.
    ASSERT_EQ(replay.GetEvents().size(), 3u);
    EXPECT_EQ(replay.GetEvents()[1].type, 9);
    EXPECT_EQ(replay.GetEvents()[2].type, 5);
}

// Each step goes to the list for its round and seat, in the order added, and a step whose round or
// seat is out of range is dropped without touching another list.
TEST_F(ReplayRecorderTest, StepsGoToTheListOfTheirRoundAndSeatAndNoFurther)
{
    const struct {
        std::uint8_t seat;
        std::int32_t round;
        bool kept;
    } cases[] = {{0, 0, true}, {5, 4, true}, {2, 1, true}, {2, 1, true}, {6, 0, false}, {0, 5, false}, {0, -1, false}};
    for (const auto& c : cases) {
        SReplayStep step;
        step.seat = c.seat;
        step.round = c.round;
        // Marks a step with where it belongs, so a step in the wrong list can be told: round 1 and
        // seat 2 give 12. Steps are looked up with the round first and the seat second.
        step.section = c.round * 10 + c.seat;
        replay.AddStep(step);
    }
    EXPECT_EQ(replay.GetSteps(0, 0).size(), 1u);
    EXPECT_EQ(replay.GetSteps(4, 5).size(), 1u);
    ASSERT_EQ(replay.GetSteps(1, 2).size(), 2u);
    EXPECT_EQ(replay.GetSteps(1, 2)[1].section, 12);
    // The sum over all lists must be the four kept steps; a refused one that slipped into some
    // other list would raise it.
    std::size_t total = 0;
    for (int r = 0; r < kReplayRounds; ++r)
        for (int s = 0; s < kReplaySeats; ++s)
            total += replay.GetSteps(r, s).size();
    EXPECT_EQ(total, 4u);
    // Asking for a round past the last gives an empty list, so a caller can look without checking
    // the range first.
    EXPECT_TRUE(replay.GetSteps(5, 0).empty());

    // A recorder on which BeginRecording was not called keeps no steps.
    CReplay idle;
    idle.AddStep(SReplayStep{});
    EXPECT_TRUE(idle.GetSteps(0, 0).empty());
}

// Goes through the set-up calls one by one: what each puts into the header, that indexes out of
// range change nothing, and what a repeated call does.
TEST_F(ReplayRecorderTest, TheSetUpFillsTheHeader)
{
    // Byte i holds i + 1, so each byte shows whether it was left alone.
    std::array<std::uint8_t, SReplayHeader::kSettingsSize> block{};
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<std::uint8_t>(i + 1);
    replay.SetSettings(block);
    EXPECT_EQ(replay.GetCurrentRound(), 0);
    const auto& settings = replay.GetHeader().settings;
    // The recorder writes its own mark over bytes 4 to 8. Comparing five bytes includes the
    // closing NUL, and bytes 3 and 9 still hold 4 and 10, so nothing beside it was overwritten.
    EXPECT_EQ(std::memcmp(settings.data() + 4, "VykR", 5), 0);
    EXPECT_EQ(settings[3], 4);
    EXPECT_EQ(settings[9], 10);
    EXPECT_EQ(settings[175], 176);

    // The round count goes up with each accepted call and is not the highest round plus one:
    // rounds 0 and 2 make 2, and round 1 stays at -1 in between.
    replay.SetRoundMusic(0, 17);
    replay.SetRoundMusic(2, 19);
    replay.SetRoundMusic(5, 99); // no such round
    EXPECT_EQ(replay.GetRoundCount(), 2);
    EXPECT_EQ(replay.GetHeader().roundMusic, (std::array<std::int32_t, 5>{17, -1, 19, -1, -1}));
    // Six more calls for the same round would bring the count to 8; it stops at kReplayRounds.
    for (int i = 0; i < 6; ++i)
        replay.SetRoundMusic(1, 18);
    EXPECT_EQ(replay.GetRoundCount(), kReplayRounds);

    SUserInfo a = SamplePlayer(), b = SamplePlayer();
    b.nickname = "Second";
    replay.AddPlayer(a, 4);
    replay.AddPlayer(b, 1);
    replay.AddPlayer(b, 4); // the seat again: a new copy, the same place
    replay.AddPlayer(a, 6);
    EXPECT_EQ(replay.GetPlayerCount(), 2);
    // Seats are listed in the order the players were added, not sorted. The unused places are 0,
    // which is also a seat number, so the list has to be read together with the player count.
    EXPECT_EQ(replay.GetHeader().playerSeats, (std::array<std::int32_t, 6>{4, 1, 0, 0, 0, 0}));
    ASSERT_NE(replay.GetPlayer(4), nullptr);
    EXPECT_EQ(replay.GetPlayer(4)->nickname, "Second");
    EXPECT_EQ(replay.GetPlayer(0), nullptr);
    EXPECT_EQ(replay.GetPlayer(6), nullptr);
    EXPECT_EQ(replay.GetSeatState(1), CReplay::kSeatDancing);
    EXPECT_EQ(replay.GetSeatState(0), 0);

    replay.SetSeatPosition(1, 1.0f, -2.0f, 3.5f);
    replay.SetSeatPosition(6, 9.0f, 9.0f, 9.0f);
    EXPECT_EQ(replay.GetHeader().startPositions[1], (std::array<float, 3>{1.0f, -2.0f, 3.5f}));
    // A seat may be its own partner, as seat 1 is here. Seats that were given none hold 0xFF, and
    // the call for seat 6 leaves the map as it was.
    replay.SetPartner(0, 4);
    replay.SetPartner(1, 1);
    replay.SetPartner(6, 2);
    EXPECT_EQ(replay.GetCoupleMap(), (std::array<std::uint8_t, 6>{4, 1, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(replay.GetHeader().coupleMap, replay.GetCoupleMap());
    // 55 is the last place: the bytes start at 308 of the 364-byte header and so number 56. The
    // value offered for place 56 must leave that last one at 0xFF.
    replay.SetCoupleByte(0, 1);
    replay.SetCoupleByte(55, 0xFF);
    replay.SetCoupleByte(56, 7);
    EXPECT_EQ(replay.GetHeader().coupleBytes[0], 1);
    EXPECT_EQ(replay.GetHeader().coupleBytes[55], 0xFF);

    // The first offset other than zero stays: 0 does not count as set, 480 is taken and 520 comes
    // too late.
    replay.SetTimeOffset(0);
    replay.SetTimeOffset(480);
    replay.SetTimeOffset(520);
    EXPECT_EQ(replay.GetHeader().timeOffset, 480u);
}

// Fills a recorder as far as it goes, resets it and fills it again, so anything left behind shows
// up either in the comparison with a fresh header or in the second filling.
TEST_F(ReplayRecorderTest, ResetEmptiesEverythingSoARecorderCanBeFilledAgain)
{
    std::array<std::uint8_t, SReplayHeader::kSettingsSize> block{};
    block.fill(0xAA);
    replay.SetSettings(block);
    replay.SetRoundMusic(0, 5);
    // All six places of the header's seat list are used, so a player count left over after Reset
    // would have no room for the six players added below.
    for (int seat = 0; seat < kReplaySeats; ++seat)
        replay.AddPlayer(SamplePlayer(), seat);
    replay.SetPartner(2, 3);
    replay.SetTimeOffset(300);
    SReplayStep step;
    replay.AddStep(step);
    replay.AddEvent(1, 0, 2, 0, 0, 0, -1);

    replay.Reset();
    EXPECT_EQ(replay.GetState(), CReplay::kIdle);
    EXPECT_EQ(replay.GetCurrentRound(), -1);
    EXPECT_EQ(replay.GetRoundCount(), 0);
    EXPECT_EQ(replay.GetPlayerCount(), 0);
    EXPECT_EQ(replay.GetPlayer(0), nullptr);
    EXPECT_TRUE(replay.GetEvents().empty());
    EXPECT_TRUE(replay.GetSteps(0, 0).empty());
    // Compares the whole header at once with a default one, which also covers the 0xAA settings,
    // the time offset and the event count.
    EXPECT_EQ(Written(replay.GetHeader()), Written(SReplayHeader{}));
    EXPECT_EQ(replay.GetCoupleMap()[2], 0xFF);

    // Six more players fit the header's list again.
    for (int seat = 0; seat < kReplaySeats; ++seat)
        replay.AddPlayer(SamplePlayer(), kReplaySeats - 1 - seat);
    // Seats were added from 5 down to 0, the reverse of the first filling, so this order can only
    // come from the second one.
    EXPECT_EQ(replay.GetHeader().playerSeats, (std::array<std::int32_t, 6>{5, 4, 3, 2, 1, 0}));
    EXPECT_EQ(replay.GetHeader().startPositions[0], (std::array<float, 3>{}));
}

namespace {

// A one-dancer song saved on 19 December 2026 at 05:07:09: dancer "ABC..."
// on seat 2, one round of music 17, one step and an event of each adder.
struct SmallSong {
    // Builds the block in a vector, since Put32 works on vectors, and copies it into the array
    // that SetSettings takes.
    std::array<std::uint8_t, SReplayHeader::kSettingsSize> Settings() const
    {
        std::vector<std::uint8_t> b(SReplayHeader::kSettingsSize, 0);
        Put32(b, 0, 176);
        for (std::size_t i = 4; i < 9; ++i)
            b[i] = 0xEE; // the recorder's mark goes here
        Put32(b, 12, 0x12345678);
        Put32(b, 16, 7);  // scene
        Put32(b, 20, 1);  // dancers
        Put32(b, 24, 17); // music
        b[28] = 2;        // the recording player's seat
        // Year, month, day, hour, minute and second, one word each from offset 112. The file's
        // name is made from them: 261219050709.
        const std::uint32_t date[6] = {26, 12, 19, 5, 7, 9};
        for (std::size_t i = 0; i < 6; ++i)
            Put32(b, 112 + 4 * i, date[i]);
        std::array<std::uint8_t, SReplayHeader::kSettingsSize> block{};
        std::copy(b.begin(), b.end(), block.begin());
        return block;
    }

    // Fills the recorder through its public calls. It resets first, so it can be used on a
    // recorder that already holds something, and it leaves it in the ended state. The song-over
    // event must stay last: the plain event, the show event and the step would be dropped after
    // it.
    void Record(CReplay& replay) const
    {
        replay.Reset();
        replay.BeginRecording();
        replay.SetSettings(Settings());
        replay.SetRoundMusic(0, 17);
        replay.AddPlayer(SamplePlayer(), 2);
        replay.SetSeatPosition(2, 1.0f, 0.0f, -3.0f);
        replay.SetCoupleByte(0, 1);
        replay.SetTimeOffset(480);
        SReplayStep step;
        step.seat = 2;
        step.section = 7;
        step.bar = 12;
        step.value = 1.5f;
        step.score = 123456;
        step.life = -80;
        step.round = 0;
        replay.AddStep(step);
        replay.AddEvent(1000, 2, 2, 1.0f, -2.0f, 0.5f, -1);
        replay.AddSeatEvent(1100, 2, 8, 3, 1.0f, 0.0f, 0.0f);
        replay.AddCoupleEvent(1200, 2, 13, 12, 0xFF);
        replay.AddShowEvent(1300, 2, 22, 1, 4, 8000, 0.0f, 0.0f, 0.0f);
        replay.AddEvent(9000, -1, CReplay::kSongOverEvent, 0.0f, 0.0f, 0.0f, -1);
    }

    // The file, laid out by hand from the tables.
    std::vector<std::uint8_t> File() const
    {
        // The header starts with the 176 settings bytes. The mark then replaces the 0xEE bytes, so
        // a recorder that does not write its mark gives a different file.
        std::vector<std::uint8_t> header(SReplayHeader::kSize, 0);
        const auto settings = Settings();
        std::copy(settings.begin(), settings.end(), header.begin());
        PutText(header, 4, std::string("VykR\0", 5));
        Put32(header, 176, 5); // events
        Put32(header, 180, 17);
        // Rounds without music hold -1, the same value the recorder starts them with, and fill the
        // header up to the seat list at 200.
        for (std::size_t r = 1; r < 5; ++r)
            Put32(header, 180 + 4 * r, 0xFFFFFFFF);
        Put32(header, 200, 2);                  // the first player's seat
        Put32(header, 224 + 2 * 12, 0x3F800000); // seat 2 at x 1.0
        Put32(header, 224 + 2 * 12 + 8, 0xC0400000); // z -3.0
        // The couple map takes bytes 297 to 302, one for each seat, after the six positions of
        // twelve bytes that end at 295. Bytes 296 and 303 stay zero.
        for (std::size_t i = 297; i < 303; ++i)
            header[i] = 0xFF; // no couples
        Put32(header, 304, 480);
        header[308] = 1;

        const auto step = Cat({Hex("02 000000 | 07000000 | 0C000000 | 0000C03F | 40E20100 | B0FFFFFF | 00000000"),
                               Zeros(28)});
        // subject, type, time, state, A, B, C, D, E F G, then nine zeros.
        const auto event = [](const char* head, const char* abc, const char* d, const char* efg) {
            return Cat({Hex(head), Hex("01 000000"), Hex(abc), Hex(d), Hex(efg), Zeros(9)});
        };
        // The times are 1000, 1100, 1200, 1300 and 9000 in the order recorded, the types 2, 8, 13,
        // 22 and 7. All five are written as pending, which is the word 1 the helper puts after the
        // time.
        const auto events = Cat({
            event("02 000000 | 02000000 | E8030000", "0000803F 000000C0 0000003F", "FFFFFFFF", "00 00 00"),
            event("02 000000 | 08000000 | 4C040000", "0000803F 00000000 00000000", "FFFFFFFF", "03 FF 00"),
            event("02 000000 | 0D000000 | B0040000", "00000000 00000000 00000000", "FFFFFFFF", "FF 0C FF"),
            event("02 000000 | 16000000 | 14050000", "00000000 00000000 00000000", "401F0000", "01 04 00"),
            event("FF 000000 | 07000000 | 28230000", "00000000 00000000 00000000", "FFFFFFFF", "00 00 00"),
        });
        // After the tag and the header come the round count, then seat and step count with the
        // step, then the event count with the events, and last the player's seat with the block.
        // Counts stand before what they count, so a reader can go through the file in one pass.
        return Cat({Hex("5245504C4159303030303032"), header, Hex("01000000"), Hex("02000000 | 01000000"), step,
                    Hex("05000000"), events, Hex("02000000"), SampleBlock()});
    }
};

} // namespace

// Compares a whole written song with the file laid out by hand, then adds a round and a dancer and
// walks through the result to see how the lists multiply.
TEST(ReplayFileTest, ASmallSongIsWrittenAsTheTablesLayItOut)
{
    const SmallSong song;
    CReplay replay;
    song.Record(replay);
    ByteWriter out;
    ASSERT_TRUE(replay.Write(out));
    const auto golden = song.File();
    // Checks the hand-made file first, against the sum of its parts, 1828 bytes. A slip in the
    // layout is then reported as such and not as an error of the writer.
    ASSERT_EQ(golden.size(), 12u + 364 + 4 + 8 + 56 + 4 + 5 * 44 + 4 + 1156);
    EXPECT_EQ(out.Bytes(), golden);
    EXPECT_EQ(replay.FileStem(), "261219050709");

    // A round of its own for every counted round, for every seat that holds
    // a dancer, an empty one too; seats without a dancer have no blocks.
    replay.SetRoundMusic(1, 18);
    // Added second, but on a lower seat: the header lists 2 and then 0, while the step lists and
    // the player blocks go by rising seat number.
    replay.AddPlayer(SamplePlayer(), 0);
    ByteWriter two;
    replay.Write(two);
    ByteReader in(two.Bytes());
    in.Skip(kReplayTagSize);
    SReplayHeader header;
    ASSERT_TRUE(header.Read(in));
    EXPECT_EQ(header.playerSeats, (std::array<std::int32_t, 6>{2, 0, 0, 0, 0, 0}));
    std::uint32_t rounds = 0, seat = 0, count = 0;
    in.ReadU32(rounds);
    EXPECT_EQ(rounds, 2u);
    // Two rounds with two dancers give four lists, round by round: seat 0 and seat 2, then again.
    // Just one of them has a step, the one for round 0 and seat 2.
    const std::pair<std::uint32_t, std::uint32_t> lists[] = {{0, 0}, {2, 1}, {0, 0}, {2, 0}};
    for (const auto& [wantSeat, wantCount] : lists) {
        in.ReadU32(seat);
        in.ReadU32(count);
        EXPECT_EQ(seat, wantSeat);
        EXPECT_EQ(count, wantCount);
        // Steps over the records of the list just announced, or over nothing when the count is 0,
        // and so lands on the next list's seat.
        in.Skip(count * SReplayStep::kSize);
    }
    in.ReadU32(count);
    in.Skip(count * SReplayEvent::kSize);
    for (const std::uint32_t want : {0u, 2u}) {
        in.ReadU32(seat);
        EXPECT_EQ(seat, want);
        in.Skip(kReplayPlayerBlockSize);
    }
    // The results of the single reads above were not looked at; Ok answers for them together, and
    // AtEnd shows that nothing follows the last block.
    EXPECT_TRUE(in.Ok());
    EXPECT_TRUE(in.AtEnd());
}

// The name is built from the settings alone, without a recording. Each field gives two digits:
// 2026 becomes 26, and a negative year or second becomes 00, so the name keeps its twelve digits
// whatever the block holds.
TEST(ReplayFileTest, TheNameHasTwoDigitsAField)
{
    const struct {
        std::array<std::int32_t, 6> date;
        const char* stem;
    } cases[] = {
        {{26, 12, 19, 5, 7, 9}, "261219050709"},
        {{0, 1, 1, 0, 0, 0}, "000101000000"},
        {{99, 12, 31, 23, 59, 59}, "991231235959"},
        {{2026, 3, 4, 10, 11, 12}, "260304101112"}, // a four-digit year keeps its last two
        {{-1, 3, 4, 10, 11, -5}, "000304101100"},
    };
    for (const auto& c : cases) {
        std::vector<std::uint8_t> b(SReplayHeader::kSettingsSize, 0);
        // The cast keeps the bits of a negative value, so -1 is stored as FF FF FF FF and reaches
        // the recorder as -1 again.
        for (std::size_t i = 0; i < 6; ++i)
            Put32(b, SReplayHeader::kDateOffset + 4 * i, static_cast<std::uint32_t>(c.date[i]));
        std::array<std::uint8_t, SReplayHeader::kSettingsSize> block{};
        std::copy(b.begin(), b.end(), block.begin());
        CReplay replay;
        replay.SetSettings(block);
        EXPECT_EQ(replay.FileStem(), c.stem);
    }
}

namespace {

class ReplaySaveTest : public TempDirTest {
protected:
    // Sorted, because a directory is listed in no particular order and the tests compare complete
    // lists. The folder has to exist: the iterator throws otherwise.
    std::vector<std::string> Folder() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(Dir() / kReplayFolder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // Turns the file's characters into unsigned bytes, so the result can be compared directly with
    // SmallSong's File.
    std::vector<std::uint8_t> Bytes(const std::string& name) const
    {
        const std::string bytes = testing_support::ReadFileBytes(Dir() / kReplayFolder / name);
        return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
    }

    SmallSong song;
    CReplay replay;
};

} // namespace

// Saves three times with the same date and expects three files: the plain name, then _2 and _3,
// with the earlier ones unchanged.
TEST_F(ReplaySaveTest, SavesTheWholeFileIntoTheReplayFolderAndKeepsAnEarlierOneOfTheSameSecond)
{
    song.Record(replay);
    ASSERT_TRUE(replay.Save());
    EXPECT_EQ(Folder(), (std::vector<std::string>{"261219050709.rec"}));
    EXPECT_EQ(Bytes("261219050709.rec"), song.File());

    // A shorter song of the same second: the first file stays whole.
    CReplay shorter;
    // Has the same settings and therefore the same name, but no rounds, events or players. Its
    // file is the tag, the header and two zero counts: 12 + 364 + 4 + 4 = 384 bytes.
    shorter.Reset();
    shorter.SetSettings(song.Settings());
    ASSERT_TRUE(shorter.Save());
    ASSERT_TRUE(replay.Save());
    // The plain name sorts first because the dot comes before the underscore.
    EXPECT_EQ(Folder(), (std::vector<std::string>{"261219050709.rec", "261219050709_2.rec", "261219050709_3.rec"}));
    EXPECT_EQ(Bytes("261219050709.rec"), song.File());
    EXPECT_EQ(Bytes("261219050709_2.rec").size(), 12u + 364 + 4 + 4);
    EXPECT_EQ(Bytes("261219050709_3.rec"), song.File());
}

// Forks a child that saves, kills it after different delays and looks at what is in the folder. A
// file under a replay's name must be complete; leftovers under other names are allowed, and the
// second half shows that they do no harm to the next save.
TEST_F(ReplaySaveTest, ASaveKilledMidwayLeavesNoPartialReplayAndWhatItLeftIsNoReplay)
{
    song.Record(replay);
    // Killed at any moment, a save leaves the whole file under its name or
    // none at all.
    for (const int delayUs : {0, 30, 100, 300, 1000, 3000}) {
        SCOPED_TRACE(delayUs);
        // Starts each round without a folder, so that what is found afterwards comes from this
        // child and not from an earlier one.
        std::filesystem::remove_all(Dir() / kReplayFolder);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            replay.Save();
            // Leaves without running exit handlers or destructors: the child is a copy of the test
            // process and must not go on with the tests or clean up what belongs to the parent.
            _exit(0);
        }
        usleep(useconds_t(delayUs));
        // The child may have finished already. Its process number stays reserved until waitpid
        // collects it, so the signal cannot reach some other process.
        kill(child, SIGKILL);
        int status = 0;
        // Waits until the child is really gone; before that the folder could still change while it
        // is being read.
        waitpid(child, &status, 0);
        // The child died before it made the folder, which counts as no file at all. Listing a
        // missing folder would throw.
        if (!std::filesystem::exists(Dir() / kReplayFolder))
            continue;
        for (const std::string& name : Folder())
            if (IsReplayFileName(name))
                EXPECT_EQ(Bytes(name), song.File()) << name;
    }
    // The temporary file a killed save left is no replay: it is not opened
    // as one and the next save takes the plain name beside it.
    std::filesystem::remove_all(Dir() / kReplayFolder);
    std::filesystem::create_directory(Dir() / kReplayFolder);
    // Starts like a replay's name and contains .rec, but does not end with it, so IsReplayFileName
    // turns it down. It does not count as a use of the plain name either.
    const std::string stale = "261219050709.rec.4242.0.1f.tmp";
    testing_support::WriteFileBytes(Dir() / kReplayFolder / stale, "REPLAY0000");
    CReplay reader;
    EXPECT_FALSE(reader.ReadReplay(stale));
    ASSERT_TRUE(replay.Save());
    EXPECT_EQ(Folder(), (std::vector<std::string>{"261219050709.rec", stale}));
    EXPECT_EQ(Bytes("261219050709.rec"), song.File());
}

// A link at the plain name counts as a name in use: the save moves on to _2 and the file the link
// points to keeps its contents.
TEST_F(ReplaySaveTest, ALinkAtTheNameIsNotWrittenThrough)
{
    testing_support::WriteFileBytes(Dir() / "victim", "keep");
    std::filesystem::create_directory(Dir() / kReplayFolder);
    std::filesystem::create_symlink(Dir() / "victim", Dir() / kReplayFolder / "261219050709.rec");
    song.Record(replay);
    ASSERT_TRUE(replay.Save());
    EXPECT_EQ(testing_support::ReadFileBytes(Dir() / "victim"), "keep");
    EXPECT_EQ(Bytes("261219050709_2.rec"), song.File());
}

// Puts three obstacles in the folder's place, one after the other. Each time Save has to return
// false, log one line and leave nothing behind.
TEST_F(ReplaySaveTest, AFolderThatCannotBeWrittenFailsWithALogLineAndLeavesNoFile)
{
    CLogMgr log;
    song.Record(replay);
    const std::filesystem::path folder = Dir() / kReplayFolder;
    // The lambdas capture nothing, so they convert to plain function pointers and each row can
    // carry its own way of setting up the obstacle.
    const struct {
        const char* what;
        void (*make)(const std::filesystem::path& folder);
    } cases[] = {
        {"a file in its place",
         [](const std::filesystem::path& f) { testing_support::WriteFileBytes(f, "not a folder"); }},
        {"a dangling link in its place",
         [](const std::filesystem::path& f) { std::filesystem::create_symlink(f.parent_path() / "gone", f); }},
        {"a folder without write permission",
         [](const std::filesystem::path& f) {
             std::filesystem::create_directory(f);
             // Read and search rights stay, so the test can still look into the folder afterwards;
             // the missing write right is what stops the save.
             std::filesystem::permissions(f, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
         }},
    };
    for (const auto& c : cases) {
        c.make(folder);
        // Permissions do not stop a privileged user.
        const bool blocked = !std::filesystem::is_directory(folder) || access(folder.c_str(), W_OK) != 0;
        // Where the obstacle has no effect, as in the third case for a privileged user, the checks
        // are left out but the clean-up below still runs.
        if (blocked) {
            const std::int32_t logged = log.GetPrimaryTarget()->GetEventCount();
            EXPECT_FALSE(replay.Save()) << c.what;
            EXPECT_EQ(log.GetPrimaryTarget()->GetEventCount() - logged, 1) << c.what;
            // True for the folder without write permission alone; a file or a dangling link has no
            // contents to look at.
            if (std::filesystem::is_directory(folder)) {
                EXPECT_TRUE(std::filesystem::is_empty(folder)) << c.what;
            }
        }
        // The write right must come back before the folder can be cleared on every system. The
        // error code takes up the failure for the dangling link, whose target does not exist to
        // have its permissions changed; without it the call would throw.
        std::error_code ec;
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(folder);
    }
}

namespace {

// Places in SmallSong's file: the tag's 12 bytes, then the header.
constexpr std::size_t kHeaderAt = 12;
// With the 364-byte header the round count is at 376. These places hold for SmallSong's file
// alone: one round, one dancer, one step and five events.
constexpr std::size_t kRoundsAt = kHeaderAt + SReplayHeader::kSize;
// The single step list: its seat at 380, its count at 384 and the step at 388.
constexpr std::size_t kStepSeatAt = kRoundsAt + 4, kStepCountAt = kStepSeatAt + 4, kStepAt = kStepCountAt + 4;
// The event count follows the 56-byte step at 444, and the first event is at 448.
constexpr std::size_t kEventCountAt = kStepAt + SReplayStep::kSize, kEventsAt = kEventCountAt + 4;
// Five events of 44 bytes end at 668, where the player's seat stands, and the block begins at 672.
constexpr std::size_t kPlayerSeatAt = kEventsAt + 5 * SReplayEvent::kSize, kBlockAt = kPlayerSeatAt + 4;

// SmallSong's file as the first version wrote it: another tag, and as the
// second as the untagged version did: no tag, and the block without the
// seventh item.
std::vector<std::uint8_t> FirstVersionFile()
{
    // The layout is the same as the current one, so replacing the tag in place is enough. The
    // later fields keep their written values; what the reader makes of them depends on the tag.
    auto file = SmallSong().File();
    PutText(file, 0, kReplayTagFirst);
    return file;
}

std::vector<std::uint8_t> UntaggedFile()
{
    auto file = SmallSong().File();
    // The item goes first and the tag second: kBlockAt counts from the start of the tagged file,
    // and after removing the tag it would point twelve bytes too far.
    file.erase(file.begin() + kBlockAt + 632 + 6 * 4, file.begin() + kBlockAt + 632 + 7 * 4);
    file.erase(file.begin(), file.begin() + kReplayTagSize);
    return file;
}

std::vector<std::uint8_t> WrittenReplay(const CReplay& replay)
{
    ByteWriter out;
    replay.Write(out);
    return out.Take();
}

} // namespace

// Reads the same song in three formats and expects the same steps, events and player. They differ
// in what an older file is not trusted to hold: the time offset, some couple bytes, the show
// event's G and the seventh item.
TEST(ReplayReadTest, EachVersionReadsItsFields)
{
    // The older files still contain 480 as offset and 1 as the first couple byte, yet 0 and 0xFF
    // are expected, so the reader has to replace what it finds there. Couple byte 3 stays 0 in all
    // three.
    const struct {
        const char* what;
        std::vector<std::uint8_t> file;
        std::string tag;
        std::uint32_t offset;
        // The first and third pairs' heart values, the ShowTime event's G.
        std::uint8_t firstPair, thirdPair, showG;
        std::int32_t seventhItem;
    } cases[] = {
        {"current", SmallSong().File(), kReplayTag, 480, 1, 0, 0, 106},
        {"first version", FirstVersionFile(), kReplayTagFirst, 0, 0xFF, 0xFF, 0xFF, 106},
        {"untagged", UntaggedFile(), "", 0, 0xFF, 0xFF, 0xFF, kNoItem},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CReplay replay;
        ByteReader in(c.file);
        ASSERT_TRUE(replay.Read(in));
        EXPECT_TRUE(replay.IsFromFile());
        EXPECT_EQ(replay.GetVersionTag(), c.tag);
        const SReplayHeader& header = replay.GetHeader();
        EXPECT_EQ(header.DancerCount(), 1);
        EXPECT_EQ(header.settings[28], 2);
        EXPECT_EQ(header.roundMusic[0], 17);
        EXPECT_EQ(header.roundMusic[1], -1);
        EXPECT_EQ(header.playerSeats[0], 2);
        EXPECT_EQ(header.startPositions[2], (std::array<float, 3>{1.0f, 0.0f, -3.0f}));
        EXPECT_EQ(header.timeOffset, c.offset);
        EXPECT_EQ(header.coupleBytes[0], c.firstPair);
        EXPECT_EQ(header.coupleBytes[2], c.thirdPair);
        EXPECT_EQ(header.coupleBytes[3], 0);
        EXPECT_EQ(header.eventCount, 5u);
        EXPECT_EQ(replay.GetRoundCount(), 1);
        EXPECT_EQ(replay.GetPlayerCount(), 1);
        EXPECT_EQ(replay.GetCurrentRound(), 0);
        EXPECT_EQ(replay.GetSeatState(2), CReplay::kSeatDancing);
        EXPECT_EQ(replay.GetSeatState(0), 0);

        const auto& steps = replay.GetSteps(0, 2);
        ASSERT_EQ(steps.size(), 1u);
        EXPECT_EQ(steps[0].section, 7);
        EXPECT_EQ(steps[0].value, 1.5f);
        EXPECT_EQ(steps[0].score, 123456);
        EXPECT_EQ(steps[0].life, -80);

        const auto& events = replay.GetEvents();
        ASSERT_EQ(events.size(), 5u);
        EXPECT_EQ(events[2].type, 13);
        EXPECT_EQ(events[2].f, 12);
        EXPECT_EQ(events[2].g, 0xFF);
        EXPECT_EQ(events[3].d, 8000);
        EXPECT_EQ(events[3].g, c.showG);
        EXPECT_EQ(events[4].subject, SReplayEvent::kNoSubject);
        EXPECT_EQ(events[4].time, 9000u);

        const SUserInfo* player = replay.GetPlayer(2);
        ASSERT_NE(player, nullptr);
        EXPECT_EQ(player->nickname, "ABCDEFGHIJKLMNO");
        EXPECT_EQ(player->wornItems[5], 105);
        EXPECT_EQ(player->wornItems[6], c.seventhItem);
        EXPECT_EQ(player->wornItems[7], 107);
        EXPECT_EQ(player->bigSpeakerCount, 31u);
        EXPECT_EQ(replay.GetPlayer(0), nullptr);
    }
    // The current version reads back to its own bytes.
    CReplay replay;
    const auto file = SmallSong().File();
    ByteReader in(file);
    ASSERT_TRUE(replay.Read(in));
    EXPECT_EQ(WrittenReplay(replay), file);
}

// Fills three text fields to their last byte and expects the reader to shorten them, so that each
// has room for its NUL and no two-byte character is cut in half.
TEST(ReplayReadTest, TextsWithoutTheirNulAreCutToLeaveRoomForIt)
{
    auto file = SmallSong().File();
    // The room name takes all 64 bytes of its field, so the last R has to give way to a zero.
    PutText(file, kHeaderAt + SReplayHeader::kRoomNameOffset, std::string(64, 'R'));
    PutText(file, kBlockAt, "ABCDEFGHIJKLMNOPQ");    // 17 bytes, no NUL
    PutText(file, kBlockAt + 1135, "AB\xC3\xC0\xC3\xC0\xC3"); // a character across the end
    CReplay replay;
    ByteReader in(file);
    ASSERT_TRUE(replay.Read(in));
    EXPECT_EQ(replay.GetHeader().settings[SReplayHeader::kRoomNameOffset + 63], 0);
    // Of the 17 bytes in the name field 16 are kept, and the Q is lost.
    EXPECT_EQ(replay.GetPlayer(2)->nickname, "ABCDEFGHIJKLMNOP");
    // The field has seven bytes and room for six: AB and two whole characters. The seventh byte is
    // the first half of a third character and goes.
    EXPECT_EQ(replay.GetPlayer(2)->constellation, "AB\xC3\xC0\xC3\xC0");
}

// Damages a good file in one place at a time and reads it into a filled recorder. Every refusal
// has to return false, log one line and leave the recorder unchanged, so the reader may not store
// anything before the whole file has been checked.
TEST(ReplayReadTest, ADamagedFileIsRefusedWithALogLineAndLeavesTheRecorderAsItWas)
{
    using Bytes = std::vector<std::uint8_t>;
    const Bytes good = SmallSong().File();
    const auto cut = [&](std::size_t size) { return Bytes(good.begin(), good.begin() + static_cast<long>(size)); };
    // Changes one word of a copy, so that each case has a single thing wrong with it and the other
    // checks cannot be the reason for the refusal by accident.
    const auto with = [&](std::size_t at, std::uint32_t v) {
        Bytes b = good;
        Put32(b, at, v);
        return b;
    };
    const auto withByte = [&](std::size_t at, std::uint8_t v) {
        Bytes b = good;
        b.at(at) = v;
        return b;
    };
    // Some counts are chosen to get past a mere size check. With 27 events the records need 1188
    // of the 1380 bytes after the count, so they fit, but the 192 left are too few for the seat
    // and block of 1160. A step count of 2 fits as well and moves the reader into the events.
    const struct {
        const char* what;
        Bytes file;
    } cases[] = {
        {"empty", {}},
        {"the tag alone", cut(kHeaderAt)},
        {"cut in the header", cut(kHeaderAt + 200)},
        {"no round count", cut(kRoundsAt)},
        {"cut in a seat list's head", cut(kStepSeatAt + 6)},
        {"cut in a step", cut(kStepAt + 30)},
        {"no event count", cut(kEventCountAt)},
        {"cut in an event", cut(kEventsAt + 3 * SReplayEvent::kSize + 10)},
        {"no player seat", cut(kPlayerSeatAt)},
        {"cut in the player block", cut(good.size() - 1)},
        {"dancers 7", with(kHeaderAt + 20, 7)},
        {"dancers -1", with(kHeaderAt + 20, 0xFFFFFFFF)},
        {"dancers 2 with one seat list", with(kHeaderAt + 20, 2)},
        {"difficulty 3", withByte(kHeaderAt + 40, 3)},
        {"mode 7", withByte(kHeaderAt + 42, 7)},
        {"rounds 6", with(kRoundsAt, 6)},
        {"rounds 2 with one round's lists", with(kRoundsAt, 2)},
        {"step seat 6", with(kStepSeatAt, 6)},
        {"step count beyond the file", with(kStepCountAt, 0x40000000)},
        {"step count one too many", with(kStepCountAt, 2)},
        {"event count beyond the file", with(kEventCountAt, 0xFFFFFFFF)},
        {"event count one too many", with(kEventCountAt, 6 + 21)},
        {"event subject 6", withByte(kEventsAt, 6)},
        {"event subject 223", withByte(kEventsAt + SReplayEvent::kSize, 223)},
        {"player seat 6", with(kPlayerSeatAt, 6)},
        {"player seat without steps", with(kPlayerSeatAt, 3)},
        {"listed player seat without a player", with(kHeaderAt + 200, 4)},
        {"listed player seat 9", with(kHeaderAt + 200, 9)},
    };
    CLogMgr log;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CReplay replay;
        // A filled recorder, since on an empty one a reader that clears it before failing would go
        // unnoticed.
        SmallSong().Record(replay);
        const Bytes before = WrittenReplay(replay);
        const std::int32_t logged = log.GetPrimaryTarget()->GetEventCount();
        ByteReader in(c.file);
        EXPECT_FALSE(replay.Read(in));
        EXPECT_EQ(log.GetPrimaryTarget()->GetEventCount() - logged, 1);
        EXPECT_EQ(WrittenReplay(replay), before);
        // The written bytes do not show these two, so they are checked apart: a failed read must
        // not mark the recorder as loaded or change its state.
        EXPECT_FALSE(replay.IsFromFile());
        EXPECT_EQ(replay.GetState(), CReplay::kRecordingEnded);
    }
    // Values the reader does not take: a tail past the end, the events'
    // states and the header's own event count.
    Bytes longer = with(kHeaderAt + 176, 99);
    // The state lies twelve bytes into the event, after subject, type and time. A taken event
    // would not be played again, so the reader sets it back to pending.
    longer[kEventsAt + 12] = SReplayEvent::kTaken;
    longer.push_back(0xAB);
    CReplay replay;
    ByteReader in(longer);
    ASSERT_TRUE(replay.Read(in));
    EXPECT_EQ(replay.GetHeader().eventCount, 5u);
    EXPECT_EQ(replay.GetEvents()[0].state, SReplayEvent::kPending);
}

// The name is twelve digits, then nothing or an underscore with a number from 2 to 99 without a
// leading zero, then .rec in small letters. _1 is refused because Save goes from the plain name
// straight to _2, and any folder in front is refused too.
TEST(ReplayReadTest, OnlyANameSaveGivesIsOpened)
{
    const struct {
        const char* name;
        bool plain;
    } cases[] = {
        {"261219050709.rec", true},   {"261219050709_2.rec", true}, {"261219050709_99.rec", true},
        {"261219050709_1.rec", false}, {"261219050709_02.rec", false}, {"261219050709_100.rec", false},
        {"261219050709_.rec", false},  {"26121905070.rec", false},    {"2612190507091.rec", false},
        {"26121905070a.rec", false},   {"261219050709.REC", false},   {"261219050709.rec.tmp", false},
        {"../261219050709.rec", false}, {"x/261219050709.rec", false}, {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsReplayFileName(c.name), c.plain) << c.name;
}

// Takes a song through the disk and back, then one whose settings disagree with its players, and
// then tries names that must not be opened.
TEST_F(ReplaySaveTest, ASavedReplayReadsBackAsItWasRecorded)
{
    CLogMgr log;
    song.Record(replay);
    ASSERT_TRUE(replay.Save());
    CReplay read;
    ASSERT_TRUE(read.ReadReplay("261219050709.rec"));
    EXPECT_EQ(WrittenReplay(read), song.File());
    EXPECT_EQ(read.GetVersionTag(), kReplayTag);

    // The room counted two dancers and one was added: the file holds the
    // one, and says so, so that it reads.
    auto settings = song.Settings();
    // Changes the low byte of the dancer count from 1 to 2. The date is untouched, so this song is
    // saved as _2.
    settings[SReplayHeader::kDancerCountOffset] = 2;
    CReplay odd;
    odd.Reset();
    odd.BeginRecording();
    odd.SetSettings(settings);
    odd.SetRoundMusic(0, 17);
    odd.SetRoundMusic(1, 18);
    odd.AddPlayer(SamplePlayer(), 4);
    ASSERT_TRUE(odd.Save());
    // A file that claimed two dancers but held one would be refused on reading, so the written
    // count has to come from the players added, while both rounds stay although they have no
    // steps.
    ASSERT_TRUE(read.ReadReplay("261219050709_2.rec"));
    EXPECT_EQ(read.GetHeader().DancerCount(), 1);
    EXPECT_EQ(read.GetRoundCount(), 2);
    EXPECT_NE(read.GetPlayer(4), nullptr);

    // Names that are not Save's, and files that are not there, are refused
    // and the recorder keeps what it read.
    testing_support::WriteFileBytes(Dir() / "261219050709.rec", "outside");
    // The first name has a file behind it, just written, so its refusal is due to the name. The
    // third is a proper name without a file. Both kinds give one log line and leave the player on
    // seat 4 from the last good read.
    for (const char* name : {"../261219050709.rec", "/etc/passwd", "261219050709_3.rec"}) {
        const std::int32_t logged = log.GetPrimaryTarget()->GetEventCount();
        EXPECT_FALSE(read.ReadReplay(name)) << name;
        EXPECT_EQ(log.GetPrimaryTarget()->GetEventCount() - logged, 1) << name;
        EXPECT_NE(read.GetPlayer(4), nullptr);
    }
}

// Renames the folder to another spelling and expects reading and saving to find it, without a
// second folder appearing.
TEST_F(ReplaySaveTest, AReplayIsReadFromAndSavedIntoTheFolderWhateverTheCaseOfItsName)
{
    CLogMgr log;
    song.Record(replay);
    ASSERT_TRUE(replay.Save());
    // A player's copy of the folder, as the house's television lists it.
    std::filesystem::rename(Dir() / kReplayFolder, Dir() / "record");
    // The folder was renamed behind the path resolver's back, so whatever it remembers of the old
    // spelling is dropped before the next lookup.
    platform::ClearPathCache();
    CReplay read;
    ASSERT_TRUE(read.ReadReplay("261219050709.rec"));
    EXPECT_EQ(WrittenReplay(read), song.File());
    // The next song goes into that folder too, where it is listed, and no
    // second folder is made beside it.
    ASSERT_TRUE(replay.Save());
    // The number 2 shows that the save saw the earlier file in the renamed folder and did not just
    // write there.
    EXPECT_TRUE(std::filesystem::exists(Dir() / "record" / "261219050709_2.rec"));
    EXPECT_FALSE(std::filesystem::exists(Dir() / kReplayFolder));
    // Still only what lies inside it.
    const std::vector<std::uint8_t> file = song.File();
    // A complete, valid replay outside the folder: the content gives no reason to refuse it, so
    // the path in the name must be the reason.
    testing_support::WriteFileBytes(Dir() / "261219050710.rec",
                                    std::string_view(reinterpret_cast<const char*>(file.data()), file.size()));
    EXPECT_FALSE(read.ReadReplay("../261219050710.rec"));
}

namespace {

// A recorder to play back on the frame timer of a fake clock, which starts
// at 10000 ms.
class ReplayPlaybackTest : public ::testing::Test {
protected:
    static constexpr std::uint32_t kStart = 10000;

    // Empty settings mean room mode 0, and an offset of 500 makes an event recorded at 900 due 400
    // ms into the playback.
    void SetUp() override
    {
        replay.Reset();
        replay.BeginRecording();
        replay.SetSettings({});
        replay.SetTimeOffset(500);
    }
    // The frame at `ms` after the start: the events due then, in the order
    // they are taken.
    std::vector<std::int32_t> Frame(std::uint32_t ms)
    {
        // The order matters: the frame timer takes over the clock, ScheduleEvents marks what is
        // due by that time, and the loop takes marked events until none is left. The time counts
        // from 10000 and not from the last Start or restart.
        clock.Set(kStart + ms);
        frame.Update();
        replay.ScheduleEvents();
        std::vector<std::int32_t> types;
        SReplayEvent event;
        while (replay.TakeDueEvent(event))
            types.push_back(event.type);
        return types;
    }
    // The frame timer is brought up to date first, so that the playback begins at 10000 and the
    // times given to Frame are times since the start.
    void Start()
    {
        clock.Set(kStart);
        frame.Update();
        replay.StartPlayback();
    }
    // A file of this recorder's, with the tag and room mode given, read back.
    void AsFile(const char* tag, std::uint8_t mode)
    {
        // A copy of the settings with just the mode changed; the rest goes through a real write
        // and read, so the recorder afterwards holds what a file would give it, with its events
        // pending.
        auto settings = replay.GetHeader().settings;
        settings[SReplayHeader::kModeOffset] = mode;
        replay.SetSettings(settings);
        ByteWriter out;
        replay.Write(out);
        std::vector<std::uint8_t> bytes = out.Take();
        // Overwrites the tag's characters without the NUL, which leaves the rest of the file in
        // place. The reader then applies the rules of that version.
        std::copy(tag, tag + std::strlen(tag), bytes.begin());
        ByteReader in(bytes);
        ASSERT_TRUE(replay.Read(in));
    }

    // Declared before the frame timer, so it is constructed first and destroyed last.
    testing_support::FakeClock clock{kStart};
    CFrameTimer frame;
    CReplay replay;
};

using Types = std::vector<std::int32_t>;

} // namespace

TEST_F(ReplayPlaybackTest, EventsComeOutAtTheirTimesLessTheOffsetInTheOrderRecorded)
{
    replay.AddCoupleEvent(0, 1, 5, 2, 0);                     // before the offset: never
    replay.AddSeatEvent(0, 1, 8, 2, 0.0f, 0.0f, 0.0f);        // before the offset: at once
    replay.AddEvent(900, 1, 2, 1.0f, 2.0f, 3.0f, -1);         // 400
    replay.AddEvent(700, -1, 10, 0.0f, 0.0f, 0.0f, -1);       // 200
    replay.AddEvent(900, -1, 4, 0.0f, 0.0f, 0.0f, -1);        // 400, after the move
    replay.AddEvent(3000, -1, CReplay::kSongOverEvent, 0.0f, 0.0f, 0.0f, -1);
    Start();
    // An event is due once its time has passed, not when it is reached: at 0 nothing comes, at 1
    // the seat event does. In the same way the event for 200 is still missing at exactly 200.
    EXPECT_EQ(Frame(0), Types{});
    EXPECT_EQ(Frame(1), Types{8});
    EXPECT_EQ(Frame(200), Types{});
    // A frame that comes late gives every event it passed, in list order.
    EXPECT_EQ(Frame(401), (Types{2, 10, 4}));
    EXPECT_EQ(Frame(2500), Types{});
    EXPECT_EQ(Frame(2501), Types{7});
    EXPECT_EQ(Frame(60000), Types{});
    // The one event of type 4 moved the round on from 0 to 1, and the event of type 2 left seat 1
    // moving.
    EXPECT_EQ(replay.GetCurrentRound(), 1);
    EXPECT_EQ(replay.GetSeatState(1), CReplay::kSeatMoving);

    // Again from the start: each event once more, the clock from now unless
    // kept.
    clock.Set(kStart + 70000);
    frame.Update();
    // Without keeping the clock, the present moment, 70000, becomes the new start. The round and
    // the seat states go back too. Events for 400 are then due after 70400, and the song-over
    // event after 72500.
    replay.RestartPlayback(false);
    EXPECT_EQ(replay.GetCurrentRound(), 0);
    EXPECT_EQ(replay.GetSeatState(1), CReplay::kSeatDancing);
    EXPECT_EQ(Frame(70000), Types{});
    EXPECT_EQ(Frame(70401), (Types{8, 2, 10, 4}));
    // Keeping the clock, the start stays at 70000 while the events are pending again, so at 70402
    // the four that are already past come out at once.
    replay.RestartPlayback(true);
    EXPECT_EQ(Frame(70402), (Types{8, 2, 10, 4}));
}

// Plays the same two events from files with different tags and modes. Where the offset of 500
// counts, the couple event at 0 is dropped and the other is due after 200; where it does not, they
// come at the first frame and after 700.
TEST_F(ReplayPlaybackTest, AFileCountsFromTheOffsetOnlyInTheCurrentVersionOfPlainAndShowTimeRooms)
{
    replay.AddCoupleEvent(0, 1, 5, 2, 0);
    replay.AddEvent(700, 1, 6, 0.0f, 0.0f, 0.0f, 2);
    // The rows with the older tag must stay last. All cases share one recorder, and reading such a
    // file sets its offset to 0, so a current file written after it would have no offset left to
    // test.
    const struct {
        const char* tag;
        std::uint8_t mode;
        bool offset;
    } cases[] = {
        {kReplayTag, 0, true},        {kReplayTag, 4, true},       {kReplayTag, 1, false},
        {kReplayTag, 5, false},       {kReplayTagFirst, 0, false}, {kReplayTagFirst, 4, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.tag) + " mode " + std::to_string(c.mode));
        // Also makes the events fresh for each case: the playback before has taken them, but they
        // are written as pending.
        AsFile(c.tag, c.mode);
        Start();
        if (c.offset) {
            EXPECT_EQ(Frame(1), Types{});
            EXPECT_EQ(Frame(201), Types{6});
        } else {
            EXPECT_EQ(Frame(1), Types{5});
            EXPECT_EQ(Frame(700), Types{});
            EXPECT_EQ(Frame(701), Types{6});
        }
        EXPECT_EQ(Frame(5000), Types{});
    }
}

// Follows the events of several subjects from pending through due and taken to finished, along
// with the seat states they set and the round they count up.
TEST_F(ReplayPlaybackTest, TakingMovesTheSeatsAndFinishingEndsOnlyTheSeatsTakenEvents)
{
    replay.AddEvent(600, 2, 2, 0.0f, 0.0f, 0.0f, -1);
    replay.AddEvent(600, 3, 3, 0.0f, 0.0f, 0.0f, -1);
    replay.AddEvent(600, 241, 2, 0.0f, 0.0f, 0.0f, -1); // a pair's heart meter
    replay.AddEvent(600, 4, 1, 0.0f, 0.0f, 0.0f, -1);
    replay.AddEvent(900, 2, 6, 0.0f, 0.0f, 0.0f, 1);
    // Seven round starts, two more than a song has rounds, to push the round number against its
    // limit.
    for (int round = 0; round < 7; ++round)
        replay.AddEvent(1000, -1, 4, 0.0f, 0.0f, 0.0f, -1);
    for (std::int32_t seat : {2, 3, 4})
        replay.AddPlayer(SUserInfo{}, seat);

    // Nothing is scheduled or taken before the playback starts.
    clock.Set(kStart + 5000);
    frame.Update();
    replay.ScheduleEvents();
    SReplayEvent event;
    EXPECT_FALSE(replay.TakeDueEvent(event));
    // The clock is already 5000 past kStart, far beyond the first event's time, but without a
    // playback ScheduleEvents leaves it pending.
    EXPECT_EQ(replay.GetEvents()[0].state, SReplayEvent::kPending);

    Start();
    EXPECT_EQ(Frame(101), (Types{2, 3, 2, 1}));
    // The type decides the state of the seat: 2 sets it moving, 3 stopped and 1 out. The event for
    // subject 241 is taken as well, though it is no seat.
    EXPECT_EQ(replay.GetSeatState(2), CReplay::kSeatMoving);
    EXPECT_EQ(replay.GetSeatState(3), CReplay::kSeatStopped);
    EXPECT_EQ(replay.GetSeatState(4), CReplay::kSeatOut);
    // Done by hand and not through Frame, which would take the event of type 6 at once; here it
    // has to stay due while the seat's events are finished.
    clock.Set(kStart + 401);
    frame.Update();
    replay.ScheduleEvents();
    replay.FinishSeatEvents(2);
    const auto& events = replay.GetEvents();
    // Seat 2's taken event is finished; those of seat 3 and subject 241 remain taken.
    EXPECT_EQ(events[0].state, SReplayEvent::kFinished);
    EXPECT_EQ(events[1].state, SReplayEvent::kTaken);
    EXPECT_EQ(events[2].state, SReplayEvent::kTaken);
    EXPECT_EQ(events[4].state, SReplayEvent::kDue); // due, not taken: left to come out
    EXPECT_EQ(Frame(402), Types{6});
    // Seven round starts in a song of five rounds stop at the last.
    EXPECT_EQ(Frame(501), Types(7, 4));
    EXPECT_EQ(replay.GetCurrentRound(), kReplayRounds - 1);

    // A replay saved after its playback holds its events pending.
    ByteWriter out;
    replay.Write(out);
    // No rounds: the event count follows the round count.
    ByteReader raw(out.Bytes());
    // Skips tag and header, 376 bytes, then the round count and the event count of four bytes
    // each, and so reaches the first event at 384.
    raw.Skip(kRoundsAt + 4 + 4);
    for (std::size_t i = 0; i < events.size(); ++i) {
        SReplayEvent written;
        ASSERT_TRUE(written.Read(raw));
        EXPECT_EQ(written.state, SReplayEvent::kPending) << i;
    }
}
