// The players around the lobby and the room as two of them meet: real
// clients under virtual X servers of their own against the development
// server's demo world. One sees the other in the channel's list, in the
// lobby and then in her room; she invites him from the room, he declines
// once and accepts the second time. In the room he opens her profile from
// her portrait and puts her on his black list, after which her invitation
// never reaches him. A married pair: his wife's profile names them both,
// he adds her as a friend and she, told so, adds him back; her options
// open and close; his locked room's invitation asks her for its password.
// A friend added by the nickname typed into the lobby's add-friend dialog
// is told, and a name nobody has, one's own and a friend's are refused. A
// player saves his own details from the lobby, an age that does not fit
// refused, and finds them on opening his profile again, as another player
// finds them on his. An option changed and left by Escape is as before;
// full screen saved covers the screen, and the window comes back.
// What each sees is compared with pictures.
#include "tests/e2e/DemoWorld.h"

#include <atomic>

namespace {

using namespace e2e;


// The room's invite button, the invitation dialog's first row and its
// Invite button, and the OK of an OK/Cancel box.
constexpr int kInviteButtonX = 520, kInviteButtonY = 24;
constexpr int kInviteRowX = 300, kInviteRowY = 218;
constexpr int kInviteX = 335, kInviteY = 468;
constexpr int kBoxOkX = 344, kBoxOkY = 367;
// The profile's black-list button and its OK.
constexpr int kBlackListX = 185, kBlackListY = 477;
constexpr int kProfileOkX = 684, kProfileOkY = 535;
// The profile's friend button, the lobby's friends' tab and settings
// button, and the friend notice's two buttons.
constexpr int kAddFriendX = 100, kAddFriendY = 477;
constexpr int kFriendTabX = 635, kFriendTabY = 313;
constexpr int kSettingsX = 682, kSettingsY = 24, kBackX = 754, kBackY = 24;
constexpr int kNoticeAddX = 302, kNoticeOkX = 498, kNoticeY = 357;
// The options' save button.
constexpr int kOptionsSaveX = 400, kOptionsSaveY = 469;
// The second row of the channel's list.
constexpr int kSecondRowX = 650, kSecondRowY = 361;
// A seat's portrait in the room: seat 0, the host's.
constexpr int kHostPortraitX = 63, kHostPortraitY = 100;
// The lobby's add-friend button under its lists, and the add-friend
// dialog's nickname field and Add button.
constexpr int kLobbyAddFriendX = 582, kLobbyAddFriendY = 572;
constexpr int kFriendNameX = 420, kFriendNameY = 316, kFriendAddX = 340, kFriendAddY = 354;
// The lobby's detail button; the profile's page of private details, its
// age and QQ fields.
constexpr int kDetailX = 595, kDetailY = 278;
constexpr int kDetailsPageX = 483, kDetailsPageY = 88;
constexpr int kAgeX = 500, kAgeY = 137, kQqX = 500, kQqY = 205;
// The options' screen page, and on it the full-screen and window choices
// and the centred lanes.
constexpr int kScreenPageX = 332, kScreenPageY = 149;
constexpr int kFullScreenX = 319, kWindowX = 459, kScreenModeY = 191;
constexpr int kLanesCentredX = 459, kLanesY = 267;

// What a desktop's window manager does for a game that asks for full
// screen: a bare X server has none, and the window would keep its size
// while the game draws for the whole screen. It maps and places windows as
// they ask, and a window that asks for full screen (_NET_WM_STATE) covers
// the screen until it asks back, when it gets its place and size again.
class StandInWindowManager {
public:
    explicit StandInWindowManager(const std::string& display) : m_display(XOpenDisplay(display.c_str()))
    {
        if (!m_display)
            return;
        m_state = XInternAtom(m_display, "_NET_WM_STATE", False);
        m_fullScreen = XInternAtom(m_display, "_NET_WM_STATE_FULLSCREEN", False);
        XSelectInput(m_display, DefaultRootWindow(m_display), SubstructureRedirectMask | SubstructureNotifyMask);
        XSync(m_display, False);
        m_thread = std::thread([this] { Run(); });
    }
    ~StandInWindowManager()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_display)
            XCloseDisplay(m_display);
    }
    StandInWindowManager(const StandInWindowManager&) = delete;
    StandInWindowManager& operator=(const StandInWindowManager&) = delete;

private:
    void Run()
    {
        while (!m_stop) {
            if (!XPending(m_display)) {
                std::this_thread::sleep_for(10ms);
                continue;
            }
            XEvent e;
            XNextEvent(m_display, &e);
            if (e.type == MapRequest) {
                XMapWindow(m_display, e.xmaprequest.window);
            } else if (e.type == ConfigureRequest) {
                const XConfigureRequestEvent& r = e.xconfigurerequest;
                XWindowChanges changes{r.x, r.y, r.width, r.height, r.border_width, r.above, r.detail};
                XConfigureWindow(m_display, r.window, unsigned(r.value_mask), &changes);
            } else if (e.type == ClientMessage && e.xclient.message_type == m_state &&
                       (Atom(e.xclient.data.l[1]) == m_fullScreen || Atom(e.xclient.data.l[2]) == m_fullScreen)) {
                SetFullScreen(e.xclient.window, e.xclient.data.l[0] == 1 || (e.xclient.data.l[0] == 2 && !m_covering));
            }
            XFlush(m_display);
        }
    }

    void SetFullScreen(Window window, bool on)
    {
        if (on == m_covering)
            return;
        if (on) {
            XWindowAttributes a{};
            Window child = 0;
            XGetWindowAttributes(m_display, window, &a);
            XTranslateCoordinates(m_display, window, DefaultRootWindow(m_display), 0, 0, &m_x, &m_y, &child);
            m_width = a.width;
            m_height = a.height;
            XMoveResizeWindow(m_display, window, 0, 0, unsigned(DisplayWidth(m_display, DefaultScreen(m_display))),
                              unsigned(DisplayHeight(m_display, DefaultScreen(m_display))));
            XChangeProperty(m_display, window, m_state, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(&m_fullScreen), 1);
        } else {
            XMoveResizeWindow(m_display, window, m_x, m_y, unsigned(m_width), unsigned(m_height));
            XDeleteProperty(m_display, window, m_state);
        }
        m_covering = on;
    }

    Display* m_display;
    Atom m_state = 0, m_fullScreen = 0;
    bool m_covering = false;
    int m_x = 0, m_y = 0, m_width = 0, m_height = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// The invitation's line, inside its box (a petal that lands on the box's
// glass stays there while the box is up).
platform::Image InvitationLine(Client& c) { return c.P().Shot(262, 280, 276, 20); }

// The first two rows of the channel's list.
platform::Image UserRows(Client& c) { return c.P().Shot(545, 332, 225, 44); }

// The add-friend dialog, its nickname field, and the options dialog.
platform::Image AddFriendDialog(Client& c) { return c.P().Shot(250, 220, 300, 160); }
platform::Image FriendName(Client& c) { return c.P().Shot(kFriendNameX - 100, kFriendNameY - 8, 200, 16); }
platform::Image Options(Client& c) { return c.P().Shot(162, 102, 476, 396); }
// The profile's name and level, and its page of private details.
platform::Image ProfileName(Client& c) { return c.P().Shot(60, 108, 250, 20); }
platform::Image Details(Client& c) { return c.P().Shot(340, 120, 400, 190); }

class PlayersDemoTest : public DemoWorldTest {
protected:
    // The host's invitation: the dialog opened, its first row chosen (the
    // one player in the lobby) and sent; the box that says it went closed,
    // then the dialog by Escape.
    void Invite(Client& host, const std::string& row = "players_invite_row.png",
                const std::string& sent = "players_box_invite_sent.png")
    {
        const auto firstRow = [&] { return host.P().Shot(218, 208, 350, 22); };
        // The room opens one invitation dialog.
        ASSERT_TRUE(ShowsAfter([&] { host.P().Click(kInviteButtonX, kInviteButtonY); }, firstRow, row)) << Logs();
        // The dialog takes no clicks until it has opened, which a loaded
        // client ends a while after the row shows: the row is clicked again,
        // seconds apart, until it is lit as chosen, the pointer moved off it.
        ASSERT_TRUE(Retried(
            [&] {
                host.P().Click(kInviteRowX, kInviteRowY);
                host.P().MoveTo(kInviteRowX, kInviteY + 60);
            },
            [&] { return !LooksLike(firstRow(), row, false, IsPetal); }, 3s, 3))
            << "the row was not chosen: " << Logs();
        host.P().Click(kInviteX, kInviteY);
        ASSERT_TRUE(Shows([&] { return host.Box(); }, sent, 30s)) << Logs();
        ASSERT_NO_FATAL_FAILURE(CloseBox(host, sent));
        // The box may still be closing and take Escape itself: pressed again
        // while the dialog shows.
        ASSERT_TRUE(GoneAfter([&] { host.P().Key(XK_Escape); }, firstRow, row, 10s, 2)) << Logs();
        std::this_thread::sleep_for(1s);
    }

    // The invitation's box answered by its button at x, y, clicked again
    // while the box shows.
    void AnswerInvitation(Client& c, int x, int y, const std::string& box)
    {
        ASSERT_TRUE(GoneAfter([&] { c.P().Click(x, y); }, [&] { return InvitationLine(c); }, box, 5s, 3)) << Logs();
    }

    // The friends' tab clicked until the screen shows `picture` by `shot`:
    // a notice or the list.
    template <class Shot>
    ::testing::AssertionResult FriendTabShows(Client& c, Shot shot, const std::string& picture)
    {
        return ShowsAfter([&] { c.P().Click(kFriendTabX, kFriendTabY); }, shot, picture);
    }

    // The nickname typed into the lobby's add-friend dialog and added; the
    // answer's box, showing `box`, closed.
    void AddFriendByName(Client& c, const std::string& nickname, const std::string& box)
    {
        // The lobby opens one add-friend dialog.
        ASSERT_TRUE(ShowsAfter([&] { c.P().Click(kLobbyAddFriendX, kLobbyAddFriendY); },
                               [&] { return AddFriendDialog(c); }, "players_add_friend_dialog.png"))
            << Logs();
        std::this_thread::sleep_for(1s);
        TypeInto(c, kFriendNameX, kFriendNameY, nickname, [&] { return FriendName(c); });
        c.P().Click(kFriendAddX, kFriendAddY);
        ASSERT_TRUE(Shows([&] { return c.Box(); }, box, 30s)) << Logs();
        ASSERT_NO_FATAL_FAILURE(CloseBox(c, box));
    }

    // The own profile by the lobby's detail button, on its page of private
    // details.
    void OpenOwnDetails(Client& c, const std::string& details)
    {
        // The lobby opens one profile, and its page shows again for a click
        // on its tab.
        ASSERT_TRUE(ShowsAfter([&] { c.P().Click(kDetailX, kDetailY); }, [&] { return ProfileName(c); },
                               "players_profile_dancer_name.png"))
            << Logs();
        std::this_thread::sleep_for(1s);
        ASSERT_TRUE(ShowsAfter([&] { c.P().Click(kDetailsPageX, kDetailsPageY); }, [&] { return Details(c); }, details))
            << Logs();
    }

    // The right button on a row of the players' list, which opens the
    // player's profile, one however many times it is pressed, over the row.
    static void RightClickRow(Client& c, int x, int y)
    {
        c.P().MoveTo(x, y);
        c.P().Click(x, y, 3);
    }

    // A field's text replaced by `text`.
    static void Retype(Client& c, int x, int y, const std::string& text)
    {
        c.P().Click(x, y);
        c.P().Key(XK_End);
        for (int i = 0; i < 10; ++i)
            c.P().Key(XK_BackSpace);
        c.P().Type(text);
    }

    // The options by the settings button, on their screen page.
    void OpenScreenOptions(Client& c)
    {
        ASSERT_NO_FATAL_FAILURE(OpenOptions(c));
        ASSERT_TRUE(ShowsAfter(
            [&] {
                c.P().Click(kScreenPageX, kScreenPageY);
                c.P().MoveTo(700, 560);
            },
            [&] { return Options(c); }, "players_options_screen.png"))
            << Logs();
    }

    // The options by the settings button, which opens one options dialog.
    void OpenOptions(Client& c)
    {
        ASSERT_TRUE(ShowsAfter([&] { c.P().Click(kSettingsX, kSettingsY); }, [&] { return Options(c); },
                               "players_options.png"))
            << Logs();
        std::this_thread::sleep_for(1s);
    }

    // The options' choice whose round button stands at x, y (the window's
    // own place), clicked again while its button is not lit, seconds apart:
    // a loaded client drops the clicks that come as a page it has just
    // drawn still opens. Whether it was lit.
    static bool Choose(Client& c, int x, int y)
    {
        const auto lit = [&] {
            const platform::Image button = c.P().Shot(x - 6, y - 6, 12, 12);
            int orange = 0;
            for (const std::uint32_t p : button.pixels)
                orange += (p >> 16 & 0xFF) > 200 && (p >> 8 & 0xFF) > 120 && (p >> 8 & 0xFF) < 210 && (p & 0xFF) < 100;
            return orange > 10;
        };
        return Retried([&] { c.P().Click(x, y); }, lit, 3s, 3);
    }

    // The options' save button at x, y, clicked again until the server has
    // traced the options (`traced` the trace's line) `times` times: the
    // client sends them as it takes the click.
    bool Save(Client& c, int x, int y, const std::string& traced, int times)
    {
        return Retried([&] { c.P().Click(x, y); }, [&] { return Traced(ServerLog(), traced) >= times; }, 10s, 2);
    }

    // The options closed by Escape, pressed again while they still show
    // `shown` long after: Escape with them gone would leave the lobby, and
    // a key taken closes them in a fraction of a second.
    void EscapeOptions(Client& c, const std::string& shown = "players_options.png")
    {
        ASSERT_TRUE(GoneAfter([&] { c.P().Key(XK_Escape); }, [&] { return Options(c); }, shown, 10s, 2)) << Logs();
    }
};

TEST_F(PlayersDemoTest, TheListsFollowAPlayerIntoHerRoomAndHerInvitationIsDeclinedThenAccepted)
{
    if (!Meet({"sally", "dancer"}))
        GTEST_SKIP() << "needs Xvfb and the client: " << Logs();
    Client& sally = C(0);
    Client& dancer = C(1);
    ASSERT_NO_FATAL_FAILURE(AnswerEntryBox(sally, "lobbydemo_box_online_prize.png"));
    ASSERT_NO_FATAL_FAILURE(AnswerEntryBox(dancer, "lobbydemo_box_new_mail.png"));
    // Both in the lobby, each with sex, level and place.
    EXPECT_TRUE(Shows([&] { return UserRows(dancer); }, "players_list_lobby.png", 30s)) << Logs();

    ASSERT_NO_FATAL_FAILURE(CreateRoom(sally, "party", ""));
    // Her row now names her room.
    EXPECT_TRUE(Shows([&] { return UserRows(dancer); }, "players_list_room.png", 30s)) << Logs();

    ASSERT_NO_FATAL_FAILURE(Invite(sally));
    ASSERT_TRUE(Shows([&] { return InvitationLine(dancer); }, "players_box_invited.png", 30s)) << Logs();
    ASSERT_NO_FATAL_FAILURE(AnswerInvitation(dancer, kBoxNoX, kBoxNoY, "players_box_invited.png"));
    std::this_thread::sleep_for(500ms);
    EXPECT_TRUE(Shows([&] { return UserRows(dancer); }, "players_list_room.png")) << Logs();

    ASSERT_NO_FATAL_FAILURE(Invite(sally));
    ASSERT_TRUE(Shows([&] { return InvitationLine(dancer); }, "players_box_invited.png", 30s)) << Logs();
    ASSERT_NO_FATAL_FAILURE(AnswerInvitation(dancer, kBoxOkX, kBoxOkY, "players_box_invited.png"));
    EXPECT_TRUE(Shows([&] { return dancer.RoomButtons(); }, "lobbydemo_room_buttons.png", 30s)) << Logs();
    EXPECT_TRUE(Shows([&] { return sally.SeatBand(1); }, "roomdemo_band_dancer.png", 30s)) << Logs();
}

TEST_F(PlayersDemoTest, AFriendWhoGoesBackToTheServerSelectionTurnsGreyInTheFriendsList)
{
    if (!Meet({"sally", "dancer"}))
        GTEST_SKIP() << "needs Xvfb and the client: " << Logs();
    Client& sally = C(0);
    Client& dancer = C(1);
    ASSERT_NO_FATAL_FAILURE(AnswerEntryBox(sally, "lobbydemo_box_online_prize.png"));
    ASSERT_NO_FATAL_FAILURE(AnswerEntryBox(dancer, "lobbydemo_box_new_mail.png"));
    // The friends' tab shows lily's waiting notice first, then the friends.
    const auto notice = [&] { return dancer.P().Shot(242, 212, 316, 176); };
    ASSERT_TRUE(FriendTabShows(dancer, notice, "players_friend_notice_lily.png")) << Logs();
    std::this_thread::sleep_for(1s);
    ASSERT_TRUE(GoneAfter([&] { dancer.P().Click(kNoticeOkX, kNoticeY); }, notice, "players_friend_notice_lily.png", 5s,
                          3))
        << Logs();
    std::this_thread::sleep_for(1s);
    const auto firstRow = [&] { return dancer.P().Shot(545, 332, 225, 22); };
    EXPECT_TRUE(FriendTabShows(dancer, firstRow, "players_friend_present.png")) << Logs();
    sally.P().Click(kBackX, kBackY);
    EXPECT_TRUE(Shows(firstRow, "players_friend_absent.png", 30s)) << Logs();
}

TEST_F(PlayersDemoTest, AProfileFromThePortraitBlackListsTheHostWhoseInvitationIsThenNotHeard)
{
    if (!Meet({"sally", "dancer"}))
        GTEST_SKIP() << "needs Xvfb and the client: " << Logs();
    Client& sally = C(0);
    Client& dancer = C(1);
    ASSERT_NO_FATAL_FAILURE(MeetInARoom());

    // The right button on the host's portrait opens her profile, one
    // profile however many times it is pressed, over the portrait.
    ASSERT_TRUE(ShowsAfter(
        [&] {
            dancer.P().MoveTo(kHostPortraitX, kHostPortraitY);
            dancer.P().Click(kHostPortraitX, kHostPortraitY, 3);
        },
        [&] { return dancer.P().Shot(40, 64, 720, 500); }, "players_profile_sally.png"))
        << Logs();
    std::this_thread::sleep_for(1s);
    // The question is the client's own, shown at once when the click is
    // taken.
    ASSERT_TRUE(ShowsAfter([&] { dancer.P().Click(kBlackListX, kBlackListY); }, [&] { return dancer.Box(); },
                           "players_box_black_ask.png"))
        << Logs();
    ASSERT_TRUE(GoneAfter([&] { dancer.P().Click(kBoxOkX, kBoxOkY); }, [&] { return dancer.Box(); },
                          "players_box_black_ask.png", 5s, 3))
        << Logs();
    ASSERT_TRUE(Shows([&] { return dancer.Box(); }, "players_box_black_done.png", 30s)) << Logs();
    ASSERT_NO_FATAL_FAILURE(CloseBox(dancer, "players_box_black_done.png"));
    // OK again while the profile still shows: a loaded client can drop the
    // click that comes as the box closes, and the profile would hold the
    // room's leave button.
    ASSERT_TRUE(GoneAfter([&] { dancer.P().Click(kProfileOkX, kProfileOkY); },
                          [&] { return dancer.P().Shot(40, 64, 720, 500); }, "players_profile_sally.png", 5s, 3))
        << Logs();
    std::this_thread::sleep_for(1s);

    ASSERT_NO_FATAL_FAILURE(LeaveRoom(dancer));
    ASSERT_NO_FATAL_FAILURE(AnswerEntryBox(dancer, "lobbydemo_box_new_mail.png"));
    ASSERT_NO_FATAL_FAILURE(Invite(sally));
    // The server passes it on; the black-listed inviter's box never shows.
    std::this_thread::sleep_for(3s);
    EXPECT_FALSE(LooksLike(InvitationLine(dancer), "players_box_invited.png", false, IsPetal)) << Logs();
    EXPECT_TRUE(Shows([&] { return UserRows(dancer); }, "players_list_room.png")) << Logs();
}

TEST_F(PlayersDemoTest, AMarriedPlayersProfileShowsBothAndAFriendAddedIsNoticedAndAddedBack)
{
    if (!Meet({"tom", "jenny"}, 0, "2039"))
        GTEST_SKIP() << "needs Xvfb and the client: " << Logs();
    Client& tom = C(0);
    Client& jenny = C(1);
    // His wife comes right after him in his list; her profile names them
    // both.
    ASSERT_TRUE(Shows([&] { return UserRows(tom); }, "players_list_couple.png", 30s)) << Logs();
    const auto names = [&] { return tom.P().Shot(60, 108, 250, 40); };
    ASSERT_TRUE(ShowsAfter([&] { RightClickRow(tom, kSecondRowX, kSecondRowY); }, names,
                           "players_profile_couple_names.png"))
        << Logs();
    std::this_thread::sleep_for(1s);
    // The server answers within a second or two: a click that shows
    // nothing for long was not taken.
    ASSERT_TRUE(ShowsAfter([&] { tom.P().Click(kAddFriendX, kAddFriendY); }, [&] { return tom.Box(); },
                           "players_box_friend_added.png", 15s, 2))
        << Logs();
    ASSERT_NO_FATAL_FAILURE(CloseBox(tom, "players_box_friend_added.png"));
    ASSERT_TRUE(GoneAfter([&] { tom.P().Click(kProfileOkX, kProfileOkY); }, names, "players_profile_couple_names.png",
                          5s, 3))
        << Logs();

    // She is told, on her friends' tab, and adds him back.
    std::this_thread::sleep_for(1s);
    const auto notice = [&] { return jenny.P().Shot(242, 212, 316, 176); };
    ASSERT_TRUE(FriendTabShows(jenny, notice, "players_friend_notice.png")) << Logs();
    std::this_thread::sleep_for(1s);
    ASSERT_TRUE(ShowsAfter([&] { jenny.P().Click(kNoticeAddX, kNoticeY); }, [&] { return jenny.Box(); },
                           "players_box_friend_added_back.png", 15s, 2))
        << Logs();
    ASSERT_NO_FATAL_FAILURE(CloseBox(jenny, "players_box_friend_added_back.png"));
    ASSERT_TRUE(GoneAfter([&] { jenny.P().Click(kNoticeOkX, kNoticeY); }, notice, "players_friend_notice.png", 5s, 3))
        << Logs();
    std::this_thread::sleep_for(1s);
    EXPECT_TRUE(FriendTabShows(jenny, [&] { return jenny.P().Shot(545, 332, 225, 22); }, "players_friends_jenny.png"))
        << Logs();

    // Her options open and Escape closes them.
    ASSERT_NO_FATAL_FAILURE(OpenOptions(jenny));
    ASSERT_NO_FATAL_FAILURE(EscapeOptions(jenny));
    // Opened again at once and saved: the server has them.
    ASSERT_NO_FATAL_FAILURE(OpenOptions(jenny));
    jenny.P().Click(kOptionsSaveX, kOptionsSaveY);
    EXPECT_TRUE(TracedWithin(10s, "from session 2 (jenny): 2039")) << Logs();
    std::this_thread::sleep_for(1s);
    ASSERT_NO_FATAL_FAILURE(EscapeOptions(jenny));

    // His locked room: she accepts his invitation and is asked for its
    // password.
    ASSERT_NO_FATAL_FAILURE(CreateRoom(tom, "home", "4321"));
    ASSERT_NO_FATAL_FAILURE(Invite(tom, "players_invite_row_jenny.png", "players_box_invite_sent_jenny.png"));
    ASSERT_TRUE(Shows([&] { return InvitationLine(jenny); }, "players_box_invited_tom.png", 30s)) << Logs();
    ASSERT_NO_FATAL_FAILURE(AnswerInvitation(jenny, kBoxOkX, kBoxOkY, "players_box_invited_tom.png"));
    ASSERT_TRUE(Shows([&] { return jenny.P().Shot(250, 225, 300, 150); }, "lobbydemo_password_dialog.png", 30s))
        << Logs();
    std::this_thread::sleep_for(1s);
    TypeInto(jenny, kPasswordX, kPasswordY, "4321",
             [&] { return jenny.P().Shot(kPasswordX - 100, kPasswordY - 8, 200, 16); });
    jenny.P().Click(kPasswordOkX, kPasswordOkY);
    EXPECT_TRUE(Shows([&] { return jenny.RoomButtons(); }, "lobbydemo_room_buttons.png", 30s)) << Logs();
}

TEST_F(PlayersDemoTest, AFriendAddedByNicknameIsToldAndTheRefusalsSaySo)
{
    if (!Meet({"tom", "jenny"}, 0, "2033"))
        GTEST_SKIP() << "needs Xvfb and the client: " << Logs();
    Client& tom = C(0);
    Client& jenny = C(1);
    // A name nobody has, his own, then his wife's, who is told, and hers
    // again: the server refuses all but the third, each refusal in the same
    // words.
    ASSERT_NO_FATAL_FAILURE(AddFriendByName(tom, "无名氏", "players_box_friend_refused.png"));
    ASSERT_NO_FATAL_FAILURE(AddFriendByName(tom, "汤姆", "players_box_friend_refused.png"));
    ASSERT_NO_FATAL_FAILURE(AddFriendByName(tom, "珍妮", "players_box_friend_added_lobby.png"));
    EXPECT_EQ(Traced(ServerLog(), "from session 1 (tom): 2033 d5e4c4dd00\n"), 1) << ServerLog();
    EXPECT_TRUE(FriendTabShows(jenny, [&] { return jenny.P().Shot(242, 212, 316, 176); }, "players_friend_notice.png"))
        << Logs();
    ASSERT_NO_FATAL_FAILURE(AddFriendByName(tom, "珍妮", "players_box_friend_refused.png"));
    EXPECT_EQ(Traced(ServerLog(), "from session 1 (tom): 2033"), 4) << ServerLog();
}

TEST_F(PlayersDemoTest, OwnDetailsAreSavedFromTheLobbyAndAnAgeThatDoesNotFitIsRefused)
{
    if (!Meet({"sally", "dancer"}, 0, "2043"))
        GTEST_SKIP() << "needs Xvfb and the client: " << Logs();
    Client& sally = C(0);
    Client& dancer = C(1);
    ASSERT_NO_FATAL_FAILURE(AnswerEntryBox(sally, "lobbydemo_box_online_prize.png"));
    ASSERT_NO_FATAL_FAILURE(AnswerEntryBox(dancer, "lobbydemo_box_new_mail.png"));
    ASSERT_NO_FATAL_FAILURE(OpenOwnDetails(dancer, "players_own_details.png"));

    // 300 does not fit the age's byte: said so, nothing sent, the profile
    // left open.
    Retype(dancer, kAgeX, kAgeY, "300");
    // The refusal is the client's own, shown at once when the click is
    // taken.
    ASSERT_TRUE(ShowsAfter([&] { dancer.P().Click(kProfileOkX, kProfileOkY); }, [&] { return dancer.Box(); },
                           "players_box_age_refused.png"))
        << Logs();
    ASSERT_NO_FATAL_FAILURE(CloseBox(dancer, "players_box_age_refused.png"));
    EXPECT_EQ(Traced(ServerLog(), "from session 2 (dancer): 2043"), 0) << ServerLog();

    // 25 and a new QQ number go to the server, with the three switches as
    // they were; the profile closes.
    Retype(dancer, kAgeX, kAgeY, "25");
    Retype(dancer, kQqX, kQqY, "10086777");
    dancer.P().Click(kProfileOkX, kProfileOkY);
    EXPECT_TRUE(TracedWithin(10s, "from session 2 (dancer): 2043 01010119c9cfbaa3003130303836373737")) << Logs();
    EXPECT_TRUE(Within(10s, [&] {
        return !LooksLike(ProfileName(dancer), "players_profile_dancer_name.png", false, IsPetal);
    })) << Logs();
    std::this_thread::sleep_for(1s);

    // Opened again, it shows them; so does his profile as she opens it
    // from her list, his details being public.
    ASSERT_NO_FATAL_FAILURE(OpenOwnDetails(dancer, "players_own_details_saved.png"));
    ASSERT_TRUE(ShowsAfter([&] { RightClickRow(sally, kSecondRowX, kSecondRowY); }, [&] { return ProfileName(sally); },
                           "players_profile_dancer_name.png"))
        << Logs();
    std::this_thread::sleep_for(1s);
    EXPECT_TRUE(ShowsAfter([&] { sally.P().Click(kDetailsPageX, kDetailsPageY); }, [&] { return Details(sally); },
                           "players_details_dancer_saved.png"))
        << Logs();
}

TEST_F(PlayersDemoTest, AnOptionLeftByEscapeIsAsBeforeAndFullScreenIsSavedAndLeft)
{
    if (!Meet({"tom"}, 0, "2039"))
        GTEST_SKIP() << "needs Xvfb and the client: " << Logs();
    Client& tom = C(0);
    const StandInWindowManager desktop(tom.P().XName());
    ASSERT_TRUE(Shows([&] { return UserRows(tom); }, "players_list_tom.png", 40s)) << Logs();

    // The lanes centred, then Escape: opened again, they are at the left.
    ASSERT_NO_FATAL_FAILURE(OpenScreenOptions(tom));
    ASSERT_TRUE(ShowsAfter(
        [&] {
            tom.P().Click(kLanesCentredX, kLanesY);
            tom.P().MoveTo(700, 560);
        },
        [&] { return Options(tom); }, "players_options_lanes_centred.png"))
        << Logs();
    ASSERT_NO_FATAL_FAILURE(EscapeOptions(tom, "players_options_lanes_centred.png"));
    std::this_thread::sleep_for(1s);
    ASSERT_NO_FATAL_FAILURE(OpenScreenOptions(tom));
    EXPECT_EQ(Traced(ServerLog(), "from session 1 (tom): 2039"), 0) << ServerLog();

    // Full screen saved: the window covers the screen, the game drawn over
    // all of it, and the server has the options.
    ASSERT_TRUE(Choose(tom, kFullScreenX, kScreenModeY)) << "full screen was not chosen: " << Logs();
    ASSERT_TRUE(Save(tom, kOptionsSaveX, kOptionsSaveY, "from session 1 (tom): 2039", 1)) << Logs();
    const auto size = [&] {
        int w = 0, h = 0;
        tom.P().Size(w, h);
        return std::to_string(w) + "x" + std::to_string(h);
    };
    ASSERT_TRUE(Within(10s, [&] { return size() == "1024x768"; })) << size() << Logs();
    // On the screen the dialog is 1.28 times its size.
    const auto scaled = [](int at) { return at * 1024 / 800; };
    tom.P().MoveTo(1000, 740);
    EXPECT_TRUE(Shows([&] { return tom.P().Screen(scaled(162), scaled(102), scaled(476), scaled(396)); },
                      "players_options_full_screen.png", 30s))
        << Logs();

    // Back to a window, saved again, which the server has too.
    ASSERT_TRUE(Choose(tom, scaled(kWindowX), scaled(kScreenModeY))) << "the window was not chosen: " << Logs();
    ASSERT_TRUE(Save(tom, scaled(kOptionsSaveX), scaled(kOptionsSaveY), "from session 1 (tom): 2039", 2)) << Logs();
    ASSERT_TRUE(Within(10s, [&] { return size() == "800x600"; })) << size() << Logs();
    tom.P().MoveTo(700, 560);
    EXPECT_TRUE(Shows([&] { return Options(tom); }, "players_options_screen.png", 30s)) << Logs();
    EXPECT_EQ(Traced(ServerLog(), "from session 1 (tom): 2039"), 2) << ServerLog();
}

} // namespace
