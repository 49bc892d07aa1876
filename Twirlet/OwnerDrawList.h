/*
 * The owner-drawn report list of the skinned dialogs: rows of GBK cells
 * under columns of fixed width and alignment, over the list's own
 * background picture. A highlighted row (selected while the list has the
 * focus or always shows its selection) is filled in the highlight colour,
 * the marked row's text is drawn in the marked colour when not highlighted,
 * and a check column at the right shows, on each row, that row's band of the
 * checked or the unchecked picture (the pictures are as tall as the list).
 * A click selects the row under it and gives it the focus (Ctrl toggles
 * it in a multiple selection); the selection and double-click callbacks run
 * at once. Every change of a row's selected or focused state, by the player
 * or by code, is reported with the row's old and new state, the rows that
 * lose their state before the row that gains it; deleting rows reports
 * nothing.
 */
#pragma once

#include "Twirlet/SkinWindow.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class COwnerDrawList : public CSkinControl {
public:
    static constexpr int kTextPixels = 12;
    enum Align { kLeft = 0, kRight = 1, kCenter = 2 };
    // The bits of a row's state.
    static constexpr unsigned kFocused = 0x1, kSelected = 0x2;

    COwnerDrawList() = default;
    ~COwnerDrawList() override;

    void SetUncheckedImage(const std::string& name);
    void SetCheckedImage(const std::string& name);
    void SetUncheckedPicture(std::unique_ptr<platform::Picture> picture) { m_unchecked = std::move(picture); }
    void SetCheckedPicture(std::unique_ptr<platform::Picture> picture) { m_checked = std::move(picture); }
    // The list's own background, drawn at its top-left (or tiled).
    void SetBackground(std::unique_ptr<platform::Picture> picture, bool tiled);
    void SetMarkedItem(int row);
    int GetMarkedItem() const { return m_marked; }

    void InsertColumn(int width, Align align = kLeft);
    int GetColumnCount() const { return int(m_columns.size()); }
    int InsertItem(int row, const std::string& text);
    void SetItemText(int row, int column, const std::string& text);
    std::string GetItemText(int row, int column) const;
    void DeleteItem(int row);
    void DeleteAllItems();
    int GetItemCount() const { return int(m_rows.size()); }

    void SetRowHeight(int height);
    int RowHeight() const { return m_rowHeight; }
    void SetShowSelectionAlways(bool always) { m_showSelectionAlways = always; }
    void SetMultipleSelection(bool multiple) { m_multiple = multiple; }
    void SetSelected(int row, bool selected);
    bool IsSelected(int row) const;
    // kSelected and kFocused bits; 0 outside the rows.
    unsigned GetItemState(int row) const;
    std::vector<int> GetSelected() const;
    int GetTopIndex() const { return m_top; }
    void EnsureVisible(int row);
    // The row under a point of the list, -1 for none.
    int RowAt(int x, int y) const;

    void SetSelectionChanged(std::function<void()> changed) { m_selectionChanged = std::move(changed); }
    void SetDoubleClicked(std::function<void(int row)> doubleClicked) { m_doubleClicked = std::move(doubleClicked); }
    void SetItemChanged(std::function<void(int row, unsigned oldState, unsigned newState)> changed)
    {
        m_itemChanged = std::move(changed);
    }
    // The modifier state of the last key event (Ctrl makes a click toggle);
    // a window whose keys go elsewhere hands them on here.
    void SetModifiers(int modifiers) { m_modifiers = modifiers; }
    bool IsCtrlDown() const;

    bool TakesFocus() const override { return true; }
    void OnFocus(bool focused) override;
    void Paint(platform::Canvas& canvas) override;
    void OnMouseDown(int x, int y, int clicks) override;
    bool OnKey(bool down, std::uint32_t virtualKey, int modifiers) override;

private:
    struct Column {
        int width;
        Align align;
    };
    struct Row {
        std::vector<std::string> cells;
        bool selected = false;
    };
    void DrawItem(platform::Canvas& canvas, int row, int top);
    int VisibleRows() const;
    // Sets the row's state and reports the change.
    void ChangeState(int row, unsigned state);
    // Clears every other row's state, then gives `row` the selection and
    // the focus.
    void SelectOnly(int row);

    std::vector<Column> m_columns;
    std::vector<Row> m_rows;
    std::unique_ptr<platform::Picture> m_unchecked, m_checked, m_background;
    bool m_tiled = false;
    int m_marked = -1;
    int m_rowHeight = 16;
    int m_top = 0;
    int m_anchor = -1;
    bool m_focused = false, m_showSelectionAlways = false, m_multiple = false;
    int m_modifiers = 0;
    std::function<void()> m_selectionChanged;
    std::function<void(int)> m_doubleClicked;
    std::function<void(int, unsigned, unsigned)> m_itemChanged;
};
