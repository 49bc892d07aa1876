// The answers to the mails that ask for one: a proposal, a divorce request
// and a ring change. What the mail asks and who asked it come from the
// world's record of the mail, found by its id among the answering player's
// own; the nickname and kinds the request repeats are not trusted.
#include "tools/devserver/MessageIds.h"
#include "tools/devserver/handlers/Records.h"

namespace devserver {

namespace {

constexpr std::uint8_t kDivorce = 99, kFirstProposal = 100, kLastProposal = 119, kFirstRingChange = 120;
constexpr std::int32_t kFirstRing = 100, kLastRing = 105;

// 6503.
constexpr std::int32_t kAnswered = 0, kNotMarried = -10, kNotSingle = -12, kWithdrawn = -15;
// 6511.
constexpr std::int32_t kRingChanged = 0, kRingNotMarried = 1, kBadRing = 2, kRingExpired = 4;
// Both answers.
constexpr std::int32_t kServerError = -100;

void Unmarry(World& world, Account& a)
{
    if (Account* b = world.FindAccount(a.spouse)) {
        b->spouse.clear();
        b->ring = 0;
    }
    a.spouse.clear();
    a.ring = 0;
}

// u8 request kind, u8 answer, the requester's nickname, i32 mail id, u8
// mail kind; the answer repeats the request kind and the answer as the
// mail has them.
void OnMarriageAnswerReq(Context& ctx, PayloadReader& in)
{
    std::uint8_t requestKind = in.U8();
    const bool accept = in.U8() == 1;
    in.Text(kPayloadLimit);
    const std::int32_t id = in.I32();
    in.U8();
    if (!ctx.Finish(kMsgMarriageAnswerReq, in))
        return;
    Mail* mail = OwnMail(ctx, id);
    Account* self = ctx.world.FindAccount(ctx.session.account);
    const bool proposal = mail != nullptr && mail->kind >= kFirstProposal && mail->kind <= kLastProposal;
    const bool divorce = mail != nullptr && mail->kind == kDivorce;
    Account* asker = mail != nullptr ? ctx.world.FindByNickname(mail->from) : nullptr;
    std::int32_t result = kAnswered;
    if (self == nullptr) {
        result = kServerError;
    } else if (mail == nullptr) {
        result = kWithdrawn;
    } else if (!proposal && !divorce) {
        result = kServerError;
    } else {
        requestKind = proposal ? 1 : 0;
        if (asker == nullptr || asker == self)
            result = kWithdrawn;
        else if (proposal && accept && !self->spouse.empty())
            result = kNotSingle;
        else if (proposal && accept && !asker->spouse.empty())
            result = kWithdrawn;
        else if (divorce && accept && self->spouse != asker->name)
            result = kNotMarried;
    }
    if (result == kAnswered && accept) {
        if (proposal) {
            self->spouse = asker->name;
            asker->spouse = self->name;
            self->ring = asker->ring = mail->kind;
        } else {
            Unmarry(ctx.world, *self);
        }
    }
    if (result == kAnswered || result == kWithdrawn)
        RemoveMail(ctx.world, id);
    ctx.Reply(kMsgMarriageAnswerAck, PayloadWriter().U8(requestKind).U8(accept ? 1 : 0).I32(result).Take());
}

// u8 answer (0 accept), i32 ring kind, i32 mail id: the ring is the one
// the mail asks for, which both of the couple then wear.
void OnRingAnswerReq(Context& ctx, PayloadReader& in)
{
    const std::uint8_t answer = in.U8();
    in.I32();
    const std::int32_t id = in.I32();
    if (!ctx.Finish(kMsgRingAnswerReq, in))
        return;
    Mail* mail = OwnMail(ctx, id);
    Account* self = ctx.world.FindAccount(ctx.session.account);
    const Account* asker = mail != nullptr ? ctx.world.FindByNickname(mail->from) : nullptr;
    const std::int32_t ring = mail != nullptr ? mail->kind - 20 : 0;
    std::int32_t result = kRingChanged;
    if (self == nullptr)
        result = kServerError;
    else if (mail == nullptr || mail->kind < kFirstRingChange)
        result = kRingExpired;
    else if (answer == 0 && (asker == nullptr || self->spouse != asker->name))
        result = kRingNotMarried;
    else if (answer == 0 && (ring < kFirstRing || ring > kLastRing))
        result = kBadRing;
    if (result == kRingChanged) {
        if (answer == 0) {
            self->ring = static_cast<std::uint8_t>(ring);
            if (Account* spouse = ctx.world.FindAccount(self->spouse))
                spouse->ring = self->ring;
        }
        RemoveMail(ctx.world, id);
    }
    ctx.Reply(kMsgRingAnswerAck, PayloadWriter().U8(answer).I32(result).Take());
}

} // namespace

void RegisterMarriageHandlers(HandlerTable& table)
{
    table[kMsgMarriageAnswerReq] = {OnMarriageAnswerReq, true};
    table[kMsgRingAnswerReq] = {OnRingAnswerReq, true};
}

} // namespace devserver
