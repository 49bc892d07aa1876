// The web control against the real web helper and the development server's
// pages, on the X display the tests run under. Where the page's window is
// and whether it is shown is read from the X server itself, not from the
// helper, and so is which window has the keyboard focus. WebKit can take
// seconds to start on a busy machine, so every wait is generous but bounded.
#include "2DControl/CtlStatic.h"
#include "2DControl/CtlWebBrowse.h"
#include "2DControl/QelUIMgr.h"
#include "2DControl/XMLInterfacePharse.h"
#include "System/QelException.h"
#include "System/LogMgr.h"
#include "System/WindowWnd.h"
#include "platform/InstallConfig.h"
#include "platform/ShellOpen.h"
#include "platform/WebView.h"
#include "platform/Window.h"
#include "tests/2DControl/WebTestSupport.h"
#include "tests/support/ChildReaped.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using testing_support::BuiltProgram;
using testing_support::ReadFileBytes;
using web_test::Describe;
using web_test::Placed;

namespace {

constexpr auto kPageWait = 60s;
constexpr auto kWindowWait = 15s;

class WebBrowseTest : public TempDirTest {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs an X display";
        TempDirTest::SetUp();
        ASSERT_TRUE(m_x.Ok());
        StartWebServer();
        std::string error;
        auto config = platform::InstallConfig::Parse("WebHost = " + WebHost() + "\n", "test", error);
        ASSERT_TRUE(config) << error;
        platform::SetInstallConfig(*config);
        platform::SetWebHelperPath(BuiltProgram("Tarnwick/TarnwickWeb").string());
        platform::SetUrlOpenerForTesting([this](const std::string& url) {
            m_opened.push_back(url);
            return true;
        });
        m_log.emplace();
        m_window.Initialize();
        m_window.GetPlatformWindow().GetClientOrigin(m_originX, m_originY);
        const RECT screen{0, 0, 800, 600};
        ASSERT_TRUE(m_root.Create(nullptr, &screen, nullptr, -1));
        m_panel = new CCtlStatic;
        const RECT panel{20, 10, 700, 500};
        ASSERT_TRUE(m_panel->Create(nullptr, &panel, &m_root, -1));
    }

    void TearDown() override
    {
        if (IsSkipped())
            return;
        m_root.DeleteChildren();
        m_window.Destroy();
        m_log.reset();
        platform::SetUrlOpenerForTesting({});
        platform::SetWebHelperPath({});
        platform::SetInstallConfig({});
        m_server.Kill();
        TempDirTest::TearDown();
    }

    void StartWebServer()
    {
        m_port = web_test::StartWebServer(m_server, Dir(), 0);
        ASSERT_NE(m_port, 0) << ServerLog();
    }

    std::string WebHost() const { return "127.0.0.1:" + std::to_string(m_port); }
    std::string Page(const std::string& path) const { return "http://" + WebHost() + path; }
    std::string ServerLog() { return ReadFileBytes(Dir() / "server.log"); }

    CCtlWebBrowse* MakeControl(const std::string& url, const RECT& rect)
    {
        auto* control = new CCtlWebBrowse;
        EXPECT_TRUE(control->Create(url.c_str(), &rect, m_panel));
        return control;
    }

    // One frame of the game: the window's messages, then the UI update.
    void Frame()
    {
        platform::WindowMessage message;
        while (platform::PeekWindowMessage(message)) {
        }
        m_root.Update();
    }

    bool FramesUntil(const std::function<bool()>& done, std::chrono::milliseconds limit)
    {
        return web_test::StepsUntil([&] { Frame(); }, done, limit);
    }

    // Waits without running frames, so the game's side stands still.
    bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit)
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline && !done())
            std::this_thread::sleep_for(15ms);
        return done();
    }

    std::vector<Placed> Shown(CCtlWebBrowse* control)
    {
        return m_x.Shown(control->GetWebCtrl()->GetSite().GetView().GetHelperProcessId());
    }

    // The screen rectangle of a control at (x, y) in the panel.
    Placed At(int x, int y, int width, int height) const
    {
        return {m_originX + 20 + x, m_originY + 10 + y, width, height};
    }

    web_test::XWindows m_x;
    testing_support::ChildProcess m_server;
    int m_port = 0;
    std::vector<std::string> m_opened;
    std::optional<CLogMgr> m_log;
    CWindowWnd m_window;
    int m_originX = 0, m_originY = 0;
    CCtlStatic m_root;
    CCtlStatic* m_panel = nullptr;
};

int CountOf(const std::string& text, const std::string& part)
{
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

} // namespace

TEST_F(WebBrowseTest, ShowsThePageOverTheControlAndFollowsIt)
{
    const std::string url = Page("/gameweb/panel.html");
    CCtlWebBrowse* control = MakeControl(url, RECT{40, 30, 360, 230});
    ASSERT_TRUE(FramesUntil([&] { return std::string(control->GetWebCtrl()->GetLocation()) == url; }, kPageWait))
        << ServerLog();
    EXPECT_EQ(std::string(control->GetWebCtrl()->GetUrl()), url);
    EXPECT_NE(ServerLog().find("web GET /gameweb/panel.html 200"), std::string::npos);
    EXPECT_TRUE(FramesUntil([&] { return Shown(control) == std::vector{At(40, 30, 320, 200)}; }, kWindowWait))
        << Describe(Shown(control));
    // The page is drawn there: its background fills the corner away from
    // its text.
    const Placed corner = At(40 + 310, 30 + 190, 0, 0);
    EXPECT_TRUE(FramesUntil([&] { return m_x.PixelAt(corner.x, corner.y) == 0x1D2A4A; }, kWindowWait))
        << std::hex << m_x.PixelAt(corner.x, corner.y);

    // The control moves inside the game: the page follows it.
    control->m_x = 140;
    control->m_y = 80;
    EXPECT_TRUE(FramesUntil([&] { return Shown(control) == std::vector{At(140, 80, 320, 200)}; }, kWindowWait))
        << Describe(Shown(control));

    // The game window moves: the page is hidden in the frame that sees the
    // move, then shown over the control's new place once it stands still.
    m_window.GetPlatformWindow().MoveClientOrigin(m_originX + 60, m_originY + 40);
    int x = 0, y = 0;
    ASSERT_TRUE(FramesUntil(
        [&] {
            m_window.GetPlatformWindow().GetClientOrigin(x, y);
            return x == m_originX + 60 && y == m_originY + 40;
        },
        kWindowWait));
    EXPECT_TRUE(WaitUntil([&] { return Shown(control).empty(); }, kWindowWait));
    m_originX = x;
    m_originY = y;
    EXPECT_TRUE(FramesUntil([&] { return Shown(control) == std::vector{At(140, 80, 320, 200)}; }, kWindowWait))
        << Describe(Shown(control));
}

TEST_F(WebBrowseTest, HidesWithTheControlOrADisabledParentAndCloses)
{
    CCtlWebBrowse* control = MakeControl(Page("/gameweb/panel.html"), RECT{0, 0, 200, 150});
    const std::vector<Placed> shown{At(0, 0, 200, 150)};
    ASSERT_TRUE(FramesUntil([&] { return Shown(control) == shown; }, kPageWait));

    const struct {
        const char* what;
        std::function<void(bool)> set;
    } cases[] = {
        {"the control hidden", [&](bool on) { control->SetVisible(on); }},
        {"the parent hidden", [&](bool on) { m_panel->SetVisible(on); }},
        {"the control disabled", [&](bool on) { control->SetEnabled(on); }},
        {"the parent disabled", [&](bool on) { m_panel->SetEnabled(on); }},
    };
    for (const auto& c : cases) {
        c.set(false);
        EXPECT_TRUE(FramesUntil([&] { return Shown(control).empty(); }, kWindowWait)) << c.what;
        c.set(true);
        EXPECT_TRUE(FramesUntil([&] { return Shown(control) == shown; }, kWindowWait)) << c.what;
    }

    // Closing takes the window away while another page of the same helper
    // stays.
    CCtlWebBrowse* other = MakeControl(Page("/gameweb/login_ad.html"), RECT{300, 0, 400, 100});
    ASSERT_TRUE(FramesUntil([&] { return Shown(other).size() == 2; }, kPageWait));
    EXPECT_EQ(CWebCtrl::GetLatest(), other->GetWebCtrl());
    control->Close();
    EXPECT_EQ(control->GetWebCtrl(), nullptr);
    EXPECT_TRUE(FramesUntil([&] { return Shown(other) == std::vector{At(300, 0, 100, 100)}; }, kWindowWait));
}

TEST_F(WebBrowseTest, PostsFormsAndSendsOtherAddressesToTheSystemBrowser)
{
    const std::string inside = Page("/gameweb/login_ad.html");
    const std::string otherPort = "http://127.0.0.1:" + std::to_string(m_port + 1) + "/gameweb/login_ad.html";
    CCtlWebBrowse* control = MakeControl("http://www.example.com/news.html", RECT{0, 0, 200, 150});
    CWebCtrl* web = control->GetWebCtrl();
    web->Navigate(otherPort.c_str(), "secret=1");
    web->Navigate("javascript:alert(1)", nullptr);
    web->Navigate("file:///etc/passwd", nullptr);
    EXPECT_EQ(m_opened, (std::vector<std::string>{"http://www.example.com/news.html", otherPort}));

    // None of them was loaded inside: the first page that completes is the
    // one posted to afterwards.
    web->Navigate(inside.c_str(), "name=dancer&note=%C4%E3+%BA%C3");
    ASSERT_TRUE(FramesUntil([&] { return *web->GetLocation() != 0; }, kPageWait)) << ServerLog();
    EXPECT_EQ(std::string(web->GetLocation()), inside);
    const std::string log = ServerLog();
    EXPECT_NE(log.find("web POST /gameweb/login_ad.html"), std::string::npos) << log;
    EXPECT_EQ(log.find("news.html"), std::string::npos) << log;
    EXPECT_EQ(m_opened.size(), 2u);
}

TEST_F(WebBrowseTest, AHelperThatDiesLeavesTheGameRunning)
{
    const std::string url = Page("/gameweb/panel.html");
    CCtlWebBrowse* control = MakeControl(url, RECT{0, 0, 200, 150});
    CWebCtrl* web = control->GetWebCtrl();
    ASSERT_TRUE(FramesUntil([&] { return *web->GetLocation() != 0; }, kPageWait)) << ServerLog();
    const int pid = web->GetSite().GetView().GetHelperProcessId();
    ASSERT_GT(pid, 0);

    ASSERT_EQ(kill(pid, SIGKILL), 0);
    EXPECT_TRUE(FramesUntil([&] { return !web->HasPage(); }, kWindowWait));
    // The game goes on: frames run, navigating and moving do nothing.
    web->Navigate(url.c_str(), "a=1");
    control->m_x = 50;
    for (int i = 0; i < 20; ++i)
        Frame();
    EXPECT_EQ(m_x.Shown(pid).size(), 0u);
    EXPECT_EQ(CountOf(ReadFileBytes("DefaultLog.xml"), "The web page cannot be shown: the web helper ended"), 1);

    // The next web control starts a helper of its own.
    CCtlWebBrowse* next = MakeControl(url, RECT{0, 0, 200, 150});
    ASSERT_TRUE(FramesUntil([&] { return *next->GetWebCtrl()->GetLocation() != 0; }, kPageWait));
    EXPECT_NE(next->GetWebCtrl()->GetSite().GetView().GetHelperProcessId(), pid);
}

// A screen change deletes its web controls; the helper of the last page
// leaves nothing in the process table, whether it ends when told or has
// stopped answering, and the game does not wait long for the latter.
TEST_F(WebBrowseTest, TheHelperOfTheLastClosedPageIsReaped)
{
    for (const bool stopped : {false, true}) {
        SCOPED_TRACE(stopped ? "a helper that has stopped" : "a helper that ends when told");
        CCtlWebBrowse* control = MakeControl(Page("/gameweb/panel.html"), RECT{0, 0, 200, 150});
        ASSERT_TRUE(FramesUntil([&] { return Shown(control).size() == 1; }, kPageWait)) << ServerLog();
        const int pid = control->GetWebCtrl()->GetSite().GetView().GetHelperProcessId();
        ASSERT_GT(pid, 0);
        if (stopped) {
            ASSERT_EQ(kill(pid, SIGSTOP), 0);
        }
        const auto start = std::chrono::steady_clock::now();
        m_panel->DeleteChildren();
        EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms);
        const bool reaped = testing_support::ChildReapedWithin(pid, 5s);
        EXPECT_TRUE(reaped);
        if (!reaped) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
}

TEST_F(WebBrowseTest, AHelperThatCannotStartLeavesTheAreaEmpty)
{
    platform::SetWebHelperPath((Dir() / "no-such-helper").string());
    CCtlWebBrowse* control = MakeControl(Page("/gameweb/panel.html"), RECT{0, 0, 200, 150});
    ASSERT_NE(control->GetWebCtrl(), nullptr);
    EXPECT_FALSE(control->GetWebCtrl()->HasPage());
    for (int i = 0; i < 10; ++i)
        Frame();
    EXPECT_EQ(control->GetParent(), m_panel);
    EXPECT_EQ(CountOf(ReadFileBytes("DefaultLog.xml"), "could not be started"), 1);
}

TEST_F(WebBrowseTest, TheLayoutElementOpensItsPageAndNeedsOne)
{
    CQelUIMgr ui;
    CXMLInterfacePharse reader;
    std::filesystem::create_directories("lay");
    const std::string url = Page("/gameweb/panel.html");
    const auto load = [&](CCtlStatic& root, const std::string& element) -> std::string {
        testing_support::WriteFileBytes("lay/t.xml", "<Screen name=\"web\">" + element + "</Screen>");
        try {
            EXPECT_TRUE(reader.LoadScreen(&root, "lay\\t.xml"));
        } catch (const CQelException& e) {
            return e.GetText();
        }
        return {};
    };

    CCtlStatic missing;
    EXPECT_NE(load(missing, "<WebBrowse name=\"none\" x=\"0\" y=\"0\" w=\"10\" h=\"10\"/>")
                  .find("xml error at url must exist"),
              std::string::npos);

    auto* screen = new CCtlStatic;
    m_root.AddChild(screen);
    ASSERT_EQ(load(*screen, "<WebBrowse name=\"news\" x=\"30\" y=\"20\" w=\"240\" h=\"160\" url=\"" + url + "\"/>"),
              "");
    auto* control = dynamic_cast<CCtlWebBrowse*>(ui.FindControl("news"));
    ASSERT_NE(control, nullptr);
    ASSERT_TRUE(FramesUntil([&] { return std::string(control->GetWebCtrl()->GetLocation()) == url; }, kPageWait));
    EXPECT_TRUE(FramesUntil(
        [&] { return Shown(control) == std::vector{Placed{m_originX + 30, m_originY + 20, 240, 160}}; },
        kWindowWait))
        << Describe(Shown(control));
}

TEST_F(WebBrowseTest, TheGameKeepsTheKeysUnlessThePlayerClicksIntoThePage)
{
    CCtlWebBrowse* control = MakeControl(Page("/gameweb/panel.html"), RECT{40, 30, 360, 230});
    ASSERT_TRUE(FramesUntil([&] { return *control->GetWebCtrl()->GetLocation() != 0; }, kPageWait)) << ServerLog();
    ASSERT_TRUE(FramesUntil([&] { return Shown(control).size() == 1; }, kWindowWait));
    const int pid = control->GetWebCtrl()->GetSite().GetView().GetHelperProcessId();
    const Window game = Window(m_window.GetPlatformWindow().GetX11Window());
    ASSERT_NE(game, Window(0));
    const auto page = [&] {
        const std::vector<Window> ids = m_x.ShownIds(pid);
        return ids.size() == 1 ? ids[0] : Window(0);
    };
    m_x.SetFocus(game);
    // The focus is the display's: other programs that run beside the test
    // may take it for a moment. The focus given to the page is given again
    // when one did, until the game has it; only the page's helper gives it
    // to the game.
    const auto backToTheGame = [&] {
        m_x.SetFocus(page());
        return FramesUntil(
            [&] {
                const Window now = m_x.Focus();
                if (now != game && now != page())
                    m_x.SetFocus(page());
                return now == game;
            },
            kWindowWait);
    };

    // A window manager may focus the page's window whenever it appears or
    // moves; the focus goes back to the game.
    const struct {
        const char* what;
        std::function<void()> change;
        Placed then;
    } cases[] = {
        {"the page appears again",
         [&] {
             control->SetVisible(false);
             ASSERT_TRUE(FramesUntil([&] { return Shown(control).empty(); }, kWindowWait));
             control->SetVisible(true);
         },
         At(40, 30, 320, 200)},
        {"the page moves", [&] { control->m_x = 100; }, At(100, 30, 320, 200)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        ASSERT_TRUE(FramesUntil([&] { return Shown(control) == std::vector{c.then}; }, kWindowWait))
            << Describe(Shown(control));
        EXPECT_TRUE(backToTheGame()) << m_x.Focus();
    }

    // A click into the page gives it the keys, and it keeps them as it
    // moves, until the focus has gone elsewhere.
    const Placed at = At(100 + 310, 30 + 190, 0, 0);
    m_x.Click(page(), at.x, at.y);
    EXPECT_TRUE(FramesUntil(
        [&] {
            if (m_x.Focus() == page())
                return true;
            if (m_x.Focus() != game)
                m_x.Click(page(), at.x, at.y);
            return false;
        },
        kWindowWait))
        << m_x.Focus();
    control->m_x = 140;
    ASSERT_TRUE(FramesUntil([&] { return Shown(control) == std::vector{At(140, 30, 320, 200)}; }, kWindowWait));
    bool kept = true;
    for (const auto until = std::chrono::steady_clock::now() + 500ms; std::chrono::steady_clock::now() < until;) {
        Frame();
        // Other programs on the display may take the focus; the page never
        // gives it to the game.
        kept = kept && m_x.Focus() != game;
        std::this_thread::sleep_for(15ms);
    }
    EXPECT_TRUE(kept) << m_x.Focus();
    m_x.SetFocus(game);
    EXPECT_TRUE(backToTheGame()) << m_x.Focus();
}
