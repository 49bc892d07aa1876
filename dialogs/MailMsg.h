/*
 * The messages of the mailbox: checking, reading, writing, deleting mail
 * and saving its gift, family-wide mail, and the answers to bills,
 * proposals, divorces and ring changes, with the texts the mailbox shows
 * for each answer. Each request's writer sits beside its answer's reader.
 * The mail check answer's entries (6001) are the game core's reader in
 * game/MailList.h, and so are a read mail's details (6003).
 *
 * Readers are bounded by the frame: every text is cut to its field on a
 * character boundary, a text without its NUL inside the frame or a field
 * past the frame's end fails the whole answer, and a failed answer hands
 * back nothing. A count that needs more bytes than the frame has left is
 * refused before anything is kept.
 */
#pragma once

#include "Lerko/Msg.h"
#include "game/GameMsg.h"

#include <cstdint>
#include <string>
#include <string_view>

struct SMailHeader;

inline constexpr std::uint16_t kMsgBillPayReq = 5018;
inline constexpr std::uint16_t kMsgBillPayAck = 5019;
inline constexpr std::uint16_t kMsgMailReadReq = 6002;
inline constexpr std::uint16_t kMsgMailReadAck = 6003;
inline constexpr std::uint16_t kMsgMailSendReq = 6004;
inline constexpr std::uint16_t kMsgMailSendAck = 6005;
inline constexpr std::uint16_t kMsgMailDeleteReq = 6006;
inline constexpr std::uint16_t kMsgMailDeleteAck = 6007;
inline constexpr std::uint16_t kMsgMailDeleteAllReq = 6008;
inline constexpr std::uint16_t kMsgMailDeleteAllAck = 6009;
inline constexpr std::uint16_t kMsgGiftSaveReq = 6012;
inline constexpr std::uint16_t kMsgGiftSaveAck = 6013;
inline constexpr std::uint16_t kMsgMarriageAnswerReq = 6502;
inline constexpr std::uint16_t kMsgMarriageAnswerAck = 6503;
inline constexpr std::uint16_t kMsgRingAnswerReq = 6510;
inline constexpr std::uint16_t kMsgRingAnswerAck = 6511;
inline constexpr std::uint16_t kMsgFamilyMailReq = 7520;
inline constexpr std::uint16_t kMsgFamilyMailAck = 7521;
// MailCheckReq 6000, MailCheckAck 6001, PlayerInfoReq 2000 and
// FriendListReq 2031 are the game core's, in game/GameMsg.h; FriendListAck
// 2032 is read by dialogs/PlayerListMsg.h.

namespace mail_msg {

inline constexpr std::size_t kNicknameBytes = 16;

// MailCheckReq in the form each sender gives it: the mailbox with nothing,
// the lobbies with a u8 0, the house with a u8 1, the community, the
// profile and the lottery with a u32 0. The server reads them all.
enum class MailCheckForm { kMailbox, kLobby, kHouse, kCommunity };
void WriteMailCheckReq(CMsg& message, MailCheckForm form);

// MailCheckAck's leading count and list kind; its entries are read by
// SMailHeader::ReadCheckEntry. False for a frame without both.
struct SMailCheckHead {
    std::int32_t count = 0;
    // 0: the mailbox refreshes its rows.
    std::uint8_t listKind = 0;
};
bool ReadMailCheckHead(CMsg& message, SMailCheckHead& out);

// MailReadReq, MailDeleteReq, GiftSaveReq: the i32 mail id.
void WriteMailReadReq(CMsg& message, std::int32_t mailId);
void WriteMailDeleteReq(CMsg& message, std::int32_t mailId);
void WriteGiftSaveReq(CMsg& message, std::int32_t mailId);

// The answers of an i32 mail id and an i32 status, 0 done: MailReadAck's
// head, MailDeleteAck, GiftSaveAck. False for a frame without both.
struct SMailStatus {
    std::int32_t mailId = 0;
    std::int32_t status = 0;
};
bool ReadMailStatus(CMsg& message, SMailStatus& out);
// The same answer built in the client, for a mail shown again or an
// answered mail taken out of the box without asking the server.
void WriteMailStatus(CMsg& message, std::uint16_t id, const SMailStatus& status);
// A read mail's details after the id and status, into its header; false,
// the header untouched, when they are cut short.
bool ReadMailReadDetails(CMsg& message, SMailHeader& header);

// MailSendReq from the mailbox: the receiver (cut to a nickname's 16
// bytes on a character boundary), title and body as typed, and the kind as
// an i32 (0 plain, 3 to 15 on stationery).
void WriteMailSendReq(CMsg& message, std::string_view receiver, std::string_view title, std::string_view body,
                      std::int32_t kind);
// MailSendReq from an invitation card of the item bag: the kind as a u8
// (1 wedding invitation, 2 birthday card).
void WriteCardMailReq(CMsg& message, std::string_view receiver, std::string_view title, std::string_view body,
                      std::uint8_t kind);
// FamilyMailReq: title and body, to every member of the sender's family.
void WriteFamilyMailReq(CMsg& message, std::string_view title, std::string_view body);

// MailSendAck, FamilyMailAck, MailDeleteAllAck, BillPayAck: an i32
// result; false for a frame without one.
bool ReadResult(CMsg& message, std::int32_t& result);
// The box text of a send result; empty when no box is shown (3 and
// unknown results).
std::string MailSendText(std::int32_t result);

// MailDeleteAllReq: a u8 0.
void WriteMailDeleteAllReq(CMsg& message);

// BillPayReq: the mail id and the answer, 1 pay, 0 refuse.
void WriteBillPayReq(CMsg& message, std::int32_t mailId, bool pay);
// The box text of a bill's answer for the answer the player gave (1 pay,
// 2 refuse); empty when no box is shown.
std::string BillPayText(std::int32_t result, std::int32_t pendingAnswer);

// MarriageAnswerReq: the request kind (1 proposal, 0 divorce), the answer
// (1 accept, 0 refuse), the requester's nickname (cut to 16 bytes on a
// character boundary), the mail id and the mail kind.
inline constexpr std::uint8_t kDivorceRequest = 0, kProposalRequest = 1;
void WriteMarriageAnswerReq(CMsg& message, std::uint8_t requestKind, bool accept, std::string_view requester,
                            std::int32_t mailId, std::uint8_t mailKind);
struct SMarriageAnswer {
    std::uint8_t requestKind = 0;
    // 1 accepted, 0 refused.
    std::uint8_t answer = 0;
    std::int32_t result = 0;
};
bool ReadMarriageAnswerAck(CMsg& message, SMarriageAnswer& out);

// RingAnswerReq: the answer (0 accept, 1 refuse), the requested ring kind
// and the mail id.
void WriteRingAnswerReq(CMsg& message, bool accept, std::int32_t ringKind, std::int32_t mailId);
struct SRingAnswer {
    // 0 accepted, any other value refused.
    std::uint8_t answer = 0;
    std::int32_t result = 0;
};
bool ReadRingAnswerAck(CMsg& message, SRingAnswer& out);

// What the mailbox does with a marriage or ring answer: the box text
// (none when empty), whether the answered mail leaves the box, and whether
// the player's record is asked for again (without waiting for it).
struct SAnswerOutcome {
    std::string text;
    bool remove = false;
    bool refreshPlayer = false;
    bool operator==(const SAnswerOutcome&) const = default;
};
SAnswerOutcome MarriageAnswerOutcome(const SMarriageAnswer& answer);
SAnswerOutcome RingAnswerOutcome(const SRingAnswer& answer);

// The requester a proposal's or divorce request's title names: the title
// up to "的求婚的宣言" or "的离婚请求", found on a character boundary (the
// divorce text only in a title long enough to hold it); the whole title
// when the text is not in it.
std::string RequesterFromTitle(std::string_view title, bool divorce);

} // namespace mail_msg
