/*
 * Puts up an empty screen with a notice and runs one leave exchange with the server. Closing the
 * notice or pressing Escape reaches LeaveRoom, which sends the request and raises m_leaving.
 * OnMessage takes the answer only while that flag is up, and OnUpdate finishes the change to the
 * lobby once it is ready.
 */
#include "State/StateRoomStub.h"

#include "2DControl/CtlStatic.h"
#include "2DControl/Delegate.h"
#include "2DControl/MessageBoxDlg.h"
#include "2DControl/QelUIMgr.h"
#include "Lerko/Msg.h"
#include "State/ScreenMsg.h"
#include "game/GameMsg.h"
#include "game/ScreenHelpers.h"
#include "game/StateId.h"
#include "platform/Gbk.h"

void CStateRoomStub::Initialize()
{
    CQelUIMgr* ui = CQelUIMgr::GetInstance();
    if (!ui)
        return;
    // No layout yet: an empty main layer with the one-pixel control that
    // hears Escape, as a layout would have.
    ui->ClearMainScreen();
    if (CCtlStatic* root = ui->GetLayer(IUIMgr::kMainLayer)) {
        auto* escape = new CCtlStatic;
        const RECT pixel{0, 0, 1, 1};
        escape->Create(nullptr, &pixel, root, 0);
        escape->GetKeyUpList().Add(MakeDelegate(ui, &CQelUIMgr::OnScreenKeyUp));
    }
    ui->EnableMainScreen(true);
    if (ui->IsFading())
        ui->ReverseFade();
    screen_ui::ShowBox(1, gbk::FromUtf8("舞蹈房间还没有加入这个版本的客户端"));
    if (CMessageBoxDlg* box = ui->GetMessageBox())
        box->GetResultList().Add(MakeDelegate(this, &CStateRoomStub::OnBoxClosed));
}

void CStateRoomStub::Leave()
{
    if (CQelUIMgr* ui = CQelUIMgr::GetInstance())
        ui->ClearMainScreen();
}

void CStateRoomStub::OnUpdate()
{
    m_change.Tick();
    if (m_change.IsReady())
        m_change.Complete();
}

void CStateRoomStub::OnBoxClosed(int) { LeaveRoom(); }

void CStateRoomStub::LeaveRoom()
{
    // One request at a time: m_leaving covers the wait for the answer, IsPending the time from the
    // answer to the lobby.
    if (m_leaving || m_change.IsPending())
        return;
    if (!screen_ui::SendEmpty(kMsgRoomLeaveReq, true))
        return;
    // Raised only after the send succeeded, or a failed one would block every later try.
    m_leaving = 1;
    screen_ui::ShowBox(0, gbk::FromUtf8("退回大厅……"));
}

void CStateRoomStub::OnMessage(CMsg& message)
{
    if (message.GetID() != kMsgRoomLeaveAck || !m_leaving)
        return;
    m_leaving = 0;
    ByteReader in = game_msg::PayloadOf(message);
    const std::int32_t status = game_msg::I32(in);
    if (!in.Ok() || status != 0) {
        // A refusal or a short answer takes the wait box down, so the player can use the screen
        // again.
        if (CQelUIMgr* ui = CQelUIMgr::GetInstance())
            ui->CloseTopDialog();
        return;
    }
    // The wait box stays up until the lobby opens.
    m_change.Request(kStateLobby, std::string());
}
