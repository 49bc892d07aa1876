// The development server's chat family through its handler table: lobby
// chat, whispers, family chat and loudspeakers between several players,
// each answer checked byte for byte against payloads written out by hand,
// and the lines a client would not have sent going nowhere.
#include "tests/Lerko/HandlerHarness.h"

#include <gtest/gtest.h>

using handler_test::Harness;
using handler_test::HexOf;
using handler_test::Sent;

namespace {

// Ann leads the family Fam of Bob and Dan; Ann, Bob and Cat play in A0, Dan
// in A1. Ann has three small loudspeakers in two stacks and one message
// style, Bob one big loudspeaker.
constexpr char kWorld[] = R"(
account name=ann password=pw nickname=Ann sex=woman
account name=bob password=pw nickname=Bob
account name=cat password=pw nickname=Cat sex=woman
account name=dan password=pw nickname=Dan
group id=0
channel group=0 index=0 name=A0 capacity=100
channel group=0 index=1 name=A1 capacity=100
family id=1 name=Fam leader=ann members=bob,dan
item owner=ann code=100000 slot=200 amount=2 active=yes
item owner=ann code=100070 slot=201 active=yes
item owner=ann code=100000 slot=202
item owner=bob code=100140 slot=200 active=yes
)";

const std::string kAnn = "416e6e00";
const std::string kBob = "426f6200";
const std::string kCat = "43617400";
const std::string kDan = "44616e00";

struct Players {
    devserver::Session& ann;
    devserver::Session& bob;
    devserver::Session& cat;
    devserver::Session& dan;
};

// Cat sits in a room of her own; what the logins sent is taken.
Players LogInAll(Harness& h)
{
    auto& ann = h.LogIn("ann", "pw", 0, 0);
    auto& bob = h.LogIn("bob", "pw", 0, 0);
    auto& cat = h.LogIn("cat", "pw", 0, 0);
    auto& dan = h.LogIn("dan", "pw", 0, 1);
    h.Run(cat, 2004, "4300" "00");
    h.Take();
    return {ann, bob, cat, dan};
}

TEST(DevServerChatTest, LobbyChatReachesTheChannelsLobbyBothWays)
{
    Harness h(kWorld);
    auto [ann, bob, cat, dan] = LogInAll(h);
    // Cat, in a room, and Dan, in another channel, hear none of it.
    h.Run(ann, 2012, HexOf("hi") + "00");
    EXPECT_EQ(h.Take(), (std::vector<Sent>{{ann.id, 2013, kAnn + "686900"}, {bob.id, 2013, kAnn + "686900"}}));
    h.Run(bob, 2012, HexOf("yo") + "00");
    EXPECT_EQ(h.Take(), (std::vector<Sent>{{ann.id, 2013, kBob + "796f00"}, {bob.id, 2013, kBob + "796f00"}}));
    // Nor does a player in a room speak to the lobby.
    h.Run(cat, 2012, HexOf("hi") + "00");
    EXPECT_EQ(h.Take(), (std::vector<Sent>{}));
    h.Run(dan, 2012, HexOf("hi") + "00");
    EXPECT_EQ(h.Take(), (std::vector<Sent>{{dan.id, 2013, kDan + "686900"}}));
    h.Run(ann, 2012, HexOf("hi"));
    EXPECT_TRUE(h.Closed(ann));
    EXPECT_EQ(h.Reason().rfind("message 2012 does not read", 0), 0u) << h.Reason();
}

TEST(DevServerChatTest, AWhisperReachesAPlayerOfTheChannelOrTellsTheSenderHeIsNotThere)
{
    Harness h(kWorld);
    auto [ann, bob, cat, dan] = LogInAll(h);
    // The target's nickname is found whatever the case of its letters, and
    // the sender is told it under its own spelling.
    h.Run(ann, 2017, HexOf("bOB") + "00" + HexOf("psst") + "00");
    EXPECT_EQ(h.Take(), (std::vector<Sent>{{bob.id, 2019, kAnn + "7073737400"},
                                           {ann.id, 2018, "00000000" + kBob + "7073737400"}}));
    // Both ways, and to a player in a room of the channel.
    h.Run(bob, 2017, kAnn + HexOf("ok") + "00");
    h.Run(ann, 2017, kCat + HexOf("ok") + "00");
    EXPECT_EQ(h.Take(), (std::vector<Sent>{{ann.id, 2019, kBob + "6f6b00"}, {bob.id, 2018, "00000000" + kAnn + "6f6b00"},
                                           {cat.id, 2019, kAnn + "6f6b00"}, {ann.id, 2018, "00000000" + kCat + "6f6b00"}}));
    // Dan plays in another channel, Eve nowhere: the name comes back as sent.
    for (const std::string& target : {kDan, HexOf("Eve") + "00"}) {
        SCOPED_TRACE(target);
        h.Run(ann, 2017, target + HexOf("ok") + "00");
        EXPECT_EQ(h.Take(), (std::vector<Sent>{{ann.id, 2018, "01000000" + target + "6f6b00"}}));
    }
    h.Run(ann, 2017, kBob);
    EXPECT_TRUE(h.Closed(ann));
}

TEST(DevServerChatTest, FamilyChatReachesTheFamilysPlayersOnline)
{
    Harness h(kWorld);
    auto [ann, bob, cat, dan] = LogInAll(h);
    // Bob and Dan, wherever they play, hear Ann; Cat is no member.
    h.Run(ann, 7529, "46616d00" + HexOf("go") + "00");
    const std::string line = "46616d00" + kAnn + "676f00";
    EXPECT_EQ(h.Take(), (std::vector<Sent>{{ann.id, 7530, line}, {bob.id, 7530, line}, {dan.id, 7530, line}}));
    h.Run(dan, 7529, "46616d00" + HexOf("go") + "00");
    EXPECT_EQ(h.To(ann, 7530), std::vector<std::string>{"46616d00" + kDan + "676f00"});
    h.Take();
    // A member gone offline hears nothing.
    h.Disconnect(bob);
    h.Take();
    h.Run(ann, 7529, "46616d00" + HexOf("go") + "00");
    EXPECT_EQ(h.Take(), (std::vector<Sent>{{ann.id, 7530, line}, {dan.id, 7530, line}}));
    // Only to the sender's own family.
    h.Run(ann, 7529, HexOf("Other") + "00" + HexOf("go") + "00");
    h.Run(cat, 7529, "46616d00" + HexOf("go") + "00");
    EXPECT_EQ(h.Take(), (std::vector<Sent>{}));
}

// Each loudspeaker heard spends one of the sender's, with the style he
// asked for while he holds it; once he has none left he alone hears the
// refusal. His items show what is left.
TEST(DevServerChatTest, LoudspeakersReachEveryoneAndCountDownToARefusal)
{
    Harness h(kWorld);
    auto [ann, bob, cat, dan] = LogInAll(h);
    const std::vector<int> ids{ann.id, bob.id, cat.id, dan.id};
    const auto everyone = [&ids](std::uint16_t id, const std::string& payload) {
        std::vector<Sent> sent;
        for (const int to : ids)
            sent.push_back({to, id, payload});
        return sent;
    };
    const struct {
        const char* name;
        std::string request;
        std::vector<Sent> heard;
    } steps[] = {
        {"her style, from the stack in use", "e6860100" + HexOf("a") + "00", everyone(2046, "00000000" + kAnn + "e6860100" "6100")},
        {"her style spent: the default", "e6860100" + HexOf("b") + "00", everyone(2046, "00000000" + kAnn + "e5860100" "6200")},
        {"the default, from the other stack", "e5860100" + HexOf("c") + "00", everyone(2046, "00000000" + kAnn + "e5860100" "6300")},
        {"none left", "e5860100" + HexOf("d") + "00", {{ann.id, 2046, "01000000" + kAnn + "e5860100" "6400"}}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        h.Run(ann, 2045, step.request);
        EXPECT_EQ(h.Take(), step.heard);
    }
    h.Run(ann, 7000);
    EXPECT_EQ(h.Take(), (std::vector<Sent>{{ann.id, 7001, "00000000"}}));

    // Bob's big one, with a style he does not hold; then none of either size.
    h.Run(bob, 2052, "e8860100" + HexOf("B") + "00");
    EXPECT_EQ(h.Take(), everyone(2053, "00000000" + kBob + "e5860100" "4200"));
    h.Run(bob, 2052, "e5860100" + HexOf("B") + "00");
    h.Run(bob, 2045, "e5860100" + HexOf("B") + "00");
    EXPECT_EQ(h.Take(), (std::vector<Sent>{{bob.id, 2053, "01000000" + kBob + "e5860100" "4200"},
                                           {bob.id, 2046, "01000000" + kBob + "e5860100" "4200"}}));
    h.Run(bob, 2052, "e5860100");
    EXPECT_TRUE(h.Closed(bob));
}

// Ten lines in five seconds, of every kind together, and lines as long as
// the client's chat line: more, longer or empty ones go nowhere, and the
// sender keeps his session.
TEST(DevServerChatTest, TooManyTooLongOrEmptyLinesGoNowhere)
{
    Harness h(kWorld);
    auto [ann, bob, cat, dan] = LogInAll(h);
    for (int i = 0; i < 9; ++i)
        h.Run(bob, 2012, HexOf("hi") + "00");
    h.Run(bob, 2017, kAnn + HexOf("hi") + "00");
    EXPECT_EQ(h.To(ann, 2013).size(), 9u);
    EXPECT_EQ(h.To(ann, 2019).size(), 1u);
    h.Take();
    h.Run(bob, 2012, HexOf("hi") + "00");
    h.Run(bob, 2017, kAnn + HexOf("hi") + "00");
    h.Run(bob, 7529, "46616d00" + HexOf("hi") + "00");
    h.Run(bob, 2052, "e5860100" + HexOf("hi") + "00");
    // Only the loudspeaker says no; it is still his.
    EXPECT_EQ(h.Take(), (std::vector<Sent>{{bob.id, 2053, "01000000" + kBob + "e5860100" "686900"}}));
    h.Advance(std::chrono::milliseconds(4999));
    h.Run(bob, 2012, HexOf("hi") + "00");
    EXPECT_EQ(h.Take(), (std::vector<Sent>{}));
    h.Advance(std::chrono::milliseconds(1));
    h.Run(bob, 2012, HexOf("hi") + "00");
    EXPECT_EQ(h.To(ann, 2013).size(), 1u);
    h.Take();

    const std::string longest = HexOf(std::string(259, 'x')) + "00";
    const std::string tooLong = HexOf(std::string(260, 'x')) + "00";
    h.Run(ann, 2012, longest);
    EXPECT_EQ(h.To(bob, 2013), std::vector<std::string>{kAnn + longest});
    h.Take();
    const struct {
        std::uint16_t id;
        std::string request;
    } dropped[] = {{2012, tooLong}, {2012, "00"}, {2017, kBob + tooLong}, {2017, kBob + "00"},
                   {7529, "46616d00" + tooLong}, {3011, tooLong}};
    for (const auto& d : dropped) {
        SCOPED_TRACE(d.id);
        h.Run(d.id == 3011 ? cat : ann, d.id, d.request);
        EXPECT_EQ(h.Take(), (std::vector<Sent>{}));
    }
    h.Run(ann, 2045, "e5860100" + tooLong);
    EXPECT_EQ(h.Take(), (std::vector<Sent>{{ann.id, 2046, "01000000" + kAnn + "e5860100" + longest}}));
    EXPECT_FALSE(h.Closed(ann));
    EXPECT_FALSE(h.Closed(cat));
}

} // namespace
