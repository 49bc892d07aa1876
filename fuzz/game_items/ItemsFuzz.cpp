// The item list's reader on arbitrary payloads: texts stay within their
// fields and a list holds no more entries than its payload could carry.
#include "fuzz/common/GameMessages.h"
#include "game/ItemSlotList.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CItemSlotList items;
    ForEachMessage(data, size, {7001}, [&](CMsg& m) {
        items.OnMessage(m);
        // An entry takes at least 17 bytes.
        Require(items.GetCount() * 17 <= std::size_t(m.GetSize()));
        for (const SItemSlot& item : items.Items())
            Require(item.name.size() < SItemSlot::kNameSize && item.expiryText.size() < SItemSlot::kExpiryTextSize);
    });
    return 0;
}
