// Players: the own record, the users of the channel, the friend and black
// lists with their changes, the notice a player gets when someone adds him
// as a friend, and invitations into a room.
#include "tools/devserver/MessageIds.h"
#include "tools/devserver/handlers/Records.h"

#include <algorithm>

namespace devserver {

namespace {

constexpr std::int32_t kOk = 0;
constexpr std::int32_t kRefused = 1;
constexpr std::uint16_t kNoBagSlot = 0xFFFF;
constexpr std::size_t kNicknameBytes = 16;

void WritePlayerInfo(PayloadWriter& out, const World& world, const Session& session, const Account& a)
{
    const Profile& p = a.profile;
    const Account* spouse = SpouseOf(world, a);
    out.I32(kOk).Text(a.nickname, kNicknameBytes);
    out.U8(a.sex).U8(MarriageState(world, a)).Text(spouse != nullptr ? spouse->nickname : "", kNicknameBytes);
    out.U8(spouse != nullptr ? a.ring : 0).U8(session.inputMode);
    out.U32(static_cast<std::uint32_t>(a.level));
    out.U32(a.experience);
    out.U32(p.wins + p.draws + p.losses).U32(p.wins).U32(p.draws).U32(p.losses).U32(p.honour).U32(p.mvp);
    out.U32(p.perfect).U32(p.good).U32(p.bad).U32(p.miss);
    out.I32(a.gCoins).I32(a.mCoins);
    // The bag's size, the wardrobe's, the points, the body and the skin.
    out.U8(a.bagSize).U8(a.wardrobeSize).U32(static_cast<std::uint32_t>(a.points)).I32(BodyShape(a)).U8(a.skin);
    // The bag slots of the items in use, by kind; the record orders the
    // kinds after the sixth as 10, 7, 8, 9.
    static constexpr int kWireKinds[kActiveKinds] = {0, 1, 2, 3, 4, 5, 6, 10, 7, 8, 9, 11, 12, 13};
    for (const int kind : kWireKinds) {
        std::uint16_t slot = kNoBagSlot;
        for (const Item& item : world.items)
            if (item.owner == a.name && item.active && ActiveKindOf(item.code) == kind)
                slot = static_cast<std::uint16_t>(item.slot);
        out.U16(slot);
    }
    out.I32(0).U8(0);  // not ranked
    WriteBaseLook(out, a);
    const Look look = LookOf(world, a.name);
    for (const std::int16_t slot : look.slots)
        out.U16(static_cast<std::uint16_t>(slot));
    WriteFamily(out, world, a.name, true);
    out.U32(p.danPoints).U32(p.danGrade).U32(p.weeklyScore).U32(p.weeklyWins).U32(p.weeklyGames);
    out.I32(p.bestScore).U16(p.medals);
    out.U32(a.tickets);
    for (int i = 0; i < 8; ++i)  // eight values not used
        out.U32(0);
    out.U8(0).U32(p.onlineMinutes);  // online time known
}

void OnPlayerInfoReq(Context& ctx, PayloadReader& in)
{
    if (!ctx.Finish(kMsgPlayerInfoReq, in))
        return;
    const Account* account = ctx.world.FindAccount(ctx.session.account);
    PayloadWriter out;
    if (account == nullptr || !account->hasCharacter)
        out.I32(kRefused);
    else
        WritePlayerInfo(out, ctx.world, ctx.session, *account);
    ctx.Reply(kMsgPlayerInfoAck, out.Take());
}

void SendUsers(Context& ctx, const PayloadWriter& entries, std::int32_t count, bool more)
{
    PayloadWriter out;
    out.I32(count).U8(more ? 1 : 0).Fixed(entries.View(), entries.Size());
    ctx.Reply(kMsgUserListAck, out.Take());
}

// The logged-in players of the sender's channel, the sender among them; a
// list too long for one frame goes in pieces, all but the last flagged.
void OnUserListReq(Context& ctx, PayloadReader& in)
{
    if (!ctx.Finish(kMsgUserListReq, in))
        return;
    PayloadWriter entries;
    std::int32_t count = 0;
    for (const Session* s : Route(ctx.server.Sessions(), ctx.session, To::Channel)) {
        const Account* a = ctx.world.FindAccount(s->account);
        if (a == nullptr)
            continue;
        PayloadWriter entry;
        entry.Text(a->nickname, kNicknameBytes).U32(static_cast<std::uint32_t>(a->level)).U8(a->sex);
        entry.U8(s->inputMode).I32(s->room).I32(kNoItem);
        if (entries.Size() + entry.Size() + 5 > kPayloadLimit) {
            SendUsers(ctx, entries, count, true);
            entries = PayloadWriter();
            count = 0;
        }
        entries.Fixed(entry.View(), entry.Size());
        ++count;
    }
    SendUsers(ctx, entries, count, false);
}

std::vector<ListEntry>& ListOf(World& world, bool friends) { return friends ? world.friends : world.blacklist; }

bool Listed(const std::vector<ListEntry>& list, const std::string& owner, const std::string& name)
{
    return std::any_of(list.begin(), list.end(),
                       [&](const ListEntry& e) { return e.owner == owner && e.name == name; });
}

void Unlist(std::vector<ListEntry>& list, const std::string& owner, const std::string& name)
{
    std::erase_if(list, [&](const ListEntry& e) { return e.owner == owner && e.name == name; });
}

// The names of a list go out as nicknames; a black-listed name that is no
// account goes as it stands.
void SendList(Context& ctx, bool friends)
{
    PayloadWriter names;
    std::int32_t count = 0;
    for (const ListEntry& e : ListOf(ctx.world, friends)) {
        if (e.owner != ctx.session.account)
            continue;
        const Account* a = ctx.world.FindAccount(e.name);
        if (names.Size() + kNicknameBytes + 1 + 8 > kPayloadLimit)
            break;
        names.Text(a != nullptr ? a->nickname : e.name, kNicknameBytes);
        ++count;
    }
    PayloadWriter out;
    out.I32(kOk).I32(count).Fixed(names.View(), names.Size());
    ctx.Reply(friends ? kMsgFriendListAck : kMsgBlackListAck, out.Take());
}

// Notices that waited for this player follow his friend list, which every
// lobby asks for as it opens.
void OnFriendListReq(Context& ctx, PayloadReader& in)
{
    if (!ctx.Finish(kMsgFriendListReq, in))
        return;
    SendList(ctx, true);
    std::vector<std::string> senders;
    std::erase_if(ctx.world.notices, [&](const FriendNotice& n) {
        if (n.to != ctx.session.account)
            return false;
        if (const Account* from = ctx.world.FindAccount(n.from))
            senders.push_back(from->nickname);
        return true;
    });
    for (const std::string& nickname : senders)
        ctx.Reply(kMsgFriendNotice, PayloadWriter().Text(nickname, 19).Take());
}

void OnBlackListReq(Context& ctx, PayloadReader& in)
{
    if (ctx.Finish(kMsgBlackListReq, in))
        SendList(ctx, false);
}

// Adding to one list takes the player off the other, as the client's
// flags do. A friend who is online hears of it at once; one who is not
// finds the notice at his next lobby.
void Add(Context& ctx, PayloadReader& in, bool friends)
{
    const std::uint16_t request = friends ? kMsgFriendAddReq : kMsgBlackAddReq;
    const std::string nickname = in.Text(kNicknameBytes);
    if (!ctx.Finish(request, in))
        return;
    const std::string self = ctx.session.account;
    const Account* target = ctx.world.FindByNickname(nickname);
    std::int32_t result = kRefused;
    std::string added;
    if (target != nullptr && target->name != self && !Listed(ListOf(ctx.world, friends), self, target->name)) {
        added = target->name;
        Unlist(ListOf(ctx.world, !friends), self, added);
        ListOf(ctx.world, friends).push_back({self, added});
        result = kOk;
    }
    Session* told = nullptr;
    std::string sender;
    if (result == kOk && friends) {
        const Account* me = ctx.world.FindAccount(self);
        sender = me != nullptr ? me->nickname : self;
        told = SessionOf(ctx, added);
        if (told == nullptr)
            ctx.world.notices.push_back({added, self});
    }
    ctx.Reply(friends ? kMsgFriendAddAck : kMsgBlackAddAck,
              PayloadWriter().Text(nickname, kNicknameBytes).I32(result).Take());
    if (told != nullptr)
        ctx.server.Send(*told, To::Sender, kMsgFriendNotice, PayloadWriter().Text(sender, 19).Take());
}

void Remove(Context& ctx, PayloadReader& in, bool friends)
{
    const std::string nickname = in.Text(kNicknameBytes);
    if (!ctx.Finish(friends ? kMsgFriendDelReq : kMsgBlackDelReq, in))
        return;
    const Account* target = ctx.world.FindByNickname(nickname);
    // A black-listed name that is no account is taken off as it stands.
    const std::string name = target != nullptr ? target->name : nickname;
    std::int32_t result = kRefused;
    if (Listed(ListOf(ctx.world, friends), ctx.session.account, name)) {
        Unlist(ListOf(ctx.world, friends), ctx.session.account, name);
        result = kOk;
    }
    ctx.Reply(friends ? kMsgFriendDelAck : kMsgBlackDelAck,
              PayloadWriter().Text(nickname, kNicknameBytes).I32(result).Take());
}

// An invitation goes on to a player of the inviter's channel while the
// inviter is in a room there; whether the invited player minds who asks is
// his client's business.
void OnInviteReq(Context& ctx, PayloadReader& in)
{
    const std::string nickname = in.Text(kNicknameBytes);
    if (!ctx.Finish(kMsgInviteReq, in))
        return;
    const Room* room = ctx.session.inChannel && ctx.session.room >= 0
                           ? ctx.world.FindRoom(ctx.session.group, ctx.session.channel, ctx.session.room)
                           : nullptr;
    const Account* invited = ctx.world.FindByNickname(nickname);
    if (room == nullptr || invited == nullptr)
        return;
    for (Session* s : Others(ctx, To::Channel))
        if (s->account == invited->name) {
            PayloadWriter out;
            out.Text(NicknameOf(ctx), kNicknameBytes).I32(room->number).U8(room->password.empty() ? 0 : 1);
            ctx.server.Send(*s, To::Sender, kMsgInviteAck, out.Take());
        }
}

void OnFriendAddReq(Context& ctx, PayloadReader& in) { Add(ctx, in, true); }
void OnBlackAddReq(Context& ctx, PayloadReader& in) { Add(ctx, in, false); }
void OnFriendDelReq(Context& ctx, PayloadReader& in) { Remove(ctx, in, true); }
void OnBlackDelReq(Context& ctx, PayloadReader& in) { Remove(ctx, in, false); }

} // namespace

// As the user list carries him: no badge in use shows.
void TellArrival(Context& ctx)
{
    const Account* a = ctx.world.FindAccount(ctx.session.account);
    if (a == nullptr || !ctx.session.inChannel)
        return;
    PayloadWriter out;
    out.Text(a->nickname, kNicknameBytes).U32(static_cast<std::uint32_t>(a->level)).U8(a->sex);
    out.U8(ctx.session.inputMode).I32(kNoItem);
    SendEach(ctx, Others(ctx, To::Channel), kMsgChannelEnterBC, out.Take());
}

void TellPlace(Context& ctx)
{
    if (!ctx.session.inChannel || ctx.session.account.empty())
        return;
    const Bytes place = PayloadWriter().Text(NicknameOf(ctx), kNicknameBytes).I32(ctx.session.room).Take();
    SendEach(ctx, Others(ctx, To::Channel), kMsgUserStatusBC, place);
}

void RegisterPlayerHandlers(HandlerTable& table)
{
    table[kMsgPlayerInfoReq] = {OnPlayerInfoReq, true};
    table[kMsgUserListReq] = {OnUserListReq, true};
    table[kMsgFriendListReq] = {OnFriendListReq, true};
    table[kMsgFriendAddReq] = {OnFriendAddReq, true};
    table[kMsgFriendDelReq] = {OnFriendDelReq, true};
    table[kMsgBlackListReq] = {OnBlackListReq, true};
    table[kMsgBlackAddReq] = {OnBlackAddReq, true};
    table[kMsgBlackDelReq] = {OnBlackDelReq, true};
    table[kMsgInviteReq] = {OnInviteReq, true};
}

} // namespace devserver
