// The family window's readers on arbitrary payloads: every family read
// keeps its texts within their fields, a page holds at most ten families
// none of them unnamed, and no list holds more entries than its frame had
// room for.
#include "dialogs/FamilyMsg.h"
#include "fuzz/common/GameMessages.h"

#include <vector>

namespace {

// The fewest bytes a ranked and a listed family take.
constexpr std::size_t kRankedBytes = 2 + 1 + 2 + 4 + 1, kListedBytes = 1 + 1 + 2 + 1 + 4;

void RequireFields(const std::vector<SFamilyInfo>& families)
{
    for (const SFamilyInfo& f : families)
        Require(f.name.size() < SFamilyInfo::kNameSize && f.leader.size() < SFamilyInfo::kLeaderSize &&
                f.furtherText.size() < SFamilyInfo::kFurtherTextSize);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ForEachMessage(data, size, {kMsgFamilyRankListAck, kMsgFamilyPageAck, kMsgFamilySearchAck, kMsgFamilyKickAck},
                   [](CMsg& m) {
                       const std::size_t payload = std::size_t(m.GetSize()) - CMsg::kHeaderSize;
                       std::vector<SFamilyInfo> families;
                       std::uint8_t byte = 0;
                       std::uint32_t first = 0;
                       std::int32_t result = 0;
                       std::string member;
                       switch (m.GetID()) {
                       case kMsgFamilyRankListAck:
                           if (family_msg::ReadRankList(m, byte, families))
                               Require(families.size() * kRankedBytes <= payload);
                           break;
                       case kMsgFamilyPageAck:
                           if (family_msg::ReadFamilyPage(m, first, families)) {
                               Require(families.size() <= family_msg::kPageSize);
                               for (const SFamilyInfo& f : families)
                                   Require(!f.name.empty());
                           }
                           break;
                       case kMsgFamilySearchAck:
                           if (family_msg::ReadSearchPart(m, byte, families))
                               Require(families.size() * kListedBytes <= payload);
                           break;
                       default:
                           if (family_msg::ReadKickAck(m, result, member))
                               Require(member.size() < SFamilyMember::kNameSize && (result == 0 || member.empty()));
                           break;
                       }
                       RequireFields(families);
                   });
    return 0;
}
