// The web-page screen inside the state manager, with the sample
// installation's layout and a network handler that keeps what is sent:
// which buttons and panels each selector shows, the match entry's request
// and answers, the notice after a match, where "close" leads, a page that
// cannot be made, and a connection lost after the login.
#include "State/StateWeb.h"

#include "2DControl/CtlBase.h"
#include "System/LogMgr.h"
#include "System/Timer.h"
#include "platform/Gbk.h"
#include "tests/game/ScreenFixture.h"
#include "tests/game/TestScreen.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class StateWebTest : public ScreenFixture {
protected:
    // The web-page screen with `selector`, come to from screen `from` (0:
    // from none), its fade-in over and its page made.
    CStateWeb* Open(std::uint8_t selector, std::int32_t from)
    {
        config.m_webPageSelector = selector;
        Run(13, from);
        ui.StopFade();
        Frames();
        return dynamic_cast<CStateWeb*>(states->GetCurrentState());
    }
    CCtlBase* Find(const char* name) { return ui.FindControl(name); }
    void Click(const char* name)
    {
        CCtlBase* button = Find(name);
        ASSERT_NE(button, nullptr) << name;
        button->GetClickList().Fire3(0, button, 0);
    }
    // Lets a started fade end and the change it leads to happen.
    std::int32_t ScreenAfterFade()
    {
        ui.StopFade();
        Frames(5);
        return states->GetCurrentStateId();
    }

    static constexpr const char* kWebHost = "WebHost = 127.0.0.1:18480\n";
    test_screen::Registration screens{{1, 2, 3, 4, 9}};
};

} // namespace

TEST_F(StateWebTest, EachSelectorShowsItsButtonsPanelAndPageArea)
{
    const struct {
        std::uint8_t selector;
        bool next, cancel, close, normal, match;
    } cases[] = {
        {1, true, true, false, true, false},
        {10, false, false, false, false, true},
        {0, false, false, true, true, false},
        {5, false, false, true, true, false},
    };
    for (const auto& c : cases) {
        ASSERT_NE(Open(c.selector, 3), nullptr) << int(c.selector);
        EXPECT_EQ(Find("next")->IsVisible(), c.next) << int(c.selector);
        EXPECT_EQ(Find("cancel")->IsVisible(), c.cancel) << int(c.selector);
        EXPECT_EQ(Find("close")->IsVisible(), c.close) << int(c.selector);
        EXPECT_EQ(Find("NormalWeb")->IsVisible(), c.normal) << int(c.selector);
        EXPECT_EQ(Find("MatchWeb")->IsVisible(), c.match) << int(c.selector);
    }
}

TEST_F(StateWebTest, TheMobilePageTakesTheQueryOnceEncoded)
{
    UseConfig(kConfig + std::string(kWebHost));
    config.m_webQuery = "id=a b&admin=1";
    CStateWeb* web = Open(7, 3);
    ASSERT_NE(web, nullptr);
    EXPECT_EQ(web->GetAddress(), "http://127.0.0.1:18480/client/mobile.html?id=a%20b%26admin%3D1");
    EXPECT_EQ(config.m_webQuery, "");
    // Selector 0 carries the command line's area.
    config.m_areaNumber = 7;
    web = Open(0, 1);
    ASSERT_NE(web, nullptr);
    EXPECT_EQ(web->GetAddress(), "http://127.0.0.1:18480/client/index.php?areaid=7");
}

TEST_F(StateWebTest, EnterAsksForTheStoredChannelAndARefusalShowsItsCode)
{
    room.serverIndex = 5;
    room.channelIndex = 0x0102;
    ASSERT_NE(Open(10, 2), nullptr);
    Click("enter");
    ASSERT_EQ(net.sent.size(), 1u);
    // Size 8, id 1004, group 5, channel 0x0102.
    EXPECT_EQ(RecordingNet::Frame(net.sent[0]),
              (std::vector<std::uint8_t>{0x08, 0x00, 0xEC, 0x03, 0x05, 0x00, 0x02, 0x01}));
    EXPECT_TRUE(net.replies[0]);

    const struct {
        std::int32_t code;
        const char* text;
    } refusals[] = {{-1, "频道已满"},         {-2, "频道不存在"},          {-3, "非开放时间"},
                    {-4, "比赛时间不能进入"}, {-5, "G币/M币不足,请检查"}, {-9, ""}};
    for (const auto& r : refusals) {
        Receive(1005, Payload().i32(1).i32(r.code));
        Frames();
        EXPECT_EQ(ui.GetMessageBoxType(), 1) << r.code;
        EXPECT_EQ(ui.GetMessageBoxText(), gbk::FromUtf8(r.text)) << r.code;
        // The page's area hides under the box and comes back once it closes.
        EXPECT_FALSE(Find("MatchWebPos")->IsVisible()) << r.code;
        ui.PressMessageBoxButton(0);
        Frames();
        EXPECT_TRUE(Find("MatchWebPos")->IsVisible()) << r.code;
    }
    EXPECT_EQ(states->GetCurrentStateId(), 13);

    // While a fade runs "enter" sends nothing; once in, the match lobby.
    ui.StartFadeOut(1000);
    Click("enter");
    EXPECT_EQ(net.sent.size(), 1u);
    ui.StopFade();
    Receive(1005, Payload().i32(0));
    EXPECT_EQ(ScreenAfterFade(), 4);
}

TEST_F(StateWebTest, AfterAMatchGameTheNoticeShowsAndCloseLeadsToTheServerSelection)
{
    ASSERT_NE(Open(5, 9), nullptr);
    EXPECT_EQ(ui.GetMessageBoxText(), gbk::FromUtf8("本轮大赛已经结束,相关大赛信息请关注官方公告"));
    EXPECT_FALSE(Find("WebPos")->IsVisible());
    ui.PressMessageBoxButton(0);
    Frames();
    EXPECT_TRUE(Find("WebPos")->IsVisible());
    Click("close");
    EXPECT_EQ(ScreenAfterFade(), 2);
}

TEST_F(StateWebTest, CloseAndEscapeReturnWhereThePlayerCameFromOrToASensibleScreen)
{
    const struct {
        std::int32_t from;
        bool connected; // when close is pressed
        bool escape;
        std::int32_t to;
    } cases[] = {
        {3, true, false, 3},
        {1, false, false, 1},
        {3, true, true, 3},
        // With nowhere to return to: the server selection while connected,
        // else the login.
        {0, true, false, 2},
        {0, false, true, 1},
    };
    for (const auto& c : cases) {
        ASSERT_NE(Open(5, c.from), nullptr) << c.from;
        net.SetConnected(c.connected);
        if (c.escape)
            states->GetCurrentState()->OnEscape();
        else
            Click("close");
        EXPECT_EQ(ScreenAfterFade(), c.to) << c.from << " " << c.escape;
    }
}

TEST_F(StateWebTest, APageThatCannotBeMadeLeavesItsAreaEmptyAndTheButtonsWork)
{
    UseConfig(kConfig + std::string(kWebHost));
    CLogMgr log;
    config.m_webPageSelector = 5;
    Run(13, 3);
    // A position control without a size holds no page.
    CCtlBase* position = Find("WebPos");
    ASSERT_NE(position, nullptr);
    position->m_rect = RECT{0, 0, 0, 0};
    const std::int32_t logged = log.GetPrimaryTarget()->GetEventCount();
    EXPECT_NO_THROW(Frames());
    auto* web = dynamic_cast<CStateWeb*>(states->GetCurrentState());
    ASSERT_NE(web, nullptr);
    EXPECT_EQ(web->GetAddress(), "http://127.0.0.1:18480/gameweb/client/");
    EXPECT_EQ(position->GetChildCount(), 0u);
    EXPECT_EQ(log.GetPrimaryTarget()->GetEventCount() - logged, 1);
    Click("close");
    EXPECT_EQ(ScreenAfterFade(), 3);
}

TEST_F(StateWebTest, AfterTheLoginALostConnectionStartsNoChangeThatWouldBeRefused)
{
    testing_support::FakeClock clock(1000);
    CFrameTimer frame;
    std::uint32_t now = 1000;
    // Frames over `ms`, each with the fade drawn, as the game runs them.
    const auto play = [&](std::uint32_t ms) {
        for (std::uint32_t t = 0; t < ms; t += 50) {
            clock.Set(now += 50);
            frame.Tick();
            states->Update();
            ui.RenderFade();
        }
    };
    for (const bool lostWhileFading : {false, true}) {
        SCOPED_TRACE(lostWhileFading ? "lost while fading out" : "lost before next");
        ASSERT_NE(Open(1, 1), nullptr);
        if (!lostWhileFading)
            net.SetConnected(false);
        Click("next");
        if (lostWhileFading) {
            play(500);
            ASSERT_TRUE(ui.IsFading());
            net.SetConnected(false);
        } else {
            // Nothing would take the player anywhere: no fade, no wait box.
            EXPECT_FALSE(ui.IsFading());
            EXPECT_FALSE(ui.IsMessageBoxShown());
        }
        // The screen stays in sight, for the lost-connection box to lead
        // back to the login.
        play(3000);
        EXPECT_FALSE(ui.IsFading()) << "held black";
        EXPECT_EQ(states->GetCurrentStateId(), 13);
        EXPECT_EQ(states->GetRequestedStateId(), 0);
    }
}
