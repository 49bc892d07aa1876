/*
 * How a screen hands over to the next one: the request records the next
 * screen and fades to black over a second; once that fade is done the
 * background scene and the screen of the same number are asked for and the
 * main layer is shut until the new screen opens it. A screen that shut its
 * main layer for the fade gets it back as soon as no fade runs. A change the
 * state manager would refuse is never started, and one that it would no
 * longer take when its fade ends (the connection went meanwhile) is dropped
 * and the screen fades back in, so that whatever tells the player why stays
 * in sight. Each screen keeps one of these and ticks it every frame.
 */
#pragma once

#include <cstdint>

class CScreenChange {
public:
    static constexpr std::uint32_t kFadeMs = 1000;

    // Starts the fade; with `disableMain` the main layer takes no input
    // until the fade has gone. False, starting nothing, when the state
    // manager would refuse `next` now.
    bool Request(std::int32_t next, bool disableMain);
    // Marks a change whose fade is already running (started by the caller).
    void Arm(std::int32_t next);
    // Shuts the main layer until no fade runs.
    void HoldMainLayer();
    void Tick();

    bool IsPending() const { return m_pending != 0; }
    std::int32_t GetNext() const { return m_next; }
    void Cancel() { m_pending = 0; }

private:
    std::uint8_t m_pending = 0;
    std::int32_t m_next = -1;
    std::uint8_t m_reenableMain = 0;
};
