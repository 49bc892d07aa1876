// The desktop companion's online time: it reports every quarter of an hour
// and at its logout, and each report earns the account the world's
// experience for every whole minute spent in a companion channel since the
// last one (or since the channel entry). The part of a minute left over
// counts towards the next report.
#include "tools/devserver/MessageIds.h"
#include "tools/devserver/handlers/Records.h"

namespace devserver {

namespace {

void OnOnlineTimeReq(Context& ctx, PayloadReader& in)
{
    if (!ctx.Finish(kMsgOnlineTimeReq, in))
        return;
    Account* account = ctx.world.FindAccount(ctx.session.account);
    std::uint64_t gain = 0;
    if (account != nullptr && ctx.session.inChannel && ctx.session.group == kCompanionGroup) {
        const auto now = ctx.settings.Now();
        const auto minutes = std::chrono::duration_cast<std::chrono::minutes>(now - ctx.session.onlineSince);
        if (minutes.count() > 0) {
            ctx.session.onlineSince += minutes;
            gain = std::min<std::uint64_t>(std::uint64_t(minutes.count()) * ctx.world.server.companionExp, INT32_MAX);
            GainExperience(*account, static_cast<std::uint32_t>(gain));
            Profile& p = account->profile;
            p.companionMinutes = static_cast<std::uint32_t>(
                std::min<std::uint64_t>(std::uint64_t(p.companionMinutes) + std::uint64_t(minutes.count()), UINT32_MAX));
        }
    }
    ctx.Reply(kMsgOnlineTimeAck, PayloadWriter().I32(static_cast<std::int32_t>(gain)).Take());
}

} // namespace

void RegisterOnlineTimeHandlers(HandlerTable& table)
{
    table[kMsgOnlineTimeReq] = {OnOnlineTimeReq, true};
}

} // namespace devserver
