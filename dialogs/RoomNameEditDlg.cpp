/*
 * Sends a typed room name to the server and closes. Initialize finds the box, and OnOK filters its
 * text, keeps it in m_roomName and writes it into the request.
 */
#include "dialogs/RoomNameEditDlg.h"

#include "2DControl/CtlEdit.h"
#include "2DControl/Delegate.h"
#include "2DControl/QelUIMgr.h"
#include "Lerko/Msg.h"
#include "dialogs/DialogHelpers.h"
#include "dialogs/DialogMsg.h"
#include "game/GameNetHandler.h"
#include "game/ScreenHelpers.h"

using screen_ui::Find;

CRoomNameEditDlg::CRoomNameEditDlg() { UseUnfoldEffects(); }

CRoomNameEditDlg::~CRoomNameEditDlg()
{
    if (CQelUIMgr* ui = CQelUIMgr::GetInstance())
        ui->CloseDialogScreen();
}

void CRoomNameEditDlg::Initialize()
{
    dialog_ui::CreateModalScreen(kLayout);
    m_closed = false;
    if (CCtlBase* ok = Find("OK"))
        ok->GetClickList().Add(MakeDelegate(this, &CRoomNameEditDlg::OnOK));
    m_closeControl = Find("Cancle");
    if (m_closeControl)
        m_closeControl->GetClickList().Add(MakeDelegate(this, &CRoomNameEditDlg::OnCancel));
    m_nameBox = Find<CCtlEdit>("RoomName");
}

void CRoomNameEditDlg::OnOK(int, CCtlBase*, std::uint32_t)
{
    // Closing starts first, so the early return for an empty box closes the dialog too; the rest
    // of the handler still runs.
    StartClose();
    EditText typed;
    dialog_ui::TakeBoxText(m_nameBox, typed, false);
    if (typed.empty())
        return;
    // The filtered name is both kept and sent, so GetRoomName gives exactly what the request
    // carried.
    m_roomName = m_filter.Filter(typed.c_str());
    CMsg message;
    dialog_msg::WriteRoomNameReq(message, m_roomName.c_str());
    if (CGameNetHandler* net = screen_ui::Net())
        net->Send(&message, true, 0);
}

void CRoomNameEditDlg::OnCancel(int, CCtlBase*, std::uint32_t) { StartClose(); }
