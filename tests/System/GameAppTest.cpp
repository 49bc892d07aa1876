#include "System/GameApp.h"

#include "2DControl/QelUIMgr.h"
#include "System/ArcFile.h"
#include "System/CameraMgr.h"
#include "System/GameConfig.h"
#include "System/InputMgrDInput.h"
#include "System/RenderSysD3D.h"
#include "System/Timer.h"
#include "game/GameNetHandler.h"
#include "State/StateBase.h"
#include "game/StateMgr.h"
#include "platform/InstallConfig.h"
#include "platform/Window.h"
#include "tests/game/TestScreen.h"
#include "tests/support/TestSupport.h"
#include "tools/devserver/DevServer.h"
#include "world/EffectSys.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <regex>
#include <thread>

using testing_support::WriteFileBytes;

namespace {

// What reaches the render system, the UI manager, the effects, the cameras,
// the input manager and the current screen during a frame, in one sequence.
std::vector<std::string> g_trace;
void Trace(std::string what) { g_trace.push_back(std::move(what)); }

// A render system that draws nothing and lists the calls the frame makes.
class CRecordingRender : public CRenderSysD3D {
public:
    bool beginSucceeds = true;
    std::vector<std::string> written;

    D3DRESULT SwapBuffers() override
    {
        Trace("present");
        return D3D_OK;
    }
    bool BeginScene() override
    {
        Trace("begin");
        return beginSucceeds;
    }
    void EndScene() override { Trace("end"); }
    void BeginRenderToStandIn() override { Trace("stand-in"); }
    void EndRenderToStandIn() override { Trace("back buffer"); }
    void SetViewMatrix(const D3DXMATRIX&) override { Trace("view"); }
    void SetProjectionMatrix(const D3DXMATRIX*) override { Trace("projection"); }
    void Clear(std::uint32_t flags, D3DCOLOR, float z, std::uint32_t) override
    {
        Trace("clear " + std::to_string(flags) + " " + std::to_string(z));
    }
    void SetBlend(std::int32_t source, std::int32_t dest) override
    {
        Trace("blend " + std::to_string(source) + " " + std::to_string(dest));
    }
    void SetAlphaTest(std::int32_t compare, std::uint32_t reference) override
    {
        Trace("alpha test " + std::to_string(compare) + " " + std::to_string(reference));
    }
    // The render queue's marks: it sets the address mode and the eight
    // lights before its buckets.
    void SetTextureAddress(std::uint32_t, std::int32_t) override { Trace("address"); }
    void SetLight(std::uint32_t index, const SSceneLight*) override
    {
        if (index == 0)
            Trace("lights");
    }
    bool WriteScreenToFile(const std::string& path) override
    {
        Trace("write screen");
        written.push_back(path);
        WriteFileBytes(path, "picture");
        return true;
    }
};

class CRecordingUI : public CQelUIMgr {
public:
    void Update() override { Trace("ui update"); }
    void RenderBackground() override { Trace("ui background"); }
    void RenderPanels() override { Trace("ui panels"); }
    void Render() override { Trace("ui layers"); }
    void RenderFade() override { Trace("ui fade"); }
};

class CRecordingEffects : public CEffectSys {
public:
    void Update() override { Trace("effects update"); }
    void Render(int pass) override { Trace("effects " + std::to_string(pass)); }
};

class CRecordingCameras : public CCameraMgr {
public:
    void Update() override { Trace("cameras update"); }
};

class CRecordingInput : public CInputMgrDInput {
public:
    bool printScreen = false;
    bool IsKeyPressed(std::uint32_t code) const override
    {
        Trace("key " + std::to_string(code));
        return printScreen && code == 0xB7;
    }
};

// The login screen of the frame test.
class CRecordingScreen : public IState {
public:
    void Initialize() override {}
    void Leave() override {}
    void OnUpdate() override { Trace("screen update"); }
    void Render() override { Trace("screen render"); }
};

IState* MakeRecordingScreen() { return new CRecordingScreen; }

class GameAppTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        // An archive without entries is enough to start a game.
        WriteFileBytes("Datas.sai", std::string(16, '\0'));
        WriteFileBytes("Datas.sac", "");
        g_trace.clear();
        // The frame, not the login form, is under test: the form's layout
        // is not in this archive.
        CStateMgr::RegisterScreen(1, &MakeRecordingScreen);
    }
    void TearDown() override
    {
        CStateMgr::RegisterScreen(1, nullptr);
        TempDirTest::TearDown();
    }

    CFrameTimer m_frameTimer;
    CNormalTimer m_clock;
};

// Every service the frame calls, as doubles, and a running login screen.
class FrameOrderTest : public GameAppTest {
protected:
    void SetUp() override
    {
        GameAppTest::SetUp();
        CStateMgr::RegisterScreen(1, &MakeRecordingScreen);
        m_game.Init();
        const auto running = [] {
            const IState* screen = CStateMgr::GetInstance()->GetCurrentState();
            return screen && screen->GetPhase() == IState::kRunning;
        };
        for (int i = 0; i < 200 && !running(); ++i)
            m_game.Tick();
        ASSERT_TRUE(running());
        g_trace.clear();
    }
    void TearDown() override
    {
        m_game.Shutdown();
        CStateMgr::RegisterScreen(1, nullptr);
        GameAppTest::TearDown();
    }

    CRecordingRender m_render;
    CRecordingUI m_ui;
    CRecordingEffects m_effects;
    CRecordingCameras m_cameras;
    CRecordingInput m_input;
    CGameApp m_game;
};

// The update pass: cameras, screen, UI, effects (the clocks, the background
// scene and the render queue's update leave no mark here).
const std::vector<std::string> kUpdatePass = {"cameras update", "screen update", "ui update", "effects update"};

// The draw pass up to the end of the scene.
const std::vector<std::string> kDrawPass = {
    "present", "begin", "stand-in", "ui background", "view", "projection",
    // The render queue: its own states, then effects pass 1 among its buckets.
    "address", "lights", "blend 4 5", "alpha test 1 0", "effects 1", "address",
    "blend 4 5", "alpha test 1 0", "effects 0", "ui panels", "back buffer", "view", "projection", "screen render",
    "clear 2 1.000000", "ui layers", "view", "projection", "clear 2 1.000000", "blend 4 5", "alpha test 1 0",
    "effects 2", "ui fade", "end"};

std::vector<std::string> Concat(std::initializer_list<std::vector<std::string>> parts)
{
    std::vector<std::string> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

} // namespace

TEST_F(FrameOrderTest, OneTickUpdatesThenDrawsInTheFrameOrder)
{
    m_game.Tick();
    EXPECT_EQ(g_trace, Concat({kUpdatePass, kDrawPass, {"key 183"}}));
    EXPECT_TRUE(m_render.written.empty());
}

TEST_F(FrameOrderTest, PrintScreenSavesTheFinishedFrame)
{
    m_input.printScreen = true;
    m_game.Tick();
    EXPECT_EQ(g_trace, Concat({kUpdatePass, kDrawPass, {"key 183", "write screen"}}));
    ASSERT_EQ(m_render.written.size(), 1u);
    EXPECT_TRUE(std::regex_match(m_render.written[0], std::regex(R"(screensave/\d{8}_\d{6}\.bmp)")))
        << m_render.written[0];
}

TEST_F(FrameOrderTest, ASceneThatCannotBeginEndsTheTickButNotTheUpdates)
{
    m_render.beginSucceeds = false;
    m_input.printScreen = true;
    m_game.Tick();
    EXPECT_EQ(g_trace, Concat({kUpdatePass, {"present", "begin"}}));
    EXPECT_TRUE(m_render.written.empty());
}

// The root starts decoding the first pictures as soon as the archive is
// open, while the game makes its managers.
TEST_F(GameAppTest, TheArchiveHookRunsOnceTheArchiveIsOpenBeforeTheManagers)
{
    CGameApp game;
    int calls = 0;
    game.SetArchiveOpened([&] {
        ++calls;
        EXPECT_TRUE(CArcFile::IsOpen());
        EXPECT_EQ(CStateMgr::GetInstance(), nullptr);
    });
    game.Init();
    EXPECT_EQ(calls, 1);
    EXPECT_NE(CStateMgr::GetInstance(), nullptr);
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
    // The message box's layout, without controls.
    std::filesystem::create_directories("Datas/UI/logindlg");
    WriteFileBytes("Datas/UI/logindlg/NoticeDlg.xml", "<Screen/>");
    // The room and the web-page screen, which show nothing of their own
    // here.
    test_screen::Registration screens({5, 13});

    CGameConfig config;
    CQelUIMgr ui;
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
    const auto reached = [&](std::int32_t screen) {
        return [&, screen] { return states->GetCurrentStateId() == screen && !states->IsBusy(); };
    };
    ASSERT_TRUE(pump(reached(1)));

    // The room and the operator's page that follows the login, both reached
    // while connected.
    for (const std::int32_t screen : {5, 13}) {
        SCOPED_TRACE(screen);
        devserver::DevServer server({kKeyBytePosition, {}});
        ASSERT_TRUE(server.Listen(0, error)) << error;
        std::thread serverThread([&] { server.RunDemo(); });
        const std::vector<std::string> hosts = {"127.0.0.1"};
        const std::vector<std::uint16_t> ports = {static_cast<std::uint16_t>(server.Port())};
        ASSERT_TRUE(net.Connect(0, 0, &hosts, &ports));
        ASSERT_TRUE(pump([&] { return net.IsConnected() && net.HasKey(); }));
        states->ChangeState(screen);
        ASSERT_TRUE(pump(reached(screen)));
        EXPECT_FALSE(ui.IsMessageBoxShown());
        const int boxesBefore = ui.GetMessageBoxesCreated();

        server.Stop();
        serverThread.join();
        ASSERT_TRUE(pump([&] { return ui.IsMessageBoxShown(); }));
        EXPECT_EQ(ui.GetMessageBoxType(), 1);
        EXPECT_EQ(ui.GetMessageBoxText(), "\xD3\xEB\xB7\xFE\xCE\xF1\xC6\xF7\xC1\xAC\xBD\xD3\xD6\xD0\xB6\xCF!");
        EXPECT_TRUE(game.IsConnectionLostShown());

        // Shown once: the next frames do not raise it again.
        pump([] { return false; }, 50);
        EXPECT_EQ(ui.GetMessageBoxesCreated(), boxesBefore + 1);

        // The box's button leads back to the login screen, where a lost
        // connection is not reported.
        ui.PressMessageBoxButton(0);
        EXPECT_FALSE(game.IsConnectionLostShown());
        ASSERT_TRUE(pump(reached(1)));
        // Gone once its closing effects have run.
        EXPECT_TRUE(pump([&] { return !ui.IsMessageBoxShown(); }));
        pump([] { return false; }, 50);
        EXPECT_EQ(ui.GetMessageBoxesCreated(), boxesBefore + 1);
    }

    // The registration page follows the login screen without a connection:
    // there is none to lose.
    states->ChangeState(13);
    ASSERT_TRUE(pump(reached(13)));
    pump([] { return false; }, 50);
    EXPECT_FALSE(ui.IsMessageBoxShown());
    EXPECT_FALSE(game.IsConnectionLostShown());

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
