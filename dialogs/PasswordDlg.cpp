/*
 * Builds the modal password layout, wires its two buttons and moves the typed text from the edit
 * box into m_password, which OnCancel, TakePassword and the destructor each wipe.
 */
#include "dialogs/PasswordDlg.h"

#include "2DControl/CtlEdit.h"
#include "2DControl/Delegate.h"
#include "2DControl/QelUIMgr.h"
#include "dialogs/DialogHelpers.h"
#include "game/ScreenHelpers.h"

using screen_ui::Find;

CPasswordDlg::CPasswordDlg() { UseUnfoldEffects(); }

CPasswordDlg::~CPasswordDlg()
{
    WipeText(m_password);
    if (CQelUIMgr* ui = CQelUIMgr::GetInstance())
        ui->CloseDialogScreen();
}

void CPasswordDlg::Initialize()
{
    dialog_ui::CreateModalScreen(kLayout);
    m_closed = false;
    if (CCtlBase* ok = Find("Dialog-OK"))
        ok->GetClickList().Add(MakeDelegate(this, &CPasswordDlg::OnOK));
    m_closeControl = Find("Dialog-Cancel");
    if (m_closeControl)
        m_closeControl->GetClickList().Add(MakeDelegate(this, &CPasswordDlg::OnCancel));
    m_passwordBox = Find<CCtlEdit>("Dialog-Password");
}

EditText CPasswordDlg::TakePassword()
{
    // The copy has to come before the wipe, because the caller receives the text after the member
    // is cleared.
    EditText taken(m_password);
    WipeText(m_password);
    return taken;
}

void CPasswordDlg::OnOK(int, CCtlBase*, std::uint32_t)
{
    dialog_ui::TakeBoxText(m_passwordBox, m_password, true);
    StartClose();
}

void CPasswordDlg::OnCancel(int, CCtlBase*, std::uint32_t)
{
    // Drops text an earlier OK may have stored, so the owner finds none after a cancel.
    WipeText(m_password);
    StartClose();
}
