// Key answer and keep-alives. The key itself is the transport's business:
// it switches the receiving key when the 2068 arrives, before any handler.
#include "tools/devserver/Handlers.h"
#include "tools/devserver/MessageIds.h"

namespace devserver {

namespace {

void OnKeyAnswer(Context& ctx, PayloadReader& in)
{
    ctx.Finish(kMsgKeyAnswer, in);
}

// A client's own 10000 is answered with 10001 carrying the same bytes, so
// a client can time a round trip through the cipher.
void OnKeepAliveProbe(Context& ctx, PayloadReader& in)
{
    const Bytes echo = in.Fixed(in.Remaining());
    if (ctx.Finish(kMsgServerKeepAlive, in))
        ctx.Reply(kMsgClientKeepAlive, echo);
}

void OnKeepAliveAnswer(Context& ctx, PayloadReader& in)
{
    ctx.Finish(kMsgClientKeepAlive, in);
}

} // namespace

void RegisterSessionHandlers(HandlerTable& table)
{
    table[kMsgKeyAnswer] = {OnKeyAnswer, false};
    table[kMsgServerKeepAlive] = {OnKeepAliveProbe, false};
    table[kMsgClientKeepAlive] = {OnKeepAliveAnswer, false};
}

} // namespace devserver
