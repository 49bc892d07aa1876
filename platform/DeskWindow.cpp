#include "platform/DeskWindow.h"

#include "platform/Canvas.h"
#include "platform/Clock.h"
#include "platform/Gbk.h"
#include "platform/VirtualKey.h"
#include "platform/Window.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>

#include <algorithm>
#include <map>
#include <vector>

namespace platform {

struct CDeskWindow::Impl {
    SDL_Window* window = nullptr;
    Uint32 id = 0;
    IDeskWindowHandler* handler = nullptr;
    std::uint64_t nativeId = 0;
    Display* display = nullptr;
    bool enabled = true;
    bool textInput = false;
    // A move by the pointer: where in the window the left button went down,
    // and where the window was last put.
    bool dragging = false;
    int grabX = 0, grabY = 0;
    int movedLeft = 0, movedTop = 0;
};

namespace {

std::string& ErrorText()
{
    static std::string text;
    return text;
}

// The live windows by SDL's window id. Every event looks its window up here,
// so an event queued for a window destroyed meanwhile finds nothing.
std::map<Uint32, CDeskWindow::Impl*>& Windows()
{
    static std::map<Uint32, CDeskWindow::Impl*> windows;
    return windows;
}

CDeskWindow::Impl* FindWindow(Uint32 id)
{
    const auto found = Windows().find(id);
    return found == Windows().end() ? nullptr : found->second;
}

// The window a left press is carrying, if any. SDL may hand the pointer's
// events during the press to another of our windows (the one it captured the
// mouse for), so the move follows the press, not the event's window.
CDeskWindow::Impl* DraggedWindow()
{
    for (const auto& [id, impl] : Windows())
        if (impl->dragging)
            return impl;
    return nullptr;
}

// Text input is one switch for the whole program: on while any window wants it.
void UpdateTextInput()
{
    bool wanted = false;
    for (const auto& [id, impl] : Windows())
        wanted = wanted || impl->textInput;
    if (wanted && !SDL_IsTextInputActive())
        SDL_StartTextInput();
    else if (!wanted && SDL_IsTextInputActive())
        SDL_StopTextInput();
}

struct Timer {
    int id = 0;
    std::uint32_t period = 0;
    std::uint32_t due = 0;
    std::uint64_t order = 0; // creation order, for timers due at the same time
    DeskTimerCallback callback;
    bool killed = false;
    bool running = false; // its callback is on the stack
};

struct Timers {
    std::vector<Timer> list;
    int nextId = 1;
    std::uint64_t nextOrder = 0;
};

Timers& TimerTable()
{
    static Timers timers;
    return timers;
}

// Unsigned distance on the wrapping clock, as a signed interval.
std::int32_t Until(std::uint32_t due, std::uint32_t now) { return std::int32_t(due - now); }

// Milliseconds until the next timer is due (0 when one is overdue), or
// `limit` when none is sooner.
std::uint32_t NextDeadline(std::uint32_t limit)
{
    const std::uint32_t now = GetTickCount();
    std::uint32_t wait = limit;
    for (const Timer& t : TimerTable().list)
        if (!t.killed && !t.running)
            wait = std::min<std::uint32_t>(wait, std::uint32_t(std::max<std::int32_t>(0, Until(t.due, now))));
    return wait;
}

int FireDueTimers()
{
    Timers& timers = TimerTable();
    const std::uint32_t now = GetTickCount();
    // The due timers in the order of their deadlines, taken before any
    // callback runs: a timer set by a callback waits for its own period.
    std::vector<int> ids;
    {
        std::vector<const Timer*> ready;
        for (const Timer& t : timers.list)
            if (!t.killed && !t.running && Until(t.due, now) <= 0)
                ready.push_back(&t);
        std::sort(ready.begin(), ready.end(), [now](const Timer* a, const Timer* b) {
            const std::int32_t da = Until(a->due, now), db = Until(b->due, now);
            return da != db ? da < db : a->order < b->order;
        });
        for (const Timer* t : ready)
            ids.push_back(t->id);
    }
    int fired = 0;
    for (const int id : ids) {
        auto it = std::find_if(timers.list.begin(), timers.list.end(), [id](const Timer& t) { return t.id == id; });
        if (it == timers.list.end() || it->killed)
            continue;
        // The next deadline counts from this one; a loop that fell far
        // behind fires once and counts from now, never in a burst. A timer
        // of period 0 is due again at the next pass.
        it->due += it->period;
        if (Until(it->due, now) <= 0)
            it->due = now + it->period;
        it->running = true;
        const DeskTimerCallback callback = it->callback; // the table may grow under the call
        callback();
        ++fired;
        it = std::find_if(timers.list.begin(), timers.list.end(), [id](const Timer& t) { return t.id == id; });
        if (it != timers.list.end())
            it->running = false;
    }
    std::erase_if(timers.list, [](const Timer& t) { return t.killed && !t.running; });
    return fired;
}

int ClicksOf(Uint8 clicks)
{
    // A third click starts a new pair, as a double click followed by a press.
    return clicks >= 2 && clicks % 2 == 0 ? 2 : 1;
}

// Hands one event to its window; false for an event that is nobody's.
bool Dispatch(const SDL_Event& e)
{
    switch (e.type) {
    case SDL_WINDOWEVENT: {
        CDeskWindow::Impl* w = FindWindow(e.window.windowID);
        if (!w || !w->handler)
            return false;
        switch (e.window.event) {
        case SDL_WINDOWEVENT_EXPOSED:
            w->handler->OnExposed();
            return true;
        case SDL_WINDOWEVENT_CLOSE:
            w->handler->OnCloseRequest();
            return true;
        case SDL_WINDOWEVENT_LEAVE:
            w->handler->OnMouseLeave();
            return true;
        default:
            return false;
        }
    }
    case SDL_MOUSEMOTION: {
        CDeskWindow::Impl* w = DraggedWindow();
        if (w == nullptr)
            w = FindWindow(e.motion.windowID);
        if (!w || !w->handler || !w->enabled || e.motion.which == SDL_TOUCH_MOUSEID)
            return false;
        int gx = 0, gy = 0;
        // A release the window never heard (it was hidden meanwhile) ends
        // the move all the same.
        if (w->dragging && !(SDL_GetGlobalMouseState(&gx, &gy) & SDL_BUTTON_LMASK))
            w->dragging = false;
        if (w->dragging) {
            const int left = gx - w->grabX, top = gy - w->grabY;
            if (left == w->movedLeft && top == w->movedTop)
                return true;
            w->movedLeft = left;
            w->movedTop = top;
            SDL_SetWindowPosition(w->window, left, top);
            w->handler->OnMoving(left, top);
            return true;
        }
        w->handler->OnMouseMove(e.motion.x, e.motion.y);
        return true;
    }
    case SDL_MOUSEBUTTONDOWN: {
        CDeskWindow::Impl* w = FindWindow(e.button.windowID);
        if (!w || !w->handler || !w->enabled || e.button.which == SDL_TOUCH_MOUSEID)
            return false;
        // Without a window manager nothing gives a clicked window the keys:
        // the click itself does, so that the keys the window answers reach it.
        if (SDL_GetKeyboardFocus() != w->window)
            SDL_SetWindowInputFocus(w->window);
        const Uint32 id = w->id;
        const int x = e.button.x, y = e.button.y;
        const DeskHit hit = w->handler->HitTest(x, y);
        w = FindWindow(id);
        if (!w || !w->handler)
            return true;
        if (hit == DeskHit::kDrag) {
            if (e.button.button == SDL_BUTTON_LEFT && !w->dragging) {
                w->dragging = true;
                w->grabX = x;
                w->grabY = y;
                SDL_GetWindowPosition(w->window, &w->movedLeft, &w->movedTop);
            }
            return true;
        }
        w->handler->OnMouseDown(x, y, e.button.button, ClicksOf(e.button.clicks));
        return true;
    }
    case SDL_MOUSEBUTTONUP: {
        CDeskWindow::Impl* w = FindWindow(e.button.windowID);
        // The release of a carrying press ends the move wherever SDL says it
        // happened, and is no other window's click.
        if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID)
            if (CDeskWindow::Impl* dragged = DraggedWindow())
                w = dragged;
        if (!w || !w->handler || e.button.which == SDL_TOUCH_MOUSEID)
            return false;
        const int x = e.button.x, y = e.button.y;
        if (e.button.button == SDL_BUTTON_LEFT && w->dragging) {
            w->dragging = false;
            return true;
        }
        if (!w->enabled)
            return false;
        const Uint32 id = w->id;
        const DeskHit hit = w->handler->HitTest(x, y);
        w = FindWindow(id);
        if (!w || !w->handler)
            return true;
        if (hit == DeskHit::kDrag) {
            if (e.button.button == SDL_BUTTON_RIGHT)
                w->handler->OnDragRightClick(x, y);
            return true;
        }
        w->handler->OnMouseUp(x, y, e.button.button);
        return true;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        CDeskWindow::Impl* w = FindWindow(e.key.windowID);
        if (!w || !w->handler || !w->enabled || e.key.repeat)
            return false;
        const std::uint32_t vk = VirtualKeyFromScancode(e.key.keysym.scancode);
        if (vk == 0)
            return false;
        w->handler->OnKey(e.type == SDL_KEYDOWN, vk, e.key.keysym.mod);
        return true;
    }
    case SDL_TEXTINPUT: {
        CDeskWindow::Impl* w = FindWindow(e.text.windowID);
        if (!w || !w->handler || !w->enabled || !w->textInput)
            return false;
        const std::string text = gbk::FromUtf8(e.text.text);
        if (text.empty())
            return false;
        w->handler->OnText(text);
        return true;
    }
    case SDL_TEXTEDITING_EXT:
        // Compositions are not shown; the long text is ours to free.
        SDL_free(e.editExt.text);
        return false;
    default:
        return false;
    }
}

bool g_quitRequested = false;

} // namespace

// ---------------------------------------------------------------- CDeskWindow

CDeskWindow::CDeskWindow() : m_impl(std::make_unique<Impl>()) {}

CDeskWindow::~CDeskWindow() { Destroy(); }

bool CDeskWindow::Create(const std::string& title, int x, int y, int width, int height, bool topmost,
                         IDeskWindowHandler* handler)
{
    Destroy();
    Uint32 flags = SDL_WINDOW_BORDERLESS | SDL_WINDOW_SKIP_TASKBAR | SDL_WINDOW_HIDDEN;
    if (topmost)
        flags |= SDL_WINDOW_ALWAYS_ON_TOP;
    SDL_Window* window = SDL_CreateWindow(gbk::ToUtf8(title).c_str(), x, y, std::max(width, 1), std::max(height, 1), flags);
    if (!window) {
        ErrorText() = SDL_GetError();
        return false;
    }
    *m_impl = Impl{};
    m_impl->window = window;
    m_impl->id = SDL_GetWindowID(window);
    m_impl->handler = handler;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info)) {
#if defined(SDL_VIDEO_DRIVER_X11)
        if (info.subsystem == SDL_SYSWM_X11) {
            m_impl->nativeId = static_cast<std::uint64_t>(info.info.x11.window);
            m_impl->display = info.info.x11.display;
        }
#endif
    }
    Windows()[m_impl->id] = m_impl.get();
    return true;
}

void CDeskWindow::Destroy()
{
    if (!m_impl->window)
        return;
    Windows().erase(m_impl->id);
    const bool hadTextInput = m_impl->textInput;
    SDL_DestroyWindow(m_impl->window);
    *m_impl = Impl{};
    if (hadTextInput)
        UpdateTextInput();
}

bool CDeskWindow::IsCreated() const { return m_impl->window != nullptr; }

void CDeskWindow::Show()
{
    if (m_impl->window)
        SDL_ShowWindow(m_impl->window);
}

void CDeskWindow::Hide()
{
    if (!m_impl->window)
        return;
    m_impl->dragging = false;
    SDL_HideWindow(m_impl->window);
}

bool CDeskWindow::IsVisible() const
{
    return m_impl->window && (SDL_GetWindowFlags(m_impl->window) & SDL_WINDOW_SHOWN) != 0;
}

void CDeskWindow::SetBounds(int x, int y, int width, int height)
{
    if (!m_impl->window)
        return;
    SDL_SetWindowSize(m_impl->window, std::max(width, 1), std::max(height, 1));
    SDL_SetWindowPosition(m_impl->window, x, y);
}

void CDeskWindow::Move(int x, int y)
{
    if (m_impl->window)
        SDL_SetWindowPosition(m_impl->window, x, y);
}

DeskRect CDeskWindow::GetRect() const
{
    DeskRect r;
    if (!m_impl->window)
        return r;
    int w = 0, h = 0;
    SDL_GetWindowPosition(m_impl->window, &r.left, &r.top);
    SDL_GetWindowSize(m_impl->window, &w, &h);
    // Under a window manager that puts its windows into frames of its own,
    // SDL's idea of the position is off (a window at 640,256 said 1280,512,
    // and a notice centred on it came up in the screen's corner); the X
    // server knows where the window is, shown or withdrawn.
    if (m_impl->display && m_impl->nativeId != 0) {
        const ::Window native = static_cast<::Window>(m_impl->nativeId);
        ::Window child = 0;
        int x = 0, y = 0;
        if (XTranslateCoordinates(m_impl->display, native, DefaultRootWindow(m_impl->display), 0, 0, &x, &y, &child)) {
            r.left = x;
            r.top = y;
        }
    }
    r.right = r.left + w;
    r.bottom = r.top + h;
    return r;
}

void CDeskWindow::SetTopmost(bool topmost)
{
    if (m_impl->window)
        SDL_SetWindowAlwaysOnTop(m_impl->window, topmost ? SDL_TRUE : SDL_FALSE);
}

void CDeskWindow::Raise()
{
    if (m_impl->window)
        SDL_RaiseWindow(m_impl->window);
}

void CDeskWindow::SetEnabled(bool enabled)
{
    m_impl->enabled = enabled;
    if (!enabled)
        m_impl->dragging = false;
}

bool CDeskWindow::IsEnabled() const { return m_impl->enabled; }

void CDeskWindow::SetTextInput(bool on, int caretX, int caretY, int caretHeight)
{
    if (!m_impl->window)
        return;
    m_impl->textInput = on;
    UpdateTextInput();
    if (on) {
        SDL_Rect caret{caretX, caretY, 1, std::max(caretHeight, 1)};
        SDL_SetTextInputRect(&caret);
    }
}

void CDeskWindow::Present(const Picture& picture)
{
    if (!m_impl->window)
        return;
    SDL_Surface* surface = SDL_GetWindowSurface(m_impl->window);
    if (!surface)
        return;
    // Premultiplied pixels shown as they are: a translucent pixel comes out
    // as if laid over black, the window having nothing behind it.
    const int width = std::min(picture.Width(), surface->w), height = std::min(picture.Height(), surface->h);
    if (width <= 0 || height <= 0)
        return;
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0)
        return;
    SDL_ConvertPixels(width, height, SDL_PIXELFORMAT_ARGB8888, picture.Rows(), picture.Pitch(), surface->format->format,
                      surface->pixels, surface->pitch);
    if (SDL_MUSTLOCK(surface))
        SDL_UnlockSurface(surface);
    SDL_UpdateWindowSurface(m_impl->window);
}

std::uint64_t CDeskWindow::NativeId() const { return m_impl->nativeId; }

// ---------------------------------------------------------------- the loop

namespace {

int (*g_previousXErrorHandler)(Display*, XErrorEvent*) = nullptr;

// SDL wakes a waiting loop by an event sent to one of its windows from a
// connection of its own; sent to a window that was destroyed meanwhile, it
// fails with BadWindow, which Xlib's default handler would answer by ending
// the program. That failure alone is passed over; every other goes on.
int DeskXErrorHandler(Display* display, XErrorEvent* error)
{
    if (error->error_code == BadWindow && error->request_code == X_SendEvent)
        return 0;
    return g_previousXErrorHandler != nullptr ? g_previousXErrorHandler(display, error) : 0;
}

} // namespace

bool InitDesk()
{
    // Closing a window only asks its handler; the program ends by its own
    // decision, so the last window closed must not end it too.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // The window's picture goes to the X server as it is. SDL would
    // otherwise draw it through an OpenGL renderer, for which it makes the
    // window again, under another id.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // A click that gives a window the focus acts too, as the user meant it:
    // SDL would otherwise drop the press that comes with the focus, and a
    // window manager's click-to-focus would cost every first click.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // The windows are X11 windows (their ids, the desktop's capture): where
    // there is no X display SDL's off-screen driver must not stand in.
    // Set before SDL's video starts: SDL keeps the handler it finds and puts
    // it back before it closes its connections, where the failure can come.
    if (g_previousXErrorHandler == nullptr) {
        g_previousXErrorHandler = XSetErrorHandler(&DeskXErrorHandler);
        if (g_previousXErrorHandler == &DeskXErrorHandler)
            g_previousXErrorHandler = nullptr;
    }
    const char* const driver = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    const std::string previous = driver ? driver : "";
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    const bool ok = InitVideo();
    SDL_SetHint(SDL_HINT_VIDEODRIVER, driver ? previous.c_str() : nullptr);
    if (!ok) {
        ErrorText() = LastErrorText();
        return false;
    }
    // The window system's raw events, which the game reads for its keys'
    // times, would only wake the loop here.
    SDL_EventState(SDL_SYSWMEVENT, SDL_IGNORE);
    g_quitRequested = false;
    return true;
}

void ShutdownDesk()
{
    TimerTable().list.clear();
    QuitVideo();
}

const std::string& LastDeskError() { return ErrorText(); }

bool DeskQuitRequested() { return g_quitRequested; }

void GetDeskScreenSize(int& width, int& height)
{
    width = height = 0;
    SDL_Rect bounds{};
    if (SDL_GetDisplayBounds(0, &bounds) == 0) {
        width = bounds.w;
        height = bounds.h;
    }
}

void GetDeskCursorPos(int& x, int& y)
{
    x = y = 0;
    SDL_GetGlobalMouseState(&x, &y);
}

int SetDeskTimer(std::uint32_t periodMs, DeskTimerCallback callback)
{
    Timers& timers = TimerTable();
    Timer t;
    t.id = timers.nextId++;
    if (timers.nextId <= 0)
        timers.nextId = 1;
    t.period = periodMs;
    t.due = GetTickCount() + t.period;
    t.order = timers.nextOrder++;
    t.callback = std::move(callback);
    timers.list.push_back(std::move(t));
    return timers.list.back().id;
}

void KillDeskTimer(int timerId)
{
    Timers& timers = TimerTable();
    for (Timer& t : timers.list)
        if (t.id == timerId)
            t.killed = true;
    std::erase_if(timers.list, [](const Timer& t) { return t.killed && !t.running; });
}

int PumpDeskEvents(std::uint32_t timeoutMs, bool timersWake)
{
    const std::uint32_t start = GetTickCount();
    int handled = 0;
    for (;;) {
        const std::uint32_t elapsed = GetTickCount() - start;
        const std::uint32_t left = timeoutMs > elapsed ? timeoutMs - elapsed : 0;
        const std::uint32_t wait = timersWake ? NextDeadline(left) : left;
        SDL_Event e;
        bool have = wait > 0 ? SDL_WaitEventTimeout(&e, int(std::min<std::uint32_t>(wait, 0x7FFFFFFF))) != 0
                             : SDL_PollEvent(&e) != 0;
        while (have) {
            if (e.type == SDL_QUIT) {
                g_quitRequested = true;
                ++handled;
            } else if (Dispatch(e)) {
                ++handled;
            }
            have = SDL_PollEvent(&e) != 0;
        }
        handled += FireDueTimers();
        // An event that was nobody's does not end the wait.
        if (handled > 0 || wait == 0 || GetTickCount() - start >= timeoutMs)
            return handled;
    }
}

bool HasDeskEvents()
{
    SDL_PumpEvents();
    return SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) == SDL_TRUE;
}

} // namespace platform
