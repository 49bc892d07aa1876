/*
 * FocusXWindow: gives a window of ours on a private X server the keyboard,
 * for keys sent through XTest to reach it: waits until the window is on
 * screen, sets the focus through the sender's connection, and waits until
 * the window's own messages say it became active. `pump` reads the window's
 * messages and tells whether one of them activated it. Include it after the
 * project's headers: Xlib's macros (None, Bool...) would clash with them.
 */
#pragma once

#include "platform/Clock.h"

#include <X11/Xlib.h>

namespace e2e {

template <class Pump>
bool FocusXWindow(Display* sender, ::Window window, Pump pump)
{
    for (int i = 0; i < 200; ++i) {
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(sender, window, &attributes) && attributes.map_state == IsViewable)
            break;
        pump();
        platform::Sleep(10);
    }
    XSetInputFocus(sender, window, RevertToParent, CurrentTime);
    XSync(sender, False);
    for (int i = 0; i < 200; ++i) {
        if (pump())
            return true;
        platform::Sleep(10);
    }
    return false;
}

} // namespace e2e
