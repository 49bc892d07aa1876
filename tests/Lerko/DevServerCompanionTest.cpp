// The desktop companion's session with the development server, through its
// handler table, each answer checked byte for byte against payloads written
// out by hand: its login as client kind 1, the channel list with its own
// server group 9, entering a channel of that group, the item list and the
// player record it dresses its figure from, the server configuration with
// the bulletin after it, and the online-time reports that earn the account
// experience.
#include "tests/Lerko/HandlerHarness.h"
#include "tools/devserver/Payload.h"

#include <gtest/gtest.h>

using handler_test::Harness;
using handler_test::HexOf;
using handler_test::Sent;

namespace {

constexpr char kWorld[] = R"(
server companion-exp=3 config-version=7
account name=ann password=pw nickname=Ann sex=woman level=7 g=300 m=20 tickets=4
account name=bob password=pw nickname=Bob
group id=0
group id=9
channel group=0 index=0 name=A0 capacity=100 players=5
channel group=9 index=0 name=C0 capacity=100 players=40
channel group=9 index=1 name=C1 capacity=1 players=1
item owner=ann code=960 slot=2 amount=-1 name=Coat expiry=2027 fits=2
item owner=ann code=971 slot=1 amount=-1 name=Hair fits=1 expired=yes renew-price=30 renew-currency=1
item owner=ann code=11001 slot=402 amount=-1 name=Worn worn=1
bulletin text=Hi
)";

std::string Repeat(const std::string& hex, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += hex;
    return out;
}

const std::string kNone = "ffffff7f";  // no item

// The companion's login: account, password, version 5.3 and client kind 1.
std::string CompanionLogin(const std::string& account, const std::string& password)
{
    return HexOf(account) + "00" + HexOf(password) + "00" + "0500" "0300" "01";
}

// Ann's record as 2001 carries it; the companion reads it up to the
// coupons, the lottery's tickets.
std::string AnnRecord(const std::string& experience)
{
    return "00000000" "416e6e00"                 // status, "Ann"
           "00" "00" "00" "00" "01"              // woman, not married, no partner, no ring, keyboard
           "07000000" + experience +             // level 7, the experience
           Repeat("00000000", 6) +               // games to MVP grade
           Repeat("00000000", 4) +               // judgement totals
           "2c010000" "14000000"                 // 300 G, 20 M
           "18" "00" "00000000" "5a000000" "00"  // bag of 24, no wardrobe, no points, body 90, skin 0
           + Repeat("ffff", 14) +                // nothing in use
           "00000000" "00"                       // not ranked
           + Repeat(kNone, 4) +                  // base look: the defaults
           "ffff" "9201" + Repeat("ffff", 9) +   // the hair of position 402
           "00" "ffff" "ff" "00000000" "00" "00"  // no family
           + Repeat("00000000", 5) + "ffffffff" "0000"  // dance and week values, no best score, no medals
           + "04000000"                          // coupons: 4 tickets
           + Repeat("00000000", 8) + "00" "00000000";  // spares, online time
}

TEST(DevServerCompanionTest, TheWholeLoginSequenceByteForByte)
{
    Harness h(kWorld);
    h.Settings().configFile = {0xAA, 0xBB, 0xCC};
    auto& ann = h.Connect();

    // Version 5.3 and kind 1 are let in; the bulletin waits for the
    // configuration's answer.
    h.Run(ann, 1000, CompanionLogin("ann", "pw"));
    EXPECT_EQ(h.Take(), (std::vector<Sent>{{ann.id, 1001, "00000000" "0500" "0300" "00" "00" "01" "416e6e00" "00"}}));

    // The channel list carries the companion's group 9 after the game's.
    h.Run(ann, 1002);
    EXPECT_EQ(h.Take(), (std::vector<Sent>{{ann.id, 1003,
                                            "03000000" "00"
                                            "0000" "0000" "413000" "64000000" "05000000"
                                            "0900" "0000" "433000" "64000000" "28000000"
                                            "0900" "0100" "433100" "01000000" "01000000"}}));

    // Entering: one result, -2 for a channel that does not exist (a game's
    // channel is none of the companion's), -1 for a full one, 0 entered.
    const struct {
        const char* where;
        const char* result;
    } entries[] = {
        {"0900" "0500", "feffffff"},
        {"0000" "0000", "feffffff"},
        {"0900" "0100", "ffffffff"},
        {"0900" "0000", "00000000"},
    };
    for (const auto& entry : entries) {
        SCOPED_TRACE(entry.where);
        h.Run(ann, 1017, entry.where);
        EXPECT_EQ(h.Take(), (std::vector<Sent>{{ann.id, 1005, entry.result}}));
    }
    EXPECT_TRUE(ann.inChannel);
    EXPECT_EQ(ann.group, 9);
    EXPECT_EQ(ann.channel, 0);
    EXPECT_EQ(h.World().FindChannel(9, 0)->players, 41);
    EXPECT_EQ(h.World().FindChannel(9, 1)->players, 1);
    EXPECT_EQ(h.World().FindChannel(0, 0)->players, 5);

    // The item list: of these the companion keeps the coat, a position
    // below 400 whose term has not run out.
    h.Run(ann, 7000);
    EXPECT_EQ(h.Take(), (std::vector<Sent>{{ann.id, 7001,
                                            "03000000"
                                            "0200" "c0030000" "ffffffff" "00" "3230323700" "00" "436f617400" "01000000"
                                            "0100" "cb030000" "ffffffff" "01" "00" "01" "4861697200" "01000000"
                                            "9201" "f92a0000" "ffffffff" "00" "00" "00" "576f726e00" "01000000"}}));

    h.Run(ann, 2000);
    EXPECT_EQ(h.Take(), (std::vector<Sent>{{ann.id, 2001, AnnRecord("68100000")}}));

    // Without a file (0xFFFFFFFF) the whole file comes in one last piece,
    // then the bulletin.
    h.Run(ann, 2071, "ffffffff");
    EXPECT_EQ(h.Take(), (std::vector<Sent>{{ann.id, 2072, "01000000" "03000000" "03000000" "aabbcc"},
                                           {ann.id, 2016, "486900"}}));
    // Holding the world's version 7: nothing to transfer.
    h.Run(ann, 2071, "07000000");
    EXPECT_EQ(h.Take(), (std::vector<Sent>{{ann.id, 2072, "00000000"}, {ann.id, 2016, "486900"}}));

    // Each report pays 3 for every whole minute since the entry or the last
    // report; the part of a minute left over counts towards the next.
    const struct {
        std::chrono::seconds after;
        const char* gain;
    } reports[] = {
        {std::chrono::seconds(20 * 60 + 30), "3c000000"},  // 20 minutes: 60
        {std::chrono::seconds(29), "00000000"},            // 59 s since
        {std::chrono::seconds(1), "03000000"},             // a minute with the 30 s left over
    };
    for (const auto& report : reports) {
        SCOPED_TRACE(report.gain);
        h.Advance(report.after);
        h.Run(ann, 3806);
        EXPECT_EQ(h.Take(), (std::vector<Sent>{{ann.id, 3807, report.gain}}));
    }
    // The account has them: 4200 + 63.
    h.Run(ann, 2000);
    EXPECT_EQ(h.Take(), (std::vector<Sent>{{ann.id, 2001, AnnRecord("a7100000")}}));
    EXPECT_EQ(h.World().FindAccount("ann")->profile.companionMinutes, 21u);
}

// The game's login still brings the bulletin at once, its configuration
// none, and a session outside the companion's channels earns nothing by
// reporting.
TEST(DevServerCompanionTest, TheGameKeepsItsBulletinAndEarnsNoOnlineTime)
{
    Harness h(kWorld);
    auto& bob = h.Connect();
    h.Run(bob, 1000, HexOf("bob") + "00" + HexOf("pw") + "00" + "0500" "0300" "00");
    const std::vector<Sent> login = h.Take();
    ASSERT_EQ(login.size(), 2u);
    EXPECT_EQ(login[1], (Sent{bob.id, 2016, "486900"}));
    h.Run(bob, 1004, "0000" "0000");
    h.Take();
    h.Run(bob, 2071, "07000000");
    EXPECT_EQ(h.Take(), (std::vector<Sent>{{bob.id, 2072, "00000000"}}));
    const std::uint32_t before = h.World().FindAccount("bob")->experience;
    h.Advance(std::chrono::minutes(30));
    h.Run(bob, 3806);
    EXPECT_EQ(h.Take(), (std::vector<Sent>{{bob.id, 3807, "00000000"}}));
    EXPECT_EQ(h.World().FindAccount("bob")->experience, before);
}

// A report that carries bytes does not read, and the companion's entry
// needs its four bytes.
TEST(DevServerCompanionTest, RequestsThatDoNotReadCloseTheSession)
{
    const struct {
        std::uint16_t id;
        const char* hex;
    } cases[] = {{3806, "00"}, {1017, "0900"}, {1017, "0900" "0000" "00"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hex);
        Harness h(kWorld);
        auto& ann = h.Connect();
        h.Run(ann, 1000, CompanionLogin("ann", "pw"));
        h.Take();
        h.Run(ann, c.id, c.hex);
        EXPECT_TRUE(h.Closed(ann));
        EXPECT_EQ(h.World().FindChannel(9, 0)->players, 40);
    }
}

} // namespace
