// Resource names to files below the installation folder.
#include "platform/PathResolver.h"
#include "tests/support/TestSupport.h"

#include <filesystem>

using testing_support::WriteFileBytes;

class PathResolverTest : public TempDirTest {};

TEST_F(PathResolverTest, MatchesEachComponentIgnoringCaseAndSeparators)
{
    std::filesystem::create_directories("Datas/UI/LoginDlg");
    WriteFileBytes("Datas/UI/LoginDlg/Back.png", "x");
    // GBK "啊" is UTF-8 E5 95 8A on disk.
    WriteFileBytes("Datas/\xE5\x95\x8A.txt", "y");
    // The result is the spelling found on disk, not the one requested. Slash and backslash may be
    // mixed, and empty or "." components drop out, so the fourth row still gives four components.
    // GBK bytes in a name are matched against UTF-8 on disk, and a directory resolves as well as a
    // file.
    const struct {
        const char* name;
        const char* path;
    } cases[] = {
        {"Datas/UI/LoginDlg/Back.png", "Datas/UI/LoginDlg/Back.png"},
        {"DATAS\\UI\\LOGINDLG\\BACK.PNG", "Datas/UI/LoginDlg/Back.png"},
        {"datas\\ui/logindlg\\back.png", "Datas/UI/LoginDlg/Back.png"},
        {"datas\\\\ui\\.\\logindlg\\back.png", "Datas/UI/LoginDlg/Back.png"},
        {"datas\\\xB0\xA1.TXT", "Datas/\xE5\x95\x8A.txt"},
        {"datas\\ui", "Datas/UI"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::ResolveInstallPath(c.name), std::optional<std::string>(c.path)) << c.name;
}

TEST_F(PathResolverTest, RefusesNamesThatLeaveTheInstallation)
{
    std::filesystem::create_directories("a");
    WriteFileBytes("a/f.txt", "x");
    // Several names would reach the existing a/f.txt if ".." were evaluated or a drive prefix
    // dropped, yet they are refused. The last one treats a file as a folder.
    for (const char* name : {"", "/etc/passwd", "\\etc\\passwd", "..\\a\\f.txt", "a\\..\\a\\f.txt", "a/../a/f.txt",
                             "C:\\a\\f.txt", "c:a\\f.txt", "a\\missing.txt", "missing\\f.txt", ".", "a\\f.txt\\x"}) {
        EXPECT_EQ(platform::ResolveInstallPath(name), std::nullopt) << name;
    }
    // Shows that the file can be found by a proper name, so the refusals above are not due to a
    // missing file.
    EXPECT_EQ(platform::ResolveInstallPath("A\\F.TXT"), std::optional<std::string>("a/f.txt"));
}

TEST_F(PathResolverTest, FindsFilesCreatedAfterADirectoryWasListed)
{
    std::filesystem::create_directories("d");
    WriteFileBytes("d/one.txt", "1");
    // This first lookup may leave a remembered listing of "d" that lacks the file written next.
    EXPECT_EQ(platform::ResolveInstallPath("D\\ONE.TXT"), std::optional<std::string>("d/one.txt"));
    WriteFileBytes("d/Two.txt", "2");
    EXPECT_EQ(platform::ResolveInstallPath("D\\TWO.TXT"), std::optional<std::string>("d/Two.txt"));
    // Only the case of the name changes. A stale listing would still answer "d/Two.txt", which no
    // longer exists.
    std::filesystem::remove("d/Two.txt");
    WriteFileBytes("d/TWO.txt", "2");
    EXPECT_EQ(platform::ResolveInstallPath("d\\two.txt"), std::optional<std::string>("d/TWO.txt"));
}
