/*
 * Text input and the clipboard of the main window, on SDL. While text input
 * is on, typed characters and the input method's results arrive as text
 * messages and its compositions as editing messages (platform/Window.h);
 * the composition is the program's to draw. The input-method rectangle is in
 * window coordinates. The clipboard holds text only; texts given and taken
 * here are GBK, converted at this boundary. Main thread only.
 */
#pragma once

#include <cstdint>
#include <string>

namespace platform {

void StartTextInput();
void StopTextInput();
bool IsTextInputActive();
// The window's queue takes what the system has for it (platform/Window.cpp).
// A key read while text input was off comes without its text message.
void ReadSystemEvents();
// As ReadSystemEvents, but waits up to `milliseconds` for the system to have
// something for the queue.
void WaitForSystemEvents(std::uint32_t milliseconds);
bool QueuedKeysHaveText();
// The character a printable key gives under the modifiers, 0 for any other
// key or with Ctrl or Alt held: for a key that came without its text.
char CharOfKey(std::int32_t scancode, std::int32_t modifiers);
// Where the input method places its candidate list: under this rectangle.
void SetTextInputRect(int x, int y, int width, int height);

// False when the clipboard cannot take the text.
bool SetClipboardText(const std::string& gbkText);
// False (and `gbkText` empty) when the clipboard holds no text.
bool GetClipboardText(std::string& gbkText);

} // namespace platform
