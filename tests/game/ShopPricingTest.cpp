// The discount cards' factors, which options a card discounts, and the
// text a purchase option is shown with.
#include "game/ItemInfoMgr.h"
#include "game/ShopPricing.h"
#include "platform/Gbk.h"

#include <gtest/gtest.h>

namespace {

constexpr std::uint32_t kNone = SCatalogueEntry::kNone;

TEST(ShopPricingTest, CardFactors)
{
    const struct {
        std::int32_t card, factor;
    } cases[] = {
        {100065, 7}, {100785, 7}, {100067, 9}, {100787, 9}, {100069, 0}, {100790, 0},
        {100781, 3}, {100783, 5}, {100064, 10}, {0, 10}, {-1, 10},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shop_price::CardFactor(c.card), c.factor) << c.card;
}

TEST(ShopPricingTest, WhichOptionsACardDiscounts)
{
    const struct {
        std::int32_t card;
        std::int32_t shopFactor;
        std::uint32_t kind;
        std::uint8_t currency;
        std::uint32_t days;
        std::int32_t factor;
    } cases[] = {
        // The month cards leave permanent and 30-day options at full price.
        {100781, 7, 2, 1, 7, 7},
        {100781, 7, 2, 1, 30, 10},
        {100790, 0, 2, 0, 30, 10},
        {100781, 7, 2, 1, kNone, 10},
        // The term cards discount 30-day options too.
        {100783, 7, 2, 1, 30, 7},
        {100785, 7, 102, 0, 7, 7},
        {100787, 7, 2, 1, kNone, 10},
        // No card discounts sets, rings, goods or points.
        {100785, 7, 200, 1, 7, 10},
        {100785, 7, 201, 1, 7, 10},
        {100785, 7, 202, 1, 7, 10},
        {100785, 7, 21000, 1, 7, 10},
        {100785, 7, 24000, 1, 7, 10},
        {100785, 7, 2, 4, 7, 10},
        // A shop factor of 0 takes nothing off: the server charges in full.
        {100790, 0, 2, 1, 7, 10},
        {100790, 0, 2, 0, 15, 10},
        // The old cards of the shop's own table discount nothing here.
        {100065, 7, 2, 1, 7, 10},
        {0, 7, 2, 1, 7, 10},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shop_price::OptionFactor(c.shopFactor, c.card, c.kind, c.currency, c.days), c.factor)
            << c.card << " kind " << c.kind << " currency " << int(c.currency) << " days " << c.days;
}

SCatalogueOption Option(std::uint32_t days, std::uint32_t count, std::uint32_t shown, std::uint32_t kind)
{
    SCatalogueOption o;
    o.entryKey = 9;
    o.days = days;
    o.count = count;
    o.price = shown + 1; // the balance's price, never the one shown
    o.price2 = shown;
    o.kind = kind;
    return o;
}

TEST(ShopPricingTest, PriceTexts)
{
    SCatalogueEntry coat;
    coat.currency = 1;
    coat.optionsCurrency1 = {Option(7, kNone, 40, 2), Option(kNone, kNone, 95, 2)};
    coat.optionsCurrency0 = {Option(30, kNone, 800, 2)};
    SCatalogueEntry goods;
    goods.currency = 0;
    goods.optionsCurrency0 = {Option(kNone, 5, 200, 21000), Option(kNone, kNone, 99, 24000)};
    SCatalogueEntry points;
    points.currency = 4;
    points.ownOption = Option(kNone, kNone, 3, 2);

    const struct {
        const SCatalogueEntry* record;
        int index;
        std::int32_t factor;
        const char* text;
    } cases[] = {
        {&coat, 0, 10, "7天  40M"},
        {&coat, 0, 7, "7天  28M"},
        {&coat, 1, 3, "永久  28M"},
        {&coat, 2, 10, ""}, // past the M list: the G list is not the record's
        {&goods, 0, 10, "5个装  200G"},
        {&goods, 1, 10, "永久  99G"},
        {&points, -1, 10, "永久  3点"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shop_price::GetItemPriceText(*c.record, c.index, c.factor), gbk::FromUtf8(c.text))
            << c.text;
}

TEST(ShopPricingTest, FactoredPriceKeepsLargePrices)
{
    EXPECT_EQ(shop_price::FactoredPrice(0xFFFFFFFFu, 9), std::int64_t(0xFFFFFFFFu) * 9 / 10);
    EXPECT_EQ(shop_price::FactoredPrice(15, 3), 4);
}

} // namespace
