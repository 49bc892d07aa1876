// Families: the counts and lists of all families, pages of them, a search
// by name and one family's information; applying to a family, withdrawing
// the application and leaving; the own family's member and applicant
// lists, which its leader alone thins and fills; and founding a family.
// Whoever may do what is decided here: the client only hides its buttons.
#include "tools/devserver/MessageIds.h"
#include "tools/devserver/handlers/Records.h"

#include "platform/Gbk.h"

#include <algorithm>

namespace devserver {

namespace {

constexpr std::int32_t kFound = 0;
constexpr std::int32_t kNoSuchFamily = -1;
constexpr std::uint8_t kMembers = 1;
constexpr std::uint8_t kApplicants = 0;
constexpr std::uint8_t kFreshList = 1;

constexpr std::size_t kFamilyNameBytes = 12, kSloganBytes = 30, kIntroductionBytes = 100;
constexpr std::size_t kLeaderBytes = 16, kListTextBytes = 10;
constexpr std::size_t kMemberNameBytes = 19, kMemberTextBytes = 11;
constexpr std::uint16_t kLastEmblem = 49;
// A family holds this many members, its leader among them.
constexpr std::size_t kCapacity = 50;
// Who may found a family: a player of this level or above, with the card.
constexpr std::int32_t kFoundingLevel = 10;
constexpr std::int32_t kFoundingCard = 100800;
// What a member spends to leave his family.
constexpr std::int32_t kDissolutionCard = 100801;

// The lists of the first page: the newest and the hottest families, and
// the honour ranking of all.
constexpr std::uint8_t kHonourList = 0, kHotList = 1, kNewList = 2;
constexpr std::size_t kShortList = 10;
constexpr std::size_t kPageSize = 10;
// A search answers in parts of this many families.
constexpr std::size_t kSearchPart = 4;
constexpr std::uint8_t kMiddlePart = 0, kFirstPart = 1, kLastPart = 2;

// 7501, and 7503 where it checks the same.
constexpr std::int32_t kMayFound = 0, kLevelTooLow = -1, kInFamily = -3, kNoFoundingCard = -4, kApplied = -5;
// 7503.
constexpr std::int32_t kCreated = 0, kBadFields = -1, kNameTaken = -2;
// 7507.
constexpr std::int32_t kLeft = 0, kMayNotLeave = -1, kNoDissolutionCard = -2;
// 7511.
constexpr std::int32_t kApplicationStored = 0, kHasFamily = 1, kFamilyUnknown = 2;
// 7513 and 7515.
constexpr std::int32_t kDismissed = 0, kNotLeader = -1, kNoSuchMember = -2, kIsLeader = -3, kFamilyFull = -3;
// 7526.
constexpr std::int32_t kNameFree = 0, kNameUnusable = -1;
// 7532.
constexpr std::int32_t kWithdrawn = 0, kFormalMember = 1, kRefused = 2;

// The leader first, then the members in the world's order, each once.
std::vector<std::string> MembersOf(const Family& f)
{
    std::vector<std::string> out{f.leader};
    for (const std::string& m : f.members)
        if (std::find(out.begin(), out.end(), m) == out.end())
            out.push_back(m);
    return out;
}

std::uint16_t MemberCount(const Family& f)
{
    return static_cast<std::uint16_t>(MembersOf(f).size() + static_cast<std::size_t>(f.crowd));
}

std::string NicknameOf(World& world, const std::string& account)
{
    const Account* a = world.FindAccount(account);
    return a != nullptr ? a->nickname : account;
}

const Family* FamilyNamed(const World& world, const std::string& name)
{
    for (const Family& f : world.families)
        if (f.name == name)
            return &f;
    return nullptr;
}

// The family the session's player leads; none for anyone else.
Family* LedFamily(Context& ctx)
{
    Family* f = ctx.world.FamilyOf(ctx.session.account);
    return f != nullptr && f->leader == ctx.session.account ? f : nullptr;
}

// A name a family may be founded with: one to twelve bytes, no "%", which
// a client would take for a format, and no other family's.
bool UsableName(const World& world, const std::string& name)
{
    return !name.empty() && name.size() <= kFamilyNameBytes && name.find('%') == std::string::npos &&
           FamilyNamed(world, name) == nullptr;
}

// Whether the session's player may found a family: not in one, not waiting
// for one, of the level and with the card.
std::int32_t FoundingCheck(Context& ctx)
{
    const Account* a = ctx.world.FindAccount(ctx.session.account);
    if (ctx.world.FamilyOf(ctx.session.account) != nullptr)
        return kInFamily;
    if (ctx.world.ApplicationOf(ctx.session.account) != nullptr)
        return kApplied;
    if (a == nullptr || a->level < kFoundingLevel)
        return kLevelTooLow;
    if (!Holds(ctx.world, ctx.session.account, kFoundingCard))
        return kNoFoundingCard;
    return kMayFound;
}

// A family as the page and the search list it: name, leader, members, the
// list text and the honour.
void WriteListed(PayloadWriter& out, World& world, const Family& f)
{
    out.Text(f.name, kFamilyNameBytes).Text(NicknameOf(world, f.leader), kLeaderBytes).U16(MemberCount(f));
    out.Text(f.listText, kListTextBytes).I32(f.honour);
}

void OnFamilyInfoReq(Context& ctx, PayloadReader& in)
{
    const std::string name = in.Text(259);
    if (!ctx.Finish(kMsgFamilyInfoReq, in))
        return;
    const Family* family = FamilyNamed(ctx.world, name);
    PayloadWriter out;
    if (family == nullptr) {
        out.I32(kNoSuchFamily);
    } else {
        out.I32(kFound).Text(family->name, kFamilyNameBytes).Text(NicknameOf(ctx.world, family->leader), kLeaderBytes);
        out.Text(family->slogan, kSloganBytes).Text(family->introduction, kIntroductionBytes).I32(family->honour);
        out.U16(family->emblem).U16(0).U16(MemberCount(*family)).I32(family->rank);
    }
    ctx.Reply(kMsgFamilyInfoAck, out.Take());
}

// Members carry their level, their title and what they gave; applicants
// their level and when they applied. A player who is no family's member,
// an applicant among them, gets both lists empty.
void OnFamilyListReq(Context& ctx, PayloadReader& in)
{
    if (!ctx.Finish(kMsgFamilyListReq, in))
        return;
    const Family* family = ctx.world.FamilyOf(ctx.session.account);
    PayloadWriter entries;
    std::int32_t count = 0;
    if (family != nullptr)
        for (const std::string& member : MembersOf(*family)) {
            const Account* a = ctx.world.FindAccount(member);
            const auto note = family->notes.find(member);
            const MemberNote none;
            const MemberNote& n = note != family->notes.end() ? note->second : none;
            PayloadWriter entry;
            entry.Text(a != nullptr ? a->nickname : member, kMemberNameBytes).I32(a != nullptr ? a->level : 0);
            entry.Text(n.title, kMemberTextBytes).I32(n.contribution);
            if (entries.Size() + entry.Size() + 6 > kPayloadLimit)
                break;
            entries.Fixed(entry.View(), entry.Size());
            ++count;
        }
    PayloadWriter members;
    members.U8(kMembers).I32(count).U8(kFreshList).Fixed(entries.View(), entries.Size());
    ctx.Reply(kMsgFamilyListAck, members.Take());

    PayloadWriter waiting;
    count = 0;
    if (family != nullptr)
        for (const Application& application : family->applicants) {
            const Account* a = ctx.world.FindAccount(application.account);
            PayloadWriter entry;
            entry.Text(a != nullptr ? a->nickname : application.account, kMemberNameBytes);
            entry.I32(a != nullptr ? a->level : 0).Text(application.time, kMemberTextBytes);
            if (waiting.Size() + entry.Size() + 6 > kPayloadLimit)
                break;
            waiting.Fixed(entry.View(), entry.Size());
            ++count;
        }
    PayloadWriter applicants;
    applicants.U8(kApplicants).I32(count).U8(kFreshList).Fixed(waiting.View(), waiting.Size());
    ctx.Reply(kMsgFamilyListAck, applicants.Take());
}

// The families and the players in them.
void OnFamilyCountReq(Context& ctx, PayloadReader& in)
{
    if (!ctx.Finish(kMsgFamilyCountReq, in))
        return;
    std::int32_t players = 0;
    for (const Family& f : ctx.world.families)
        players += MemberCount(f);
    ctx.Reply(kMsgFamilyCountAck,
              PayloadWriter().I32(static_cast<std::int32_t>(ctx.world.families.size())).I32(players).Take());
}

// Ten newest families, the last founded first; ten hottest, those with the
// most members first; or every family by its honour, as many as a frame
// holds. A kind the server does not know gets an empty list.
void OnFamilyRankListReq(Context& ctx, PayloadReader& in)
{
    const std::uint8_t kind = in.U8();
    if (!ctx.Finish(kMsgFamilyRankListReq, in))
        return;
    std::vector<const Family*> order;
    for (const Family& f : ctx.world.families)
        order.push_back(&f);
    std::size_t limit = order.size();
    if (kind == kNewList) {
        std::stable_sort(order.begin(), order.end(), [](const Family* a, const Family* b) { return a->id > b->id; });
        limit = kShortList;
    } else if (kind == kHotList) {
        std::stable_sort(order.begin(), order.end(),
                         [](const Family* a, const Family* b) { return MemberCount(*a) > MemberCount(*b); });
        limit = kShortList;
    } else if (kind == kHonourList) {
        std::stable_sort(order.begin(), order.end(),
                         [](const Family* a, const Family* b) { return a->honour > b->honour; });
    } else {
        limit = 0;
    }
    PayloadWriter entries;
    std::int32_t count = 0;
    for (const Family* f : order) {
        if (static_cast<std::size_t>(count) == limit)
            break;
        PayloadWriter entry;
        entry.U16(f->emblem).Text(f->name, kFamilyNameBytes).U16(MemberCount(*f)).I32(f->honour);
        entry.Text(f->listText, kListTextBytes);
        if (entries.Size() + entry.Size() + 5 > kPayloadLimit)
            break;
        entries.Fixed(entry.View(), entry.Size());
        ++count;
    }
    PayloadWriter out;
    out.U8(kind).I32(count).Fixed(entries.View(), entries.Size());
    ctx.Reply(kMsgFamilyRankListAck, out.Take());
}

// Ten families from the one asked for, in the world's order; a page of
// fewer ends with an empty name.
void OnFamilyPageReq(Context& ctx, PayloadReader& in)
{
    const std::uint32_t first = in.U32();
    if (!ctx.Finish(kMsgFamilyPageReq, in))
        return;
    PayloadWriter out;
    out.U32(first);
    std::size_t listed = 0;
    for (std::size_t i = first; i < ctx.world.families.size() && listed < kPageSize; ++i, ++listed)
        WriteListed(out, ctx.world, ctx.world.families[i]);
    if (listed < kPageSize)
        out.Text("");
    ctx.Reply(kMsgFamilyPageAck, out.Take());
}

// The families whose names hold the text, in parts: the first flagged 1,
// the last 2 and those between 0; a single part is a first one, which the
// client takes as the whole list, and a search that finds nothing is one
// empty first part.
void OnFamilySearchReq(Context& ctx, PayloadReader& in)
{
    const std::string word = in.Text(kPayloadLimit);
    if (!ctx.Finish(kMsgFamilySearchReq, in))
        return;
    std::vector<const Family*> found;
    if (!word.empty())
        for (const Family& f : ctx.world.families)
            if (gbk::Find(f.name, word) != std::string::npos)
                found.push_back(&f);
    const std::size_t parts = std::max<std::size_t>(1, (found.size() + kSearchPart - 1) / kSearchPart);
    for (std::size_t part = 0; part < parts; ++part) {
        const std::size_t from = part * kSearchPart, to = std::min(found.size(), from + kSearchPart);
        const std::uint8_t flag = part == 0 ? kFirstPart : part + 1 == parts ? kLastPart : kMiddlePart;
        PayloadWriter out;
        out.I32(static_cast<std::int32_t>(to - from)).U8(flag);
        for (std::size_t i = from; i < to; ++i)
            WriteListed(out, ctx.world, *found[i]);
        ctx.Reply(kMsgFamilySearchAck, out.Take());
    }
}

// An application waits for the family's leader; a player has one family or
// one application at a time.
void OnFamilyJoinReq(Context& ctx, PayloadReader& in)
{
    const std::string name = in.Text(kPayloadLimit);
    if (!ctx.Finish(kMsgFamilyJoinReq, in))
        return;
    const std::string& self = ctx.session.account;
    Family* family = nullptr;
    for (Family& f : ctx.world.families)
        if (f.name == name)
            family = &f;
    std::int32_t result = kApplicationStored;
    if (ctx.world.FamilyOf(self) != nullptr || ctx.world.ApplicationOf(self) != nullptr) {
        result = kHasFamily;
    } else if (family == nullptr) {
        result = kFamilyUnknown;
    } else {
        family->applicants.push_back({self, Today()});
        if (Account* a = ctx.world.FindAccount(self))
            a->applicationRefused = false;
    }
    ctx.Reply(kMsgFamilyJoinAck, PayloadWriter().I32(result).Take());
}

// The waiting application is withdrawn. The client may not know yet that
// the leader took or refused it: a member is told so, and a refused player
// is told once. With nothing waiting, there is nothing left to withdraw.
void OnFamilyApplyCancelReq(Context& ctx, PayloadReader& in)
{
    if (!ctx.Finish(kMsgFamilyApplyCancelReq, in))
        return;
    const std::string& self = ctx.session.account;
    Account* a = ctx.world.FindAccount(self);
    std::int32_t result = kWithdrawn;
    if (ctx.world.FamilyOf(self) != nullptr) {
        result = kFormalMember;
    } else if (Family* f = ctx.world.ApplicationOf(self)) {
        std::erase_if(f->applicants, [&](const Application& x) { return x.account == self; });
    } else if (a != nullptr && a->applicationRefused) {
        a->applicationRefused = false;
        result = kRefused;
    }
    ctx.Reply(kMsgFamilyApplyCancelAck, PayloadWriter().I32(result).Take());
}

// A member leaves with a dissolution card, which is spent. The leader stays
// with his family, and a player outside one has nothing to leave.
void OnFamilyQuitReq(Context& ctx, PayloadReader& in)
{
    if (!ctx.Finish(kMsgFamilyQuitReq, in))
        return;
    const std::string& self = ctx.session.account;
    Family* family = ctx.world.FamilyOf(self);
    std::int32_t result = kLeft;
    if (family == nullptr || family->leader == self) {
        result = kMayNotLeave;
    } else if (!SpendOne(ctx.world, self, kDissolutionCard)) {
        result = kNoDissolutionCard;
    } else {
        std::erase(family->members, self);
        family->notes.erase(self);
    }
    ctx.Reply(kMsgFamilyQuitAck, PayloadWriter().I32(result).Take());
}

// The leader dismisses one member by his nickname; the four bytes after it
// carry nothing the server reads.
void OnFamilyKickReq(Context& ctx, PayloadReader& in)
{
    const std::string name = in.Text(kPayloadLimit);
    in.Fixed(4);
    if (!ctx.Finish(kMsgFamilyKickReq, in))
        return;
    Family* family = LedFamily(ctx);
    PayloadWriter out;
    if (family == nullptr) {
        out.I32(kNotLeader);
    } else if (name == NicknameOf(ctx.world, family->leader)) {
        out.I32(kIsLeader);
    } else {
        const auto it = std::find_if(family->members.begin(), family->members.end(), [&](const std::string& m) {
            return m != family->leader && NicknameOf(ctx.world, m) == name;
        });
        if (it == family->members.end()) {
            out.I32(kNoSuchMember);
        } else {
            family->notes.erase(*it);
            family->members.erase(it);
            out.I32(kDismissed).Text(name, kMemberNameBytes);
        }
    }
    ctx.Reply(kMsgFamilyKickAck, out.Take());
}

// The leader takes (1) or refuses (0) the applicants named; a name that is
// no applicant's is passed over, and the answer counts the others. Taking
// more than the family has room for takes none.
void OnFamilyApproveReq(Context& ctx, PayloadReader& in)
{
    const std::uint16_t count = in.U16();
    const std::uint8_t decision = in.U8();
    std::vector<std::string> names;
    for (std::uint16_t i = 0; i < count && in.Ok(); ++i)
        names.push_back(in.Text(kPayloadLimit));
    if (!ctx.Finish(kMsgFamilyApproveReq, in))
        return;
    constexpr std::uint8_t kRefuse = 0, kApprove = 1;
    Family* family = LedFamily(ctx);
    if (family == nullptr) {
        ctx.Reply(kMsgFamilyApproveAck, PayloadWriter().I32(kNotLeader).U8(decision).Take());
        return;
    }
    std::vector<std::string> chosen;
    if (decision == kRefuse || decision == kApprove)
        for (const Application& a : family->applicants)
            if (std::find(names.begin(), names.end(), NicknameOf(ctx.world, a.account)) != names.end())
                chosen.push_back(a.account);
    if (decision == kApprove && MemberCount(*family) + chosen.size() > kCapacity) {
        ctx.Reply(kMsgFamilyApproveAck, PayloadWriter().I32(kFamilyFull).U8(decision).Take());
        return;
    }
    for (const std::string& account : chosen) {
        std::erase_if(family->applicants, [&](const Application& a) { return a.account == account; });
        if (decision == kApprove)
            family->members.push_back(account);
        else if (Account* a = ctx.world.FindAccount(account))
            a->applicationRefused = true;
    }
    ctx.Reply(kMsgFamilyApproveAck,
              PayloadWriter().I32(static_cast<std::int32_t>(chosen.size())).U8(decision).Take());
}

void OnFamilyCreateCheckReq(Context& ctx, PayloadReader& in)
{
    if (!ctx.Finish(kMsgFamilyCreateCheckReq, in))
        return;
    ctx.Reply(kMsgFamilyCreateCheckAck, PayloadWriter().I32(FoundingCheck(ctx)).Take());
}

void OnFamilyNameCheckReq(Context& ctx, PayloadReader& in)
{
    const std::string name = in.Text(kPayloadLimit);
    if (!ctx.Finish(kMsgFamilyNameCheckReq, in))
        return;
    ctx.Reply(kMsgFamilyNameCheckAck, PayloadWriter().I32(UsableName(ctx.world, name) ? kNameFree : kNameUnusable).Take());
}

// The founding checks of 7500 hold again, answered with its codes, except
// that a waiting application is answered as a family, 7503's -5 being a
// failure of the server's own; then the fields, then the name. The card
// is spent and the founder leads the new family.
void OnFamilyCreateReq(Context& ctx, PayloadReader& in)
{
    const std::string name = in.Text(kPayloadLimit);
    const std::string slogan = in.Text(kPayloadLimit);
    const std::string introduction = in.Text(kPayloadLimit);
    const std::uint16_t emblem = in.U16();
    if (!ctx.Finish(kMsgFamilyCreateReq, in))
        return;
    std::int32_t result = FoundingCheck(ctx);
    if (result == kApplied) {
        result = kInFamily;
    } else if (result == kMayFound) {
        if (name.empty() || name.size() > kFamilyNameBytes || name.find('%') != std::string::npos ||
            slogan.size() > kSloganBytes || introduction.size() > kIntroductionBytes || emblem > kLastEmblem) {
            result = kBadFields;
        } else if (FamilyNamed(ctx.world, name) != nullptr) {
            result = kNameTaken;
        } else {
            SpendOne(ctx.world, ctx.session.account, kFoundingCard);
            Family f;
            for (const Family& other : ctx.world.families)
                f.id = std::max(f.id, other.id + 1);
            f.name = name;
            f.leader = ctx.session.account;
            f.slogan = slogan;
            f.introduction = introduction;
            f.emblem = emblem;
            ctx.world.families.push_back(std::move(f));
            result = kCreated;
        }
    }
    ctx.Reply(kMsgFamilyCreateAck, PayloadWriter().I32(result).Take());
}

} // namespace

void RegisterFamilyHandlers(HandlerTable& table)
{
    table[kMsgFamilyInfoReq] = {OnFamilyInfoReq, true};
    table[kMsgFamilyListReq] = {OnFamilyListReq, true};
    table[kMsgFamilyCountReq] = {OnFamilyCountReq, true};
    table[kMsgFamilyRankListReq] = {OnFamilyRankListReq, true};
    table[kMsgFamilyPageReq] = {OnFamilyPageReq, true};
    table[kMsgFamilySearchReq] = {OnFamilySearchReq, true};
    table[kMsgFamilyJoinReq] = {OnFamilyJoinReq, true};
    table[kMsgFamilyApplyCancelReq] = {OnFamilyApplyCancelReq, true};
    table[kMsgFamilyQuitReq] = {OnFamilyQuitReq, true};
    table[kMsgFamilyKickReq] = {OnFamilyKickReq, true};
    table[kMsgFamilyApproveReq] = {OnFamilyApproveReq, true};
    table[kMsgFamilyCreateCheckReq] = {OnFamilyCreateCheckReq, true};
    table[kMsgFamilyNameCheckReq] = {OnFamilyNameCheckReq, true};
    table[kMsgFamilyCreateReq] = {OnFamilyCreateReq, true};
}

} // namespace devserver
