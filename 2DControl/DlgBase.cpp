#include "2DControl/DlgBase.h"

#include "2DControl/QelUIMgr.h"

CDlgBase::CDlgBase()
{
    if (CQelUIMgr* ui = CQelUIMgr::GetInstance())
        ui->PushDialog(this);
}

CDlgBase::~CDlgBase()
{
    if (CQelUIMgr* ui = CQelUIMgr::GetInstance())
        ui->PopDialog(this);
}
