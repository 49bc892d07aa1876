/*
 * Screen 8 until song play joins the client: the room's start lands here
 * and a box tells what the room handed over (the song, the mode, the
 * dancers and whether the chart header arrived). Closing the box, or
 * Escape, goes back to the room; leaving tells the server, which sends the
 * room again.
 */
#pragma once

#include "State/ScreenChange.h"
#include "State/StateBase.h"

#include <string>

class CStateSongStub : public IState {
public:
    void Initialize() override;
    void Leave() override;
    void OnUpdate() override;
    void OnEscape() override { BackToRoom(); }
    void Render() override {}

    // The box's text: what the room left for the song.
    static std::string Summary();
    void OnBoxClosed(int result);

private:
    void BackToRoom();

    CScreenChange m_change;
};
