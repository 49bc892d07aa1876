/*
 * What several families write about one player: the look he wears and the
 * family he belongs to, taken from the world's items and families; and
 * what several change: an item spent or put into the bag, a mail
 * delivered and the next mail's id.
 */
#pragma once

#include "tools/devserver/Handlers.h"

#include "game/ExpTable.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <optional>

namespace devserver {

// A frame's payload with room for its header and the cipher's padding.
constexpr std::size_t kPayloadLimit = 8000;

// The account's experience grows by `gain` (held at the largest a record
// carries) and its level follows it on the client's table; the levels it
// rose by.
inline std::int32_t GainExperience(Account& a, std::uint32_t gain)
{
    const std::uint32_t experience =
        static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t(a.experience) + gain, UINT32_MAX));
    std::int32_t level = a.level;
    while (level + 1 < std::int32_t(kExpLevelCount) && experience >= ExpThreshold(level + 1))
        ++level;
    const std::int32_t risen = level - a.level;
    a.experience = experience;
    a.level = level;
    return risen;
}

struct Look {
    std::array<std::int32_t, kAvatarSlots> codes;  // the worn item per avatar slot; kNoItem: none
    std::array<std::int16_t, kAvatarSlots> slots;  // its bag slot; -1: none
};

inline Look LookOf(const World& world, const std::string& account)
{
    Look look;
    look.codes.fill(kNoItem);
    look.slots.fill(-1);
    for (const Item& item : world.items)
        if (item.owner == account && item.worn >= 0 && look.slots[static_cast<std::size_t>(item.worn)] < 0) {
            look.codes[static_cast<std::size_t>(item.worn)] = item.code;
            look.slots[static_cast<std::size_t>(item.worn)] = static_cast<std::int16_t>(item.slot);
        }
    return look;
}

// The shape the character was made with; men are drawn broader than women.
inline std::int32_t BodyShape(const Account& account)
{
    if (account.bodyShape != 0)
        return account.bodyShape;
    return account.sex == 1 ? 110 : 90;
}

// The base items that the records carry, of hair, coat, trousers and shoes;
// the face and the hands are always the defaults of the sex.
inline void WriteBaseLook(PayloadWriter& out, const Account& account)
{
    static constexpr std::size_t kRecordSlots[] = {1, 2, 3, 5};
    for (const std::size_t slot : kRecordSlots)
        out.I32(account.baseLook[slot]);
}

// The family block of the player record and of the profile: the family's
// name, number and the player's position, his contribution, whether he
// belongs to it and the time of his application; for a player without a
// family, none. The leader's position is 0xFF, which the none of a player
// without a family shares: the clients tell a leader by that and a family
// name. The own record of an applicant has the name of the family he waits
// for, not its number, and says he is not yet in it; others see no family
// of his until he is.
inline void WriteFamily(PayloadWriter& out, const World& world, const std::string& account,
                        bool withApplication = false)
{
    constexpr std::size_t kFamilyTextBytes = 259;
    constexpr std::uint8_t kLeader = 0xFF, kMember = 1, kApplicant = 0;
    if (const Family* f = world.FamilyOf(account)) {
        const auto note = f->notes.find(account);
        out.Text(f->name, kFamilyTextBytes).U16(static_cast<std::uint16_t>(f->id));
        out.U8(f->leader == account ? kLeader : kMember);
        out.U32(static_cast<std::uint32_t>(note != f->notes.end() ? note->second.contribution : 0)).U8(1).Text("");
    } else if (const Family* wanted = withApplication ? world.ApplicationOf(account) : nullptr) {
        std::string time;
        for (const Application& a : wanted->applicants)
            if (a.account == account)
                time = a.time;
        out.Text(wanted->name, kFamilyTextBytes).U16(0xFFFF).U8(kApplicant).U32(0).U8(0).Text(time, kFamilyTextBytes);
    } else {
        out.Text("").U16(0xFFFF).U8(255).U32(0).U8(0).Text("");
    }
}

// The account married to `account`; none for a single one.
inline const Account* SpouseOf(const World& world, const Account& account)
{
    if (account.spouse.empty())
        return nullptr;
    for (const Account& a : world.accounts)
        if (a.name == account.spouse)
            return &a;
    return nullptr;
}

// The mail kinds that wait for an answer of the marriage office's: a
// divorce request, a proposal (its ring kind) and a ring change (the ring
// kind + 20).
constexpr std::uint8_t kDivorceMail = 99, kFirstProposalMail = 100, kLastProposalMail = 119,
                       kFirstRingChangeMail = 120;
constexpr std::uint8_t kRingChangeOffset = 20;

enum class MarriageRequest { Proposal, Divorce, RingChange };

// The mail of `account`'s that waits for the other player's answer: its
// proposal, or its divorce request or ring change sent to its spouse.
// While it waits it is the application the marriage office shows and may
// cancel; once answered, cancelled or deleted there is none.
inline const Mail* PendingApplication(const World& world, const Account& account, MarriageRequest kind)
{
    for (const Mail& m : world.mail) {
        if (m.from != account.nickname || account.nickname.empty())
            continue;
        const bool fits = kind == MarriageRequest::Proposal ? m.kind >= kFirstProposalMail && m.kind <= kLastProposalMail
                        : kind == MarriageRequest::Divorce  ? m.kind == kDivorceMail && m.to == account.spouse
                                                        : m.kind >= kFirstRingChangeMail && m.to == account.spouse;
        if (fits)
            return &m;
    }
    return nullptr;
}

// The marriage state of the player record: 0 single, 1 a proposal of his
// waits, 2 his divorce request waits, 3 married.
constexpr std::uint8_t kSingle = 0, kProposing = 1, kDivorcing = 2, kMarried = 3;
inline std::uint8_t MarriageState(const World& world, const Account& account)
{
    if (SpouseOf(world, account) != nullptr)
        return PendingApplication(world, account, MarriageRequest::Divorce) != nullptr ? kDivorcing : kMarried;
    return PendingApplication(world, account, MarriageRequest::Proposal) != nullptr ? kProposing : kSingle;
}

// Whether `account` holds an item of `code`.
inline bool Holds(const World& world, const std::string& account, std::int32_t code)
{
    for (const Item& item : world.items)
        if (item.owner == account && item.code == code && item.amount != 0)
            return true;
    return false;
}

// The pieces of a puzzle that `account` holds, bit j for piece j.
inline std::uint32_t PieceMask(const World& world, const std::string& account, int puzzle)
{
    std::uint32_t mask = 0;
    for (int j = 0; j < PiecesOf(puzzle); ++j)
        if (Holds(world, account, PieceCode(puzzle, j)))
            mask |= 1u << j;
    return mask;
}

// A line of the session's doings for the operator.
inline void LogFor(Context& ctx, const std::string& line)
{
    const std::string text = ctx.session.Label() + ": " + line;
    if (ctx.settings.log)
        ctx.settings.log(text);
    else
        std::fprintf(stderr, "devserver: %s\n", text.c_str());
}

// The logged-in sessions that a message to `to` reaches, the context's own
// left out.
inline std::vector<Session*> Others(Context& ctx, To to)
{
    std::vector<Session*> out = Route(ctx.server.Sessions(), ctx.session, to);
    std::erase(out, &ctx.session);
    return out;
}

inline void SendEach(Context& ctx, const std::vector<Session*>& to, std::uint16_t id, const Bytes& payload)
{
    for (Session* s : to)
        ctx.server.Send(*s, To::Sender, id, payload);
}

// The nickname the session plays under; empty before a login.
inline std::string NicknameOf(Context& ctx)
{
    const Account* a = ctx.world.FindAccount(ctx.session.account);
    return a != nullptr ? a->nickname : std::string();
}

// The live session that plays `account`, if any.
inline Session* SessionOf(Context& ctx, const std::string& account)
{
    for (Session* s : ctx.server.Sessions())
        if (s->account == account)
            return s;
    return nullptr;
}

// One of `code` is spent: a counted stack loses one, anything else goes.
// Whether there was one.
inline bool SpendOne(World& world, const std::string& account, std::int32_t code)
{
    const auto it = std::find_if(world.items.begin(), world.items.end(), [&](const Item& item) {
        return item.owner == account && item.code == code && item.amount != 0;
    });
    if (it == world.items.end())
        return false;
    if (it->amount > 1)
        it->amount -= 1;
    else
        world.items.erase(it);
    return true;
}

// The asking player's own mail of `id`; null when he has none of it.
inline Mail* OwnMail(Context& ctx, std::int32_t id)
{
    for (Mail& m : ctx.world.mail)
        if (m.id == id && m.to == ctx.session.account)
            return &m;
    return nullptr;
}

inline void RemoveMail(World& world, std::int32_t id)
{
    std::erase_if(world.mail, [id](const Mail& m) { return m.id == id; });
}

inline std::int32_t NextMailId(const World& world)
{
    std::int32_t id = 0;
    for (const Mail& m : world.mail)
        id = std::max(id, m.id);
    return id + 1;
}

// The kind of a mail that bills its receiver for its item.
constexpr std::uint8_t kBillMail = 200;
// A mailbox holds this many mails; a full one takes no more.
constexpr std::size_t kMailboxLimit = 50;
// The title and the text a mail keeps.
constexpr std::size_t kMailTitleBytes = 40, kMailBodyBytes = 400;

inline std::size_t MailboxSize(const World& world, const std::string& account)
{
    std::size_t n = 0;
    for (const Mail& m : world.mail)
        n += m.to == account ? 1 : 0;
    return n;
}

inline std::string Today()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%m-%d %H:%M", &local);
    return text;
}

inline void Deliver(World& world, const std::string& to, const std::string& from, const std::string& title,
                    const std::string& text, std::uint8_t kind, std::int32_t item = kNoItem, std::int32_t amount = 1)
{
    Mail m;
    m.id = NextMailId(world);
    m.to = to;
    m.from = from;
    m.title = title;
    m.text = text;
    m.date = Today();
    m.kind = kind;
    m.item = item;
    m.amount = amount;
    world.mail.push_back(std::move(m));
}

// The name the shop shows for an offer: its name with the catalogue's tag
// marks taken off, each mark at its first byte in what the one before left,
// as the client's catalogue takes them ("%" only after a tag).
inline std::string ShownName(const Offer& offer)
{
    std::string name = offer.name;
    for (const char mark : {'#', '^', '&', '%', '@'}) {
        const std::size_t at = name.find(mark);
        if (at != std::string::npos && (mark != '%' || at > 0))
            name.erase(0, at + 1);
    }
    return name;
}

// The name an item's tip shows: any owner's record of the item names it,
// else the shop's offer of it.
inline std::string ItemName(const World& world, std::int32_t code)
{
    for (const Item& item : world.items)
        if (item.code == code && !item.name.empty())
            return item.name;
    for (const Offer& offer : world.offers)
        if (static_cast<std::int64_t>(offer.item) == code)
            return ShownName(offer);
    return {};
}

// The item bag runs from slot 400 for as many slots as the account has.
constexpr std::int32_t kFirstBagSlot = 400;

// The first slot of the account's bag that holds nothing; none when every
// slot of it is taken.
inline std::optional<std::int32_t> FreeBagSlot(const World& world, const Account& account)
{
    for (std::int32_t slot = kFirstBagSlot; slot < kFirstBagSlot + account.bagSize; ++slot)
        if (std::none_of(world.items.begin(), world.items.end(),
                         [&](const Item& item) { return item.owner == account.name && item.slot == slot; }))
            return slot;
    return std::nullopt;
}

// `amount` of `code` into the first free slot of the account's bag; false,
// and nothing given, when the bag is full.
inline bool GiveToBag(World& world, const Account& account, std::int32_t code, std::int32_t amount = 1)
{
    const std::optional<std::int32_t> slot = FreeBagSlot(world, account);
    if (!slot)
        return false;
    Item item;
    item.owner = account.name;
    item.code = code;
    item.slot = *slot;
    item.amount = amount;
    item.name = ItemName(world, code);
    world.items.push_back(std::move(item));
    return true;
}

} // namespace devserver
