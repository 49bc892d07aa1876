/*
 * Virtual-key codes, the key numbers the edit engine reads, and the one table
 * that turns an SDL scancode into them. Letters and digits are their upper-
 * case ASCII codes whatever the keyboard layout, the way the physical key is
 * named; keys the table does not know give 0. Modifier tests read the
 * modifier state a key message carries, not the keyboard's state now, so a
 * key and its modifiers always belong together.
 */
#pragma once

#include <cstdint>

namespace platform {

inline constexpr std::uint32_t kVkBack = 0x08, kVkTab = 0x09, kVkReturn = 0x0D, kVkShift = 0x10, kVkControl = 0x11,
                               kVkMenu = 0x12, kVkEscape = 0x1B, kVkSpace = 0x20, kVkPrior = 0x21, kVkNext = 0x22,
                               kVkEnd = 0x23, kVkHome = 0x24, kVkLeft = 0x25, kVkUp = 0x26, kVkRight = 0x27,
                               kVkDown = 0x28, kVkInsert = 0x2D, kVkDelete = 0x2E, kVkNumpad0 = 0x60,
                               kVkAdd = 0x6B, kVkSubtract = 0x6D, kVkF1 = 0x70;

// The virtual-key code of an SDL scancode; 0 for one without a code.
std::uint32_t VirtualKeyFromScancode(int scancode);

// Modifier bits of a key message's modifier state.
bool HasCtrl(int modifiers);
bool HasShift(int modifiers);

// The character a key gives on its own, for the keys that type a control
// character (Backspace, Tab, Enter, Escape); 0 for every other key.
std::uint32_t ControlCharOfKey(std::uint32_t virtualKey);

} // namespace platform
