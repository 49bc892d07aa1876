// The web-page screen as a player meets it: the real client, its web helper
// and the sample installation under a virtual X server of the test's own,
// the development server playing a script for the game and serving the
// operator's pages. Where the page's window stands, and whether it is there
// at all, is read from the X server.
#include "tests/e2e/GameClient.h"

namespace {

using namespace e2e;

// The buttons under the page.
constexpr int kRightButtonX = 692, kLeftButtonX = 584, kButtonY = 529;
constexpr int kUserX = 430, kUserY = 258;

class WebScreenTest : public GameClientTest {
protected:
    // Starts the client, area 7, with the pages served, and waits until the
    // login form takes input.
    bool Start() { return ServePages() && GameClientTest::Start({}, {"7"}) && LoginFormShown(); }

    // Fresh shots of the screen, the page included, until one looks like the
    // reference.
    ::testing::AssertionResult Shows(const std::string& name, int x = 0, int y = 0, int w = 800, int h = 600)
    {
        return Eventually([&] { return P().Screen(x, y, w, h); }, name);
    }

    std::string WebLog() { return ReadFileBytes(Dir() / "web/server.log"); }

    // Logs in as "dancer" with the login page standing beside the form; the
    // server answers up to the web-page setting and then waits.
    ::testing::AssertionResult LogIn()
    {
        if (!Within(60s, [&] { return P().Pages().size() == 1; }))
            return ::testing::AssertionFailure() << "no login page: " << Describe(P().Pages());
        // The keys go to the game window, not to the page that has just opened.
        std::this_thread::sleep_for(500ms);
        P().Focus();
        P().Click(kUserX, kUserY);
        P().Type("dancer");
        P().Key(XK_Tab);
        P().Type("pw");
        const std::string accepted =
            "00000000" "0500" "0300" + Hex("ok") + "00" "00" "01" + Hex("Dancer") + "00" "01";
        if (!Serve("expect 1000 plain " + Hex("dancer") + "00" + Hex("pw") + "00" "0500" "0300" "00" +
                   "\nsend 1001 plain " + accepted + "\nexpect 2066 plain\nsend 2067 plain 01\nsleep 60000\n"))
            return ::testing::AssertionFailure() << Logs();
        P().Key(XK_Return);
        return ::testing::AssertionSuccess();
    }
};

TEST_F(WebScreenTest, TheLoginLeadsToTheStarPageWhoseCancelAsksAndWhoseNextLeaves)
{
    if (!Start())
        GTEST_SKIP() << "needs Xvfb, the client and its web helper: " << Logs();
    // The login's own page stands beside the form first.
    ASSERT_TRUE(LogIn());

    // The star page over the panel's page area, and "next" and "cancel"
    // under it without "close".
    EXPECT_TRUE(PageShown(0x2A1846)) << Logs();
    EXPECT_NE(WebLog().find("web GET /gameweb/star/ 200"), std::string::npos) << WebLog();
    EXPECT_TRUE(Shows("web_star.png"));

    // "cancel" asks whether to quit, with the page out of the way; Escape
    // answers no and the page comes back.
    P().Click(kLeftButtonX, kButtonY);
    EXPECT_TRUE(Within(10s, [&] { return P().Pages().empty(); })) << Describe(P().Pages());
    EXPECT_TRUE(Shows("web_quit_asked.png", 250, 200, 300, 200));
    P().Key(XK_Escape);
    EXPECT_TRUE(PageShown(0x2A1846));
    EXPECT_TRUE(m_client.Running());

    // "next" closes the page and fades out towards the server selection.
    P().Click(kRightButtonX, kButtonY);
    EXPECT_TRUE(Within(10s, [&] { return P().Pages().empty(); })) << Describe(P().Pages());
    EXPECT_TRUE(Within(10s, [&] {
        std::size_t lit = 0;
        for (const std::uint32_t p : P().Screen().pixels)
            lit += (p & 0xFFFFFF) != 0;
        return lit == 0;
    })) << "the web-page screen is still shown";
    EXPECT_TRUE(m_client.Running());
    m_client.Kill();
    m_server.Wait(15s);
    const std::string verdict = ReadFileBytes(Dir() / "server.txt");
    EXPECT_EQ(verdict.find("devserver: script failed"), std::string::npos) << verdict;
}

TEST_F(WebScreenTest, AConnectionLostOnTheStarPageIsToldAndLeadsBackToTheLogin)
{
    if (!Start())
        GTEST_SKIP() << "needs Xvfb, the client and its web helper: " << Logs();
    ASSERT_TRUE(LogIn());
    ASSERT_TRUE(PageShown(0x2A1846)) << Logs();
    // The server goes while the player reads the page, and "next" is pressed.
    m_server.Kill();
    std::this_thread::sleep_for(1000ms);
    P().Click(kRightButtonX, kButtonY);
    // The box tells why, with the page out of its way, and its button leads
    // back to the login form with its own page beside it.
    EXPECT_TRUE(Eventually([&] { return Box(); }, "web_lost.png"));
    EXPECT_TRUE(Within(10s, [&] { return P().Pages().empty(); })) << Describe(P().Pages());
    CloseBox();
    EXPECT_TRUE(Within(15s, [&] { return LoginFormShown(); }));
    EXPECT_TRUE(Within(30s, [&] {
        const auto pages = P().Pages();
        return pages.size() == 1 && pages[0].x > 500;
    })) << Describe(P().Pages());
    EXPECT_TRUE(m_client.Running());
}

TEST_F(WebScreenTest, RegisterShowsTheAreasRegistrationPageAndCloseOrEscapeReturnsToTheLogin)
{
    if (!Start())
        GTEST_SKIP() << "needs Xvfb, the client and its web helper: " << Logs();
    for (const bool escape : {false, true}) {
        // No game server listens: the register button works without one.
        P().Click(230 + 122 + 48, 190 + 176 + 15);
        EXPECT_TRUE(PageShown(0x183A2E)) << Logs();
        EXPECT_NE(WebLog().find("web GET /client/index.php?areaid=7 200"), std::string::npos) << WebLog();
        if (escape) {
            P().Key(XK_Escape);
        } else {
            EXPECT_TRUE(Shows("web_register.png"));
            P().Click(kRightButtonX, kButtonY);
        }
        EXPECT_TRUE(Within(15s, [&] { return LoginFormShown(); })) << escape;
        // The login's page again, beside the form.
        EXPECT_TRUE(Within(30s, [&] {
            const auto pages = P().Pages();
            return pages.size() == 1 && pages[0].x > 500;
        })) << Describe(P().Pages());
        std::this_thread::sleep_for(1500ms);
    }
    EXPECT_TRUE(m_client.Running());
}

} // namespace
