/*
 * What the end-to-end tests of the client share: its per-user folders and a
 * copy of the sample installation, the game window of one client, the
 * player's hands on it and the web helper's windows beside it, picture
 * comparisons against the references, and a fixture that runs the real
 * client under a virtual X server of the test's own, against the
 * development server playing a script.
 */
#pragma once

#include "tests/e2e/ScriptCues.h"

#include "platform/Image.h"
#include "tests/2DControl/WebTestSupport.h"
#include "tests/e2e/PrivateXServer.h"
#include "tests/platform/RenderTestUtil.h"
#include "tests/support/TestSupport.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace e2e {

using namespace std::chrono_literals;
using testing_support::BuiltProgram;
using testing_support::ChildProcess;
using testing_support::FindProgram;
using testing_support::ReadFileBytes;
using testing_support::WriteFileBytes;

inline const char* const kTitle = "Stepvanev5.30 Amberveil";

// Each run gets its own per-user folders, so nothing of the machine's user is
// read or written. The game takes at most 7 frames a second instead of as
// many as the software renderer lets it, and draws at most 3 of them: each
// drawn frame costs the renderer 30 to 50 ms of a core under the sanitizers
// however simple the screen (two to three million blended texels in a lobby
// or a room), so that otherwise two clients fill a two-core machine and
// every other case waits. Input is still taken the moment it comes and
// judged in the next frame; what the cases look at is drawn under half a
// second later (every third frame), and each case waits for what it looks
// at. At 5 frames a second some cases no longer see what they wait for.
// A rate set in the tests' own environment is kept, for trying another.
inline std::vector<std::string> ClientEnv(const std::filesystem::path& home)
{
    std::filesystem::create_directories(home / "config");
    std::filesystem::create_directories(home / "run");
    const auto rate = [](const char* name, const char* otherwise) {
        const char* set = std::getenv(name);
        return std::string(name) + "=" + (set != nullptr ? set : otherwise);
    };
    return {"XDG_CONFIG_HOME=" + (home / "config").string(), "XDG_RUNTIME_DIR=" + (home / "run").string(),
            "TARNWICK_NO_DIALOGS=1", "SDL_AUDIODRIVER=dummy", rate("TARNWICK_TEST_FRAME_RATE", "7"),
            rate("TARNWICK_TEST_DRAW_RATE", "3")};
}

// The installation's settings with WebHost set to `webHost`, or without it,
// so that no client's exit opens a browser, when that is empty.
inline void WriteInstallConfig(const std::filesystem::path& dir, const std::string& webHost = {})
{
    std::istringstream config(ReadFileBytes(BuiltProgram("install") / "install.cfg"));
    std::string kept, line;
    while (std::getline(config, line))
        if (line.rfind("WebHost", 0) != 0)
            kept += line + "\n";
    if (!webHost.empty())
        kept += "WebHost = " + webHost + "\n";
    WriteFileBytes(dir / "install.cfg", kept);
}

// A copy of the sample installation, so that each run writes its own files,
// set to run windowed and without a web host.
inline void CopyInstall(const std::filesystem::path& dir)
{
    std::filesystem::create_directories(dir);
    for (const char* file : {"Datas.sai", "Datas.sac"})
        std::filesystem::copy_file(BuiltProgram("install") / file, dir / file);
    WriteInstallConfig(dir);
    WriteFileBytes(dir / "config.dat", std::string("\0\0", 2));
}

inline bool Within(std::chrono::milliseconds limit, const std::function<bool()>& done)
{
    for (const auto end = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < end;) {
        if (done())
            return true;
        std::this_thread::sleep_for(100ms);
    }
    return done();
}

// Something the player does that opens or changes what the screen shows (a
// click, a key), done again while `done` has not come true within `each`,
// `tries` times in all; whether it came true. A loaded client drops input
// that comes while its screen or dialog is still opening, however finished
// it looks, or before the list the click chooses from has come, and takes
// the two presses of a double click it reads a long frame apart for two
// clicks; nothing on the screen tells when it takes input again. Done
// again, the action must do no harm when the first was taken late: the
// caller says why it does none.
inline bool Retried(const std::function<void()>& act, const std::function<bool()>& done,
                    std::chrono::milliseconds each, int tries)
{
    for (int attempt = 0; attempt < tries; ++attempt) {
        act();
        if (Within(each, done))
            return true;
    }
    return false;
}

// A loopback port free at the moment; empty when none could be had.
inline std::string FreePort()
{
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    std::string port;
    if (listener >= 0 && bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = std::to_string(ntohs(address.sin_port));
    if (listener >= 0)
        close(listener);
    return port;
}

// Another program's window, in game-window coordinates.
using web_test::Placed;
using web_test::Describe;

// The game window of one client, the player's hands on it, and what the X
// server shows besides it.
class Player {
public:
    explicit Player(const std::string& display) : m_display(XOpenDisplay(display.c_str()))
    {
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    }
    ~Player()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    bool Ok() const { return m_display != nullptr; }

    bool FindWindow(std::chrono::seconds limit)
    {
        for (const auto end = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < end;) {
            m_window = Walk(DefaultRootWindow(m_display));
            if (m_window)
                return true;
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }

    platform::Image Shot(int x = 0, int y = 0, int w = 800, int h = 600) { return Grab(m_window, x, y, w, h); }

    // The game window's client area on the screen.
    void Origin(int& x, int& y)
    {
        Window child;
        XTranslateCoordinates(m_display, m_window, DefaultRootWindow(m_display), 0, 0, &x, &y, &child);
    }

    // The X server's name (":12").
    std::string XName() const { return DisplayString(m_display); }

    // The game window's size on the screen.
    void Size(int& width, int& height)
    {
        XWindowAttributes a{};
        XGetWindowAttributes(m_display, m_window, &a);
        width = a.width;
        height = a.height;
    }

    // Every viewable top-level window but the game's own, in game-window
    // coordinates: the web helper's pages.
    std::vector<Placed> Pages()
    {
        std::vector<Placed> found;
        int ox = 0, oy = 0;
        Origin(ox, oy);
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(m_display, DefaultRootWindow(m_display), &root, &parent, &children, &count))
            return found;
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes a;
            if (children[i] == m_window || Contains(children[i], m_window))
                continue;
            if (XGetWindowAttributes(m_display, children[i], &a) && a.map_state == IsViewable &&
                a.c_class == InputOutput && a.width > 1)
                found.push_back({a.x - ox, a.y - oy, a.width, a.height});
        }
        if (children)
            XFree(children);
        return found;
    }

    // What the screen shows over the game window's area, the pages over it
    // included.
    platform::Image Screen(int x = 0, int y = 0, int w = 800, int h = 600)
    {
        int ox = 0, oy = 0;
        Origin(ox, oy);
        return Grab(DefaultRootWindow(m_display), ox + x, oy + y, w, h);
    }

    std::uint32_t ScreenPixel(int x, int y) { return Screen(x, y, 1, 1).pixels.at(0) & 0xFFFFFF; }

    void Focus()
    {
        XSetInputFocus(m_display, m_window, RevertToParent, CurrentTime);
        XFlush(m_display);
        std::this_thread::sleep_for(200ms);
    }

    void Key(KeySym key, bool shift = false, bool ctrl = false)
    {
        const KeyCode shiftCode = XKeysymToKeycode(m_display, XK_Shift_L);
        const KeyCode ctrlCode = XKeysymToKeycode(m_display, XK_Control_L);
        if (shift)
            XTestFakeKeyEvent(m_display, shiftCode, True, CurrentTime);
        if (ctrl)
            XTestFakeKeyEvent(m_display, ctrlCode, True, CurrentTime);
        const KeyCode code = XKeysymToKeycode(m_display, key);
        XTestFakeKeyEvent(m_display, code, True, CurrentTime);
        XFlush(m_display);
        std::this_thread::sleep_for(60ms);
        XTestFakeKeyEvent(m_display, code, False, CurrentTime);
        if (ctrl)
            XTestFakeKeyEvent(m_display, ctrlCode, False, CurrentTime);
        if (shift)
            XTestFakeKeyEvent(m_display, shiftCode, False, CurrentTime);
        XFlush(m_display);
        std::this_thread::sleep_for(60ms);
    }

    // A key put down or let go, for keys timed by the caller.
    void Press(KeySym key, bool down)
    {
        XTestFakeKeyEvent(m_display, XKeysymToKeycode(m_display, key), down ? True : False, CurrentTime);
        XFlush(m_display);
    }

    // A key kept down for `held`, as a player holds an arrow.
    void Hold(KeySym key, std::chrono::milliseconds held)
    {
        const KeyCode code = XKeysymToKeycode(m_display, key);
        XTestFakeKeyEvent(m_display, code, True, CurrentTime);
        XFlush(m_display);
        std::this_thread::sleep_for(held);
        XTestFakeKeyEvent(m_display, code, False, CurrentTime);
        XFlush(m_display);
        std::this_thread::sleep_for(60ms);
    }

    // UTF-8: a character the keyboard has no key for (a Chinese nickname)
    // is typed on a spare key given its keysym, as a remote typing tool
    // does.
    void Type(const std::string& text)
    {
        for (std::size_t at = 0; at < text.size();) {
            const auto lead = std::uint8_t(text[at]);
            const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
            std::uint32_t code = length == 1 ? lead : lead & (0x3F >> (length - 1));
            for (std::size_t i = 1; i < length && at + i < text.size(); ++i)
                code = code << 6 | (std::uint8_t(text[at + i]) & 0x3F);
            at += length;
            if (code < 0x80)
                Key(KeySym(code));
            else
                SpareKey(KeySym(0x01000000 | code));
        }
    }

    // A click and the keys typed straight after it, all sent before the
    // client reads any of them.
    void ClickAndTypeAtOnce(int x, int y, const std::string& text)
    {
        int rx = 0, ry = 0;
        Window child;
        XTranslateCoordinates(m_display, m_window, DefaultRootWindow(m_display), x, y, &rx, &ry, &child);
        XTestFakeMotionEvent(m_display, -1, rx, ry, CurrentTime);
        XTestFakeButtonEvent(m_display, 1, True, CurrentTime);
        XTestFakeButtonEvent(m_display, 1, False, CurrentTime);
        for (const char c : text) {
            const KeyCode code = XKeysymToKeycode(m_display, KeySym(std::uint8_t(c)));
            XTestFakeKeyEvent(m_display, code, True, CurrentTime);
            XTestFakeKeyEvent(m_display, code, False, CurrentTime);
        }
        XSync(m_display, False);
    }

    // The pointer moved over the window's point, without a button.
    void MoveTo(int x, int y)
    {
        int rx = 0, ry = 0;
        Window child;
        XTranslateCoordinates(m_display, m_window, DefaultRootWindow(m_display), x, y, &rx, &ry, &child);
        XTestFakeMotionEvent(m_display, -1, rx, ry, CurrentTime);
        XFlush(m_display);
    }

    // Button 1 the left, 3 the right.
    void Click(int x, int y, unsigned button = 1)
    {
        MoveTo(x, y);
        std::this_thread::sleep_for(150ms);
        XTestFakeButtonEvent(m_display, button, True, CurrentTime);
        XFlush(m_display);
        std::this_thread::sleep_for(80ms);
        XTestFakeButtonEvent(m_display, button, False, CurrentTime);
        XFlush(m_display);
        std::this_thread::sleep_for(150ms);
    }

    // A second press about 150 ms after a click, well within the client's
    // double-click time.
    void DoubleClick(int x, int y)
    {
        Click(x, y);
        XTestFakeButtonEvent(m_display, 1, True, CurrentTime);
        XFlush(m_display);
        std::this_thread::sleep_for(60ms);
        XTestFakeButtonEvent(m_display, 1, False, CurrentTime);
        XFlush(m_display);
        std::this_thread::sleep_for(150ms);
    }

private:
    // The key of `sym`: the last key code with no symbol, given `sym` for
    // good the first time it is typed. The client reads a key's symbol from
    // the mapping as it stands when it reads the key's mapping change, not
    // as it stood when the key went down: a loaded client that reads the
    // change late would find the spare key given back already, or given the
    // next character, and type nothing or that character instead.
    void SpareKey(KeySym sym)
    {
        KeyCode& spare = m_spareKeys[sym];
        if (!spare) {
            int low = 0, high = 0, perCode = 0;
            XDisplayKeycodes(m_display, &low, &high);
            KeySym* map = XGetKeyboardMapping(m_display, KeyCode(low), high - low + 1, &perCode);
            for (int code = high; code >= low && !spare && map; --code) {
                bool empty = true;
                for (int i = 0; i < perCode; ++i)
                    empty = empty && map[(code - low) * perCode + i] == NoSymbol;
                if (empty)
                    spare = KeyCode(code);
            }
            if (map)
                XFree(map);
            if (!spare)
                return;
            KeySym syms[2] = {sym, sym};
            XChangeKeyboardMapping(m_display, spare, 2, syms, 1);
            XSync(m_display, False);
        }
        XTestFakeKeyEvent(m_display, spare, True, CurrentTime);
        XFlush(m_display);
        std::this_thread::sleep_for(60ms);
        XTestFakeKeyEvent(m_display, spare, False, CurrentTime);
        XSync(m_display, False);
        std::this_thread::sleep_for(60ms);
    }

    platform::Image Grab(Window from, int x, int y, int w, int h)
    {
        platform::Image image;
        XImage* x11 = XGetImage(m_display, from, x, y, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
        if (!x11)
            return image;
        image.width = std::uint32_t(w);
        image.height = std::uint32_t(h);
        image.pixels.resize(std::size_t(w) * std::size_t(h));
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i)
                image.pixels[std::size_t(j) * std::size_t(w) + std::size_t(i)] =
                    0xFF000000u | std::uint32_t(XGetPixel(x11, i, j) & 0xFFFFFF);
        XDestroyImage(x11);
        return image;
    }

    bool Contains(Window top, Window inner)
    {
        for (Window w = inner; w && w != DefaultRootWindow(m_display);) {
            if (w == top)
                return true;
            Window root, parent;
            Window* children = nullptr;
            unsigned n = 0;
            if (!XQueryTree(m_display, w, &root, &parent, &children, &n))
                return false;
            if (children)
                XFree(children);
            w = parent;
        }
        return false;
    }

    Window Walk(Window w)
    {
        char* name = nullptr;
        Window found = 0;
        if (XFetchName(m_display, w, &name) && name) {
            if (std::string(name) == kTitle)
                found = w;
            XFree(name);
        }
        if (found)
            return found;
        Window root, parent;
        Window* children = nullptr;
        unsigned int n = 0;
        if (XQueryTree(m_display, w, &root, &parent, &children, &n)) {
            for (unsigned int i = 0; i < n && !found; ++i)
                found = Walk(children[i]);
            if (children)
                XFree(children);
        }
        return found;
    }

    Display* m_display;
    Window m_window = 0;
    std::map<KeySym, KeyCode> m_spareKeys;
};

// A pixel a screen's test leaves out of the comparison, from the reference's
// and the shot's values.
using LeftOutPixel = bool (*)(std::uint32_t want, std::uint32_t got);

// How many pixels of `shot`, of the size of `want`, are more than 24 levels
// off in a channel.
inline std::size_t PixelsOff(const platform::Image& want, const platform::Image& shot, LeftOutPixel leftOut = nullptr)
{
    std::size_t off = 0;
    for (std::size_t i = 0; i < want.pixels.size(); ++i) {
        if (leftOut && leftOut(want.pixels[i], shot.pixels[i]))
            continue;
        for (int s = 0; s < 24; s += 8)
            if (std::abs(int((want.pixels[i] >> s) & 0xFF) - int((shot.pixels[i] >> s) & 0xFF)) > 24) {
                ++off;
                break;
            }
    }
    return off;
}

// The pixels of `shot` within 24 levels of the reference, all but a few:
// the caret blinks and the 3D effect behind the form drifts.
inline ::testing::AssertionResult LooksLike(const platform::Image& shot, const std::string& name, bool keep = true,
                                            LeftOutPixel leftOut = nullptr)
{
    platform::Image want;
    if (!render_test::LoadPng(render_test::DataPath(name), want) || want.width != shot.width ||
        want.height != shot.height) {
        if (keep) {
            render_test::SavePng(name + ".actual.png", shot);
            render_test::KeepActualPictures();
        }
        return ::testing::AssertionFailure() << "no reference of this size: " << name;
    }
    const std::size_t off = PixelsOff(want, shot, leftOut);
    if (off * 100 > want.pixels.size()) {
        if (keep) {
            render_test::SavePng(name + ".actual.png", shot);
            render_test::KeepActualPictures();
        }
        return ::testing::AssertionFailure() << name << ": " << off << " pixels differ";
    }
    return ::testing::AssertionSuccess();
}

// The screen once it has settled: three shots a second apart alike. A
// reference taken in the middle of a fade matches for only a frame or two,
// which a loaded machine's test misses, and a slow fade changes too little
// in half a second to tell.
template <class Shot>
platform::Image SettledShot(Shot shot, LeftOutPixel leftOut)
{
    std::this_thread::sleep_for(std::chrono::seconds(2));
    platform::Image settled = shot();
    for (int tries = 0, alike = 0; tries < 15 && alike < 2; ++tries) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        platform::Image next = shot();
        alike = PixelsOff(settled, next, leftOut) * 100 <= settled.pixels.size() ? alike + 1 : 0;
        settled = std::move(next);
    }
    // The screen's petals fall over everything, dialogs too: each pixel is
    // kept from the least pink of a few more shots, the petals having moved
    // on between them.
    const auto pinkness = [](std::uint32_t p) { return int((p >> 16) & 0xFF) - int((p >> 8) & 0xFF); };
    for (int more = 0; more < 6; ++more) {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        const platform::Image next = shot();
        for (std::size_t i = 0; i < settled.pixels.size() && i < next.pixels.size(); ++i)
            if (pinkness(next.pixels[i]) < pinkness(settled.pixels[i]))
                settled.pixels[i] = next.pixels[i];
    }
    return settled;
}

// LooksLike on fresh shots until one matches or `limit` passes: on a loaded
// machine the client may draw a step later than the test's pauses assume.
// A new test's references are taken by running it with
// TARNWICK_RECORD_MISSING set: a picture not yet in tests/data is shot once
// the screen has settled and written there, to be looked at before it is
// committed. After a change that moves what many screens draw a little
// (the text by a row, say), TARNWICK_RETAKE_REFERENCES set retakes, the same
// way, a reference once the wait has run out with the screen near it (at
// most a third of its pixels off) but no match, and the case goes on. A
// screen further off is another screen, a step the client has not reached
// yet or has passed: the case fails as it would, rather than take it, and a
// retake there is for a person to make. Each retaken picture is compared
// with the one it replaces before either is committed.
template <class Shot>
::testing::AssertionResult Eventually(Shot shot, const std::string& name,
                                      std::chrono::milliseconds limit = std::chrono::seconds(15),
                                      LeftOutPixel leftOut = nullptr)
{
    if (std::getenv("TARNWICK_RECORD_MISSING") && !std::filesystem::exists(render_test::DataPath(name))) {
        render_test::SavePng(render_test::DataPath(name), SettledShot(shot, leftOut));
        return ::testing::AssertionSuccess();
    }
    platform::Image old;
    const bool retake = std::getenv("TARNWICK_RETAKE_REFERENCES") && render_test::LoadPng(render_test::DataPath(name), old);
    const auto near = [&](const platform::Image& now) {
        return now.width == old.width && now.height == old.height && PixelsOff(old, now, leftOut) * 3 <= old.pixels.size();
    };
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        const bool last = std::chrono::steady_clock::now() >= end;
        const platform::Image now = shot();
        ::testing::AssertionResult result = LooksLike(now, name, last, leftOut);
        if (result)
            return result;
        // Only once the wait has run out: a screen on its way to the step
        // (a box still saying "登录中……", a mail pane before its mail is
        // chosen) is near the step's picture too, and a retake then took it.
        if (retake && last && near(now)) {
            const platform::Image settled = SettledShot(shot, leftOut);
            if (near(settled)) {
                render_test::SavePng(render_test::DataPath(name), settled);
                return ::testing::AssertionSuccess();
            }
        }
        if (last)
            return result;
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }
}

// The web-page screen's page in the game window (the layout's "WebPos" and
// "MatchWebPos" in their panels).
inline constexpr int kWebPageX = 60, kWebPageY = 72, kWebPageW = 680, kWebPageH = 424;

// Where the message box shows its text, and its one button.
inline constexpr int kBoxTextX = 280, kBoxTextY = 265, kBoxTextW = 240, kBoxTextH = 60;
inline constexpr int kBoxButtonX = 400, kBoxButtonY = 365;
// The login form's place, and the title band whose white text tells that
// the form is shown.
inline constexpr int kFormX = 230, kFormY = 190;

// Whether the login form's title shows.
inline bool LoginFormShown(Player& player)
{
    const platform::Image title = player.Shot(kFormX + 140, kFormY + 8, 60, 20);
    std::size_t white = 0;
    // The title's white is drawn as 254, not 255.
    for (const std::uint32_t p : title.pixels)
        white += (p & 0xFF) >= 250 && ((p >> 8) & 0xFF) >= 250 && ((p >> 16) & 0xFF) >= 250;
    return white > 20;
}

inline std::string Hex(const std::string& bytes)
{
    static const char* const digits = "0123456789abcdef";
    std::string out;
    for (const char c : bytes) {
        out += digits[std::uint8_t(c) >> 4];
        out += digits[std::uint8_t(c) & 15];
    }
    return out;
}

// The developer menu's row its yellow marker stands at, -1 when none shows.
inline int DevMenuRow(Player& p)
{
    constexpr int kRows = 6;
    const platform::Image marker = p.Shot(316, 214, 20, 30 * kRows);
    for (int row = 0; row < kRows; ++row) {
        int lit = 0;
        for (std::uint32_t y = std::uint32_t(30 * row); y < std::uint32_t(30 * row + 30); ++y)
            for (std::uint32_t x = 0; x < marker.width; ++x) {
                const std::uint32_t c = marker.At(x, y);
                lit += (c >> 16 & 0xFF) > 200 && (c >> 8 & 0xFF) > 150 && (c & 0xFF) < 120;
            }
        if (lit > 6)
            return row;
    }
    return -1;
}

// To the developer menu's `row` one step at a time, since a loaded client
// that missed a step would open another row; whether the marker got there.
// The menu takes an arrow in the frame its press comes, and a tap that a
// loaded client's long frame reads together with its release passes
// unseen: the arrow is held until the marker has left its row.
inline bool ToDevMenuRow(Player& p, int row)
{
    return Within(60s, [&] {
        const int at = DevMenuRow(p);
        if (at >= 0 && at != row) {
            const KeySym arrow = at < row ? XK_Down : XK_Up;
            p.Press(arrow, true);
            Within(10s, [&] { return DevMenuRow(p) != at; });
            p.Press(arrow, false);
        }
        return DevMenuRow(p) == row;
    });
}

// To `row` of the developer menu and into it, Enter held as the arrows are
// until the menu goes.
inline bool EnterDevMenuRow(Player& p, int row)
{
    if (!ToDevMenuRow(p, row))
        return false;
    p.Press(XK_Return, true);
    const bool left = Within(30s, [&] { return DevMenuRow(p) == -1; });
    p.Press(XK_Return, false);
    return left;
}

class GameClientTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        m_env = ClientEnv(Dir() / "home");
        m_dir = Dir() / "game";
        CopyInstall(m_dir);
    }

    // Starts the client against a port the server takes later (the server
    // waits only ten seconds for a client), and waits until the login form
    // takes input. `extraEnv` goes to the client alone, `extraArgs` after
    // its address.
    bool Start(const std::vector<std::string>& extraEnv = {}, const std::vector<std::string>& extraArgs = {})
    {
        m_x = std::make_unique<PrivateXServer>();
        m_port = FreePort();
        if (m_x->Name().empty() || m_port.empty())
            return false;
        auto env = m_env;
        // The case's own settings replace the common ones of the same name.
        for (const std::string& e : extraEnv) {
            const std::string name = e.substr(0, e.find('=') + 1);
            std::erase_if(env, [&](const std::string& x) { return x.compare(0, name.size(), name) == 0; });
        }
        env.insert(env.end(), extraEnv.begin(), extraEnv.end());
        env.push_back("DISPLAY=" + m_x->Name());
        std::vector<std::string> argv = {BuiltProgram("Tarnwick/Tarnwick").string(), "127.0.0.1", m_port, "0"};
        argv.insert(argv.end(), extraArgs.begin(), extraArgs.end());
        if (!m_client.Start(argv, m_dir, env, Dir() / "client.txt"))
            return false;
        m_player = std::make_unique<Player>(m_x->Name());
        if (!m_player->Ok() || !m_player->FindWindow(20s))
            return false;
        // The logo first, then the form fades in and takes the keys.
        WaitForLoginForm();
        m_player->Focus();
        return true;
    }

    bool LoginFormShown() { return e2e::LoginFormShown(*m_player); }

    // Until the login form's title shows, and a moment more for its fade-in
    // to end.
    void WaitForLoginForm()
    {
        Within(30s, [&] { return LoginFormShown(); });
        std::this_thread::sleep_for(1500ms);
    }

    // The server on the script, at the client's port.
    bool Serve(const std::string& script)
    {
        WriteFileBytes(Dir() / "script.txt", script);
        if (!m_server.Start({BuiltProgram("tools/devserver/devserver").string(), "--port", m_port, "--install",
                             (m_dir / "install.cfg").string(), "--script", (Dir() / "script.txt").string()},
                            Dir(), m_env, Dir() / "server.txt"))
            return false;
        return Within(5s, [&] { return ReadFileBytes(Dir() / "server.txt").find("listening on") != std::string::npos; });
    }

    // The operator's pages, from a development server of their own that
    // plays no script; the installation's web host is its port.
    bool ServePages()
    {
        std::filesystem::create_directories(Dir() / "web");
        const int port = web_test::StartWebServer(m_web, Dir() / "web", 0);
        if (port == 0)
            return false;
        WriteInstallConfig(m_dir, "127.0.0.1:" + std::to_string(port));
        return true;
    }

    // The one page window over the web-page screen's page area, drawn: its
    // background colour in the corner away from its text.
    ::testing::AssertionResult PageShown(std::uint32_t background)
    {
        const std::vector<Placed> want{{kWebPageX, kWebPageY, kWebPageW, kWebPageH}};
        if (!Within(60s, [&] { return m_player->Pages() == want; }))
            return ::testing::AssertionFailure() << Describe(m_player->Pages());
        const auto corner = [&] {
            return m_player->ScreenPixel(kWebPageX + kWebPageW - 8, kWebPageY + kWebPageH - 8);
        };
        if (!Within(30s, [&] { return corner() == background; }))
            return ::testing::AssertionFailure() << std::hex << corner();
        return ::testing::AssertionSuccess();
    }

    // Tells the script that the test has seen what it waited for: connects
    // the client the script's "client NAME connect within MS ms" waits for.
    // The connection stays open to the end of the test.
    bool Cue() { return m_cues.Cue(m_port); }

    Player& P() { return *m_player; }
    // The message box's text.
    platform::Image Box() { return P().Shot(kBoxTextX, kBoxTextY, kBoxTextW, kBoxTextH); }
    void Settle() { std::this_thread::sleep_for(900ms); }
    // Closes the message box with its button.
    void CloseBox()
    {
        P().Click(kBoxButtonX, kBoxButtonY);
        Settle();
    }
    // What the servers and the client logged (web/server.log is the web
    // pages' server, for the tests that have one).
    std::string Logs()
    {
        return ReadFileBytes(Dir() / "web/server.log") + ReadFileBytes(Dir() / "server.txt") +
               ReadFileBytes(Dir() / "client.txt");
    }
    // The server's verdict on the script, after the client has gone.
    std::string EndServer()
    {
        m_client.Kill();
        m_server.Wait(15s);
        return ReadFileBytes(Dir() / "server.txt");
    }
    // The script's verdict once it has played to its end.
    std::string Verdict()
    {
        Within(60s, [&] { return !m_server.Running(); });
        return EndServer();
    }

    std::filesystem::path m_dir;
    std::vector<std::string> m_env;
    std::unique_ptr<PrivateXServer> m_x;
    std::unique_ptr<Player> m_player;
    // The web pages' server, for the tests that have one.
    ChildProcess m_web;
    ChildProcess m_server, m_client;
    std::string m_port;
    // The cues' connections, closed as the test ends.
    ScriptCues m_cues;
};

} // namespace e2e
