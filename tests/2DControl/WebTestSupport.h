/*
 * What the web control's tests read from the X server: where the windows of
 * one process are shown and which window has the keyboard focus, and the
 * development server that serves the pages.
 */
#pragma once

#include "tests/support/TestSupport.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace web_test {

struct Placed {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Placed&) const = default;
};

inline std::string Describe(const std::vector<Placed>& windows)
{
    std::string text = windows.empty() ? "no window shown" : "shown:";
    for (const Placed& p : windows)
        text += " (" + std::to_string(p.x) + ", " + std::to_string(p.y) + ", " + std::to_string(p.width) + " x " +
                std::to_string(p.height) + ")";
    return text;
}

// Other processes' windows come and go while they are looked at; a window
// that has gone is simply not counted.
inline int IgnoreXError(Display*, XErrorEvent*) { return 0; }

// Where the X server shows the windows of one process.
class XWindows {
public:
    // A virtual X server resets when its last client leaves, as between two
    // of these tests, and refuses connections for that moment.
    XWindows()
    {
        using namespace std::chrono_literals;
        for (int attempt = 0; attempt < 200 && !m_display; ++attempt) {
            m_display = XOpenDisplay(nullptr);
            if (!m_display)
                std::this_thread::sleep_for(50ms);
        }
        XSetErrorHandler(IgnoreXError);
    }
    ~XWindows()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    XWindows(const XWindows&) = delete;
    XWindows& operator=(const XWindows&) = delete;
    bool Ok() const { return m_display != nullptr; }

    // The viewable top-level windows whose _NET_WM_PID is `pid`.
    std::vector<Window> ShownIds(int pid)
    {
        std::vector<Window> found;
        const Atom pidAtom = XInternAtom(m_display, "_NET_WM_PID", False);
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(m_display, DefaultRootWindow(m_display), &root, &parent, &children, &count))
            return found;
        for (unsigned i = 0; i < count; ++i) {
            Atom type = 0;
            int format = 0;
            unsigned long items = 0, after = 0;
            unsigned char* data = nullptr;
            if (XGetWindowProperty(m_display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items,
                                   &after, &data) != Success)
                continue;
            const bool ours = data && items == 1 && format == 32 && int(*reinterpret_cast<unsigned long*>(data)) == pid;
            if (data)
                XFree(data);
            XWindowAttributes a;
            if (ours && XGetWindowAttributes(m_display, children[i], &a) && a.map_state == IsViewable)
                found.push_back(children[i]);
        }
        if (children)
            XFree(children);
        return found;
    }

    std::vector<Placed> Shown(int pid)
    {
        std::vector<Placed> found;
        for (const Window w : ShownIds(pid)) {
            XWindowAttributes a;
            if (XGetWindowAttributes(m_display, w, &a))
                found.push_back({a.x, a.y, a.width, a.height});
        }
        return found;
    }

    // The colour shown on the screen at (x, y), as 0xRRGGBB.
    unsigned long PixelAt(int x, int y)
    {
        XImage* image = XGetImage(m_display, DefaultRootWindow(m_display), x, y, 1, 1, AllPlanes, ZPixmap);
        if (!image)
            return 0xFFFFFFFF;
        const unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
        XDestroyImage(image);
        return pixel;
    }

    // The window with the keyboard focus.
    Window Focus()
    {
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(m_display, &focus, &revert);
        return focus;
    }
    // Gives the keyboard focus to `window`, as a window manager does.
    void SetFocus(Window window)
    {
        XSetInputFocus(m_display, window, RevertToParent, CurrentTime);
        XSync(m_display, False);
    }

    // A left click of the pointer at (x, y) on the screen, over `window`
    // raised first, so that no other program's window there takes it.
    void Click(Window window, int x, int y)
    {
        XRaiseWindow(m_display, window);
        XTestFakeMotionEvent(m_display, -1, x, y, CurrentTime);
        XTestFakeButtonEvent(m_display, 1, True, CurrentTime);
        XTestFakeButtonEvent(m_display, 1, False, CurrentTime);
        XSync(m_display, False);
    }

private:
    Display* m_display = nullptr;
};

// `step` (one frame of the game) over and over until `done` or `limit`
// passes; whether it is done in the end.
inline bool StepsUntil(const std::function<void()>& step, const std::function<bool()>& done,
                       std::chrono::milliseconds limit)
{
    using namespace std::chrono_literals;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        step();
        if (done())
            return true;
        std::this_thread::sleep_for(15ms);
    }
    return done();
}

// The development server with its web pages on `httpPort` (0: any free
// port), started in `dir`; the port it serves on, or 0 when it did not come
// up (its log tells why).
inline int StartWebServer(testing_support::ChildProcess& server, const std::filesystem::path& dir, int httpPort)
{
    using namespace std::chrono_literals;
    testing_support::WriteFileBytes(dir / "server-install.cfg", "KeyBytePosition = 5\n");
    if (!server.Start({testing_support::BuiltProgram("tools/devserver/devserver").string(), "--port", "0",
                       "--install", "server-install.cfg", "--http-port", std::to_string(httpPort)},
                      dir, {}, dir / "server.log"))
        return 0;
    const std::regex ready("web on 127\\.0\\.0\\.1:([0-9]+)");
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    std::smatch match;
    while (std::chrono::steady_clock::now() < deadline) {
        const std::string log = testing_support::ReadFileBytes(dir / "server.log");
        if (std::regex_search(log, match, ready))
            return std::stoi(match[1]);
        if (!server.Running())
            return 0;
        std::this_thread::sleep_for(20ms);
    }
    return 0;
}

} // namespace web_test
