#include "dialogs/FamilyDlg.h"

#include "2DControl/QelUIMgr.h"
#include "dialogs/DialogHelpers.h"

CFamilyDlg::CFamilyDlg()
{
    m_enabled[kFade] = true;
    m_enabled[kRotation] = true;
    m_enabled[kScale] = true;
}

CFamilyDlg::~CFamilyDlg()
{
    CQelUIMgr* ui = CQelUIMgr::GetInstance();
    if (ui && IsInitialized())
        ui->CloseDialogScreen();
}

void CFamilyDlg::Initialize()
{
    dialog_ui::CreateModalScreen(kLayout);
    m_closed = false;
}

void CFamilyDlg::Update() {}

void CFamilyDlg::Close() { StartClose(); }

void CFamilyDlg::OnMessage(CMsg&) {}
