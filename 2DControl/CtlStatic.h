/*
 * CCtlStatic: the common control every layer root, panel and most controls
 * are made of. It may play an animation as its picture (the background,
 * which sits in the element's effect list like any effect) and it gives
 * input its default reaction: key and wheel events are reported through the
 * control's lists and never taken, so the walk over the layers goes on after
 * them; a mouse event is taken when it hits the control and the mouse focus
 * can move to it. The background's picture appears at the control's first
 * update.
 */
#pragma once

#include "2DControl/CtlBase.h"

#include <cstdint>
#include <vector>

class CEftAnimation;

class CCtlStatic : public CCtlBase {
public:
    CCtlStatic() = default;
    ~CCtlStatic() override;

    virtual void SetWheelRouting(bool routing) { m_wheelRouting = routing; }
    virtual bool IsWheelRouting() const { return m_wheelRouting; }
    // With wheel routing on, passes the value to every wheel target.
    virtual void SetWheelTargetsActive(bool active);
    // The frame interval of the running background; nothing without one.
    virtual void SetBackgroundInterval(std::uint32_t ms);
    // The frame interval a background made later starts with (0: 50 ms).
    virtual void SetFrameInterval(std::int32_t ms) { m_frameInterval = ms; }
    // Whether this control takes the wheel for a control that routes it to
    // it; the scroll controls act on it.
    virtual void SetWheelActive(bool) {}

    // Sizes the control from the rectangle (or the background picture when
    // the rectangle has no area) and, with a name, plays the background
    // animation of that name in the current UI folder, `repeat` times (-1:
    // endlessly). A background that cannot be made fails the creation and
    // leaves the control out of the parent.
    bool Create(const char* background, const RECT* rect, CCtlBase* parent, std::int32_t repeat);
    // Replaces the background by an endless one of that name.
    bool SetBackground(const char* background, CCtlBase* parent);
    CEftAnimation* GetBackground() const;

    void AddWheelTarget(CCtlStatic* target) { m_wheelTargets.push_back(target); }
    const std::vector<CCtlStatic*>& GetWheelTargets() const { return m_wheelTargets; }

    int GetType() const override { return 0; }
    bool HandleInput(const InputEvent& event) override { return OnInput(event); }
    void Tick() override { UpdateTip(); }

protected:
    // The default input of the common control.
    bool OnInput(const InputEvent& event);
    std::uint32_t FrameInterval() const { return m_frameInterval > 0 ? std::uint32_t(m_frameInterval) : 50; }

private:
    // A new background, or null when its animation cannot be made.
    CEftAnimation* MakeBackground(const char* name, std::int32_t repeat);
    void DropBackground();

    CEftAnimation* m_background = nullptr;
    std::int32_t m_frameInterval = 0;
    bool m_wheelRouting = false;
    std::vector<CCtlStatic*> m_wheelTargets;
};
