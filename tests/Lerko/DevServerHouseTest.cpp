// The development server's house through its handler table: the
// computer's play statistics of one mode and difficulty in as many parts as
// they need and its history, the wardrobe's renewal of expired clothing
// with its quote, the wardrobe's space, and the bill switch the computer
// saves, which the shop's bills obey. Each answer is checked byte for byte
// against payloads written out by hand.
#include "tests/Lerko/HandlerHarness.h"

#include <gtest/gtest.h>

using handler_test::HexOf;
using handler_test::Harness;

namespace {

std::string U32(std::uint32_t v)
{
    devserver::PayloadWriter w;
    w.U32(v);
    return devserver::ToHex(w.View());
}

// Ann's statistics: song 3 on the keyboard at easy, song 5 on the
// keyboard at hard, song 3 on the mat at normal; her history. Her
// wardrobe: a coat run out (30 M coins for 7 days), hair run out that
// cannot be renewed, a skirt run out at 2000 G coins (she has 1500), shoes
// she wears, which have not.
constexpr char kWorld[] = R"(
account name=ann password=pw nickname=Ann sex=woman g=1500 m=40 points=5 wardrobe=184
account name=bob password=pw nickname=Bob g=100 m=500
playstat account=ann song=3 perfect=10 cool=20 bad=30 miss=40 shown=7
playstat account=ann song=5 level=2 perfect=1 cool=2 bad=3 miss=4 shown=-1
playstat account=ann song=3 mode=mat level=1 perfect=9 shown=2
history account=ann values=3,0,255,1
item owner=ann code=1455 slot=1 amount=-1 name=Coat fits=2 expiry=2026 expired=yes renew-price=30 renew-currency=1 renew-days=7
item owner=ann code=1454 slot=2 amount=-1 name=Hair fits=1 expired=yes
item owner=ann code=1456 slot=3 amount=-1 name=Skirt fits=3 expired=yes renew-price=2000
item owner=ann code=1457 slot=4 amount=-1 name=Shoes fits=5 worn=5
offer key=7 item=1454 currency=1 price=20 name=Hair sex=woman
)";

struct House {
    Harness h;
    devserver::Session* ann;

    explicit House(const std::string& world = kWorld) : h(world), ann(&h.LogIn("ann", "pw")) {}
    std::vector<std::string> Answer(std::uint16_t request, const std::string& hex, std::uint16_t id,
                                    devserver::Session* s = nullptr)
    {
        h.Run(s != nullptr ? *s : *ann, request, hex);
        const auto out = h.To(s != nullptr ? *s : *ann, id);
        h.Take();
        return out;
    }
    const devserver::Item& At(std::int32_t slot)
    {
        for (const devserver::Item& item : h.World().items)
            if (item.owner == "ann" && item.slot == slot)
                return item;
        throw std::runtime_error("no item at " + std::to_string(slot));
    }
};

using Answers = std::vector<std::string>;

} // namespace

TEST(DevServerHouse, TheStatisticsOfOneModeAndLevelAndTheHistory)
{
    House house;
    // Keyboard, easy: song 3 with its four counts, a value not used and
    // the number shown, in the one and last part.
    EXPECT_EQ(house.Answer(7004, "0100", 7005),
              (Answers{"01" "00" "01000000" "00" "03000000" "0a000000" "14000000" "1e000000" "28000000" "00000000"
                       "07000000"}));
    EXPECT_EQ(house.Answer(7004, "0102", 7005),
              (Answers{"01" "02" "01000000" "00" "05000000" "01000000" "02000000" "03000000" "04000000" "00000000"
                       "ffffffff"}));
    EXPECT_EQ(house.Answer(7004, "0001", 7005),
              (Answers{"00" "01" "01000000" "00" "03000000" "09000000" "00000000" "00000000" "00000000" "00000000"
                       "02000000"}));
    // Nothing played so: one empty last part, asked as it was asked.
    EXPECT_EQ(house.Answer(7004, "0002", 7005), (Answers{"00" "02" "00000000" "00"}));
    EXPECT_EQ(house.Answer(7004, "0709", 7005), (Answers{"07" "09" "00000000" "00"}));
    // The history's ten bytes as the world has them, the latest first.
    EXPECT_EQ(house.Answer(7006, "", 7007), (Answers{"00000000" "0300ff01000000000000"}));
    // Bob has played nothing and has no history.
    auto& bob = house.h.LogIn("bob", "pw");
    EXPECT_EQ(house.Answer(7004, "0100", 7005, &bob), (Answers{"01" "00" "00000000" "00"}));
    EXPECT_EQ(house.Answer(7006, "", 7007, &bob), (Answers{"00000000" "00000000000000000000"}));
    // A request cut short closes the session.
    house.h.Run(*house.ann, 7004, "01");
    EXPECT_TRUE(house.h.Closed(*house.ann));
}

TEST(DevServerHouse, ManyStatisticsGoInPartsThatEachFitAFrame)
{
    // 300 songs: a frame holds 285 records of 28 bytes after the part's 7
    // header bytes, so the first part has 285 and more to come, the second
    // the last 15.
    std::string world = "account name=ann password=pw nickname=Ann\n";
    for (int song = 1; song <= 300; ++song)
        world += "playstat account=ann song=" + std::to_string(song) + " perfect=" + std::to_string(song) + "\n";
    House house(world);
    const Answers parts = house.Answer(7004, "0100", 7005);
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].substr(0, 14), "01" "00" "1d010000" "01");
    EXPECT_EQ(parts[0].size(), 2 * (7 + 285 * 28u));
    EXPECT_EQ(parts[1].substr(0, 14), "01" "00" "0f000000" "00");
    EXPECT_EQ(parts[1].size(), 2 * (7 + 15 * 28u));
    // Each part starts where the one before ended.
    EXPECT_EQ(parts[0].substr(14, 16), "01000000" "01000000");
    EXPECT_EQ(parts[1].substr(14, 16), U32(286) + U32(286));
    EXPECT_EQ(parts[1].substr(parts[1].size() - 56, 16), U32(300) + U32(300));
}

TEST(DevServerHouse, ExpiredClothingIsQuotedAndRenewedForItsPrice)
{
    House house;
    // The item list flags the expired ones and names the renewal's
    // currency: the hair (1454) run out, no expiry text, G coins.
    const Answers list = house.Answer(7000, "", 7001);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_NE(list[0].find("0200" "ae050000" "ffffffff" "01" "00" "00" "4861697200" "01000000"), std::string::npos);
    EXPECT_NE(list[0].find("0100" "af050000" "ffffffff" "01" "3230323600" "01" "436f617400" "01000000"),
              std::string::npos);
    EXPECT_NE(list[0].find("0400" "b1050000" "ffffffff" "00" "00" "00" "53686f657300" "01000000"), std::string::npos);

    // The coat's quote: its name, the sale price, then 7 days for 30 M
    // coins; the shoes she wears have no quote, the hair no renewal.
    EXPECT_EQ(house.Answer(5006, "0100", 5007),
              (Answers{"00000000" "436f617400" "64000000" "07000000" "01" "1e000000"}));
    EXPECT_EQ(house.Answer(5006, "0400", 5007), (Answers{"01000000"}));
    EXPECT_EQ(house.Answer(5006, "0200", 5007),
              (Answers{"00000000" "4861697200" "64000000" "1e000000" "00" "00000000"}));

    // Renewed: 30 M coins paid, the term runs again.
    EXPECT_EQ(house.Answer(7010, "0100", 7011), (Answers{"0100" "00000000"}));
    EXPECT_EQ(house.h.World().FindAccount("ann")->mCoins, 10);
    EXPECT_FALSE(house.At(1).expired);
    EXPECT_EQ(house.At(1).expiry.size(), 10u);  // a date, YYYY-MM-DD
    EXPECT_NE(house.At(1).expiry, "2026");

    // Refused, and nothing paid: not expired any more, no renewal, too
    // dear, never expired, no item there.
    for (const char* slot : {"0100", "0200", "0300", "0400", "0900"})
        EXPECT_EQ(house.Answer(7010, slot, 7011), (Answers{std::string(slot) + "01000000"})) << slot;
    const devserver::Account& ann = *house.h.World().FindAccount("ann");
    EXPECT_EQ(ann.gCoins, 1500);
    EXPECT_EQ(ann.mCoins, 10);
    EXPECT_EQ(ann.points, 5);
    EXPECT_TRUE(house.At(3).expired);
}

TEST(DevServerHouse, WardrobeSpaceComesEightSlotsAtATimeUpTo200)
{
    House house;
    // Kind 200: 1000 G coins, 184 slots to 192, then 200, then no more.
    EXPECT_EQ(house.Answer(7008, "c8000000", 7009), (Answers{"c8000000" "00000000" "e8030000" "c0000000"}));
    house.h.World().FindAccount("ann")->gCoins = 2000;
    EXPECT_EQ(house.Answer(7008, "c8000000", 7009), (Answers{"c8000000" "00000000" "e8030000" "c8000000"}));
    EXPECT_EQ(house.Answer(7008, "c8000000", 7009), (Answers{"c8000000" "01000000"}));
    const devserver::Account& ann = *house.h.World().FindAccount("ann");
    EXPECT_EQ(ann.gCoins, 1000);
    EXPECT_EQ(ann.wardrobeSize, 200);
    EXPECT_EQ(ann.bagSize, 24);  // the bag's space is its own
    // The record's wardrobe byte follows the bag's 24 after the two coin
    // counts, 1000 G and 40 M.
    const Answers record = house.Answer(2000, "", 2001);
    ASSERT_EQ(record.size(), 1u);
    EXPECT_NE(record[0].find("e8030000" "28000000" "18" "c8"), std::string::npos);
    // A kind nobody sells.
    EXPECT_EQ(house.Answer(7008, "2c010000", 7009), (Answers{"2c010000" "01000000"}));
}

TEST(DevServerHouse, TheComputersBillSwitchDecidesWhetherTheShopBillsThePlayer)
{
    House house;
    auto& bob = house.h.LogIn("bob", "pw");
    const std::string bill = HexOf("Ann") + "00" + U32(7);
    // The computer's form, without the private text: bills refused.
    EXPECT_EQ(house.Answer(2043, "00" "01" "00" "14" "00" "00" "00", 2044), (Answers{"00000000"}));
    EXPECT_EQ(house.Answer(5016, bill, 5017, &bob), (Answers{"f9ffffff"}));
    // And taken again.
    EXPECT_EQ(house.Answer(2043, "01" "01" "00" "14" "00" "00" "00", 2044), (Answers{"00000000"}));
    EXPECT_EQ(house.Answer(5016, bill, 5017, &bob), (Answers{"00000000"}));
    ASSERT_FALSE(house.h.World().mail.empty());
    EXPECT_EQ(house.h.World().mail.back().to, "ann");
    EXPECT_EQ(house.h.World().mail.back().kind, 200);
}

TEST(DevServerHouse, TheWorldFileRefusesHouseLinesItCannotServe)
{
    const char* const bad[] = {
        "account name=ann password=pw wardrobe=201",
        "account name=ann password=pw\nplaystat account=ann song=0",           // song value 0 is no song
        "account name=ann password=pw\nplaystat account=ann song=16777216",
        "account name=ann password=pw\nplaystat account=ann song=1 level=3",
        "account name=ann password=pw\nplaystat account=ann song=1 mode=dance",
        "playstat account=nobody song=1",
        "account name=ann password=pw\nhistory account=ann values=1,2,3,4,5,6,7,8,9,10,11",
        "account name=ann password=pw\nhistory account=ann values=256",
        "account name=ann password=pw\nhistory account=ann values=1\nhistory account=ann values=2",
        "account name=ann password=pw\nitem owner=ann code=1 slot=1 renew-currency=2",
    };
    for (const char* text : bad) {
        std::string error;
        EXPECT_FALSE(devserver::ParseWorld(text, "w", error)) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
}
