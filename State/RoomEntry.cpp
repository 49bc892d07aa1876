/*
 * Wires the shared invitation handling to a password dialog and to the request that enters a room,
 * then passes the server's answer on to the screen. The constructor's callbacks point back at this
 * object. A locked room's number waits in m_roomToJoin until Tick finds the dialog closed.
 */
#include "State/RoomEntry.h"

#include "Lerko/Msg.h"
#include "State/ScreenMsg.h"
#include "dialogs/PasswordDlg.h"
#include "game/MailList.h"
#include "game/ScreenHelpers.h"

CRoomEntry::CRoomEntry()
{
    m_invitation.inviterLength = kInviterLength;
    m_invitation.canAnswer = [this] { return CanAnswer(); };
    m_invitation.askPassword = [this](std::uint32_t room) {
        m_roomToJoin = std::int32_t(room);
        // A dialog already open is kept and from then on serves the newer room.
        if (!m_passwordDlg)
            m_passwordDlg = new CPasswordDlg;
    };
    m_invitation.enter = [](std::uint32_t room) { room_invite::SendIntoRoomReq(room, ""); };
}

CRoomEntry::~CRoomEntry() { DeleteDialogs(); }

void CRoomEntry::OnInviteAck(CMsg& message)
{
    if (CanAnswer())
        m_invitation.OnInviteAck(message);
}

void CRoomEntry::OnEnterRoomAck(CMsg& message)
{
    const screen_msg::IntoRoomAck ack = screen_msg::ReadIntoRoomAck(message);
    if (!ack.read)
        return;
    if (ack.status == 0) {
        if (entered)
            entered();
        return;
    }
    const std::string text = screen_msg::IntoRoomRefusalText(ack.code);
    if (!text.empty())
        screen_ui::ShowBox(1, text);
}

void CRoomEntry::OnMailCheckAck(CMsg& message)
{
    if (CMailList* mail = CMailList::GetInstance())
        mail->OnMailCheck(message);
}

void CRoomEntry::Tick()
{
    if (!m_passwordDlg)
        return;
    m_passwordDlg->Tick();
    if (!m_passwordDlg->IsClosed())
        return;
    // Taken out before the dialog is deleted, and wiped below whether or not a request was sent.
    EditText password = static_cast<CPasswordDlg*>(m_passwordDlg)->TakePassword();
    // The screen may have started to leave while the box was open.
    if (!password.empty() && m_roomToJoin >= 0 && CanAnswer())
        room_invite::SendIntoRoomReq(std::uint32_t(m_roomToJoin), password.c_str());
    WipeText(password);
    delete m_passwordDlg;
    m_passwordDlg = nullptr;
}

void CRoomEntry::DeleteDialogs()
{
    // Tick may have deleted the dialog already; its null pointer makes this a no-op.
    delete m_passwordDlg;
    m_passwordDlg = nullptr;
}
