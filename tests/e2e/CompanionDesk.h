/*
 * What the companion's end-to-end tests share: its windows as the X server
 * shows them, the player's hands on them, and a fixture that runs the real
 * companion under an X server, a session bus and a tray watcher of the
 * test's own, in a copy of the sample installation, beside a development
 * server. Include it after the project's headers: Xlib's macros clash with
 * them.
 */
#pragma once

#include "tests/e2e/ScriptCues.h"

#include "tests/e2e/GameClient.h"
#include "tests/support/SniWatcher.h"

#include <signal.h>

namespace e2e {

namespace fs = std::filesystem;

// The windows by their sizes; the X server's screen is 1024x768.
inline constexpr int kLoginW = 219, kLoginH = 162;
inline constexpr int kNoticeW = 219, kNoticeH = 139;
inline constexpr int kMenuW = 130, kMenuH = 218;
inline constexpr int kAvatarSize = 256;
inline constexpr int kBulletinW = 384, kBulletinH = 20;
// The tool windows: options, jukebox, wardrobe.
inline constexpr int kOptionsW = 279, kOptionsH = 168;
inline constexpr int kJukeboxW = 377, kJukeboxH = 310;
inline constexpr int kWardrobeW = 410, kWardrobeH = 277;

// The tray menu's command rows, top to bottom, below three information lines
// of 20 pixels and eight separators of one.
enum MenuRow { kPause, kWardrobe, kJukebox, kOptions, kRefresh, kSwitch, kHide, kQuit };
inline int MenuRowY(int row) { return 3 * 20 + 8 + 17 * row + 8; }

struct Shown {
    ::Window id = 0;
    int x = 0, y = 0, w = 0, h = 0;
};

// The X server as the test sees it: its top-level windows, the player's
// hands and the screen's pixels.
class Desk {
public:
    explicit Desk(const std::string& name) : m_d(XOpenDisplay(name.c_str()))
    {
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    }
    ~Desk()
    {
        if (m_d)
            XCloseDisplay(m_d);
    }
    Desk(const Desk&) = delete;
    Desk& operator=(const Desk&) = delete;
    bool Ok() const { return m_d != nullptr; }
    Display* X() { return m_d; }

    // The viewable top-level windows, bottom to top.
    std::vector<Shown> Viewable()
    {
        std::vector<Shown> found;
        ::Window root = 0, parent = 0;
        ::Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(m_d, DefaultRootWindow(m_d), &root, &parent, &children, &count))
            return found;
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes a{};
            if (XGetWindowAttributes(m_d, children[i], &a) && a.map_state == IsViewable && a.c_class == InputOutput)
                found.push_back({children[i], a.x, a.y, a.width, a.height});
        }
        if (children)
            XFree(children);
        return found;
    }
    // The topmost viewable window of that size, id 0 when none shows.
    Shown Find(int w, int h)
    {
        Shown top;
        for (const Shown& s : Viewable())
            if (s.w == w && s.h == h)
                top = s;
        return top;
    }
    int Count(int w, int h)
    {
        int n = 0;
        for (const Shown& s : Viewable())
            n += s.w == w && s.h == h;
        return n;
    }
    bool Mapped(::Window window)
    {
        XWindowAttributes a{};
        return XGetWindowAttributes(m_d, window, &a) && a.map_state == IsViewable;
    }
    // The windows named `title`, shown or not.
    std::vector<::Window> Named(const std::string& title)
    {
        std::vector<::Window> found;
        ::Window root = 0, parent = 0;
        ::Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(m_d, DefaultRootWindow(m_d), &root, &parent, &children, &count))
            return found;
        for (unsigned i = 0; i < count; ++i) {
            char* name = nullptr;
            if (XFetchName(m_d, children[i], &name) && name) {
                if (title == name)
                    found.push_back(children[i]);
                XFree(name);
            }
        }
        if (children)
            XFree(children);
        return found;
    }

    void Click(int x, int y, unsigned button = 1)
    {
        XTestFakeMotionEvent(m_d, -1, x, y, CurrentTime);
        XFlush(m_d);
        std::this_thread::sleep_for(120ms);
        XTestFakeButtonEvent(m_d, button, True, CurrentTime);
        XFlush(m_d);
        std::this_thread::sleep_for(60ms);
        XTestFakeButtonEvent(m_d, button, False, CurrentTime);
        XFlush(m_d);
        std::this_thread::sleep_for(120ms);
    }
    void Key(KeySym key)
    {
        const KeyCode code = XKeysymToKeycode(m_d, key);
        XTestFakeKeyEvent(m_d, code, True, CurrentTime);
        XFlush(m_d);
        std::this_thread::sleep_for(40ms);
        XTestFakeKeyEvent(m_d, code, False, CurrentTime);
        XFlush(m_d);
        std::this_thread::sleep_for(40ms);
    }
    // Lower-case letters and digits.
    void Type(const std::string& text)
    {
        for (const char c : text)
            Key(KeySym(std::uint8_t(c)));
    }
    // The keyboard to `window`: without a window manager nothing else gives it.
    void Focus(::Window window)
    {
        XSetInputFocus(m_d, window, RevertToParent, CurrentTime);
        XSync(m_d, False);
        std::this_thread::sleep_for(100ms);
    }

    platform::Image Shot(int x, int y, int w, int h)
    {
        platform::Image image;
        XImage* x11 = XGetImage(m_d, DefaultRootWindow(m_d), x, y, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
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

private:
    Display* m_d;
};

class CompanionTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        m_env = ClientEnv(Dir() / "home");
        // The companion's capture FIFO lives only in a runtime folder of the
        // user's own.
        fs::permissions(Dir() / "home/run", fs::perms::owner_all, fs::perm_options::replace);
        m_install = Dir() / "install";
        CopyInstall(m_install);
        fs::create_directories(Dir() / "bus");
        m_x = std::make_unique<PrivateXServer>();
        m_port = FreePort();
        if (m_x->Name().empty() || m_port.empty() || !m_bus.Start(Dir() / "bus") || !m_watcher.Start(m_bus.Address()))
            GTEST_SKIP() << "needs Xvfb and dbus-daemon";
        m_env.push_back("DISPLAY=" + m_x->Name());
        m_env.push_back("DBUS_SESSION_BUS_ADDRESS=" + m_bus.Address());
        m_env.push_back("TARNWICK_TEST_CLOCK=1");
        m_desk = std::make_unique<Desk>(m_x->Name());
        ASSERT_TRUE(m_desk->Ok());
        if (m_windowManager) {
            ASSERT_NO_FATAL_FAILURE(StartWindowManager());
        }
    }
    // A click-to-focus window manager on the test's X server, as a desktop
    // user runs one; ready once it names itself on the root window.
    void StartWindowManager()
    {
        const std::string openbox = testing_support::FindProgram("openbox");
        ASSERT_FALSE(openbox.empty()) << "the window manager openbox is not installed";
        ASSERT_TRUE(m_wm.Start({openbox, "--sm-disable"}, Dir(), m_env, Dir() / "wm.txt"));
        Display* d = m_desk->X();
        const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
        ASSERT_TRUE(Within(10s, [&] {
            Atom type = 0;
            int format = 0;
            unsigned long items = 0, left = 0;
            unsigned char* data = nullptr;
            const bool named = XGetWindowProperty(d, DefaultRootWindow(d), check, 0, 1, False, AnyPropertyType, &type,
                                                  &format, &items, &left, &data) == Success &&
                               items == 1;
            if (data)
                XFree(data);
            return named;
        })) << ReadFileBytes(Dir() / "wm.txt");
    }
    void TearDown() override
    {
        m_second.Kill();
        m_companion.Kill();
        m_server.Kill();
        m_wm.Kill();
        m_cues.Clear();
        TempDirTest::TearDown();
    }

    // The companion from `program` in `dir`, given the server's address;
    // whether its login dialog came up.
    bool StartCompanion(ChildProcess& child, const fs::path& program, const fs::path& dir, const std::string& log)
    {
        if (!child.Start({program.string(), "127.0.0.1", m_port}, dir, m_env, Dir() / log))
            return false;
        return Within(60s, [&] { return Login().id != 0; });
    }
    bool Start() { return StartCompanion(m_companion, BuiltProgram("Tarnwick/Twirlet"), m_install, "companion.txt"); }

    // The development server at the companion's port, with `options` after
    // the installation's.
    bool StartServer(const std::vector<std::string>& options)
    {
        std::vector<std::string> command = {BuiltProgram("tools/devserver/devserver").string(), "--port", m_port,
                                            "--install", (m_install / "install.cfg").string()};
        command.insert(command.end(), options.begin(), options.end());
        if (!m_server.Start(command, Dir(), {}, Dir() / "server.txt"))
            return false;
        return Within(10s,
                      [&] { return ReadFileBytes(Dir() / "server.txt").find("listening on") != std::string::npos; });
    }
    // The server on the script.
    bool Serve(const std::string& script)
    {
        WriteFileBytes(Dir() / "script.txt", script);
        return StartServer({"--script", (Dir() / "script.txt").string()});
    }
    // The script's verdict once it has played to its end.
    std::string Verdict()
    {
        Within(60s, [&] { return !m_server.Running(); });
        m_server.Wait(5s);
        return ReadFileBytes(Dir() / "server.txt");
    }
    std::string Logs() { return ReadFileBytes(Dir() / "server.txt") + ReadFileBytes(Dir() / "companion.txt"); }

    // Tells the script that the test has seen what it waited for: connects
    // the client its "client NAME connect within MS ms" waits for.
    bool Cue() { return m_cues.Cue(m_port); }

    // The companion's clocks moved forward by `ms`.
    void Advance(ChildProcess& child, int ms)
    {
        sigval value{};
        value.sival_int = ms;
        ASSERT_EQ(sigqueue(child.Pid(), SIGUSR1, value), 0);
    }

    Shown Login() { return m_desk->Find(kLoginW, kLoginH); }
    Shown Notice() { return m_desk->Find(kNoticeW, kNoticeH); }
    Shown Menu() { return m_desk->Find(kMenuW, kMenuH); }

    // The name and password typed into the login dialog, the remember box
    // ticked when `tick`, with the mouse and Tab as a player does.
    void TypeLogin(const std::string& user, const std::string& password, bool tick)
    {
        const Shown login = Login();
        ASSERT_NE(login.id, 0u) << Logs();
        m_desk->Focus(login.id);
        m_desk->Click(login.x + 81 + 50, login.y + 48 + 7);
        m_desk->Type(user);
        m_desk->Key(XK_Tab);
        m_desk->Type(password);
        if (tick)
            m_desk->Click(login.x + 78, login.y + 116);
    }
    // The password typed into the login dialog that shows the remembered name.
    void TypePassword(const std::string& password)
    {
        const Shown login = Login();
        ASSERT_NE(login.id, 0u) << Logs();
        m_desk->Focus(login.id);
        m_desk->Click(login.x + 81 + 50, login.y + 80 + 7);
        m_desk->Type(password);
    }
    // 登录, and the dialog gone.
    void PressLogin()
    {
        const Shown login = Login();
        ASSERT_NE(login.id, 0u) << Logs();
        m_desk->Click(login.x + 36 + 26, login.y + 132 + 10);
        ASSERT_TRUE(Within(10s, [&] { return Login().id == 0; })) << Logs();
    }

    // The open notice's text, compared with the picture `name`; the text
    // stands higher in the boxes with a tick.
    ::testing::AssertionResult NoticeSays(const std::string& name, bool tickBox = false)
    {
        if (!Within(30s, [&] { return Notice().id != 0; }))
            return ::testing::AssertionFailure() << "no notice: " << Logs();
        const Shown n = Notice();
        return Eventually([&] { return m_desk->Shot(n.x + 9, n.y + 40, 201, tickBox ? 46 : 62); },
                          "companion_notice_" + name + ".png", 10s);
    }
    // 退出 from the tray menu once the script has been cued: the logout's
    // notice answered, the program ends well and the script has played to
    // its end.
    void QuitAtTheScriptsEnd()
    {
        ASSERT_TRUE(Cue());
        ASSERT_TRUE(Command(kQuit)) << Logs();
        ASSERT_TRUE(Within(30s, [&] { return Notice().id != 0; })) << Logs();
        ASSERT_TRUE(AnswerNotice()) << Logs();
        EXPECT_EQ(m_companion.Wait(20s), std::optional<int>(0)) << Logs();
        const std::string verdict = Verdict();
        EXPECT_NE(verdict.find("devserver: script done"), std::string::npos) << verdict;
    }
    // The topmost notice's OK; whether it went. A click taken late lands on
    // the login dialog's face or the notice under it, which it does not close
    // before the check.
    bool AnswerNotice()
    {
        const Shown n = Notice();
        const int count = m_desk->Count(kNoticeW, kNoticeH);
        return Retried([&] { m_desk->Click(n.x + 80 + 20, n.y + 108 + 10); },
                       [&] { return m_desk->Count(kNoticeW, kNoticeH) == count - 1; }, 5s, 2);
    }

    // The tray menu asked for at (x, y) through the watcher, on the first
    // companion's item or on `item`; the menu shown.
    Shown OpenMenu(int x, int y, const std::string& item = {})
    {
        if (m_watcher.WaitForItem(20000).empty())
            return {};
        Shown menu;
        Retried(
            [&] {
                if (item.empty())
                    m_watcher.ContextMenu(x, y);
                else
                    m_watcher.ContextMenu(x, y, item);
            },
                [&] { return (menu = Menu()).id != 0; }, 5s, 3);
        return menu;
    }
    // A command of the menu opened at (x, y); whether the menu closed.
    bool Command(int row, int x = 512, int y = 100, const std::string& item = {})
    {
        const Shown menu = OpenMenu(x, y, item);
        if (menu.id == 0)
            return false;
        m_desk->Click(menu.x + kMenuW / 2, menu.y + MenuRowY(row));
        return Within(5s, [&] { return Menu().id == 0; });
    }

    // The first companion's avatar window, shown or not.
    ::Window Avatar()
    {
        const std::vector<::Window> found = m_desk->Named("Vyk_Twirlet");
        return found.empty() ? 0 : found.front();
    }

    std::vector<std::string> m_env;
    fs::path m_install;
    std::string m_port;
    std::unique_ptr<PrivateXServer> m_x;
    testing_support::PrivateSessionBus m_bus;
    testing_support::SniWatcher m_watcher;
    std::unique_ptr<Desk> m_desk;
    ChildProcess m_server, m_companion, m_second, m_wm;
    // Whether the test's X server runs a window manager; set before SetUp.
    bool m_windowManager = false;
    // The cues' connections, closed as the test ends.
    ScriptCues m_cues;
};

} // namespace e2e
