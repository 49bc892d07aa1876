/*
 * Runs a WebServer inside the test process and judges it from outside, over loopback TCP. Each
 * test starts it on port 0 and reads the port actually bound from Port(), so no fixed port has to
 * be free. Fetch sends one raw GET and splits the reply into status, head and body for the page
 * and path tests. The last test opens a bare socket instead, because it needs a connection that
 * never sends a request.
 */
#include "tools/devserver/WebServer.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

using namespace testing_support;

namespace {

// Status 0 means no usable reply: a failed socket, connect or send, or text that is not a complete
// HTTP/1.1 head.
struct HttpAnswer {
    int status = 0;
    std::string head;
    std::string body;
};

// The request line goes out exactly as given, so that paths a client library
// would clean up reach the server.
HttpAnswer Fetch(int port, const std::string& target)
{
    HttpAnswer answer;
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return answer;
    // Limits each recv to five seconds. On expiry recv returns -1, the read loop ends, and
    // whatever has arrived is still parsed.
    timeval timeout{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        const std::string request =
            "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
        // MSG_NOSIGNAL turns a write to a closed connection into an error return; otherwise
        // SIGPIPE could end the test program. A partial send counts as failure.
        if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
            std::string whole;
            char buffer[4096];
            ssize_t n;
            // The request asks for Connection: close, so the end of the reply is the server
            // closing its side, not a counted length.
            while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0)
                whole.append(buffer, static_cast<std::size_t>(n));
            const std::size_t end = whole.find("\r\n\r\n");
            if (whole.rfind("HTTP/1.1 ", 0) == 0 && end != std::string::npos) {
                // "HTTP/1.1 " is 9 characters, so "HTTP/1.1 404 Not Found" is read from "404" and
                // atoi stops at the space.
                answer.status = std::atoi(whole.c_str() + 9);
                answer.head = whole.substr(0, end);
                answer.body = whole.substr(end + 4);
            }
        }
    }
    ::close(fd);
    return answer;
}

TEST(WebServerTest, ServesTheOperatorsPagesOnLoopback)
{
    devserver::WebServer web;
    std::mutex logLock;
    std::vector<std::string> log;
    web.SetRequestLog([&](const std::string& line) {
        // The callback may run on a thread other than the test's, so appends are locked.
        const std::lock_guard<std::mutex> lock(logLock);
        log.push_back(line);
    });
    std::string error;
    ASSERT_TRUE(web.Start(BuiltProgram("tools/devserver/web"), 0, error)) << error;
    ASSERT_GT(web.Port(), 0);

    struct Case {
        const char* target;
        const char* title;
    };
    const Case cases[] = {
        {"/gameweb/login_ad.html", "News"},
        {"/gameweb/gundong_v5.html", "Server notices"},
        {"/client/index.php?areaid=3", "Register an account"},
        {"/gameweb/star/", "Welcome back"},
        {"/bbs/vyk.html", "Community"},
        {"/gameweb/client/", "Lobby news"},
        {"/client/mobile.html?phone=1&x=%3Cb%3E", "Mobile services"},
        {"/vyk/MMSSend.aspx?to=1", "Send a message"},
        {"/gameweb/star1/", "Shop offers"},
        {"/gameweb/client/paiming/index_1.html", "Match ranking"},
        {"/redirect.php", "Thank you for playing"},
        {"/redirect.php?from=%3Cscript%3E", "Thank you for playing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        const HttpAnswer answer = Fetch(web.Port(), c.target);
        EXPECT_EQ(answer.status, 200);
        EXPECT_NE(answer.head.find("Content-Type: text/html"), std::string::npos) << answer.head;
        EXPECT_NE(answer.body.find(std::string("<title>") + c.title + "</title>"), std::string::npos)
            << answer.body;
        // The last target carries %3Cscript%3E, which decodes to <script>; a page echoing it
        // unescaped would fail here.
        EXPECT_EQ(answer.body.find("<script>"), std::string::npos);
    }
    web.Stop();
    // Read without the lock, which relies on no callback running after Stop returns. The match is
    // on the whole line, produced by the target without a query.
    EXPECT_NE(std::find(log.begin(), log.end(), "GET /redirect.php 200"), log.end());
}

class WebServerPathTest : public TempDirTest {};

TEST_F(WebServerPathTest, ReachesNothingOutsideItsFolder)
{
    std::filesystem::create_directories(Dir() / "web/sub");
    WriteFileBytes(Dir() / "secret.txt", "SECRET-MARKER");
    WriteFileBytes(Dir() / "web/page.html", "<p>page</p>");
    WriteFileBytes(Dir() / "web/.hidden", "SECRET-MARKER");
    // Link targets resolve from the link's own folder, web, so this one leads to the secret beside
    // it and "up" leads to the parent folder.
    std::filesystem::create_symlink("../secret.txt", Dir() / "web/link.html");
    std::filesystem::create_directory_symlink("..", Dir() / "web/up");

    devserver::WebServer web;
    std::string error;
    ASSERT_TRUE(web.Start(Dir() / "web", 0, error)) << error;
    // Shows that ordinary files are served, so the refusals below cannot come from a server that
    // refuses everything.
    EXPECT_EQ(Fetch(web.Port(), "/page.html").status, 200);

    const std::string absolute = (Dir() / "secret.txt").string();
    // Several forms name the secret only after decoding: "/sub/%2E%2E%2F%2e%2e%2Fsecret.txt"
    // becomes "/sub/../../secret.txt", two levels up from web/sub. With %00, a C string would end
    // at the existing page.html.
    const std::string targets[] = {
        "/../secret.txt",
        "/sub/../../secret.txt",
        "/%2e%2e/secret.txt",
        "/sub/%2E%2E%2F%2e%2e%2Fsecret.txt",
        "/sub/..%5c..%5csecret.txt",
        "/" + absolute,
        "/." + absolute,
        "//secret.txt",
        "/link.html",
        "/up/secret.txt",
        "/.hidden",
        "/missing.html",
        "/page.html%00.txt",
        "/sub/",
        "../secret.txt",
    };
    for (const std::string& target : targets) {
        SCOPED_TRACE(target);
        const HttpAnswer answer = Fetch(web.Port(), target);
        // A dropped connection gives status 0 and fails too: the server has to answer each
        // refusal.
        EXPECT_TRUE(answer.status == 404 || answer.status == 400) << answer.status;
        EXPECT_EQ(answer.body.find("SECRET-MARKER"), std::string::npos);
    }
}

TEST_F(WebServerPathTest, StopsPromptlyWithAnIdleConnectionAndRefusesABusyPort)
{
    std::filesystem::create_directories(Dir() / "web");
    devserver::WebServer web;
    std::string error;
    ASSERT_TRUE(web.Start(Dir() / "web", 0, error)) << error;

    devserver::WebServer second;
    EXPECT_FALSE(second.Start(Dir() / "web", web.Port(), error));
    EXPECT_NE(error.find(std::to_string(web.Port())), std::string::npos) << error;
    // Port 0 rules out a port clash, so only the missing folder can cause this failure.
    EXPECT_FALSE(second.Start(Dir() / "missing", 0, error));

    const int idle = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(web.Port()));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(idle, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    const auto start = std::chrono::steady_clock::now();
    web.Stop();
    // The idle client stays open until after this check, so Stop cannot depend on the client
    // hanging up first.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
    ::close(idle);
}

} // namespace
