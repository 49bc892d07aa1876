// The marriage office and the answers to what it sends. A proposal, a
// divorce request and a ring change each become a mail to the other player
// that waits for his answer: while it waits it is the sender's pending
// application, which the office lists and may cancel, and the player
// record's marriage state follows from it. The answers find the mail by
// its id among the answering player's own; what it asks and who asked it
// come from the world's record of it, never from the request.
#include "platform/Gbk.h"
#include "tools/devserver/MessageIds.h"
#include "tools/devserver/handlers/Records.h"

namespace devserver {

namespace {

constexpr std::uint8_t kDivorce = kDivorceMail, kFirstProposal = kFirstProposalMail, kLastProposal = kLastProposalMail,
                       kFirstRingChange = kFirstRingChangeMail;
constexpr std::int32_t kFirstRing = 100, kLastRing = 105;
constexpr std::uint8_t kProposalKind = 1, kDivorceKind = 0;
constexpr std::size_t kNicknameBytes = 16;

// 6501.
constexpr std::int32_t kApplied = 0, kTooLong = -1, kNoRing = -3, kNobody = -6, kSameSex = -7, kHasSpouse = -12,
                       kReceiverMarried = -14, kDivorceNotMarried = -10;
// An application while one of the same kind waits: the office never sends
// one, and the answer has no text of its own for it.
constexpr std::int32_t kAlreadyApplied = -5;
// 6505.
constexpr std::int32_t kCancelled = 0, kNoApplication = 1;
// 6507.
constexpr std::int32_t kChangeAsked = 0, kChangeNotMarried = 1, kSameRing = 2, kRingNotOwned = 3,
                       kNoSuchRing = 4, kChangePending = 5;
// 6513.
constexpr std::uint8_t kNoEntry = 0, kProposalEntry = 1, kDivorceEntry = 2;
constexpr std::size_t kListNameBytes = 19, kListTimeBytes = 11;

// 6503.
constexpr std::int32_t kAnswered = 0, kNotMarried = -10, kNotSingle = -12, kWithdrawn = -15;
// 6511.
constexpr std::int32_t kRingChanged = 0, kRingNotMarried = 1, kBadRing = 2, kRingExpired = 4;
// Every answer.
constexpr std::int32_t kServerError = -100;

// The two items that carry each ring kind.
bool HoldsRing(const World& world, const std::string& account, std::int32_t ring)
{
    static constexpr std::int32_t kRingItems[][2] = {{1421, 1432}, {1423, 1428}, {1422, 1427},
                                                     {1424, 1429}, {1425, 1430}, {1426, 1431}};
    if (ring < kFirstRing || ring > kLastRing)
        return false;
    const auto& codes = kRingItems[ring - kFirstRing];
    return Holds(world, account, codes[0]) || Holds(world, account, codes[1]);
}

bool HasRoomFor(const World& world, const Account& receiver)
{
    return MailboxSize(world, receiver.name) < kMailboxLimit;
}

// u8 1, the receiver's nickname, the vow, u8 the ring kind: the ring must
// be the proposer's own; it stays his until the couple wears it.
std::int32_t Propose(Context& ctx, Account& self, const std::string& receiver, const std::string& vow,
                     std::uint8_t ring)
{
    Account* other = receiver.empty() ? nullptr : ctx.world.FindByNickname(receiver);
    if (receiver.size() > kNicknameBytes || vow.size() > kMailBodyBytes)
        return kTooLong;
    if (SpouseOf(ctx.world, self) != nullptr)
        return kHasSpouse;
    if (PendingApplication(ctx.world, self, MarriageRequest::Proposal) != nullptr)
        return kAlreadyApplied;
    if (!HoldsRing(ctx.world, self.name, ring))
        return kNoRing;
    if (other == nullptr)
        return kNobody;
    if (other->sex == self.sex)
        return kSameSex;
    if (SpouseOf(ctx.world, *other) != nullptr)
        return kReceiverMarried;
    if (!HasRoomFor(ctx.world, *other))
        return kServerError;
    Deliver(ctx.world, other->name, self.nickname, self.nickname + gbk::FromUtf8("的求婚的宣言"), vow, ring);
    return kApplied;
}

// u8 0, the spouse's nickname, the text.
std::int32_t AskDivorce(Context& ctx, Account& self, const std::string& partner, const std::string& text)
{
    const Account* spouse = SpouseOf(ctx.world, self);
    if (spouse == nullptr || spouse->nickname != partner)
        return kDivorceNotMarried;
    if (text.size() > kMailBodyBytes)
        return kTooLong;
    if (PendingApplication(ctx.world, self, MarriageRequest::Divorce) != nullptr)
        return kAlreadyApplied;
    if (!HasRoomFor(ctx.world, *spouse))
        return kServerError;
    Deliver(ctx.world, spouse->name, self.nickname, self.nickname + gbk::FromUtf8("的离婚请求"), text, kDivorce);
    return kApplied;
}

void OnMarriageApplyReq(Context& ctx, PayloadReader& in)
{
    const std::uint8_t kind = in.U8();
    const std::string other = in.Text(kPayloadLimit);
    const std::string text = in.Text(kPayloadLimit);
    const std::uint8_t ring = kind == kProposalKind ? in.U8() : 0;
    if (!ctx.Finish(kMsgMarriageApplyReq, in))
        return;
    Account* self = ctx.world.FindAccount(ctx.session.account);
    std::int32_t result = kServerError;
    if (self != nullptr && kind == kProposalKind)
        result = Propose(ctx, *self, other, text, ring);
    else if (self != nullptr && kind == kDivorceKind)
        result = AskDivorce(ctx, *self, other, text);
    ctx.Reply(kMsgMarriageApplyAck, PayloadWriter().U8(kind).I32(result).Take());
}

// i32 1 withdraws the pending proposal, 0 the pending divorce request: the
// mail goes from the other player's mailbox, and his answer to it finds
// the application withdrawn.
void OnMarriageCancelReq(Context& ctx, PayloadReader& in)
{
    const std::int32_t kind = in.I32();
    if (!ctx.Finish(kMsgMarriageCancelReq, in))
        return;
    const Account* self = ctx.world.FindAccount(ctx.session.account);
    const Mail* mail = nullptr;
    if (self != nullptr && (kind == kProposalKind || kind == kDivorceKind))
        mail = PendingApplication(ctx.world, *self,
                                  kind == kProposalKind ? MarriageRequest::Proposal : MarriageRequest::Divorce);
    const std::int32_t result = self == nullptr ? kServerError : mail != nullptr ? kCancelled : kNoApplication;
    if (mail != nullptr)
        RemoveMail(ctx.world, mail->id);
    ctx.Reply(kMsgMarriageCancelAck, PayloadWriter().U8(static_cast<std::uint8_t>(kind)).I32(result).Take());
}

// u8 the new ring kind, the text: the spouse is asked by mail, and the
// couple wears the new ring once he accepts it.
void OnRingChangeReq(Context& ctx, PayloadReader& in)
{
    const std::uint8_t ring = in.U8();
    const std::string text = in.Text(kPayloadLimit);
    if (!ctx.Finish(kMsgRingChangeReq, in))
        return;
    Account* self = ctx.world.FindAccount(ctx.session.account);
    const Account* spouse = self != nullptr ? SpouseOf(ctx.world, *self) : nullptr;
    std::int32_t result = kChangeAsked;
    if (self == nullptr)
        result = kServerError;
    else if (spouse == nullptr)
        result = kChangeNotMarried;
    else if (ring < kFirstRing || ring > kLastRing)
        result = kNoSuchRing;
    else if (ring == self->ring)
        result = kSameRing;
    else if (!HoldsRing(ctx.world, self->name, ring))
        result = kRingNotOwned;
    else if (PendingApplication(ctx.world, *self, MarriageRequest::RingChange) != nullptr)
        result = kChangePending;
    else if (!HasRoomFor(ctx.world, *spouse))
        result = kServerError;
    if (result == kChangeAsked)
        Deliver(ctx.world, spouse->name, self->nickname, self->nickname + gbk::FromUtf8("的换戒指请求"),
                std::string(gbk::CutAt(text, kMailBodyBytes)), static_cast<std::uint8_t>(ring + kRingChangeOffset));
    ctx.Reply(kMsgRingChangeAck, PayloadWriter().I32(result).Take());
}

// The pending application as the marriage state has it: the proposal's
// receiver with its ring, or the spouse asked for a divorce, each with the
// time it was sent; an entry of kind 0 for none.
void OnMarriageListReq(Context& ctx, PayloadReader& in)
{
    if (!ctx.Finish(kMsgMarriageListReq, in))
        return;
    const Account* self = ctx.world.FindAccount(ctx.session.account);
    const std::uint8_t state = self != nullptr ? MarriageState(ctx.world, *self) : kSingle;
    const Mail* mail = nullptr;
    if (state == kProposing)
        mail = PendingApplication(ctx.world, *self, MarriageRequest::Proposal);
    else if (state == kDivorcing)
        mail = PendingApplication(ctx.world, *self, MarriageRequest::Divorce);
    const Account* other = mail != nullptr ? ctx.world.FindAccount(mail->to) : nullptr;
    PayloadWriter out;
    if (other == nullptr) {
        out.U8(kNoEntry);
    } else {
        out.U8(state == kProposing ? kProposalEntry : kDivorceEntry).Text(other->nickname, kListNameBytes);
        out.U8(state == kProposing ? mail->kind : 0).Text(mail->date, kListTimeBytes);
    }
    ctx.Reply(kMsgMarriageListAck, out.Take());
}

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
    table[kMsgMarriageApplyReq] = {OnMarriageApplyReq, true};
    table[kMsgMarriageCancelReq] = {OnMarriageCancelReq, true};
    table[kMsgRingChangeReq] = {OnRingChangeReq, true};
    table[kMsgMarriageListReq] = {OnMarriageListReq, true};
    table[kMsgMarriageAnswerReq] = {OnMarriageAnswerReq, true};
    table[kMsgRingAnswerReq] = {OnRingAnswerReq, true};
}

} // namespace devserver
