// The room state's readers on arbitrary payloads, with the player list its
// seats point into: seats point only at listed records, seat numbers stay
// below 16 and texts within their fields.
#include "fuzz/common/RoomFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CPlayerMgr players;
    CRoomState room;
    SUserInfo me;
    me.nickname = "me";
    players.AddPlayer(me, true, true);
    ForEachMessage(data, size,
                   {2005, 3001, 3003, 3004, 3006, 3007, 3009, 3010, 3014, 3022, 3026, 4001, 4003, 4005, 4007, 4009,
                    7522, 4018},
                   [&](CMsg& m) {
                       room.OnMessage(m);
                       RequireSeatsListed(players, room);
                       Require(room.roomName.size() < CRoomState::kRoomNameSize && room.renamedTitle.size() <= 27);
                       Require(room.roomOption < 3 && room.roomMode != 4 && room.speedIndex < 9);
                   });
    return 0;
}
