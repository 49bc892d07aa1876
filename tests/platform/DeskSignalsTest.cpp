// The companion's signals between its processes: the capture event's FIFO
// in the user's runtime folder, and the switch signal on a private session
// bus.
#include "platform/DeskSignals.h"
#include "tests/support/SniWatcher.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace {

using platform::CDeskEvent;
using platform::CSwitchSignal;
using testing_support::PrivateSessionBus;
using testing_support::RunProcess;

constexpr const char* kEvent = "Vyk_Twirlet";

// The runtime folder is the test's own private folder.
class DeskEventTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        setenv("XDG_RUNTIME_DIR", Dir().c_str(), 1);
    }
    std::string EventPath() const { return (Dir() / kEvent).string(); }

    ScopedEnv m_runtime{"XDG_RUNTIME_DIR"};
    ScopedEnv m_temp{"TMPDIR"};
};

TEST_F(DeskEventTest, ANewEventIsSetByAnyoneOfTheUserAndResetByPolling)
{
    EXPECT_EQ(CDeskEvent::PathOf(kEvent), EventPath());
    // Whatever the umask leaves, the FIFO is the user's alone.
    const mode_t previous = umask(0277);
    CDeskEvent event;
    bool existed = true;
    const bool created = event.Create(kEvent, existed);
    umask(previous);
    ASSERT_TRUE(created);
    EXPECT_FALSE(existed);
    struct stat st{};
    ASSERT_EQ(lstat(EventPath().c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_FALSE(event.PollAndReset());

    // Set twice, reset once.
    EXPECT_TRUE(CDeskEvent::Signal(kEvent));
    EXPECT_TRUE(CDeskEvent::Signal(kEvent));
    EXPECT_TRUE(event.PollAndReset());
    EXPECT_FALSE(event.PollAndReset());

    // From another process, writing as any program of the user would.
    const auto result = RunProcess({"/bin/sh", "-c", "printf x > \"$1\"", "sh", EventPath()}, Dir());
    ASSERT_EQ(result.exitCode, 0) << result.output;
    EXPECT_TRUE(event.PollAndReset());
    EXPECT_FALSE(event.PollAndReset());
    // The writer's close is no end of the event.
    EXPECT_TRUE(CDeskEvent::Signal(kEvent));
    EXPECT_TRUE(event.PollAndReset());
}

// A second companion finds the event, resets it, and both go on with it;
// once nobody holds it, setting it fails and the next one makes it anew.
TEST_F(DeskEventTest, ASecondCreateFindsTheEventAndResetsIt)
{
    CDeskEvent first, second;
    bool existed = true;
    ASSERT_TRUE(first.Create(kEvent, existed));
    EXPECT_FALSE(existed);
    ASSERT_TRUE(CDeskEvent::Signal(kEvent));
    ASSERT_TRUE(second.Create(kEvent, existed));
    EXPECT_TRUE(existed);
    EXPECT_FALSE(first.PollAndReset());
    EXPECT_FALSE(second.PollAndReset());

    // One setting is taken by the first to poll.
    ASSERT_TRUE(CDeskEvent::Signal(kEvent));
    EXPECT_TRUE(first.PollAndReset());
    EXPECT_FALSE(second.PollAndReset());

    first.Close();
    ASSERT_TRUE(CDeskEvent::Signal(kEvent));
    EXPECT_TRUE(second.PollAndReset());
    second.Close();
    EXPECT_FALSE(CDeskEvent::Signal(kEvent));
    EXPECT_FALSE(first.PollAndReset());

    ASSERT_TRUE(first.Create(kEvent, existed));
    EXPECT_FALSE(existed);
    EXPECT_FALSE(first.PollAndReset());
}

// What stands at the event's path and is not a FIFO of ours is neither
// used nor changed, nor are names that would reach out of the folder.
TEST_F(DeskEventTest, RefusesWhatIsNotItsOwnFifo)
{
    const std::string path = EventPath();
    const std::string elsewhere = (Dir() / "elsewhere").string();
    struct Case {
        const char* name;
        std::function<void()> make;
    };
    std::vector<Case> cases = {
        {"a regular file", [&] { testing_support::WriteFileBytes(path, "keep"); }},
        {"a link to a FIFO", [&] {
             ASSERT_EQ(mkfifo(elsewhere.c_str(), 0600), 0);
             ASSERT_EQ(symlink(elsewhere.c_str(), path.c_str()), 0);
         }},
        {"a dangling link", [&] { ASSERT_EQ(symlink(elsewhere.c_str(), path.c_str()), 0); }},
        {"a folder", [&] { ASSERT_EQ(mkdir(path.c_str(), 0700), 0); }},
    };
    if (geteuid() == 0)
        cases.push_back({"another user's FIFO", [&] {
                             ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
                             ASSERT_EQ(chown(path.c_str(), 12345, 12345), 0);
                         }});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(path);
        std::filesystem::remove_all(elsewhere);
        c.make();
        CDeskEvent event;
        bool existed = false;
        EXPECT_FALSE(event.Create(kEvent, existed));
        EXPECT_FALSE(CDeskEvent::Signal(kEvent));
        EXPECT_FALSE(event.PollAndReset());
        struct stat st{};
        EXPECT_EQ(lstat(elsewhere.c_str(), &st) != 0 || S_ISFIFO(st.st_mode), true);
    }
    std::filesystem::remove_all(path);
    testing_support::WriteFileBytes(path, "keep");
    CDeskEvent event;
    bool existed = false;
    EXPECT_FALSE(event.Create(kEvent, existed));
    EXPECT_EQ(testing_support::ReadFileBytes(path), "keep");

    for (const char* name : {"", ".", "..", "../Vyk_Twirlet", "a/b"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(event.Create(name, existed));
        EXPECT_FALSE(CDeskEvent::Signal(name));
        EXPECT_EQ(CDeskEvent::PathOf(name), "");
    }
}

// The runtime folder is used only while it is private: the session's, or
// one made in the temporary folder, which another user may have made first.
TEST_F(DeskEventTest, UsesOnlyAPrivateRuntimeFolder)
{
    CDeskEvent event;
    bool existed = false;
    ASSERT_EQ(chmod(Dir().c_str(), 0755), 0);
    EXPECT_FALSE(event.Create(kEvent, existed));
    EXPECT_EQ(CDeskEvent::PathOf(kEvent), "");
    ASSERT_EQ(chmod(Dir().c_str(), 0700), 0);

    unsetenv("XDG_RUNTIME_DIR");
    setenv("TMPDIR", Dir().c_str(), 1);
    const std::filesystem::path made = Dir() / ("tarnwick-runtime-" + std::to_string(getuid()));
    ASSERT_TRUE(event.Create(kEvent, existed));
    EXPECT_EQ(CDeskEvent::PathOf(kEvent), (made / kEvent).string());
    struct stat st{};
    ASSERT_EQ(lstat(made.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    event.Close();

    // Open to others, or a link to a private folder: not ours to use.
    ASSERT_EQ(chmod(made.c_str(), 0733), 0);
    EXPECT_FALSE(event.Create(kEvent, existed));
    std::filesystem::remove_all(made);
    ASSERT_EQ(mkdir((Dir() / "private").c_str(), 0700), 0);
    ASSERT_EQ(symlink((Dir() / "private").c_str(), made.c_str()), 0);
    EXPECT_FALSE(event.Create(kEvent, existed));
}

class SwitchSignalTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        ASSERT_TRUE(m_bus.Start(Dir())) << "dbus-daemon did not start";
        setenv("DBUS_SESSION_BUS_ADDRESS", m_bus.Address().c_str(), 1);
    }

    // Polls until the signal comes or a second passes.
    static bool HeardWithin(CSwitchSignal& signal, std::chrono::milliseconds limit = std::chrono::seconds(5))
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        do {
            if (signal.Poll())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        } while (std::chrono::steady_clock::now() < deadline);
        return false;
    }

    ScopedEnv m_address{"DBUS_SESSION_BUS_ADDRESS"};
    PrivateSessionBus m_bus;
};

TEST_F(SwitchSignalTest, EveryListenerHearsOneBroadcastOnceTheSenderIncluded)
{
    CSwitchSignal sender, other, elsewhere;
    ASSERT_TRUE(sender.Listen("TwirletSwitch"));
    ASSERT_TRUE(other.Listen("TwirletSwitch"));
    ASSERT_TRUE(elsewhere.Listen("OtherSwitch"));
    EXPECT_FALSE(sender.Poll());
    ASSERT_TRUE(sender.Broadcast());
    EXPECT_TRUE(HeardWithin(sender));
    EXPECT_TRUE(HeardWithin(other));
    EXPECT_FALSE(HeardWithin(elsewhere, std::chrono::milliseconds(100)));
    EXPECT_FALSE(sender.Poll());
    EXPECT_FALSE(other.Poll());
}

// The case below runs this program again as another companion, which
// comes on the bus, says so, and on the word broadcasts and quits at once,
// as a companion handing over to the game does. It ends before any test runs.
const bool g_switchSender = [] {
    if (!std::getenv("TARNWICK_SWITCH_CHILD"))
        return false;
    bool sent = false;
    {
        CSwitchSignal signal;
        if (signal.Listen("TwirletSwitch")) {
            testing_support::WriteFileBytes("ready", "");
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (!std::filesystem::exists("go") && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            sent = signal.Broadcast();
        }
    }
    std::exit(sent ? 0 : 1);
}();

// Another companion of the user, on the bus before the listener or coming
// while it listens, broadcasts and is gone before the listener reads it.
TEST_F(SwitchSignalTest, ASignalFromACompanionThatQuitAtOnceIsHeard)
{
    for (const bool listenFirst : {false, true}) {
        SCOPED_TRACE(listenFirst ? "coming while listening" : "there before listening");
        std::filesystem::remove(Dir() / "ready");
        std::filesystem::remove(Dir() / "go");
        CSwitchSignal listener;
        if (listenFirst)
            ASSERT_TRUE(listener.Listen("TwirletSwitch"));
        testing_support::ChildProcess child;
        ASSERT_TRUE(child.Start({std::filesystem::read_symlink("/proc/self/exe").string()}, Dir(),
                                {"TARNWICK_SWITCH_CHILD=1", "DBUS_SESSION_BUS_ADDRESS=" + m_bus.Address()},
                                Dir() / "child.log"));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!std::filesystem::exists(Dir() / "ready") && std::chrono::steady_clock::now() < deadline) {
            EXPECT_FALSE(listener.Poll());
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ASSERT_TRUE(std::filesystem::exists(Dir() / "ready")) << testing_support::ReadFileBytes(Dir() / "child.log");
        if (listenFirst) {
            // A call on the shared connection brings the bus's news of the
            // child's coming in before its answer; the poll then reads it.
            CSwitchSignal roundTrip;
            ASSERT_TRUE(roundTrip.Listen("RoundTrip"));
            EXPECT_FALSE(listener.Poll());
        } else {
            ASSERT_TRUE(listener.Listen("TwirletSwitch"));
        }
        testing_support::WriteFileBytes(Dir() / "go", "");
        EXPECT_EQ(child.Wait(std::chrono::seconds(20)), 0) << testing_support::ReadFileBytes(Dir() / "child.log");
        EXPECT_TRUE(HeardWithin(listener));
        EXPECT_FALSE(listener.Poll());
    }
}

TEST(SwitchSignalNoBusTest, NothingIsHeardOrSentWithoutABus)
{
    const ScopedEnv address("DBUS_SESSION_BUS_ADDRESS");
    const ScopedEnv runtime("XDG_RUNTIME_DIR");
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/session-bus", 1);
    unsetenv("XDG_RUNTIME_DIR");
    CSwitchSignal signal;
    EXPECT_FALSE(signal.Listen("TwirletSwitch"));
    EXPECT_FALSE(signal.Broadcast());
    EXPECT_FALSE(signal.Poll());
}

TEST_F(SwitchSignalTest, ANameThatIsNoSignalNameIsRefused)
{
    CSwitchSignal signal;
    for (const char* name : {"", "Twirlet.Switch", "1Switch", "Twirlet Switch"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(signal.Listen(name));
        EXPECT_FALSE(signal.Broadcast());
    }
}

} // namespace
