/*
 * CCtlWebBrowse: the place of a web page in a layout. The control draws
 * nothing itself; each frame it keeps its web window (CWebCtrl) over its own
 * rectangle on the screen, shown while the control is visible and shown and
 * neither it nor a parent is disabled. Hiding or disabling the control or a
 * parent hides the window at once; showing it again shows it at the next
 * frame. While the game window is being moved the page is hidden and
 * follows it, and shows again once the game window stands still. Where the
 * game's picture is stretched over a larger or smaller window, as in full
 * screen, the page is stretched with it. Without a main window the
 * control's coordinates are taken as screen coordinates.
 */
#pragma once

#include "2DControl/CtlStatic.h"
#include "2DControl/WebCtrl.h"

#include <memory>

class CCtlWebBrowse : public CCtlStatic {
public:
    CCtlWebBrowse() = default;
    ~CCtlWebBrowse() override;

    // The common control without a picture and its web window, which opens
    // over it at the first tick with `url`. False only when the control
    // itself cannot be made; a page that cannot be shown leaves the area
    // empty.
    bool Create(const char* url, const RECT* rect, CCtlBase* parent);
    void Close();

    bool HandleInput(const InputEvent&) override { return true; }
    void Tick() override;

    void SetShown(bool shown) override;
    void SetVisible(bool visible) override;
    void SetEnabled(bool enabled) override;
    void SetParentDisabled(bool disabled) override;

    CWebCtrl* GetWebCtrl() const { return m_web.get(); }

private:
    // The window's screen rectangle, for the game window's client area at
    // the origin with the picture stretched by the scales, and whether it
    // should be shown now.
    RECT ScreenRect(int originX, int originY, float scaleX, float scaleY) const;
    bool ShouldShow() const;

    std::unique_ptr<CWebCtrl> m_web;
    // The game window's client origin as last seen, to tell when it moves.
    int m_originX = 0, m_originY = 0;
    bool m_opened = false;
};
