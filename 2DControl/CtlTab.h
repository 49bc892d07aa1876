/*
 * CCtlTab: turns check buttons into tabs. The check button named
 * "<name>Check<i>" selects the window "<name>Window<i>" (i from 0 to 19,
 * gaps allowed); exactly one tab is ticked at a time and only its window is
 * shown and enabled. The buttons and windows are found by name at the first
 * tick, once the layout is complete; a button without its window is fatal
 * then. The tab draws nothing of its own and never takes an event.
 */
#pragma once

#include "2DControl/CtlStatic.h"

class CCtl3StateButton;

class CCtlTab : public CCtlStatic {
public:
    static constexpr int kMaxTabs = 20;

    // The background is not used.
    bool Create(const char* background, const RECT* rect, CCtlBase* parent);
    void Initialize();
    bool Select(int index);
    // The first ticked tab; kMaxTabs when none is.
    int GetCurrent() const;
    void HideAll();
    void UntickAll();
    void OnCheck(int code, CCtlBase* sender, std::uint32_t param);

    bool HandleInput(const InputEvent& event) override;
    void Tick() override;
    int GetCount() const { return m_count; }

private:
    CCtlBase* m_windows[kMaxTabs] = {};
    CCtl3StateButton* m_buttons[kMaxTabs] = {};
    bool m_initialised = false;
    std::int32_t m_count = 0;
};
