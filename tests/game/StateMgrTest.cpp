// The screen framework: which requests are taken, the order of a switch,
// the loading thread and its phases, errors carried from the loading thread,
// and what is drawn and routed while a screen is busy.
#include "game/StateMgr.h"

#include "Lerko/Msg.h"
#include "game/GameNetHandler.h"
#include "State/StateBase.h"
#include "tests/game/TestScreen.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using test_screen::Log;

namespace {

using Calls = std::vector<std::string>;

class StateMgrTest : public ::testing::Test {
protected:
    // Updates until the current screen runs (its loading has ended).
    void UpdateUntilRunning()
    {
        for (int i = 0; i < 200 && states.GetCurrentState() && states.GetCurrentState()->GetPhase() == 0; ++i)
            states.Update();
        ASSERT_NE(states.GetCurrentState(), nullptr);
        ASSERT_EQ(states.GetCurrentState()->GetPhase(), IState::kRunning);
    }

    test_screen::Registration screens{{1, 3, 5, 13}};
    CGameNetHandler net;
    CStateMgr states;
};

} // namespace

TEST_F(StateMgrTest, RequestsTakenByTheConnectionRule)
{
    // Disconnected: 5 is dropped, 1 is taken, 13 is taken after 1.
    states.ChangeState(5);
    EXPECT_EQ(states.GetRequestedStateId(), 0);
    states.StartLogin();
    EXPECT_EQ(states.GetRequestedStateId(), 1);
    states.Update();
    EXPECT_EQ(states.GetCurrentStateId(), 1);
    EXPECT_TRUE(states.Accepts(13));
    states.ChangeState(13);
    EXPECT_EQ(states.GetRequestedStateId(), 13);
    states.Update();
    EXPECT_EQ(states.GetCurrentStateId(), 13);
    EXPECT_EQ(states.GetPrevStateId(), 1);
    EXPECT_FALSE(states.IsCurrentOnline()) << "entered without a connection: none to lose";
    EXPECT_FALSE(states.Accepts(13));
    EXPECT_FALSE(states.Accepts(5));
    EXPECT_TRUE(states.Accepts(1));
    states.ChangeState(13);
    states.ChangeState(5);
    EXPECT_EQ(states.GetRequestedStateId(), 0) << "13 only follows 1";

    // Connected: the last of two requests in a frame wins.
    net.SetConnected(true);
    states.ChangeState(3);
    states.ChangeState(5);
    states.Update();
    EXPECT_EQ(states.GetCurrentStateId(), 5);
    EXPECT_TRUE(states.IsCurrentOnline());
    EXPECT_EQ(Log().made, 3);

    // The current number again rebuilds nothing.
    states.ChangeState(5);
    states.Update();
    EXPECT_EQ(Log().made, 3);

    // Numbers without a screen leave none.
    for (std::int32_t number : {15, 20}) {
        states.ChangeState(number);
        states.Update();
        EXPECT_EQ(states.GetCurrentStateId(), number);
        EXPECT_EQ(states.GetCurrentState(), nullptr) << number;
        EXPECT_FALSE(states.IsBusy());
        states.Render();
    }
    net.SetConnected(false);
}

TEST_F(StateMgrTest, ASwitchBuildsTheNewScreenBeforeLeavingTheOld)
{
    states.StartLogin();
    states.Update();
    UpdateUntilRunning();
    states.Update();
    states.ChangeState(13);
    Log().calls.clear();
    states.Update();
    EXPECT_EQ(Log().calls, (Calls{"construct 2", "leave 1", "destroy 1", "preload 2"}));

    Log().calls.clear();
    states.DestroyStates();
    EXPECT_EQ(Log().calls, (Calls{"leave 2", "destroy 2"}));
    EXPECT_EQ(states.GetCurrentState(), nullptr);
}

TEST_F(StateMgrTest, LoadingRunsOnItsOwnThreadWhileTheScreenIsBusy)
{
    Log().gate = false;
    states.StartLogin();
    states.Update();
    EXPECT_EQ(Log().calls, (Calls{"construct 1", "preload 1"}));
    EXPECT_TRUE(states.IsLoading());
    EXPECT_TRUE(states.IsBusy());

    // A busy screen is neither drawn nor given messages.
    CMsg m;
    m.ID(4000);
    m.WriteU32(7);
    states.Render();
    states.OnMessage(m);
    states.Update();
    EXPECT_EQ(Log().calls, (Calls{"construct 1", "preload 1"}));

    Log().gate = true;
    UpdateUntilRunning();
    EXPECT_NE(Log().loadingThread, std::this_thread::get_id());
    EXPECT_FALSE(states.IsLoading());
    EXPECT_FALSE(states.IsBusy());
    states.Update();
    states.Render();
    std::uint32_t value = 0;
    m.ReadU32(&value); // a reader before the router moved the cursor
    states.OnMessage(m);
    EXPECT_EQ(m.ReadPosition(), 4) << "the screen gets the message from its first field";
    EXPECT_EQ(Log().calls, (Calls{"construct 1", "preload 1", "initialize 1", "update 1", "render 1", "message 1"}));

    // Busy for a reason of its own.
    Log().busy = true;
    states.Render();
    EXPECT_EQ(Log().calls.back(), "message 1");
    EXPECT_FALSE(states.IsLoading());
}

TEST(StateMgrLoadingTest, AnythingThrownWhileLoadingIsRaisedOnTheMainThread)
{
    std::string longText = "100% broken: ";
    longText.resize(200, 'x');
    using test_screen::Throw;
    const struct {
        Throw kind;
        std::string thrown, raised;
    } cases[] = {
        {Throw::kQel, longText, longText.substr(0, 127)},
        {Throw::kStd, "no pictures", "no pictures"},
        // Neither says why: the screen still fails, and says so.
        {Throw::kStd, "", "The screen could not be loaded"},
        {Throw::kOther, "thrown as a number", "The screen could not be loaded"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.raised);
        test_screen::Registration screens{{1}};
        Log().loadError = c.thrown;
        Log().loadThrow = c.kind;
        CStateMgr states;
        states.StartLogin();
        std::string raised;
        try {
            for (int i = 0; i < 200; ++i)
                states.Update();
        } catch (const CQelException& e) {
            raised = e.GetText();
        }
        EXPECT_EQ(raised, c.raised);
        EXPECT_STREQ(IState::GetLoadingError(), c.raised.c_str());
        EXPECT_EQ(Log().calls, (Calls{"construct 1", "preload 1"})) << "a screen that failed to load must not run";
    }
}

TEST_F(StateMgrTest, AScreenReplacedWhileLoadingIsLeftOnceItsThreadEnds)
{
    // The old screen fails to load as well: a screen that is going raises
    // nothing, and the new one loads.
    Log().gate = false;
    Log().loadError = "no layout";
    Log().failingScreen = 1;
    states.StartLogin();
    states.Update();
    ASSERT_TRUE(states.IsLoading());
    states.ChangeState(13);
    std::thread opener([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        Log().gate = true;
    });
    EXPECT_NO_THROW(states.Update());
    opener.join();
    EXPECT_EQ(Log().calls, (Calls{"construct 1", "preload 1", "construct 2", "leave 1", "destroy 1", "preload 2"}));
    UpdateUntilRunning();
    EXPECT_EQ(Log().calls.back(), "initialize 2");
}
