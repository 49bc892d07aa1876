/*
 * The way to the server and channel selection that the end-to-end tests of
 * it and of the screens behind it share: the places a player clicks, the
 * development server's script of the login and the selection's requests,
 * and a fixture that logs in through the real login form.
 */
#pragma once

#include "platform/Gbk.h"
#include "tests/e2e/GameClient.h"

#include <cstring>

namespace e2e {

inline constexpr int kUserX = 430, kUserY = 258;
// The panes of the screen and the places the player clicks.
inline constexpr int kServerPaneX = 30, kPaneY = 90, kServerPaneW = 190, kPaneH = 460;
inline constexpr int kChannelPaneX = 235, kChannelPaneW = 340;
inline int ServerX() { return 125; }
inline int ServerY(int i) { return 153 + i * 46; }
inline int ChannelX() { return 347; }
inline int ChannelY(int slot) { return 139 + slot * 24; }
inline constexpr int kPageRightX = 457, kPageY = 514;
inline constexpr int kEnterX = 685, kEnterY = 410, kTutorialY = 462;
inline constexpr int kKeyboardX = 83, kMatX = 167, kModeY = 460;
// The new-character dialog: the nickname and the rows of choices beside the
// turning figure, each row's arrows, and OK.
inline constexpr int kChoicesX = 360, kChoicesY = 128, kChoicesW = 320, kChoicesH = 330;
inline constexpr int kLeftArrowX = 447, kRightArrowX = 657;
inline int ArrowY(int row) { return 205 + 46 * row; }
inline constexpr int kCharacterOkX = 522, kCharacterOkY = 484;
// The tutorial offer, its Quit, a tutorial's button, the key page's start,
// and a point beside the offer that hovers nothing.
inline constexpr int kTutorialDlgX = 40, kTutorialDlgY = 60, kTutorialDlgW = 720, kTutorialDlgH = 480;
inline constexpr int kTutorialQuitX = 738, kTutorialQuitY = 79;
inline int TutorialButtonX(int i) { return 142 + 172 * i; }
inline constexpr int kTutorialButtonY = 486;
inline constexpr int kKeyPageNextX = 490, kKeyPageNextY = 496;
inline constexpr int kOffDialogX = 10, kOffDialogY = 590;

// The screen's falling petals (its 3D effect, drawn over everything) are
// pink: a pixel that turned pinker than the reference is a petal's and is
// left out; all others must be within 24 levels, all but a few.
inline bool IsPetal(std::uint32_t want, std::uint32_t got)
{
    const auto channel = [](std::uint32_t p, int shift) { return int((p >> shift) & 0xFF); };
    const int r = channel(got, 16) - channel(want, 16), b = channel(got, 0) - channel(want, 0);
    return r > 24 && b >= 0 && channel(got, 16) > channel(got, 8) + 40;
}

// The reference with the petals left out, on fresh shots until one matches
// or `limit` passes.
template <class Shot>
inline ::testing::AssertionResult Shows(Shot shot, const std::string& name, std::chrono::milliseconds limit = 15s)
{
    return Eventually(shot, name, limit, IsPetal);
}

// `act` done again (see Retried) until the screen shows the picture `name`,
// compared as Shows compares it; the last comparison's result.
template <class Shot>
inline ::testing::AssertionResult ShowsAfter(const std::function<void()>& act, Shot shot, const std::string& name,
                                             std::chrono::milliseconds each = 10s, int tries = 3)
{
    ::testing::AssertionResult shown = ::testing::AssertionFailure();
    for (int attempt = 0; attempt < tries && !shown; ++attempt) {
        act();
        shown = Shows(shot, name, each);
    }
    return shown;
}

// `act` done again (see Retried) while the screen still shows the picture
// `name`: what closes or leaves what it shows.
template <class Shot>
inline ::testing::AssertionResult GoneAfter(const std::function<void()>& act, Shot shot, const std::string& name,
                                            std::chrono::milliseconds each = 10s, int tries = 3)
{
    if (Retried(act, [&] { return !LooksLike(shot(), name, false, IsPetal); }, each, tries))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << name << " still shows";
}

// From the server selection into a channel of the group by a double click.
// The input devices under the groups, which no group's choice changes, show
// until the selection fades for the next screen; the pointer leaves the
// device it chose, which it lights. The loaded client drops clicks that
// come before its channel list can be used, which nothing on the screen
// tells: the group and the double click are sent again while the selection
// shows. It asks once to enter, however many double clicks it takes.
inline bool IntoChannel(Player& p, int group, int channel)
{
    p.MoveTo(ServerX(), ServerY(group));
    std::this_thread::sleep_for(1s);
    const auto devices = [&] { return p.Shot(kServerPaneX, 420, kServerPaneW, 120); };
    const platform::Image selection = devices();
    return Retried(
        [&] {
            p.Click(ServerX(), ServerY(group));
            p.DoubleClick(ChannelX(), ChannelY(channel));
        },
        [&] { return PixelsOff(selection, devices(), IsPetal) * 100 > selection.pixels.size(); }, 10s, 3);
}

inline std::string U8(int v) { return Hex(std::string(1, char(v))); }
inline std::string U16(int v) { return Hex(std::string{char(v & 0xFF), char(v >> 8 & 0xFF)}); }
inline std::string I32(std::int32_t v)
{
    const auto u = std::uint32_t(v);
    return Hex(std::string{char(u & 0xFF), char(u >> 8 & 0xFF), char(u >> 16 & 0xFF), char(u >> 24)});
}
// An IEEE single as it lies in memory on the wire, little-endian.
inline std::string F32(float v)
{
    std::int32_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    return I32(bits);
}

struct Channel {
    int group, index;
    const char* name; // UTF-8; GBK on the wire
    int capacity, players;
};

// ChannelListAck: the count, status 0, then each entry.
inline std::string ChannelListHex(const std::vector<Channel>& channels)
{
    std::string out = I32(std::int32_t(channels.size())) + "00";
    for (const Channel& c : channels)
        out += U16(c.group) + U16(c.index) + Hex(gbk::FromUtf8(c.name)) + "00" + I32(c.capacity) + I32(c.players);
    return out;
}

// Group 0: a quiet, a busy (80 of 100) and a full channel. Group 1: channel
// 2 missing. Group 2: seventeen channels, two pages. Group 5: the match
// channel.
inline std::vector<Channel> DemoChannels()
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

inline std::string LoginReqHex() { return Hex("dancer") + "00" + Hex("pw") + "00" + "0500" "0300" "00"; }

// An accepted login of version 5.3; `character` 0 for an account without one.
inline std::string AcceptedHex(int character)
{
    return "00000000" "0500" "0300" + Hex("ok") + "00" "00" + std::string(character ? "01" : "00") + Hex("Dancer") +
           "00" "01";
}

// The screen's requests on entry and the answers, up to the input mode the
// screen sends once it has opened; `options` is the options answer's
// payload (by default one that changes nothing).
inline std::string EntryScript(const std::string& inputMode, const std::string& options = "01000000")
{
    // Loading the screen may take the client a while on a busy machine.
    return "expect 1002 plain within 30000 ms\n"
           "expect 2041 plain\n"
           "send 2042 plain " + options + "\n"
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
inline std::string Pause(int seconds)
{
    std::string out;
    for (int s = 0; s < seconds; s += 4)
        out += "sleep 4000\nsend 2067 plain 01\n";
    return out;
}

inline std::string LoginScript(int character)
{
    return "expect 1000 plain " + LoginReqHex() + "\nsend 1001 plain " + AcceptedHex(character) +
           "\nexpect 2066 plain\nsend 2067 plain 01\n";
}

// A room record of the lobby's list: the fields that show, the rest 0.
struct Room {
    int number, state;
    const char* name; // UTF-8; GBK on the wire
    int players, men, capacity, password, mode, subMode, ring, level;
};

inline std::string RoomListHex(const std::vector<Room>& rooms)
{
    std::string out = I32(std::int32_t(rooms.size())) + "00";
    for (const Room& r : rooms) {
        const auto byte = [](int v) { return Hex(std::string(1, char(v))); };
        out += I32(r.number) + byte(r.state) + Hex(gbk::FromUtf8(r.name)) + "00" + byte(r.ring) + I32(0) +
               byte(r.password) + "01" + byte(r.mode) + byte(r.subMode) + byte(r.players) + byte(r.men) +
               byte(r.capacity) + I32(0) + byte(r.level) + "000000";
    }
    return out;
}

// The family fields of a player record: the family's name (UTF-8, empty
// for none), its number, the post (0xFF the leader), the contribution,
// whether he is a formal member (not yet while his application waits) and
// when he applied.
struct FamilyFields {
    const char* name = "";
    int number = 0, post = 0;
    std::int32_t contribution = 0;
    int formal = 0;
    const char* applied = "";
};

// The player record of "Dancer": a man on the keyboard of level 12, 61 per
// cent of the way to level 13, with 30 wins, 5 draws and 15 losses, wearing
// the default clothes, in `family` (by default none), using the items of
// the `active` pairs (the pair's place in the record, the item's bag slot),
// and holding `lotteryTickets` tickets.
inline std::string PlayerInfoHex(const std::vector<std::pair<int, int>>& active = {},
                                 const FamilyFields& family = {}, std::int32_t lotteryTickets = 7)
{
    std::string out = I32(0) + Hex("Dancer") + "00" + "01" "00" "00" "00" "01";
    for (const std::int32_t v : {12, 22000, 50, 30, 5, 15, 0, 0, 0, 0, 0, 0, 1200, 3400}) // level .. M coins
        out += I32(v);
    out += "00" "00" + I32(560) + I32(0) + "00"; // bags, P points, body, skin
    for (int i = 0; i < 14; ++i) {
        int slot = 0xFFFF; // nothing in use
        for (const auto& [pair, bagSlot] : active)
            slot = pair == i ? bagSlot : slot;
        out += U16(slot);
    }
    out += I32(0) + "00"; // no ranking place
    for (int i = 0; i < 4; ++i)
        out += I32(0x7FFFFFFF); // base looks
    for (int i = 0; i < 11; ++i)
        out += U16(0xFFFE); // the default clothes
    out += Hex(gbk::FromUtf8(family.name)) + "00" + U16(family.number) + U8(family.post) + I32(family.contribution) +
           U8(family.formal) + Hex(gbk::FromUtf8(family.applied)) + "00";
    for (const std::int32_t v : {0, 3, 0, 0, 0, 0}) // dan points, dan grade, weekly, best
        out += I32(v);
    out += U16(0) + I32(lotteryTickets); // medals, lottery tickets
    for (int i = 0; i < 8; ++i)
        out += I32(0);
    return out + "00" + I32(0);
}

// The lobby's requests on entry and the answers that end its wait: the
// player record, the room list, an empty mailbox (which asks for the item
// list) and an empty item list.
inline std::string LobbyEntryScript(const std::vector<Room>& rooms)
{
    return "expect 2000 plain within 30000 ms\n"
           "expect 2073 plain\n"
           "expect 2010 plain\n"
           "expect 2002 plain\n"
           "expect 2031 plain\n"
           "expect 2071 plain ffffffff\n"
           "expect 2059 plain\n"
           "expect 6000 plain 00\n"
           "send 2001 plain " + PlayerInfoHex() + "\n"
           "send 2003 plain " + RoomListHex(rooms) + "\n"
           "send 6001 plain 0000000000\n"
           "expect 7000 plain\n"
           "send 7001 plain 00000000\n";
}

// The lobby's requests when the player comes back to it from another
// screen, in any order, the first within `withinMs`: the server
// configuration is asked again, as the lobby asks it on every entry.
inline std::string LobbyReturnRequests(int withinMs)
{
    return "expect 2000 plain within " + std::to_string(withinMs) + " ms\n"
           "unordered\n"
           "expect 2073 plain\n"
           "expect 2010 plain\n"
           "expect 2002 plain\n"
           "expect 2031 plain\n"
           "expect 2071 plain\n"
           "expect 2059 plain\n"
           "expect 6000 plain 00\n"
           "end\n";
}

class LobbySelClientTest : public GameClientTest {
protected:
    // Starts the client with the test hooks, logs in under `script` and
    // waits until the channel list is shown.
    bool LogIn(const std::string& script, const std::vector<std::string>& extraEnv = {})
    {
        return StartWithHooks(extraEnv) && SubmitLogin(script);
    }
    // The client started with the test hooks and `extraEnv`.
    bool StartWithHooks(const std::vector<std::string>& extraEnv)
    {
        std::vector<std::string> env = {"TARNWICK_TEST_SKIP_WEB_PAGE=1"};
        env.insert(env.end(), extraEnv.begin(), extraEnv.end());
        return Start(env);
    }
    // The account and password typed into the login form, the server
    // started on `script`, and the form sent.
    bool SubmitLogin(const std::string& script)
    {
        P().Click(kUserX, kUserY);
        P().Type("dancer");
        P().Key(XK_Tab);
        P().Type("pw");
        if (!Serve(script))
            return false;
        P().Key(XK_Return);
        return true;
    }
    // The script up to the lobby of channel 1 of group 0 with `rooms` in
    // its list. The lobby's other requests on entry are answered too, with
    // no prize and empty lists: a request left unanswered is awaited until
    // the client gives up on it, one such every five seconds, and until then
    // the client does not send it again, the room's end of entry among them
    // when the player comes back from a song.
    static std::string ToLobby(const std::vector<Room>& rooms)
    {
        return LoginScript(1) + EntryScript("01") +
               "expect 1004 plain 0000 0100 within 60000 ms\n"
               "send 1005 plain 00000000\n" +
               LobbyEntryScript(rooms) +
               "send 2074 plain ffffffff\n"
               "send 2011 plain " + I32(0) + U8(0) + "\n"
               "send 2032 plain " + I32(0) + I32(0) + "\n"
               "send 2060 plain " + I32(0) + I32(0) + "\n";
    }
    // From the channel list into the lobby, until the player's figures show.
    void IntoLobby()
    {
        ASSERT_TRUE(Shows([&] { return Servers(); }, "lobbysel_servers.png", 30s)) << Logs();
        std::this_thread::sleep_for(500ms);
        P().Click(ServerX(), ServerY(0));
        P().DoubleClick(ChannelX(), ChannelY(1));
        ASSERT_TRUE(Shows([&] { return P().Shot(650, 66, 140, 190); }, "lobby_panel.png", 45s)) << Logs();
    }
    platform::Image Channels() { return P().Shot(kChannelPaneX, kPaneY, kChannelPaneW, kPaneH); }
    platform::Image Servers() { return P().Shot(kServerPaneX, kPaneY, kServerPaneW, kPaneH); }
};

} // namespace e2e
