/*
 * Queues window messages as they arrive and turns them into events once per frame. OnWindowMessage
 * fills m_rawQueue and m_mouseQueue; Update then empties the last frame's events, takes the key
 * words, takes the mouse and dispatches. That order matters: TakeKeyWords rebuilds m_flags from
 * the held keys, and TakeMouse puts those modifiers on its button events before it adds the button
 * bits. DispatchEvents passes each event to the key map and then to the UI. Initialize creates the
 * key map and looks for the mat; Shutdown undoes both.
 */
#include "System/InputMgrDInput.h"

#include "2DControl/QelUIMgr.h"
#include "System/FrameNow.h"
#include "System/LogMgr.h"
#include "System/WindowWnd.h"
#include "platform/Clock.h"

#include <algorithm>

namespace {

constexpr std::uint32_t kDownBit = 0x800000;
constexpr int kVirtualWidth = 800;
constexpr int kVirtualHeight = 600;

// Mat buttons 0-3 are the arrows, 8 Escape and 9 Enter; the rest carry the
// mat bit alone.
std::uint32_t MatCode(int button)
{
    // The four arrow codes have to match SetDefaultBindings, otherwise GetAction finds no action
    // and the map drops the step.
    switch (button) {
    case 0: return 0x80CB;
    case 1: return 0x80D0;
    case 2: return 0x80C8;
    case 3: return 0x80CD;
    case 8: return 0x8001;
    case 9: return 0x801C;
    default: return kDanceMatDevice;
    }
}

// SDL numbers the buttons left 1, middle 2, right 3; ours are left 0,
// right 1, middle 2.
int ButtonIndex(int sdlButton)
{
    // The index picks the entry in m_buttons and is added to the event type: right is 1, so it
    // sends 2 for down, 5 for up and 9 for a double click. Other buttons give -1 and are not
    // queued.
    switch (sdlButton) {
    case 1: return 0;
    case 3: return 1;
    case 2: return 2;
    default: return -1;
    }
}

} // namespace

CInputMgrDInput::CInputMgrDInput()
{
    m_rawQueue.reserve(32);
    m_rawCopy.reserve(32);
    m_mouseQueue.reserve(32);
    m_mouseCopy.reserve(32);
}

CInputMgrDInput::~CInputMgrDInput() { Shutdown(); }

void CInputMgrDInput::Initialize()
{
    if (m_initialized)
        return;
    m_map = new CInputMap;
    m_map->SetDefaultBindings();
    m_joysticksStarted = platform::InitJoysticks();
    InitDanceRug();
    m_initialized = true;
}

void CInputMgrDInput::Shutdown()
{
    if (!m_initialized)
        return;
    // The mat is closed before the joystick system it was opened through.
    m_mat.Close();
    if (m_joysticksStarted) {
        platform::QuitJoysticks();
        m_joysticksStarted = false;
    }
    delete m_map;
    m_map = nullptr;
    m_initialized = false;
}

// Keeps a mat that is open and still attached. One that has gone gets its held buttons released
// before it is closed, and then the first mat found is opened. With joysticks running, finding no
// mat is not logged, but failing to open one is.
void CInputMgrDInput::InitDanceRug()
{
    if (!m_joysticksStarted) {
        LOG_EVENT(2, "\xD5\xD2\xB2\xBB\xB5\xBD\xCC\xF8\xCE\xE8\xCC\xBA"); // "找不到跳舞毯"
        return;
    }
    if (m_mat.IsOpen()) {
        if (m_mat.IsAttached())
            return;
        ReleaseMatButtons(platform::GetTickCount());
        m_mat.Close();
    }
    if (!platform::DanceMat::AnyAttached())
        return;
    if (!m_mat.OpenFirst())
        LOG_EVENT(2, "\xB2\xBB\xC4\xDC\xB4\xB4\xBD\xA8\xCC\xF8\xCE\xE8\xCC\xBA\xC9\xE8\xB1\xB8"); // "不能创建跳舞毯设备"
}

void CInputMgrDInput::OnActivate(bool active)
{
    m_reacquire = 1;
    if (active)
        return;
    // Only Update empties these, and an inactive window does not run it: a
    // key of the last active frame would otherwise stay pressed until the
    // focus comes back, and PrintScreen save a picture on every idle pass.
    // Words still queued wait for the next Update. A button released over
    // another window sends us no release, and would swallow the next click.
    m_pressed.fill(0);
    m_held.fill(0);
    for (MouseButton& b : m_buttons)
        b.held = false;
    m_flags = 0;
    ClearEvents();
    (m_map ? m_map : &CInputMap::Get())->ClearEvents();
}

void CInputMgrDInput::GetMousePos(int& x, int& y) const
{
    x = m_mouseX;
    y = m_mouseY;
}

void CInputMgrDInput::GetClientSize(int& width, int& height) const
{
    // Stays 0 by 0 without a window, which makes ToVirtual skip the scaling.
    width = height = 0;
    if (CWindowWnd* window = CWindowWnd::GetInstance())
        window->GetPlatformWindow().GetClientSize(width, height);
}

void CInputMgrDInput::DeliverToUI(const InputEvent& event)
{
    if (CQelUIMgr* ui = CQelUIMgr::GetInstance())
        ui->HandleInput(event);
}

void CInputMgrDInput::QueueRaw(std::uint32_t code, bool down, std::uint32_t time)
{
    m_rawQueue.push_back(RawInput{(code & 0xFFFF) | (down ? kDownBit : 0), time});
}

void CInputMgrDInput::ReleaseMatButtons(std::uint32_t time)
{
    // Queues an up word for each held code, so the next Update clears the held entries and sends
    // key-up events as if the buttons had been let go.
    for (const std::uint32_t code : m_matDown)
        QueueRaw(code, false, time);
    m_matDown.clear();
}

void CInputMgrDInput::OnWindowMessage(const platform::WindowMessage& m)
{
    using M = platform::WindowMessage;
    switch (m.type) {
    case M::kKeyDown:
    case M::kKeyUp:
        if (const std::uint8_t dik = platform::ScancodeToDik(m.a))
            QueueRaw(dik, m.type == M::kKeyDown, m.timestamp);
        break;
    case M::kMouseMove:
        // A cursor that only moved while no frame was taken is one move.
        if (!m_mouseQueue.empty() && m_mouseQueue.back().kind == MouseInput::kMove)
            m_mouseQueue.back() = MouseInput{MouseInput::kMove, 0, m.a, m.b, 0, m.timestamp};
        else
            m_mouseQueue.push_back(MouseInput{MouseInput::kMove, 0, m.a, m.b, 0, m.timestamp});
        break;
    case M::kMouseDown:
    case M::kMouseUp:
        if (const int button = ButtonIndex(m.c); button >= 0)
            m_mouseQueue.push_back(MouseInput{m.type == M::kMouseDown ? MouseInput::kDown : MouseInput::kUp, button,
                                              m.a, m.b, 0, m.timestamp});
        break;
    case M::kMouseWheel:
        m_mouseQueue.push_back(MouseInput{MouseInput::kWheel, 0, m_cursorX, m_cursorY, m.b, m.timestamp});
        break;
    case M::kJoyAdded:
        if (!m_mat.IsOpen())
            InitDanceRug();
        break;
    case M::kJoyRemoved:
        if (m_mat.IsOpen() && m.a == m_mat.InstanceId()) {
            ReleaseMatButtons(m.timestamp);
            m_mat.Close();
            InitDanceRug();
        }
        break;
    case M::kJoyButtonDown:
    case M::kJoyButtonUp: {
        if (!m_mat.IsOpen() || m.a != m_mat.InstanceId())
            break;
        const std::uint32_t code = MatCode(m.b);
        const bool down = m.type == M::kJoyButtonDown;
        // m_matDown holds a code at most once, so ReleaseMatButtons queues a single release for
        // it.
        const auto it = std::find(m_matDown.begin(), m_matDown.end(), code);
        if (down && it == m_matDown.end())
            m_matDown.push_back(code);
        else if (!down && it != m_matDown.end())
            m_matDown.erase(it);
        QueueRaw(code, down, m.timestamp);
        break;
    }
    default:
        // Axes and hats carry no button of the mat.
        break;
    }
}

std::uint32_t CInputMgrDInput::FlagsFromHeld() const
{
    // Each modifier has a left and a right key, and either one sets the bit. Mouse buttons are not
    // included; TakeMouse adds them.
    std::uint32_t flags = 0;
    if (m_held[0x1D] || m_held[0x9D])
        flags |= kInputCtrl;
    if (m_held[0x38] || m_held[0xB8])
        flags |= kInputAlt;
    if (m_held[0x2A] || m_held[0x36])
        flags |= kInputShift;
    return flags;
}

std::uint32_t CInputMgrDInput::ToVirtual(int x, int y) const
{
    int width = 0, height = 0;
    GetClientSize(width, height);
    // In a 1600x1200 client area the point 400, 300 becomes 200, 150 and is packed as 0x009600C8.
    // The product is taken in 64 bits, and the clamp keeps a point outside the window from going
    // negative and spilling into the other half of the word.
    if (width > 0 && height > 0) {
        x = static_cast<int>(static_cast<long long>(x) * kVirtualWidth / width);
        y = static_cast<int>(static_cast<long long>(y) * kVirtualHeight / height);
    }
    x = std::clamp(x, 0, kVirtualWidth - 1);
    y = std::clamp(y, 0, kVirtualHeight - 1);
    return static_cast<std::uint32_t>(x) | static_cast<std::uint32_t>(y) << 16;
}

void CInputMgrDInput::TakeKeyWords()
{
    m_rawCopy.clear();
    // The swap leaves the queue empty and both vectors with their capacity, so ordinary frames
    // need no allocation.
    m_rawCopy.swap(m_rawQueue);
    m_pressed.fill(0);
    for (const RawInput& raw : m_rawCopy) {
        const bool down = (raw.word & kDownBit) != 0;
        const std::uint32_t code = raw.word & 0xFFFF;
        // The last word of the frame decides: a tap shorter than a frame
        // leaves the key neither pressed nor held.
        m_held[code & 0xFF] = down ? 1 : 0;
        m_pressed[code & 0xFF] = down ? 1 : 0;
        // Modifiers pressed earlier in the same frame already apply.
        m_flags = FlagsFromHeld();
        PushEvent(InputEvent{down ? 12u : 13u, code, m_flags, raw.time});
    }
    m_flags = FlagsFromHeld();
}

void CInputMgrDInput::TakeMouse()
{
    m_mouseCopy.clear();
    m_mouseCopy.swap(m_mouseQueue);
    const std::uint32_t now = FrameNowOrClock();
    std::uint32_t lastTime = 0;
    for (const MouseInput& in : m_mouseCopy) {
        lastTime = in.time;
        if (in.kind == MouseInput::kWheel) {
            m_wheel += in.wheel * 120;
            continue;
        }
        // Moving by even one pixel disarms the buttons, so both clicks of a double click must fall
        // on the same spot.
        if (in.x != m_cursorX || in.y != m_cursorY) {
            m_cursorX = in.x;
            m_cursorY = in.y;
            for (MouseButton& b : m_buttons)
                b.armed = false;
        }
        if (in.kind == MouseInput::kMove)
            continue;
        const auto i = static_cast<std::uint32_t>(in.button);
        MouseButton& b = m_buttons[i];
        const std::uint32_t at = ToVirtual(in.x, in.y);
        // The held test drops a second down without an up in between, and an up without a down,
        // such as one that arrives after OnActivate cleared the buttons.
        if (in.kind == MouseInput::kDown && !b.held) {
            b.held = true;
            PushEvent(InputEvent{i + 1, m_flags, at, in.time});
            // Presses at frame times 1000 and 1400 are 400 apart, under the limit of 500, so the
            // second sends both a down and a double click. Disarming then makes a third press
            // start a new pair.
            if (b.armed && now - b.stamp < m_doubleClickTime) {
                PushEvent(InputEvent{i + 8, m_flags, at, in.time});
                b.armed = false;
            } else {
                b.armed = true;
            }
            b.stamp = now;
        } else if (in.kind == MouseInput::kUp && b.held) {
            b.held = false;
            PushEvent(InputEvent{i + 4, m_flags, at, in.time});
            if (i == 0)
                PushEvent(InputEvent{7, m_flags, at, in.time});
        }
    }

    const std::uint32_t at = ToVirtual(m_cursorX, m_cursorY);
    m_mouseX = static_cast<std::int32_t>(at & 0xFFFF);
    m_mouseY = static_cast<std::int32_t>(at >> 16);
    if (m_buttons[0].held)
        m_flags |= kInputLeftHeld;
    else if (m_buttons[1].held)
        m_flags |= kInputRightHeld;
    // Sends one move per frame for the final position, however many were queued; a cursor that
    // returns to where it began sends none.
    if (m_cursorX != m_prevCursorX || m_cursorY != m_prevCursorY) {
        PushEvent(InputEvent{7, m_flags, at, lastTime});
        m_prevCursorX = m_cursorX;
        m_prevCursorY = m_cursorY;
    }
    // Three notches add up to 360 in one event, and equal turns forward and back cancel out. A
    // negative sum travels as its two's complement bits.
    if (m_wheel != 0) {
        PushEvent(InputEvent{11, m_flags, static_cast<std::uint32_t>(m_wheel), lastTime});
        m_wheel = 0;
    }
}

void CInputMgrDInput::Update()
{
    if (m_reacquire) {
        // The keyboard and the mouse come back with the window's focus; a
        // mat that went away while the window was inactive is looked for
        // again.
        if (m_mat.IsOpen() && !m_mat.IsAttached())
            InitDanceRug();
        m_reacquire = 0;
    }
    ClearEvents();
    TakeKeyWords();
    TakeMouse();
    DispatchEvents();
}

void CInputMgrDInput::DispatchEvents()
{
    CInputMap* map = m_map ? m_map : &CInputMap::Get();
    map->ClearEvents();
    // Works on a copy. The map needs the device in the high byte to filter, so the code is cut to
    // its low byte only afterwards: the UI gets 0xCB for the mat's left arrow.
    for (InputEvent event : m_events) {
        map->FilterEvent(event);
        event.code &= 0xFF;
        DeliverToUI(event);
    }
}
