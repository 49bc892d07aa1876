#include "game/StateMgr.h"

#include "2DControl/QelUIMgr.h"
#include "Lerko/Msg.h"
#include "game/Banner.h"
#include "game/GameNetHandler.h"
#include "platform/Gbk.h"

#include <string>

namespace {
constexpr std::uint16_t kBulletinMsg = 2016, kBannerMsg = 2055;
// Longest notice text; a longer one is cut.
constexpr std::size_t kMaxNotice = 1023;
} // namespace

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
void CStateMgr::OnMessage(CMsg& message)
{
    // The shared-data step of the routing; the room state and the screens
    // take their share once they exist.
    switch (message.GetID()) {
    case kBulletinMsg: {
        std::string notice;
        message.ReadString(notice);
        if (CBulletinBoard* board = CBulletinBoard::GetInstance())
            board->Show(std::string(gbk::CutAt(notice, kMaxNotice)));
        break;
    }
    case kBannerMsg:
        if (CBanner* banner = CBanner::GetInstance())
            banner->OnMessage(message);
        break;
    default:
        break;
    }
}
