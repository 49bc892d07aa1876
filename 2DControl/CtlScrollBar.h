/*
 * Scroll bars, the slider and their handle. A bar keeps an integer position
 * within a range and shows it as the place of a draggable handle on a
 * track; every setter keeps the position inside the range. A change made by
 * a setter, the wheel, a press on the track or a step button marks the bar,
 * and the bar's next tick moves the handle there and reports the position
 * once on its position list; a drag reports at every pointer move and
 * settles the handle when it ends. While the range is empty (minimum equals
 * maximum) the handle rests at the track start and nothing is reported.
 *
 * The step buttons and the handle are child controls of the bar, made from
 * the bar's "ButtonUL", "ButtonDR" and "Handle" sub-elements; a part without
 * an element is made without picture, 0 by 0 pixels, so every bar has all
 * three. A slider has only its handle, from its first sub-element, which it
 * requires, and snaps its position to a grid of `page` steps.
 *
 * A handle as long as its track (or longer) has no travel: every point of
 * it then stands for the minimum.
 */
#pragma once

#include "2DControl/CtlStatic.h"
#include "platform/D3D9Types.h"

#include <cstdint>

class CCtlButton;
struct SLayoutNode;

// Codes a handle fires on its click list, with the event's point.
inline constexpr int kHandleLeftDrag = 32, kHandleLeftDrop = 33, kHandleRightDrag = 34, kHandleRightDrop = 35;

class CCtlHandle : public CCtlStatic {
public:
    int GetType() const override { return 0; }
    bool HandleInput(const InputEvent& event) override;
    void Tick() override {}

    bool IsLeftDragging() const { return m_leftDragging; }
    bool IsRightDragging() const { return m_rightDragging; }
    // Where the press hit, in the handle's own coordinates.
    float GetLeftGrabX() const { return m_leftGrab[0]; }
    float GetLeftGrabY() const { return m_leftGrab[1]; }
    float GetRightGrabX() const { return m_rightGrab[0]; }
    float GetRightGrabY() const { return m_rightGrab[1]; }

private:
    bool m_leftDragging = false;
    bool m_rightDragging = false;
    float m_leftGrab[2] = {};
    float m_rightGrab[2] = {};
};

class CCtlScrollBar : public CCtlStatic {
public:
    // (the bar, the new position).
    using PositionList = CCallbackList<CCtlBase*, int>;

    CCtlScrollBar() = default;
    ~CCtlScrollBar() override;

    virtual bool CreateULButton(const SLayoutNode*, CCtlBase*) { return false; }
    virtual bool CreateDRButton(const SLayoutNode*, CCtlBase*) { return false; }
    virtual bool CreateHandle(const SLayoutNode*, CCtlBase*) { return false; }
    // The position the handle's place stands for, not yet clamped.
    virtual std::int32_t ValueFromHandle(float x, float y) = 0;
    // Follows a left drag to the screen point (x, y).
    virtual void DragHandle(float x, float y) = 0;

    int GetType() const override { return 3; }
    bool HandleInput(const InputEvent& event) override { return HandleWheel(event); }
    void Tick() override {}
    void OnNotify(int code, CCtlInput* sender, std::uint32_t param) override;
    void SetWheelActive(bool active) override { m_wheel = active; }

    // The wheel, when enabled; never takes the event.
    bool HandleWheel(const InputEvent& event);

    // Clamps the position into the new range without marking the bar.
    void SetRange(std::int32_t minimum, std::int32_t maximum);
    void SetPos(std::int32_t position);
    void StepBack();
    void StepForward();
    void EnableWheel(bool on) { m_wheel = on; }
    void MarkDirty() { m_dirty = true; }

    std::int32_t GetPos() const { return m_pos; }
    std::int32_t GetMin() const { return m_min; }
    std::int32_t GetMax() const { return m_max; }
    bool IsDirty() const { return m_dirty; }
    bool IsWheelEnabled() const { return m_wheel; }
    const RECT& GetTrack() const { return m_track; }
    CCtlButton* GetULButton() const { return m_ulButton; }
    CCtlButton* GetDRButton() const { return m_drButton; }
    CCtlHandle* GetHandle() const { return m_handle; }
    PositionList& GetPositionList() { return m_positionList; }

    // Scroll bars: the jump of a press on the track; slider: the grid.
    std::int32_t m_page = 1;
    // The jump of a step button and of one wheel notch.
    std::int32_t m_step = 1;

    // The parts from the element's children, then any missing part without
    // picture; false when a part cannot be made.
    bool ReadParts(const SLayoutNode* element);
    // Hooks the parts' clicks to the bar and links it under the parent.
    bool ConnectParts(const char* background, CCtlBase* parent);

protected:
    std::int32_t Clamped(std::int64_t value) const;
    // A step button of the element's pictures at (x, y) of the bar, or,
    // without element, one without picture whose place follows from a 0 by
    // 0 size; null when it cannot be made.
    CCtlButton* MakeButton(const SLayoutNode* attributes, int corner);
    CCtlHandle* MakeHandle(const SLayoutNode* attributes, bool vertical);
    void OnPartClick(int code, CCtlBase* sender, std::uint32_t param) { OnNotify(code, sender, param); }
    void FirePosition() { m_positionList.Fire2(this, m_pos); }

    // The vertical and the horizontal bar are one bar along an axis: a
    // vertical one runs along y from its top, a horizontal one along x from
    // its left, with the up or left part first.
    bool MakeStepButton(CCtlButton*& button, const SLayoutNode* attributes, int corner);
    bool MakeHandleAlong(const SLayoutNode* attributes, bool vertical);
    bool CreateAlong(const char* background, const RECT* rect, CCtlBase* parent, const SLayoutNode* element,
                     bool vertical);
    std::int32_t TrackStart(bool vertical) const { return vertical ? m_track.top : m_track.left; }
    std::int32_t TrackEnd(bool vertical) const { return vertical ? m_track.bottom : m_track.right; }
    // How far the handle can move along the track.
    float TravelAlong(bool vertical) const;
    // The position the handle's start at `at` (bar coordinates) stands for.
    std::int32_t ValueAlong(float at, bool vertical, bool round) const;
    void DragAlong(float x, float y, bool vertical);
    bool HandleInputAlong(const InputEvent& event, bool vertical);
    // The tick's start: true when the handle must go to the position; an
    // empty range rests it at the track start.
    bool SettleAlong(bool vertical);
    void PlaceHandleAlong(bool vertical);
    void TickAlong(bool vertical);

    CCtlButton* m_ulButton = nullptr;
    CCtlButton* m_drButton = nullptr;
    CCtlHandle* m_handle = nullptr;
    bool m_dirty = false;
    std::int32_t m_max = 0;
    std::int32_t m_min = 0;
    std::int32_t m_pos = 0;
    bool m_wheel = false;
    RECT m_track{};

private:
    PositionList m_positionList;
};

class CCtlScrollBarV : public CCtlScrollBar {
public:
    bool Create(const char* background, const RECT* rect, CCtlBase* parent, const SLayoutNode* element);

    bool CreateULButton(const SLayoutNode* attributes, CCtlBase* parent) override;
    bool CreateDRButton(const SLayoutNode* attributes, CCtlBase* parent) override;
    bool CreateHandle(const SLayoutNode* attributes, CCtlBase* parent) override;
    std::int32_t ValueFromHandle(float x, float y) override;
    void DragHandle(float x, float y) override;
    bool HandleInput(const InputEvent& event) override;
    void Tick() override;
};

class CCtlScrollBarH : public CCtlScrollBar {
public:
    bool Create(const char* background, const RECT* rect, CCtlBase* parent, const SLayoutNode* element);

    bool CreateULButton(const SLayoutNode* attributes, CCtlBase* parent) override;
    bool CreateDRButton(const SLayoutNode* attributes, CCtlBase* parent) override;
    bool CreateHandle(const SLayoutNode* attributes, CCtlBase* parent) override;
    std::int32_t ValueFromHandle(float x, float y) override;
    void DragHandle(float x, float y) override;
    bool HandleInput(const InputEvent& event) override;
    void Tick() override;
};

class CCtlSlider : public CCtlScrollBarH {
public:
    // The element's first child gives the handle; an element without one is
    // a layout error.
    bool Create(const char* background, const RECT* rect, CCtlBase* parent, const SLayoutNode* element);

    bool CreateULButton(const SLayoutNode*, CCtlBase*) override { return false; }
    bool CreateDRButton(const SLayoutNode*, CCtlBase*) override { return false; }
    bool CreateHandle(const SLayoutNode* attributes, CCtlBase* parent) override;
    std::int32_t ValueFromHandle(float x, float y) override;
    bool HandleInput(const InputEvent& event) override;
    void Tick() override;

    // The grid value the position snaps to (see the .cpp).
    std::int32_t Snapped() const;
};
