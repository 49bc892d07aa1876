/*
 * The game client's one top-level window: an 800x600 client area, either a
 * captioned window on the unchanged desktop or full screen. Full screen takes
 * an 800x600 display mode (16 bits preferred) and gives the desktop its mode
 * back when left or at exit; where the display has no 800x600 mode the window
 * covers the desktop and the picture is scaled. Closing the window while a
 * screen is busy only marks the quit, which the frame carries out later.
 * Main thread only.
 */
#pragma once

#include "System/Singleton.h"
#include "platform/Window.h"

#include <optional>
#include <vector>

inline constexpr const char* kWindowClassName = "Pellucor";
inline constexpr const char* kWindowTitle = "Stepvanev5.30 Amberveil";

// The full-screen mode to use among `modes` (in the display's order): the
// first 16-bit 800x600 mode at the desktop's refresh rate, else 16 bits at
// 800x600 with refresh rate 0, else the first 800x600 mode of any depth (the
// desktop's rate preferred); nothing when the display has no 800x600 mode.
std::optional<platform::DisplayMode> ChooseFullScreenMode(const std::vector<platform::DisplayMode>& modes,
                                                          int desktopRefreshRate);

class CWindowWnd : public TSingleton<CWindowWnd> {
public:
    // A procedure that sees every message before the window does; true when
    // it swallowed the message. One that replaces another calls it itself
    // for what it does not swallow.
    using MessageFilter = bool (*)(const platform::WindowMessage& message);

    CWindowWnd();
    virtual ~CWindowWnd();
    virtual int WndProc(const platform::WindowMessage& message);

    virtual void Initialize();
    void SetFullScreen(bool on);
    virtual void Destroy();
    void GetCursorPos(int& x, int& y) const;

    platform::Window& GetPlatformWindow() { return m_window; }

    // Installs `filter` (null: none) and returns the one it replaces.
    MessageFilter SetMessageFilter(MessageFilter filter);
    MessageFilter GetMessageFilter() const { return m_filter; }

private:
    // Saves the desktop's mode and picks the full-screen mode; raises the
    // error when the display lists no mode at all.
    std::optional<platform::DisplayMode> ChooseMode();
    void EnterFullScreen();

    platform::DisplayMode m_desktop;
    platform::Window m_window;
    bool m_videoStarted = false;
    MessageFilter m_filter = nullptr;
};
