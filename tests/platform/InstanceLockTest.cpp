/*
 * Checks who gets an InstanceLock when several objects ask for the same name, and what that leaves
 * on disk. The fixture points XDG_RUNTIME_DIR at the test's own folder, where the lock file is the
 * name plus ".lock"; the last two cases unset it and go through TMPDIR. AlreadyExisted() is true
 * only when someone else holds the lock. It is false both for the holder and when no lock could be
 * taken, so the refusal cases also look at the file system or try a second time.
 */
#include "platform/InstanceLock.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

namespace fs = std::filesystem;
using platform::InstanceLock;


namespace {

class InstanceLockTest : public TempDirTest {
protected:
    // Overriding SetUp hides the base version, so it is called explicitly, and before Dir() is
    // used. The final argument 1 makes setenv replace a value inherited from the user's session.
    void SetUp() override
    {
        TempDirTest::SetUp();
        setenv("XDG_RUNTIME_DIR", Dir().c_str(), 1);
    }

private:
    // As members, these are constructed before SetUp changes the variables and destroyed after
    // TearDown.
    ScopedEnv m_runtime{"XDG_RUNTIME_DIR"};
    ScopedEnv m_tmpdir{"TMPDIR"};
};

} // namespace

// flock locks belong to an open file description, so a second open in the
// same process stands in for a second instance.
TEST_F(InstanceLockTest, SecondInstanceSeesTheLockUntilTheFirstReleases)
{
    InstanceLock first = InstanceLock::Acquire("Tarnwick");
    EXPECT_FALSE(first.AlreadyExisted());
    EXPECT_TRUE(fs::is_regular_file(Dir() / "Tarnwick.lock"));

    InstanceLock second = InstanceLock::Acquire("Tarnwick");
    EXPECT_TRUE(second.AlreadyExisted());
    // The second holds nothing, so releasing it changes nothing.
    second.Release();
    // The temporary lives only until the end of this statement, so the probe leaves nothing behind
    // that could affect the next step.
    EXPECT_TRUE(InstanceLock::Acquire("Tarnwick").AlreadyExisted());

    first.Release();
    // The first object still exists here; Release alone must be enough to free the name.
    InstanceLock third = InstanceLock::Acquire("Tarnwick");
    EXPECT_FALSE(third.AlreadyExisted());
}

TEST_F(InstanceLockTest, DestructionAndMoveKeepOwnershipRight)
{
    {
        // Declared in the outer block so that it outlives the object it is moved from.
        InstanceLock moved;
        {
            InstanceLock original = InstanceLock::Acquire("Tarnwick");
            moved = std::move(original);
        }
        // The moved-from lock's destruction did not release it.
        EXPECT_TRUE(InstanceLock::Acquire("Tarnwick").AlreadyExisted());
    }
    // By now the destructor of the move target has run. If ownership had been lost in the move,
    // the lock would still be held and this would report true.
    EXPECT_FALSE(InstanceLock::Acquire("Tarnwick").AlreadyExisted());
}

TEST_F(InstanceLockTest, NeverFollowsALinkAtTheLockPath)
{
    // The link dangles on purpose: an open that creates files and follows links would bring
    // "target" into being, which the last check would notice.
    fs::create_symlink(Dir() / "target", Dir() / "Tarnwick.lock");
    const InstanceLock lock = InstanceLock::Acquire("Tarnwick");
    // A path that can't be locked does not count as another running instance.
    EXPECT_FALSE(lock.AlreadyExisted());
    EXPECT_FALSE(fs::exists(Dir() / "target"));
}

TEST_F(InstanceLockTest, RefusesNamesThatAreNotPlainFileNames)
{
    fs::create_directory(Dir() / "sub");
    // The first object stays alive during the second attempt, so a lock taken under such a name
    // would show up as AlreadyExisted. The folder "sub" exists, so "sub/x" could be created if the
    // name were not refused.
    for (const char* name : {"", "sub/x", "..", "."}) {
        const InstanceLock first = InstanceLock::Acquire(name);
        const InstanceLock second = InstanceLock::Acquire(name);
        EXPECT_FALSE(second.AlreadyExisted()) << name;
    }
    EXPECT_TRUE(fs::is_empty(Dir() / "sub"));
}

TEST_F(InstanceLockTest, WithoutARuntimeFolderUsesAPrivateTemporaryFolder)
{
    unsetenv("XDG_RUNTIME_DIR");
    setenv("TMPDIR", Dir().c_str(), 1);
    // The folder name ends in the user id, for instance Tarnwick-1000, which keeps users of a
    // shared temporary folder apart.
    const fs::path folder = Dir() / ("Tarnwick-" + std::to_string(getuid()));

    InstanceLock first = InstanceLock::Acquire("Tarnwick");
    EXPECT_FALSE(first.AlreadyExisted());
    EXPECT_TRUE(InstanceLock::Acquire("Tarnwick").AlreadyExisted());
    struct stat st{};
    // Unlike stat, lstat does not follow links, so a link to a directory would fail the next
    // check.
    ASSERT_EQ(lstat(folder.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(fs::is_regular_file(folder / "Tarnwick.lock"));
}

TEST_F(InstanceLockTest, TemporaryFolderOthersCanWriteIsNotUsed)
{
    unsetenv("XDG_RUNTIME_DIR");
    setenv("TMPDIR", Dir().c_str(), 1);
    const fs::path folder = Dir() / ("Tarnwick-" + std::to_string(getuid()));
    fs::create_directory(folder);
    // The mode passed when a directory is created is reduced by the umask, often to 0755, so the
    // write bits for others have to be set separately.
    ASSERT_EQ(chmod(folder.c_str(), 0777), 0);
    const InstanceLock first = InstanceLock::Acquire("Tarnwick");
    EXPECT_FALSE(first.AlreadyExisted());
    EXPECT_FALSE(fs::exists(folder / "Tarnwick.lock"));

    // This removes only an empty folder and would throw otherwise, so it relies on no lock file
    // having been made above.
    fs::remove(folder);
    fs::create_directory(Dir() / "elsewhere");
    // The link leads to a usable folder of the same user. Only a check of the link itself, not of
    // its target, can reject it.
    fs::create_directory_symlink(Dir() / "elsewhere", folder);
    const InstanceLock second = InstanceLock::Acquire("Tarnwick");
    EXPECT_FALSE(fs::exists(Dir() / "elsewhere" / "Tarnwick.lock"));
}
