// The tray icon against a watcher of the test's own on a private session
// bus: what the item tells the panel, how the panel's calls come out as
// button events, and an icon that finds its watcher late or has no bus.
#include "platform/Tray.h"
#include "tests/support/SniWatcher.h"
#include "tests/support/TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace {

using platform::CTrayIcon;
using platform::TrayEvent;
using testing_support::FakeClock;
using testing_support::PrivateSessionBus;
using testing_support::SniWatcher;

// 2x2 straight ARGB; the panel gets each pixel's bytes A, R, G, B.
const std::vector<std::uint32_t> kIcon = {0xFF102030, 0x80FFFFFF, 0x00000000, 0x01020304};

class TrayTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        ASSERT_TRUE(m_bus.Start(Dir())) << "dbus-daemon did not start";
        setenv("DBUS_SESSION_BUS_ADDRESS", m_bus.Address().c_str(), 1);
    }

    SniWatcher::Pump Pump()
    {
        return [this] {
            TrayEvent event;
            while (m_tray.Poll(event))
                m_events.push_back(event);
        };
    }

    // Polls until the item knows its watcher (or not) or a second passes.
    bool HasHostWithin(bool wanted)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (m_tray.HasHost() != wanted && std::chrono::steady_clock::now() < deadline) {
            Pump()();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return m_tray.HasHost() == wanted;
    }

    // Polls until `count` events came or five seconds pass.
    void WaitForEvents(std::size_t count)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (m_events.size() < count && std::chrono::steady_clock::now() < deadline) {
            Pump()();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    bool AddIcon() { return m_tray.Add("Twirlet", "\xCE\xE8", 2, 2, kIcon); }

    ScopedEnv m_address{"DBUS_SESSION_BUS_ADDRESS"};
    PrivateSessionBus m_bus;
    SniWatcher m_watcher;
    CTrayIcon m_tray;
    std::vector<TrayEvent> m_events;
};

TEST_F(TrayTest, RegistersWithTheWatcherAndShowsItsProperties)
{
    ASSERT_TRUE(m_watcher.Start(m_bus.Address()));
    ASSERT_TRUE(AddIcon());
    const std::string item = m_watcher.WaitForItem(5000, Pump());
    EXPECT_EQ(item.rfind("org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-", 0), 0u) << item;
    EXPECT_TRUE(HasHostWithin(true));

    EXPECT_EQ(m_watcher.ItemProperty("Category", Pump()), "'ApplicationStatus'");
    EXPECT_EQ(m_watcher.ItemProperty("Id", Pump()), "'Twirlet'");
    EXPECT_EQ(m_watcher.ItemProperty("Title", Pump()), "'\xE8\x88\x9E'"); // GBK in, UTF-8 on the bus
    EXPECT_EQ(m_watcher.ItemProperty("Status", Pump()), "'Active'");
    EXPECT_EQ(m_watcher.ItemProperty("ItemIsMenu", Pump()), "false");
    EXPECT_EQ(m_watcher.ItemProperty("ToolTip", Pump()), "('', [], '', '')");

    const auto pixmaps = m_watcher.ItemIconPixmap(Pump());
    ASSERT_TRUE(pixmaps.has_value());
    ASSERT_EQ(pixmaps->size(), 1u);
    EXPECT_EQ((*pixmaps)[0].width, 2);
    EXPECT_EQ((*pixmaps)[0].height, 2);
    const std::vector<std::uint8_t> networkOrder = {0xFF, 0x10, 0x20, 0x30, 0x80, 0xFF, 0xFF, 0xFF,
                                                    0x00, 0x00, 0x00, 0x00, 0x01, 0x02, 0x03, 0x04};
    EXPECT_EQ((*pixmaps)[0].bytes, networkOrder);
}

// The panel's calls, each made at its time on the tick clock, and the
// events the program polls from them.
TEST_F(TrayTest, PanelCallsBecomeButtonEvents)
{
    struct Call {
        bool menu;
        std::uint32_t at;
        int x, y;
    };
    struct Case {
        const char* name;
        std::vector<Call> calls;
        std::vector<TrayEvent::Kind> kinds;
    };
    const std::vector<Case> cases = {
        {"one click", {{false, 1000, 5, 6}}, {TrayEvent::kLeftUp}},
        {"two quick clicks", {{false, 1000, 5, 6}, {false, 1300, 5, 6}}, {TrayEvent::kLeftUp, TrayEvent::kLeftDoubleClick}},
        {"just inside the double-click time", {{false, 1000, 0, 0}, {false, 1499, 0, 0}},
         {TrayEvent::kLeftUp, TrayEvent::kLeftDoubleClick}},
        {"two slow clicks", {{false, 1000, 0, 0}, {false, 1600, 0, 0}}, {TrayEvent::kLeftUp, TrayEvent::kLeftUp}},
        {"a third quick click starts again",
         {{false, 1000, 0, 0}, {false, 1100, 0, 0}, {false, 1200, 0, 0}},
         {TrayEvent::kLeftUp, TrayEvent::kLeftDoubleClick, TrayEvent::kLeftUp}},
        {"the tick count wraps between two quick clicks", {{false, 0xFFFFFF00u, 0, 0}, {false, 0x40, 0, 0}},
         {TrayEvent::kLeftUp, TrayEvent::kLeftDoubleClick}},
        {"context menu", {{true, 1000, 10, 20}}, {TrayEvent::kRightUp}},
        {"a click then the menu", {{false, 1000, 1, 2}, {true, 1100, 10, 20}}, {TrayEvent::kLeftUp, TrayEvent::kRightUp}},
    };
    ASSERT_TRUE(m_watcher.Start(m_bus.Address()));
    FakeClock clock(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh icon: no click of the case before counts.
        ASSERT_TRUE(AddIcon());
        ASSERT_FALSE(m_watcher.WaitForItem(5000, Pump()).empty());
        m_events.clear();
        for (const Call& call : c.calls) {
            clock.Set(call.at);
            ASSERT_TRUE(call.menu ? m_watcher.ContextMenu(call.x, call.y) : m_watcher.Activate(call.x, call.y));
            // Each call is seen at its own time.
            const std::size_t before = m_events.size();
            WaitForEvents(before + 1);
            ASSERT_EQ(m_events.size(), before + 1);
            EXPECT_EQ(m_events.back().x, call.x);
            EXPECT_EQ(m_events.back().y, call.y);
        }
        std::vector<TrayEvent::Kind> kinds;
        for (const TrayEvent& event : m_events)
            kinds.push_back(event.kind);
        EXPECT_EQ(kinds, c.kinds);
        const std::string item = m_watcher.RegisteredItems().front();
        m_tray.Remove();
        EXPECT_TRUE(m_watcher.WaitForItemGone(item, 5000));
    }
}

TEST_F(TrayTest, WithoutAWatcherThereIsNoHost)
{
    ASSERT_TRUE(AddIcon());
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    while (std::chrono::steady_clock::now() < until) {
        Pump()();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_FALSE(m_tray.HasHost());
    EXPECT_TRUE(m_events.empty());
}

// A panel started after the program, restarted, and gone.
TEST_F(TrayTest, RegistersWithEachWatcherThatStartsLater)
{
    ASSERT_TRUE(AddIcon());
    Pump()();
    EXPECT_FALSE(m_tray.HasHost());

    ASSERT_TRUE(m_watcher.Start(m_bus.Address()));
    const std::string item = m_watcher.WaitForItem(5000, Pump());
    EXPECT_FALSE(item.empty());
    EXPECT_TRUE(HasHostWithin(true));

    m_watcher.Stop();
    EXPECT_TRUE(HasHostWithin(false));

    SniWatcher second;
    ASSERT_TRUE(second.Start(m_bus.Address()));
    EXPECT_EQ(second.WaitForItem(5000, Pump()), item);
    EXPECT_TRUE(HasHostWithin(true));
    ASSERT_TRUE(second.Activate(3, 4));
    WaitForEvents(1);
    ASSERT_EQ(m_events.size(), 1u);
    EXPECT_EQ(m_events[0].kind, TrayEvent::kLeftUp);
}

// A panel finds an item's object at one path on its connection, and the
// process has one connection: a second icon is refused while the first is
// there, and takes its place under a name of its own once it has gone.
TEST_F(TrayTest, OneIconAtATimeEachUnderItsOwnName)
{
    ASSERT_TRUE(m_watcher.Start(m_bus.Address()));
    ASSERT_TRUE(AddIcon());
    const std::string first = m_watcher.WaitForItem(5000, Pump());
    ASSERT_FALSE(first.empty());
    CTrayIcon other;
    EXPECT_FALSE(other.Add("Other", "Other", 1, 1, {0xFFFFFFFF}));
    EXPECT_EQ(m_watcher.ItemProperty("Id", Pump()), "'Twirlet'");

    m_tray.Remove();
    EXPECT_FALSE(m_tray.HasHost());
    EXPECT_TRUE(m_watcher.WaitForItemGone(first, 5000));
    ASSERT_TRUE(other.Add("Other", "Other", 1, 1, {0xFFFFFFFF}));
    const std::string second = m_watcher.WaitForItem(5000, [&other] {
        TrayEvent event;
        other.Poll(event);
    });
    EXPECT_FALSE(second.empty());
    EXPECT_NE(second, first);
}

// The session's bus ends under the icon (the session is ending): there is
// no tray any more, and polling and removing go on quietly.
TEST_F(TrayTest, ABusThatEndsLeavesNoHost)
{
    ASSERT_TRUE(m_watcher.Start(m_bus.Address()));
    ASSERT_TRUE(AddIcon());
    ASSERT_FALSE(m_watcher.WaitForItem(5000, Pump()).empty());
    ASSERT_TRUE(HasHostWithin(true));
    m_bus.Stop();
    EXPECT_TRUE(HasHostWithin(false));
    TrayEvent event;
    EXPECT_FALSE(m_tray.Poll(event));
    m_tray.Remove();
}

// Without an address the bus is the runtime folder's socket, when there is one.
TEST_F(TrayTest, FindsTheBusInTheRuntimeFolder)
{
    const ScopedEnv runtime("XDG_RUNTIME_DIR");
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    setenv("XDG_RUNTIME_DIR", Dir().c_str(), 1); // the daemon's socket is Dir()/bus
    ASSERT_TRUE(m_watcher.Start(m_bus.Address()));
    ASSERT_TRUE(AddIcon());
    EXPECT_FALSE(m_watcher.WaitForItem(5000, Pump()).empty());
}

TEST(TrayNoBusTest, AddFailsQuietlyWithoutASessionBus)
{
    const ScopedEnv address("DBUS_SESSION_BUS_ADDRESS");
    const ScopedEnv runtime("XDG_RUNTIME_DIR");
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"unix:path=/nonexistent/session-bus", nullptr},
        {nullptr, nullptr},
        {nullptr, "/nonexistent"},
    };
    for (const auto& [busAddress, runtimeDir] : cases) {
        SCOPED_TRACE(busAddress ? busAddress : runtimeDir ? runtimeDir : "nothing");
        busAddress ? setenv("DBUS_SESSION_BUS_ADDRESS", busAddress, 1) : unsetenv("DBUS_SESSION_BUS_ADDRESS");
        runtimeDir ? setenv("XDG_RUNTIME_DIR", runtimeDir, 1) : unsetenv("XDG_RUNTIME_DIR");
        CTrayIcon tray;
        EXPECT_FALSE(tray.Add("Twirlet", "Twirlet", 2, 2, kIcon));
        EXPECT_FALSE(tray.HasHost());
        TrayEvent event;
        EXPECT_FALSE(tray.Poll(event));
        tray.Remove();
    }
}

} // namespace
