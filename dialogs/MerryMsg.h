/*
 * The messages of the marriage office: proposing and applying for a
 * divorce, cancelling a pending application, changing the couple's rings
 * and the pending application's entry, with the texts and further steps of
 * each answer, and the ring kinds with the items that carry them. The
 * receiving player's answers (6502/6503, 6510/6511) are the mailbox's, in
 * dialogs/MailMsg.h.
 *
 * A reader fails for an answer too short for its fields and leaves what
 * the caller holds as it was; texts are cut to their fields. Names go into
 * texts as arguments, never as formats.
 */
#pragma once

#include "Lerko/Msg.h"
#include "dialogs/MailMsg.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

inline constexpr std::uint16_t kMsgMarriageApplyReq = 6500;
inline constexpr std::uint16_t kMsgMarriageApplyAck = 6501;
inline constexpr std::uint16_t kMsgMarriageCancelReq = 6504;
inline constexpr std::uint16_t kMsgMarriageCancelAck = 6505;
inline constexpr std::uint16_t kMsgRingChangeReq = 6506;
inline constexpr std::uint16_t kMsgRingChangeAck = 6507;
inline constexpr std::uint16_t kMsgMarriageListReq = 6512;
inline constexpr std::uint16_t kMsgMarriageListAck = 6513;

namespace merry_msg {

// The request kinds of MarriageApplyReq/Ack and MarriageCancelReq/Ack,
// the same as a mail's answer names them.
using mail_msg::kDivorceRequest;
using mail_msg::kProposalRequest;

// The ring kinds and the two item codes that carry each.
inline constexpr std::uint8_t kFirstRingKind = 100, kLastRingKind = 105, kNoRing = 0;
inline constexpr std::size_t kRingKindCount = kLastRingKind - kFirstRingKind + 1;
constexpr bool IsRingKind(std::uint8_t kind) { return kind >= kFirstRingKind && kind <= kLastRingKind; }
// The codes of a kind, in the order the owned rings are searched; two
// kNoItem (0x7FFFFFFF) outside the kinds.
std::array<std::int32_t, 2> RingItemCodes(std::uint8_t kind);
// The kind an item code carries; kNoRing for any other item.
std::uint8_t RingKindOfItem(std::int32_t itemCode);
// The kind's name (GBK); empty outside the kinds.
std::string RingKindName(std::uint8_t kind);

// MarriageApplyReq for a proposal: u8 1, the receiver, the vow and the u8
// ring kind. Receiver and vow go as typed: their length is the server's
// check (result -1).
void WriteProposalReq(CMsg& message, std::string_view receiver, std::string_view vow, std::uint8_t ringKind);
// MarriageApplyReq for a divorce: u8 0, the partner and the text.
void WriteDivorceReq(CMsg& message, std::string_view partner, std::string_view text);
// MarriageCancelReq: i32 1 for the pending proposal, 0 for the divorce
// application.
void WriteMarriageCancelReq(CMsg& message, std::uint8_t requestKind);
// RingChangeReq: the u8 new ring kind and the text.
void WriteRingChangeReq(CMsg& message, std::uint8_t ringKind, std::string_view text);
// MarriageListReq: no payload.
void WriteMarriageListReq(CMsg& message);

// MarriageApplyAck and MarriageCancelAck: the u8 request kind and the i32
// result.
struct SKindResult {
    std::uint8_t requestKind = 0;
    std::int32_t result = 0;
};
bool ReadKindResult(CMsg& message, SKindResult& out);
// RingChangeAck: the i32 result.
bool ReadRingChangeAck(CMsg& message, std::int32_t& result);

// MarriageListAck: the u8 entry kind; kinds 1 (the pending proposal) and 2
// (the pending divorce application) name the other player (19 bytes at
// most), a u8 not used, and the time (11 bytes at most); kind 3 carries a
// u8 and a text that are read and not kept; kind 0 and any other carry
// nothing.
inline constexpr std::uint8_t kNoEntry = 0, kProposalEntry = 1, kDivorceEntry = 2, kUnshownEntry = 3;
inline constexpr std::size_t kListNameSize = 20, kListTimeSize = 12;
struct SMarriageEntry {
    std::uint8_t kind = kNoEntry;
    std::string nickname;
    std::string time;
};
bool ReadMarriageListAck(CMsg& message, SMarriageEntry& out);
// "未知错误。" for an entry kind the office does not know; empty otherwise.
std::string MarriageListText(std::uint8_t entryKind);

// What the office does with an answer: the box text (none when empty),
// whether it goes back to the main page, asks for the pending application
// again, and asks for the player's record again (without waiting for it).
struct SMerryOutcome {
    std::string text;
    bool mainPage = false;
    bool askList = false;
    bool refreshPlayer = false;
    bool operator==(const SMerryOutcome&) const = default;
};
SMerryOutcome ApplyOutcome(const SKindResult& answer);
SMerryOutcome CancelOutcome(const SKindResult& answer);
SMerryOutcome RingChangeOutcome(std::int32_t result);

// The questions that confirm a proposal and a divorce, the other player's
// name taken as it stands.
std::string ProposalQuestion(std::string_view receiver);
std::string DivorceQuestion(std::string_view partner);
// Why a ring change is refused before it is asked for: no ring chosen, or
// the ring already worn; empty when the change may be asked for.
std::string RingChangeRefusal(std::uint8_t chosenKind, std::uint8_t currentKind);

} // namespace merry_msg
