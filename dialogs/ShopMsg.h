/*
 * The messages of the shop's purchase and gift dialogs: buying an offer for
 * oneself, sending its bill to a friend, giving it with a message, and the
 * texts each answer is shown with. The offer is named by its option id
 * only; the server prices it, so nothing the client writes here carries a
 * price. Texts are GBK and go as typed, with their NUL. A reader fails for
 * an answer too short to hold its result.
 */
#pragma once

#include "Lerko/Msg.h"

#include <cstdint>
#include <string>
#include <string_view>

inline constexpr std::uint16_t kMsgShopBuyReq = 5002;
inline constexpr std::uint16_t kMsgShopBuyAck = 5003;
inline constexpr std::uint16_t kMsgShopGiftReq = 5008;
inline constexpr std::uint16_t kMsgShopGiftAck = 5009;
inline constexpr std::uint16_t kMsgShopBillReq = 5016;
inline constexpr std::uint16_t kMsgShopBillAck = 5017;

namespace shop_msg {

// ShopBuyReq: the u32 option id.
void WriteShopBuyReq(CMsg& message, std::uint32_t optionId);
// ShopBillReq: the nickname of the friend who is to pay, then the option id.
void WriteShopBillReq(CMsg& message, std::string_view payer, std::uint32_t optionId);
// ShopGiftReq: the receiver's nickname, the title and the text of the gift's
// message, then the option id.
void WriteShopGiftReq(CMsg& message, std::string_view receiver, std::string_view title, std::string_view text,
                      std::uint32_t optionId);

// ShopBuyAck, ShopBillAck, ShopGiftAck: an i32 result; false for a frame
// without one.
bool ReadResult(CMsg& message, std::int32_t& result);

// What a bought item is, for the text of a successful purchase.
enum class BoughtGoods {
    kRecordGift, // the item the player's record changes with
    kBagGoods,   // kinds delivered to the item bag
    kHouseGoods, // any other item, and every package
};
BoughtGoods GoodsOf(std::uint32_t itemId, std::uint32_t kind, bool package);

// The box text of each answer.
std::string ShopBuyText(std::int32_t result, BoughtGoods goods);
std::string ShopBillText(std::int32_t result);
std::string ShopGiftText(std::int32_t result);

} // namespace shop_msg
