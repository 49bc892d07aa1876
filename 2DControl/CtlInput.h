/*
 * CCtlInput: the input and visibility side of every control: its flags, its
 * name, its tooltip and the fourteen delegate lists through which it tells
 * its owners what happened to it. The lists fire synchronously inside the
 * input walk or the tick; a delegate must not delete the control that fires
 * it (owners defer such deletions to the next UI update).
 *
 * The mouse focus is one process-wide pointer with a capture flag: while the
 * flag is set the control holding the focus keeps it, and only it and its
 * ancestors count as hovered. A control going away releases the focus it
 * holds. Main thread only.
 */
#pragma once

#include "2DControl/CallbackList.h"

#include <cstdint>
#include <string>

class CCtlBase;
struct InputEvent;

class CCtlInput {
public:
    // Sending control, then whatever the list reports.
    using KeyList = CCallbackList<std::uint32_t, std::uint32_t, CCtlBase*>; // scan code, parameter, control
    using ClickList = CCallbackList<int, CCtlBase*, std::uint32_t>;         // code, control, parameter
    using ParamList = CCallbackList<CCtlBase*, std::uint32_t>;
    using ValueList = CCallbackList<CCtlBase*, int>;
    using ControlList = CCallbackList<CCtlBase*>;
    using SubHoverList = CCallbackList<CCtlBase*, int, int>; // control, 0 entered or 1 left, index

    CCtlInput() = default;
    CCtlInput(const CCtlInput&) = delete;
    CCtlInput& operator=(const CCtlInput&) = delete;
    virtual ~CCtlInput();

    // 0 generic, 1 button, 2 check button, 3 scroll bar, slider or combo
    // button, 4 list, 5 combo box.
    virtual int GetType() const { return 0; }
    virtual void SetVisible(bool visible) { m_visible = visible; }
    virtual void SetEnabled(bool enabled) { m_disabled = !enabled; }
    virtual bool IsDisabled() const { return m_disabled || m_parentDisabled; }
    virtual bool IsVisible() const { return m_visible; }
    // True when the control took the event.
    virtual bool HandleInput(const InputEvent& event) = 0;
    // Per-frame input state: tooltip timing, auto-repeat.
    virtual void Tick() = 0;
    // The speech bubble's key handler; nothing elsewhere.
    virtual void OnKeyNotify(std::uint32_t, std::uint32_t, CCtlBase*) {}
    virtual void OnReserved(std::uint32_t, std::uint32_t, CCtlBase*) {}
    // A child control reports to its parent (a sub-button's click).
    virtual void OnNotify(int, CCtlInput*, std::uint32_t) {}

    void SetName(const std::string& name) { m_name = name; }
    const std::string& GetName() const { return m_name; }

    // The control owns its tooltip; the old one is deleted. True when one is
    // kept.
    bool SetTip(CCtlBase* tip);
    CCtlBase* GetTip() const { return m_tip; }
    // The text of the tooltip's label; nothing without a tooltip.
    void SetTipText(const std::string& text);
    bool IsTipShown() const { return m_tipShown; }
    float GetTipX() const { return m_tipX; }
    float GetTipY() const { return m_tipY; }

    // Hover bookkeeping, from the control's input handler with its hit test.
    void TrackHover(const InputEvent& event, bool hit);
    // Shows the tooltip once the mouse has rested over the control for more
    // than 100 ms, hides it when the mouse moves or the control is disabled.
    void UpdateTip();
    bool IsHovering() const { return m_hovering; }

    static CCtlInput* GetFocusInput() { return s_focusInput; }
    static bool IsCaptured() { return s_capture; }
    static void SetCapture(bool capture) { s_capture = capture; }
    // Where a mouse event happened in the virtual 800x600 screen. A wheel
    // event carries its delta, not a point, so it happened where the cursor
    // is now.
    static void EventPoint(const InputEvent& event, float& x, float& y);

    KeyList& GetKeyDownList() { return m_keyDown; }
    KeyList& GetKeyUpList() { return m_keyUp; }
    ClickList& GetClickList() { return m_click; }
    ParamList& GetDoubleClickList() { return m_doubleClick; }
    ValueList& GetRightDownList() { return m_rightDown; }
    ValueList& GetHoverList() { return m_hover; }
    ValueList& GetPressList() { return m_press; }
    ValueList& GetReleaseInsideList() { return m_releaseInside; }
    ValueList& GetWheelList() { return m_wheel; }
    ControlList& GetWheelTargetList() { return m_wheelTarget; }
    ValueList& GetSelectionList() { return m_selection; }
    ValueList& GetSubDoubleClickList() { return m_subDoubleClick; }
    ValueList& GetSubRightDownList() { return m_subRightDown; }
    SubHoverList& GetSubHoverList() { return m_subHover; }

protected:
    // Drops the capture when `off` turns off the control holding the focus.
    void ReleaseCaptureIfFocused(bool off);
    static void SetFocusInputRaw(CCtlInput* input) { s_focusInput = input; }
    friend void SetFocusInput(CCtlInput* input);

    bool m_previousVisible = true;
    bool m_previousDisabled = false;
    bool m_visible = true;
    bool m_shown = true;
    bool m_disabled = false;
    bool m_parentDisabled = false;
    bool m_hovering = false;
    // Frame-timer time of the last mouse event over the control; -1 = none.
    std::int32_t m_hoverStart = 0;
    bool m_tipShown = false;

private:
    std::string m_name;
    CCtlBase* m_tip = nullptr;
    float m_tipX = 0, m_tipY = 0;

    KeyList m_keyDown;
    KeyList m_keyUp;
    ClickList m_click;
    ParamList m_doubleClick;
    ValueList m_rightDown;
    ValueList m_hover;
    ValueList m_press;
    ValueList m_releaseInside;
    ValueList m_wheel;
    ControlList m_wheelTarget;
    ValueList m_selection;
    ValueList m_subDoubleClick;
    ValueList m_subRightDown;
    SubHoverList m_subHover;

    static inline CCtlInput* s_focusInput = nullptr;
    static inline bool s_capture = false;
};

// Makes `input` the mouse-focus input unless the capture is held.
void SetFocusInput(CCtlInput* input);
