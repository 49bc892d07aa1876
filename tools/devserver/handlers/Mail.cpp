// The mailbox headers.
#include "tools/devserver/MessageIds.h"
#include "tools/devserver/handlers/Records.h"

namespace devserver {

namespace {

// Senders ask in three forms: nothing (the mailbox), one byte (the lobbies
// 0, the house 1) or a 32-bit 0. The answer's list kind repeats what was
// asked, so that the house's check does not redraw an open mailbox.
void OnMailCheckReq(Context& ctx, PayloadReader& in)
{
    std::uint8_t kind = 0;
    if (in.Remaining() == 1)
        kind = in.U8();
    else if (in.Remaining() == 4)
        kind = static_cast<std::uint8_t>(in.U32());
    if (!ctx.Finish(kMsgMailCheckReq, in))
        return;
    PayloadWriter entries;
    std::int32_t count = 0;
    for (const Mail& m : ctx.world.mail) {
        if (m.to != ctx.session.account)
            continue;
        PayloadWriter entry;
        entry.I32(m.id).Text(m.from, 16).Text(m.title, 40).Text(m.date, 20).U8(m.read ? 1 : 0).I32(m.item);
        if (entries.Size() + entry.Size() + 5 > kPayloadLimit)
            break;
        entries.Fixed(entry.View(), entry.Size());
        ++count;
    }
    PayloadWriter out;
    out.I32(count).U8(kind).Fixed(entries.View(), entries.Size());
    ctx.Reply(kMsgMailCheckAck, out.Take());
}

} // namespace

void RegisterMailHandlers(HandlerTable& table)
{
    table[kMsgMailCheckReq] = {OnMailCheckReq, true};
}

} // namespace devserver
