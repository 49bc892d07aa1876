// The purchase and gift dialogs' readers on arbitrary payloads: a result is
// read only from an answer that holds one, and every result, known or not,
// is shown with a text whatever was bought.
#include "dialogs/ShopMsg.h"
#include "fuzz/common/GameMessages.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace shop_msg;
    ForEachMessage(data, size, {kMsgShopBuyAck, kMsgShopGiftAck, kMsgShopBillAck}, [](CMsg& m) {
        const std::size_t payload = std::size_t(m.GetSize()) - CMsg::kHeaderSize;
        std::int32_t result = 0;
        const bool read = ReadResult(m, result);
        Require(read == (payload >= 4));
        if (!read)
            return;
        switch (m.GetID()) {
        case kMsgShopBuyAck:
            for (BoughtGoods goods : {BoughtGoods::kRecordGift, BoughtGoods::kBagGoods, BoughtGoods::kHouseGoods})
                Require(!ShopBuyText(result, goods).empty());
            return;
        case kMsgShopGiftAck: Require(!ShopGiftText(result).empty()); return;
        default: Require(!ShopBillText(result).empty()); return;
        }
    });
    return 0;
}
