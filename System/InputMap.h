/*
 * Input records and the key map. An InputEvent is what the input manager
 * hands on each frame: a type (1-3 button down, 4-6 button up, 7 move, 8-10
 * double click, 11 wheel, 12 key down, 13 key up), a code (key events: the
 * DirectInput code in the low byte and the device in the high byte, 0x80 for
 * the dance mat; mouse events: the flags word) and a parameter (key events:
 * the flags word; buttons and moves: x | y << 16 in the virtual 800x600
 * space; wheel: the delta, 120 per notch).
 *
 * CInputMap keeps, for the game play, the events of one device only (the
 * device filter: 0 keyboard and mouse, 0x8000 dance mat), with bound keys
 * turned into lane actions 31 (left), 32 (down), 33 (up) and 57 (right).
 * Main thread only.
 */
#pragma once

#include "System/Singleton.h"

#include <cstdint>
#include <utility>
#include <vector>

// Flags word bits.
inline constexpr std::uint32_t kInputCtrl = 0x08;
inline constexpr std::uint32_t kInputAlt = 0x10;
inline constexpr std::uint32_t kInputShift = 0x20;
inline constexpr std::uint32_t kInputLeftHeld = 0x01;
inline constexpr std::uint32_t kInputRightHeld = 0x02;

inline constexpr std::uint32_t kDanceMatDevice = 0x8000;

struct InputEvent {
    std::uint32_t type = 0;
    std::uint32_t code = 0;
    std::uint32_t param = 0;
    // Milliseconds on platform::GetTickCount's clock. Key and mat events:
    // the moment the device reported the event (the X server's time of the
    // key, the mat poll's time of the button), not the frame's; a mat
    // released because it went away, the time that was noticed. Mouse
    // events: when their message was read. CHiResTimer::GetSecondsAt puts
    // it on the chart clock.
    std::uint32_t time = 0;
};

inline bool operator==(const InputEvent& a, const InputEvent& b)
{
    return a.type == b.type && a.code == b.code && a.param == b.param;
}

class CInputMap : public TSingleton<CInputMap> {
public:
    CInputMap();
    virtual ~CInputMap();

    // The key map of the running input manager. Without one (tools, tests)
    // a map that lives to the end of the process stands in.
    static CInputMap& Get();

    // The dance mat's arrows to the four lanes.
    virtual void SetDefaultBindings();
    // Action 0 removes the key's binding; any other adds or replaces it.
    virtual void Bind(std::uint32_t key, std::uint32_t action);
    virtual void ClearEvents() { m_events.clear(); }
    virtual const std::vector<InputEvent>& GetEvents() const { return m_events; }
    virtual void FilterEvent(const InputEvent& event);
    virtual void SetDeviceFilter(std::uint32_t device) { m_deviceFilter = device; }

    // The action bound to the key, 0 when none.
    std::uint32_t GetAction(std::uint32_t key) const;
    std::uint32_t GetDeviceFilter() const { return m_deviceFilter; }
    void ClearAll() { m_bindings.clear(); }

private:
    std::vector<std::pair<std::uint32_t, std::uint32_t>> m_bindings;
    std::vector<InputEvent> m_events;
    std::uint32_t m_deviceFilter = 0;
};
