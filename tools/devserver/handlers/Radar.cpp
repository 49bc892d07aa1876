// The radar: where a player is, by nickname.
#include "tools/devserver/MessageIds.h"
#include "tools/devserver/handlers/Records.h"

namespace devserver {

namespace {

constexpr std::int32_t kOnline = 0;
constexpr std::int32_t kOffline = 1;
constexpr std::int32_t kNotFound = 2;
constexpr std::int32_t kNoRadar = 3;
constexpr std::int32_t kRadar = 100141;
constexpr std::int32_t kNowhere = -1;  // on the server selection, in no channel
constexpr std::size_t kNicknameBytes = 16;

// Only a player who holds a radar searches. A player seated by the world
// plays in his room's channel; another who plays elsewhere is taken to be
// choosing a server.
void OnRadarSearchReq(Context& ctx, PayloadReader& in)
{
    const std::string nickname = in.Text(kNicknameBytes);
    if (!ctx.Finish(kMsgRadarSearchReq, in))
        return;
    PayloadWriter out;
    out.Text(nickname, kNicknameBytes);
    if (!Holds(ctx.world, ctx.session.account, kRadar)) {
        out.I32(kNoRadar);
        ctx.Reply(kMsgRadarSearchAck, out.Take());
        return;
    }
    const Account* a = ctx.world.FindByNickname(nickname);
    if (a == nullptr) {
        out.I32(kNotFound);
        ctx.Reply(kMsgRadarSearchAck, out.Take());
        return;
    }
    std::int32_t group = kNowhere;
    std::int32_t channel = kNowhere;
    bool online = false;
    if (const Session* s = SessionOf(ctx, a->name)) {
        online = true;
        if (s->inChannel) {
            group = s->group;
            channel = s->channel;
        }
    } else if (a->state == Account::State::Online) {
        online = true;
        for (const Room& r : ctx.world.rooms)
            for (const Seat& seat : r.seats)
                if (seat.state == Seat::State::Occupied && seat.occupant == a->name) {
                    group = r.group;
                    channel = r.channel;
                }
    }
    if (online)
        out.I32(kOnline).I32(group).I32(channel);
    else
        out.I32(kOffline);
    ctx.Reply(kMsgRadarSearchAck, out.Take());
}

} // namespace

void RegisterRadarHandlers(HandlerTable& table)
{
    table[kMsgRadarSearchReq] = {OnRadarSearchReq, true};
}

} // namespace devserver
