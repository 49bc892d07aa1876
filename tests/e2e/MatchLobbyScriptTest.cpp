// The match lobby as a player meets it, against a script of the development
// server that checks every request byte for byte: from the server
// selection's match group through the web page's match entry into the
// match lobby, which asks for its lists, the bonus and, last, the match.
// The bonus shows; the clock counts down to the match time the server
// sends, a time on the machine's monotonic clock that the client's game
// clock keeps to, with an hour and more ahead shown as all its minutes. The
// server locks the way back, so that the return button and Escape do
// nothing, and then sends the player back itself, which takes him to the
// server selection whatever holds the screen: his own profile waiting for
// its answer, or the lobby's wait on entry. He tells the server he leaves
// as he goes, and no answer to that is what takes him there.
//
// The countdown's sounds cannot be heard from here (the client plays into
// SDL's dummy driver); tests/game/MatchClockTest.cpp covers them.
#include "tests/e2e/MatchScript.h"

namespace {

using namespace e2e;

// The match lobby: its clock's minutes and seconds, the bonus with its
// caption, the return button, the player's detail button, and a point on
// no pane. The clock's shot holds its digits alone, so that a digit a
// single segment off is more of it than the comparison forgives.
constexpr int kClockX = 162, kClockY = 156, kClockW = 216, kClockH = 44;
constexpr int kBonusX = 140, kBonusY = 266, kBonusW = 202, kBonusH = 28;
constexpr int kReturnX = 722, kReturnY = 9, kReturnW = 66, kReturnH = 34;
constexpr int kDetailX = 596, kDetailY = 279;
constexpr int kOffPanesX = 3, kOffPanesY = 300;
// The profile dialog's tabs along its top, which show before any answer
// has come.
constexpr int kProfileX = 40, kProfileY = 64, kProfileW = 720, kProfileH = 30;

// Sent back to the server selection: the client tells the server it leaves
// the channel, which has no answer, and the selection asks for its lists.
std::string BackToTheSelection()
{
    return "expect 1009 plain within 30000 ms\n" + EntryScript("01") + Pause(4);
}

class MatchLobbyScriptTest : public MatchScriptClientTest {
protected:
    // A shot of the match lobby with the pointer off its buttons, which a
    // pointer event while a pane was opening leaves lit.
    platform::Image Area(int x, int y, int w, int h)
    {
        P().MoveTo(kOffPanesX, kOffPanesY + (m_nudge ^= 1));
        return P().Shot(x, y, w, h);
    }
    platform::Image Clock() { return Area(kClockX, kClockY, kClockW, kClockH); }

    // A line said in the chat field, emptied first of what a line the
    // client dropped left there. The chat drops a line that follows another
    // within a second.
    void Say(const std::string& line)
    {
        std::this_thread::sleep_until(m_said + 1500ms);
        P().Click(kChatEditX, kChatEditY);
        P().Key(XK_End);
        for (int i = 0; i < 4; ++i)
            P().Key(XK_BackSpace);
        P().Type(line);
        P().Key(XK_Return);
        m_said = std::chrono::steady_clock::now();
    }

    // A line said in the chat, which the script answers with a match time;
    // said again while the clock shows neither picture. The clock shows the
    // seconds left cut to whole ones, and a match time some seconds ahead
    // of the moment the server sends it is a few milliseconds less ahead
    // when the client shows it: 75 s shows 1 and 14 first, and a second
    // later 1 and 13.
    ::testing::AssertionResult ClockAfterSaying(const std::string& line, const std::string& first,
                                                const std::string& then)
    {
        const auto shows = [&] {
            const platform::Image shot = Clock();
            return LooksLike(shot, first, false, IsPetal) || LooksLike(shot, then, false, IsPetal);
        };
        if (Retried([&] { Say(line); }, shows, 8s, 3))
            return ::testing::AssertionSuccess();
        // The picture it showed, kept, and what it was compared with.
        return LooksLike(Clock(), first);
    }

    int m_nudge = 0;
    std::chrono::steady_clock::time_point m_said;
};

TEST_F(MatchLobbyScriptTest, ShowsTheBonusCountsDownAndIsSentBackPastTheLockAndTheProfileWaitingForItsAnswer)
{
    const std::string script =
        ToMatchLobby() + "send 7001 plain 00000000\n" +
        // The player speaks and the match time comes: 75 s ahead, then an
        // hour, a minute and five seconds.
        "expect 2012 plain " + TextHex("a") + " within 60000 ms\n"
        "send 2501 plain now+75000\n"
        "expect 2012 plain " + TextHex("b") + " within 60000 ms\n"
        "send 2501 plain now+3725000\n" +
        // The way back locked: the return button and Escape send nothing.
        "expect 2012 plain " + TextHex("c") + " within 60000 ms\n"
        "send 2508 plain\n"
        "expect nothing for 4000 ms\n"
        // His own profile asked for and not answered; the server sends him
        // back meanwhile, once the test has seen the profile wait.
        "expect 2037 plain " + TextHex("Dancer") + " within 60000 ms\n"
        "client cue connect within 60000 ms\n"
        "send 1010 plain\n" +
        BackToTheSelection();
    if (!LogInWithPages(script))
        GTEST_SKIP() << "needs Xvfb, the client and its web helper: " << Logs();
    ASSERT_NO_FATAL_FAILURE(IntoMatchLobby());

    // The match lobby, its bonus shown once its wait is over.
    ASSERT_TRUE(Shows([&] { return Area(kBonusX, kBonusY, kBonusW, kBonusH); }, "matchlobby_bonus.png", 45s))
        << Logs();

    EXPECT_TRUE(ClockAfterSaying("a", "matchlobby_clock_1_14.png", "matchlobby_clock_1_13.png")) << Logs();
    // More than an hour ahead: all its minutes.
    EXPECT_TRUE(ClockAfterSaying("b", "matchlobby_clock_62_04.png", "matchlobby_clock_62_03.png")) << Logs();

    // The lock greys the return button; neither it nor Escape leaves.
    ASSERT_TRUE(ShowsAfter([&] { Say("c"); }, [&] { return Area(kReturnX, kReturnY, kReturnW, kReturnH); },
                           "matchlobby_return_locked.png", 8s, 3))
        << Logs();
    const auto lockedAt = std::chrono::steady_clock::now();
    P().Click(kReturnX + kReturnW / 2, kReturnY + kReturnH / 2);
    P().Key(XK_Escape);
    std::this_thread::sleep_for(1000ms);
    EXPECT_TRUE(Shows([&] { return Area(kBonusX, kBonusY, kBonusW, kBonusH); }, "matchlobby_bonus.png", 5s));
    // The script's silence is over before the profile is asked for.
    std::this_thread::sleep_until(lockedAt + 4500ms);

    // His profile opens and waits for its answer; the server's return
    // takes him to the server selection all the same.
    ASSERT_TRUE(ShowsAfter([&] { P().Click(kDetailX, kDetailY); },
                           [&] { return P().Shot(kProfileX, kProfileY, kProfileW, kProfileH); },
                           "matchlobby_profile_waiting.png", 8s, 3))
        << Logs();
    ASSERT_TRUE(Cue());
    EXPECT_TRUE(Shows([&] { return Servers(); }, "matchlobby_back_servers.png", 45s)) << Logs();

    const std::string verdict = Verdict();
    EXPECT_NE(verdict.find("devserver: script done"), std::string::npos) << verdict;
}

TEST_F(MatchLobbyScriptTest, IsSentBackWhileTheEntrysWaitBoxHoldsTheScreen)
{
    // The item list's answer never comes, so the box the lobby opens on
    // entry stays; the server locks the way back and then, once the test
    // has seen the box, sends him back.
    const std::string script = ToMatchLobby() +
                               "send 2508 plain\n"
                               "client cue connect within 60000 ms\n"
                               "send 1010 plain\n" +
                               BackToTheSelection();
    if (!LogInWithPages(script))
        GTEST_SKIP() << "needs Xvfb, the client and its web helper: " << Logs();
    ASSERT_NO_FATAL_FAILURE(IntoMatchLobby());
    // The wait box shows nothing but the shade over the screen, the bonus
    // under it.
    ASSERT_TRUE(Shows([&] { return Area(kBonusX, kBonusY, kBonusW, kBonusH); }, "matchlobby_bonus_waiting.png", 30s))
        << Logs();
    ASSERT_TRUE(Cue());
    EXPECT_TRUE(Shows([&] { return Servers(); }, "matchlobby_back_servers.png", 45s)) << Logs();

    const std::string verdict = Verdict();
    EXPECT_NE(verdict.find("devserver: script done"), std::string::npos) << verdict;
}

} // namespace
