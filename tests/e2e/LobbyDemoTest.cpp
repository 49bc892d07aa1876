// The channel lobby as players use it together: two real clients, each
// under a virtual X server of its own, log in through the login form to one
// development server that plays its demo world, enter the first channel and
// meet there. They create rooms, open and locked, and join each other's,
// chat both ways, whisper, trip the flood check, speak through the
// loudspeaker and try the quick join, by mouse and keyboard alone; what
// each sees is compared with pictures of the panes and boxes.
#include "tests/e2e/DemoWorld.h"

namespace {

using namespace e2e;

using LobbyDemoTest = DemoWorldTest;

// The song panel's glass lets the stage show through: only the song's
// name, the reference's white pixels, is compared.
bool BesideText(std::uint32_t want, std::uint32_t)
{
    for (int shift = 0; shift < 24; shift += 8)
        if (((want >> shift) & 0xFF) < 200)
            return true;
    return false;
}

// Both start with their boxes answered: sally's prize for her online time,
// dancer's new mail, lily's level prize.
TEST_F(LobbyDemoTest, ARoomCreatedByOneIsSeenAndJoinedByTheOther)
{
    if (!Meet({"sally", "dancer"}))
        GTEST_SKIP() << "needs Xvfb and the client: " << Logs();
    Client& sally = C(0);
    Client& dancer = C(1);
    ASSERT_NO_FATAL_FAILURE(AnswerEntryBox(sally, "lobbydemo_box_online_prize.png"));
    ASSERT_NO_FATAL_FAILURE(AnswerEntryBox(dancer, "lobbydemo_box_new_mail.png"));

    ASSERT_NO_FATAL_FAILURE(CreateRoom(sally, "party", ""));
    // The new room takes the first free number, 12, the last of the waiting
    // rooms: a page down it shows in the last cell, one dancer of six.
    ASSERT_NO_FATAL_FAILURE(JoinNewRoom(dancer));

    // The room's leave button leads back to the lobby, which asks about the
    // mail again; the room goes on with dancer alone.
    ASSERT_NO_FATAL_FAILURE(LeaveRoom(sally));
    ASSERT_NO_FATAL_FAILURE(AnswerEntryBox(sally, "lobbydemo_box_new_mail.png"));
    EXPECT_TRUE(LastCellShows(sally, "lobbydemo_cell_party_dancer.png")) << Logs();
}

TEST_F(LobbyDemoTest, ALockedRoomRefusesAWrongPasswordAndOpensToTheRightOne)
{
    if (!Meet({"sally", "dancer"}))
        GTEST_SKIP() << "needs Xvfb and the client: " << Logs();
    Client& sally = C(0);
    Client& dancer = C(1);
    ASSERT_NO_FATAL_FAILURE(AnswerEntryBox(sally, "lobbydemo_box_online_prize.png"));
    ASSERT_NO_FATAL_FAILURE(AnswerEntryBox(dancer, "lobbydemo_box_new_mail.png"));

    ASSERT_NO_FATAL_FAILURE(CreateRoom(sally, "secret", "4321"));
    // The cell carries the lock.
    EXPECT_TRUE(LastCellShows(dancer, "lobbydemo_cell_secret.png")) << Logs();
    ASSERT_NO_FATAL_FAILURE(EnterPassword(dancer, "1234"));
    EXPECT_TRUE(Shows([&] { return dancer.Box(); }, "lobbydemo_box_wrong_password.png", 30s)) << Logs();
    ASSERT_NO_FATAL_FAILURE(CloseBox(dancer, "lobbydemo_box_wrong_password.png"));
    ASSERT_NO_FATAL_FAILURE(EnterPassword(dancer, "4321"));
    EXPECT_TRUE(Shows([&] { return dancer.RoomButtons(); }, "lobbydemo_room_buttons.png", 30s)) << Logs();
}

TEST_F(LobbyDemoTest, ChatGoesBothWaysWhispersAndHoldsBackARepeatedLine)
{
    if (!Meet({"sally", "dancer"}))
        GTEST_SKIP() << "needs Xvfb and the client: " << Logs();
    Client& sally = C(0);
    Client& dancer = C(1);
    ASSERT_NO_FATAL_FAILURE(AnswerEntryBox(sally, "lobbydemo_box_online_prize.png"));
    ASSERT_NO_FATAL_FAILURE(AnswerEntryBox(dancer, "lobbydemo_box_new_mail.png"));

    Say(sally, "hello");
    EXPECT_TRUE(Shows([&] { return dancer.Chat(); }, "lobbydemo_chat_dancer_hello.png"));
    // A click on sally's line readies a whisper to her.
    dancer.P().Click(100, kChatY + 8);
    Say(dancer, "hi", false);
    EXPECT_TRUE(Shows([&] { return sally.Chat(); }, "lobbydemo_chat_sally_whisper.png"));
    EXPECT_TRUE(Shows([&] { return dancer.Chat(); }, "lobbydemo_chat_dancer_whisper.png"));
    // Nobody of that name is in the channel.
    std::this_thread::sleep_for(1100ms);
    ClearEdit(dancer);
    Say(dancer, "[nobody] hi");
    EXPECT_TRUE(Shows([&] { return dancer.Chat(); }, "lobbydemo_chat_dancer_absent.png"));

    // The same line twice within three seconds: the second is held back
    // with a warning, and sally hears it once.
    std::this_thread::sleep_for(1100ms);
    ClearEdit(dancer);
    Say(dancer, "again");
    Say(dancer, "again");
    EXPECT_TRUE(Shows([&] { return dancer.Chat(); }, "lobbydemo_chat_dancer_flood.png"));
    EXPECT_TRUE(Shows([&] { return sally.Chat(); }, "lobbydemo_chat_sally_again.png"));
    // Two seconds on the line is still alone: a second one would stay. A
    // petal drifting over the text can spoil one shot, so a few are taken.
    std::this_thread::sleep_for(2s);
    EXPECT_TRUE(Shows([&] { return sally.Chat(); }, "lobbydemo_chat_sally_again.png", 5s));
}

TEST_F(LobbyDemoTest, TheLastLoudspeakerTurnsTheButtonOffAndTheQuickJoinFindsARoomOrSaysThereIsNone)
{
    if (!Meet({"lily", "dancer"}))
        GTEST_SKIP() << "needs Xvfb and the client: " << Logs();
    Client& lily = C(0);
    Client& dancer = C(1);
    ASSERT_NO_FATAL_FAILURE(AnswerEntryBox(lily, "lobbydemo_box_level_prize.png"));
    ASSERT_NO_FATAL_FAILURE(AnswerEntryBox(dancer, "lobbydemo_box_new_mail.png"));

    EXPECT_TRUE(Shows([&] { return Speaker(lily); }, "lobbydemo_speaker_on.png"));
    lily.P().Click(kChatEditX, kChatEditY);
    lily.P().Type("hey");
    lily.P().Click(kSpeakerX, kSpeakerY);
    EXPECT_TRUE(Shows([&] { return dancer.Chat(); }, "lobbydemo_chat_dancer_speaker.png"));
    EXPECT_TRUE(Shows([&] { return Speaker(lily); }, "lobbydemo_speaker_off.png"));

    // Men against women: the one such room is locked.
    ASSERT_NO_FATAL_FAILURE(QuickJoin(lily, 2));
    EXPECT_TRUE(Shows([&] { return lily.Box(); }, "lobbydemo_box_no_room.png", 30s)) << Logs();
    ASSERT_NO_FATAL_FAILURE(CloseBox(lily, "lobbydemo_box_no_room.png"));
    // Couples: the diamond couples' room has seats.
    ASSERT_NO_FATAL_FAILURE(QuickJoin(lily, 3));
    EXPECT_TRUE(Shows([&] { return lily.RoomButtons(); }, "lobbydemo_room_buttons.png", 30s)) << Logs();
}

TEST_F(LobbyDemoTest, TwoDancersMeetInTheRoomGetReadyAndTheHostStarts)
{
    if (!Meet({"sally", "dancer"}))
        GTEST_SKIP() << "needs Xvfb and the client: " << Logs();
    Client& sally = C(0);
    Client& dancer = C(1);
    ASSERT_NO_FATAL_FAILURE(MeetInARoom());

    // The host sees the second dancer take the second seat; the dancer gets
    // ready, without which the server refuses the host's start.
    EXPECT_TRUE(Shows([&] { return sally.SeatNames(1); }, "roomdemo_seat_dancer.png", 30s)) << Logs();
    dancer.P().Click(kReadyStartX, kReadyStartY);
    std::this_thread::sleep_for(1s);

    // The host's start takes both to the song: its panel names the song
    // and its level. Neither presses a key: once both are knocked out the
    // result window leads the host back to the room.
    sally.P().Click(kReadyStartX, kReadyStartY);
    EXPECT_TRUE(Eventually([&] { return sally.P().Shot(8, 536, 226, 26); }, "roomdemo_song_panel.png", 30s, BesideText))
        << Logs();
    EXPECT_TRUE(Eventually([&] { return dancer.P().Shot(8, 536, 226, 26); }, "roomdemo_song_panel.png", 30s, BesideText))
        << Logs();
    ASSERT_NO_FATAL_FAILURE(LeaveResultWindow(sally, 150s));
    EXPECT_TRUE(Shows([&] { return sally.RoomButtons(); }, "lobbydemo_room_buttons.png", 30s)) << Logs();
    EXPECT_TRUE(Shows([&] { return sally.SeatNames(1); }, "roomdemo_seat_dancer.png", 30s)) << Logs();
}

} // namespace
