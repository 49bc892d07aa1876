/*
 * The messages of the item bag: using, equipping and taking off an item,
 * the sale of one (its price first, then the sale itself) and more bag
 * space bought for G coins. Each request's writer sits beside its answer's
 * reader; the item list itself (7001) is the game core's reader in
 * game/ItemSlotList.h, and its request (7000) carries nothing.
 *
 * Readers are bounded by the frame: every text is cut to its field on a
 * character boundary, a text without its NUL inside the frame or a field
 * past the frame's end fails the whole answer, and a failed answer hands
 * back nothing. A count that needs more bytes than the frame has left is
 * refused before anything is kept.
 */
#pragma once

#include "Lerko/Msg.h"
#include "game/GameMsg.h"
#include "game/ItemSlotList.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::uint16_t kMsgBannerReq = 2054;
inline constexpr std::uint16_t kMsgItemSellConfirmReq = 5004;
inline constexpr std::uint16_t kMsgItemSellConfirmAck = 5005;
inline constexpr std::uint16_t kMsgItemSellPriceReq = 5006;
inline constexpr std::uint16_t kMsgItemSellPriceAck = 5007;
inline constexpr std::uint16_t kMsgItemEquipReq = 7002;
inline constexpr std::uint16_t kMsgItemEquipAck = 7003;
inline constexpr std::uint16_t kMsgBagExpandReq = 7008;
inline constexpr std::uint16_t kMsgBagExpandAck = 7009;
// ItemListReq 7000, PlayerInfoReq 2000, FriendListReq 2031, ItemListAck
// 7001 and BannerAck 2055 are the game core's, in game/GameMsg.h; FriendListAck 2032 is read by dialogs/PlayerListMsg.h;
// RadarSearchReq 2050 and its answer are the profile's, in
// dialogs/ProfileMsg.h.

namespace item_msg {

// The first slot of the item bag, which is also the space kind the bag buys.
inline constexpr std::uint16_t kFirstBagSlot = 400, kLastBagSlot = 599;
inline constexpr bool IsBagSlot(std::uint16_t slot) { return slot >= kFirstBagSlot && slot <= kLastBagSlot; }

// ItemEquipReq, ItemSellPriceReq, ItemSellConfirmReq: the u16 slot.
void WriteItemEquipReq(CMsg& message, std::uint16_t slot);
void WriteItemSellPriceReq(CMsg& message, std::uint16_t slot);
void WriteItemSellConfirmReq(CMsg& message, std::uint16_t slot);
// BagExpandReq: the u32 space kind.
void WriteBagExpandReq(CMsg& message, std::uint32_t spaceKind);

// ItemEquipAck: the status; with status 0 the changed items, each slot,
// code (kNoItem: the slot is empty now), amount, expiry text and name (both
// cut to 20 bytes) and level limit. `changes` is emptied for any other
// status.
bool ReadItemEquipAck(CMsg& message, std::int32_t& status, std::vector<SItemSlot>& changes);

// ItemSellPriceAck: the status; with status 0 the item's name, its sale
// price in G coins and the renewal's length in days, currency and price.
struct SSellPrice {
    std::int32_t status = 0;
    std::string name;
    std::int32_t price = 0;
    std::int32_t renewalDays = 0;
    std::uint8_t renewalCurrency = 0;
    std::int32_t renewalPrice = 0;
};
bool ReadItemSellPriceAck(CMsg& message, SSellPrice& out);

// ItemSellConfirmAck: the slot sold and the status, 0 when it was sold.
bool ReadItemSellConfirmAck(CMsg& message, std::uint16_t& slot, std::int32_t& status);

// BagExpandAck: the space kind and the status; with status 0 the cost in G
// coins and the new size in slots.
struct SBagExpand {
    std::int32_t spaceKind = 0;
    std::int32_t status = 0;
    std::int32_t cost = 0;
    std::int32_t newSize = 0;
};
bool ReadBagExpandAck(CMsg& message, SBagExpand& out);

// BannerReq: the u16 slot of the banner item, the target nickname (cut on a
// character boundary to a nickname's 16 bytes) and the text as given.
void WriteBannerReq(CMsg& message, std::uint16_t slot, std::string_view target, std::string_view text);

// BannerAck as far as the bag reads it: the status; with status 0 the kind
// and the sender.
struct SBannerAnswer {
    std::int32_t status = 0;
    std::int32_t kind = 0;
    std::string sender;
};
bool ReadBannerAck(CMsg& message, SBannerAnswer& out);

// PlayerInfoAck's leading status; false for a frame without one.
bool ReadPlayerInfoStatus(CMsg& message, std::int32_t& status);

} // namespace item_msg
