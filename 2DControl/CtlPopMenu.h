/*
 * CCtlPopMenu: a pop-up menu of the pop-up layer whose direct children are
 * its items. A left press outside the menu hides it and goes on to the
 * controls below; any event inside is the menu's. Clicking an item hides the
 * menu and the tooltip, unless the menu was armed, which lets one click
 * through (the page buttons of a menu that stays open).
 */
#pragma once

#include "2DControl/CtlStatic.h"

class CCtlPopMenu : public CCtlStatic {
public:
    void Arm() { m_armed = true; }
    // Opens at the mouse, to the left or upward where the screen ends.
    void ShowAtCursor();

    bool HandleInput(const InputEvent& event) override;

private:
    void OnItem(int code, CCtlBase* sender, std::uint32_t param);

    bool m_itemsHooked = false;
    bool m_armed = false;
};
