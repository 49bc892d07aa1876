// Server groups and channels: the list, entering one, the input device and
// the tutorial count asked for on the selection screen.
#include "tools/devserver/MessageIds.h"
#include "tools/devserver/handlers/Records.h"

#include <algorithm>

namespace devserver {

namespace {

constexpr std::uint8_t kListComplete = 0;
constexpr std::uint8_t kListContinues = 2;  // usable, but more follows
constexpr std::int32_t kEnterOk = 0;
constexpr std::int32_t kEnterRefused = 1;
constexpr std::int32_t kChannelFull = -1;
constexpr std::int32_t kNoSuchChannel = -2;
constexpr std::size_t kNicknameBytes = 16;

// Room for the list in one frame, encrypted, with a margin.
constexpr std::size_t kListPayloadLimit = 8000;

void SendList(Context& ctx, const std::vector<const Channel*>& entries, std::uint8_t status)
{
    PayloadWriter out;
    out.I32(static_cast<std::int32_t>(entries.size())).U8(status);
    for (const Channel* c : entries) {
        out.U16(c->group).U16(c->index).Text(c->name, 19);
        out.I32(c->capacity).I32(c->players);
    }
    ctx.Reply(kMsgChannelListAck, out.Take());
}

// The channels in group and index order; a list too long for one frame
// goes out in pieces, all but the last with the status that keeps the
// client's wait box open.
void OnChannelListReq(Context& ctx, PayloadReader& in)
{
    if (!ctx.Finish(kMsgChannelListReq, in))
        return;
    std::vector<const Channel*> all;
    for (const Channel& c : ctx.world.channels)
        all.push_back(&c);
    std::sort(all.begin(), all.end(), [](const Channel* a, const Channel* b) {
        return a->group != b->group ? a->group < b->group : a->index < b->index;
    });
    std::vector<const Channel*> piece;
    std::size_t bytes = 5;
    for (const Channel* c : all) {
        const std::size_t entry = 4 + c->name.size() + 1 + 8;
        if (bytes + entry > kListPayloadLimit) {
            SendList(ctx, piece, kListContinues);
            piece.clear();
            bytes = 5;
        }
        piece.push_back(c);
        bytes += entry;
    }
    SendList(ctx, piece, kListComplete);
}

// Whether the session may take a place in `channel` (null: there is none):
// 0, or the code that refuses it. A player already there keeps his place
// in a full channel.
std::int32_t Admission(const Context& ctx, const Channel* channel, std::uint16_t group, std::uint16_t index)
{
    if (channel == nullptr)
        return kNoSuchChannel;
    const bool already = ctx.session.inChannel && ctx.session.group == group && ctx.session.channel == index;
    if (!already && channel->players >= channel->capacity)
        return kChannelFull;
    return 0;
}

// The session leaves its channel for `channel`; false when it was there
// already.
bool TakePlace(Context& ctx, Channel& channel, std::uint16_t group, std::uint16_t index)
{
    if (ctx.session.inChannel && ctx.session.group == group && ctx.session.channel == index)
        return false;
    LeaveChannel(ctx);
    channel.players += 1;
    ctx.session.inChannel = true;
    ctx.session.group = group;
    ctx.session.channel = index;
    ctx.session.room = -1;
    return true;
}

void OnEnterChannelReq(Context& ctx, PayloadReader& in)
{
    const std::uint16_t group = in.U16();
    const std::uint16_t index = in.U16();
    if (!ctx.Finish(kMsgEnterChannelReq, in))
        return;
    Channel* channel = ctx.world.FindChannel(group, index);
    const std::int32_t code = Admission(ctx, channel, group, index);
    if (code != 0) {
        ctx.Reply(kMsgEnterChannelAck, PayloadWriter().I32(kEnterRefused).I32(code).Take());
        return;
    }
    const bool arrived = TakePlace(ctx, *channel, group, index);
    ctx.Reply(kMsgEnterChannelAck, PayloadWriter().I32(kEnterOk).Take());
    // A banner tells of a moment; coming back from the server selection
    // does not replay it.
    if (!ctx.session.bannersShown) {
        ctx.session.bannersShown = true;
        PushBanners(ctx);
    }
    if (arrived)
        TellArrival(ctx);
}

// The desktop companion takes a place in a channel of its own group, and
// is answered with the result alone: 0, or the code that refuses it. Its
// online time counts from here. Banners and the lobby's arrival notices
// are the game's: a companion shows neither.
void OnCompanionEnterReq(Context& ctx, PayloadReader& in)
{
    const std::uint16_t group = in.U16();
    const std::uint16_t index = in.U16();
    if (!ctx.Finish(kMsgCompanionEnterReq, in))
        return;
    Channel* channel = group == kCompanionGroup ? ctx.world.FindChannel(group, index) : nullptr;
    const std::int32_t code = Admission(ctx, channel, group, index);
    if (code == 0 && TakePlace(ctx, *channel, group, index))
        ctx.session.onlineSince = ctx.settings.Now();
    ctx.Reply(kMsgEnterChannelAck, PayloadWriter().I32(code).Take());
}

void OnInputModeReq(Context& ctx, PayloadReader& in)
{
    const std::uint8_t mode = in.U8();
    if (ctx.Finish(kMsgInputModeReq, in))
        ctx.session.inputMode = mode;
}

void OnNewerTeachReq(Context& ctx, PayloadReader& in)
{
    if (!ctx.Finish(kMsgNewerTeachReq, in))
        return;
    const Account* account = ctx.world.FindAccount(ctx.session.account);
    ctx.Reply(kMsgNewerTeachAck, PayloadWriter().U8(account != nullptr ? account->tutorial : 0).Take());
}

} // namespace

void LeaveChannel(Context& ctx)
{
    if (!ctx.session.inChannel)
        return;
    LeaveRoom(ctx);
    if (Channel* channel = ctx.world.FindChannel(ctx.session.group, ctx.session.channel))
        channel->players = std::max(0, channel->players - 1);
    const auto others = Others(ctx, To::Channel);
    const Bytes departure = PayloadWriter().Text(NicknameOf(ctx), kNicknameBytes).Take();
    ctx.session.inChannel = false;
    ctx.session.room = -1;
    SendEach(ctx, others, kMsgChannelLeaveBC, departure);
}

void LeaveWorld(Context& ctx)
{
    LeaveChannel(ctx);
    ctx.session.account.clear();
}

void RegisterChannelHandlers(HandlerTable& table)
{
    table[kMsgChannelListReq] = {OnChannelListReq, true};
    table[kMsgEnterChannelReq] = {OnEnterChannelReq, true};
    table[kMsgCompanionEnterReq] = {OnCompanionEnterReq, true};
    table[kMsgInputModeReq] = {OnInputModeReq, true};
    table[kMsgNewerTeachReq] = {OnNewerTeachReq, true};
}

} // namespace devserver
