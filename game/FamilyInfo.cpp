/*
 * Keeps one family record up to date from two kinds of message and queues the names from a third.
 * A family answer is parsed into a separate record and replaces the held one when it concerns the
 * local player's family; that in turn sends the request for the lists. List answers then fill the
 * members or the applicants in place. The notice queue is independent of this and is emptied from
 * the front.
 */
#include "game/FamilyInfo.h"

#include "game/GameMsg.h"
#include "game/GameNetHandler.h"
#include "game/PlayerMgr.h"

namespace {
constexpr std::uint8_t kApplicantList = 0, kMemberList = 1;
} // namespace

CFamilyInfo::CFamilyInfo() = default;
CFamilyInfo::~CFamilyInfo() = default;

void CFamilyInfo::Clear() { m_info = SFamilyInfo{}; }

void CFamilyInfo::OnMessage(CMsg& message)
{
    if (message.GetID() == kMsgFamilyInfoAck)
        OnFamilyInfo(message);
    else if (message.GetID() == kMsgFamilyListAck)
        OnFamilyList(message);
}

bool ReadFamilyInfoAck(CMsg& message, SFamilyInfo& info)
{
    using namespace game_msg;
    ByteReader in = PayloadOf(message);
    // A failed read can also yield 0, the value for success, so the reader's state is checked as
    // well.
    if (I32(in) != 0 || !in.Ok())
        return false;
    info = SFamilyInfo{};
    info.name = Text(in, SFamilyInfo::kNameSize);
    info.leader = Text(in, SFamilyInfo::kLeaderSize);
    info.slogan = Text(in, SFamilyInfo::kSloganSize);
    info.introduction = Text(in, SFamilyInfo::kIntroductionSize);
    info.honour = I32(in);
    info.emblem = U16(in);
    info.secondValue = U16(in);
    info.memberCount = U16(in);
    info.familyRank = I32(in);
    return in.Ok();
}

void CFamilyInfo::OnFamilyInfo(CMsg& message)
{
    // The parser may leave a record half filled when it fails, so it works on a local one and
    // m_info stays untouched.
    SFamilyInfo arrived;
    if (!ReadFamilyInfoAck(message, arrived))
        return;
    const CPlayerMgr* players = CPlayerMgr::GetInstance();
    const SUserInfo* local = players ? players->GetLocalPlayer() : nullptr;
    // Another family's answer belongs to the dialog that asked for it.
    if (!local || arrived.name != local->familyName)
        return;
    // The answer carries none of these three, so they are moved over from the old record before it
    // is replaced.
    arrived.furtherText = std::move(m_info.furtherText);
    arrived.members = std::move(m_info.members);
    arrived.applicants = std::move(m_info.applicants);
    m_info = std::move(arrived);
    if (CGameNetHandler* net = CGameNetHandler::GetInstance()) {
        CMsg request;
        request.ID(kMsgFamilyListReq);
        net->Send(&request, true, 0);
    }
}

void CFamilyInfo::OnFamilyList(CMsg& message)
{
    using namespace game_msg;
    ByteReader in = PayloadOf(message);
    const std::uint8_t kind = U8(in);
    // A failed read can yield 0, which is the applicant list's kind, hence the test of Ok first.
    if (!in.Ok() || (kind != kMemberList && kind != kApplicantList))
        return;
    std::vector<SFamilyMember>& list = kind == kMemberList ? m_info.members : m_info.applicants;
    const std::int32_t count = I32(in);
    const std::uint8_t clear = U8(in);
    if (!in.Ok())
        return;
    if (clear)
        list.clear();
    // Entries read whole before a cut stay in the list. A negative count adds nothing, and one
    // that is too large ends with the frame.
    for (std::int32_t i = 0; i < count; ++i) {
        SFamilyMember entry;
        entry.name = Text(in, SFamilyMember::kNameSize);
        entry.valueA = I32(in);
        entry.text = Text(in, SFamilyMember::kTextSize);
        if (kind == kMemberList)
            entry.valueB = I32(in);
        if (!in.Ok())
            return;
        list.push_back(std::move(entry));
    }
}

CFriendNoticeQueue::CFriendNoticeQueue() = default;
CFriendNoticeQueue::~CFriendNoticeQueue() = default;

void CFriendNoticeQueue::OnMessage(CMsg& message)
{
    if (message.GetID() == kMsgFriendNotice)
        Push(message);
}

void CFriendNoticeQueue::Push(CMsg& message)
{
    ByteReader in = game_msg::PayloadOf(message);
    std::string name = game_msg::Text(in, kNameSize);
    if (in.Ok())
        m_notices.push_back(std::move(name));
}

void CFriendNoticeQueue::PopFront()
{
    if (!m_notices.empty())
        m_notices.pop_front();
}
