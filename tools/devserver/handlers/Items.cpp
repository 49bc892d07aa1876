// The item list: every item the player owns, in all bag ranges.
#include "tools/devserver/MessageIds.h"
#include "tools/devserver/handlers/Records.h"

namespace devserver {

namespace {

constexpr std::int32_t kAnyLevel = 1;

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
        entry.U8(0).Text(item.expiry, 20).U8(0).Text(item.name, 50).I32(kAnyLevel);  // not expired, first tip
        if (entries.Size() + entry.Size() + 4 > kPayloadLimit)
            break;
        entries.Fixed(entry.View(), entry.Size());
        ++count;
    }
    PayloadWriter out;
    out.I32(count).Fixed(entries.View(), entries.Size());
    ctx.Reply(kMsgItemListAck, out.Take());
}

} // namespace

void RegisterItemHandlers(HandlerTable& table)
{
    table[kMsgItemListReq] = {OnItemListReq, true};
}

} // namespace devserver
