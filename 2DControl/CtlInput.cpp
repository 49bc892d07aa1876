/*
 * Keeps the hover and tooltip state of a control and guards the shared mouse focus. Input handlers
 * pass their hit test to TrackHover, which records where and when the mouse was last over the
 * control; UpdateTip, called at each tick, turns that record into showing or hiding the tip
 * through the UI manager.
 */
#include "2DControl/CtlInput.h"

#include "2DControl/CtlBase.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/QelUIMgr.h"
#include "System/FrameNow.h"
#include "System/InputMap.h"
#include "System/InputMgrDInput.h"

namespace {

constexpr std::uint32_t kWheelEvent = 11;
constexpr std::uint32_t kTipDelay = 100; // ms of rest before a tooltip shows
constexpr float kScreenWidth = 800;

// The last point a mouse event carried, for a wheel event when no input
// manager knows the cursor.
float g_lastX = -1, g_lastY = -1;

} // namespace

CCtlInput::~CCtlInput()
{
    // A shown tip sits in the tip layer; deleting it takes it out first.
    delete m_tip;
    m_tip = nullptr;
    if (s_focusInput == this) {
        s_focusInput = nullptr;
        s_capture = false;
    }
}

bool CCtlInput::SetTip(CCtlBase* tip)
{
    // Setting the same tip again must not delete it, and leaves its shown state alone.
    if (m_tip != tip) {
        delete m_tip;
        m_tipShown = false;
    }
    m_tip = tip;
    return m_tip != nullptr;
}

void CCtlInput::SetTipText(const std::string& text)
{
    if (m_tip)
        if (CCtlLabel* label = m_tip->GetTextLabel())
            label->SetText(text);
}

void CCtlInput::EventPoint(const InputEvent& event, float& x, float& y)
{
    if (event.type != kWheelEvent) {
        // The low word is x and the high word y: 0x00C80064 gives (100, 200).
        x = g_lastX = float(event.param & 0xFFFF);
        y = g_lastY = float(event.param >> 16);
        return;
    }
    if (CInputMgrDInput* input = CInputMgrDInput::GetInstance()) {
        int mx = 0, my = 0;
        input->GetMousePos(mx, my);
        x = float(mx);
        y = float(my);
        return;
    }
    x = g_lastX;
    y = g_lastY;
}

void CCtlInput::TrackHover(const InputEvent& event, bool hit)
{
    // An event while the tip shows ends the hover, so the next UpdateTip hides it; a later event
    // inside starts a new wait.
    if (m_hovering && m_tipShown) {
        m_hovering = false;
        return;
    }
    if (s_capture && s_focusInput != this) {
        m_hovering = false;
        return;
    }
    m_hovering = hit;
    if (!hit)
        return;
    if (m_tip) {
        float x = 0, y = 0;
        EventPoint(event, x, y);
        const float width = float(m_tip->m_rect.right - m_tip->m_rect.left);
        const float height = float(m_tip->m_rect.bottom - m_tip->m_rect.top);
        m_tipX = x;
        m_tipY = y - height;
        // The tip flips to the pointer's left at the edge: x = 780 with width 50 gives 730.
        if (m_tipX + width >= kScreenWidth)
            m_tipX -= width;
        if (m_tipY < 0)
            m_tipY += height;
    }
    m_hoverStart = static_cast<std::int32_t>(FrameNow());
}

void CCtlInput::UpdateTip()
{
    if (!m_tip)
        return;
    CQelUIMgr* ui = CQelUIMgr::GetInstance();
    if (IsDisabled()) {
        // After enabling, no tip shows until a new mouse event sets a start time.
        m_hoverStart = -1;
        if (m_tipShown) {
            if (ui)
                ui->HideTip();
            m_tipShown = false;
        }
        return;
    }
    if (m_hovering) {
        if (m_hoverStart == -1 || m_tipShown)
            return;
        // Unsigned subtraction stays right when the timer wraps.
        if (FrameNow() - static_cast<std::uint32_t>(m_hoverStart) <= kTipDelay)
            return;
        if (ui)
            ui->ShowTip(m_tipX, m_tipY, m_tip);
        m_tipShown = true;
        return;
    }
    if (m_tipShown) {
        if (ui)
            ui->HideTip();
        m_tipShown = false;
    }
}

void CCtlInput::ReleaseCaptureIfFocused(bool off)
{
    if (off && s_focusInput == this)
        s_capture = false;
}

void SetFocusInput(CCtlInput* input)
{
    if (!CCtlInput::IsCaptured())
        CCtlInput::SetFocusInputRaw(input);
}
