/*
 * Turns the bag's actions into request messages and the server's answers into plain structures.
 * The slot requests share one writer, and the answer readers go through a bounds-checked reader
 * over the message's payload. Most readers begin with a status and read the remaining fields when
 * it is 0, since another status brings nothing more that they use. They fill local variables first
 * and copy them out as their last step, so a caller's values survive a frame that turns out too
 * short.
 */
#include "dialogs/ItemMsg.h"

#include "game/PlayerMgr.h"
#include "platform/ByteIO.h"
#include "platform/Gbk.h"

namespace item_msg {

namespace {

// The fewest bytes a changed item of ItemEquipAck takes: slot, code,
// amount, two empty texts' NULs and the level limit.
constexpr std::size_t kMinChangeBytes = 2 + 4 + 4 + 1 + 1 + 4;
// The texts of a change are kept as the bag's items keep them, in 20 bytes.
constexpr std::size_t kChangeTextField = 21;

// The slot goes out low byte first whatever the machine's byte order: slot 400 is 0x0190 and is
// written as 0x90, 0x01. The id is set before the data.
void WriteSlot(CMsg& message, std::uint16_t id, std::uint16_t slot)
{
    message.ID(id);
    std::uint8_t bytes[2] = {std::uint8_t(slot & 0xFF), std::uint8_t(slot >> 8)};
    message.WriteData(bytes, 2);
}

// The field size counts the closing NUL, so a field of 21 lets 20 bytes of text through.
bool Text(ByteReader& in, std::string& out, std::size_t fieldSize)
{
    return in.ReadCString(out, fieldSize - 1);
}

} // namespace

void WriteItemEquipReq(CMsg& message, std::uint16_t slot)
{
    WriteSlot(message, kMsgItemEquipReq, slot);
}

void WriteItemSellPriceReq(CMsg& message, std::uint16_t slot)
{
    WriteSlot(message, kMsgItemSellPriceReq, slot);
}

void WriteItemSellConfirmReq(CMsg& message, std::uint16_t slot)
{
    WriteSlot(message, kMsgItemSellConfirmReq, slot);
}

void WriteBagExpandReq(CMsg& message, std::uint32_t spaceKind)
{
    message.ID(kMsgBagExpandReq);
    message.WriteU32(int(spaceKind));
}

bool ReadItemEquipAck(CMsg& message, std::int32_t& status, std::vector<SItemSlot>& changes)
{
    ByteReader in = game_msg::PayloadOf(message);
    std::int32_t read = 0;
    if (!in.ReadI32(read))
        return false;
    std::vector<SItemSlot> items;
    if (read == 0) {
        std::uint32_t count = 0;
        // Dividing the bytes left, rather than multiplying the count, cannot overflow. An item
        // takes at least 16 bytes, so with 40 bytes left a count of 3 is refused (40 / 16 = 2)
        // before memory is reserved for it.
        if (!in.ReadU32(count) || count > in.Remaining() / kMinChangeBytes)
            return false;
        items.reserve(count);
        for (std::uint32_t i = 0; i < count; ++i) {
            SItemSlot item;
            in.ReadU16(item.slot);
            in.ReadI32(item.itemCode);
            in.ReadI32(item.amount);
            Text(in, item.expiryText, kChangeTextField);
            Text(in, item.name, kChangeTextField);
            in.ReadI32(item.levelLimit);
            // The reads above are not checked one by one; this single test per item catches a
            // failure in any of them before the item is kept.
            if (!in.Ok())
                return false;
            items.push_back(std::move(item));
        }
    }
    status = read;
    changes = std::move(items);
    return true;
}

bool ReadItemSellPriceAck(CMsg& message, SSellPrice& out)
{
    ByteReader in = game_msg::PayloadOf(message);
    SSellPrice a;
    if (!in.ReadI32(a.status))
        return false;
    if (a.status == 0) {
        Text(in, a.name, SItemSlot::kNameSize);
        in.ReadI32(a.price);
        in.ReadI32(a.renewalDays);
        in.ReadU8(a.renewalCurrency);
        in.ReadI32(a.renewalPrice);
        if (!in.Ok())
            return false;
    }
    out = std::move(a);
    return true;
}

bool ReadItemSellConfirmAck(CMsg& message, std::uint16_t& slot, std::int32_t& status)
{
    ByteReader in = game_msg::PayloadOf(message);
    std::uint16_t s = 0;
    std::int32_t st = 0;
    if (!(in.ReadU16(s) && in.ReadI32(st)))
        return false;
    slot = s;
    status = st;
    return true;
}

bool ReadBagExpandAck(CMsg& message, SBagExpand& out)
{
    ByteReader in = game_msg::PayloadOf(message);
    SBagExpand a;
    if (!(in.ReadI32(a.spaceKind) && in.ReadI32(a.status)))
        return false;
    // Cost and size are read for status 0 alone; for another status they stay 0 and the answer
    // still counts as read.
    if (a.status == 0 && !(in.ReadI32(a.cost) && in.ReadI32(a.newSize)))
        return false;
    out = a;
    return true;
}

void WriteBannerReq(CMsg& message, std::uint16_t slot, std::string_view target, std::string_view text)
{
    WriteSlot(message, kMsgBannerReq, slot);
    message << std::string(gbk::CutAt(target, SUserInfo::kNameSize - 1));
    message << std::string(text);
}

bool ReadBannerAck(CMsg& message, SBannerAnswer& out)
{
    ByteReader in = game_msg::PayloadOf(message);
    SBannerAnswer a;
    if (!in.ReadI32(a.status))
        return false;
    if (a.status == 0 && !(in.ReadI32(a.kind) && Text(in, a.sender, SUserInfo::kNameSize)))
        return false;
    out = std::move(a);
    return true;
}

bool ReadPlayerInfoStatus(CMsg& message, std::int32_t& status)
{
    ByteReader in = game_msg::PayloadOf(message);
    return in.ReadI32(status);
}

} // namespace item_msg
