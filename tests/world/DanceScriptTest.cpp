// Dance scripts: files of every version laid out byte by byte at the
// offsets of the format, damaged files, the section getters and the motion
// indices the moves are given.
#include "world/DanceScript.h"

#include "System/ArcFile.h"
#include "System/ResourceMgr.h"
#include "tests/System/SkeletonTestData.h"
#include "tests/support/TestSupport.h"
#include "world/MotionMgr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using testing_support::WriteFileBytes;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Stores v low byte first, so 0x3FC00000 becomes 00 00 C0 3F. Writing through at() makes a wrong
// offset throw instead of spoiling memory beyond the buffer.
void Put32(Bytes& b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.at(at + i) = static_cast<std::uint8_t>(v >> (8 * i));
}

// Copies the characters without their NUL. The terminator comes from the zero-filled buffer, so
// text must go into bytes not yet written. Only the first byte is range checked; the caller has to
// make sure that the rest fits.
void PutText(Bytes& b, std::size_t at, const char* text) { std::memcpy(&b.at(at), text, std::strlen(text)); }

// Float bit patterns used below.
constexpr std::uint32_t kOneAndAHalf = 0x3FC00000, kMinusTwo = 0xC0000000, kQuarter = 0x3E800000,
                        kTen = 0x41200000, kThree = 0x40400000, kHalf = 0x3F000000, kNinety = 0x42B40000;

// Version 0: header of 272 bytes, then a section of one move and a section of
// three, each move 272 bytes.
Bytes Version0TwoSections()
{
    // The header is the 8-byte magic, a name field of 260 bytes and the section count at 268. Each
    // section then has a 12-byte head of three values, the last being its move count. The sum is
    // 1384 bytes with nothing to spare, which the truncation cases depend on.
    Bytes b(272 + 12 + 272 + 12 + 3 * 272, 0);
    PutText(b, 0, "PAS00000");
    PutText(b, 8, "song script");
    Put32(b, 268, 2);
    std::size_t at = 272;
    Put32(b, at, 11);
    Put32(b, at + 4, 480);
    Put32(b, at + 8, 1);
    PutText(b, at + 12, "?dance0001.mot");
    Put32(b, at + 12 + 260, 100);
    Put32(b, at + 12 + 264, 900);
    Put32(b, at + 12 + 268, kOneAndAHalf);
    // Steps over the first section, from 272 to 556, where the head of the second begins.
    at += 12 + 272;
    Put32(b, at, 12);
    Put32(b, at + 4, 960);
    Put32(b, at + 8, 3);
    // The segment numbers follow m, so moves read in the wrong order show up. Moves 0 and 2 share
    // a name on purpose: ResolveMotions must still give them separate indices.
    for (int m = 0; m < 3; ++m) {
        const std::size_t move = at + 12 + m * 272;
        PutText(b, move, m == 1 ? "?dance0002.mot" : "?dance0001.mot");
        Put32(b, move + 260, m);
        Put32(b, move + 264, 10 + m);
        Put32(b, move + 268, m == 2 ? kQuarter : kHalf);
    }
    return b;
}

// One section of one move in version 1, 2 or 3, every stored field set.
Bytes OneMove(int version, std::uint8_t fullSegment = 1)
{
    // A version 1 record is 292 bytes: the 260-byte name and eight 4-byte fields. Version 2 adds
    // three floats, making 304, and version 3 a single byte, making 305, so version 3 records have
    // no 4-byte alignment.
    const std::size_t record = version == 1 ? 292 : version == 2 ? 304 : 305;
    Bytes b(276 + 12 + record, 0);
    PutText(b, 0, version == 1 ? "PAS00001" : version == 2 ? "PAS00002" : "PAS00003");
    // From version 1 on, a 4-byte value follows the magic. It moves the name from 8 to 12, the
    // section count from 268 to 272 and the first section from 272 to 276.
    Put32(b, 8, 96);
    PutText(b, 12, "name");
    Put32(b, 272, 1);
    Put32(b, 276, 7);
    Put32(b, 280, 192);
    Put32(b, 284, 1);
    const std::size_t move = 288;
    PutText(b, move, "?walk.mot");
    Put32(b, move + 260, 30);
    Put32(b, move + 264, 60);
    Put32(b, move + 268, kTen);
    Put32(b, move + 272, kOneAndAHalf);
    Put32(b, move + 276, kMinusTwo);
    Put32(b, move + 280, kQuarter);
    Put32(b, move + 284, kNinety);
    // A conspicuous non-zero pattern: a reader that failed to skip these four bytes would take
    // them for restOffset.x in versions 2 and 3, where 3.0 is expected.
    Put32(b, move + 288, 0xDEADBEEF); // reserved
    if (version >= 2) {
        Put32(b, move + 292, kThree);
        Put32(b, move + 296, kHalf);
        Put32(b, move + 300, kMinusTwo);
    }
    if (version >= 3)
        b.at(move + 304) = fullSegment;
    return b;
}

bool Load(CDanceScript& script, const Bytes& b) { return script.LoadFromMemory(b); }

} // namespace

TEST(DanceScriptFormat, Version0SectionsAndMovesWithTheirDefaults)
{
    // Loads a version 1 script first so that headerValue holds 96. On a fresh object the later
    // check for 0 could pass even if loading never reset it.
    CDanceScript script;
    ASSERT_TRUE(Load(script, OneMove(1)));
    ASSERT_EQ(script.headerValue, 96u);

    ASSERT_TRUE(Load(script, Version0TwoSections()));
    // A version 0 script stores no header value; the previous one is gone.
    EXPECT_EQ(script.headerValue, 0u);
    ASSERT_EQ(script.GetSectionCount(), 2u);
    const DanceSection* first = script.GetSection(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->firstValue, 11u);
    EXPECT_EQ(first->unitLength, 480u);
    ASSERT_EQ(first->moves.size(), 1u);
    const DanceMove& move = first->moves[0];
    EXPECT_EQ(move.name, "?dance0001.mot");
    EXPECT_EQ(move.segmentStart, 100u);
    EXPECT_EQ(move.segmentEnd, 900u);
    EXPECT_EQ(move.duration, 1.5f);
    // Loading leaves the index at 0; real indices are given only by ResolveMotions.
    EXPECT_EQ(move.motionIndex, 0);

    const DanceSection* second = script.GetSection(1);
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(second->moves.size(), 3u);
    for (std::size_t m = 0; m < 3; ++m) {
        const DanceMove& mv = second->moves[m];
        EXPECT_EQ(mv.name, m == 1 ? "?dance0002.mot" : "?dance0001.mot") << m;
        EXPECT_EQ(mv.segmentStart, m) << m;
        EXPECT_EQ(mv.segmentEnd, 10 + m) << m;
        // A version 0 record ends after the duration, so the offsets, yaw and fullSegment have to
        // come out as zero rather than be read from the next record.
        EXPECT_EQ(mv.moveOffset.x, 0.0f);
        EXPECT_EQ(mv.moveOffset.y, 0.0f);
        EXPECT_EQ(mv.moveOffset.z, 0.0f);
        EXPECT_EQ(mv.yawDegrees, 0.0f);
        EXPECT_EQ(mv.restOffset.x, 0.0f);
        EXPECT_EQ(mv.fullSegment, 0);
    }

    // The section value is the unitLength stored in the section head, not a sum over its moves. An
    // index one past the end yields 0 or a null pointer, never an error.
    EXPECT_EQ(script.GetSectionValue(0), 480u);
    EXPECT_EQ(script.GetSectionValue(1), 960u);
    EXPECT_EQ(script.GetSectionValue(2), 0u);
    EXPECT_EQ(script.GetSection(2), nullptr);
    EXPECT_EQ(script.GetSectionLength(0), 1.5f);
    // The length adds up the move durations: 0.5 + 0.5 + 0.25 = 1.25. These fractions are exact in
    // binary, so comparing floats for equality works here.
    EXPECT_EQ(script.GetSectionLength(1), 1.25f);
    EXPECT_EQ(script.GetSectionLength(2), 0.0f);
}

TEST(DanceScriptFormat, Versions1To3ReadTheFieldsTheyStore)
{
    for (int version = 1; version <= 3; ++version) {
        CDanceScript script;
        ASSERT_TRUE(Load(script, OneMove(version))) << version;
        EXPECT_EQ(script.headerValue, 96u);
        ASSERT_EQ(script.GetSectionCount(), 1u);
        const DanceSection& section = *script.GetSection(0);
        EXPECT_EQ(section.firstValue, 7u);
        EXPECT_EQ(section.unitLength, 192u);
        ASSERT_EQ(section.moves.size(), 1u);
        const DanceMove& m = section.moves[0];
        EXPECT_EQ(m.name, "?walk.mot");
        EXPECT_EQ(m.segmentStart, 30u);
        EXPECT_EQ(m.segmentEnd, 60u);
        EXPECT_EQ(m.duration, 10.0f);
        EXPECT_EQ(m.moveOffset.x, 1.5f);
        EXPECT_EQ(m.moveOffset.y, -2.0f);
        EXPECT_EQ(m.moveOffset.z, 0.25f);
        EXPECT_EQ(m.yawDegrees, 90.0f);
        // Fields a version does not store must read as zero, so version 1 has no restOffset and
        // only version 3 can set fullSegment.
        EXPECT_EQ(m.restOffset.x, version >= 2 ? 3.0f : 0.0f) << version;
        EXPECT_EQ(m.restOffset.y, version >= 2 ? 0.5f : 0.0f) << version;
        EXPECT_EQ(m.restOffset.z, version >= 2 ? -2.0f : 0.0f) << version;
        EXPECT_EQ(m.fullSegment, version >= 3 ? 1 : 0) << version;
        EXPECT_EQ(script.GetSectionLength(0), 10.0f);
    }
    // A section without moves.
    Bytes empty(276 + 12, 0);
    PutText(empty, 0, "PAS00002");
    // Only the section count and the unit length are set. The move count at 284 stays zero and the
    // file ends right after the section head, which is still a valid script.
    Put32(empty, 272, 1);
    Put32(empty, 280, 64);
    CDanceScript script;
    ASSERT_TRUE(Load(script, empty));
    ASSERT_EQ(script.GetSectionCount(), 1u);
    EXPECT_TRUE(script.GetSection(0)->moves.empty());
    EXPECT_EQ(script.GetSectionLength(0), 0.0f);
    EXPECT_EQ(script.GetSectionValue(0), 64u);
}

TEST(DanceScriptFormat, DamagedFilesLoadNothing)
{
    const Bytes good0 = Version0TwoSections();
    const Bytes good3 = OneMove(3);
    // Takes the bytes by value, so each case damages its own copy and good0 and good3 stay intact
    // for the cases after it.
    const auto with = [](Bytes b, auto change) {
        change(b);
        return b;
    };
    const auto cut = [](const Bytes& b, std::size_t n) { return Bytes(b.begin(), b.begin() + n); };
    // The cuts fall inside fields: 270 keeps two of the four bytes of the count at 268, and 280
    // keeps 8 of the 12 bytes of a section head. The raised counts promise records for which the
    // file has no bytes.
    const struct {
        const char* what;
        Bytes bytes;
    } bad[] = {
        {"empty", {}},
        {"magic cut short", cut(good0, 7)},
        {"unknown version", with(good0, [](Bytes& b) { b[7] = '4'; })},
        {"magic in lower case", with(good0, [](Bytes& b) { b[0] = 'p'; })},
        {"header cut before the section count", cut(good0, 270)},
        {"version 1 header without its value", cut(good3, 10)},
        {"section count beyond the file", with(good0, [](Bytes& b) { Put32(b, 268, 3); })},
        {"huge section count", with(good0, [](Bytes& b) { Put32(b, 268, 0xFFFFFFFF); })},
        {"huge move count", with(good3, [](Bytes& b) { Put32(b, 284, 0x40000000); })},
        {"move count one too many", with(good3, [](Bytes& b) { Put32(b, 284, 2); })},
        {"last move one byte short", cut(good0, good0.size() - 1)},
        {"version 3 move without its last byte", cut(good3, good3.size() - 1)},
        {"section header cut", cut(good0, 272 + 8)},
        {"move name without NUL", with(good0, [](Bytes& b) { std::fill_n(b.begin() + 272 + 12, 260, 'n'); })},
        {"script name without NUL", with(good3, [](Bytes& b) { std::fill_n(b.begin() + 12, 260, 's'); })},
    };
    for (const auto& c : bad) {
        CDanceScript script;
        // Fills the script before each damaged load, so the checks below prove that a failure also
        // clears the old sections and header value instead of keeping the previous dance.
        ASSERT_TRUE(Load(script, OneMove(2)));
        EXPECT_FALSE(Load(script, c.bytes)) << c.what;
        EXPECT_EQ(script.GetSectionCount(), 0u) << c.what;
        EXPECT_EQ(script.headerValue, 0u) << c.what;
    }

    // A name of 259 characters fills its field with the NUL last.
    Bytes longest = good0;
    // The name field starts at 284. Filling 259 bytes leaves the zero at 543 as terminator; the
    // damaged case above fills all 260 and is rejected.
    std::fill_n(longest.begin() + 272 + 12, 259, 'n');
    CDanceScript script;
    ASSERT_TRUE(Load(script, longest));
    EXPECT_EQ(script.GetSection(0)->moves[0].name, std::string(259, 'n'));
    // Bytes after the last section are left alone.
    Bytes longer = good3;
    longer.resize(longer.size() + 5, 0xAB);
    EXPECT_TRUE(Load(script, longer));
    EXPECT_EQ(script.GetSectionCount(), 1u);
}

namespace {

class DanceScriptFiles : public TempDirTest {
protected:
    // The archive folder is set through a free function and not held by the fixture, so it is
    // cleared here to keep it from reaching the next test.
    void TearDown() override
    {
        ClearArcFolder();
        TempDirTest::TearDown();
    }
};

} // namespace

TEST_F(DanceScriptFiles, LoadsFromTheArchiveFolderMissingFileIsEmpty)
{
    std::filesystem::create_directories("Datas/Dance");
    const Bytes bytes = Version0TwoSections();
    WriteFileBytes("Datas/Dance/song.dps", std::string(bytes.begin(), bytes.end()));
    // No Dance.bin is created. The script is found as a loose file in the folder of the same name
    // without the extension.
    SetArcFolder("Datas\\Dance.bin");
    CDanceScript script;
    ASSERT_TRUE(script.Load("song.dps"));
    EXPECT_EQ(script.GetSectionCount(), 2u);
    // A missing file counts as success with no sections, unlike empty bytes given to
    // LoadFromMemory, which fail. Callers that need a dance must check the section count too.
    EXPECT_TRUE(script.Load("nothing.dps"));
    EXPECT_EQ(script.GetSectionCount(), 0u);
}

TEST_F(DanceScriptFiles, ResolveMotionsGivesEveryMoveItsOwnIndex)
{
    std::filesystem::create_directories("Datas/Motion");
    // The question mark in a move name stands for m or w, and both files are looked up. The w file
    // of dance0002 is left out to show what a missing half does.
    for (const char* name : {"mdance0001.mot", "wdance0001.mot", "mdance0002.mot"}) {
        const auto mot = skeleton_test::LinearMot(10);
        WriteFileBytes(std::string("Datas/Motion/") + name, std::string(mot.begin(), mot.end()));
    }
    CResourceMgr resources;
    // ResolveMotions takes no arguments and works on this manager, so the manager has to exist
    // before the call.
    CMotionMgr motions;
    CDanceScript script;
    ASSERT_TRUE(Load(script, Version0TwoSections()));
    // Occupies index 0, so the script's moves start at 1 and a resolved index differs from the
    // default 0. It also shows that a name already in the library is not reused: the move with
    // this name gets 3.
    motions.AddDanceMotion("?dance0002.mot");
    SetArcFolder("Datas\\Motion.bin");
    // Succeeds although one of the files is missing; the gap appears only as a null motion for
    // that index.
    EXPECT_TRUE(script.ResolveMotions());
    const DanceSection& second = *script.GetSection(1);
    EXPECT_EQ(script.GetSection(0)->moves[0].motionIndex, 1);
    EXPECT_EQ(second.moves[0].motionIndex, 2);
    EXPECT_EQ(second.moves[1].motionIndex, 3);
    EXPECT_EQ(second.moves[2].motionIndex, 4);
    // Indices 1 and 2 come from the same name, so they are separate entries that share one loaded
    // motion. The second argument selects the m file with 1 and the w file with 0.
    EXPECT_EQ(motions.GetDanceMotion(2, 1), motions.GetDanceMotion(1, 1));
    EXPECT_NE(motions.GetDanceMotion(2, 1), nullptr);
    EXPECT_NE(motions.GetDanceMotion(2, 0), nullptr);
    EXPECT_NE(motions.GetDanceMotion(3, 1), nullptr);
    EXPECT_EQ(motions.GetDanceMotion(3, 0), nullptr); // wdance0002 is missing
    motions.ReleaseAll();
}
