// Resource files: the archive first with the folder prefix, then the disk.
#include "System/ArcFile.h"
#include "System/Directory.h"
#include "System/PackFile.h"
#include "platform/InstallConfig.h"
#include "platform/PathResolver.h"
#include "tests/support/TestSupport.h"

#include <filesystem>
#include <string>

using testing_support::WriteFileBytes;

namespace {

// Gives the four bytes low byte first, the order that ReadU32 is later expected to read back.
std::string U32(std::uint32_t v)
{
    return {char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24)};
}

// Two entries, plain tables (seed 0): "UI\LOGINDLG\A.PNG" (hash 51328, 100
// bytes at 0) and "ZZ" (hash 58 + 58 * 32 = 1914, 4 bytes at 100).
std::string Index()
{
    // The length is passed because the text holds NUL bytes, where a plain C string would end. The
    // first name takes 17 characters and its NUL, so "ZZ" starts at offset 18, the last field of
    // its entry below.
    const std::string names("UI\\LOGINDLG\\A.PNG\0ZZ\0", 21);
    // A header with the entry count (2) and the size of the names (21), then per entry its hash,
    // size, data offset and name offset. The entries stand in ascending hash order, so "ZZ" comes
    // first although its data and name come last.
    return U32(0) + U32(2) + U32(21) + U32(0)                   //
           + U32(1914) + U32(4) + U32(100) + U32(18)          //
           + U32(51328) + U32(100) + U32(0) + U32(0) + names;
}

std::string Data()
{
    std::string data;
    // The byte at position i is the digit i % 10, so a read shows where it began. The "NEXT" after
    // it is the whole content of "ZZ".
    for (int i = 0; i < 100; ++i)
        data += char('0' + i % 10);
    return data + "NEXT";
}

class PackFileTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        std::string error;
        // The seed has to match the plain tables of Index(), and it is set before StartArc opens
        // the archive.
        platform::SetInstallConfig(*platform::InstallConfig::Parse("ArchiveSeed = 0\n", "install.cfg", error));
        WriteFileBytes("Datas.sai", Index());
        WriteFileBytes("Datas.sac", Data());
        CArcFile::StartArc("Datas");
    }
    void TearDown() override
    {
        // The archive, its folder, the directory stack and the configuration outlive a test, so
        // each is reset here, even when a failed assertion skipped a test's own
        // PopCurrentDirectory.
        CArcFile::EndArc();
        ClearArcFolder();
        while (!GetCurrentDirectory().empty())
            PopCurrentDirectory();
        platform::SetInstallConfig({});
        TempDirTest::TearDown();
    }
    static std::string ReadAll(CPackFile& f)
    {
        std::string bytes(f.GetSize(), '\0');
        // Cuts the string to the count Read returned, so a short read fails the comparison.
        // Reading starts at the current position, so call this on a freshly opened file.
        bytes.resize(f.Read(bytes.data(), static_cast<std::uint32_t>(bytes.size())));
        return bytes;
    }
};

} // namespace

TEST_F(PackFileTest, ArchiveFolderPrefixesRelativeNamesOnce)
{
    const struct {
        const char* folder;
        const char* name;
    } found[] = {
        {"Datas\\UI.bin", "logindlg\\a.png"},
        {"Datas\\UI.bin", "Datas\\UI\\logindlg\\a.png"},
        {"Datas\\UI.bin", "datas/ui/logindlg/a.png"},
        {"Datas.bin", "UI\\LoginDlg\\A.png"},
        {"Datas.bin", "Datas\\UI\\LoginDlg\\A.png"},
        {"", "ui/logindlg/a.png"},
        {"", "DATAS\\UI\\LOGINDLG\\A.PNG"},
    };
    // Each row must reach the same 100-byte entry, whichever slashes or case it uses and whether
    // or not the name already carries the folder.
    for (const auto& c : found) {
        SetArcFolder(c.folder);
        CPackFile f;
        ASSERT_TRUE(f.Open(c.name)) << c.folder << " " << c.name;
        EXPECT_EQ(f.GetSize(), 100u) << c.name;
        EXPECT_EQ(ReadAll(f), Data().substr(0, 100)) << c.name;
    }
    // With the UI folder a name is not looked up at the archive root.
    SetArcFolder("Datas\\UI.bin");
    CPackFile f;
    EXPECT_FALSE(f.Open("ZZ"));
    ClearArcFolder();
    EXPECT_TRUE(f.Open("zz"));
    EXPECT_FALSE(f.Open(std::string(260, 'a')));
}

TEST_F(PackFileTest, SeeksAndReadsStayInsideTheEntry)
{
    CPackFile f;
    ASSERT_TRUE(f.Open("UI\\LOGINDLG\\A.PNG"));
    EXPECT_TRUE(f.IsOpen());
    const struct {
        std::int32_t distance;
        int origin;
        std::uint32_t position;
    } seeks[] = {{10, 2, 90}, {200, 0, 100}, {-5, 1, 95}, {-1000, 1, 0}, {-20, 2, 100}, {7, 0, 7}, {3, 1, 10}};
    for (const auto& s : seeks) {
        // For an archive entry Seek returns 0, not the new position; Tell gives that.
        EXPECT_EQ(f.Seek(s.distance, s.origin), 0u);
        EXPECT_EQ(f.Tell(), s.position) << s.distance << " " << s.origin;
    }
    f.Seek(98, 0);
    char buffer[16] = {};
    EXPECT_EQ(f.Read(buffer, 10), 2u); // never the next entry's "NEXT"
    EXPECT_EQ(std::string(buffer, 2), "89");
    EXPECT_EQ(f.Tell(), 100u);
    EXPECT_EQ(f.Read(buffer, 10), 0u);
    EXPECT_EQ(f.SeekToBegin(), 0u);
    // The bytes "0123" are 0x30 to 0x33, lowest first.
    EXPECT_EQ(f.ReadU32(), 0x33323130u);
    EXPECT_EQ(f.Tell(), 4u);
    f.SeekToEnd();
    EXPECT_EQ(f.Tell(), 100u);
    EXPECT_EQ(f.Write("x", 1), 0u);
    EXPECT_EQ(f.WriteU32(1), 0u);
    f.Close();
    EXPECT_FALSE(f.IsOpen());
    EXPECT_EQ(f.Read(buffer, 1), 0u);
}

TEST_F(PackFileTest, NamesNotInTheArchiveComeFromTheDiskCaseInsensitively)
{
    std::filesystem::create_directories("Datas/UI/LoginDlg");
    WriteFileBytes("Datas/UI/LoginDlg/Back.png", "loose");
    SetArcFolder("Datas\\UI.bin");
    CPackFile f;
    ASSERT_TRUE(f.Open("logindlg\\back.PNG"));
    EXPECT_EQ(f.GetSize(), 5u);
    EXPECT_EQ(ReadAll(f), "loose");
    EXPECT_EQ(f.Tell(), 5u);
    // A disk file differs from an archive entry: the distance is added to the end, 5 - 2 = 3, and
    // the new position is returned.
    EXPECT_EQ(f.Seek(-2, 2), 3u);
    EXPECT_EQ(f.Write("x", 1), 0u);

    // A file that appears after the folder was first listed is found too.
    WriteFileBytes("Datas/UI/LoginDlg/Later.png", "later");
    EXPECT_TRUE(f.Open("LOGINDLG\\LATER.PNG"));
    EXPECT_EQ(ReadAll(f), "later");
    EXPECT_FALSE(f.Open("logindlg\\none.png"));
    // The failed Open also let go of Later.png, which was open until then.
    EXPECT_FALSE(f.IsOpen());

    // Without an archive every name comes from the disk.
    CArcFile::EndArc();
    EXPECT_TRUE(f.Open("logindlg\\back.png"));
    EXPECT_FALSE(f.Open("ZZ"));
}

TEST_F(PackFileTest, DiskFallBackRefusesNamesOutsideTheInstallation)
{
    std::filesystem::create_directories("inst/sub");
    WriteFileBytes("secret.txt", "outside");
    WriteFileBytes("inst/sub/ok.txt", "inside");
    std::filesystem::current_path("inst");
    CPackFile f;
    // Opens only if "inst" now counts as the root, so the refusals below are not due to a wrong
    // folder; secret.txt does exist one level up.
    EXPECT_TRUE(f.Open("SUB\\OK.TXT"));
    for (const std::string& name : {std::string("..\\secret.txt"), std::string("sub\\..\\..\\secret.txt"), std::string("../secret.txt"),
                                   (std::filesystem::current_path().parent_path() / "secret.txt").string(),
                                   std::string("\\secret.txt"), std::string("C:\\secret.txt")}) {
        EXPECT_FALSE(f.Open(name)) << name;
    }
    // Back to the test's own directory before TearDown runs.
    std::filesystem::current_path("..");
}

TEST_F(PackFileTest, CurrentDirectoryAppliesToTheDiskOnly)
{
    std::filesystem::create_directories("music");
    WriteFileBytes("music/y.txt", "song");
    // Only the folder part counts; no x.gn exists.
    PushCurrentDirectory("music\\x.gn");
    CPackFile f;
    ASSERT_TRUE(f.Open("Y.TXT"));
    EXPECT_EQ(ReadAll(f), "song");
    EXPECT_TRUE(f.Open("ZZ")); // archive names do not move
    PopCurrentDirectory();
    EXPECT_FALSE(f.Open("y.txt"));
}
