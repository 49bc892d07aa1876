// The development server's room play and play lists through its handler
// table: the host's settings and their refusals to anyone else, teams,
// readiness and seat changes, the starts with the reasons they are refused
// for and the chart headers they carry, the way back after the song, the
// tips, and the demo world's room with its walker; each answer checked byte
// for byte against payloads written out by hand.
#include "tests/Lerko/HandlerHarness.h"
#include "tests/support/TestSupport.h"
#include "tools/devserver/Payload.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>

using handler_test::Harness;
using handler_test::Sent;

namespace {

constexpr char kWorld[] = R"(
account name=ann password=pw nickname=Ann sex=woman level=7
account name=bob password=pw nickname=Bob sex=man level=9
account name=cat password=pw nickname=Cat sex=woman level=2
account name=dan password=pw nickname=Dan sex=man level=3
group id=0
channel group=0 index=0 name=A0 capacity=100
tip text=Hi
tip text=Yo
playlist owner=ann songs=1
)";

std::string Repeat(const std::string& hex, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += hex;
    return out;
}

// Song 0, 1 and 2 (ids 10001 to 10003): the dance-mat header of song k is
// 84 bytes of 0xk1, its keyboard header 84 bytes of 0xk2 (k counted from 1).
std::string MatHeader(int song) { return Repeat(std::to_string(song + 1) + "1", 84); }
std::string KeyboardHeader(int song) { return Repeat(std::to_string(song + 1) + "2", 84); }

void GiveCharts(Harness& h)
{
    for (int song = 0; song < 3; ++song) {
        const auto bytes = devserver::ParseHex(MatHeader(song) + KeyboardHeader(song));
        ASSERT_TRUE(bytes);
        h.Settings().charts.bySong[10001 + song] = *bytes;
    }
}

const std::string kNone = "ffffff7f";  // no item
// Standing at x on the front of the floor: a room's first dancer at its
// middle, the next ones beside him, 35 units to the right (00000c42), then
// to the left (00000cc2).
std::string Standing(const std::string& x = "00000000") { return "01" "01" + x + "00000000" "00000000"; }
const std::string kRight = "00000c42", kLeft = "00000cc2";

// A player of this world as a room's seat record carries him: no family,
// no items, standing at `x` on the keyboard.
std::string Occupant(const std::string& name, const std::string& level, bool man, const std::string& team,
                     const std::string& ready, const std::string& x = "00000000")
{
    return handler_test::HexOf(name) + "00" + level + "00000000" + (man ? "01" : "00") + "01" + team + ready +
           (man ? "6e000000" : "5a000000") + "00" "ff" + Standing(x) + "00" "ffff" + Repeat(kNone, 15);
}

// Ann opens room 1 ("A") in A0 and takes seat 0 as host; the others given
// take the next seats in order. What they were sent is dropped.
std::vector<devserver::Session*> Room(Harness& h, int dancers)
{
    const char* names[] = {"ann", "bob", "cat", "dan"};
    std::vector<devserver::Session*> out;
    for (const char* name : names)
        out.push_back(&h.LogIn(name, "pw", 0, 0));
    h.Run(*out[0], 2004, "4100" "00");
    for (int i = 1; i < dancers; ++i)
        h.Run(*out[static_cast<std::size_t>(i)], 3002, "01000000" "00");
    h.Take();
    return out;
}

devserver::Room& RoomOne(Harness& h) { return *h.World().FindRoom(0, 0, 1); }

// The lobby's settings change of room 1 with two dancers, one of them a man.
std::string Changed(const std::string& mode, const std::string& state = "01")
{
    return "01000000" + state + "4100" "00" "00000000" "00" "01" + mode + "00" "02" "01" "06" "00000000" "00" "00" "00";
}

struct Want {
    int who;  // index of the session
    std::uint16_t id;
    std::string hex;
};

std::vector<Sent> Expect(const std::vector<devserver::Session*>& s, const std::vector<Want>& wants)
{
    std::vector<Sent> out;
    for (const Want& w : wants)
        out.push_back({s[static_cast<std::size_t>(w.who)]->id, w.id, w.hex});
    return out;
}

// In order: each request and what it brings. Ann is the host, Bob a guest
// dancer, Cat waits in the lobby and hears what the lobby hears.
TEST(DevServerRoomPlayTest, TheHostsSettingsReachTheRoomAndAnyoneElseHearsTheRoomAsItStands)
{
    Harness h(kWorld);
    GiveCharts(h);
    const auto s = Room(h, 2);
    constexpr int ann = 0, bob = 1, cat = 2, dan = 3;
    const struct {
        const char* name;
        int who;
        std::uint16_t id;
        const char* request;
        std::vector<Want> wants;
    } steps[] = {
        {"the song choice's song", ann, 4000, "01000001" "02" "03" "ff000000",
         {{ann, 4001, "01000000" "02" "03" "ff"}, {bob, 4001, "01000000" "02" "03" "ff"}}},
        {"a random song of a difficulty class", ann, 4000, "00000001" "01" "03" "02",
         {{ann, 4001, "00000000" "01" "03" "02"}, {bob, 4001, "00000000" "01" "03" "02"}}},
        {"the shared speed alone keeps the class", ann, 4000, "00000001" "01" "05",
         {{ann, 4001, "00000000" "01" "05" "02"}, {bob, 4001, "00000000" "01" "05" "02"}}},
        {"a song without charts", ann, 4000, "09000001" "00" "00" "ff000000", {{ann, 4001, "00000000" "01" "05" "02"}}},
        {"a speed beyond the table", ann, 4000, "00000001" "00" "09", {{ann, 4001, "00000000" "01" "05" "02"}}},
        {"a difficulty class beyond the texts", ann, 4000, "00000001" "00" "00" "06",
         {{ann, 4001, "00000000" "01" "05" "02"}}},
        {"a song from a guest", bob, 4000, "01000001" "00" "00" "ff000000", {{bob, 4001, "00000000" "01" "05" "02"}}},
        {"a scene with its mark", ann, 4002, "05000002" "00",
         {{ann, 4003, "05000000" "00"}, {bob, 4003, "05000000" "00"}}},
        {"a random scene", ann, 4002, "03000000" "01", {{ann, 4003, "03000000" "01"}, {bob, 4003, "03000000" "01"}}},
        {"scene 19", ann, 4002, "13000000" "00", {{ann, 4003, "03000000" "01"}}},
        {"a scene from a guest", bob, 4002, "00000000" "00", {{bob, 4003, "03000000" "01"}}},
        {"men against women, which the lobby sees", ann, 4006, "01" "00" "00" "00",
         {{ann, 4007, "01000000"}, {bob, 4007, "01000000"},
          {ann, 2020, Changed("01")}, {bob, 2020, Changed("01")}, {cat, 2020, Changed("01")},
          {dan, 2020, Changed("01")}}},
        {"a mode of no row", ann, 4006, "03" "00" "00" "00", {{ann, 4007, "01000000"}}},
        {"a mode from a guest", bob, 4006, "00" "00" "00" "00", {{bob, 4007, "01000000"}}},
        {"a random second formation", ann, 3025, "05000000", {{ann, 3026, "05000000"}, {bob, 3026, "05000000"}}},
        {"a fourth formation", ann, 3025, "06000000", {{ann, 3026, "05000000"}}},
        {"a formation from a guest", bob, 3025, "00000000", {{bob, 3026, "05000000"}}},
        {"the onlooker limit, unanswered", ann, 3027, "03000000", {}},
        {"an onlooker limit from a guest", bob, 3027, "00000000", {}},
        {"eleven onlookers", ann, 3027, "0b000000", {}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        h.Run(*s[static_cast<std::size_t>(step.who)], step.id, step.request);
        EXPECT_EQ(h.Take(), Expect(s, step.wants));
    }
    const devserver::Room& room = RoomOne(h);
    EXPECT_EQ(room.lookerLimit, 3u);
    EXPECT_EQ(room.option, 5u);
    EXPECT_EQ(room.scene, 3u);
    EXPECT_EQ(room.song, 0);
    // A newcomer finds the settings in the room's header: song 0, scene 3,
    // the formation word, mode 1, difficulty 1, speed 5, class 2, random scene.
    h.Run(*s[cat], 3002, "01000000" "00");
    const auto entered = h.To(*s[cat], 3003);
    ASSERT_EQ(entered.size(), 1u);
    EXPECT_EQ(entered[0].substr(0, 2 * 33), "00000000" "01000000" "02" "00" "4100" "00" "00000000" "03000000"
                                           "05000000" "01" "00" "01" "05" "00" "00" "02" "01");
}

// Bob picks teams and gets ready; Cat comes in and goes to look on, where
// neither counts; Bob goes to look on and back, losing both; a full
// onlookers' row keeps him where he is; ShowTime takes the teams away.
TEST(DevServerRoomPlayTest, TeamsReadinessAndTheChangeBetweenDancingAndLookingOn)
{
    Harness h(kWorld);
    const auto s = Room(h, 3);
    constexpr int ann = 0, bob = 1, cat = 2, dan = 3;
    // ShowTime, the rule of mode 0, is mode 4 in the lobby's list.
    const std::string showTime = "01000000" "01" "4100" "00" "00000000" "00" "01" "04" "00" "02" "01" "06" "00000000"
                                 "00" "00" "00";
    const struct {
        const char* name;
        int who;
        std::uint16_t id;
        const char* request;
        std::vector<Want> wants;
    } steps[] = {
        {"team A", bob, 4004, "01000000", {{bob, 4005, "01" "01"}, {ann, 4005, "01" "01"}, {cat, 4005, "01" "01"}}},
        {"team 4", bob, 4004, "04000000", {{bob, 4005, "01" "01"}}},
        {"ready", bob, 4008, "", {{bob, 4009, "01" "01"}, {ann, 4009, "01" "01"}, {cat, 4009, "01" "01"}}},
        {"ready no longer", bob, 4008, "", {{bob, 4009, "01" "00"}, {ann, 4009, "01" "00"}, {cat, 4009, "01" "00"}}},
        {"ready again", bob, 4008, "", {{bob, 4009, "01" "01"}, {ann, 4009, "01" "01"}, {cat, 4009, "01" "01"}}},
        {"the host is never ready", ann, 4008, "", {{ann, 4009, "00" "00"}}},
        {"Cat goes to look on", cat, 3021, "",
         {{cat, 3022, "02" "06" "00" "00" + Standing(kLeft)}, {ann, 3022, "02" "06" "00" "00" + Standing(kLeft)},
          {bob, 3022, "02" "06" "00" "00" + Standing(kLeft)},
          {ann, 2009, "01000000" "02" "01" "06"}, {bob, 2009, "01000000" "02" "01" "06"},
          {cat, 2009, "01000000" "02" "01" "06"}, {dan, 2009, "01000000" "02" "01" "06"}}},
        {"an onlooker's team", cat, 4004, "02000000", {{cat, 4005, "06" "00"}}},
        {"an onlooker's readiness", cat, 4008, "", {{cat, 4009, "06" "00"}}},
        {"Bob goes to look on", bob, 3021, "",
         {{bob, 3022, "01" "07" "00" "00" + Standing(kRight)}, {ann, 3022, "01" "07" "00" "00" + Standing(kRight)},
          {cat, 3022, "01" "07" "00" "00" + Standing(kRight)},
          {ann, 2009, "01000000" "01" "00" "06"}, {bob, 2009, "01000000" "01" "00" "06"},
          {cat, 2009, "01000000" "01" "00" "06"}, {dan, 2009, "01000000" "01" "00" "06"}}},
        {"and back to the first open dancer's seat", bob, 3021, "",
         {{bob, 3022, "07" "01" "00" "00" + Standing(kRight)}, {ann, 3022, "07" "01" "00" "00" + Standing(kRight)},
          {cat, 3022, "07" "01" "00" "00" + Standing(kRight)},
          {ann, 2009, "01000000" "02" "01" "06"}, {bob, 2009, "01000000" "02" "01" "06"},
          {cat, 2009, "01000000" "02" "01" "06"}, {dan, 2009, "01000000" "02" "01" "06"}}},
        {"one onlooker at most", ann, 3027, "01000000", {}},
        {"the onlookers' row is full", bob, 3021, "", {}},
        {"team B", bob, 4004, "02000000", {{bob, 4005, "01" "02"}, {ann, 4005, "01" "02"}, {cat, 4005, "01" "02"}}},
        {"ShowTime", ann, 4006, "00" "00" "00" "01",
         {{ann, 4007, "00000001"}, {bob, 4007, "00000001"}, {cat, 4007, "00000001"},
          {ann, 4005, "01" "00"}, {bob, 4005, "01" "00"}, {cat, 4005, "01" "00"},
          {ann, 2020, showTime}, {bob, 2020, showTime}, {cat, 2020, showTime}, {dan, 2020, showTime}}},
        {"no teams in ShowTime", bob, 4004, "01000000", {{bob, 4005, "01" "00"}}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        h.Run(*s[static_cast<std::size_t>(step.who)], step.id, step.request);
        EXPECT_EQ(h.Take(), Expect(s, step.wants));
    }
    const devserver::Room& room = RoomOne(h);
    EXPECT_EQ(room.seats[1].occupant, "bob");
    EXPECT_EQ(room.seats[1].ready, 0);
    EXPECT_EQ(room.seats[6].occupant, "cat");
    EXPECT_EQ(room.seats[2].state, devserver::Seat::State::Open);
}

// Four dancers: Ann (host) and Cat women, Bob and Dan men, all on the
// keyboard. Each case sets the room up and sends one start.
TEST(DevServerRoomPlayTest, AStartThatDoesNotHoldIsRefusedWithItsReason)
{
    using Setup = std::function<void(devserver::Room&, std::vector<devserver::Session*>&)>;
    const auto ready = [](devserver::Room& r) {
        for (int i = 1; i < 4; ++i)
            r.seats[static_cast<std::size_t>(i)].ready = 1;
    };
    const auto teams = [](devserver::Room& r, std::initializer_list<int> t) {
        int i = 0;
        for (const int team : t)
            r.seats[static_cast<std::size_t>(i++)].team = static_cast<std::uint8_t>(team);
    };
    const std::string pkSongs = "00000001" "01000001" "02000001" "ffffffff" "ffffffff";
    const struct {
        const char* name;
        Setup setup;
        int who;
        std::uint16_t id;
        std::string request;
        std::uint16_t answer;
        const char* status;
    } cases[] = {
        {"a guest's start", [&](auto& r, auto&) { ready(r); }, 1, 4010, "", 4011, "ffffffff"},
        {"Bob is not ready", [&](auto& r, auto&) { ready(r); r.seats[1].ready = 0; }, 0, 4010, "", 4011, "01000000"},
        {"two in team A, one in B", [&](auto& r, auto&) { ready(r); teams(r, {1, 1, 2, 0}); }, 0, 4010, "", 4011,
         "02000000"},
        {"three in team A, one in B", [&](auto& r, auto&) { ready(r); teams(r, {1, 1, 1, 2}); }, 0, 4010, "", 4011,
         "02000000"},
        {"a team in ShowTime", [&](auto& r, auto&) { ready(r); r.rule = 1; teams(r, {0, 1, 0, 0}); }, 0, 4010, "",
         4011, "02000000"},
        {"teams on two devices",
         [&](auto& r, auto& s) { ready(r); teams(r, {1, 1, 2, 2}); s[3]->inputMode = 0; }, 0, 4010, "", 4011,
         "03000000"},
        {"the free start in a men-against-women room", [&](auto& r, auto&) { ready(r); r.mode = 1; }, 0, 4010, "",
         4011, "ffffffff"},
        {"a song without charts", [&](auto& r, auto&) { ready(r); r.song = 7; }, 0, 4010, "", 4011, "ffffffff"},
        {"a couple dancer without a team", [&](auto& r, auto&) { ready(r); r.mode = 2; teams(r, {1, 1, 2, 0}); }, 0,
         4037, "", 4038, "02000000"},
        {"two men in one couple", [&](auto& r, auto&) { ready(r); r.mode = 2; teams(r, {2, 1, 2, 1}); }, 0, 4037, "",
         4038, "02000000"},
        {"couples not ready", [&](auto& r, auto&) { r.mode = 2; teams(r, {1, 1, 2, 2}); }, 0, 4037, "", 4038,
         "01000000"},
        {"couples with nobody dancing",
         [&](auto& r, auto&) {
             r.mode = 2;
             r.seats[6] = r.seats[0];
             r.host = 6;
             for (int i = 0; i < 4; ++i)
                 r.seats[static_cast<std::size_t>(i)] = devserver::Seat{};
         },
         0, 4037, "", 4038, "02000000"},
        {"couples in a free room", [&](auto& r, auto&) { ready(r); teams(r, {1, 1, 2, 2}); }, 0, 4037, "", 4038,
         "ffffffff"},
        {"a line that mixes the teams",
         [&](auto& r, auto&) { ready(r); r.mode = 1; teams(r, {1, 2, 1, 2}); }, 0, 4012,
         pkSongs + "00" "01" "02" "03" "ff" "ff" "ff", 4013, "02000000"},
        {"a line that leaves a dancer out",
         [&](auto& r, auto&) { ready(r); r.mode = 1; teams(r, {1, 2, 1, 2}); }, 0, 4012,
         pkSongs + "00" "02" "00" "03" "ff" "ff" "ff", 4013, "02000000"},
        {"three dancers against each other",
         [&](auto& r, auto&) { ready(r); r.mode = 1; teams(r, {1, 2, 1, 0}); r.seats[3] = devserver::Seat{}; }, 0,
         4012, pkSongs + "00" "02" "01" "ff" "ff" "ff" "ff", 4013, "02000000"},
        {"men against women not ready", [&](auto& r, auto&) { r.mode = 1; teams(r, {1, 2, 1, 2}); }, 0, 4012,
         pkSongs + "00" "02" "01" "03" "ff" "ff" "ff", 4013, "01000000"},
        {"a fourth song for four dancers",
         [&](auto& r, auto&) { ready(r); r.mode = 1; teams(r, {1, 2, 1, 2}); }, 0, 4012,
         "00000001" "01000001" "02000001" "00000001" "ffffffff" "00" "02" "01" "03" "ff" "ff" "ff", 4013,
         "ffffffff"},
        {"a guest lines them up", [&](auto& r, auto&) { ready(r); r.mode = 1; teams(r, {1, 2, 1, 2}); }, 1, 4012,
         pkSongs + "00" "02" "01" "03" "ff" "ff" "ff", 4013, "ffffffff"},
        {"men against women on two devices",
         [&](auto& r, auto& s) { ready(r); r.mode = 1; teams(r, {1, 2, 1, 2}); s[1]->inputMode = 0; }, 0, 4012,
         pkSongs + "00" "02" "01" "03" "ff" "ff" "ff", 4013, "03000000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h(kWorld);
        GiveCharts(h);
        auto s = Room(h, 4);
        c.setup(RoomOne(h), s);
        h.Run(*s[static_cast<std::size_t>(c.who)], c.id, c.request);
        EXPECT_EQ(h.Take(), (std::vector<Sent>{{s[static_cast<std::size_t>(c.who)]->id, c.answer, c.status}}));
        EXPECT_EQ(RoomOne(h).state, devserver::Room::State::Waiting);
    }
}

// Ann starts with Bob ready and Cat looking on: all three go to the song
// with the song's two headers, the lobby sees the room play and nobody may
// come in. Each comes back to the whole room again; the last one back makes
// it wait, and Dan may enter.
TEST(DevServerRoomPlayTest, AStartCarriesTheChartHeadersAndTheRoomPlaysUntilEveryoneIsBack)
{
    Harness h(kWorld);
    GiveCharts(h);
    const auto s = Room(h, 3);
    constexpr int ann = 0, bob = 1, cat = 2, dan = 3;
    h.Run(*s[cat], 3021);
    h.Run(*s[bob], 4008);
    h.Run(*s[ann], 4000, "01000001" "02" "00" "ff000000");
    h.Take();
    RoomOne(h).seats[6].pose = 254;

    h.Run(*s[ann], 4010);
    const std::string go = "00000000" + MatHeader(1) + KeyboardHeader(1);
    EXPECT_EQ(h.Take(), Expect(s, {{ann, 4011, go}, {bob, 4011, go}, {cat, 4011, go},
                                   {ann, 2020, Changed("00", "02")}, {bob, 2020, Changed("00", "02")},
                                   {cat, 2020, Changed("00", "02")}, {dan, 2020, Changed("00", "02")}}));
    h.Run(*s[dan], 3002, "01000000" "00");
    EXPECT_EQ(h.Take(), Expect(s, {{dan, 3003, "01000000" "fcffffff"}}));

    // Everyone's readiness starts anew, and Cat's lovers' pose is over.
    std::string seats = "00" "01000000" + Occupant("Ann", "07000000", false, "00", "00") + "01" "01000000" +
                        Occupant("Bob", "09000000", true, "00", "00", kRight);
    for (int i = 2; i < 6; ++i)
        seats += devserver::ToHex({static_cast<std::uint8_t>(i)}) + "00000000";
    seats += "06" "01000000" + Occupant("Cat", "02000000", false, "00", "00", kLeft);
    for (int i = 7; i < 16; ++i)
        seats += devserver::ToHex({static_cast<std::uint8_t>(i)}) + "00000000";
    const auto header = [](const char* seat) {
        return "01000000" + std::string(seat) + "00" "4100" "00" "01000000" "00000000" "00000000"
               "00" "00" "02" "00" "00" "00" "ff" "00";
    };
    h.Run(*s[bob], 3013);
    EXPECT_EQ(h.Take(), Expect(s, {{bob, 3014, header("01") + seats}}));
    h.Run(*s[ann], 3013);
    EXPECT_EQ(h.Take(), Expect(s, {{ann, 3014, header("00") + seats}}));
    h.Run(*s[cat], 3013);
    EXPECT_EQ(h.Take(), Expect(s, {{cat, 3014, header("06") + seats}, {ann, 2020, Changed("00")},
                                   {bob, 2020, Changed("00")}, {cat, 2020, Changed("00")},
                                   {dan, 2020, Changed("00")}}));
    h.Run(*s[dan], 3002, "01000000" "00");
    ASSERT_EQ(h.To(*s[dan], 3003).size(), 1u);
    EXPECT_EQ(h.To(*s[dan], 3003)[0].substr(0, 8), "00000000");
    h.Take();

    // Out of the room, the way back finds none.
    h.Run(*s[dan], 3005);
    h.Take();
    h.Run(*s[dan], 3013);
    EXPECT_EQ(h.Take(), Expect(s, {{dan, 3014, "ffffffff"}}));
}

// The women (team A) against the men (team B): the answer carries the
// keyboard headers of the three songs, the songs and the line as the host
// sent them and the difficulty of the class; the seats follow the line.
TEST(DevServerRoomPlayTest, AMenAgainstWomenStartLinesTheSeatsUp)
{
    Harness h(kWorld);
    GiveCharts(h);
    const auto s = Room(h, 4);
    devserver::Room& room = RoomOne(h);
    room.mode = 1;
    for (int i = 0; i < 4; ++i) {
        room.seats[static_cast<std::size_t>(i)].team = static_cast<std::uint8_t>(i % 2 == 0 ? 1 : 2);
        room.seats[static_cast<std::size_t>(i)].ready = 1;
    }
    const std::string songs = "01000001" "00000001" "02000001" "ffffffff" "ffffffff";
    const std::string line = "02" "00" "03" "01" "ff" "ff";
    h.Run(*s[0], 4012, songs + line + "01");
    const std::string go = "00000000" "03000000" + KeyboardHeader(1) + KeyboardHeader(0) + KeyboardHeader(2) +
                           songs + line + "01";
    const auto sent = h.Take();
    ASSERT_GE(sent.size(), 4u);
    EXPECT_EQ(std::vector<Sent>(sent.begin(), sent.begin() + 4),
              Expect(s, {{0, 4013, go}, {1, 4013, go}, {2, 4013, go}, {3, 4013, go}}));
    EXPECT_EQ(room.seats[0].occupant, "cat");
    EXPECT_EQ(room.seats[1].occupant, "ann");
    EXPECT_EQ(room.seats[2].occupant, "dan");
    EXPECT_EQ(room.seats[3].occupant, "bob");
    EXPECT_EQ(room.host, 1);
    EXPECT_EQ(room.difficulty, 1);
    EXPECT_EQ(room.state, devserver::Room::State::Playing);
}

TEST(DevServerRoomPlayTest, APlayListIsAddedToTakenFromAndListed)
{
    Harness h(kWorld);
    GiveCharts(h);
    auto& ann = h.LogIn("ann", "pw", 0, 0);
    const struct {
        const char* name;
        std::uint16_t id;
        const char* request;
        std::uint16_t answer;
        const char* hex;
    } steps[] = {
        {"the world's list", 3019, "", 3020, "01000000" "01000001"},
        {"a new song", 3015, "00000001", 3016, "00000000"},
        {"a song listed already", 3015, "01000001", 3016, "01000000"},
        {"a song without charts", 3015, "09000001", 3016, "01000000"},
        {"a song value without its mark", 3015, "02000000", 3016, "01000000"},
        {"in the order added", 3019, "", 3020, "02000000" "01000001" "00000001"},
        {"a song taken out", 3017, "01000001", 3018, "00000000"},
        {"a song no longer listed", 3017, "01000001", 3018, "01000000"},
        {"what is left", 3019, "", 3020, "01000000" "00000001"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        h.Run(ann, step.id, step.request);
        EXPECT_EQ(h.Take(), (std::vector<Sent>{{ann.id, step.answer, step.hex}}));
    }
}

TEST(DevServerRoomPlayTest, TipsComeInTurnAndTheEntryDoneIsNotAnswered)
{
    Harness h(kWorld);
    const auto s = Room(h, 2);
    h.Run(*s[0], 2048);
    h.Run(*s[1], 2048);
    h.Run(*s[0], 2048);
    EXPECT_EQ(h.Take(), Expect(s, {{0, 2049, "486900"}, {1, 2049, "596f00"}, {0, 2049, "486900"}}));
    h.Run(*s[0], 4039);
    EXPECT_EQ(h.Take(), std::vector<Sent>{});
    EXPECT_FALSE(h.Closed(*s[0]));
    // A request of a longer form than its own is a client's fault.
    h.Run(*s[1], 4039, "00");
    EXPECT_TRUE(h.Closed(*s[1]));
}

// The demo room of the first free channel: five dancers and ten onlookers
// of the world; the player who comes in is the sixth dancer and sees the
// walker start off to the right and stop 30 further on, and the lover's
// effect come and go.
TEST(DevServerRoomPlayTest, TheDemoRoomHasFiveDancersTenOnlookersAndAWalker)
{
    std::ifstream in(testing_support::SourceDir() + "/data/world.txt", std::ios::binary);
    ASSERT_TRUE(in);
    Harness h(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
    const devserver::Room* room = h.World().FindRoom(1, 0, 2);
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(room->Occupants(), 15);
    EXPECT_EQ(room->seats[5].state, devserver::Seat::State::Open);
    for (int i = 6; i < 16; ++i)
        EXPECT_EQ(room->seats[static_cast<std::size_t>(i)].state, devserver::Seat::State::Occupied) << i;

    auto& dancer = h.LogIn("dancer", "dancer", 1, 0);
    h.Run(dancer, 3002, "02000000" "00");
    const auto entered = h.To(dancer, 3003);
    ASSERT_EQ(entered.size(), 1u);
    EXPECT_EQ(entered[0].substr(0, 18), "00000000" "02000000" "05");
    h.Take();

    const auto walk = [&] {
        devserver::AnimateRooms(h.World(), h.Settings(), h);
        return h.Take();
    };
    // Seat 2 shows the lovers' effect (254), in her look: her outfit's hair,
    // blouse, trousers and shoes (1454 to 1457 in slots 1, 2, 3 and 5); seat 1
    // goes to the right (3), walking (0) from x -37.5, then standing (1) at
    // -7.5, and back to the left (1); seat 2's effect goes after 7 s.
    const std::string look = "5a000000" "00000000" + Repeat(kNone, 1) + "ae050000" "af050000" "b0050000" +
                             Repeat(kNone, 1) + "b1050000" + Repeat(kNone, 5);
    EXPECT_EQ(walk(), (std::vector<Sent>{{dancer.id, 3024, "02" "fe" + look},
                                         {dancer.id, 4034, "01" "03" "00" "000016c2" "00000000" "00000000"}}));
    h.Advance(std::chrono::milliseconds(2499));
    EXPECT_EQ(walk(), std::vector<Sent>{});
    h.Advance(std::chrono::milliseconds(1));
    EXPECT_EQ(walk(), (std::vector<Sent>{{dancer.id, 4034, "01" "03" "01" "0000f0c0" "00000000" "00000000"}}));
    h.Advance(std::chrono::milliseconds(4500));
    EXPECT_EQ(walk(), (std::vector<Sent>{{dancer.id, 3024, "02" "ff" + look},
                                         {dancer.id, 4034, "01" "01" "00" "0000f0c0" "00000000" "00000000"}}));
    // Nobody there: nothing goes.
    h.Run(dancer, 3005);
    h.Take();
    h.Advance(std::chrono::milliseconds(10000));
    EXPECT_EQ(walk(), std::vector<Sent>{});
}

} // namespace
