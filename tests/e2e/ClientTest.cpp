// The client as a player starts it: a real process, a real window on the X
// display the tests run under, closed the way a window manager closes it.
#include "platform/InstanceLock.h"
#include "tests/e2e/GameClient.h"

#include <cstdlib>
#include <regex>

using namespace std::chrono_literals;
using platform::InstanceLock;
using testing_support::BuiltProgram;
using testing_support::ChildProcess;
using testing_support::ReadFileBytes;
using testing_support::RunProcess;

namespace {

using e2e::kTitle;
using e2e::PrivateXServer;

class XDisplay {
public:
    explicit XDisplay(const std::string& name) : m_display(XOpenDisplay(name.c_str()))
    {
        // Windows come and go while the tree is walked; a vanished one is
        // simply not found.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    }
    ~XDisplay()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    Display* Get() const { return m_display; }

    // Top-level windows titled `title` that belong to process `pid`.
    std::vector<Window> FindWindows(const char* title, int pid)
    {
        std::vector<Window> found;
        Walk(DefaultRootWindow(m_display), title, pid, found);
        return found;
    }

    std::vector<Window> WaitForWindows(const char* title, int pid, std::size_t count, std::chrono::seconds limit)
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        std::vector<Window> windows;
        while (std::chrono::steady_clock::now() < deadline) {
            windows = FindWindows(title, pid);
            if (windows.size() >= count)
                break;
            std::this_thread::sleep_for(50ms);
        }
        return windows;
    }

    std::string ClassName(Window w)
    {
        XClassHint hint{};
        std::string name;
        if (XGetClassHint(m_display, w, &hint)) {
            name = hint.res_class ? hint.res_class : "";
            XFree(hint.res_name);
            XFree(hint.res_class);
        }
        return name;
    }

    unsigned long Pixel(Window w, int x, int y)
    {
        XImage* image = XGetImage(m_display, w, x, y, 1, 1, AllPlanes, ZPixmap);
        if (!image)
            return ~0ul;
        const unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
        XDestroyImage(image);
        return pixel;
    }

    // Gives the window the keyboard, as clicking into it would.
    void Focus(Window w)
    {
        XSetInputFocus(m_display, w, RevertToParent, CurrentTime);
        XFlush(m_display);
    }

    // A key held until `done` holds or `limit` passes: the client reads
    // keys once a frame and a tap shorter than a frame counts for nothing,
    // and a frame held up by the software rasteriser's shader compiles can
    // last longer than any fixed hold.
    template <typename Done>
    void PressKeyUntil(KeySym key, Done done, std::chrono::milliseconds limit)
    {
        const KeyCode code = XKeysymToKeycode(m_display, key);
        XTestFakeKeyEvent(m_display, code, True, CurrentTime);
        XFlush(m_display);
        for (const auto end = std::chrono::steady_clock::now() + limit;
             !done() && std::chrono::steady_clock::now() < end;)
            std::this_thread::sleep_for(10ms);
        XTestFakeKeyEvent(m_display, code, False, CurrentTime);
        XFlush(m_display);
    }

    // What a window manager sends when the user clicks the close box.
    void RequestClose(Window w)
    {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = w;
        event.xclient.message_type = XInternAtom(m_display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(XInternAtom(m_display, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(m_display, w, False, NoEventMask, &event);
        XFlush(m_display);
    }

private:
    int PidOf(Window w)
    {
        const Atom pidAtom = XInternAtom(m_display, "_NET_WM_PID", True);
        if (pidAtom == None)
            return -1;
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char* data = nullptr;
        int pid = -1;
        if (XGetWindowProperty(m_display, w, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                               &data) == Success && data && count == 1)
            pid = static_cast<int>(*reinterpret_cast<unsigned long*>(data));
        if (data)
            XFree(data);
        return pid;
    }

    void Walk(Window w, const char* title, int pid, std::vector<Window>& found)
    {
        char* name = nullptr;
        if (XFetchName(m_display, w, &name) && name) {
            if (std::string(name) == title && PidOf(w) == pid)
                found.push_back(w);
            XFree(name);
        }
        Window root, parent;
        Window* children = nullptr;
        unsigned int n = 0;
        if (XQueryTree(m_display, w, &root, &parent, &children, &n)) {
            for (unsigned int i = 0; i < n; ++i)
                Walk(children[i], title, pid, found);
            if (children)
                XFree(children);
        }
    }

    Display* m_display;
};

class ClientTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        m_env = e2e::ClientEnv(Dir() / "home");
    }

    std::filesystem::path Install(const std::string& name)
    {
        const auto dir = Dir() / name;
        e2e::CopyInstall(dir);
        return dir;
    }

    // Starts the test's own X server and points the clients at it.
    bool StartDisplay()
    {
        m_server = std::make_unique<PrivateXServer>();
        if (m_server->Name().empty())
            return false;
        m_env.push_back("DISPLAY=" + m_server->Name());
        return true;
    }
    const std::string& DisplayName() const { return m_server->Name(); }

    std::vector<std::string> m_env;
    std::unique_ptr<PrivateXServer> m_server;
};

} // namespace

TEST_F(ClientTest, FewerThanThreeTokensEndAtOnceWithoutAWindow)
{
    for (const std::vector<std::string>& args : {std::vector<std::string>{},
                                                 std::vector<std::string>{"127.0.0.1"},
                                                 std::vector<std::string>{"127.0.0.1", "16010"},
                                                 std::vector<std::string>{"  127.0.0.1   16010  "}}) {
        const auto dir = Dir() / ("short" + std::to_string(args.size()) + std::to_string(args.empty() ? 0 : args[0].size()));
        std::filesystem::create_directories(dir);
        std::vector<std::string> argv = {BuiltProgram("Tarnwick/Tarnwick").string()};
        argv.insert(argv.end(), args.begin(), args.end());
        // Without a display any attempt at a window would fail loudly.
        auto env = m_env;
        env.push_back("DISPLAY=");
        env.push_back("SDL_VIDEODRIVER=x11");
        const auto result = RunProcess(argv, dir, env, 10s);
        ASSERT_TRUE(result.started);
        EXPECT_FALSE(result.timedOut);
        EXPECT_EQ(result.exitCode, 0) << result.output;
        EXPECT_EQ(result.output, "");
        EXPECT_FALSE(std::filesystem::exists(dir / "DefaultLog.xml"));
        // The settings were made before the command line was read.
        EXPECT_EQ(ReadFileBytes(dir / "config.dat"), std::string("\x01\x00", 2));
    }
}

TEST_F(ClientTest, StartupErrorIsShownAndKeepsTheLog)
{
    const auto dir = Install("broken");
    auto env = m_env;
    env.push_back("DISPLAY=");
    env.push_back("SDL_VIDEODRIVER=x11");
    const auto result = RunProcess({BuiltProgram("Tarnwick/Tarnwick").string(), "127.0.0.1", "16010", "0"}, dir, env, 20s);
    ASSERT_TRUE(result.started);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_NE(result.output.find("Exception: Can't register window class!"), std::string::npos) << result.output;
    const std::string log = ReadFileBytes(dir / "DefaultLog.xml");
    EXPECT_NE(log.find("<Type>Error</Type>"), std::string::npos) << log;
    EXPECT_NE(log.find("t register window class!\nError : 0x"), std::string::npos) << log;
    EXPECT_NE(log.find("<Function>CWindowWnd::Initialize</Function>"), std::string::npos) << log;
    EXPECT_NE(log.find("</RuntimeLog>"), std::string::npos) << log;
}

TEST_F(ClientTest, OpensItsWindowRunsFramesAndExitsCleanlyOnClose)
{
    if (!StartDisplay())
        GTEST_SKIP() << "needs Xvfb";
    XDisplay x(DisplayName());
    ASSERT_NE(x.Get(), nullptr);
    const auto dir = Install("client");
    ChildProcess client;
    ASSERT_TRUE(client.Start({BuiltProgram("Tarnwick/Tarnwick").string(), "127.0.0.1", "16010", "0"}, dir, m_env,
                             dir / "output.txt"));
    const auto windows = x.WaitForWindows(kTitle, client.Pid(), 1, 20s);
    ASSERT_EQ(windows.size(), 1u) << ReadFileBytes(dir / "output.txt");
    const Window w = windows[0];
    EXPECT_EQ(x.ClassName(w), "Pellucor");
    XWindowAttributes attributes{};
    ASSERT_TRUE(XGetWindowAttributes(x.Get(), w, &attributes));
    EXPECT_EQ(attributes.width, 800);
    EXPECT_EQ(attributes.height, 600);

    // The logo's ring of lights crosses (620, 300): the client draws its
    // logo, and once the ring is gone the frame loop runs and takes input.
    bool logoSeen = false, running = false;
    for (const auto end = std::chrono::steady_clock::now() + 20s; !running && std::chrono::steady_clock::now() < end;) {
        const unsigned long p = x.Pixel(w, 620, 300);
        const unsigned long brightest = std::max({p >> 16 & 0xFF, p >> 8 & 0xFF, p & 0xFF});
        if (p != ~0ul && brightest > 150)
            logoSeen = true;
        running = logoSeen && brightest < 100;
        std::this_thread::sleep_for(2ms);
    }
    ASSERT_TRUE(logoSeen) << ReadFileBytes(dir / "output.txt");
    ASSERT_TRUE(running) << ReadFileBytes(dir / "output.txt");

    // PrintScreen, twice in quick succession: each press saves the screen,
    // and a second picture in the same second does not replace the first.
    const auto shotsTaken = [&] {
        std::vector<std::filesystem::path> found;
        if (std::filesystem::is_directory(dir / "screensave"))
            for (const auto& entry : std::filesystem::directory_iterator(dir / "screensave"))
                // A picture is written beside its name and renamed when whole;
                // the half-written one is not a shot yet.
                if (entry.path().extension() != ".tmp")
                    found.push_back(entry.path());
        return found;
    };
    x.Focus(w);
    std::this_thread::sleep_for(500ms);
    x.PressKeyUntil(XK_Print, [&] { return shotsTaken().size() >= 1; }, 10s);
    // A release and a press within a millisecond or two are the X server's
    // own key repeat to the client's toolkit, one key held down.
    std::this_thread::sleep_for(200ms);
    x.PressKeyUntil(XK_Print, [&] { return shotsTaken().size() >= 2; }, 10s);
    const std::vector<std::filesystem::path> shots = shotsTaken();
    ASSERT_EQ(shots.size(), 2u) << ReadFileBytes(dir / "output.txt") << (shots.empty() ? "" : shots[0].string());
    const std::regex name(R"(\d{8}_\d{6}(_1)?\.bmp)");
    for (const auto& shot : shots) {
        EXPECT_TRUE(std::regex_match(shot.filename().string(), name)) << shot;
        const std::string bmp = ReadFileBytes(shot);
        ASSERT_GE(bmp.size(), 26u);
        EXPECT_EQ(bmp.substr(0, 2), "BM");
        const auto le32 = [&](std::size_t at) {
            return std::uint32_t(std::uint8_t(bmp[at])) | std::uint32_t(std::uint8_t(bmp[at + 1])) << 8 |
                   std::uint32_t(std::uint8_t(bmp[at + 2])) << 16 | std::uint32_t(std::uint8_t(bmp[at + 3])) << 24;
        };
        EXPECT_EQ(le32(18), 800u);
        EXPECT_EQ(le32(22) == 600u || le32(22) == std::uint32_t(-600), true);
    }
    ASSERT_TRUE(client.Running()) << ReadFileBytes(dir / "output.txt") << ReadFileBytes(dir / "DefaultLog.xml");

    x.RequestClose(w);
    const auto status = client.Wait(20s);
    ASSERT_TRUE(status.has_value()) << "still running after close\n" << ReadFileBytes(dir / "output.txt");
    EXPECT_EQ(*status, 0) << ReadFileBytes(dir / "output.txt");
    EXPECT_FALSE(std::filesystem::exists(dir / "DefaultLog.xml"));
}

TEST_F(ClientTest, ASecondInstanceRunsWhileTheFirstKeepsTheLock)
{
    if (!StartDisplay())
        GTEST_SKIP() << "needs Xvfb";
    XDisplay x(DisplayName());
    ASSERT_NE(x.Get(), nullptr);
    // The test looks at the lock the way another instance of the client
    // would, in the same per-user folder.
    const ScopedEnv runtime("XDG_RUNTIME_DIR");
    setenv("XDG_RUNTIME_DIR", (Dir() / "home/run").c_str(), 1);
    const auto heldByAnother = [] { return InstanceLock::Acquire("Tarnwick").AlreadyExisted(); };
    ASSERT_FALSE(heldByAnother());

    const auto first = Install("first");
    const auto second = Install("second");
    ChildProcess a, b;
    const std::vector<std::string> argv = {BuiltProgram("Tarnwick/Tarnwick").string(), "127.0.0.1", "16010", "0"};
    ASSERT_TRUE(a.Start(argv, first, m_env, first / "output.txt"));
    ASSERT_EQ(x.WaitForWindows(kTitle, a.Pid(), 1, 20s).size(), 1u);
    EXPECT_TRUE(heldByAnother());

    ASSERT_TRUE(b.Start(argv, second, m_env, second / "output.txt"));
    const auto windows = x.WaitForWindows(kTitle, b.Pid(), 1, 20s);
    ASSERT_EQ(windows.size(), 1u) << ReadFileBytes(second / "output.txt");
    x.RequestClose(windows[0]);
    EXPECT_EQ(b.Wait(20s), std::optional<int>(0));
    // The second instance's exit leaves the lock with the first.
    EXPECT_TRUE(heldByAnother());

    x.RequestClose(x.FindWindows(kTitle, a.Pid()).at(0));
    EXPECT_EQ(a.Wait(20s), std::optional<int>(0));
    EXPECT_FALSE(heldByAnother());
}
