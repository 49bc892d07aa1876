// The development server's shop through its handler table: purchases priced
// by the server from its catalogue and the buyer's discount card, in G
// coins, M coins and points, into the bag or the house; bills that the
// payer's mailbox settles; gifts that the receiver saves from a mail; and
// the shop's opening after the catalogue's version. Each answer is checked
// byte for byte against payloads written out by hand, the world beside it.
#include "tests/Lerko/HandlerHarness.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

using handler_test::Harness;
using handler_test::HexOf;

namespace {

// Dan, a man, has the card that takes 30% off a term's clothes in use; Sue,
// a woman, the card whose shop factor is 0; Lil pays no bills. The offers:
// a men's hair permanent and for 7 days in G coins, a men's haircut for 7
// days and permanent in M coins, a women's hair, a pack of five goods, a
// pendant for points, a women's and a men's set, and an offer in a
// currency the shop does not take.
constexpr char kWorld[] = R"(
account name=dan password=pw nickname=Dan sex=man g=1000 m=50 points=3 bag=8
account name=sue password=pw nickname=Sue sex=woman g=100 m=900
account name=lil password=pw nickname=Lil sex=woman m=900
profile account=lil bills=no
item owner=dan code=100785 slot=400 name=Card7 active=yes
item owner=sue code=100790 slot=400 name=Card0 active=yes
offer key=1 item=959 currency=0 price=1200 name="Cool@Spiky" sex=man
offer key=2 item=959 currency=0 price=400 name="Cool@Spiky" days=7 sex=man
offer key=3 item=971 currency=1 price=30 name="hot%Short@Crop" days=7 sex=man
offer key=4 item=971 currency=1 price=60 name="hot%Short@Crop" sex=man
offer key=5 item=963 currency=1 price=10 name=Waves sex=woman
offer key=6 item=100001 currency=1 price=10 name=Speed count=5
offer key=7 item=200001 currency=4 price=2 name=Wings
offer key=8 item=550001 currency=1 price=40 name=Sweet
offer key=9 item=300001 currency=0 price=500 name=Street
offer key=10 item=100002 currency=2 price=1 name=Odd
offer key=11 item=963 currency=1 price=30 name=Waves days=7 sex=woman
)";

// The items and the mail that the cases below look at.
constexpr std::int32_t kCrop = 971, kSpeed = 100001, kWings = 200001, kSweet = 550001, kStreet = 300001;

std::string U32(std::uint32_t v)
{
    devserver::PayloadWriter out;
    out.U32(v);
    return devserver::ToHex(out.View());
}

struct Shop {
    Harness h{kWorld};
    devserver::Session* dan = &h.LogIn("dan", "pw");
    devserver::Session* sue = &h.LogIn("sue", "pw");

    Shop() { h.Take(); }
    // Everything the request brought, to anyone.
    std::vector<handler_test::Sent> Run(devserver::Session* s, std::uint16_t request, const std::string& hex)
    {
        h.Run(*s, request, hex);
        return h.Take();
    }
    std::vector<std::string> Answer(devserver::Session* s, std::uint16_t request, const std::string& hex,
                                    std::uint16_t id)
    {
        h.Run(*s, request, hex);
        const auto out = h.To(*s, id);
        h.Take();
        return out;
    }
    devserver::Account& Of(const char* name) { return *h.World().FindAccount(name); }
    const devserver::Item* Bagged(const std::string& owner, std::int32_t code)
    {
        for (const devserver::Item& item : h.World().items)
            if (item.owner == owner && item.code == code)
                return &item;
        return nullptr;
    }
    const devserver::Item* Housed(const std::string& owner, std::int32_t code)
    {
        for (const devserver::Item& item : h.World().house)
            if (item.owner == owner && item.code == code)
                return &item;
        return nullptr;
    }
    void FillMailbox(const std::string& account)
    {
        for (std::int32_t i = 0; i < 50; ++i) {
            devserver::Mail m;
            m.id = 100 + i;
            m.to = account;
            m.from = "x";
            h.World().mail.push_back(std::move(m));
        }
    }
};

} // namespace

// One purchase each from a fresh world: the answer, and the three balances
// and where the goods went after it.
TEST(DevServerShop, APurchaseIsPricedByTheServerWithTheCardsDiscountAndPaidOnceItIsDone)
{
    enum class Goes { Nowhere, Bag, House };
    struct Case {
        const char* what;
        const char* buyer;
        std::uint32_t key;
        const char* answer;
        std::int32_t g, m, points;
        Goes goes;
        std::int32_t item;
    };
    const Case cases[] = {
        // Dan's card takes 30% off the 7-day options: 400 G for 280, 30 M for 21.
        {"7-day G option, discounted", "dan", 2, "00000000", 720, 50, 3, Goes::House, 959},
        {"7-day M option, discounted", "dan", 3, "00000000", 1000, 29, 3, Goes::House, kCrop},
        // Not the permanent ones: 60 M is more than his 50, 1200 G more than his 1000.
        {"permanent M option at full price", "dan", 4, "fdffffff", 1000, 50, 3, Goes::Nowhere, kCrop},
        {"permanent G option at full price", "dan", 1, "fdffffff", 1000, 50, 3, Goes::Nowhere, 959},
        // Goods go to the bag as a pack of five, undiscounted.
        {"pack of goods", "dan", 6, "00000000", 1000, 40, 3, Goes::Bag, kSpeed},
        {"pendant for points", "dan", 7, "00000000", 1000, 50, 1, Goes::Bag, kWings},
        {"men's set", "dan", 9, "00000000", 500, 50, 3, Goes::House, kStreet},
        // Clothes and sets of the other sex.
        {"women's hair", "dan", 5, "f8ffffff", 1000, 50, 3, Goes::Nowhere, 963},
        {"women's set", "dan", 8, "f8ffffff", 1000, 50, 3, Goes::Nowhere, kSweet},
        {"men's hair for a woman", "sue", 3, "f8ffffff", 100, 900, 0, Goes::Nowhere, kCrop},
        {"unknown option", "dan", 99, "ffffffff", 1000, 50, 3, Goes::Nowhere, 0},
        {"currency the shop does not take", "dan", 10, "ffffffff", 1000, 50, 3, Goes::Nowhere, 100002},
        // The card the shop's table gives a factor of 0 is charged in full.
        {"factor-0 card", "sue", 11, "00000000", 100, 870, 0, Goes::House, 963},
        {"women's set for a woman", "sue", 8, "00000000", 100, 860, 0, Goes::House, kSweet},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Shop shop;
        devserver::Session* buyer = std::string(c.buyer) == "dan" ? shop.dan : shop.sue;
        // The answer alone, to the buyer alone.
        EXPECT_EQ(shop.Run(buyer, 5002, U32(c.key)), (std::vector<handler_test::Sent>{{buyer->id, 5003, c.answer}}));
        const devserver::Account& a = shop.Of(c.buyer);
        EXPECT_EQ(a.gCoins, c.g);
        EXPECT_EQ(a.mCoins, c.m);
        EXPECT_EQ(a.points, c.points);
        EXPECT_EQ(shop.Bagged(c.buyer, c.item) != nullptr, c.goes == Goes::Bag);
        EXPECT_EQ(shop.Housed(c.buyer, c.item) != nullptr, c.goes == Goes::House);
    }
}

TEST(DevServerShop, BoughtGoodsTakeTheBagsFirstFreeSlotAndAFullBagIsNotCharged)
{
    Shop shop;
    EXPECT_EQ(shop.Answer(shop.dan, 5002, U32(6), 5003), (std::vector<std::string>{"00000000"}));
    const devserver::Item* pack = shop.Bagged("dan", kSpeed);
    ASSERT_NE(pack, nullptr);
    EXPECT_EQ(pack->slot, 401);
    EXPECT_EQ(pack->amount, 5);
    EXPECT_EQ(pack->name, "Speed");
    // The bag's list shows it: slot 401, the code, five of it, not
    // expired, no expiry, the first tip, its name, level 1.
    const auto list = shop.Answer(shop.dan, 7000, "", 7001);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_NE(list[0].find("9101" "a1860100" "05000000" "00" "00" "00" "537065656400" "01000000"), std::string::npos)
        << list[0];

    // Six more fill the eight slots; the next purchase finds no room and
    // costs nothing.
    for (std::int32_t slot = 402; slot < 408; ++slot) {
        devserver::Item item;
        item.owner = "dan";
        item.code = 100141;
        item.slot = slot;
        shop.h.World().items.push_back(item);
    }
    EXPECT_EQ(shop.Answer(shop.dan, 5002, U32(7), 5003), (std::vector<std::string>{"fcffffff"}));
    EXPECT_EQ(shop.Of("dan").points, 3);
    EXPECT_EQ(shop.Bagged("dan", kWings), nullptr);
    // Clothes go to the house, which a full bag does not stop: the pack's
    // 10 M and the haircut's 21 are paid of his 50.
    EXPECT_EQ(shop.Answer(shop.dan, 5002, U32(3), 5003), (std::vector<std::string>{"00000000"}));
    EXPECT_EQ(shop.Of("dan").mCoins, 19);
}

TEST(DevServerShop, TheRecordCarriesThePointsAndTheCardInUseWhichTheBagListsAndTheCatalogueOpensTheShop)
{
    Shop shop;
    // 1000 G, 50 M, a bag of 8 slots, a byte not used, 3 points, a man's
    // body 110, skin 0, then the slots of the items in use: the sixth pair,
    // the consumption card, at slot 400.
    const auto record = shop.Answer(shop.dan, 2000, "", 2001);
    ASSERT_EQ(record.size(), 1u);
    EXPECT_NE(record[0].find("e8030000" "32000000" "08" "00" "03000000" "6e000000" "00"
                             "ffff" "ffff" "ffff" "ffff" "ffff" "9001" "ffff" "ffff" "ffff" "ffff" "ffff" "ffff"
                             "ffff" "ffff"),
              std::string::npos)
        << record[0];
    const auto list = shop.Answer(shop.dan, 7000, "", 7001);
    EXPECT_EQ(list, (std::vector<std::string>{"01000000" "9001" "b1890100" "01000000" "00" "00" "00" "436172643700"
                                              "01000000"}));

    // The version question is answered with the version (1, entries to
    // fetch), then the shop's opening, which carries nothing.
    EXPECT_EQ(shop.Run(shop.dan, 5012, U32(0)),
              (std::vector<handler_test::Sent>{{shop.dan->id, 5013, "01000000" "00000000" "01000000" "00000000"},
                                               {shop.dan->id, 5001, ""}}));
}

TEST(DevServerShop, ABillGoesToThePayersMailboxAtTheBillersPriceAndThePayerSettlesIt)
{
    Shop shop;
    // To "Sue", the 7-day haircut: billed at Dan's price, 21 M.
    EXPECT_EQ(shop.Run(shop.dan, 5016, HexOf("Sue") + "00" + U32(3)),
              (std::vector<handler_test::Sent>{{shop.dan->id, 5017, "00000000"}}));
    EXPECT_EQ(shop.Of("dan").mCoins, 50);
    ASSERT_FALSE(shop.h.World().mail.empty());
    devserver::Mail& bill = shop.h.World().mail.back();
    EXPECT_EQ(bill.price, 21);
    bill.date = "d";  // the day it was sent is the clock's
    // Sue's mailbox: one mail, id 1, from Dan, "帐单", unread, the haircut.
    EXPECT_EQ(shop.Answer(shop.sue, 6000, "", 6001),
              (std::vector<std::string>{"01000000" "00" "01000000" "44616e00" "d5cab5a500" "6400" "00" "cb030000"}));
    // Read: "请帮我支付Crop，共21M币。", the haircut, one of it, its name, a bill.
    EXPECT_EQ(shop.Answer(shop.sue, 6002, "01000000", 6003),
              (std::vector<std::string>{"01000000" "00000000"
                                        "c7ebb0efced2d6a7b8b6" "43726f70" "a3acb9b2" "3231" "4db1d2a1a3" "00"
                                        "cb030000" "01000000" "00" "00" "43726f7000" "00000000" "c8"}));
    // Paid: Sue's 900 M fall by 21, and Dan gets the haircut by mail.
    EXPECT_EQ(shop.Answer(shop.sue, 5018, "01000000" "01", 5019), (std::vector<std::string>{"00000000"}));
    EXPECT_EQ(shop.Of("sue").mCoins, 879);
    const devserver::Mail& paid = shop.h.World().mail.back();
    EXPECT_EQ(paid.to, "dan");
    EXPECT_EQ(paid.item, kCrop);
    EXPECT_EQ(shop.Answer(shop.dan, 6012, U32(static_cast<std::uint32_t>(paid.id)), 6013),
              (std::vector<std::string>{U32(static_cast<std::uint32_t>(paid.id)) + "00000000"}));
    EXPECT_EQ(shop.Bagged("dan", kCrop)->slot, 401);
}

TEST(DevServerShop, ABillIsRefusedForGCoinsAPayerWhoPaysNoneAnUnknownNameOrOptionAndAFullMailbox)
{
    struct Case {
        const char* what;
        std::string payload;
        const char* answer;
    };
    const Case cases[] = {
        {"to one who refuses bills", HexOf("Lil") + "00" + U32(3), "f9ffffff"},
        {"a G-coin offer", HexOf("Sue") + "00" + U32(2), "faffffff"},
        {"an unknown nickname", HexOf("Nobody") + "00" + U32(3), "ffffffff"},
        {"an empty nickname", "00" + U32(3), "ffffffff"},
        {"an unknown option", HexOf("Sue") + "00" + U32(99), "feffffff"},
        {"a points offer", HexOf("Sue") + "00" + U32(7), "feffffff"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Shop shop;
        EXPECT_EQ(shop.Answer(shop.dan, 5016, c.payload, 5017), (std::vector<std::string>{c.answer}));
        EXPECT_TRUE(shop.h.World().mail.empty());
    }
    Shop shop;
    shop.FillMailbox("sue");
    EXPECT_EQ(shop.Answer(shop.dan, 5016, HexOf("Sue") + "00" + U32(3), 5017), (std::vector<std::string>{"fcffffff"}));
    EXPECT_EQ(shop.h.World().mail.size(), 50u);
}

TEST(DevServerShop, AGiftIsPaidByItsSenderAndReachesTheReceiverOnAMailThatSavesItIntoTheBag)
{
    Shop shop;
    // To "Sue", "Hi", "For you", the pack of five: Dan's 50 M fall by 10.
    EXPECT_EQ(shop.Run(shop.dan, 5008, HexOf("Sue") + "00" + HexOf("Hi") + "00" + HexOf("For you") + "00" + U32(6)),
              (std::vector<handler_test::Sent>{{shop.dan->id, 5009, "00000000"}}));
    EXPECT_EQ(shop.Of("dan").mCoins, 40);
    ASSERT_EQ(shop.h.World().mail.size(), 1u);
    shop.h.World().mail.back().date = "d";
    EXPECT_EQ(shop.Answer(shop.sue, 6000, "", 6001),
              (std::vector<std::string>{"01000000" "00" "01000000" "44616e00" "486900" "6400" "00" "a1860100"}));
    EXPECT_EQ(shop.Answer(shop.sue, 6002, "01000000", 6003),
              (std::vector<std::string>{"01000000" "00000000" "466f7220796f7500" "a1860100" "01000000" "00" "00"
                                        "537065656400" "00000000" "00"}));
    // Saved: all five in Sue's first free slot (her card holds 400).
    EXPECT_EQ(shop.Answer(shop.sue, 6012, "01000000", 6013), (std::vector<std::string>{"01000000" "00000000"}));
    const devserver::Item* pack = shop.Bagged("sue", kSpeed);
    ASSERT_NE(pack, nullptr);
    EXPECT_EQ(pack->slot, 401);
    EXPECT_EQ(pack->amount, 5);
    EXPECT_EQ(shop.Of("sue").mCoins, 900);

    // The title and the text are kept as far as a mail holds them, cut on
    // a character: 39 letters and a two-byte character keep the letters.
    const std::string title = std::string(39, 'a') + "\xC9\xAF";
    const std::string text(450, 'b');
    EXPECT_EQ(shop.Answer(shop.dan, 5008, HexOf("Sue") + "00" + HexOf(title) + "00" + HexOf(text) + "00" + U32(3),
                          5009),
              (std::vector<std::string>{"00000000"}));
    EXPECT_EQ(shop.h.World().mail.back().title, std::string(39, 'a'));
    EXPECT_EQ(shop.h.World().mail.back().text, std::string(400, 'b'));
    EXPECT_EQ(shop.Of("dan").mCoins, 19);  // the haircut at his price, 21

    // Sue's bag of 24 slots full: the gift stays on its mail.
    for (std::int32_t slot = 402; slot < 424; ++slot) {
        devserver::Item item;
        item.owner = "sue";
        item.code = 100141;
        item.slot = slot;
        shop.h.World().items.push_back(item);
    }
    const std::int32_t id = shop.h.World().mail.back().id;
    EXPECT_EQ(shop.Answer(shop.sue, 6012, U32(static_cast<std::uint32_t>(id)), 6013),
              (std::vector<std::string>{U32(static_cast<std::uint32_t>(id)) + "01000000"}));
    EXPECT_EQ(shop.h.World().mail.back().item, kCrop);
    EXPECT_EQ(shop.Bagged("sue", kCrop), nullptr);
}

TEST(DevServerShop, AGiftIsRefusedForAnUnknownNameGCoinsTooLittleMoneyAFullMailboxAndAnUnknownOption)
{
    const std::string hi = HexOf("Hi") + "00" + HexOf("x") + "00";
    struct Case {
        const char* what;
        std::string payload;
        const char* answer;
    };
    const Case cases[] = {
        {"an unknown nickname", HexOf("Nobody") + "00" + hi + U32(6), "01000000"},
        {"a G-coin offer", HexOf("Sue") + "00" + hi + U32(2), "faffffff"},
        {"more than his M coins", HexOf("Sue") + "00" + hi + U32(4), "fdffffff"},
        {"more than his points", HexOf("Sue") + "00" + hi + U32(7), "fdffffff"},
        {"an unknown option", HexOf("Sue") + "00" + hi + U32(99), "feffffff"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Shop shop;
        shop.Of("dan").points = 1;
        EXPECT_EQ(shop.Answer(shop.dan, 5008, c.payload, 5009), (std::vector<std::string>{c.answer}));
        EXPECT_TRUE(shop.h.World().mail.empty());
        EXPECT_EQ(shop.Of("dan").mCoins, 50);
        EXPECT_EQ(shop.Of("dan").points, 1);
    }
    Shop shop;
    shop.FillMailbox("sue");
    EXPECT_EQ(shop.Answer(shop.dan, 5008, HexOf("Sue") + "00" + hi + U32(6), 5009),
              (std::vector<std::string>{"04000000"}));
    EXPECT_EQ(shop.Of("dan").mCoins, 50);
}

TEST(DevServerShop, ARequestThatDoesNotReadWholeIsNotAnsweredAndClosesItsSession)
{
    const std::pair<std::uint16_t, std::string> requests[] = {
        {5002, "030000"},
        {5002, "0300000000"},
        {5016, HexOf("Sue") + "00" + "0300"},
        {5016, HexOf("Sue")},
        {5008, HexOf("Sue") + "00" + "486900" + U32(3)},
        {5008, HexOf("Sue") + "00" "00" "00" + U32(3) + "00"},
    };
    for (const auto& [id, payload] : requests) {
        SCOPED_TRACE(std::to_string(id) + " " + payload);
        Shop shop;
        EXPECT_TRUE(shop.Run(shop.dan, id, payload).empty());
        EXPECT_TRUE(shop.h.Closed(*shop.dan));
        EXPECT_EQ(shop.Of("dan").mCoins, 50);
        EXPECT_TRUE(shop.h.World().mail.empty() && shop.h.World().house.empty());
    }
}

TEST(DevServerShop, AnOffersSexIsForAvatarPartsAlone)
{
    std::string error;
    const auto world = devserver::ParseWorld("offer key=1 item=959 price=1 name=a sex=woman\n"
                                             "offer key=2 item=960 price=1 name=b\n"
                                             "account name=a password=p points=7\n",
                                             "w", error);
    ASSERT_TRUE(world) << error;
    EXPECT_EQ(world->offers[0].sex, 0);
    EXPECT_EQ(world->offers[1].sex, devserver::Offer::kEitherSex);
    EXPECT_EQ(world->accounts[0].points, 7);
    for (const char* line : {"offer key=1 item=100001 price=1 name=a sex=man\n",
                             "offer key=1 item=959 price=1 name=a sex=both\n"}) {
        EXPECT_FALSE(devserver::ParseWorld(line, "w", error)) << line;
        EXPECT_NE(error.find("w:1: "), std::string::npos) << error;
    }
}

// The README's demo: dancer, whose card takes 30% off, buys a pack of
// goods and a pendant for points, bills sally for a haircut, which she
// pays from her mailbox, and gives her a pendant, which she saves; lily
// takes no bills, and the women's clothes are not his.
TEST(DevServerShop, TheDemoWorldsDancerBuysBillsSallyAndGivesHerAGift)
{
    std::ifstream in(testing_support::SourceDir() + "/data/world.txt", std::ios::binary);
    ASSERT_TRUE(in);
    Harness h(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
    auto& dancer = h.LogIn("dancer", "dancer", 0, 0);
    auto& sally = h.LogIn("sally", "sally", 0, 0);
    const auto answer = [&](devserver::Session& s, std::uint16_t request, const std::string& hex, std::uint16_t id) {
        h.Run(s, request, hex);
        const auto out = h.To(s, id);
        h.Take();
        return out;
    };
    const devserver::Account& me = *h.World().FindAccount("dancer");
    const devserver::Account& her = *h.World().FindAccount("sally");
    const std::string sallyName = "c9afc0f2" "00";                // 莎莉
    const std::string dancerName = "cee8d5dfd0a1c1d6" "00";       // 舞者小林

    // His record: 5000 G, 120 M, a bag of 24 and a wardrobe of 16, 200
    // points, and after the message style at 201 and the loudspeaker at
    // 200 the card in use at slot 409 in the sixth pair.
    const auto record = answer(dancer, 2000, "", 2001);
    ASSERT_EQ(record.size(), 1u);
    EXPECT_NE(record[0].find("88130000" "78000000" "18" "10" "c8000000" "6e000000" "00"
                             "ffff" "ffff" "c900" "c800" "ffff" "9901"),
              std::string::npos)
        << record[0];

    // The speed cards, five for 10 M, into his first free slot, 401; the
    // voucher for a point into the next, 410; a women's hair refused.
    EXPECT_EQ(answer(dancer, 5002, "21000000", 5003), (std::vector<std::string>{"00000000"}));
    EXPECT_EQ(answer(dancer, 5002, "24000000", 5003), (std::vector<std::string>{"00000000"}));
    EXPECT_EQ(answer(dancer, 5002, "12000000", 5003), (std::vector<std::string>{"f8ffffff"}));
    EXPECT_EQ(me.mCoins, 110);
    EXPECT_EQ(me.points, 199);
    const auto list = answer(dancer, 7000, "", 7001);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_NE(list[0].find("9101" "a1860100" "05000000" "00" "00" "00" "bcd3cbd9bfa800" "01000000"), std::string::npos);
    EXPECT_NE(list[0].find("9a01" "a3860100" "01000000" "00" "00" "00" "bbeeb6afc0f1c8af00" "01000000"),
              std::string::npos);

    // The 30-day haircut billed to lily is refused; to sally it is mail 11
    // at his price, 21 M, which she pays.
    EXPECT_EQ(answer(dancer, 5016, "c0f2c0f2" "00" "04000000", 5017), (std::vector<std::string>{"f9ffffff"}));
    EXPECT_EQ(answer(dancer, 5016, sallyName + "04000000", 5017), (std::vector<std::string>{"00000000"}));
    h.World().mail.back().date = "d";
    const auto box = answer(sally, 6000, "", 6001);
    ASSERT_EQ(box.size(), 1u);
    EXPECT_NE(box[0].find("0b000000" + dancerName + "d5cab5a500" "6400" "00" "cb030000"), std::string::npos) << box[0];
    EXPECT_EQ(answer(sally, 6002, "0b000000", 6003),
              (std::vector<std::string>{"0b000000" "00000000"
                                        "c7ebb0efced2d6a7b8b6" "cbe9b7a2" "a3acb9b2" "3231" "4db1d2a1a3" "00"
                                        "cb030000" "01000000" "00" "00" "cbe9b7a200" "00000000" "c8"}));
    EXPECT_EQ(answer(sally, 5018, "0b000000" "01", 5019), (std::vector<std::string>{"00000000"}));
    EXPECT_EQ(her.mCoins, 879);
    EXPECT_EQ(h.World().mail.back().to, "dancer");
    EXPECT_EQ(h.World().mail.back().item, 971);

    // The pendant for 25 M, with "礼物" and "送你的!": mail 13, which she
    // saves into her first free slot, 400.
    EXPECT_EQ(answer(dancer, 5008, sallyName + "c0f1ceef00" "cbcdc4e3b5c42100" "23000000", 5009),
              (std::vector<std::string>{"00000000"}));
    EXPECT_EQ(me.mCoins, 85);
    EXPECT_EQ(h.World().mail.back().id, 13);
    EXPECT_EQ(answer(sally, 6012, "0d000000", 6013), (std::vector<std::string>{"0d000000" "00000000"}));
    bool saved = false;
    for (const devserver::Item& item : h.World().items)
        saved = saved || (item.owner == "sally" && item.code == 200001 && item.slot == 400);
    EXPECT_TRUE(saved);
}
