#include "game/RoomState.h"

#include "Lerko/Msg.h"
#include "game/GameMsg.h"
#include "game/PlayerMgr.h"

#include <algorithm>

namespace {

constexpr std::array<std::uint16_t, 17> kRoomMessages = {2005, 3001, 3003, 3004, 3006, 3007, 3009, 3010, 3014,
                                                         3022, 3026, 4001, 4003, 4005, 4007, 4009, 7522};

} // namespace

CRoomState::CRoomState() = default;
CRoomState::~CRoomState() = default;

bool CRoomState::IsRoomMessage(std::uint16_t id)
{
    return std::find(kRoomMessages.begin(), kRoomMessages.end(), id) != kRoomMessages.end();
}

bool CRoomState::OnMessage(CMsg& message)
{
    const std::uint16_t id = message.GetID();
    if (IsRoomMessage(id))
        return acceptRoomMessages != 0;
    if (id == kMsgGameResults)
        resultArrived = 1;
    return true;
}

void CRoomState::Reset()
{
    seats.fill(nullptr);
    seatStates.fill(kSeatOpen);
    roomName.clear();
    roomNumber = 0;
    taskMode = 0;
    sceneOption = 0;
    subMode = 0;
    resultArrived = 0;
    speedSetLocally = 0;
    roomOption = 0;
    optionFlag = 0;
    difficultyClass = 255;
}

int CRoomState::CountOccupiedSeats() const
{
    return int(std::count(seatStates.begin(), seatStates.begin() + kDancerSeats, kSeatOccupied));
}

int CRoomState::CountTeams() const
{
    int teams = 0;
    for (std::uint8_t team = 0; team < 4; ++team) {
        teams += std::any_of(seats.begin(), seats.begin() + kDancerSeats,
                             [team](const SUserInfo* p) { return p && p->team == team; });
    }
    return teams;
}
