// The archive packer as a user runs it, and the client reading its output.
#include "System/ArcFile.h"
#include "System/PackFile.h"
#include "platform/InstallConfig.h"
#include "tests/support/TestSupport.h"

#include <filesystem>

using testing_support::BuiltProgram;
using testing_support::ReadFileBytes;
using testing_support::RunProcess;
using testing_support::WriteFileBytes;

namespace {

// Little-endian, as the index stores its words: U32(16) is 10 00 00 00. Expected files are put
// together from these words, so the packer's output is compared with the layout itself and not
// with the client's reading of it.
std::string U32(std::uint32_t v)
{
    return {char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24)};
}

// The packer runs as a process of its own while the client code runs inside the test. The two
// share only the files in the test's folder, so constants set here do not reach the tool; it takes
// them from its arguments or from a config file.
class ArcPackToolTest : public TempDirTest {
protected:
    void TearDown() override
    {
        CArcFile::EndArc();
        platform::SetInstallConfig({});
        TempDirTest::TearDown();
    }
    // Takes the arguments by value because the program's path goes in front of them. The tool runs
    // in the test's folder, so relative names mean the same files for it and for the test.
    testing_support::ProcessResult Run(std::vector<std::string> args)
    {
        args.insert(args.begin(), BuiltProgram("tools/arcpack/arcpack").string());
        return RunProcess(args, Dir());
    }
    static void UseConstants(const std::string& text)
    {
        std::string error;
        platform::SetInstallConfig(*platform::InstallConfig::Parse(text, "install.cfg", error));
    }
    // The contract for every failure: a non-zero exit code and a single line that starts with the
    // tool's name. Searching backwards from position 0 can match only at the very start.
    static void ExpectOneErrorLine(const testing_support::ProcessResult& r)
    {
        EXPECT_NE(r.exitCode, 0);
        EXPECT_EQ(r.output.rfind("arcpack: ", 0), 0u) << r.output;
        EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
    }
};

} // namespace

// The second name starts at 6, after "A.TXT" and its NUL, and its data at 2, after "hi". The
// entries stand in order of hash, as the client's search needs.
TEST_F(ArcPackToolTest, PacksATinyFolderIntoTheExpectedBytes)
{
    std::filesystem::create_directories("in/sub");
    WriteFileBytes("in/a.txt", "hi");
    WriteFileBytes("in/sub/b.dat", "hello");
    const auto r = Run({"pack", "in", "out", "--seed", "0"});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    // "A.TXT" hashes to 1108, "SUB\B.DAT" to 15000; both tables plain.
    const std::string names("A.TXT\0SUB\\B.DAT\0", 16);
    // To check the first hash by hand: 33 + (14 << 5) + (52 << 10) + (56 << 15) + (52 << 20) =
    // 56414689, which leaves 1108 modulo 65521.
    EXPECT_EQ(ReadFileBytes("out.sai"), U32(0) + U32(2) + U32(16) + U32(0)          //
                                            + U32(1108) + U32(2) + U32(0) + U32(0)  //
                                            + U32(15000) + U32(5) + U32(2) + U32(6) //
                                            + names);
    EXPECT_EQ(ReadFileBytes("out.sac"), "hihello");

    const auto list = Run({"list", "out", "--seed", "0x0"});
    ASSERT_EQ(list.exitCode, 0) << list.output;
    // The columns are name, size, offset and hash, separated by tabs.
    EXPECT_EQ(list.output, "A.TXT\t2\t0\t1108\nSUB\\B.DAT\t5\t2\t15000\n");
}

// Both sides take their constants from the same install.cfg, so this covers the whole way from a
// folder on disk to a file opened by the client.
TEST_F(ArcPackToolTest, ClientReadsWhatThePackerWrites)
{
    std::filesystem::create_directories("in/UI/LoginDlg");
    WriteFileBytes("in/UI/LoginDlg/ok.png", "picture");
    WriteFileBytes("in/Font.ttf", std::string(70000, 'f'));
    WriteFileBytes("in/empty.bin", "");
    WriteFileBytes("install.cfg", "ArchiveSeed = 0x1234567\nArchiveMultiplier = 1103515245\n");
    ASSERT_EQ(Run({"pack", "in", "Datas", "--config", "install.cfg"}).exitCode, 0);
    EXPECT_EQ(ReadFileBytes("Datas.sai").find("FONT.TTF"), std::string::npos); // names are scrambled

    UseConstants(ReadFileBytes("install.cfg"));
    CArcFile::StartArc("Datas");
    // With this folder set, "logindlg\OK.png" has to reach the entry UI\LOGINDLG\OK.PNG: the
    // leading "Datas\" and the ".bin" both drop out.
    SetArcFolder("Datas\\UI.bin");
    CPackFile f;
    ASSERT_TRUE(f.Open("logindlg\\OK.png"));
    std::string bytes(f.GetSize(), '\0');
    EXPECT_EQ(f.Read(bytes.data(), f.GetSize()), 7u);
    EXPECT_EQ(bytes, "picture");
    // The font lies at the top of the archive, so it would not be found with the UI folder still
    // in front of its name.
    ClearArcFolder();
    ASSERT_TRUE(f.Open("font.ttf"));
    EXPECT_EQ(f.GetSize(), 70000u);
    // An empty file is still an entry: opening it succeeds with size 0, unlike a missing name.
    ASSERT_TRUE(f.Open("EMPTY.BIN"));
    EXPECT_EQ(f.GetSize(), 0u);
    // Closes the archive before the packer writes the same two files again, so that the next start
    // reads the new index.
    CArcFile::EndArc();

    // The defaults of the packer are the client's defaults.
    ASSERT_EQ(Run({"pack", "in", "Datas"}).exitCode, 0);
    platform::SetInstallConfig({});
    CArcFile::StartArc("Datas");
    EXPECT_NE(CArcFile::FindEntry("UI\\LOGINDLG\\OK.PNG"), nullptr);
}

// Names come back in upper case because that is how the archive stores them; the contents, NUL
// bytes included, must be unchanged.
TEST_F(ArcPackToolTest, ExtractWritesEveryEntryBack)
{
    std::filesystem::create_directories("in/Sub");
    WriteFileBytes("in/Sub/x.bin", std::string("\0\x01\x02", 3));
    WriteFileBytes("in/y.txt", "why");
    ASSERT_EQ(Run({"pack", "in", "arc", "--seed", "99", "--multiplier", "0x10001"}).exitCode, 0);
    const auto r = Run({"extract", "arc", "out", "--seed", "99", "--multiplier", "0x10001"});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(ReadFileBytes("out/SUB/X.BIN"), std::string("\0\x01\x02", 3));
    EXPECT_EQ(ReadFileBytes("out/Y.TXT"), "why");
    // The wrong constants do not give a usable index.
    ExpectOneErrorLine(Run({"list", "arc", "--seed", "98", "--multiplier", "0x10001"}));
}

// The names climb out at once, start at the root, climb out midway, name a drive or hold an empty
// component. "A\..\..\EVIL" under out/deep would end up in out.
TEST_F(ArcPackToolTest, ExtractRefusesNamesOutsideTheFolder)
{
    for (const std::string name : {"..\\EVIL", "\\EVIL", "A\\..\\..\\EVIL", "C:\\EVIL", "A\\\\B"}) {
        const std::string names = name + '\0';
        WriteFileBytes("bad.sai", U32(0) + U32(1) + U32(static_cast<std::uint32_t>(names.size())) + U32(0) +
                                      U32(0) + U32(1) + U32(0) + U32(0) + names);
        WriteFileBytes("bad.sac", "e");
        const auto r = Run({"extract", "bad", "out/deep", "--seed", "0"});
        ExpectOneErrorLine(r);
        EXPECT_NE(r.output.find("refusing"), std::string::npos) << r.output;
        EXPECT_FALSE(std::filesystem::exists("EVIL"));
        // The output folder itself must not appear, so names have to be checked before anything is
        // created. This also catches files that would land in out, beside deep.
        EXPECT_FALSE(std::filesystem::exists("out")) << name;
    }
}

// The two input files need a case-sensitive file system; there both become the entry "A", and
// packing must fail rather than choose one. The seed 0x100000000 is one more than 32 bits can
// hold, and short.sai is smaller than the 16-byte header.
TEST_F(ArcPackToolTest, BadArgumentsAndInputsFailWithOneLine)
{
    std::filesystem::create_directories("in");
    WriteFileBytes("in/a", "1");
    WriteFileBytes("in/A", "2"); // one archive name for both
    WriteFileBytes("short.sai", "abc");
    WriteFileBytes("short.sac", "");
    WriteFileBytes("bad.cfg", "ArchiveSeed = none\n");
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"frobnicate"},
        {"pack", "in"},
        {"pack", "missing", "out"},
        {"pack", "in", "out"},
        {"pack", "in", "out", "--seed"},
        {"pack", "in", "out", "--seed", "-1"},
        {"pack", "in", "out", "--seed", "0x100000000"},
        {"pack", "in", "out", "--seed", "1", "--config", "bad.cfg"},
        {"pack", "in", "out", "--config", "bad.cfg"},
        {"pack", "in", "out", "--config", "none.cfg"},
        {"pack", "in", "out", "--fast"},
        {"list", "short"},
        {"list", "none"},
        {"extract", "short"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args.empty() ? "(none)" : args[0] + " " + (args.size() > 1 ? args[1] : ""));
        ExpectOneErrorLine(Run(args));
    }
    // No failed run may leave an index behind.
    EXPECT_FALSE(std::filesystem::exists("out.sai"));
    const auto help = Run({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    // Pins the default constants as the help text shows them.
    EXPECT_NE(help.output.find("ArchiveSeed = 0x7A3C91E5, ArchiveMultiplier = 0x41C64E6D"), std::string::npos);
}

// File names on disk are UTF-8, while the archive stores GBK. The packer converts one way and
// extraction the other, and only real single-byte letters change case, so ".txt" comes back as
// ".TXT".
TEST_F(ArcPackToolTest, DoubleByteNamesKeepTheirTrailBytes)
{
    // "癮" is GBK B0 61 (a trail byte like 'a'), "乗" is GBK 81 5C (a trail
    // byte like '\').
    std::filesystem::create_directories("in/\xE7\x99\xAE");
    WriteFileBytes("in/\xE7\x99\xAE/\xE4\xB9\x97.txt", "gbk");
    ASSERT_EQ(Run({"pack", "in", "Datas", "--seed", "0"}).exitCode, 0);
    // Ten bytes: two for the folder, the separator, two for the name, four for the extension and
    // the NUL. The second 5C belongs to a character and is not a separator.
    const std::string stored("\xB0\x61\\\x81\x5C.TXT\0", 10);
    EXPECT_NE(ReadFileBytes("Datas.sai").find(stored), std::string::npos);

    UseConstants("ArchiveSeed = 0\n");
    CArcFile::StartArc("Datas");
    CPackFile f;
    EXPECT_TRUE(f.Open("\xB0\x61/\x81\x5C.txt"));
    EXPECT_EQ(f.GetSize(), 3u);
    // Upper-casing byte by byte would turn 61 into 41 and make this name equal to the stored one.
    EXPECT_FALSE(f.Open("\xB0\x41/\x81\x5C.txt")); // B0 41 is another character

    ASSERT_EQ(Run({"extract", "Datas", "out", "--seed", "0"}).exitCode, 0);
    EXPECT_EQ(ReadFileBytes("out/\xE7\x99\xAE/\xE4\xB9\x97.TXT"), "gbk");
}
