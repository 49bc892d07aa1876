// Families: one family's information by name, and the own family's member
// and applicant lists.
#include "tools/devserver/MessageIds.h"
#include "tools/devserver/handlers/Records.h"

#include <algorithm>

namespace devserver {

namespace {

constexpr std::int32_t kFound = 0;
constexpr std::int32_t kNoSuchFamily = -1;
constexpr std::uint8_t kMembers = 1;
constexpr std::uint8_t kApplicants = 0;
constexpr std::uint8_t kFreshList = 1;

// The leader first, then the members in the world's order, each once.
std::vector<std::string> MembersOf(const Family& f)
{
    std::vector<std::string> out{f.leader};
    for (const std::string& m : f.members)
        if (std::find(out.begin(), out.end(), m) == out.end())
            out.push_back(m);
    return out;
}

std::string NicknameOf(World& world, const std::string& account)
{
    const Account* a = world.FindAccount(account);
    return a != nullptr ? a->nickname : account;
}

void OnFamilyInfoReq(Context& ctx, PayloadReader& in)
{
    const std::string name = in.Text(259);
    if (!ctx.Finish(kMsgFamilyInfoReq, in))
        return;
    const Family* family = nullptr;
    for (const Family& f : ctx.world.families)
        if (f.name == name)
            family = &f;
    PayloadWriter out;
    if (family == nullptr) {
        out.I32(kNoSuchFamily);
    } else {
        out.I32(kFound).Text(family->name, 12).Text(NicknameOf(ctx.world, family->leader), 16);
        out.Text(family->slogan, 30).Text(family->introduction, 100).I32(family->honour).U16(family->emblem);
        out.U16(0).U16(static_cast<std::uint16_t>(MembersOf(*family).size())).I32(family->rank);
    }
    ctx.Reply(kMsgFamilyInfoAck, out.Take());
}

// Members carry their level and no text; nobody applies in the demo world,
// so the applicants' list goes out empty. A player without a family gets
// both lists empty.
void OnFamilyListReq(Context& ctx, PayloadReader& in)
{
    if (!ctx.Finish(kMsgFamilyListReq, in))
        return;
    PayloadWriter entries;
    std::int32_t count = 0;
    if (const Family* family = ctx.world.FamilyOf(ctx.session.account))
        for (const std::string& member : MembersOf(*family)) {
            const Account* a = ctx.world.FindAccount(member);
            if (entries.Size() + 17 + 1 + 8 + 6 > kPayloadLimit)
                break;
            entries.Text(a != nullptr ? a->nickname : member, 19).I32(a != nullptr ? a->level : 0).Text("").I32(0);
            ++count;
        }
    PayloadWriter members;
    members.U8(kMembers).I32(count).U8(kFreshList).Fixed(entries.View(), entries.Size());
    ctx.Reply(kMsgFamilyListAck, members.Take());
    ctx.Reply(kMsgFamilyListAck, PayloadWriter().U8(kApplicants).I32(0).U8(kFreshList).Take());
}

} // namespace

void RegisterFamilyHandlers(HandlerTable& table)
{
    table[kMsgFamilyInfoReq] = {OnFamilyInfoReq, true};
    table[kMsgFamilyListReq] = {OnFamilyListReq, true};
}

} // namespace devserver
