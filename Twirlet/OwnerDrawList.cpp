/*
 * Keeps the rows and their cells, draws them, and turns clicks and arrow keys into selection
 * changes. The selection is a flag on each row while the focus is the single index m_anchor;
 * GetItemState joins the two into bits, and ChangeState stores and reports a change whether it
 * comes from code, mouse or keyboard. Inserting and deleting rows adjust m_marked and m_anchor
 * directly, without a report. Paint and RowAt share m_top and the row height, so a click lands on
 * the row drawn there.
 */
#include "Twirlet/OwnerDrawList.h"

#include "Twirlet/SkinColors.h"
#include "Twirlet/SkinLoader.h"
#include "platform/VirtualKey.h"

#include <algorithm>

COwnerDrawList::~COwnerDrawList() = default;

void COwnerDrawList::SetUncheckedImage(const std::string& name)
{
    m_unchecked = LoadSkin(name);
    Invalidate();
}

void COwnerDrawList::SetCheckedImage(const std::string& name)
{
    m_checked = LoadSkin(name);
    Invalidate();
}

void COwnerDrawList::SetBackground(std::unique_ptr<platform::Picture> picture, bool tiled)
{
    m_background = std::move(picture);
    m_tiled = tiled;
    Invalidate();
}

void COwnerDrawList::SetMarkedItem(int row)
{
    if (row == m_marked)
        return;
    m_marked = row;
    Invalidate();
}

void COwnerDrawList::InsertColumn(int width, Align align)
{
    m_columns.push_back({std::max(0, width), align});
    for (Row& row : m_rows)
        row.cells.resize(m_columns.size());
    Invalidate();
}

int COwnerDrawList::InsertItem(int row, const std::string& text)
{
    // A row out of range is not refused: a negative one inserts at the front, one past the end
    // appends. The row really used is returned.
    row = std::clamp(row, 0, int(m_rows.size()));
    Row added;
    // At least one cell is made even before any column exists, because the text goes into cell 0.
    added.cells.resize(std::max<std::size_t>(1, m_columns.size()));
    added.cells[0] = text;
    m_rows.insert(m_rows.begin() + row, std::move(added));
    // The marked and focused indexes follow their rows: with row 3 marked, an insert at 2 makes
    // the mark 4. An index of -1 is never moved, since row is at least 0 here.
    if (m_marked >= row)
        ++m_marked;
    if (m_anchor >= row)
        ++m_anchor;
    Invalidate();
    return row;
}

void COwnerDrawList::SetItemText(int row, int column, const std::string& text)
{
    if (row < 0 || row >= int(m_rows.size()) || column < 0)
        return;
    auto& cells = m_rows[row].cells;
    if (column >= int(cells.size()))
        cells.resize(column + 1);
    cells[column] = text;
    Invalidate();
}

std::string COwnerDrawList::GetItemText(int row, int column) const
{
    if (row < 0 || row >= int(m_rows.size()) || column < 0 || column >= int(m_rows[row].cells.size()))
        return {};
    return m_rows[row].cells[column];
}

void COwnerDrawList::DeleteItem(int row)
{
    if (row < 0 || row >= int(m_rows.size()))
        return;
    m_rows.erase(m_rows.begin() + row);
    if (m_marked == row)
        m_marked = -1;
    else if (m_marked > row)
        --m_marked;
    if (m_anchor == row)
        m_anchor = -1;
    else if (m_anchor > row)
        --m_anchor;
    // Keeps the first visible row inside the shorter list; an empty list gives 0.
    m_top = std::clamp(m_top, 0, std::max(0, int(m_rows.size()) - 1));
    Invalidate();
}

void COwnerDrawList::DeleteAllItems()
{
    m_rows.clear();
    m_marked = -1;
    m_top = 0;
    m_anchor = -1;
    Invalidate();
}

void COwnerDrawList::SetRowHeight(int height)
{
    // The height is at least 1 because VisibleRows and RowAt divide by it.
    m_rowHeight = std::max(1, height);
    Invalidate();
}

void COwnerDrawList::SetSelected(int row, bool selected)
{
    if (row < 0 || row >= int(m_rows.size()) || m_rows[row].selected == selected)
        return;
    // In a single selection the other rows are cleared before this one is set, so the callback
    // never sees two rows selected. Masking out only kSelected leaves the focus where it is.
    if (selected && !m_multiple)
        for (int other = 0; other < int(m_rows.size()); ++other)
            if (other != row && m_rows[other].selected)
                ChangeState(other, GetItemState(other) & ~kSelected);
    ChangeState(row, selected ? GetItemState(row) | kSelected : GetItemState(row) & ~kSelected);
}

bool COwnerDrawList::IsSelected(int row) const { return row >= 0 && row < int(m_rows.size()) && m_rows[row].selected; }

unsigned COwnerDrawList::GetItemState(int row) const
{
    if (row < 0 || row >= int(m_rows.size()))
        return 0;
    return (m_rows[row].selected ? kSelected : 0) | (row == m_anchor ? kFocused : 0);
}

bool COwnerDrawList::IsCtrlDown() const { return platform::HasCtrl(m_modifiers); }

// A row out of range or an unchanged state is dropped here, so callers may pass m_anchor while it
// is -1. Giving a row the focus overwrites m_anchor without reporting the row that had it, so the
// caller must clear that row first, as SelectOnly and OnMouseDown do.
void COwnerDrawList::ChangeState(int row, unsigned state)
{
    const unsigned old = GetItemState(row);
    if (row < 0 || row >= int(m_rows.size()) || old == state)
        return;
    m_rows[row].selected = (state & kSelected) != 0;
    if (state & kFocused)
        m_anchor = row;
    else if (m_anchor == row)
        m_anchor = -1;
    Invalidate();
    // The callback runs after the new state is stored, so GetItemState called from it already
    // answers the new value.
    if (m_itemChanged)
        m_itemChanged(row, old, state);
}

void COwnerDrawList::SelectOnly(int row)
{
    for (int other = 0; other < int(m_rows.size()); ++other)
        if (other != row)
            ChangeState(other, 0);
    ChangeState(row, kSelected | kFocused);
}

std::vector<int> COwnerDrawList::GetSelected() const
{
    std::vector<int> rows;
    for (int i = 0; i < int(m_rows.size()); ++i)
        if (m_rows[i].selected)
            rows.push_back(i);
    return rows;
}

// Counts whole rows only, and at least one so that EnsureVisible works in a very low list: a
// height of 50 with rows of 16 gives 3.
int COwnerDrawList::VisibleRows() const { return std::max(1, Height() / m_rowHeight); }

void COwnerDrawList::EnsureVisible(int row)
{
    if (row < 0 || row >= int(m_rows.size()))
        return;
    // Scrolls no further than needed. With m_top 3 and 5 visible rows, row 10 sets m_top to 10 - 5
    // + 1 = 6, which makes it the last whole row shown.
    if (row < m_top)
        m_top = row;
    else if (row >= m_top + VisibleRows())
        m_top = row - VisibleRows() + 1;
    Invalidate();
}

int COwnerDrawList::RowAt(int x, int y) const
{
    if (x < 0 || y < 0 || x >= Width() || y >= Height())
        return -1;
    // With m_top 5 and rows of 16, y = 40 gives 5 + 2 = 7. A row cut off by the lower edge still
    // answers.
    const int row = m_top + y / m_rowHeight;
    return row < int(m_rows.size()) ? row : -1;
}

void COwnerDrawList::OnFocus(bool focused)
{
    // The repaint is needed because the highlight of selected rows can depend on the focus.
    m_focused = focused;
    Invalidate();
}

void COwnerDrawList::Paint(platform::Canvas& canvas)
{
    if (m_background) {
        if (m_tiled) {
            for (int y = 0; y < Height(); y += m_background->Height())
                for (int x = 0; x < Width(); x += m_background->Width())
                    canvas.DrawPicture(m_background.get(), X() + x, Y() + y);
        } else {
            canvas.DrawPicture(m_background.get(), X(), Y());
        }
    }
    for (int row = m_top, top = 0; row < int(m_rows.size()) && top < Height(); ++row, top += m_rowHeight)
        DrawItem(canvas, row, top);
}

void COwnerDrawList::DrawItem(platform::Canvas& canvas, int row, int top)
{
    const Row& item = m_rows[row];
    const bool highlighted = item.selected && (m_focused || m_showSelectionAlways);
    int rowWidth = 0;
    for (const Column& column : m_columns)
        rowWidth += column.width;
    // The check column takes the right end of the row.
    int boundsRight = std::min(rowWidth, Width());
    if (m_unchecked)
        boundsRight -= m_unchecked->Width();
    const int x0 = X(), y0 = Y() + top;
    // The text margin is two spaces wide. With a 6-pixel space it is 12, so a first cell 100 wide
    // draws its text from 6 to 88: half a margin on the left, a whole one on the right.
    const int offset = 2 * std::max(1, canvas.TextWidth(" ", kTextPixels));
    const std::uint32_t text =
        row == m_marked && !highlighted ? skin_colors::kListMarkedText : skin_colors::kListText;

    if (highlighted && boundsRight > 0)
        canvas.FillRect(x0, y0, boundsRight, m_rowHeight, skin_colors::kListHighlight);

    const unsigned vertical = platform::kTextVCenter | platform::kTextEllipsis;
    const int firstWidth = m_columns.empty() ? boundsRight : m_columns[0].width;
    const int labelRight = std::min(firstWidth, boundsRight);
    canvas.SetClip(x0, y0, std::max(0, labelRight), m_rowHeight);
    if (!item.cells.empty())
        canvas.DrawTextInRect(item.cells[0], x0 + offset / 2, y0, labelRight - offset / 2 - offset, m_rowHeight,
                              kTextPixels, text, vertical);

    // The other cells are clipped at boundsRight, so columns wider than the list cannot draw into
    // the check column.
    canvas.SetClip(x0, y0, std::max(0, boundsRight), m_rowHeight);
    int left = firstWidth;
    for (std::size_t c = 1; c < m_columns.size(); ++c) {
        const Column& column = m_columns[c];
        const std::string& cell = c < item.cells.size() ? item.cells[c] : std::string();
        if (!cell.empty()) {
            const unsigned align = column.align == kRight    ? platform::kTextRight
                                   : column.align == kCenter ? platform::kTextCenter
                                                             : platform::kTextLeft;
            canvas.DrawTextInRect(cell, x0 + left + offset, y0, column.width - 2 * offset, m_rowHeight, kTextPixels,
                                  text, align | vertical);
        }
        left += column.width;
    }
    // The check column: this row's band of the list-high picture.
    canvas.SetClip(X(), Y(), Width(), Height());
    const platform::Picture* picture = highlighted ? m_checked.get() : m_unchecked.get();
    // The column needs the unchecked picture even on a highlighted row, since that picture's width
    // is what was taken off boundsRight above.
    if (m_unchecked && picture) {
        canvas.DrawPicture(picture, x0 + boundsRight, y0, picture->Width(), m_rowHeight, 0, top - 2, picture->Width(),
                           m_rowHeight);
    }
}

void COwnerDrawList::OnMouseDown(int x, int y, int clicks)
{
    const int row = RowAt(x, y);
    if (row < 0)
        return;
    // The second press of a double click only reports the row; the selection stays as the first
    // press left it.
    if (clicks >= 2) {
        if (m_doubleClicked)
            m_doubleClicked(row);
        return;
    }
    if (m_multiple && platform::HasCtrl(m_modifiers)) {
        // The focus moves to the row, whose selection turns over.
        if (m_anchor != row)
            ChangeState(m_anchor, GetItemState(m_anchor) & ~kFocused);
        // The exclusive or turns over the selection alone: an unselected row ends with both bits,
        // a selected one keeps just the focus.
        ChangeState(row, (GetItemState(row) ^ kSelected) | kFocused);
    } else {
        SelectOnly(row);
    }
    Invalidate();
    if (m_selectionChanged)
        m_selectionChanged();
}

bool COwnerDrawList::OnKey(bool down, std::uint32_t virtualKey, int modifiers)
{
    // Stored before the key is examined and for releases too, so letting go of Ctrl ends the
    // toggling of clicks.
    m_modifiers = modifiers;
    if (virtualKey == platform::kVkControl)
        return true;
    if (virtualKey != platform::kVkUp && virtualKey != platform::kVkDown)
        return false;
    if (!down || m_rows.empty())
        return true;
    // Without a focused row, either arrow starts at row 0. At the ends the clamp keeps the row, so
    // no item change is reported if it was already the only one selected, yet m_selectionChanged
    // still runs.
    int row = m_anchor < 0 ? 0 : m_anchor + (virtualKey == platform::kVkDown ? 1 : -1);
    row = std::clamp(row, 0, int(m_rows.size()) - 1);
    SelectOnly(row);
    EnsureVisible(row);
    if (m_selectionChanged)
        m_selectionChanged();
    return true;
}
