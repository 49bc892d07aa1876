/*
 * Drives CNewNote with small charts and checks what it holds, logs and returns. The first tests
 * write chart files to a temporary folder and call LoadNote, either with a header from the caller
 * or with the header at the front of the file; the later ones pass bytes to LoadNoteFromMemory.
 * Generated charts go one way: model to body, body sealed into a header, then loaded with that
 * header, with edits before or after the sealing deciding which check they reach. The reverse-key
 * tests also depend on two things no call passes in, the room state and the global random
 * generator, so both are set before the load.
 */
#include "Note/NewNote.h"

#include "GoldenChart.h"
#include "System/LogMgr.h"
#include "game/RoomState.h"
#include "platform/ByteIO.h"
#include "tests/support/TestSupport.h"
#include "world/Random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>

using namespace golden;
using testing_support::ReadFileBytes;
using testing_support::WriteFileBytes;

namespace {

// The vector is taken by value, so the scrambling works in place on a copy and the caller's plain
// bytes can be used again with another key.
std::vector<std::uint8_t> Scrambled(std::vector<std::uint8_t> bytes, std::uint32_t key)
{
    Scramble(key, kDefaultArchiveMultiplier, bytes.data(), bytes.data() + bytes.size());
    return bytes;
}

// Joins the plain front of the header to its key block scrambled with keyA, as a header arrives.
// EXPECT is used because gtest's ASSERT macros need a function returning void; a header that can't
// be parsed is thus reported, but still returned.
NoteChartHeader HeaderOf(const Keys& k)
{
    NoteChartHeader h;
    EXPECT_TRUE(NoteChartHeader::FromBytes(Cat({HeaderFront(k), Scrambled(PlainBlock(k), k.keyA)}), h));
    return h;
}

// A vector, so that headers can be compared as bytes before and after a load and joined to a body
// with Cat.
std::vector<std::uint8_t> Bytes(const NoteChartHeader& h)
{
    const auto a = h.ToBytes();
    return {a.begin(), a.end()};
}

// The parent folder is made first because the tests start without a music folder, and one of them
// removes it between cases. The length is passed explicitly, so zero bytes in the chart don't cut
// the file short.
void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    WriteFileBytes(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// Writes the lowest byte first: 413 is 0x19D and becomes 9D 01 00 00. The at() call throws if an
// offset lies outside the body, so a wrong offset in a test can't write past the vector.
void PutU32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.at(at + i) = static_cast<std::uint8_t>(v >> (8 * i));
}

// GBK texts of the reports.
const std::string kDamaged0 = "Note\xCE\xC4\xBC\xFE\xC6\xC6\xCB\xF0[0]!";
// The digit tells the stage that refused the file: 0 for a size, magic or version that doesn't
// fit, 1 for the header CRC, 2 for the body CRC.
const std::string kDamaged1 = "Note\xCE\xC4\xBC\xFE\xC6\xC6\xCB\xF0[1]!";
const std::string kDamaged2 = "Note\xCE\xC4\xBC\xFE\xC6\xC6\xCB\xF0[2]!";
const std::string kWrongSong = "Loading\xB5\xC4\xD2\xF4\xC0\xD6\xCE\xC4\xBC\xFE\xB2\xBB\xD5\xFD\xC8\xB7!";
// Shared by a wrong tag and by a body too short to hold its info; both come back as kBadTag.
const std::string kReadError = "\xD2\xF4\xC0\xD6\xCE\xC4\xBC\xFE\xB6\xC1\xC8\xA1\xB4\xED\xCE\xF3!";

// What a failed load leaves in the log: nothing, a warning (counted, not
// written to the file at its level), or an error with its text.
enum class Logged { kNothing, kWarning, kError };

// Gives each test its own log next to its own temporary files, so that event counts start fresh
// and the log text can be compared by length.
class NewNoteLoadTest : public TempDirTest {
protected:
    void SetUp() override
    {
        // The base fixture comes first and the log second, and TearDown undoes them in reverse, so
        // the log exists only while the base fixture's folder is in place.
        TempDirTest::SetUp();
        m_log.emplace();
    }
    void TearDown() override
    {
        m_log.reset();
        TempDirTest::TearDown();
    }

    std::int32_t Events() const { return m_log->GetPrimaryTarget()->GetEventCount(); }
    std::string LogText() const { return ReadFileBytes(kDefaultLogFile); }

    // The log shows exactly what a load is expected to leave there.
    void ExpectLogged(Logged logged, const std::string& text, std::int32_t eventsBefore, std::size_t logSizeBefore,
                      const std::string& what)
    {
        // An error and a warning both raise the count by exactly one; a second report for the same
        // fault would fail here as well. The text below tells the two apart.
        EXPECT_EQ(Events() - eventsBefore, logged == Logged::kNothing ? 0 : 1) << what;
        // Cuts off what earlier loads wrote, so only the text of this load is judged. The log must
        // only grow between the two readings, as substr throws if its start lies past the end.
        const std::string added = LogText().substr(logSizeBefore);
        if (logged == Logged::kError) {
            EXPECT_NE(added.find("<Type>Error</Type>"), std::string::npos) << what;
            EXPECT_NE(added.find("<File>NewNote</File>"), std::string::npos) << what;
            EXPECT_NE(added.find("<Function>CNewNote::LoadNote</Function>"), std::string::npos) << what;
            EXPECT_NE(added.find("<Message>" + text + "</Message>"), std::string::npos) << what;
        } else {
            EXPECT_EQ(added, "") << what;
        }
    }

    // Optional, because the log has to be created and destroyed inside SetUp and TearDown rather
    // than with the fixture object.
    std::optional<CLogMgr> m_log;
};

// The typed chart as the engine must hold its difficulty 0.
void ExpectTinyChart(const CNewNote& note)
{
    // ASSERT leaves only this helper, not the test that called it. It stops here because the
    // checks below would read a chart that isn't there.
    ASSERT_TRUE(note.IsLoaded());
    // The bar count is the index of the last bar, not the number of bars: 1 stands for bars 0 and
    // 1, which gives the end tick 2 * 192 = 384 below.
    EXPECT_EQ(note.GetBarCount(), 1u);
    EXPECT_EQ(note.GetNoteCount(), 5u);
    EXPECT_EQ(note.GetLengthValue(), 0x11u);
    const SNoteChart& c = note.GetChart();
    EXPECT_EQ(c.info.bpm, 120.0f);
    EXPECT_EQ(c.GetEndTick(), 384u);
    EXPECT_EQ(c.records.size(), 7u);
    EXPECT_EQ(c.highestLane, 8);

    // Besides the filled slots, the table asks for places that must read as value 0 and serial -1:
    // tick 97, which falls between slots, tick 192, which is past the bar, bar 2, lane 34 and
    // lanes without a record. Tempo, bar cut and the lane 8 value have a value but no serial,
    // since they aren't counted as notes.
    struct At {
        std::uint32_t bar;
        std::uint16_t lane;
        std::uint32_t tick;
        std::uint32_t value;
        std::int32_t serial;
    } const at[] = {
        {0, 1, 0, F32(150.0f), -1}, {0, 2, 0, 1, 0},      {0, 2, 48, 0, -1}, {0, 2, 96, 2, 1},
        {0, 2, 97, 0, -1},          {0, 5, 96, 0x00100003, 2}, {0, 5, 0, 0, -1},  {1, 0, 0, F32(0.5f), -1},
        {1, 3, 0, 0x02000004, 3},   {1, 3, 96, 0x03000004, 4}, {1, 8, 0, 9, -1},  {1, 7, 0, 0, -1},
        {1, 2, 0, 0, -1},           {2, 2, 0, 0, -1},          {0, 34, 0, 0, -1}, {0, 2, 192, 0, -1},
    };
    for (const At& a : at) {
        EXPECT_EQ(c.ValueAt(a.bar, a.lane, a.tick), a.value) << a.bar << "/" << a.lane << "/" << a.tick;
        EXPECT_EQ(c.SerialAt(a.bar, a.lane, a.tick), a.serial) << a.bar << "/" << a.lane << "/" << a.tick;
    }
    // A record without slots is still found, so an empty record and a missing one stay
    // distinguishable.
    ASSERT_NE(c.Find(1, 7), nullptr);
    EXPECT_EQ(c.Find(1, 7)->GetN(), 0);

    // The index in this list is the note's serial: entry 2 is the lane 5 note and entry 4 the end
    // of the long note, matching the serials in the table above.
    ASSERT_EQ(c.notes.size(), 5u);
    EXPECT_EQ(c.notes[2].bar, 0u);
    EXPECT_EQ(c.notes[2].lane, 5);
    EXPECT_EQ(c.notes[2].tick, 96);
    EXPECT_EQ(c.notes[4].bar, 1u);
    EXPECT_EQ(c.notes[4].lane, 3);
    EXPECT_EQ(c.notes[4].tick, 96);

    // One entry for each lane from 2 to 8, so lane 5's 0x00100003 is at index 3 and lane 8's 9 at
    // index 6. Lanes that have no value hold 0.
    EXPECT_EQ(c.firstValues, (std::array<std::uint32_t, 7>{1, 0x02000004, 0, 0x00100003, 0, 0, 9}));
    // Ticks here count from the start of the chart. The long note opens in bar 1 at tick 0, which
    // is 192, and closes at tick 96 of that bar, which is 288. Asking from the end itself, or in a
    // lane without a long note, gives -1.
    EXPECT_EQ(c.FindLongNoteEnd(3, 192), 288);
    EXPECT_EQ(c.FindLongNoteEnd(3, 288), -1);
    EXPECT_EQ(c.FindLongNoteEnd(2, 0), -1);
}

} // namespace

TEST_F(NewNoteLoadTest, TheTypedRoomChartLoadsWithEitherKeysAndLeavesTheHeaderAsItCame)
{
    for (const Keys& k : {kRoomPlain, kRoomKeyed}) {
        // Written as music/ but loaded as Music\, so the loader also has to resolve the case and
        // the separator of the name.
        WriteFile("music/tinyK.gn", Scrambled(RoomBody(), k.keyB));
        const NoteChartHeader header = HeaderOf(k);
        const auto before = Bytes(header);
        CNewNote note;
        const NoteLoadResult result = note.LoadNote("Music\\tinyK.gn", 10001, 0, header);
        ASSERT_TRUE(result) << int(result.error);
        EXPECT_EQ(result.GetKind(), NoteLoadKind::kLoaded);
        // The key block in the header is still scrambled. Had the load unscrambled it in place,
        // the two reloads below would unscramble it a second time and fail their checks.
        EXPECT_EQ(Bytes(header), before);
        ExpectTinyChart(note);

        // The same header verifies the file again, in this engine or another.
        ASSERT_TRUE(note.LoadNote("Music\\tinyK.gn", 10001, 0, header));
        ExpectTinyChart(note);
        CNewNote second;
        ASSERT_TRUE(second.LoadNote("Music\\tinyK.gn", 10001, 0, header));
        ExpectTinyChart(second);
    }
    EXPECT_EQ(Events(), 0);
}

// With only a name given, LoadNote takes the header from the front of the file, so the file is
// written as header followed by scrambled body.
TEST_F(NewNoteLoadTest, TheTypedTutorialChartCarriesItsOwnHeader)
{
    const NoteChartHeader header = HeaderOf(kTutorialKeyed);
    WriteFile("music/vykm0.gn", Cat({Bytes(header), Scrambled(TutorialBody(), kTutorialKeyed.keyB)}));
    CNewNote note;
    const NoteLoadResult result = note.LoadNote("Music\\vykm0.gn");
    ASSERT_TRUE(result) << int(result.error);
    ExpectTinyChart(note);
    EXPECT_EQ(note.GetChart().info.songId, 0u);

    // A self-headed file is no room chart, and a room chart no tutorial.
    CNewNote room;
    // The extra arguments select the room form, in which the whole file is the body. The header
    // bytes at its front then make the file disagree with the header passed in.
    EXPECT_EQ(room.LoadNote("Music\\vykm0.gn", 0, 0, header).error, NoteLoadError::kHeaderMismatch);
    WriteFile("music/tinyK.gn", Scrambled(RoomBody(), kRoomKeyed.keyB));
    EXPECT_EQ(room.LoadNote("Music\\tinyK.gn").error, NoteLoadError::kHeaderMismatch);
}

TEST_F(NewNoteLoadTest, EachDifficultyLoadsItsOwnBarsNotesAndLength)
{
    WriteFile("music/tinyK.gn", Scrambled(RoomBody(), kRoomKeyed.keyB));
    // The value set and the value played differ only in the last row: 7 is brought down to 2, the
    // highest difficulty. The number of reverse marks depends on the difficulty alone, 20, 40 or
    // 60, not on how many notes the chart has.
    struct Case {
        std::uint8_t set, played;
        std::uint32_t bars, notes, length;
        std::size_t records, marks;
    } const cases[] = {
        {0, 0, 1, 5, 0x11, 7, 20}, {1, 1, 0, 1, 0x22, 1, 40}, {2, 2, 0, 0, 0x33, 0, 60}, {7, 2, 0, 0, 0x33, 0, 60},
    };
    for (const Case& c : cases) {
        CNewNote note;
        // The difficulty is chosen before the load, as the load reads the bars, notes and records
        // of that one.
        note.SetDifficulty(c.set);
        EXPECT_EQ(note.GetDifficulty(), c.played);
        ASSERT_TRUE(note.LoadNote("Music\\tinyK.gn", 10001, 0, HeaderOf(kRoomKeyed))) << int(c.set);
        EXPECT_EQ(note.GetBarCount(), c.bars) << int(c.set);
        EXPECT_EQ(note.GetNoteCount(), c.notes) << int(c.set);
        EXPECT_EQ(note.GetLengthValue(), c.length) << int(c.set);
        EXPECT_EQ(note.GetChart().records.size(), c.records) << int(c.set);
        EXPECT_EQ(note.GetReverseMarkCount(), c.marks) << int(c.set);
        EXPECT_TRUE(note.IsLoaded());
    }
}

TEST_F(NewNoteLoadTest, TheChartFileIsTheNameLessItsLastTwoCharactersAndGn)
{
    // Replacing two characters keeps the length, so 255 characters give 253 and "gn". The name "g"
    // has fewer than two to lose and becomes just "gn". At 256 characters there is no file name at
    // all, which LoadNote reports as kNameTooLong.
    EXPECT_EQ(CNewNote::GetChartFileName("Music\\abcK.gn"), "Music\\abcK.gn");
    EXPECT_EQ(CNewNote::GetChartFileName("Music\\abcT.xy"), "Music\\abcT.gn");
    EXPECT_EQ(CNewNote::GetChartFileName("g"), "gn");
    EXPECT_EQ(CNewNote::GetChartFileName(std::string(255, 'a')), std::string(253, 'a') + "gn");
    EXPECT_EQ(CNewNote::GetChartFileName(std::string(256, 'a')), std::nullopt);

    WriteFile("music/tinyK.gn", Scrambled(RoomBody(), kRoomKeyed.keyB));
    CNewNote note;
    // No file ends in .ab; the load succeeds because the last two characters are replaced before
    // the file is opened.
    EXPECT_TRUE(note.LoadNote("Music\\tinyK.ab", 10001, 0, HeaderOf(kRoomKeyed)));
}

namespace {

// One chart variant: the typed chart's model, its body bytes, keys, file and
// header, each open to a change before it is loaded.
struct Variant {
    // The defaults describe the chart that loads, so a case changes just the one thing it is
    // about.
    NoteChartInfo info = TinyInfo();
    std::array<std::vector<NoteRecord>, 3> records = TinyRecords();
    std::string name = "Music\\tinyK.gn";
    std::uint32_t songId = 10001;
    std::uint8_t difficulty = 0;
    bool writeFile = true;
    // Runs on the plain body before it is sealed. The CRCs then cover the change, and the load
    // gets as far as the info and record checks.
    std::function<void(std::vector<std::uint8_t>& body)> editBody;
    // Runs after the sealing, on the header and the bytes to be written, so nothing is recomputed
    // and the change shows up as a size, magic, version or CRC fault.
    std::function<void(NoteChartHeader& header, std::vector<std::uint8_t>& file)> editSealed;
};

using Edit = std::function<void(Variant&)>;

// A difficulty of `bars` bars with `notes` notes in lane 2, at most 192 to a
// bar.
void Notes(Variant& v, std::uint32_t bars, std::uint32_t notes)
{
    // Stored as the last bar's index, so 16 bars are written as 15. The caller must ask for enough
    // bars, as the loop adds records until the notes run out: 3001 notes fill bars 0 to 14 with
    // 2880 and leave 121 for bar 15.
    v.info.barCount[0] = bars - 1;
    v.info.noteCount[0] = notes;
    v.records[0].clear();
    for (std::uint32_t bar = 0; notes > 0; ++bar) {
        const std::uint32_t here = std::min(notes, kTicksPerBar);
        // A slot for each tick, even in a bar that isn't full, so the leftover slots stay 0 and
        // count as empty.
        NoteRecord r{bar, 2, std::vector<std::uint32_t>(kTicksPerBar, 0)};
        for (std::uint32_t i = 0; i < here; ++i)
            r.values[i] = 1;
        v.records[0].push_back(r);
        notes -= here;
    }
}

// The text is compared only in rows that expect an error; warnings and silent failures leave it
// empty.
struct FailureCase {
    const char* what;
    Edit edit;
    NoteLoadError error;
    Logged logged;
    std::string text;
};

} // namespace

TEST_F(NewNoteLoadTest, EveryRoomChartFaultFailsTheLoadWithItsReasonAndKeepsTheChartLoadedBefore)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Rows follow the order of the checks, and each breaks one thing. Several values stand just
    // past a limit whose allowed side loads in ChartsAtTheLimitsLoad: 501 bars, lane 34, 3001
    // notes. NaN has its own rows because it compares false with everything and slips through a
    // plain "too low or too high" test. A bar cut of -0 has one because it compares equal to 0. Of
    // the refused slot counts, 5 doesn't divide the 192 ticks of a bar and 384 exceeds them.
    const FailureCase cases[] = {
        // The name and the file.
        {"a name of 256 characters", [](Variant& v) { v.name = std::string(256, 'a'); },
         NoteLoadError::kNameTooLong, Logged::kNothing, ""},
        {"a name of 255 characters has no file", [](Variant& v) { v.name = std::string(255, 'a'); },
         NoteLoadError::kNoFile, Logged::kNothing, ""},
        {"no file", [](Variant& v) { v.writeFile = false; }, NoteLoadError::kNoFile, Logged::kNothing, ""},
        // The header against the file.
        {"total size one more", [](Variant& v) { v.editSealed = [](NoteChartHeader& h, auto&) { ++h.totalSize; }; },
         NoteLoadError::kHeaderMismatch, Logged::kError, kDamaged0},
        {"file one byte longer", [](Variant& v) { v.editSealed = [](auto&, auto& f) { f.push_back(0); }; },
         NoteLoadError::kHeaderMismatch, Logged::kError, kDamaged0},
        {"magic", [](Variant& v) { v.editSealed = [](NoteChartHeader& h, auto&) { h.magic ^= 0x20; }; },
         NoteLoadError::kHeaderMismatch, Logged::kError, kDamaged0},
        {"version 2", [](Variant& v) { v.editSealed = [](NoteChartHeader& h, auto&) { h.version = 2; }; },
         NoteLoadError::kHeaderMismatch, Logged::kError, kDamaged0},
        {"header CRC", [](Variant& v) { v.editSealed = [](NoteChartHeader& h, auto&) { h.headerCrc ^= 1; }; },
         NoteLoadError::kHeaderCrc, Logged::kError, kDamaged1},
        {"a key block byte the CRC covers",
         [](Variant& v) { v.editSealed = [](NoteChartHeader& h, auto&) { h.block[31] ^= 1; }; },
         NoteLoadError::kHeaderCrc, Logged::kError, kDamaged1},
        {"a body byte", [](Variant& v) { v.editSealed = [](auto&, auto& f) { f[100] ^= 1; }; },
         NoteLoadError::kBodyCrc, Logged::kError, kDamaged2},
        // The info.
        {"another song", [](Variant& v) { v.songId = 10002; }, NoteLoadError::kSongMismatch, Logged::kError,
         kWrongSong},
        {"tag gx", [](Variant& v) { v.info.tag = {'g', 'x', 0, 0}; }, NoteLoadError::kBadTag, Logged::kError,
         kReadError},
        {"tag without its NUL", [](Variant& v) { v.info.tag = {'g', 'n', 'g', 'n'}; }, NoteLoadError::kBadTag,
         Logged::kError, kReadError},
        {"a body shorter than its info", [](Variant& v) { v.editBody = [](auto& b) { b.resize(299); }; },
         NoteLoadError::kBadTag, Logged::kError, kReadError},
        {"501 bars", [](Variant& v) { v.info.barCount[0] = 501; }, NoteLoadError::kTooManyBars, Logged::kWarning,
         ""},
        {"501 bars of difficulty 2",
         [](Variant& v) {
             // The bar limit is tested on the difficulty being played, so the count that is too
             // high has to belong to the one selected.
             v.difficulty = 2;
             v.info.barCount[2] = 501;
         },
         NoteLoadError::kTooManyBars, Logged::kWarning, ""},
        {"bpm 0", [](Variant& v) { v.info.bpm = 0.0f; }, NoteLoadError::kBadTempo, Logged::kWarning, ""},
        {"bpm NaN", [=](Variant& v) { v.info.bpm = nan; }, NoteLoadError::kBadTempo, Logged::kWarning, ""},
        {"bpm 1001", [](Variant& v) { v.info.bpm = 1001.0f; }, NoteLoadError::kBadTempo, Logged::kWarning, ""},
        // The records.
        {"lane 34", [](Variant& v) { v.records[0][6].lane = 34; }, NoteLoadError::kBadRecord, Logged::kWarning, ""},
        {"lane 65535", [](Variant& v) { v.records[0][6].lane = 0xFFFF; }, NoteLoadError::kBadRecord,
         Logged::kWarning, ""},
        {"a bar past the bar count", [](Variant& v) { v.records[0][5].bar = 2; }, NoteLoadError::kBadRecord,
         Logged::kWarning, ""},
        {"5 slots", [](Variant& v) { v.records[0][5].values.assign(5, 9); }, NoteLoadError::kBadRecord,
         Logged::kWarning, ""},
        {"384 slots", [](Variant& v) { v.records[0][5].values.assign(384, 9); }, NoteLoadError::kBadRecord,
         Logged::kWarning, ""},
        {"values past the end of the file",
         [](Variant& v) {
             // The file's last record belongs to difficulty 1, so that one must be played to reach
             // it. Its values start at offset 408; two of them would need 416 bytes, and the file
             // has 412.
             v.difficulty = 1;
             v.editBody = [](auto& b) { b[406] = 2; }; // the last record's n
         },
         NoteLoadError::kBadRecord, Logged::kWarning, ""},
        {"a data offset past the end of the file", [](Variant& v) { v.editBody = [](auto& b) { PutU32(b, 284, 413); }; },
         NoteLoadError::kBadRecord, Logged::kWarning, ""},
        {"records at the very end of the file",
         [](Variant& v) {
             // Difficulty 2 has no records of its own. Claiming one sends the reader to offset
             // 412, exactly where the file ends, so not even the record's own fields can be read.
             v.difficulty = 2;
             v.editBody = [](auto& b) { PutU32(b, 72, 1); }; // one record at offset 412
         },
         NoteLoadError::kBadRecord, Logged::kWarning, ""},
        {"a record count no file could hold",
         [](Variant& v) { v.editBody = [](auto& b) { PutU32(b, 64, 0xFFFFFFFF); }; }, NoteLoadError::kBadRecord,
         Logged::kWarning, ""},
        {"a bar cut at 1", [](Variant& v) { v.records[0][3].values = {F32(1.0f)}; }, NoteLoadError::kBadRecord,
         Logged::kWarning, ""},
        {"a bar cut at -0.5", [](Variant& v) { v.records[0][3].values = {F32(-0.5f)}; }, NoteLoadError::kBadRecord,
         Logged::kWarning, ""},
        {"a bar cut at -0", [](Variant& v) { v.records[0][3].values = {0x80000000u}; }, NoteLoadError::kBadRecord,
         Logged::kWarning, ""},
        {"a bar cut at NaN", [=](Variant& v) { v.records[0][3].values = {F32(nan)}; }, NoteLoadError::kBadRecord,
         Logged::kWarning, ""},
        {"tempo -150", [](Variant& v) { v.records[0][0].values = {F32(-150.0f)}; }, NoteLoadError::kBadRecord,
         Logged::kWarning, ""},
        {"tempo 0.5", [](Variant& v) { v.records[0][0].values = {F32(0.5f)}; }, NoteLoadError::kBadRecord,
         Logged::kWarning, ""},
        {"tempo infinite",
         [](Variant& v) { v.records[0][0].values = {F32(std::numeric_limits<float>::infinity())}; },
         NoteLoadError::kBadRecord, Logged::kWarning, ""},
        // The note count.
        {"one note fewer than the info counts", [](Variant& v) { v.info.noteCount[0] = 6; },
         NoteLoadError::kBadNoteCount, Logged::kWarning, ""},
        {"one note more than the info counts", [](Variant& v) { v.info.noteCount[0] = 4; },
         NoteLoadError::kBadNoteCount, Logged::kWarning, ""},
        {"3001 notes", [](Variant& v) { Notes(v, 16, 3001); }, NoteLoadError::kBadNoteCount, Logged::kWarning, ""},
        {"3001 notes counted as 3000",
         [](Variant& v) {
             Notes(v, 16, 3001);
             // Set after Notes, which writes the true count. The info alone now looks acceptable
             // at 3000, so the refusal must come from counting the records.
             v.info.noteCount[0] = 3000;
         },
         NoteLoadError::kBadNoteCount, Logged::kWarning, ""},
    };

    const NoteChartHeader tinyHeader = HeaderOf(kRoomKeyed);
    for (const FailureCase& c : cases) {
        Variant v;
        c.edit(v);
        auto body = WriteNoteChartBody(v.info, v.records);
        if (v.editBody)
            v.editBody(body);
        // Sealed between the two edits: what was changed before is covered by the CRCs, what is
        // changed after contradicts them.
        NoteChartHeader header = SealNoteChart(body, kRoomKeyed.keyA, kRoomKeyed.keyB);
        if (v.editSealed)
            v.editSealed(header, body);
        // Clears the files of the previous case, so that a case expecting kNoFile can't find an
        // old one.
        std::filesystem::remove_all("music");
        if (v.writeFile)
            WriteFile("music/bad" + std::to_string(&c - cases) + "K.gn", body);
        // A file name of its own for each case, taken from its place in the table. A case that
        // sets its own name keeps it, since the name is what it tests.
        const std::string name = v.name == "Music\\tinyK.gn" ? "Music\\bad" + std::to_string(&c - cases) + "K.gn"
                                                             : v.name;

        // The typed chart, loaded first, stays when the variant is refused.
        WriteFile("music/tinyK.gn", Scrambled(RoomBody(), kRoomKeyed.keyB));
        CNewNote note;
        note.SetDifficulty(v.difficulty);
        // Loaded at the case's own difficulty, so the chart that must survive is one the engine
        // really holds at that setting. It also makes sure the good chart loads before the bad one
        // is tried.
        ASSERT_TRUE(note.LoadNote("Music\\tinyK.gn", 10001, 0, tinyHeader)) << c.what;
        const std::uint32_t notes = note.GetNoteCount();

        // Taken after the good load, so only the refused load is measured.
        const std::int32_t events = Events();
        const std::size_t logSize = LogText().size();
        const auto headerBytes = Bytes(header);
        const NoteLoadResult result = note.LoadNote(name, v.songId, 0, header);
        EXPECT_EQ(result.error, c.error) << c.what;
        EXPECT_FALSE(result) << c.what;
        ExpectLogged(c.logged, c.text, events, logSize, c.what);
        EXPECT_EQ(Bytes(header), headerBytes) << c.what;
        EXPECT_TRUE(note.IsLoaded()) << c.what;
        EXPECT_EQ(note.GetNoteCount(), notes) << c.what;
        // The detailed expectations describe difficulty 0 only; for the others the unchanged note
        // count has to do.
        if (v.difficulty == 0)
            ExpectTinyChart(note);
    }
}

TEST_F(NewNoteLoadTest, ChartsAtTheLimitsLoad)
{
    // The allowed side of the limits tested above, along with inputs that look odd but load. The
    // tag is compared without regard to case and only up to its NUL, so the x behind it doesn't
    // matter. A 0 in the tempo lane is an empty slot, not a tempo of 0.
    const std::pair<const char*, Edit> cases[] = {
        {"500 bars", [](Variant& v) { v.info.barCount[0] = 500; }},
        {"500 bars of difficulty 2",
         [](Variant& v) {
             v.difficulty = 2;
             v.info.barCount[2] = 500;
         }},
        {"lane 33", [](Variant& v) { v.records[0][6].lane = 33; }},
        {"192 slots", [](Variant& v) { v.records[0][6].values.assign(192, 7); }},
        {"tag GN", [](Variant& v) { v.info.tag = {'G', 'N', 0, 'x'}; }},
        {"bpm 1 and 1000", [](Variant& v) {
             // Both ends of the tempo range in one chart: the lowest in the info, the highest in a
             // tempo record.
             v.info.bpm = 1.0f;
             v.records[0][0].values = {F32(1000.0f)};
         }},
        {"3000 notes", [](Variant& v) { Notes(v, 16, 3000); }},
        {"a key block byte past the CRC's reach",
         [](Variant& v) { v.editSealed = [](NoteChartHeader& h, auto&) { h.block[40] ^= 1; }; }},
        {"an empty tempo slot", [](Variant& v) { v.records[0][0].values = {0, F32(150.0f)}; }},
    };
    for (const auto& [what, edit] : cases) {
        Variant v;
        edit(v);
        auto body = WriteNoteChartBody(v.info, v.records);
        NoteChartHeader header = SealNoteChart(body, kRoomKeyed.keyA, kRoomKeyed.keyB);
        if (v.editSealed)
            v.editSealed(header, body);
        WriteFile("music/limitK.gn", body);
        CNewNote note;
        note.SetDifficulty(v.difficulty);
        const NoteLoadResult result = note.LoadNote("Music\\limitK.gn", 10001, 0, header);
        EXPECT_TRUE(result) << what << " " << int(result.error);
        // Sized by the number of bars, which is one more than the stored index: 500 gives 501 * 34
        // = 17034 entries here and 501 * 7 = 3507 result entries below.
        EXPECT_EQ(note.GetChart().barTable.size(), std::size_t(v.info.barCount[v.difficulty] + 1) * 34) << what;
        EXPECT_EQ(note.GetChart().resultTable.size(), std::size_t(v.info.barCount[v.difficulty] + 1) * 7) << what;
    }
    // Charts at a limit must not even leave a warning, which the load result alone wouldn't show.
    EXPECT_EQ(Events(), 0);
}

TEST_F(NewNoteLoadTest, TutorialChartsFailSilentlyUntilTheTag)
{
    // The edits work on raw offsets in the whole file, where the body starts after the 84 bytes of
    // the header; 84 + 5 is therefore the sixth byte of the body. The same faults in a room chart
    // are logged as errors, while here they leave no event.
    struct Case {
        const char* what;
        std::function<void(std::vector<std::uint8_t>& file)> edit;
        NoteLoadError error;
        Logged logged;
        std::string text;
    } const cases[] = {
        {"shorter than a header", [](auto& f) { f.resize(83); }, NoteLoadError::kHeaderMismatch, Logged::kNothing, ""},
        {"total size", [](auto& f) { f[8] ^= 1; }, NoteLoadError::kHeaderMismatch, Logged::kNothing, ""},
        {"one byte more", [](auto& f) { f.push_back(0); }, NoteLoadError::kHeaderMismatch, Logged::kNothing, ""},
        {"magic", [](auto& f) { f[0] = 'Q'; }, NoteLoadError::kHeaderMismatch, Logged::kNothing, ""},
        {"version", [](auto& f) { f[4] = 0; }, NoteLoadError::kHeaderMismatch, Logged::kNothing, ""},
        {"header CRC", [](auto& f) { f[16] ^= 1; }, NoteLoadError::kHeaderCrc, Logged::kNothing, ""},
        {"key block", [](auto& f) { f[32] ^= 1; }, NoteLoadError::kHeaderCrc, Logged::kNothing, ""},
        {"body", [](auto& f) { f[84 + 5] ^= 1; }, NoteLoadError::kBodyCrc, Logged::kNothing, ""},
    };
    const NoteChartHeader header = HeaderOf(kTutorialKeyed);
    const auto good = Cat({Bytes(header), Scrambled(TutorialBody(), kTutorialKeyed.keyB)});
    for (const Case& c : cases) {
        // A fresh copy of the good file for each case, so the faults don't add up.
        auto file = good;
        c.edit(file);
        WriteFile("music/vykm1.gn", file);
        CNewNote note;
        const std::int32_t events = Events();
        const std::size_t logSize = LogText().size();
        EXPECT_EQ(note.LoadNote("Music\\vykm1.gn").error, c.error) << c.what;
        ExpectLogged(c.logged, c.text, events, logSize, c.what);
        EXPECT_FALSE(note.IsLoaded()) << c.what;
    }

    // No song id is asked for; a wrong tag is reported.
    for (const bool goodTag : {true, false}) {
        // The id 12345 is in the chart but never passed to LoadNote, so the good tag shows that
        // the song check is left out in this form.
        NoteChartInfo info = TinyInfo(12345);
        if (!goodTag)
            info.tag = {'g', 'm', 0, 0};
        auto body = WriteNoteChartBody(info, TinyRecords());
        // Sealed after the tag is changed, so both CRCs hold and the load reaches the tag, the
        // first fault of this form that is logged.
        const NoteChartHeader sealed = SealNoteChart(body, 7, 9);
        WriteFile("music/vykm2.gn", Cat({Bytes(sealed), body}));
        CNewNote note;
        const std::int32_t events = Events();
        const std::size_t logSize = LogText().size();
        const NoteLoadResult result = note.LoadNote("Music\\vykm2.gn");
        EXPECT_EQ(result.error, goodTag ? NoteLoadError::kNone : NoteLoadError::kBadTag);
        ExpectLogged(goodTag ? Logged::kNothing : Logged::kError, kReadError, events, logSize, "tag");
    }
    CNewNote missing;
    EXPECT_EQ(missing.LoadNote("Music\\vykm3.gn").error, NoteLoadError::kNoFile);
    EXPECT_EQ(missing.LoadNote(std::string(300, 'x')).error, NoteLoadError::kNameTooLong);
}

TEST(NoteLoadResultTest, TheScreensTellMissingDamagedAndMismatchedCharts)
{
    using E = NoteLoadError;
    // Several errors fold into one kind. A name that is too long counts as missing, like an absent
    // file, and only the wrong song is mismatched; the remaining failures count as damaged.
    const std::pair<E, NoteLoadKind> cases[] = {
        {E::kNone, NoteLoadKind::kLoaded},           {E::kNameTooLong, NoteLoadKind::kMissing},
        {E::kNoFile, NoteLoadKind::kMissing},        {E::kHeaderMismatch, NoteLoadKind::kDamaged},
        {E::kHeaderCrc, NoteLoadKind::kDamaged},     {E::kBodyCrc, NoteLoadKind::kDamaged},
        {E::kSongMismatch, NoteLoadKind::kMismatched}, {E::kBadTag, NoteLoadKind::kDamaged},
        {E::kTooManyBars, NoteLoadKind::kDamaged},   {E::kBadTempo, NoteLoadKind::kDamaged},
        {E::kBadRecord, NoteLoadKind::kDamaged},     {E::kBadNoteCount, NoteLoadKind::kDamaged},
    };
    for (const auto& [error, kind] : cases) {
        const NoteLoadResult r{error};
        EXPECT_EQ(r.GetKind(), kind) << int(error);
        EXPECT_EQ(bool(r), error == E::kNone) << int(error);
    }
}

TEST(NewNoteModelTest, AReplacedRecordStillNumbersItsNotesAndTheLaterOneIsPlayed)
{
    NoteChartInfo info = TinyInfo();
    info.barCount = {0, 0, 0};
    info.noteCount = {3, 0, 0};
    // Two records claim bar 0, lane 2. With two slots each slot spans 96 ticks, with four 48, so
    // the 7 lies at tick 96 and the 4 of lane 3 at tick 144.
    std::array<std::vector<NoteRecord>, 3> records{{{{0, 2, {1, 0}}, {0, 2, {0, 7}}, {0, 3, {0, 0, 0, 4}}}, {}, {}}};
    auto body = WriteNoteChartBody(info, records);
    const NoteChartHeader header = SealNoteChart(body, 0, 0);
    CNewNote note;
    ASSERT_TRUE(note.LoadNoteFromMemory(body, 10001, header));
    const SNoteChart& c = note.GetChart();
    // The later record replaces the earlier one whole; the two aren't merged. Its first slot is
    // empty, so the earlier record's 1 can no longer be read at tick 0.
    EXPECT_EQ(c.ValueAt(0, 2, 0), 0u);
    EXPECT_EQ(c.ValueAt(0, 2, 96), 7u);
    // The replaced record's note still used up serial 0, so the 7 gets 1 and the 4 gets 2. The
    // info must count 3 notes for the same reason.
    EXPECT_EQ(c.SerialAt(0, 2, 96), 1);
    EXPECT_EQ(c.SerialAt(0, 3, 144), 2);
    EXPECT_EQ(c.records.size(), 3u);
    // The first value of a lane is its first record's, the result slots the
    // later record's.
    EXPECT_EQ(c.firstValues[0], 1u);
    EXPECT_EQ(c.results.size(), 3u);
    const SNoteChart& chart = note.GetChart();
    // The second argument counts result lanes from 0, so 0 is lane 2 and 1 is lane 3. Tick 48
    // gives null because the played record has slots at 0 and 96 only. Comparing addresses shows
    // that the lookup leads to the slot of the later record, not to an equal value elsewhere.
    ASSERT_NE(chart.ResultAt(0, 0, 96), nullptr);
    EXPECT_EQ(chart.ResultAt(0, 0, 48), nullptr);
    EXPECT_EQ(chart.ResultAt(0, 1, 144), &chart.results[2].codes[3]);
    EXPECT_EQ(chart.ResultAt(0, 0, 96), &chart.results[1].codes[1]);
}

namespace {

// Bar 0 holds a chord of every class, one to each eighth; bar 1 the same
// lanes around a long note of lane 3. Serials run lane by lane in file order:
//
//   bar 0   slot: 0    1    2    3    4    5    6    7
//   lane 2:       0    1    .    2    3    4    .    5
//   lane 3:       .    .    6    7    8    9    10   .
//   lane 4:       .    .    11   12   .    13   14   15
//   lane 5:       .    16   .    17   .    .    18   19
//   product:      2    10   12   120  6    24   60   40
//
//   bar 1   slot: 0    1    2    3    4    5    6
//   lane 2:       .    .    20   .    21   .    .
//   lane 3:       22<  .    .    .    .    >23  .      (held from 0 to 5)
//   lane 4:       .    24   25   26   .    .    .
//   lane 5:       .    .    .    27   28   .    29
//   product:      3    12   24   60   30   3    5
//
// Candidates: every note of products up to 20 but 10 and 12; of 24 lane 2,
// of 60 lane 5, of 40 lane 4; of 30 the held lane 3, which has no note.
std::array<std::vector<NoteRecord>, 3> ChordRecords()
{
    // Eight slots to a bar puts them 24 ticks apart. The lane numbers themselves are the factors
    // of the products above: lanes 3, 4 and 5 together give 60.
    const auto slots = [](std::initializer_list<int> filled, std::uint32_t value = 1) {
        std::vector<std::uint32_t> v(8, 0);
        for (const int s : filled)
            v[static_cast<std::size_t>(s)] = value;
        return v;
    };
    auto longNote = slots({});
    // The leading byte marks the two ends, 2 for the start and 3 for the end. Both are counted as
    // notes, which is why they take serials 22 and 23.
    longNote[0] = 0x02000001;
    longNote[5] = 0x03000001;
    return {{{{0, 2, slots({0, 1, 3, 4, 5, 7})},
              {0, 3, slots({2, 3, 4, 5, 6})},
              {0, 4, slots({2, 3, 5, 6, 7})},
              {0, 5, slots({1, 3, 6, 7})},
              {1, 2, slots({2, 4})},
              {1, 3, longNote},
              {1, 4, slots({1, 2, 3})},
              {1, 5, slots({3, 4, 6})}},
             {},
             {}}};
}

// In tick order: 0 at tick 0, 3 and 8 from the product 6 at tick 96, and so on to 29 at tick 336.
// The ends of the long note aren't here although their product is 3, because the chord map holds a
// marker for them instead of a serial.
const std::vector<std::uint16_t> kChordCandidates{0, 3, 8, 4, 18, 15, 20, 27, 29};

// The header is an output and fits only the body returned by the same call; after a second call,
// the first body no longer goes with it. The note count must match the records, so a caller with
// other records gives its own.
std::vector<std::uint8_t> ChordBody(NoteChartHeader& header, std::uint32_t notes = 30,
                                    std::array<std::vector<NoteRecord>, 3> records = ChordRecords())
{
    NoteChartInfo info = TinyInfo();
    info.noteCount = {notes, 0, 0};
    info.barCount = {1, 0, 0};
    auto body = WriteNoteChartBody(info, records);
    header = SealNoteChart(body, 3, 4);
    return body;
}

// Fills the unused places with the empty mark, so a comparison also proves that nothing stands
// behind the expected marks.
CNewNote::ReverseMarks MarksOf(std::vector<std::uint16_t> first)
{
    CNewNote::ReverseMarks marks;
    marks.fill(CNewNote::kNoMark);
    std::copy(first.begin(), first.end(), marks.begin());
    return marks;
}

class ReverseKeyTest : public ::testing::Test {
protected:
    // Never handed to CNewNote, yet its sub mode and seats decide what a load builds. The tests
    // therefore set them before loading.
    CRoomState room;
};

} // namespace

TEST_F(ReverseKeyTest, TheChordMapHoldsEveryNoteTickInTickOrder)
{
    room.subMode = CNewNote::kReverseKeySubMode;
    // Host and local seat differ, so the chord map is built but the marks are left for the host to
    // choose.
    room.hostSeat = 2;
    room.localSeat = 3;
    NoteChartHeader header;
    const auto body = ChordBody(header);
    CNewNote note;
    ASSERT_TRUE(note.LoadNoteFromMemory(body, 10001, header));

    std::vector<std::uint32_t> ticks;
    for (const auto& [tick, e] : note.GetChordMap())
        ticks.push_back(tick);
    // Bar 1 starts at 192, and its last filled slot gives 192 + 6 * 24 = 336. The empty eighth
    // slot, tick 360, gets no entry.
    EXPECT_EQ(ticks, (std::vector<std::uint32_t>{0, 24, 48, 72, 96, 120, 144, 168, 192, 216, 240, 264, 288, 312, 336}));

    // Lanes hold a serial, a long-note marker or nothing. A held lane counts in the product
    // without being listed: tick 216 shows only serial 24 in lane 4, yet its product is 3 * 4 =
    // 12. The end at 312 still counts, and at 336 the product is down to 5.
    constexpr std::int32_t N = SChordEntry::kNone, S = SChordEntry::kLongStart, E = SChordEntry::kLongEnd;
    struct Expected {
        std::uint32_t tick;
        std::int32_t bar, inBar, product;
        std::array<std::int32_t, 4> lanes;
    } const expected[] = {
        {0, 0, 0, 2, {0, N, N, N}},        {24, 0, 24, 10, {1, N, N, 16}},  {48, 0, 48, 12, {N, 6, 11, N}},
        {72, 0, 72, 120, {2, 7, 12, 17}},  {96, 0, 96, 6, {3, 8, N, N}},    {120, 0, 120, 24, {4, 9, 13, N}},
        {144, 0, 144, 60, {N, 10, 14, 18}}, {168, 0, 168, 40, {5, N, 15, 19}}, {192, 1, 0, 3, {N, S, N, N}},
        {216, 1, 24, 12, {N, N, 24, N}},   {240, 1, 48, 24, {20, N, 25, N}}, {264, 1, 72, 60, {N, N, 26, 27}},
        {288, 1, 96, 30, {21, N, N, 28}},  {312, 1, 120, 3, {N, E, N, N}},  {336, 1, 144, 5, {N, N, N, 29}},
    };
    for (const Expected& x : expected) {
        const SChordEntry& e = note.GetChordMap().at(x.tick);
        EXPECT_EQ(e.bar, x.bar) << x.tick;
        EXPECT_EQ(e.tick, x.inBar) << x.tick;
        EXPECT_EQ(e.product, x.product) << x.tick;
        EXPECT_EQ(e.lanes, x.lanes) << x.tick;
        EXPECT_EQ(e.reversal, (std::array<std::int32_t, 4>{})) << x.tick;
    }
    // Not the host: nothing is drawn.
    EXPECT_EQ(note.GetReverseMarks(), MarksOf({}));
}

TEST_F(ReverseKeyTest, TheHostMarksEveryCandidateOnceInTheOrderOfItsDraws)
{
    room.subMode = CNewNote::kReverseKeySubMode;
    room.hostSeat = room.localSeat = 1;
    NoteChartHeader header;
    const auto body = ChordBody(header);
    // Seeded right before the load, because the marks are drawn during it. The expected order
    // holds only for this seed and this sequence of draws; one draw more or less in the loader
    // changes the list.
    GlobalRandom().seed(12345u);
    CNewNote note;
    ASSERT_TRUE(note.LoadNoteFromMemory(body, 10001, header));
    // Fewer candidates than the 20 marks of difficulty 0: all of them, in the
    // order the draws of the generator seeded with 12345 take them.
    EXPECT_EQ(note.GetReverseMarks(), MarksOf({27, 29, 4, 20, 0, 3, 18, 15, 8}));
    // Sorted copies compare the two as sets, which shows that each candidate was drawn exactly
    // once, whatever the order.
    std::vector<std::uint16_t> drawn(note.GetReverseMarks().begin(), note.GetReverseMarks().begin() + 9);
    std::sort(drawn.begin(), drawn.end());
    auto candidates = kChordCandidates;
    std::sort(candidates.begin(), candidates.end());
    EXPECT_EQ(drawn, candidates);

    // More candidates than marks: 20 of 25 single notes.
    std::array<std::vector<NoteRecord>, 3> singles{};
    // Sixteen notes in lane 2 and nine in lane 3, none sounding together, so each is a candidate.
    // With 20 marks to give, five serials stay out: 3, 9, 16, 17 and 23.
    for (std::uint32_t bar = 0; bar < 2; ++bar) {
        NoteRecord r{bar, std::uint16_t(2 + bar), std::vector<std::uint32_t>(16, 0)};
        for (std::uint32_t i = 0; i < (bar ? 9u : 16u); ++i)
            r.values[i] = 1;
        singles[0].push_back(r);
    }
    const auto manyBody = ChordBody(header, 25, singles);
    GlobalRandom().seed(777u);
    CNewNote many;
    ASSERT_TRUE(many.LoadNoteFromMemory(manyBody, 10001, header));
    EXPECT_EQ(many.GetReverseMarks(),
              MarksOf({24, 2, 6, 11, 4, 12, 13, 22, 5, 10, 19, 21, 1, 7, 15, 0, 18, 20, 14, 8}));
}

TEST_F(ReverseKeyTest, OtherRoomsBuildNoChordMapAndDrawNothing)
{
    NoteChartHeader header;
    const auto body = ChordBody(header);
    for (const std::uint8_t sub : {0, 1, 4}) {
        room.subMode = sub;
        // The local seat is the host's, so the sub mode is the only thing left that can prevent
        // the map and the draws.
        room.hostSeat = room.localSeat = 0;
        CNewNote note;
        ASSERT_TRUE(note.LoadNoteFromMemory(body, 10001, header));
        EXPECT_TRUE(note.GetChordMap().empty()) << int(sub);
        EXPECT_EQ(note.GetReverseMarks(), MarksOf({})) << int(sub);
    }
}

TEST_F(ReverseKeyTest, TheHostsListIsTakenWholeAndNamesOnlyNotesOfTheChart)
{
    room.subMode = CNewNote::kReverseKeySubMode;
    room.hostSeat = 0;
    room.localSeat = 4;
    // Produces the whole list as two-byte marks, with empty marks after the given ones, as the
    // receiver expects it.
    const auto listOf = [](std::vector<std::uint16_t> first) {
        ByteWriter out;
        for (const std::uint16_t m : MarksOf(std::move(first)))
            out.WriteU16(m);
        return out.Take();
    };

    CNewNote note;
    // Before the chart: no note is past the most a chart holds.
    ASSERT_TRUE(note.SetReverseMarks(listOf({0, 29, 30, 2999, 3000, 0xFFFE})));
    EXPECT_EQ(note.GetReverseMarks(), MarksOf({0, 29, 30, 2999, 0xFFFF, 0xFFFF}));
    // The chart of 30 notes keeps what names its notes.
    NoteChartHeader header;
    ASSERT_TRUE(note.LoadNoteFromMemory(ChordBody(header), 10001, header));
    // The load goes over the list again with the real note count, so 30 and 2999 are emptied now.
    // Marks keep their places and don't move up to fill a gap.
    EXPECT_EQ(note.GetReverseMarks(), MarksOf({0, 29, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}));
    ASSERT_TRUE(note.SetReverseMarks(listOf({5, 30, 65535, 12})));
    EXPECT_EQ(note.GetReverseMarks(), MarksOf({5, 0xFFFF, 0xFFFF, 12}));

    // Only the whole list is taken.
    auto cut = listOf({1, 2});
    // One byte short and one byte over are both refused, and the list taken before must stay
    // untouched, as the comparison after them shows.
    cut.pop_back();
    EXPECT_FALSE(note.SetReverseMarks(cut));
    auto longer = listOf({1, 2});
    longer.push_back(0);
    EXPECT_FALSE(note.SetReverseMarks(longer));
    EXPECT_EQ(note.GetReverseMarks(), MarksOf({5, 0xFFFF, 0xFFFF, 12}));

    // The host sends the same 120 bytes it holds.
    ByteWriter out;
    note.WriteReverseMarks(out);
    // What is written can be read back by SetReverseMarks, empty marks included, and its length
    // stays at 60 marks of two bytes however many are in use.
    EXPECT_EQ(out.Bytes(), listOf({5, 0xFFFF, 0xFFFF, 12}));
    EXPECT_EQ(out.Size(), 120u);
}
