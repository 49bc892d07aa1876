#include "platform/Window.h"

#include "platform/Clock.h"
#include "platform/Gbk.h"
#include "platform/TextInput.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdio>
#include <cstdlib>
#include <optional>

namespace platform {
namespace {

Uint32 QuitEventType()
{
    static const Uint32 type = SDL_RegisterEvents(1);
    return type;
}

SDL_Window* AsSdl(void* w) { return static_cast<SDL_Window*>(w); }

// SDL stamps its events with its own millisecond clock when it reads them
// from the system, once a frame. A key's own time comes from the X server's
// event, which SDL hands on as a window-system event just before the key
// event it makes of it; only the event right after may take that time.
struct DeviceStamp {
    enum Kind { kNone, kKeyPress, kKeyRelease, kText } kind = kNone;
    std::uint32_t time = 0; // GetTickCount's clock
};

struct EventClock {
    std::uint32_t since = 0;           // before any window could get input
    std::optional<ServerClock> server; // made with the first key of the X server
    DeviceStamp last;                  // set by the event read just before
};

EventClock& Times()
{
    static EventClock clock;
    return clock;
}

// The time on GetTickCount's clock of a stamp of SDL's clock, by its age.
// SDL's clock and the tick count, read together once for each batch of
// messages: two messages of one batch keep their order and their distance
// on the tick count, where reading both clocks again for each message could
// put a key's character a millisecond before the key.
struct ClockPair {
    std::uint32_t ticks = 0;
    Uint32 sdl = 0;
    bool open = false;
};
ClockPair& Pair()
{
    static ClockPair pair;
    return pair;
}

std::uint32_t LocalTime(Uint32 sdlStamp)
{
    const ClockPair& pair = Pair();
    return pair.ticks - (pair.sdl - sdlStamp);
}

#if defined(SDL_VIDEO_DRIVER_X11)
// A server reached through a local socket runs on this machine.
bool IsLocalConnection(int fd)
{
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0)
        return false;
    switch (peer.ss_family) {
    case AF_UNIX:
        return true;
    case AF_INET:
        return (ntohl(reinterpret_cast<const sockaddr_in&>(peer).sin_addr.s_addr) >> 24) == 127;
    case AF_INET6: {
        const in6_addr& a = reinterpret_cast<const sockaddr_in6&>(peer).sin6_addr;
        return IN6_IS_ADDR_LOOPBACK(&a) || (IN6_IS_ADDR_V4MAPPED(&a) && a.s6_addr[12] == 127);
    }
    default:
        return false;
    }
}
#endif

// Notes the time of an X key event for the key event that follows it.
void ReadWindowSystemEvent(const SDL_Event& e, std::uint32_t received)
{
#if defined(SDL_VIDEO_DRIVER_X11)
    const SDL_SysWMmsg* msg = e.syswm.msg;
    if (!msg || msg->subsystem != SDL_SYSWM_X11)
        return;
    const XEvent& x = msg->msg.x11.event;
    if (x.type != KeyPress && x.type != KeyRelease)
        return;
    EventClock& clock = Times();
    if (!clock.server)
        clock.server.emplace(IsLocalConnection(ConnectionNumber(x.xkey.display)), clock.since);
    clock.last.kind = x.type == KeyPress ? DeviceStamp::kKeyPress : DeviceStamp::kKeyRelease;
    clock.last.time = clock.server->ToLocal(static_cast<std::uint32_t>(x.xkey.time), received);
#else
    (void)e;
    (void)received;
#endif
}

} // namespace

bool InitVideo()
{
    // The window class name reaches X11 as the window's class hint.
    setenv("SDL_VIDEO_X11_WMCLASS", "Pellucor", 0);
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // The edit fields draw the input method's composition themselves.
    SDL_SetHint(SDL_HINT_IME_INTERNAL_EDITING, "1");
    // A composition longer than an event's fixed text comes whole, in an
    // event of its own, instead of cut at 31 bytes.
    SDL_SetHint(SDL_HINT_IME_SUPPORT_EXTENDED_TEXT, "1");
    const std::uint32_t since = GetTickCount();
    const bool first = SDL_WasInit(SDL_INIT_VIDEO) == 0;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
        return false;
    QuitEventType();
    // The X server's events, for the times of the keys.
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    if (first)
        Times() = EventClock{since, std::nullopt, {}};
    return true;
}

void QuitVideo()
{
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    // The next start may reach another server.
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0)
        Times().server.reset();
}

std::string LastErrorText() { return SDL_GetError(); }

namespace {
void ToDisplayMode(const SDL_DisplayMode& in, DisplayMode& out)
{
    out.width = in.w;
    out.height = in.h;
    out.bitsPerPixel = static_cast<int>(SDL_BITSPERPIXEL(in.format));
    out.refreshRate = in.refresh_rate;
}
} // namespace

bool GetDesktopMode(DisplayMode& mode)
{
    SDL_DisplayMode m{};
    if (SDL_GetDesktopDisplayMode(0, &m) != 0)
        return false;
    ToDisplayMode(m, mode);
    return true;
}

bool GetDisplayMode(int index, DisplayMode& mode)
{
    SDL_DisplayMode m{};
    if (index < 0 || SDL_GetDisplayMode(0, index, &m) != 0)
        return false;
    ToDisplayMode(m, mode);
    return true;
}

Window::~Window() { Destroy(); }

namespace {

bool ApplyFullScreenMode(SDL_Window* window, const DisplayMode* mode)
{
    if (mode) {
        SDL_DisplayMode wanted{};
        wanted.w = mode->width;
        wanted.h = mode->height;
        wanted.refresh_rate = mode->refreshRate;
        // Any pixel format: SDL picks the closest mode the display offers.
        wanted.format = 0;
        if (SDL_SetWindowDisplayMode(window, &wanted) != 0)
            return false;
    }
    return SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN) == 0;
}

} // namespace

bool Window::Create(const std::string& title, const std::string& className, int x, int y, int width, int height,
                    Style style, const DisplayMode* mode)
{
    (void)className; // set for X11 by InitVideo
    Destroy();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);

    Uint32 flags = SDL_WINDOW_OPENGL | (style == Style::Hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN);
    if (style == Style::FullScreenDesktop)
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    if (style == Style::FullScreen)
        flags |= SDL_WINDOW_BORDERLESS;
    SDL_Window* window = SDL_CreateWindow(gbk::ToUtf8(title).c_str(), x, y, width, height, flags);
    if (!window)
        return false;
    m_window = window;
    m_style = style;
    if (style == Style::FullScreen && !ApplyFullScreenMode(window, mode)) {
        // The display refused the mode: cover the desktop instead.
        SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
        m_style = Style::FullScreenDesktop;
    }
    return true;
}

void Window::Destroy()
{
    if (m_arrow) {
        SDL_FreeCursor(static_cast<SDL_Cursor*>(m_arrow));
        m_arrow = nullptr;
    }
    if (m_window) {
        SDL_DestroyWindow(AsSdl(m_window));
        m_window = nullptr;
    }
}

bool Window::SetStyle(Style style, const DisplayMode* mode)
{
    if (!m_window)
        return false;
    SDL_Window* window = AsSdl(m_window);
    bool ok = true;
    switch (style) {
    case Style::Captioned:
        SDL_SetWindowFullscreen(window, 0);
        SDL_SetWindowBordered(window, SDL_TRUE);
        SDL_SetWindowAlwaysOnTop(window, SDL_FALSE);
        break;
    case Style::FullScreen:
        SDL_SetWindowBordered(window, SDL_FALSE);
        ok = ApplyFullScreenMode(window, mode);
        if (!ok) {
            SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
            style = Style::FullScreenDesktop;
        }
        break;
    case Style::FullScreenDesktop:
        ok = SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP) == 0;
        break;
    case Style::Hidden:
        SDL_HideWindow(window);
        break;
    }
    m_style = style;
    return ok;
}

void Window::GetClientSize(int& width, int& height) const
{
    width = height = 0;
    if (m_window)
        SDL_GetWindowSize(AsSdl(m_window), &width, &height);
}

void Window::GetDrawableSize(int& width, int& height) const
{
    width = height = 0;
    if (m_window)
        SDL_GL_GetDrawableSize(AsSdl(m_window), &width, &height);
}

std::string Window::GetTitle() const
{
    return m_window ? gbk::FromUtf8(SDL_GetWindowTitle(AsSdl(m_window))) : std::string();
}

void Window::GetClientOrigin(int& x, int& y) const
{
    x = y = 0;
    if (m_window)
        SDL_GetWindowPosition(AsSdl(m_window), &x, &y);
}

void Window::MoveClientOrigin(int x, int y)
{
    if (m_window)
        SDL_SetWindowPosition(AsSdl(m_window), x, y);
}

unsigned long Window::GetX11Window() const
{
    if (!m_window)
        return 0;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(AsSdl(m_window), &info))
        return 0;
#if defined(SDL_VIDEO_DRIVER_X11)
    if (info.subsystem == SDL_SYSWM_X11)
        return static_cast<unsigned long>(info.info.x11.window);
#endif
    return 0;
}

void Window::GetCursorPos(int& x, int& y) const
{
    int gx = 0, gy = 0, wx = 0, wy = 0;
    SDL_GetGlobalMouseState(&gx, &gy);
    if (m_window)
        SDL_GetWindowPosition(AsSdl(m_window), &wx, &wy);
    x = gx - wx;
    y = gy - wy;
}

void Window::SetArrowCursor()
{
    if (!m_arrow)
        m_arrow = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
    if (m_arrow)
        SDL_SetCursor(static_cast<SDL_Cursor*>(m_arrow));
}

namespace {

bool Translate(const SDL_Event& e, WindowMessage& m)
{
    m = WindowMessage{};
    m.timestamp = LocalTime(e.common.timestamp);
    DeviceStamp& next = Times().last;
    const DeviceStamp last = next;
    next = DeviceStamp{};
    if (e.type == QuitEventType()) {
        m.type = WindowMessage::kQuit;
        m.a = e.user.code;
        return true;
    }
    switch (e.type) {
    case SDL_QUIT:
        m.type = WindowMessage::kClose;
        return true;
    case SDL_WINDOWEVENT:
        switch (e.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            m.type = WindowMessage::kActivate;
            m.a = 1;
            return true;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            m.type = WindowMessage::kActivate;
            m.a = 0;
            return true;
        case SDL_WINDOWEVENT_CLOSE:
            m.type = WindowMessage::kClose;
            return true;
        case SDL_WINDOWEVENT_EXPOSED:
            m.type = WindowMessage::kExposed;
            return true;
        default:
            m.type = WindowMessage::kOther;
            return true;
        }
    case SDL_SYSWMEVENT:
        ReadWindowSystemEvent(e, m.timestamp);
        return false;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        // A key SDL made up (keys released when the focus goes) or one an
        // input method handed back has no X event right before it, and
        // keeps the time it was read.
        if (last.kind == (e.type == SDL_KEYDOWN ? DeviceStamp::kKeyPress : DeviceStamp::kKeyRelease)) {
            m.timestamp = last.time;
            // The character the key types follows it at once.
            if (e.type == SDL_KEYDOWN)
                next = DeviceStamp{DeviceStamp::kText, last.time};
        }
        if (e.key.repeat && e.type != SDL_KEYDOWN)
            return false;
        m.type = e.key.repeat ? WindowMessage::kKeyRepeat
                 : e.type == SDL_KEYDOWN ? WindowMessage::kKeyDown
                                         : WindowMessage::kKeyUp;
        m.a = e.key.keysym.scancode;
        m.b = e.key.keysym.mod;
        m.c = e.type != SDL_KEYUP && !QueuedKeysHaveText() ? 1 : 0;
        return true;
    case SDL_TEXTINPUT:
        if (last.kind == DeviceStamp::kText)
            m.timestamp = last.time;
        m.type = WindowMessage::kTextInput;
        m.text = gbk::FromUtf8(e.text.text);
        return true;
    case SDL_TEXTEDITING:
        m.type = WindowMessage::kTextEditing;
        m.text = gbk::FromUtf8(e.edit.text);
        m.a = e.edit.start;
        m.b = e.edit.length;
        return true;
    case SDL_TEXTEDITING_EXT:
        m.type = WindowMessage::kTextEditing;
        m.text = gbk::FromUtf8(e.editExt.text);
        m.a = e.editExt.start;
        m.b = e.editExt.length;
        // Every event is read once, here, and the long text is ours to free.
        SDL_free(e.editExt.text);
        return true;
    case SDL_MOUSEMOTION:
        m.type = WindowMessage::kMouseMove;
        m.a = e.motion.x;
        m.b = e.motion.y;
        return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        m.type = e.type == SDL_MOUSEBUTTONDOWN ? WindowMessage::kMouseDown : WindowMessage::kMouseUp;
        m.a = e.button.x;
        m.b = e.button.y;
        m.c = e.button.button;
        m.d = e.button.clicks;
        return true;
    case SDL_MOUSEWHEEL:
        m.type = WindowMessage::kMouseWheel;
        m.b = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
        return true;
    case SDL_JOYDEVICEADDED:
        m.type = WindowMessage::kJoyAdded;
        m.a = e.jdevice.which;
        return true;
    case SDL_JOYDEVICEREMOVED:
        m.type = WindowMessage::kJoyRemoved;
        m.a = e.jdevice.which;
        return true;
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP:
        m.type = e.type == SDL_JOYBUTTONDOWN ? WindowMessage::kJoyButtonDown : WindowMessage::kJoyButtonUp;
        m.a = e.jbutton.which;
        m.b = e.jbutton.button;
        return true;
    case SDL_JOYAXISMOTION:
        m.type = WindowMessage::kJoyAxis;
        m.a = e.jaxis.which;
        m.b = e.jaxis.axis;
        m.c = e.jaxis.value;
        return true;
    case SDL_JOYHATMOTION:
        m.type = WindowMessage::kJoyHat;
        m.a = e.jhat.which;
        m.b = e.jhat.hat;
        m.c = e.jhat.value;
        return true;
    default:
        m.type = WindowMessage::kOther;
        return true;
    }
}

} // namespace

bool PeekWindowMessage(WindowMessage& message)
{
    // What the system has is read only once the queue is empty, so that all
    // keys waiting were read under one state of text input.
    SDL_Event e;
    bool read = false;
    ClockPair& pair = Pair();
    if (!pair.open) {
        pair.ticks = GetTickCount();
        pair.sdl = SDL_GetTicks();
        pair.open = true;
    }
    for (;;) {
        if (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) != 1) {
            if (read) {
                pair.open = false;
                return false;
            }
            ReadSystemEvents();
            read = true;
            continue;
        }
        if (Translate(e, message))
            return true;
    }
}

void WaitWindowMessage(std::uint32_t milliseconds)
{
    if (SDL_PeepEvents(nullptr, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0)
        return;
    WaitForSystemEvents(milliseconds);
}

void PostQuitMessage(int exitCode)
{
    SDL_Event e{};
    e.type = QuitEventType();
    e.user.code = exitCode;
    SDL_PushEvent(&e);
}

void ShowMessageBox(const std::string& caption, const std::string& text)
{
    const std::string utf8Caption = gbk::ToUtf8(caption);
    const std::string utf8Text = gbk::ToUtf8(text);
    std::fprintf(stderr, "%s: %s\n", utf8Caption.c_str(), utf8Text.c_str());
    if (std::getenv("TARNWICK_NO_DIALOGS"))
        return;
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, utf8Caption.c_str(), utf8Text.c_str(), nullptr);
}

} // namespace platform
