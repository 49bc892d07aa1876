/*
 * The main window, its message queue and the desktop's display modes, on
 * SDL2. All of it runs on the main thread. PeekWindowMessage hands out one
 * message at a time in arrival order; PostQuitMessage queues the quit message
 * behind whatever is already waiting. Texts given here are GBK; they are
 * converted at this boundary. A held key gives one down and one up message;
 * its repeats come as key-repeat messages, which only text entry reads.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct WindowMessage {
    enum Type : std::uint32_t {
        kNone,
        kQuit,          // a: exit code
        kActivate,      // a: 1 active, 0 inactive
        kClose,         // the user asked to close the window
        kKeyDown,       // a: SDL scancode, b: modifier state, c: 1 when no text message follows it
        kKeyUp,
        kKeyRepeat,     // a, b, c: as kKeyDown
        kTextInput,     // text: GBK
        kTextEditing,   // text: GBK composition, a: cursor, b: selection length
        kMouseMove,     // a, b: position in window coordinates
        kMouseDown,     // a, b: position, c: button (1 left, 2 middle, 3 right), d: clicks
        kMouseUp,
        kMouseWheel,    // b: notches (positive away from the user)
        kJoyAdded,      // a: device index
        kJoyRemoved,    // a: instance id
        kJoyButtonDown, // a: instance id, b: button
        kJoyButtonUp,
        kJoyAxis,       // a: instance id, b: axis, c: value
        kJoyHat,        // a: instance id, b: hat, c: value
        kExposed,
        kOther,
    };
    Type type = kNone;
    // Milliseconds on GetTickCount's clock: for keys the X server's time of
    // the key (and for the character a key types, that key's), for joystick
    // messages the time the joystick poll found them, otherwise the time the
    // message was read from the system.
    std::uint32_t timestamp = 0;
    std::int32_t a = 0, b = 0, c = 0, d = 0;
    std::string text;
};

struct DisplayMode {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
    int refreshRate = 0; // 0: unknown or any
};

// Starts the video system; false (with LastErrorText) when there is no
// display to open.
bool InitVideo();
void QuitVideo();
std::string LastErrorText();

bool GetDesktopMode(DisplayMode& mode);
// Modes of the first display, index from 0; false past the end.
bool GetDisplayMode(int index, DisplayMode& mode);

class Window {
public:
    Window() = default;
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Hidden windows are never shown: a drawable for pictures made off screen.
    enum class Style { Captioned, FullScreen, FullScreenDesktop, Hidden };

    // Creates the window with a client area of width x height at (x, y).
    // FullScreen uses `mode` when given; FullScreenDesktop covers the
    // desktop without changing its mode. The window is made for OpenGL.
    bool Create(const std::string& title, const std::string& className, int x, int y, int width, int height,
                Style style, const DisplayMode* mode);
    void Destroy();
    bool IsCreated() const { return m_window != nullptr; }

    // Switches style; false when the display refused the mode.
    bool SetStyle(Style style, const DisplayMode* mode);
    Style GetStyle() const { return m_style; }

    // Size of the client area in window coordinates and of the drawable in
    // pixels.
    void GetClientSize(int& width, int& height) const;
    void GetDrawableSize(int& width, int& height) const;
    std::string GetTitle() const;

    // Cursor position in the window's client coordinates.
    void GetCursorPos(int& x, int& y) const;

    // The screen position of the client area's top-left corner; moving puts
    // the client area there.
    void GetClientOrigin(int& x, int& y) const;
    void MoveClientOrigin(int x, int y);
    // The X11 window, for windows of other processes that belong to this
    // one; 0 when the window is not on X11.
    unsigned long GetX11Window() const;
    void SetArrowCursor();

    void* NativeHandle() const { return m_window; }

private:
    void* m_window = nullptr; // SDL_Window
    void* m_arrow = nullptr;  // SDL_Cursor
    Style m_style = Style::Captioned;
};

// The next queued message, if any.
bool PeekWindowMessage(WindowMessage& message);
// Returns once a message is queued or `milliseconds` have passed, whichever
// comes first; the message stays queued for PeekWindowMessage.
void WaitWindowMessage(std::uint32_t milliseconds);
void PostQuitMessage(int exitCode);

// A modal error box without owner; also written to standard error. Skipped
// when TARNWICK_NO_DIALOGS is set in the environment (unattended runs).
void ShowMessageBox(const std::string& caption, const std::string& text);

} // namespace platform
