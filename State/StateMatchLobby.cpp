#include "State/StateMatchLobby.h"

#include "2DControl/CtlInput.h"
#include "2DControl/CtlNumLabel.h"
#include "State/ScreenMsg.h"
#include "game/ScreenHelpers.h"
#include "game/StateId.h"
#include "platform/Gbk.h"

namespace {

const CStateLobby::SForm kMatchForm{kStateMatchLobby, "MatchLobby", kStateMatchRoom, true};

CCtlBase* ReturnButton() { return screen_ui::Find("returnlubbysel"); }

} // namespace

CStateMatchLobby::CStateMatchLobby() : CStateLobby(kMatchForm) {}

void CStateMatchLobby::OnUpdate()
{
    ShowMatchClock(m_clock);
    CStateLobby::OnUpdate();
}

void CStateMatchLobby::OnReturn()
{
    // Refused while the button is locked, or while a box or dialog holds
    // the screen (a disabled main layer), as the button itself would be.
    const auto* button = dynamic_cast<const CCtlInput*>(ReturnButton());
    if (m_returnLocked || (button && button->IsDisabled()))
        return;
    CStateLobby::OnReturn();
}

void CStateMatchLobby::OnMessage(CMsg& message)
{
    switch (message.GetID()) {
    case kMsgMatchInfoAck:
        if (const auto ack = screen_msg::ReadMatchInfoAck(message); ack.read)
            m_clock.SetMatchTime(ack.value);
        return;
    case kMsgMatchRankAck:
        if (const auto ack = screen_msg::ReadMatchRankAck(message); ack.read)
            if (auto* bonus = screen_ui::Find<CCtlNumLabel>("bonus"))
                bonus->SetNumber(std::int32_t(ack.value));
        return;
    case kMsgMatchNoticeAck:
        m_returnLocked = 1;
        if (CCtlBase* button = ReturnButton())
            button->SetEnabled(false);
        return;
    case kMsgChannelExitAck:
        // The server sends the player back: the way opens and he goes,
        // whatever box or dialog holds the screen.
        m_returnLocked = 0;
        if (CCtlBase* button = ReturnButton())
            button->SetEnabled(true);
        RequestScreen(kStateLobbySel, gbk::FromUtf8("退回服务器选择界面……"));
        return;
    default:
        CStateLobby::OnMessage(message);
        return;
    }
}
