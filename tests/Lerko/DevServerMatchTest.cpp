// The development server's match through its handler table: the way out
// locked and the waiting players seated when the match time comes, the
// room standing a while once every seated player has built it and then
// its start, the rounds' songs
// with their chart headers and the rounds' announcements, the reports in
// the match's form, each round's end once every dancer has seen it, the
// prize after the results, and the players who found no seat sent back
// when the match is over; each answer checked byte for byte against
// payloads written out by hand.
#include "tests/Lerko/DemoServerClient.h"
#include "tests/Lerko/HandlerHarness.h"

#include <gtest/gtest.h>

using handler_test::Harness;
using handler_test::Sent;

namespace {

using namespace std::chrono_literals;

// Rex, a player of the world, dances the match room's first seat; the
// room has two dancer seats more and none to look on from, so that of three
// waiting players one finds none.
std::string MatchWorld(const std::string& closed)
{
    return "account name=ann password=pw nickname=Ann sex=woman level=7\n"
           "account name=bob password=pw nickname=Bob level=9\n"
           "account name=cat password=pw nickname=Cat sex=woman level=2\n"
           "account name=rex password=- nickname=Rex level=20 state=online robot-skill=100\n"
           "group id=5\n"
           "channel group=5 index=0 name=M0 capacity=100\n"
           "room group=5 channel=0 number=1 name=R1 song=0 difficulty=1 closed=" +
           closed +
           " seated=rex\n"
           "pace song=0 section-ms=1000*3\n";
}
const std::string kWorld = MatchWorld("3,4,5,6,7,8,9,10,11,12,13,14,15");
// The same room with its ten seats to look on from open.
const std::string kLookersWorld = MatchWorld("3,4,5");

std::string Repeat(const std::string& hex, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += hex;
    return out;
}

const std::string kNone = "ffffff7f";  // no item

// An occupant record: nickname, level, MVP grade, sex, keyboard, no team,
// not ready, body, skin, no pose, standing at `x` on the front of the floor,
// no family, the default look.
std::string Occupant(const std::string& nicknameHex, const std::string& levelHex, const std::string& sex,
                     const std::string& body, const std::string& x = "00000000")
{
    return nicknameHex + "00" + levelHex + "00000000" + sex + "01" "00" "00" + body + "00" "ff" "01" "01" + x +
           Repeat("00000000", 2) + "00" "ffff" + Repeat(kNone, 4) + Repeat(kNone, 11);
}

// Rex, seated by the world, stands at the middle; the players who come
// take the free places beside him, 35 units to the right, then the left.
const std::string kRex = Occupant("526578", "14000000", "01", "6e000000");
const std::string kAnn = Occupant("416e6e", "07000000", "00", "5a000000", "00000c42");
const std::string kBob = Occupant("426f62", "09000000", "01", "6e000000", "00000cc2");

// Room 1 "R1" as `seat` sees it: no team, song 0, scene 0, formation 0,
// mode 0, difficulty 1, speed 0, not shared, Rex hosting, no difficulty
// class, no random scene; then the sixteen seats, seats 3 to 5 closed.
std::string Room(const std::string& seat, const std::string& seats)
{
    std::string out = "01000000" + seat + "00" "523100" "00" "00000000" "00000000" "00000000"
                      "00" "00" "01" "00" "00" "00" "ff" "00" + seats;
    return out;
}

std::string Seats(bool withBob)
{
    std::string out = "00" "01000000" + kRex + "01" "01000000" + kAnn;
    out += withBob ? "02" "01000000" + kBob : "02" "00000000";
    for (int i = 3; i < 6; ++i)
        out += devserver::ToHex({static_cast<std::uint8_t>(i)}) + "02000000";
    for (int i = 6; i < 16; ++i)
        out += devserver::ToHex({static_cast<std::uint8_t>(i)}) + "02000000";
    return out;
}

struct Match {
    Harness h;
    devserver::Session* ann = nullptr;
    devserver::Session* bob = nullptr;
    devserver::Session* cat = nullptr;

    // The room starts as soon as its players have built it, unless the
    // case gives it a hold.
    explicit Match(const std::string& world = kWorld, std::chrono::milliseconds hold = 0ms) : h(world)
    {
        h.Settings().matchLead = 5000ms;
        h.Settings().matchHold = hold;
        // The charts of songs 0 and 1: the rounds dance 0, 1, 0, 1, 0.
        h.Settings().charts.bySong[10001] = *devserver::ParseHex(Repeat("11", 84) + Repeat("22", 84));
        h.Settings().charts.bySong[10002] = *devserver::ParseHex(Repeat("33", 84) + Repeat("44", 84));
        ann = &h.LogIn("ann", "pw", 5, 0);
        bob = &h.LogIn("bob", "pw", 5, 0);
        cat = &h.LogIn("cat", "pw", 5, 0);
    }
    void Tick() { devserver::RunMatch(h.World(), h.Settings(), h); }
    void Robots() { devserver::PlayRobots(h.World(), h.Settings(), h); }
    devserver::Room& Room() { return *h.World().FindRoom(5, 0, 1); }

    // The match time is 6000 ms; the players are seated and have built
    // the room, which started its song; what that sent is dropped.
    void Begin()
    {
        h.Advance(1000ms);
        h.Run(*ann, 2500);
        h.Advance(5000ms);
        Tick();
        h.Run(*ann, 4039);
        h.Run(*bob, 4039);
        ASSERT_TRUE(Room().songUnderWay);
        h.Take();
    }
    // Both dancers have set the match up at 7000 ms: the first round
    // starts at 9000.
    void Ready()
    {
        h.Advance(1000ms);
        h.Run(*ann, 4027);
        h.Run(*bob, 4027);
        ASSERT_EQ(h.To(*ann, 4028), std::vector<std::string>{"28230000"});
        h.Take();
    }
};

TEST(DevServerMatchTest, TheMatchTimeLocksTheWayOutAndSeatsTheWaitingPlayersBesideTheWorlds)
{
    Match m;
    auto [ann, bob, cat] = std::tie(*m.ann, *m.bob, *m.cat);
    m.h.Advance(1000ms);
    m.h.Run(ann, 2500);
    EXPECT_EQ(m.h.Take(), (std::vector<Sent>{{ann.id, 2501, "70170000"}}));  // 6000 ms
    m.h.Advance(4999ms);
    m.Tick();
    EXPECT_EQ(m.h.Take(), (std::vector<Sent>{}));

    // The way out is locked for all three; Ann and Bob are seated in turn,
    // each hearing the room as an entering player does, and the channel
    // sees the room fill; Cat finds no seat and waits on.
    m.h.Advance(1ms);
    m.Tick();
    const std::string twoIn = "01000000" "02" "01" "03", threeIn = "01000000" "03" "02" "03";
    EXPECT_EQ(m.h.Take(), (std::vector<Sent>{
                              {ann.id, 2508, ""}, {bob.id, 2508, ""}, {cat.id, 2508, ""},
                              {ann.id, 3003, "00000000" + Room("01", Seats(false))},
                              {ann.id, 2009, twoIn}, {bob.id, 2009, twoIn}, {cat.id, 2009, twoIn},
                              {bob.id, 2028, "416e6e00" "01000000"}, {cat.id, 2028, "416e6e00" "01000000"},
                              {bob.id, 3003, "00000000" + Room("02", Seats(true))},
                              {ann.id, 3004, "00" "02" + kBob},
                              {ann.id, 2009, threeIn}, {bob.id, 2009, threeIn}, {cat.id, 2009, threeIn},
                              {ann.id, 2028, "426f6200" "01000000"}, {cat.id, 2028, "426f6200" "01000000"}}));
    m.Tick();
    EXPECT_EQ(m.h.Take(), (std::vector<Sent>{}));

    // The match room asks for its tip and the match time and says it is
    // built; the song starts once both have said so, and the channel sees
    // the room playing.
    m.h.Run(ann, 2048);
    m.h.Run(ann, 4039);
    m.h.Run(ann, 2500);
    EXPECT_EQ(m.h.Take(), (std::vector<Sent>{{ann.id, 2049, "00"}, {ann.id, 2501, "70170000"}}));
    m.h.Run(bob, 4039);
    const std::string playing = "01000000" "02" "523100" "00" "00000000" "00" "01" "00" "00" "03" "02" "03"
                                "00000000" "00" "00" "00";
    EXPECT_EQ(m.h.Take(), (std::vector<Sent>{{ann.id, 4041, "00000000"}, {bob.id, 4041, "00000000"},
                                             {ann.id, 2020, playing}, {bob.id, 2020, playing},
                                             {cat.id, 2020, playing}}));
    // Only once.
    m.h.Run(bob, 4039);
    EXPECT_EQ(m.h.Take(), (std::vector<Sent>{}));
}

// With a hold of 3000 ms the room stands once Ann and Bob have built it at
// 6000 ms: both hear that its song starts at 9000, Ann, who asked before
// Bob had built it and heard the match time, again; the song starts then,
// on the server's own round, without another word from them.
TEST(DevServerMatchTest, TheRoomStandsForItsHoldTellingItsPlayersWhenItsSongStarts)
{
    Match m(kWorld, 3000ms);
    auto [ann, bob, cat] = std::tie(*m.ann, *m.bob, *m.cat);
    m.h.Advance(1000ms);
    m.h.Run(ann, 2500);
    m.h.Advance(5000ms);
    m.Tick();
    m.h.Take();
    m.h.Run(ann, 4039);
    m.h.Run(ann, 2500);
    EXPECT_EQ(m.h.Take(), (std::vector<Sent>{{ann.id, 2501, "70170000"}}));  // the match time, 6000
    m.h.Run(bob, 4039);
    EXPECT_EQ(m.h.Take(), (std::vector<Sent>{{ann.id, 2501, "28230000"}, {bob.id, 2501, "28230000"}}));
    m.h.Run(bob, 2500);
    EXPECT_EQ(m.h.Take(), (std::vector<Sent>{{bob.id, 2501, "28230000"}}));
    // Cat, who found no seat, still counts to the match time.
    m.h.Run(cat, 2500);
    EXPECT_EQ(m.h.Take(), (std::vector<Sent>{{cat.id, 2501, "70170000"}}));
    // Building the room again fixes no later start.
    m.h.Advance(2999ms);
    m.h.Run(ann, 4039);
    m.Tick();
    EXPECT_EQ(m.h.Take(), (std::vector<Sent>{}));
    EXPECT_FALSE(m.Room().songUnderWay);

    m.h.Advance(1ms);
    m.Tick();
    const std::string playing = "01000000" "02" "523100" "00" "00000000" "00" "01" "00" "00" "03" "02" "03"
                                "00000000" "00" "00" "00";
    EXPECT_EQ(m.h.Take(), (std::vector<Sent>{{ann.id, 4041, "00000000"}, {bob.id, 4041, "00000000"},
                                             {ann.id, 2020, playing}, {bob.id, 2020, playing},
                                             {cat.id, 2020, playing}}));
    m.Tick();
    m.h.Run(bob, 4039);
    EXPECT_EQ(m.h.Take(), (std::vector<Sent>{}));
    // The rounds are dealt as in a room that starts at once.
    m.h.Run(ann, 2503, "01");
    EXPECT_EQ(m.h.To(ann, 2504),
              std::vector<std::string>{"00000000" "01000000" "01" + Repeat("33", 84) + Repeat("44", 84)});
}

// Players who go while the room stands: it starts at its time with
// whoever is left; a room that everyone has left stands no more, so that
// the next match's hold begins anew.
TEST(DevServerMatchTest, ARoomStartsAtTheEndOfItsHoldWithWhoeverIsLeft)
{
    struct Case {
        const char* name;
        bool annGoes;
        bool starts;
    };
    for (const Case& c : {Case{"Bob goes", false, true}, Case{"both go", true, false}}) {
        SCOPED_TRACE(c.name);
        Match m(kWorld, 3000ms);
        auto [ann, bob] = std::tie(*m.ann, *m.bob);
        m.h.Advance(1000ms);
        m.h.Run(ann, 2500);
        m.h.Advance(5000ms);
        m.Tick();
        m.h.Run(ann, 4039);
        m.h.Run(bob, 4039);
        ASSERT_TRUE(m.Room().matchStart);
        m.h.Disconnect(bob);
        if (c.annGoes)
            m.h.Disconnect(ann);
        m.h.Take();
        m.Tick();
        EXPECT_EQ(bool(m.Room().matchStart), c.starts);
        m.h.Advance(3000ms);
        m.Tick();
        EXPECT_EQ(m.Room().songUnderWay, c.starts);
        EXPECT_FALSE(m.Room().matchStart);
        if (c.starts) {
            EXPECT_EQ(m.h.To(ann, 4041), std::vector<std::string>{"00000000"});
        }
    }
}

TEST(DevServerMatchTest, EachRoundsSongComesWithItsChartHeadersAndTheRoundsWithTheirAnnouncements)
{
    Match m;
    m.Begin();
    auto [ann, cat] = std::tie(*m.ann, *m.cat);
    // status, song, level 1 (the room's difficulty), the dance mat's header
    // and the keyboard's
    m.h.Run(ann, 2503, "00");
    m.h.Run(ann, 2503, "01");
    m.h.Run(ann, 2503, "04");
    EXPECT_EQ(m.h.Take(),
              (std::vector<Sent>{{ann.id, 2504, "00000000" "00000000" "01" + Repeat("11", 84) + Repeat("22", 84)},
                                 {ann.id, 2504, "00000000" "01000000" "01" + Repeat("33", 84) + Repeat("44", 84)},
                                 {ann.id, 2504, "00000000" "00000000" "01" + Repeat("11", 84) + Repeat("22", 84)}}));
    // No sixth round, and nothing for a player who dances no match.
    m.h.Settings().log = [](const std::string&) {};
    m.h.Run(ann, 2503, "05");
    m.h.Run(cat, 2503, "00");
    EXPECT_EQ(m.h.Take(), (std::vector<Sent>{{ann.id, 2504, "01000000"}, {cat.id, 2504, "01000000"}}));

    // All rounds loaded: the answer, then each round's announcement ten
    // seconds before its song ends, and a sixth record for no round.
    m.h.Run(ann, 2511);
    EXPECT_EQ(m.h.Take(), (std::vector<Sent>{{ann.id, 2512, ""},
                                             {ann.id, 2506, "00" "0a000000" "00" "01" "0a000000" "00"
                                                            "02" "0a000000" "00" "03" "0a000000" "00"
                                                            "04" "0a000000" "00" "ff" "00000000" "00"}}));
    m.h.Run(cat, 2511);
    EXPECT_EQ(m.h.Take(), (std::vector<Sent>{{cat.id, 2512, ""}}));
    m.h.Run(ann, 2503);
    EXPECT_TRUE(m.h.Closed(ann));
}

TEST(DevServerMatchTest, ReportsTravelInTheMatchsFormAndEachRoundEndsOnceEveryDancerHasSeenIt)
{
    Match m;
    m.Begin();
    m.Ready();
    auto [ann, bob] = std::tie(*m.ann, *m.bob);
    // Ann's first section: four perfects, a dance of 1.5 s, full life. Both
    // dancers hear her seat, section, dance length, score, life and perfects.
    const std::string report = "00000000" "0000c03f" "04000000" "00000000" "00000000" "00000000" "04000000" "e8030000";
    m.h.Run(ann, 4014, report);
    EXPECT_EQ(m.h.Take(), (std::vector<Sent>{
                              {ann.id, 4015, "01" "00000000" "0000c03f" "90010000" "e8030000" "04000000"},
                              {bob.id, 4015, "01" "00000000" "0000c03f" "90010000" "e8030000" "04000000"}}));
    // Rex's first section is due at 10000 ms: the eight notes of a section
    // at difficulty 1 all perfect, the dance of the section two on.
    m.h.Advance(2999ms);
    m.Robots();
    EXPECT_EQ(m.h.Take(), (std::vector<Sent>{}));
    m.h.Advance(1ms);
    m.Robots();
    const std::string rex = "00" "00000000" "0000803f" "20030000" "e8030000" "08000000";
    EXPECT_EQ(m.h.Take(), (std::vector<Sent>{{ann.id, 4015, rex}, {bob.id, 4015, rex}}));

    // Rounds 0 to 3 end once Ann and Bob have both seen them end, Rex not
    // awaited; the next starts 2000 ms on. Each round counts its sections
    // from the first again, the score going on.
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        m.h.Advance(1000ms);
        m.h.Run(ann, 4021);
        m.h.Run(ann, 4021);
        EXPECT_EQ(m.h.Take(), (std::vector<Sent>{}));
        m.h.Run(bob, 4021);
        const devserver::Bytes start = devserver::PayloadWriter().U32(11000u + 1000u * round + 2000u).Take();
        // The last to see it hears first.
        EXPECT_EQ(m.h.Take(), (std::vector<Sent>{{bob.id, 4022, devserver::ToHex(start)},
                                                 {ann.id, 4022, devserver::ToHex(start)}}));
    }
    m.h.Run(ann, 4014, report);
    EXPECT_EQ(m.h.To(bob, 4015), std::vector<std::string>{"01" "00000000" "0000c03f" "20030000" "e8030000" "04000000"});
    m.h.Take();
    // The fifth round ends with the results, not with another start.
    std::vector<std::string> logged;
    m.h.Settings().log = [&](const std::string& line) { logged.push_back(line); };
    m.h.Run(ann, 4021);
    m.h.Run(bob, 4021);
    EXPECT_EQ(m.h.Take(), (std::vector<Sent>{}));
    EXPECT_EQ(logged.size(), 2u);
    EXPECT_NE(logged.front().find("round end dropped: the match's last round ends with the results"), std::string::npos);
}

// A dancer who has gone is not waited for: the round ends with the last
// of the others.
TEST(DevServerMatchTest, ADancerWhoGoesIsNotWaitedForAtTheRoundsEnd)
{
    Match m;
    m.Begin();
    m.Ready();
    auto [ann, bob] = std::tie(*m.ann, *m.bob);
    m.h.Run(ann, 4021);
    m.h.Disconnect(bob);
    EXPECT_EQ(m.h.To(ann, 4022), std::vector<std::string>{"28230000"});  // 7000 + 2000
}

// Bob is knocked out in the first round and his match is over: his window
// asks for the results at once. The round ends without him, and the
// results wait until Ann has danced the last round and asked too.
TEST(DevServerMatchTest, APlayerWhoseMatchIsOverEarlyLeavesTheOthersToDanceTheirRoundsOut)
{
    Match m;
    m.Begin();
    m.Ready();
    auto [ann, bob] = std::tie(*m.ann, *m.bob);
    const auto due = [&] { devserver::SendDueResults(m.h.World(), m.h.Settings(), m.h); };
    m.h.Run(ann, 4021);
    EXPECT_EQ(m.h.Take(), (std::vector<Sent>{}));
    m.h.Run(bob, 4016, "00000000" "00" "01");
    EXPECT_EQ(m.h.Take(), (std::vector<Sent>{{bob.id, 4022, "28230000"}, {ann.id, 4022, "28230000"}}));
    for (int round = 1; round < 4; ++round) {
        m.h.Advance(20000ms);
        m.Robots();
        due();
        m.h.Run(ann, 4021);
        EXPECT_EQ(m.h.To(ann, 4022).size(), 1u);
        EXPECT_TRUE(m.h.To(ann, 4018).empty());
        m.h.Take();
    }
    EXPECT_EQ(m.h.World().FindRoom(5, 0, 1)->play.round, 4u);
    m.h.Advance(20000ms);
    due();
    EXPECT_TRUE(m.h.To(ann, 4018).empty());
    m.h.Take();
    // Once the last round is under way the wait counts: the results go
    // 10 s on, Rex with them.
    m.h.Advance(10000ms);
    due();
    EXPECT_EQ(m.h.To(ann, 4018).size(), 1u);
    EXPECT_EQ(m.h.To(bob, 4018).size(), 1u);
}

// Cat and Bob came into the match room before the match, Cat to look on
// from seat 6: the match does not start for them alone, and starts once
// Ann, seated beside them, has built the room too. Once the dancers have
// gone, Cat's word ends the round.
TEST(DevServerMatchTest, AnOnlookerWaitsForTheMatchAndEndsARoundNobodyElseDances)
{
    Match m(kLookersWorld);
    auto [ann, bob, cat] = std::tie(*m.ann, *m.bob, *m.cat);
    m.h.Run(cat, 3002, "01000000" "00");
    m.h.Run(cat, 3021);
    m.h.Run(bob, 3002, "01000000" "00");
    m.h.Run(cat, 4039);
    m.h.Run(bob, 4039);
    m.h.Take();
    EXPECT_FALSE(m.Room().songUnderWay);
    m.h.Run(ann, 2500);
    m.h.Advance(5000ms);
    m.Tick();
    EXPECT_FALSE(m.Room().songUnderWay);
    EXPECT_EQ(m.h.To(ann, 3003).size(), 1u);
    m.h.Take();
    m.h.Run(ann, 4039);
    for (const devserver::Session* s : {&ann, &bob, &cat})
        EXPECT_EQ(m.h.To(*s, 4041), std::vector<std::string>{"00000000"});
    for (devserver::Session* s : {&ann, &bob, &cat})
        m.h.Run(*s, 4027);
    m.h.Take();
    m.h.Disconnect(ann);
    m.h.Disconnect(bob);
    m.h.Run(cat, 4021);
    EXPECT_EQ(m.h.To(cat, 4022), std::vector<std::string>{"581b0000"});  // 5000 + 2000
}

// With seats to look on from, Cat, who finds no dancer's seat at the match
// time, is seated in the first of them, which the dancers hear; the match
// starts once he too has built the room, and he is told each round's song as
// the dancers are.
TEST(DevServerMatchTest, APlayerWhoFindsNoDancersSeatLooksOnFromTheFirstOpenOne)
{
    Match m(kLookersWorld);
    auto [ann, bob, cat] = std::tie(*m.ann, *m.bob, *m.cat);
    m.h.Run(ann, 2500);
    m.h.Advance(5000ms);
    m.Tick();
    // Accepted, room 1, seat 6.
    const auto placed = m.h.To(cat, 3003);
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(placed[0].substr(0, 18), "00000000" "01000000" "06");
    const std::string kCat = Occupant("436174", "02000000", "00", "5a000000");
    EXPECT_EQ(m.h.To(ann, 3004), (std::vector<std::string>{"00" "02" + kBob, "00" "06" + kCat}));
    EXPECT_EQ(m.h.To(bob, 3004), std::vector<std::string>{"00" "06" + kCat});
    m.h.Take();
    m.h.Run(ann, 4039);
    m.h.Run(bob, 4039);
    EXPECT_FALSE(m.Room().songUnderWay);
    m.h.Run(cat, 4039);
    EXPECT_TRUE(m.Room().songUnderWay);
    EXPECT_EQ(m.h.To(cat, 4041), std::vector<std::string>{"00000000"});
    m.h.Take();
    m.h.Run(cat, 2503, "00");
    EXPECT_EQ(m.h.Take(), (std::vector<Sent>{
                              {cat.id, 2504, "00000000" "00000000" "01" + Repeat("11", 84) + Repeat("22", 84)}}));
}

TEST(DevServerMatchTest, TheWinnerHearsHisPrizeAfterTheResultsAndTheUnseatedGoBackOnceTheMatchIsOver)
{
    Match m;
    m.Begin();
    m.Ready();
    auto [ann, bob, cat] = std::tie(*m.ann, *m.bob, *m.cat);
    m.h.Run(ann, 4014, "00000000" "0000c03f" "04000000" "00000000" "00000000" "00000000" "04000000" "e8030000");
    m.h.Take();
    // Both windows ask; Rex finishes with them, and the results go out.
    m.h.Run(ann, 4016, "00000000" "00" "01");
    m.h.Run(bob, 4016, "00000000" "00" "01");
    EXPECT_EQ(m.h.Take(), (std::vector<Sent>{}));
    m.Robots();
    const auto sent = m.h.Take();
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[0].id, 4018);
    EXPECT_EQ(sent[0].hex.substr(0, 8), "03000000");
    // Ann won: prize 1 and no jigsaw piece; Bob has none.
    EXPECT_EQ(sent[1], (Sent{ann.id, 2507, "00000000" "01" "ff" "ff"}));
    EXPECT_EQ(sent[2].id, 4018);
    EXPECT_EQ(sent[3], (Sent{bob.id, 2507, "01000000"}));
    // Back in the room, Ann hears it whole again.
    m.h.Run(ann, 3013);
    EXPECT_EQ(m.h.Take().at(0).hex.substr(0, 10), "01000000" "01");

    // While a player is in the match room the match goes on; once both
    // have gone back, Cat, who found no seat, is sent back, and the next
    // question fixes the next match.
    m.h.Run(ann, 1009);
    m.Tick();
    EXPECT_TRUE(m.h.To(cat, 1010).empty());
    m.h.Run(bob, 1009);
    m.h.Take();
    m.Tick();
    EXPECT_EQ(m.h.Take(), (std::vector<Sent>{{cat.id, 1010, ""}}));
    m.Tick();
    EXPECT_EQ(m.h.Take(), (std::vector<Sent>{}));
    m.h.Run(cat, 2500);
    EXPECT_EQ(m.h.Take(), (std::vector<Sent>{{cat.id, 2501, "e02e0000"}}));  // 7000 + 5000
}

// The running server begins the match on its own clock: a client in the
// match lobby hears the lock and his seat without asking again, and, once
// he has built the room, when its song starts and then the start.
class DevServerMatchDemoTest : public lerko_test::DemoClientTest {};

TEST_F(DevServerMatchDemoTest, TheRunningServerBeginsTheMatchAtItsTime)
{
    lerko_test::DemoServer server(kWorld, {}, {}, [](devserver::ServerSettings& s) {
        s.matchLead = 300ms;
        s.matchHold = 300ms;
        s.charts.bySong[10001] = devserver::Bytes(168, 1);
    });
    lerko_test::Player ann;
    ASSERT_TRUE(ann.Connect(server.Port()));
    ASSERT_TRUE(ann.Send(1000, lerko_test::Login(handler_test::HexOf("ann"), "7077")));
    ASSERT_EQ(ann.Next().id, 1001);
    ASSERT_TRUE(ann.Send(1004, "0500 0000"));
    const auto await = [&](std::uint16_t id) {
        for (lerko_test::Received r = ann.Next(); r.id != 0; r = ann.Next())
            if (r.id == id)
                return devserver::ToHex(r.payload);
        return "no message " + std::to_string(id);
    };
    ASSERT_EQ(await(1005), "00000000");
    ASSERT_TRUE(ann.Send(2500));
    ASSERT_EQ(await(2501).size(), 8u);
    EXPECT_EQ(await(2508), "");
    EXPECT_EQ(await(3003).substr(0, 18), "00000000" "01000000" "01");
    ASSERT_TRUE(ann.Send(4039));
    EXPECT_EQ(await(2501).size(), 8u);
    EXPECT_EQ(await(4041), "00000000");
}

} // namespace
