/*
 * The input manager: keyboard, mouse and dance mat turned, once per frame,
 * into InputEvent records that go through the key map to the UI manager.
 * The window's keyboard, mouse and joystick messages are handed in as they
 * are pumped (OnWindowMessage) and queued in arrival order; Update takes
 * every queued key and mat word in order, so no press is lost between
 * frames, however short, and each keeps the time its device reported it
 * (InputEvent::time), however long the frame. Mouse buttons are applied in
 * order too, the cursor and the wheel are sampled per frame. The dance mat
 * is the first joystick; one plugged in later is taken up, one pulled out
 * releases its buttons.
 * The tables of keys pressed this frame and keys held are indexed by the
 * low byte of the key code, so mat arrows share the arrow keys' entries.
 * Main thread only.
 */
#pragma once

#include "System/InputMap.h"
#include "System/Singleton.h"
#include "platform/DirectInput.h"
#include "platform/Window.h"

#include <array>
#include <cstdint>
#include <vector>

class CInputMgrDInput : public TSingleton<CInputMgrDInput> {
public:
    CInputMgrDInput();
    virtual ~CInputMgrDInput();

    virtual void Initialize();
    virtual void Shutdown();
    // Every change of the window's focus; losing it forgets the frame's
    // keys, modifiers and events.
    virtual void OnActivate(bool active);
    virtual void Update();
    virtual void PushEvent(const InputEvent& event) { m_events.push_back(event); }
    virtual void DispatchEvents();
    virtual void GetMousePos(int& x, int& y) const;
    virtual bool IsKeyPressed(std::uint32_t code) const { return m_pressed[code & 0xFF] != 0; }
    virtual bool IsKeyDown(std::uint32_t code) const { return m_held[code & 0xFF] != 0; }
    virtual bool HasDanceRug() const { return m_mat.IsOpen(); }
    virtual void InitDanceRug();
    virtual void ClearEvents() { m_events.clear(); }

    // A keyboard, mouse or joystick message from the window's pump.
    void OnWindowMessage(const platform::WindowMessage& message);

protected:
    // The client area in window coordinates; the virtual screen is 800x600.
    virtual void GetClientSize(int& width, int& height) const;
    // Hands one event of the frame to the UI manager.
    virtual void DeliverToUI(const InputEvent& event);

private:
    struct RawInput {
        std::uint32_t word = 0; // key code in bits 0-15, bit 23 down
        std::uint32_t time = 0;
    };
    struct MouseInput {
        enum Kind : std::uint8_t { kMove, kDown, kUp, kWheel } kind = kMove;
        int button = 0;
        int x = 0, y = 0; // window coordinates
        int wheel = 0;
        std::uint32_t time = 0;
    };
    struct MouseButton {
        bool held = false;
        bool armed = false;
        std::uint32_t stamp = 0;
    };

    void QueueRaw(std::uint32_t code, bool down, std::uint32_t time);
    void TakeKeyWords();
    void TakeMouse();
    void ReleaseMatButtons(std::uint32_t time);
    std::uint32_t FlagsFromHeld() const;
    std::uint32_t ToVirtual(int x, int y) const;

    platform::DanceMat m_mat;
    bool m_joysticksStarted = false;
    bool m_initialized = false;
    CInputMap* m_map = nullptr;
    std::uint32_t m_reacquire = 0;
    const std::uint32_t m_doubleClickTime = 500;
    std::int32_t m_mouseX = 0;
    std::int32_t m_mouseY = 0;
    std::array<MouseButton, 3> m_buttons{};
    std::array<std::uint8_t, 256> m_pressed{};
    std::array<std::uint8_t, 256> m_held{};
    std::uint32_t m_flags = 0;
    std::vector<InputEvent> m_events;
    std::vector<RawInput> m_rawQueue;
    std::vector<RawInput> m_rawCopy;
    std::vector<MouseInput> m_mouseQueue;
    std::vector<MouseInput> m_mouseCopy;
    std::vector<std::uint32_t> m_matDown; // mat codes held, released if it goes away
    int m_cursorX = 0, m_cursorY = 0;         // last known, window coordinates
    int m_prevCursorX = 0, m_prevCursorY = 0;   // as of the previous frame
    int m_wheel = 0;
};
