// The mailbox's answers to bills, proposals, divorce requests and ring
// changes: the request prepared by Accept or Refuse, sent after its
// confirmation, and what the server's answer does to the mail.
#include "dialogs/MailDlg.h"

#include "2DControl/MessageBoxDlg.h"
#include "2DControl/QelUIMgr.h"
#include "dialogs/MailMsg.h"
#include "game/MailList.h"
#include "game/PlayerMgr.h"
#include "game/ScreenHelpers.h"
#include "platform/Gbk.h"

#include <algorithm>
#include <string>

namespace {

constexpr int kCloseOnlyBox = 1;

SMailHeader* FindMail(std::int32_t mailId)
{
    CMailList* mails = CMailList::GetInstance();
    return mails ? mails->Find(mailId) : nullptr;
}

// A question with the nickname between its halves, put in as text, never
// read as a format.
std::string WithName(const char* before, const std::string& name, const char* after)
{
    return gbk::FromUtf8(before) + name + gbk::FromUtf8(after);
}

// Paying moves the player's coins, so the question names who bills him,
// for which item, and the mail's own text: the answer the client reads
// carries no price, and the server states the amount in the bill's text.
// The text is cut to what the box's lines hold.
std::string BillQuestion(const SMailHeader& bill, bool accept)
{
    constexpr std::size_t kTextBytes = 120;
    std::string question = WithName(accept ? "确定支付" : "确定拒绝支付", bill.sender, "的帐单吗？");
    if (bill.itemCode != kNoItem && !bill.itemName.empty())
        question += "\n" + gbk::FromUtf8("物品：") + bill.itemName;
    const std::string_view text = gbk::CutAt(bill.body, kTextBytes);
    if (!text.empty())
        question += "\n" + std::string(text) + (text.size() < bill.body.size() ? "..." : "");
    return question;
}

} // namespace

void CMailDlg::OnAccept(int, CCtlBase*, std::uint32_t)
{
    PrepareAnswer(true);
}

void CMailDlg::OnRefuse(int, CCtlBase*, std::uint32_t)
{
    PrepareAnswer(false);
}

void CMailDlg::PrepareAnswer(bool accept)
{
    const SMailHeader* header = FindMail(m_selectedMailId);
    if (!header)
        return;
    const std::uint8_t kind = header->mailKind;
    const std::int32_t mailId = header->mailId;
    std::string question;
    m_keptMailId = mailId;
    if (kind == kBillKind) {
        m_keptAnswerId = kMsgBillPayAck;
        mail_msg::WriteBillPayReq(m_keptRequest, mailId, accept);
        m_pendingBillAnswer = accept ? 1 : 2;
        question = BillQuestion(*header, accept);
    } else if (kind == kDivorceKind) {
        const std::string name = mail_msg::RequesterFromTitle(header->title, true);
        m_keptAnswerId = kMsgMarriageAnswerAck;
        mail_msg::WriteMarriageAnswerReq(m_keptRequest, mail_msg::kDivorceRequest, accept, name, mailId, kind);
        question = WithName(accept ? "确定要接受" : "确定要拒绝", name, "的离婚申请吗？");
    } else if (kind >= kFirstRingKind) {
        m_keptAnswerId = kMsgRingAnswerAck;
        mail_msg::WriteRingAnswerReq(m_keptRequest, accept, kind - 20, mailId);
        question = gbk::FromUtf8(accept ? "确定要更换戒指吗？" : "拒绝更换戒指吗？");
    } else if (kind >= kFirstProposalKind) {
        const std::string name = mail_msg::RequesterFromTitle(header->title, false);
        m_keptAnswerId = kMsgMarriageAnswerAck;
        mail_msg::WriteMarriageAnswerReq(m_keptRequest, mail_msg::kProposalRequest, accept, name, mailId, kind);
        question = WithName(accept ? "确定要接受" : "确定要拒绝", name, "的求婚吗？");
    } else {
        return;
    }
    AskConfirmation(question, &CMailDlg::OnAnswerConfirmed);
}

void CMailDlg::OnAnswerConfirmed(int result)
{
    m_boxAnswer = nullptr;
    if (result != CMessageBoxDlg::kOk) {
        m_pendingBillAnswer = 0;
        return;
    }
    CMsg request = m_keptRequest;
    // A request the connection refused has no answer to wait for: the list
    // stays usable and the bill's answer is forgotten.
    if (!m_answerWait.Send(request, m_keptAnswerId)) {
        m_pendingBillAnswer = 0;
        return;
    }
    m_owedAnswers.push_back({m_answerWait.LastRequest(), m_keptMailId, m_pendingBillAnswer});
    m_pendingBillAnswer = 0;
    screen_ui::Enable(m_ctl.mailList, false);
}

std::optional<CMailDlg::SOwedAnswer> CMailDlg::TakeAnswer(CMsg& message)
{
    const std::uint32_t request = m_answerWait.AnswerOf(message);
    if (request == 0)
        return std::nullopt;
    // The list waits for the answer to the last request only; one to an
    // earlier request, late, leaves it as it is.
    if (request == m_answerWait.LastRequest())
        EndAnswerWait();
    const auto owed = std::find_if(m_owedAnswers.begin(), m_owedAnswers.end(),
                                   [request](const SOwedAnswer& a) { return a.request == request; });
    if (owed == m_owedAnswers.end())
        return std::nullopt;
    const SOwedAnswer answer = *owed;
    m_owedAnswers.erase(owed);
    return answer;
}

void CMailDlg::EndAnswerWait()
{
    screen_ui::Enable(m_ctl.mailList, true);
}

void CMailDlg::OnAnswerTimedOut()
{
    // The server may yet carry the answer out: the list is the player's
    // again, but the answered mail is not answered twice, and the record
    // shows whether coins went.
    EndAnswerWait();
    Tell(CAnswerWait::TimeOutText());
    if (const SMailHeader* header = FindMail(m_selectedMailId))
        ShowButtons(*header);
    SendEmpty(kMsgPlayerInfoReq, false);
}

bool CMailDlg::IsAnswerOwed(std::int32_t mailId) const
{
    return std::any_of(m_owedAnswers.begin(), m_owedAnswers.end(), [&](const SOwedAnswer& a) {
        return a.mailId == mailId && m_answerWait.IsRequestOwed(a.request);
    });
}

void CMailDlg::ShowAnsweredButtons(std::int32_t mailId)
{
    if (mailId != m_selectedMailId)
        return;
    if (const SMailHeader* header = FindMail(mailId))
        ShowButtons(*header);
}

void CMailDlg::RemoveAnsweredMail(std::int32_t mailId)
{
    if (CMailList* mails = CMailList::GetInstance())
        mails->Remove(mailId);
    CMsg deleted;
    mail_msg::WriteMailStatus(deleted, kMsgMailDeleteAck, {mailId, 0});
    OnMailDeleted(deleted);
    if (m_selectedMailId == mailId)
        m_selectedMailId = -1;
}

void CMailDlg::Tell(const std::string& text)
{
    if (text.empty())
        return;
    CQelUIMgr* ui = CQelUIMgr::GetInstance();
    // A second answer in the same moment would take the first one's box
    // away before the player read it.
    if (ui && ui->IsMessageBoxShown() && ui->GetMessageBoxType() == kCloseOnlyBox && !m_told.empty() &&
        ui->GetMessageBoxText() == m_told) {
        m_told += "\n" + text;
        ui->SetMessageBoxText(m_told);
        return;
    }
    screen_ui::ShowBox(kCloseOnlyBox, text);
    m_told = text;
}

void CMailDlg::OnBillPaid(CMsg& message)
{
    const std::optional<SOwedAnswer> owed = TakeAnswer(message);
    if (!owed)
        return;
    std::int32_t result = 0;
    if (!mail_msg::ReadResult(message, result))
        return;
    Tell(mail_msg::BillPayText(result, owed->billAnswer));
    if (result == 0 && owed->billAnswer != 0)
        if (SMailHeader* header = FindMail(owed->mailId))
            header->mailKind = owed->billAnswer == 1 ? kPaidBillKind : kRefusedBillKind;
    ShowAnsweredButtons(owed->mailId);
    SendEmpty(kMsgPlayerInfoReq, true);
}

void CMailDlg::OnMarriageAnswer(CMsg& message)
{
    const std::optional<SOwedAnswer> owed = TakeAnswer(message);
    if (!owed)
        return;
    mail_msg::SMarriageAnswer answer;
    if (!mail_msg::ReadMarriageAnswerAck(message, answer)) {
        ShowAnsweredButtons(owed->mailId);
        return;
    }
    const mail_msg::SAnswerOutcome outcome = mail_msg::MarriageAnswerOutcome(answer);
    Tell(outcome.text);
    if (outcome.remove)
        RemoveAnsweredMail(owed->mailId);
    else
        ShowAnsweredButtons(owed->mailId);
    if (outcome.refreshPlayer)
        SendEmpty(kMsgPlayerInfoReq, false);
}

void CMailDlg::OnRingAnswer(CMsg& message)
{
    const std::optional<SOwedAnswer> owed = TakeAnswer(message);
    if (!owed)
        return;
    mail_msg::SRingAnswer answer;
    if (!mail_msg::ReadRingAnswerAck(message, answer)) {
        ShowAnsweredButtons(owed->mailId);
        return;
    }
    const mail_msg::SAnswerOutcome outcome = mail_msg::RingAnswerOutcome(answer);
    Tell(outcome.text);
    if (outcome.refreshPlayer)
        SendEmpty(kMsgPlayerInfoReq, false);
    if (outcome.remove)
        RemoveAnsweredMail(owed->mailId);
    else
        ShowAnsweredButtons(owed->mailId);
}
