/*
 * Switches between screens in two steps and passes received messages on. ChangeState only records
 * an accepted request; the next Update builds the new screen, then leaves and deletes the old one,
 * so a screen may ask for its successor from its own code without being destroyed under itself.
 * m_current and m_leaving own the two screens during a switch. OnMessage serves the shared data
 * first, then the room state, and last the current screen.
 */
#include "game/StateMgr.h"

#include "2DControl/QelUIMgr.h"
#include "Lerko/Msg.h"
#include "State/ScreenFactory.h"
#include "State/StateBase.h"
#include "System/LogMgr.h"
#include "game/Banner.h"
#include "game/FamilyInfo.h"
#include "game/GameMsg.h"
#include "game/GameNetHandler.h"
#include "game/ItemSlotList.h"
#include "game/PlayerMgr.h"
#include "game/RoomState.h"
#include "game/StateId.h"

namespace {
// Longest notice text; a longer one is cut.
constexpr std::size_t kMaxNotice = 1023;
} // namespace

// Indexed by screen number, so slot 0 stays unused; a null slot makes CreateScreen fall back to
// NewScreen.
std::array<CStateMgr::ScreenFactory, CStateMgr::kScreenCount + 1> CStateMgr::s_factories{};

CStateMgr::CStateMgr() = default;

CStateMgr::~CStateMgr() { DestroyStates(); }

void CStateMgr::RegisterScreen(std::int32_t number, ScreenFactory factory)
{
    if (number >= 1 && number <= kScreenCount)
        s_factories[std::size_t(number)] = factory;
}

IState* CStateMgr::CreateScreen(std::int32_t number)
{
    if (number >= 1 && number <= kScreenCount && s_factories[std::size_t(number)])
        return s_factories[std::size_t(number)]();
    return NewScreen(number);
}

void CStateMgr::Delete(std::unique_ptr<IState>& state)
{
    // Waits here as well, so that no path through this function deletes a screen beside its
    // loading thread.
    if (state)
        state->WaitForLoading();
    state.reset();
}

void CStateMgr::EndLoading(IState& state)
{
    // The thread is still inside the screen's own code and the UI layers:
    // neither Leave nor the deletion may run beside it. What it failed to
    // load no longer matters to a screen that is going.
    if (!state.IsLoadingThreadRunning())
        return;
    state.WaitForLoading();
    // The error text belongs to no single screen, so one left standing could be taken for a
    // failure of the screen that follows.
    if (IState::GetLoadingError()[0] != '\0') {
        LOG_EVENT(1, IState::GetLoadingError());
        IState::SetLoadingError("");
    }
}

void CStateMgr::StartLogin() { ChangeState(kStateLogin); }

bool CStateMgr::Accepts(std::int32_t number) const
{
    CGameNetHandler* net = CGameNetHandler::GetInstance();
    return (net && net->IsConnected()) || number == kStateLogin ||
           (number == kStateWeb && m_currentNumber == kStateLogin);
}

// Returns the number whether or not it was taken, so a caller that needs to know asks Accepts
// first. Several requests before an Update leave only the last.
std::int32_t CStateMgr::ChangeState(std::int32_t number)
{
    if (!Accepts(number))
        return number;
    CGameNetHandler* net = CGameNetHandler::GetInstance();
    m_requestedNumber = number;
    // Noted at the time of the request, since the connection may be gone by the time Update builds
    // the screen.
    m_requestedOnline = net && net->IsConnected();
    if (CQelUIMgr* ui = CQelUIMgr::GetInstance()) {
        ui->HideTip();
        ui->ActivateAllLayers();
        ui->CreateDialogScreen(nullptr);
        ui->CreatePopMenu(nullptr);
    }
    return number;
}

void CStateMgr::Update()
{
    // A request for the current number builds nothing. On a switch from 3 to 5 the previous number
    // becomes 3 and the current one 5 before the constructor runs, so it already sees the new
    // numbers.
    if (m_requestedNumber != 0 && m_requestedNumber != m_currentNumber) {
        m_previousNumber = m_currentNumber;
        m_currentNumber = m_requestedNumber;
        m_currentOnline = m_requestedOnline;
        // Cleared before the new screen is built, so that a request made by its constructor
        // survives until the next Update.
        m_requestedNumber = 0;
        // While the new screen is being constructed there is no current one, and GetCurrentState
        // returns null.
        m_leaving = std::move(m_current);
        m_current.reset(CreateScreen(m_currentNumber));
    }
    if (m_leaving) {
        // The thread must have ended before the last Update in the leaving phase, which works on
        // the same screen.
        EndLoading(*m_leaving);
        m_leaving->SetPhase(IState::kLeaving);
        m_leaving->Update();
        Delete(m_leaving);
    }
    // Runs in the frame of the switch too, so a new screen gets its first Update at once.
    if (m_current)
        m_current->Update();
}

void CStateMgr::Render()
{
    // A busy screen is still updated but not drawn.
    if (m_current && !m_current->IsBusy())
        m_current->Render();
}

void CStateMgr::DestroyStates()
{
    // The list holds pointers to the members, so Delete empties the members themselves and a
    // second call, such as the destructor's, finds nothing to do. Leave is called directly because
    // no further Update will bring the screens to it.
    for (std::unique_ptr<IState>* state : {&m_leaving, &m_current}) {
        if (*state) {
            EndLoading(**state);
            (*state)->Leave();
            Delete(*state);
        }
    }
}

bool CStateMgr::IsBusy() const { return m_current && m_current->IsBusy(); }

bool CStateMgr::IsLoading() const { return m_current && m_current->IsLoadingThreadRunning(); }

bool CStateMgr::OnMessage(CMsg& message)
{
    // The shared data first, so that a screen or dialog reacting to the
    // message finds it updated from that same message.
    switch (message.GetID()) {
    case kMsgPlayerInfoAck:
    case kMsgUserListAck:
    case kMsgFriendListAck:
    case kMsgFriendAddAck:
    case kMsgFriendDelAck:
    case kMsgBlackListAck:
    case kMsgBlackAddAck:
    case kMsgBlackDelAck:
        if (CPlayerMgr* players = CPlayerMgr::GetInstance())
            players->OnMessage(message);
        break;
    case kMsgBulletin:
        if (CBulletinBoard* board = CBulletinBoard::GetInstance()) {
            ByteReader in = game_msg::PayloadOf(message);
            board->Show(game_msg::Text(in, kMaxNotice + 1));
        }
        break;
    case kMsgBannerAck:
        if (CBanner* banner = CBanner::GetInstance())
            banner->OnMessage(message);
        break;
    case kMsgItemListAck:
        if (CItemSlotList* items = CItemSlotList::GetInstance())
            items->OnMessage(message);
        break;
    case kMsgFriendNotice:
        if (CFriendNoticeQueue* notices = CFriendNoticeQueue::GetInstance())
            notices->OnMessage(message);
        break;
    case kMsgFamilyInfoAck:
    case kMsgFamilyQuitAck:
    case kMsgFamilyListAck:
        if (CFamilyInfo* family = CFamilyInfo::GetInstance())
            family->OnMessage(message);
        break;
    // Other messages touch no shared data here but still go on to the room state and the screen.
    default:
        break;
    }
    // Without a room state every message passes.
    CRoomState* room = CRoomState::GetInstance();
    const bool pass = room ? room->OnMessage(message) : true;
    message.Clear();
    // A message that arrives while the screen is busy, or that the room state holds back, is not
    // kept for later. The result is the room state's flag alone and does not tell whether a screen
    // received the message.
    if (m_current && pass && !m_current->IsBusy())
        m_current->OnMessage(message);
    return pass;
}
