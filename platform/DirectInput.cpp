#include "platform/DirectInput.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <SDL.h>

#include <array>
#include <string>
#include <utility>

namespace platform {
namespace {

// The device index of the virtual mat the test hook attached, -1 for none.
int g_virtualMat = -1;
// Its script: the file, what was read of a line not yet whole, and the
// joystick the buttons are set on.
struct ScriptedMat {
    int fd = -1;
    bool tried = false;
    std::string pending;
    SDL_Joystick* joystick = nullptr;
};
ScriptedMat g_scriptedMat;

// DirectInput codes are the keyboard's set-1 scan codes, with 0x80 added for
// the keys that send the 0xE0 prefix.
constexpr std::pair<SDL_Scancode, std::uint8_t> kKeys[] = {
    {SDL_SCANCODE_ESCAPE, 0x01},
    {SDL_SCANCODE_1, 0x02}, {SDL_SCANCODE_2, 0x03}, {SDL_SCANCODE_3, 0x04}, {SDL_SCANCODE_4, 0x05},
    {SDL_SCANCODE_5, 0x06}, {SDL_SCANCODE_6, 0x07}, {SDL_SCANCODE_7, 0x08}, {SDL_SCANCODE_8, 0x09},
    {SDL_SCANCODE_9, 0x0A}, {SDL_SCANCODE_0, 0x0B},
    {SDL_SCANCODE_MINUS, 0x0C}, {SDL_SCANCODE_EQUALS, 0x0D}, {SDL_SCANCODE_BACKSPACE, 0x0E},
    {SDL_SCANCODE_TAB, 0x0F},
    {SDL_SCANCODE_Q, 0x10}, {SDL_SCANCODE_W, 0x11}, {SDL_SCANCODE_E, 0x12}, {SDL_SCANCODE_R, 0x13},
    {SDL_SCANCODE_T, 0x14}, {SDL_SCANCODE_Y, 0x15}, {SDL_SCANCODE_U, 0x16}, {SDL_SCANCODE_I, 0x17},
    {SDL_SCANCODE_O, 0x18}, {SDL_SCANCODE_P, 0x19},
    {SDL_SCANCODE_LEFTBRACKET, 0x1A}, {SDL_SCANCODE_RIGHTBRACKET, 0x1B}, {SDL_SCANCODE_RETURN, 0x1C},
    {SDL_SCANCODE_LCTRL, 0x1D},
    {SDL_SCANCODE_A, 0x1E}, {SDL_SCANCODE_S, 0x1F}, {SDL_SCANCODE_D, 0x20}, {SDL_SCANCODE_F, 0x21},
    {SDL_SCANCODE_G, 0x22}, {SDL_SCANCODE_H, 0x23}, {SDL_SCANCODE_J, 0x24}, {SDL_SCANCODE_K, 0x25},
    {SDL_SCANCODE_L, 0x26},
    {SDL_SCANCODE_SEMICOLON, 0x27}, {SDL_SCANCODE_APOSTROPHE, 0x28}, {SDL_SCANCODE_GRAVE, 0x29},
    {SDL_SCANCODE_LSHIFT, 0x2A}, {SDL_SCANCODE_BACKSLASH, 0x2B},
    // The ISO key left of Enter sends the backslash's scan code.
    {SDL_SCANCODE_NONUSHASH, 0x2B},
    {SDL_SCANCODE_Z, 0x2C}, {SDL_SCANCODE_X, 0x2D}, {SDL_SCANCODE_C, 0x2E}, {SDL_SCANCODE_V, 0x2F},
    {SDL_SCANCODE_B, 0x30}, {SDL_SCANCODE_N, 0x31}, {SDL_SCANCODE_M, 0x32},
    {SDL_SCANCODE_COMMA, 0x33}, {SDL_SCANCODE_PERIOD, 0x34}, {SDL_SCANCODE_SLASH, 0x35},
    {SDL_SCANCODE_RSHIFT, 0x36}, {SDL_SCANCODE_KP_MULTIPLY, 0x37}, {SDL_SCANCODE_LALT, 0x38},
    {SDL_SCANCODE_SPACE, 0x39}, {SDL_SCANCODE_CAPSLOCK, 0x3A},
    {SDL_SCANCODE_F1, 0x3B}, {SDL_SCANCODE_F2, 0x3C}, {SDL_SCANCODE_F3, 0x3D}, {SDL_SCANCODE_F4, 0x3E},
    {SDL_SCANCODE_F5, 0x3F}, {SDL_SCANCODE_F6, 0x40}, {SDL_SCANCODE_F7, 0x41}, {SDL_SCANCODE_F8, 0x42},
    {SDL_SCANCODE_F9, 0x43}, {SDL_SCANCODE_F10, 0x44},
    {SDL_SCANCODE_NUMLOCKCLEAR, 0x45}, {SDL_SCANCODE_SCROLLLOCK, 0x46},
    {SDL_SCANCODE_KP_7, 0x47}, {SDL_SCANCODE_KP_8, 0x48}, {SDL_SCANCODE_KP_9, 0x49},
    {SDL_SCANCODE_KP_MINUS, 0x4A},
    {SDL_SCANCODE_KP_4, 0x4B}, {SDL_SCANCODE_KP_5, 0x4C}, {SDL_SCANCODE_KP_6, 0x4D},
    {SDL_SCANCODE_KP_PLUS, 0x4E},
    {SDL_SCANCODE_KP_1, 0x4F}, {SDL_SCANCODE_KP_2, 0x50}, {SDL_SCANCODE_KP_3, 0x51},
    {SDL_SCANCODE_KP_0, 0x52}, {SDL_SCANCODE_KP_PERIOD, 0x53},
    {SDL_SCANCODE_NONUSBACKSLASH, 0x56},
    {SDL_SCANCODE_F11, 0x57}, {SDL_SCANCODE_F12, 0x58},
    {SDL_SCANCODE_F13, 0x64}, {SDL_SCANCODE_F14, 0x65}, {SDL_SCANCODE_F15, 0x66},
    {SDL_SCANCODE_INTERNATIONAL2, 0x70}, // Kana
    {SDL_SCANCODE_INTERNATIONAL1, 0x73}, // Ro
    {SDL_SCANCODE_INTERNATIONAL4, 0x79}, // Convert
    {SDL_SCANCODE_INTERNATIONAL5, 0x7B}, // No convert
    {SDL_SCANCODE_INTERNATIONAL3, 0x7D}, // Yen
    {SDL_SCANCODE_KP_EQUALS, 0x8D},
    {SDL_SCANCODE_KP_ENTER, 0x9C}, {SDL_SCANCODE_RCTRL, 0x9D},
    {SDL_SCANCODE_KP_COMMA, 0xB3}, {SDL_SCANCODE_KP_DIVIDE, 0xB5},
    {SDL_SCANCODE_PRINTSCREEN, 0xB7}, {SDL_SCANCODE_RALT, 0xB8},
    {SDL_SCANCODE_PAUSE, 0xC5},
    {SDL_SCANCODE_HOME, 0xC7}, {SDL_SCANCODE_UP, 0xC8}, {SDL_SCANCODE_PAGEUP, 0xC9},
    {SDL_SCANCODE_LEFT, 0xCB}, {SDL_SCANCODE_RIGHT, 0xCD},
    {SDL_SCANCODE_END, 0xCF}, {SDL_SCANCODE_DOWN, 0xD0}, {SDL_SCANCODE_PAGEDOWN, 0xD1},
    {SDL_SCANCODE_INSERT, 0xD2}, {SDL_SCANCODE_DELETE, 0xD3},
    {SDL_SCANCODE_LGUI, 0xDB}, {SDL_SCANCODE_RGUI, 0xDC}, {SDL_SCANCODE_APPLICATION, 0xDD},
};

constexpr std::array<std::uint8_t, SDL_NUM_SCANCODES> BuildTable()
{
    std::array<std::uint8_t, SDL_NUM_SCANCODES> table{};
    for (const auto& [scancode, dik] : kKeys)
        table[scancode] = dik;
    return table;
}

constexpr std::array<std::uint8_t, SDL_NUM_SCANCODES> kTable = BuildTable();

SDL_Joystick* AsSdl(void* j) { return static_cast<SDL_Joystick*>(j); }

} // namespace

std::uint8_t ScancodeToDik(int scancode)
{
    if (scancode < 0 || scancode >= SDL_NUM_SCANCODES)
        return 0;
    return kTable[static_cast<std::size_t>(scancode)];
}

bool InitJoysticks()
{
    // Joystick messages need no focus when no window exists; with a window
    // they follow its focus, like a foreground device.
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0)
        return false;
    // Test hook: with TARNWICK_TEST_VIRTUAL_MAT set, a virtual joystick of
    // ten buttons stands in for a plugged-in dance mat, so that end-to-end
    // tests can choose the mat on a machine without one.
    if (std::getenv("TARNWICK_TEST_VIRTUAL_MAT") && SDL_NumJoysticks() == 0)
        g_virtualMat = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_UNKNOWN, 0, 10, 0);
    return true;
}

void QuitJoysticks()
{
    if (g_scriptedMat.joystick)
        SDL_JoystickClose(g_scriptedMat.joystick);
    g_scriptedMat.joystick = nullptr;
    g_virtualMat = -1;
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}

void PressScriptedMatButtons()
{
    ScriptedMat& mat = g_scriptedMat;
    if (g_virtualMat < 0 || SDL_WasInit(SDL_INIT_JOYSTICK) == 0)
        return;
    if (mat.fd < 0 && !mat.tried) {
        mat.tried = true;
        const char* path = std::getenv("TARNWICK_TEST_VIRTUAL_MAT");
        if (path && std::strchr(path, '/'))
            mat.fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    }
    if (mat.fd < 0)
        return;
    if (!mat.joystick)
        mat.joystick = SDL_JoystickOpen(g_virtualMat);
    char buffer[256];
    for (ssize_t n; (n = read(mat.fd, buffer, sizeof buffer)) > 0;)
        mat.pending.append(buffer, std::size_t(n));
    // The joystick reports a button's state as it is at its next update: a
    // press and its release in one frame would never be seen, so a button
    // changes once a frame and its next line waits for the next frame, as a
    // foot on a real mat stays down for a frame at least.
    bool changed[10] = {};
    for (std::size_t end; (end = mat.pending.find('\n')) != std::string::npos;) {
        int button = -1, down = 0;
        if (mat.joystick && std::sscanf(mat.pending.substr(0, end).c_str(), "%d %d", &button, &down) == 2 &&
            button >= 0 && button < 10) {
            if (changed[button])
                break;
            changed[button] = true;
            SDL_JoystickSetVirtualButton(mat.joystick, button, down ? SDL_PRESSED : SDL_RELEASED);
        }
        mat.pending.erase(0, end + 1);
    }
}

bool DanceMat::AnyAttached() { return SDL_WasInit(SDL_INIT_JOYSTICK) != 0 && SDL_NumJoysticks() > 0; }

bool DanceMat::OpenFirst()
{
    Close();
    if (SDL_WasInit(SDL_INIT_JOYSTICK) == 0 || SDL_NumJoysticks() < 1)
        return false;
    SDL_Joystick* joystick = SDL_JoystickOpen(0);
    if (!joystick)
        return false;
    m_joystick = joystick;
    m_instanceId = SDL_JoystickInstanceID(joystick);
    return true;
}

void DanceMat::Close()
{
    if (m_joystick && SDL_WasInit(SDL_INIT_JOYSTICK) != 0)
        SDL_JoystickClose(AsSdl(m_joystick));
    m_joystick = nullptr;
    m_instanceId = -1;
}

bool DanceMat::IsAttached() const { return m_joystick && SDL_JoystickGetAttached(AsSdl(m_joystick)); }

} // namespace platform
