/*
 * The messages of the family window: a writer for each request and a
 * reader for each answer, with the texts the answers are shown with. The
 * family answer (7505) and the member lists (7509) are read by the game
 * core (game/FamilyInfo.h); the window reads 7505 again through the same
 * reader for the families it shows in detail.
 *
 * A reader fails for an answer too short for its fixed fields. A list
 * keeps the entries read before the first one the frame cannot hold, so a
 * count larger than the frame stops at the frame's end; texts are cut to
 * their fields. Names go into texts as arguments, never as formats.
 */
#pragma once

#include "Lerko/Msg.h"
#include "game/FamilyInfo.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::uint16_t kMsgFamilyCreateCheckReq = 7500;
inline constexpr std::uint16_t kMsgFamilyCreateCheckAck = 7501;
inline constexpr std::uint16_t kMsgFamilyCreateReq = 7502;
inline constexpr std::uint16_t kMsgFamilyCreateAck = 7503;
inline constexpr std::uint16_t kMsgFamilyQuitReq = 7506;
inline constexpr std::uint16_t kMsgFamilyJoinReq = 7510;
inline constexpr std::uint16_t kMsgFamilyJoinAck = 7511;
inline constexpr std::uint16_t kMsgFamilyKickReq = 7512;
inline constexpr std::uint16_t kMsgFamilyKickAck = 7513;
inline constexpr std::uint16_t kMsgFamilyApproveReq = 7514;
inline constexpr std::uint16_t kMsgFamilyApproveAck = 7515;
inline constexpr std::uint16_t kMsgFamilyPageReq = 7516;
inline constexpr std::uint16_t kMsgFamilyPageAck = 7517;
inline constexpr std::uint16_t kMsgFamilyRankListReq = 7518;
inline constexpr std::uint16_t kMsgFamilyRankListAck = 7519;
inline constexpr std::uint16_t kMsgFamilyCountReq = 7523;
inline constexpr std::uint16_t kMsgFamilyCountAck = 7524;
inline constexpr std::uint16_t kMsgFamilyNameCheckReq = 7525;
inline constexpr std::uint16_t kMsgFamilyNameCheckAck = 7526;
inline constexpr std::uint16_t kMsgFamilySearchReq = 7527;
inline constexpr std::uint16_t kMsgFamilySearchAck = 7528;
inline constexpr std::uint16_t kMsgFamilyApplyCancelReq = 7531;
inline constexpr std::uint16_t kMsgFamilyApplyCancelAck = 7532;

namespace family_msg {

// The ranking lists of FamilyRankListReq/Ack.
inline constexpr std::uint8_t kHonourRanking = 0, kHotRanking = 1, kNewest = 2;
// The decisions of FamilyApproveReq/Ack.
inline constexpr std::uint8_t kRefuse = 0, kApprove = 1;
// The part flags of FamilySearchAck.
inline constexpr std::uint8_t kMiddlePart = 0, kFirstPart = 1, kLastPart = 2;
inline constexpr std::size_t kPageSize = 10;

// A request of one family name (FamilyInfoReq, FamilyJoinReq,
// FamilyNameCheckReq, FamilySearchReq): the text with its NUL.
void WriteNameReq(CMsg& message, std::uint16_t id, std::string_view name);
// FamilyPageReq: the u32 index of the page's first family.
void WriteFamilyPageReq(CMsg& message, std::uint32_t firstIndex);
// FamilyRankListReq: the u8 list kind.
void WriteFamilyRankListReq(CMsg& message, std::uint8_t kind);
// FamilyKickReq: the member's name, then four bytes the server does not
// read; they go as zeros.
void WriteFamilyKickReq(CMsg& message, std::string_view member);
// FamilyApproveReq: the u16 count of names, the u8 decision, the names.
void WriteFamilyApproveReq(CMsg& message, std::uint8_t decision, const std::vector<std::string>& names);
// FamilyCreateReq: name, slogan and introduction, then the u16 emblem.
void WriteFamilyCreateReq(CMsg& message, std::string_view name, std::string_view slogan,
                          std::string_view introduction, std::uint16_t emblem);

// The answers that carry an i32 result only: FamilyCreateCheckAck,
// FamilyCreateAck, FamilyQuitAck, FamilyJoinAck, FamilyNameCheckAck,
// FamilyApplyCancelAck.
bool ReadResult(CMsg& message, std::int32_t& result);
// FamilyCountAck: the i32 family total and the i32 player count.
bool ReadFamilyCount(CMsg& message, std::int32_t& familyTotal, std::int32_t& playerCount);
// FamilyRankListAck: the u8 kind, the i32 count, then the entries (emblem,
// name, member count, honour, list text), each a fresh record.
bool ReadRankList(CMsg& message, std::uint8_t& kind, std::vector<SFamilyInfo>& entries);
// FamilyPageAck: the u32 first index, then at most ten families (name,
// leader, member count, list text, honour) up to an empty name.
bool ReadFamilyPage(CMsg& message, std::uint32_t& firstIndex, std::vector<SFamilyInfo>& families);
// FamilySearchAck: the i32 count, the u8 part flag, then the families as
// in a page. Only the families the frame holds are given.
bool ReadSearchPart(CMsg& message, std::uint8_t& flag, std::vector<SFamilyInfo>& families);
// FamilyKickAck: the i32 result, then on 0 the member's name.
bool ReadKickAck(CMsg& message, std::int32_t& result, std::string& member);
// FamilyApproveAck: the i32 count or result and the u8 decision.
bool ReadApproveAck(CMsg& message, std::int32_t& count, std::uint8_t& decision);

// The boxes' texts (GBK); empty where an answer shows nothing.
std::string JoinAckText(std::int32_t result);
std::string QuitAckText(std::int32_t result);
std::string ApplyCancelText(std::int32_t result);
std::string KickAckText(std::int32_t result, std::string_view member);
std::string ApproveAckText(std::int32_t count, std::uint8_t decision);
std::string CreateCheckText(std::int32_t result);
std::string NameCheckText(std::int32_t result);
std::string CreateAckText(std::int32_t result);
// "排行榜外" for -1, the place in decimal otherwise.
std::string RankText(std::int32_t place);

} // namespace family_msg
