/*
 * CNotePlayer, the owner through which a screen plays one note engine: it
 * makes the engine with the room's note skin and hit effect, runs it every
 * frame, turns the frame's mapped key events into lane presses and releases,
 * draws the field under its own 2D projection, and switches ShowTime's
 * auto-play on and off.
 *
 * Each press and release reaches the engine with its event's own time, so it
 * is judged where the chart was when the key moved, however late in the frame
 * it is read. A release is passed on only for a lane whose press the player
 * saw; the frame's mapped events are consumed, except by a spectator's
 * player, which reads no keys and leaves them where they are. Once the engine
 * is over the player only stops the song. Main thread only.
 */
#pragma once

#include "Note/NewNote.h"

#include <cstdint>
#include <memory>
#include <string>

class CRenderSysD3D;
struct InputEvent;

class CNotePlayer {
public:
    // The lane actions of the key map and the event kinds ReadKeys takes.
    static constexpr std::uint32_t kKeyDownEvent = 12;
    static constexpr std::uint32_t kKeyUpEvent = 13;

    // The skin and hit effect of a room note-skin value.
    struct SSkin {
        const char* noteSkin;
        const char* slantNoteSkin; // the "_down" form of sub-mode 1
        const char* hitEffect;
    };
    static const SSkin& SkinOf(std::uint32_t noteSkinValue);
    // The skin file of the room's value and sub-mode.
    static std::string NoteSkinFile(std::uint32_t noteSkinValue, std::uint8_t subMode);
    // The key lane of a lane action, -1 for any other code.
    static std::int32_t LaneOfAction(std::uint32_t action);

    // The engine, with the skin of "Datas\NoteImage.bin" and the hit effect
    // of "Datas\Effect.bin" the room state chooses.
    CNotePlayer();
    ~CNotePlayer();
    CNotePlayer(const CNotePlayer&) = delete;
    CNotePlayer& operator=(const CNotePlayer&) = delete;

    CNewNote& GetEngine() { return *m_engine; }
    const CNewNote& GetEngine() const { return *m_engine; }

    // One frame: the engine while it plays, then this frame's keys unless
    // the engine is a spectator's. An engine that is over stops the song and
    // reads nothing.
    void Update(bool readKeys);
    // Presses and releases of the frame's mapped events; while auto-play is
    // on, or without `apply`, they are dropped unplayed. The events are
    // consumed either way.
    void ReadKeys(bool apply);
    // A release of the lane, passed on only after a press the player saw.
    void KeyUp(std::uint8_t keyLane);

    // The field under the note player's projection.
    void Render(bool drawEffects);
    // What Render sets before the field: the field's projection, no
    // lighting, alpha blending and no alpha test.
    static void SetFieldState(CRenderSysD3D& render);

    // ShowTime: auto-play with the ShowTime pictures, its ending pictures,
    // and the normal play again.
    void EnableAutoPlay();
    void SetShowTimeEnding();
    void DisableAutoPlay();

private:
    void KeyDown(std::uint8_t keyLane, std::uint32_t eventTime);
    void KeyUp(std::uint8_t keyLane, std::uint32_t eventTime);

    std::unique_ptr<CNewNote> m_engine;
};
