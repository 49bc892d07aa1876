// The song list: the 756-byte entries of "music\Songlist.dat" read field by
// field, the keyboard and dance-mat lists, the music files found, and the
// mark lists of group-list positions.
#include "game/SongMgr.h"

#include "platform/ByteIO.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

using testing_support::WriteFileBytes;

namespace {

// An entry laid out by hand from the file's table of offsets.
struct RawEntry {
    // Zero bytes throughout, so a field a test does not set reads as 0 or as an empty text.
    std::string bytes = std::string(756, '\0');
    // Overwrites as many bytes as the text has, which keeps the entry at 756. No NUL is written:
    // the zero fill behind the text ends it.
    RawEntry& Text(std::size_t offset, const char* text)
    {
        bytes.replace(offset, std::strlen(text), text);
        return *this;
    }
    RawEntry& Byte(std::size_t offset, std::uint8_t v)
    {
        bytes[offset] = char(v);
        return *this;
    }
    RawEntry& I32(std::size_t offset, std::int32_t v)
    {
        // Lowest byte first: 10003, which is 0x2713, becomes 13 27 00 00. The cast lets a negative
        // value shift as plain bits, so -1 becomes four FF bytes.
        for (int i = 0; i < 4; ++i)
            bytes[offset + i] = char(std::uint32_t(v) >> (8 * i));
        return *this;
    }
};

// The least an entry needs to be listed: name, group and id. It returns a copy, so the temporary
// it is built in may end here.
RawEntry Song(const char* fileName, std::int32_t group, std::int32_t id)
{
    return RawEntry().Text(0, fileName).I32(452, group).I32(456, id);
}

// The count is passed apart from the entries so that a test can claim more than the file holds. It
// goes in front as two bytes, low byte first: 4 is 04 00.
std::string SongList(std::uint16_t count, const std::vector<RawEntry>& entries)
{
    std::string file{char(count & 0xFF), char(count >> 8)};
    for (const auto& e : entries)
        file += e.bytes;
    return file;
}

// Gives each test an empty "music" folder and a song list of its own, not yet loaded.
class SongMgrTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        std::filesystem::create_directories("music");
    }
    CSongMgr songs;
};

} // namespace

TEST(SongEntryRecord, FieldsAtTheirOffsets)
{
    RawEntry raw;
    raw.Text(0, "abcK.gn").Text(64, "icon.png").Text(96, "label.png").Text(160, "abc.ogg");
    // The ranges without a meaning of their own get a different byte at their first and last
    // place, such as 199 and 451 for texts, so a wrong start or length shows at one end.
    raw.Byte(196, 1).Byte(197, 2).Byte(198, 3).Byte(199, 0xA1).Byte(451, 0xA2);
    raw.I32(452, 1).I32(456, 10003).Byte(460, 0xB1).Byte(475, 0xB2);
    // Three 16-bit levels, low byte first: 05 01 is 0x105, FF FF is -1, and 9 with the zero byte
    // behind it is 9.
    raw.Byte(476, 0x05).Byte(477, 0x01).Byte(478, 0xFF).Byte(479, 0xFF).Byte(480, 9);
    raw.Byte(482, 0xC1).Byte(495, 0xC2);
    raw.I32(496, 100).I32(500, 200).I32(504, -1);
    raw.Byte(508, 0xD1).Byte(587, 0xD2).Text(588, "caption");
    raw.I32(688, 61).I32(692, 62).I32(696, 63).Byte(700, 0xE1).Byte(755, 0xE2);

    ByteReader in(raw.bytes.data(), raw.bytes.size());
    SongEntry e;
    ASSERT_TRUE(e.Read(in));
    // Nothing left over means that the fields read add up to all 756 bytes.
    EXPECT_EQ(in.Remaining(), 0u);
    EXPECT_EQ(e.FileNameText(), "abcK.gn");
    EXPECT_STREQ(e.iconName.data(), "icon.png");
    EXPECT_STREQ(e.labelName.data(), "label.png");
    EXPECT_STREQ(e.previewName.data(), "abc.ogg");
    EXPECT_EQ(e.markNew, 1);
    EXPECT_EQ(e.markHot, 2);
    EXPECT_EQ(e.markRecommended, 3);
    EXPECT_EQ(e.texts.front(), 0xA1);
    EXPECT_EQ(e.texts.back(), 0xA2);
    EXPECT_EQ(e.group, 1);
    EXPECT_EQ(e.songId, 10003);
    EXPECT_EQ(e.values1.front(), 0xB1);
    EXPECT_EQ(e.values1.back(), 0xB2);
    EXPECT_EQ(e.level, (std::array<std::int16_t, 3>{0x105, -1, 9}));
    EXPECT_EQ(e.values2.front(), 0xC1);
    EXPECT_EQ(e.values2.back(), 0xC2);
    EXPECT_EQ(e.noteCount, (std::array<std::int32_t, 3>{100, 200, -1}));
    EXPECT_EQ(e.values3.front(), 0xD1);
    EXPECT_EQ(e.values3.back(), 0xD2);
    EXPECT_STREQ(e.caption.data(), "caption");
    EXPECT_EQ(e.length, (std::array<std::int32_t, 3>{61, 62, 63}));
    EXPECT_EQ(e.values4.front(), 0xE1);
    EXPECT_EQ(e.values4.back(), 0xE2);

    // A name filling its whole field has no NUL: it ends with the field.
    RawEntry full;
    full.bytes.replace(0, 64, std::string(64, 'x'));
    ByteReader in2(full.bytes.data(), full.bytes.size());
    ASSERT_TRUE(e.Read(in2));
    EXPECT_EQ(e.FileNameText(), std::string(64, 'x'));

    // One byte short of an entry must fail the read.
    ByteReader shortIn(raw.bytes.data(), 755);
    EXPECT_FALSE(e.Read(shortIn));
}

TEST_F(SongMgrTest, ListsSplitByGroupMarksClearedMusicFilesFound)
{
    // The first entry has its new and hot marks set in the file; the checks below expect Load to
    // clear them.
    WriteFileBytes("music/Songlist.dat",
                   SongList(4, {Song("abcK.gn", 1, 10001).Byte(196, 1).Byte(197, 1), Song("ABCT.gn", 2, 1),
                                Song("defK.gn", 1, 10002), Song("ghiT.gn", 7, 2)}));
    for (const char* f : {"music/abc.ogg", "music/def.OGG", "music/ghi.mp3", "music/ABCT.gn"})
        WriteFileBytes(f, "x");
    std::filesystem::create_directories("music/jkl.ogg");

    ASSERT_TRUE(songs.Load());
    // songCount covers both groups, and the two group counts add up to it.
    EXPECT_EQ(songs.songCount, 4);
    EXPECT_EQ(songs.keyboardCount, 2);
    EXPECT_EQ(songs.matCount, 2);
    ASSERT_EQ(songs.allSongs.size(), 4u);
    EXPECT_EQ(songs.allSongs[1].FileNameText(), "ABCT.gn");
    ASSERT_EQ(songs.keyboardSongs.size(), 2u);
    EXPECT_EQ(songs.keyboardSongs[1].FileNameText(), "defK.gn");
    ASSERT_EQ(songs.matSongs.size(), 2u);
    EXPECT_EQ(songs.matSongs[1].FileNameText(), "ghiT.gn"); // any group but 1 is the mat's
    EXPECT_EQ(songs.allSongs[0].markNew, 0);
    EXPECT_EQ(songs.allSongs[0].markHot, 0);
    EXPECT_EQ(songs.GetNewCount(1), 0u);

    // abc.ogg marks "abcK.gn" but not "ABCT.gn"; the extension may be in
    // capitals; a folder or another extension marks nothing.
    EXPECT_EQ(songs.filePresent, (std::vector<std::uint32_t>{1, 0, 1, 0}));
    // List 1 is the keyboard's, 0 the mat's, and another number means the whole list. Position 1
    // of list 1 is "defK.gn", entry 2 of the whole list, hence present; position 3 of list 5 is
    // "ghiT.gn", which has only an mp3. Positions outside the list, 2 and -1 here, count as not
    // present.
    const struct {
        std::int32_t position;
        int list;
        std::uint32_t present;
    } cases[] = {{0, 1, 1}, {1, 1, 1}, {2, 1, 0}, {0, 0, 0}, {1, 0, 0}, {2, -1, 1}, {3, 5, 0}, {-1, 1, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(songs.IsFilePresent(c.position, c.list), c.present) << c.position << " of " << c.list;

    SongEntry e;
    songs.GetSong(1, e, 1);
    EXPECT_EQ(e.FileNameText(), "defK.gn");
    // List 2 is again the whole list, where position 3 is the mat's second song.
    songs.GetSong(3, e, 2);
    EXPECT_EQ(e.FileNameText(), "ghiT.gn");
    songs.GetSong(2, e, 1); // one past the end: all zero
    EXPECT_EQ(e.FileNameText(), "");
    EXPECT_EQ(e.songId, 0);
    EXPECT_EQ(e.group, 0);
}

TEST_F(SongMgrTest, TheListAndTheMusicAreFoundInAnyLetterCase)
{
    // SetUp made the folder in small letters; it must go, or the list could be looked for there.
    // The plain remove works because the folder is still empty.
    std::filesystem::remove("music");
    std::filesystem::create_directory("MUSIC");
    WriteFileBytes("MUSIC/SONGLIST.DAT", SongList(2, {Song("abcK.gn", 1, 10001), Song("defK.gn", 1, 10002)}));
    WriteFileBytes("MUSIC/def.ogg", "x");
    ASSERT_TRUE(songs.Load());
    EXPECT_EQ(songs.songCount, 2);
    EXPECT_EQ(songs.filePresent, (std::vector<std::uint32_t>{0, 1}));
}

TEST_F(SongMgrTest, ANameThatIsOnlyItsExtensionHasNoMusic)
{
    // ".ogg" has the empty stem that "K.gn" and "" would be cut to.
    WriteFileBytes("music/Songlist.dat", SongList(3, {Song("K.gn", 1, 10001), Song("", 1, 10002), Song("aK.gn", 1, 10003)}));
    WriteFileBytes("music/.ogg", "x");
    // The third song's music shows that the folder was searched at all, so the two zeros are not
    // merely an empty result.
    WriteFileBytes("music/a.ogg", "x");
    ASSERT_TRUE(songs.Load());
    EXPECT_EQ(songs.filePresent, (std::vector<std::uint32_t>{0, 0, 1}));
}

TEST_F(SongMgrTest, MissingEmptyAndShortLists)
{
    // No file is a failure, while a file with a count of 0, tried next, loads as an empty list.
    EXPECT_FALSE(songs.Load());
    EXPECT_TRUE(songs.allSongs.empty());

    WriteFileBytes("music/Songlist.dat", SongList(0, {}));
    ASSERT_TRUE(songs.Load());
    EXPECT_EQ(songs.songCount, 0);
    EXPECT_EQ(songs.GetHotCount(0), 0u);

    // A count beyond the entries the file holds keeps the whole ones.
    std::string cut = SongList(3, {Song("aK.gn", 1, 10001), Song("bK.gn", 1, 10002)});
    // The file had 2 + 2 * 756 = 1514 bytes and keeps 1504: the count, one whole entry and 746
    // bytes of the second. The counts then follow the one entry read, not the 3 in the header.
    cut.resize(cut.size() - 10);
    WriteFileBytes("music/Songlist.dat", cut);
    ASSERT_TRUE(songs.Load());
    EXPECT_EQ(songs.songCount, 1);
    EXPECT_EQ(songs.keyboardCount, 1);
    EXPECT_EQ(songs.filePresent.size(), 1u);
}

// A mark list stores a position worked out from the song's id, not the place where the entry
// stands. In the four ids here it is the last four digits less one: 10003 gives 2, 10001 gives 0,
// 20002 gives 1 and 5 gives 4.
TEST_F(SongMgrTest, MarkListsHoldGroupPositions)
{
    WriteFileBytes("music/Songlist.dat", SongList(4, {Song("aK.gn", 1, 10003), Song("bT.gn", 2, 20002),
                                                      Song("cK.gn", 1, 10001), Song("dT.gn", 2, 5)}));
    ASSERT_TRUE(songs.Load());
    // The marks are set after Load, which clears them, and on allSongs, which RebuildMarkLists
    // goes by.
    songs.allSongs[0].markNew = 1;
    songs.allSongs[0].markHot = 1;
    songs.allSongs[1].markNew = 1;
    songs.allSongs[2].markNew = 1;
    songs.allSongs[3].markRecommended = 1;
    songs.RebuildMarkLists();

    SongEntry e;
    // Entries 0 and 2 are of group 1; the new mark of entry 1 counts in the mat's list instead.
    ASSERT_EQ(songs.GetNewCount(1), 2u);
    EXPECT_EQ(songs.GetNewSong(0, e, 1), 2); // id 10003
    EXPECT_EQ(songs.GetNewSong(1, e, 1), 0); // id 10001
    EXPECT_EQ(e.FileNameText(), "aK.gn");    // keyboard list position 0
    EXPECT_EQ(songs.GetHotCount(1), 1u);
    ASSERT_EQ(songs.GetNewCount(0), 1u);
    // Id 20002 gives position 1, and the song handed back is the one standing there in the mat
    // list, "dT.gn".
    EXPECT_EQ(songs.GetNewSong(0, e, 0), 1);
    EXPECT_EQ(e.FileNameText(), "dT.gn");
    ASSERT_EQ(songs.GetRecommendCount(0), 1u);
    // The position is returned even when no song stands there; the entry is then emptied rather
    // than left with the last name.
    EXPECT_EQ(songs.GetRecommendSong(0, e, 0), 4);
    EXPECT_EQ(e.FileNameText(), ""); // position 4 is past the mat list
    // The hot list has one member, so index 1 is past its end and gives -1.
    EXPECT_EQ(songs.GetHotSong(1, e, 1), -1);

    songs.allSongs[0].markNew = 0;
    // The rebuild starts from empty lists: adding to the old two would give 3 here, not 1.
    songs.RebuildMarkLists();
    EXPECT_EQ(songs.GetNewCount(1), 1u);
}
