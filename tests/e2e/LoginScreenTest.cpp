// The login screen as a player uses it: the real client and sample
// installation under a virtual X server of the test's own, driven by key and
// mouse events, against the development server playing a script.
#include "platform/Image.h"
#include "tests/e2e/PrivateXServer.h"
#include "tests/platform/RenderTestUtil.h"
#include "tests/support/TestSupport.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <thread>

using namespace std::chrono_literals;
using testing_support::BuiltProgram;
using testing_support::ChildProcess;
using testing_support::ReadFileBytes;
using testing_support::WriteFileBytes;

namespace {

using e2e::PrivateXServer;

const char* const kTitle = "Stepvanev5.30 Amberveil";

// The game window of one client and the player's hands on it.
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

    platform::Image Shot(int x = 0, int y = 0, int w = 800, int h = 600)
    {
        platform::Image image;
        XImage* x11 = XGetImage(m_display, m_window, x, y, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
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

    void Focus()
    {
        XSetInputFocus(m_display, m_window, RevertToParent, CurrentTime);
        XFlush(m_display);
        std::this_thread::sleep_for(200ms);
    }

    void Key(KeySym key, bool shift = false)
    {
        const KeyCode shiftCode = XKeysymToKeycode(m_display, XK_Shift_L);
        if (shift)
            XTestFakeKeyEvent(m_display, shiftCode, True, CurrentTime);
        const KeyCode code = XKeysymToKeycode(m_display, key);
        XTestFakeKeyEvent(m_display, code, True, CurrentTime);
        XFlush(m_display);
        std::this_thread::sleep_for(60ms);
        XTestFakeKeyEvent(m_display, code, False, CurrentTime);
        if (shift)
            XTestFakeKeyEvent(m_display, shiftCode, False, CurrentTime);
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
        int rx = 0, ry = 0;
        Window child;
        XTranslateCoordinates(m_display, m_window, DefaultRootWindow(m_display), x, y, &rx, &ry, &child);
        XTestFakeMotionEvent(m_display, -1, rx, ry, CurrentTime);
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

// The pixels of `shot` within 24 levels of the reference, all but a few:
// the caret blinks and the 3D effect behind the form drifts.
::testing::AssertionResult LooksLike(const platform::Image& shot, const std::string& name, bool keep = true)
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

// LooksLike on fresh shots until one matches or `limit` passes: on a loaded
// machine the client may draw a step later than the test's pauses assume.
template <class Shot>
::testing::AssertionResult Eventually(Shot shot, const std::string& name,
                                      std::chrono::milliseconds limit = std::chrono::seconds(15))
{
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        const bool last = std::chrono::steady_clock::now() >= end;
        ::testing::AssertionResult result = LooksLike(shot(), name, last);
        if (result || last)
            return result;
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }
}

// Where the form lies in the window, and the parts of the screen that the
// pictures compare: the fields with the remember box, and the message box's
// text (the 3D effect behind the form drifts over the rest now and then).
constexpr int kFormX = 230, kFormY = 190;
constexpr int kFieldsX = 330, kFieldsY = 240, kFieldsW = 200, kFieldsH = 100;
constexpr int kBoxTextX = 280, kBoxTextY = 265, kBoxTextW = 240, kBoxTextH = 60;
constexpr int kUserX = 430, kUserY = 258, kSaveX = 118, kSaveY = 138;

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

// LoginReq as the server must receive it: both texts with their NULs,
// version 5.3 and client kind 0.
std::string LoginReqHex(const std::string& account, const std::string& password)
{
    return Hex(account) + "00" + Hex(password) + "00" + "0500" + "0300" + "00";
}

// An accepted LoginAck of version 5.minor.
std::string AcceptedHex(int minor)
{
    return "00000000" "0500" + std::string(minor == 4 ? "0400" : "0300") + Hex("ok") + "00" + "00" "01" +
           Hex("Dancer") + "00" + "01";
}

class LoginScreenTest : public TempDirTest {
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
        std::istringstream config(ReadFileBytes(BuiltProgram("install") / "install.cfg"));
        std::string kept, line;
        while (std::getline(config, line))
            if (line.rfind("WebHost", 0) != 0)
                kept += line + "\n";
        WriteFileBytes(m_dir / "install.cfg", kept);
        WriteFileBytes(m_dir / "config.dat", std::string("\0\0", 2));
    }

    // Starts the client against a port the server takes later (the server
    // waits only ten seconds for a client), and waits until the form takes
    // input.
    bool Start()
    {
        m_x = std::make_unique<PrivateXServer>();
        if (m_x->Name().empty())
            return false;
        const int listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return false;
        m_port = std::to_string(ntohs(address.sin_port));
        close(listener);
        auto env = m_env;
        env.push_back("DISPLAY=" + m_x->Name());
        if (!m_client.Start({BuiltProgram("Tarnwick/Tarnwick").string(), "127.0.0.1", m_port, "0"}, m_dir, env,
                            Dir() / "client.txt"))
            return false;
        m_player = std::make_unique<Player>(m_x->Name());
        if (!m_player->Ok() || !m_player->FindWindow(20s))
            return false;
        // The logo first, then the form fades in and takes the keys.
        for (const auto end = std::chrono::steady_clock::now() + 30s; std::chrono::steady_clock::now() < end;) {
            const platform::Image title = m_player->Shot(kFormX + 140, kFormY + 8, 60, 20);
            std::size_t white = 0;
            // The title's white is drawn as 254, not 255.
            for (const std::uint32_t p : title.pixels)
                white += (p & 0xFF) >= 250 && ((p >> 8) & 0xFF) >= 250 && ((p >> 16) & 0xFF) >= 250;
            if (white > 20)
                break;
            std::this_thread::sleep_for(100ms);
        }
        std::this_thread::sleep_for(1500ms);
        m_player->Focus();
        return true;
    }

    // The server on the script, at the client's port.
    bool Serve(const std::string& script)
    {
        WriteFileBytes(Dir() / "script.txt", script);
        if (!m_server.Start({BuiltProgram("tools/devserver/devserver").string(), "--port", m_port, "--install",
                             (m_dir / "install.cfg").string(), "--script", (Dir() / "script.txt").string()},
                            Dir(), m_env, Dir() / "server.txt"))
            return false;
        for (int i = 0; i < 100; ++i) {
            if (ReadFileBytes(Dir() / "server.txt").find("listening on") != std::string::npos)
                return true;
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }

    Player& P() { return *m_player; }
    platform::Image Form() { return P().Shot(kFieldsX, kFieldsY, kFieldsW, kFieldsH); }
    platform::Image Box() { return P().Shot(kBoxTextX, kBoxTextY, kBoxTextW, kBoxTextH); }
    void Settle() { std::this_thread::sleep_for(900ms); }
    // Closes the message box with its button.
    void CloseBox()
    {
        P().Click(400, 365);
        Settle();
    }
    std::string Logs() { return ReadFileBytes(Dir() / "server.txt") + ReadFileBytes(Dir() / "client.txt"); }
    // The server's verdict on the script, after the client has gone.
    std::string EndServer()
    {
        m_client.Kill();
        m_server.Wait(15s);
        return ReadFileBytes(Dir() / "server.txt");
    }

    std::filesystem::path m_dir;
    std::vector<std::string> m_env;
    std::unique_ptr<PrivateXServer> m_x;
    std::unique_ptr<Player> m_player;
    ChildProcess m_server, m_client;
    std::string m_port;
};

TEST_F(LoginScreenTest, TypesTabsSendsTheRequestAndShowsEveryRefusalThenLogsIn)
{
    // After each refusal the connection goes and the client comes again.
    std::string script = "expect 1000 plain " + LoginReqHex("dancer", "pass12") + "\nsleep 1500\n";
    const struct {
        const char* answer;
        const char* reference;
    } refusals[] = {
        {"feffffff", "login_refused_password.png"}, {"fdffffff", "login_refused_online.png"},
        {"fcffffff", "login_refused_banned.png"},   {"fbffffff", "login_refused_old.png"},
        {"f7ffffff", "login_refused_other.png"},
        {"00000000" "0600" "0300" "6f6b00" "00" "01" "4461" "00" "01", "login_refused_version.png"},
    };
    bool first = true;
    for (const auto& refusal : refusals) {
        if (!first)
            script += "accept\nexpect 1000 plain " + LoginReqHex("dancer", "pass12") + "\n";
        first = false;
        script += std::string("send 1001 plain ") + refusal.answer + "\nexpect-close\n";
    }
    script += "accept\nexpect 1000 plain " + LoginReqHex("dancer", "pass12") + "\nsend 1001 plain " +
              AcceptedHex(4) + "\nexpect 2066 plain\nsend 2067 plain 01\nsleep 3000\n";
    if (!Start())
        GTEST_SKIP() << "needs Xvfb and the client: " << Logs();

    P().Click(kUserX, kUserY);
    P().Type("dancer");
    P().Key(XK_Tab);
    P().Type("pass12");
    Settle();
    EXPECT_TRUE(Eventually([&] { return Form(); }, "login_typed.png"));
    ASSERT_TRUE(Serve(script)) << Logs();
    P().Key(XK_Return);
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(Eventually([&] { return Box(); }, "login_wait.png"));
    // The server answers a moment after the request.
    std::this_thread::sleep_for(1500ms);

    for (std::size_t i = 0; i < std::size(refusals); ++i) {
        Settle();
        EXPECT_TRUE(Eventually([&] { return Box(); }, refusals[i].reference)) << i;
        CloseBox();
        // The password went with the request: OK now finds it empty.
        if (i == 0) {
            EXPECT_TRUE(Eventually([&] { return Form(); }, "login_password_wiped.png"));
            P().Key(XK_Return);
            Settle();
            EXPECT_TRUE(Eventually([&] { return Box(); }, "login_empty.png"));
            CloseBox();
        }
        P().Click(kUserX, kUserY + 38);
        P().Type("pass12");
        P().Key(XK_Return);
    }
    // The accepted login: the account is remembered, version 5.4 is kept in
    // config.dat's second byte, and the screen fades away.
    std::this_thread::sleep_for(1000ms);
    EXPECT_FALSE(std::filesystem::exists(m_dir / "login.dat"));
    EXPECT_EQ(ReadFileBytes(m_dir / "config.dat"), std::string("\0\x01", 2));
    std::this_thread::sleep_for(2000ms);
    // The web-page screen has taken the form's place: its title is gone.
    std::size_t white = 0;
    for (const std::uint32_t p : P().Shot(kFormX + 140, kFormY + 8, 60, 20).pixels)
        white += (p & 0xFFFFFF) == 0xFFFFFF;
    EXPECT_EQ(white, 0u) << "the form is still shown";
    const std::string verdict = EndServer();
    EXPECT_EQ(verdict.find("devserver: script"), verdict.rfind("devserver: script")) << verdict;
    EXPECT_NE(verdict.find("devserver: script done"), std::string::npos) << verdict;
}

// "login.dat" as the form finds it, what the player does with the remember
// box, and the file after an accepted login (nullopt: no file).
struct RememberCase {
    const char* name;
    std::optional<std::string> before;
    const char* typed;     // typed into the empty account field
    bool clickBox;         // the player clicks the remember box once
    std::string sent;      // the account of the request
    std::optional<std::string> after;
};

void PrintTo(const RememberCase& c, std::ostream* os) { *os << c.name; }

class LoginDatTest : public LoginScreenTest, public ::testing::WithParamInterface<RememberCase> {};

TEST_P(LoginDatTest, IsReadCutAtTheLimitAndWrittenOrDeletedByTheBox)
{
    const RememberCase& c = GetParam();
    if (c.before)
        WriteFileBytes(m_dir / "login.dat", *c.before);
    // A 5.3 server clears the version byte that a 5.4 one had set.
    WriteFileBytes(m_dir / "config.dat", std::string("\0\x01", 2));
    if (!Start())
        GTEST_SKIP() << "needs Xvfb and the client: " << Logs();
    if (*c.typed) {
        P().Click(kUserX, kUserY);
        P().Type(c.typed);
    }
    if (c.clickBox)
        P().Click(kFormX + kSaveX, kFormY + kSaveY);
    P().Click(kUserX, kUserY + 38);
    P().Type("pw");
    ASSERT_TRUE(Serve("expect 1000 plain " + LoginReqHex(c.sent, "pw") + "\nsend 1001 plain " + AcceptedHex(3) +
                      "\nexpect 2066 plain\nsleep 2000\n"))
        << Logs();
    P().Key(XK_Return);
    std::this_thread::sleep_for(2500ms);
    if (c.after) {
        EXPECT_EQ(ReadFileBytes(m_dir / "login.dat"), *c.after);
    } else {
        EXPECT_FALSE(std::filesystem::exists(m_dir / "login.dat"));
    }
    EXPECT_EQ(ReadFileBytes(m_dir / "config.dat"), std::string("\0\0", 2));
    const std::string verdict = EndServer();
    EXPECT_NE(verdict.find("devserver: script done"), std::string::npos) << verdict;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LoginDatTest,
    ::testing::Values(
        // The first 20 bytes of a longer file, the box shown ticked, and the
        // file rewritten with exactly those bytes.
        RememberCase{"Long", std::string("abcdefghijklmnopqrstuvwxy"), "", false, "abcdefghijklmnopqrst",
                     std::string("abcdefghijklmnopqrst")},
        // A character across the limit is left out whole; unticking the box
        // deletes the file.
        RememberCase{"SplitCharacter", std::string(19, 'a') + "\xD5\xCA", "", true, std::string(19, 'a'),
                     std::nullopt},
        // No file: the ticked box makes one holding the account alone.
        RememberCase{"New", std::nullopt, "newname", true, "newname", std::string("newname")},
        // An empty file fills nothing and leaves the box clear.
        RememberCase{"Empty", std::string(), "newname", false, "newname", std::nullopt}),
    [](const ::testing::TestParamInfo<RememberCase>& info) { return std::string(info.param.name); });

// A wait of 30 s on the client's clock: the test moves that clock forward
// instead of sitting the time out.
struct TimeoutCase {
    const char* name;
    bool accepts;  // the server takes the connection and the request, then says nothing
};

void PrintTo(const TimeoutCase& c, std::ostream* os) { *os << c.name; }

class LoginTimeoutTest : public LoginScreenTest, public ::testing::WithParamInterface<TimeoutCase> {
protected:
    // Moves the frame clock of the client forward.
    void Advance(int ms)
    {
        sigval value{};
        value.sival_int = ms;
        ASSERT_EQ(sigqueue(m_client.Pid(), SIGUSR1, value), 0);
    }

    // A listener at the client's port whose one-place queue a connection of
    // the test's own fills, so that the client's connection never completes.
    bool Stall()
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(std::uint16_t(std::stoi(m_port)));
        const int one = 1;
        m_listener = socket(AF_INET, SOCK_STREAM, 0);
        m_filler = socket(AF_INET, SOCK_STREAM, 0);
        return m_listener >= 0 && m_filler >= 0 &&
               setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) == 0 &&
               bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
               listen(m_listener, 0) == 0 &&
               connect(m_filler, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }

    void TearDown() override
    {
        m_client.Kill();
        for (const int fd : {m_filler, m_listener})
            if (fd >= 0)
                close(fd);
        LoginScreenTest::TearDown();
    }

    int m_listener = -1, m_filler = -1;
};

TEST_P(LoginTimeoutTest, GivesUpAfterThirtySecondsAndTakesANewAttempt)
{
    const TimeoutCase& c = GetParam();
    m_env.push_back("TARNWICK_TEST_CLOCK=1");
    if (!Start())
        GTEST_SKIP() << "needs Xvfb and the client: " << Logs();
    P().Click(kUserX, kUserY);
    P().Type("dancer");
    P().Key(XK_Tab);
    P().Type("pass12");
    const std::string request = "expect 1000 plain " + LoginReqHex("dancer", "pass12") + "\n";
    // The first connection goes once the client gives up; the second
    // attempt's request shows the form worked again.
    if (c.accepts) {
        ASSERT_TRUE(Serve("accept\n" + request + "sleep 8000\nexpect-close\naccept\n" + request + "sleep 3000\n"))
            << Logs();
    } else {
        ASSERT_TRUE(Stall());
    }
    P().Key(XK_Return);
    EXPECT_TRUE(Eventually([&] { return Box(); }, "login_wait.png"));
    // 25 s on: still waiting.
    Advance(25000);
    Settle();
    EXPECT_TRUE(LooksLike(Box(), "login_wait.png"));
    // Past 30 s: the attempt ends with the time-out.
    Advance(6000);
    EXPECT_TRUE(Eventually([&] { return Box(); }, "login_timeout.png"));
    CloseBox();
    // The password went with the request and must be typed again.
    if (c.accepts) {
        P().Click(kUserX, kUserY + 38);
        P().Type("pass12");
    }
    EXPECT_TRUE(Eventually([&] { return Form(); }, "login_typed.png"));
    P().Key(XK_Return);
    EXPECT_TRUE(Eventually([&] { return Box(); }, "login_wait.png"));
    if (c.accepts) {
        const std::string verdict = EndServer();
        EXPECT_NE(verdict.find("devserver: script done"), std::string::npos) << verdict;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, LoginTimeoutTest,
                         ::testing::Values(TimeoutCase{"NoConnection", false}, TimeoutCase{"NoAnswer", true}),
                         [](const ::testing::TestParamInfo<TimeoutCase>& info) { return std::string(info.param.name); });

TEST_F(LoginScreenTest, AServerThatClosesAfterTheRequestIsReported)
{
    WriteFileBytes(m_dir / "login.dat", "keep");
    if (!Start())
        GTEST_SKIP() << "needs Xvfb and the client: " << Logs();
    P().Click(kUserX, kUserY + 38);
    P().Type("pw");
    ASSERT_TRUE(Serve("expect 1000 plain " + LoginReqHex("keep", "pw") + "\nclose\n")) << Logs();
    P().Key(XK_Return);
    std::this_thread::sleep_for(2000ms);
    EXPECT_TRUE(Eventually([&] { return Box(); }, "login_lost.png"));
    EXPECT_EQ(ReadFileBytes(m_dir / "login.dat"), "keep");
    const std::string verdict = EndServer();
    EXPECT_NE(verdict.find("devserver: script done"), std::string::npos) << verdict;
}

TEST_F(LoginScreenTest, EscapeAsksBeforeQuittingAndRegisterLeavesWithoutAConnection)
{
    if (!Start())
        GTEST_SKIP() << "needs Xvfb and the client: " << Logs();
    P().Key(XK_Escape);
    Settle();
    EXPECT_TRUE(LooksLike(P().Shot(270, 260, 260, 60), "login_quit_asked.png"));
    // A second Escape closes the question and the form takes input again.
    P().Key(XK_Escape);
    Settle();
    P().Click(kUserX, kUserY);
    P().Type("abc");
    Settle();
    EXPECT_TRUE(Eventually([&] { return Form(); }, "login_after_quit_closed.png"));
    // No server listens: register still fades over to the next screen.
    P().Click(kFormX + 122 + 48, kFormY + 176 + 15);
    std::this_thread::sleep_for(2000ms);
    // The web-page screen has taken the form's place: its title is gone.
    std::size_t white = 0;
    for (const std::uint32_t p : P().Shot(kFormX + 140, kFormY + 8, 60, 20).pixels)
        white += (p & 0xFFFFFF) == 0xFFFFFF;
    EXPECT_EQ(white, 0u) << "the form is still shown";
    EXPECT_TRUE(m_client.Running());
}

} // namespace
