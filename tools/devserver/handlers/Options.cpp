// The option block the client stores with its account.
#include "tools/devserver/Handlers.h"
#include "tools/devserver/MessageIds.h"

namespace devserver {

namespace {

constexpr std::int32_t kOptionsFound = 0;
constexpr std::int32_t kNoOptions = 1;
// The client waits for an answer to its options before it sends them again:
// unanswered, a second save within twenty seconds would never arrive.
constexpr std::uint16_t kMsgOptionSaveAck = 2040;
constexpr std::int32_t kSaved = 0;

void OnOptionSave(Context& ctx, PayloadReader& in)
{
    Bytes options = in.Fixed(kOptionBytes);
    if (!ctx.Finish(kMsgOptionSave, in))
        return;
    if (Account* account = ctx.world.FindAccount(ctx.session.account))
        account->options = std::move(options);
    ctx.Reply(kMsgOptionSaveAck, PayloadWriter().I32(kSaved).Take());
}

void OnOptionLoadReq(Context& ctx, PayloadReader& in)
{
    if (!ctx.Finish(kMsgOptionLoadReq, in))
        return;
    const Account* account = ctx.world.FindAccount(ctx.session.account);
    PayloadWriter out;
    if (account == nullptr || !account->options) {
        out.I32(kNoOptions);
    } else {
        out.I32(kOptionsFound).Fixed(*account->options, kOptionBytes);
    }
    ctx.Reply(kMsgOptionLoadAck, out.Take());
}

} // namespace

void RegisterOptionHandlers(HandlerTable& table)
{
    table[kMsgOptionSave] = {OnOptionSave, true};
    table[kMsgOptionLoadReq] = {OnOptionLoadReq, true};
}

} // namespace devserver
