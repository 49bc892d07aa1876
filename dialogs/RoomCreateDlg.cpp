/*
 * Turns the two typed boxes into one request to create a room and then closes. Initialize builds
 * the screen and keeps pointers to the boxes; OnOK takes their texts, settles the name, writes the
 * message and hands it to the network handler.
 */
#include "dialogs/RoomCreateDlg.h"

#include "2DControl/CtlEdit.h"
#include "2DControl/Delegate.h"
#include "2DControl/QelUIMgr.h"
#include "Lerko/Msg.h"
#include "dialogs/DialogHelpers.h"
#include "dialogs/DialogMsg.h"
#include "game/GameNetHandler.h"
#include "game/PlayerMgr.h"
#include "game/ScreenHelpers.h"

#include <cstring>

namespace {

// The name of a room created without one: "%s的舞蹈室" with the nickname.
constexpr const char* kDefaultNameSuffix = "\xB5\xC4\xCE\xE8\xB5\xB8\xCA\xD2";

} // namespace

using screen_ui::Find;

CRoomCreateDlg::CRoomCreateDlg() { UseUnfoldEffects(); }

CRoomCreateDlg::~CRoomCreateDlg()
{
    WipeText(m_password);
    if (CQelUIMgr* ui = CQelUIMgr::GetInstance())
        ui->CloseDialogScreen();
}

void CRoomCreateDlg::Initialize()
{
    dialog_ui::CreateModalScreen(kLayout);
    m_closed = false;
    if (CCtlBase* ok = Find("Dialog-OK"))
        ok->GetClickList().Add(MakeDelegate(this, &CRoomCreateDlg::OnOK));
    m_closeControl = Find("Dialog-Cancel");
    if (m_closeControl)
        m_closeControl->GetClickList().Add(MakeDelegate(this, &CRoomCreateDlg::OnCancel));
    m_nameBox = Find<CCtlEdit>("roomname");
    m_passwordBox = Find<CCtlEdit>("password");
}

void CRoomCreateDlg::OnOK(int, CCtlBase*, std::uint32_t)
{
    EditText typed;
    dialog_ui::TakeBoxText(m_nameBox, typed, false);
    dialog_ui::TakeBoxText(m_passwordBox, m_password, true);
    if (typed.empty()) {
        const SUserInfo* local = CPlayerMgr::GetInstance() ? CPlayerMgr::GetInstance()->GetLocalPlayer() : nullptr;
        // Without a local player the name is the suffix alone.
        m_roomName = (local ? local->nickname : std::string()) + kDefaultNameSuffix;
    } else {
        m_roomName = m_filter.Filter(typed.c_str());
    }
    CMsg message;
    dialog_msg::WriteCreateRoomReq(message, m_roomName.c_str(), m_password.c_str());
    // The message holds its own copy by now, so the dialog's can go before the send.
    WipeText(m_password);
    if (CGameNetHandler* net = screen_ui::Net())
        net->Send(&message, true, 0);
    // Cleared only after Send, which needs the bytes. A plain memset could be dropped by the
    // compiler as a write nobody reads; explicit_bzero is not.
    explicit_bzero(message.GetBuff(), message.GetTotalSize());
    StartClose();
}

void CRoomCreateDlg::OnCancel(int, CCtlBase*, std::uint32_t) { StartClose(); }
