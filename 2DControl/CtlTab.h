/*
 * CCtlTab turns the check buttons named "<tab>Check<i>" into tabs for the
 * windows named "<tab>Window<i>" (i from 0 to 19, gaps allowed), found by
 * name among the registered controls at the tab's first tick, once the
 * layout is complete. Exactly one tab is ticked, clicking the ticked one
 * keeps it, and only the ticked tab's window is shown and enabled. A button
 * without its window is a layout error at that first tick. The tab draws
 * nothing and takes no event.
 *
 * CCtlLineGraph draws up to ten values as a line chart with a marker on
 * each point, 27 pixels apart, one value step 15 pixels lower; the series
 * ends at the first 0. It takes the mouse events inside its rectangle.
 */
#pragma once

#include "2DControl/CtlStatic.h"
#include "System/TextureMgrD3D.h"
#include "platform/D3D9Types.h"

#include <cstdint>

class CCtl3StateButton;

class CCtlTab : public CCtlStatic {
public:
    static constexpr int kMaxTabs = 20;

    bool Create(const char* background, const RECT* rect, CCtlBase* parent);
    void Initialize();
    bool Select(int index);
    // kMaxTabs when none is ticked.
    int GetCurrent() const;
    void HideAll();
    void UntickAll();
    void OnCheck(int code, CCtlBase* sender, std::uint32_t param);

    int GetType() const override { return 0; }
    bool HandleInput(const InputEvent& event) override;
    void Tick() override;

    int GetCount() const { return m_count; }
    CCtlBase* GetWindow(int index) const { return m_windows[index]; }

private:
    CCtlBase* m_windows[kMaxTabs] = {};
    CCtl3StateButton* m_checks[kMaxTabs] = {};
    bool m_initialised = false;
    int m_count = 0;
};

class CCtlLineGraph : public CCtlStatic {
public:
    static constexpr int kValues = 10;

    CCtlLineGraph();
    bool Create(const RECT* rect, CCtlBase* parent);
    bool Render(CCtlElement* parent) override;

    int GetType() const override { return 0; }
    bool HandleInput(const InputEvent& event) override;
    void Tick() override {}

    std::uint8_t m_values[kValues] = {};

private:
    TextureHandle m_marker = 0;
    TextureHandle m_lastMarker = 0;
    std::uint32_t m_markerWidth = 0, m_markerHeight = 0;
    RECT m_markerRect{};
};
