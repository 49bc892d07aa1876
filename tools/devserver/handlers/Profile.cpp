// Profiles: one player's profile by nickname, and the own privacy switches
// and private details saved.
#include "tools/devserver/MessageIds.h"
#include "tools/devserver/handlers/Records.h"

#include <optional>

namespace devserver {

namespace {

constexpr std::int32_t kFound = 0;
constexpr std::int32_t kNoProfile = 1;
constexpr std::int32_t kSaved = 0;
constexpr std::int32_t kNotSaved = 1;
constexpr std::size_t kNicknameBytes = 16;
constexpr std::size_t kAddressBytes = 259;
constexpr std::size_t kCityBytes = 12;
constexpr std::size_t kQqBytes = 12;
constexpr std::size_t kSignBytes = 6;
constexpr std::size_t kTextBytes = 400;
constexpr std::uint8_t kKeyboard = 1;
// Nobody who dances here is older: a larger age is a slip of the keys.
constexpr std::uint8_t kOldestAge = 120;

void WriteProfile(PayloadWriter& out, Context& ctx, const Account& a)
{
    const Profile& p = a.profile;
    const Account* spouse = SpouseOf(ctx.world, a);
    const Session* live = SessionOf(ctx, a.name);
    out.I32(kFound).Text(a.nickname, kNicknameBytes).U8(a.sex);
    out.Text(spouse != nullptr ? spouse->nickname : "", kNicknameBytes).U8(spouse != nullptr ? a.ring : 0);
    out.U32(static_cast<std::uint32_t>(a.level)).U32(a.experience);
    out.I32(a.gCoins).I32(a.mCoins).U32(p.honour).U32(p.mvp).U32(0);  // no insignia
    out.U8(live != nullptr ? live->inputMode : kKeyboard);
    out.U32(p.wins + p.draws + p.losses).U32(p.wins).U32(p.draws).U32(p.losses);
    out.U32(p.perfect).U32(p.good).U32(p.bad).U32(p.miss);
    out.I32(BodyShape(a)).U8(0).I32(kNoItem);  // a status byte, no character background
    out.U32(p.danPoints).U32(p.danGrade).U32(p.weeklyScore).U32(p.weeklyWins).U32(p.weeklyGames);
    out.I32(p.bestScore).U16(p.medals);
    WriteBaseLook(out, a);
    for (const std::int32_t code : LookOf(ctx.world, a.name).codes)
        out.I32(code);
    WriteFamily(out, ctx.world, a.name);
    out.U32(0).U32(0);  // no energy spent on the mat or the keyboard
    out.U8(p.receiveBills ? 1 : 0).U8(p.receiveInvites ? 1 : 0).U8(p.openDetails ? 1 : 0);
    // Private details go to others only when their owner opened them.
    if (p.openDetails || a.name == ctx.session.account) {
        out.Text(p.address, kAddressBytes).U8(p.age).Text(p.city, kCityBytes).Text(p.qq, kQqBytes);
        out.Text(p.sign, kSignBytes).Text(p.text, kTextBytes);
    }
    out.U32(0);
    for (int puzzle = 0; puzzle < kPuzzleCount; ++puzzle)
        out.U32(PieceMask(ctx.world, a.name, puzzle));
    out.U32(p.onlineMinutes).U32(p.awardMinutes).U32(p.companionMinutes);
}

// A married player's client asks for the spouse with a request of its own.
void OnPlayerProfileReq(Context& ctx, PayloadReader& in)
{
    const std::string nickname = in.Text(kNicknameBytes);
    if (!ctx.Finish(kMsgPlayerProfileReq, in))
        return;
    PayloadWriter out;
    if (const Account* a = ctx.world.FindByNickname(nickname))
        WriteProfile(out, ctx, *a);
    else
        out.I32(kNoProfile);
    ctx.Reply(kMsgPlayerProfileAck, out.Take());
}

// The profile dialog sends the private text last; the house computer's
// request ends before it and leaves the stored one as it is. A request cut
// short elsewhere, a switch that is neither 0 nor 1 or an age nobody has is
// refused and nothing is kept.
void OnPersonalInfoSaveReq(Context& ctx, PayloadReader& in)
{
    const std::uint8_t bills = in.U8();
    const std::uint8_t invites = in.U8();
    const std::uint8_t open = in.U8();
    const std::uint8_t age = in.U8();
    std::string city = in.Text(kCityBytes);
    std::string qq = in.Text(kQqBytes);
    std::string sign = in.Text(kSignBytes);
    std::optional<std::string> text;
    if (in.Ok() && !in.AtEnd())
        text = in.Text(kTextBytes);
    Account* account = ctx.world.FindAccount(ctx.session.account);
    std::string refusal;
    if (!in.Ok())
        refusal = "does not read: " + in.Error();
    else if (!in.AtEnd())
        refusal = "has " + std::to_string(in.Remaining()) + " bytes beyond its fields";
    else if (bills > 1 || invites > 1 || open > 1)
        refusal = "has a switch that is neither 0 nor 1";
    else if (age > kOldestAge)
        refusal = "gives the age " + std::to_string(age);
    else if (account == nullptr)
        refusal = "has no account";
    if (!refusal.empty()) {
        LogFor(ctx, "details not saved: the request " + refusal);
        ctx.Reply(kMsgPersonalInfoSaveAck, PayloadWriter().I32(kNotSaved).Take());
        return;
    }
    Profile& p = account->profile;
    p.receiveBills = bills == 1;
    p.receiveInvites = invites == 1;
    p.openDetails = open == 1;
    p.age = age;
    p.city = std::move(city);
    p.qq = std::move(qq);
    p.sign = std::move(sign);
    if (text)
        p.text = std::move(*text);
    ctx.Reply(kMsgPersonalInfoSaveAck, PayloadWriter().I32(kSaved).Take());
}

} // namespace

void RegisterProfileHandlers(HandlerTable& table)
{
    table[kMsgPlayerProfileReq] = {OnPlayerProfileReq, true};
    table[kMsgPersonalInfoSaveReq] = {OnPersonalInfoSaveReq, true};
}

} // namespace devserver
