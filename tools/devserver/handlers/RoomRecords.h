/*
 * What the room families write about a room and its players: the lobby's
 * record of a room, the room's header and seats as an entering or returning
 * player receives them, and the figures of its dancers; and where a
 * session sits.
 */
#pragma once

#include "tools/devserver/handlers/Records.h"

namespace devserver {

// The session's room, null when it is in none.
Room* RoomOf(Context& ctx);

// The seat `account` occupies in the room, -1 when none.
int SeatOf(const Room& room, const std::string& account);

// The session takes the free seat `seat` of the room: he hears the room
// (3003), the others there hear him come, the channel sees the room's
// counts and his new place. A first player hosts the room, as does one who
// comes to a guest-hosted room whose host has no client.
void EnterRoom(Context& ctx, Room& room, int seat);

// The room's mode as the lobby's list and the room's header carry it:
// ShowTime, the rule of mode 0, travels as mode 4.
std::uint8_t WireMode(const Room& room);

// One room of the lobby's list. The form of a settings change, 2020, ends
// one spare byte sooner.
void WriteRoomRecord(PayloadWriter& out, World& world, const Room& room, bool settingsChange);

// The room's counts as the lobby's 2009 carries them.
Bytes RoomStatePayload(World& world, const Room& room);

// The room's header as `localSeat` sees it; the entry's and the return's
// forms end with the scene option.
void WriteHeader(PayloadWriter& out, const Room& room, std::uint8_t localSeat, bool withSceneOption);

// The player's figure in the room scene: direction, walking or standing, where.
void WriteActor(PayloadWriter& out, const ActorState& a);

// The figure of the player on the seat: his client's last word, or where
// the world placed a player who has no session here.
ActorState ActorOf(Context& ctx, const Seat& seat);

// The occupant record of the player on `seat`.
void WriteOccupant(PayloadWriter& out, Context& ctx, const Room& room, const Seat& seat);

// The sixteen seat records.
void WriteSeats(PayloadWriter& out, Context& ctx, const Room& room);

// The logged-in sessions in the given room, the context's own left out.
std::vector<Session*> OthersInRoom(Context& ctx, std::uint16_t group, std::uint16_t channel, std::int32_t number);

// The room's song is over once the last of its players is back or gone:
// the room waits again, and the lobby sees it.
void EndSongIfOver(Context& ctx, Room& room);

// The room's song starts once every dancer in it has set it up, and a
// duel's next round once every dancer in it has seen the last end: called
// wherever the last one awaited may have come, finished or gone.
void StartSongWhenReady(Context& ctx, Room& room);

// Every occupant of the room goes to its song, the onlookers to watch it:
// the room plays until the last of its players with a client is back, and
// the song's progress starts anew.
void StartSong(Context& ctx, Room& room);

// The two chart headers (dance mat, then keyboard) of the song with this
// index; null when the server has none.
const Bytes* HeadersOf(const Context& ctx, std::uint32_t song);

// The room's settings change as the lobby's list shows it (2020).
void TellChannel(Context& ctx, const Room& room);

// Once every player seated in the match room has built it on his client,
// the room stands for the settings' hold, each of them told when its song
// starts (2501); called again (RunMatch does) once that time has come, it
// starts the song, and each of them hears the start (4041).
void StartMatchWhenEntered(Context& ctx, Room& room);

// Every logged-in session in the room, the context's own included.
std::vector<Session*> InRoom(Context& ctx, const Room& room);

} // namespace devserver
