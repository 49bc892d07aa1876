// The bulletin notice and the players' banners.
#include "tools/devserver/Handlers.h"
#include "tools/devserver/MessageIds.h"

namespace devserver {

namespace {

constexpr std::int32_t kBannerShown = 0;

// The client tells that a banner it sent has scrolled off; nothing answers.
void OnBannerDone(Context& ctx, PayloadReader& in)
{
    ctx.Finish(kMsgBannerDone, in);
}

} // namespace

void PushBulletin(Context& ctx)
{
    if (!ctx.world.bulletin.empty())
        ctx.Reply(kMsgBulletin, PayloadWriter().Text(ctx.world.bulletin, 1023).Take());
}

void PushBanners(Context& ctx)
{
    for (const Banner& b : ctx.world.banners) {
        PayloadWriter out;
        out.I32(kBannerShown).I32(b.kind).Text(b.sender, 19).Text(b.target, 19).Text(b.text, 259);
        ctx.Reply(kMsgBanner, out.Take());
    }
}

void RegisterNoticeHandlers(HandlerTable& table)
{
    table[kMsgBannerDone] = {OnBannerDone, true};
}

} // namespace devserver
