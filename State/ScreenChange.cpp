#include "State/ScreenChange.h"

#include "2DControl/QelUIMgr.h"
#include "game/BGMgr.h"
#include "game/StateMgr.h"

namespace {

bool Accepted(std::int32_t next)
{
    const CStateMgr* states = CStateMgr::GetInstance();
    return !states || states->Accepts(next);
}

} // namespace

bool CScreenChange::Request(std::int32_t next, bool disableMain)
{
    if (!Accepted(next))
        return false;
    if (CQelUIMgr* ui = CQelUIMgr::GetInstance())
        ui->StartFadeOut(kFadeMs);
    Arm(next);
    if (disableMain)
        HoldMainLayer();
    return true;
}

void CScreenChange::Arm(std::int32_t next)
{
    m_next = next;
    m_pending = 1;
}

void CScreenChange::HoldMainLayer()
{
    if (CQelUIMgr* ui = CQelUIMgr::GetInstance())
        ui->EnableMainScreen(false);
    m_reenableMain = 1;
}

void CScreenChange::Tick()
{
    CQelUIMgr* ui = CQelUIMgr::GetInstance();
    if (!ui)
        return;
    if (m_pending && !Accepted(m_next)) {
        m_pending = 0;
        ui->ReverseFade();
        // A box over the screen gives the main layer back when it closes.
        if (ui->IsMessageBoxShown())
            m_reenableMain = 0;
    }
    if (m_pending && ui->IsFadeDone()) {
        m_pending = 0;
        if (CBGMgr* scenes = CBGMgr::GetInstance())
            scenes->ChangeScene(m_next);
        if (CStateMgr* states = CStateMgr::GetInstance())
            states->ChangeState(m_next);
        ui->EnableMainScreen(false);
    }
    if (!ui->IsFading() && m_reenableMain) {
        ui->EnableMainScreen(true);
        m_reenableMain = 0;
    }
}
