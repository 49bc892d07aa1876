// The server and channel selection as a player uses it: logged in through
// the real login form, the client reaches the channel list straight away
// (the test hook that leaves out the web-page screen), pages through it,
// enters channels the server refuses and one it accepts, comes back from
// the lobby, chooses the input device and leaves for the login screen,
// while the development server plays a script that checks every request
// byte for byte.
#include "platform/Gbk.h"
#include "tests/e2e/GameClient.h"

namespace {

using namespace e2e;

constexpr int kUserX = 430, kUserY = 258;
// The panes of the screen and the places the player clicks.
constexpr int kServerPaneX = 30, kPaneY = 90, kServerPaneW = 190, kPaneH = 460;
constexpr int kChannelPaneX = 235, kChannelPaneW = 340;
int ServerX() { return 125; }
int ServerY(int i) { return 153 + i * 46; }
int ChannelX() { return 347; }
int ChannelY(int slot) { return 139 + slot * 24; }
constexpr int kPageRightX = 457, kPageY = 514;
constexpr int kEnterX = 685, kEnterY = 410, kTutorialY = 462;
constexpr int kKeyboardX = 83, kMatX = 167, kModeY = 460;

// The screen's falling petals (its 3D effect, drawn over everything) are
// pink: a pixel that turned pinker than the reference is a petal's and is
// left out; all others must be within 24 levels, all but a few.
bool IsPetal(std::uint32_t want, std::uint32_t got)
{
    const auto channel = [](std::uint32_t p, int shift) { return int((p >> shift) & 0xFF); };
    const int r = channel(got, 16) - channel(want, 16), b = channel(got, 0) - channel(want, 0);
    return r > 24 && b >= 0 && channel(got, 16) > channel(got, 8) + 40;
}

// The reference with the petals left out, on fresh shots until one matches
// or `limit` passes.
template <class Shot>
::testing::AssertionResult Shows(Shot shot, const std::string& name, std::chrono::milliseconds limit = 15s)
{
    return Eventually(shot, name, limit, IsPetal);
}

std::string U16(int v) { return Hex(std::string{char(v & 0xFF), char(v >> 8 & 0xFF)}); }
std::string I32(std::int32_t v)
{
    const auto u = std::uint32_t(v);
    return Hex(std::string{char(u & 0xFF), char(u >> 8 & 0xFF), char(u >> 16 & 0xFF), char(u >> 24)});
}

struct Channel {
    int group, index;
    const char* name; // UTF-8; GBK on the wire
    int capacity, players;
};

// ChannelListAck: the count, status 0, then each entry.
std::string ChannelListHex(const std::vector<Channel>& channels)
{
    std::string out = I32(std::int32_t(channels.size())) + "00";
    for (const Channel& c : channels)
        out += U16(c.group) + U16(c.index) + Hex(gbk::FromUtf8(c.name)) + "00" + I32(c.capacity) + I32(c.players);
    return out;
}

// Group 0: a quiet, a busy (80 of 100) and a full channel. Group 1: channel
// 2 missing. Group 2: seventeen channels, two pages. Group 5: the match
// channel.
std::vector<Channel> DemoChannels()
{
    std::vector<Channel> list = {
        {0, 0, "新手频道1", 100, 45}, {0, 1, "新手频道2", 100, 80}, {0, 2, "新手频道3", 100, 100},
        {1, 0, "自由频道1", 200, 12}, {1, 1, "自由频道2", 200, 0},  {1, 3, "自由频道4", 200, 150},
        {5, 0, "比赛频道", 300, 10},
    };
    static const char* const names[17] = {"休闲1",  "休闲2",  "休闲3",  "休闲4",  "休闲5",  "休闲6",
                                          "休闲7",  "休闲8",  "休闲9",  "休闲10", "休闲11", "休闲12",
                                          "休闲13", "休闲14", "休闲15", "休闲16", "休闲17"};
    for (int i = 0; i < 17; ++i)
        list.push_back({2, i, names[i], 150, (i * 37) % 151});
    return list;
}

std::string LoginReqHex() { return Hex("dancer") + "00" + Hex("pw") + "00" + "0500" "0300" "00"; }

// An accepted login of version 5.3; `character` 0 for an account without one.
std::string AcceptedHex(int character)
{
    return "00000000" "0500" "0300" + Hex("ok") + "00" "00" + std::string(character ? "01" : "00") + Hex("Dancer") +
           "00" "01";
}

// The screen's requests on entry and the answers, up to the input mode the
// screen sends once it has opened.
std::string EntryScript(const std::string& inputMode)
{
    // Loading the screen may take the client a while on a busy machine.
    return "sleep 4000\n"
           "expect 1002 plain\n"
           "expect 2041 plain\n"
           "send 2042 plain 01000000\n"
           "send 1003 plain " + ChannelListHex(DemoChannels()) + "\n"
           "unordered\n"
           "expect 2066 plain\n"
           "expect 1007 plain " + inputMode + "\n"
           "end\n"
           "send 2067 plain 01\n";
}

// The server waits `seconds` for the player rather than time out, sending
// the stage-variant answer, which the screen only stores, every four
// seconds, so that the client never falls silent long enough to send its
// keep-alive.
std::string Pause(int seconds)
{
    std::string out;
    for (int s = 0; s < seconds; s += 4)
        out += "sleep 4000\nsend 2067 plain 01\n";
    return out;
}

std::string LoginScript(int character)
{
    return "expect 1000 plain " + LoginReqHex() + "\nsend 1001 plain " + AcceptedHex(character) +
           "\nexpect 2066 plain\nsend 2067 plain 01\n";
}

class LobbySelScreenTest : public GameClientTest {
protected:
    // Starts the client with the test hooks, logs in under `script` and
    // waits until the channel list is shown.
    bool LogIn(const std::string& script, const std::vector<std::string>& extraEnv = {})
    {
        std::vector<std::string> env = {"TARNWICK_TEST_SKIP_WEB_PAGE=1"};
        env.insert(env.end(), extraEnv.begin(), extraEnv.end());
        if (!Start(env))
            return false;
        P().Click(kUserX, kUserY);
        P().Type("dancer");
        P().Key(XK_Tab);
        P().Type("pw");
        if (!Serve(script))
            return false;
        P().Key(XK_Return);
        return true;
    }
    platform::Image Channels() { return P().Shot(kChannelPaneX, kPaneY, kChannelPaneW, kPaneH); }
    platform::Image Servers() { return P().Shot(kServerPaneX, kPaneY, kServerPaneW, kPaneH); }
    // Lit pixels of the whole window: 0 once it has faded to black.
    std::size_t Lit()
    {
        std::size_t lit = 0;
        for (const std::uint32_t p : P().Shot().pixels)
            lit += (p & 0xFFFFFF) != 0;
        return lit;
    }
};

TEST_F(LobbySelScreenTest, PagesEntersRefusedAndAcceptedChannelsComesBackAndLeaves)
{
    const std::string script = LoginScript(1) + EntryScript("01") +
                               // The player looks at three groups first.
                               Pause(8) +
                               // Page 2 of group 2, slot 0: channel 15, which is full.
                               "expect 1004 plain 0200 0f00\n"
                               "send 1005 plain 01000000 ffffffff\n" +
                               // Group 1, slot 1: the server knows no such channel.
                               Pause(4) +
                               "expect 1004 plain 0100 0100\n"
                               "send 1005 plain 01000000 feffffff\n" +
                               // Double-clicked group 0, slot 1: accepted.
                               Pause(4) +
                               "expect 1004 plain 0000 0100\n"
                               "send 1005 plain 00000000\n" +
                               // Back from the lobby the list is asked for again.
                               Pause(4) + EntryScript("01") + "sleep 6000\nexpect-close\n";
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

    // Entering by a double click: the panes fade, the lobby (not in the
    // client yet) says so.
    P().Click(ServerX(), ServerY(0));
    P().DoubleClick(ChannelX(), ChannelY(1));
    EXPECT_TRUE(Shows([&] { return Box(); }, "lobbysel_lobby_stub.png"));
    // Escape closes the box, a second one goes back to the selection, which
    // shows the group and channel entered last.
    P().Key(XK_Escape);
    Settle();
    P().Key(XK_Escape);
    EXPECT_TRUE(Shows([&] { return Channels(); }, "lobbysel_group0_back.png", 20s));

    // Escape goes back to the login screen, whose Escape asks before quitting.
    P().Key(XK_Escape);
    WaitForLoginForm();
    P().Key(XK_Escape);
    EXPECT_TRUE(Eventually([&] { return P().Shot(270, 260, 260, 60); }, "login_quit_asked.png", 20s));

    const std::string verdict = EndServer();
    EXPECT_NE(verdict.find("devserver: script done"), std::string::npos) << verdict;
}

TEST_F(LobbySelScreenTest, TellsOfLaterScreensRefusesAMissingMatAndLeavesTheMatchGroupToTheWebScreen)
{
    const std::string script = LoginScript(0) + EntryScript("01") +
                               // The dance mat without a mat sends nothing:
                               // the tutorial request comes next.
                               Pause(8) +
                               "expect 1011 plain\n"
                               "send 1012 plain 02\n" +
                               // The match group's channel is entered by the
                               // web screen, not here.
                               Pause(8) + "expect nothing for 3000 ms\n";
    if (!LogIn(script))
        GTEST_SKIP() << "needs Xvfb and the client: " << Logs();
    // An account without a character: creation is a later screen.
    EXPECT_TRUE(Shows([&] { return Box(); }, "lobbysel_no_character.png", 30s));
    CloseBox();
    std::this_thread::sleep_for(1000ms);
    P().Click(kMatX, kModeY);
    EXPECT_TRUE(Shows([&] { return Box(); }, "lobbysel_no_mat.png"));
    CloseBox();
    EXPECT_TRUE(Shows([&] { return Servers(); }, "lobbysel_servers.png"));
    std::this_thread::sleep_for(1000ms);
    P().Click(kEnterX, kTutorialY);
    EXPECT_TRUE(Shows([&] { return Box(); }, "lobbysel_tutorial.png"));
    CloseBox();

    P().Click(ServerX(), ServerY(5));
    P().Click(ChannelX(), ChannelY(0));
    P().Click(kEnterX, kEnterY);
    // The screen fades out towards the web-page screen.
    for (const auto end = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < end && Lit() != 0;)
        std::this_thread::sleep_for(200ms);
    EXPECT_EQ(Lit(), 0u);
    const std::string verdict = EndServer();
    EXPECT_NE(verdict.find("devserver: script done"), std::string::npos) << verdict;
}

TEST_F(LobbySelScreenTest, ChoosesTheDanceMatWhenOneIsPluggedIn)
{
    const std::string script = LoginScript(1) + EntryScript("01") + Pause(4) +
                               "expect 1007 plain 00\n"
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
