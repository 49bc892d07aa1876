// The players the world seats dance what a player starts in their room, as
// their clients would: a client over the real socket hosts the duel of men
// against women with three of them and the couples' game with a seated
// couple, the server's clock moved by the test. Their section reports come
// at each section's time in section order with what a song can hold, a
// hopeless one drops out of his round, the round ends on the client's word
// alone, and every dancer has his record in the results. Reports of full
// and of no skill are written out by hand.
#include "tests/Lerko/DemoServerClient.h"
#include "tests/support/TestSupport.h"
#include "tools/devserver/Payload.h"
#include "tools/devserver/World.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <iterator>

using namespace lerko_test;

namespace {

// Songs 0 and 1 are danced in sections of a second, eight and four of them;
// the couples' song 2 in four. Seated: a man of team 1 (SKILL) and two
// women of team 2 in the duel's room 1, a couple of team 1 in room 2.
constexpr char kWorld[] = R"(
account name=p0 password=pw nickname=P0 sex=man
account name=p1 password=pw nickname=P1 sex=man
account name=p2 password=pw nickname=P2 sex=woman
account name=rm password=- nickname=RM sex=man state=online robot-skill=SKILL
account name=rw password=- nickname=RW sex=woman state=online robot-skill=50
account name=rx password=- nickname=RX sex=woman state=online robot-skill=80
account name=cm password=- nickname=CM sex=man state=online robot-skill=100
account name=cw password=- nickname=CW sex=woman state=online robot-skill=100
group id=0
channel group=0 index=0 name=A0 capacity=100
pace song=0 section-ms=1000*8
pace song=1 section-ms=1000*4
pace song=2 section-ms=1000*4
room group=0 channel=0 number=1 name=PK song=0 mode=1 closed=4,5 guest-host=yes seated=rm,rw,rx teams=1,2,2 ready=rm,rw,rx
room group=0 channel=0 number=2 name=CP song=2 mode=2 closed=4,5 guest-host=yes seated=cm,cw teams=1,1 ready=cm,cw
)";

std::string WorldWith(int skill)
{
    std::string world = kWorld;
    world.replace(world.find("SKILL"), 5, std::to_string(skill));
    return world;
}

std::string HexOf(const std::string& text) { return devserver::ToHex(devserver::Bytes(text.begin(), text.end())); }

// One section report as the server relays it.
struct Report {
    int seat;
    std::uint32_t section;
    float step;
    std::uint32_t score;
    std::int32_t life;
    std::uint32_t perfect, great, bad, miss;
};

Report Read(const std::string& hex)
{
    const Bytes bytes = Hex(hex);
    devserver::PayloadReader in(bytes);
    Report r{};
    r.seat = in.U8();
    r.section = in.U32();
    r.step = in.F32();
    r.score = in.U32();
    r.life = in.I32();
    r.perfect = in.U32();
    r.great = in.U32();
    r.bad = in.U32();
    r.miss = in.U32();
    EXPECT_TRUE(in.Ok() && in.AtEnd()) << hex;
    return r;
}

class DevServerRobotsTest : public DemoClientTest {
protected:
    // The server's clock, which moves only when the test says.
    void Start(const std::string& world)
    {
        server = std::make_unique<DemoServer>(world, Bytes{}, devserver::Limits{}, [this](devserver::ServerSettings& s) {
            s.clock = [now = now] { return std::chrono::steady_clock::time_point(std::chrono::milliseconds(now->load())); };
            for (int song = 0; song < 3; ++song)
                s.charts.bySong[10001 + song] = Bytes(168, std::uint8_t(song + 1));
        });
    }
    void SetClock(long long ms) { now->store(ms); }

    // Logs `account` in and takes him into the channel and then the room.
    void Enter(Player& p, const std::string& account, int room)
    {
        ASSERT_TRUE(p.Connect(server->Port()));
        ASSERT_TRUE(p.Send(1000, Login(HexOf(account), "7077")));
        ASSERT_EQ(p.Next().id, 1001);
        ASSERT_TRUE(p.Send(1004, "0000 0000"));
        ASSERT_EQ(Await(p, 1005), "00000000");
        ASSERT_TRUE(p.Send(3002, devserver::ToHex(devserver::PayloadWriter().U32(std::uint32_t(room)).Take()) + "00"));
        entered = Await(p, 3003);
        ASSERT_EQ(entered.substr(0, 8), "00000000");
    }

    // The payload of the next message `id`, the others passed over; empty
    // when none comes.
    static std::string Await(Player& p, std::uint16_t id)
    {
        for (;;) {
            const Received r = p.Next();
            if (r.id == 0)
                return "no message " + std::to_string(id);
            if (r.id == id)
                return devserver::ToHex(r.payload);
        }
    }
    // The ids of what comes within a short while.
    static std::vector<std::uint16_t> Drain(Player& p)
    {
        std::vector<std::uint16_t> ids;
        for (Received r = p.Next(std::chrono::milliseconds(300)); r.id != 0; r = p.Next(std::chrono::milliseconds(300)))
            ids.push_back(r.id);
        return ids;
    }

    std::shared_ptr<std::atomic<long long>> now = std::make_shared<std::atomic<long long>>(100000);
    std::unique_ptr<DemoServer> server;
    std::string entered;  // the room's entry answer
};

// What a report may hold: a section no earlier than the last, the notes of
// one section judged, a score that only grows and a life within its gauge.
void ExpectPlausible(const Report& r, const Report* before, std::uint32_t sections)
{
    SCOPED_TRACE("seat " + std::to_string(r.seat) + " section " + std::to_string(r.section));
    EXPECT_LE(r.section, sections);
    EXPECT_LE(r.perfect + r.great + r.bad + r.miss, 4u);
    EXPECT_GE(r.life, -150);
    EXPECT_LE(r.life, 1000);
    EXPECT_TRUE(r.step == 0.0f || r.step == 1.0f || r.step == 0.9f) << r.step;
    EXPECT_EQ(r.score % 10, 0u);
    if (before != nullptr) {
        EXPECT_GE(r.section, before->section);
        EXPECT_GE(r.score, before->score);
    }
}

// The duel of one client and three seated players: round 0 is the seated
// man's (seat 0 once lined up) against the first woman's (seat 2), round 1
// the client's (seat 1) against the second woman's (seat 3). With full
// skill the man hits everything; with none he misses every note, his life
// falls 200 a section and he drops out at the third miss of his sixth.
TEST_F(DevServerRobotsTest, TheDuelOfOneClientAndThreeSeatedPlayersToItsResults)
{
    struct Case {
        const char* name;
        int skill;
        std::string firstReport;   // seat 0's section 0
        int outAt;                 // the section of his knock-out; -1 none
        std::string knockOut;      // its report
        std::string record;        // his result record's counts, combo and score
    };
    const Case cases[] = {
        // 4 perfects: score 400, life at its 1000, section 2 danced fully
        // (1.0 s); 32 perfects in all, combo 32, score 3200.
        {"full skill", 100, "00" "00000000" "0000803f" "90010000" "e8030000" "04000000" "00000000" "00000000" "00000000",
         -1, "", "00" "20000000" "00000000" "00000000" "00000000" "20000000" "800c0000"},
        // 4 misses: score 0, life 800, section 2 not danced; out in section
        // 5 after 3 misses, reported as the song's 8 sections at -150.
        {"no skill", 0, "00" "00000000" "00000000" "00000000" "20030000" "00000000" "00000000" "00000000" "04000000",
         5, "00" "08000000" "00000000" "00000000" "6affffff" "00000000" "00000000" "00000000" "03000000",
         "00" "00000000" "00000000" "00000000" "17000000" "00000000" "00000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(WorldWith(c.skill));
        SetClock(100000);
        Player p;
        ASSERT_NO_FATAL_FAILURE(Enter(p, "p0", 1));
        // The fourth dancer's seat, and the host's: the seated players host
        // nobody's song.
        EXPECT_EQ(entered.substr(8, 10), "01000000" "03");
        // status, number, seat, team, "PK", a byte, song, scene, formation,
        // mode, sub-mode, difficulty, speed, shared speed, then the host.
        EXPECT_EQ(entered.substr(2 * (4 + 4 + 1 + 1 + 3 + 1 + 4 + 4 + 4 + 5), 2), "03");
        ASSERT_TRUE(p.Send(4004, "01000000"));
        EXPECT_EQ(Await(p, 4005), "0301");
        // Three songs; the men (seats 0 and 3) first, then the women.
        ASSERT_TRUE(p.Send(4012, "00000001" "01000001" "02000001" "ffffffff" "ffffffff" "00" "03" "01" "02" "ff" "ff" "00"));
        EXPECT_EQ(Await(p, 4013).substr(0, 16), "00000000" "03000000");
        ASSERT_TRUE(p.Send(4027));
        EXPECT_EQ(Await(p, 4028), "708e0100");  // 102000

        // Round 0: a report from each duellist as each second passes.
        std::vector<Report> reports[2];
        for (int k = 0; k < 8; ++k) {
            SetClock(102000 + 1000 * (k + 1));
            for (int seat : {0, 2}) {
                if (seat == 0 && c.outAt >= 0 && k > c.outAt)
                    continue;
                const std::string hex = Await(p, 4015);
                const Report r = Read(hex);
                ASSERT_EQ(r.seat, seat) << hex;
                auto& mine = reports[seat / 2];
                ExpectPlausible(r, mine.empty() ? nullptr : &mine.back(), 8);
                EXPECT_EQ(r.section, k < 6 && (seat != 0 || k != c.outAt) ? std::uint32_t(k) : 8u) << hex;
                if (seat == 0 && k == 0) {
                    EXPECT_EQ(hex, c.firstReport);
                }
                if (seat == 0 && k == c.outAt) {
                    EXPECT_EQ(hex, c.knockOut);
                    EXPECT_EQ(Await(p, 4020), "00");
                }
                mine.push_back(r);
            }
        }
        // The round ends on the client's word alone, 2000 ms ahead.
        const std::vector<std::uint16_t> between = Drain(p);
        EXPECT_EQ(std::count(between.begin(), between.end(), std::uint16_t(4022)), 0);
        EXPECT_EQ(std::count(between.begin(), between.end(), std::uint16_t(4015)), 0);
        SetClock(112000);
        ASSERT_TRUE(p.Send(4021));
        EXPECT_EQ(Await(p, 4022), "50bd0100");  // 114000

        // Round 1: the client against seat 3, on song 1's four sections.
        ASSERT_TRUE(p.Send(4014, "00000000" "0000803f" "04000000" "00000000" "00000000" "00000000" "04000000" "e8030000"));
        EXPECT_EQ(Read(Await(p, 4015)).seat, 1);
        std::vector<Report> theirs;
        for (int k = 0; k < 4; ++k) {
            SetClock(114000 + 1000 * (k + 1));
            const Report r = Read(Await(p, 4015));
            EXPECT_EQ(r.seat, 3);
            ExpectPlausible(r, theirs.empty() ? nullptr : &theirs.back(), 4);
            EXPECT_EQ(r.section, k < 2 ? std::uint32_t(k) : 4u);
            theirs.push_back(r);
        }
        ASSERT_TRUE(p.Send(4021));
        EXPECT_EQ(Await(p, 4022), "c0d40100");  // 120000

        // The result window asks: the seated players finish with it, and
        // all four dancers have their records of 49 bytes, by seat.
        ASSERT_TRUE(p.Send(4016, "00000000" "00" "01"));
        const std::string results = Await(p, 4018);
        ASSERT_EQ(results.size(), 2u * (4 + 4 * 49)) << results;
        EXPECT_EQ(results.substr(0, 8), "04000000");
        for (int seat = 0; seat < 4; ++seat)
            EXPECT_EQ(results.substr(8 + 98 * std::size_t(seat), 2), "0" + std::to_string(seat));
        EXPECT_EQ(results.substr(8, 50), c.record);
        // Seat 1's four perfects of round 1.
        EXPECT_EQ(results.substr(8 + 98, 10), "01" "04000000");
        server.reset();
    }
}

// The couples' room: the client and his wife, in team 2, dance with the
// seated couple of team 1, who hit everything; the results place the
// seated couple first. Back in the room the seated players are still
// ready, so that the next song starts at once.
TEST_F(DevServerRobotsTest, TheCouplesGameWithASeatedCoupleToItsResultsAndAgain)
{
    Start(WorldWith(100));
    SetClock(100000);
    Player husband, wife;
    ASSERT_NO_FATAL_FAILURE(Enter(husband, "p1", 2));
    EXPECT_EQ(entered.substr(8, 10), "02000000" "02");
    ASSERT_NO_FATAL_FAILURE(Enter(wife, "p2", 2));
    EXPECT_EQ(entered.substr(8, 10), "02000000" "03");
    for (Player* p : {&husband, &wife})
        ASSERT_TRUE(p->Send(4004, "02000000"));
    ASSERT_TRUE(wife.Send(4008));
    EXPECT_EQ(Await(husband, 4009), "0301");
    for (int song = 0; song < 2; ++song) {
        SCOPED_TRACE(song);
        ASSERT_TRUE(husband.Send(4037));
        EXPECT_EQ(Await(husband, 4038).substr(0, 8), "00000000");
        EXPECT_EQ(Await(wife, 4038).substr(0, 8), "00000000");
        for (Player* p : {&husband, &wife})
            ASSERT_TRUE(p->Send(4027));
        const long long start = now->load() + 2000;
        EXPECT_EQ(Await(wife, 4028), devserver::ToHex(devserver::PayloadWriter().U32(std::uint32_t(start)).Take()));
        // Each of the seated couple reports each section, both heard by both.
        for (int k = 0; k < 4; ++k) {
            SetClock(start + 1000 * (k + 1));
            for (Player* p : {&husband, &wife})
                for (int seat : {0, 1}) {
                    const std::string hex = Await(*p, 4015);
                    const Report r = Read(hex);
                    EXPECT_EQ(r.seat, seat) << hex;
                    EXPECT_EQ(r.section, k < 2 ? std::uint32_t(k) : 4u) << hex;
                    EXPECT_EQ(r.perfect, 4u);
                    EXPECT_EQ(r.score, 400u * std::uint32_t(k + 1));
                    EXPECT_EQ(r.life, 1000);
                }
        }
        // The results wait for the wife's window, not for the seated couple.
        ASSERT_TRUE(husband.Send(4016, "00000000" "00" "01"));
        const std::vector<std::uint16_t> early = Drain(husband);
        EXPECT_EQ(std::count(early.begin(), early.end(), std::uint16_t(4018)), 0);
        ASSERT_TRUE(wife.Send(4016, "00000000" "00" "01"));
        for (Player* p : {&husband, &wife}) {
            const std::string results = Await(*p, 4018);
            ASSERT_EQ(results.size(), 2u * (4 + 4 * 49)) << results;
            for (int seat = 0; seat < 4; ++seat) {
                const std::string record = results.substr(8 + 98 * std::size_t(seat), 98);
                EXPECT_EQ(record.substr(0, 2), "0" + std::to_string(seat));
                // 16 perfects and a score of 1600 for the seated couple,
                // placed first; nothing for the players, second.
                EXPECT_EQ(record.substr(2, 8), seat < 2 ? "10000000" : "00000000");
                EXPECT_EQ(record.substr(50, 2), seat < 2 ? "01" : "02") << record;
            }
        }
        for (Player* p : {&husband, &wife}) {
            ASSERT_TRUE(p->Send(3013));
            EXPECT_EQ(Await(*p, 3014).substr(0, 8), "02000000");
        }
        ASSERT_TRUE(wife.Send(4008));
        EXPECT_EQ(Await(husband, 4009), "0301");
    }
}

// The demo world's rooms for the two games: the duel's seated man of team
// 1 and women of team 2, the couples' seated couple of team 1, each room
// with two free dancer seats' worth of room and hosted by whoever comes.
TEST(DevServerRobotsWorldTest, TheDemoWorldSeatsTheDuelAndTheCouples)
{
    std::ifstream in(testing_support::SourceDir() + "/data/world.txt", std::ios::binary);
    ASSERT_TRUE(in);
    std::string error;
    auto world = devserver::ParseWorld(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
                                       "world.txt", error);
    ASSERT_TRUE(world) << error;
    struct Case {
        int number;
        std::uint8_t mode;
        std::vector<std::pair<std::uint8_t, std::uint8_t>> seated;  // sex, team
        int openDancerSeats;
    };
    const Case cases[] = {{1, 1, {{1, 1}, {0, 2}, {0, 2}}, 1}, {2, 2, {{1, 1}, {0, 1}}, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        const devserver::Room* room = world->FindRoom(1, 1, c.number);
        ASSERT_NE(room, nullptr);
        EXPECT_EQ(room->mode, c.mode);
        EXPECT_TRUE(room->guestHost);
        EXPECT_TRUE(world->paces.count(static_cast<std::uint32_t>(room->song)));
        int open = 0;
        for (std::size_t i = 0; i < 6; ++i) {
            const devserver::Seat& seat = room->seats[i];
            open += seat.state == devserver::Seat::State::Open ? 1 : 0;
            if (i >= c.seated.size())
                continue;
            ASSERT_EQ(seat.state, devserver::Seat::State::Occupied) << i;
            const devserver::Account* a = world->FindAccount(seat.occupant);
            ASSERT_NE(a, nullptr);
            EXPECT_EQ(a->state, devserver::Account::State::Online);
            EXPECT_EQ(std::make_pair(a->sex, seat.team), c.seated[i]) << i;
            EXPECT_EQ(seat.ready, 1) << i;
        }
        EXPECT_EQ(open, c.openDancerSeats);
    }
    // Tom and Jenny, married, come to the couples' room.
    ASSERT_NE(world->FindAccount("tom"), nullptr);
    EXPECT_EQ(world->FindAccount("tom")->spouse, "jenny");
}

// The lines of the seated players' fields that do not read.
TEST(DevServerRobotsWorldTest, BadRobotFieldsNameTheirLine)
{
    const std::string head = "account name=r password=- state=online\ngroup id=0\nchannel group=0 index=0 name=A capacity=1\n";
    const struct {
        std::string line;
        std::string error;
    } cases[] = {
        {"account name=s password=- robot-skill=101", "world:4: robot-skill=101 is outside 0 to 100"},
        {"room group=0 channel=0 number=1 seated=r teams=1,2", "world:4: teams= names more teams than the room has seated dancers"},
        {"room group=0 channel=0 number=1 seated=r teams=4", "world:4: team 4 is not 0 to 3"},
        {"room group=0 channel=0 number=1 guest-host=maybe", "world:4: guest-host=maybe is neither yes nor no"},
        {"pace song=1 section-ms=0", "world:4: section-ms 0 is not MS or MS*COUNT of at most 60000 ms and 500 sections"},
        {"pace song=1 section-ms=100*x", "world:4: section-ms 100*x is not MS or MS*COUNT of at most 60000 ms and 500 sections"},
        {"pace song=1 section-ms=100*501", "world:4: section-ms 100*501 is not MS or MS*COUNT of at most 60000 ms and 500 sections"},
        {"pace song=1", "world:4: pace needs section-ms="},
        {"pace song=1 section-ms=10\npace song=1 section-ms=20", "world:5: the pace of song 1 is given twice"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(devserver::ParseWorld(head + c.line + "\n", "world", error)) << c.line;
        EXPECT_EQ(error, c.error) << c.line;
    }
    std::string error;
    const auto world = devserver::ParseWorld(head + "pace song=3 section-ms=500*2,750,250*3\n", "world", error);
    ASSERT_TRUE(world) << error;
    EXPECT_EQ(world->paces.at(3), (std::vector<std::uint32_t>{500, 500, 750, 250, 250, 250}));
}

} // namespace
