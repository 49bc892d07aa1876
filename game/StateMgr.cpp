#include "game/StateMgr.h"

CStateMgr::CStateMgr() = default;
CStateMgr::~CStateMgr() = default;

void CStateMgr::StartLogin() { m_requestedNumber = 1; }

std::int32_t CStateMgr::ChangeState(std::int32_t number)
{
    m_requestedNumber = number;
    return number;
}

void CStateMgr::Update()
{
    if (m_requestedNumber != 0) {
        m_currentNumber = m_requestedNumber;
        m_requestedNumber = 0;
    }
}

void CStateMgr::Render() {}
void CStateMgr::DestroyStates() {}
