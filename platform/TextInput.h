/*
 * Text input and the clipboard of the main window, on SDL. While text input
 * is on, typed characters and the input method's results arrive as text
 * messages and its compositions as editing messages (platform/Window.h);
 * the composition is the program's to draw. The input-method rectangle is in
 * window coordinates. The clipboard holds text only; texts given and taken
 * here are GBK, converted at this boundary. Main thread only.
 */
#pragma once

#include <string>

namespace platform {

void StartTextInput();
void StopTextInput();
bool IsTextInputActive();
// Where the input method places its candidate list: under this rectangle.
void SetTextInputRect(int x, int y, int width, int height);

// False when the clipboard cannot take the text.
bool SetClipboardText(const std::string& gbkText);
// False (and `gbkText` empty) when the clipboard holds no text.
bool GetClipboardText(std::string& gbkText);

} // namespace platform
