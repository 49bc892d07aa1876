// The men-versus-women game as one player dances it against a script of
// the development server, which checks his client's every request byte for
// byte and plays the other three dancers of a room of four, the host (the
// other man of his team) and the two women, with answers written out field
// by field. He joins the room, takes the first team and gets ready; the
// host starts. In the first round he waits at the back: his walk keys send
// nothing before the round's sections run and then start and stop his walk,
// a digit key makes a gesture; both duellists score the same and drop out,
// so the round ends with both losing, and a report that comes after its end
// changes nothing. In the second he dances: his walk and gesture keys send
// nothing, and pressing no note he drops out. The results list the winning
// team first, and OK leads back to the room.
#include "tests/e2e/RoomScript.h"

namespace {

using namespace e2e;

// The easy level: a player who presses nothing loses 50 of his 1000 of
// life a miss, and the second round's chart, two notes a bar for four bars
// and four a bar after, takes him to the floor at its 23rd note, in its
// eighth bar.
constexpr RoomHeader kRoom{.number = 7, .name = "男女对战", .song = 0, .scene = 0, .mode = 1, .difficulty = 0, .host = 0};
constexpr int kDifficulty = 0;
// The songs the host's client drew: Neon Rush for the first round, whose
// fast count-in starts its sections soonest; Blue Lagoon for the second,
// whose slow bars leave the most time (a quarter of a second and more)
// between a section's end and the misses on either side of it, which a
// loaded machine's late frames could otherwise count on the wrong side;
// and Sunrise Drive.
constexpr std::array<int, 3> kSongs = {1, 2, 0};
// Blue Lagoon's dance script: a section a bar.
constexpr int kLagoonSections = 30;

const Occupant kMike{"mike", 20, 1, 1, 0, -60, 20};
Occupant Sally(int ready) { return {"sally", 8, 0, 2, ready, 60, 20}; }
Occupant Lily(int ready) { return {"lily", 18, 0, 2, ready, 90, 60}; }
Occupant Dancer(int team) { return {"Dancer", 12, 1, team, 0, -90, 60}; }

// The room as the player finds it: mike the host on seat 0, the women, who
// are ready, on 1 and 2, the player on 3; the other dancer seats closed.
std::array<Seat, 16> RoomOnEntry()
{
    std::array<Seat, 16> seats{};
    seats[0] = {Seat::kOccupied, kMike};
    seats[1] = {Seat::kOccupied, Sally(1)};
    seats[2] = {Seat::kOccupied, Lily(1)};
    seats[3] = {Seat::kOccupied, Dancer(0)};
    seats[4].state = seats[5].state = Seat::kClosed;
    return seats;
}

// After the duel: the seats in the line-up's order, nobody ready.
std::array<Seat, 16> RoomAfterTheDuel()
{
    std::array<Seat, 16> seats{};
    seats[0] = {Seat::kOccupied, kMike};
    seats[1] = {Seat::kOccupied, Dancer(1)};
    seats[2] = {Seat::kOccupied, Sally(0)};
    seats[3] = {Seat::kOccupied, Lily(0)};
    seats[4].state = seats[5].state = Seat::kClosed;
    return seats;
}

// PlayerActionReq and its answer's tail: the direction, start (0) or stop
// (1), and where the dancer stands.
std::string WalkHex(int direction, int action, float x, float z)
{
    return U8(direction) + U8(action) + F32(x) + F32(0) + F32(z);
}

// The player's place at the back in the first round: the second slot of
// the first team's in a duel of four.
constexpr float kSlotX = -50, kSlotZ = 60;

class PkScriptTest : public RoomScriptTest {
protected:
    // The team scores of the duel's panel, team 1's above team 2's.
    platform::Image TeamScores() { return P().Shot(574, 132, 214, 44); }
    platform::Image ResultRows() { return P().Shot(72, 128, 656, 200); }
};

} // namespace

TEST_F(PkScriptTest, AWaitingDancerWalksAndGesturesAndADuellistKnockedOutEndsTheDuelInTheTeamsResults)
{
    const std::string intoTheRoom =
        // The first team, then ready; the host starts at once: the line-up
        // puts mike and the player against sally and lily.
        IntoTeamScript(kRoom, RoomOnEntry(), 3, 1) +
        "send 4013 plain " + FourDancerStartHex(kSongs, {0, 3, 1, 2}, kDifficulty) + "\n"
        "expect 4027 plain within 60000 ms\n"
        "send 4028 plain 00000000\n";
    const std::string firstRound =
        // Before the round's sections run his walk keys send nothing. Then
        // an arrow starts his walk and its release stops it where he stands,
        // in the direction he last walked (none yet, so back); the server
        // passes both on. The digit 1 makes the first gesture and says its
        // line for a man.
        "expect nothing for 2500 ms\n"
        "expect 4033 plain " + WalkHex(0, 0, kSlotX, kSlotZ) + " within 60000 ms\n"
        "expect 4033 plain " + WalkHex(2, 1, kSlotX, kSlotZ) + "\n"
        "send 4034 plain 01" + WalkHex(0, 0, kSlotX, kSlotZ) + "\n"
        "send 4034 plain 01" + WalkHex(2, 1, kSlotX, kSlotZ) + "\n"
        "expect 4031 plain 00\n"
        "expect 3011 plain " + TextHex("呜～～快点回去吧～") + "\n"
        "send 4032 plain 0100\n"
        // mike and sally score the same, and both drop out.
        "send 4015 plain " + RelayedHex({0, 0, 0, 1200, 900, 8, 2, 0, 0}) + "\n"
        "send 4015 plain " + RelayedHex({2, 0, 0, 1200, 800, 6, 4, 0, 0}) + "\n"
        "send 4020 plain 00\n"
        "send 4020 plain 02\n"
        // Once both have played their losing motions the round's end is
        // told; a report of mike's that comes after it is not taken.
        "expect 4021 plain within 30000 ms\n"
        "send 4015 plain " + RelayedHex({0, 1, 0, 5000, 900, 8, 0, 0, 0}) + "\n"
        "send 4022 plain 00000000\n";
    const std::string secondRound =
        // He dances: his walk and gesture keys send nothing. Pressing no
        // note he misses every one: a report at each bar's end, the
        // milestones of his tenth and twentieth misses, and in the eighth
        // bar the report of his fall to the floor, with the bar's three
        // misses, and the knock-out. lily dances on; the server takes both
        // out. The server says nothing to him for longer than his client
        // stays quiet, so each wait keeps him alive.
        "expect nothing for 3000 ms\n"
        "expect 4014 plain " + MissedHex(0, 2, 900) + " within 60000 ms\n"
        "send 4015 plain " + RelayedHex({3, 0, 0, 600, 1000, 6, 0, 0, 0}) + "\n"
        "expect 4014 plain " + MissedSomeHex(1) + " within 20000 ms\n"
        "send 4015 plain " + RelayedHex({3, 1, 0, 1200, 1000, 6, 0, 0, 0}) + "\n"
        "expect 4014 plain " + MissedSomeHex(2) + " within 20000 ms\n"
        "send 4015 plain " + RelayedHex({3, 2, 0, 1800, 1000, 6, 0, 0, 0}) + "\n"
        "expect 4014 plain " + MissedSomeHex(3) + " within 20000 ms\n"
        "send 4015 plain " + RelayedHex({3, 3, 0, 2400, 1000, 6, 0, 0, 0}) + "\n"
        "expect 4044 plain 0000 within 20000 ms\n"
        "expect 4014 plain " + MissedSomeHex(4) + " within 20000 ms\n"
        "expect 4014 plain " + MissedSomeHex(5) + " within 20000 ms\n"
        "expect 4044 plain 0100 within 20000 ms\n"
        "expect 4014 plain " + MissedSomeHex(6) + " within 20000 ms\n"
        "expect 4014 plain " + KnockedOutHex(kLagoonSections, -150) + " within 20000 ms\n"
        "expect 4019 plain within 20000 ms\n"
        "send 4020 plain 01\n"
        "send 4020 plain 03\n";
    const std::string results =
        // The result window opens and is told the results: the second team
        // won, lily first.
        "expect 4016 plain 000000000001 within 30000 ms\n"
        "send 4018 plain " + I32(4) + ResultHex({0, 8, 2, 0, 0, 1200, 3, 30}) +
        ResultHex({1, 0, 0, 0, 23, 0, 4, 10}) + ResultHex({2, 6, 4, 0, 0, 1200, 2, 50}) +
        ResultHex({3, 24, 0, 0, 0, 2400, 1, 60}) + "\n"
        // OK: the room again, where he gets ready for the next song.
        "expect 3013 plain within 60000 ms\n"
        "send 3014 plain " + ReturnRoomAckHex(kRoom, 1, 1, RoomAfterTheDuel()) + "\n" +
        RoomEntryScript("男女对战：两队轮流上场，每轮一对。") +
        "expect 4008 plain within 30000 ms\n"
        "send 4009 plain 0101\n";
    const std::string script = ToLobby({{kRoom.number, 1, "男女对战", 3, 1, 4, 0, 1, 0, 0, 0}}) + intoTheRoom +
                               firstRound + secondRound + results;
    if (!LogInWithNoteLog(script))
        GTEST_SKIP() << "needs Xvfb and the client: " << Logs();
    ASSERT_NO_FATAL_FAILURE(IntoTeamAndReady(kTeamAX));

    // The first round: mike against sally, the player waiting.
    ASSERT_TRUE(Within(60s, [&] { return RoundsStarted() == 1; })) << Logs();
    P().Hold(XK_Up, 200ms);
    ASSERT_TRUE(WaitForTheMusic(60s)) << Logs();
    P().Hold(XK_Up, 200ms);
    P().Key(XK_1);

    // The second: the player against lily. The first round's equal scores
    // stand, the late report left out.
    ASSERT_TRUE(Within(60s, [&] { return RoundsStarted() == 2; })) << Logs();
    EXPECT_TRUE(Eventually([&] { return TeamScores(); }, "pkscript_scores_equal.png", 5s, BesideText)) << Logs();
    P().Hold(XK_Left, 200ms);
    P().Key(XK_2);

    // The results, team by team, the winners first; OK leads to the room.
    ASSERT_TRUE(ResultWindowShows(90s)) << Logs();
    EXPECT_TRUE(Eventually([&] { return ResultRows(); }, "pkscript_results.png", 10s, BesideText)) << Logs();
    P().Click(kResultOkX, kResultOkY);
    P().MoveTo(400, 200);
    ASSERT_TRUE(Shows([&] { return RoomButtons(); }, "lobbydemo_room_buttons.png", 30s)) << Logs();
    std::this_thread::sleep_for(500ms);
    P().Click(kReadyStartX, kReadyStartY);

    const std::string verdict = Verdict();
    EXPECT_NE(verdict.find("devserver: script done"), std::string::npos) << verdict;
}
