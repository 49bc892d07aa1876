// The server and channel selection as a player uses it: logged in through
// the real login form, the client reaches the channel list straight away
// (the test hook that leaves out the web-page screen), pages through it,
// enters channels the server refuses and one it accepts, sees the lobby
// and comes back from it, chooses the input device and leaves for the login
// screen, while the development server plays a script that checks every
// request byte for byte.
#include "tests/e2e/LobbySelScript.h"

namespace {

using namespace e2e;

using LobbySelScreenTest = LobbySelClientTest;

// The lobby's room list and the player's figures beside his avatar.
constexpr int kRoomPaneX = 8, kRoomPaneY = 56, kRoomPaneW = 524, kRoomPaneH = 334;
// A point of the lobby outside its panes and buttons.
constexpr int kOffPanesX = 3, kOffPanesY = 300;
constexpr int kPanelX = 650, kPanelY = 66, kPanelW = 140, kPanelH = 190;

// Open, locked, full, playing and ring rooms of every level, and a diamond
// room that the list shows first.
std::vector<Room> LobbyRooms()
{
    return {
        {0, 1, "欢迎光临", 3, 1, 6, 0, 0, 0, 0, 0},
        {1, 1, "情侣专场", 2, 1, 2, 1, 2, 0, 0, 1},
        {2, 1, "擂台赛", 6, 3, 6, 0, 1, 0, 1, 2},
        {3, 2, "一起跳舞", 4, 2, 6, 0, 0, 1, 0, 0},
        {7, 1, "钻石舞厅", 1, 0, 6, 0, 4, 0, 2, 1},
    };
}

TEST_F(LobbySelScreenTest, PagesEntersRefusedAndAcceptedChannelsComesBackAndLeaves)
{
    const std::string script = LoginScript(1) + EntryScript("01") +
                               // The player looks at three groups first.
                               // Page 2 of group 2, slot 0: channel 15, which is full.
                               "expect 1004 plain 0200 0f00 within 60000 ms\n"
                               "send 1005 plain 01000000 ffffffff\n" +
                               // Group 1, slot 1: the server knows no such channel.
                               "expect 1004 plain 0100 0100 within 60000 ms\n"
                               "send 1005 plain 01000000 feffffff\n" +
                               // Double-clicked group 0, slot 1: accepted.
                               "expect 1004 plain 0000 0100 within 60000 ms\n"
                               "send 1005 plain 00000000\n" +
                               // The lobby asks for its lists and shows four
                               // rooms; leaving it tells the server. A loaded
                               // machine may take half a minute to show the
                               // lobby and fade it out again.
                               LobbyEntryScript(LobbyRooms()) +
                               "expect 1009 plain within 90000 ms\n"
                               "send 1010 plain\n" +
                               // Back from the lobby the list is asked for again.
                               EntryScript("01") + "sleep 6000\nexpect-close\n";
    if (!LogIn(script))
        GTEST_SKIP() << "needs Xvfb and the client: " << Logs();

    // The remembered group 0: a quiet channel, a busy one and a full one,
    // whose bar is full.
    EXPECT_TRUE(Shows([&] { return Channels(); }, "lobbysel_group0.png", 30s));
    EXPECT_TRUE(Shows([&] { return Servers(); }, "lobbysel_servers.png"));

    // Group 1 shows its missing channel as an empty, disabled row.
    P().Click(ServerX(), ServerY(1));
    EXPECT_TRUE(Shows([&] { return Channels(); }, "lobbysel_group1.png"));

    // Group 2 has two pages; the hint tells so the first time.
    P().Click(ServerX(), ServerY(2));
    EXPECT_TRUE(Shows([&] { return Channels(); }, "lobbysel_group2_page1.png"));
    P().Click(kPageRightX, kPageY);
    EXPECT_TRUE(Shows([&] { return Channels(); }, "lobbysel_group2_page2.png"));
    // A click on an empty row of the last page does nothing.
    P().Click(ChannelX(), ChannelY(5));
    P().Click(ChannelX(), ChannelY(0));
    P().Click(kEnterX, kEnterY);
    EXPECT_TRUE(Shows([&] { return Box(); }, "lobbysel_full.png"));
    CloseBox();

    P().Click(ServerX(), ServerY(1));
    P().Click(ChannelX(), ChannelY(1));
    P().Click(kEnterX, kEnterY);
    EXPECT_TRUE(Shows([&] { return Box(); }, "lobbysel_missing.png"));
    CloseBox();

    // Entering by a double click: the panes fade and the lobby opens on the
    // channel's rooms and the player's panel.
    P().Click(ServerX(), ServerY(0));
    P().DoubleClick(ChannelX(), ChannelY(1));
    // A button lit by a pointer event while the pane was opening stays lit
    // until the pointer moves again, so before every shot the pointer moves
    // by a pixel outside the panes.
    int nudge = 0;
    EXPECT_TRUE(Shows(
        [&] {
            P().MoveTo(kOffPanesX, kOffPanesY + (nudge ^= 1));
            return P().Shot(kRoomPaneX, kRoomPaneY, kRoomPaneW, kRoomPaneH);
        },
        "lobby_rooms.png", 30s));
    EXPECT_TRUE(Shows([&] { return P().Shot(kPanelX, kPanelY, kPanelW, kPanelH); }, "lobby_panel.png"));
    // Escape goes back to the selection, which shows the group and channel
    // entered last.
    P().Key(XK_Escape);
    // The server answers once its pause for the lobby is over.
    EXPECT_TRUE(Shows([&] { return Channels(); }, "lobbysel_group0_back.png", 45s));

    // Escape goes back to the login screen, whose Escape asks before quitting.
    P().Key(XK_Escape);
    WaitForLoginForm();
    P().Key(XK_Escape);
    EXPECT_TRUE(Eventually([&] { return P().Shot(270, 260, 260, 60); }, "login_quit_asked.png", 20s));

    const std::string verdict = EndServer();
    EXPECT_NE(verdict.find("devserver: script done"), std::string::npos) << verdict;
}

TEST_F(LobbySelScreenTest, MakesTheCharacterOffersTheTutorialsRefusesAMissingMatAndLeavesTheMatchGroupToTheWebScreen)
{
    const std::string script = LoginScript(0) + EntryScript("01") +
                               // The man's character: brown skin, thin, blue
                               // hair, the first top, trousers and shoes.
                               "expect 1015 plain 02 64 adbb0d00 a3bb0d00 a4bb0d00 a6bb0d00 within 60000 ms\n"
                               "send 1016 plain 00\n" +
                               // The dance mat without a mat sends nothing:
                               // the tutorial request comes next.
                               "expect 1011 plain within 60000 ms\n"
                               "send 1012 plain 02\n" +
                               // The match group's channel is entered by the
                               // web screen, not here.
                               Pause(8) + "expect nothing for 3000 ms\n";
    if (!LogIn(script))
        GTEST_SKIP() << "needs Xvfb and the client: " << Logs();
    // An account without a character makes it first: the choices show
    // the man's, and follow the arrows.
    const auto choices = [&] { return P().Shot(kChoicesX, kChoicesY, kChoicesW, kChoicesH); };
    EXPECT_TRUE(Shows(choices, "lobbysel_new_character.png", 30s));
    // The dialog takes no clicks until it has opened, which a loaded
    // machine may draw a frame or two before it is done.
    std::this_thread::sleep_for(1000ms);
    for (const auto& [x, row] : {std::pair{kRightArrowX, 0}, {kLeftArrowX, 1}, {kRightArrowX, 2}})
        P().Click(x, ArrowY(row));
    EXPECT_TRUE(Shows(choices, "lobbysel_new_character_chosen.png"));
    // OK once: one request, the answer closing the dialog.
    P().Click(kCharacterOkX, kCharacterOkY);
    P().Click(kCharacterOkX, kCharacterOkY);
    // Then the first tutorial is offered, the others locked.
    P().MoveTo(kOffDialogX, kOffDialogY);
    const auto offer = [&] { return P().Shot(kTutorialDlgX, kTutorialDlgY, kTutorialDlgW, kTutorialDlgH); };
    EXPECT_TRUE(Shows(offer, "lobbysel_tutorial_offer_first.png", 30s));
    std::this_thread::sleep_for(1000ms);
    P().Key(XK_Escape);
    EXPECT_TRUE(Shows([&] { return Servers(); }, "lobbysel_servers.png"));

    std::this_thread::sleep_for(1000ms);
    P().Click(kMatX, kModeY);
    EXPECT_TRUE(Shows([&] { return Box(); }, "lobbysel_no_mat.png"));
    CloseBox();
    EXPECT_TRUE(Shows([&] { return Servers(); }, "lobbysel_servers.png"));
    // Asked for again, the offer opens with what the server says was passed.
    std::this_thread::sleep_for(1000ms);
    P().Click(kEnterX, kTutorialY);
    P().MoveTo(kOffDialogX, kOffDialogY);
    EXPECT_TRUE(Shows(offer, "lobbysel_tutorial_offer_third.png", 20s));
    std::this_thread::sleep_for(1000ms);
    P().Click(kTutorialQuitX, kTutorialQuitY);
    EXPECT_TRUE(Shows([&] { return Servers(); }, "lobbysel_servers.png"));

    P().Click(ServerX(), ServerY(5));
    P().Click(ChannelX(), ChannelY(0));
    P().Click(kEnterX, kEnterY);
    // The screen fades out towards the web-page screen, whose title strip
    // then stands over the page's frame. The black between the two screens
    // lasts a few frames only, which a shot now and then can miss.
    EXPECT_TRUE(Shows([&] { return P().Shot(300, 28, 200, 30); }, "lobbysel_match_web_title.png", 20s));
    const std::string verdict = EndServer();
    EXPECT_NE(verdict.find("devserver: script done"), std::string::npos) << verdict;
}

TEST_F(LobbySelScreenTest, ChoosesTheDanceMatWhenOneIsPluggedIn)
{
    const std::string script = LoginScript(1) + EntryScript("01") +
                               "expect 1007 plain 00 within 60000 ms\n"
                               "expect 1007 plain 01\n"
                               "expect nothing for 500 ms\n" +
                               Pause(4);
    if (!LogIn(script, {"TARNWICK_TEST_VIRTUAL_MAT=1"}))
        GTEST_SKIP() << "needs Xvfb and the client: " << Logs();
    EXPECT_TRUE(Shows([&] { return Servers(); }, "lobbysel_servers.png", 30s));
    std::this_thread::sleep_for(500ms);
    P().Click(kMatX, kModeY);
    EXPECT_TRUE(Shows([&] { return Servers(); }, "lobbysel_servers_mat.png"));
    // Back to the keyboard: the pane looks as it did at first.
    P().Click(kKeyboardX, kModeY);
    EXPECT_TRUE(Shows([&] { return Servers(); }, "lobbysel_servers.png"));
    const std::string verdict = EndServer();
    EXPECT_NE(verdict.find("devserver: script done"), std::string::npos) << verdict;
}

} // namespace
