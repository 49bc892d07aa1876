// The mailbox: headers, reading, sending (to one player or a whole family),
// deleting, saving an attached gift, and paying or refusing a bill. Every
// mail is found by its id among the asking player's own: what a mail is and
// whom it concerns comes from the world's record of it, never from the
// request.
#include "platform/Gbk.h"
#include "tools/devserver/MessageIds.h"
#include "tools/devserver/handlers/Records.h"

namespace devserver {

namespace {

// What a client may send: the mailbox's plain mail and letter paper, and
// the bag's two cards, each of which spends one card.
constexpr std::uint8_t kWeddingInvitation = 1, kBirthdayCard = 2;
constexpr std::uint8_t kFirstLetterPaper = 3, kLastLetterPaper = 15;
constexpr std::int32_t kWeddingInvitationItem = 100052, kBirthdayCardItem = 100725;
constexpr std::uint8_t kDivorce = 99, kBill = kBillMail, kBillRefused = 201, kBillPaid = 202;

// 6005 and 7521.
constexpr std::int32_t kSent = 0, kNotLeader = -1, kUnknownReceiver = 1, kTooLong = 2, kRefused = 3,
                       kMailboxFull = 4;
// 5019.
constexpr std::int32_t kBillDone = 0, kBillMailboxFull = 3, kNoMCoins = 4, kBillFailed = 5;

// Senders ask in three forms: nothing (the mailbox), one byte (the lobbies
// 0, the house 1) or a 32-bit 0. The answer's list kind repeats what was
// asked, so that the house's check does not redraw an open mailbox.
void OnMailCheckReq(Context& ctx, PayloadReader& in)
{
    std::uint8_t kind = 0;
    if (in.Remaining() == 1)
        kind = in.U8();
    else if (in.Remaining() == 4)
        kind = static_cast<std::uint8_t>(in.U32());
    if (!ctx.Finish(kMsgMailCheckReq, in))
        return;
    PayloadWriter entries;
    std::int32_t count = 0;
    for (const Mail& m : ctx.world.mail) {
        if (m.to != ctx.session.account)
            continue;
        PayloadWriter entry;
        entry.I32(m.id).Text(m.from, 16).Text(m.title, 40).Text(m.date, 20).U8(m.read ? 1 : 0).I32(m.item);
        if (entries.Size() + entry.Size() + 5 > kPayloadLimit)
            break;
        entries.Fixed(entry.View(), entry.Size());
        ++count;
    }
    PayloadWriter out;
    out.I32(count).U8(kind).Fixed(entries.View(), entries.Size());
    ctx.Reply(kMsgMailCheckAck, out.Take());
}

// Reading marks the mail read. A gift's record: one of the item, no expiry,
// no tip kind, its name and no level limit.
void OnMailReadReq(Context& ctx, PayloadReader& in)
{
    const std::int32_t id = in.I32();
    if (!ctx.Finish(kMsgMailReadReq, in))
        return;
    Mail* m = OwnMail(ctx, id);
    PayloadWriter out;
    out.I32(id).I32(m != nullptr ? 0 : 1);
    if (m != nullptr) {
        m->read = true;
        const bool gift = m->item != kNoItem;
        out.Text(m->text, kMailBodyBytes).I32(m->item).I32(gift ? 1 : 0).Text("").U8(0);
        out.Text(gift ? ItemName(ctx.world, m->item) : std::string(), 50).I32(0).U8(m->kind);
    }
    ctx.Reply(kMsgMailReadAck, out.Take());
}

// The mailbox writes the kind as 32 bits (plain or letter paper) and waits
// for the answer; the bag's cards write one byte and spend a card each.
void OnMailSendReq(Context& ctx, PayloadReader& in)
{
    const std::string receiver = in.Text(kPayloadLimit);
    const std::string title = in.Text(kPayloadLimit);
    const std::string body = in.Text(kPayloadLimit);
    const bool card = in.Remaining() == 1;
    const std::uint32_t kind = card ? in.U8() : in.U32();
    if (!ctx.Finish(kMsgMailSendReq, in))
        return;
    const Account* to = ctx.world.FindByNickname(receiver);
    std::int32_t result = kSent;
    const bool kindAllowed = card ? kind == kWeddingInvitation || kind == kBirthdayCard
                                  : kind == 0 || (kind >= kFirstLetterPaper && kind <= kLastLetterPaper);
    if (!kindAllowed) {
        LogFor(ctx, "mail of kind " + std::to_string(kind) + " refused: not a kind a player sends");
        result = kRefused;
    } else if (to == nullptr) {
        result = kUnknownReceiver;
    } else if (title.size() > kMailTitleBytes || body.size() > kMailBodyBytes) {
        result = kTooLong;
    } else if (MailboxSize(ctx.world, to->name) >= kMailboxLimit) {
        result = kMailboxFull;
    } else if (card && !SpendOne(ctx.world, ctx.session.account,
                                 kind == kWeddingInvitation ? kWeddingInvitationItem : kBirthdayCardItem)) {
        LogFor(ctx, "card mail refused: no card left");
        result = kRefused;
    }
    if (result == kSent)
        Deliver(ctx.world, to->name, NicknameOf(ctx), title, body, static_cast<std::uint8_t>(kind));
    ctx.Reply(kMsgMailSendAck, PayloadWriter().I32(result).Take());
}

// Only a family's leader writes to all of it; each member but himself
// gets the mail, a member whose mailbox is full goes without.
void OnFamilyMailReq(Context& ctx, PayloadReader& in)
{
    const std::string title = in.Text(kPayloadLimit);
    const std::string body = in.Text(kPayloadLimit);
    if (!ctx.Finish(kMsgFamilyMailReq, in))
        return;
    const std::string& self = ctx.session.account;
    const Family* family = ctx.world.FamilyOf(self);
    std::int32_t result = kSent;
    if (family == nullptr || family->leader != self)
        result = kNotLeader;
    else if (title.size() > kMailTitleBytes || body.size() > kMailBodyBytes)
        result = kTooLong;
    if (result == kSent)
        for (const std::string& member : family->members)
            if (member != self && MailboxSize(ctx.world, member) < kMailboxLimit)
                Deliver(ctx.world, member, NicknameOf(ctx), title, body, 0);
    ctx.Reply(kMsgFamilyMailAck, PayloadWriter().I32(result).Take());
}

void OnMailDeleteReq(Context& ctx, PayloadReader& in)
{
    const std::int32_t id = in.I32();
    if (!ctx.Finish(kMsgMailDeleteReq, in))
        return;
    const bool own = OwnMail(ctx, id) != nullptr;
    if (own)
        RemoveMail(ctx.world, id);
    ctx.Reply(kMsgMailDeleteAck, PayloadWriter().I32(id).I32(own ? 0 : 1).Take());
}

void OnMailDeleteAllReq(Context& ctx, PayloadReader& in)
{
    in.U8();
    if (!ctx.Finish(kMsgMailDeleteAllReq, in))
        return;
    std::erase_if(ctx.world.mail, [&](const Mail& m) { return m.to == ctx.session.account; });
    ctx.Reply(kMsgMailDeleteAllAck, PayloadWriter().I32(0).Take());
}

// A gift goes into the bag's first free slot; a mail that asks for an answer keeps what it
// carries (a bill's item is the biller's once paid).
void OnGiftSaveReq(Context& ctx, PayloadReader& in)
{
    const std::int32_t id = in.I32();
    if (!ctx.Finish(kMsgGiftSaveReq, in))
        return;
    Mail* m = OwnMail(ctx, id);
    const Account* self = ctx.world.FindAccount(ctx.session.account);
    // A full bag leaves the gift with its mail.
    const bool saved = m != nullptr && self != nullptr && m->item != kNoItem && m->kind < kDivorce &&
                       GiveToBag(ctx.world, *self, m->item, m->amount);
    if (saved)
        m->item = kNoItem;
    ctx.Reply(kMsgGiftSaveAck, PayloadWriter().I32(id).I32(saved ? 0 : 1).Take());
}

// The payer's M coins go to the biller with the billed item, by mail; a
// refusal is told by mail. Either way the bill stays, marked.
void OnBillPayReq(Context& ctx, PayloadReader& in)
{
    const std::int32_t id = in.I32();
    const bool pay = in.U8() == 1;
    if (!ctx.Finish(kMsgBillPayReq, in))
        return;
    Mail* bill = OwnMail(ctx, id);
    Account* payer = ctx.world.FindAccount(ctx.session.account);
    const Account* biller = bill != nullptr ? ctx.world.FindByNickname(bill->from) : nullptr;
    std::int32_t result = kBillDone;
    if (bill == nullptr || bill->kind != kBill || payer == nullptr || biller == nullptr)
        result = kBillFailed;
    else if (MailboxSize(ctx.world, biller->name) >= kMailboxLimit)
        result = kBillMailboxFull;
    else if (pay && payer->mCoins < bill->price)
        result = kNoMCoins;
    if (result == kBillDone) {
        // The bill is marked before the news goes out, which may move it.
        const std::int32_t item = pay ? bill->item : kNoItem;
        const std::int32_t amount = bill->amount;
        bill->kind = pay ? kBillPaid : kBillRefused;
        if (pay) {
            payer->mCoins -= bill->price;
            bill->item = kNoItem;
        }
        Deliver(ctx.world, biller->name, payer->nickname, gbk::FromUtf8(pay ? "帐单已支付" : "帐单被拒绝"),
                gbk::FromUtf8(pay ? "你的帐单已由对方支付，物品随信送上。" : "对方拒绝支付你的帐单。"), 0, item,
                amount);
    }
    ctx.Reply(kMsgBillPayAck, PayloadWriter().I32(result).Take());
}

} // namespace

void RegisterMailHandlers(HandlerTable& table)
{
    table[kMsgMailCheckReq] = {OnMailCheckReq, true};
    table[kMsgMailReadReq] = {OnMailReadReq, true};
    table[kMsgMailSendReq] = {OnMailSendReq, true};
    table[kMsgFamilyMailReq] = {OnFamilyMailReq, true};
    table[kMsgMailDeleteReq] = {OnMailDeleteReq, true};
    table[kMsgMailDeleteAllReq] = {OnMailDeleteAllReq, true};
    table[kMsgGiftSaveReq] = {OnGiftSaveReq, true};
    table[kMsgBillPayReq] = {OnBillPayReq, true};
}

} // namespace devserver
