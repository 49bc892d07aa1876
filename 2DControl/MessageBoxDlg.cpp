#include "2DControl/MessageBoxDlg.h"

#include "2DControl/QelUIMgr.h"

CMessageBoxDlg::CMessageBoxDlg(int type, int flag) : m_type(type), m_flag(flag)
{
    if (CQelUIMgr* ui = CQelUIMgr::GetInstance())
        ui->PopDialog(this);
}

void CMessageBoxDlg::Press(int result)
{
    if (m_closed)
        return;
    m_closed = true;
    m_result.Fire1(result);
}
