// The players around the lobby and the room as two of them meet: real
// clients under virtual X servers of their own against the development
// server's demo world. One sees the other in the channel's list, in the
// lobby and then in her room; she invites him from the room, he declines
// once and accepts the second time. In the room he opens her profile from
// her portrait and puts her on his black list, after which her invitation
// never reaches him. A married pair: his wife's profile names them both,
// he adds her as a friend and she, told so, adds him back; her options
// open and close; his locked room's invitation asks her for its password.
// What each sees is compared with pictures.
#include "tests/e2e/DemoWorld.h"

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

// The invitation's line, inside its box (a petal that lands on the box's
// glass stays there while the box is up).
platform::Image InvitationLine(Client& c) { return c.P().Shot(262, 280, 276, 20); }

// The first two rows of the channel's list.
platform::Image UserRows(Client& c) { return c.P().Shot(545, 332, 225, 44); }

class PlayersDemoTest : public DemoWorldTest {
protected:
    // The host's invitation: the dialog opened, its first row chosen (the
    // one player in the lobby) and sent; the box that says it went closed,
    // then the dialog by Escape.
    void Invite(Client& host, const std::string& row = "players_invite_row.png",
                const std::string& sent = "players_box_invite_sent.png")
    {
        host.P().Click(kInviteButtonX, kInviteButtonY);
        ASSERT_TRUE(Shows([&] { return host.P().Shot(218, 208, 350, 22); }, row, 30s))
            << Logs();
        // The dialog takes no clicks until it has opened.
        std::this_thread::sleep_for(1s);
        host.P().Click(kInviteRowX, kInviteRowY);
        host.P().Click(kInviteX, kInviteY);
        ASSERT_TRUE(Shows([&] { return host.Box(); }, sent, 30s)) << Logs();
        ASSERT_NO_FATAL_FAILURE(CloseBox(host, sent));
        host.P().Key(XK_Escape);
        std::this_thread::sleep_for(1s);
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
    dancer.P().Click(kBoxNoX, kBoxNoY);
    ASSERT_TRUE(Within(10s, [&] { return !LooksLike(InvitationLine(dancer), "players_box_invited.png", false, IsPetal); }));
    std::this_thread::sleep_for(500ms);
    EXPECT_TRUE(Shows([&] { return UserRows(dancer); }, "players_list_room.png")) << Logs();

    ASSERT_NO_FATAL_FAILURE(Invite(sally));
    ASSERT_TRUE(Shows([&] { return InvitationLine(dancer); }, "players_box_invited.png", 30s)) << Logs();
    dancer.P().Click(kBoxOkX, kBoxOkY);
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
    dancer.P().Click(kFriendTabX, kFriendTabY);
    ASSERT_TRUE(Shows([&] { return dancer.P().Shot(242, 212, 316, 176); }, "players_friend_notice_lily.png", 30s))
        << Logs();
    std::this_thread::sleep_for(1s);
    dancer.P().Click(kNoticeOkX, kNoticeY);
    std::this_thread::sleep_for(1s);
    dancer.P().Click(kFriendTabX, kFriendTabY);
    EXPECT_TRUE(Shows([&] { return dancer.P().Shot(545, 332, 225, 22); }, "players_friend_present.png", 30s))
        << Logs();
    sally.P().Click(kBackX, kBackY);
    EXPECT_TRUE(Shows([&] { return dancer.P().Shot(545, 332, 225, 22); }, "players_friend_absent.png", 30s))
        << Logs();
}

TEST_F(PlayersDemoTest, AProfileFromThePortraitBlackListsTheHostWhoseInvitationIsThenNotHeard)
{
    if (!Meet({"sally", "dancer"}))
        GTEST_SKIP() << "needs Xvfb and the client: " << Logs();
    Client& sally = C(0);
    Client& dancer = C(1);
    ASSERT_NO_FATAL_FAILURE(MeetInARoom());

    // The right button on the host's portrait opens her profile.
    dancer.P().MoveTo(kHostPortraitX, kHostPortraitY);
    dancer.P().Click(kHostPortraitX, kHostPortraitY, 3);
    ASSERT_TRUE(Shows([&] { return dancer.P().Shot(40, 64, 720, 500); }, "players_profile_sally.png", 30s))
        << Logs();
    std::this_thread::sleep_for(1s);
    dancer.P().Click(kBlackListX, kBlackListY);
    ASSERT_TRUE(Shows([&] { return dancer.Box(); }, "players_box_black_ask.png", 30s)) << Logs();
    dancer.P().Click(kBoxOkX, kBoxOkY);
    ASSERT_TRUE(Shows([&] { return dancer.Box(); }, "players_box_black_done.png", 30s)) << Logs();
    ASSERT_NO_FATAL_FAILURE(CloseBox(dancer, "players_box_black_done.png"));
    dancer.P().Click(kProfileOkX, kProfileOkY);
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
    tom.P().MoveTo(kSecondRowX, kSecondRowY);
    tom.P().Click(kSecondRowX, kSecondRowY, 3);
    ASSERT_TRUE(Shows([&] { return tom.P().Shot(60, 108, 250, 40); }, "players_profile_couple_names.png", 30s))
        << Logs();
    std::this_thread::sleep_for(1s);
    tom.P().Click(kAddFriendX, kAddFriendY);
    ASSERT_TRUE(Shows([&] { return tom.Box(); }, "players_box_friend_added.png", 30s)) << Logs();
    ASSERT_NO_FATAL_FAILURE(CloseBox(tom, "players_box_friend_added.png"));
    tom.P().Click(kProfileOkX, kProfileOkY);

    // She is told, on her friends' tab, and adds him back.
    std::this_thread::sleep_for(1s);
    jenny.P().Click(kFriendTabX, kFriendTabY);
    ASSERT_TRUE(Shows([&] { return jenny.P().Shot(242, 212, 316, 176); }, "players_friend_notice.png", 30s))
        << Logs();
    std::this_thread::sleep_for(1s);
    jenny.P().Click(kNoticeAddX, kNoticeY);
    ASSERT_TRUE(Shows([&] { return jenny.Box(); }, "players_box_friend_added_back.png", 30s)) << Logs();
    ASSERT_NO_FATAL_FAILURE(CloseBox(jenny, "players_box_friend_added_back.png"));
    jenny.P().Click(kNoticeOkX, kNoticeY);
    std::this_thread::sleep_for(1s);
    jenny.P().Click(kFriendTabX, kFriendTabY);
    EXPECT_TRUE(Shows([&] { return jenny.P().Shot(545, 332, 225, 22); }, "players_friends_jenny.png", 30s))
        << Logs();

    // Her options open and Escape closes them.
    jenny.P().Click(kSettingsX, kSettingsY);
    ASSERT_TRUE(Shows([&] { return jenny.P().Shot(162, 102, 476, 396); }, "players_options.png", 30s)) << Logs();
    std::this_thread::sleep_for(1s);
    jenny.P().Key(XK_Escape);
    EXPECT_TRUE(Within(10s, [&] {
        return !LooksLike(jenny.P().Shot(162, 102, 476, 396), "players_options.png", false, IsPetal);
    })) << Logs();
    // Opened again at once and saved: the server has them.
    jenny.P().Click(kSettingsX, kSettingsY);
    ASSERT_TRUE(Shows([&] { return jenny.P().Shot(162, 102, 476, 396); }, "players_options.png", 30s)) << Logs();
    std::this_thread::sleep_for(1s);
    jenny.P().Click(kOptionsSaveX, kOptionsSaveY);
    EXPECT_TRUE(TracedWithin(10s, "from session 2 (jenny): 2039")) << Logs();
    std::this_thread::sleep_for(1s);
    jenny.P().Key(XK_Escape);
    EXPECT_TRUE(Within(10s, [&] {
        return !LooksLike(jenny.P().Shot(162, 102, 476, 396), "players_options.png", false, IsPetal);
    })) << Logs();

    // His locked room: she accepts his invitation and is asked for its
    // password.
    ASSERT_NO_FATAL_FAILURE(CreateRoom(tom, "home", "4321"));
    ASSERT_NO_FATAL_FAILURE(Invite(tom, "players_invite_row_jenny.png", "players_box_invite_sent_jenny.png"));
    ASSERT_TRUE(Shows([&] { return InvitationLine(jenny); }, "players_box_invited_tom.png", 30s)) << Logs();
    jenny.P().Click(kBoxOkX, kBoxOkY);
    ASSERT_TRUE(Shows([&] { return jenny.P().Shot(250, 225, 300, 150); }, "lobbydemo_password_dialog.png", 30s))
        << Logs();
    std::this_thread::sleep_for(1s);
    jenny.P().Click(kPasswordX, kPasswordY);
    jenny.P().Type("4321");
    jenny.P().Click(kPasswordOkX, kPasswordOkY);
    EXPECT_TRUE(Shows([&] { return jenny.RoomButtons(); }, "lobbydemo_room_buttons.png", 30s)) << Logs();
}

} // namespace
