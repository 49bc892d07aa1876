/*
 * The local player's family, from the family answer (7505) for his own
 * family and the member and applicant lists (7509), and the queue of
 * friend notices (2047) in arrival order. An answer about another family,
 * or one cut short, changes nothing; a list answer adds to its list unless
 * it asks for the list to start afresh.
 */
#pragma once

#include "System/Singleton.h"

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

class CMsg;

struct SFamilyMember {
    static constexpr std::size_t kNameSize = 20, kTextSize = 12;

    std::string name;
    std::int32_t valueA = 0;
    std::string text;
    // 0 for applicants.
    std::int32_t valueB = 0;
};

struct SFamilyInfo {
    static constexpr std::size_t kNameSize = 13, kSloganSize = 31, kIntroductionSize = 101, kLeaderSize = 17,
                                 kFurtherTextSize = 11;

    std::string name;
    std::string slogan;
    std::string introduction;
    std::string leader;
    std::string furtherText;
    std::int32_t honour = 0;
    // 65535: none.
    std::uint16_t emblem = 0xFFFF;
    std::uint16_t secondValue = 0;
    std::uint16_t memberCount = 0;
    // -1: not ranked.
    std::int32_t familyRank = -1;
    std::vector<SFamilyMember> members;
    std::vector<SFamilyMember> applicants;
};

// The fields of a family answer (7505) after its result of 0, into a fresh
// record; false when the frame ends before the last of them.
bool ReadFamilyInfoAck(CMsg& message, SFamilyInfo& info);

class CFamilyInfo : public TSingleton<CFamilyInfo> {
public:
    CFamilyInfo();
    virtual ~CFamilyInfo();

    // 7505 and 7509; 7507 and other ids are ignored.
    void OnMessage(CMsg& message);
    void Clear();
    const SFamilyInfo& Info() const { return m_info; }

private:
    void OnFamilyInfo(CMsg& message);
    void OnFamilyList(CMsg& message);

    SFamilyInfo m_info;
};

class CFriendNoticeQueue : public TSingleton<CFriendNoticeQueue> {
public:
    static constexpr std::size_t kNameSize = 20;

    CFriendNoticeQueue();
    virtual ~CFriendNoticeQueue();

    // 2047 only.
    void OnMessage(CMsg& message);
    void Push(CMsg& message);
    std::size_t GetCount() const { return m_notices.size(); }
    // The oldest notice; empty when there is none.
    std::string GetFront() const { return m_notices.empty() ? std::string() : m_notices.front(); }
    void PopFront();
    void Clear() { m_notices.clear(); }

private:
    std::deque<std::string> m_notices;
};
