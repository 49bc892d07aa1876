// The development server's item bag through its handler table: goods put
// in use and taken off one of a kind, clothing put on in place of what its
// slot wore, selling, buying bag space and sending a banner; each answer
// checked byte for byte against payloads written out by hand, the world
// beside it.
#include "tests/Lerko/HandlerHarness.h"

#include <gtest/gtest.h>

using handler_test::Harness;

namespace {

// Ann holds two radars, a coat she wears, a coat that fits the same slot
// and a card; 1500 G coins and a bag of 192 slots. Bob's radar is in use.
constexpr char kWorld[] = R"(
account name=ann password=pw nickname=Ann sex=woman g=1500 bag=192
account name=bob password=pw nickname=Bob
item owner=ann code=100141 slot=400 name=R1 active=yes
item owner=ann code=100141 slot=401 amount=2 name=R2 expiry=2027
item owner=ann code=12001 slot=402 amount=-1 name=C1 worn=2
item owner=ann code=12002 slot=403 amount=-1 name=C2 fits=2
item owner=ann code=100725 slot=404 name=Card
item owner=bob code=100141 slot=400 name=B active=yes
)";

struct Bag {
    Harness h{kWorld};
    devserver::Session* ann = &h.LogIn("ann", "pw");

    Bag() { h.Take(); }
    std::vector<std::string> Answer(std::uint16_t request, const std::string& hex, std::uint16_t id)
    {
        h.Run(*ann, request, hex);
        const auto out = h.To(*ann, id);
        h.Take();
        return out;
    }
    const devserver::Item* At(std::int32_t slot, const std::string& owner = "ann")
    {
        for (const devserver::Item& item : h.World().items)
            if (item.owner == owner && item.slot == slot)
                return &item;
        return nullptr;
    }
};

} // namespace

TEST(DevServerItems, AGoodIsPutInUseOneOfAKindAndClothingInPlaceOfWhatItsSlotWore)
{
    Bag bag;
    // The second radar in use: the first is not any more. Status 0, one
    // record: slot 401, the code, two of it, its expiry and name, level 1.
    EXPECT_EQ(bag.Answer(7002, "9101", 7003),
              (std::vector<std::string>{"00000000" "01000000" "9101" "2d870100" "02000000" "3230323700" "523200"
                                        "01000000"}));
    EXPECT_FALSE(bag.At(400)->active);
    EXPECT_TRUE(bag.At(401)->active);
    EXPECT_TRUE(bag.At(400, "bob")->active);  // another player's stays
    // And taken off again.
    EXPECT_EQ(bag.Answer(7002, "9101", 7003),
              (std::vector<std::string>{"00000000" "01000000" "9101" "2d870100" "02000000" "3230323700" "523200" "01000000"}));
    EXPECT_FALSE(bag.At(401)->active);
    // The second coat is put on in the first one's place.
    EXPECT_EQ(bag.Answer(7002, "9301", 7003),
              (std::vector<std::string>{"00000000" "01000000" "9301" "e22e0000" "ffffffff" "00" "433200" "01000000"}));
    EXPECT_EQ(bag.At(403)->worn, 2);
    EXPECT_EQ(bag.At(402)->worn, -1);
    // A card is neither; an empty slot holds nothing.
    for (const char* slot : {"9401", "a001"})
        EXPECT_EQ(bag.Answer(7002, slot, 7003), (std::vector<std::string>{"fdffffff"})) << slot;
}

TEST(DevServerItems, AnItemNotInUseSellsForItsQuoteAndSpaceComesEightSlotsAtATime)
{
    Bag bag;
    // The card: its name, 100 G coins, no renewal.
    EXPECT_EQ(bag.Answer(5006, "9401", 5007),
              (std::vector<std::string>{"00000000" "4361726400" "64000000" "00000000" "00" "00000000"}));
    // The radar in use and the coat worn are not for sale, nor Bob's.
    for (const char* slot : {"9001", "9201", "a001"})
        EXPECT_EQ(bag.Answer(5006, slot, 5007), (std::vector<std::string>{"01000000"})) << slot;
    EXPECT_EQ(bag.Answer(5004, "9201", 5005), (std::vector<std::string>{"9201" "01000000"}));
    EXPECT_EQ(bag.Answer(5004, "9401", 5005), (std::vector<std::string>{"9401" "00000000"}));
    EXPECT_EQ(bag.At(404), nullptr);
    EXPECT_EQ(bag.h.World().FindAccount("ann")->gCoins, 1600);
    EXPECT_EQ(bag.Answer(5004, "9401", 5005), (std::vector<std::string>{"9401" "01000000"}));

    // 192 slots grow to 200 for 1000 G coins, then no further; the
    // wardrobe's space is not sold here.
    EXPECT_EQ(bag.Answer(7008, "90010000", 7009),
              (std::vector<std::string>{"90010000" "00000000" "e8030000" "c8000000"}));
    EXPECT_EQ(bag.h.World().FindAccount("ann")->gCoins, 600);
    EXPECT_EQ(bag.Answer(7008, "90010000", 7009), (std::vector<std::string>{"90010000" "01000000"}));
    EXPECT_EQ(bag.Answer(7008, "c8000000", 7009), (std::vector<std::string>{"c8000000" "01000000"}));
    // The record tells the bag's size.
    const auto record = bag.Answer(2000, "", 2001);
    ASSERT_EQ(record.size(), 1u);
    EXPECT_NE(record[0].find("5802000000000000" "c8" "00"), std::string::npos) << record[0];
}

TEST(DevServerItems, ABannerSpendsItsGoodAndScrollsForEveryoneOrIsRefusedToItsSenderAlone)
{
    Harness h(R"(
account name=ann password=pw nickname=Ann
account name=bob password=pw nickname=Bob
item owner=ann code=100502 slot=405 amount=2 name=Birthday
item owner=ann code=100141 slot=406 name=Radar
)");
    auto& ann = h.LogIn("ann", "pw");
    auto& bob = h.LogIn("bob", "pw");
    h.Take();
    // Slot 405, to "Bob", "Hi": status 0, kind 100502, Ann, Bob, Hi.
    h.Run(ann, 2054, "9501" "426f6200" "486900");
    const std::string shown = "00000000" "96880100" "416e6e00" "426f6200" "486900";
    EXPECT_EQ(h.To(ann, 2055), (std::vector<std::string>{shown}));
    EXPECT_EQ(h.To(bob, 2055), (std::vector<std::string>{shown}));
    h.Take();
    EXPECT_EQ(h.World().items[0].amount, 1);
    // A radar is no banner, and an empty slot holds none.
    for (const char* slot : {"9601", "9701"}) {
        h.Run(ann, 2054, std::string(slot) + "426f6200" "486900");
        EXPECT_EQ(h.To(ann, 2055), (std::vector<std::string>{"01000000"})) << slot;
        EXPECT_TRUE(h.To(bob, 2055).empty()) << slot;
        h.Take();
    }
}
