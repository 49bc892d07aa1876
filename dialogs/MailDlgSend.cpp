// The mailbox's send window: its four ways in, the stationery of the
// letter paper in use, the friend picker, sending and the server's answer.
#include "dialogs/DialogHelpers.h"
#include "dialogs/MailDlg.h"

#include "2DControl/CtlButton.h"
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlListCtrl.h"
#include "dialogs/MailMsg.h"
#include "dialogs/PlayerListMsg.h"
#include "game/ItemSlotList.h"
#include "game/PlayerMgr.h"
#include "game/ScreenHelpers.h"
#include "platform/Gbk.h"

#include <string>
#include <vector>

namespace {

constexpr int kCloseOnlyBox = 1;
// The active item kind of the letter paper.
constexpr int kLetterPaperKind = 13;

// The letter-paper items and the stationery each gives.
constexpr struct {
    // Item codes have gaps, so each stationery index is written out beside its code instead of
    // being calculated from it.
    std::int32_t item;
    std::uint8_t index;
} kStationery[] = {
    {100729, 1}, {100730, 2}, {100731, 3}, {100732, 4},   {100733, 5},   {100759, 6},   {100761, 7},
    {100763, 8}, {100765, 9}, {100767, 10}, {100769, 11}, {100771, 12}, {100773, 13},
};

// Accepts a null button, so callers need not check whether the control was found.
void Untick(CCtl3StateButton* button)
{
    if (button)
        button->SetTicked(false);
}

} // namespace

using screen_ui::Enable;

// Searches the table for the code: 100759 gives 6, which MailKindOf turns into mail kind 8. A code
// that isn't listed gives 0, the plain mail of kind 0.
std::uint8_t CMailDlg::StationeryOf(std::int32_t itemCode)
{
    for (const auto& s : kStationery)
        if (s.item == itemCode)
            return s.index;
    return 0;
}

// Goes from the local player's active letter paper to its slot, from the slot to the item there,
// and from the item's code to the stationery. If a step finds nothing, the result is 0.
std::uint8_t CMailDlg::GetStationeryIndex()
{
    const CPlayerMgr* players = CPlayerMgr::GetInstance();
    const SUserInfo* local = players ? players->GetLocalPlayer() : nullptr;
    const CItemSlotList* items = CItemSlotList::GetInstance();
    if (!local || !items)
        return 0;
    const std::uint16_t slot = local->activeItems[kLetterPaperKind].slot;
    const SItemSlot* paper = slot == kNoSlot ? nullptr : items->FindBySlot(slot);
    return paper ? StationeryOf(paper->itemCode) : 0;
}

// Only stores the name; the window opens at the next Update. A second call before then replaces
// the first name, while an empty one leaves it in place.
void CMailDlg::SetMailAddress(const std::string& nickname)
{
    if (nickname.empty())
        return;
    m_pendingReceiver = std::string(gbk::CutAt(nickname, mail_msg::kNicknameBytes));
}

void CMailDlg::Update()
{
    // Checked before the early return below, so the answer wait runs out on time even when no
    // receiver is pending.
    if (m_answerWait.Update())
        OnAnswerTimedOut();
    if (m_pendingReceiver.empty())
        return;
    OpenSendWindow();
    m_pendingReceiver.clear();
    m_familyMail = 0;
    UseStationery();
}

// The mail list is disabled while the window is open, so each path that closes the window has to
// enable it again.
void CMailDlg::OpenSendWindow()
{
    screen_ui::Show(m_ctl.sendWindow, true);
    Enable(m_ctl.sendWindow, true);
    Enable(m_ctl.mailList, false);
}

// Keeps the index in m_stationery for sending, so a mail goes out on the stationery shown here
// even if the paper in use changes while it is written.
void CMailDlg::UseStationery()
{
    m_stationery = GetStationeryIndex();
    for (CCtlBase* picture : m_ctl.stationeries)
        screen_ui::Show(picture, false);
    // Index 0 has a picture too, shown when no letter paper is in use; the highest table index,
    // 13, is the last of the 14 pictures.
    if (m_stationery < kStationeries)
        screen_ui::Show(m_ctl.stationeries[m_stationery], true);
}

void CMailDlg::HideFriendPicker()
{
    screen_ui::Show(m_ctl.friends, false);
    Enable(m_ctl.friends, false);
}

void CMailDlg::CloseSendWindow()
{
    Enable(m_ctl.sendWindow, false);
    screen_ui::Show(m_ctl.sendWindow, false);
    Enable(m_ctl.mailList, true);
    screen_ui::Show(m_ctl.friendFrame, false);
    Untick(m_ctl.friendButton);
    HideFriendPicker();
    for (CCtlEdit* box : {m_ctl.address, m_ctl.title, m_ctl.text})
        dialog_ui::SetBoxText(box, "");
}

void CMailDlg::OnNewMail(int, CCtlBase*, std::uint32_t)
{
    OpenSendWindow();
    screen_ui::Show(m_ctl.friendButton, true);
    Enable(m_ctl.friendButton, true);
    Enable(m_ctl.address, true);
    m_familyMail = 0;
    UseStationery();
}

void CMailDlg::OnReply(int, CCtlBase*, std::uint32_t)
{
    const std::int32_t row = m_ctl.rows ? m_ctl.rows->GetSelectedIndex() : -1;
    std::string sender;
    // A missing list leaves row at -1, so this test also guards the pointer. It comes before the
    // window opens: without a sender nothing changes.
    if (row < 0 || !m_ctl.rows->GetCellText(row, kSenderColumn, sender))
        return;
    OpenSendWindow();
    dialog_ui::SetBoxText(m_ctl.address, sender);
    m_familyMail = 0;
    UseStationery();
}

void CMailDlg::OnFamilyMail(int, CCtlBase*, std::uint32_t)
{
    OpenSendWindow();
    screen_ui::Show(m_ctl.friendButton, false);
    // This text is only for display, as the family request carries no receiver, but it also gets
    // the mail past the empty receiver check in OnSendClicked.
    dialog_ui::SetBoxText(m_ctl.address, gbk::FromUtf8("家族全体成员"));
    Enable(m_ctl.address, false);
    m_familyMail = 1;
}

void CMailDlg::OnCloseSend(int, CCtlBase*, std::uint32_t)
{
    CloseSendWindow();
}

void CMailDlg::OnFriendButton(int, CCtlBase*, std::uint32_t)
{
    CCtlReportList* friends = m_ctl.friends;
    // Open means both visible and enabled: sending hides the list without disabling it, and the
    // next click must then open it again.
    const bool open = friends && friends->IsVisible() && !friends->IsDisabled();
    screen_ui::Show(m_ctl.friendFrame, !open);
    screen_ui::Show(friends, !open);
    Enable(friends, !open);
}

void CMailDlg::OnFriendList(CMsg& message)
{
    std::int32_t status = 0;
    std::vector<std::string> names;
    if (!player_list_msg::ReadFriendListAck(message, status, names) || status != 0 || !m_ctl.friends)
        return;
    // Appended: the picker keeps what an earlier answer listed.
    const auto& columns = m_ctl.friends->GetColumns();
    for (const std::string& name : names) {
        const std::int32_t row = m_ctl.friends->AddItem(name.c_str());
        // A negative row means nothing was added, and without a column there is no font to take.
        if (row >= 0 && !columns.empty())
            m_ctl.friends->SetItemText(row, 0, name.c_str(), columns[0].font, 0);
    }
    m_ctl.friends->UpdateScrollRange();
}

void CMailDlg::OnFriendPicked(CCtlBase*, int)
{
    // Reads the list's own selection; the row passed in is not used.
    const std::int32_t row = m_ctl.friends ? m_ctl.friends->GetSelectedIndex() : -1;
    std::string name;
    if (row < 0 || !m_ctl.friends->GetCellText(row, 0, name))
        return;
    dialog_ui::SetBoxText(m_ctl.address, name);
    HideFriendPicker();
    Untick(m_ctl.friendButton);
    screen_ui::Show(m_ctl.friendFrame, false);
}

void CMailDlg::OnSendClicked(int, CCtlBase*, std::uint32_t)
{
    const std::string receiver = dialog_ui::BoxText(m_ctl.address);
    // Only the receiver is required; an empty title or text is sent as it is.
    if (receiver.empty()) {
        screen_ui::ShowBox(kCloseOnlyBox, gbk::FromUtf8("收件人不能为空"));
        return;
    }
    const std::string title = dialog_ui::BoxText(m_ctl.title), body = dialog_ui::BoxText(m_ctl.text);
    Untick(m_ctl.friendButton);
    screen_ui::Show(m_ctl.friendFrame, false);
    screen_ui::Show(m_ctl.friends, false);
    CMsg request;
    if (m_familyMail == 0)
        mail_msg::WriteMailSendReq(request, receiver, title, body, MailKindOf(m_stationery));
    else
        mail_msg::WriteFamilyMailReq(request, title, body);
    // The window and its text stay until OnMailSent reads result 0, so a refused mail can be
    // corrected and sent again.
    Send(request, true);
    SendEmpty(kMsgPlayerInfoReq, true);
}

void CMailDlg::OnMailSent(CMsg& message)
{
    std::int32_t result = 0;
    if (!mail_msg::ReadResult(message, result))
        return;
    // A result without a text opens no box, but still decides below whether the window closes.
    if (const std::string text = mail_msg::MailSendText(result); !text.empty())
        screen_ui::ShowBox(kCloseOnlyBox, text);
    if (result != 0)
        return;
    Enable(m_ctl.sendWindow, false);
    screen_ui::Show(m_ctl.sendWindow, false);
    Enable(m_ctl.mailList, true);
    Untick(m_ctl.friendButton);
    HideFriendPicker();
    for (CCtlEdit* box : {m_ctl.address, m_ctl.title, m_ctl.text})
        dialog_ui::SetBoxText(box, "");
}
