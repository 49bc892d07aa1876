/*
 * What the shop asks of a catalogue price: the factor the player's discount
 * card gives (in tenths, 10 the full price), whether that factor holds for
 * one purchase option, and the text an option is shown with. The cards, the
 * purchase dialogs and the development server's pricing all go through
 * these, so that a price shown on the first fill of a list is the one the
 * same option shows when chosen again. The server prices every purchase
 * itself: nothing here is trusted by it for money.
 */
#pragma once

#include <cstdint>
#include <string>

struct SCatalogueEntry;
struct SCatalogueOption;

namespace shop_price {

inline constexpr std::int32_t kFullFactor = 10;
// The record's active-item pair that holds the discount card in use.
inline constexpr int kDiscountCardPair = 5;

// The shop's factor for the card in use; kFullFactor for any other item.
std::int32_t CardFactor(std::int32_t cardItem);

// The factor `option` of `record` is sold at: `shopFactor` when the card
// discounts that option, else kFullFactor.
std::int32_t OptionFactor(std::int32_t shopFactor, std::int32_t cardItem, const SCatalogueEntry& record,
                          const SCatalogueOption& option);
// The same from the fields it looks at: the record's kind and currency and
// the option's term in days (all bits set: permanent).
std::int32_t OptionFactor(std::int32_t shopFactor, std::int32_t cardItem, std::uint32_t kind, std::uint8_t currency,
                          std::uint32_t days);

// The option `index` of the record's list for its currency (M-coin options
// for currency 1, G-coin options otherwise), or its own points option for a
// negative index; null past the end of the list.
const SCatalogueOption* OptionOf(const SCatalogueEntry& record, int index);

// The option's text, GBK: "5个装  ", "30天  " or "永久  " (the last not for
// counted goods), then price x factor / 10 and "点", "M" or "G". Empty for
// an option the record does not have.
std::string GetItemPriceText(const SCatalogueEntry& record, int index, std::int32_t factor);

// Price x factor / 10 without overflow for any stored price.
std::int64_t FactoredPrice(std::uint32_t price, std::int32_t factor);

} // namespace shop_price
