// The match lobby's questions: when the match begins, and the player's
// bonus. The demo's match begins a few minutes after the first player asks.
#include "tools/devserver/Handlers.h"
#include "tools/devserver/MessageIds.h"

#include <chrono>

namespace devserver {

namespace {

constexpr std::chrono::milliseconds kMatchLead = std::chrono::minutes(3);

void OnMatchInfoReq(Context& ctx, PayloadReader& in)
{
    if (!ctx.Finish(kMsgMatchInfoReq, in))
        return;
    if (!ctx.world.matchTime) {
        const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(ctx.settings.Now().time_since_epoch());
        ctx.world.matchTime = static_cast<std::uint32_t>((now + kMatchLead).count());
    }
    ctx.Reply(kMsgMatchInfoAck, PayloadWriter().U32(*ctx.world.matchTime).Take());
}

void OnMatchRankReq(Context& ctx, PayloadReader& in)
{
    if (!ctx.Finish(kMsgMatchRankReq, in))
        return;
    const Account* account = ctx.world.FindAccount(ctx.session.account);
    ctx.Reply(kMsgMatchRankAck, PayloadWriter().U32(account ? account->profile.matchBonus : 0).Take());
}

} // namespace

void RegisterMatchHandlers(HandlerTable& table)
{
    table[kMsgMatchInfoReq] = {OnMatchInfoReq, true};
    table[kMsgMatchRankReq] = {OnMatchRankReq, true};
}

} // namespace devserver
