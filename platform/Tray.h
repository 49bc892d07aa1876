/*
 * The tray icon, as a StatusNotifierItem on the session bus (GDBus): the
 * item registers itself with the desktop's StatusNotifierWatcher and answers
 * the panel's calls. A click (Activate) is reported as a left button release,
 * two within the double-click time as a double click, the context-menu call
 * as a right button release at the panel's point; the program draws its own
 * menu. With no session bus or no watcher there is no tray: HasHost says so
 * and the program offers its menu another way. Events are queued by the bus
 * code and handed out by Poll on the main thread, which also runs the bus's
 * pending work; nothing is called back from another thread.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct TrayEvent {
    enum Kind { kLeftUp = 514, kLeftDoubleClick = 515, kRightUp = 517 };
    Kind kind = kLeftUp;
    int x = 0, y = 0; // the panel's point on the screen (0, 0 when it gave none)
};

class CTrayIcon {
public:
    CTrayIcon();
    ~CTrayIcon();
    CTrayIcon(const CTrayIcon&) = delete;
    CTrayIcon& operator=(const CTrayIcon&) = delete;

    // Puts the icon (straight ARGB pixels, width x height) in the tray under
    // the id and title (GBK). False when there is no session bus, or while
    // another icon of the process is in the tray (a panel finds an item at
    // one path of the process's one connection); without a watcher yet it is
    // true, and the icon registers with the watcher when one starts.
    bool Add(const std::string& id, const std::string& title, int width, int height,
             const std::vector<std::uint32_t>& argb);
    void Remove();
    // A watcher knows the item (there is a tray to click).
    bool HasHost() const;
    // Runs the bus's pending work without waiting and takes the next event.
    bool Poll(TrayEvent& event);

    struct Impl;

private:
    Impl* m_impl;
};

} // namespace platform
