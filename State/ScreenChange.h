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
#include <string>
#include <vector>

class CEftBase;
class CEftTimed;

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

/*
 * The lobby-type screens' form of the change (the lobby, the match lobby
 * and the rooms): the request also plays the layout's closing effects and
 * the screen sound and shows a wait box, and the change may complete only
 * once the first closing effect has ended and the fade is done (or none
 * runs). A layout without that effect completes on the fade alone. The
 * screen completes the change itself, since it first lets go of its
 * dialogs and may tell the server it leaves; a change the state manager
 * would no longer take is dropped and the screen fades back in, as above.
 */
class CLobbyScreenChange {
public:
    static constexpr std::uint32_t kFadeMs = 1000;
    static constexpr int kScreenSound = 3;

    // Looks the effects up by name in the built layout; the first closing
    // effect's end lets the change complete. The effects die with the layout.
    void Bind(const std::vector<std::string>& closingEffects, const std::vector<std::string>& openingEffects = {});
    // The panels' opening effects from their start and the screen sound: at
    // the screen's first update.
    void StartOpening();
    static void PlayScreenSound();
    // Starts a change to `next` with the wait box's text (none when empty),
    // stopping the opening effects. False, starting nothing, while another
    // change is pending or when the state manager would refuse `next` now. Without `closing` the change
    // neither plays the closing effects nor waits for them, only the fade.
    bool Request(std::int32_t next, const std::string& waitText, bool closing = true);
    // Drops a change the state manager no longer takes; every frame.
    void Tick();
    // The closing effect has ended and no fade is left to wait for.
    bool IsReady() const;
    // Asks for the next screen's background scene and the screen itself.
    void Complete();

    bool IsPending() const { return m_next != -1 && !m_done; }
    std::int32_t GetNext() const { return m_next; }

    void OnClosingEnd(CEftBase* effect);

private:
    std::vector<CEftTimed*> m_closing;
    std::vector<CEftTimed*> m_opening;
    std::int32_t m_next = -1;
    bool m_leaveReady = false;
    bool m_done = false;
};
