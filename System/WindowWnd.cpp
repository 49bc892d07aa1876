/*
 * Creates the game's window, switches it between captioned and full screen, and hands its messages
 * on. Initialize starts the video layer once, reads size and style from the settings, and for full
 * screen lets ChooseMode list the display's modes and pick one. SetFullScreen later makes the same
 * choice through EnterFullScreen and stores the new state in the settings. Messages reach WndProc,
 * where the installed filter comes first, then the engine root, the state manager or the input
 * manager, depending on the type.
 */
#include "System/WindowWnd.h"

#include "System/GameConfig.h"
#include "System/InputMgrDInput.h"
#include "System/LogMgr.h"
#include "System/QelException.h"
#include "System/SysRoot.h"
#include "game/StateMgr.h"

#include <cerrno>

std::optional<platform::DisplayMode> ChooseFullScreenMode(const std::vector<platform::DisplayMode>& modes,
                                                          int desktopRefreshRate)
{
    const auto is800x600 = [](const platform::DisplayMode& m) { return m.width == 800 && m.height == 600; };
    // These point into the caller's list, and what is returned is a copy. The 16-bit pointer only
    // records that such a mode exists: with a 60 Hz desktop, 800x600 at 32 bits and 60 Hz, and
    // 800x600 at 16 bits and 75 Hz, the result is 16 bits with rate 0, not the 32-bit mode.
    const platform::DisplayMode* sixteen = nullptr;
    const platform::DisplayMode* anyDepth = nullptr;
    const platform::DisplayMode* anyDepthAtRate = nullptr;
    for (const auto& m : modes) {
        if (!is800x600(m))
            continue;
        if (m.bitsPerPixel == 16) {
            if (m.refreshRate == desktopRefreshRate)
                return m;
            if (!sixteen)
                sixteen = &m;
        }
        if (!anyDepth)
            anyDepth = &m;
        if (!anyDepthAtRate && m.refreshRate == desktopRefreshRate)
            anyDepthAtRate = &m;
    }
    if (sixteen)
        return platform::DisplayMode{800, 600, 16, 0};
    // Current displays rarely offer 16-bit modes; any depth does as well.
    if (anyDepthAtRate)
        return *anyDepthAtRate;
    if (anyDepth)
        return *anyDepth;
    return std::nullopt;
}

CWindowWnd::CWindowWnd() = default;

CWindowWnd::~CWindowWnd() { Destroy(); }

std::optional<platform::DisplayMode> CWindowWnd::ChooseMode()
{
    platform::GetDesktopMode(m_desktop);
    std::vector<platform::DisplayMode> modes;
    platform::DisplayMode mode;
    for (int i = 0; platform::GetDisplayMode(i, mode); ++i)
        modes.push_back(mode);
    // No modes at all is an error, but a list without 800x600 is not: the result is then empty and
    // the callers use FullScreenDesktop.
    if (modes.empty())
        THROW_ERROR("Can't find a suitable display mode!");
    return ChooseFullScreenMode(modes, m_desktop.refreshRate);
}

void CWindowWnd::Initialize()
{
    // The flag keeps a repeated call from starting video twice. It is set before the window is
    // created, so Destroy still shuts video down when creation fails.
    if (!m_videoStarted) {
        if (!platform::InitVideo()) {
            LOG_EVENT(2, platform::LastErrorText().c_str());
            THROW_ERROR("Can't register window class!\nError : 0x%08x", static_cast<unsigned>(errno));
        }
        m_videoStarted = true;
    }

    CGameConfig* config = CGameConfig::GetInstance();
    // Without a settings object the window is captioned and 800x600.
    const bool fullScreen = config && config->m_fullScreen;
    const int width = config ? config->m_width : 800;
    const int height = config ? config->m_height : 600;

    platform::Window::Style style = platform::Window::Style::Captioned;
    std::optional<platform::DisplayMode> mode;
    if (fullScreen) {
        mode = ChooseMode();
        style = mode ? platform::Window::Style::FullScreen : platform::Window::Style::FullScreenDesktop;
    }
    if (!m_window.Create(kWindowTitle, kWindowClassName, 0, 0, width, height, style, mode ? &*mode : nullptr)) {
        LOG_EVENT(2, platform::LastErrorText().c_str());
        THROW_ERROR("Can't create window!\nError : 0x%08x", static_cast<unsigned>(errno));
    }
    // Creation can succeed in a style other than the one asked for; that is logged and the window
    // is kept.
    if (style == platform::Window::Style::FullScreen && m_window.GetStyle() != style)
        LOG_EVENT(2, "\xC7\xD0\xBB\xBB\xB7\xD6\xB1\xE6\xC2\xCA\xCA\xA7\xB0\xDC"); // "切换分辨率失败"
    m_window.SetArrowCursor();
}

void CWindowWnd::EnterFullScreen()
{
    const std::optional<platform::DisplayMode> mode = ChooseMode();
    const auto wanted = mode ? platform::Window::Style::FullScreen : platform::Window::Style::FullScreenDesktop;
    if (!m_window.SetStyle(wanted, mode ? &*mode : nullptr) && mode)
        LOG_EVENT(2, "\xC7\xD0\xBB\xBB\xB7\xD6\xB1\xE6\xC2\xCA\xCA\xA7\xB0\xDC"); // "切换分辨率失败"
}

// The settings flag, not the window, tells which state is current. Asking for the state already
// set leaves the window alone but still writes the file, and without a settings object nothing
// happens.
void CWindowWnd::SetFullScreen(bool on)
{
    CGameConfig* config = CGameConfig::GetInstance();
    if (!config)
        return;
    const bool isFullScreen = config->m_fullScreen != 0;
    if (isFullScreen && !on) {
        config->m_fullScreen = 0;
        m_window.SetStyle(platform::Window::Style::Captioned, nullptr);
    } else if (!isFullScreen && on) {
        config->m_fullScreen = 1;
        EnterFullScreen();
    }
    config->WriteConfigFile();
}

void CWindowWnd::Destroy()
{
    // Leaving full screen gives the desktop its own mode back.
    m_window.Destroy();
    // The window goes before the video layer it was created under. Clearing the flag lets the
    // destructor call this again after an explicit Destroy without quitting video twice.
    if (m_videoStarted) {
        platform::QuitVideo();
        m_videoStarted = false;
    }
}

void CWindowWnd::GetCursorPos(int& x, int& y) const { m_window.GetCursorPos(x, y); }

CWindowWnd::MessageFilter CWindowWnd::SetMessageFilter(MessageFilter filter)
{
    const MessageFilter previous = m_filter;
    m_filter = filter;
    return previous;
}

int CWindowWnd::WndProc(const platform::WindowMessage& message)
{
    // A swallowed message ends here, so even a close or activation does not reach the code below.
    if (m_filter && m_filter(message))
        return 0;
    CSysRoot* root = CSysRoot::GetInstance();
    switch (message.type) {
    case platform::WindowMessage::kActivate:
        if (root)
            root->SetActive(message.a != 0);
        return 0;
    case platform::WindowMessage::kClose: {
        CStateMgr* states = CStateMgr::GetInstance();
        // A missing state manager counts as not busy, so the window is destroyed at once and the
        // quit message posted.
        if (states && states->IsBusy()) {
            states->m_quitFlag = 1;
        } else {
            m_window.Destroy();
            platform::PostQuitMessage(0);
        }
        return 0;
    }
    // Input gets the movement even while the game is inactive; only the cursor work depends on the
    // active state.
    case platform::WindowMessage::kMouseMove:
        if (auto* input = CInputMgrDInput::GetInstance())
            input->OnWindowMessage(message);
        // The arrow is the game's cursor while the window is active; the
        // system keeps its own elsewhere.
        if (root && root->IsActive()) {
            m_window.SetArrowCursor();
            root->OnSetCursor();
        }
        return 0;
    case platform::WindowMessage::kKeyDown:
    case platform::WindowMessage::kKeyUp:
    case platform::WindowMessage::kMouseDown:
    case platform::WindowMessage::kMouseUp:
    case platform::WindowMessage::kMouseWheel:
    case platform::WindowMessage::kJoyAdded:
    case platform::WindowMessage::kJoyRemoved:
    case platform::WindowMessage::kJoyButtonDown:
    case platform::WindowMessage::kJoyButtonUp:
    case platform::WindowMessage::kJoyAxis:
    case platform::WindowMessage::kJoyHat:
        // Keys, buttons, wheel and joystick events share this path and are dropped while no input
        // manager exists.
        if (auto* input = CInputMgrDInput::GetInstance())
            input->OnWindowMessage(message);
        return 0;
    default:
        return 0;
    }
}
