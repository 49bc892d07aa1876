// The couple game as two players dance it in the demo world's couples'
// room beside the world's seated couple: both real clients join the room,
// take the second team and start; the seated couple dances its sections as
// clients would and fills its hearts, while the two players, pressing no
// key, drop out. At the song's end the seated couple is photographed, the
// results come by couple and each client tells the server which seats won;
// the OK button leads back to the room.
#include "tests/e2e/DemoWorld.h"

namespace {

using namespace e2e;

// The couples' room is the second of the second channel of the first free
// group.
constexpr int kFreeGroup = 1, kCoupleChannel = 1, kCoupleRoomCell = 1;
constexpr int kTeamBX = 572;

class CoupleDemoTest : public DemoWorldTest {};

} // namespace

TEST_F(CoupleDemoTest, TheSeatedCoupleWinsTheSongAndBothPlayersReportItAfterTheResults)
{
    if (!StartServer("4042,4018") || !AddClient("dancer") || !AddClient("sally"))
        GTEST_SKIP() << "needs Xvfb and the client: " << Logs();
    Client& dancer = C(0);
    Client& sally = C(1);
    ASSERT_TRUE(dancer.EnterLobby(kFreeGroup, kCoupleChannel)) << Logs();
    ASSERT_TRUE(sally.EnterLobby(kFreeGroup, kCoupleChannel)) << Logs();
    ASSERT_NO_FATAL_FAILURE(AnswerEntryBox(dancer, "lobbydemo_box_new_mail.png"));
    ASSERT_NO_FATAL_FAILURE(AnswerEntryBox(sally, "lobbydemo_box_online_prize.png"));
    // The first to come in hosts the room.
    dancer.P().DoubleClick(kCellX, CellY(kCoupleRoomCell));
    ASSERT_TRUE(Shows([&] { return dancer.RoomButtons(); }, "lobbydemo_room_buttons.png", 30s)) << Logs();
    sally.P().DoubleClick(kCellX, CellY(kCoupleRoomCell));
    ASSERT_TRUE(Shows([&] { return sally.RoomButtons(); }, "lobbydemo_room_buttons.png", 30s)) << Logs();
    std::this_thread::sleep_for(1s);
    for (Client* c : {&dancer, &sally}) {
        c->P().Click(kTeamBX, kTeamY);
        std::this_thread::sleep_for(1500ms);
    }
    sally.P().Click(kReadyStartX, kReadyStartY);
    std::this_thread::sleep_for(1500ms);
    dancer.P().Click(kReadyStartX, kReadyStartY);
    EXPECT_TRUE(ClockRuns(ChartClock(dancer, 60s))) << Logs();

    // The song runs to its end for the seated couple; its photograph, then
    // the results.
    ASSERT_NO_FATAL_FAILURE(LeaveResultWindow(dancer, 180s));
    ASSERT_NO_FATAL_FAILURE(LeaveResultWindow(sally, 30s));
    const std::string log = ServerLog();
    // Four records of the sixteen fields.
    EXPECT_EQ(Traced(log, "to session 1 (dancer): 4018 04000000"), 1) << log;
    // The seated couple in seats 0 and 1 won; the players' seats did not.
    EXPECT_EQ(Traced(log, "from session 1 (dancer): 4042 fefeffffffff"), 1) << log;
    EXPECT_EQ(Traced(log, "from session 2 (sally): 4042 fefeffffffff"), 1) << log;
    EXPECT_TRUE(Shows([&] { return dancer.RoomButtons(); }, "lobbydemo_room_buttons.png", 60s)) << Logs();
}
