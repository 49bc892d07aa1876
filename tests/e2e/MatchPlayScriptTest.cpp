// The match song screen as a player meets it, against a script of the
// development server that checks every request byte for byte. From the
// match lobby the server places him in a match room beside two of the
// world's dancers, where he waits for the match's start; the start takes
// him to the match's song screen, which asks for the five rounds' songs one
// after the other, says it holds them all, and is told the rounds'
// announcements and the start time. A dancer on the room's third seat sees
// his room settle, and a round's data the server refuses takes him, past
// the box that says so, back to the match room. An onlooker dances none of
// the rounds but plays their note fields and tells each round's end: a
// round's data that come late, records of no round among the
// announcements and a round's end told twice leave the rounds playing in
// their order, each to its chart's end; once every dancer is out the
// match ends with the round under way, and the results are asked for.
//
// The rounds are the sample's short song, its 16 bars a round, which the
// client's song list holds alone. Three rounds play, not five: the fifth
// round's end is the unit tests', and the match's end-to-end demo test
// plays all five.
#include "tests/e2e/MatchScript.h"

namespace {

using namespace e2e;

constexpr RoomHeader kRoom{.number = 1, .name = "比赛一号场", .song = 0, .scene = 0, .mode = 0, .difficulty = 1,
                           .host = 0};
// The short song: the first of its list, the list's mark in the top byte.
constexpr std::int32_t kShortSong = 0x01000000;

// The match room's 3D scene between the seat panes, and the portrait of
// each of the first three seats above its name plate.
constexpr int kSceneX = 122, kSceneY = 46, kSceneW = 554, kSceneH = 358;
constexpr int kPortraitX = 12, kPortraitY = 56, kPortraitW = 106, kPortraitH = 88, kSeatStep = 114;

void Blank(platform::Image& image, std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h)
{
    for (std::uint32_t row = y; row < y + h && row < image.height; ++row)
        for (std::uint32_t column = x; column < x + w && column < image.width; ++column)
            image.pixels[std::size_t(row) * image.width + column] = 0xFF000000;
}

const Occupant kZoe{"zoe", 15, 0, 0, 0, -60, 20};
const Occupant kMax{"max", 18, 1, 0, 0, 60, 20};
const Occupant kDancer{"Dancer", 12, 1, 0, 0, -90, 60};

// The match room as the server fills it: zoe and max on the first seats,
// the player on `localSeat`, the last two dancer seats closed.
std::array<Seat, 16> MatchRoom(int localSeat)
{
    std::array<Seat, 16> seats{};
    seats[0] = {Seat::kOccupied, kZoe};
    seats[1] = {Seat::kOccupied, kMax};
    seats[std::size_t(localSeat)] = {Seat::kOccupied, kDancer};
    seats[4].state = seats[5].state = Seat::kClosed;
    return seats;
}

// MatchMusicDataAck of a round of the short song on `level`: the status,
// the song, the level and the chart headers, the dance mat's and the
// keyboard's.
std::string RoundDataHex(int level)
{
    return I32(0) + I32(kShortSong) + U8(level) +
           Hex(ReadFileBytes(BuiltProgram("short-songs") / "charts" / "10001.hdr"));
}

// The match lobby's wait over, the match time comes a few seconds ahead;
// at that time the server locks the way back and places the player on
// `localSeat` of the match room, whose entry asks for the tip, ends and
// asks for the match time, which has come. The player says `line` in the
// room's chat once the test has seen the room; then the match starts.
std::string IntoMatchRoom(int localSeat, const char* line)
{
    // The lobby's other requests on entry are answered, with no prize and
    // empty lists: the client gives up a wait for an answer that does not
    // come only one such every five seconds, and the room's end of entry,
    // which has no answer, must be given up in time for the test that
    // enters the room again.
    return ToMatchLobby() +
           "send 7001 plain 00000000\n"
           "send 2074 plain ffffffff\n"
           "send 2011 plain " + I32(0) + U8(0) + "\n"
           "send 2032 plain " + I32(0) + I32(0) + "\n"
           "send 2501 plain now+4000\n" + Pause(4) +
           "send 2508 plain\n"
           "send 3003 plain " + IntoRoomAckHex(kRoom, localSeat, 0, MatchRoom(localSeat)) + "\n" +
           RoomEntryScript("比赛即将开始，请稍候。") +
           "expect 2500 plain\n"
           "send 2501 plain now+0\n"
           "expect 3011 plain " + TextHex(line) + " within 180000 ms\n"
           "send 4041 plain 00000000\n";
}

class MatchPlayScriptTest : public MatchScriptClientTest {
protected:
    void SetUp() override
    {
        MatchScriptClientTest::SetUp();
        // The short song alone in the client's list.
        std::filesystem::create_directories(m_dir / "music");
        std::filesystem::copy(BuiltProgram("short-songs") / "music", m_dir / "music",
                              std::filesystem::copy_options::recursive);
    }

    // The whole match room with the pointer off every control, its
    // figures left out: they play their idle motions, in the scene and in
    // the seats' portraits, and never stand still for a picture. The seats'
    // name plates under the portraits stay.
    platform::Image Room()
    {
        P().MoveTo(400, 200 + (m_nudge ^= 1));
        platform::Image shot = P().Shot();
        Blank(shot, kSceneX, kSceneY, kSceneW, kSceneH);
        for (int seat = 0; seat < 3; ++seat)
            Blank(shot, kPortraitX, kPortraitY + seat * kSeatStep, kPortraitW, kPortraitH);
        return shot;
    }
    // The match room's song label, which names no song: the room stands.
    platform::Image DesignatedSong() { return P().Shot(582, 418, 100, 22); }
    // The refused round's line in its box, wider than the box's own shot.
    platform::Image RefusedLine() { return P().Shot(262, 280, 276, 22); }
    // The level's number on the match screen's song panel.
    platform::Image Level() { return P().Shot(90, 563, 26, 20); }

    // A line said in the room's chat, emptied first of what a line the
    // client dropped left there.
    void Say(const std::string& line)
    {
        P().Click(kChatEditX, kChatEditY);
        P().Key(XK_End);
        for (int i = 0; i < 4; ++i)
            P().Key(XK_BackSpace);
        P().Type(line);
        P().Key(XK_Return);
    }

    int m_nudge = 0;
};

} // namespace

TEST_F(MatchPlayScriptTest, ADancerOnTheThirdSeatWaitsInTheMatchRoomAndARefusedRoundTakesHimBackThere)
{
    const std::string script =
        IntoMatchRoom(2, "go") +
        // Two rounds arrive; the server refuses the third. The screen tells
        // the server it is done with the song and says so in a box.
        "expect 2503 plain 00 within 60000 ms\n"
        "send 2504 plain " + RoundDataHex(1) + "\n"
        "expect 2503 plain 01 within 30000 ms\n"
        "send 2504 plain " + RoundDataHex(1) + "\n"
        "expect 2503 plain 02 within 30000 ms\n"
        // The refusal comes late, and the screen waits for it asking for
        // nothing meanwhile: late enough that the client has given up its
        // wait for an answer to the room's end of entry, which has none, so
        // that the room entered again tells its end of entry again.
        "expect nothing for 30000 ms\n"
        "send 2504 plain 01000000\n"
        "expect 4016 plain 000000000100 within 30000 ms\n"
        // The box closed, the screen leaves the song and the server gives
        // the room back; the match room is entered as before.
        "expect 3013 plain within 60000 ms\n"
        "send 3014 plain " + ReturnRoomAckHex(kRoom, 2, 0, MatchRoom(2)) + "\n" +
        RoomEntryScript("比赛即将开始，请稍候。") +
        "expect 2500 plain\n"
        "send 2501 plain now+0\n" + Pause(8);
    if (!LogInWithPages(script))
        GTEST_SKIP() << "needs Xvfb, the client and its web helper: " << Logs();
    ASSERT_NO_FATAL_FAILURE(IntoMatchLobby());

    // The room with zoe and max on the first seats and the player on the
    // third; the match time has come, so the clock stands at nought. The
    // server waits until he has been seen.
    ASSERT_TRUE(Shows([&] { return DesignatedSong(); }, "matchplay_designated_song.png", 90s)) << Logs();
    ASSERT_TRUE(Shows([&] { return Room(); }, "matchplay_room_seat2.png", 30s)) << Logs();
    // His line lets the server start the match; said again while the room
    // stands (a line the client took is followed at once by the start,
    // whose fade takes the room away).
    ASSERT_TRUE(GoneAfter([&] { Say("go"); }, [&] { return DesignatedSong(); }, "matchplay_designated_song.png",
                          10s, 3))
        << Logs();

    // The refused round's box; closing it leads back to the match room.
    ASSERT_TRUE(Shows([&] { return RefusedLine(); }, "matchplay_round_refused.png", 60s)) << Logs();
    ASSERT_TRUE(GoneAfter([&] { P().Click(kBoxButtonX, kBoxButtonY); }, [&] { return RefusedLine(); },
                          "matchplay_round_refused.png", 5s, 3))
        << Logs();
    EXPECT_TRUE(Shows([&] { return Room(); }, "matchplay_room_seat2.png", 60s)) << Logs();

    const std::string verdict = Verdict();
    EXPECT_NE(verdict.find("devserver: script done"), std::string::npos) << verdict;
}

TEST_F(MatchPlayScriptTest, AnOnlookerPlaysTheRoundsInOrderPastALateRoundNoRoundsAndARoundEndToldTwiceUntilEveryDancerIsOut)
{
    // The rounds' levels, each round's unlike the one before it, so that
    // the song panel tells which round plays.
    constexpr std::array<int, 5> kLevels = {0, 1, 2, 0, 1};
    // The announcements: rounds 0, 2 and 4 have one, ten seconds before
    // their ends, with records of no round between them, which hold no
    // round up. (An onlooker's screen shows no note field, so what the
    // announcements show is the unit tests' to look at.)
    std::string schedule;
    for (const int round : {0, 255, 2, 255, 4, 255})
        schedule += U8(round) + I32(10) + U8(0);
    std::string rounds =
        "expect 2503 plain 00 within 60000 ms\n"
        "send 2504 plain " + RoundDataHex(kLevels[0]) + "\n"
        "expect 2503 plain 01 within 30000 ms\n"
        "send 2504 plain " + RoundDataHex(kLevels[1]) + "\n"
        // The third round's data come late: the screen waits for them and
        // asks for nothing meanwhile.
        "expect 2503 plain 02 within 30000 ms\n"
        "expect nothing for 4000 ms\n"
        "send 2504 plain " + RoundDataHex(kLevels[2]) + "\n"
        "expect 2503 plain 03 within 30000 ms\n"
        "send 2504 plain " + RoundDataHex(kLevels[3]) + "\n"
        "expect 2503 plain 04 within 30000 ms\n"
        "send 2504 plain " + RoundDataHex(kLevels[4]) + "\n"
        // All five in: ready, the schedule, the screen's ready and the start.
        "expect 2511 plain within 30000 ms\n"
        "send 2512 plain\n"
        "send 2506 plain " + schedule + "\n"
        "expect 4027 plain within 60000 ms\n"
        "send 4028 plain now+1000\n";
    // The first two rounds' ends are told; the next round starts a second
    // on. The first round's end is answered twice: the second answer hands
    // over no further round. Before the third round starts, both dancers'
    // reports put them on the floor: every dancer is out, so the match ends
    // with the third round's chart, which tells no round's end, and the
    // results are asked for.
    rounds += "expect 4021 plain within 120000 ms\n"
              "send 4022 plain now+1000\n"
              "send 4022 plain now+1000\n"
              "expect 4021 plain within 120000 ms\n"
              "send 4022 plain now+1000\n";
    for (const int seat : {0, 1})
        rounds += "send 4015 plain " + U8(seat) + I32(0) + F32(0) + I32(0) + I32(-150) + I32(0) + "\n";
    rounds += "expect 4016 plain 000000000000 within 120000 ms\n" + Pause(4);
    if (!LogInWithPages(IntoMatchRoom(6, "go") + rounds))
        GTEST_SKIP() << "needs Xvfb, the client and its web helper: " << Logs();
    ASSERT_NO_FATAL_FAILURE(IntoMatchLobby());
    ASSERT_TRUE(Shows([&] { return DesignatedSong(); }, "matchplay_designated_song.png", 90s)) << Logs();
    ASSERT_TRUE(GoneAfter([&] { Say("go"); }, [&] { return DesignatedSong(); }, "matchplay_designated_song.png",
                          10s, 3))
        << Logs();

    // The levels of the rounds that play show in the rounds' order.
    for (std::size_t round = 0; round < 3; ++round) {
        const std::string level = "matchplay_level_" + std::to_string(kLevels[round]) + ".png";
        EXPECT_TRUE(Eventually([&] { return Level(); }, level, 150s)) << "round " << round << Logs();
    }

    ASSERT_TRUE(Within(300s, [&] { return !m_server.Running(); })) << Logs();
    const std::string verdict = EndServer();
    EXPECT_NE(verdict.find("devserver: script done"), std::string::npos) << verdict;
}
