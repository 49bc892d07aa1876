// The sample installation's notice board "Samples\Board.xml" as the client
// builds it from the archive: its web control opens the development
// server's page in the web helper over the control, and the chat bubbles of
// a character stand in the place the layout keeps for them. The page is
// looked for on the X server; the bubbles move on a clock the test sets and
// are drawn by the real device.
#include "2DControl/CtlBubble.h"
#include "2DControl/CtlStatic.h"
#include "2DControl/CtlWebBrowse.h"
#include "2DControl/QelUIMgr.h"
#include "2DControl/UIFolder.h"
#include "2DControl/XMLInterfacePharse.h"
#include "System/ArcFile.h"
#include "System/FontMgr.h"
#include "System/GameConfig.h"
#include "System/LogMgr.h"
#include "System/Render2D.h"
#include "System/RenderSysD3D.h"
#include "System/Timer.h"
#include "System/UIPicMgr.h"
#include "System/WindowWnd.h"
#include "platform/ShellOpen.h"
#include "platform/WebView.h"
#include "platform/Window.h"
#include "tests/2DControl/ControlScreenFixture.h"
#include "tests/2DControl/WebTestSupport.h"
#include "tests/platform/RenderTestUtil.h"
#include "tests/support/SampleInstallSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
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
// Where the sample installation's "WebHost" has the pages.
constexpr int kSampleWebPort = 18480;
const std::string kNoticePage = "http://127.0.0.1:18480/gameweb/panel.html";

class SampleBoardTest : public TempDirTest {
protected:
    void SetUp() override
    {
        if (!render_test::HaveDisplay())
            GTEST_SKIP() << "needs an X display";
        TempDirTest::SetUp();
        ASSERT_TRUE(m_x.Ok());
        // The port is the machine's: the tests on it take it in turn, also
        // across test programs, and wait a moment for a server that is
        // still going away.
        m_portLock = open((std::filesystem::temp_directory_path() / "tarnwick-sample-web-port.lock").c_str(),
                          O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        ASSERT_GE(m_portLock, 0);
        ASSERT_EQ(flock(m_portLock, LOCK_EX), 0);
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (web_test::StartWebServer(m_server, Dir(), kSampleWebPort) != kSampleWebPort) {
            m_server.Kill();
            const std::string log = ReadFileBytes(Dir() / "server.log");
            if (log.find("cannot bind") == std::string::npos)
                FAIL() << log;
            if (std::chrono::steady_clock::now() > deadline)
                GTEST_SKIP() << "the sample's web port " << kSampleWebPort << " is taken: " << log;
            std::this_thread::sleep_for(200ms);
        }
        ASSERT_NO_FATAL_FAILURE(OpenSampleInstall(Dir()));
        platform::SetWebHelperPath(BuiltProgram("Tarnwick/TarnwickWeb").string());
        platform::SetUrlOpenerForTesting([this](const std::string& url) {
            m_opened.push_back(url);
            return true;
        });
        m_log.emplace();
        clock.Set(now);
        frame.Update();
    }

    void TearDown() override
    {
        m_server.Kill();
        if (m_portLock >= 0)
            close(m_portLock);
        if (IsSkipped())
            return;
        StopControls(root, m_2d, fonts, pictures);
        if (m_render)
            m_render->Shutdown();
        m_render.reset();
        render_test::KeepActualPictures();
        m_window.Destroy();
        m_config.reset();
        m_log.reset();
        platform::SetUrlOpenerForTesting({});
        platform::SetWebHelperPath({});
        CloseSampleInstall();
        TempDirTest::TearDown();
    }

    // The game window (its size from the game's configuration when one is
    // given), the device on it when asked for, and the board read from the
    // archive.
    void OpenBoard(bool render)
    {
        m_window.Initialize();
        m_window.GetPlatformWindow().GetClientOrigin(m_originX, m_originY);
        if (render) {
            m_render = std::make_unique<CRenderSysD3D>();
            m_render->InitializeOn(m_window.GetPlatformWindow(), 800, 600, true);
            ASSERT_NE(m_render->GetDevice(), nullptr);
        }
        pictures = std::make_unique<CUIPicMgr>();
        ASSERT_NO_FATAL_FAILURE(StartDefaultFont(fonts));
        m_2d = StartRender2D();
        pictures->LoadPics("Samples\\");
        pictures->LoadPics("Bubble2\\");
        SetArcFolder("Datas\\UI.bin");
        const CUIFolderScope folder("Samples\\");
        ASSERT_TRUE(reader.LoadScreen(&root, "Samples\\Board.xml")) << reader.GetLastError();
        notice = dynamic_cast<CCtlWebBrowse*>(ui.FindControl("SampleNotice"));
        ASSERT_NE(notice, nullptr);
    }

    // One frame of the game: the window's messages, then the UI update.
    void Frame(std::uint32_t ms = 0)
    {
        platform::WindowMessage message;
        while (platform::PeekWindowMessage(message)) {
        }
        now += ms;
        clock.Set(now);
        frame.Tick();
        root.Update();
    }
    bool FramesUntil(const std::function<bool()>& done, std::chrono::milliseconds limit)
    {
        return web_test::StepsUntil([&] { Frame(); }, done, limit);
    }
    std::vector<Placed> Shown()
    {
        return m_x.Shown(notice->GetWebCtrl()->GetSite().GetView().GetHelperProcessId());
    }
    std::string ServerLog() { return ReadFileBytes(Dir() / "server.log"); }

    // The board drawn by the device: its 560 x 360 pixels.
    platform::Image DrawBoard() { return Crop(RenderControls(*m_render, root, 0xFF000000), 120, 120, 560, 360); }

    web_test::XWindows m_x;
    int m_portLock = -1;
    testing_support::ChildProcess m_server;
    std::vector<std::string> m_opened;
    std::optional<CLogMgr> m_log;
    std::optional<CGameConfig> m_config;
    CWindowWnd m_window;
    int m_originX = 0, m_originY = 0;
    std::unique_ptr<CRenderSysD3D> m_render;

    std::uint32_t now = 1000;
    testing_support::FakeClock clock{1000};
    CFrameTimer frame;
    std::unique_ptr<CUIPicMgr> pictures;
    std::unique_ptr<CFontMgr> fonts;
    std::unique_ptr<CRender2D> m_2d;
    CQelUIMgr ui;
    CXMLInterfacePharse reader;
    CCtlStatic root;
    CCtlWebBrowse* notice = nullptr;
};

} // namespace

TEST_F(SampleBoardTest, ThePageLiesOverTheNoticeAndTheChatRisesBesideIt)
{
    ASSERT_NO_FATAL_FAILURE(OpenBoard(true));
    ASSERT_TRUE(FramesUntil([&] { return std::string(notice->GetWebCtrl()->GetLocation()) == kNoticePage; },
                            kPageWait))
        << ServerLog();
    EXPECT_NE(ServerLog().find("web GET /gameweb/panel.html 200"), std::string::npos);
    EXPECT_TRUE(m_opened.empty());
    // The board lies at (120, 120), the notice 16 and 40 pixels into it.
    const std::vector<Placed> over{{m_originX + 136, m_originY + 160, 320, 200}};
    EXPECT_TRUE(FramesUntil([&] { return Shown() == over; }, kWindowWait)) << Describe(Shown());

    // A character's bubbles fill the place the board keeps for them.
    auto* place = dynamic_cast<CCtlStatic*>(ui.FindControl("SampleBubbles"));
    ASSERT_NE(place, nullptr);
    auto* bubble = new CCtlBubble;
    bubble->SetFolder("Bubble2\\");
    bubble->SetBubbleColour(0xFF202020);
    const RECT home{0, 0, place->m_rect.right - place->m_rect.left, place->m_rect.bottom - place->m_rect.top};
    ASSERT_TRUE(bubble->Create(&home, place, false));
    for (const char* line : {"Hi all", "Who is up for a dance?", "\xC4\xE3\xBA\xC3\xA3\xA1"}) {
        ASSERT_TRUE(bubble->ShowText(line));
        for (int i = 0; i < 10; ++i)
            Frame(51);
    }
    CCtlBubbleItem* newest = bubble->GetBubble(0);
    EXPECT_FLOAT_EQ(newest->m_y, 0.0f);
    // Once it has rested 800 ms the newest floats up by 9.375 pixels at a
    // time, and the older ones follow above it.
    for (int i = 0; i < 40; ++i)
        Frame(51);
    ASSERT_EQ(bubble->GetCount(), 3);
    EXPECT_FLOAT_EQ(newest->m_homeY, -9.375f * 2);
    for (int i = 1; i < 3; ++i)
        EXPECT_LT(bubble->GetBubble(i)->m_y, bubble->GetBubble(i - 1)->m_y - 0.5f * bubble->GetBubble(i)->StackOffset())
            << i;
    EXPECT_TRUE(render_test::MatchesReference(DrawBoard(), "sample_board.png", 8));
    // The page stays where it was.
    EXPECT_EQ(Shown(), over) << Describe(Shown());
}

namespace {

// The game's picture stretched over a window or screen of another size.
struct Stretch {
    const char* name;
    bool fullScreen;
    int width, height;  // of the configured window
    int clientW, clientH; // what it must come out as
    Placed notice;      // the notice's page, from the client area's origin
};

void PrintTo(const Stretch& s, std::ostream* out) { *out << s.name; }

class SampleBoardStretchTest : public SampleBoardTest, public testing::WithParamInterface<Stretch> {};

} // namespace

TEST_P(SampleBoardStretchTest, ThePageCoversTheNoticeInTheStretchedPicture)
{
    const Stretch& s = GetParam();
    m_config.emplace();
    m_config->m_fullScreen = s.fullScreen ? 1 : 0;
    m_config->m_width = s.width;
    m_config->m_height = s.height;
    ASSERT_NO_FATAL_FAILURE(OpenBoard(false));
    int w = 0, h = 0;
    m_window.GetPlatformWindow().GetClientSize(w, h);
    if (s.fullScreen && (w != s.clientW || h != s.clientH))
        GTEST_SKIP() << "the screen is " << w << " x " << h << ", not " << s.clientW << " x " << s.clientH;
    ASSERT_EQ(w, s.clientW);
    ASSERT_EQ(h, s.clientH);
    const std::vector<Placed> over{
        {m_originX + s.notice.x, m_originY + s.notice.y, s.notice.width, s.notice.height}};
    ASSERT_TRUE(FramesUntil([&] { return *notice->GetWebCtrl()->GetLocation() != 0; }, kPageWait)) << ServerLog();
    if (FramesUntil([&] { return Shown() == over; }, kWindowWait))
        return;
    // Without a window manager the X server may hand the full screen's size
    // back to the window's first one after it was read above; the page then
    // rightly follows the smaller picture, and the stretch is not tried.
    m_window.GetPlatformWindow().GetClientSize(w, h);
    if (s.fullScreen && (w != s.clientW || h != s.clientH))
        GTEST_SKIP() << "the window went back to " << w << " x " << h << "; shown: " << Describe(Shown());
    ADD_FAILURE() << "the client area is " << w << " x " << h << "; shown: " << Describe(Shown());
}

// The notice lies at (136, 160), 320 x 200, in the 800 x 600 picture.
INSTANTIATE_TEST_SUITE_P(
    Sizes, SampleBoardStretchTest,
    testing::Values(Stretch{"a larger window", false, 1000, 750, 1000, 750, {170, 200, 400, 250}},
                    Stretch{"a smaller window", false, 640, 480, 640, 480, {109, 128, 256, 160}},
                    // Without an 800 x 600 mode the picture covers the whole
                    // screen the tests run on.
                    Stretch{"full screen", true, 800, 600, 1024, 768, {174, 205, 410, 256}}),
    [](const testing::TestParamInfo<Stretch>& info) {
        std::string name = info.param.name;
        for (char& c : name)
            if (c == ' ')
                c = '_';
        return name;
    });
