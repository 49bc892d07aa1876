// The development server's duel of men against women and couples' game
// through its handler table: the duellist's knock-out heard by the whole
// song, the next round once every dancer has seen the last one end, section
// reports and knock-outs only from the round's duellists, the host's
// punishment sent on once with costumes only, the waiting dancers'
// gestures, the couples' report only logged, the team results of sixteen
// fields placed by the teams' totals, and walks that name no point on a
// stage refused. Every answer is written out by hand.
#include "tests/Lerko/HandlerHarness.h"
#include "tools/devserver/Payload.h"

#include <gtest/gtest.h>

#include <algorithm>

using handler_test::Harness;
using handler_test::Sent;

namespace {

constexpr char kWorld[] = R"(
account name=ann password=pw nickname=Ann sex=woman level=7
account name=bob password=pw nickname=Bob sex=man level=9
account name=cat password=pw nickname=Cat sex=woman level=8
account name=dan password=pw nickname=Dan sex=man level=6
account name=gus password=pw nickname=Gus sex=man level=5
group id=0
channel group=0 index=0 name=A0 capacity=100
)";

constexpr int ann = 0, bob = 1, cat = 2, dan = 3, gus = 4;

struct Game {
    Harness h{kWorld};
    std::vector<devserver::Session*> s;
    std::vector<std::string> logs;

    devserver::Session& operator[](int who) { return *s[static_cast<std::size_t>(who)]; }
    devserver::Room& Room() { return *h.World().FindRoom(0, 0, 1); }
    void Run(int who, std::uint16_t id, const std::string& hex = "") { h.Run((*this)[who], id, hex); }
    std::vector<Sent> Take() { return h.Take(); }
    // What each of `who` received of `id` since the last Take.
    std::vector<std::vector<std::string>> Heard(std::initializer_list<int> who, std::uint16_t id)
    {
        std::vector<std::vector<std::string>> out;
        for (const int w : who)
            out.push_back(h.To((*this)[w], id));
        return out;
    }
    bool Logged(const std::string& text) const
    {
        return std::any_of(logs.begin(), logs.end(),
                           [&](const std::string& l) { return l.find(text) != std::string::npos; });
    }
};

// Ann (host) and Bob dance seats 0 and 1 in team A, Cat and Dan seats 2 and
// 3 in team B; Gus looks on from seat 6. In mode 1 the host lines the four
// up as they sit and picks three songs; in mode 2 Ann and Bob are one
// couple and Cat and Dan the other. Everyone has set the song up at 5000 ms
// on the server's clock, so the intro begins at 7000; what the start sent
// is dropped.
void Start(Game& g, std::uint8_t mode)
{
    g.h.Settings().log = [&g](const std::string& line) { g.logs.push_back(line); };
    for (int song = 0; song < 3; ++song)
        g.h.Settings().charts.bySong[10001 + song] = devserver::Bytes(168, std::uint8_t(song + 1));
    for (const char* name : {"ann", "bob", "cat", "dan", "gus"})
        g.s.push_back(&g.h.LogIn(name, "pw", 0, 0));
    g.Run(ann, 2004, "4100" "00");
    for (int who : {bob, cat, dan, gus})
        g.Run(who, 3002, "01000000" "00");
    g.Run(gus, 3021);
    g.Room().mode = mode;
    for (int i = 0; i < 4; ++i) {
        g.Room().seats[static_cast<std::size_t>(i)].team = i < 2 ? 1 : 2;
        g.Room().seats[static_cast<std::size_t>(i)].ready = 1;
    }
    if (mode == 1) {
        g.Run(ann, 4012, "00000001" "01000001" "02000001" "ffffffff" "ffffffff" "00" "01" "02" "03" "ff" "ff" "00");
        ASSERT_EQ(g.h.To(g[gus], 4013).size(), 1u);
    } else {
        g.Run(ann, 4037);
        ASSERT_EQ(g.h.To(g[gus], 4038).size(), 1u);
    }
    ASSERT_EQ(g.Room().seats[6].occupant, "gus");
    g.h.Advance(std::chrono::milliseconds(5000));
    for (int who : {ann, bob, cat, dan, gus})
        g.Run(who, 4027);
    ASSERT_EQ(g.h.To(g[gus], 4028), (std::vector<std::string>{"581b0000"}));
    g.Take();
}

// Section 0 with `perfect` perfect judgements (as many in a row), life 500.
std::string Section(std::uint8_t perfect)
{
    const std::string n = devserver::ToHex(devserver::PayloadWriter().U32(perfect).Take());
    return "00000000" "00000000" + n + "00000000" "00000000" "00000000" + n + "f4010000";
}

// Every dancer's screen, and the onlooker's, has seen the round end.
void EndRound(Game& g)
{
    for (int who : {gus, ann, bob, cat, dan})
        g.Run(who, 4021);
}

} // namespace

TEST(DevServerPkTest, KnockOutsAndRoundsOfTheDuel)
{
    Game g;
    Start(g, 1);
    const auto all = {ann, bob, cat, dan, gus};

    // Round 0 is Ann's against Cat's: Bob, waiting, neither reports nor drops out.
    g.Run(bob, 4014, Section(3));
    g.Run(bob, 4019);
    EXPECT_EQ(g.Take(), std::vector<Sent>{});
    EXPECT_TRUE(g.Logged("section report dropped: seat 1 does not dance round 0"));
    EXPECT_TRUE(g.Logged("knock-out dropped: seat 1 does not dance round 0"));

    // Cat's knock-out report and then her knock-out: everyone hears seat 2
    // drop out, once.
    g.Run(cat, 4014, "00000000" "00000000" "02000000" "00000000" "00000000" "05000000" "02000000" "6affffff");
    EXPECT_EQ(g.h.To(g[gus], 4015).size(), 1u);
    g.Take();
    g.Run(cat, 4019);
    EXPECT_EQ(g.Heard(all, 4020), std::vector<std::vector<std::string>>(5, {"02"}));
    g.Take();
    g.Run(cat, 4019);
    g.Run(cat, 4014, Section(1));
    EXPECT_EQ(g.Take(), std::vector<Sent>{});
    // The onlooker has no knock-out of his own.
    g.Run(gus, 4019);
    EXPECT_EQ(g.Take(), std::vector<Sent>{});

    // The round ends once every dancer's screen has seen it end, whatever
    // the onlooker says; the next begins 2000 ms ahead of the clock.
    g.h.Advance(std::chrono::milliseconds(60000));  // 65000 ms
    g.Run(gus, 4021);
    for (int who : {ann, bob, cat}) {
        g.Run(who, 4021);
        g.Run(who, 4021);
    }
    EXPECT_EQ(g.Take(), std::vector<Sent>{}) << "Dan has not seen the round end";
    g.Run(dan, 4021);
    EXPECT_EQ(g.Heard(all, 4022), std::vector<std::vector<std::string>>(5, {"b8050100"}));  // 67000
    g.Take();

    // Round 1 is Bob's against Dan's: Ann's turn is over.
    g.Run(bob, 4014, Section(3));
    EXPECT_EQ(g.h.To(g[gus], 4015).size(), 1u);
    g.Take();
    g.Run(ann, 4014, Section(1));
    g.Run(ann, 4019);
    EXPECT_EQ(g.Take(), std::vector<Sent>{});
    EXPECT_TRUE(g.Logged("section report dropped: seat 0 does not dance round 1"));
    g.Run(dan, 4019);
    EXPECT_EQ(g.Heard(all, 4020), std::vector<std::vector<std::string>>(5, {"03"}));
    g.Take();

    // The last round's end closes the duel; a further one is nobody's.
    g.h.Advance(std::chrono::milliseconds(1000));  // 66000 ms
    EndRound(g);
    EXPECT_EQ(g.Heard(all, 4022), std::vector<std::vector<std::string>>(5, {"a0090100"}));  // 68000
    g.Take();
    EndRound(g);
    EXPECT_EQ(g.Take(), std::vector<Sent>{});
    EXPECT_TRUE(g.Logged("round end dropped: the duel's 2 rounds are over"));
}

TEST(DevServerPkTest, ADancerWhoLeavesIsNotWaitedForAtTheRoundsEnd)
{
    Game g;
    Start(g, 1);
    for (int who : {ann, bob, cat})
        g.Run(who, 4021);
    EXPECT_EQ(g.h.To(g[ann], 4022).size(), 0u);
    // Dan, the last awaited, goes: the round ends with his going.
    g.h.Disconnect(g[dan]);
    EXPECT_EQ(g.Heard({ann, bob, cat, gus}, 4022), std::vector<std::vector<std::string>>(4, {"581b0000"}));
    g.Take();
    // One who goes back to the room has left the song: the next round end
    // needs Ann and Cat alone.
    g.Run(bob, 3013);
    g.Take();
    g.Run(ann, 4021);
    EXPECT_EQ(g.Take(), std::vector<Sent>{});
    g.Run(cat, 4021);
    EXPECT_EQ(g.Heard({ann, cat, gus}, 4022), std::vector<std::vector<std::string>>(3, {"581b0000"}));
    EXPECT_EQ(g.h.To(g[bob], 4022).size(), 0u);
}

TEST(DevServerPkTest, TheHostsPunishmentGoesOnOnceWithCostumesOnly)
{
    Game g;
    Start(g, 1);
    const auto all = {ann, bob, cat, dan, gus};
    // From a guest: nobody hears of it.
    g.Run(cat, 4025, "0101010101ff");
    g.Run(gus, 4025, "0101010101ff");
    EXPECT_EQ(g.Take(), std::vector<Sent>{});
    EXPECT_TRUE(g.Logged("punishment dropped: seat 2 is not the host's"));
    EXPECT_TRUE(g.Logged("punishment dropped: seat 6 is not the host's"));

    // From the host: a byte for each of the four seats the duel began with,
    // each a costume 0 to 4 or none; the lovers' pose byte is no costume.
    g.Run(ann, 4025, "00" "04" "05" "fe" "02" "03");
    EXPECT_EQ(g.Heard(all, 4026), std::vector<std::vector<std::string>>(5, {"00" "04" "ff" "ff"}));
    g.Take();
    // Once only.
    g.Run(ann, 4025, "0101010101ff");
    EXPECT_EQ(g.Take(), std::vector<Sent>{});
    EXPECT_TRUE(g.Logged("punishment dropped: the host has drawn one already"));
    // A draw cut short is the client's fault.
    g.Run(ann, 4025, "0101");
    EXPECT_TRUE(g.h.Closed(g[ann]));
}

TEST(DevServerPkTest, ThePunishmentOfADancerWhoLeftIsNone)
{
    Game g;
    Start(g, 1);
    g.h.Disconnect(g[cat]);
    g.Take();
    g.Run(ann, 4025, "03030303ffff");
    EXPECT_EQ(g.Heard({ann, bob, dan, gus}, 4026), std::vector<std::vector<std::string>>(4, {"0303ff03"}));
}

TEST(DevServerPkTest, GesturesOfTheWaitingDancers)
{
    Game g;
    Start(g, 1);
    g.Run(bob, 4031, "09");
    EXPECT_EQ(g.Heard({ann, bob, cat, dan, gus}, 4032), std::vector<std::vector<std::string>>(5, {"0109"}));
    g.Take();
    g.Run(dan, 4031, "0a");
    g.Run(gus, 4031, "00");
    EXPECT_EQ(g.Take(), std::vector<Sent>{});
    EXPECT_TRUE(g.Logged("gesture dropped: gesture 10"));
    // Outside the duel nobody gestures.
    Game couples;
    Start(couples, 2);
    couples.Run(bob, 4031, "01");
    EXPECT_EQ(couples.Take(), std::vector<Sent>{});
}

TEST(DevServerPkTest, TheCouplesReportIsOnlyLogged)
{
    Game g;
    Start(g, 2);
    g.Run(ann, 4042, "fefeffffffff");
    g.Run(cat, 4042, "ffffffffffff");
    EXPECT_EQ(g.Take(), std::vector<Sent>{});
    EXPECT_TRUE(g.Logged("(ann): couple report: winners 0 1"));
    EXPECT_TRUE(g.Logged("(cat): couple report: winners none"));
    g.Run(bob, 4042, "fe00ffffffff");
    EXPECT_TRUE(g.Logged("(bob): couple report dropped: seat 1 byte 0"));
    g.Run(dan, 4042, "fefe");
    EXPECT_TRUE(g.h.Closed(g[dan]));
}

namespace {

// One record of sixteen fields: seat, perfect count, three zero counts,
// maximum combo, score, place, experience (two a perfect), G-coins by place
// and none more, no level gained, no rapport, the task done, the play-time
// flag and no minute online.
std::string Record(std::uint8_t seat, std::uint32_t perfect, std::uint32_t score, std::uint8_t place)
{
    const std::uint32_t coins[] = {50, 30, 20};
    devserver::PayloadWriter w;
    w.U8(seat).U32(perfect).U32(0).U32(0).U32(0).U32(perfect).U32(score).U8(place);
    w.U32(2 * perfect).U32(coins[place - 1]).U32(0).U8(0).U32(0).U8(0).U8(0).U32(0);
    return devserver::ToHex(w.Take());
}

std::string Count(std::uint32_t n) { return devserver::ToHex(devserver::PayloadWriter().U32(n).Take()); }

constexpr char kWindow[] = "00000000" "00" "01";

} // namespace

TEST(DevServerPkTest, TheDuelsResultsPlaceWholeTeams)
{
    // Perfect counts of Ann, Bob, Cat and Dan (100 points each), each in
    // his round; team A's total against team B's.
    const struct {
        const char* name;
        std::uint8_t perfect[4];
        std::uint8_t places[4];
    } cases[] = {
        {"team A ahead, 1300 to 1100", {10, 3, 5, 6}, {1, 1, 2, 2}},
        {"team B ahead, 700 to 1100", {5, 2, 10, 1}, {2, 2, 1, 1}},
        {"a draw, 1000 each", {4, 6, 9, 1}, {1, 1, 1, 1}},
    };
    for (const auto& c : cases) {
        Game g;
        Start(g, 1);
        g.Run(ann, 4014, Section(c.perfect[0]));
        g.Run(cat, 4014, Section(c.perfect[2]));
        EndRound(g);
        g.Run(bob, 4014, Section(c.perfect[1]));
        g.Run(dan, 4014, Section(c.perfect[3]));
        EndRound(g);
        g.Take();
        for (int who : {ann, bob, cat, dan})
            g.Run(who, 4016, kWindow);
        std::string results = Count(4);
        for (std::uint8_t seat = 0; seat < 4; ++seat)
            results += Record(seat, c.perfect[seat], 100u * c.perfect[seat], c.places[seat]);
        EXPECT_EQ(g.Heard({ann, bob, cat, dan, gus}, 4018), std::vector<std::vector<std::string>>(5, {results}))
            << c.name;
    }
}

TEST(DevServerPkTest, ATeamWithNobodyLeftPlacesNowhere)
{
    Game g;
    Start(g, 1);
    g.Run(ann, 4014, Section(1));
    g.Run(cat, 4014, Section(9));
    g.h.Disconnect(g[cat]);
    g.h.Disconnect(g[dan]);
    for (int who : {ann, bob})
        g.Run(who, 4021);
    g.Run(bob, 4014, Section(2));
    for (int who : {ann, bob})
        g.Run(who, 4021);
    g.Take();
    for (int who : {ann, bob})
        g.Run(who, 4016, kWindow);
    // Team A is the only team with a record: first, whatever Cat scored.
    EXPECT_EQ(g.h.To(g[gus], 4018), (std::vector<std::string>{Count(2) + Record(0, 1, 100, 1) + Record(1, 2, 200, 1)}));
}

TEST(DevServerPkTest, TheCouplesResultsPlaceEachCoupleWhateverTheGaugeRule)
{
    Game g;
    Start(g, 2);
    // The room's rule byte changes neither the reports of life 500 nor the
    // record of sixteen fields.
    g.Room().rule = 1;
    const std::uint8_t perfect[4] = {10, 2, 5, 5};  // 1200 against 1000
    for (int who : {ann, bob, cat, dan})
        g.Run(who, 4014, Section(perfect[who]));
    g.Take();
    for (int who : {ann, bob, cat, dan})
        g.Run(who, 4016, kWindow);
    const std::string results =
        Count(4) + Record(0, 10, 1000, 1) + Record(1, 2, 200, 1) + Record(2, 5, 500, 2) + Record(3, 5, 500, 2);
    EXPECT_EQ(g.Heard({ann, bob, cat, dan, gus}, 4018), std::vector<std::vector<std::string>>(5, {results}));
}

TEST(DevServerPkTest, AWalkThatNamesNoPointOnAStageIsRefused)
{
    const struct {
        const char* name;
        const char* position;
        bool closed;
    } cases[] = {
        {"the middle", "00000000" "00000000" "00000000", false},
        {"x at -1000", "00007ac4" "00000000" "00000000", false},
        {"x past 1000", "00207ac4" "00000000" "00000000", true},
        {"z no number", "00000000" "00000000" "0000c07f", true},
        {"y infinite", "00000000" "0000807f" "00000000", true},
    };
    for (const auto& c : cases) {
        Game g;
        Start(g, 1);
        g.Run(bob, 4033, std::string("01" "00") + c.position);
        EXPECT_EQ(g.h.Closed(g[bob]), c.closed) << c.name;
        EXPECT_EQ(g.h.To(g[ann], 4034).size(), c.closed ? 0u : 1u) << c.name;
    }
}
