/*
 * Takes down the dialog, fade and main screen left over from before, then puts up a message box.
 * The developer menu is requested when the box reports a result, or at once when there is no box
 * to wait for.
 */
#include "State/StateHouseStub.h"

#if TARNWICK_DEV_SCREENS

#include "2DControl/Delegate.h"
#include "2DControl/MessageBoxDlg.h"
#include "2DControl/QelUIMgr.h"
#include "game/ScreenHelpers.h"
#include "game/StateId.h"
#include "platform/Gbk.h"

void CStateHouseStub::Initialize()
{
    CQelUIMgr* ui = CQelUIMgr::GetInstance();
    if (!ui)
        return;
    // The screen before handed over with a fade and a wait box.
    ui->CloseTopDialog();
    ui->StopFade();
    ui->ClearMainScreen();
    ui->EnableMainScreen(true);
    screen_ui::ShowBox(1, gbk::FromUtf8("这个版本的客户端还没有小屋，关闭后回到开发菜单。"));
    if (CMessageBoxDlg* box = ui->GetMessageBox())
        box->GetResultList().Add(MakeDelegate(this, &CStateHouseStub::OnBoxClosed));
    else
        m_change.Request(kStateDbgMenu, true);
}

// The result is ignored, so any answer leads to the menu.
void CStateHouseStub::OnBoxClosed(int) { m_change.Request(kStateDbgMenu, true); }

#endif // TARNWICK_DEV_SCREENS
