// The item bag and the house wardrobe: the list of every item the player
// owns, putting on and taking off clothing and goods, selling an item,
// renewing clothing whose term ran out and buying bag or wardrobe space.
#include "tools/devserver/MessageIds.h"
#include "tools/devserver/handlers/Records.h"

namespace devserver {

namespace {

constexpr std::int32_t kAnyLevel = 1;
// 7003.
constexpr std::int32_t kEquipped = 0, kUnknownItem = -3;
// Every item sells for the same G coins; bag space comes eight slots at a
// time for 1000 G coins, up to 200 slots.
constexpr std::int32_t kSalePrice = 100;
// The wardrobe's space comes the same way.
constexpr std::uint32_t kBagSpace = 400, kWardrobeSpace = 200;
constexpr std::int32_t kSpaceCost = 1000;
constexpr std::uint8_t kSpaceStep = 8, kLargestBag = 200;
// 7011.
constexpr std::int32_t kRenewed = 0, kNotRenewed = 1;
constexpr std::uint8_t kGCoins = 0, kMCoins = 1, kPoints = 4;

Item* OwnItem(Context& ctx, std::uint16_t slot)
{
    for (Item& item : ctx.world.items)
        if (item.owner == ctx.session.account && item.slot == slot)
            return &item;
    return nullptr;
}

// The list has no pieces: a bag larger than one frame sends the items that
// fit, in the world's order.
void OnItemListReq(Context& ctx, PayloadReader& in)
{
    if (!ctx.Finish(kMsgItemListReq, in))
        return;
    PayloadWriter entries;
    std::int32_t count = 0;
    for (const Item& item : ctx.world.items) {
        if (item.owner != ctx.session.account)
            continue;
        PayloadWriter entry;
        entry.U16(static_cast<std::uint16_t>(item.slot)).I32(item.code).I32(item.amount);
        entry.U8(item.expired ? 1 : 0).Text(item.expiry, 20).U8(item.renewCurrency).Text(item.name, 50);
        entry.I32(kAnyLevel);
        if (entries.Size() + entry.Size() + 4 > kPayloadLimit)
            break;
        entries.Fixed(entry.View(), entry.Size());
        ++count;
    }
    PayloadWriter out;
    out.I32(count).Fixed(entries.View(), entries.Size());
    ctx.Reply(kMsgItemListAck, out.Take());
}

// A good of a kind the bag uses is put in use in place of the one of its
// kind, clothing is put on in place of what its avatar slot wore, and
// either is taken off when it is in use already. The answer lists the item
// asked for; the client asks for its record and the list again.
void OnItemEquipReq(Context& ctx, PayloadReader& in)
{
    const std::uint16_t slot = in.U16();
    if (!ctx.Finish(kMsgItemEquipReq, in))
        return;
    Item* item = OwnItem(ctx, slot);
    const int kind = item != nullptr ? ActiveKindOf(item->code) : -1;
    std::int32_t status = kEquipped;
    if (item == nullptr || (kind < 0 && item->fits < 0)) {
        status = kUnknownItem;
    } else if (item->active) {
        item->active = false;
    } else if (item->worn >= 0) {
        item->worn = -1;
    } else {
        for (Item& other : ctx.world.items) {
            if (other.owner != item->owner || &other == item)
                continue;
            if (kind >= 0 && ActiveKindOf(other.code) == kind)
                other.active = false;
            if (kind < 0 && other.worn == item->fits)
                other.worn = -1;
        }
        if (kind >= 0)
            item->active = true;
        else
            item->worn = item->fits;
    }
    PayloadWriter out;
    out.I32(status);
    if (status == kEquipped) {
        out.I32(1).U16(slot).I32(item->code).I32(item->amount).Text(item->expiry, 20).Text(item->name, 50);
        out.I32(kAnyLevel);
    }
    ctx.Reply(kMsgItemEquipAck, out.Take());
}

// An item in use is not for sale.
bool Saleable(const Item* item) { return item != nullptr && !item->active && item->worn < 0; }

// The quote of an item for sale, which also tells what renewing it costs
// once its term ran out: the wardrobe asks it of expired clothing, worn
// or not, before renewing it. Anything else has no renewal (days,
// currency and price 0).
void OnItemSellPriceReq(Context& ctx, PayloadReader& in)
{
    const std::uint16_t slot = in.U16();
    if (!ctx.Finish(kMsgItemSellPriceReq, in))
        return;
    const Item* item = OwnItem(ctx, slot);
    const bool renewable = item != nullptr && item->expired;
    const bool quoted = Saleable(item) || renewable;
    PayloadWriter out;
    out.I32(quoted ? 0 : 1);
    if (quoted) {
        out.Text(item->name, 50).I32(kSalePrice);
        if (renewable)
            out.I32(item->renewDays).U8(item->renewCurrency).I32(item->renewPrice);
        else
            out.I32(0).U8(0).I32(0);
    }
    ctx.Reply(kMsgItemSellPriceAck, out.Take());
}

std::int32_t* PurseOf(Account& account, std::uint8_t currency)
{
    switch (currency) {
    case kGCoins: return &account.gCoins;
    case kMCoins: return &account.mCoins;
    case kPoints: return &account.points;
    default: return nullptr;
    }
}

// The expiry text of a term renewed today for `days`.
std::string ExpiryAfter(std::int32_t days)
{
    const std::time_t end = std::time(nullptr) + static_cast<std::time_t>(days) * 24 * 60 * 60;
    std::tm local{};
    localtime_r(&end, &local);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

// u16 the slot of an expired item: its renewal's price is paid in its
// currency and its term runs again. An item that has not expired, cannot
// be renewed or costs more than the player has is left as it is.
void OnItemRenewReq(Context& ctx, PayloadReader& in)
{
    const std::uint16_t slot = in.U16();
    if (!ctx.Finish(kMsgItemRenewReq, in))
        return;
    Item* item = OwnItem(ctx, slot);
    Account* owner = ctx.world.FindAccount(ctx.session.account);
    std::int32_t* purse = item != nullptr && owner != nullptr ? PurseOf(*owner, item->renewCurrency) : nullptr;
    const bool renewed = purse != nullptr && item->expired && item->renewPrice > 0 && *purse >= item->renewPrice;
    if (renewed) {
        *purse -= item->renewPrice;
        item->expired = false;
        item->expiry = ExpiryAfter(item->renewDays);
    }
    ctx.Reply(kMsgItemRenewAck, PayloadWriter().U16(slot).I32(renewed ? kRenewed : kNotRenewed).Take());
}

void OnItemSellConfirmReq(Context& ctx, PayloadReader& in)
{
    const std::uint16_t slot = in.U16();
    if (!ctx.Finish(kMsgItemSellConfirmReq, in))
        return;
    const Item* item = OwnItem(ctx, slot);
    Account* seller = ctx.world.FindAccount(ctx.session.account);
    const bool sold = Saleable(item) && seller != nullptr;
    if (sold) {
        std::erase_if(ctx.world.items, [&](const Item& i) { return &i == item; });
        seller->gCoins += kSalePrice;
    }
    ctx.Reply(kMsgItemSellConfirmAck, PayloadWriter().U16(slot).I32(sold ? 0 : 1).Take());
}

// The item bag's space (kind 400) and the wardrobe's (kind 200) are for
// sale here, each up to 200 slots.
void OnBagExpandReq(Context& ctx, PayloadReader& in)
{
    const std::uint32_t kind = in.U32();
    if (!ctx.Finish(kMsgBagExpandReq, in))
        return;
    Account* a = ctx.world.FindAccount(ctx.session.account);
    std::uint8_t* size = nullptr;
    if (a != nullptr && kind == kBagSpace)
        size = &a->bagSize;
    else if (a != nullptr && kind == kWardrobeSpace)
        size = &a->wardrobeSize;
    const bool bought = size != nullptr && a->gCoins >= kSpaceCost && *size <= kLargestBag - kSpaceStep;
    PayloadWriter out;
    out.I32(static_cast<std::int32_t>(kind)).I32(bought ? 0 : 1);
    if (bought) {
        a->gCoins -= kSpaceCost;
        *size = static_cast<std::uint8_t>(*size + kSpaceStep);
        out.I32(kSpaceCost).I32(*size);
    }
    ctx.Reply(kMsgBagExpandAck, out.Take());
}

} // namespace

void RegisterItemHandlers(HandlerTable& table)
{
    table[kMsgItemListReq] = {OnItemListReq, true};
    table[kMsgItemEquipReq] = {OnItemEquipReq, true};
    table[kMsgItemSellPriceReq] = {OnItemSellPriceReq, true};
    table[kMsgItemSellConfirmReq] = {OnItemSellConfirmReq, true};
    table[kMsgBagExpandReq] = {OnBagExpandReq, true};
    table[kMsgItemRenewReq] = {OnItemRenewReq, true};
}

} // namespace devserver
