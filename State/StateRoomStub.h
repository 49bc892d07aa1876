/*
 * Screen 5 until the dance room joins the client: the room's background with
 * a box that says so. Closing the box, or Escape once it is closed, leaves
 * the room the way the room itself does: the server is told and its answer
 * leads back to the lobby; a refusal leaves the player here, where the
 * next Escape asks again.
 */
#pragma once

#include "State/ScreenChange.h"
#include "State/StateBase.h"

#include <cstdint>

class CStateRoomStub : public IState {
public:
    void Initialize() override;
    void Leave() override;
    void OnUpdate() override;
    void OnEscape() override { LeaveRoom(); }
    void OnMessage(CMsg& message) override;
    void Render() override {}

    bool IsLeaving() const { return m_leaving != 0; }
    void OnBoxClosed(int result);

private:
    void LeaveRoom();

    CLobbyScreenChange m_change;
    // The leave request is out and not yet answered.
    std::uint8_t m_leaving = 0;
};
