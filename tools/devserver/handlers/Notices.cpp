// The bulletin notice and the players' banners.
#include "tools/devserver/Handlers.h"
#include "tools/devserver/MessageIds.h"
#include "tools/devserver/handlers/Records.h"

namespace devserver {

namespace {

constexpr std::int32_t kBannerShown = 0, kBannerRefused = 1;
// The banner goods: a love confession, a marriage announcement, and the
// summoning, grudge and birthday banners.
constexpr std::int32_t kBannerCodes[] = {100050, 100051, 100500, 100501, 100502};
constexpr std::size_t kNameBytes = 19, kTextBytes = 259;

void WriteBanner(PayloadWriter& out, const Banner& b)
{
    out.I32(kBannerShown).I32(b.kind).Text(b.sender, kNameBytes).Text(b.target, kNameBytes).Text(b.text, kTextBytes);
}

// A player's banner spends one of the banner goods in the slot he names and
// scrolls on every screen, his own among them, as its kind; without the
// good only he hears the refusal.
void OnBannerReq(Context& ctx, PayloadReader& in)
{
    const std::uint16_t slot = in.U16();
    Banner b;
    b.target = in.Text(kNameBytes);
    b.text = in.Text(kTextBytes);
    if (!ctx.Finish(kMsgBannerReq, in))
        return;
    const Item* good = nullptr;
    for (const Item& item : ctx.world.items)
        if (item.owner == ctx.session.account && item.slot == slot && item.amount != 0)
            good = &item;
    const bool banner = good != nullptr && std::find(std::begin(kBannerCodes), std::end(kBannerCodes), good->code) !=
                                               std::end(kBannerCodes);
    if (!banner) {
        ctx.Reply(kMsgBanner, PayloadWriter().I32(kBannerRefused).Take());
        return;
    }
    b.kind = good->code;
    b.sender = NicknameOf(ctx);
    SpendOne(ctx.world, ctx.session.account, b.kind);
    PayloadWriter out;
    WriteBanner(out, b);
    ctx.Send(To::Everyone, kMsgBanner, out.Take());
}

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
        WriteBanner(out, b);
        ctx.Reply(kMsgBanner, out.Take());
    }
}

void RegisterNoticeHandlers(HandlerTable& table)
{
    table[kMsgBannerDone] = {OnBannerDone, true};
    table[kMsgBannerReq] = {OnBannerReq, true};
}

} // namespace devserver
