/*
 * A screen as the client runs it: the game object's frames on a real device
 * over the sample installation, with the camera manager, the render queue,
 * the sound channels and the effect system of the client, a local player
 * and a network handler that keeps what is sent. The test asks for a screen
 * coming from another (test screens stand in for the numbers around it),
 * steps frames on a clock it moves, moves and clicks the mouse through the
 * UI manager as the input manager hands the events on, and reads the screen
 * as drawn. Without an X display the test is skipped.
 */
#pragma once

#include "2DControl/MessageBoxDlg.h"
#include "2DControl/QelUIMgr.h"
#include "System/Camera.h"
#include "System/CameraMgr.h"
#include "System/FontMgr.h"
#include "System/GameApp.h"
#include "System/GameConfig.h"
#include "System/InputMgrDInput.h"
#include "System/ResourceMgr.h"
#include "System/Timer.h"
#include "System/UIPicMgr.h"
#include "game/BGMgr.h"
#include "game/MailList.h"
#include "game/PlayerMgr.h"
#include "game/StateMgr.h"
#include "platform/Gbk.h"
#include "sound/SoundMgr.h"
#include "sound/SysMusic.h"
#include "tests/2DControl/UITestSupport.h"
#include "tests/System/ScreenTest.h"
#include "tests/game/Payload.h"
#include "tests/game/TestScreen.h"
#include "tests/support/SampleInstallSupport.h"
#include "tests/support/TestSupport.h"
#include "world/DressTable.h"
#include "world/EffectSys.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

class GameScreenFixture : public ScreenTest {
protected:
    using Bytes = std::vector<std::uint8_t>;
    // The input manager's event types and the Escape key.
    static constexpr std::uint32_t kLeftPress = 1, kLeftRelease = 4, kMove = 7, kKeyUp = 13, kEscape = 1;

    struct Vec2 {
        int x = 0, y = 0;
    };

    explicit GameScreenFixture(std::initializer_list<std::int32_t> standIns)
        : ScreenTest(800, 600), standIns(std::vector<std::int32_t>(standIns))
    {
    }
    void SetUp() override
    {
        ScreenTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_NO_FATAL_FAILURE(InstallSample(Dir()));
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        clock.Set(now);
        frameTimer.Update();
        appCamera.InitFixed({0, 100, -420}, {0, 90, 0});
        cameras.SetAspect(800.0f / 600.0f);
        cameras.ChangeCamera(&appCamera);
        fonts.SetFactory(new CFontFactoryD3DWin);
        fonts.InitDefaultFont();
        ASSERT_NE(fonts.GetDefaultFont(), 0u) << "no CJK font installed";
        // Music is played, to no device.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        ASSERT_TRUE(music.Init());
        sound.InitChannels();
        input.Initialize();
        game.Init();
        ui.Initialize();
        effects.Init();
        ASSERT_TRUE(GetDressTable().Load());
        pictures.PreloadCommon();
        SUserInfo me;
        me.nickname = "Dancer";
        me.sex = 1;
        me.level = 12;
        me.SetDefaultDress();
        players.AddPlayer(me, true, true);
        net.SetConnected(true);
    }
    void TearDown() override
    {
        if (!IsSkipped()) {
            game.Shutdown();
            ui.Shutdown();
            effects.ReleaseAll();
            fonts.Shutdown();
            input.Shutdown();
            CloseSampleInstall();
            SDL_QuitSubSystem(SDL_INIT_EVENTS);
        }
        ScreenTest::TearDown();
    }

    // Screen `number` come to from `from`, running, its fade-in over, and
    // what was sent so far forgotten but for the screen's own requests;
    // `onTheWay` runs on `from`.
    bool Enter(std::int32_t number, std::int32_t from, const std::function<void()>& onTheWay = {})
    {
        CStateMgr& states = *CStateMgr::GetInstance();
        states.ChangeState(from);
        if (!RunUntil(from))
            return false;
        if (onTheWay)
            onTheWay();
        net.sent.clear();
        net.replies.clear();
        CBGMgr::GetInstance()->ChangeScene(number);
        states.ChangeState(number);
        if (!RunUntil(number))
            return false;
        Frames(60);
        return true;
    }
    void Frame(std::uint32_t ms = 20)
    {
        now += ms;
        clock.Set(now);
        input.Update();
        game.Tick();
    }
    void Frames(int n, std::uint32_t ms = 20)
    {
        for (int i = 0; i < n; ++i)
            Frame(ms);
    }
    bool RunUntil(std::int32_t screen, int frames = 300)
    {
        for (int i = 0; i < frames; ++i) {
            const CStateMgr& states = *CStateMgr::GetInstance();
            if (states.GetCurrentStateId() == screen && states.GetCurrentState()->GetPhase() == IState::kRunning)
                return true;
            Frame();
        }
        return false;
    }
    bool StepUntil(const std::function<bool()>& done, int frames = 200)
    {
        for (int i = 0; i < frames && !done(); ++i)
            Frame();
        return done();
    }
    std::int32_t Current() const { return CStateMgr::GetInstance()->GetCurrentStateId(); }
    void Receive(std::uint16_t id, const Payload& payload)
    {
        CMsg message = payload.Msg(id);
        CStateMgr::GetInstance()->OnMessage(message);
    }

    // The mouse, then a frame for the UI manager's update.
    void Send(std::uint32_t type, int x, int y) { ui.HandleInput(InputEvent{type, 0, Point(x, y)}); }
    void MoveTo(int x, int y)
    {
        Send(kMove, x, y);
        Frame();
    }
    void Press(int x, int y)
    {
        Send(kMove, x, y);
        Send(kLeftPress, x, y);
        Frame();
    }
    void Click(int x, int y)
    {
        for (std::uint32_t type : {kMove, kLeftPress, kLeftRelease})
            Send(type, x, y);
        Frame();
    }
    // The middle of the shown control `name` on the screen.
    Vec2 Centre(const std::string& name)
    {
        CCtlBase* control = ui.FindControl(name);
        EXPECT_NE(control, nullptr) << name;
        if (!control)
            return {};
        const D3DXVECTOR2 at =
            control->LocalToScreen(D3DXVECTOR2(float(control->m_rect.right - control->m_rect.left) / 2,
                                               float(control->m_rect.bottom - control->m_rect.top) / 2));
        return {int(at.x), int(at.y)};
    }
    void ClickOn(const std::string& name)
    {
        const Vec2 at = Centre(name);
        Click(at.x, at.y);
    }
    void MoveOnto(const std::string& name)
    {
        const Vec2 at = Centre(name);
        MoveTo(at.x, at.y);
    }
    void Escape()
    {
        ui.HandleInput(InputEvent{kKeyUp, kEscape, 0});
        Frame();
    }
    // The open box's button pressed, and frames for its answer.
    void AnswerBox(int result)
    {
        CMessageBoxDlg* box = ui.GetMessageBox();
        ASSERT_NE(box, nullptr);
        for (int i = 0; i < 20 && !box->IsOpened(); ++i)
            Frame();
        box->Press(result);
        Frames(10);
    }
    platform::Image Shot()
    {
        platform::Image image;
        EXPECT_TRUE(m_render->GetDevice()->ReadRenderTarget(image));
        for (auto& pixel : image.pixels)
            pixel |= 0xFF000000;
        return image;
    }
    std::vector<Bytes> Sent()
    {
        std::vector<Bytes> frames;
        for (CMsg& m : net.sent)
            frames.push_back(RecordingNet::Frame(m));
        return frames;
    }
    std::vector<std::uint16_t> SentIds()
    {
        std::vector<std::uint16_t> ids;
        for (CMsg& m : net.sent)
            ids.push_back(m.GetID());
        return ids;
    }

    std::uint32_t now = 1000;
    testing_support::FakeClock clock{1000};
    CFrameTimer frameTimer;
    CNormalTimer gameClock;
    CCameraMgr cameras;
    CCamera appCamera;
    RecordingNet net;
    CInputMgrDInput input;
    CUIPicMgr pictures;
    CFontMgr fonts;
    CQelUIMgr ui;
    CResourceMgr resources;
    CSysMusic music;
    CSoundMgr sound;
    CEffectSys effects;
    CPlayerMgr players;
    CMailList mails;
    CGameConfig config;
    test_screen::Registration standIns;
    CGameApp game;
};
