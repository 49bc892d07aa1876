// The development server's new-player family through its handler table:
// the character an account makes from the new-character choices of its
// sex, kept on the account and carried by its records and later logins, a
// request outside the choices or a second one refused, and the tutorials
// passed counted; each answer checked byte for byte against payloads
// written out by hand.
#include "tests/Lerko/HandlerHarness.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <iterator>

using handler_test::Harness;
using handler_test::Sent;

namespace {

constexpr char kWorld[] = R"(
account name=ann password=pw character=no nickname=Ann sex=woman level=7
account name=ray password=pw character=no nickname=Ray sex=man level=7
account name=bob password=pw nickname=Bob sex=man level=7
group id=0
channel group=0 index=0 name=A0 capacity=100
)";

const std::string kNone = "ffffff7f";  // no item

std::string Repeat(const std::string& hex, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += hex;
    return out;
}

// The player record of a level 7 player of no family who owns nothing,
// with the given body shape, skin colour and base look of hair, coat,
// trousers and shoes.
std::string Record(const std::string& nickname, const std::string& sex, const std::string& body,
                   const std::string& skin, const std::string& baseLook)
{
    return "00000000" + nickname + "00" + sex + "00" "00" "00" "01"  // status, name, sex, single, keyboard
           "07000000" "68100000" +                                   // level 7 and its 4200 experience
           Repeat("00000000", 10) + "00000000" "00000000"            // games to judgements, no coins
           "18" "00" "00000000" + body + skin +                      // a bag of 24 slots, P points
           Repeat("ffff", 14) + "00000000" "00" + baseLook +         // nothing in use, not ranked
           Repeat("ffff", 11) +                                      // nothing worn from the bag
           "00" "ffff" "ff" "00000000" "00" "00" +                   // no family
           Repeat("00000000", 5) + "ffffffff" "0000" + Repeat("00000000", 9) + "00" "00000000";
}

// The login answer: accepted, version 5.3, no text, no options dialog,
// the character flag, the nickname and the sex.
std::string LoginAnswer(const std::string& made, const std::string& nickname, const std::string& sex)
{
    return "00000000" "0500" "0300" "00" "00" + made + nickname + "00" + sex;
}

std::string LoginRequest(const std::string& account)
{
    return handler_test::HexOf(account) + "00" "707700" "05000300" "00";
}

TEST(DevServerNewPlayerTest, EveryChoiceOfBothSexesIsKeptAndCarriedByTheNextLogin)
{
    struct Case {
        const char* account;
        const char* nickname;
        const char* sex;
        std::string request;   // skin, body, hair, top, trousers, shoes
        std::string body;      // as the records carry it
        std::string baseLook;  // hair, coat, trousers, shoes
        std::array<std::int32_t, 6> stored;  // face, hair, top, trousers, hands, shoes
    };
    const Case cases[] = {
        {"ann", "416e6e", "00", "00" "50" "a8bb0d00" "a9bb0d00" "aabb0d00" "acbb0d00", "50000000",
         "a8bb0d00" "a9bb0d00" "aabb0d00" "acbb0d00", {900007, 900008, 900009, 900010, 900011, 900012}},
        {"ann", "416e6e", "00", "02" "5a" "b1bb0d00" "b2bb0d00" "b3bb0d00" "b4bb0d00", "5a000000",
         "b1bb0d00" "b2bb0d00" "b3bb0d00" "b4bb0d00", {900007, 900017, 900018, 900019, 900011, 900020}},
        {"ann", "416e6e", "00", "03" "64" "a8bb0d00" "b2bb0d00" "aabb0d00" "b4bb0d00", "64000000",
         "a8bb0d00" "b2bb0d00" "aabb0d00" "b4bb0d00", {900007, 900008, 900018, 900010, 900011, 900020}},
        {"ray", "526179", "01", "00" "64" "a2bb0d00" "a3bb0d00" "a4bb0d00" "a6bb0d00", "64000000",
         "a2bb0d00" "a3bb0d00" "a4bb0d00" "a6bb0d00", {900001, 900002, 900003, 900004, 900005, 900006}},
        {"ray", "526179", "01", "02" "6e" "adbb0d00" "aebb0d00" "afbb0d00" "b0bb0d00", "6e000000",
         "adbb0d00" "aebb0d00" "afbb0d00" "b0bb0d00", {900001, 900013, 900014, 900015, 900005, 900016}},
        {"ray", "526179", "01", "03" "78" "a2bb0d00" "aebb0d00" "a4bb0d00" "b0bb0d00", "78000000",
         "a2bb0d00" "aebb0d00" "a4bb0d00" "b0bb0d00", {900001, 900002, 900014, 900004, 900005, 900016}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        Harness h(kWorld);
        auto& first = h.LogIn(c.account, "pw");
        h.Run(first, 1015, c.request);
        EXPECT_EQ(h.Take(), (std::vector<Sent>{{first.id, 1016, "00"}}));
        const devserver::Account& account = *h.World().FindAccount(c.account);
        EXPECT_TRUE(account.hasCharacter);
        EXPECT_EQ(account.baseLook, c.stored);

        const std::string skin = c.request.substr(0, 2);
        const std::string record = Record(c.nickname, c.sex, c.body, skin, c.baseLook);
        h.Run(first, 2000);
        EXPECT_EQ(h.Take(), (std::vector<Sent>{{first.id, 2001, record}}));

        // The next login says the character is made and finds the same record.
        h.Disconnect(first);
        auto& next = h.Connect();
        h.Run(next, 1000, LoginRequest(c.account));
        EXPECT_EQ(h.To(next, 1001), std::vector<std::string>{LoginAnswer("01", c.nickname, c.sex)});
        h.Take();
        h.Run(next, 2000);
        EXPECT_EQ(h.Take(), (std::vector<Sent>{{next.id, 2001, record}}));
    }
}

// The made look reaches the others in a room in the occupant record: body
// shape, skin colour and base look, the worn items left to the defaults.
TEST(DevServerNewPlayerTest, TheRoomSeesTheMadeLook)
{
    Harness h(kWorld);
    auto& bob = h.LogIn("bob", "pw", 0, 0);
    auto& ann = h.LogIn("ann", "pw", 0, 0);
    h.Run(ann, 1015, "03" "64" "b1bb0d00" "a9bb0d00" "b3bb0d00" "acbb0d00");
    h.Run(bob, 2004, "4200" "00");
    h.Take();
    h.Run(ann, 3002, "01000000" "00");
    // name, level 7, MVP grade, woman, keyboard, no team, not ready, body
    // 100, skin 3, no pose, standing beside Bob (x 40), no family, the look
    const std::string occupant = "416e6e00" "07000000" "00000000" "00" "01" "00" "00" "64000000" "03" "ff" "01" "01"
                                 "00000c42" + Repeat("00000000", 2) + "00" "ffff" "b1bb0d00" "a9bb0d00" "b3bb0d00" "acbb0d00" +
                                 Repeat(kNone, 11);
    EXPECT_EQ(h.To(bob, 3004), std::vector<std::string>{"00" "01" + occupant});
}

TEST(DevServerNewPlayerTest, AChoiceOutsideTheTableOrASecondCharacterIsRefused)
{
    Harness h(kWorld);
    std::vector<std::string> log;
    h.Settings().log = [&](const std::string& line) { log.push_back(line); };
    auto& ann = h.LogIn("ann", "pw");
    auto& ray = h.LogIn("ray", "pw");
    const std::string womansItems = "a8bb0d00" "a9bb0d00" "aabb0d00" "acbb0d00";
    const std::string mansItems = "a2bb0d00" "a3bb0d00" "a4bb0d00" "a6bb0d00";
    const struct {
        devserver::Session& who;
        std::string request;
        const char* reason;
    } refused[] = {
        {ann, "01" "5a" + womansItems, "skin colour 1 is not a woman's"},
        {ann, "04" "5a" + womansItems, "skin colour 4 is not a woman's"},
        {ann, "00" "6e" + womansItems, "body shape 110 is not a woman's"},
        {ray, "00" "5a" + mansItems, "body shape 90 is not a man's"},
        {ann, "00" "5a" "a2bb0d00" "a9bb0d00" "aabb0d00" "acbb0d00", "hair 900002 is not a woman's"},
        {ann, "00" "5a" "a8bb0d00" "a9bb0d00" "aabb0d00" "ffffff7f", "shoes 2147483647 is not a woman's"},
        {ray, "00" "6e" "a2bb0d00" "a9bb0d00" "a4bb0d00" "a6bb0d00", "top 900009 is not a man's"},
        {ray, "00" "6e" "a2bb0d00" "a3bb0d00" "a5bb0d00" "a6bb0d00", "trousers 900005 is not a man's"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.reason);
        log.clear();
        h.Run(r.who, 1015, r.request);
        EXPECT_EQ(h.Take(), (std::vector<Sent>{{r.who.id, 1016, "01"}}));
        EXPECT_EQ(log, std::vector<std::string>{r.who.Label() + ": character refused: " + r.reason});
        h.Run(r.who, 2000);
        EXPECT_EQ(h.Take(), (std::vector<Sent>{{r.who.id, 2001, "01000000"}}));  // still no character
    }

    // Made at last, the character is not made again: the second request
    // is refused and the first look stays.
    h.Run(ann, 1015, "02" "50" + womansItems);
    EXPECT_EQ(h.Take(), (std::vector<Sent>{{ann.id, 1016, "00"}}));
    log.clear();
    h.Run(ann, 1015, "03" "64" "b1bb0d00" "b2bb0d00" "b3bb0d00" "b4bb0d00");
    EXPECT_EQ(h.Take(), (std::vector<Sent>{{ann.id, 1016, "02"}}));
    EXPECT_EQ(log, std::vector<std::string>{ann.Label() +
                                            ": character refused: the account has made its character already"});
    const devserver::Account& made = *h.World().FindAccount("ann");
    EXPECT_EQ(made.skin, 2);
    EXPECT_EQ(made.bodyShape, 80);
    EXPECT_EQ(made.baseLook, (std::array<std::int32_t, 6>{900007, 900008, 900009, 900010, 900011, 900012}));
    // So is a player who had his character from the start.
    auto& bob = h.LogIn("bob", "pw");
    h.Run(bob, 1015, "00" "6e" + mansItems);
    EXPECT_EQ(h.Take(), (std::vector<Sent>{{bob.id, 1016, "02"}}));
    const devserver::Account& old = *h.World().FindAccount("bob");
    EXPECT_EQ(old.bodyShape, 0);
    EXPECT_EQ(old.baseLook, (std::array<std::int32_t, 6>{devserver::kNoItem, devserver::kNoItem, devserver::kNoItem,
                                                         devserver::kNoItem, devserver::kNoItem, devserver::kNoItem}));

    // A request that does not read closes the session.
    h.Run(ray, 1015, "00" "6e" "a2bb0d00");
    EXPECT_TRUE(h.Closed(ray));
}

TEST(DevServerNewPlayerTest, APassedTutorialRaisesTheCountOnlyUpward)
{
    Harness h(kWorld);
    std::vector<std::string> log;
    h.Settings().log = [&](const std::string& line) { log.push_back(line); };
    auto& ann = h.LogIn("ann", "pw");
    const auto passed = [&] { return h.World().FindAccount("ann")->tutorial; };

    h.Run(ann, 1013, "01");
    EXPECT_EQ(h.Take(), (std::vector<Sent>{{ann.id, 1014, ""}}));
    EXPECT_EQ(passed(), 1);
    h.Run(ann, 1011);
    EXPECT_EQ(h.Take(), (std::vector<Sent>{{ann.id, 1012, "01"}}));

    h.Run(ann, 1013, "03");
    EXPECT_EQ(h.Take(), (std::vector<Sent>{{ann.id, 1014, ""}}));
    EXPECT_EQ(passed(), 3);
    // A tutorial passed before is answered and changes nothing.
    h.Run(ann, 1013, "02");
    EXPECT_EQ(h.Take(), (std::vector<Sent>{{ann.id, 1014, ""}}));
    EXPECT_EQ(passed(), 3);
    // A number that names no tutorial is not answered.
    for (const char* none : {"00", "05", "ff"}) {
        SCOPED_TRACE(none);
        log.clear();
        h.Run(ann, 1013, none);
        EXPECT_EQ(h.Take(), (std::vector<Sent>{}));
        EXPECT_EQ(passed(), 3);
        EXPECT_EQ(log.size(), 1u);
    }
    EXPECT_EQ(log, std::vector<std::string>{ann.Label() + ": tutorial 255 passed, which is no tutorial: ignored"});

    // The last one; the next login's tutorial answer says all four.
    h.Run(ann, 1013, "04");
    EXPECT_EQ(h.Take(), (std::vector<Sent>{{ann.id, 1014, ""}}));
    h.Disconnect(ann);
    auto& next = h.LogIn("ann", "pw");
    h.Run(next, 1011);
    EXPECT_EQ(h.Take(), (std::vector<Sent>{{next.id, 1012, "04"}}));

    h.Run(next, 1013, "0101");
    EXPECT_TRUE(h.Closed(next));
}

// The demo world has an account without a character of each sex, neither
// with a tutorial passed, for the operator to make a character with.
TEST(DevServerNewPlayerTest, TheDemoWorldHasANewWomanAndANewMan)
{
    std::ifstream in(testing_support::SourceDir() + "/data/world.txt", std::ios::binary);
    ASSERT_TRUE(in);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string error;
    auto world = devserver::ParseWorld(text, "world.txt", error);
    ASSERT_TRUE(world) << error;
    for (const char* name : {"newbie", "rookie"}) {
        SCOPED_TRACE(name);
        const devserver::Account* a = world->FindAccount(name);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->password, name);
        EXPECT_FALSE(a->hasCharacter);
        EXPECT_EQ(a->state, devserver::Account::State::Normal);
        EXPECT_EQ(a->tutorial, 0);
        EXPECT_EQ(a->sex, std::string(name) == "rookie" ? 1 : 0);
    }
    const std::string accounts = devserver::DescribeAccounts(*world);
    EXPECT_NE(accounts.find("  newbie / newbie: no character yet, a woman\n"), std::string::npos) << accounts;
    EXPECT_NE(accounts.find("  rookie / rookie: no character yet, a man\n"), std::string::npos) << accounts;
}

} // namespace
