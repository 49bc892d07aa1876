// What reaches the song screen during a song: the start value, the other
// dancers' section reports, milestones and show-time dances, the host's note
// data, a player leaving, the answer to the onlooker's way out, and chat.
#include "State/StateGameplay.h"

#include "State/GameplayMsg.h"
#include "State/RoomMsg.h"
#include "game/ChatSend.h"
#include "game/GameMsg.h"

void CStateGameplay::OnMessage(CMsg& message)
{
    switch (message.GetID()) {
    case kMsgGameReadyAck:
        if (const auto value = gameplay_msg::ReadGameReadyAck(message))
            StartSong(*value);
        return;
    case kMsgSectionReportAck:
        OnSectionReport(message);
        return;
    case kMsgComboMilestoneAck:
        OnComboMilestoneAck(message);
        return;
    case kMsgJudgeMilestoneAck:
        OnJudgeMilestoneAck(message);
        return;
    case kMsgGameplayStatusAck:
        OnGameplayStatusAck(message);
        return;
    case kMsgNoteDataAck:
        OnNoteDataAck(message);
        return;
    case kMsgRoomLeaveAck:
        OnLeaveRoomAck(message);
        return;
    case kMsgRoomLeaveBCAck:
        OnPlayerLeft(message);
        return;
    default:
        // The results (4018) belong to the song's end, not in this build.
        return;
    }
}

void CStateGameplay::BindChat() {}
void CStateGameplay::OnSectionReport(CMsg&) {}
void CStateGameplay::OnPlayerLeft(CMsg&) {}
void CStateGameplay::AddChatLine(const std::string&, std::uint32_t, const std::string&) {}
