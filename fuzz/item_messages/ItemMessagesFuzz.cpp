// The item bag's readers on arbitrary payloads: every text of an answer
// within its field, and what the caller holds left as it was when an
// answer is cut short.
#include "dialogs/ItemMsg.h"
#include "fuzz/common/GameMessages.h"
#include "game/PlayerMgr.h"

#include <string>
#include <vector>

namespace {

// Where a case plants a value before reading, a refused read must leave it in place, which shows a
// reader that writes before it has the whole answer.
void Check(CMsg& m)
{
    switch (m.GetID()) {
    case kMsgItemEquipAck: {
        // The 77 and the single empty slot are planted: a refused read may change neither, and an
        // accepted one with a nonzero status must also have removed the slot.
        std::int32_t status = 77;
        std::vector<SItemSlot> changes(1);
        if (!item_msg::ReadItemEquipAck(m, status, changes)) {
            Require(status == 77 && changes.size() == 1);
            return;
        }
        Require(status == 0 || changes.empty());
        for (const SItemSlot& item : changes)
            Require(item.expiryText.size() <= 20 && item.name.size() <= 20);
        return;
    }
    case kMsgItemSellPriceAck: {
        item_msg::SSellPrice price;
        price.name = "kept";
        if (!item_msg::ReadItemSellPriceAck(m, price))
            Require(price.name == "kept");
        // Runs after a refusal too, where it measures the planted name.
        Require(price.name.size() < SItemSlot::kNameSize);
        return;
    }
    case kMsgItemSellConfirmAck: {
        std::uint16_t slot = 0;
        std::int32_t status = 0;
        // No value is ruled out here, so the read only has to finish without a fault.
        item_msg::ReadItemSellConfirmAck(m, slot, status);
        return;
    }
    case kMsgBagExpandAck: {
        item_msg::SBagExpand answer;
        item_msg::ReadBagExpandAck(m, answer);
        return;
    }
    case kMsgBannerAck: {
        item_msg::SBannerAnswer answer;
        answer.sender = "kept";
        if (!item_msg::ReadBannerAck(m, answer))
            Require(answer.sender == "kept");
        Require(answer.sender.size() < SUserInfo::kNameSize);
        return;
    }
    // Only kMsgPlayerInfoAck is left for this case.
    default: {
        std::int32_t status = 0;
        item_msg::ReadPlayerInfoStatus(m, status);
        return;
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ForEachMessage(data, size,
                   {kMsgItemEquipAck, kMsgItemSellPriceAck, kMsgItemSellConfirmAck, kMsgBagExpandAck, kMsgBannerAck,
                    kMsgPlayerInfoAck},
                   Check);
    return 0;
}
