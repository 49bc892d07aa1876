// The lottery machine: each pull of the lever spends one happy ticket and
// draws a prize class from the world's seeded source; the prize goes out
// by mail, which the machine asks for after a win. The client picks the
// reels' arrangement for the class it is told.
#include "platform/Gbk.h"
#include "tools/devserver/MessageIds.h"
#include "tools/devserver/handlers/Records.h"

namespace devserver {

namespace {

// 3501.
constexpr std::int32_t kPlayed = 0, kNoTicket = 1;
constexpr std::uint8_t kNoPrize = 255;
constexpr std::uint32_t kOdds = 1000;
constexpr std::size_t kPrizeTextBytes = 53;

std::uint32_t NextRandom(Lottery& lottery)
{
    std::uint32_t& r = lottery.random;
    if (r == 0)
        r = 1;
    r ^= r << 13;
    r ^= r >> 17;
    r ^= r << 5;
    return r;
}

// Class 2 is the richest: a draw below its odds wins it, then class 1's
// odds, then class 0's; anything above wins nothing. A class the world
// gives no prize wins nothing either.
std::uint8_t DrawClass(Lottery& lottery)
{
    std::uint32_t draw = NextRandom(lottery) % kOdds;
    for (std::size_t c = kLotteryClasses; c-- > 0;) {
        if (draw < lottery.odds[c])
            return lottery.prizes[c] ? static_cast<std::uint8_t>(c) : kNoPrize;
        draw -= lottery.odds[c];
    }
    return kNoPrize;
}

void OnGamingContinueReq(Context& ctx, PayloadReader& in)
{
    if (!ctx.Finish(kMsgGamingContinueReq, in))
        return;
    Account* player = ctx.world.FindAccount(ctx.session.account);
    if (player == nullptr || player->tickets == 0) {
        ctx.Reply(kMsgGamingContinueAck, PayloadWriter().I32(kNoTicket).Take());
        return;
    }
    player->tickets -= 1;
    const std::uint8_t prizeClass = DrawClass(ctx.world.lottery);
    PayloadWriter out;
    out.I32(kPlayed);
    if (prizeClass == kNoPrize) {
        out.I32(kNoItem).Text("").U8(kNoPrize);
    } else {
        const LotteryPrize& prize = *ctx.world.lottery.prizes[prizeClass];
        // A prize the player paid a ticket for is never lost to a full
        // mailbox: the limit is for what players send each other.
        Deliver(ctx.world, player->name, gbk::FromUtf8("系统"), gbk::FromUtf8("欢乐抽奖"),
                gbk::FromUtf8("恭喜你在欢乐抽奖中获得：") + prize.text, 0, prize.item, prize.amount);
        out.I32(prize.item).Text(prize.text, kPrizeTextBytes).U8(prizeClass);
    }
    ctx.Reply(kMsgGamingContinueAck, out.Take());
}

} // namespace

void RegisterLotteryHandlers(HandlerTable& table)
{
    table[kMsgGamingContinueReq] = {OnGamingContinueReq, true};
}

} // namespace devserver
