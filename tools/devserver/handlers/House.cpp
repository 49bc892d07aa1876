// The house computer: the player's play statistics of one input mode and
// difficulty, song by song, and the history of his latest results that its
// graph plots.
#include "tools/devserver/MessageIds.h"
#include "tools/devserver/handlers/Records.h"

namespace devserver {

namespace {

constexpr std::int32_t kShown = 0;
// A part's mode, level, count and more flag before its records of seven
// 32-bit values.
constexpr std::size_t kPartHeadBytes = 7, kStatBytes = 7 * 4;
constexpr std::size_t kStatsPerPart = (kPayloadLimit - kPartHeadBytes) / kStatBytes;

void SendStatPart(Context& ctx, std::uint8_t mode, std::uint8_t level, const PayloadWriter& records,
                  std::size_t count, bool more)
{
    PayloadWriter out;
    out.U8(mode).U8(level).I32(static_cast<std::int32_t>(count)).U8(more ? 1 : 0);
    out.Fixed(records.View(), records.Size());
    ctx.Reply(kMsgPlayStatAck, out.Take());
}

// u8 mode, u8 level: the songs played so, as many parts as they need, the
// last one flagged as the last; one empty part for none.
void OnPlayStatReq(Context& ctx, PayloadReader& in)
{
    const std::uint8_t mode = in.U8();
    const std::uint8_t level = in.U8();
    if (!ctx.Finish(kMsgPlayStatReq, in))
        return;
    std::vector<const PlayStat*> stats;
    if (const Account* a = ctx.world.FindAccount(ctx.session.account))
        for (const PlayStat& s : a->playStats)
            if (s.mode == mode && s.level == level)
                stats.push_back(&s);
    std::size_t sent = 0;
    do {
        const std::size_t count = std::min(kStatsPerPart, stats.size() - sent);
        PayloadWriter records;
        for (std::size_t i = sent; i < sent + count; ++i) {
            const PlayStat& s = *stats[i];
            records.U32(s.song).I32(s.perfect).I32(s.cool).I32(s.bad).I32(s.miss).I32(0).I32(s.shown);
        }
        sent += count;
        SendStatPart(ctx, mode, level, records, count, sent < stats.size());
    } while (sent < stats.size());
}

// The ten history values as the world keeps them, the latest first.
void OnHouseComputerReq(Context& ctx, PayloadReader& in)
{
    if (!ctx.Finish(kMsgHouseComputerReq, in))
        return;
    const Account* a = ctx.world.FindAccount(ctx.session.account);
    PayloadWriter out;
    out.I32(kShown);
    for (std::size_t i = 0; i < kHistoryValues; ++i)
        out.U8(a != nullptr ? a->history[i] : 0);
    ctx.Reply(kMsgHouseComputerAck, out.Take());
}

} // namespace

void RegisterHouseHandlers(HandlerTable& table)
{
    table[kMsgPlayStatReq] = {OnPlayStatReq, true};
    table[kMsgHouseComputerReq] = {OnHouseComputerReq, true};
}

} // namespace devserver
