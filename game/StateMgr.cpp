#include "game/StateMgr.h"

#include "2DControl/QelUIMgr.h"
#include "game/GameNetHandler.h"

CStateMgr::CStateMgr() = default;
CStateMgr::~CStateMgr() = default;

void CStateMgr::StartLogin() { ChangeState(1); }

std::int32_t CStateMgr::ChangeState(std::int32_t number)
{
    CQelUIMgr* ui = CQelUIMgr::GetInstance();
    if (ui)
        ui->HideTip();
    CGameNetHandler* net = CGameNetHandler::GetInstance();
    if ((net && net->IsConnected()) || number == 1)
        m_requestedNumber = number;
    if (number == 13 && m_currentNumber == 1)
        m_requestedNumber = 13;
    if (ui) {
        ui->ActivateAllLayers();
        ui->CreateDialogScreen(nullptr);
        ui->CreatePopMenu(nullptr);
    }
    return number;
}

void CStateMgr::Update()
{
    if (m_requestedNumber != 0 && m_requestedNumber != m_currentNumber) {
        m_previousNumber = m_currentNumber;
        m_currentNumber = m_requestedNumber;
        m_requestedNumber = 0;
    }
}

void CStateMgr::Render() {}
void CStateMgr::DestroyStates() {}
void CStateMgr::OnMessage(CMsg&) {}
