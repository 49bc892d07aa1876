/*
 * Screen 3 until the lobby joins the client: an empty screen over the lobby
 * background with a box that says so. Escape goes back to the server and
 * channel selection.
 */
#pragma once

#include "State/ScreenChange.h"
#include "State/StateBase.h"

class CStateLobbyStub : public IState {
public:
    void Initialize() override;
    void Leave() override;
    void OnUpdate() override { m_change.Tick(); }
    void OnEscape() override;
    void Render() override {}

private:
    CScreenChange m_change;
};
