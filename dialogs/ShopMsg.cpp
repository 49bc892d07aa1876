/*
 * Writes the three shop requests, reads the result code of their answers and turns it into the
 * Chinese text for the box. Each writer sets the message id first and then appends its fields,
 * with the option id last. A code read by ReadResult has to go to the text function of the same
 * request, since the tables can give one number different meanings. A successful purchase also
 * needs GoodsOf, which tells where the goods are to be found.
 */
#include "dialogs/ShopMsg.h"

#include "dialogs/DialogText.h"
#include "game/GameMsg.h"
#include "platform/ByteIO.h"
#include "platform/Gbk.h"

namespace shop_msg {

namespace {

using dialog_ui::G;

// The item whose purchase changes the player's record.
constexpr std::uint32_t kRecordGiftItem = 100789;


bool IsBagKind(std::uint32_t kind)
{
    return kind == 21000 || kind == 22000 || kind == 23000 || kind == 24000;
}

} // namespace

void WriteShopBuyReq(CMsg& message, std::uint32_t optionId)
{
    message.ID(kMsgShopBuyReq);
    message.WriteU32(optionId);
}

void WriteShopBillReq(CMsg& message, std::string_view payer, std::uint32_t optionId)
{
    message.ID(kMsgShopBillReq);
    message << std::string(payer);
    message.WriteU32(optionId);
}

void WriteShopGiftReq(CMsg& message, std::string_view receiver, std::string_view title, std::string_view text,
                      std::uint32_t optionId)
{
    message.ID(kMsgShopGiftReq);
    message << std::string(receiver);
    message << std::string(title);
    message << std::string(text);
    message.WriteU32(optionId);
}

bool ReadResult(CMsg& message, std::int32_t& result)
{
    ByteReader in = game_msg::PayloadOf(message);
    return in.ReadI32(result);
}

BoughtGoods GoodsOf(std::uint32_t itemId, std::uint32_t kind, bool package)
{
    // The package test comes first, so a package is house goods whatever its item id or kind.
    if (package)
        return BoughtGoods::kHouseGoods;
    // Tested before the kind, so this item keeps its own text even with a bag kind.
    if (itemId == kRecordGiftItem)
        return BoughtGoods::kRecordGift;
    return IsBagKind(kind) ? BoughtGoods::kBagGoods : BoughtGoods::kHouseGoods;
}

std::string ShopBuyText(std::int32_t result, BoughtGoods goods)
{
    switch (result) {
    case 0:
        switch (goods) {
        case BoughtGoods::kRecordGift: return G("购买成功");
        case BoughtGoods::kBagGoods: return G("购买成功 请去道具包查收");
        case BoughtGoods::kHouseGoods: return G("购买成功 请去我的房间查收");
        }
        break;
    case -1: return G("商品信息错误,请检查");
    case -2: return G("密码错误 请检查");
    case -3: return G("G币/M币/积分不足 请检查");
    case -4: return G("小屋空间不够 请检查");
    case -8: return G("不能购买异性服装 请检查");
    default: break;
    }
    return G("未知错误");
}

std::string ShopBillText(std::int32_t result)
{
    switch (result) {
    case 0: return G("帐单已经成功寄出，请耐心等待对方回复");
    case -1: return G("该昵称不存在，请检查后重新赠送");
    case -2: return G("商品信息错误,请检查");
    case -4: return G("发送失败，对方信箱已满");
    case -5: return G("数据库错误");
    case -6: return G("G币物品不能赠送");
    case -7: return G("帐单邮寄失败，对方拒绝支付任何帐单");
    default: return G("未知错误");
    }
}

// The codes differ from ShopBillText's: an unknown nickname is 1 here and -1 there, while -1 here
// falls to the goods error of the default.
std::string ShopGiftText(std::int32_t result)
{
    switch (result) {
    case 0: return G("赠送成功!");
    case 1: return G("该昵称不存在，请检查后重新赠送");
    case 4: return G("发送失败，对方信箱已满");
    case -3: return G("G币/M币/积分不足 请检查");
    case -5: return G("数据库错误");
    case -6: return G("G币物品不能赠送");
    default: return G("商品信息错误,请检查");
    }
}

} // namespace shop_msg
