// The development server's world file, its payload reader and writer, and
// the routing of its one send function.
#include "tools/devserver/Handlers.h"
#include "tools/devserver/Payload.h"
#include "tools/devserver/World.h"
#include "tools/devserver/handlers/Records.h"
#include "tools/devserver/handlers/RoomRecords.h"
#include "tools/modelgen/Wardrobe.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>

using devserver::Bytes;

namespace {

// The demo world of the sample installation, as the server reads it.
std::optional<devserver::World> DemoWorld()
{
    std::ifstream in(testing_support::SourceDir() + "/data/world.txt", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string error;
    auto world = devserver::ParseWorld(text, "world.txt", error);
    // A file that did not open would reach the parser as empty text, so the stream is checked as
    // well; reading through its buffer leaves its state as opening set it. The check is an EXPECT
    // because ASSERT cannot be used in a function that returns a value, and the callers therefore
    // assert on the result before using it.
    EXPECT_TRUE(in && world) << "data/world.txt: " << error;
    return world;
}

// Text limits count bytes of the stored GBK, not characters or UTF-8 bytes: the four-character
// sign here is 8 bytes, over the limit of 6, while the three-character one read further down takes
// 9 bytes in UTF-8 and is accepted with exactly 6. Onlookers have seats apart from the dancers':
// with 6 to 15 closed, seats 0 to 5 are open, yet none of them is for an onlooker.
TEST(DevServerWorldTest, AMalformedFileIsRefusedWithItsLineNumber)
{
    struct Case {
        const char* text;
        const char* where;  // the line named
        const char* why;    // part of the reason
    };
    const Case cases[] = {
        {"# a comment\n\nshop name=x\n", "world:3:", "unknown record shop"},
        {"account name=a\n", "world:1:", "needs password="},
        {"account name=a password=b level=ten\n", "world:1:", "not a number"},
        {"account name=a password=b levle=3\n", "world:1:", "no field levle"},
        {"account name=a password=b sex=other\n", "world:1:", "sex=other"},
        {"account name=a password=b\naccount name=a password=c\n", "world:2:", "listed twice"},
        {"account name=a password=b version=5\n", "world:1:", "not a version"},
        {"group id=0\nchannel group=1 index=0 name=c capacity=10\n", "world:2:", "no group line names"},
        {"group id=6\n", "world:1:", "outside 0 to 5"},
        {"group id=10\n", "world:1:", "outside 0 to 9"},
        {"bulletin text=\"no end\n", "world:1:", "does not end"},
        {"account name=a password=b nickname=\"a nickname of more than sixteen bytes\"\n", "world:1:", "longer than 16"},
        {"account name=a password=b\n\nfriend owner=a name=zed\naccount name=zed2 password=c\n", "world:3:",
         "zed, which is no account"},
        {"group id=0\nchannel group=0 index=0 name=c capacity=10\nroom group=0 channel=0 number=1 closed=16\n",
         "world:3:", "not 0 to 15"},
        {"group id=0\nchannel group=0 index=0 name=c capacity=10\nroom group=0 channel=0 number=1\n"
         "room group=0 channel=0 number=1\n",
         "world:4:", "listed twice in its channel"},
        {"account name=a password=b\nitem owner=a code=1 slot=400 worn=11\n", "world:2:", "outside 0 to 10"},
        {"group id=0\nchannel group=0 index=0 name=c capacity=10\nroom group=0 channel=0 number=200\n", "world:3:",
         "outside 0 to 199"},
        {"group id=0\nchannel group=0 index=0 name=c capacity=10\nroom group=0 channel=0 number=1 seated=a\n"
         "account name=a password=b\n",
         "world:3:", "a, whose account is not state=online"},
        {"group id=0\nchannel group=0 index=0 name=c capacity=10\nroom group=0 channel=0 number=1 seated=a\n"
         "room group=0 channel=0 number=2 seated=a\naccount name=a password=b state=online\n",
         "world:4:", "a is seated in two rooms"},
        {"group id=0\nchannel group=0 index=0 name=c capacity=10\nroom group=0 channel=0 number=1 seated=zed\n",
         "world:3:", "zed, which is no account"},
        {"group id=0\nchannel group=0 index=0 name=c capacity=10\n"
         "room group=0 channel=0 number=1 closed=1,2,3,4,5,6,7,8,9,10,11,12,13,14,15 seated=a,b\n",
         "world:3:", "no open seat for b"},
        {"group id=0\nchannel group=0 index=0 name=c capacity=10\nroom group=0 channel=0 number=1 state=empty seated=a\n",
         "world:3:", "an empty room has seated players"},
        {"group id=5\nchannel group=5 index=0 name=m capacity=10\nroom group=5 channel=0 number=1 mode=1\n",
         "world:3:", "a match room plays mode 0"},
        {"group id=0\nchannel group=0 index=0 name=c capacity=10\nroom group=0 channel=0 number=1 ring=gold\n",
         "world:3:", "ring=gold"},
        {"account name=a password=b\nitem owner=a code=100052 slot=200 active=yes\n", "world:2:",
         "not item 100052"},
        {"account name=a password=b\nitem owner=a code=100000 slot=200 active=yes\n"
         "item owner=a code=100140 slot=201 active=yes\n",
         "world:3:", "active item of its kind already"},
        {"account name=a password=b\nfamily id=1 name=\"thirteen byte\" leader=a\n", "world:2:", "longer than 12"},
        {"account name=a password=b\nnotice to=a from=zed\n", "world:2:", "zed, which is no account"},
        {"offer key=1 item=2 price=3 name=a\noffer key=1 item=4 price=5 name=b\n", "world:2:", "listed twice"},
        {"offer key=1 item=2 price=3\n", "world:1:", "needs name="},
        {"set-member set=100 item=2 name=a\n", "world:1:", "outside 300000"},
        {"set-member set=300001 item=1 name=a\nset-member set=300001 item=2 name=b\n"
         "set-member set=300001 item=3 name=c\nset-member set=300001 item=4 name=d\n"
         "set-member set=300001 item=5 name=e\nset-member set=300001 item=6 name=f\n"
         "set-member set=300001 item=7 name=g\n",
         "world:7:", "more than six members"},
        {"group id=0\nchannel group=0 index=0 name=c capacity=10\naccount name=a password=- state=online\n"
         "room group=0 channel=0 number=1 watching=a ready=a\n",
         "world:4:", "ready a is no dancer"},
        {"group id=0\nchannel group=0 index=0 name=c capacity=10\naccount name=a password=- state=online\n"
         "room group=0 channel=0 number=1 watching=a walker=a\n",
         "world:4:", "walker a is no dancer"},
        {"group id=0\nchannel group=0 index=0 name=c capacity=10\n"
         "room group=0 channel=0 number=1 closed=6,7,8,9,10,11,12,13,14,15 watching=a\n",
         "world:3:", "no open onlooker seat for a"},
        {"group id=0\nchannel group=0 index=0 name=c capacity=10\nroom group=0 channel=0 number=1 scene=19\n",
         "world:3:", "outside 0 to 18"},
        {"group id=0\nchannel group=0 index=0 name=c capacity=10\nroom group=0 channel=0 number=1 lover=zed\n",
         "world:3:", "lover zed is not seated"},
        {"playlist owner=zed songs=1\n", "world:1:", "zed, which is no account"},
        {"account name=a password=b\nplaylist owner=a songs=1,x\n", "world:2:", "x is not a song index"},
        {"profile account=zed\n", "world:1:", "zed, which is no account"},
        {"account name=a password=b\nprofile account=a\nprofile account=a dan=2\n", "world:3:", "two profiles"},
        {"account name=a password=b\nprofile account=a medals=1,13\n", "world:2:", "medal 13 is not 1 to 12"},
        {"account name=a password=b\nprofile account=a dan=101\n", "world:2:", "outside 0 to 100"},
        {"account name=a password=b\nprofile account=a age=256\n", "world:2:", "outside 0 to 255"},
        {"account name=a password=b\nprofile account=a sign=\"白羊座座\"\n", "world:2:", "longer than 6"},
        {"account name=a password=b\nprofile account=a public=maybe\n", "world:2:", "neither yes nor no"},
        {"account name=a password=b\ncouple partners=a\n", "world:2:", "a couple is two accounts"},
        {"account name=a password=b\ncouple partners=a,a\n", "world:2:", "a couple is two accounts"},
        {"account name=a password=b\naccount name=c password=d\ncouple partners=a,c ring=99\n", "world:3:",
         "outside 100 to 105"},
        {"account name=a password=b\naccount name=c password=d character=no\ncouple partners=a,c\n", "world:3:",
         "c, which is no account with a character"},
        {"account name=a password=b\naccount name=c password=d\naccount name=e password=f\n"
         "couple partners=a,c\ncouple partners=e,a\n",
         "world:5:", "a is married twice"},
        {"puzzle index=8 reward=1 name=x\n", "world:1:", "outside 0 to 7"},
        {"puzzle index=0 reward=1 name=x\npuzzle index=0 reward=2 name=y\n", "world:2:", "puzzle 0 is listed twice"},
        {"puzzle index=0 name=x\n", "world:1:", "needs reward="},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        EXPECT_FALSE(devserver::ParseWorld(c.text, "world", error).has_value());
        // Searching backwards from position 0 asks whether the error begins with the text, so the
        // file and line have to stand at the front; the reason may stand anywhere in the message.
        EXPECT_EQ(error.rfind(c.where, 0), 0u) << error;
        EXPECT_NE(error.find(c.why), std::string::npos) << error;
    }
}

TEST(DevServerWorldTest, RecordsReadWithTheirDefaultsAndTextsBecomeGbk)
{
    std::string error;
    const auto world = devserver::ParseWorld(
        "server version=5.4 oldest-client=5.2 text=\"a b\" stage-variant=0\n"
        "account name=a password=b nickname=\"舞者\" sex=woman level=7 g=10 m=20 state=banned tutorial=3\n"
        "account name=c password=d character=no open-options=yes default-options=yes version=5.3  # a comment\n"
        "group id=1 name=\"一区\"\n"
        "channel group=1 index=4 name=\"x # y\" capacity=9 players=9\n"
        "room group=1 channel=4 number=3 closed=0,15\n",
        "world", error);
    ASSERT_TRUE(world) << error;
    EXPECT_EQ(world->server.version.minor, 4);
    EXPECT_EQ(world->server.oldestClient.minor, 2);
    EXPECT_EQ(world->server.answerText, "a b");
    EXPECT_EQ(world->server.stageVariant, 0);
    ASSERT_EQ(world->accounts.size(), 2u);
    const devserver::Account& a = world->accounts[0];
    // Two characters, three bytes each in the UTF-8 source and two each once stored as GBK.
    EXPECT_EQ(a.nickname, "\xCE\xE8\xD5\xDF");
    EXPECT_EQ(a.sex, 0);
    EXPECT_EQ(a.level, 7);
    EXPECT_EQ(a.gCoins, 10);
    EXPECT_EQ(a.mCoins, 20);
    EXPECT_EQ(a.state, devserver::Account::State::Banned);
    EXPECT_EQ(a.tutorial, 3);
    EXPECT_TRUE(a.hasCharacter);
    // An absent value is kept apart from any real one: without version= or default-options= the
    // account holds nothing, not a zero version or blank options.
    EXPECT_FALSE(a.answerVersion.has_value());
    EXPECT_FALSE(a.options.has_value());
    const devserver::Account& c = world->accounts[1];
    EXPECT_FALSE(c.hasCharacter);
    EXPECT_TRUE(c.openOptions);
    // The stored options of a first save: keys A S W D and the four arrows,
    // the three volumes at their middle.
    const devserver::Bytes options = {0, 0, 0, 0, 0, 0, 0x1E, 0x1F, 0x11, 0x20, 0xCB, 0xD0, 0xC8, 0xCD, 0x7F, 0x7F,
                                      0x7F, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // Of the 32 bytes, offsets 6 to 13 hold the eight keys and 14 to 16 the volumes; the rest is
    // zero.
    EXPECT_EQ(c.options, options);
    EXPECT_EQ(c.sex, 1);
    ASSERT_TRUE(c.answerVersion.has_value());
    EXPECT_EQ(c.answerVersion->minor, 3);
    EXPECT_EQ(world->groups.at(0).name, "\xD2\xBB\xC7\xF8");
    // Inside quotes a # belongs to the text, so the channel keeps its whole name, while the #
    // after the second account's last field starts a comment that the parser drops.
    EXPECT_EQ(world->channels.at(0).name, "x # y");
    const devserver::Room& room = world->rooms.at(0);
    EXPECT_EQ(room.seats[0].state, devserver::Seat::State::Closed);
    EXPECT_EQ(room.seats[1].state, devserver::Seat::State::Open);
    EXPECT_EQ(room.seats[15].state, devserver::Seat::State::Closed);
}

// A profile may come before its account's line; what it leaves out is a
// new player's: no best score, bills and invitations received, the
// details kept private.
TEST(DevServerWorldTest, ProfilesCouplesAndPuzzlesRead)
{
    std::string error;
    const auto world = devserver::ParseWorld(
        "profile account=a dan=3 dan-points=800 wins=1 draws=2 losses=3 perfect=4 good=5 bad=6 miss=7 best=99 "
        "weekly-score=8 weekly-wins=9 weekly-games=10 honour=11 mvp=12 medals=1,3,12 online=13 award=14 companion=15 "
        "bills=no invites=no public=yes address=\"上海\" age=20 city=c qq=123 sign=\"白羊座\" text=\"a b\"\n"
        "account name=a password=b nickname=A\n"
        "account name=c password=d nickname=C sex=woman\n"
        "account name=e password=f nickname=E\n"
        "couple partners=c,a ring=104\n"
        "puzzle index=7 reward=200001 name=W\n",
        "world", error);
    ASSERT_TRUE(world) << error;
    const devserver::Account& a = world->accounts[0];
    const devserver::Profile& p = a.profile;
    // Seventeen counters are compared in one go; the best score is checked alone, since it can be
    // -1, for none.
    EXPECT_EQ(std::vector<std::uint32_t>({p.danGrade, p.danPoints, p.wins, p.draws, p.losses, p.perfect, p.good, p.bad,
                                          p.miss, p.weeklyScore, p.weeklyWins, p.weeklyGames, p.honour, p.mvp,
                                          p.onlineMinutes, p.awardMinutes, p.companionMinutes}),
              std::vector<std::uint32_t>({3, 800, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}));
    EXPECT_EQ(p.bestScore, 99);
    // Medal n is bit n - 1: 1 gives 0x001, 3 gives 0x004 and 12 gives 0x800, together 0x805.
    EXPECT_EQ(p.medals, 0x0805);  // medals 1, 3 and 12
    EXPECT_FALSE(p.receiveBills);
    EXPECT_FALSE(p.receiveInvites);
    EXPECT_TRUE(p.openDetails);
    EXPECT_EQ(p.address, "\xC9\xCF\xBA\xA3");
    EXPECT_EQ(p.age, 20);
    EXPECT_EQ(p.city, "c");
    EXPECT_EQ(p.qq, "123");
    EXPECT_EQ(p.sign, "\xB0\xD7\xD1\xF2\xD7\xF9");
    EXPECT_EQ(p.text, "a b");
    // The marriage is stored on both accounts, by account name and not by nickname, with the ring
    // on each. The couple line names c first, yet a gets c just as c gets a.
    EXPECT_EQ(a.spouse, "c");
    EXPECT_EQ(a.ring, 104);
    EXPECT_EQ(world->accounts[1].spouse, "a");
    EXPECT_EQ(world->accounts[1].ring, 104);

    const devserver::Account& e = world->accounts[2];
    EXPECT_TRUE(e.spouse.empty());
    EXPECT_EQ(e.profile.bestScore, -1);
    EXPECT_EQ(e.profile.medals, 0);
    EXPECT_TRUE(e.profile.receiveBills && e.profile.receiveInvites);
    EXPECT_FALSE(e.profile.openDetails);

    ASSERT_EQ(world->puzzles.size(), 1u);
    EXPECT_EQ(world->puzzles[0].index, 7);
    EXPECT_EQ(world->puzzles[0].reward, 200001);
    EXPECT_EQ(world->puzzles[0].name, "W");
    // Puzzle 7 has twelve pieces after the six of each other puzzle.
    EXPECT_EQ(devserver::PieceCode(0, 0), 1000100);
    // Codes run on from 1000100 with six for each of puzzles 0 to 6: puzzle 6, piece 5 is 1000100
    // + 6 * 6 + 5 = 1000141. Puzzle 7 starts at 1000142, so its last piece, 11, is 1000153.
    EXPECT_EQ(devserver::PieceCode(6, 5), 1000141);
    EXPECT_EQ(devserver::PieceCode(7, 11), 1000153);
    EXPECT_EQ(devserver::PiecesOf(6), 6);
    EXPECT_EQ(devserver::PiecesOf(7), 12);

    const std::string accounts = devserver::DescribeAccounts(*world);
    // The line break in the searched text is part of the check: nothing may follow the spouse, and
    // for an unmarried account nothing may follow the tutorials.
    EXPECT_NE(accounts.find("  a / b: level 1, 0 tutorials passed, married to c\n"), std::string::npos) << accounts;
    EXPECT_NE(accounts.find("  e / f: level 1, 0 tutorials passed\n"), std::string::npos) << accounts;
}

// The game's six groups and the desktop companion's group 9, whose
// channels differ in their players so that the companion's choice shows.
TEST(DevServerWorldTest, TheDemoWorldHasEveryLoginCaseAndSixGroupsBesideTheCompanions)
{
    const auto world = DemoWorld();
    ASSERT_TRUE(world);
    std::set<std::uint16_t> ids;
    for (const devserver::Group& g : world->groups)
        ids.insert(g.id);
    EXPECT_EQ(ids, (std::set<std::uint16_t>{0, 1, 2, 3, 4, 5, devserver::kCompanionGroup}));
    std::set<std::int32_t> companionCrowds;
    for (const devserver::Channel& c : world->channels)
        if (c.group == devserver::kCompanionGroup)
            companionCrowds.insert(c.players);
    EXPECT_GE(companionCrowds.size(), 2u);
    bool withoutCharacter = false, banned = false, online = false, v54 = false;
    for (const devserver::Account& a : world->accounts) {
        // The four cases may be spread over different accounts, but a missing character counts
        // only on an account in the normal state.
        withoutCharacter = withoutCharacter || (!a.hasCharacter && a.state == devserver::Account::State::Normal);
        banned = banned || a.state == devserver::Account::State::Banned;
        online = online || a.state == devserver::Account::State::Online;
        v54 = v54 || (a.answerVersion && a.answerVersion->minor == 4);
    }
    EXPECT_TRUE(withoutCharacter && banned && online && v54);
    // The server itself is at minor version 3, which makes the account that answers with 4 the
    // exception.
    EXPECT_EQ(world->server.version.minor, 3);
}

// What the desktop companion has to show with the demo world: dancer's
// wardrobe, the items below slot 400 whose term has not run out, fills
// three pages of six and holds a ring (the pack items 1421 to 1432, shown
// as a picture) and a woman's glove (posed on the hand mannequin); he has
// tickets for the jukebox, and lily, who can log in, has none.
TEST(DevServerWorldTest, TheDemoWorldFillsTheCompanionsWardrobeAndJukebox)
{
    auto world = DemoWorld();
    ASSERT_TRUE(world);
    std::set<std::int32_t> shown;
    std::size_t clothes = 0;
    for (const devserver::Item& item : world->items)
        if (item.owner == "dancer" && item.slot < 400 && !item.expired) {
            shown.insert(item.code);
            // The question mark applies to the whole "or": an item adds 1 when its fits is 0 or
            // more or when its code is one of the rings, and nothing otherwise. Items are counted
            // here, so two with the same code count twice, while shown holds a code once.
            clothes += item.fits >= 0 || (item.code >= 1421 && item.code <= 1432) ? 1 : 0;
        }
    // Two pages take twelve, so the thirteenth item is what opens the third page.
    EXPECT_GE(clothes, 13u);
    EXPECT_TRUE(shown.count(1421) || shown.count(1423));
    EXPECT_TRUE(shown.count(965));
    const devserver::Account* dancer = world->FindAccount("dancer");
    const devserver::Account* lily = world->FindAccount("lily");
    ASSERT_TRUE(dancer && lily);
    EXPECT_GT(dancer->tickets, 0u);
    EXPECT_EQ(lily->tickets, 0u);
    EXPECT_TRUE(lily->hasCharacter);
    EXPECT_EQ(lily->state, devserver::Account::State::Normal);
}

// The demo accounts the README names are what a new user judges the game
// by: each is sent with a top, trousers and shoes of his own sex that he
// owns and whose term has not run out, not the base look beneath them.
TEST(DevServerWorldTest, TheNamedDemoAccountsWearATopTrousersAndShoesOfTheirOwn)
{
    auto world = DemoWorld();
    ASSERT_TRUE(world);
    const struct {
        int slot;
        const char* suffix;  // the sample mesh's name ends so for the slot
    } garments[] = {{2, "_coat.msh"}, {3, "_pant.msh"}, {5, "_shoes.msh"}};
    for (const char* name : {"dancer", "tom", "jenny", "lily"}) {
        SCOPED_TRACE(name);
        const devserver::Account* account = world->FindAccount(name);
        ASSERT_TRUE(account);
        // LookOf gives, for a slot of the figure, both the item code worn there and the slot of
        // the owner's item it comes from. The code leads to the mesh below and the slot to the
        // item itself.
        const devserver::Look look = devserver::LookOf(*world, name);
        for (const auto& garment : garments) {
            SCOPED_TRACE(garment.slot);
            const std::int32_t code = look.codes[std::size_t(garment.slot)];
            ASSERT_NE(code, devserver::kNoItem);
            const auto& wardrobe = modelgen::figure::Wardrobe();
            // The sample is searched by id and sex together, since the id alone would not prove
            // that the garment is cut for this account. A sex of 1 is a man.
            const auto sample = std::find_if(wardrobe.begin(), wardrobe.end(), [&](const auto& item) {
                return item.id == code && item.man == (account->sex == 1);
            });
            ASSERT_NE(sample, wardrobe.end()) << code;
            EXPECT_TRUE(sample->file.ends_with(garment.suffix)) << sample->file;
            // Looked up by owner and slot and not by code, so that the very item worn is checked:
            // the owner could hold another of the same code whose term differs.
            const auto owned = std::find_if(world->items.begin(), world->items.end(), [&](const devserver::Item& item) {
                return item.owner == name && item.slot == look.slots[std::size_t(garment.slot)];
            });
            ASSERT_NE(owned, world->items.end());
            EXPECT_FALSE(owned->expired) << code;
        }
    }
}

// What the server and channel selection screen has to show with the demo
// world: a channel in every group, one group longer than a page of fifteen,
// a full channel, a busy one (at least 80 percent) and a gap in the indices.
TEST(DevServerWorldTest, TheDemoWorldHasEverySelectionScreenCase)
{
    const auto world = DemoWorld();
    ASSERT_TRUE(world);
    std::map<std::uint16_t, std::set<std::uint16_t>> indices;
    bool full = false, busy = false;
    for (const devserver::Channel& c : world->channels) {
        indices[c.group].insert(c.index);
        full = full || c.players >= c.capacity;
        // Busy leaves full channels out, and multiplies before dividing so that whole numbers lose
        // little: a capacity of 9 gives 72 / 10 = 7, while 8 / 10 first would give 0.
        busy = busy || (c.players < c.capacity && c.players >= c.capacity * 8 / 10);
    }
    bool longGroup = false, gap = false;
    for (std::uint16_t group = 0; group < 6; ++group) {
        SCOPED_TRACE(group);
        // Asking the map for a group it lacks puts in an empty set, so a group without channels
        // fails here, and the last element taken below is known to exist.
        ASSERT_FALSE(indices[group].empty());
        longGroup = longGroup || indices[group].size() > 15;
        // Without a gap, indices from 0 to n - 1 make the highest plus 1 equal to their number.
        // For {0, 1, 3} that is 4 against 3. A group that does not begin at 0 counts as a gap too.
        gap = gap || *indices[group].rbegin() + 1u != indices[group].size();
    }
    EXPECT_TRUE(longGroup);
    EXPECT_TRUE(full);
    EXPECT_TRUE(busy);
    EXPECT_TRUE(gap);
}

// What the lobby has to show with the demo world: in the first channel
// rooms in every state and mode (as the list carries it, ShowTime the plain
// game's mode under the energy rule), locked, full, with rings and two
// diamond orders and every level picture; accounts with both loudspeakers
// and every message style, some in use.
TEST(DevServerWorldTest, TheDemoWorldHasALivelyLobby)
{
    const auto world = DemoWorld();
    ASSERT_TRUE(world);
    std::set<int> states, modes, rings, pictures;
    std::set<std::uint32_t> diamondOrders;
    bool locked = false, full = false, subMode = false, mat = false;
    for (const devserver::Room& r : world->rooms) {
        // Group 0's channel 0 alone is looked at, so the cases must be found there and not
        // scattered over the world's other channels.
        if (r.group != 0 || r.channel != 0)
            continue;
        states.insert(static_cast<int>(r.state));
        modes.insert(devserver::WireMode(r));
        rings.insert(r.ring);
        pictures.insert(r.levelPicture);
        if (r.ring == devserver::Room::kDiamond)
            diamondOrders.insert(r.diamondOrder);
        locked = locked || !r.password.empty();
        subMode = subMode || r.subMode != 0;
        mat = mat || r.input == 0;
        bool open = false;
        for (const devserver::Seat& seat : r.seats)
            open = open || seat.state == devserver::Seat::State::Open;
        // Full means waiting with no open seat left. Closed seats are not open either, so a room
        // with four dancers and its other seats closed is full.
        full = full || (!open && r.state == devserver::Room::State::Waiting);
    }
    // These sets are compared exactly, so a further state, mode, ring or level picture in the
    // first channel's rooms fails here until it is added.
    EXPECT_EQ(states, (std::set<int>{0, 1, 2}));
    EXPECT_EQ(modes, (std::set<int>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(rings, (std::set<int>{0, 1, 2}));
    EXPECT_EQ(pictures, (std::set<int>{0, 1, 2}));
    EXPECT_EQ(diamondOrders.size(), 2u);
    EXPECT_TRUE(locked && full && subMode && mat);

    std::set<std::int32_t> goods, active;
    // This part goes over the items of the whole world, not of one channel or owner. A code whose
    // kind is 0 or more is one that can be in use.
    for (const devserver::Item& item : world->items)
        if (devserver::ActiveKindOf(item.code) >= 0) {
            goods.insert(item.code);
            if (item.active)
                active.insert(item.code);
        }
    EXPECT_EQ(goods, (std::set<std::int32_t>{100000, 100020, 100060, 100069, 100070, 100071, 100072, 100140, 100141,
                                             100759, 100785}));
    // One owner cannot have 100000 and 100140 active together, since the parser refuses two active
    // items of a kind, so these two are in use by different accounts.
    EXPECT_TRUE(active.count(100000) && active.count(100140) && active.count(100759));
}

// A dancer coming into a room stands where no one else does: drawn on one
// spot, two figures were one with their name tags run together.
TEST(DevServerWorldTest, ANewcomerStandsOnAFreePlace)
{
    using devserver::ActorState;
    // In these lists the third value is x and the fifth z. The second spot is a place in a spread
    // room, away from the middle.
    const ActorState middle{}, spreadSpot{2, 1, 62.5f, 0, 0};
    const auto at = [](float x, float z) { return ActorState{1, 1, x, 0, z}; };
    std::vector<ActorState> fullFront;
    // Eleven dancers 25 units apart, from -125 to 125, leave no gap in the front row wide enough
    // for another.
    for (int i = -5; i <= 5; ++i)
        fullFront.push_back(at(25.0f * float(i), 0));
    // With the middle taken, 35 to the right is the first choice. It is refused with someone at
    // 41, 6 units away, and with someone at 10, 25 units away; the place chosen in that last case,
    // (40, -20), is about 36 from (10, 0). Someone 300 behind the middle still blocks it, so depth
    // does not make up for an equal x.
    const struct {
        const char* name;
        ActorState preferred;
        std::vector<ActorState> others;
        float x, z;
    } cases[] = {
        {"alone: his seat's place", middle, {}, 0, 0},
        {"a spread room's free seat keeps its place", spreadSpot, {at(22.5f, 0)}, 62.5f, 0},
        {"the middle taken: beside it, right first", middle, {at(0, 0)}, 35, 0},
        {"then left", middle, {at(0, 0), at(41, 0)}, -35, 0},
        {"near is taken too: the place before the row", middle, {at(10, 0), at(-10, 0)}, 40, -20},
        {"one far behind the middle still hides its tag", middle, {at(0, 300)}, 35, 0},
        {"the front's three taken: behind, between them", middle, {at(0, 0), at(35, 0), at(-35, 0)}, 20, 35},
        {"then the other side", middle, {at(0, 0), at(35, 0), at(-35, 0), at(20, 35)}, -20, 35},
        {"a tag behind each free place: the roomiest place", middle,
         {at(0, 0), at(-35, 0), at(-20, 35), at(30, 35)}, 40, -20},
        {"the whole front taken: the row behind", middle, fullFront, 20, 35},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ActorState place = devserver::FreePlace(c.preferred, c.others);
        EXPECT_EQ(place.x, c.x);
        EXPECT_EQ(place.z, c.z);
        // The newcomer keeps the direction he asked for even when he is moved aside.
        EXPECT_EQ(place.direction, c.preferred.direction);
    }

    // Dancers coming one by one into a room stand apart, each within view of
    // every other: a dancer's camera follows him and shows some 90 units
    // either side of him between the portrait columns, and the dancers at the
    // two ends of a wider row stood behind each other's columns.
    std::vector<ActorState> room;
    // All of them ask for the middle, and each is checked against those already placed before he
    // joins the list, so he is not compared with himself.
    for (int n = 0; n < devserver::kDancerSeats; ++n) {
        const ActorState place = devserver::FreePlace(middle, room);
        for (const ActorState& other : room) {
            SCOPED_TRACE("dancer " + std::to_string(n + 1) + " at " + std::to_string(place.x) + ", " +
                         std::to_string(place.z) + " beside " + std::to_string(other.x) + ", " +
                         std::to_string(other.z));
            // 75 stays under the 90 units or so that a camera shows to either side, and it holds
            // between the two outermost dancers as well, because every pair is compared.
            EXPECT_LE(std::fabs(place.x - other.x), 75.0f);
            EXPECT_LE(std::fabs(place.z - other.z), 60.0f);
            // The first five must stand at least 35 units from everyone placed before them; from
            // the sixth on, 20 is enough. The distance is taken over the floor, so two dancers may
            // be close in x if they differ in depth.
            EXPECT_GE(std::hypot(place.x - other.x, place.z - other.z), n < 5 ? 35.0f : 20.0f);
        }
        room.push_back(place);
    }

    // The world's seated dancers stand apart too, in the demo's rooms.
    const auto world = DemoWorld();
    ASSERT_TRUE(world);
    for (const devserver::Room& r : world->rooms)
        for (int i = 0; i < devserver::kDancerSeats; ++i)
            for (int j = 0; j < i; ++j) {
                const devserver::Seat &a = r.seats[std::size_t(i)], &b = r.seats[std::size_t(j)];
                // Only a pair of occupied seats is compared, since the actor of any other seat
                // places nobody.
                if (a.state != devserver::Seat::State::Occupied || b.state != devserver::Seat::State::Occupied)
                    continue;
                // Here x alone counts: a dancer straight behind another would fail however deep he
                // stands, since their name tags would run together.
                EXPECT_GE(std::fabs(a.actor.x - b.actor.x), 20.0f)
                    << "room " << r.number << " of group " << r.group << ", seats " << j << " and " << i;
            }
}

TEST(DevServerPayloadTest, WritesLittleEndianFieldsAndGbkTexts)
{
    devserver::PayloadWriter out;
    // -2 is FE FF FF FF in two's complement, and 1.0f is 0x3F800000, written 00 00 80 3F.
    out.U8(0xAB).U16(0x1234).U32(0x89ABCDEF).I32(-2).F32(1.0f);
    // Cutting at three bytes would leave half of the second character, so two are written, CE E8,
    // and the closing zero follows.
    out.Text("\xCE\xE8\xD5\xDF", 3);  // cut before the second character, not inside it
    // Fixed writes exactly the size asked for: zeros fill 3 bytes up to 5, and a record too long
    // is cut, here to 2.
    out.Fixed({1, 2, 3}, 5).Fixed({1, 2, 3}, 2);
    const Bytes expected = {0xAB, 0x34, 0x12, 0xEF, 0xCD, 0xAB, 0x89, 0xFE, 0xFF, 0xFF, 0xFF, 0x00, 0x00,
                            0x80, 0x3F, 0xCE, 0xE8, 0x00, 1,    2,    3,    0,    0,    1,    2};
    EXPECT_EQ(out.View(), expected);
}

TEST(DevServerPayloadTest, ReadsAreBoundedAndTheFirstFailureStays)
{
    const Bytes bytes = {0x01, 0x34, 0x12, 0x61, 0x62, 0x00, 0xFE, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x80, 0x3F};
    {
        // The reads take 1 + 2 + 3 + 4 + 4 = 14 bytes, all there are, so the next one fails at
        // byte 14, gives 0 and turns Ok false.
        devserver::PayloadReader in(bytes);
        EXPECT_EQ(in.U8(), 1);
        EXPECT_EQ(in.U16(), 0x1234);
        // The limit counts the text without its closing zero: ab fits in 2, yet three bytes are
        // consumed.
        EXPECT_EQ(in.Text(2), "ab");
        EXPECT_EQ(in.I32(), -2);
        EXPECT_EQ(in.F32(), 1.0f);
        EXPECT_TRUE(in.Ok());
        EXPECT_TRUE(in.AtEnd());
        EXPECT_EQ(in.U8(), 0);
        EXPECT_FALSE(in.Ok());
        EXPECT_NE(in.Error().find("at byte 14"), std::string::npos) << in.Error();
    }
    struct Case {
        const char* name;
        Bytes bytes;
        std::size_t textMax;
        const char* error;
    };
    const Case cases[] = {
        {"text without its end", {0x61, 0x62}, 8, "has no end"},
        {"text longer than its field", {0x61, 0x62, 0x63, 0x00}, 2, "at most 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        devserver::PayloadReader in(c.bytes);
        EXPECT_EQ(in.Text(c.textMax), "");
        EXPECT_FALSE(in.Ok());
        EXPECT_NE(in.Error().find(c.error), std::string::npos) << in.Error();
        EXPECT_EQ(in.U32(), 0u);  // failed once, failed for good
        // Searched a second time after another read, because a later failure must not replace the
        // first reason.
        EXPECT_NE(in.Error().find(c.error), std::string::npos) << in.Error();
    }
    const Bytes three = {1, 2, 3};
    devserver::PayloadReader shortRecord(three);
    // A record that is short is refused whole: three bytes are there, yet none are returned.
    EXPECT_TRUE(shortRecord.Fixed(4).empty());
    EXPECT_NE(shortRecord.Error().find("needs 4 bytes, 3 left"), std::string::npos) << shortRecord.Error();
}

TEST(DevServerRouteTest, ReachesTheSenderRoomChannelOrEveryone)
{
    using devserver::Session;
    using devserver::To;
    const auto player = [](const char* account, bool inChannel, std::uint16_t group, std::uint16_t channel,
                           std::int32_t room) {
        Session s;
        s.account = account;
        s.inChannel = inChannel;
        s.group = group;
        s.channel = channel;
        s.room = room;
        return s;
    };
    Session a = player("a", true, 0, 1, 7);
    Session b = player("b", true, 0, 1, 7);   // same room
    Session c = player("c", true, 0, 1, -1);  // same channel, no room
    Session d = player("d", true, 1, 1, 7);   // another group's channel 1, room 7
    Session e = player("", false, 0, 0, -1);  // not logged in
    // The group, channel and room numbers are the same as a's, so that inChannel alone keeps this
    // session out of a's room and channel.
    Session f = player("f", false, 0, 1, 7);  // logged in, in no channel
    // The order matters to the checks: the sessions reached are compared as a list, in the order
    // they have here.
    const std::vector<Session*> all = {&a, &b, &c, &d, &e, &f};
    struct Case {
        Session* from;
        To to;
        std::vector<Session*> reached;
    };
    // A room is told by group, channel and number together, so d's room 7 is not a's. A sender
    // with room -1 reaches nobody by To::Room, not even himself, and one in no channel reaches
    // nobody by To::Channel. Everyone means the sessions with an account: f is included without a
    // channel, and e, who sends, is not. A session that is not logged in can still be answered
    // through To::Sender.
    const Case cases[] = {
        {&a, To::Sender, {&a}},
        {&e, To::Sender, {&e}},
        {&a, To::Room, {&a, &b}},
        {&c, To::Room, {}},
        {&a, To::Channel, {&a, &b, &c}},
        {&f, To::Channel, {}},
        {&e, To::Everyone, {&a, &b, &c, &d, &f}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.from->account) + " to " + std::to_string(static_cast<int>(k.to)));
        EXPECT_EQ(devserver::Route(all, *k.from, k.to), k.reached);
    }
}

} // namespace
