/*
 * The shop screen as its purchase and gift dialogs see it: the sex its
 * mannequins show, the price list its currency buttons pick, and the factor
 * of the discount card in use. The dialogs only read these while they are
 * open; the screen outlives every dialog it creates.
 */
#pragma once

#include <cstdint>

// What the shop dialogs read of the shop screen.
class IShopHost {
public:
    virtual bool IsMaleShown() const = 0;        // "male" checked: the previews' sex
    virtual bool IsMCurrency() const = 0;        // "M" checked: the M-coin price list
    virtual bool IsPointsCurrency() const = 0;   // "P" checked: a points purchase
    virtual std::int32_t GetDiscountFactor() const = 0; // tenths, from the card in use
protected:
    ~IShopHost() = default;
};
