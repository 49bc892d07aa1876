// The shop's catalogue: its version (and with it the shop's opening), its
// offers page by page, and the members of its sets page by page. Pages are
// numbered from 0; a page past the end is empty and says nothing follows.
#include "tools/devserver/Handlers.h"
#include "tools/devserver/MessageIds.h"

#include <algorithm>

namespace devserver {

namespace {

constexpr std::size_t kOffersPerPage = 10;
constexpr std::size_t kSetsPerPage = 2;
constexpr std::size_t kMembersPerSet = 6;
constexpr std::uint32_t kNoItem = 0xFFFFFFFF;
constexpr std::uint8_t kOffered = 1;
constexpr std::size_t kMemberNameBytes = 49;

// The sets in the order their first member is listed.
std::vector<std::pair<std::uint32_t, std::vector<const SetMember*>>> Sets(const World& world)
{
    std::vector<std::pair<std::uint32_t, std::vector<const SetMember*>>> sets;
    for (const SetMember& m : world.setMembers) {
        auto it = std::find_if(sets.begin(), sets.end(), [&](const auto& s) { return s.first == m.set; });
        if (it == sets.end()) {
            sets.emplace_back(m.set, std::vector<const SetMember*>{});
            it = sets.end() - 1;
        }
        it->second.push_back(&m);
    }
    return sets;
}

void OnItemInfoReq(Context& ctx, PayloadReader& in)
{
    const std::uint32_t held = in.U32();
    if (!ctx.Finish(kMsgItemInfoReq, in))
        return;
    const std::uint32_t current = ctx.world.catalogueVersion;
    const bool pending = held != current && !ctx.world.offers.empty();
    ctx.Reply(kMsgItemInfoAck, PayloadWriter().U32(current).U32(0).U32(pending ? 1 : 0).U32(0).Take());
    // The version question is the shop's opening, which the shop is told of.
    ctx.Reply(kMsgShopOpenAck, {});
}

void OnItemPageReq(Context& ctx, PayloadReader& in)
{
    const std::uint32_t page = in.U32();
    if (!ctx.Finish(kMsgItemPageReq, in))
        return;
    const std::vector<Offer>& offers = ctx.world.offers;
    const std::size_t first = std::min(offers.size(), std::size_t(page) * kOffersPerPage);
    const std::size_t end = std::min(offers.size(), first + kOffersPerPage);
    PayloadWriter out;
    out.U32(static_cast<std::uint32_t>(end - first)).U8(end < offers.size() ? 1 : 0);
    for (std::size_t i = first; i < end; ++i) {
        const Offer& o = offers[i];
        out.U32(o.key).U8(kOffered).U32(o.item).U8(o.currency).U32(o.price).Text(o.name);
        out.U32(o.count).U32(o.days).U32(o.level);
    }
    ctx.Reply(kMsgItemPageAck, out.Take());
}

void OnSetInfoReq(Context& ctx, PayloadReader& in)
{
    const std::uint32_t page = in.U32();
    if (!ctx.Finish(kMsgSetInfoReq, in))
        return;
    const auto sets = Sets(ctx.world);
    const std::size_t first = std::min(sets.size(), std::size_t(page) * kSetsPerPage);
    const std::size_t end = std::min(sets.size(), first + kSetsPerPage);
    PayloadWriter out;
    out.U32(page).U32(static_cast<std::uint32_t>(end - first)).U8(end < sets.size() ? 1 : 0);
    for (std::size_t i = first; i < end; ++i) {
        out.U32(sets[i].first).U8(0);
        for (std::size_t k = 0; k < kMembersPerSet; ++k) {
            if (k < sets[i].second.size()) {
                const SetMember& m = *sets[i].second[k];
                out.U32(m.item).U32(m.count).Text(m.name, kMemberNameBytes);
            } else {
                out.U32(kNoItem).U32(0).Text("");
            }
        }
    }
    ctx.Reply(kMsgSetInfoAck, out.Take());
}

} // namespace

void RegisterCatalogueHandlers(HandlerTable& table)
{
    table[kMsgItemInfoReq] = {OnItemInfoReq, true};
    table[kMsgItemPageReq] = {OnItemPageReq, true};
    table[kMsgSetInfoReq] = {OnSetInfoReq, true};
}

} // namespace devserver
