// The shop's page as the client draws it: the game object's frames on a
// real device over the sample installation, the shop entered with a local
// player and a catalogue handed over in the server's messages, its item
// cards filled step by step beside the player's mannequin, a coat tried
// on, and the set page; compared with tests/data references.
#include "State/StateShop.h"

#include "2DControl/CtlAvtShow.h"
#include "2DControl/QelUIMgr.h"
#include "System/CameraMgr.h"
#include "System/FontMgr.h"
#include "System/GameApp.h"
#include "System/InputMgrDInput.h"
#include "System/ResourceMgr.h"
#include "System/Timer.h"
#include "System/UIPicMgr.h"
#include "game/BGMgr.h"
#include "game/GameNetHandler.h"
#include "game/PlayerMgr.h"
#include "game/StateId.h"
#include "game/StateMgr.h"
#include "platform/Gbk.h"
#include "sound/SoundMgr.h"
#include "sound/SysMusic.h"
#include "tests/System/ScreenTest.h"
#include "tests/game/Payload.h"
#include "tests/game/TestScreen.h"
#include "tests/support/SampleInstallSupport.h"
#include "tests/support/TestSupport.h"
#include "world/DressTable.h"
#include "world/EffectSys.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using render_test::MatchesReference;

namespace {

constexpr int kTolerance = 8;
// kNone goes out for an offer without a term of days and in the field every offer record carries
// before its days; kEnd fills the member slots a set leaves unused.
constexpr std::uint32_t kNone = 0xFFFFFFFFu, kEnd = 0x7FFFFFFFu;

// One record of the catalogue message, sent by LoadCatalogue. An offer that stops at the name
// takes the defaults: key 2 goes out with days 0xFFFFFFFF and level 1.
struct Offer {
    std::uint32_t key, item;
    std::uint8_t currency;
    std::uint32_t price;
    const char* name;
    std::uint32_t days = kNone, level = 1;
};

// The men's coats, trousers and shoes of the sample, in M coins, and two
// men's sets.
const Offer kOffers[] = {
    {1, 960, 1, 60, "酷炫@街头夹克", 30, 5},  {2, 972, 1, 45, "清纯@白衬衫"},
    {3, 980, 1, 80, "制服@西装", 30, 10},     {4, 1450, 1, 90, "最新%时尚@皮衣", kNone, 20},
    {5, 1460, 1, 120, "喜庆&红色唐装"},        {6, 300001, 1, 150, "街头套装"},
    {7, 300002, 1, 160, "最新%绅士套装", 30},
};

// Brings the whole client up to a running shop in SetUp, so that a test only clicks, settles and
// compares a shot. Time is the fake clock's and moves only through Frame, which makes the number
// of frames run, and with it the state of fades and motions, the same in each run.
class ShopPictureTest : public ScreenTest {
protected:
    ShopPictureTest() : ScreenTest(800, 600) {}
    void SetUp() override
    {
        ScreenTest::SetUp();
        // The base may skip the test, and a skip does not end this function by itself. TearDown
        // asks the same question, so nothing is shut down that was not started here.
        if (IsSkipped())
            return;
        // A fatal failure inside a helper only returns from the helper; the wrapper makes it end
        // SetUp as well.
        ASSERT_NO_FATAL_FAILURE(InstallSample(Dir()));
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
        // Events left in SDL's queue would otherwise reach the first input update.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        clock.Set(now);
        frameTimer.Update();
        appCamera.InitFixed({0, 100, -420}, {0, 90, 0});
        cameras.SetAspect(800.0f / 600.0f);
        cameras.ChangeCamera(&appCamera);
        fonts.SetFactory(new CFontFactoryD3DWin);
        fonts.InitDefaultFont();
        ASSERT_NE(fonts.GetDefaultFont(), 0u) << "no CJK font installed";
        ASSERT_TRUE(music.Init());
        sound.InitChannels();
        input.Initialize();
        game.Init();
        ui.Initialize();
        effects.Init();
        ASSERT_TRUE(GetDressTable().Load());
        pictures.LoadPics("logindlg\\");
        // The player's level 12 lies between the offers' levels 10 and 20, and 120 mCoins equal
        // the price of key 5 but are below the 150 and 160 of the two sets. Changing these numbers
        // may change the reference pictures.
        SUserInfo me;
        me.nickname = "Dancer";
        me.sex = 1;
        me.level = 12;
        me.gCoins = 5000;
        me.mCoins = 120;
        me.pPoints = 200;
        me.SetDefaultDress();
        players.AddPlayer(me, true, true);
        net.SetConnected(true);
        CBGMgr::GetInstance()->ChangeScene(kStateShop);
        CStateMgr::GetInstance()->ChangeState(kStateShop);
        ASSERT_TRUE(RunUntil(kStateShop));
        shop = dynamic_cast<CStateShop*>(CStateMgr::GetInstance()->GetCurrentState());
        ASSERT_NE(shop, nullptr);
        // The messages go to the state manager's current screen, so the shop has to be running
        // first. IsWaiting must be false afterwards, which shows that the three messages were
        // enough to end its wait.
        LoadCatalogue();
        ASSERT_FALSE(shop->IsWaiting());
    }
    void TearDown() override
    {
        if (!IsSkipped()) {
            game.Shutdown();
            ui.Shutdown();
            effects.ReleaseAll();
            CCtlAvtShow::ReleaseHierarchy();
            fonts.Shutdown();
            input.Shutdown();
            CloseSampleInstall();
            SDL_QuitSubSystem(SDL_INIT_EVENTS);
        }
        ScreenTest::TearDown();
    }
    // Hands the message straight to the state manager, without the network handler, so its effects
    // do not wait for a frame.
    void Receive(std::uint16_t id, const Payload& payload)
    {
        CMsg message = payload.Msg(id);
        CStateMgr::GetInstance()->OnMessage(message);
    }
    // Sends 5013, then the offers in 5015, then the sets' members in 5011. Fields are written in
    // wire order without names or padding, so a field added or moved here shifts all that follow
    // it.
    void LoadCatalogue()
    {
        Payload page;
        page.u32(std::uint32_t(std::size(kOffers))).u8(0);
        // The names are UTF-8 in this source and GBK in the message. Key 1 goes out as 1, 1, 960,
        // 1, 60, its name, 0xFFFFFFFF, 30, 5.
        for (const Offer& o : kOffers)
            page.u32(o.key).u8(1).u32(o.item).u8(o.currency).u32(o.price).str(gbk::FromUtf8(o.name)).u32(kNone)
                .u32(o.days).u32(o.level);
        Payload sets;
        sets.u32(0).u32(2).u8(0);
        // Members and ids pair up by index, and the ids are the items of offers 6 and 7. The count
        // of 2 in the header and the loop's bound must follow if a set is added.
        const std::vector<std::vector<std::uint32_t>> members = {{960, 1451, 962}, {980, 1452}};
        const std::uint32_t ids[] = {300001, 300002};
        for (std::size_t s = 0; s < 2; ++s) {
            sets.u32(ids[s]).u8(0);
            // Each set carries six slots whatever its size: 300002 sends 980 and 1452, then kEnd
            // four times.
            for (std::size_t i = 0; i < 6; ++i)
                sets.u32(i < members[s].size() ? members[s][i] : kEnd).u32(1).str("m");
        }
        Receive(5013, Payload().u32(3).u32(0).u32(1).u32(0));
        Receive(5015, page);
        Receive(5011, sets);
    }
    // The clock moves before input and game run, so both see the new time within the same frame.
    void Frame(std::uint32_t ms = 20)
    {
        now += ms;
        clock.Set(now);
        input.Update();
        game.Tick();
    }
    // Looks before each frame, so a screen already running costs none. It gives up after 300
    // frames, 6000 ms of the fake clock, instead of hanging the test.
    bool RunUntil(std::int32_t screen)
    {
        for (int i = 0; i < 300; ++i) {
            const CStateMgr& states = *CStateMgr::GetInstance();
            if (states.GetCurrentStateId() == screen && states.GetCurrentState()->GetPhase() == IState::kRunning)
                return true;
            Frame();
        }
        return false;
    }
    // Preloading steps, then frames enough for the fade and the motions.
    void Settle(int steps)
    {
        // Each of these frames lasts longer than kPreloadMs, so one frame is enough for the
        // interval to pass. The 60 frames below add 1200 ms, also when steps is 0.
        for (int i = 0; i < steps; ++i)
            Frame(CStateShop::kPreloadMs + 1);
        for (int i = 0; i < 60; ++i)
            Frame();
    }
    // Fires the control's click handlers directly; no mouse position or hit test is involved.
    void Click(const char* name)
    {
        CCtlBase* control = ui.FindControl(name);
        ASSERT_NE(control, nullptr) << name;
        control->GetClickList().Fire3(1, control, 0);
    }
    platform::Image Shot()
    {
        platform::Image image;
        // ASSERT_TRUE cannot be used in a function that returns a value.
        EXPECT_TRUE(m_render->GetDevice()->ReadRenderTarget(image));
        // Makes each pixel opaque, so that alpha left in the render target does not count in the
        // comparison: 0x40123456 becomes 0xFF123456.
        for (auto& pixel : image.pixels)
            pixel |= 0xFF000000;
        return image;
    }

    std::uint32_t now = 1000;
    testing_support::FakeClock clock{1000};
    CFrameTimer frameTimer;
    CNormalTimer gameClock;
    CCameraMgr cameras;
    CCamera appCamera;
    CGameNetHandler net;
    CInputMgrDInput input;
    CUIPicMgr pictures;
    CFontMgr fonts;
    CQelUIMgr ui;
    CResourceMgr resources;
    CSysMusic music;
    CSoundMgr sound;
    CEffectSys effects;
    CPlayerMgr players;
    CStateShop* shop = nullptr;
    // As a member it is registered before SetUp runs, and so before game.Init and the first change
    // of screen.
    test_screen::Registration login{{kStateLogin}};
    // Declared last, so it is built after the managers above and destroyed before them.
    CGameApp game;
};

} // namespace

TEST_F(ShopPictureTest, TheItemPageShowsFilledCardsBesideTheMannequinWearingATriedCoat)
{
    // The cards are filled before the coat is tried on; the second Settle adds no preloading step,
    // only time for the motions.
    Settle(5);
    Click("fitnormal_2");
    Settle(0);
    EXPECT_TRUE(MatchesReference(Shot(), "shop_items.png", kTolerance));
}

TEST_F(ShopPictureTest, TheSetPageShowsTheDressedSets)
{
    // The page is changed first, so the two preloading steps run on the set page, which has two
    // sets to show.
    Click("suit");
    Settle(2);
    EXPECT_TRUE(MatchesReference(Shot(), "shop_sets.png", kTolerance));
}
