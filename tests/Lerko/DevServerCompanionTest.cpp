// The desktop companion's session with the development server, through its
// handler table, each answer checked byte for byte against payloads written
// out by hand: its login as client kind 1, the channel list with its own
// server group 9, entering a channel of that group, the item list and the
// player record it dresses its figure from, the server configuration with
// the bulletin after it, and the online-time reports that earn the account
// experience.
#include "tests/Lerko/HandlerHarness.h"
#include "tests/support/ServerConfigBytes.h"
#include "tools/devserver/DevServer.h"
#include "tools/devserver/Payload.h"

#include <gtest/gtest.h>

#include <array>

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

// Ann's worn positions as 2001 carries them: the hair of position 402.
const std::string kAnnWorn = "ffff" "9201" + Repeat("ffff", 9);

// Ann's record as 2001 carries it; the companion reads it up to the
// coupons, the lottery's tickets.
std::string AnnRecord(const std::string& experience, const std::string& worn = kAnnWorn,
                      const std::string& coupons = "04000000")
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
           worn +                                // the worn positions
           "00" "ffff" "ff" "00000000" "00" "00"  // no family
           + Repeat("00000000", 5) + "ffffffff" "0000"  // dance and week values, no best score, no medals
           + coupons                             // coupons: 4 tickets unless spent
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
    } cases[] = {{3806, "00"}, {1017, "0900"}, {1017, "0900" "0000" "00"}, {3804, "020000"}, {3804, "0200000100"}};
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

// A companion logged in and in its channel; what that sent is dropped.
devserver::Session& CompanionIn(Harness& h, const std::string& account)
{
    devserver::Session& s = h.Connect();
    h.Run(s, 1000, CompanionLogin(account, "pw"));
    h.Run(s, 1017, "0900" "0000");
    h.Take();
    return s;
}

// Song 2 (id 10003) has charts: its dance-mat header all 'M', its keyboard
// header all 'K'. The answer carries the keyboard one, the chart of the
// song list's keyboard group that the companion dances to.
void GiveSongTwoCharts(Harness& h)
{
    devserver::Bytes pair(84, 'M');
    pair.insert(pair.end(), 84, 'K');
    h.Settings().charts.bySong[10003] = pair;
}

// Every play is paid with one ticket, the ones left show in the next
// record, and with none left the jukebox is refused; a song without charts
// is refused whatever the player holds, and costs nothing.
TEST(DevServerCompanionTest, AJukeboxPlayCostsATicketAndBringsTheKeyboardChartHeader)
{
    Harness h(kWorld);
    GiveSongTwoCharts(h);
    auto& ann = CompanionIn(h, "ann");
    // 92 bytes: the result, the song number and the header.
    const std::string playing = "00000000" "02000000" + Repeat("4b", 84);
    const struct {
        const char* request;
        std::string answer;
        std::uint32_t ticketsLeft;
    } plays[] = {
        {"02000001", playing, 3},
        {"05000001", "02000000", 3},  // no song 5
        {"01000001", "02000000", 3},  // song 1 has no charts
        {"ffffff01", "02000000", 3},  // the largest number the low 24 bits give
        {"02000000", playing, 2},     // the bit above the number is not looked at
        {"020000ff", playing, 1},
        {"02000001", playing, 0},
        {"02000001", "01000000", 0},  // none left
        {"05000001", "02000000", 0},
    };
    for (const auto& play : plays) {
        SCOPED_TRACE(play.request);
        h.Run(ann, 3804, play.request);
        EXPECT_EQ(h.Take(), (std::vector<Sent>{{ann.id, 3805, play.answer}}));
        EXPECT_EQ(h.World().FindAccount("ann")->tickets, play.ticketsLeft);
    }
    EXPECT_FALSE(h.Closed(ann));

    // The record the companion asks for next shows what is left.
    Harness paid(kWorld);
    GiveSongTwoCharts(paid);
    auto& again = CompanionIn(paid, "ann");
    paid.Run(again, 3804, "02000001");
    paid.Take();
    paid.Run(again, 2000);
    EXPECT_EQ(paid.Take(), (std::vector<Sent>{{again.id, 2001, AnnRecord("68100000", kAnnWorn, "03000000")}}));

    // Bob has no tickets at all; a song without charts is still the song's
    // fault.
    auto& bob = CompanionIn(h, "bob");
    h.Run(bob, 3804, "02000001");
    EXPECT_EQ(h.Take(), (std::vector<Sent>{{bob.id, 3805, "01000000"}}));
    h.Run(bob, 3804, "00000001");
    EXPECT_EQ(h.Take(), (std::vector<Sent>{{bob.id, 3805, "02000000"}}));
}

TEST(DevServerCompanionTest, AJukeboxPlayBeforeALoginClosesTheSession)
{
    Harness h(kWorld);
    GiveSongTwoCharts(h);
    auto& stranger = h.Connect();
    h.Run(stranger, 3804, "02000001");
    EXPECT_TRUE(h.Closed(stranger));
    EXPECT_EQ(h.Take(), (std::vector<Sent>{}));
    EXPECT_EQ(h.World().FindAccount("ann")->tickets, 4u);
}

// The wardrobe's try-on: 7002 with a position, the answer 7003, then the
// item list (7000) and the record (2000) that the companion asks for in
// turn. Clothes stored below position 400 go on in place of what their
// avatar slot wore, even when that lay in the bag, and come off again; the
// record names the position worn in each slot.
TEST(DevServerCompanionTest, ATriedOnItemIsWornInTheRecordThatFollows)
{
    Harness h(std::string(kWorld) + "item owner=ann code=959 slot=5 amount=-1 name=Cap fits=1\n");
    auto& ann = CompanionIn(h, "ann");
    const std::string list = "04000000"
                             "0200" "c0030000" "ffffffff" "00" "3230323700" "00" "436f617400" "01000000"
                             "0100" "cb030000" "ffffffff" "01" "00" "01" "4861697200" "01000000"
                             "9201" "f92a0000" "ffffffff" "00" "00" "00" "576f726e00" "01000000"
                             "0500" "bf030000" "ffffffff" "00" "00" "00" "43617000" "01000000";
    const struct {
        const char* position;
        std::string answer;
        std::string worn;
    } tries[] = {
        // The cap goes on in place of the hair of position 402.
        {"0500", "00000000" "01000000" "0500" "bf030000" "ffffffff" "00" "43617000" "01000000",
         "ffff" "0500" + Repeat("ffff", 9)},
        {"0200", "00000000" "01000000" "0200" "c0030000" "ffffffff" "3230323700" "436f617400" "01000000",
         "ffff" "0500" "0200" + Repeat("ffff", 8)},
        // Tried again, the cap comes off; the hair it replaced stays off.
        {"0500", "00000000" "01000000" "0500" "bf030000" "ffffffff" "00" "43617000" "01000000",
         "ffff" "ffff" "0200" + Repeat("ffff", 8)},
        // No item there: refused, nothing changes.
        {"0900", "fdffffff", "ffff" "ffff" "0200" + Repeat("ffff", 8)},
    };
    for (const auto& t : tries) {
        SCOPED_TRACE(t.position);
        h.Run(ann, 7002, t.position);
        EXPECT_EQ(h.Take(), (std::vector<Sent>{{ann.id, 7003, t.answer}}));
        h.Run(ann, 7000);
        EXPECT_EQ(h.Take(), (std::vector<Sent>{{ann.id, 7001, list}}));
        h.Run(ann, 2000);
        EXPECT_EQ(h.Take(), (std::vector<Sent>{{ann.id, 2001, AnnRecord("68100000", t.worn)}}));
    }
}

// "serverconfig.dat" as the companion reads it: the version, the two id
// lists, then six groups of three flags, the first pair list split by kind
// (above 0xFFFFFF to list B, else list A) and the second by the kind's low
// byte (not 0 to list D, else list C); what follows stays unread.
struct CompanionView {
    std::uint32_t version = 0;
    std::vector<std::uint32_t> list1, list2;
    struct Group {
        std::array<std::uint16_t, 3> flags{};
        std::vector<std::uint32_t> a, b, c, d;
    };
    std::array<Group, 6> groups;
    std::size_t unread = 0;
};

CompanionView ReadAsCompanion(const devserver::Bytes& plain)
{
    CompanionView view;
    devserver::PayloadReader in(plain);
    view.version = in.U32();
    for (std::vector<std::uint32_t>* list : {&view.list1, &view.list2})
        for (std::uint32_t n = in.U32(); n > 0 && in.Ok(); --n)
            list->push_back(in.U32());
    for (CompanionView::Group& g : view.groups) {
        for (std::uint16_t& flag : g.flags)
            flag = in.U16();
        for (std::uint32_t n = in.U32(); n > 0 && in.Ok(); --n) {
            const std::uint32_t value = in.U32(), kind = in.U32();
            (kind > 0xFFFFFF ? g.b : g.a).push_back(value);
        }
        for (std::uint32_t n = in.U32(); n > 0 && in.Ok(); --n) {
            const std::uint32_t value = in.U32(), kind = in.U32();
            ((kind & 0xFF) != 0 ? g.d : g.c).push_back(value);
        }
    }
    EXPECT_TRUE(in.Ok()) << in.Error();
    view.unread = in.Remaining();
    return view;
}

// The demo's configuration offers the companion's jukebox the songs in the
// first id list and in list A of every group, under the world's version;
// the seventh group, which only the game reads, and the padding are left.
TEST(DevServerCompanionTest, TheDemoConfigurationOffersTheCompanionItsSongs)
{
    const std::array<std::uint8_t, 8> key = {0x3A, 0x5F, 0x1C, 0x7B, 0x9E, 0x2D, 0x48, 0x06};
    const devserver::Bytes file = devserver::BuildDemoConfig(key, {0, 1, 2, 3, 4}, 7);
    const CompanionView view = ReadAsCompanion(server_config_bytes::PlainOf(file, key));
    const std::vector<std::uint32_t> songs = {0, 1, 2, 3, 4};
    std::vector<std::uint32_t> scenes;
    for (std::uint32_t scene = 0; scene < 19; ++scene)
        scenes.push_back(scene);
    EXPECT_EQ(view.version, 7u);
    EXPECT_EQ(view.list1, songs);
    EXPECT_TRUE(view.list2.empty());
    // Group 0 lists the songs once, with their marks; its flags are clear.
    EXPECT_EQ(view.groups[0].flags, (std::array<std::uint16_t, 3>{0, 0, 0}));
    EXPECT_EQ(view.groups[0].a, songs);
    EXPECT_TRUE(view.groups[0].b.empty());
    EXPECT_TRUE(view.groups[0].c.empty());
    EXPECT_TRUE(view.groups[0].d.empty());
    for (std::size_t g = 1; g < 6; ++g) {
        SCOPED_TRACE(g);
        EXPECT_EQ(view.groups[g].flags, (std::array<std::uint16_t, 3>{1, 1, 1}));
        EXPECT_EQ(view.groups[g].a, songs);
        EXPECT_EQ(view.groups[g].b, songs);
        EXPECT_EQ(view.groups[g].c, scenes);
        EXPECT_EQ(view.groups[g].d, scenes);
    }
    // The seventh group: flags, 10 song pairs, 38 scene pairs; then padding.
    const std::size_t seventh = 6 + 4 + 10 * 8 + 4 + 38 * 8;
    EXPECT_GE(view.unread, seventh);
    EXPECT_LT(view.unread, seventh + 8);
}

// The test files' builder, byte for byte: a value, two id lists and seven
// groups, the first two with pairs of every kind the readers split on,
// and the file that holds them.
TEST(DevServerCompanionTest, TheConfigurationBuilderWritesTheFileLayout)
{
    server_config_bytes::Config config;
    config.value = 0x01020304;
    config.list1 = {7};
    config.list2 = {};
    config.groups.resize(7);
    config.groups[0].flags = {1, 0, 2};
    config.groups[0].songs = {{5, 0xFFFFFF}, {6, 0x1000000}};
    config.groups[0].values = {{8, 0x100}, {9, 0x1}};
    config.groups[6].songs = {{3, 0}};
    const std::string expected = "04030201" "01000000" "07000000" "00000000"
                                 "0100" "0000" "0200"
                                 "02000000" "05000000" "ffffff00" "06000000" "00000001"
                                 "02000000" "08000000" "00010000" "09000000" "01000000" +
                                 Repeat("0000" "0000" "0000" "00000000" "00000000", 5) +
                                 "0000" "0000" "0000" "01000000" "03000000" "00000000" "00000000";
    const devserver::Bytes plain = server_config_bytes::PlainText(config);
    EXPECT_EQ(devserver::ToHex(plain), expected);

    const std::array<std::uint8_t, 8> key = {1, 2, 3, 4, 5, 6, 7, 8};
    const devserver::Bytes file = server_config_bytes::FileOf(config, key);
    ASSERT_EQ(file.size(), 4 + (plain.size() + 7) / 8 * 8);
    EXPECT_EQ(devserver::Bytes(file.begin(), file.begin() + 4), devserver::Bytes(4, 0));
    devserver::Bytes padded = plain;
    padded.resize(file.size() - 4, 0);
    EXPECT_EQ(server_config_bytes::PlainOf(file, key), padded);
    // The companion's view of it.
    const CompanionView view = ReadAsCompanion(plain);
    EXPECT_EQ(view.groups[0].a, (std::vector<std::uint32_t>{5}));
    EXPECT_EQ(view.groups[0].b, (std::vector<std::uint32_t>{6}));
    EXPECT_EQ(view.groups[0].c, (std::vector<std::uint32_t>{8}));
    EXPECT_EQ(view.groups[0].d, (std::vector<std::uint32_t>{9}));
    EXPECT_EQ(view.unread, 6u + 4 + 8 + 4);
}

} // namespace
