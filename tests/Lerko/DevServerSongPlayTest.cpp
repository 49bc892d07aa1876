// The development server's song play through its handler table: the start
// value once every dancer has set the song up (and for whoever comes late),
// the section reports that reach the whole room with the server's score and
// the reports it drops for values no song can hold, the milestones, the
// energy burst, the host's note data and the reverse-key room's start that
// waits for it, and the players who finish, leave or chat while the others
// play; each answer checked byte for byte against payloads written out by
// hand.
#include "tests/Lerko/HandlerHarness.h"
#include "tests/support/TestSupport.h"
#include "tools/devserver/Payload.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <tuple>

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
)";

constexpr int ann = 0, bob = 1, cat = 2, dan = 3;

struct Song {
    Harness h{kWorld};
    std::vector<devserver::Session*> s;

    devserver::Session& operator[](int who) { return *s[static_cast<std::size_t>(who)]; }
    devserver::Room& Room() { return *h.World().FindRoom(0, 0, 1); }
    std::vector<Sent> Take() { return h.Take(); }
    void Run(int who, std::uint16_t id, const std::string& hex = "") { h.Run((*this)[who], id, hex); }
    std::vector<Sent> Expect(std::initializer_list<std::pair<int, std::string>> to, std::uint16_t id)
    {
        std::vector<Sent> out;
        for (const auto& [who, hex] : to)
            out.push_back({(*this)[who].id, id, hex});
        return out;
    }
};

// Ann opens room 1 and hosts it, Bob dances beside her and is ready, Cat
// looks on from seat 6, Dan stays in the lobby; with `energyRule` the room
// plays ShowTime, with `reverseKeys` Ann has chosen the reverse-key game.
// Ann starts the song; what the start sent is dropped.
void StartSong(Song& song, bool energyRule = false, bool reverseKeys = false)
{
    const auto header = devserver::ParseHex(std::string(2 * 84, '1') + std::string(2 * 84, '2'));
    ASSERT_TRUE(header);
    song.h.Settings().charts.bySong[10001] = *header;
    for (const char* name : {"ann", "bob", "cat", "dan"})
        song.s.push_back(&song.h.LogIn(name, "pw", 0, 0));
    song.Run(ann, 2004, "4100" "00");
    song.Run(bob, 3002, "01000000" "00");
    song.Run(cat, 3002, "01000000" "00");
    song.Run(cat, 3021);
    song.Run(bob, 4008);
    song.Room().rule = energyRule ? 1 : 0;
    if (reverseKeys)
        song.Run(ann, 4006, "00" "02" "00" "00");
    song.Take();
    song.Run(ann, 4010);
    ASSERT_EQ(song.h.To(song[ann], 4011).size(), 1u);
    ASSERT_EQ(song.h.To(song[cat], 4011).size(), 1u);
    song.Take();
}

// Every dancer and the onlooker have set the song up; the server's clock
// stands at 5000 ms, so the intro begins at 7000.
void Ready(Song& song)
{
    song.h.Advance(std::chrono::milliseconds(5000));
    for (int who : {ann, cat, bob})
        song.Run(who, 4027);
    ASSERT_EQ(song.h.To(song[ann], 4028), (std::vector<std::string>{"581b0000"}));
    song.Take();
}

// A section report's 32 bytes: section, step value, four counts, maximum
// combo, gauge.
std::string Report(const std::string& section, const std::string& step, const std::string& counts,
                   const std::string& maxCombo, const std::string& gauge)
{
    return section + step + counts + maxCombo + gauge;
}

} // namespace

TEST(DevServerSongPlayTest, TheStartWaitsForEveryDancerAndReachesWhoeverIsReady)
{
    Song song;
    StartSong(song);
    song.h.Advance(std::chrono::milliseconds(5000));
    // Nothing is reported before the start.
    song.Run(ann, 4014, Report("00000000", "00000000", std::string(32, '0'), "00000000", "e8030000"));
    EXPECT_EQ(song.Take(), std::vector<Sent>{});
    song.Run(ann, 4027);
    song.Run(cat, 4027);
    song.Run(dan, 4027);
    EXPECT_EQ(song.Take(), std::vector<Sent>{}) << "Bob is still setting up";
    // Bob is the last dancer: the intro begins 2000 ms ahead of the clock,
    // for the three who are ready, Bob's own answer first.
    song.Run(bob, 4027);
    EXPECT_EQ(song.Take(), song.Expect({{bob, "581b0000"}, {ann, "581b0000"}, {cat, "581b0000"}}, 4028));
    // A second ready, or one after the start, hears the same start again.
    song.h.Advance(std::chrono::milliseconds(300));
    song.Run(cat, 4027);
    EXPECT_EQ(song.Take(), song.Expect({{cat, "581b0000"}}, 4028));
    // A request of a longer form than its own is a client's fault.
    song.Run(bob, 4027, "00");
    EXPECT_TRUE(song.h.Closed(song[bob]));
}

TEST(DevServerSongPlayTest, TheStartValueWrapsWithTheClock)
{
    Song song;
    StartSong(song);
    // 2^32 - 1000 ms on the server's clock: the start lies 1000 ms past the wrap.
    song.h.Advance(std::chrono::milliseconds(4294966296LL));
    song.Run(ann, 4027);
    song.Run(bob, 4027);
    EXPECT_EQ(song.Take(), song.Expect({{bob, "e8030000"}, {ann, "e8030000"}}, 4028));
}

TEST(DevServerSongPlayTest, SectionReportsReachTheWholeRoomWithTheServersScore)
{
    Song song;
    StartSong(song);
    Ready(song);
    // Ann: section 0, step 1.5, 10 perfect 2 great 1 bad, combo 12, HP 900:
    // 10 x 100 + 2 x 50 + 1 x 10 = 1110 points.
    song.Run(ann, 4014, Report("00000000", "0000c03f", "0a000000" "02000000" "01000000" "00000000", "0c000000",
                               "84030000"));
    const std::string annFirst = "00" "00000000" "0000c03f" "56040000" "84030000" "0a000000" "02000000"
                                 "01000000" "00000000";
    EXPECT_EQ(song.Take(), song.Expect({{ann, annFirst}, {bob, annFirst}, {cat, annFirst}}, 4015));
    // Bob: 5 perfect and 3 misses, step 0, HP 700: 500 points.
    song.Run(bob, 4014, Report("00000000", "00000000", "05000000" "00000000" "00000000" "03000000", "05000000",
                               "bc020000"));
    const std::string bobFirst = "01" "00000000" "00000000" "f4010000" "bc020000" "05000000" "00000000"
                                 "00000000" "03000000";
    EXPECT_EQ(song.Take(), song.Expect({{bob, bobFirst}, {ann, bobFirst}, {cat, bobFirst}}, 4015));
    // Ann's second section adds to her score: 1110 + 4 x 100.
    song.Run(ann, 4014, Report("01000000", "00000040", "04000000" "00000000" "00000000" "00000000", "10000000",
                               "9c030000"));
    const std::string annSecond = "00" "01000000" "00000040" "e6050000" "9c030000" "04000000" "00000000"
                                  "00000000" "00000000";
    EXPECT_EQ(song.Take(), song.Expect({{ann, annSecond}, {bob, annSecond}, {cat, annSecond}}, 4015));

    // Ann has 16 hits, a maximum combo of 16 and section 1 behind her.
    const std::string none = "00000000" "00000000" "00000000" "00000000";
    const struct {
        const char* name;
        int who;
        std::string report;
    } dropped[] = {
        {"a section before the last", ann, Report("00000000", "00000000", none, "10000000", "9c030000")},
        {"HP past 1000", ann, Report("02000000", "00000000", none, "10000000", "e9030000")},
        {"HP under the floor", ann, Report("02000000", "00000000", none, "10000000", "69ffffff")},
        {"a step value that is no number", ann, Report("02000000", "0000c07f", none, "10000000", "9c030000")},
        {"a negative step value", ann, Report("02000000", "000080bf", none, "10000000", "9c030000")},
        {"a step of a minute and more", ann, Report("02000000", "00007442", none, "10000000", "9c030000")},
        {"a thousand and one judgements", ann,
         Report("02000000", "00000000", "e9030000" "00000000" "00000000" "00000000", "10000000", "9c030000")},
        {"a combo longer than the hits", ann, Report("02000000", "00000000", "01000000" "00000000" "00000000"
                                                     "00000000", "12000000", "9c030000")},
        {"a maximum combo that shrinks", ann, Report("02000000", "00000000", none, "0f000000", "9c030000")},
        {"an onlooker's report", cat, Report("00000000", "00000000", none, "00000000", "e8030000")},
        {"a report from the lobby", dan, Report("00000000", "00000000", none, "00000000", "e8030000")},
    };
    std::vector<std::string> logged;
    song.h.Settings().log = [&](const std::string& line) { logged.push_back(line); };
    for (const auto& d : dropped) {
        song.Run(d.who, 4014, d.report);
        EXPECT_EQ(song.Take(), std::vector<Sent>{}) << d.name;
        EXPECT_FALSE(song.h.Closed(song[d.who])) << d.name;
    }
    // Each of Ann's says why it was dropped; the others are nobody's to judge.
    ASSERT_EQ(logged.size(), 9u);
    EXPECT_EQ(logged[1], "session 1 (ann): section report dropped: HP 1001");
    // The last two sections report the section count twice: still heard.
    song.Run(ann, 4014, Report("09000000", "00000000", none, "10000000", "9c030000"));
    song.Run(ann, 4014, Report("09000000", "00000000", none, "10000000", "9c030000"));
    EXPECT_EQ(song.h.To(song[bob], 4015).size(), 2u);
    song.Take();

    // Bob is knocked out: his report at the floor is heard, and nothing after.
    song.Run(bob, 4014, Report("05000000", "00000000", "00000000" "00000000" "00000000" "04000000", "05000000",
                               "6affffff"));
    const std::string bobOut = "01" "05000000" "00000000" "f4010000" "6affffff" "00000000" "00000000"
                               "00000000" "04000000";
    EXPECT_EQ(song.Take(), song.Expect({{bob, bobOut}, {ann, bobOut}, {cat, bobOut}}, 4015));
    song.Run(bob, 4014, Report("06000000", "00000000", none, "05000000", "6affffff"));
    EXPECT_EQ(song.Take(), std::vector<Sent>{});

    // A report a field short does not read.
    song.Run(ann, 4014, Report("0a000000", "00000000", none, "10000000", "9c03"));
    EXPECT_TRUE(song.h.Closed(song[ann]));
}

TEST(DevServerSongPlayTest, MilestonesBurstsAndTheEnergyRulesBonus)
{
    Song song;
    StartSong(song, true);
    Ready(song);
    song.Run(ann, 4035, "0300");
    EXPECT_EQ(song.Take(), song.Expect({{ann, "00" "0300"}, {bob, "00" "0300"}, {cat, "00" "0300"}}, 4036));
    song.Run(bob, 4044, "0800");
    EXPECT_EQ(song.Take(), song.Expect({{bob, "01" "0800"}, {ann, "01" "0800"}, {cat, "01" "0800"}}, 4045));
    for (const auto& [who, id, code] : {std::tuple{ann, 4035, "0500"}, std::tuple{bob, 4044, "0900"},
                                        std::tuple{cat, 4035, "0000"}, std::tuple{cat, 4044, "0000"}}) {
        song.Run(who, static_cast<std::uint16_t>(id), code);
        EXPECT_EQ(song.Take(), std::vector<Sent>{}) << id << " " << code;
    }

    // Ann's burst from section 12 over 3 sections at level 1 reaches the room.
    song.Run(ann, 4046, "0c" "03" "01");
    const std::string burst = "00000000" "00" "0c" "03" "01";
    EXPECT_EQ(song.Take(), song.Expect({{ann, burst}, {bob, burst}, {cat, burst}}, 4047));
    // A level past the three, or a burst of no sections, is refused to its
    // sender; an onlooker has none.
    song.Run(bob, 4046, "0c" "03" "03");
    EXPECT_EQ(song.Take(), song.Expect({{bob, "01000000" "01" "0c" "03" "03"}}, 4047));
    song.Run(bob, 4046, "0c" "00" "01");
    EXPECT_EQ(song.Take(), song.Expect({{bob, "01000000" "01" "0c" "00" "01"}}, 4047));
    song.Run(cat, 4046, "0c" "03" "01");
    EXPECT_EQ(song.Take(), std::vector<Sent>{});

    // Under the energy rule the gauge is the energy, 0 to 1120, and a
    // section without a bad step or a miss earns 100 of bonus.
    song.Run(ann, 4014, Report("00000000", "0000803f", "04000000" "00000000" "00000000" "00000000", "04000000",
                               "2c010000"));
    const std::string clean = "00" "00000000" "0000803f" "90010000" "2c010000" "04000000" "00000000" "00000000"
                              "00000000" "64000000";
    EXPECT_EQ(song.Take(), song.Expect({{ann, clean}, {bob, clean}, {cat, clean}}, 4015));
    song.Run(ann, 4014, Report("01000000", "0000803f", "01000000" "00000000" "01000000" "00000000", "04000000",
                               "60040000"));
    const std::string notClean = "00" "01000000" "0000803f" "fe010000" "60040000" "01000000" "00000000"
                                 "01000000" "00000000" "64000000";
    EXPECT_EQ(song.Take(), song.Expect({{ann, notClean}, {bob, notClean}, {cat, notClean}}, 4015));
    song.h.Settings().log = [](const std::string&) {};
    for (const char* energy : {"61040000", "ffffffff"}) {
        song.Run(ann, 4014, Report("02000000", "00000000", std::string(32, '0'), "04000000", energy));
        EXPECT_EQ(song.Take(), std::vector<Sent>{}) << energy;
    }
}

TEST(DevServerSongPlayTest, TheHostsNoteDataGoesToTheWholeSong)
{
    Song song;
    StartSong(song);
    std::string annData, bobData;
    for (int i = 0; i < 60; ++i) {
        annData += devserver::ToHex({static_cast<std::uint8_t>(i), 0xA0});
        bobData += "ffff";
    }
    // A guest's request before the host's has nothing to hear.
    song.Run(bob, 4023, bobData);
    EXPECT_EQ(song.Take(), std::vector<Sent>{});
    song.Run(ann, 4023, annData);
    EXPECT_EQ(song.Take(), song.Expect({{ann, annData}, {bob, annData}, {cat, annData}}, 4024));
    // Afterwards the guest hears the host's, not his own.
    song.Run(bob, 4023, bobData);
    EXPECT_EQ(song.Take(), song.Expect({{bob, annData}}, 4024));
    // From the lobby nothing comes back; a table short of its 120 bytes
    // does not read.
    song.Run(dan, 4023, annData);
    EXPECT_EQ(song.Take(), std::vector<Sent>{});
    song.Run(bob, 4023, annData.substr(0, 238));
    EXPECT_TRUE(song.h.Closed(song[bob]));
}

// A reverse-key room starts twice. The first answer to the dancers'
// readiness asks the host for his marks and nothing counts yet; his marks
// reach everyone in the song, and once every dancer is ready again the
// song starts, 2000 ms ahead of the clock as it then stands.
TEST(DevServerSongPlayTest, AReverseKeyRoomStartsOnceEveryDancerHasTheHostsMarks)
{
    Song song;
    StartSong(song, false, true);
    ASSERT_EQ(song.Room().subMode, 2);
    std::string annData, noMarks;
    for (int i = 0; i < 60; ++i) {
        annData += i < 40 ? devserver::ToHex({static_cast<std::uint8_t>(3 * i), 0x00}) : "ffff";
        noMarks += "ffff";
    }
    song.h.Advance(std::chrono::milliseconds(5000));
    for (int who : {ann, cat})
        song.Run(who, 4027);
    EXPECT_EQ(song.Take(), std::vector<Sent>{});
    song.Run(bob, 4027);
    EXPECT_EQ(song.Take(), song.Expect({{bob, "581b0000"}, {ann, "581b0000"}, {cat, "581b0000"}}, 4028));
    // Before the song starts no report counts, and a ready request before
    // the host's marks is not heard.
    song.Run(ann, 4014, Report("00000000", "00000000", std::string(32, '0'), "00000000", "e8030000"));
    song.Run(bob, 4023, noMarks);
    song.Run(bob, 4027);
    EXPECT_EQ(song.Take(), std::vector<Sent>{});

    song.h.Advance(std::chrono::milliseconds(700));
    song.Run(ann, 4023, annData);
    EXPECT_EQ(song.Take(), song.Expect({{ann, annData}, {bob, annData}, {cat, annData}}, 4024));
    // The host's screen asks again with the marks: the first he sent stay.
    song.Run(ann, 4023, noMarks);
    EXPECT_EQ(song.Take(), song.Expect({{ann, annData}}, 4024));
    song.Run(cat, 4027);
    song.Run(ann, 4027);
    EXPECT_EQ(song.Take(), std::vector<Sent>{}) << "Bob has not asked again since he has the marks";
    song.Run(bob, 4027);
    EXPECT_EQ(song.Take(), song.Expect({{bob, "141e0000"}, {ann, "141e0000"}, {cat, "141e0000"}}, 4028));
    song.Run(ann, 4014, Report("00000000", "00000000", "01000000" "00000000" "00000000" "00000000", "01000000",
                               "e8030000"));
    const std::string first = "00" "00000000" "00000000" "64000000" "e8030000" "01000000" "00000000" "00000000"
                              "00000000";
    EXPECT_EQ(song.Take(), song.Expect({{ann, first}, {bob, first}, {cat, first}}, 4015));
}

// The song does not wait for a dancer who is gone, back in the room or
// finished; a room left without dancers starts for its onlooker, whose
// screen then finishes and goes back.
TEST(DevServerSongPlayTest, ADancerWhoFinishesLeavesOrGoesBackIsNotWaitedFor)
{
    const struct {
        const char* name;
        std::function<void(Song&)> goes;
    } cases[] = {
        {"Bob's chart would not load", [](Song& s) { s.Run(bob, 4016, "00000000" "01" "00"); }},
        {"Bob goes back to the room", [](Song& s) { s.Run(bob, 3013); }},
        {"Bob leaves the room", [](Song& s) { s.Run(bob, 3005); }},
        {"Bob's client goes away", [](Song& s) { s.h.Disconnect(s[bob]); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Song song;
        StartSong(song);
        song.h.Advance(std::chrono::milliseconds(5000));
        song.Run(ann, 4027);
        song.Take();
        c.goes(song);
        EXPECT_EQ(song.h.To(song[ann], 4028), (std::vector<std::string>{"581b0000"}));
        EXPECT_TRUE(song.h.To(song[cat], 4028).empty()) << "Cat has not set the song up yet";
        EXPECT_TRUE(song.h.To(song[bob], 4028).empty());
    }

    Song song;
    StartSong(song);
    song.Run(ann, 3005);
    song.Run(bob, 3005);
    song.Take();
    song.Run(cat, 4027);
    EXPECT_EQ(song.Take(), song.Expect({{cat, "d0070000"}}, 4028));
    song.Run(cat, 4016, "00000000" "01" "00");
    EXPECT_EQ(song.Take(), std::vector<Sent>{}) << "the results are the result window's";
    song.Run(cat, 3013);
    EXPECT_EQ(song.h.To(song[cat], 3014).size(), 1u);
}

// During the song: the onlooker chats and leaves by Ctrl+Q, Bob leaves, and
// Ann, alone, plays on.
TEST(DevServerSongPlayTest, ChatAndLeavingDuringTheSong)
{
    Song song;
    StartSong(song);
    Ready(song);
    song.Run(cat, 3011, "686900");
    const std::string line = handler_test::HexOf("Cat") + "00" "686900";
    EXPECT_EQ(song.Take(), song.Expect({{ann, line}, {bob, line}, {cat, line}}, 3012));

    song.Run(cat, 3005);
    EXPECT_EQ(song.h.To(song[cat], 3006), (std::vector<std::string>{"00000000"}));
    EXPECT_EQ(song.h.To(song[ann], 3007), (std::vector<std::string>{"06" "00" "00"}));
    EXPECT_EQ(song.h.To(song[bob], 3007), (std::vector<std::string>{"06" "00" "00"}));
    song.Take();
    song.Run(bob, 3005);
    EXPECT_EQ(song.h.To(song[ann], 3007), (std::vector<std::string>{"01" "00" "00"}));
    song.Take();
    song.Run(ann, 4014, Report("00000000", "00000000", "01000000" "00000000" "00000000" "00000000", "01000000",
                               "e8030000"));
    const std::string alone = "00" "00000000" "00000000" "64000000" "e8030000" "01000000" "00000000" "00000000"
                              "00000000";
    EXPECT_EQ(song.Take(), song.Expect({{ann, alone}}, 4015));
    EXPECT_EQ(song.Room().state, devserver::Room::State::Playing);
    song.Run(ann, 3013);
    EXPECT_EQ(song.Room().state, devserver::Room::State::Waiting);
}

// The demo world's rooms as the lobby and the room's header show them:
// 钻石舞台 in mode 5, which a room can show but no game plays, under the
// life gauge; 反键挑战 in the plain game with the reverse keys (sub-mode 2);
// 跳舞毯派对 in ShowTime (mode 4), the plain game under the energy rule. A
// song there plays by that rule: the section answers carry the bonus and
// the results the energy rule's records, which the client reads in that
// form alone.
TEST(DevServerSongPlayTest, TheDemoWorldsRoomsKeepTheirModesAndItsShowTimeRoomPlaysByTheEnergyRule)
{
    std::ifstream in(testing_support::SourceDir() + "/data/world.txt", std::ios::binary);
    ASSERT_TRUE(in);
    Harness h(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
    const auto header = devserver::ParseHex(std::string(2 * 84, '1') + std::string(2 * 84, '2'));
    ASSERT_TRUE(header);
    h.Settings().charts.bySong[10001] = *header;
    auto& sally = h.LogIn("sally", "sally", 0, 0);
    auto& dancer = h.LogIn("dancer", "dancer", 0, 0);

    // Entered alone or beside the diamond room's seated player: the room
    // number, the seat, no team, the name, no wedding, the song, scene and
    // formation word, then the mode and the sub-mode.
    const struct {
        int number;
        const char* name;
        const char* password;
        const char* seat;
        const char* song;
        const char* modes;
        std::uint8_t rule;
    } rooms[] = {
        {4, "\xd7\xea\xca\xaf\xce\xe8\xcc\xa8", "00", "01", "00000000", "05" "00", 0},
        {8, "\xb7\xb4\xbc\xfc\xcc\xf4\xd5\xbd", "61626300", "00", "03000000", "00" "02", 0},
        {9, "\xcc\xf8\xce\xe8\xcc\xba\xc5\xc9\xb6\xd4", "00", "00", "00000000", "04" "00", 1},
    };
    for (const auto& r : rooms) {
        SCOPED_TRACE(r.number);
        EXPECT_EQ(h.World().FindRoom(0, 0, r.number)->rule, r.rule);
        const std::string number = devserver::ToHex({static_cast<std::uint8_t>(r.number), 0, 0, 0});
        h.Run(sally, 3002, number + r.password);
        const auto entered = h.To(sally, 3003);
        ASSERT_EQ(entered.size(), 1u);
        const std::string want = "00000000" + number + r.seat + "00" + handler_test::HexOf(r.name) + "00" "00" +
                                 r.song + "00000000" "00000000" + r.modes;
        EXPECT_EQ(entered[0].substr(0, want.size()), want);
        h.Take();
        h.Run(sally, 3005);
        h.Take();
    }

    // Sally hosts 跳舞毯派对, dancer dances beside her; she scores 4
    // perfects in a clean first section (100 of bonus), at an energy of 300.
    h.Run(sally, 3002, "09000000" "00");
    h.Run(dancer, 3002, "09000000" "00");
    h.Run(dancer, 4008);
    h.Run(sally, 4010);
    ASSERT_EQ(h.To(dancer, 4011).size(), 1u);
    h.Run(sally, 4027);
    h.Run(dancer, 4027);
    ASSERT_EQ(h.To(sally, 4028).size(), 1u);
    h.Take();
    h.Run(sally, 4014, Report("00000000", "00000000", "04000000" "00000000" "00000000" "00000000", "04000000",
                              "2c010000"));
    const std::string clean = "00" "00000000" "00000000" "90010000" "2c010000" "04000000" "00000000" "00000000"
                              "00000000" "64000000";
    EXPECT_EQ(h.Take(), (std::vector<Sent>{{sally.id, 4015, clean}, {dancer.id, 4015, clean}}));

    // Both windows ask: two records of 58 bytes, the five bursts (none)
    // and the energy score before the play-time flag and the minutes.
    h.Run(sally, 4016, "00000000" "00" "01");
    h.Run(dancer, 4016, "00000000" "00" "01");
    const std::string results = "02000000"
        // seat 0: 4 perfect, combo 4, 400 points, first; 8 experience, 50
        // G-coins, no bonus coins, no level gained, no rapport, no task.
        "00" "04000000" "00000000" "00000000" "00000000" "04000000" "90010000" "01"
        "08000000" "32000000" "00000000" "00" "00000000" "00"
        "ff" "ff" "ff" "ff" "ff" "64000000" "00" "00000000"
        // seat 1: nothing reported, second; 30 G-coins.
        "01" "00000000" "00000000" "00000000" "00000000" "00000000" "00000000" "02"
        "00000000" "1e000000" "00000000" "00" "00000000" "00"
        "ff" "ff" "ff" "ff" "ff" "00000000" "00" "00000000";
    EXPECT_EQ(h.To(sally, 4018), std::vector<std::string>{results});
    EXPECT_EQ(h.To(dancer, 4018), std::vector<std::string>{results});
}
