/*
 * Decodes mail headers and details from server messages into a linked list searched by mail id.
 * OnMailCheck adds entry after entry through AddOrGet, so a repeated id keeps its first record.
 * The nodes stay put, so a reference from AddOrGet or Find lasts until that mail is removed or the
 * list cleared.
 */
#include "game/MailList.h"

#include "game/GameMsg.h"

bool SMailHeader::ReadCheckEntry(ByteReader& in)
{
    using namespace game_msg;
    mailId = I32(in);
    sender = Text(in, kSenderSize);
    title = Text(in, kTitleSize);
    dateText = Text(in, kDateSize);
    readFlag = U8(in);
    itemCode = I32(in);
    return in.Ok();
}

bool SMailHeader::ReadDetails(ByteReader& in)
{
    using namespace game_msg;
    // Starting from a copy also carries over the fields the details lack, such as sender and
    // readFlag.
    SMailHeader read = *this;
    read.body = Text(in, kBodySize);
    read.itemCode = I32(in);
    read.itemAmount = I32(in);
    read.itemExpiryText = Text(in, kItemExpirySize);
    read.itemTipKind = U8(in);
    read.itemName = Text(in, kItemNameSize);
    read.itemLevelLimit = I32(in);
    read.mailKind = U8(in);
    if (!in.Ok())
        return false;
    *this = std::move(read);
    return true;
}

CMailList::CMailList() = default;
CMailList::~CMailList() = default;

SMailHeader& CMailList::AddOrGet(const SMailHeader& header)
{
    if (SMailHeader* listed = Find(header.mailId))
        return *listed;
    return m_mails.emplace_back(header);
}

SMailHeader* CMailList::Find(std::int32_t mailId)
{
    for (SMailHeader& mail : m_mails)
        if (mail.mailId == mailId)
            return &mail;
    return nullptr;
}

void CMailList::Remove(std::int32_t mailId)
{
    m_mails.remove_if([mailId](const SMailHeader& mail) { return mail.mailId == mailId; });
}

bool CMailList::OnMailCheck(CMsg& message)
{
    using namespace game_msg;
    ByteReader in = PayloadOf(message);
    const std::int32_t count = I32(in);
    U8(in);
    bool unread = false;
    for (std::int32_t i = 0; i < count && in.Ok(); ++i) {
        SMailHeader header;
        if (!header.ReadCheckEntry(in))
            break;
        AddOrGet(header);
        // Judged on the arriving header: an id already listed as read still counts as unread when
        // it arrives with flag 0.
        unread = unread || header.readFlag == 0;
    }
    return unread;
}
