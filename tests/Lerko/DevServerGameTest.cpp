// The development server's game families through its handler table: the
// player record and lists, items, family, mail and rooms, each answer
// checked byte for byte against payloads written out by hand, and requests
// that do not read closing their session.
#include "tests/Lerko/HandlerHarness.h"
#include "tools/devserver/Payload.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

using handler_test::Harness;
using handler_test::Sent;

namespace {

constexpr char kWorld[] = R"(
account name=ann password=pw nickname=Ann sex=woman level=7 g=300 m=20
account name=bob password=pw nickname=Bob sex=man level=9
account name=cat password=pw nickname=Cat sex=woman level=2
account name=dan password=pw character=no nickname=Dan
group id=0
channel group=0 index=0 name=A0 capacity=100
channel group=0 index=1 name=A1 capacity=100
room group=0 channel=0 number=1 name=R1 password=pw song=3 mode=1 closed=5
room group=0 channel=0 number=3 name=R3 closed=0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15
room group=0 channel=1 number=7 name=Other input=mat
item owner=ann code=11001 slot=402 amount=-1 name=Hair expiry=2027 worn=1
item owner=ann code=100052 slot=400 amount=3 name=Horn
item owner=ann code=100000 slot=200 amount=2 active=yes
item owner=ann code=100071 slot=201 active=yes
item owner=bob code=1 slot=400
mail id=5 to=ann from=Sys title=Hi date=D item=100052
mail id=6 to=ann from=Bob title=Yo read=yes
mail id=7 to=bob from=Sys title=X
family id=9 name=Fam leader=bob members=ann slogan=Go intro=We honour=50 emblem=3 rank=2
friend owner=ann name=bob
black owner=ann name=zed
notice to=bob from=cat
account name=gus password=pw nickname=Gus state=online
account name=gia password=pw nickname=Gia sex=woman state=online
account name=gil password=pw nickname=Gil state=online
channel group=0 index=2 name=A2 capacity=100
room group=0 channel=2 number=0 state=empty name=E
room group=0 channel=2 number=4 name=Ring ring=ring level-picture=1 mode=2 sub-mode=1 input=mat seated=gus,gia
room group=0 channel=2 number=5 name=Gem ring=diamond diamond-order=9 level-picture=2 mode=5 password=x state=playing seated=gil closed=1
)";

std::string Repeat(const std::string& hex, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += hex;
    return out;
}

const std::string kNone = "ffffff7f";  // no item

// Ann, Bob and Cat in channel A0: Ann opens room "A" (number 2) and Bob
// takes a seat in it, Cat stays in the lobby; what they were sent is taken.
struct ThreeDancers {
    devserver::Session& ann;
    devserver::Session& bob;
    devserver::Session& cat;
};

ThreeDancers AnnHostsAndBobJoins(Harness& h)
{
    auto& ann = h.LogIn("ann", "pw", 0, 0);
    auto& bob = h.LogIn("bob", "pw", 0, 0);
    auto& cat = h.LogIn("cat", "pw", 0, 0);
    h.Run(ann, 2004, "4100" "00");
    h.Run(bob, 3002, "02000000" "00");
    h.Take();
    return {ann, bob, cat};
}

TEST(DevServerGameTest, ThePlayerRecordByteForByte)
{
    Harness h(kWorld);
    auto& ann = h.LogIn("ann", "pw");
    h.Run(ann, 2000);
    const std::string expected =
        "00000000" "416e6e00"            // status, "Ann"
        "00" "00" "00" "00" "01"         // woman, not married, no couple, couple style, keyboard
        "07000000" "68100000" +          // level 7 and its threshold, 4200 experience
        Repeat("00000000", 6) +          // games to MVP grade
        Repeat("00000000", 4) +          // judgement totals
        "2c010000" "14000000"            // 300 G, 20 M
        "18" "00" "00000000" "5a000000" "00"  // a bag of 24 slots, P points, body 90, skin
        "ffff" "ffff" "c900" "c800"      // no title or badge; the style in bag slot 201, the loudspeaker in 200
        + Repeat("ffff", 10) +           // nothing else in use
        "00000000" "00"                  // not ranked, a spare byte
        + Repeat(kNone, 4) +             // base look: the defaults
        "ffff" "9201" + Repeat("ffff", 9) +  // the hair from bag slot 402
        "46616d00" "0900" "01" "00000000" "01" "00"  // "Fam" 9, a member, in the family, no note
        + Repeat("00000000", 5) + "ffffffff" "0000"  // dance and week values, no best score, no medals
        + Repeat("00000000", 9) + "00" "00000000";   // lottery and spares, online time
    EXPECT_EQ(h.Take(), (std::vector<Sent>{{ann.id, 2001, expected}}));

    // An account that has made no character has no record.
    auto& dan = h.LogIn("dan", "pw");
    h.Run(dan, 2000);
    EXPECT_EQ(h.Take(), (std::vector<Sent>{{dan.id, 2001, "01000000"}}));
}

TEST(DevServerGameTest, TheRecordNamesTheBagSlotOfEachKindOfGoodInUse)
{
    // A radar, a double-calorie card and a letter paper in use; the record
    // orders its pairs character background, list background, pencil,
    // loudspeaker, radar, consumption card, double score, then double
    // calorie before skin, body shape and effect, then room host,
    // invisibility and letter paper.
    Harness h(R"(
account name=ann password=pw nickname=Ann
item owner=ann code=100141 slot=410 active=yes
item owner=ann code=100410 slot=411 active=yes
item owner=ann code=100759 slot=412 active=yes
item owner=ann code=100725 slot=413
)");
    auto& ann = h.LogIn("ann", "pw");
    h.Take();
    h.Run(ann, 2000);
    const auto record = h.To(ann, 2001);
    ASSERT_EQ(record.size(), 1u);
    const std::string pairs =
        Repeat("ffff", 4) + "9a01" + Repeat("ffff", 2) + "9b01" + Repeat("ffff", 5) + "9c01" + "00000000" "00";
    EXPECT_NE(record[0].find(pairs), std::string::npos) << record[0];
}

TEST(DevServerGameTest, UserFriendAndBlackListsAndTheirChanges)
{
    Harness h(kWorld);
    auto& ann = h.LogIn("ann", "pw", 0, 0);
    auto& bob = h.LogIn("bob", "pw", 0, 0);
    h.LogIn("dan", "pw", 0, 1);  // another channel

    h.Run(ann, 2010);
    // two users, last piece; nickname, level, sex, keyboard, in no room, no badge
    EXPECT_EQ(h.Take(), (std::vector<Sent>{{ann.id, 2011, "02000000" "00"
                                                           "416e6e00" "07000000" "00" "01" "ffffffff" + kNone +
                                                           "426f6200" "09000000" "01" "01" "ffffffff" + kNone}}));
    h.Run(ann, 2031);
    EXPECT_EQ(h.Take(), (std::vector<Sent>{{ann.id, 2032, "00000000" "01000000" "426f6200"}}));
    h.Run(ann, 2059);  // a black-listed name that is no account goes as it stands
    EXPECT_EQ(h.Take(), (std::vector<Sent>{{ann.id, 2060, "00000000" "01000000" "7a656400"}}));

    // Cat's notice waited for Bob's friend list, once.
    h.Run(bob, 2031);
    EXPECT_EQ(h.Take(), (std::vector<Sent>{{bob.id, 2032, "00000000" "00000000"}, {bob.id, 2047, "43617400"}}));
    h.Run(bob, 2031);
    EXPECT_EQ(h.Take(), (std::vector<Sent>{{bob.id, 2032, "00000000" "00000000"}}));

    // Bob adds Ann, who is online and hears of it at once.
    h.Run(bob, 2033, "416e6e00");
    EXPECT_EQ(h.Take(), (std::vector<Sent>{{bob.id, 2034, "416e6e00" "00000000"}, {ann.id, 2047, "426f6200"}}));
    const struct {
        const char* name;
        const char* nickname;
    } refused[] = {{"already a friend", "416e6e00"}, {"himself", "426f6200"}, {"nobody", "4e6f00"},
                   {"no character", "44616e00"}};
    for (const auto& r : refused) {
        SCOPED_TRACE(r.name);
        h.Run(bob, 2033, r.nickname);
        EXPECT_EQ(h.Take(), (std::vector<Sent>{{bob.id, 2034, std::string(r.nickname) + "01000000"}}));
    }

    // Ann adds Cat, who is not online: the notice waits for her.
    h.Run(ann, 2033, "43617400");
    EXPECT_EQ(h.Take(), (std::vector<Sent>{{ann.id, 2034, "43617400" "00000000"}}));
    auto& cat = h.LogIn("cat", "pw", 0, 0);
    h.Run(cat, 2031);
    EXPECT_EQ(h.Take(), (std::vector<Sent>{{cat.id, 2032, "00000000" "00000000"}, {cat.id, 2047, "416e6e00"}}));

    // Black-listing a friend takes him off the friends.
    h.Run(ann, 2061, "426f6200");
    EXPECT_EQ(h.Take(), (std::vector<Sent>{{ann.id, 2062, "426f6200" "00000000"}}));
    h.Run(ann, 2031);
    EXPECT_EQ(h.Take(), (std::vector<Sent>{{ann.id, 2032, "00000000" "01000000" "43617400"}}));
    h.Run(ann, 2059);
    EXPECT_EQ(h.Take(), (std::vector<Sent>{{ann.id, 2060, "00000000" "02000000" "7a656400" "426f6200"}}));
    h.Run(ann, 2035, "426f6200");  // no friend any more
    EXPECT_EQ(h.Take(), (std::vector<Sent>{{ann.id, 2036, "426f6200" "01000000"}}));
    h.Run(ann, 2063, "7a656400");
    EXPECT_EQ(h.Take(), (std::vector<Sent>{{ann.id, 2064, "7a656400" "00000000"}}));
    h.Run(ann, 2063, "7a656400");
    EXPECT_EQ(h.Take(), (std::vector<Sent>{{ann.id, 2064, "7a656400" "01000000"}}));
    h.Run(ann, 2035, "43617400");
    EXPECT_EQ(h.Take(), (std::vector<Sent>{{ann.id, 2036, "43617400" "00000000"}}));
}

TEST(DevServerGameTest, ItemsFamilyAndMailByteForByte)
{
    Harness h(kWorld);
    auto& ann = h.LogIn("ann", "pw");
    h.Run(ann, 7000);
    // four items; slot, code, amount, not expired, expiry, first tip, name, level 1
    EXPECT_EQ(h.Take(), (std::vector<Sent>{{ann.id, 7001, "04000000"
                                                           "9201" "f92a0000" "ffffffff" "00" "3230323700" "00" "4861697200" "01000000"
                                                           "9001" "d4860100" "03000000" "00" "00" "00" "486f726e00" "01000000"
                                                           "c800" "a0860100" "02000000" "00" "00" "00" "00" "01000000"
                                                           "c900" "e7860100" "01000000" "00" "00" "00" "00" "01000000"}}));

    h.Run(ann, 7504, "46616d00");
    // found, "Fam", leader "Bob", "Go", "We", honour 50, emblem 3, 0, two members, place 2
    EXPECT_EQ(h.Take(), (std::vector<Sent>{{ann.id, 7505, "00000000" "46616d00" "426f6200" "476f00" "576500"
                                                           "32000000" "0300" "0000" "0200" "02000000"}}));
    h.Run(ann, 7504, "66616d00");  // names compare exactly
    EXPECT_EQ(h.Take(), (std::vector<Sent>{{ann.id, 7505, "ffffffff"}}));
    h.Run(ann, 7508);
    // members afresh: the leader, then Ann, each with the level; applicants afresh: none
    EXPECT_EQ(h.Take(), (std::vector<Sent>{{ann.id, 7509, "01" "02000000" "01"
                                                           "426f6200" "09000000" "00" "00000000"
                                                           "416e6e00" "07000000" "00" "00000000"},
                                           {ann.id, 7509, "00" "00000000" "01"}}));
    auto& cat = h.LogIn("cat", "pw");
    h.Run(cat, 7508);
    EXPECT_EQ(h.Take(), (std::vector<Sent>{{cat.id, 7509, "01" "00000000" "01"}, {cat.id, 7509, "00" "00000000" "01"}}));

    // The three forms of the mail check; the list kind repeats what was asked.
    const std::string mails = "05000000" "53797300" "486900" "4400" "00" "d4860100"
                              "06000000" "426f6200" "596f00" "00" "01" + kNone;
    const struct {
        const char* request;
        const char* kind;
    } checks[] = {{"", "00"}, {"00", "00"}, {"01", "01"}, {"00000000", "00"}};
    for (const auto& c : checks) {
        SCOPED_TRACE(c.request);
        h.Run(ann, 6000, c.request);
        EXPECT_EQ(h.Take(), (std::vector<Sent>{{ann.id, 6001, "02000000" + std::string(c.kind) + mails}}));
    }
    h.Run(cat, 6000, "00");
    EXPECT_EQ(h.Take(), (std::vector<Sent>{{cat.id, 6001, "00000000" "00"}}));
}

// An occupant record: nickname, level, MVP grade, sex, device (keyboard
// unless given), team 0, not ready, body, skin, no pose, standing actor,
// family, the look.
std::string Occupant(const std::string& nicknameHex, const std::string& levelHex, const std::string& sex,
                     const std::string& body, const std::string& worn, const std::string& family = "46616d00" "0900",
                     const std::string& device = "01", const std::string& x = "00000000")
{
    return nicknameHex + "00" + levelHex + "00000000" + sex + device + "00" "00" + body + "00" "ff" "01" "01" + x +
           Repeat("00000000", 2) + family + Repeat(kNone, 4) + worn;
}

const std::string kBob = Occupant("426f62", "09000000", "01", "6e000000", Repeat(kNone, 11));
const std::string kAnn = Occupant("416e6e", "07000000", "00", "5a000000", kNone + "f92a0000" + Repeat(kNone, 9));
// Ann on a free place beside the others: 40 units to the right or left.
std::string AnnAt(const std::string& x)
{
    return Occupant("416e6e", "07000000", "00", "5a000000", kNone + "f92a0000" + Repeat(kNone, 9), "46616d00" "0900",
                    "01", x);
}

TEST(DevServerGameTest, CreateListEnterAndLeaveRoomsByteForByte)
{
    Harness h(kWorld);
    auto& ann = h.LogIn("ann", "pw", 0, 0);
    auto& bob = h.LogIn("bob", "pw", 0, 0);
    auto& cat = h.LogIn("cat", "pw", 0, 0);

    h.Run(ann, 2002);
    // number, waiting, name, no ring, no diamond order, locked, keyboard, mode 1, sub-mode,
    // no players, no men, five open dancer seats, spare, level picture, spares
    const std::string r1 = "01000000" "01" "523100" "00" "00000000" "01" "01" "01" "00" "00" "00" "05"
                           "00000000" "00" "00" "00" "00";
    const std::string r3 = "03000000" "01" "523300" "00" "00000000" "00" "01" "00" "00" "00" "00" "00"
                           "00000000" "00" "00" "00" "00";
    EXPECT_EQ(h.Take(), (std::vector<Sent>{{ann.id, 2003, "02000000" "00" + r1 + r3}}));
    auto& dan = h.LogIn("dan", "pw", 0, 1);  // each channel lists its own rooms
    h.Run(dan, 2002);
    EXPECT_EQ(h.Take(), (std::vector<Sent>{{dan.id, 2003, "01000000" "00"
                                                           "07000000" "01" "4f7468657200" "00" "00000000" "00" "00" "00" "00"
                                                           "00" "00" "06" "00000000" "00" "00" "00" "00"}}));

    // Bob makes room 2, the first free number, and sits in seat 0 as host.
    h.Run(bob, 2004, "4200" "00");
    const std::string header = "02000000" "00" "00" "4200" "00" "00000000" "00000000" "00000000"
                               "00" "00" "00" "00" "00" "00" "ff";
    const std::string r2 = "02000000" "01" "4200" "00" "00000000" "00" "01" "00" "00" "01" "01" "06"
                           "00000000" "00" "00" "00" "00";
    // The others in the channel see the room come and Bob go into it.
    EXPECT_EQ(h.Take(), (std::vector<Sent>{{bob.id, 2005, "00000000" + header + "01" "01" + Repeat("00000000", 3)},
                                           {ann.id, 2006, r2}, {bob.id, 2006, r2}, {cat.id, 2006, r2},
                                           {ann.id, 2028, "426f6200" "02000000"}, {cat.id, 2028, "426f6200" "02000000"}}));

    // Ann enters seat 1 and stands beside Bob; she sees the whole room, Bob
    // sees her arrive.
    h.Run(ann, 3002, "02000000" "00");
    std::string seats = "00" "01000000" + kBob + "01" "01000000" + AnnAt("00000c42");
    for (int i = 2; i < 16; ++i)
        seats += devserver::ToHex({static_cast<std::uint8_t>(i)}) + "00000000";
    const std::string state = "02000000" "02" "01" "06";
    EXPECT_EQ(h.Take(), (std::vector<Sent>{{ann.id, 3003, "00000000" "02000000" "01" "00" "4200" "00" "00000000"
                                                           "00000000" "00000000" "00" "00" "00" "00" "00" "00" "ff"
                                                           "00" + seats},
                                           {bob.id, 3004, "00" "01" + AnnAt("00000c42")},
                                           {ann.id, 2009, state}, {bob.id, 2009, state}, {cat.id, 2009, state},
                                           {bob.id, 2028, "416e6e00" "02000000"}, {cat.id, 2028, "416e6e00" "02000000"}}));

    const struct {
        const char* name;
        const char* request;
        const char* code;
    } refused[] = {{"no such room", "09000000" "00", "ffffffff"},
                   {"wrong password", "01000000" "6e6f00", "fdffffff"},
                   {"no free seat", "03000000" "00", "feffffff"},
                   {"in another channel only", "07000000" "00", "ffffffff"}};
    for (const auto& r : refused) {
        SCOPED_TRACE(r.name);
        h.Run(cat, 3002, r.request);
        EXPECT_EQ(h.Take(), (std::vector<Sent>{{cat.id, 3003, "01000000" + std::string(r.code)}}));
    }

    // The host leaves: Ann's seat becomes the host's.
    h.Run(bob, 3005);
    const std::string left = "02000000" "01" "00" "06";
    EXPECT_EQ(h.Take(), (std::vector<Sent>{{bob.id, 3006, "00000000"}, {ann.id, 3007, "00" "01" "00"},
                                           {ann.id, 2009, left}, {bob.id, 2009, left}, {cat.id, 2009, left},
                                           {ann.id, 2028, "426f6200" "ffffffff"}, {cat.id, 2028, "426f6200" "ffffffff"}}));
    h.Run(bob, 3005);
    EXPECT_EQ(h.Take(), (std::vector<Sent>{{bob.id, 3006, "01000000"}}));
    // The last player leaves a player's room: it goes, and so does she,
    // from her room and from the channel.
    h.Disconnect(ann);
    EXPECT_EQ(h.Take(), (std::vector<Sent>{{bob.id, 2007, "02000000"}, {cat.id, 2007, "02000000"},
                                           {bob.id, 2028, "416e6e00" "ffffffff"}, {cat.id, 2028, "416e6e00" "ffffffff"},
                                           {bob.id, 2027, "416e6e00"}, {cat.id, 2027, "416e6e00"}}));
    EXPECT_EQ(h.World().FindRoom(0, 0, 2), nullptr);
    // The right password opens the locked room; a room of the world stays
    // when empty.
    h.Run(cat, 3002, "01000000" "707700");
    const auto entered = h.To(cat, 3003);
    ASSERT_EQ(entered.size(), 1u);
    EXPECT_EQ(entered[0].substr(0, 16), "00000000" "01000000");
    h.Run(cat, 3005);
    h.Take();
    EXPECT_NE(h.World().FindRoom(0, 0, 1), nullptr);
}

// Channel A2 holds an empty slot, a ring room of mat dancers seated from
// the start and a locked diamond room that is playing.
TEST(DevServerGameTest, RoomsInEveryStateWithRingsAndDiamondsByteForByte)
{
    Harness h(kWorld);
    auto& ann = h.LogIn("ann", "pw", 0, 2);
    h.Run(ann, 2002);
    // number, state, name, ring kind, diamond order, locked, input, mode, sub-mode,
    // players, men, capacity, spare, level picture, spares
    EXPECT_EQ(h.Take(), (std::vector<Sent>{{ann.id, 2003, "03000000" "00"
        "00000000" "00" "4500"       "00" "00000000" "00" "01" "00" "00" "00" "00" "06" "00000000" "00" "00" "00" "00"
        "04000000" "01" "52696e6700" "01" "00000000" "00" "00" "02" "01" "02" "01" "06" "00000000" "01" "00" "00" "00"
        "05000000" "02" "47656d00"   "02" "09000000" "01" "01" "05" "00" "01" "01" "05" "00000000" "02" "00" "00" "00"}}));

    const struct {
        const char* name;
        const char* request;
        const char* code;
    } refused[] = {{"an empty slot", "00000000" "00", "ffffffff"},
                   {"playing, with the password", "05000000" "7800", "fcffffff"},
                   {"playing, without it", "05000000" "00", "fcffffff"}};
    for (const auto& r : refused) {
        SCOPED_TRACE(r.name);
        h.Run(ann, 3002, r.request);
        EXPECT_EQ(h.Take(), (std::vector<Sent>{{ann.id, 3003, "01000000" + std::string(r.code)}}));
    }

    // Ann takes the first open seat after Gus, the host, and Gia, who dance
    // on the room's mats, Gus at the middle and Gia beside him; nobody else
    // is there to hear her come, and she stands on the other side.
    h.Run(ann, 3002, "04000000" "00");
    const std::string noFamily = "00" "ffff";
    std::string seats =
        "00" "01000000" + Occupant("477573", "01000000", "01", "6e000000", Repeat(kNone, 11), noFamily, "00") +
        "01" "01000000" +
        Occupant("476961", "01000000", "00", "5a000000", Repeat(kNone, 11), noFamily, "00", "00000c42") +
                        "02" "01000000" + AnnAt("00000cc2");
    for (int i = 3; i < 16; ++i)
        seats += devserver::ToHex({static_cast<std::uint8_t>(i)}) + "00000000";
    // room 4 "Ring", her seat 2, mode 2 and sub-mode 1, Gus's seat 0 as host
    EXPECT_EQ(h.Take(), (std::vector<Sent>{{ann.id, 3003, "00000000" "04000000" "02" "00" "52696e6700" "00" "00000000"
                                                           "00000000" "00000000" "02" "01" "00" "00" "00" "00" "ff"
                                                           "00" + seats},
                                           {ann.id, 2009, "04000000" "03" "01" "06"}}));
}

// A channel's two hundred rooms of the longest names go in two pieces, and
// no number is left for another.
TEST(DevServerGameTest, AFullChannelListsItsRoomsInPiecesAndRefusesANewOne)
{
    std::string world = "account name=ann password=pw nickname=Ann\ngroup id=0\nchannel group=0 index=0 name=A0 capacity=9\n";
    for (int n = 0; n < 200; ++n) {
        const std::string number = std::to_string(1000 + n).substr(1);
        world += "room group=0 channel=0 number=" + std::to_string(n) + " name=" + std::string(21, 'r') + number + "\n";
    }
    Harness h(world);
    auto& ann = h.LogIn("ann", "pw", 0, 0);
    h.Run(ann, 2002);
    const auto pieces = h.To(ann, 2003);
    h.Take();
    ASSERT_EQ(pieces.size(), 2u);
    // 159 records of 50 bytes with more to follow, then the last 41
    EXPECT_EQ(pieces[0].substr(0, 10), "9f000000" "01");
    EXPECT_EQ(pieces[0].size(), 2 * (5 + 159 * 50u));
    EXPECT_EQ(pieces[0].substr(10, 100), "00000000" "01" + Repeat("72", 21) + "303030" "00" "00" "00000000" "00" "01" "00" "00"
                                        "00" "00" "06" "00000000" "00" "00" "00" "00");
    EXPECT_EQ(pieces[1].substr(0, 10), "29000000" "00");
    EXPECT_EQ(pieces[1].size(), 2 * (5 + 41 * 50u));

    h.Run(ann, 2004, "4100" "00");
    EXPECT_EQ(h.Take(), (std::vector<Sent>{{ann.id, 2005, "01000000"}}));
}

TEST(DevServerGameTest, TheHostClosesOpensAndClearsSeatsAndRenamesTheRoom)
{
    Harness h(kWorld);
    auto& ann = h.LogIn("ann", "pw", 0, 0);
    auto& bob = h.LogIn("bob", "pw", 0, 0);
    h.Run(ann, 2004, "4100" "00");
    h.Run(bob, 3002, "02000000" "00");
    h.Take();

    h.Run(ann, 3008, "03");  // a portrait's seat, one byte
    EXPECT_EQ(h.Take(), (std::vector<Sent>{{ann.id, 3009, "0302"}, {bob.id, 3009, "0302"},
                                           {ann.id, 2009, "02000000" "02" "01" "05"},
                                           {bob.id, 2009, "02000000" "02" "01" "05"}}));
    h.Run(ann, 3008, "03000000");  // an actor's seat, four bytes
    EXPECT_EQ(h.Take(), (std::vector<Sent>{{ann.id, 3009, "0300"}, {bob.id, 3009, "0300"},
                                           {ann.id, 2009, "02000000" "02" "01" "06"},
                                           {bob.id, 2009, "02000000" "02" "01" "06"}}));
    // Anyone else, or the host on his own seat, hears the seat as it is.
    h.Run(bob, 3008, "03");
    EXPECT_EQ(h.Take(), (std::vector<Sent>{{bob.id, 3009, "0300"}}));
    h.Run(ann, 3008, "00");
    EXPECT_EQ(h.Take(), (std::vector<Sent>{{ann.id, 3009, "0001"}}));
    h.Run(bob, 3000, "5800");
    EXPECT_EQ(h.Take(), (std::vector<Sent>{{bob.id, 3001, "4100"}}));
    // The host's new name reaches the room, and the lobby in the settings
    // change's record, which ends a byte sooner than the list's.
    h.Run(ann, 3000, "4e657700");
    const std::string changed = "02000000" "01" "4e657700" "00" "00000000" "00" "01" "00" "00" "02" "01" "06"
                                "00000000" "00" "00" "00";
    EXPECT_EQ(h.Take(), (std::vector<Sent>{{ann.id, 3001, "4e657700"}, {bob.id, 3001, "4e657700"},
                                           {ann.id, 2020, changed}, {bob.id, 2020, changed}}));

    // Bob is removed: the room hears it, Bob is sent back to the lobby.
    h.Run(ann, 3008, "01");
    EXPECT_EQ(h.Take(), (std::vector<Sent>{{ann.id, 3009, "0103"}, {bob.id, 3010, ""},
                                           {ann.id, 2009, "02000000" "01" "00" "06"},
                                           {bob.id, 2009, "02000000" "01" "00" "06"},
                                           {ann.id, 2028, "426f6200" "ffffffff"}}));
    EXPECT_EQ(bob.room, -1);
    h.Run(ann, 3008, "10");
    EXPECT_TRUE(h.Closed(ann));
    EXPECT_EQ(h.Reason(), "message 3008 names seat 16");
}

TEST(DevServerGameTest, RoomChatReachesEveryoneInTheRoomUnderTheSpeakersName)
{
    Harness h(kWorld);
    auto [ann, bob, cat] = AnnHostsAndBobJoins(h);
    // "hi" from Bob: Ann and Bob hear "Bob", "hi"; Cat, in no room, nothing.
    h.Run(bob, 3011, "686900");
    EXPECT_EQ(h.Take(), (std::vector<Sent>{{ann.id, 3012, "426f6200" "686900"}, {bob.id, 3012, "426f6200" "686900"}}));
    h.Run(cat, 3011, "686900");
    EXPECT_EQ(h.Take(), (std::vector<Sent>{}));
    EXPECT_FALSE(h.Closed(cat));
    h.Run(ann, 3011, "6869");  // no terminating NUL
    EXPECT_TRUE(h.Closed(ann));
}

// A dancer's walk: everyone in the room hears it with his seat, the walker
// too, and whoever comes in later finds him where he last stood.
TEST(DevServerGameTest, ADancersWalkReachesTheRoomAndStaysWithHim)
{
    Harness h(kWorld);
    auto [ann, bob, cat] = AnnHostsAndBobJoins(h);
    // Bob walks right (3) from (10, 0, -20): 10.0f is 00002041, -20.0f 0000a0c1.
    h.Run(bob, 4033, "03" "00" "00002041" "00000000" "0000a0c1");
    const std::string walking = "01" "03" "00" "00002041" "00000000" "0000a0c1";
    EXPECT_EQ(h.Take(), (std::vector<Sent>{{ann.id, 4034, walking}, {bob.id, 4034, walking}}));
    // He stops at x 25.5 (0000cc41), facing right.
    h.Run(bob, 4033, "03" "01" "0000cc41" "00000000" "0000a0c1");
    const std::string standing = "01" "03" "01" "0000cc41" "00000000" "0000a0c1";
    EXPECT_EQ(h.Take(), (std::vector<Sent>{{ann.id, 4034, standing}, {bob.id, 4034, standing}}));

    // Cat comes in: Bob's occupant record carries his last state, Ann's the
    // standing figure at the origin she entered with. Cat takes the first
    // place of the floor's front that no one stands near: the middle is
    // Ann's, 35 to the right stands in the way of Bob's tag, so 35 to the left.
    h.Run(cat, 3002, "02000000" "00");
    EXPECT_EQ(cat.actor.x, -35.0f);
    EXPECT_EQ(cat.actor.z, 0.0f);
    const auto seats = h.To(cat, 3003);
    ASSERT_EQ(seats.size(), 1u);
    const std::string bobsRecord = "426f6200" "09000000" "00000000" "01" "01" "00" "00" "6e000000" "00" "ff"
                                   "03" "01" "0000cc41" "00000000" "0000a0c1";
    EXPECT_NE(seats[0].find(bobsRecord), std::string::npos) << seats[0];
    const std::string annsRecord = "416e6e00" "07000000" "00000000" "00" "01" "00" "00" "5a000000" "00" "ff"
                                   "01" "01" + Repeat("00000000", 3);
    EXPECT_NE(seats[0].find(annsRecord), std::string::npos) << seats[0];
    h.Take();

    // Leaving and coming back puts him on the first free place again, 35 to
    // the right of Ann (00000c42).
    h.Run(bob, 3005);
    h.Run(bob, 3002, "02000000" "00");
    const auto arrival = h.To(ann, 3004);
    ASSERT_EQ(arrival.size(), 1u);
    EXPECT_EQ(arrival[0], "00" "01" + Occupant("426f62", "09000000", "01", "6e000000", Repeat(kNone, 11), "46616d00" "0900",
                                               "01", "00000c42"));
    h.Take();

    // An onlooker has no figure to walk: his request goes nowhere.
    h.Run(cat, 3005);
    devserver::Room* room = h.World().FindRoom(0, 0, 2);
    ASSERT_NE(room, nullptr);
    for (int seat = 2; seat < 6; ++seat)
        room->seats[static_cast<std::size_t>(seat)].state = devserver::Seat::State::Closed;
    h.Run(cat, 3002, "02000000" "00");
    EXPECT_EQ(cat.room, 2);
    h.Take();
    h.Run(cat, 4033, "00" "00" + Repeat("00000000", 3));
    EXPECT_EQ(h.Take(), (std::vector<Sent>{}));
    // Nor does one from a player in no room.
    auto& dan = h.LogIn("dan", "pw", 0, 0);
    h.Run(dan, 4033, "00" "00" + Repeat("00000000", 3));
    EXPECT_EQ(h.Take(), (std::vector<Sent>{}));
    EXPECT_FALSE(h.Closed(dan));

    // A direction or kind the scene does not know, or a short request,
    // ends the session.
    const struct {
        const char* payload;
        const char* reason;
    } bad[] = {{"04" "00" "000000000000000000000000", "message 4033 names direction 4 and kind 0"},
               {"00" "02" "000000000000000000000000", "message 4033 names direction 0 and kind 2"},
               {"00" "00" "0000000000000000000000", "message 4033 does not read"}};
    for (const auto& b : bad) {
        SCOPED_TRACE(b.payload);
        Harness fresh(kWorld);
        auto& walker = fresh.LogIn("ann", "pw", 0, 0);
        fresh.Run(walker, 2004, "4100" "00");
        fresh.Take();
        fresh.Run(walker, 4033, b.payload);
        EXPECT_TRUE(fresh.Closed(walker));
        EXPECT_EQ(fresh.Reason().rfind(b.reason, 0), 0u) << fresh.Reason();
    }
}

TEST(DevServerGameTest, RequestsThatDoNotReadCloseTheirSession)
{
    const struct {
        std::uint16_t id;
        const char* payload;
        const char* reason;
    } cases[] = {
        {2000, "00", "message 2000 has 1 bytes beyond its fields"},
        {2033, "416e6e", "message 2033 does not read"},
        {2033, "4142434445464748494a4b4c4d4e4f505100", "message 2033 does not read"},  // 17 bytes
        {2061, "", "message 2061 does not read"},
        {6000, "0000", "message 6000 has 2 bytes beyond its fields"},
        {7000, "01", "message 7000 has 1 bytes beyond its fields"},
        {7504, "46616d", "message 7504 does not read"},
        {2004, "4100", "message 2004 does not read"},
        {3002, "0100", "message 3002 does not read"},
        {3008, "0100", "message 3008 does not read"},
        {3005, "00", "message 3005 has 1 bytes beyond its fields"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        Harness h(kWorld);
        auto& ann = h.LogIn("ann", "pw", 0, 0);
        auto& bob = h.LogIn("bob", "pw", 0, 0);
        h.Run(ann, c.id, c.payload);
        EXPECT_TRUE(h.Closed(ann));
        EXPECT_EQ(h.Reason().rfind(c.reason, 0), 0u) << h.Reason();
        EXPECT_EQ(h.Take(), (std::vector<Sent>{{bob.id, 2027, "416e6e00"}}));  // nothing but her going
        h.Run(bob, 2000);
        EXPECT_FALSE(h.Closed(bob));
    }
    Harness h(kWorld);
    auto& stranger = h.Connect();
    h.Run(stranger, 3002, "01000000" "00");
    EXPECT_EQ(h.Reason(), "message 3002 before a login");
}

} // namespace

namespace {

// The README's demo world has something for every family to answer.
TEST(DevServerGameTest, TheDemoWorldAnswersEveryFamily)
{
    std::ifstream in(testing_support::SourceDir() + "/data/world.txt", std::ios::binary);
    ASSERT_TRUE(in);
    Harness h(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
    auto& dancer = h.LogIn("dancer", "dancer", 0, 0);
    auto& sally = h.LogIn("sally", "sally", 0, 0);
    const auto firstInt = [](const std::vector<std::string>& answers) {
        if (answers.empty())
            return std::string("none");
        return answers[0].substr(0, 8);
    };
    h.Run(dancer, 2031);
    EXPECT_EQ(h.To(dancer, 2047), std::vector<std::string>{"c0f2c0f200"});  // Lily's nickname
    h.Run(dancer, 7000);
    // The clothes, the loudspeakers and styles, the cards, the bag's goods,
    // the discount card and the family's dissolution card, the wardrobe's
    // clothes (four, and nine more for the companion's wardrobe) and set
    // and the two rings; the welcome, sally's note, her bill and lily's
    // proposal.
    EXPECT_EQ(firstInt(h.To(dancer, 7001)), "1d000000");
    h.Run(dancer, 6000, "00");
    EXPECT_EQ(firstInt(h.To(dancer, 6001)), "04000000");
    const std::string family = "d0c7b9e2cee8cdc5";  // Sally's family
    h.Run(sally, 7504, family + "00");
    EXPECT_EQ(firstInt(h.To(sally, 7505)), "00000000");
    h.Run(sally, 2073);
    EXPECT_EQ(h.To(sally, 2076), std::vector<std::string>{"58020000"});  // 600 minutes
    h.Take();

    // Dancer and Sally chat both ways, in the lobby, by whisper and in
    // their family, and Sally's big loudspeaker reaches both.
    h.Run(dancer, 2012, "686900");
    h.Run(sally, 2017, handler_test::HexOf("\xce\xe8\xd5\xdf\xd0\xa1\xc1\xd6") + "00" "686900");
    h.Run(sally, 7529, family + "00" "686900");
    h.Run(sally, 2052, "e6860100" "686900");
    for (const auto* s : {&dancer, &sally}) {
        EXPECT_EQ(h.To(*s, 2013).size(), 1u);
        EXPECT_EQ(h.To(*s, 7530).size(), 1u);
        EXPECT_EQ(firstInt(h.To(*s, 2053)), "00000000");
    }
    EXPECT_EQ(h.To(dancer, 2019).size(), 1u);
    EXPECT_EQ(firstInt(h.To(sally, 2018)), "00000000");
    h.Take();

    h.Run(dancer, 2002);
    EXPECT_EQ(firstInt(h.To(dancer, 2003)), "0b000000");
    h.Run(dancer, 3002, "01000000" "00");
    EXPECT_EQ(firstInt(h.To(dancer, 3003)), "00000000");
    h.Take();
    h.Run(sally, 2000);
    const auto record = h.To(sally, 2001);
    ASSERT_EQ(record.size(), 1u);
    EXPECT_NE(record[0].find(family), std::string::npos);
}

} // namespace
