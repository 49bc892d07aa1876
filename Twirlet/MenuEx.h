/*
 * The companion's owner-drawn pop-up menu. A menu is built from one of the
 * program's menu descriptions (132, the tray menu); in its pop-ups the items
 * at positions 0 to 2 take the three information texts the owner filled in
 * before. Items are drawn over the menu's background picture, each on its
 * own band of it: separators 1 pixel high, texts ending in a blank (the
 * information lines) 20 and never highlighted, commands 17. A tracked
 * pop-up is a window of its own above the others, centred horizontally on
 * the point and kept on the screen; the item under the pointer is
 * selected, a release on an enabled command closes the menu and hands its
 * id to the callback, and Escape, a close request or CloseOpenMenu close it
 * with 0. The callback runs from the loop after the event's handler has
 * returned and may delete the menu.
 */
#pragma once

#include "Twirlet/SkinWindow.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct CMenuExItem {
    std::string text;
    int id = 0; // 0 a separator, -1 a nested pop-up
    bool greyed = false;
};

class CMenuEx {
public:
    static constexpr int kTrayMenu = 132;
    static constexpr int kSeparatorHeight = 1;
    static constexpr int kTextLeft = 16, kTextHeight = 15;
    static constexpr int kTextPixels = 12;
    static constexpr const char* kBackground = "UI_Twirl/Resource/Menu147.png";

    CMenuEx();
    ~CMenuEx();
    CMenuEx(const CMenuEx&) = delete;
    CMenuEx& operator=(const CMenuEx&) = delete;

    std::string onlineText, userIdText, couponText;

    // False for a menu id the program does not have.
    bool LoadMenu(int menuId);
    // The pop-up at a position of the top menu; null when that is no pop-up.
    CMenuEx* GetSubMenu(int position) const;
    int GetItemCount() const { return int(m_items.size()); }
    const CMenuExItem* GetItem(int position) const;

    void MeasureItem(const CMenuExItem& item, int* width, int* height) const;
    void DrawItem(platform::Canvas& canvas, const CMenuExItem& item, const platform::DeskRect& rect,
                  bool selected) const;
    // The pop-up's size: the widest item plus the check-mark margin (at
    // least the background's width) and the items' heights plus the
    // bottom border.
    int PopupWidth() const;
    int PopupHeight() const;
    // The item's rectangle in the pop-up.
    platform::DeskRect ItemRect(int position) const;
    int ItemAt(int y) const;

    // Shows this pop-up at the screen point and reports the chosen command.
    void TrackPopupMenu(int x, int y, std::function<void(int command)> done);
    bool IsTracking() const;
    platform::DeskRect GetPopupRect() const;
    void Select(int position);
    int GetSelection() const { return m_selected; }
    void Close(int command);
    // The whole pop-up with its selection into the picture.
    void Paint(platform::Picture& target) const;
    static void CloseOpenMenu();

    // The background picture (tests give their own).
    void SetBackground(std::unique_ptr<platform::Picture> picture) { m_background = std::move(picture); }

    // Pointer input of the pop-up window, in its pixels.
    void OnPopupMove(int x, int y);
    void OnPopupRelease(int x, int y);
    void OnPopupKey(bool down, std::uint32_t virtualKey);

private:
    class CPopupWindow;
    struct SMenuSource;
    void BuildPopup(const SMenuSource& source, CMenuEx& target);
    void PaintItems(platform::Canvas& canvas) const;

    CMenuEx* m_top = this;
    std::unique_ptr<platform::Picture> m_background;
    std::vector<CMenuExItem> m_items;
    std::vector<std::unique_ptr<CMenuEx>> m_subMenus;
    std::vector<int> m_subMenuAt; // the top item position of each sub-menu

    std::unique_ptr<CPopupWindow> m_window;
    int m_selected = -1;
    std::function<void(int)> m_done;
    int m_closeTimer = 0;
    int m_command = 0;
};
