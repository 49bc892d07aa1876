// The development server's profile family through its handler table: a
// player's profile with and without its private details, the spouse's on
// its own request, the own details saved or refused, the jigsaw merge, the
// radar and the room invitation; each answer checked byte for byte against
// payloads written out by hand.
#include "tests/Lerko/HandlerHarness.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

using handler_test::Harness;
using handler_test::Sent;

namespace {

// Ann and Bob are married; Bob shows his details, Ann keeps hers. Bob holds
// the six pieces of puzzle 0, two of piece 3, and the last piece of
// puzzle 7.
constexpr char kWorld[] = R"(
account name=ann password=pw nickname=Ann sex=woman level=7 g=300 m=20
account name=bob password=pw nickname=Bob level=9
account name=cat password=pw nickname=Cat sex=woman level=2
account name=dan password=pw character=no nickname=Dan
account name=gus password=pw nickname=Gus state=online
account name=gil password=pw nickname=Gil state=online
group id=0
channel group=0 index=0 name=A0 capacity=100
channel group=0 index=1 name=A1 capacity=100
room group=0 channel=1 number=4 name=R seated=gus
room group=0 channel=0 number=1 name=Locked password=pw
profile account=ann dan=2 dan-points=350 wins=3 draws=1 losses=2 perfect=100 good=50 bad=5 miss=4 honour=2 mvp=1 medals=1,12 online=125 award=180 companion=30 bills=no address=Home age=20 city=Town qq=123 sign=Leo text=Hi
profile account=bob dan=1 dan-points=120 wins=10 losses=5 perfect=200 good=16 bad=2 miss=1 best=5000 weekly-score=900 weekly-wins=2 weekly-games=3 medals=3 online=60 award=120 public=yes age=30 city=City qq=9 sign=Ram
couple partners=ann,bob ring=103
item owner=bob code=959 slot=402 amount=-1 worn=1
item owner=bob code=1000100 slot=300
item owner=bob code=1000101 slot=301
item owner=bob code=1000102 slot=302
item owner=bob code=1000103 slot=303 amount=2
item owner=bob code=1000104 slot=304
item owner=bob code=1000105 slot=305
item owner=bob code=1000153 slot=306
item owner=ann code=100141 slot=410
item owner=cat code=100141 slot=410 active=yes
puzzle index=0 reward=200001 name=Wings
puzzle index=1 reward=100140 name=Horn
)";

const std::string kAnn = "416e6e00";
const std::string kBob = "426f6200";
const std::string kCat = "43617400";
const std::string kNone = "ffffff7f";  // no item

std::string Repeat(const std::string& hex, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += hex;
    return out;
}

// Bob's profile up to his privacy switches, on the dance mat.
const std::string kBobHead =
    "00000000" + kBob + "01" + kAnn + "67"  // found, a man, married to Ann with ring 103
    "09000000" "201c0000"                   // level 9 and its 7200 experience
    "00000000" "00000000"                   // no G or M coins
    "00000000" "00000000" "00000000"        // honour, MVP count, insignia
    "00"                                    // dance mat
    "0f000000" "0a000000" "00000000" "05000000"  // 15 games: 10 won, none drawn, 5 lost
    "c8000000" "10000000" "02000000" "01000000"  // 200 perfect, 16 good, 2 bad, 1 miss
    "6e000000" "00" + kNone +               // body 110, a status byte, no character background
    "78000000" "01000000"                   // 120 dan points, dan 1
    "84030000" "02000000" "03000000"        // the week: 900, 2 of 3
    "88130000" "0400"                       // best 5000, medal 3
    + Repeat(kNone, 4) +                    // base clothing: the defaults
    kNone + "bf030000" + Repeat(kNone, 9) + // wearing hair 959
    "00" "ffff" "ff" "00000000" "00" "00"   // no family
    "00000000" "00000000"                   // no energy spent
    "01" "01" "01";                         // bills and invitations received, details open

const std::string kBobTail =
    "00000000"                                          // the tail value
    "3f000000" + Repeat("00000000", 6) + "00080000" +   // puzzle 0 whole, piece 11 of puzzle 7
    "3c000000" "78000000" "00000000";                   // 60 minutes online, the prize at 120, none in the companion

// Bob's private details: no address, 30, "City", "9", "Ram", no text.
const std::string kBobDetails = "00" "1e" "4369747900" "3900" "52616d00" "00";

const std::string kAnnHead =
    "00000000" + kAnn + "00" + kBob + "67"  // a woman married to Bob
    "07000000" "68100000"                   // level 7, 4200 experience
    "2c010000" "14000000"                   // 300 G, 20 M
    "02000000" "01000000" "00000000"        // honour 2, MVP 1, no insignia
    "01"                                    // keyboard
    "06000000" "03000000" "01000000" "02000000"  // 6 games: 3 won, 1 drawn, 2 lost
    "64000000" "32000000" "05000000" "04000000"  // 100, 50, 5, 4
    "5a000000" "00" + kNone +               // body 90
    "5e010000" "02000000"                   // 350 dan points, dan 2
    + Repeat("00000000", 3) +               // no week
    "ffffffff" "0108"                       // no best score, medals 1 and 12
    + Repeat(kNone, 4) + Repeat(kNone, 11) +
    "00" "ffff" "ff" "00000000" "00" "00"
    "00000000" "00000000"
    "00" "01" "00";                         // no bills, invitations, details kept

const std::string kAnnTail = "00000000" + Repeat("00000000", 8) + "7d000000" "b4000000" "1e000000";

// Her details: "Home", 20, "Town", "123", "Leo", "Hi".
const std::string kAnnDetails = "486f6d6500" "14" "546f776e00" "31323300" "4c656f00" "486900";

TEST(DevServerProfileTest, AProfileCarriesItsPrivateDetailsToItsOwnerOrWhenOpen)
{
    Harness h(kWorld);
    auto& cat = h.LogIn("cat", "pw", 0, 0);
    auto& bob = h.LogIn("bob", "pw", 0, 0);
    h.Run(bob, 1007, "00");

    // Bob opened his details: Cat sees them, and his wife's nickname, for
    // which her client asks next.
    h.Run(cat, 2037, kBob);
    EXPECT_EQ(h.Take(), (std::vector<Sent>{{cat.id, 2038, kBobHead + kBobDetails + kBobTail}}));
    // Ann keeps hers: nobody else is told them, she is.
    h.Run(cat, 2037, kAnn);
    EXPECT_EQ(h.Take(), (std::vector<Sent>{{cat.id, 2038, kAnnHead + kAnnTail}}));
    auto& ann = h.LogIn("ann", "pw", 0, 0);
    h.Run(ann, 2037, kAnn);
    EXPECT_EQ(h.Take(), (std::vector<Sent>{{ann.id, 2038, kAnnHead + kAnnDetails + kAnnTail}}));

    // Nobody of that nickname, or an account without its character.
    for (const std::string nickname : {"4e6f00", "44616e00"}) {
        h.Run(cat, 2037, nickname);
        EXPECT_EQ(h.Take(), (std::vector<Sent>{{cat.id, 2038, "01000000"}}));
    }
}

// The player record says whom its player is married to, with the ring, and
// carries the profile's results.
TEST(DevServerProfileTest, TheRecordOfAMarriedPlayerByteForByte)
{
    Harness h(kWorld);
    auto& bob = h.LogIn("bob", "pw");
    h.Run(bob, 2000);
    const std::string expected =
        "00000000" + kBob +
        "01" "03" + kAnn + "67" "01"             // a man, married to Ann, ring 103, keyboard
        "09000000" "201c0000"                    // level 9, 7200 experience
        "0f000000" "0a000000" "00000000" "05000000" "00000000" "00000000"  // games to MVP grade
        "c8000000" "10000000" "02000000" "01000000"                        // judgement totals
        "00000000" "00000000"                    // no coins
        "18" "00" "00000000" "6e000000" "00"     // a bag of 24 slots, P points, body 110, skin
        + Repeat("ffff", 14) +                   // nothing in use
        "00000000" "00" + Repeat(kNone, 4) +
        "ffff" "9201" + Repeat("ffff", 9) +      // the hair from bag slot 402
        "00" "ffff" "ff" "00000000" "00" "00"    // no family
        "78000000" "01000000" "84030000" "02000000" "03000000"  // dan 1 at 120 points, the week
        "88130000" "0400"                        // best 5000, medal 3
        + Repeat("00000000", 9) + "00" "3c000000";  // online an hour
    EXPECT_EQ(h.Take(), (std::vector<Sent>{{bob.id, 2001, expected}}));
}

TEST(DevServerProfileTest, TheOwnDetailsAreSavedOrRefusedWhole)
{
    Harness h(kWorld);
    auto& ann = h.LogIn("ann", "pw", 0, 0);
    auto& cat = h.LogIn("cat", "pw", 0, 0);

    // Everything received, details open, 21 in "Rome", "77", "Fish", "Yo".
    h.Run(ann, 2043, "01" "01" "01" "15" "526f6d6500" "373700" "4669736800" "596f00");
    EXPECT_EQ(h.Take(), (std::vector<Sent>{{ann.id, 2044, "00000000"}}));
    // Open now: Cat is told them, the address the world gave beside them.
    h.Run(cat, 2037, kAnn);
    std::string head = kAnnHead;
    head.replace(head.size() - 6, 6, "010101");
    EXPECT_EQ(h.Take(), (std::vector<Sent>{{cat.id, 2038, head + "486f6d6500" "15" "526f6d6500" "373700" "4669736800" "596f00" +
                                                                kAnnTail}}));

    // The house computer's form ends before the text, which stays.
    h.Run(ann, 2043, "00" "00" "00" "00" "00" "00" "00");
    EXPECT_EQ(h.Take(), (std::vector<Sent>{{ann.id, 2044, "00000000"}}));
    const devserver::Profile& p = h.World().FindAccount("ann")->profile;
    EXPECT_FALSE(p.receiveBills || p.receiveInvites || p.openDetails);
    EXPECT_EQ(p.age, 0);
    EXPECT_EQ(p.city, "");
    EXPECT_EQ(p.text, "Yo");

    const struct {
        const char* why;
        const char* payload;
    } refused[] = {
        {"an age of 121", "01" "01" "01" "79" "00" "00" "00" "00"},
        {"an age of 255", "01" "01" "01" "ff" "00" "00" "00" "00"},
        {"a switch of 2", "02" "01" "01" "15" "00" "00" "00" "00"},
        {"cut short before the constellation", "01" "01" "01" "15" "526f6d6500" "373700"},
        {"cut short in the switches", "01" "01"},
        {"nothing", ""},
        {"a city of 13 bytes", "01" "01" "01" "15" "41424344454647484950515253" "00" "00" "00" "00"},
        {"a text with no end", "01" "01" "01" "15" "00" "00" "00" "596f"},
        {"bytes after the text", "01" "01" "01" "15" "00" "00" "00" "00" "00"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.why);
        h.Run(ann, 2043, r.payload);
        EXPECT_EQ(h.Take(), (std::vector<Sent>{{ann.id, 2044, "01000000"}}));
        EXPECT_FALSE(h.Closed(ann));
        EXPECT_FALSE(p.receiveBills || p.openDetails);
        EXPECT_EQ(p.age, 0);
        EXPECT_EQ(p.text, "Yo");
    }
}

TEST(DevServerProfileTest, ACompletePuzzleIsMergedIntoItsRewardByMail)
{
    Harness h(kWorld);
    auto& bob = h.LogIn("bob", "pw", 0, 0);
    h.Run(bob, 3502, "00");
    EXPECT_EQ(h.Take(), (std::vector<Sent>{{bob.id, 3503, "00000000"}}));
    // One piece of each spent: the second piece 3 stays, as does puzzle 7's.
    h.Run(bob, 2037, kBob);
    const auto profile = h.To(bob, 2038);
    ASSERT_EQ(profile.size(), 1u);
    const std::string masks = "08000000" + Repeat("00000000", 6) + "00080000";
    EXPECT_NE(profile[0].find(masks), std::string::npos) << profile[0];
    h.Take();
    // The reward waits in his mailbox: from 系统, "拼图奖励", unread, Wings 200001.
    h.Run(bob, 6000, "00");
    EXPECT_EQ(h.Take(), (std::vector<Sent>{{bob.id, 6001, "01000000" "00"
                                                           "01000000" "cfb5cdb300" "c6b4cdbcbdb1c0f800" "00" "00"
                                                           "410d0300"}}));

    const struct {
        const char* why;
        const char* puzzle;
        const char* result;
    } notMerged[] = {
        {"merged already", "00", "01000000"},
        {"one piece of twelve", "07", "03000000"},  // no reward for puzzle 7 either
        {"no pieces", "01", "01000000"},
        {"no reward", "02", "03000000"},
        {"no such puzzle", "08", "03000000"},
    };
    for (const auto& n : notMerged) {
        SCOPED_TRACE(n.why);
        h.Run(bob, 3502, n.puzzle);
        EXPECT_EQ(h.Take(), (std::vector<Sent>{{bob.id, 3503, n.result}}));
    }
    EXPECT_EQ(h.World().mail.size(), 1u);
}

TEST(DevServerProfileTest, TheRadarOfAPlayerWhoHoldsOneFindsAPlayersGroupAndChannel)
{
    Harness h(kWorld);
    auto& cat = h.LogIn("cat", "pw", 0, 0);
    auto& bob = h.LogIn("bob", "pw", 0, 1);
    auto& ann = h.LogIn("ann", "pw");  // choosing a server
    const struct {
        const char* who;
        std::string nickname;
        std::string answer;
    } cases[] = {
        {"in group 0, channel 1", kBob, "00000000" "00000000" "01000000"},
        {"on the server selection", kAnn, "00000000" "ffffffff" "ffffffff"},
        {"seated by the world in channel 1", "47757300", "00000000" "00000000" "01000000"},
        {"playing elsewhere", "47696c00", "00000000" "ffffffff" "ffffffff"},
        {"without a character", "44616e00", "02000000"},
        {"nobody", "4e6f00", "02000000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.who);
        h.Run(cat, 2050, c.nickname);
        EXPECT_EQ(h.Take(), (std::vector<Sent>{{cat.id, 2051, c.nickname + c.answer}}));
    }
    // Bob holds no radar.
    h.Run(bob, 2050, kCat);
    EXPECT_EQ(h.Take(), (std::vector<Sent>{{bob.id, 2051, kCat + "03000000"}}));
    h.Disconnect(bob);
    h.Take();
    h.Run(cat, 2050, kBob);
    EXPECT_EQ(h.Take(), (std::vector<Sent>{{cat.id, 2051, kBob + "01000000"}}));
    h.Run(ann, 2050, kCat);
    EXPECT_EQ(h.Take(), (std::vector<Sent>{{ann.id, 2051, kCat + "00000000" "00000000" "00000000"}}));
}

TEST(DevServerProfileTest, AnInvitationReachesAPlayerOfTheInvitersChannel)
{
    Harness h(kWorld);
    auto& ann = h.LogIn("ann", "pw", 0, 0);
    auto& bob = h.LogIn("bob", "pw", 0, 0);
    h.LogIn("cat", "pw", 0, 1);

    // From the lobby nobody is invited.
    h.Run(ann, 2057, kBob);
    EXPECT_EQ(h.Take(), (std::vector<Sent>{}));

    // From her room, number 2: Bob is told, with no password; Cat, in
    // another channel, is not, nor is Ann herself or nobody.
    h.Run(ann, 2004, "4100" "00");
    ASSERT_EQ(ann.room, 2);
    h.Take();
    for (const std::string& nickname : {kCat, kAnn, std::string("4e6f00")}) {
        h.Run(ann, 2057, nickname);
        EXPECT_EQ(h.Take(), (std::vector<Sent>{}));
    }
    h.Run(ann, 2057, kBob);
    EXPECT_EQ(h.Take(), (std::vector<Sent>{{bob.id, 2058, kAnn + "02000000" "00"}}));

    // Into the locked room 1, the flag says so.
    h.Run(bob, 3002, "01000000" "707700");
    ASSERT_EQ(bob.room, 1);
    h.Take();
    h.Run(bob, 2057, kAnn);
    EXPECT_EQ(h.Take(), (std::vector<Sent>{{ann.id, 2058, kBob + "01000000" "01"}}));
}

TEST(DevServerProfileTest, RequestsThatDoNotReadCloseTheirSession)
{
    const struct {
        std::uint16_t id;
        const char* payload;
        const char* reason;
    } cases[] = {
        {2037, "", "message 2037 does not read"},
        {2037, "4142434445464748494a4b4c4d4e4f505100", "message 2037 does not read"},  // 17 bytes
        {2050, "426f62", "message 2050 does not read"},
        {2057, "", "message 2057 does not read"},
        {3502, "", "message 3502 does not read"},
        {3502, "0000", "message 3502 has 1 bytes beyond its fields"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        Harness h(kWorld);
        auto& ann = h.LogIn("ann", "pw", 0, 0);
        h.Run(ann, c.id, c.payload);
        EXPECT_TRUE(h.Closed(ann));
        EXPECT_EQ(h.Reason().rfind(c.reason, 0), 0u) << h.Reason();
    }
}

// The demo world has a married couple who can log in, one showing his
// details and one keeping hers, and a puzzle to merge.
TEST(DevServerProfileTest, TheDemoWorldHasACoupleAndAPuzzleToMerge)
{
    std::ifstream in(testing_support::SourceDir() + "/data/world.txt", std::ios::binary);
    ASSERT_TRUE(in);
    Harness h(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
    auto& tom = h.LogIn("tom", "tom", 0, 0);
    auto& jenny = h.LogIn("jenny", "jenny", 0, 0);
    const std::string tomName = handler_test::HexOf("\xCC\xC0\xC4\xB7") + "00";    // 汤姆
    const std::string jennyName = handler_test::HexOf("\xD5\xE4\xC4\xDD") + "00";  // 珍妮
    h.Run(jenny, 2037, tomName);
    const auto tomProfile = h.To(jenny, 2038);
    ASSERT_EQ(tomProfile.size(), 1u);
    EXPECT_EQ(tomProfile[0].substr(0, 8 + tomName.size() + 2 + jennyName.size()), "00000000" + tomName + "01" + jennyName);
    h.Run(tom, 2037, jennyName);
    const auto jennyProfile = h.To(tom, 2038);
    ASSERT_EQ(jennyProfile.size(), 1u);
    EXPECT_EQ(jennyProfile[0].substr(0, 8 + jennyName.size() + 2 + tomName.size()), "00000000" + jennyName + "00" + tomName);
    EXPECT_TRUE(h.World().FindAccount("tom")->profile.openDetails);
    EXPECT_FALSE(h.World().FindAccount("jenny")->profile.openDetails);
    h.Take();
    h.Run(tom, 3502, "00");
    EXPECT_EQ(h.Take(), (std::vector<Sent>{{tom.id, 3503, "00000000"}}));
}

} // namespace
