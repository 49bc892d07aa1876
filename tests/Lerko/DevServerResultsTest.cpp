// The development server's results through its handler table: the 4016
// of a result window and of a client with no song to play, the 4018 that
// answers once every dancer has finished (six dancers, an onlooker, either
// gauge rule, equal scores sharing a place, a pending beginner's task, level
// gains against the experience table and the minutes since each login), the
// wait that ends 10 s after the first window asked, the results a window
// that asks later hears alone, a second 4016 ignored, and a song whose
// dancers are all gone. Every answer is written out by hand, field by field.
#include "tests/Lerko/HandlerHarness.h"
#include "tools/devserver/Payload.h"

#include <gtest/gtest.h>

#include <tuple>

using handler_test::Harness;
using handler_test::Sent;

namespace {

constexpr char kWorld[] = R"(
account name=ann password=pw nickname=Ann sex=woman level=1
account name=bob password=pw nickname=Bob sex=man level=9
account name=cat password=pw nickname=Cat sex=woman level=2 g=7
account name=dan password=pw nickname=Dan sex=man level=3
account name=eve password=pw nickname=Eve sex=woman level=5
account name=fay password=pw nickname=Fay sex=woman level=151
account name=gus password=pw nickname=Gus sex=man level=4
group id=0
channel group=0 index=0 name=A0 capacity=100
)";

constexpr const char* kNames[] = {"ann", "bob", "cat", "dan", "eve", "fay", "gus"};

// The two forms of 4016: a result window's (finish value 0, the window's
// task verdict) and a client's that has no song to play.
constexpr char kWindowTaskDone[] = "00000000" "00" "01";
constexpr char kWindowTaskUndone[] = "00000000" "00" "00";
constexpr char kNoSong[] = "00000000" "01" "00";

struct Room {
    Harness h{kWorld};
    std::vector<devserver::Session*> s;

    devserver::Session& operator[](int who) { return *s[static_cast<std::size_t>(who)]; }
    void Run(int who, std::uint16_t id, const std::string& hex = "") { h.Run((*this)[who], id, hex); }
    std::vector<Sent> Take() { return h.Take(); }
    // The same payload of `id` to each of `to`, in that order.
    std::vector<Sent> Expect(std::initializer_list<int> to, std::uint16_t id, const std::string& hex)
    {
        std::vector<Sent> out;
        for (const int who : to)
            out.push_back({(*this)[who].id, id, hex});
        return out;
    }
    void DueResults() { devserver::SendDueResults(h.World(), h.Settings(), h); }
};

// The first `dancers` of the world's players dance in room 1, Ann hosting,
// the next one looks on from seat 6; with `energyRule` the room plays under
// the energy rule. Ann logs in an hour before the others. Every player has
// set the song up and heard the start; what they were sent is dropped.
void StartSong(Room& room, int dancers, bool energyRule)
{
    const auto header = devserver::ParseHex(std::string(2 * 84, '1') + std::string(2 * 84, '2'));
    ASSERT_TRUE(header);
    room.h.Settings().charts.bySong[10001] = *header;
    for (int i = 0; i <= dancers; ++i) {
        room.s.push_back(&room.h.LogIn(kNames[i], "pw", 0, 0));
        if (i == 0)
            room.h.Advance(std::chrono::minutes(60));
    }
    room.Run(0, 2004, "4100" "00");
    for (int i = 1; i <= dancers; ++i)
        room.Run(i, 3002, "01000000" "00");
    if (dancers < 6)
        room.Run(dancers, 3021);  // from his dancer seat to the first onlooker seat
    for (int i = 1; i < dancers; ++i)
        room.Run(i, 4008);
    room.h.World().FindRoom(0, 0, 1)->rule = energyRule ? 1 : 0;
    room.Run(0, 4010);
    ASSERT_EQ(room.h.To(room[dancers], 4011).size(), 1u);
    for (int i = 0; i <= dancers; ++i)
        room.Run(i, 4027);
    ASSERT_EQ(room.h.To(room[dancers], 4028).size(), 1u);
    room.Take();
}

// Section 0 of a report at step 0 and gauge 500, which either rule takes:
// the four counts and the maximum combo, in hex.
std::string Section(const std::string& counts, const std::string& maxCombo)
{
    return "00000000" "00000000" + counts + maxCombo + "f4010000";
}

// One result record: seat and counts, maximum combo, score and place;
// experience, the two G-coin amounts and the levels gained; rapport and the
// task byte; the energy rule's five explosions and energy score (empty under
// the life gauge); the play-time flag and the minutes online.
std::string Record(const std::string& seatAndCounts, const std::string& comboScorePlace, const std::string& rewards,
                   const std::string& task, const std::string& energy, const std::string& minutes)
{
    return seatAndCounts + comboScorePlace + rewards + "00000000" + task + energy + "00" + minutes;
}

} // namespace

// Six dancers finish one by one; the onlooker asks between them. Nobody
// hears a thing until the last dancer's window asks; then all seven hear
// one record a dancer, by seat, whichever rule the room plays.
TEST(DevServerResultsTest, SixDancersAndAnOnlookerHearTheResultsOnceTheLastDancerFinishes)
{
    const struct {
        const char* name;
        bool energyRule;
        // Under the energy rule: Ann's and Eve's sections are clean (100 of
        // bonus each) and Ann spent bursts of levels 2 and 0.
        std::string annEnergy, eveEnergy, noEnergy;
    } rules[] = {
        {"the life gauge: 49 bytes a record", false, "", "", ""},
        {"the energy rule: 58 bytes a record", true, "02" "00" "ff" "ff" "ff" "64000000",
         "ff" "ff" "ff" "ff" "ff" "64000000", "ff" "ff" "ff" "ff" "ff" "00000000"},
    };
    for (const auto& rule : rules) {
        SCOPED_TRACE(rule.name);
        Room room;
        StartSong(room, 6, rule.energyRule);
        // Ann is 10 short of level 2 (200); Cat's 1199 lies past level 3
        // (600) and 1 short of level 4 (1200); Fay stands at the table's top.
        room.h.World().FindAccount("ann")->experience = 190;
        room.h.World().FindAccount("cat")->experience = 1199;
        constexpr const char* sections[] = {
            // perfect, great, bad, miss; maximum combo. The scores: 1000,
            // 1000, 770, 0, 200 and 360.
            "0a000000" "00000000" "00000000" "00000000" "0a000000",
            "08000000" "04000000" "00000000" "01000000" "0c000000",
            "05000000" "05000000" "02000000" "03000000" "07000000",
            "00000000" "00000000" "00000000" "14000000" "00000000",
            "02000000" "00000000" "00000000" "00000000" "02000000",
            "03000000" "01000000" "01000000" "00000000" "04000000",
        };
        for (int i = 0; i < 6; ++i) {
            const std::string s = sections[i];
            room.Run(i, 4014, Section(s.substr(0, 32), s.substr(32)));
        }
        room.Run(0, 4046, "03" "02" "02");
        room.Run(0, 4046, "05" "01" "00");
        room.Take();
        room.h.Advance(std::chrono::minutes(121));

        // Bob's window says his task is not done; Gus looks on.
        for (const auto& [who, form] : {std::pair{0, kWindowTaskDone}, std::pair{1, kWindowTaskUndone},
                                        std::pair{6, kWindowTaskDone}, std::pair{2, kWindowTaskDone},
                                        std::pair{3, kWindowTaskDone}, std::pair{4, kWindowTaskDone}}) {
            room.Run(who, 4016, form);
            EXPECT_EQ(room.Take(), std::vector<Sent>{}) << kNames[who];
        }
        room.Run(0, 4016, kWindowTaskDone);
        EXPECT_EQ(room.Take(), std::vector<Sent>{}) << "a second 4016 is Ann's again";

        const std::string none = rule.noEnergy;
        const std::string results =
            "06000000" +
            // Ann: 20 experience, 50 G for the first place she shares, level 2;
            // 181 minutes since her login.
            Record("00" "0a000000" "00000000" "00000000" "00000000", "0a000000" "e8030000" "01",
                   "14000000" "32000000" "00000000" "01", "00", rule.annEnergy, "b5000000") +
            // Bob: the same score, the same place; no experience while his
            // task stands, which the task byte says.
            Record("01" "08000000" "04000000" "00000000" "01000000", "0c000000" "e8030000" "01",
                   "00000000" "32000000" "00000000" "00", "01", none, "79000000") +
            // Cat: third, 15 experience to 1214, two levels up.
            Record("02" "05000000" "05000000" "02000000" "03000000", "07000000" "02030000" "03",
                   "0f000000" "14000000" "00000000" "02", "00", none, "79000000") +
            // Dan hit nothing: last, 10 G.
            Record("03" "00000000" "00000000" "00000000" "14000000", "00000000" "00000000" "06",
                   "00000000" "0a000000" "00000000" "00", "00", none, "79000000") +
            Record("04" "02000000" "00000000" "00000000" "00000000", "02000000" "c8000000" "05",
                   "04000000" "0a000000" "00000000" "00", "00", rule.eveEnergy, "79000000") +
            // Fay at level 151 has no level above her.
            Record("05" "03000000" "01000000" "01000000" "00000000", "04000000" "68010000" "04",
                   "07000000" "0a000000" "00000000" "00", "00", none, "79000000");
        EXPECT_EQ(results.size() / 2, 4 + 6 * (rule.energyRule ? 58u : 49u));
        room.Run(5, 4016, kWindowTaskDone);
        EXPECT_EQ(room.Take(), room.Expect({0, 1, 2, 3, 4, 5, 6}, 4018, results));

        // The accounts keep what the song gave them.
        const devserver::Account* ann = room.h.World().FindAccount("ann");
        const devserver::Account* cat = room.h.World().FindAccount("cat");
        EXPECT_EQ(std::tuple(ann->level, ann->experience, ann->gCoins), std::tuple(2, 210u, 50));
        EXPECT_EQ(std::tuple(cat->level, cat->experience, cat->gCoins), std::tuple(4, 1214u, 27));
        // The results go out once: neither a second 4016 nor the server's
        // later rounds send them again.
        room.Run(5, 4016, kWindowTaskDone);
        room.h.Advance(std::chrono::seconds(20));
        room.DueResults();
        EXPECT_EQ(room.Take(), std::vector<Sent>{});
    }
}

// Ann and Bob dance, Cat looks on. Bob's client never asks: 10 s after
// Ann's window asked, the results go out with Bob's totals as the server
// kept them. When his window asks after all, he alone hears them again.
TEST(DevServerResultsTest, TheResultsWaitTenSecondsForADancerWhoDoesNotFinish)
{
    Room room;
    StartSong(room, 2, false);
    room.Run(0, 4014, Section("04000000" "00000000" "00000000" "00000000", "04000000"));
    room.Run(1, 4014, Section("01000000" "01000000" "00000000" "00000000", "01000000"));
    room.Take();
    room.Run(0, 4016, kWindowTaskDone);
    room.Run(2, 4016, kWindowTaskDone);
    room.h.Advance(std::chrono::milliseconds(9999));
    room.DueResults();
    EXPECT_EQ(room.Take(), std::vector<Sent>{});

    room.h.Advance(std::chrono::milliseconds(1));
    room.DueResults();
    const std::string results =
        "02000000" +
        Record("00" "04000000" "00000000" "00000000" "00000000", "04000000" "90010000" "01",
               "08000000" "32000000" "00000000" "00", "00", "", "3c000000") +
        // No verdict came from Bob: no task is held against him.
        Record("01" "01000000" "01000000" "00000000" "00000000", "01000000" "96000000" "02",
               "03000000" "1e000000" "00000000" "00", "00", "", "00000000");
    EXPECT_EQ(room.Take(), room.Expect({0, 1, 2}, 4018, results));

    room.Run(1, 4016, kWindowTaskUndone);
    EXPECT_EQ(room.Take(), room.Expect({1}, 4018, results));
    room.Run(1, 4016, kWindowTaskUndone);
    EXPECT_EQ(room.Take(), std::vector<Sent>{});
    EXPECT_EQ(room.h.World().FindAccount("bob")->gCoins, 30) << "rewarded once";
}

// The forms of 4016: one with no song to play after the start finishes
// its dancer without a record; before the start it only stops the song
// from waiting (the song test's). A field short or a byte long is a
// client's fault.
TEST(DevServerResultsTest, TheFinishOfAClientWithNoSongLeavesItOutOfTheResults)
{
    Room room;
    StartSong(room, 2, false);
    room.Run(1, 4014, Section("02000000" "00000000" "00000000" "00000000", "02000000"));
    room.Take();
    room.Run(0, 4016, kNoSong);
    EXPECT_EQ(room.Take(), std::vector<Sent>{}) << "nobody waits for results yet";
    room.Run(1, 4016, kWindowTaskDone);
    const std::string results =
        "01000000" + Record("01" "02000000" "00000000" "00000000" "00000000", "02000000" "c8000000" "01",
                            "04000000" "32000000" "00000000" "00", "00", "", "00000000");
    EXPECT_EQ(room.Take(), room.Expect({0, 1, 2}, 4018, results));

    for (const char* bad : {"00000000" "00", "00000000" "00" "01" "00"}) {
        Room other;
        StartSong(other, 2, false);
        other.Run(0, 4016, bad);
        EXPECT_TRUE(other.h.Closed(other[0])) << bad;
    }
}

// A dancer who leaves is not waited for: the results go out at the
// server's next round, without him. With every dancer gone, an onlooker's
// window hears results of no record.
TEST(DevServerResultsTest, DancersWhoLeaveAreNotWaitedFor)
{
    Room room;
    StartSong(room, 2, true);
    room.Run(0, 4014, Section("01000000" "00000000" "00000000" "00000000", "01000000"));
    room.Take();
    room.Run(0, 4016, kWindowTaskDone);
    room.Run(1, 3005);
    room.Take();
    room.DueResults();
    const std::string results =
        "01000000" + Record("00" "01000000" "00000000" "00000000" "00000000", "01000000" "64000000" "01",
                            "02000000" "32000000" "00000000" "00", "00",
                            "ff" "ff" "ff" "ff" "ff" "64000000", "3c000000");
    EXPECT_EQ(room.Take(), room.Expect({0, 2}, 4018, results));

    Room empty;
    StartSong(empty, 2, false);
    empty.Run(0, 3005);
    empty.Run(1, 3005);
    empty.Take();
    empty.Run(2, 4016, kWindowTaskDone);
    EXPECT_EQ(empty.Take(), empty.Expect({2}, 4018, "00000000"));
}
