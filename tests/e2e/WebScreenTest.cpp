// The web-page screen as a player meets it: the real client, its web helper
// and the sample installation under a virtual X server of the test's own,
// the development server playing a script for the game and serving the
// operator's pages. Where the page's window stands, and whether it is there
// at all, is read from the X server.
#include "platform/Image.h"
#include "tests/e2e/PrivateXServer.h"
#include "tests/platform/RenderTestUtil.h"
#include "tests/support/TestSupport.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <regex>
#include <sstream>
#include <thread>

using namespace std::chrono_literals;
using testing_support::BuiltProgram;
using testing_support::ChildProcess;
using testing_support::ReadFileBytes;
using testing_support::WriteFileBytes;

namespace {

const char* const kTitle = "Stepvanev5.30 Amberveil";

// The page's place in the game window (the layout's "WebPos" in its panel)
// and the buttons under it.
constexpr int kPageX = 60, kPageY = 72, kPageW = 680, kPageH = 424;
constexpr int kRightButtonX = 692, kLeftButtonX = 584, kButtonY = 529;
// The login form's title, white while the form is shown.
constexpr int kLoginTitleX = 370, kLoginTitleY = 198;
constexpr int kUserX = 430, kUserY = 258;

struct Placed {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Placed&) const = default;
};

std::string Describe(const std::vector<Placed>& windows)
{
    std::string text = windows.empty() ? "no other window shown" : "shown:";
    for (const Placed& p : windows)
        text += " (" + std::to_string(p.x) + ", " + std::to_string(p.y) + ", " + std::to_string(p.width) + " x " +
                std::to_string(p.height) + ")";
    return text;
}

// The player at the game window, and what the X server shows besides it.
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

    // The game window's client area on the screen.
    void Origin(int& x, int& y)
    {
        Window child;
        XTranslateCoordinates(m_display, m_window, DefaultRootWindow(m_display), 0, 0, &x, &y, &child);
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

    // What the screen shows over the game window's area (pages included).
    platform::Image Shot(int x = 0, int y = 0, int w = 800, int h = 600)
    {
        int ox = 0, oy = 0;
        Origin(ox, oy);
        platform::Image image;
        XImage* x11 =
            XGetImage(m_display, DefaultRootWindow(m_display), ox + x, oy + y, unsigned(w), unsigned(h), AllPlanes,
                      ZPixmap);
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

    std::uint32_t PixelAt(int x, int y) { return Shot(x, y, 1, 1).pixels.at(0) & 0xFFFFFF; }

    void Focus()
    {
        XSetInputFocus(m_display, m_window, RevertToParent, CurrentTime);
        XFlush(m_display);
        std::this_thread::sleep_for(200ms);
    }

    void Key(KeySym key)
    {
        const KeyCode code = XKeysymToKeycode(m_display, key);
        XTestFakeKeyEvent(m_display, code, True, CurrentTime);
        XFlush(m_display);
        std::this_thread::sleep_for(60ms);
        XTestFakeKeyEvent(m_display, code, False, CurrentTime);
        XFlush(m_display);
        std::this_thread::sleep_for(60ms);
    }

    void Type(const std::string& text)
    {
        for (const char c : text)
            Key(KeySym(std::uint8_t(c)));
    }

    void Click(int x, int y)
    {
        int ox = 0, oy = 0;
        Origin(ox, oy);
        XTestFakeMotionEvent(m_display, -1, ox + x, oy + y, CurrentTime);
        XFlush(m_display);
        std::this_thread::sleep_for(150ms);
        XTestFakeButtonEvent(m_display, 1, True, CurrentTime);
        XFlush(m_display);
        std::this_thread::sleep_for(80ms);
        XTestFakeButtonEvent(m_display, 1, False, CurrentTime);
        XFlush(m_display);
        std::this_thread::sleep_for(150ms);
    }

private:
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
};

// The pixels of `shot` within 24 levels of the reference, all but 1 %: the
// page's text may be drawn a pixel apart from one run to the next.
::testing::AssertionResult LooksLike(const platform::Image& shot, const std::string& name, bool keep)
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
    std::size_t off = 0;
    for (std::size_t i = 0; i < want.pixels.size(); ++i)
        for (int s = 0; s < 24; s += 8)
            if (std::abs(int((want.pixels[i] >> s) & 0xFF) - int((shot.pixels[i] >> s) & 0xFF)) > 24) {
                ++off;
                break;
            }
    if (off * 100 > want.pixels.size()) {
        if (keep) {
            render_test::SavePng(name + ".actual.png", shot);
            render_test::KeepActualPictures();
        }
        return ::testing::AssertionFailure() << name << ": " << off << " pixels differ";
    }
    return ::testing::AssertionSuccess();
}

bool Within(std::chrono::milliseconds limit, const std::function<bool()>& done)
{
    for (const auto end = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < end;) {
        if (done())
            return true;
        std::this_thread::sleep_for(100ms);
    }
    return done();
}

std::string Hex(const std::string& bytes)
{
    static const char* const digits = "0123456789abcdef";
    std::string out;
    for (const char c : bytes) {
        out += digits[std::uint8_t(c) >> 4];
        out += digits[std::uint8_t(c) & 15];
    }
    return out;
}

std::string FreePort()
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

class WebScreenTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        std::filesystem::create_directories(Dir() / "home/config");
        std::filesystem::create_directories(Dir() / "home/run");
        m_env = {"XDG_CONFIG_HOME=" + (Dir() / "home/config").string(),
                 "XDG_RUNTIME_DIR=" + (Dir() / "home/run").string(), "TARNWICK_NO_DIALOGS=1",
                 "SDL_AUDIODRIVER=dummy"};
        m_dir = Dir() / "game";
        std::filesystem::create_directories(m_dir);
        for (const char* file : {"Datas.sai", "Datas.sac"})
            std::filesystem::copy_file(BuiltProgram("install") / file, m_dir / file);
        WriteFileBytes(m_dir / "config.dat", std::string("\0\0", 2));
    }

    // The operator's pages, from a development server of their own that
    // plays no script; the installation's web host is its port.
    bool ServePages()
    {
        WriteFileBytes(Dir() / "web.cfg", "KeyBytePosition = 5\n");
        if (!m_web.Start({BuiltProgram("tools/devserver/devserver").string(), "--port", "0", "--install",
                          (Dir() / "web.cfg").string(), "--http-port", "0"},
                         Dir(), m_env, Dir() / "web.txt"))
            return false;
        const std::regex ready("web on (127\\.0\\.0\\.1:[0-9]+)");
        std::smatch match;
        std::string log;
        if (!Within(20s, [&] {
                log = ReadFileBytes(Dir() / "web.txt");
                return std::regex_search(log, match, ready);
            }))
            return false;
        std::istringstream config(ReadFileBytes(BuiltProgram("install") / "install.cfg"));
        std::string kept, line;
        while (std::getline(config, line))
            if (line.rfind("WebHost", 0) != 0)
                kept += line + "\n";
        WriteFileBytes(m_dir / "install.cfg", kept + "WebHost = " + match[1].str() + "\n");
        return true;
    }

    // Starts the client, area 7, against a port the game server takes
    // later, and waits until the login form takes input.
    bool Start()
    {
        m_x = std::make_unique<e2e::PrivateXServer>();
        m_port = FreePort();
        if (m_x->Name().empty() || m_port.empty() || !ServePages())
            return false;
        auto env = m_env;
        env.push_back("DISPLAY=" + m_x->Name());
        if (!m_client.Start({BuiltProgram("Tarnwick/Tarnwick").string(), "127.0.0.1", m_port, "0", "7"}, m_dir, env,
                            Dir() / "client.txt"))
            return false;
        m_player = std::make_unique<Player>(m_x->Name());
        if (!m_player->Ok() || !m_player->FindWindow(20s))
            return false;
        if (!Within(30s, [&] { return LoginShown(); }))
            return false;
        std::this_thread::sleep_for(1500ms);
        m_player->Focus();
        return true;
    }

    bool Serve(const std::string& script)
    {
        WriteFileBytes(Dir() / "script.txt", script);
        if (!m_server.Start({BuiltProgram("tools/devserver/devserver").string(), "--port", m_port, "--install",
                             (m_dir / "install.cfg").string(), "--script", (Dir() / "script.txt").string()},
                            Dir(), m_env, Dir() / "server.txt"))
            return false;
        return Within(5s, [&] { return ReadFileBytes(Dir() / "server.txt").find("listening on") != std::string::npos; });
    }

    bool LoginShown()
    {
        std::size_t white = 0;
        for (const std::uint32_t p : P().Shot(kLoginTitleX, kLoginTitleY, 60, 20).pixels)
            white += (p & 0xFF) > 0xE0 && ((p >> 8) & 0xFF) > 0xE0 && ((p >> 16) & 0xFF) > 0xE0;
        return white > 20;
    }

    // The one page window over the page area, drawn: its background colour
    // in the corner away from its text.
    ::testing::AssertionResult PageShown(std::uint32_t background)
    {
        const std::vector<Placed> want{{kPageX, kPageY, kPageW, kPageH}};
        if (!Within(60s, [&] { return P().Pages() == want; }))
            return ::testing::AssertionFailure() << Describe(P().Pages());
        if (!Within(30s, [&] { return P().PixelAt(kPageX + kPageW - 8, kPageY + kPageH - 8) == background; }))
            return ::testing::AssertionFailure() << std::hex << P().PixelAt(kPageX + kPageW - 8, kPageY + kPageH - 8);
        return ::testing::AssertionSuccess();
    }

    // Fresh shots until one looks like the reference.
    ::testing::AssertionResult Eventually(const std::string& name, int x = 0, int y = 0, int w = 800, int h = 600)
    {
        const auto end = std::chrono::steady_clock::now() + 15s;
        for (;;) {
            const bool last = std::chrono::steady_clock::now() >= end;
            ::testing::AssertionResult result = LooksLike(P().Shot(x, y, w, h), name, last);
            if (result || last)
                return result;
            std::this_thread::sleep_for(150ms);
        }
    }

    Player& P() { return *m_player; }
    std::string Logs()
    {
        return ReadFileBytes(Dir() / "web.txt") + ReadFileBytes(Dir() / "server.txt") +
               ReadFileBytes(Dir() / "client.txt");
    }
    std::string WebLog() { return ReadFileBytes(Dir() / "web.txt"); }

    std::filesystem::path m_dir;
    std::vector<std::string> m_env;
    std::unique_ptr<e2e::PrivateXServer> m_x;
    std::unique_ptr<Player> m_player;
    ChildProcess m_web, m_server, m_client;
    std::string m_port;
};

TEST_F(WebScreenTest, TheLoginLeadsToTheStarPageWhoseCancelAsksAndWhoseNextLeaves)
{
    if (!Start())
        GTEST_SKIP() << "needs Xvfb, the client and its web helper: " << Logs();
    // The login's own page stands beside the form first.
    ASSERT_TRUE(Within(60s, [&] { return P().Pages().size() == 1; })) << Describe(P().Pages());
    // The keys go to the game window, not to the page that has just opened.
    std::this_thread::sleep_for(500ms);
    P().Focus();
    P().Click(kUserX, kUserY);
    P().Type("dancer");
    P().Key(XK_Tab);
    P().Type("pw");
    const std::string accepted = "00000000" "0500" "0300" + Hex("ok") + "00" "00" "01" + Hex("Dancer") + "00" "01";
    ASSERT_TRUE(Serve("expect 1000 plain " + Hex("dancer") + "00" + Hex("pw") + "00" "0500" "0300" "00" +
                      "\nsend 1001 plain " + accepted + "\nexpect 2066 plain\nsend 2067 plain 01\nsleep 60000\n"))
        << Logs();
    P().Key(XK_Return);

    // The star page over the panel's page area, and "next" and "cancel"
    // under it without "close".
    EXPECT_TRUE(PageShown(0x2A1846)) << Logs();
    EXPECT_NE(WebLog().find("web GET /gameweb/star/ 200"), std::string::npos) << WebLog();
    EXPECT_TRUE(Eventually("web_star.png"));

    // "cancel" asks whether to quit, with the page out of the way; Escape
    // answers no and the page comes back.
    P().Click(kLeftButtonX, kButtonY);
    EXPECT_TRUE(Within(10s, [&] { return P().Pages().empty(); })) << Describe(P().Pages());
    EXPECT_TRUE(Eventually("web_quit_asked.png", 250, 200, 300, 200));
    P().Key(XK_Escape);
    EXPECT_TRUE(PageShown(0x2A1846));
    EXPECT_TRUE(m_client.Running());

    // "next" closes the page and fades out towards the server selection.
    P().Click(kRightButtonX, kButtonY);
    EXPECT_TRUE(Within(10s, [&] { return P().Pages().empty(); })) << Describe(P().Pages());
    EXPECT_TRUE(Within(10s, [&] {
        std::size_t lit = 0;
        for (const std::uint32_t p : P().Shot().pixels)
            lit += (p & 0xFFFFFF) != 0;
        return lit == 0;
    })) << "the web-page screen is still shown";
    EXPECT_TRUE(m_client.Running());
    m_client.Kill();
    m_server.Wait(15s);
    const std::string verdict = ReadFileBytes(Dir() / "server.txt");
    EXPECT_EQ(verdict.find("devserver: script failed"), std::string::npos) << verdict;
}

TEST_F(WebScreenTest, RegisterShowsTheAreasRegistrationPageAndCloseOrEscapeReturnsToTheLogin)
{
    if (!Start())
        GTEST_SKIP() << "needs Xvfb, the client and its web helper: " << Logs();
    for (const bool escape : {false, true}) {
        // No game server listens: the register button works without one.
        P().Click(230 + 122 + 48, 190 + 176 + 15);
        EXPECT_TRUE(PageShown(0x183A2E)) << Logs();
        EXPECT_NE(WebLog().find("web GET /client/index.php?areaid=7 200"), std::string::npos) << WebLog();
        if (escape) {
            P().Key(XK_Escape);
        } else {
            EXPECT_TRUE(Eventually("web_register.png"));
            P().Click(kRightButtonX, kButtonY);
        }
        EXPECT_TRUE(Within(15s, [&] { return LoginShown(); })) << escape;
        // The login's page again, beside the form.
        EXPECT_TRUE(Within(30s, [&] {
            const auto pages = P().Pages();
            return pages.size() == 1 && pages[0].x > 500;
        })) << Describe(P().Pages());
        std::this_thread::sleep_for(1500ms);
    }
    EXPECT_TRUE(m_client.Running());
}

} // namespace
