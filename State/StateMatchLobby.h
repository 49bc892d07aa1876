/*
 * Screen 4, the match lobby: the channel lobby of a match channel, reached
 * from the web page's match entry. The player waits for the match there
 * under a clock counting down to the match time the server sends, sees his
 * bonus, chats, and keeps the lobby's lists and dialogs, but chooses no
 * room: the server places him in a match room (its creation or entry
 * answer leads to screen 6). The server can lock the way back to the
 * server selection (MatchNoticeAck) and send him back there itself
 * (ChannelExitAck), which goes whatever dialog or box is open.
 *
 * Everything else is the lobby's (State/StateLobby.h), in the match form.
 */
#pragma once

#include "State/MatchClock.h"
#include "State/StateLobby.h"

class CStateMatchLobby final : public CStateLobby {
public:
    CStateMatchLobby();

    void OnUpdate() override;
    void OnMessage(CMsg& message) override;

    // What the tests look at.
    const CMatchClock& GetClock() const { return m_clock; }
    bool IsReturnLocked() const { return m_returnLocked != 0; }

private:
    void OnReturn() override;

    CMatchClock m_clock;
    std::uint8_t m_returnLocked = 0;
};
