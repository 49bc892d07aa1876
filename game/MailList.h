/*
 * The local player's mail headers in arrival order, at most one per mail id
 * when filled through AddOrGet, which never overwrites a listed entry: a
 * header keeps its read flag and loaded body until the list is emptied. The
 * mail dialog completes entries in place from the mail's details (6003),
 * whose last byte is the mail's kind.
 */
#pragma once

#include "System/Singleton.h"

#include <cstdint>
#include <list>
#include <string>

class ByteReader;
class CMsg;

struct SMailHeader {
    static constexpr std::size_t kSenderSize = 17, kTitleSize = 41, kDateSize = 21, kBodySize = 401,
                                 kItemExpirySize = 21, kItemNameSize = 51;

    std::int32_t mailId = 0;
    std::string sender;
    std::string title;
    std::string dateText;
    std::string body;
    // 0: unread.
    std::uint8_t readFlag = 0;
    std::int32_t itemCode = 0x7FFFFFFF;
    std::uint8_t bodyLoaded = 0;
    std::int32_t itemAmount = 0;
    std::string itemExpiryText;
    std::string itemName;
    std::int32_t itemLevelLimit = 0;
    std::uint8_t itemTipKind = 0;
    std::uint8_t itemExpired = 0;
    // 0 plain, 1 wedding invitation, 2 birthday card, 3 to 15 stationery,
    // 99 divorce, 100 to 119 proposal, 120 and above ring change, 200 unpaid
    // bill, 201 refused, 202 paid.
    std::uint8_t mailKind = 0;

    // One entry of the mail check answer (6001).
    bool ReadCheckEntry(ByteReader& in);
    // The details of the mail read answer (6003) after its id and status:
    // body, attached item, the item's amount, expiry text and tip byte, its
    // name and level limit, then the mail kind. False, the header
    // untouched, when the frame ends first or a text has no NUL.
    bool ReadDetails(ByteReader& in);
};

class CMailList : public TSingleton<CMailList> {
public:
    using List = std::list<SMailHeader>;

    CMailList();
    virtual ~CMailList();

    SMailHeader& AddOrGet(const SMailHeader& header);
    SMailHeader* Find(std::int32_t mailId);
    void Remove(std::int32_t mailId);
    void Clear() { m_mails.clear(); }
    const List& Mails() const { return m_mails; }

    // Puts every whole entry of a mail check answer (6001) into the list;
    // true when one of them arrived unread.
    bool OnMailCheck(CMsg& message);

private:
    List m_mails;
};
