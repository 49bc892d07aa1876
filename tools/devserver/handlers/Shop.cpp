// The shop's sales: a purchase for oneself, a bill sent to a player who is
// to pay, and a gift bought for another player. The option id of a request
// only picks an offer of the catalogue: what it costs, in which currency,
// and what it delivers are the world's, priced at the factor of the
// discount card the buyer has in use; money is taken only once the goods
// are sure of a place.
#include "game/ShopPricing.h"
#include "platform/Gbk.h"
#include "tools/devserver/MessageIds.h"
#include "tools/devserver/handlers/Records.h"

#include <algorithm>
#include <limits>

namespace devserver {

namespace {

// 5003.
constexpr std::int32_t kBought = 0, kUnknownOffer = -1, kTooPoor = -3, kNoRoom = -4, kOtherSex = -8;
// 5017.
constexpr std::int32_t kBilled = 0, kUnknownPayer = -1, kUnknownBillOffer = -2, kPayerMailboxFull = -4,
                       kBilledGCoins = -6, kRefusesBills = -7;
// 5009.
constexpr std::int32_t kGiven = 0, kUnknownReceiver = 1, kReceiverMailboxFull = 4, kGiftTooPoor = -3,
                       kUnknownGiftOffer = -2, kGivenGCoins = -6;

constexpr std::uint8_t kGCoins = 0, kMCoins = 1, kPoints = 4;
constexpr std::uint32_t kNone = 0xFFFFFFFF;  // an offer's days or count: permanent, not a pack
constexpr std::int32_t kI32Max = std::numeric_limits<std::int32_t>::max();

// The item ids the catalogue gives a kind of its own: from 100000 goods,
// pendants, men's sets, women's sets and sets for both; below, avatar parts.
constexpr std::uint32_t kFirstGood = 100000, kFirstPendant = 200000, kFirstMenSet = 300000,
                        kFirstWomenSet = 550000, kFirstSharedSet = 600000;

const Offer* FindOffer(const World& world, std::uint32_t key)
{
    for (const Offer& o : world.offers)
        if (o.key == key)
            return &o;
    return nullptr;
}

// The offer's kind as the client's catalogue derives it from the item id.
// An avatar part's kind is its dress-table slot, under 200 and none of the
// kinds a card leaves out, which 0 stands for here.
std::uint32_t KindOf(const Offer& offer)
{
    if (offer.item < kFirstGood)
        return 0;
    if (offer.item < kFirstPendant)
        return 21000;
    if (offer.item < kFirstMenSet)
        return 24000;
    if (offer.item < kFirstWomenSet)
        return 201;
    if (offer.item < kFirstSharedSet)
        return 200;
    return 14000;
}

// Goods and pendants go into the bag; clothes and sets into the house.
bool GoesToBag(const Offer& offer) { return offer.item >= kFirstGood && offer.item < kFirstMenSet; }

// The sex the offer dresses: an avatar part's as the world gives it, the
// sets' by their id.
std::uint8_t SexOf(const Offer& offer)
{
    if (offer.item < kFirstGood)
        return offer.sex;
    if (offer.item >= kFirstMenSet && offer.item < kFirstWomenSet)
        return 1;
    if (offer.item >= kFirstWomenSet && offer.item < kFirstSharedSet)
        return 0;
    return Offer::kEitherSex;
}

// How many pieces the offer delivers: a pack its count, anything else one.
std::int32_t PiecesOf(const Offer& offer)
{
    if (offer.count == kNone || offer.count == 0)
        return 1;
    return static_cast<std::int32_t>(std::min<std::uint32_t>(offer.count, kI32Max));
}

// The code of the discount card the account has in use; kNoItem for none.
std::int32_t CardInUse(const World& world, const Account& account)
{
    for (const Item& item : world.items)
        if (item.owner == account.name && item.active && ActiveKindOf(item.code) == shop_price::kDiscountCardPair)
            return item.code;
    return kNoItem;
}

// What `buyer` pays for `offer`: its price at the factor his card in use
// gives that option, as his shop showed it.
std::int64_t PriceFor(const World& world, const Account& buyer, const Offer& offer)
{
    const std::int32_t card = CardInUse(world, buyer);
    const std::int32_t factor =
        shop_price::OptionFactor(shop_price::CardFactor(card), card, KindOf(offer), offer.currency, offer.days);
    return shop_price::FactoredPrice(offer.price, factor);
}

// The balance the offer's currency is paid from; null for a currency the
// shop does not take.
std::int32_t* PurseOf(Account& account, const Offer& offer)
{
    switch (offer.currency) {
    case kGCoins: return &account.gCoins;
    case kMCoins: return &account.mCoins;
    case kPoints: return &account.points;
    default: return nullptr;
    }
}

// The player a bill or a gift is for; an empty name is nobody's.
const Account* PlayerNamed(World& world, const std::string& nickname)
{
    return nickname.empty() ? nullptr : world.FindByNickname(nickname);
}

void OnShopBuyReq(Context& ctx, PayloadReader& in)
{
    const std::uint32_t key = in.U32();
    if (!ctx.Finish(kMsgShopBuyReq, in))
        return;
    Account* buyer = ctx.world.FindAccount(ctx.session.account);
    const Offer* offer = FindOffer(ctx.world, key);
    std::int32_t* purse = buyer != nullptr && offer != nullptr ? PurseOf(*buyer, *offer) : nullptr;
    std::int32_t result = kBought;
    if (purse == nullptr) {
        result = kUnknownOffer;
    } else if (SexOf(*offer) != Offer::kEitherSex && SexOf(*offer) != buyer->sex) {
        result = kOtherSex;
    } else {
        const std::int64_t price = PriceFor(ctx.world, *buyer, *offer);
        if (*purse < price) {
            result = kTooPoor;
        } else if (GoesToBag(*offer)) {
            if (!GiveToBag(ctx.world, *buyer, static_cast<std::int32_t>(offer->item), PiecesOf(*offer)))
                result = kNoRoom;
        } else {
            Item goods;
            goods.owner = buyer->name;
            goods.code = static_cast<std::int32_t>(offer->item);
            goods.amount = PiecesOf(*offer);
            goods.name = ShownName(*offer);
            ctx.world.house.push_back(std::move(goods));
        }
        if (result == kBought)
            *purse -= static_cast<std::int32_t>(price);
    }
    ctx.Reply(kMsgShopBuyAck, PayloadWriter().I32(result).Take());
}

// The bill asks the payer for the price the biller's shop showed, in M
// coins; paying it (5018) sends the item to the biller by mail.
void OnShopBillReq(Context& ctx, PayloadReader& in)
{
    const std::string nickname = in.Text(kPayloadLimit);
    const std::uint32_t key = in.U32();
    if (!ctx.Finish(kMsgShopBillReq, in))
        return;
    const Account* biller = ctx.world.FindAccount(ctx.session.account);
    const Offer* offer = FindOffer(ctx.world, key);
    const Account* payer = PlayerNamed(ctx.world, nickname);
    const std::int64_t price = biller != nullptr && offer != nullptr ? PriceFor(ctx.world, *biller, *offer) : 0;
    std::int32_t result = kBilled;
    if (biller == nullptr || offer == nullptr || (offer->currency != kGCoins && offer->currency != kMCoins) ||
        price > kI32Max)
        result = kUnknownBillOffer;
    else if (offer->currency == kGCoins)
        result = kBilledGCoins;
    else if (payer == nullptr)
        result = kUnknownPayer;
    else if (!payer->profile.receiveBills)
        result = kRefusesBills;
    else if (MailboxSize(ctx.world, payer->name) >= kMailboxLimit)
        result = kPayerMailboxFull;
    if (result == kBilled) {
        const std::string text = gbk::FromUtf8("请帮我支付") + ShownName(*offer) + gbk::FromUtf8("，共") +
                                 std::to_string(price) + gbk::FromUtf8("M币。");
        Deliver(ctx.world, payer->name, biller->nickname, gbk::FromUtf8("帐单"),
                std::string(gbk::CutAt(text, kMailBodyBytes)), kBillMail, static_cast<std::int32_t>(offer->item),
                PiecesOf(*offer));
        ctx.world.mail.back().price = static_cast<std::int32_t>(price);
    }
    ctx.Reply(kMsgShopBillAck, PayloadWriter().I32(result).Take());
}

// The sender pays; the receiver finds the item on a mail with the title
// and the text the sender wrote, as far as a mail holds them, and saves it
// into his bag from there (6012).
void OnShopGiftReq(Context& ctx, PayloadReader& in)
{
    const std::string nickname = in.Text(kPayloadLimit);
    const std::string title = in.Text(kPayloadLimit);
    const std::string text = in.Text(kPayloadLimit);
    const std::uint32_t key = in.U32();
    if (!ctx.Finish(kMsgShopGiftReq, in))
        return;
    Account* sender = ctx.world.FindAccount(ctx.session.account);
    const Offer* offer = FindOffer(ctx.world, key);
    const Account* receiver = PlayerNamed(ctx.world, nickname);
    std::int32_t* purse = sender != nullptr && offer != nullptr ? PurseOf(*sender, *offer) : nullptr;
    const std::int64_t price = purse != nullptr ? PriceFor(ctx.world, *sender, *offer) : 0;
    std::int32_t result = kGiven;
    if (purse == nullptr)
        result = kUnknownGiftOffer;
    else if (offer->currency == kGCoins)
        result = kGivenGCoins;
    else if (receiver == nullptr)
        result = kUnknownReceiver;
    else if (MailboxSize(ctx.world, receiver->name) >= kMailboxLimit)
        result = kReceiverMailboxFull;
    else if (*purse < price)
        result = kGiftTooPoor;
    if (result == kGiven) {
        *purse -= static_cast<std::int32_t>(price);
        Deliver(ctx.world, receiver->name, sender->nickname, std::string(gbk::CutAt(title, kMailTitleBytes)),
                std::string(gbk::CutAt(text, kMailBodyBytes)), 0, static_cast<std::int32_t>(offer->item),
                PiecesOf(*offer));
    }
    ctx.Reply(kMsgShopGiftAck, PayloadWriter().I32(result).Take());
}

} // namespace

void RegisterShopHandlers(HandlerTable& table)
{
    table[kMsgShopBuyReq] = {OnShopBuyReq, true};
    table[kMsgShopBillReq] = {OnShopBillReq, true};
    table[kMsgShopGiftReq] = {OnShopGiftReq, true};
}

} // namespace devserver
