/*
 * What the input manager reads in place of DirectInput: key codes and the
 * dance mat. ScancodeToDik maps every key of a 104-key keyboard, the keypad
 * and the ISO and Japanese extra keys from the SDL scancode carried by
 * WindowMessage to its DirectInput key code (stored key bindings hold these
 * codes); keys without a code give 0. The dance mat is the first joystick
 * SDL lists; its button presses arrive as window messages once it is open.
 * SDL reads the joysticks on the main thread when the window's messages are
 * pumped, so a press carries the time of the pump that found it, up to a
 * frame after the device reported it. Main thread only.
 */
#pragma once

#include <cstdint>

namespace platform {

std::uint8_t ScancodeToDik(int scancode);

// Starts SDL's joystick support (hot-plug messages flow from then on);
// false when SDL refused it.
bool InitJoysticks();
void QuitJoysticks();
// Test hook: when TARNWICK_TEST_VIRTUAL_MAT names a file (a value with a
// '/'), the virtual mat's buttons follow the lines "BUTTON 1" (down) and
// "BUTTON 0" (up) appended to it; called before the window's messages are
// read, so each press carries the time of the pump that read it, as a real
// mat's does.
void PressScriptedMatButtons();

// The first attached joystick, opened; -1 instance id when closed.
class DanceMat {
public:
    DanceMat() = default;
    ~DanceMat() { Close(); }
    DanceMat(const DanceMat&) = delete;
    DanceMat& operator=(const DanceMat&) = delete;

    // A joystick is attached.
    static bool AnyAttached();
    // Opens the first joystick; false when none is attached or it fails.
    bool OpenFirst();
    void Close();
    bool IsOpen() const { return m_joystick != nullptr; }
    // The instance id that the joystick messages of this device carry.
    int InstanceId() const { return m_instanceId; }
    // True while the device is still attached.
    bool IsAttached() const;

private:
    void* m_joystick = nullptr; // SDL_Joystick
    int m_instanceId = -1;
};

} // namespace platform
