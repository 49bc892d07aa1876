#include "game/ShopPricing.h"

#include "game/ItemInfoMgr.h"
#include "platform/Gbk.h"

#include <algorithm>

namespace shop_price {

namespace {

constexpr std::uint32_t kPermanent = SCatalogueEntry::kNone;
constexpr std::uint32_t kNotCounted = SCatalogueEntry::kNone;
constexpr std::uint8_t kPointsCurrency = 4;

// Kinds no card discounts: the sets, the rings and the goods of the bag.
bool IsUndiscountedKind(std::uint32_t kind)
{
    switch (kind) {
    case 200:
    case 201:
    case 202:
    case 21000:
    case 22000:
    case 23000:
    case 24000: return true;
    default: return false;
    }
}

// Goods counted by the piece carry no term, not even "permanent".
bool IsTermlessKind(std::uint32_t kind) { return kind == 21000 || kind == 22000 || kind == 23000; }

} // namespace

std::int32_t CardFactor(std::int32_t cardItem)
{
    switch (cardItem) {
    case 100065:
    case 100785: return 7;
    case 100067:
    case 100787: return 9;
    case 100069:
    case 100790: return 0;
    case 100781: return 3;
    case 100783: return 5;
    default: return kFullFactor;
    }
}

std::int32_t OptionFactor(std::int32_t shopFactor, std::int32_t cardItem, const SCatalogueEntry& record,
                          const SCatalogueOption& option)
{
    return OptionFactor(shopFactor, cardItem, record.kind, record.currency, option.days);
}

std::int32_t OptionFactor(std::int32_t shopFactor, std::int32_t cardItem, std::uint32_t kind, std::uint8_t currency,
                          std::uint32_t days)
{
    const bool monthCards = cardItem == 100781 || cardItem == 100790;
    const bool termCards = cardItem == 100783 || cardItem == 100785 || cardItem == 100787;
    if (!monthCards && !termCards)
        return kFullFactor;
    if (IsUndiscountedKind(kind) || currency == kPointsCurrency || days == kPermanent)
        return kFullFactor;
    if (monthCards && days == 30)
        return kFullFactor;
    // The shop's table gives two cards a factor of 0, which would show their
    // options at a price of 0 while the server charges them in full: a price
    // shown must be the price paid, so those cards take nothing off.
    return shopFactor > 0 ? shopFactor : kFullFactor;
}

const SCatalogueOption* OptionOf(const SCatalogueEntry& record, int index)
{
    if (index < 0)
        return &record.ownOption;
    const auto& options = record.currency == 1 ? record.optionsCurrency1 : record.optionsCurrency0;
    return std::size_t(index) < options.size() ? &options[std::size_t(index)] : nullptr;
}

std::int64_t FactoredPrice(std::uint32_t price, std::int32_t factor)
{
    return std::int64_t(price) * factor / kFullFactor;
}

std::string GetItemPriceText(const SCatalogueEntry& record, int index, std::int32_t factor)
{
    const SCatalogueOption* option = OptionOf(record, index);
    if (!option)
        return {};
    std::string text;
    if (option->count != kNotCounted)
        text += std::to_string(std::int32_t(option->count)) + gbk::FromUtf8("个装  ");
    if (option->days != kPermanent)
        text += std::to_string(std::int32_t(option->days)) + gbk::FromUtf8("天  ");
    else if (!IsTermlessKind(option->kind))
        text += gbk::FromUtf8("永久  ");
    text += std::to_string(FactoredPrice(option->price2, factor));
    if (index < 0)
        text += gbk::FromUtf8("点");
    else
        text += record.currency == 1 ? "M" : "G";
    return text;
}

} // namespace shop_price
