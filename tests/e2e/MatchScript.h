/*
 * The way into the match lobby that the end-to-end tests of the match's
 * screens share, against a script of the development server: the login
 * with the operator's pages served, the server selection's match group,
 * the web page's match entry "进入", and the match lobby's requests on
 * entry with the answers that end its wait. The match time and what
 * follows it are each test's own.
 */
#pragma once

#include "tests/e2e/RoomScript.h"

namespace e2e {

// The web-page screen's match entry "进入" under the page, and the match
// page's background colour.
inline constexpr int kWebEnterX = 692, kWebEnterY = 529;
inline constexpr std::uint32_t kMatchPageColour = 0x3A2A10;

inline constexpr std::int32_t kMatchBonus = 12345;

// From the login through the match group's channel, entered by the match
// page's "进入", to the match lobby's requests on entry and the answers up
// to the item list it asks for after the mailbox: the player record, an
// empty room list, the bonus and an empty mailbox. The item list's answer
// ends the lobby's wait; the match time is left for the test to have sent
// when it looks.
inline std::string ToMatchLobby()
{
    return LoginScript(1) + EntryScript("01") +
           "expect 1004 plain 0500 0000 within 60000 ms\n"
           "send 1005 plain 00000000\n"
           "expect 2000 plain within 30000 ms\n"
           "expect 2073 plain\n"
           "expect 2010 plain\n"
           "expect 2002 plain\n"
           "expect 2031 plain\n"
           "expect 6000 plain 00\n"
           "expect 2509 plain\n"
           "expect 2500 plain\n"
           "send 2001 plain " + PlayerInfoHex() + "\n"
           "send 2003 plain " + RoomListHex({}) + "\n"
           "send 2510 plain " + I32(kMatchBonus) + "\n"
           "send 6001 plain 0000000000\n"
           "expect 7000 plain\n";
}

class MatchScriptClientTest : public LobbySelClientTest {
protected:
    // Logs in with the operator's pages served, the login's own page
    // standing beside the form, and leads to the server selection.
    bool LogInWithPages(const std::string& script, const std::vector<std::string>& extraEnv = {})
    {
        if (!ServePages() || !StartWithHooks(extraEnv))
            return false;
        // The keys go to the game window, not to the page that has just
        // opened.
        Within(60s, [&] { return P().Pages().size() == 1; });
        std::this_thread::sleep_for(500ms);
        P().Focus();
        return SubmitLogin(script);
    }

    // From the server selection into the match group's channel, through
    // the web page's match entry, until the match lobby's screen is there.
    void IntoMatchLobby()
    {
        ASSERT_TRUE(Shows([&] { return Servers(); }, "lobbysel_servers.png", 30s)) << Logs();
        ASSERT_TRUE(Retried(
            [&] {
                P().Click(ServerX(), ServerY(5));
                P().Click(ChannelX(), ChannelY(0));
                P().Click(kEnterX, kEnterY);
            },
            [&] { return LooksLike(P().Shot(300, 28, 200, 30), "lobbysel_match_web_title.png", false); }, 15s, 3))
            << Logs();
        ASSERT_TRUE(PageShown(kMatchPageColour)) << Logs();
        EXPECT_NE(ReadFileBytes(Dir() / "web/server.log").find("web GET /gameweb/client/paiming/index_1.html 200"),
                  std::string::npos);
        // "进入" asks to enter the channel; it does nothing more while the
        // answer is awaited or once the screen is leaving.
        ASSERT_TRUE(Retried([&] { P().Click(kWebEnterX, kWebEnterY); }, [&] { return P().Pages().empty(); }, 10s, 3))
            << Logs();
    }
};

} // namespace e2e
