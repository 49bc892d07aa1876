/*
 * A stand-in for the desktop's tray on a session bus of the test's own: a
 * private bus daemon, and a StatusNotifierWatcher that records the items
 * registering with it, forgets those whose name leaves the bus, and calls
 * an item's methods and reads its properties as a panel would. The watcher
 * answers on a thread of its own, so the item may live in the test's process
 * or in a program the test runs. An item in the test's process answers only
 * while the test polls it: the calls that wait for an answer take the
 * test's poll to run meanwhile.
 */
#pragma once

#include "tests/support/TestSupport.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

// A bus daemon listening on "bus" in `folder`, ended with the object.
class PrivateSessionBus {
public:
    PrivateSessionBus() = default;
    ~PrivateSessionBus() { Stop(); }
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    // False when dbus-daemon is missing or its socket does not come up.
    bool Start(const std::filesystem::path& folder);
    void Stop();
    // "unix:path=...", for DBUS_SESSION_BUS_ADDRESS.
    const std::string& Address() const { return m_address; }

private:
    ChildProcess m_daemon;
    std::string m_address;
};

class SniWatcher {
public:
    // Run while a call waits for its answer (the test polling its own item).
    using Pump = std::function<void()>;

    struct IconImage {
        int width = 0, height = 0;
        std::vector<std::uint8_t> bytes; // as the item sent them
    };

    SniWatcher() = default;
    ~SniWatcher() { Stop(); }
    SniWatcher(const SniWatcher&) = delete;
    SniWatcher& operator=(const SniWatcher&) = delete;

    // Takes the watcher's name on the bus; false when the bus cannot be
    // reached or another watcher holds the name.
    bool Start(const std::string& busAddress);
    // Leaves the bus; items see the watcher go.
    void Stop();

    // The bus name of the first item still registered, waiting up to
    // timeoutMs; empty on time-out.
    std::string WaitForItem(int timeoutMs, const Pump& whileWaiting = {});
    // Whether `service` is gone from the list (left the bus) within timeoutMs.
    bool WaitForItemGone(const std::string& service, int timeoutMs, const Pump& whileWaiting = {});
    std::vector<std::string> RegisteredItems() const;

    // A panel's click and context-menu request on the first registered
    // item, sent without waiting for the answer; false when none is there.
    bool Activate(int x, int y);
    bool ContextMenu(int x, int y);
    // The context-menu request on the item `service`, for a test with more
    // than one.
    bool ContextMenu(int x, int y, const std::string& service);
    // A property of the first item in GVariant's text form ("'Active'",
    // "false"); empty when it cannot be read.
    std::string ItemProperty(const std::string& name, const Pump& whileWaiting = {});
    // The item's IconPixmap, picture by picture; nullopt when it cannot be read.
    std::optional<std::vector<IconImage>> ItemIconPixmap(const Pump& whileWaiting = {});

    struct Impl;

private:
    Impl* m_impl = nullptr;
};

} // namespace testing_support
