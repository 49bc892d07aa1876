/*
 * The desktop companion's windows: plain SDL2 windows without a frame, off
 * the task bar and optionally above every other window, painted by the
 * program from a picture of its own (no GL). Nothing here needs a window
 * manager: a press on a point the handler calls draggable moves the window
 * with the pointer, the layer moving it itself, and every step of such a move
 * is reported before the window's picture is presented again. All windows,
 * their events and the loop's timers live on the main thread; a handler is
 * called from PumpDeskEvents only, never from inside another handler's call
 * unless that handler pumps events itself (a modal window's loop, during
 * which a timer whose callback is running is not fired again), and may
 * create, hide or destroy windows (its own included) while called. Texts are
 * GBK; they are converted at this boundary.
 */
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace platform {

class Picture;

struct DeskRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
};

enum class DeskHit {
    kDrag,   // a press here moves the window
    kClient, // a press here is the window's own (buttons, edits, hot areas)
};

// What a window hears. Positions are in the window's own pixels.
class IDeskWindowHandler {
public:
    virtual ~IDeskWindowHandler() = default;
    virtual DeskHit HitTest(int /*x*/, int /*y*/) { return DeskHit::kDrag; }
    // Presses and releases on client points; clicks 2 for a double click.
    virtual void OnMouseDown(int /*x*/, int /*y*/, int /*button*/, int /*clicks*/) {}
    virtual void OnMouseUp(int /*x*/, int /*y*/, int /*button*/) {}
    // Every point the pointer passes while no move is under way, draggable
    // ones included (so a control's hover can end there).
    virtual void OnMouseMove(int /*x*/, int /*y*/) {}
    virtual void OnMouseLeave() {}
    // A right button released over a draggable point.
    virtual void OnDragRightClick(int /*x*/, int /*y*/) {}
    // One step of a move by the pointer: the window's new top-left on the screen.
    virtual void OnMoving(int /*left*/, int /*top*/) {}
    // Key codes are virtual-key codes (platform/VirtualKey.h); repeats are not reported.
    virtual void OnKey(bool /*down*/, std::uint32_t /*virtualKey*/, int /*modifiers*/) {}
    // Typed text (GBK), while text input is on for this window.
    virtual void OnText(const std::string& /*gbk*/) {}
    // The window system asked to close the window.
    virtual void OnCloseRequest() {}
    // The window needs its picture again (shown, uncovered, resized).
    virtual void OnExposed() {}
};

class CDeskWindow {
public:
    CDeskWindow();
    ~CDeskWindow();
    CDeskWindow(const CDeskWindow&) = delete;
    CDeskWindow& operator=(const CDeskWindow&) = delete;

    // Creates the window hidden at (x, y), width x height. False (with
    // LastDeskError) when there is no display.
    bool Create(const std::string& title, int x, int y, int width, int height, bool topmost,
                IDeskWindowHandler* handler);
    void Destroy();
    bool IsCreated() const;

    void Show();
    void Hide();
    bool IsVisible() const;
    // Position and size on the screen.
    void SetBounds(int x, int y, int width, int height);
    void Move(int x, int y);
    DeskRect GetRect() const;
    void SetTopmost(bool topmost);
    // Brings the window in front of the others without changing its topmost state.
    void Raise();
    // A disabled window takes no pointer or key input (a "modal" window over it).
    void SetEnabled(bool enabled);
    bool IsEnabled() const;
    // Typed text reaches OnText while on; the edit's caret rectangle guides the input method.
    void SetTextInput(bool on, int caretX = 0, int caretY = 0, int caretHeight = 0);
    // Puts the picture on the screen at the window's top-left (a picture
    // larger than the window is cut, a smaller one leaves the rest as it was).
    void Present(const Picture& picture);
    // The window's identity for the window system (X11 window id; 0 before Create).
    std::uint64_t NativeId() const;

    struct Impl;

private:
    std::unique_ptr<Impl> m_impl;
};

// Starts the video system for the companion's windows; false with LastDeskError.
bool InitDesk();
void ShutdownDesk();
const std::string& LastDeskError();
// True once the process was asked to end (SIGINT or SIGTERM, which SDL turns
// into its quit event): the loop should end then as on a quit message.
bool DeskQuitRequested();

// Size of the primary screen in pixels.
void GetDeskScreenSize(int& width, int& height);
// The pointer's position on the screen.
void GetDeskCursorPos(int& x, int& y);

// Loop timers: deadlines of the one loop, fired by PumpDeskEvents on the main
// thread. A timer repeats every period until killed (period 0: at every pass
// of the loop, the loop not waiting meanwhile); killing it from its own
// callback is allowed. Times are on platform::GetTickCount's clock.
using DeskTimerCallback = std::function<void()>;
int SetDeskTimer(std::uint32_t periodMs, DeskTimerCallback callback);
void KillDeskTimer(int timerId);

// Waits at most timeoutMs (0: does not wait) for a window event or a timer's
// deadline, whichever comes first, then hands every waiting event to its
// window's handler and fires the timers that are due. Returns the number of
// events and timers handled. Without timersWake only a window event ends the
// wait early: the timers that came due meanwhile fire once as it ends, as
// a sleeping loop finds them.
int PumpDeskEvents(std::uint32_t timeoutMs, bool timersWake = true);
// True when an event is waiting (the loop does not sleep then).
bool HasDeskEvents();

} // namespace platform
