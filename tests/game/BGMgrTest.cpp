// The background scenes: which screen numbers the manager takes and when it
// switches, each scene's first frames drawn from the sample installation
// (its layout and pictures in the background layer, the 3D effects over it),
// the scene-effects option, and a layout that lacks names a scene looks for.
#include "game/BGMgr.h"
#include "game/BGScene.h"
#include "game/GameNetHandler.h"

#include "2DControl/CtlStatic.h"
#include "2DControl/EftTimed.h"
#include "2DControl/QelUIMgr.h"
#include "System/ArcFile.h"
#include "System/CameraMgr.h"
#include "System/GameConfig.h"
#include "System/LogMgr.h"
#include "System/ResourceMgr.h"
#include "System/Timer.h"
#include "System/UIPicMgr.h"
#include "platform/InstallConfig.h"
#include "platform/PathResolver.h"
#include "tests/System/ScreenTest.h"
#include "tests/support/TestSupport.h"
#include "world/Effect.h"
#include "world/EffectSys.h"
#include "world/Random.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

using render_test::MatchesReference;
using testing_support::BuiltProgram;
using testing_support::ReadFileBytes;

namespace {

template <typename T>
bool Shows(const CBGMgr& bg)
{
    return dynamic_cast<T*>(bg.GetCurrentScene()) != nullptr;
}

} // namespace

TEST(BGMgrTest, TakesScreenNumbersByTheConnectionRuleAndSwitchesAtTheNextUpdate)
{
    CGameNetHandler net;
    CBGMgr bg;

    // Disconnected: only the login scene, and 13 once it shows.
    bg.ChangeScene(3);
    bg.ChangeScene(13);
    EXPECT_EQ(bg.GetRequestedNumber(), 0);
    bg.ChangeScene(1);
    EXPECT_EQ(bg.GetRequestedNumber(), 1);
    EXPECT_EQ(bg.GetCurrentScene(), nullptr) << "nothing switches before the update";
    bg.Update();
    EXPECT_EQ(bg.GetCurrentNumber(), 1);
    EXPECT_TRUE(Shows<CBGLogin>(bg));
    bg.ChangeScene(3);
    EXPECT_EQ(bg.GetRequestedNumber(), 0);
    bg.ChangeScene(13);
    EXPECT_EQ(bg.GetRequestedNumber(), 13);
    bg.Update();
    EXPECT_EQ(bg.GetCurrentNumber(), 13);
    EXPECT_EQ(bg.GetPreviousNumber(), 1);
    EXPECT_EQ(bg.GetCurrentScene(), nullptr);

    // Connected: every number is taken and the last request of a frame wins.
    net.SetConnected(true);
    const struct {
        std::vector<std::int32_t> requests;
        bool (*shows)(const CBGMgr&);
    } steps[] = {
        {{3}, &Shows<CBGLobby>},
        {{8}, [](const CBGMgr& b) { return b.GetCurrentScene() == nullptr; }},
        {{5}, &Shows<CBGEmpty>},
        {{2, 4}, &Shows<CBGMatchLobby>},
        {{6}, &Shows<CBGEmpty>},
        {{7}, &Shows<CBGTeaching>},
        {{1, 10}, &Shows<CBGShop>},
        {{2}, &Shows<CBGLobbySel>},
    };
    std::int32_t previous = bg.GetCurrentNumber();
    for (const auto& step : steps) {
        for (const std::int32_t n : step.requests)
            bg.ChangeScene(n);
        bg.Update();
        EXPECT_EQ(bg.GetCurrentNumber(), step.requests.back());
        EXPECT_EQ(bg.GetPreviousNumber(), previous);
        EXPECT_TRUE(step.shows(bg)) << step.requests.back();
        previous = step.requests.back();
    }

    // The number already shown stays asked for and changes nothing.
    const CBGScene* shown = bg.GetCurrentScene();
    bg.ChangeScene(2);
    bg.Update();
    EXPECT_EQ(bg.GetRequestedNumber(), 2);
    EXPECT_EQ(bg.GetCurrentScene(), shown);
    EXPECT_EQ(bg.GetPreviousNumber(), 10);

    bg.Shutdown();
    EXPECT_EQ(bg.GetCurrentScene(), nullptr);
}

namespace {

constexpr int kTolerance = 8;
// Each cell is the 800 x 600 frame at half size.
constexpr std::uint32_t kCellW = 400, kCellH = 300;

class BGSceneScreenTest : public ScreenTest {
protected:
    BGSceneScreenTest() : ScreenTest(800, 600) {}
    void SetUp() override
    {
        ScreenTest::SetUp();
        if (IsSkipped())
            return;
        for (const char* file : {"Datas.sai", "Datas.sac", "install.cfg"})
            std::filesystem::copy_file(BuiltProgram("install") / file, Dir() / file);
        std::string error;
        auto config = platform::InstallConfig::Parse(ReadFileBytes("install.cfg"), "install.cfg", error);
        ASSERT_TRUE(config) << error;
        platform::SetInstallConfig(*config);
        platform::ClearPathCache();
        CArcFile::StartArc("Datas");
        ASSERT_TRUE(CArcFile::IsOpen());
        clock.Set(now);
        frame.Update();
        settings.SetShowSceneEffects(1);
        pictures = std::make_unique<CUIPicMgr>();
        resources = std::make_unique<CResourceMgr>();
        cameras = std::make_unique<CCameraMgr>();
        cameras->GetDefaultCamera().InitFixed({0, 60, -1800}, {0, 60, 0});
        cameras->SetAspect(800.0f / 600.0f);
        cameras->Update();
        effects = std::make_unique<CEffectSys>();
        effects->Init();
        ASSERT_TRUE(effects->IsPoolLinked());
        GlobalRandom().seed(5489u);
        ui.Initialize();
        net.SetConnected(true);
    }
    void TearDown() override
    {
        bg.Shutdown();
        ui.Shutdown();
        if (effects)
            effects->ReleaseAll();
        effects.reset();
        cameras.reset();
        resources.reset();
        pictures.reset();
        ClearArcFolder();
        CArcFile::EndArc();
        platform::SetInstallConfig({});
        ScreenTest::TearDown();
    }
    // One frame of the game's update order: clocks, background, UI, effects.
    void Frame(std::uint32_t ms)
    {
        now += ms;
        clock.Set(now);
        frame.Tick();
        bg.Update();
        ui.Update();
        effects->Update();
    }
    // The background layer, then the 3D effects of pass 0 over it, at half
    // size into cell `index` of the strip.
    void DrawCell(platform::Image& strip, std::uint32_t index)
    {
        ASSERT_TRUE(m_render->BeginScene());
        m_render->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f);
        ui.RenderBackground();
        m_render->SetViewMatrix(cameras->GetViewMatrix());
        m_render->SetProjectionMatrix(&cameras->GetProjectionMatrix());
        effects->Render(0);
        m_render->EndScene();
        platform::Image image;
        ASSERT_TRUE(m_render->GetDevice()->ReadRenderTarget(image));
        for (std::uint32_t y = 0; y < kCellH; ++y)
            for (std::uint32_t x = 0; x < kCellW; ++x) {
                std::uint32_t sum[3] = {};
                for (std::uint32_t dy = 0; dy < 2; ++dy)
                    for (std::uint32_t dx = 0; dx < 2; ++dx)
                        for (int c = 0; c < 3; ++c)
                            sum[c] += (image.At(2 * x + dx, 2 * y + dy) >> (8 * c)) & 0xFF;
                std::uint32_t pixel = 0xFF000000;
                for (int c = 0; c < 3; ++c)
                    pixel |= ((sum[c] + 2) / 4) << (8 * c);
                strip.pixels[std::size_t(y) * strip.width + index * kCellW + x] = pixel;
            }
    }

    std::uint32_t now = 1000;
    testing_support::FakeClock clock{1000};
    CFrameTimer frame;
    CGameConfig settings;
    std::unique_ptr<CUIPicMgr> pictures;
    std::unique_ptr<CResourceMgr> resources;
    std::unique_ptr<CCameraMgr> cameras;
    std::unique_ptr<CEffectSys> effects;
    CQelUIMgr ui;
    CGameNetHandler net;
    CBGMgr bg;
};

} // namespace

// The frame that builds the scene, then 0.5 s and 1 s later: the fades of
// the restarted effects come up from nothing, the moves and turns run, the
// flagged controls fill their rectangles and the 3D effects show over the
// lobbies.
TEST_F(BGSceneScreenTest, EachSceneFirstFrames)
{
    const struct {
        std::int32_t number;
        const char* reference;
    } cases[] = {
        {1, "bg_login.png"},   {2, "bg_lobbysel.png"}, {3, "bg_lobby.png"},
        {4, "bg_match.png"},   {7, "bg_teaching.png"}, {10, "bg_shop.png"},
    };
    for (const auto& c : cases) {
        effects->StopAll();
        GlobalRandom().seed(5489u);
        bg.ChangeScene(c.number);
        platform::Image strip;
        strip.width = kCellW * 3;
        strip.height = kCellH;
        strip.pixels.assign(std::size_t(strip.width) * strip.height, 0);
        Frame(16);
        ASSERT_EQ(bg.GetCurrentNumber(), c.number);
        DrawCell(strip, 0);
        for (int i = 0; i < 31; ++i)
            Frame(16);
        DrawCell(strip, 1);
        for (int i = 0; i < 31; ++i)
            Frame(16);
        DrawCell(strip, 2);
        EXPECT_TRUE(MatchesReference(strip, c.reference, kTolerance)) << c.number;
    }
}

TEST_F(BGSceneScreenTest, BuildsTheLayoutStartsItsEffectsAndTearsDown)
{
    bg.ChangeScene(3);
    Frame(16);
    auto* lobby = dynamic_cast<CBGLobby*>(bg.GetCurrentScene());
    ASSERT_NE(lobby, nullptr);
    ASSERT_EQ(lobby->GetEffects3D().size(), 1u);
    EXPECT_EQ(lobby->GetEffects3D()[0]->GetId(), 70);
    ASSERT_NE(ui.FindControl("newyear"), nullptr);
    EXPECT_FALSE(ui.FindControl("newyear")->IsVisible());
    for (const char* name : {"only", "pingl-g", "fly01"})
        EXPECT_TRUE(ui.FindControl(name)->m_stretch) << name;
    EXPECT_FALSE(ui.FindControl("lightbeam")->m_stretch) << "only the listed controls";
    for (const char* name : {"trans", "fadein1", "lightmov", "pingmov"})
        EXPECT_TRUE(ui.FindEffect(name)->IsRunning()) << name;
    EXPECT_NE(pictures->GetPic("BG\\BG_Lobby\\sky.an"), 0u);

    // A screen without a background: the layer empties, the pictures go,
    // the 3D effect stops.
    bg.ChangeScene(8);
    Frame(16);
    EXPECT_EQ(bg.GetCurrentScene(), nullptr);
    EXPECT_EQ(ui.GetLayer(IUIMgr::kBackgroundLayer)->GetFirstChild(), nullptr);
    EXPECT_EQ(ui.FindControl("only"), nullptr);
    EXPECT_EQ(pictures->GetPic("BG\\BG_Lobby\\sky.an"), 0u);
    EXPECT_EQ(effects->GetRunningCount(), 0);
}

TEST_F(BGSceneScreenTest, TheMatchLobbyShowsItsSpotlightsOnlyWithTheSceneEffectsOption)
{
    for (const std::uint8_t option : {1, 0}) {
        settings.SetShowSceneEffects(option);
        bg.ChangeScene(4);
        Frame(16);
        auto* match = dynamic_cast<CBGMatchLobby*>(bg.GetCurrentScene());
        ASSERT_NE(match, nullptr);
        ASSERT_EQ(match->GetEffects3D().size(), 2u);
        for (const auto& effect : match->GetEffects3D())
            EXPECT_EQ(effect->GetInstanceId() != CEffect::kNone, option == 1) << int(option);
        bg.ChangeScene(8);
        Frame(16);
    }
}

// A layout without some of the names its scene looks for still builds: each
// missing name is skipped and logged, the names it has are acted on.
TEST_F(BGSceneScreenTest, NamesTheLayoutLacksAreSkippedAndLogged)
{
    CLogMgr log;
    const std::int32_t before = log.GetPrimaryTarget()->GetEventCount();
    static const SBGSceneDesc desc{
        "BG\\BG_Teaching\\", "BG\\BG_Teaching\\BG_Teaching.xml", {"nosuch"}, {"teacher", "missing"}, {}, false, true,
    };
    {
        CBGLayoutScene scene(desc);
        EXPECT_TRUE(ui.FindControl("teacher")->m_stretch);
        EXPECT_EQ(log.GetPrimaryTarget()->GetEventCount() - before, 3);
        Frame(16);
    }
    EXPECT_EQ(ui.FindControl("teacher"), nullptr);
}
