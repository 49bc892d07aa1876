/*
 * Maps SDL scancodes to virtual-key codes by plain arithmetic where both number their keys in the
 * same order, and by a switch for the rest. Left and right variants of a modifier share one code.
 */
#include "platform/VirtualKey.h"

#include <SDL.h>

namespace platform {

std::uint32_t VirtualKeyFromScancode(int scancode)
{
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z)
        return 'A' + std::uint32_t(scancode - SDL_SCANCODE_A);
    // Zero is handled in the switch because SDL numbers it after 9, while in ASCII it comes before
    // 1.
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9)
        return '1' + std::uint32_t(scancode - SDL_SCANCODE_1);
    // F5 gives 0x70 + 4 = 0x74. SDL numbers F13 and up elsewhere, so they end as 0.
    if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12)
        return kVkF1 + std::uint32_t(scancode - SDL_SCANCODE_F1);
    // SDL puts keypad 0 after keypad 9, hence the start at 1: keypad 5 gives 0x60 + 1 + 4 = 0x65.
    if (scancode >= SDL_SCANCODE_KP_1 && scancode <= SDL_SCANCODE_KP_9)
        return kVkNumpad0 + 1 + std::uint32_t(scancode - SDL_SCANCODE_KP_1);
    switch (scancode) {
    case SDL_SCANCODE_0: return '0';
    case SDL_SCANCODE_KP_0: return kVkNumpad0;
    case SDL_SCANCODE_KP_PLUS: return kVkAdd;
    case SDL_SCANCODE_KP_MINUS: return kVkSubtract;
    case SDL_SCANCODE_BACKSPACE: return kVkBack;
    case SDL_SCANCODE_TAB: return kVkTab;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_RETURN2:
    case SDL_SCANCODE_KP_ENTER: return kVkReturn;
    case SDL_SCANCODE_LSHIFT:
    case SDL_SCANCODE_RSHIFT: return kVkShift;
    case SDL_SCANCODE_LCTRL:
    case SDL_SCANCODE_RCTRL: return kVkControl;
    case SDL_SCANCODE_LALT:
    case SDL_SCANCODE_RALT: return kVkMenu;
    case SDL_SCANCODE_ESCAPE: return kVkEscape;
    case SDL_SCANCODE_SPACE: return kVkSpace;
    case SDL_SCANCODE_PAGEUP: return kVkPrior;
    case SDL_SCANCODE_PAGEDOWN: return kVkNext;
    case SDL_SCANCODE_END: return kVkEnd;
    case SDL_SCANCODE_HOME: return kVkHome;
    case SDL_SCANCODE_LEFT: return kVkLeft;
    case SDL_SCANCODE_UP: return kVkUp;
    case SDL_SCANCODE_RIGHT: return kVkRight;
    case SDL_SCANCODE_DOWN: return kVkDown;
    case SDL_SCANCODE_INSERT: return kVkInsert;
    case SDL_SCANCODE_DELETE: return kVkDelete;
    default: return 0;
    }
}

// KMOD_CTRL and KMOD_SHIFT cover the left and the right key, so either one counts.
bool HasCtrl(int modifiers) { return (modifiers & KMOD_CTRL) != 0; }
bool HasShift(int modifiers) { return (modifiers & KMOD_SHIFT) != 0; }

// These four virtual-key codes equal their ASCII control characters, so the code itself is the
// answer.
std::uint32_t ControlCharOfKey(std::uint32_t virtualKey)
{
    switch (virtualKey) {
    case kVkBack:
    case kVkTab:
    case kVkReturn:
    case kVkEscape: return virtualKey;
    default: return 0;
    }
}

} // namespace platform
