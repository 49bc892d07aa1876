/*
 * Exercises RegistryGetString and RegistrySetString, which keep their values in a text file, and
 * checks both the values read back and the bytes on disk. The fixture sends XDG_CONFIG_HOME to a
 * folder inside the test directory, and the file lies in an application folder below it. A key
 * path becomes a bracketed section and each value a "name=value" line, with line-breaking bytes
 * escaped. Reading gives nullopt when there is no usable value, and writing gives false when
 * nothing could be stored.
 */
#include "platform/Registry.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

namespace fs = std::filesystem;
using platform::RegistryGetString;
using platform::RegistrySetString;


namespace {

const std::string kKey = "Software\\Quarnel\\Stepvane";

class Registry : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        // Two levels that do not exist yet: both are made on the first write.
        m_config = Dir() / "home" / "config";
        setenv("XDG_CONFIG_HOME", m_config.c_str(), 1);
    }
    // Follows m_config, not the environment, so cases that set XDG_CONFIG_HOME again must build
    // their own path.
    fs::path RegistryFile() const { return m_config / "Tarnwick" / "registry"; }

    fs::path m_config;

private:
    // HOME is covered too because the fallback and failure cases change or unset it.
    ScopedEnv m_xdg{"XDG_CONFIG_HOME"};
    ScopedEnv m_home{"HOME"};
};

} // namespace

TEST_F(Registry, WritesThePathIntoAPrivateFolder)
{
    // Reading before any write finds neither file nor folder, and that counts as an absent value.
    EXPECT_FALSE(RegistryGetString(kKey, "Path").has_value());
    ASSERT_TRUE(RegistrySetString(kKey, "Path", "/opt/game/"));
    EXPECT_EQ(RegistryGetString(kKey, "Path"), "/opt/game/");

    struct stat st{};
    ASSERT_EQ(stat((m_config / "Tarnwick").c_str(), &st), 0);
    // The mask keeps only the permission bits; 0700 leaves access to the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // Backslashes stay readable; only bytes that would break a line are escaped.
    EXPECT_EQ(testing_support::ReadFileBytes(RegistryFile()), "[Software\\Quarnel\\Stepvane]\nPath=/opt/game/\n");
}

TEST_F(Registry, AnyBytesRoundTrip)
{
    // The entries aim at different parts of the format: "a=b" holds a second separator,
    // "[Section]" looks like a header, and "100%25 literal" must not come back as "100% literal".
    // The string with a NUL needs its length of 10 (3 + 1 + 6), since construction from a plain
    // literal would stop after "nul".
    const std::string values[] = {
        "a=b",
        "line one\nline two\r\n",
        "[Section]",
        "100%25 literal",
        "C:\\Games\\Tarnwick\\",
        "\xD6\xD0\xCE\xC4 GBK",
        std::string("nul\0inside", 10),
        "",
        " leading and trailing ",
    };
    // All values are written before any is read, so each write also has to carry the earlier ones
    // over intact.
    for (std::size_t i = 0; i < std::size(values); ++i)
        ASSERT_TRUE(RegistrySetString(kKey, "v" + std::to_string(i), values[i]));
    // Key paths and value names need escaping as well: unescaped, this newline would end the
    // header early and the equals sign or bracket could be misread.
    ASSERT_TRUE(RegistrySetString("Odd=Key\n[x]", "name=with\nbreaks", "value"));
    for (std::size_t i = 0; i < std::size(values); ++i)
        EXPECT_EQ(RegistryGetString(kKey, "v" + std::to_string(i)), values[i]) << i;
    EXPECT_EQ(RegistryGetString("Odd=Key\n[x]", "name=with\nbreaks"), "value");
}

TEST_F(Registry, OverwritesOneValueAndKeepsTheRest)
{
    ASSERT_TRUE(RegistrySetString(kKey, "Path", "/old/"));
    ASSERT_TRUE(RegistrySetString(kKey, "Other", "kept"));
    // The same value name under another key must stay independent.
    ASSERT_TRUE(RegistrySetString("Software\\Elsewhere", "Path", "separate"));
    // Key paths and value names ignore ASCII case, like the registry's.
    ASSERT_TRUE(RegistrySetString("software\\QUARNEL\\stepvane", "path", "/new/"));
    EXPECT_EQ(RegistryGetString(kKey, "Path"), "/new/");
    EXPECT_EQ(RegistryGetString(kKey, "Other"), "kept");
    EXPECT_EQ(RegistryGetString("Software\\Elsewhere", "Path"), "separate");
    EXPECT_FALSE(RegistryGetString(kKey, "Absent").has_value());
    // "Software" is only the beginning of stored key paths. A parent path does not become a key by
    // itself, nor does it inherit values.
    EXPECT_FALSE(RegistryGetString("Software", "Path").has_value());
}

TEST_F(Registry, StoringTheValueItHoldsLeavesTheFileAlone)
{
    ASSERT_TRUE(RegistrySetString(kKey, "Path", "/opt/game/"));
    struct stat before{};
    ASSERT_EQ(stat(RegistryFile().c_str(), &before), 0);
    // Every write replaces the file with a new one, so an untouched file
    // keeps its inode.
    ASSERT_TRUE(RegistrySetString("software\\quarnel\\STEPVANE", "PATH", "/opt/game/"));
    struct stat same{};
    ASSERT_EQ(stat(RegistryFile().c_str(), &same), 0);
    EXPECT_EQ(same.st_ino, before.st_ino);

    // The counterpart to the check above: a real change must give a new inode, otherwise an equal
    // inode would prove nothing about skipped writes.
    ASSERT_TRUE(RegistrySetString(kKey, "Path", "/opt/moved/"));
    struct stat changed{};
    ASSERT_EQ(stat(RegistryFile().c_str(), &changed), 0);
    EXPECT_NE(changed.st_ino, before.st_ino);
    EXPECT_EQ(RegistryGetString(kKey, "Path"), "/opt/moved/");
}

TEST_F(Registry, DamagedLinesDoNotBlockLaterWrites)
{
    fs::create_directories(RegistryFile().parent_path());
    // Covers a value before any header, a line without a separator, an invalid escape in a value
    // and one in a header, with a good entry in between.
    testing_support::WriteFileBytes(RegistryFile(), "orphan=before any key\n"
                                                    "[Software\\Good]\n"
                                                    "Keep=yes\n"
                                                    "no equals sign\n"
                                                    "Bad=%zz\n"
                                                    "[Bad%q]\n"
                                                    "Lost=value\n");
    // Since a write replaces the whole file, the good entry survives only if reading skips the
    // damaged lines and goes on.
    ASSERT_TRUE(RegistrySetString(kKey, "Path", "/p/"));
    EXPECT_EQ(RegistryGetString("Software\\Good", "Keep"), "yes");
    EXPECT_EQ(RegistryGetString(kKey, "Path"), "/p/");
    // A value with a broken escape is reported as absent, not handed out as raw text.
    EXPECT_FALSE(RegistryGetString("Software\\Good", "Bad").has_value());
}

TEST_F(Registry, ReplacesALinkInsteadOfWritingThroughIt)
{
    fs::create_directories(RegistryFile().parent_path());
    testing_support::WriteFileBytes("victim", "[Software\\Quarnel\\Stepvane]\nPath=planted\n");
    fs::create_symlink(Dir() / "victim", RegistryFile());
    // The link's target holds a well-formed entry for this very key, so nullopt shows that reading
    // does not follow the link either.
    EXPECT_FALSE(RegistryGetString(kKey, "Path").has_value());
    ASSERT_TRUE(RegistrySetString(kKey, "Path", "/p/"));
    EXPECT_EQ(testing_support::ReadFileBytes("victim"), "[Software\\Quarnel\\Stepvane]\nPath=planted\n");
    EXPECT_FALSE(fs::is_symlink(RegistryFile()));
    EXPECT_EQ(RegistryGetString(kKey, "Path"), "/p/");
}

TEST_F(Registry, FallsBackToHomeConfig)
{
    // A relative XDG_CONFIG_HOME is not valid and is ignored.
    for (const char* xdg : {"", "relative/dir"}) {
        setenv("XDG_CONFIG_HOME", xdg, 1);
        setenv("HOME", (Dir() / "user").c_str(), 1);
        // Each pass stores its own xdg text, so the second expects "Path=relative/dir" and can't
        // succeed on the empty value left by the first.
        ASSERT_TRUE(RegistrySetString(kKey, "Path", xdg)) << xdg;
        EXPECT_EQ(testing_support::ReadFileBytes(Dir() / "user" / ".config" / "Tarnwick" / "registry"),
                  std::string("[Software\\Quarnel\\Stepvane]\nPath=") + xdg + "\n");
        // Would exist if the relative setting had been resolved against the working directory.
        EXPECT_FALSE(fs::exists(Dir() / "relative"));
    }
}

TEST_F(Registry, FailuresReturnFalse)
{
    // A regular file stands where the configuration folder should be, so no folder can be created
    // below it.
    testing_support::WriteFileBytes("plainfile", "x");
    setenv("XDG_CONFIG_HOME", (Dir() / "plainfile").c_str(), 1);
    EXPECT_FALSE(RegistrySetString(kKey, "Path", "/p/"));
    EXPECT_FALSE(RegistryGetString(kKey, "Path").has_value());

    // With neither variable set there is no location to write to, and the call must report that
    // instead of choosing one.
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("HOME");
    EXPECT_FALSE(RegistrySetString(kKey, "Path", "/p/"));
}
