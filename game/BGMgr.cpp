#include "game/BGMgr.h"

#include "game/GameNetHandler.h"

CBGMgr::CBGMgr() = default;
CBGMgr::~CBGMgr() = default;

void CBGMgr::ChangeScene(std::int32_t number)
{
    CGameNetHandler* net = CGameNetHandler::GetInstance();
    if ((net && net->IsConnected()) || number == 1)
        m_requestedNumber = number;
    else if (m_currentNumber == 1)
        m_requestedNumber = 13;
}

void CBGMgr::Update()
{
    if (m_requestedNumber != 0 && m_requestedNumber != m_currentNumber) {
        m_previousNumber = m_currentNumber;
        m_currentNumber = m_requestedNumber;
    }
    m_requestedNumber = 0;
}

void CBGMgr::Shutdown() {}
