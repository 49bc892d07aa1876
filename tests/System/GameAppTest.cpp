#include "System/GameApp.h"

#include "2DControl/QelUIMgr.h"
#include "System/GameConfig.h"
#include "System/InputMgrDInput.h"
#include "System/RenderSysD3D.h"
#include "System/Timer.h"
#include "game/GameNetHandler.h"
#include "game/StateMgr.h"
#include "platform/InstallConfig.h"
#include "platform/Window.h"
#include "tests/game/TestScreen.h"
#include "tests/support/TestSupport.h"
#include "tools/devserver/DevServer.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <regex>
#include <thread>

using testing_support::WriteFileBytes;

namespace {

std::vector<std::string> g_steps;
void RecordStep(const char* step) { g_steps.emplace_back(step); }

// A render system that draws nothing and lists the calls the frame makes.
class CRecordingRender : public CRenderSysD3D {
public:
    bool beginSucceeds = true;
    std::vector<std::string> calls;

    D3DRESULT SwapBuffers() override
    {
        calls.push_back("present");
        return D3D_OK;
    }
    bool BeginScene() override
    {
        calls.push_back("begin");
        return beginSucceeds;
    }
    void EndScene() override { calls.push_back("end"); }
    void BeginRenderToStandIn() override { calls.push_back("stand-in"); }
    void EndRenderToStandIn() override { calls.push_back("back buffer"); }
    void SetViewMatrix(const D3DXMATRIX&) override { calls.push_back("view"); }
    void SetProjectionMatrix(const D3DXMATRIX*) override { calls.push_back("projection"); }
    void Clear(std::uint32_t flags, D3DCOLOR, float z, std::uint32_t) override
    {
        calls.push_back("clear " + std::to_string(flags) + " " + std::to_string(z));
    }
    void SetBlend(std::int32_t source, std::int32_t dest) override
    {
        calls.push_back("blend " + std::to_string(source) + " " + std::to_string(dest));
    }
    bool WriteScreenToFile(const std::string& path) override
    {
        written.push_back(path);
        WriteFileBytes(path, "picture");
        return true;
    }
    std::vector<std::string> written;

    void SetAlphaTest(std::int32_t compare, std::uint32_t reference) override
    {
        calls.push_back("alpha test " + std::to_string(compare) + " " + std::to_string(reference));
    }
};

class GameAppTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        // An archive without entries is enough to start a game.
        WriteFileBytes("Datas.sai", std::string(16, '\0'));
        WriteFileBytes("Datas.sac", "");
        g_steps.clear();
    }
    void TearDown() override
    {
        SetFrameStepObserver(nullptr);
        TempDirTest::TearDown();
    }

    CFrameTimer m_frameTimer;
    CNormalTimer m_clock;
    CQelUIMgr m_ui;
};

} // namespace

TEST_F(GameAppTest, OneTickRunsItsStepsInTheFrameOrder)
{
    CRecordingRender render;
    CGameApp game;
    game.Init();
    SetFrameStepObserver(RecordStep);
    game.Tick();
    const std::vector<std::string> expected = {
        "CNormalTimer::Update", "CFrameTimer::Tick", "CCameraMgr::Update", "CBGMgr::Update", "CStateMgr::Update",
        "CQelUIMgr::Update", "CRenderQueue::UpdateScene", "CEffectSys::Update", "deferred quit", "connection lost",
        "CRenderSysD3D::SwapBuffers", "CRenderSysD3D::BeginScene", "CRenderSysD3D::BeginRenderToStandIn",
        "CQelUIMgr::RenderBackground", "camera transforms", "CRenderQueue::Render", "blend and alpha test", "CEffectSys::Render 0",
        "CQelUIMgr::RenderPanels", "CGlowFilter::PostProcess", "CRenderSysD3D::EndRenderToStandIn", "camera transforms", "CStateMgr::Render",
        "clear depth", "CQelUIMgr::Render", "camera transforms", "clear depth", "blend and alpha test",
        "CEffectSys::Render 2", "CQelUIMgr::RenderFade", "CRenderSysD3D::EndScene", "screenshot"};
    EXPECT_EQ(g_steps, expected);
    // What reached the render system, in order (no camera manager here, so
    // no camera transforms are set; the render queue's own state calls lie
    // between the stand-in and the frame's blend and alpha test; the UI
    // manager's 2D pass sets its own view, projection and states between
    // the two depth clears).
    const std::vector<std::string> head = {"present", "begin", "stand-in"};
    const std::vector<std::string> tail = {"blend 4 5",        "alpha test 1 0", "back buffer", "clear 2 1.000000",
                                           "view",             "projection",     "alpha test 1 0", "blend 4 5",
                                           "clear 2 1.000000", "blend 4 5",      "alpha test 1 0", "end"};
    ASSERT_GE(render.calls.size(), head.size() + tail.size());
    EXPECT_TRUE(std::equal(head.begin(), head.end(), render.calls.begin()));
    EXPECT_TRUE(std::equal(tail.rbegin(), tail.rend(), render.calls.rbegin())) << ::testing::PrintToString(render.calls);
    game.Shutdown();
}

TEST_F(GameAppTest, ASceneThatCannotBeginEndsTheTickButNotTheUpdates)
{
    CRecordingRender render;
    render.beginSucceeds = false;
    CGameApp game;
    game.Init();
    SetFrameStepObserver(RecordStep);
    game.Tick();
    ASSERT_GE(g_steps.size(), 2u);
    EXPECT_EQ(g_steps.front(), "CNormalTimer::Update");
    EXPECT_EQ(g_steps.back(), "CRenderSysD3D::BeginScene");
    EXPECT_EQ(render.calls, (std::vector<std::string>{"present", "begin"}));
    game.Shutdown();
}

TEST_F(GameAppTest, AQuitAskedWhileBusyWaitsForTheScreen)
{
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0);
    test_screen::Registration login({1});
    test_screen::Log().busy = true;
    CGameApp game;
    game.Init();
    CStateMgr* states = CStateMgr::GetInstance();
    ASSERT_NE(states, nullptr);
    states->m_quitFlag = 1;
    const auto quitQueued = [] {
        platform::WindowMessage m;
        bool quit = false;
        while (platform::PeekWindowMessage(m))
            quit = quit || m.type == platform::WindowMessage::kQuit;
        return quit;
    };
    game.Tick();
    ASSERT_NE(states->GetCurrentState(), nullptr);
    EXPECT_FALSE(quitQueued());
    // Once the screen is neither busy nor loading, the frame posts the quit.
    test_screen::Log().busy = false;
    bool quit = false;
    for (int i = 0; i < 100 && !quit; ++i) {
        game.Tick();
        quit = quitQueued();
    }
    EXPECT_TRUE(quit);
    EXPECT_FALSE(states->IsBusy());
    game.Shutdown();
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

TEST_F(GameAppTest, ALostConnectionAfterLoginShowsTheBoxOnceAndItsButtonGoesBackToLogin)
{
    constexpr int kKeyBytePosition = 5;
    std::string error;
    auto installConfig = platform::InstallConfig::Parse(
        "KeyBytePosition = " + std::to_string(kKeyBytePosition) + "\n", "install.cfg", error);
    ASSERT_TRUE(installConfig) << error;
    platform::SetInstallConfig(std::move(*installConfig));

    CGameConfig config;
    CGameNetHandler net;
    CGameApp game;
    game.Init();
    CStateMgr* states = CStateMgr::GetInstance();
    const auto pump = [&](const std::function<bool()>& done, int frames = 2000) {
        for (int i = 0; i < frames && !done(); ++i) {
            net.Update();
            game.Tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return done();
    };

    devserver::DevServer server({kKeyBytePosition, {}});
    ASSERT_TRUE(server.Listen(0, error)) << error;
    std::thread serverThread([&] { server.RunDemo(); });
    const std::vector<std::string> hosts = {"127.0.0.1"};
    const std::vector<std::uint16_t> ports = {static_cast<std::uint16_t>(server.Port())};
    ASSERT_TRUE(net.Connect(0, 0, &hosts, &ports));
    ASSERT_TRUE(pump([&] { return net.IsConnected() && net.HasKey(); }));
    ASSERT_TRUE(pump([&] { return states->GetCurrentStateId() == 1; }));

    // The lobby, reached while connected.
    states->ChangeState(3);
    ASSERT_TRUE(pump([&] { return states->GetCurrentStateId() == 3; }));
    EXPECT_FALSE(m_ui.IsMessageBoxShown());

    server.Stop();
    serverThread.join();
    ASSERT_TRUE(pump([&] { return m_ui.IsMessageBoxShown(); }));
    EXPECT_EQ(m_ui.GetMessageBoxType(), 1);
    EXPECT_EQ(m_ui.GetMessageBoxText(), "\xD3\xEB\xB7\xFE\xCE\xF1\xC6\xF7\xC1\xAC\xBD\xD3\xD6\xD0\xB6\xCF!");
    EXPECT_TRUE(game.IsConnectionLostShown());

    // Shown once: the next frames do not raise it again.
    pump([] { return false; }, 50);
    EXPECT_EQ(m_ui.GetMessageBoxesCreated(), 1);

    // The box's button leads back to the login screen, where a lost
    // connection is not reported.
    m_ui.PressMessageBoxButton(0);
    EXPECT_FALSE(game.IsConnectionLostShown());
    ASSERT_TRUE(pump([&] { return states->GetCurrentStateId() == 1; }));
    pump([] { return false; }, 50);
    EXPECT_FALSE(m_ui.IsMessageBoxShown());
    EXPECT_EQ(m_ui.GetMessageBoxesCreated(), 1);

    game.Shutdown();
    platform::SetInstallConfig({});
}

TEST_F(GameAppTest, ScreenshotsInOneSecondKeepEveryPicture)
{
    CRecordingRender render;
    CGameApp game;
    std::filesystem::create_directory("shots");
    // Three pictures, written faster than the clock's second turns (retried
    // in the rare case that it turned between them).
    for (int attempt = 0; attempt < 3; ++attempt) {
        render.written.clear();
        std::filesystem::remove_all("shots");
        std::filesystem::create_directory("shots");
        for (int i = 0; i < 3; ++i)
            game.SaveScreenshot("shots/", ".bmp");
        if (render.written[0].substr(0, 21) == render.written[2].substr(0, 21))
            break;
    }
    ASSERT_EQ(render.written.size(), 3u);
    const std::regex stamp(R"(shots/\d{8}_\d{6}\.bmp)");
    EXPECT_TRUE(std::regex_match(render.written[0], stamp)) << render.written[0];
    const std::string base = render.written[0].substr(0, render.written[0].size() - 4);
    EXPECT_EQ(render.written[1], base + "_1.bmp");
    EXPECT_EQ(render.written[2], base + "_2.bmp");
}

TEST_F(GameAppTest, PrintScreenBeforeAFocusLossSavesOnePicture)
{
    CRecordingRender render;
    CInputMgrDInput input;
    CGameApp game;
    game.Init();
    platform::WindowMessage key;
    key.type = platform::WindowMessage::kKeyDown;
    key.a = SDL_SCANCODE_PRINTSCREEN;
    input.OnWindowMessage(key);
    // The idle passes: input only while the window is active, then the frame.
    input.Update();
    game.Tick();
    input.OnActivate(false);
    for (int pass = 0; pass < 3; ++pass)
        game.Tick();
    ASSERT_EQ(render.written.size(), 1u);
    EXPECT_EQ(render.written[0].rfind("screensave/", 0), 0u) << render.written[0];
    game.Shutdown();
}
