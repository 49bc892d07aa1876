// The packed archive: names, hashes, lookups and the checks that keep a
// damaged index from being used. The archives are written here byte by
// byte from the file layout, not by the packer.
#include "System/ArcFile.h"
#include "System/Crc32.h"
#include "System/LogMgr.h"
#include "System/QelException.h"
#include "platform/InstallConfig.h"
#include "tests/support/TestSupport.h"

#include <algorithm>
#include <thread>
#include <string>
#include <vector>

using testing_support::ReadFileBytes;
using testing_support::WriteFileBytes;

namespace {

// Lays a value out as four bytes, lowest first, whatever the byte order of the machine: U32(14) is
// 0E 00 00 00. The result always has length four, as zero bytes are kept as characters. The top
// byte needs no mask because the shift leaves only eight bits.
std::string U32(std::uint32_t v)
{
    return {char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24)};
}

// One 16-byte table record. The order of the four words is the file's, so swapping two of them
// here would make every archive in these tests wrong.
std::string Entry(std::uint32_t hash, std::uint32_t size, std::uint32_t offset, std::uint32_t nameOffset)
{
    return U32(hash) + U32(size) + U32(offset) + U32(nameOffset);
}

// Three entries, two of them with the hash 33; tables plain (seed 0).
const std::string kGoldenEntries = Entry(33, 3, 0, 0)     // "!!"
                                   + Entry(33, 2, 3, 3)   // "A"
                                   + Entry(9587, 4, 5, 5); // "UI\A.PNG"
// The length is given because the text holds NULs, which would otherwise end it after "!!". Each
// name takes its length plus one byte, 3 + 2 + 9 = 14, which gives the name offsets 0, 3 and 5
// used in the entries.
const std::string kGoldenNames = std::string("!!\0A\0UI\\A.PNG\0", 14);
// A 16-byte header with the entry count in its second word and the name table's size in its third,
// then 3 * 16 bytes of entries and 14 of names: 78 bytes in all.
const std::string kGoldenIndex = U32(0) + U32(3) + U32(14) + U32(0) + kGoldenEntries + kGoldenNames;
// Three contents back to back without padding: "bng" at 0, "aa" at 3 and "PNG!" at 5. A wrong
// offset or size therefore shows up as a neighbour's bytes.
const std::string kGoldenData = "bngaaPNG!";

// Replaces the install constants for the whole process. A failed ASSERT_TRUE returns from this
// helper only, so the calling test goes on with the constants it had before.
void UseConstants(const std::string& text)
{
    std::string error;
    auto config = platform::InstallConfig::Parse(text, "install.cfg", error);
    ASSERT_TRUE(config) << error;
    platform::SetInstallConfig(std::move(*config));
}

// Gives each test plain tables by default and writes archives under relative names. The open
// archive and the install constants are shared by the process, so both are put back after each
// test.
class ArcFileTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        UseConstants("ArchiveSeed = 0\n");
    }
    // Closes the archive before the base class clears up, also when a failed assertion has left a
    // test early with the archive still open.
    void TearDown() override
    {
        CArcFile::EndArc();
        platform::SetInstallConfig({});
        TempDirTest::TearDown();
    }
    static void WriteArchive(const std::string& index, const std::string& data)
    {
        WriteFileBytes("Datas.sai", index);
        WriteFileBytes("Datas.sac", data);
    }
    // Cuts the entry's range out of the golden data in memory, not out of the file. It checks the
    // offset and size that the index gave; reading through the archive is tested separately.
    static std::string Bytes(const SArcEntry& e, std::size_t extra = 0)
    {
        return kGoldenData.substr(e.offset, e.size + extra);
    }
};

} // namespace

// Each byte counts as its value less 32, shifted further left by position. The last case needs
// unsigned bytes: B0 A1 gives 144 + (129 << 5) = 4272, where a signed char would turn both terms
// negative.
TEST(ArcHashName, SumsShiftedBytesModulo65521)
{
    const struct {
        std::string name;
        std::uint32_t hash;
    } cases[] = {
        {"", 0},
        {"A", 33},
        {"!!", 33},        // 1 + (1 << 5)
        {"UI\\A.PNG", 9587},
        {"UI\\LOGINDLG\\A.PNG", 51328}, // the sum wraps the modulus many times
        {"\xB0\xA1", (0xB0 - 32) + ((0xA1 - 32) << 5)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ArcHashName(c.name), c.hash) << c.name;
}

// The folder is dropped only as a whole component, so "datasx" stays. The last two cases mark the
// length limit: 259 bytes are kept, while 260 give an empty name rather than a shortened one that
// could match another entry.
TEST(NormaliseArcName, UpperCasesSingleByteLettersAndDropsTheDatasFolder)
{
    const struct {
        std::string path;
        std::string name;
    } cases[] = {
        {"datas/ui/a.png", "UI\\A.PNG"},
        {"DATAS\\UI\\A.PNG", "UI\\A.PNG"},
        {"UI\\a.png", "UI\\A.PNG"},
        {"Datas\\Datas\\x", "DATAS\\X"}, // only the leading folder goes
        {"datasx\\a", "DATASX\\A"},
        {"ui/\xB0\x61.png", "UI\\\xB0\x61.PNG"}, // a trail byte that looks like 'a' stays
        {std::string(259, 'a'), std::string(259, 'A')},
        {std::string(260, 'a'), ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NormaliseArcName(c.path), c.name) << c.path;
}

// Comparing pointers shows that the three spellings reach the very same record, not just one with
// equal contents.
TEST_F(ArcFileTest, HandWrittenArchiveIsReadAndSearched)
{
    WriteArchive(kGoldenIndex, kGoldenData);
    CArcFile::StartArc("Datas");
    ASSERT_TRUE(CArcFile::IsOpen());

    const SArcEntry* png = CArcFile::FindEntry("datas/ui/a.png");
    ASSERT_NE(png, nullptr);
    EXPECT_EQ(Bytes(*png), "PNG!");
    EXPECT_EQ(CArcFile::FindEntry("DATAS\\UI\\A.PNG"), png);
    EXPECT_EQ(CArcFile::FindEntry("UI\\a.png"), png);

    // Equal hashes are told apart by name.
    const SArcEntry* a = CArcFile::FindEntry("a");
    // Both names hash to 33, so the search has to look at all neighbours with that hash. Stopping
    // at the first one it meets would lose either this entry or "A".
    const SArcEntry* bangs = CArcFile::FindEntry("!!");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(bangs, nullptr);
    EXPECT_EQ(Bytes(*a), "aa");
    EXPECT_EQ(Bytes(*bangs), "bng");
    // A space counts as 32 - 32 = 0, so a trailing one leaves the hash at 33. Only the comparison
    // of the names can reject this.
    EXPECT_EQ(CArcFile::FindEntry("!! "), nullptr); // hash 33 as well
    EXPECT_EQ(CArcFile::FindEntry("B"), nullptr);
    EXPECT_EQ(CArcFile::FindEntry(""), nullptr);
    // Longer than the 259 bytes a name may have, so it normalises to the empty name and finds
    // nothing.
    EXPECT_EQ(CArcFile::FindEntry(std::string(300, 'A')), nullptr);

    CArcFile::EndArc();
    EXPECT_FALSE(CArcFile::IsOpen());
    EXPECT_EQ(CArcFile::FindEntry("A"), nullptr);
}

// The buffer is larger than the entry, and the next entry's "aa" follows directly in the data
// file. The count returned has to be cut to what is left: 3 bytes from position 0, 1 from position
// 2 and none from 3, the end.
TEST_F(ArcFileTest, EntryReadsStopAtTheEntrysEnd)
{
    WriteArchive(kGoldenIndex, kGoldenData);
    CArcFile::StartArc("Datas");
    const SArcEntry* bangs = CArcFile::FindEntry("!!");
    ASSERT_NE(bangs, nullptr);
    char buffer[16] = {};
    EXPECT_EQ(CArcFile::ReadData(*bangs, 0, buffer, sizeof buffer), 3u);
    EXPECT_EQ(std::string(buffer, 3), "bng");
    EXPECT_EQ(CArcFile::ReadData(*bangs, 2, buffer, sizeof buffer), 1u);
    EXPECT_EQ(buffer[0], 'g');
    EXPECT_EQ(CArcFile::ReadData(*bangs, 3, buffer, sizeof buffer), 0u);
}

// The entries and the names are scrambled separately, each starting again from the seed. A reader
// that carried the running state from the first table into the second would get the names wrong.
// The header stays plain.
TEST_F(ArcFileTest, ScrambledTablesAreDescrambledFromTheSeedEachTime)
{
    UseConstants("ArchiveSeed = 0x12345679\nArchiveMultiplier = 69069\n");
    std::string entries = kGoldenEntries;
    std::string names = kGoldenNames;
    auto* e = reinterpret_cast<std::uint8_t*>(entries.data());
    auto* n = reinterpret_cast<std::uint8_t*>(names.data());
    Scramble(0x12345679, 69069, e, e + entries.size());
    Scramble(0x12345679, 69069, n, n + names.size());
    // Makes sure the tables really changed; otherwise the lookups below would pass without any
    // descrambling.
    ASSERT_NE(entries, kGoldenEntries);
    WriteArchive(U32(0) + U32(3) + U32(14) + U32(0) + entries + names, kGoldenData);
    CArcFile::StartArc("Datas");
    const SArcEntry* png = CArcFile::FindEntry("UI/A.PNG");
    ASSERT_NE(png, nullptr);
    EXPECT_EQ(Bytes(*png), "PNG!");
    ASSERT_NE(CArcFile::FindEntry("!!"), nullptr);
}

// Builds an archive for each count and looks up every stored name. The added "A" makes the table
// one larger from three on, so the sizes searched are 1, 2, 4, 5, 8, 9, 10, 101 and 1001.
TEST_F(ArcFileTest, EveryEntryIsFoundWhateverTheTableSize)
{
    // Sizes around the binary search's step boundaries, one entry included
    // (no binary steps at all).
    for (const std::size_t count : {1u, 2u, 3u, 4u, 7u, 8u, 9u, 100u, 1000u}) {
        struct Named {
            std::uint32_t hash;
            std::string name;
        };
        std::vector<Named> items;
        for (std::size_t i = 0; i < count; ++i) {
            const std::string name = "F" + std::to_string(i % 7) + "\\" + std::to_string(i);
            items.push_back({ArcHashName(name), name});
        }
        // From three entries on, a hash shared with a name that is not
        // stored: "A" and "!!" both hash to 33.
        if (count >= 3)
            items.push_back({33, "A"});
        // The lookup is a binary search by hash, so the table must be in ascending order. Entries
        // with equal hashes may stand in any order.
        std::sort(items.begin(), items.end(), [](const Named& a, const Named& b) { return a.hash < b.hash; });
        std::string table, names;
        for (const Named& it : items) {
            // The name table's size before the name is appended is that name's offset. All entries
            // share the single data byte "x", so each has size 1 and offset 0.
            table += Entry(it.hash, 1, 0, static_cast<std::uint32_t>(names.size()));
            names += it.name + '\0';
        }
        WriteArchive(U32(0) + U32(static_cast<std::uint32_t>(items.size())) +
                         U32(static_cast<std::uint32_t>(names.size())) + U32(0) + table + names,
                     "x");
        CArcFile::StartArc("Datas");
        for (const Named& it : items)
            EXPECT_NE(CArcFile::FindEntry(it.name), nullptr) << count << " " << it.name;
        EXPECT_EQ(CArcFile::FindEntry("!!"), nullptr) << count;
        // The stored numbers run from 0 to count - 1, so this name is never in the table.
        EXPECT_EQ(CArcFile::FindEntry("F0\\" + std::to_string(count)), nullptr) << count;
        CArcFile::EndArc();
    }
}

// Each case breaks one thing in the golden archive. The oversized values are chosen to look
// harmless in 32 bits: 0x10000001 * 16 wraps to 16, 0x40000000 * 16 to 0, and offset 3 plus size
// 0xFFFFFFFF to 2. The sums must be done in a wider type or checked for overflow.
TEST_F(ArcFileTest, DamagedArchivesFailWithAClearError)
{
    // The intact header, for cases where only the entries or names are damaged. Their tables keep
    // the lengths stated here, so they get past the truncation check and reach the later ones.
    const std::string header = U32(0) + U32(3) + U32(14) + U32(0);
    const struct {
        const char* what;
        std::string index;
        std::string data;
        const char* error;
    } cases[] = {
        {"short header", kGoldenIndex.substr(0, 10), kGoldenData, "Arc index file is truncated [Datas.sai]"},
        {"truncated names", kGoldenIndex.substr(0, kGoldenIndex.size() - 1), kGoldenData,
         "Arc index file is truncated [Datas.sai]"},
        {"huge count", U32(0) + U32(0x10000001) + U32(14) + U32(0) + kGoldenEntries + kGoldenNames, kGoldenData,
         "Arc index file is truncated [Datas.sai]"},
        {"count wrapping 32 bits", U32(0) + U32(0x40000000) + U32(14) + U32(0) + kGoldenEntries + kGoldenNames,
         kGoldenData, "Arc index file is truncated [Datas.sai]"},
        {"huge name table", U32(0) + U32(3) + U32(0xFFFFFFF0) + U32(0) + kGoldenEntries + kGoldenNames,
         kGoldenData, "Arc index file is truncated [Datas.sai]"},
        {"name offset outside", header + Entry(33, 3, 0, 0) + Entry(33, 2, 3, 14) + Entry(9587, 4, 5, 5) + kGoldenNames,
         kGoldenData, "Arc index file has a bad entry name [Datas.sai]"},
        {"name without NUL", header + kGoldenEntries + kGoldenNames.substr(0, 13) + "G", kGoldenData,
         "Arc index file has a bad entry name [Datas.sai]"},
        {"data beyond the data file", kGoldenIndex, kGoldenData.substr(0, 8),
         "Arc entry lies outside the arc file [UI\\A.PNG] [Datas.sac]"},
        {"offset plus size wrapping", header + Entry(33, 3, 0, 0) + Entry(33, 0xFFFFFFFF, 3, 3) + Entry(9587, 4, 5, 5) + kGoldenNames,
         kGoldenData, "Arc entry lies outside the arc file [A] [Datas.sac]"},
    };
    for (const auto& c : cases) {
        WriteArchive(c.index, c.data);
        try {
            CArcFile::StartArc("Datas");
            ADD_FAILURE() << c.what << ": no error";
        } catch (const CQelException& e) {
            EXPECT_STREQ(e.GetText(), c.error) << c.what;
        }
        // A failed start must leave nothing half open, or the next lookup would use the damaged
        // index.
        EXPECT_FALSE(CArcFile::IsOpen()) << c.what;
        EXPECT_EQ(CArcFile::FindEntry("A"), nullptr) << c.what;
    }
}

// Adds one file at a time, so each start gets one step further: first the index is missing, then
// the data file, and at last only the constants are wrong.
TEST_F(ArcFileTest, MissingFilesAndBadConstantsEndTheStart)
{
    try {
        CArcFile::StartArc("Datas");
        ADD_FAILURE();
    } catch (const CQelException& e) {
        EXPECT_STREQ(e.GetText(), "Can't open arc index file [Datas.sai]");
    }
    WriteFileBytes("Datas.sai", kGoldenIndex);
    try {
        CArcFile::StartArc("Datas");
        ADD_FAILURE();
    } catch (const CQelException& e) {
        EXPECT_STREQ(e.GetText(), "Can't open arc file [Datas.sac]");
    }
    EXPECT_FALSE(CArcFile::IsOpen());

    WriteFileBytes("Datas.sac", kGoldenData);
    // Parsing accepts this text; the value is turned into a number only when the archive starts.
    // The error has to name the key but must not repeat the value.
    UseConstants("ArchiveSeed = twelve\n");
    try {
        CArcFile::StartArc("Datas");
        ADD_FAILURE();
    } catch (const CQelException& e) {
        EXPECT_NE(std::string(e.GetText()).find("'ArchiveSeed'"), std::string::npos) << e.GetText();
        EXPECT_EQ(std::string(e.GetText()).find("twelve"), std::string::npos) << e.GetText();
    }
}

// One failed start leaves its message in the log twice, and one record carries StartArc as its
// function.
TEST_F(ArcFileTest, StartErrorsAreLoggedAgainByStartArc)
{
    {
        // The log lives in its own block so that it is destroyed before the file is read back.
        CLogMgr log;
        EXPECT_THROW(CArcFile::StartArc("Datas"), CQelException);
    }
    const std::string text = ReadFileBytes(kDefaultLogFile);
    std::size_t count = 0;
    // The search text begins after the apostrophe of "Can't", so the count does not depend on how
    // the log writes that character.
    for (std::size_t at = text.find("t open arc index file [Datas.sai]"); at != std::string::npos;
         at = text.find("t open arc index file [Datas.sai]", at + 1))
        ++count;
    EXPECT_EQ(count, 2u) << text;
    EXPECT_NE(text.find("<Function>CArcFile::StartArc</Function>"), std::string::npos) << text;
}

// On a case-sensitive file system neither file matches "Datas" as written. Reading the bytes shows
// that the data file was found too, not only the index.
TEST_F(ArcFileTest, TheArchiveIsFoundInAnyLetterCase)
{
    WriteFileBytes("datas.SAI", kGoldenIndex);
    WriteFileBytes("DATAS.sac", kGoldenData);
    CArcFile::StartArc("Datas");
    ASSERT_TRUE(CArcFile::IsOpen());
    const SArcEntry* png = CArcFile::FindEntry("UI\\A.PNG");
    ASSERT_NE(png, nullptr);
    char bytes[4] = {};
    ASSERT_EQ(CArcFile::ReadData(*png, 0, bytes, 4), 4u);
    EXPECT_EQ(std::string(bytes, 4), "PNG!");
}

// Zero entries and an empty data file are valid: the index is just its 16-byte header, and the
// lookups must cope with an empty table.
TEST_F(ArcFileTest, EmptyArchiveOpensAndHoldsNothing)
{
    WriteArchive(U32(0) + U32(0) + U32(0) + U32(0), "");
    CArcFile::StartArc("Datas");
    EXPECT_TRUE(CArcFile::IsOpen());
    EXPECT_EQ(CArcFile::FindEntry("A"), nullptr);
    EXPECT_EQ(CArcFile::FindEntry(""), nullptr);
}

// The new thread sees an empty folder, and what it sets does not reach this one. The join also
// makes it safe to read its result.
TEST(ArcFolder, IsPerThreadAndCutAt259Bytes)
{
    SetArcFolder("Datas\\UI.bin");
    std::string other;
    std::thread([&] {
        other = GetArcFolder();
        SetArcFolder("Datas.bin");
    }).join();
    EXPECT_EQ(other, "");
    EXPECT_EQ(GetArcFolder(), "Datas\\UI.bin");
    // 258 letters and a two-byte character make 260 bytes. Cutting at 259 would leave half a
    // character, so the whole character goes and 258 bytes remain.
    SetArcFolder(std::string(258, 'a') + "\xB0\xA1");
    EXPECT_EQ(GetArcFolder(), std::string(258, 'a'));
    ClearArcFolder();
    EXPECT_EQ(GetArcFolder(), "");
}
