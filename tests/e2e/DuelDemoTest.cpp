// The men-versus-women game as a player dances it against the development
// server's seated players: the real client joins the demo world's duel room,
// takes the first team beside the seated man against the two seated women
// and starts; the seated players dance their sections as clients would. The
// two rounds, each with its own pair at the front, end in the teams' results,
// the winners' team first under the player's win banner, and the OK button
// leads back to the room.
#include "tests/e2e/DemoWorld.h"

#include <algorithm>
#include <fstream>
#include <utility>

namespace {

using namespace e2e;

class DuelDemoTest : public DemoWorldTest {
protected:
    // The demo world with the duel room's seated women missing every note
    // and the seated man hitting one now and then, so that each drops out of
    // his round within seconds and the man's few points win the duel for
    // the player's team: whichever song the round draws, a man of this
    // skill hits a note or more before his life is gone, a section after
    // the women's at most.
    std::filesystem::path HopelessWorld()
    {
        std::string world = ReadFileBytes(BuiltProgram("install") / "world.txt");
        const std::pair<const char*, const char*> skills[] = {
            {"robot-skill=80", "robot-skill=3"}, {"robot-skill=70", "robot-skill=0"}, {"robot-skill=30", "robot-skill=0"}};
        for (const auto& [from, to] : skills) {
            const std::size_t at = world.find(from);
            if (at != std::string::npos)
                world.replace(at, std::string(from).size(), to);
        }
        const std::filesystem::path file = Dir() / "world.txt";
        std::ofstream(file, std::ios::binary) << world;
        return file;
    }
};

// The duel room is the first of the second channel of the first free group.
constexpr int kFreeGroup = 1, kDuelChannel = 1;

} // namespace

TEST_F(DuelDemoTest, TwoRoundsOfTheDuelEndInTheTeamsResultsAndTheRoomComesBack)
{
    if (!StartServer("4019,4020,4021,4022,4018", HopelessWorld()) || !AddClient("dancer"))
        GTEST_SKIP() << "needs Xvfb and the client: " << Logs();
    Client& dancer = C(0);
    ASSERT_TRUE(dancer.EnterLobby(kFreeGroup, kDuelChannel)) << Logs();
    ASSERT_NO_FATAL_FAILURE(AnswerEntryBox(dancer, "lobbydemo_box_new_mail.png"));
    dancer.P().DoubleClick(kCellX, CellY(0));
    ASSERT_TRUE(Shows([&] { return dancer.RoomButtons(); }, "lobbydemo_room_buttons.png", 30s)) << Logs();
    // The duel pairs men with men: the first team, the seated man's.
    std::this_thread::sleep_for(1s);
    dancer.P().Click(kTeamAX, kTeamY);
    std::this_thread::sleep_for(1500ms);
    dancer.P().Click(kReadyStartX, kReadyStartY);

    // Both seated duellists of the first round drop out: the round ends at
    // once, its end is told once their motions are over, and the server
    // starts the second. There the player, pressing no key, drops out as
    // his seated rival does, which ends the duel without a round end.
    ASSERT_TRUE(TracedWithin(120s, "to session 1 (dancer): 4022")) << Logs();
    // The results come team by team: the seated man, whose points won,
    // first, then the player, who shares his team's first place, and the
    // player's window tells him he won.
    dancer.P().MoveTo(400, 200);
    ASSERT_TRUE(Shows([&] { return dancer.P().Shot(kResultOkX - 52, kResultOkY - 15, 104, 30); },
                      "songend_ok_button.png", 120s))
        << Logs();
    EXPECT_TRUE(Eventually([&] { return ResultRow(dancer, 1); }, "dueldemo_row_dancer.png", 20s, BesideText))
        << Logs();
    EXPECT_TRUE(Eventually([&] { return ResultBanner(dancer); }, "songend_banner_win.png", 20s, BesideText))
        << Logs();
    ASSERT_NO_FATAL_FAILURE(LeaveResultWindow(dancer, 10s));
    const std::string log = ServerLog();
    EXPECT_EQ(Traced(log, "from session 1 (dancer): 4021"), 1) << log;
    EXPECT_EQ(Traced(log, "to session 1 (dancer): 4022"), 1) << log;
    EXPECT_EQ(Traced(log, "from session 1 (dancer): 4019"), 1) << "the player's own knock-out: " << log;
    EXPECT_EQ(Traced(log, "to session 1 (dancer): 4020"), 4) << log;
    // Four records of the sixteen fields, one for each dancer.
    EXPECT_EQ(Traced(log, "to session 1 (dancer): 4018 04000000"), 1) << log;
    const std::size_t results = log.find("to session 1 (dancer): 4018 ");
    ASSERT_NE(results, std::string::npos);
    const std::size_t end = log.find('\n', results);
    EXPECT_EQ(end - results - std::string("to session 1 (dancer): 4018 ").size(), 2 * (4 + 4 * 49u));
    EXPECT_TRUE(Shows([&] { return dancer.RoomButtons(); }, "lobbydemo_room_buttons.png", 60s)) << Logs();
}
