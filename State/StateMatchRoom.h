/*
 * Screen 6, the match room: the waiting room of a match, which the match
 * lobby opens once the server has placed the player in it. It is the room
 * (State/StateRoom.h) in its match form, run by the match server instead of
 * its players: the song is the match's and is never named, nobody starts,
 * gets ready, chooses a team, the song or a seat, renames the room,
 * invites, opens the item bag or leaves (those controls stay hidden or off
 * for the screen's whole life, and Escape closes only the profile or the
 * options), and a clock counts down to the match time the server sends.
 *
 * The server's match start (4041) takes the dancers to the match song
 * screen at once, without the closing effects; a refused one changes
 * nothing. The room's own start answer (4011) still leads to the song
 * screen as in the room. Every way out of the room leads back to the match
 * lobby. A seat's presence mark shows only while its dancer is in the room.
 */
#pragma once

#include "State/MatchClock.h"
#include "State/StateRoom.h"

class CStateMatchRoom final : public CStateRoom {
public:
    CStateMatchRoom();

    void Initialize() override;
    void OnUpdate() override;
    void OnEscape() override;

    // What the tests look at.
    const CMatchClock& GetClock() const { return m_clock; }

private:
    void ShowControls() override;
    void RefreshSeats() override;
    bool OnFormMessage(CMsg& message) override;

    // The controls the players never use here, hidden or off again.
    void LockControls();
    // 4001 and entry: the speed, and the match's song unnamed.
    void ShowDesignatedSong();
    void OnGameStartMatchAck(CMsg& message);
    void OnReturnRoomAck();

    CMatchClock m_clock;
};
