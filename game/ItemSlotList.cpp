/*
 * Decodes the server's item list into records and answers lookups over it by linear scan.
 * OnMessage filters by id and hands a rewound copy to OnItemList, which replaces the held vector
 * with whatever ReadItemList could decode, so pointers from either find method die with the next
 * list. Read and Write form a separate fixed-width layout whose field order differs from the
 * message's.
 */
#include "game/ItemSlotList.h"

#include "game/GameMsg.h"
#include "platform/ByteIO.h"

bool SItemSlot::Read(ByteReader& in)
{
    in.ReadU16(slot);
    in.ReadI32(itemCode);
    in.ReadI32(amount);
    in.ReadFixedString(expiryText, kExpiryTextSize);
    in.ReadFixedString(name, kNameSize);
    in.ReadI32(levelLimit);
    in.ReadU8(tipKind);
    in.ReadU8(expired);
    return in.Ok();
}

// Must keep the order and widths of Read, field for field.
bool SItemSlot::Write(ByteWriter& out) const
{
    out.WriteU16(slot);
    out.WriteI32(itemCode);
    out.WriteI32(amount);
    out.WriteFixedString(expiryText, kExpiryTextSize);
    out.WriteFixedString(name, kNameSize);
    out.WriteI32(levelLimit);
    out.WriteU8(tipKind);
    out.WriteU8(expired);
    return out.Ok();
}

CItemSlotList::CItemSlotList() = default;
CItemSlotList::~CItemSlotList() = default;

void CItemSlotList::OnMessage(CMsg& message)
{
    if (message.GetID() != kMsgItemListAck)
        return;
    CMsg copy(message);
    copy.Clear();
    OnItemList(copy);
}

void CItemSlotList::OnItemList(CMsg& message)
{
    m_items = ReadItemList(message);
}

std::vector<SItemSlot> CItemSlotList::ReadItemList(CMsg& message)
{
    using namespace game_msg;
    ByteReader in = PayloadOf(message);
    const std::int32_t count = I32(in);
    std::vector<SItemSlot> items;
    // A zero or negative count gives an empty list; one larger than the payload ends at the first
    // failed read, and that partial item is dropped.
    for (std::int32_t i = 0; i < count; ++i) {
        SItemSlot item;
        item.slot = U16(in);
        item.itemCode = I32(in);
        item.amount = I32(in);
        item.expired = U8(in);
        item.expiryText = Text(in, SItemSlot::kExpiryTextSize);
        item.tipKind = U8(in);
        item.name = Text(in, SItemSlot::kNameSize);
        item.levelLimit = I32(in);
        if (!in.Ok())
            break;
        items.push_back(std::move(item));
    }
    return items;
}

const SItemSlot* CItemSlotList::FindBySlot(std::uint16_t slot) const
{
    for (const SItemSlot& item : m_items)
        if (item.slot == slot)
            return &item;
    return nullptr;
}

const SItemSlot* CItemSlotList::FindByCode(std::int32_t itemCode) const
{
    for (const SItemSlot& item : m_items)
        if (item.itemCode == itemCode)
            return &item;
    return nullptr;
}
