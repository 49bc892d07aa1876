// The couple game as two players dance it in the demo world's couples'
// room beside the world's seated couple: both real clients join the room,
// take the second team and start; the seated couple dances its sections as
// clients would and fills its hearts, while the two players, pressing no
// key, drop out. At the song's end the seated couple is photographed in its
// pose inside the game's frame, the results come by couple and each client
// tells the server which seats won; the OK button leads back to the room.
#include "tests/e2e/DemoWorld.h"

#include <array>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace e2e;

// The couples' room is the second of the second channel of the first free
// group.
constexpr int kFreeGroup = 1, kCoupleChannel = 1, kCoupleRoomCell = 1;

class CoupleDemoTest : public DemoWorldTest {
protected:
    // The demo world with the seated couple dancing well short of perfect,
    // a photo value of 0.85: enough for its photograph, whose pose is then
    // its group's only one. At the world's own skills the seated players
    // count more perfects than the chart has notes, and the pose is one of
    // two drawn at random.
    std::filesystem::path PhotographedWorld()
    {
        std::string world = ReadFileBytes(BuiltProgram("install") / "world.txt");
        for (const char* skill : {"robot-skill=85", "robot-skill=90"}) {
            const std::size_t at = world.find(skill);
            if (at != std::string::npos)
                world.replace(at, std::string(skill).size(), "robot-skill=73");
        }
        const std::filesystem::path file = Dir() / "world.txt";
        std::ofstream(file, std::ios::binary) << world;
        return file;
    }
};

// The seated couple's photograph, the whole window: each game draws its
// frame from three, so any of the three pictures, one a frame, will do.
constexpr std::array<const char*, 3> kPhotographs = {"coupledemo_photo_frame_a.png", "coupledemo_photo_frame_b.png",
                                                    "coupledemo_photo_frame_c.png"};

// What goes on moving on the stage behind the still couple: the lights of
// its sign and the lamp turning above the woman.
struct Moving {
    std::uint32_t x, y, w, h;
};
constexpr Moving kMoving[] = {{25, 35, 90, 120}, {220, 30, 145, 198}};

// Whether `shot` shows what `want` does but where the stage moves.
bool SamePhotograph(const platform::Image& want, platform::Image shot)
{
    if (want.width != shot.width || want.height != shot.height)
        return false;
    for (const Moving& m : kMoving)
        for (std::uint32_t y = m.y; y < m.y + m.h && y < want.height; ++y)
            for (std::uint32_t x = m.x; x < m.x + m.w && x < want.width; ++x)
                shot.pixels[y * want.width + x] = want.pixels[y * want.width + x];
    return PixelsOff(want, shot) * 100 <= want.pixels.size();
}

// Until the window shows one of the photographs, or `limit` passes, or the
// result window has come after the photographs. With
// TARNWICK_RECORD_MISSING set, a frame none of the pictures shows yet is
// written as the first one missing once the window has held still for
// three seconds, which during the song and the poses it never does.
::testing::AssertionResult ShowsPhotograph(Client& c, std::chrono::seconds limit)
{
    std::vector<platform::Image> known;
    std::vector<std::string> missing;
    for (const char* name : kPhotographs) {
        platform::Image want;
        if (render_test::LoadPng(render_test::DataPath(name), want))
            known.push_back(std::move(want));
        else
            missing.emplace_back(name);
    }
    const bool record = std::getenv("TARNWICK_RECORD_MISSING") && !missing.empty();
    platform::Image shot, before;
    int still = 0;
    for (const auto end = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < end;) {
        shot = c.P().Shot();
        for (const platform::Image& want : known)
            if (SamePhotograph(want, shot))
                return ::testing::AssertionSuccess();
        if (LooksLike(c.P().Shot(kResultOkX - 52, kResultOkY - 15, 104, 30), "songend_ok_button.png", false))
            break;
        // The frame stays five seconds and more: a shot of the whole window
        // every half second is enough, and spares the clients' song.
        if (!record) {
            std::this_thread::sleep_for(500ms);
            continue;
        }
        still = SamePhotograph(before, shot) ? still + 1 : 0;
        before = shot;
        if (still == 3) {
            render_test::SavePng(render_test::DataPath(missing.front()), shot);
            return ::testing::AssertionSuccess();
        }
        std::this_thread::sleep_for(1s);
    }
    render_test::SavePng("coupledemo_photo.actual.png", shot);
    render_test::KeepActualPictures();
    return ::testing::AssertionFailure() << "none of the " << known.size() << " photographs shows";
}

} // namespace

TEST_F(CoupleDemoTest, TheSeatedCoupleWinsTheSongAndBothPlayersReportItAfterTheResults)
{
    if (!StartServer("4042,4018", PhotographedWorld()) || !AddClient("dancer") || !AddClient("sally"))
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
    EXPECT_TRUE(ShowsPhotograph(dancer, 180s)) << Logs();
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
