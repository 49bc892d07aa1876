/*
 * A copy of what the screen shows, read from the X server's root window
 * (XGetImage), and where the passing windows stand that cover the desktop
 * for a while. Only X11 can be read this way; elsewhere the capture fails and
 * the caller keeps an empty picture, and no passing window is found.
 */
#pragma once

#include "platform/DeskWindow.h"

#include <cstdint>
#include <vector>

namespace platform {

struct ScreenPixels {
    int width = 0, height = 0;
    std::vector<std::uint32_t> argb; // opaque, row after row
};

// The screen's rectangle (x, y, width, height) clipped to the screen; false
// when there is no X display or the rectangle is empty.
bool CaptureScreen(int x, int y, int width, int height, ScreenPixels& out);
// The X screen's size; false without an X display.
bool GetScreenSizeX11(int& width, int& height);
// The screen rectangles, clipped to the screen, of the shown windows that no
// window manager places (override-redirect: menus, tooltips, a window
// manager's own notices such as the name of the workspace just entered),
// bottom to top. They pass over the desktop; they are not part of it.
std::vector<DeskRect> PopupWindowRects();

} // namespace platform
