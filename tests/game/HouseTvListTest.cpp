// The house television's lists on folders prepared in a fresh working
// directory: replays dated from their header with and without a tag,
// screenshots from their name, what is left out, newest first, pages of 10
// that wrap, and deleting a file, which drops its row only when the file is
// gone.
#include "State/HouseTvList.h"

#include "Note/Replay.h"
#include "System/LogMgr.h"
#include "platform/FileSystem.h"
#include "platform/Gbk.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using testing_support::WriteFileBytes;

// 2026-12-20 23:05:09 as the settings block holds it from its byte 112:
// six little-endian i32 values, the year with two digits.
const std::string kDateBytes("\x1A\0\0\0" "\x0C\0\0\0" "\x14\0\0\0" "\x17\0\0\0" "\x05\0\0\0" "\x09\0\0\0", 24);

// A replay's first bytes: `tag`, then a settings block (its size, the
// recorder's mark, zeros) with `date` at its byte 112, padded with zeros or
// cut to `size` bytes.
std::string ReplayHead(const std::string& tag, const std::string& date, std::size_t size)
{
    // The explicit length keeps the zero bytes. Built from the bare literal, the string would stop
    // at the first zero and hold one byte.
    std::string block("\xB0\0\0\0" "VykR", 8);
    // Filling up to 112 first puts `date` at its fixed offset. Its 24 bytes end at 136, and the
    // next resize fills the rest of the 176-byte block.
    block.resize(112, '\0');
    block += date;
    block.resize(176, '\0');
    std::string file = tag + block;
    // One resize serves both needs. A 12-byte tag and the block make 188 bytes, so 2000 adds zeros
    // while 187 cuts off the block's last byte.
    file.resize(size, '\0');
    return file;
}

// Packs the six fields in the block's order without checking them, so the tests can also build
// dates that must be refused.
std::string Date(std::int32_t year, std::int32_t month, std::int32_t day, std::int32_t hour, std::int32_t minute,
                 std::int32_t second)
{
    std::string bytes;
    // The low byte goes first: 2026 is 0x07EA and becomes EA 07 00 00. The unsigned cast lets -1
    // come out as four FF bytes.
    for (const std::int32_t v : {year, month, day, hour, minute, second})
        for (int i = 0; i < 4; ++i)
            bytes += static_cast<char>(static_cast<std::uint32_t>(v) >> (8 * i));
    return bytes;
}

// Copies the characters into bytes for the reader. The temporary vector lives until the end of the
// full expression that makes the call.
std::vector<std::uint8_t> Span(const std::string& bytes) { return {bytes.begin(), bytes.end()}; }

// The names in row order, so one comparison checks both which files are listed and how they are
// sorted.
std::vector<std::string> Names(const CHouseTvList& list)
{
    std::vector<std::string> names;
    for (const TvFileEntry& e : list.Entries())
        names.push_back(e.name);
    return names;
}

// Makes a row without a file. The kind is a tagged replay, so the year is given with two digits; a
// test that needs another kind changes it afterwards.
TvFileEntry Entry(const std::string& name, std::array<std::int32_t, 6> date)
{
    TvFileEntry e;
    e.name = name;
    e.kind = TvFileEntry::kTaggedReplay;
    e.year = date[0], e.month = date[1], e.day = date[2], e.hour = date[3], e.minute = date[4], e.second = date[5];
    return e;
}

// `count` replays, the first the newest, named by their row.
CHouseTvList Rows(std::int32_t count, const std::string& folder = "record")
{
    std::vector<TvFileEntry> entries;
    // Row i gets second 59 - i, so row 0 is the newest and the list's sorting leaves the rows as
    // numbered. This holds up to 60 rows; beyond that the second would turn negative.
    for (std::int32_t i = 0; i < count; ++i)
        entries.push_back(Entry("row" + std::to_string(i), {20, 1, 1, 0, 0, 59 - i}));
    return CHouseTvList(folder, entries);
}

TEST(HouseTvDateTest, TheDateComesFromTheSettingsBlockAfterATagOrFromTheFirstByte)
{
    // The sizes sit on both sides of the limit: 188 bytes with a tag and 176 without are enough,
    // 187 and 175 are not. For the refused cases the kind is only a filler and is not compared.
    const struct {
        const char* what;
        std::string bytes;
        bool listed;
        TvFileEntry::EKind kind;
    } cases[] = {
        {"the current tag", ReplayHead("REPLAY000002", kDateBytes, 2000), true, TvFileEntry::kTaggedReplay},
        {"the first tag", ReplayHead("REPLAY000001", kDateBytes, 2000), true, TvFileEntry::kTaggedReplay},
        {"the tag and the whole block, nothing more", ReplayHead("REPLAY000002", kDateBytes, 188), true,
         TvFileEntry::kTaggedReplay},
        {"no tag", ReplayHead("", kDateBytes, 2000), true, TvFileEntry::kUntaggedReplay},
        {"no tag, the block alone", ReplayHead("", kDateBytes, 176), true, TvFileEntry::kUntaggedReplay},
        // Another tag is no tag: the block begins at byte 0, where the date
        // sits 12 bytes earlier.
        {"an unknown tag", ReplayHead("", kDateBytes, 2000).replace(0, 12, "REPLAY000003"), true,
         TvFileEntry::kUntaggedReplay},
        {"a tag and a block one byte short", ReplayHead("REPLAY000002", kDateBytes, 187), false, {}},
        {"no tag and a block one byte short", ReplayHead("", kDateBytes, 175), false, {}},
        {"an empty file", "", false, {}},
        {"a tag alone", "REPLAY000002", false, {}},
    };
    for (const auto& c : cases) {
        const auto entry = ReadTvReplayEntry("261220230509.rec", Span(c.bytes));
        // Fatal, because a wrongly missing entry would be dereferenced below. An assertion that
        // only recorded the failure would let the test run on into an empty optional.
        ASSERT_EQ(entry.has_value(), c.listed) << c.what;
        if (!entry)
            continue;
        EXPECT_EQ(entry->kind, c.kind) << c.what;
        EXPECT_EQ(entry->name, "261220230509.rec");
        // The year stays 26 as stored in the block. The century is added only when the date is
        // turned into text.
        const std::array<std::int32_t, 6> date{entry->year, entry->month, entry->day,
                                               entry->hour, entry->minute, entry->second};
        EXPECT_EQ(date, (std::array<std::int32_t, 6>{26, 12, 20, 23, 5, 9})) << c.what;
    }
}

TEST(HouseTvDateTest, ADateOutOfRangeIsNoDate)
{
    // Apart from the byte order case, each row spoils one field of a good date, so a refusal can
    // only come from that field. Read as little-endian, the last row's year bytes give 0x1A000000,
    // far above 99.
    const struct {
        const char* what;
        std::string date;
    } cases[] = {
        {"a four-digit year", Date(2026, 12, 20, 23, 5, 9)},
        {"a negative year", Date(-1, 12, 20, 23, 5, 9)},
        {"month 0", Date(26, 0, 20, 23, 5, 9)},
        {"month 13", Date(26, 13, 20, 23, 5, 9)},
        {"day 32", Date(26, 12, 32, 23, 5, 9)},
        {"hour 24", Date(26, 12, 20, 24, 5, 9)},
        {"minute 60", Date(26, 12, 20, 23, 60, 9)},
        {"second 60", Date(26, 12, 20, 23, 5, 60)},
        // The values read the wrong way round.
        {"big-endian values", std::string("\0\0\0\x1A" "\0\0\0\x0C" "\0\0\0\x14" "\0\0\0\x17" "\0\0\0\x05"
                                          "\0\0\0\x09", 24)},
    };
    // The file name spells a good date in every case, so the refusal shows that the name does not
    // stand in for a bad header.
    for (const auto& c : cases)
        EXPECT_FALSE(ReadTvReplayEntry("261220230509.rec", Span(ReplayHead("REPLAY000002", c.date, 500))))
            << c.what;
    // The two ends of the accepted range: year 0 with the first month, day and second, and year 99
    // with the last ones. Both must still count as dates.
    EXPECT_TRUE(ReadTvReplayEntry("000101000000.rec", Span(ReplayHead("", Date(0, 1, 1, 0, 0, 0), 500))));
    EXPECT_TRUE(ReadTvReplayEntry("991231235959.rec", Span(ReplayHead("", Date(99, 12, 31, 23, 59, 59), 500))));
}

TEST(HouseTvDateTest, TheRowShowsTheDateInTheListsOwnForms)
{
    // Month and day are padded to two digits, the time is not: 3, 4 and 9 come out as 3:4:9.
    TvFileEntry replay = Entry("260105030409.rec", {26, 1, 5, 3, 4, 9});
    EXPECT_EQ(replay.DateText(), gbk::FromUtf8("2026年01月05日 3:4:9"));
    replay.kind = TvFileEntry::kUntaggedReplay;
    // A one-digit year shows that 2000 is added as a number: 7 gives 2007. Putting "20" in front
    // of the digits would give 207.
    replay.year = 7, replay.hour = 23, replay.minute = 59, replay.second = 10;
    EXPECT_EQ(replay.DateText(), gbk::FromUtf8("2007年01月05日 23:59:10"));
    // A screenshot's year already has four digits, so nothing may be added to it. The zeros in
    // 090503 are dropped as they are for a replay: 9:5:3.
    const auto shot = ParseTvScreenshotName("20261220_090503.bmp");
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->DateText(), gbk::FromUtf8("2026年12月20日 9:5:3"));
}

TEST(HouseTvDateTest, AScreenshotIsDatedByTheNameTheGameSavesItUnder)
{
    // The accepted form is eight digits, an underscore, six digits, an optional underscore with a
    // number, and .bmp in either case. The refused names each break one part of it or hold a date
    // out of range; "+0261220" has the right length but a sign where a digit must be.
    const struct {
        const char* name;
        bool listed;
    } cases[] = {
        {"20261220_090503.bmp", true},
        {"20261220_090503_1.bmp", true}, // the second picture of that second
        {"20261220_090503_12.BMP", true},
        {"20261220_090503.png", false},
        {"2026122_090503.bmp", false},
        {"20261220-090503.bmp", false},
        {"20261220_09050.bmp", false},
        {"20261220_0905031.bmp", false},
        {"20261220_090503_.bmp", false},
        {"20261220_090503_x.bmp", false},
        {"2026122a_090503.bmp", false},
        {"+0261220_090503.bmp", false},
        {"20261320_090503.bmp", false},
        {"20261200_090503.bmp", false},
        {"20261220_250503.bmp", false},
        {"shot.bmp", false},
        {".bmp", false},
    };
    for (const auto& c : cases) {
        const auto entry = ParseTvScreenshotName(c.name);
        // Stops the test on a wrong answer, since the lines below read the entry.
        ASSERT_EQ(entry.has_value(), c.listed) << c.name;
        if (!entry)
            continue;
        EXPECT_EQ(entry->name, c.name);
        EXPECT_EQ(entry->kind, TvFileEntry::kScreenshot);
        // The year is kept in full here, 2026 and not 26 as for a replay. The number after the
        // second underscore changes nothing in the date.
        const std::array<std::int32_t, 6> date{entry->year, entry->month, entry->day,
                                               entry->hour, entry->minute, entry->second};
        EXPECT_EQ(date, (std::array<std::int32_t, 6>{2026, 12, 20, 9, 5, 3})) << c.name;
    }
}

// Works on real folders under the test's own directory. The lists are read by relative folder
// names, so what is written under Dir() is what they find.
class HouseTvListTest : public TempDirTest {
protected:
    // Writes any bytes under any name, creating the folder if needed. The screenshot test uses it
    // too, as nothing in it depends on replays.
    void Replay(const std::string& folder, const std::string& name, const std::string& bytes)
    {
        std::filesystem::create_directories(Dir() / folder);
        WriteFileBytes(Dir() / folder / name, bytes);
    }

    // A running total. Tests take it before and after a read and compare the difference, so
    // earlier lines do not count.
    std::int32_t Logged() const { return log.GetPrimaryTarget()->GetEventCount(); }

    // The read functions take no log as an argument, yet their lines are counted here, so this
    // object has to exist before a list is read.
    CLogMgr log;
};

TEST_F(HouseTvListTest, TheReplayFolderIsReadByPathWhateverItsCaseAndLeavesOutWhatCannotBeDated)
{
    const std::string folder = "ReCoRd";
    // This file and the next hold the same date to the second, so only their names can decide
    // which comes first.
    Replay(folder, "261220230509.rec", ReplayHead("REPLAY000002", kDateBytes, 3000));
    Replay(folder, "261220230509_2.rec", ReplayHead("REPLAY000001", kDateBytes, 3000));
    Replay(folder, "250101000000.rec", ReplayHead("", Date(25, 1, 1, 0, 0, 0), 3000));
    // An untagged file of exactly 176 bytes, the smallest that is still listed. Its year 27 must
    // bring it to the top.
    Replay(folder, "270101000000.rec", ReplayHead("", Date(27, 1, 1, 0, 0, 0), 176));
    // Left out, each with a log line.
    Replay(folder, "261231000000.rec", ReplayHead("REPLAY000002", Date(26, 12, 31, 0, 0, 0), 150));
    // One byte less than the untagged block needs. The date itself ends at byte 136 and is all
    // there, but a block that is cut short is refused as a whole.
    Replay(folder, "261230000000.rec", ReplayHead("", Date(26, 12, 30, 0, 0, 0), 175));
    Replay(folder, "261229000000.rec", ReplayHead("REPLAY000002", Date(26, 13, 29, 0, 0, 0), 3000));
    // From here the headers are good and only the names are at fault: a free name, the suffix _1,
    // and an extension in capitals. The suffix _2 above is accepted, as that is the first one the
    // recorder adds.
    Replay(folder, "best dance.rec", ReplayHead("REPLAY000002", kDateBytes, 3000));
    Replay(folder, "261228000000_1.rec", ReplayHead("REPLAY000002", kDateBytes, 3000));
    Replay(folder, "261227000000.REC", ReplayHead("REPLAY000002", kDateBytes, 3000));
    constexpr std::int32_t kLeftOut = 6;
    // Not asked for: other extensions and folders.
    Replay(folder, "readme.txt", "text");
    // A folder named like a replay is passed over without a log line, so it is not part of the
    // count.
    std::filesystem::create_directories(Dir() / folder / "280101000000.rec");
    // The target is relative to the link's own folder, so it leads to a good replay. The entry is
    // left out for being a link, not for what it points to.
    std::filesystem::create_symlink("261220230509.rec", Dir() / folder / "280101000001.rec");
    // Kept to show that reading the folder does not move the process to another working directory,
    // on which every relative path here depends.
    const std::string cwd = platform::CurrentDirectory();

    const std::int32_t before = Logged();
    const CHouseTvList list = CHouseTvList::ReadReplays();
    // A link is not followed, so it is left out too.
    EXPECT_EQ(Logged() - before, kLeftOut + 1);
    EXPECT_EQ(platform::CurrentDirectory(), cwd);
    // The list keeps the folder's spelling from the disk, not the one in the code. ChosenPath() is
    // built from it, so the path also opens where case matters.
    EXPECT_EQ(list.Folder(), folder);
    // Years 27, 26, 26, 25. Of the two with equal dates the later name goes first, and '_' sorts
    // after '.', so the _2 file is above the plain one.
    EXPECT_EQ(Names(list), (std::vector<std::string>{"270101000000.rec", "261220230509_2.rec", "261220230509.rec",
                                                     "250101000000.rec"}));
    const std::vector<TvFileEntry>& e = list.Entries();
    EXPECT_EQ(e[0].kind, TvFileEntry::kUntaggedReplay);
    EXPECT_EQ(e[1].kind, TvFileEntry::kTaggedReplay);
    EXPECT_EQ(e[2].kind, TvFileEntry::kTaggedReplay);
    EXPECT_EQ(e[3].kind, TvFileEntry::kUntaggedReplay);
    EXPECT_EQ(e[2].DateText(), gbk::FromUtf8("2026年12月20日 23:5:9"));
    EXPECT_EQ(list.Selected(), 0);
    EXPECT_EQ(list.ChosenPath(), "ReCoRd/270101000000.rec");
    EXPECT_EQ(list.Page(), 1);
    EXPECT_EQ(list.Pages(), 1);
}

TEST_F(HouseTvListTest, TheRecordersOwnFileIsListedWithItsDate)
{
    // Built by hand with the recorder's own constants, so the list is checked against what CReplay
    // really writes and not only against this file's helper.
    std::array<std::uint8_t, SReplayHeader::kSettingsSize> block{};
    // The block begins with its own size. 176 fits in the low byte, so the other three size bytes
    // stay zero.
    block[0] = 176;
    for (std::size_t i = 0; i < 24; ++i)
        block[SReplayHeader::kDateOffset + i] = static_cast<std::uint8_t>(kDateBytes[i]);
    CReplay replay;
    replay.SetSettings(block);
    // Saved twice with the same date, so both files want the same name. The second gets the suffix
    // _2, and the list must accept that name too.
    ASSERT_TRUE(replay.Save());
    ASSERT_TRUE(replay.Save());

    const CHouseTvList list = CHouseTvList::ReadReplays();
    EXPECT_EQ(list.Folder(), kReplayFolder);
    ASSERT_EQ(Names(list), (std::vector<std::string>{"261220230509_2.rec", "261220230509.rec"}));
    EXPECT_EQ(list.Entries()[1].DateText(), gbk::FromUtf8("2026年12月20日 23:5:9"));
}

TEST_F(HouseTvListTest, TheScreenshotFolderIsReadWhateverItsCase)
{
    // Two bytes are no picture, yet the files are listed: a screenshot is dated by its name and
    // its content does not matter here.
    for (const char* name : {"20250101_000000.bmp", "20261220_090503.bmp", "20261220_090503_1.bmp",
                             "20261220_090502.BMP", "snap.bmp", "20261220_090503.jpg"})
        Replay("ScreenSave", name, "BM");
    const std::int32_t before = Logged();
    const CHouseTvList list = CHouseTvList::ReadScreenshots();
    // The one line is for snap.bmp, which has the right extension but no date. The .jpg is not
    // asked for and is passed over silently.
    EXPECT_EQ(Logged() - before, 1);
    EXPECT_EQ(list.Folder(), "ScreenSave");
    // The _1 picture stands above the plain one of the same second, again because '_' sorts after
    // '.'. The .BMP file is one second older and follows them.
    EXPECT_EQ(Names(list), (std::vector<std::string>{"20261220_090503_1.bmp", "20261220_090503.bmp",
                                                     "20261220_090502.BMP", "20250101_000000.bmp"}));
    EXPECT_EQ(list.Selected(), 0);
}

TEST_F(HouseTvListTest, AMissingFolderIsAnEmptyListOfOnePage)
{
    // The name matches the screenshot folder except for case, but it is a file. It must give the
    // same empty list as no folder at all.
    WriteFileBytes(Dir() / "screensave", "a file, not a folder");
    for (const CHouseTvList& list : {CHouseTvList::ReadReplays(), CHouseTvList::ReadScreenshots()}) {
        EXPECT_TRUE(list.Entries().empty());
        EXPECT_EQ(list.Selected(), -1);
        EXPECT_EQ(list.Chosen(), nullptr);
        EXPECT_EQ(list.ChosenPath(), "");
        EXPECT_EQ(list.Page(), 1);
        EXPECT_EQ(list.Pages(), 1);
    }
    std::filesystem::create_directories(Dir() / "Record");
    // A folder that exists but holds nothing is also just an empty list.
    EXPECT_TRUE(CHouseTvList::ReadReplays().Entries().empty());
}

TEST(HouseTvOrderTest, NewestFirstByEachFieldInTurnThenByName)
{
    // Each entry is newer than the one before by one field in turn: year, month, day, hour,
    // minute, second. The first has the largest small fields but the oldest year, so it must still
    // come last; g and h differ only by name.
    const std::vector<TvFileEntry> entries = {
        Entry("a", {25, 12, 31, 23, 59, 59}), Entry("b", {26, 1, 1, 0, 0, 0}), Entry("c", {26, 2, 1, 0, 0, 0}),
        Entry("d", {26, 2, 2, 0, 0, 0}),      Entry("e", {26, 2, 2, 1, 0, 0}), Entry("f", {26, 2, 2, 1, 1, 0}),
        Entry("g", {26, 2, 2, 1, 1, 1}),      Entry("h", {26, 2, 2, 1, 1, 1}),
    };
    // Given oldest first and shuffled, the same order comes out.
    for (const std::vector<std::size_t>& order : {std::vector<std::size_t>{0, 1, 2, 3, 4, 5, 6, 7},
                                                  std::vector<std::size_t>{5, 7, 0, 3, 6, 1, 4, 2}}) {
        std::vector<TvFileEntry> given;
        for (const std::size_t i : order)
            given.push_back(entries[i]);
        EXPECT_EQ(Names(CHouseTvList("record", given)),
                  (std::vector<std::string>{"h", "g", "f", "e", "d", "c", "b", "a"}));
    }
}

TEST(HouseTvPageTest, TenRowsAPageAndThePagesWrapBothWays)
{
    using Pages = std::vector<std::int32_t>;
    // The steps back start where the steps forward ended. With 21 rows, four steps on give 2, 3,
    // 1, 2, so the way back is 1, 3, 2, 1.
    const struct {
        std::int32_t rows, pages;
        Pages forward, back; // four steps on from page 1, then four back
    } cases[] = {
        {0, 1, {1, 1, 1, 1}, {1, 1, 1, 1}},  {1, 1, {1, 1, 1, 1}, {1, 1, 1, 1}},
        {10, 1, {1, 1, 1, 1}, {1, 1, 1, 1}}, {11, 2, {2, 1, 2, 1}, {2, 1, 2, 1}},
        {20, 2, {2, 1, 2, 1}, {2, 1, 2, 1}}, {21, 3, {2, 3, 1, 2}, {1, 3, 2, 1}},
    };
    for (const auto& c : cases) {
        CHouseTvList list = Rows(c.rows);
        EXPECT_EQ(list.Pages(), c.pages) << c.rows;
        EXPECT_EQ(list.Page(), 1) << c.rows;
        Pages forward, back;
        for (int i = 0; i < 4; ++i) {
            list.NextPage();
            forward.push_back(list.Page());
        }
        for (int i = 0; i < 4; ++i) {
            list.PreviousPage();
            back.push_back(list.Page());
        }
        EXPECT_EQ(forward, c.forward) << c.rows;
        EXPECT_EQ(back, c.back) << c.rows;
    }
    CHouseTvList list = Rows(21);
    list.NextPage();
    list.NextPage();
    // Two steps from page 1 reach page 3, whose first row is (3 - 1) * 10 = 20. The list gives
    // this row even though it is the only one on the page.
    EXPECT_EQ(list.FirstVisibleRow(), 20);
}

TEST(HouseTvPageTest, TheChosenRowsPageIsShownWhenAsked)
{
    // Rows on both sides of each page border: row 9 ends page 1 and row 10 begins page 2, that is
    // row / 10 + 1.
    const struct {
        std::int32_t row, page;
    } cases[] = {{0, 1}, {9, 1}, {10, 2}, {19, 2}, {20, 3}};
    for (const auto& c : cases) {
        CHouseTvList list = Rows(21);
        list.Select(c.row);
        // Choosing and turning pages are separate, so a player can leaf through the list without
        // losing the choice. Only ShowChosenPage() brings the two together.
        EXPECT_EQ(list.Page(), 1) << "a choice alone turns no page";
        list.ShowChosenPage();
        EXPECT_EQ(list.Page(), c.page) << c.row;
        EXPECT_EQ(list.FirstVisibleRow(), (c.page - 1) * 10) << c.row;
    }
    CHouseTvList list = Rows(21);
    // A row outside the list is no choice.
    list.Select(5);
    // 21 is one past the last row and -1 is before the first. Both calls are ignored, and the
    // earlier choice of row 5 stays.
    list.Select(21);
    list.Select(-1);
    EXPECT_EQ(list.Selected(), 5);
    EXPECT_EQ(list.Chosen()->name, "row5");
}

class HouseTvDeleteTest : public TempDirTest {
protected:
    // `count` replay files in "Record", the first the newest.
    CHouseTvList Prepared(std::int32_t count)
    {
        std::filesystem::create_directories(Dir() / "Record");
        // File i has second 59 - i both in its name and in its header, so file number and row
        // number agree until something is deleted. The two digits allow up to 60 files.
        for (std::int32_t i = 0; i < count; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "2601010000%02d.rec", 59 - i);
            WriteFileBytes(Dir() / "Record" / name, ReplayHead("REPLAY000002", Date(26, 1, 1, 0, 0, 59 - i), 400));
        }
        const CHouseTvList list = CHouseTvList::ReadReplays();
        // Not a fatal assertion, because those can only be used in functions that return void.
        EXPECT_EQ(list.Entries().size(), static_cast<std::size_t>(count));
        return list;
    }

    // Must build the same name as Prepared(), or OnDisk() would look for files that were never
    // written.
    static std::string Name(std::int32_t i)
    {
        char name[32];
        std::snprintf(name, sizeof name, "2601010000%02d.rec", 59 - i);
        return name;
    }

    bool OnDisk(std::int32_t i) const { return std::filesystem::exists(Dir() / "Record" / Name(i)); }
};

TEST_F(HouseTvDeleteTest, ADeletedFileLeavesItsRowAndTheChoiceStaysOrMovesUp)
{
    CHouseTvList list = Prepared(12);
    list.Select(4);
    EXPECT_EQ(list.DeleteChosen(), CHouseTvList::kDeleted);
    EXPECT_FALSE(OnDisk(4));
    EXPECT_TRUE(OnDisk(3) && OnDisk(5));
    EXPECT_EQ(list.Entries().size(), 11u);
    // The index stays at 4 while the rows below move up, so the choice now stands for what was row
    // 5.
    EXPECT_EQ(list.Selected(), 4);
    EXPECT_EQ(list.Chosen()->name, Name(5));

    // The last row on the second page: the choice moves up to the new last
    // row, and the page that no longer exists becomes the last one.
    list.Select(10);
    // Row 10 is the eleventh and last row. File 4 is gone, so it stands for file 11, which is why
    // the checks below look for 11 and then for 10.
    list.ShowChosenPage();
    ASSERT_EQ(list.Page(), 2);
    EXPECT_EQ(list.DeleteChosen(), CHouseTvList::kDeleted);
    EXPECT_FALSE(OnDisk(11));
    EXPECT_EQ(list.Selected(), 9);
    EXPECT_EQ(list.Chosen()->name, Name(10));
    // Ten rows are left and fit on one page, so page 2 must not stay selected.
    EXPECT_EQ(list.Pages(), 1);
    EXPECT_EQ(list.Page(), 1);

    // Each deletion takes one row, and the choice becomes -1 with the last one, which ends the
    // loop.
    while (list.Selected() >= 0)
        EXPECT_EQ(list.DeleteChosen(), CHouseTvList::kDeleted);
    EXPECT_TRUE(list.Entries().empty());
    EXPECT_EQ(list.Page(), 1);
    EXPECT_EQ(list.Pages(), 1);
    EXPECT_EQ(list.DeleteChosen(), CHouseTvList::kNothingChosen);
    EXPECT_TRUE(std::filesystem::is_empty(Dir() / "Record"));
}

TEST_F(HouseTvDeleteTest, DeletingKeepsThePageShownWhileItExists)
{
    // 21 rows make three pages with a single row on the last, so one deletion is enough to remove
    // that page.
    CHouseTvList list = Prepared(21);
    list.Select(0);
    list.NextPage();
    list.NextPage();
    // The chosen row 0 is on page 1 while page 3 is shown. Deleting it leaves 20 rows, and the
    // view goes back only to page 2, not to the page of the choice.
    EXPECT_EQ(list.DeleteChosen(), CHouseTvList::kDeleted);
    EXPECT_EQ(list.Page(), 2); // the third page is gone
    EXPECT_EQ(list.Selected(), 0);
    list.NextPage();
    EXPECT_EQ(list.Page(), 1);
}

TEST_F(HouseTvDeleteTest, AFileThatStaysKeepsItsRowAndOneAlreadyGoneLosesIt)
{
    // Declared before the list is read, so that it is there when the failed deletion writes its
    // line.
    CLogMgr log;
    CHouseTvList list = Prepared(3);

    // Something that cannot be unlinked where the chosen file was.
    list.Select(1);
    std::filesystem::remove(Dir() / "Record" / Name(1));
    // A folder under the file's name cannot be unlinked like a file, so the deletion fails even
    // for a user whom permissions do not stop.
    std::filesystem::create_directory(Dir() / "Record" / Name(1));
    const std::int32_t before = log.GetPrimaryTarget()->GetEventCount();
    EXPECT_EQ(list.DeleteChosen(), CHouseTvList::kNotDeleted);
    EXPECT_EQ(log.GetPrimaryTarget()->GetEventCount() - before, 1);
    EXPECT_EQ(list.Entries().size(), 3u);
    EXPECT_EQ(list.Chosen()->name, Name(1));
    // Takes the folder away again, which leaves row 1 without anything on disk. The last part of
    // the test needs exactly this state.
    std::filesystem::remove(Dir() / "Record" / Name(1));

    // A folder the player may not write to, where permissions hold.
    std::filesystem::permissions(Dir() / "Record",
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    // For a user such as root the permission bits do not hold and the file would be deleted, so
    // the checks run only if writing is really refused. Read and search rights are kept, so
    // OnDisk() can still look the file up.
    if (access((Dir() / "Record").c_str(), W_OK) != 0) {
        list.Select(2);
        EXPECT_EQ(list.DeleteChosen(), CHouseTvList::kNotDeleted);
        EXPECT_TRUE(OnDisk(2));
        EXPECT_EQ(list.Entries().size(), 3u);
        EXPECT_EQ(list.Chosen()->name, Name(2));
    }
    // Write access must come back before the test ends, or the files in the folder could not be
    // cleared away.
    std::filesystem::permissions(Dir() / "Record", std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add);

    // The file the row stood for has gone already: the row goes with it.
    list.Select(1);
    // Reported apart from kDeleted, since nothing was removed from disk, but the row goes all the
    // same. File 2 moves up to row 1, so the index stays 1.
    EXPECT_EQ(list.DeleteChosen(), CHouseTvList::kAlreadyGone);
    EXPECT_EQ(Names(list), (std::vector<std::string>{Name(0), Name(2)}));
    EXPECT_EQ(list.Selected(), 1);
}

} // namespace
