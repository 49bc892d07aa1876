/*
 * Exercises the platform's file calls on a real directory: atomic replacement, bounded reads, and
 * opens that refuse symbolic links. The tests use relative names, which land in the fixture's
 * directory, and the write tests list that directory to catch stray files. Where a link is
 * involved, the file behind it is read back to show that nothing was written through it.
 */
#include "platform/FileSystem.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;
using testing_support::ReadFileBytes;
using testing_support::WriteFileBytes;

namespace {

class FileSystem : public TempDirTest {
protected:
    // The names in the working directory, sorted.
    std::vector<std::string> Entries() const
    {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(Dir()))
            names.push_back(e.path().filename().string());
        // Directory iteration has no fixed order, so the names are sorted to compare with a
        // literal list.
        std::sort(names.begin(), names.end());
        return names;
    }
};

bool Write(const std::string& path, const std::string& text)
{
    return platform::WriteFileAtomic(path, text.data(), text.size());
}

} // namespace

TEST_F(FileSystem, WriteReplacesALinkInsteadOfWritingThroughIt)
{
    WriteFileBytes("victim", "keep");
    fs::create_symlink(Dir() / "victim", "config.dat");
    ASSERT_TRUE(Write("config.dat", "new"));
    EXPECT_EQ(ReadFileBytes("victim"), "keep");
    EXPECT_FALSE(fs::is_symlink("config.dat"));
    EXPECT_EQ(ReadFileBytes("config.dat"), "new");
    EXPECT_EQ(Entries(), (std::vector<std::string>{"config.dat", "victim"})); // no temporary left
}

TEST_F(FileSystem, WriteReplacesWholeAndHonoursTheUmask)
{
    ASSERT_TRUE(Write("config.dat", "a longer first version"));
    const mode_t old = umask(027);
    const bool ok = Write("config.dat", "short");
    // The umask belongs to the whole process, and a failed ASSERT leaves the test at once, so the
    // mask is put back before `ok` is looked at.
    umask(old);
    ASSERT_TRUE(ok);
    EXPECT_EQ(ReadFileBytes("config.dat"), "short");
    struct stat st{};
    ASSERT_EQ(stat("config.dat", &st), 0);
    // 0666 less the mask 027 leaves 0640. The second write has to set this, as the first ran under
    // the earlier mask.
    EXPECT_EQ(st.st_mode & 0777, 0640u);

    EXPECT_FALSE(Write("missing-folder/config.dat", "x"));
    EXPECT_EQ(Entries(), (std::vector<std::string>{"config.dat"}));
}

TEST_F(FileSystem, ReadSmallFileIsBoundedAndRefusesLinks)
{
    WriteFileBytes("data", "0123456789");
    const struct {
        std::size_t max;
        std::string expected;
    } cases[] = {{4, "0123"}, {10, "0123456789"}, {100, "0123456789"}, {0, ""}};
    // A limit of 4 cuts the ten bytes to "0123", while 10 and 100 give them all. A limit of 0 is a
    // success with no bytes, distinct from the empty optional of a refusal.
    for (const auto& c : cases) {
        const auto bytes = platform::ReadSmallFile("data", c.max);
        ASSERT_TRUE(bytes.has_value()) << c.max;
        EXPECT_EQ(std::string(bytes->begin(), bytes->end()), c.expected) << c.max;
    }

    fs::create_symlink(Dir() / "data", "link");
    EXPECT_FALSE(platform::ReadSmallFile("link", 100).has_value());
    EXPECT_FALSE(platform::ReadSmallFile("absent", 100).has_value());
    fs::create_directory("folder");
    EXPECT_FALSE(platform::ReadSmallFile("folder", 100).has_value());
    // A FIFO would block an ordinary open until a writer came.
    ASSERT_EQ(mkfifo("fifo", 0600), 0);
    EXPECT_FALSE(platform::ReadSmallFile("fifo", 100).has_value());
}

TEST_F(FileSystem, AppendRefusesLinks)
{
    WriteFileBytes("victim", "keep");
    fs::create_symlink(Dir() / "victim", "DefaultLog.xml");
    EXPECT_LT(platform::OpenForAppendNoFollow("DefaultLog.xml"), 0);
    EXPECT_LT(platform::OpenForWriteNoFollow("DefaultLog.xml"), 0);
    EXPECT_EQ(ReadFileBytes("victim"), "keep");

    fs::remove("DefaultLog.xml");
    // The link is gone, so the first open creates the file; the second must keep "one " and add
    // after it.
    for (const char* part : {"one ", "two"}) {
        const int fd = platform::OpenForAppendNoFollow("DefaultLog.xml");
        ASSERT_GE(fd, 0);
        ASSERT_EQ(write(fd, part, std::strlen(part)), static_cast<ssize_t>(std::strlen(part)));
        close(fd);
    }
    EXPECT_EQ(ReadFileBytes("DefaultLog.xml"), "one two");
}
