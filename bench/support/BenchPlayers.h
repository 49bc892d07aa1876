/*
 * The players the room benchmarks seat: "dancer0" onwards, men and women in
 * turn, in the four team colours, level one past the seat, the base body of
 * the sex and the default dress; the first seat's is the local player.
 */
#pragma once

#include "game/PlayerMgr.h"
#include "game/RoomState.h"

#include <cstdint>
#include <string>

namespace bench_support {

inline SUserInfo BenchPlayer(int seat, std::uint32_t roomNumber)
{
    SUserInfo record;
    record.nickname = "dancer" + std::to_string(seat);
    record.sex = std::uint8_t(seat % 2 == 0 ? 1 : 0);
    record.team = std::uint8_t(seat % 4);
    record.level = std::uint32_t(seat + 1);
    record.bodyShape = record.sex == 1 ? 110 : 90;
    record.roomNumber = roomNumber;
    record.SetDefaultDress();
    return record;
}

inline void SeatPlayer(CPlayerMgr& players, CRoomState& room, int seat, const SUserInfo& record)
{
    room.seats[std::size_t(seat)] = players.AddPlayer(record, seat == 0, true);
    room.seatStates[std::size_t(seat)] = CRoomState::kSeatOccupied;
}

} // namespace bench_support
