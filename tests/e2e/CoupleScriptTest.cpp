// The couple game as one player dances it against a script of the
// development server, which checks his client's every request byte for
// byte and plays the other three dancers of a room of four: mike, the host,
// and sally make the first couple, lily and the player the second. The
// player presses nothing, so his string stays empty; the script's reports
// give lily half the chart's notes perfect, mike all of them and sally
// first one short of 95 in a hundred, then just enough. The hearts follow
// (the client's test log tells them, the cameras moving too much for a
// steady picture): the better couple walks to the front and back, the
// middle heart comes with the first couple's rates adding up to 1.9.
// Sally leaves the song and takes her string and the middle heart with
// her. The player falls to the floor, the two others are knocked out, and
// the results come by couple; the client tells the server which seats won,
// and OK leads back to the room, where he gets ready again.
#include "tests/e2e/NoteScript.h"
#include "tests/e2e/RoomScript.h"

namespace {

using namespace e2e;

// Blue Lagoon, the sample's third song, on the easy level: a player who
// presses nothing falls to the floor at its 23rd note, in its eighth bar.
constexpr int kLagoon = 2;
constexpr RoomHeader kRoom{
    .number = 9, .name = "情侣对对碰", .song = kLagoon, .scene = 0, .mode = 2, .difficulty = 0, .host = 0};
// Blue Lagoon's dance script: a section a bar.
constexpr int kLagoonSections = 30;

const Occupant kMike{"mike", 20, 1, 1, 1, -60, 20};
const Occupant kSally{"sally", 8, 0, 1, 1, 60, 20};
const Occupant kLily{"lily", 18, 0, 2, 1, 90, 60};
Occupant Dancer(int team) { return {"Dancer", 12, 1, team, 0, -90, 60}; }

// The room as the player finds it: mike the host and sally in the first
// team, lily in the second, all ready; the player on seat 3, in no team
// yet; the other dancer seats closed.
std::array<Seat, 16> RoomOnEntry()
{
    std::array<Seat, 16> seats{};
    seats[0] = {Seat::kOccupied, kMike};
    seats[1] = {Seat::kOccupied, kSally};
    seats[2] = {Seat::kOccupied, kLily};
    seats[3] = {Seat::kOccupied, Dancer(0)};
    seats[4].state = seats[5].state = Seat::kClosed;
    return seats;
}

// After the song: sally gone, nobody ready.
std::array<Seat, 16> RoomAfterTheSong()
{
    std::array<Seat, 16> seats = RoomOnEntry();
    seats[1] = {};
    seats[0].who->ready = seats[2].who->ready = 0;
    seats[3].who = Dancer(2);
    return seats;
}

// A record's hearts as the test log tells them: visible, tip, middle, the
// strings of members A and B.
using Hearts = std::array<int, 5>;

// Whether record `record` showed `states` in that order, others between.
::testing::AssertionResult HeartsWent(const NoteLog& log, int record, const std::vector<Hearts>& states)
{
    std::size_t next = 0;
    std::string seen;
    for (const auto& line : log.hearts) {
        if (line[0] != record)
            continue;
        const Hearts h{line[1], line[2], line[3], line[4], line[5]};
        seen += " [" + std::to_string(h[0]) + " " + std::to_string(h[1]) + " " + std::to_string(h[2]) + " " +
                std::to_string(h[3]) + " " + std::to_string(h[4]) + "]";
        if (next < states.size() && h == states[next])
            ++next;
    }
    if (next == states.size())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "record " << record << " missed state " << next << "; it showed" << seen;
}

class CoupleScriptTest : public RoomScriptTest {
protected:
    platform::Image ResultRows() { return P().Shot(72, 128, 656, 150); }
};

} // namespace

TEST_F(CoupleScriptTest, HeartsFollowTheReportsAndTheLeaverAndTheWinnersAreToldAfterTheResults)
{
    // The chart's notes, which the rates the script gives count against.
    CNewNote chart;
    ASSERT_TRUE(OpenRoomChart(BuiltProgram("install") / "music" / "tw_lagoonK.gn",
                              BuiltProgram("tools/devserver/charts"), true, chart));
    const int notes = int(chart.GetNoteCount());
    ASSERT_GT(notes, 40);
    const int half = (notes + 1) / 2;
    // 95 in a hundred lights a whole string; one perfect fewer lights 19.
    const int enough = (notes * 19 + 19) / 20;
    const int short95 = enough - 1;
    ASSERT_LT(short95 * 20, notes * 19);

    const std::string intoTheRoom =
        // The second team, lily's, then ready; the host starts at once.
        IntoTeamScript(kRoom, RoomOnEntry(), 3, 2) +
        "send 4038 plain " + I32(0) + ChartHeadersHex(kLagoon) + "\n"
        "expect 4027 plain within 60000 ms\n"
        "send 4028 plain 00000000\n";
    const std::string song =
        // Pressing no note he misses every one: a report at each bar's end,
        // the milestones of his tenth and twentieth misses. Between them the
        // others' reports: lily half the notes, mike all, sally one short of
        // 95 in a hundred and then enough; then sally leaves. The server
        // says nothing to him for longer than his client stays quiet, so
        // each wait keeps him alive.
        "expect 4014 plain " + MissedHex(0, 2, 900) + " within 60000 ms\n"
        "send 4015 plain " + RelayedHex({2, 0, 0, 500, 1000, half, 0, 0, 0}) + "\n"
        "expect 4014 plain " + MissedSomeHex(1) + " within 20000 ms\n"
        "send 4015 plain " + RelayedHex({0, 0, 0, 900, 1000, notes, 0, 0, 0}) + "\n"
        "send 4015 plain " + RelayedHex({1, 0, 0, 800, 1000, short95, 0, 0, 0}) + "\n"
        "expect 4014 plain " + MissedSomeHex(2) + " within 20000 ms\n"
        "send 4015 plain " + RelayedHex({1, 1, 0, 850, 1000, 1, 0, 0, 0}) + "\n"
        "expect 4014 plain " + MissedSomeHex(3) + " within 20000 ms\n"
        "send 3007 plain 010000\n"
        "expect 4044 plain 0000 within 20000 ms\n"
        "expect 4014 plain " + MissedSomeHex(4) + " within 20000 ms\n"
        "expect 4014 plain " + MissedSomeHex(5) + " within 20000 ms\n"
        "expect 4044 plain 0100 within 20000 ms\n"
        "expect 4014 plain " + MissedSomeHex(6) + " within 20000 ms\n"
        // His fall to the floor with the bar's three misses; then mike and
        // lily are knocked out, and nobody dances any more.
        "expect 4014 plain " + KnockedOutHex(kLagoonSections, -150) + " within 20000 ms\n"
        "send 4015 plain " + RelayedHex({0, 2, 0, 900, -150, 0, 0, 0, 0}) + "\n"
        "send 4015 plain " + RelayedHex({2, 2, 0, 500, -150, 0, 0, 0, 0}) + "\n";
    const std::string results =
        // The result window opens (its finish value 0, its task done) and
        // is told the results: mike's couple first. The client tells the winners' seats: mike's alone, sally
        // having left.
        "expect 4016 plain 000000000001 within 30000 ms\n"
        "send 4018 plain " + I32(3) + ResultHex({0, notes, 0, 0, 0, 900, 1, 60}) +
        ResultHex({2, half, 0, 0, 0, 500, 2, 40}) + ResultHex({3, 0, 0, 0, 23, 0, 2, 10}) + "\n"
        "expect 4042 plain feffffffffff within 10000 ms\n"
        // OK: the room again, where he gets ready for the next song.
        "expect 3013 plain within 60000 ms\n"
        "send 3014 plain " + ReturnRoomAckHex(kRoom, 3, 2, RoomAfterTheSong()) + "\n" +
        RoomEntryScript("情侣对对碰：两人一组，一起跳。") +
        "expect 4008 plain within 30000 ms\n"
        "send 4009 plain 0301\n";
    const std::string script =
        ToLobby({{kRoom.number, 1, "情侣对对碰", 3, 1, 4, 0, 2, 0, 0, 0}}) + intoTheRoom + song + results;
    if (!LogInWithNoteLog(script))
        GTEST_SKIP() << "needs Xvfb and the client: " << Logs();
    ASSERT_NO_FATAL_FAILURE(IntoTeamAndReady(kTeamBX));

    // The results by couple; OK leads to the room.
    ASSERT_TRUE(ResultWindowShows(120s)) << Logs();
    EXPECT_TRUE(Eventually([&] { return ResultRows(); }, "couplescript_results.png", 10s, BesideText)) << Logs();

    // The hearts of the song. Record 0 is the couple at the front: mike's
    // until lily's half gives hers the lead, then his again with his whole
    // string, sally's 19 and then 20, and the middle heart; sally gone,
    // her string and the middle heart go; everyone out, nothing. Record 1
    // is the couple behind: lily's half string, the player's none.
    const NoteLog log = ReadLog(NoteLogFile());
    EXPECT_TRUE(HeartsWent(log, 0,
                           {{1, 0, 0, 0, 0},
                            {1, 1, 0, 10, 0},
                            {1, 1, 1, 20, 19},
                            {1, 1, 1, 20, 20},
                            {1, 1, 0, 20, 0},
                            {1, 0, 0, 0, 0}}));
    EXPECT_TRUE(HeartsWent(log, 1, {{1, 0, 0, 0, 0}, {1, 1, 0, 10, 0}}));

    P().Click(kResultOkX, kResultOkY);
    P().MoveTo(400, 200);
    ASSERT_TRUE(Shows([&] { return RoomButtons(); }, "lobbydemo_room_buttons.png", 30s)) << Logs();
    std::this_thread::sleep_for(500ms);
    P().Click(kReadyStartX, kReadyStartY);

    const std::string verdict = Verdict();
    EXPECT_NE(verdict.find("devserver: script done"), std::string::npos) << verdict;
}
