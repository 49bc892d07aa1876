// The men-versus-women game as a player dances it against the development
// server's seated players: the real client joins the demo world's duel room,
// takes the first team beside the seated man against the two seated women
// and starts; the seated players dance their sections as clients would. The
// two rounds, each with its own pair at the front, end in the teams' results,
// the winners' team first under the player's win banner, and the OK button
// leads back to the room. With the room's punishment option on, which only
// the test hook turns on, two players, a man hosting and a woman, dance the
// duel to its ending: the host's draw goes to both screens, the prize wheel
// stops on it and the losing women wear its costume before the results.
#include "tests/e2e/DemoWorld.h"

#include "Note/Replay.h"
#include "platform/ByteIO.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <optional>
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

// The demo world's duel room with two seats for players: the seated man
// of team 1 and one seated woman of team 2, the woman missing every note and
// the man hitting one now and then, so that the men's team wins whichever
// player dances beside whom.
std::filesystem::path TwoSeatDuelWorld(const std::filesystem::path& dir)
{
    std::string world = ReadFileBytes(BuiltProgram("install") / "world.txt");
    const std::pair<const char*, const char*> skills[] = {{"robot-skill=80", "robot-skill=3"},
                                                          {"robot-skill=70", "robot-skill=0"}};
    for (const auto& [from, to] : skills) {
        const std::size_t at = world.find(from);
        if (at != std::string::npos)
            world.replace(at, std::string(from).size(), to);
    }
    const std::size_t room = world.find("\nroom group=1 channel=1 number=1 ");
    if (room != std::string::npos) {
        const std::size_t end = world.find('\n', room + 1);
        world.replace(room + 1, end - room - 1,
                      "room group=1 channel=1 number=1 name=\"男女对决\" song=2 mode=1 closed=4,5 guest-host=yes "
                      "seated=rocky,ruby teams=1,2 ready=rocky,ruby");
    }
    const std::filesystem::path file = dir / "world.txt";
    std::ofstream(file, std::ios::binary) << world;
    return file;
}

// The prize wheel in the window: its middle, and the point on the sector
// under the pointer between the hub and the sector's labels.
constexpr int kWheelX = 400, kWheelY = 276, kUnderPointerY = kWheelY - 38;

// The wheel's sectors' hues, clockwise from the top as the picture has
// them, and the result each stands for (-1 none).
constexpr std::pair<int, std::uint32_t> kSectorHues[] = {{0, 0xF04890u}, {-1, 0xF8C030u}, {4, 0xF07830u},
                                                         {3, 0x28B8A0u}, {2, 0x3C8CF0u}, {1, 0x8A50E0u}};

// The hue of a colour in degrees, 0 to 360.
double Hue(double r, double g, double b)
{
    const double high = std::max({r, g, b}), low = std::min({r, g, b});
    if (high - low < 1)
        return 0;
    double h = high == r ? (g - b) / (high - low) : high == g ? 2 + (b - r) / (high - low) : 4 + (r - g) / (high - low);
    h *= 60;
    return h < 0 ? h + 360 : h;
}

// The result of the sector whose hue is nearest the wheel's under the
// pointer: a patch's average, the sectors lighter or deeper by their
// distance from the hub and under the wheel's sheen.
int SectorUnderPointer(Client& c)
{
    const platform::Image patch = c.P().Shot(kWheelX - 3, kUnderPointerY - 3, 7, 7);
    double r = 0, g = 0, b = 0;
    for (const std::uint32_t p : patch.pixels) {
        r += (p >> 16) & 0xFF;
        g += (p >> 8) & 0xFF;
        b += p & 0xFF;
    }
    const double hue = Hue(r, g, b);
    int best = 0;
    double nearest = 360;
    for (const auto& [result, rgb] : kSectorHues) {
        const double want = Hue((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
        const double off = std::min(std::fabs(hue - want), 360 - std::fabs(hue - want));
        if (off < nearest) {
            nearest = off;
            best = result;
        }
    }
    return best;
}

// Whether a shot of the wheel's face shows the red of its hub in the middle.
bool HubShown(const platform::Image& face)
{
    const std::uint32_t p = face.pixels[face.pixels.size() / 2 + face.width / 2];
    const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
    return r > 170 && g < 130 && b < 140;
}

// The sector under each pointer where the wheel, having turned, last held
// still on each screen before it closed (or the wait ran out); empty when
// the wait runs out before both have held still. While it turns, two shots
// of its face 600 ms apart differ; a loaded client can draw the turning
// wheel a second apart, so that a still pair in the middle of the turn is
// not yet its rest, and the sector counts as the wheel closes.
std::optional<std::array<int, 2>> WheelsAtRest(Client& a, Client& b, std::chrono::seconds limit)
{
    const auto face = [](Client& c) { return c.P().Shot(kWheelX - 90, kWheelY - 90, 180, 180); };
    std::array<int, 2> sectors{};
    // The wheel holds still at first too, for a second before it spins.
    std::array<bool, 2> turned{}, still{}, closed{};
    std::array<Client*, 2> clients{&a, &b};
    for (const auto end = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < end;) {
        std::array<platform::Image, 2> before;
        for (std::size_t i = 0; i < 2; ++i)
            if (!closed[i])
                before[i] = face(*clients[i]);
        std::this_thread::sleep_for(600ms);
        for (std::size_t i = 0; i < 2; ++i) {
            if (closed[i])
                continue;
            const platform::Image now = face(*clients[i]);
            // The red hub in the middle, which does not turn, shows while
            // the wheel stands over the stage.
            const bool wheel = HubShown(before[i]) && HubShown(now);
            // A face of one sector's hue all over is the wheel; the stage
            // behind changes too, between the wheel's showings.
            if (PixelsOff(before[i], now) * 200 > now.pixels.size()) {
                if (wheel) {
                    turned[i] = true;
                    still[i] = false;
                } else {
                    closed[i] = still[i];
                }
                continue;
            }
            if (!turned[i])
                continue;
            if (!wheel) {
                closed[i] = still[i];
                continue;
            }
            still[i] = true;
            sectors[i] = SectorUnderPointer(*clients[i]);
            KeepWindow(*clients[i], "dueldemo", "wheel");
        }
        if (closed[0] && closed[1])
            return sectors;
    }
    if (still[0] && still[1])
        return sectors;
    return std::nullopt;
}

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

namespace {

// The replays saved in a client's folder.
std::vector<std::filesystem::path> Replays(Client& c)
{
    std::vector<std::filesystem::path> files;
    std::error_code error;
    for (const auto& file : std::filesystem::directory_iterator(c.Dir() / "game" / "Record", error))
        files.push_back(file.path());
    return files;
}

} // namespace

// dancer hosts the duel room and takes the men's team beside the seated
// man; sally takes the women's beside the seated woman. Nobody but the
// seated man scores: the men win. The host's screen draws the fourth
// costume (the test hook fixes the draw) for the losing women and sends it;
// the server hands it to both screens, whose wheels stop with its sector
// under the pointer; then both women wear it, and the results come.
TEST_F(DuelDemoTest, WithThePunishmentTheHostsDrawTurnsBothWheelsAndDressesTheLosers)
{
    constexpr int kCostume = 4;
    const std::vector<std::string> hook = {"TARNWICK_TEST_PUNISHMENT=" + std::to_string(kCostume)};
    if (!StartServer("3002,4004,4008,4012,4013,4022,4025,4026,4018", TwoSeatDuelWorld(Dir())) ||
        !AddClient("dancer", false, {}, hook) || !AddClient("sally", false, {}, hook))
        GTEST_SKIP() << "needs Xvfb and the client: " << Logs();
    Client& dancer = C(0);
    Client& sally = C(1);
    ASSERT_TRUE(dancer.EnterLobby(kFreeGroup, kDuelChannel)) << Logs();
    ASSERT_TRUE(sally.EnterLobby(kFreeGroup, kDuelChannel)) << Logs();
    ASSERT_NO_FATAL_FAILURE(AnswerEntryBox(dancer, "lobbydemo_box_new_mail.png"));
    ASSERT_NO_FATAL_FAILURE(AnswerEntryBox(sally, "lobbydemo_box_online_prize.png"));
    // The first to come in hosts the room.
    dancer.P().DoubleClick(kCellX, CellY(0));
    ASSERT_TRUE(Shows([&] { return dancer.RoomButtons(); }, "lobbydemo_room_buttons.png", 30s)) << Logs();
    ASSERT_TRUE(Traces("from", "dancer", "3002")) << ServerLog();
    sally.P().DoubleClick(kCellX, CellY(0));
    ASSERT_TRUE(Shows([&] { return sally.RoomButtons(); }, "lobbydemo_room_buttons.png", 30s)) << Logs();
    std::this_thread::sleep_for(1s);
    dancer.P().Click(kTeamAX, kTeamY);
    sally.P().Click(kTeamBX, kTeamY);
    ASSERT_TRUE(Traces("from", "dancer", "4004")) << ServerLog();
    ASSERT_TRUE(Traces("from", "sally", "4004")) << ServerLog();
    std::this_thread::sleep_for(1500ms);
    sally.P().Click(kReadyStartX, kReadyStartY);
    ASSERT_TRUE(Traces("from", "sally", "4008")) << ServerLog();
    std::this_thread::sleep_for(1500ms);
    dancer.P().Click(kReadyStartX, kReadyStartY);
    ASSERT_TRUE(Traces("to", "sally", "4013")) << ServerLog();

    // Both rounds' duellists drop out; the duel is over. The host draws
    // once, for the two women's seats of the second half; each screen hears
    // a byte for each of the four.
    ASSERT_TRUE(TracedWithin(240s, "from session 1 (dancer): 4025")) << Logs();
    ASSERT_TRUE(Traces("to", "sally", "4026")) << ServerLog();
    std::string log = ServerLog();
    EXPECT_EQ(Traced(log, "from session 1 (dancer): 4025 ffff0404ffff"), 1) << log;
    EXPECT_EQ(Traced(log, "from session 2 (sally): 4025"), 0) << "only the host draws: " << log;
    EXPECT_EQ(Traced(log, "to session 1 (dancer): 4026 ffff0404"), 1) << log;
    EXPECT_EQ(Traced(log, "to session 2 (sally): 4026 ffff0404"), 1) << log;

    // The wheels turn and stop, the drawn costume's sector under the pointer
    // on both screens.
    const auto sectors = WheelsAtRest(dancer, sally, 20s);
    ASSERT_TRUE(sectors.has_value()) << Logs();
    EXPECT_EQ((*sectors)[0], kCostume);
    EXPECT_EQ((*sectors)[1], kCostume);

    // The wheels close and the women wear the costume, dancing its dance
    // until the results come; each player saves the song's recording there,
    // which holds the costume each seat was dressed in.
    std::this_thread::sleep_for(4s);
    KeepWindow(dancer, "dueldemo", "dressed");
    for (Client* c : {&dancer, &sally}) {
        c->P().MoveTo(400, 200);
        ASSERT_TRUE(Shows([&] { return c->P().Shot(kResultOkX - 52, kResultOkY - 15, 104, 30); },
                          "songend_ok_button.png", 60s))
            << Logs();
        c->P().Click(kSaveReplayX, kSaveReplayY);
    }
    for (Client* c : {&dancer, &sally}) {
        SCOPED_TRACE(c->Dir().filename().string());
        ASSERT_TRUE(Within(10s, [&] { return Replays(*c).size() == 1; })) << Logs();
        const std::string bytes = ReadFileBytes(Replays(*c)[0]);
        ByteReader in(bytes.data(), bytes.size());
        CReplay replay;
        ASSERT_TRUE(replay.Read(in));
        std::vector<std::pair<int, int>> dressed;
        for (const SReplayEvent& e : replay.GetEvents())
            if (e.type == replay_event::kOutfitEvent)
                dressed.emplace_back(e.subject, e.f);
        std::sort(dressed.begin(), dressed.end());
        EXPECT_EQ(dressed, (std::vector<std::pair<int, int>>{{2, kCostume}, {3, kCostume}}));
    }
    for (Client* c : {&dancer, &sally})
        ASSERT_NO_FATAL_FAILURE(LeaveResultWindow(*c, 10s));
    EXPECT_TRUE(Shows([&] { return dancer.RoomButtons(); }, "lobbydemo_room_buttons.png", 60s)) << Logs();
}
