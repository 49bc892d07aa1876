/*
 * The items the local player owns, as the server last listed them (7001),
 * in the message's order. The list is replaced whole by every list and never
 * edited item by item; a list cut short keeps the items read whole before
 * the end.
 */
#pragma once

#include "System/Singleton.h"

#include <cstdint>
#include <string>
#include <vector>

class ByteReader;
class ByteWriter;
class CMsg;

struct SItemSlot {
    static constexpr std::size_t kExpiryTextSize = 21, kNameSize = 51;
    // The record's bytes: its fields at their widths, texts in their fields.
    static constexpr std::size_t kSize = 2 + 4 + 4 + kExpiryTextSize + kNameSize + 4 + 1 + 1;

    std::uint16_t slot = 0;
    std::int32_t itemCode = 0;
    // -1: not counted.
    std::int32_t amount = 0;
    std::string expiryText = "\n";
    std::string name = "\n";
    std::int32_t levelLimit = 1;
    std::uint8_t tipKind = 0;
    std::uint8_t expired = 0;

    bool Read(ByteReader& in);
    bool Write(ByteWriter& out) const;
};

class CItemSlotList : public TSingleton<CItemSlotList> {
public:
    CItemSlotList();
    virtual ~CItemSlotList();

    // 7001 only, read from a rewound copy: the routed message keeps its
    // read position.
    void OnMessage(CMsg& message);
    void OnItemList(CMsg& message);
    // ItemListAck's items from the message's read position, each record's
    // byte after the amount kept as `expired` and the one after the expiry
    // text (the item's currency) as `tipKind`; the items read whole before
    // the frame ends. The message itself is not moved.
    static std::vector<SItemSlot> ReadItemList(CMsg& message);

    const std::vector<SItemSlot>& Items() const { return m_items; }
    std::size_t GetCount() const { return m_items.size(); }
    const SItemSlot* FindBySlot(std::uint16_t slot) const;
    const SItemSlot* FindByCode(std::int32_t itemCode) const;

private:
    std::vector<SItemSlot> m_items;
};
