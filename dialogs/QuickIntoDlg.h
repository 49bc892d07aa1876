/*
 * The quick-join dialog: a strip of eight room-mode icons of which four show
 * at a time, scrolled by its scroll bar or moved through by the mouse wheel.
 * A click selects an icon (at most one is selected, icon 0 when the dialog
 * opens), a double click chooses the selected icon and closes the dialog;
 * the hovered and the selected icon are highlighted. The dialog sends
 * nothing: once it reports closed its owner reads whether an icon was
 * chosen and, if so, the room mode, sub-mode and third byte of that icon,
 * and looks for a room itself. Cancel and Escape close it with nothing
 * chosen, whatever the result bytes hold.
 */
#pragma once

#include "2DControl/DlgBase.h"

#include <array>
#include <cstdint>

class CCtlLabel;
class CCtlScrollBar;
class CCtlStatic;

class CQuickIntoDlg : public CDlgBase {
public:
    static constexpr int kIcons = 8;
    static constexpr int kShownIcons = 4;
    // The strip moves by one cell per scroll position.
    static constexpr int kCellWidth = 70;
    static constexpr int kMaxScroll = kIcons - kShownIcons;
    static constexpr std::uint8_t kAnyMode = 255;
    static constexpr const char* kLayout = "lobbydlg\\QuickIntoDlg\\QuickIntoDlg.xml";
    // Where the icon pictures' short names resolve.
    static constexpr const char* kPictureFolder = "LobbyDlg\\QuickIntoDlg\\";

    // What choosing an icon asks the owner to look for.
    struct Choice {
        std::uint8_t mode;
        std::uint8_t subMode;
        std::uint8_t third;
    };
    static constexpr std::array<Choice, kIcons> kIconChoices = {{
        {kAnyMode, 0, 0}, {0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}, {0, 2, 0}, {4, 0, 0}, {2, 1, 0},
    }};

    CQuickIntoDlg();
    ~CQuickIntoDlg() override;

    void Initialize() override;
    void Close() override { StartClose(); }

    bool IsChosen() const { return m_chosen; }
    std::uint8_t GetChosenMode() const { return m_mode; }
    std::uint8_t GetChosenSubMode() const { return m_subMode; }
    std::uint8_t GetChosenThird() const { return m_third; }
    // The selected icon, -1 for none.
    int GetSelected() const;
    // The scroll position the strip stands at.
    int GetScrollPos() const { return m_scrollPos; }
    bool IsSelected(int icon) const { return icon >= 0 && icon < kIcons && m_selected[std::size_t(icon)]; }

    void OnCancel(int code, CCtlBase* sender, std::uint32_t param);
    void OnIconClick(int code, CCtlBase* sender, std::uint32_t param);
    void OnIconDoubleClick(CCtlBase* sender, std::uint32_t param);
    // 0 when the mouse enters the icon, 1 when it leaves.
    void OnIconHover(CCtlBase* sender, int left);
    // Notches, positive upward.
    void OnStripWheel(CCtlBase* sender, int notches);
    void OnScroll(CCtlBase* sender, int position);

private:
    int IconOf(const CCtlBase* sender) const;
    void Select(int icon);
    // Moves the strip to position s and shows the cells s to s + 3.
    void ScrollTo(int position);
    // The scroll bar (or the strip alone without one) one position on,
    // kept within the range.
    void ScrollBy(int step);
    static bool IsCellShown(int cell, int position);
    void Highlight(int icon, bool on);

    std::int32_t m_origin = 0;
    std::array<bool, kIcons> m_selected{};
    std::uint8_t m_mode = kAnyMode;
    std::uint8_t m_subMode = 0;
    std::uint8_t m_third = 0;
    bool m_chosen = false;
    int m_scrollPos = 0;

    CCtlBase* m_strip = nullptr;
    CCtlScrollBar* m_scrollBar = nullptr;
    std::array<CCtlBase*, kIcons> m_icons{};
    std::array<CCtlBase*, kIcons> m_cells{};
    std::array<CCtlLabel*, kIcons> m_labels{};
    std::array<CCtlStatic*, kIcons> m_pictures{};
};
