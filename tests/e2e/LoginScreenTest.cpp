// The login screen as a player uses it: the real client and sample
// installation under a virtual X server of the test's own, driven by key and
// mouse events, against the development server playing a script.
#include "tests/e2e/GameClient.h"

#include <fstream>
#include <optional>
#include <regex>

namespace {

using namespace e2e;

// The part of the form that the pictures compare, the fields with the
// remember box (the 3D effect behind the form drifts over the rest now and
// then), and where the player clicks.
constexpr int kFieldsX = 330, kFieldsY = 240, kFieldsW = 200, kFieldsH = 100;
constexpr int kUserX = 430, kUserY = 258, kSaveX = 118, kSaveY = 138;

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

class LoginScreenTest : public GameClientTest {
protected:
    platform::Image Form() { return P().Shot(kFieldsX, kFieldsY, kFieldsW, kFieldsH); }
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
        // The password went with the request: OK now finds it empty. A
        // closed box leaves the keys with the hidden field, so the player
        // clicks back into the form first.
        if (i == 0) {
            P().Click(kUserX, kUserY + 38);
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
    EXPECT_FALSE(LoginFormShown()) << "the form is still shown";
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

    // The next connection the stalled listener takes within `limit`, or -1.
    int AcceptWithin(std::chrono::milliseconds limit)
    {
        pollfd fd{m_listener, POLLIN, 0};
        if (poll(&fd, 1, int(limit.count())) != 1)
            return -1;
        return accept(m_listener, nullptr, nullptr);
    }

    // What the client sends on `fd` within `limit`.
    static std::string ReadFor(int fd, std::chrono::milliseconds limit)
    {
        std::string got;
        for (const auto end = std::chrono::steady_clock::now() + limit;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            pollfd p{fd, POLLIN, 0};
            if (left.count() <= 0 || poll(&p, 1, int(left.count())) != 1)
                return got;
            char buffer[512];
            const ssize_t n = read(fd, buffer, sizeof buffer);
            if (n <= 0)
                return got;
            got.append(buffer, std::size_t(n));
        }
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
    const auto pressed = std::chrono::steady_clock::now();
    EXPECT_TRUE(Eventually([&] { return Box(); }, "login_wait.png"));
    // 25 s on: still waiting (a loaded client may be a frame behind with
    // the box's drawing; its clock stands still until the next advance).
    Advance(25000);
    Settle();
    EXPECT_TRUE(Eventually([&] { return Box(); }, "login_wait.png", 3s));
    // Past 30 s: the attempt ends with the time-out.
    Advance(6000);
    EXPECT_TRUE(Eventually([&] { return Box(); }, "login_timeout.png"));
    CloseBox();
    // The request as it travels, plain.
    const std::string sent = std::string("dancer") + '\0' + "pass12" + '\0';
    if (!c.accepts) {
        // The listener has room again: the connection of the attempt given
        // up would complete with the system's next try, at the latest some
        // 15 s after it began. It must not log in.
        close(accept(m_listener, nullptr, nullptr));
        if (const int late = AcceptWithin(std::chrono::duration_cast<std::chrono::milliseconds>(
                pressed + 17s - std::chrono::steady_clock::now()));
            late >= 0) {
            EXPECT_EQ(ReadFor(late, 2s), "") << "the attempt given up sent its request";
            close(late);
        }
    }
    // The closed box left the keys with the hidden field: the player clicks
    // back into the password, which went with the request when it was sent.
    P().Click(kUserX, kUserY + 38);
    if (c.accepts)
        P().Type("pass12");
    EXPECT_TRUE(Eventually([&] { return Form(); }, "login_typed.png"));
    P().Key(XK_Return);
    EXPECT_TRUE(Eventually([&] { return Box(); }, "login_wait.png"));
    if (!c.accepts) {
        // The new attempt connects afresh and asks once. On a slow machine
        // the late connection of the attempt given up may only complete now,
        // beside the new one: all the connections together carry one request.
        std::string got;
        std::size_t requests = 0;
        const auto count = [&] {
            requests = 0;
            for (std::size_t at = got.find(sent); at != std::string::npos; at = got.find(sent, at + 1))
                ++requests;
        };
        const auto until = std::chrono::steady_clock::now() + 12s;
        while (requests == 0) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
            const int connection = left.count() > 0 ? AcceptWithin(left) : -1;
            if (connection < 0)
                break;
            got += ReadFor(connection, 3s);
            close(connection);
            count();
        }
        ASSERT_EQ(requests, 1u) << Hex(got) << Logs();
        if (const int another = AcceptWithin(1500ms); another >= 0) {
            got += ReadFor(another, 2s);
            close(another);
            count();
        }
        EXPECT_EQ(requests, 1u) << Hex(got);
    }
    if (c.accepts) {
        const std::string verdict = EndServer();
        EXPECT_NE(verdict.find("devserver: script done"), std::string::npos) << verdict;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, LoginTimeoutTest,
                         ::testing::Values(TimeoutCase{"NoConnection", false}, TimeoutCase{"NoAnswer", true}),
                         [](const ::testing::TestParamInfo<TimeoutCase>& info) { return std::string(info.param.name); });

struct AtOnceCase {
    const char* name;
    bool clickBox; // the remember box has the focus before, so no field takes text
};

void PrintTo(const AtOnceCase& c, std::ostream* os) { *os << c.name; }

class LoginAtOnceTest : public LoginScreenTest, public ::testing::WithParamInterface<AtOnceCase> {
protected:
    // Click and keys reach the client in one go, as on a busy machine that
    // takes a while for a frame: the client is held while they are sent.
    void ClickAndTypeAtOnce(int x, int y, const std::string& text)
    {
        kill(m_client.Pid(), SIGSTOP);
        P().ClickAndTypeAtOnce(x, y, text);
        std::this_thread::sleep_for(100ms);
        kill(m_client.Pid(), SIGCONT);
        Settle();
    }
};

TEST_P(LoginAtOnceTest, TheKeysTypedRightAfterAClickGoToTheClickedField)
{
    if (!Start())
        GTEST_SKIP() << "needs Xvfb and the client: " << Logs();
    if (GetParam().clickBox)
        P().Click(kFormX + kSaveX, kFormY + kSaveY);
    ClickAndTypeAtOnce(kUserX, kUserY, "dancer");
    ClickAndTypeAtOnce(kUserX, kUserY + 38, "pw");
    ASSERT_TRUE(Serve("expect 1000 plain " + LoginReqHex("dancer", "pw") + "\nclose\n")) << Logs();
    P().Key(XK_Return);
    std::this_thread::sleep_for(2000ms);
    const std::string verdict = EndServer();
    EXPECT_NE(verdict.find("devserver: script done"), std::string::npos) << verdict;
}

INSTANTIATE_TEST_SUITE_P(Cases, LoginAtOnceTest,
                         ::testing::Values(AtOnceCase{"FromTheField", false}, AtOnceCase{"FromTheRememberBox", true}),
                         [](const ::testing::TestParamInfo<AtOnceCase>& info) { return std::string(info.param.name); });

// The connection goes after the request, or after an accepted answer while
// the screen fades out towards the web-page screen: either way the box
// shows, not a black screen, and the form takes a new attempt.
class LoginLostTest : public LoginScreenTest, public ::testing::WithParamInterface<bool> {};

TEST_P(LoginLostTest, AServerThatClosesAfterTheRequestIsReported)
{
    const bool afterAcceptance = GetParam();
    WriteFileBytes(m_dir / "login.dat", "keep");
    if (!Start())
        GTEST_SKIP() << "needs Xvfb and the client: " << Logs();
    P().Click(kUserX, kUserY + 38);
    P().Type("pw");
    const std::string answer = afterAcceptance ? "send 1001 plain " + AcceptedHex(3) + "\nexpect 2066 plain\n" : "";
    ASSERT_TRUE(Serve("expect 1000 plain " + LoginReqHex("keep", "pw") + "\n" + answer + "close\n")) << Logs();
    P().Key(XK_Return);
    std::this_thread::sleep_for(2000ms);
    EXPECT_TRUE(Eventually([&] { return Box(); }, "login_lost.png"));
    EXPECT_EQ(ReadFileBytes(m_dir / "login.dat"), "keep");
    CloseBox();
    EXPECT_TRUE(LoginFormShown());
    const std::string verdict = EndServer();
    EXPECT_NE(verdict.find("devserver: script done"), std::string::npos) << verdict;
}

INSTANTIATE_TEST_SUITE_P(Cases, LoginLostTest, ::testing::Values(false, true), [](const ::testing::TestParamInfo<bool>& info) {
    return std::string(info.param ? "AfterAcceptance" : "BeforeTheAnswer");
});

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
    EXPECT_FALSE(LoginFormShown()) << "the form is still shown";
    EXPECT_TRUE(m_client.Running());
}

} // namespace
