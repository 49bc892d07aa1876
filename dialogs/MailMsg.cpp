/*
 * Turns mailbox actions into request messages, and answer frames back into plain structs or box
 * texts. Writers set the message id first and then append the fields in wire order, sharing three
 * small helpers for layouts that recur. Readers work on a bounded ByteReader over the payload;
 * those that fill a struct do so in a local copy and hand it over only once the last field has
 * been read. The text and outcome functions turn a result code into what the player sees and, for
 * marriage and ring answers, what happens to the mail and the player's record. No state is kept
 * between calls.
 */
#include "dialogs/MailMsg.h"

#include "dialogs/DialogText.h"
#include "game/GameMsg.h"
#include "game/MailList.h"
#include "platform/ByteIO.h"
#include "platform/Gbk.h"

namespace mail_msg {

namespace {

using dialog_ui::G;

// The mail id and status ahead of a read mail's details.
constexpr int kReadAckHead = 8;

// The message takes unsigned words, so a negative value travels as its two's complement: -1 goes
// out as 0xFFFFFFFF.
void WriteI32(CMsg& message, std::int32_t value)
{
    message.WriteU32(value);
}

// WriteBillPayReq appends its answer byte after this layout, so a field added here would move that
// byte as well as change the three plain id requests.
void WriteIdRequest(CMsg& message, std::uint16_t id, std::int32_t mailId)
{
    message.ID(id);
    WriteI32(message, mailId);
}

// Leaves the letter open at its end: the caller must append the kind, four bytes from
// WriteMailSendReq and one from WriteCardMailReq. Only the receiver is cut; title and body go out
// at full length.
void WriteLetter(CMsg& message, std::string_view receiver, std::string_view title, std::string_view body)
{
    message.ID(kMsgMailSendReq);
    // Fifteen ASCII letters and one two-byte character make 17 bytes; the cut drops the whole last
    // character and sends 15 bytes, not half of it.
    message << std::string(gbk::CutAt(receiver, kNicknameBytes));
    message << std::string(title);
    message << std::string(body);
}


} // namespace

// The switch only picks the tail, so the payloads are 0, 1, 1 and 4 bytes long. A form added to
// the enum without a case here would go out like kMailbox, with nothing after the id.
void WriteMailCheckReq(CMsg& message, MailCheckForm form)
{
    message.ID(kMsgMailCheckReq);
    switch (form) {
    case MailCheckForm::kMailbox: break;
    case MailCheckForm::kLobby: message.WriteU8(0); break;
    case MailCheckForm::kHouse: message.WriteU8(1); break;
    case MailCheckForm::kCommunity: message.WriteU32(0); break;
    }
}

bool ReadMailCheckHead(CMsg& message, SMailCheckHead& out)
{
    ByteReader in = game_msg::PayloadOf(message);
    SMailCheckHead head;
    // The fields must be read in wire order, and the first failure ends the reading. A frame with
    // a count but no list kind leaves the caller's struct as it was.
    if (!in.ReadI32(head.count) || !in.ReadU8(head.listKind))
        return false;
    out = head;
    return true;
}

void WriteMailReadReq(CMsg& message, std::int32_t mailId)
{
    WriteIdRequest(message, kMsgMailReadReq, mailId);
}

void WriteMailDeleteReq(CMsg& message, std::int32_t mailId)
{
    WriteIdRequest(message, kMsgMailDeleteReq, mailId);
}

void WriteGiftSaveReq(CMsg& message, std::int32_t mailId)
{
    WriteIdRequest(message, kMsgGiftSaveReq, mailId);
}

bool ReadMailStatus(CMsg& message, SMailStatus& out)
{
    ByteReader in = game_msg::PayloadOf(message);
    SMailStatus read;
    if (!in.ReadI32(read.mailId) || !in.ReadI32(read.status))
        return false;
    out = read;
    return true;
}

void WriteMailStatus(CMsg& message, std::uint16_t id, const SMailStatus& status)
{
    message.ID(id);
    WriteI32(message, status.mailId);
    WriteI32(message, status.status);
}

// Builds its own reader and steps over the eight bytes that ReadMailStatus decodes from the same
// frame. A frame too short for them stops at Skip, before the header is passed on.
bool ReadMailReadDetails(CMsg& message, SMailHeader& header)
{
    ByteReader in = game_msg::PayloadOf(message);
    return in.Skip(kReadAckHead) && header.ReadDetails(in);
}

void WriteMailSendReq(CMsg& message, std::string_view receiver, std::string_view title, std::string_view body,
                      std::int32_t kind)
{
    WriteLetter(message, receiver, title, body);
    WriteI32(message, kind);
}

void WriteCardMailReq(CMsg& message, std::string_view receiver, std::string_view title, std::string_view body,
                      std::uint8_t kind)
{
    WriteLetter(message, receiver, title, body);
    message.WriteU8(kind);
}

void WriteFamilyMailReq(CMsg& message, std::string_view title, std::string_view body)
{
    message.ID(kMsgFamilyMailReq);
    message << std::string(title);
    message << std::string(body);
}

bool ReadResult(CMsg& message, std::int32_t& result)
{
    ByteReader in = game_msg::PayloadOf(message);
    return in.ReadI32(result);
}

std::string MailSendText(std::int32_t result)
{
    switch (result) {
    case 0: return G("邮件已发送");
    case -1: return G("非族长不能使用此功能");
    case 1: return G("邮件发送失败,收件人昵称不正确");
    case 2: return G("信件Title或内容过长");
    case 4: return G("发送失败，对方信箱已满");
    default: return std::string();
    }
}

void WriteMailDeleteAllReq(CMsg& message)
{
    message.ID(kMsgMailDeleteAllReq);
    message.WriteU8(0);
}

void WriteBillPayReq(CMsg& message, std::int32_t mailId, bool pay)
{
    WriteIdRequest(message, kMsgBillPayReq, mailId);
    message.WriteU8(pay ? 1 : 0);
}

// The answer carries only a result, so the caller supplies what was asked, and code 3 becomes a
// failed payment or a failed refusal accordingly. Code 4, too little money, has a text only when
// paying. Refusing is 2 here although the request sends it as 0; a pending answer of 0 therefore
// shows nothing.
std::string BillPayText(std::int32_t result, std::int32_t pendingAnswer)
{
    const bool pay = pendingAnswer == 1;
    if (!pay && pendingAnswer != 2)
        return std::string();
    switch (result) {
    case 0: return G(pay ? "帐单支付成功" : "已拒绝该帐单");
    case 3: return G(pay ? "对方邮箱已满，支付失败" : "对方邮箱已满，拒付失败");
    case 4: return pay ? G("M币不足支付失败，请去Quarnel商城进行充值") : std::string();
    default: return G("数据库错误");
    }
}

void WriteMarriageAnswerReq(CMsg& message, std::uint8_t requestKind, bool accept, std::string_view requester,
                            std::int32_t mailId, std::uint8_t mailKind)
{
    message.ID(kMsgMarriageAnswerReq);
    message.WriteU8(requestKind);
    message.WriteU8(accept ? 1 : 0);
    message << std::string(gbk::CutAt(requester, kNicknameBytes));
    WriteI32(message, mailId);
    message.WriteU8(mailKind);
}

bool ReadMarriageAnswerAck(CMsg& message, SMarriageAnswer& out)
{
    ByteReader in = game_msg::PayloadOf(message);
    SMarriageAnswer read;
    if (!in.ReadU8(read.requestKind) || !in.ReadU8(read.answer) || !in.ReadI32(read.result))
        return false;
    out = read;
    return true;
}

void WriteRingAnswerReq(CMsg& message, bool accept, std::int32_t ringKind, std::int32_t mailId)
{
    message.ID(kMsgRingAnswerReq);
    // The reverse of the marriage answer, where accepting is 1; the two writers cannot share this
    // line.
    message.WriteU8(accept ? 0 : 1);
    WriteI32(message, ringKind);
    WriteI32(message, mailId);
}

bool ReadRingAnswerAck(CMsg& message, SRingAnswer& out)
{
    ByteReader in = game_msg::PayloadOf(message);
    SRingAnswer read;
    if (!in.ReadU8(read.answer) || !in.ReadI32(read.result))
        return false;
    out = read;
    return true;
}

// The three helpers name the possible effects: text keeps the mail, removed takes it out, done
// also refreshes the player. A withdrawn request, -15, removes the mail whether the player
// accepted or refused.
SAnswerOutcome MarriageAnswerOutcome(const SMarriageAnswer& answer)
{
    const auto text = [](const char* utf8) { return SAnswerOutcome{G(utf8), false, false}; };
    const auto removed = [](const char* utf8) { return SAnswerOutcome{G(utf8), true, false}; };
    const auto done = [](const char* utf8) { return SAnswerOutcome{G(utf8), true, true}; };
    const bool proposal = answer.requestKind == kProposalRequest;
    if (!proposal && answer.requestKind != kDivorceRequest)
        return {};
    if (answer.answer == 1) {
        switch (answer.result) {
        case 0: return done(proposal ? "接受求婚，恭喜您结婚成功！" : "接受离婚，离婚成功");
        case -15: return removed("对方已取消该申请");
        default: break;
        }
        // Accepting a divorce has one refusal code of its own, so it leaves here and never reaches
        // the proposal codes: -2 is a server error for a divorce but a level too low for a
        // proposal.
        if (!proposal)
            return text(answer.result == -10 ? "您尚未结婚,不能进行离婚" : "服务器错误");
        switch (answer.result) {
        case -100: return text("数据库错误");
        case -13: return text("请求已过期");
        case -12: return text("您目前不是单身，不符合结婚条件");
        case -11: return text("您的魅力值尚未达到要求,魅力值可以通过情侣模式获得");
        case -4: return text("您的戒指和求婚方不匹配,请购买对戒");
        case -3: return text("您没有准备结婚戒指,请去商城购买");
        case -2: return text("您的等级尚未达到要求");
        case -1: return text("昵称非法");
        default: return {};
        }
    }
    if (answer.answer != 0)
        return {};
    switch (answer.result) {
    case -15: return removed("对方已取消该申请");
    case 0: return removed(proposal ? "您已经拒绝对方求婚" : "您拒绝了离婚请求，系统将在7日后自动解除你们的结婚关系");
    default: return text("服务器错误");
    }
}

// A refusal that succeeds removes the mail without a box, hence the empty text. On the accepting
// side only 0 removes the mail and refreshes the player.
SAnswerOutcome RingAnswerOutcome(const SRingAnswer& answer)
{
    const auto text = [](const char* utf8) { return SAnswerOutcome{G(utf8), false, false}; };
    if (answer.answer != 0)
        return answer.result == 0 ? SAnswerOutcome{std::string(), true, false} : text("服务器错误");
    switch (answer.result) {
    case 0: return SAnswerOutcome{G("更换戒指成功"), true, true};
    case 1: return text("您尚未结婚,不能更换戒指");
    case 2: return text("戒指等级错误");
    case 3: return text("未准备相应的戒指");
    case 4: return text("该申请已过期");
    case -100: return text("数据库错误");
    default: return text("服务器错误");
    }
}

std::string RequesterFromTitle(std::string_view title, bool divorce)
{
    const std::string tail = G(divorce ? "的离婚请求" : "的求婚的宣言");
    if (divorce && title.size() < tail.size())
        return std::string(title);
    // For "abc的求婚的宣言" the match is at 3 and "abc" comes back; a title that starts with the phrase
    // gives an empty name.
    const std::size_t at = gbk::Find(title, tail);
    return std::string(at == std::string_view::npos ? title : title.substr(0, at));
}

} // namespace mail_msg
