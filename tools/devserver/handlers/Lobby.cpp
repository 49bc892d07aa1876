// The lobby's own requests: the prizes it announces as it opens, and the
// way back to the server selection, which leaves the channel.
#include "tools/devserver/MessageIds.h"
#include "tools/devserver/handlers/Records.h"

#include <utility>

namespace devserver {

namespace {

// A prize is announced once: the mail that carries it stays in the box.
void OnLobbyValueReq(Context& ctx, PayloadReader& in)
{
    if (!ctx.Finish(kMsgLobbyValueReq, in))
        return;
    Account* account = ctx.world.FindAccount(ctx.session.account);
    if (account == nullptr)
        return;
    const auto level = std::exchange(account->levelPrize, std::nullopt);
    const auto online = std::exchange(account->onlinePrize, std::nullopt);
    if (level)
        ctx.Reply(kMsgLevelPrizeAck, PayloadWriter().U32(*level).Take());
    if (online)
        ctx.Reply(kMsgOnlinePrizeAck, PayloadWriter().U32(*online).Take());
}

// Answered whether or not the player was in a channel, so that the client
// does not wait for it.
void OnChannelExitReq(Context& ctx, PayloadReader& in)
{
    if (!ctx.Finish(kMsgChannelExitReq, in))
        return;
    LeaveChannel(ctx);
    ctx.Reply(kMsgChannelExitAck, {});
}

} // namespace

void RegisterLobbyHandlers(HandlerTable& table)
{
    table[kMsgLobbyValueReq] = {OnLobbyValueReq, true};
    table[kMsgChannelExitReq] = {OnChannelExitReq, true};
}

} // namespace devserver
