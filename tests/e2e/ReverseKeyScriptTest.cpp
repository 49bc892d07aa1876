// A guest of a reverse-key room as one player meets it against a script of
// the development server, which checks his client's every request byte for
// byte and plays the host: sally starts, and in the moment between the
// server's first start answer, which asks the host for the marks of the
// notes to reverse, and her marks, she leaves the room. Only her screen had
// the marks, so the song cannot start: the player is told so in a box, his
// screen tells the server his song is over, and the box's button takes him
// back to the room, where he is now the host.
#include "tests/e2e/RoomScript.h"

namespace {

using namespace e2e;

constexpr RoomHeader kRoom{.number = 11, .name = "反键挑战", .song = 0, .scene = 0, .mode = 0, .difficulty = 0,
                           .host = 0, .subMode = 2};
constexpr RoomHeader kRoomWithoutHost{.number = 11, .name = "反键挑战", .song = 0, .scene = 0, .mode = 0,
                                      .difficulty = 0, .host = 1, .subMode = 2};

const Occupant kSally{"sally", 8, 0, 0, 0, 60, 20};
Occupant Dancer(int ready) { return {"Dancer", 12, 1, 0, ready, -90, 60}; }

// sally the host on seat 0, the player on seat 1; the other dancer seats
// open.
std::array<Seat, 16> RoomOnEntry()
{
    std::array<Seat, 16> seats{};
    seats[0] = {Seat::kOccupied, kSally};
    seats[1] = {Seat::kOccupied, Dancer(0)};
    return seats;
}

std::array<Seat, 16> RoomAfterTheHostLeft()
{
    std::array<Seat, 16> seats{};
    seats[1] = {Seat::kOccupied, Dancer(0)};
    return seats;
}

class ReverseKeyScriptTest : public RoomScriptTest {};

} // namespace

TEST_F(ReverseKeyScriptTest, AGuestWhoseHostLeavesBeforeHerMarksIsToldAndGoesBackToTheRoom)
{
    const char* tip = "反键挑战：箭头的方向会反过来。";
    const std::string intoTheRoom =
        "expect 3002 plain " + I32(kRoom.number) + "00 within 60000 ms\n"
        "send 3003 plain " + IntoRoomAckHex(kRoom, 1, 0, RoomOnEntry()) + "\n" +
        RoomEntryScript(tip) +
        "expect 4008 plain within 30000 ms\n"
        "send 4009 plain 0101\n"
        // sally starts; once his screen is ready the server asks her for
        // her marks, and she is gone before they come.
        "send 4011 plain " + I32(0) + ChartHeadersHex(kRoom.song) + "\n"
        "expect 4027 plain within 60000 ms\n"
        "send 4028 plain 00000000\n"
        "send 3007 plain 000100\n";
    const std::string back =
        // His song is over, as one that never started.
        "expect 4016 plain 000000000100 within 20000 ms\n"
        "expect 3013 plain within 60000 ms\n"
        "send 3014 plain " + ReturnRoomAckHex(kRoomWithoutHost, 1, 0, RoomAfterTheHostLeft()) + "\n"
        // The room's tip again; its end of entry, which has no answer, the
        // client sends again only once it has given up on the first, which
        // a song this short may not have lasted.
        "expect 2048 plain within 30000 ms\n"
        "send 2049 plain " + TextHex(tip) + "\n"
        // The test has seen the room.
        "client seen connect within 60000 ms\n";
    const std::string script =
        ToLobby({{kRoom.number, 1, "反键挑战", 2, 1, 6, 0, 0, 2, 0, 0}}) + intoTheRoom + back;
    if (!LogIn(script))
        GTEST_SKIP() << "needs Xvfb and the client: " << Logs();
    ASSERT_NO_FATAL_FAILURE(IntoLobby());
    ASSERT_NO_FATAL_FAILURE(IntoFirstRoom());
    std::this_thread::sleep_for(500ms);
    P().Click(kReadyStartX, kReadyStartY);

    EXPECT_TRUE(Eventually([&] { return Box(); }, "reversescript_box_host_left.png", 90s)) << Logs();
    CloseBox();
    ASSERT_TRUE(Shows([&] { return RoomButtons(); }, "lobbydemo_room_buttons.png", 30s)) << Logs();
    ASSERT_TRUE(Cue());

    const std::string verdict = Verdict();
    EXPECT_NE(verdict.find("devserver: script done"), std::string::npos) << verdict;
}
