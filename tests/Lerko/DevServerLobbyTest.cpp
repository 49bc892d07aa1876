// The development server's lobby family through its handler table: the
// prizes announced as a lobby opens, the channel's users told of arrivals,
// moves and departures, and the way back to the server selection; each
// answer checked byte for byte against payloads written out by hand.
#include "tests/Lerko/HandlerHarness.h"

#include <gtest/gtest.h>

using handler_test::Harness;
using handler_test::Sent;

namespace {

constexpr char kWorld[] = R"(
account name=ann password=pw nickname=Ann sex=woman level=7 level-prize=7 online-prize=600
account name=bob password=pw nickname=Bob level=9
account name=cat password=pw nickname=Cat sex=woman level=2
group id=0
channel group=0 index=0 name=A0 capacity=100
channel group=0 index=1 name=A1 capacity=100
)";

const std::string kAnn = "416e6e00";
const std::string kBob = "426f6200";

TEST(DevServerLobbyTest, EachPrizeIsAnnouncedOnce)
{
    Harness h(kWorld);
    auto& ann = h.LogIn("ann", "pw", 0, 0);
    h.Run(ann, 2073);
    // level 7, then 600 minutes online
    EXPECT_EQ(h.Take(), (std::vector<Sent>{{ann.id, 2074, "07000000"}, {ann.id, 2076, "58020000"}}));
    h.Run(ann, 2073);
    EXPECT_EQ(h.Take(), (std::vector<Sent>{}));
    auto& bob = h.LogIn("bob", "pw", 0, 0);
    h.Run(bob, 2073);
    EXPECT_EQ(h.Take(), (std::vector<Sent>{}));
    h.Run(bob, 2073, "00");
    EXPECT_TRUE(h.Closed(bob));
    EXPECT_EQ(h.Reason(), "message 2073 has 1 bytes beyond its fields");
}

TEST(DevServerLobbyTest, TheChannelsUsersHearWhoComesMovesAndGoes)
{
    Harness h(kWorld);
    auto& bob = h.LogIn("bob", "pw", 0, 0);
    auto& cat = h.LogIn("cat", "pw", 0, 1);

    // Ann plays on the dance mat: Bob, in her channel, hears her come with
    // her level, sex, device and no badge; Cat, in another, nothing.
    auto& ann = h.LogIn("ann", "pw");
    h.Run(ann, 1007, "00");
    h.Run(ann, 1004, "0000" "0000");
    EXPECT_EQ(h.To(bob, 2026), std::vector<std::string>{kAnn + "07000000" "00" "00" "ffffff7f"});
    EXPECT_TRUE(h.To(cat, 2026).empty());
    h.Take();
    // The same channel again is no arrival.
    h.Run(ann, 1004, "0000" "0000");
    EXPECT_EQ(h.Take(), (std::vector<Sent>{{ann.id, 1005, "00000000"}}));

    // She opens a room: Bob sees her place change; back in the lobby, -1.
    h.Run(ann, 2004, "4100" "00");
    EXPECT_EQ(h.To(bob, 2028), std::vector<std::string>{kAnn + "01000000"});
    h.Take();

    // She changes channel from her room: her room goes, Bob sees her leave
    // the room and the channel, Cat sees her come.
    h.Run(ann, 1004, "0000" "0100");
    EXPECT_EQ(h.Take(), (std::vector<Sent>{{bob.id, 2007, "01000000"}, {ann.id, 2007, "01000000"},
                                           {bob.id, 2028, kAnn + "ffffffff"},
                                           {bob.id, 2027, kAnn}, {ann.id, 1005, "00000000"},
                                           {cat.id, 2026, kAnn + "07000000" "00" "00" "ffffff7f"}}));
    EXPECT_EQ(h.World().FindChannel(0, 0)->players, 1);
    EXPECT_EQ(h.World().FindChannel(0, 1)->players, 2);
}

TEST(DevServerLobbyTest, TheWayBackToTheServerSelectionLeavesTheChannel)
{
    Harness h(kWorld);
    auto& ann = h.LogIn("ann", "pw", 0, 0);
    auto& bob = h.LogIn("bob", "pw", 0, 0);
    h.Run(bob, 2004, "4200" "00");
    h.Run(ann, 3002, "01000000" "00");
    h.Take();

    // Bob leaves his room on the way, then the channel; Ann hears both.
    h.Run(bob, 1009);
    EXPECT_EQ(h.Take(), (std::vector<Sent>{{ann.id, 3007, "00" "01" "00"}, {ann.id, 2009, "01000000" "01" "00" "06"},
                                           {bob.id, 2009, "01000000" "01" "00" "06"}, {ann.id, 2028, kBob + "ffffffff"}, {ann.id, 2027, kBob},
                                           {bob.id, 1010, ""}}));
    EXPECT_FALSE(bob.inChannel);
    EXPECT_EQ(bob.room, -1);
    EXPECT_EQ(h.World().FindChannel(0, 0)->players, 1);
    // Out of the channel already: answered all the same, nobody told.
    h.Run(bob, 1009);
    EXPECT_EQ(h.Take(), (std::vector<Sent>{{bob.id, 1010, ""}}));
    // What needs the channel finds none.
    h.Run(bob, 2002);
    EXPECT_EQ(h.Take(), (std::vector<Sent>{{bob.id, 2003, "00000000" "00"}}));
    h.Run(bob, 1009, "00");
    EXPECT_TRUE(h.Closed(bob));
}

// A client that goes away leaves the channel as the way back does; one on
// the server selection is in no channel and goes unheard.
TEST(DevServerLobbyTest, ALostConnectionIsADeparture)
{
    Harness h(kWorld);
    auto& ann = h.LogIn("ann", "pw", 0, 0);
    auto& bob = h.LogIn("bob", "pw", 0, 0);
    auto& cat = h.LogIn("cat", "pw");
    h.Disconnect(bob);
    EXPECT_EQ(h.Take(), (std::vector<Sent>{{ann.id, 2027, kBob}}));
    EXPECT_EQ(h.World().FindChannel(0, 0)->players, 1);
    h.Disconnect(cat);
    EXPECT_EQ(h.Take(), (std::vector<Sent>{}));
}

} // namespace

TEST(DevServerLobbyTest, TheMatchBeginsMinutesAfterTheFirstQuestionAndEachPlayerHearsHisBonus)
{
    using namespace std::chrono_literals;
    Harness h(std::string(kWorld) + "profile account=ann match-bonus=2500\n");
    auto& ann = h.LogIn("ann", "pw", 0, 0);
    auto& bob = h.LogIn("bob", "pw", 0, 0);
    h.Advance(1000ms);
    h.Run(ann, 2500);
    // Three minutes after the first question: 181000 ms on the server's clock.
    EXPECT_EQ(h.Take(), (std::vector<Sent>{{ann.id, 2501, "08c30200"}}));
    h.Advance(5000ms);
    h.Run(bob, 2500);
    EXPECT_EQ(h.Take(), (std::vector<Sent>{{bob.id, 2501, "08c30200"}}));
    h.Run(ann, 2509);
    h.Run(bob, 2509);
    EXPECT_EQ(h.Take(), (std::vector<Sent>{{ann.id, 2510, "c4090000"}, {bob.id, 2510, "00000000"}}));
    h.Run(bob, 2500, "00");
    EXPECT_TRUE(h.Closed(bob));
}
