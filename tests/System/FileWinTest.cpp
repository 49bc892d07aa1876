// Plain disk files, the song-list file and the directory helpers.
#include "System/Directory.h"
#include "System/FileWin.h"
#include "System/WinFile.h"
#include "platform/FileSystem.h"
#include "tests/support/TestSupport.h"

#include <filesystem>
#include <thread>

using testing_support::ReadFileBytes;
using testing_support::WriteFileBytes;

namespace {

// The directory stack outlives a single test, and a failed ASSERT returns before the test's own
// pops. TearDown therefore unwinds it, so that the next test on this thread resolves its names
// from an empty current directory.
class FileWinTest : public TempDirTest {
protected:
    void TearDown() override
    {
        while (!GetCurrentDirectory().empty())
            PopCurrentDirectory();
        TempDirTest::TearDown();
    }
};

} // namespace

// Covers the three modes on one file: 0 keeps the bytes and starts at the front, 2 appends, 1
// empties the file. Each block ends the life of its CFileWin before the bytes are read back or the
// next writer opens, since an open writer keeps others out.
TEST_F(FileWinTest, WriteModesCreateTruncateAndAppend)
{
    WriteFileBytes("f.bin", "abcdef");
    {
        CFileWin f;
        ASSERT_TRUE(f.OpenWrite("f.bin", 0)); // open, keep the bytes, start at 0
        EXPECT_EQ(f.Tell(), 0u);
        EXPECT_EQ(f.Write("XY", 2), 2u);
    }
    EXPECT_EQ(ReadFileBytes("f.bin"), "XYcdef");
    {
        CFileWin f;
        ASSERT_TRUE(f.OpenWrite("f.bin", 2));
        EXPECT_EQ(f.WriteU16(0x3231), 2u); // little-endian "12"
        EXPECT_EQ(f.WriteU8('!'), 1u);
    }
    EXPECT_EQ(ReadFileBytes("f.bin"), "XYcdef12!");
    {
        CFileWin f;
        ASSERT_TRUE(f.OpenWrite("f.bin", 1));
        EXPECT_EQ(f.GetSize(), 0u);
        // The low byte goes first, so 0x64636261 is stored as 61 62 63 64, "abcd". Nothing of the
        // nine earlier bytes may follow it.
        EXPECT_EQ(f.WriteU32(0x64636261), 4u);
        // A second writer is refused while this one holds the file.
        CFileWin other;
        EXPECT_FALSE(other.OpenWrite("f.bin", 0));
    }
    EXPECT_EQ(ReadFileBytes("f.bin"), "abcd");
    CFileWin created;
    // Mode 0 also creates a file that is missing.
    ASSERT_TRUE(created.OpenWrite("new.bin", 0));
    EXPECT_TRUE(std::filesystem::exists("new.bin"));
}

TEST_F(FileWinTest, ReadsSeeksAndTypedValues)
{
    WriteFileBytes("r.bin", std::string("\x01\x02\x03\x04\x05\x06\x07", 7));
    CFileWin f;
    EXPECT_FALSE(f.Open("missing.bin"));
    ASSERT_TRUE(f.Open("r.bin"));
    EXPECT_TRUE(f.IsOpen());
    EXPECT_EQ(f.GetSize(), 7u);
    // The typed reads take 1 + 2 + 4 bytes and so use up the file exactly. A read past the end
    // yields 0, which the value alone does not tell apart from a stored zero.
    EXPECT_EQ(f.ReadU8(), 0x01u);
    EXPECT_EQ(f.ReadU16(), 0x0302u);
    EXPECT_EQ(f.ReadU32(), 0x07060504u);
    EXPECT_EQ(f.ReadU8(), 0u); // nothing left
    // The second argument is the origin: 0 the start, 1 the current position, 2 the end. Here 7 -
    // 2 gives 5, and the new position is the result. The read of 8 bytes that follows returns the
    // 2 that remain.
    EXPECT_EQ(f.Seek(-2, 2), 5u);
    EXPECT_EQ(f.Tell(), 5u);
    char buffer[8];
    EXPECT_EQ(f.Read(buffer, 8), 2u);
    EXPECT_EQ(f.SeekToBegin(), 0u);
    EXPECT_EQ(f.Seek(3, 1), 3u);
    EXPECT_EQ(f.SeekToEnd(), 7u);
    EXPECT_EQ(f.Write("x", 1), 0u); // opened for reading
    f.Close();
    EXPECT_FALSE(f.IsOpen());
    // A closed file answers every one of these calls with 0 and does not throw.
    EXPECT_EQ(f.Read(buffer, 1), 0u);
    EXPECT_EQ(f.GetSize(), 0u);
    EXPECT_EQ(f.Tell(), 0u);
    EXPECT_EQ(f.Seek(1, 0), 0u);
    EXPECT_EQ(f.Write("x", 1), 0u);
}

TEST_F(FileWinTest, NamesUseEitherSeparator)
{
    std::filesystem::create_directory("sub");
    WriteFileBytes("sub/a.txt", "A");
    CFileWin f;
    EXPECT_TRUE(f.Open("sub\\a.txt"));
    CWinFile w;
    EXPECT_TRUE(w.OpenRead("sub\\a.txt"));
}

TEST_F(FileWinTest, InstallationNamesMatchInAnyLetterCaseAndStayInside)
{
    std::filesystem::create_directories("Music/Exper");
    WriteFileBytes("Music/Exper/Song.OGG", "S");
    WriteFileBytes("Datas.sai", "I");
    std::filesystem::create_directory("inside");
    WriteFileBytes("outside.txt", "O");
    // A "." part is accepted, but a ".." part is refused wherever it stands. "music\..\Datas.sai"
    // would lead back to a file that exists, and still it is not found.
    const struct {
        const char* name;
        bool found;
    } cases[] = {
        {"Music\\Exper\\Song.OGG", true},
        {"music\\exper\\song.ogg", true},
        {"MUSIC/EXPER/SONG.ogg", true},
        {"datas.SAI", true},
        {".\\DATAS.sai", true},
        {"music\\exper\\other.ogg", false},
        {"..\\outside.txt", false},
        {"inside\\..\\outside.txt", false},
        {"music\\..\\Datas.sai", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CFileWin f;
        EXPECT_EQ(f.Open(c.name), c.found);
        CWinFile w;
        EXPECT_EQ(w.OpenRead(c.name), c.found);
    }
    // Below a current directory spelt otherwise as well.
    PushCurrentDirectory("MUSIC\\exper");
    // The pushed name has no extension, so all of it counts as the directory, and the file is
    // found as Music/Exper/Song.OGG.
    CFileWin f;
    ASSERT_TRUE(f.Open("SONG.ogg"));
    char byte = 0;
    EXPECT_EQ(f.Read(&byte, 1), 1u);
    EXPECT_EQ(byte, 'S');
    // A creating open takes the file that is there, in its own spelling.
    CWinFile w;
    // Reading one byte proves that the existing song was opened: a new file named "song.ogg" would
    // be empty and the read would return 0.
    ASSERT_TRUE(w.OpenEx("song.ogg", CWinFile::kGenericRead, 0, nullptr, CWinFile::kOpenAlways,
                         CWinFile::kAttributeNormal, nullptr));
    EXPECT_EQ(w.Read(&byte, 1), 1u);
    PopCurrentDirectory();
    // The ".." rule holds for creating opens too, and a refused one must leave no file behind.
    EXPECT_FALSE(w.OpenEx("inside\\..\\new.dat", CWinFile::kGenericWrite, 0, nullptr, CWinFile::kCreateAlways,
                          CWinFile::kAttributeNormal, nullptr));
    EXPECT_FALSE(std::filesystem::exists("new.dat"));
    EXPECT_TRUE(w.OpenEx("inside\\new.dat", CWinFile::kGenericWrite, 0, nullptr, CWinFile::kCreateAlways,
                         CWinFile::kAttributeNormal, nullptr));
    EXPECT_TRUE(std::filesystem::exists("inside/new.dat"));
}

TEST_F(FileWinTest, WinFileReadsExactCountsAndForgetsItsPath)
{
    WriteFileBytes("s.dat", std::string("\x34\x12\x99", 3));
    CWinFile f;
    EXPECT_FALSE(f.OpenRead("none.dat"));
    EXPECT_EQ(f.GetPath(), "");
    ASSERT_TRUE(f.OpenRead("s.dat"));
    EXPECT_EQ(f.GetPath(), "s.dat");
    std::uint16_t value = 0;
    // The null target is refused without using up any bytes, since the next read still gets 34 12,
    // that is 0x1234.
    EXPECT_FALSE(f.ReadU16(nullptr));
    EXPECT_TRUE(f.ReadU16(&value));
    EXPECT_EQ(value, 0x1234u);
    EXPECT_FALSE(f.ReadU16(&value)); // one byte left
    // Unlike CFileWin's, this Seek reports success and not the position: moving to 0 is true.
    EXPECT_TRUE(f.Seek(0, 0));
    char buffer[4];
    // Neither refused read moves the position, or the exact read of all 3 bytes after them would
    // fall short.
    EXPECT_EQ(f.Read(nullptr, 2), 0u);
    EXPECT_EQ(f.Read(buffer, 0), 0u);
    EXPECT_TRUE(f.ReadExact(buffer, 3));
    EXPECT_TRUE(f.Seek(-1, 2));
    EXPECT_FALSE(f.ReadExact(buffer, 2));
    f.Reset();
    EXPECT_FALSE(f.IsOpen());
    EXPECT_EQ(f.GetPath(), "");

    ASSERT_TRUE(f.OpenEx("w.dat", CWinFile::kGenericWrite, 0, nullptr, CWinFile::kCreateAlways,
                         CWinFile::kAttributeNormal, nullptr));
    EXPECT_TRUE(std::filesystem::exists("w.dat"));
    // w.dat exists by now, so create-new fails. The failed open also clears the path that the
    // earlier one had set.
    EXPECT_FALSE(f.OpenEx("w.dat", CWinFile::kGenericWrite, 0, nullptr, CWinFile::kCreateNew,
                          CWinFile::kAttributeNormal, nullptr));
    EXPECT_EQ(f.GetPath(), "");
}

TEST(SplitDirectory, KeepsThePathUpToItsLastSeparator)
{
    const struct {
        std::string path;
        std::string directory;
    } cases[] = {
        {"music\\x.gn", "music\\"},
        {"a/b\\c.png", "a/b\\"},
        {"a/b/", "a/b/"},
        {"name.txt", ""},
        {"", ""},
        {"dir\\\x81\x5C.png", "dir\\"}, // the '\' there is a trail byte
    };
    for (const auto& c : cases) {
        // The stale text shows that the output is replaced even when the path has no directory and
        // the result is empty.
        std::string out = "stale";
        SplitDirectory(c.path, out);
        EXPECT_EQ(out, c.directory) << c.path;
        EXPECT_EQ(GetDirectoryPart(c.path), c.directory) << c.path;
    }
}

// A last part with an extension is taken for a file name and dropped, so "bare.gn" gives no
// directory, while "songs" is kept whole. Null and empty paths give an empty directory, and each
// push needs its own pop.
TEST_F(FileWinTest, DirectoryStackMovesOnlyTheFileLayersDirectory)
{
    const std::string workingDirectory = platform::CurrentDirectory();
    const struct {
        const char* path;
        const char* current;
    } cases[] = {
        {"music\\x.gn", "music"},
        {"songs", "songs"},
        {"songs\\", "songs"},
        {"bare.gn", ""},
        {"", ""},
        {nullptr, ""},
        {"a/b/c.x", "a/b"},
    };
    for (const auto& c : cases) {
        PushCurrentDirectory(c.path);
        EXPECT_EQ(GetCurrentDirectory(), c.current) << (c.path ? c.path : "null");
        PopCurrentDirectory();
        EXPECT_EQ(GetCurrentDirectory(), "");
    }

    // Nested pushes build on the current directory, and opens follow it.
    std::filesystem::create_directories("music/inner");
    WriteFileBytes("music/inner/y.txt", "Y");
    // The first push gives "music"; the second appends "inner" to it and drops "z.gn". The
    // process's working directory must stay as it was, because only names opened through the file
    // classes follow the stack.
    PushCurrentDirectory("music\\x.gn");
    PushCurrentDirectory("inner\\z.gn");
    EXPECT_EQ(GetCurrentDirectory(), "music\\inner");
    CFileWin f;
    EXPECT_TRUE(f.Open("y.txt"));
    EXPECT_EQ(platform::CurrentDirectory(), workingDirectory);
    PopCurrentDirectory();
    EXPECT_EQ(GetCurrentDirectory(), "music");
    PopCurrentDirectory();
    PopCurrentDirectory(); // nothing saved: no change
    EXPECT_EQ(GetCurrentDirectory(), "");
    // With the stack unwound, the same name is looked up at the top, where there is no y.txt.
    EXPECT_FALSE(f.Open("y.txt"));

    // Each thread has its own.
    PushCurrentDirectory("music\\x.gn");
    std::string seen = "unset";
    // The join comes before the check, so the thread has finished writing the string. Starting
    // from "unset" tells an empty directory from a thread that never stored one. The push above is
    // left for TearDown to undo.
    std::thread([&] { seen = GetCurrentDirectory(); }).join();
    EXPECT_EQ(seen, "");
}
