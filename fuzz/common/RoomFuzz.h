// What every room reader must leave true, whichever message it read: each
// seat points at a record of the player list, and the seat numbers stand
// inside the room.
#pragma once

#include "fuzz/common/GameMessages.h"
#include "game/PlayerMgr.h"
#include "game/RoomState.h"

inline void RequireSeatsListed(const CPlayerMgr& players, const CRoomState& room)
{
    for (const SUserInfo* seat : room.seats) {
        if (!seat)
            continue;
        bool listed = false;
        for (const SUserInfo& r : players.Players())
            listed = listed || &r == seat;
        Require(listed);
    }
    Require((room.localSeat < CRoomState::kSeats || room.localSeat == CRoomState::kNoSeat) &&
            room.hostSeat < CRoomState::kSeats);
}
