/*
 * Keeps a table of rows and cells, shows the part of it that fits a rectangle, and turns mouse
 * input into selections and notifications. The base class holds the rows, columns and selection,
 * while CCtlReportList adds the geometry, drawing and input. Columns come before rows, because a
 * new row gets as many cells as m_columnCount says at that moment. The rows rectangle and row
 * height give m_visibleRows, from which the scroll bar's page and range follow. OnScroll and
 * SetTopIndex write m_topIndex, and RowAt and Render both count from it, so a click lands on the
 * row drawn under it.
 */
#include "2DControl/CtlListCtrl.h"

#include "2DControl/CtlLabel.h"
#include "2DControl/CtlScrollBar.h"
#include "2DControl/LayoutNode.h"
#include "2DControl/UIFolder.h"
#include "System/ArcFile.h"
#include "System/FontMgr.h"
#include "System/InputMap.h"
#include "System/QelException.h"
#include "System/UIPicMgr.h"
#include "platform/Gbk.h"
#include "game/GameData.h"

#include <algorithm>
#include <cstring>

namespace {

// Values of InputEvent::type that HandleInput tells apart; other types inside the rows are taken
// without effect.
constexpr std::uint32_t kLeftPress = 1, kRightPress = 2, kMove = 7, kLeftDoubleClick = 8;
// Fill behind a selected row as long as SetHoverPicture has not been called.
constexpr std::uint32_t kSelectedFill = 0xFF0000C8;

// The font a cell has until a column's or the caller's font replaces it; 0 without a font manager.
std::uint32_t CellFont()
{
    CFontMgr* fonts = CFontMgr::GetInstance();
    return fonts ? fonts->GetFont("SimSun", 0, 12, 0, false) : 0;
}

// How many bytes of a cell's text fit its column on one line, whole
// characters only; -1 when all of it does. A text that runs on would be
// drawn over the next column's.
std::int32_t FittingLength(std::uint32_t font, const std::string& text, std::int32_t width)
{
    CFontMgr* fonts = CFontMgr::GetInstance();
    if (!fonts)
        return -1;
    // A failed layout counts as not too wide, so text that cannot be measured is drawn whole
    // rather than cut.
    const auto wide = [&](std::size_t length) {
        SFontSize size;
        return fonts->LayoutTextByHandle(font, text.c_str(), std::int32_t(length), DT_SINGLELINE, size) >= 0 &&
               size.width > width;
    };
    if (!wide(text.size()))
        return -1;
    // Grows the prefix one character at a time and keeps the last length that still fits. With
    // 12-pixel double-byte characters and a width of 50, four take 48 and five take 60, so the
    // result is 8 bytes. If even the first character is too wide the result is 0, not -1, and
    // nothing is drawn.
    std::size_t fit = 0;
    for (std::size_t next = gbk::Next(text, 0); next <= text.size() && !wide(next); next = gbk::Next(text, next)) {
        fit = next;
        if (next == text.size())
            break;
    }
    return std::int32_t(fit);
}

} // namespace

// Cell's special members are defined here, where CtlLabel.h is included, because destroying or
// replacing a cell also destroys the animation it owns.
CCtlListCtrl::Cell::Cell() : font(0) {}
CCtlListCtrl::Cell::~Cell() = default;
CCtlListCtrl::Cell::Cell(Cell&&) noexcept = default;
CCtlListCtrl::Cell& CCtlListCtrl::Cell::operator=(Cell&&) noexcept = default;

CCtlListCtrl::Row::Row(std::uint32_t cells) : cells(cells) {}

// The row owns its emote marks, so erasing it from m_rows frees them too.
CCtlListCtrl::Row::~Row()
{
    for (SEmoteMark* mark : marks)
        delete mark;
}

CCtlListCtrl::~CCtlListCtrl() = default;

// Builds a row that is not yet in the list. The text goes to the first cell and the others start
// empty; with no columns the row has no cells and the text is dropped. The callers have already
// refused a null text. A later change of m_columnCount does not resize the row.
std::unique_ptr<CCtlListCtrl::Row> CCtlListCtrl::MakeRow(const char* text) const
{
    auto row = std::make_unique<Row>(m_columnCount);
    const std::uint32_t font = CellFont();
    for (Cell& cell : row->cells)
        cell.font = font;
    if (!row->cells.empty())
        row->cells[0].text = text;
    return row;
}

// Returns the new row's index, or -1 for a null text. The scroll range stays as it was;
// AddItemAndRefresh is the variant that updates it.
std::int32_t CCtlListCtrl::AddItem(const char* text)
{
    if (!text)
        return -1;
    m_rows.push_back(MakeRow(text));
    return std::int32_t(m_rows.size() - 1);
}

std::int32_t CCtlListCtrl::AddItemAndRefresh(const char* text)
{
    const std::int32_t index = AddItem(text);
    if (index < 0)
        return index;
    Row& row = *m_rows.back();
    if (!row.cells.empty()) {
        // The first cell takes the first column's font and colour in place of the defaults from
        // MakeRow; without columns a default Column supplies them.
        const Column column = m_columns.empty() ? Column{} : m_columns[0];
        row.cells[0].font = column.font;
        row.cells[0].colour = column.colour;
        row.cells[0].picture = 0;
    }
    UpdateScrollRange();
    return index;
}

std::int32_t CCtlListCtrl::InsertItem(std::int32_t index, const char* text)
{
    if (!text)
        return -1;
    // Any index that does not name an existing row appends instead: with 3 rows, both -1 and 3 add
    // the row at the end and return 3. The return value is thus the real position, not always the
    // one asked for.
    if (index < 0 || index >= GetRowCount())
        return AddItem(text);
    m_rows.insert(m_rows.begin() + index, MakeRow(text));
    return index;
}

// Later rows move down by one index, so indices a caller has kept must be adjusted. The rows are
// held by pointer, so a Row* to another row stays valid. The top index and scroll range are left
// alone.
bool CCtlListCtrl::DeleteItem(std::int32_t index)
{
    if (index < 0 || index >= GetRowCount())
        return false;
    m_rows.erase(m_rows.begin() + index);
    return true;
}

// The top index keeps its value; Render and FindRow check against the row count, so a position
// past the end shows and finds nothing.
void CCtlListCtrl::Clear() { m_rows.clear(); }

// The common bounds check: callers may pass any index, including -1 from RowAt or one past the
// last row, and get null.
CCtlListCtrl::Row* CCtlListCtrl::FindRow(std::int32_t index)
{
    return index >= 0 && index < GetRowCount() ? m_rows[std::size_t(index)].get() : nullptr;
}

const CCtlListCtrl::Row* CCtlListCtrl::FindRow(std::int32_t index) const
{
    return index >= 0 && index < GetRowCount() ? m_rows[std::size_t(index)].get() : nullptr;
}

bool CCtlListCtrl::SetItemData(std::int32_t index, std::uint32_t value)
{
    Row* row = FindRow(index);
    if (!row)
        return false;
    row->itemData = value;
    return true;
}

// On failure `value` keeps what the caller put there.
bool CCtlListCtrl::GetItemData(std::int32_t index, std::uint32_t& value) const
{
    const Row* row = FindRow(index);
    if (!row)
        return false;
    value = row->itemData;
    return true;
}

CCtlListCtrl::Cell* CCtlListCtrl::FindCell(std::int32_t row, std::int32_t column)
{
    Row* r = FindRow(row);
    // The bound is the row's own cell count, not the number of columns, as the row may have been
    // made before the columns were set up.
    if (!r || column < 0 || std::size_t(column) >= r->cells.size())
        return nullptr;
    return &r->cells[std::size_t(column)];
}

// A null text empties the cell. Its picture and animation stay, and a position outside the table
// is ignored.
void CCtlListCtrl::SetCellText(std::int32_t row, std::int32_t column, const char* text, std::uint32_t font,
                               std::uint32_t colour)
{
    if (Cell* cell = FindCell(row, column)) {
        cell->text = text ? text : "";
        cell->font = font;
        cell->colour = colour;
    }
}

void CCtlListCtrl::SetCellColor(std::int32_t row, std::int32_t column, std::uint32_t colour)
{
    if (Cell* cell = FindCell(row, column))
        cell->colour = colour;
}

void CCtlListCtrl::SetCellFont(std::int32_t row, std::int32_t column, std::uint32_t font)
{
    if (Cell* cell = FindCell(row, column))
        cell->font = font;
}

void CCtlListCtrl::SetCellPicture(std::int32_t row, std::int32_t column, TextureHandle picture)
{
    if (Cell* cell = FindCell(row, column)) {
        cell->picture = picture;
        // A cell shows either a picture or an animation: setting one drops the other, here and in
        // SetCellAnimation.
        cell->animation.reset();
    }
}

bool CCtlListCtrl::GetCellText(std::int32_t row, std::int32_t column, std::string& text) const
{
    const Row* r = FindRow(row);
    if (!r || column < 0 || std::size_t(column) >= r->cells.size())
        return false;
    text = r->cells[std::size_t(column)].text;
    return true;
}

// With multiple selection a second choice of the same row takes it out again; with single
// selection it stays selected, since all rows are cleared before this one is set.
void CCtlListCtrl::Choose(Row& row)
{
    if (m_multiSelect) {
        row.selected = !row.selected;
        return;
    }
    ClearSelection();
    row.selected = true;
}

void CCtlListCtrl::SelectItem(std::int32_t index)
{
    if (Row* row = FindRow(index))
        Choose(*row);
    // Scrolls even when the index names no row; CCtlReportList::SetTopIndex limits the position.
    SetTopIndex(index);
}

void CCtlListCtrl::ClearSelection()
{
    for (const auto& row : m_rows)
        row->selected = false;
}

std::int32_t CCtlListCtrl::GetSelectedIndex() const
{
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i]->selected)
            return std::int32_t(i);
    return -1;
}

// Looks strictly after `index`, so a walk starts at -1 and feeds each result back in. With rows 2
// and 5 selected it yields 2, then 5, then false with `index` still 5.
bool CCtlListCtrl::GetNextSelected(std::int32_t& index) const
{
    for (std::size_t i = std::size_t(std::max(index + 1, 0)); i < m_rows.size(); ++i)
        if (m_rows[i]->selected) {
            index = std::int32_t(i);
            return true;
        }
    return false;
}

std::int32_t CCtlListCtrl::GetSelectedCount() const
{
    return std::int32_t(std::count_if(m_rows.begin(), m_rows.end(), [](const auto& r) { return r->selected; }));
}

// Columns are allocated once: a second call fails and changes nothing, unless the first one asked
// for 0 columns.
bool CCtlListCtrl::AllocColumns(std::uint32_t count)
{
    if (!m_columns.empty())
        return false;
    m_columnCount = count;
    Column column;
    column.font = CellFont();
    m_columns.assign(count, column);
    return true;
}

bool CCtlListCtrl::SetColumnWidth(std::uint32_t column, std::uint32_t width)
{
    // A width of 0 marks a column not yet defined, so a width can be set here only once. The
    // assignment below also resets the font to 0 and the colour to black, which is why ReadColumns
    // fills those in after this call.
    if (column >= m_columns.size() || m_columns[column].width != 0)
        return false;
    m_columns[column] = Column{0, 0xFF000000, width};
    return true;
}

void CCtlListCtrl::OnScroll(CCtlBase*, int position)
{
    // Stored directly rather than through SetTopIndex, which would set the position of the bar
    // that has just reported it.
    m_topIndex = position;
    m_scrolledList.Fire2(this, position);
}

bool CCtlListCtrl::ReadColumns(const SLayoutNode& element, const char* face, std::uint32_t height)
{
    const std::string* countText = element.Find("count");
    if (!countText)
        THROW_ERROR("xml error at count must be specified");
    std::uint32_t count = 0;
    // Every column needs an element of its own, which also bounds the
    // allocation by the size of the layout.
    if (!ParseLayoutUnsigned(*countText, count) || count > element.children.size())
        THROW_ERROR("xml error at count=\"%s\"", countText->c_str());
    AllocColumns(count);
    // AllocColumns keeps columns that already exist, whose number may be smaller than `count`; the
    // minimum keeps the index below within m_columns.
    const std::size_t defined = std::min<std::size_t>(count, m_columns.size());
    for (std::size_t i = 0; i < defined; ++i) {
        const SLayoutNode& child = element.children[i];
        // The first child of another name ends the list, and the remaining columns keep their
        // default font and zero width.
        if (child.name != "Column")
            break;
        const std::string* widthText = child.Find("width");
        if (!widthText)
            THROW_ERROR("xml error at width must be specified");
        std::uint32_t width = 0;
        if (!ParseLayoutUnsigned(*widthText, width))
            THROW_ERROR("xml error at width=\"%s\"", widthText->c_str());
        SetColumnWidth(std::uint32_t(i), width);
        std::uint32_t colour = 0xFF000000;
        if (const std::string* text = child.Find("color"))
            ParseLayoutColour(*text, colour);
        // The face and height passed in are defaults that a column may override one by one.
        std::string fontFace = face;
        if (const std::string* text = child.Find("font"))
            fontFace = *text;
        std::uint32_t fontHeight = height;
        if (const std::string* text = child.Find("fontheight"))
            if (!ParseLayoutUnsigned(*text, fontHeight))
                THROW_ERROR("xml error at fontheight=\"%s\"", text->c_str());
        bool bold = false, italic = false;
        if (const std::string* text = child.Find("bold"))
            if (!ParseLayoutBool(*text, bold))
                THROW_ERROR("xml error at bold=\"%s\"", text->c_str());
        if (const std::string* text = child.Find("italic"))
            if (!ParseLayoutBool(*text, italic))
                THROW_ERROR("xml error at italic=\"%s\"", text->c_str());
        CFontMgr* fonts = CFontMgr::GetInstance();
        m_columns[i].font = fonts ? fonts->GetFont(fontFace, 0, std::int32_t(fontHeight), bold ? 700 : 400, italic) : 0;
        m_columns[i].colour = colour;
        // Set again because SetColumnWidth refuses a column that already has a width, and the
        // layout's value is to win.
        m_columns[i].width = width;
    }
    return true;
}

bool CCtlListCtrl::LinkUnder(const char* background, CCtlBase* parent)
{
    // The parent is either handed on with the background or linked directly, one path or the
    // other. Without both the control stays unlinked.
    if (background && *background)
        return SetBackground(background, parent);
    if (parent)
        parent->AddChild(this);
    return true;
}

// ---------------------------------------------------------------------------
// CCtlReportList

std::int32_t CCtlReportList::RowAt(std::int32_t x, std::int32_t y)
{
    // Only the low 16 bits count, so a coordinate of -1 becomes 65535 and falls outside an
    // ordinary rectangle. The zero height test guards the division below. The bottom edge is
    // excluded, as it would give one row too many.
    const std::int32_t px = x & 0xFFFF, py = y & 0xFFFF;
    if (m_rowHeight == 0 || px < m_rowsRect.left || px > m_rowsRect.right || py < m_rowsRect.top ||
        py >= m_rowsRect.bottom)
        return -1;
    // With the top at 20, a height of 16, y at 55 and top index 3, 35 / 16 gives slot 2 and so row
    // 5. The result can lie past the last row, which FindRow then rejects.
    return std::int32_t(std::uint32_t(py - m_rowsRect.top) / m_rowHeight) + m_topIndex;
}

void CCtlReportList::SetTopIndex(std::int32_t index)
{
    // Widened to 64 bits because m_visibleRows is unsigned: in 32 bits, rows - visible would wrap
    // to a huge number when the list is shorter than the page.
    const std::int64_t rows = GetRowCount(), visible = m_visibleRows;
    const std::int64_t a = std::max(index, 0);
    std::int64_t position = a;
    // Stops scrolling once the last page is full. With 10 rows, 4 visible and index 8, only 2 rows
    // would remain, so the top becomes 6. In a list shorter than the page the top stops at 0,
    // while the position given to the bar is negative.
    if (rows - a < visible) {
        m_topIndex = std::int32_t(std::max<std::int64_t>(0, rows - visible));
        position = rows - visible;
    } else {
        m_topIndex = std::int32_t(a);
    }
    if (m_scrollBar)
        m_scrollBar->SetPos(std::int32_t(std::max<std::int64_t>(position, INT32_MIN)));
}

void CCtlReportList::UpdateScrollRange()
{
    // The largest position is the top index of the last full page: 10 rows with 4 visible give 0
    // to 6, and a list that fits gives 0 to 0.
    if (m_scrollBar)
        m_scrollBar->SetRange(0, std::max<std::int32_t>(0, GetRowCount() - std::int32_t(m_visibleRows)));
}

void CCtlReportList::SetCellAnimation(std::int32_t row, std::int32_t column, const char* name)
{
    SetArcFolder("Datas\\UI.bin");
    Cell* cell = FindCell(row, column);
    if (!cell || !name)
        return;
    // Cleared before the label is created, so if that fails the cell has neither picture nor
    // animation.
    cell->picture = 0;
    cell->animation.reset();
    // The left edge is the sum of the widths before the column, worked out once here, so the
    // widths must be set first. The top is merely that of the first slot, since Render moves the
    // label to its row on each draw.
    std::int32_t left = m_rowsRect.left;
    for (std::int32_t c = 0; c < column; ++c)
        left += std::int32_t(ColumnWidth(std::size_t(c)));
    const RECT rect{left, m_rowsRect.top, left + std::int32_t(ColumnWidth(std::size_t(column))),
                    m_rowsRect.top + std::int32_t(m_rowHeight)};
    auto label = std::make_unique<CCtlLabel>();
    // Created without a parent: the cell owns the label, and Render updates and draws it by hand.
    if (label->Create(name, &rect, nullptr, -1))
        cell->animation = std::move(label);
}

// Compares the first cell of each row and returns the first match, or -1 for no match or a null
// text.
std::int32_t CCtlReportList::FindItem(const char* text) const
{
    if (!text)
        return -1;
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        if (!m_rows[i]->cells.empty() && StringEquals(m_rows[i]->cells[0].text, text))
            return std::int32_t(i);
    return -1;
}

void CCtlReportList::SetItemText(std::int32_t row, std::int32_t column, const char* text, std::uint32_t font,
                                 std::uint32_t colour)
{
    if (m_columns.empty())
        THROW_ERROR("m_pcolumn==Null");
    // Colour 0 stands for the column's own colour. The font has no such default and is used as
    // given.
    if (colour == 0 && column >= 0 && std::size_t(column) < m_columns.size())
        colour = m_columns[std::size_t(column)].colour;
    SetCellText(row, column, text, font, colour);
}

void CCtlReportList::SetRowsRect(const RECT& rect)
{
    m_rowsRect = rect;
    // Only whole rows count: 100 pixels at a height of 16 show 6. SetRowHeight repeats the
    // calculation, so the two may be called in either order, and a rectangle turned upside down
    // counts as empty.
    if (m_rowHeight != 0)
        m_visibleRows = std::uint32_t(std::max(rect.bottom - rect.top, 0)) / m_rowHeight;
}

void CCtlReportList::SetRowHeight(std::uint32_t height)
{
    m_rowHeight = height;
    m_visibleRows = height ? std::uint32_t(std::max(m_rowsRect.bottom - m_rowsRect.top, 0)) / height : 0;
}

void CCtlReportList::SetHoverPicture(const char* name)
{
    // From here on Render draws this picture behind selected rows instead of the fill, even if no
    // picture was found and the handle is 0. The name is resolved against the UI folder current at
    // this call.
    m_hasHighlight = true;
    CUIPicMgr* pictures = CUIPicMgr::GetInstance();
    m_highlight = pictures && name ? pictures->GetPic(CurrentUIFolder() + name) : 0;
}

std::uint32_t CCtlReportList::ColumnWidth(std::size_t column) const
{
    if (column < m_columns.size())
        return m_columns[column].width;
    // A list without columns acts as one column across the whole rows rectangle.
    return m_columns.empty() && column == 0 ? std::uint32_t(std::max(m_rowsRect.right - m_rowsRect.left, 0)) : 0;
}

bool CCtlReportList::DefineColumn(const SLayoutNode& element) { return ReadColumns(element, "", 16); }

bool CCtlListCtrl::CreateScrollBar(const SLayoutNode* element)
{
    // One bar per list: a second layout element is an error, while a call without an element
    // accepts the bar already there.
    if (m_scrollBar)
        return element == nullptr;
    const std::string* background = element ? element->Find("background") : nullptr;
    // The bar fills what the rows leave free on the right. With rows from 0 to 180 in a control
    // 200 wide it runs from 181 to 201, so both rectangles must be set before this call.
    const RECT rect{m_rowsRect.right + 1, m_rowsRect.top, m_rowsRect.left + (m_rect.right - m_rect.left) + 1,
                    m_rowsRect.bottom};
    auto* bar = new CCtlScrollBarV;
    if (!bar->Create(background ? background->c_str() : nullptr, &rect, this, element)) {
        delete bar;
        return false;
    }
    m_scrollBar = bar;
    return true;
}

// Handles the children in layout order and passes over other names; no element at all is a
// success.
bool CCtlReportList::ReadChildren(const SLayoutNode* element)
{
    if (!element)
        return true;
    for (const SLayoutNode& child : element->children) {
        if (child.name == "ScrollBar" && !CreateScrollBar(&child))
            return false;
        if (child.name == "Columns" && !DefineColumn(child))
            return false;
    }
    return true;
}

bool CCtlReportList::Create(const char* background, const RECT* rect, CCtlBase* parent, const SLayoutNode* element)
{
    // The control's own rectangle has to be set before the children are read, because
    // CreateScrollBar works out the bar's place from it.
    if (!SetPicture(background, rect) || !ReadChildren(element))
        return false;
    if (m_scrollBar) {
        // Taken from m_visibleRows as it stands now, and at least 1. SetRowsRect and SetRowHeight
        // do not touch the bar, so they belong before Create.
        m_scrollBar->m_page = m_visibleRows ? std::int32_t(m_visibleRows) : 1;
        UpdateScrollRange();
        m_scrollBar->GetPositionList().Add(MakeDelegate(this, &CCtlListCtrl::OnScroll));
    }
    // Linked last, so a list whose setup failed above never reaches the parent.
    return LinkUnder(background, parent);
}

bool CCtlReportList::HandleInput(const InputEvent& event)
{
    float sx = 0, sy = 0;
    EventPoint(event, sx, sy);
    const D3DXVECTOR2 local = ScreenToLocal(D3DXVECTOR2(sx, sy));
    const std::int32_t x = std::int32_t(local.x), y = std::int32_t(local.y);
    const bool inside = local.x >= float(m_rowsRect.left) && local.x <= float(m_rowsRect.right) &&
                        local.y >= float(m_rowsRect.top) && local.y <= float(m_rowsRect.bottom);
    // Called for points outside as well, so that the hover state can end when the pointer leaves
    // the rows.
    TrackHover(event, inside);
    if (!inside || !TakeFocus())
        return false;
    const std::int32_t index = RowAt(x, y);
    Row* row = FindRow(index);
    // Empty space below the last row still takes the event, though nothing is chosen.
    if (!row)
        return true;
    switch (event.type) {
    case kLeftPress:
        // Chosen before the notification, so a handler that asks for the selection sees the new
        // one.
        Choose(*row);
        GetSelectList().Fire2(this, index);
        break;
    case kRightPress:
        GetRightClickList().Fire2(this, index);
        // The handler just called may have deleted rows, leaving `row` dangling, so the row is
        // looked up again by index.
        if (Row* still = FindRow(index))
            Choose(*still);
        GetSelectList().Fire2(this, index);
        break;
    case kMove:
        // Selection by hovering changes the row without firing the select list.
        if (m_hoverSelect)
            Choose(*row);
        break;
    case kLeftDoubleClick:
        Choose(*row);
        GetRowDoubleClickList().Fire2(this, index);
        break;
    default:
        break;
    }
    return true;
}

bool CCtlReportList::Render(CCtlElement* parent)
{
    if (!CCtlBase::Render(parent))
        return false;
    CTextureMgr* textures = CTextureMgr::GetInstance();
    const std::int32_t height = std::int32_t(m_rowHeight);
    const std::size_t first = std::size_t(std::max(m_topIndex, 0));
    // Draws at most one page and stops early at the end of the rows.
    for (std::size_t slot = 0; slot < m_visibleRows && first + slot < m_rows.size(); ++slot) {
        Row& row = *m_rows[first + slot];
        const std::int32_t top = m_rowsRect.top + std::int32_t(slot) * height;
        const RECT rowRect{m_rowsRect.left, top, m_rowsRect.right, top + height};
        if (row.selected) {
            if (m_hasHighlight)
                DrawPicture(float(rowRect.left), float(rowRect.top), m_highlight, nullptr, 0xFFFFFFFF);
            else
                FillRect(&rowRect, kSelectedFill);
        }
        std::int32_t left = m_rowsRect.left;
        for (std::size_t c = 0; c < row.cells.size(); ++c) {
            Cell& cell = row.cells[c];
            const std::int32_t width = std::int32_t(ColumnWidth(c));
            const RECT cellRect{left, top, left + width, top + height};
            if (cell.animation) {
                // Advanced here, so an animation moves on only while its row is being drawn.
                cell.animation->Update();
                cell.animation->m_y = float(top);
                cell.animation->Render(this);
            }
            if (cell.picture) {
                const std::int32_t w = textures ? std::int32_t(textures->GetPicWidth(cell.picture)) : 0;
                const std::int32_t h = textures ? std::int32_t(textures->GetPicHeight(cell.picture)) : 0;
                // The space left over in the cell: a picture 24 wide in a column of 40 leaves 16,
                // so centring shifts it by 8 and right alignment by 16. With no flag set it stays
                // at the top left.
                const std::int32_t dx = width - w, dy = height - h;
                std::int32_t px = left, py = top;
                if (m_picAlignH & kPicCentreX)
                    px += dx / 2;
                if (m_picAlignH & kPicRight)
                    px += dx;
                if (m_picAlignV & kPicCentreY)
                    py += dy / 2;
                if (m_picAlignV & kPicBottom)
                    py += dy;
                // Limits the part drawn to the size of the cell.
                const RECT source{0, 0, std::min(w, width), std::min(h, height)};
                DrawPicture(float(px), float(py), cell.picture, &source, 0xFFFFFFFF);
            }
            // Drawn last, over the picture and animation. The single-line flag matches the way
            // FittingLength measures, so the length it returns holds for this call.
            if (!cell.text.empty())
                DrawText(cell.font, cell.text.c_str(), m_textFormat | DT_VCENTER | DT_SINGLELINE, &cellRect,
                         FittingLength(cell.font, cell.text, width), cell.colour);
            left += width;
        }
    }
    return true;
}
