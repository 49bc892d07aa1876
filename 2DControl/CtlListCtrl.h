/*
 * The list controls. CCtlListCtrl holds rows of cells in display order,
 * with per-row item data and selection, a top index and an optional
 * vertical scroll bar (a child control) that moves it. An index is a row's
 * position, counted from 0; operations on a row or cell that does not exist
 * change nothing and answer false or -1. The list reports through four
 * delegate lists, each fired with (the list, a row index; the scrolled
 * list: the new top index): a row clicked with either button, a row pressed
 * with the right button, a row double-clicked, the top index moved by the
 * bar.
 *
 * CCtlReportList draws the rows as fixed-height lines of columns and takes
 * the mouse inside its rows rectangle. The top index and the bar's position
 * meet only through SetTopIndex (list to bar, drawn at the bar's next tick)
 * and the bar's reports (bar to list); adding or deleting rows changes
 * neither, and owners call UpdateScrollRange after changing the rows. Only
 * the visible rows cost anything to draw.
 */
#pragma once

#include "2DControl/CtlStatic.h"
#include "System/TextureMgrD3D.h"
#include "platform/D3D9Types.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CCtlLabel;
class CCtlScrollBarV;
struct SEmoteMark;
struct SLayoutNode;

class CCtlListCtrl : public CCtlStatic {
public:
    // (the list, row index or top index).
    using RowList = CCallbackList<CCtlBase*, int>;

    struct Cell {
        Cell();
        ~Cell();
        Cell(Cell&&) noexcept;
        Cell& operator=(Cell&&) noexcept;
        std::string text; // empty: none
        std::uint32_t font;
        std::uint32_t colour = 0xFFFFFFFF;
        TextureHandle picture = 0;
        std::unique_ptr<CCtlLabel> animation;
    };
    struct Row {
        explicit Row(std::uint32_t cells);
        ~Row();
        Row(const Row&) = delete;
        Row& operator=(const Row&) = delete;
        std::uint32_t itemData = 0;
        bool selected = false;
        // Text lists only: the row owns its marks and their icons.
        std::vector<SEmoteMark*> marks;
        std::vector<Cell> cells;
    };
    struct Column {
        std::uint32_t font = 0;
        std::uint32_t colour = 0xFF000000;
        std::uint32_t width = 0;
    };

    CCtlListCtrl() = default;
    ~CCtlListCtrl() override;

    virtual std::int32_t RowAt(std::int32_t x, std::int32_t y) = 0;
    virtual void SetTopIndex(std::int32_t index) { m_topIndex = index; }
    virtual std::int32_t GetTopIndex() const { return m_topIndex; }
    virtual void SetCellFont(std::int32_t row, std::int32_t column, std::uint32_t font);
    // The bar's range from the rows; the bar is not marked.
    virtual void UpdateScrollRange() {}
    // Once only: false when the columns exist.
    virtual bool AllocColumns(std::uint32_t count);

    int GetType() const override { return 4; }
    bool HandleInput(const InputEvent&) override { return true; }
    void Tick() override {}

    // Rows. A null text adds nothing and answers -1.
    std::int32_t AddItem(const char* text);
    // AddItem, the first cell in column 0's font and colour, then the range.
    std::int32_t AddItemAndRefresh(const char* text);
    // Before the row at the index, or appended past the end.
    std::int32_t InsertItem(std::int32_t index, const char* text);
    bool DeleteItem(std::int32_t index);
    void Clear();
    Row* FindRow(std::int32_t index);
    const Row* FindRow(std::int32_t index) const;
    std::int32_t GetRowCount() const { return std::int32_t(m_rows.size()); }
    bool SetItemData(std::int32_t index, std::uint32_t value);
    bool GetItemData(std::int32_t index, std::uint32_t& value) const;

    // Cells.
    void SetCellText(std::int32_t row, std::int32_t column, const char* text, std::uint32_t font, std::uint32_t colour);
    void SetCellColor(std::int32_t row, std::int32_t column, std::uint32_t colour);
    // Drops the cell's animation.
    void SetCellPicture(std::int32_t row, std::int32_t column, TextureHandle picture);
    bool GetCellText(std::int32_t row, std::int32_t column, std::string& text) const;

    // Selection. SelectItem scrolls to the index whether or not the row
    // exists and fires nothing.
    void SelectItem(std::int32_t index);
    void ClearSelection();
    std::int32_t GetSelectedIndex() const;
    // The first selected row after `index` (-1: from the top).
    bool GetNextSelected(std::int32_t& index) const;
    std::int32_t GetSelectedCount() const;
    void SetMultiSelect(bool on) { m_multiSelect = on; }

    // Columns: a width is set only once, on a column that exists.
    bool SetColumnWidth(std::uint32_t column, std::uint32_t width);
    const std::vector<Column>& GetColumns() const { return m_columns; }
    std::uint32_t GetColumnCount() const { return m_columnCount; }

    // The delegate the list registers on its bar.
    void OnScroll(CCtlBase* sender, int position);

    const RECT& GetRowsRect() const { return m_rowsRect; }
    CCtlScrollBarV* GetScrollBar() const { return m_scrollBar; }
    // The vertical bar right of the rows, made once: a second "ScrollBar"
    // element fails, a call without one while the bar exists does not.
    bool CreateScrollBar(const SLayoutNode* element);
    RowList& GetSelectList() { return m_selectList; }
    RowList& GetRightClickList() { return m_rightClickList; }
    RowList& GetRowDoubleClickList() { return m_doubleClickList; }
    RowList& GetScrolledList() { return m_scrolledList; }

protected:
    Cell* FindCell(std::int32_t row, std::int32_t column);
    std::unique_ptr<Row> MakeRow(const char* text) const;
    // Exclusive, or toggled with multi-select.
    void Choose(Row& row);
    // Columns read from a "Columns" element; `face` and `height` are the
    // defaults of a column.
    bool ReadColumns(const SLayoutNode& element, const char* face, std::uint32_t height);
    bool LinkUnder(const char* background, CCtlBase* parent);

    std::vector<std::unique_ptr<Row>> m_rows;
    std::int32_t m_topIndex = 0;
    std::uint32_t m_columnCount = 1;
    bool m_multiSelect = false;
    RECT m_rowsRect{};
    std::vector<Column> m_columns;
    CCtlScrollBarV* m_scrollBar = nullptr;

private:
    RowList m_selectList;
    RowList m_rightClickList;
    RowList m_doubleClickList;
    RowList m_scrolledList;
};

class CCtlReportList : public CCtlListCtrl {
public:
    // Picture alignment flags.
    static constexpr std::uint32_t kPicCentreX = 1, kPicRight = 2, kPicCentreY = 4, kPicBottom = 8;

    std::int32_t RowAt(std::int32_t x, std::int32_t y) override;
    void SetTopIndex(std::int32_t index) override;
    void UpdateScrollRange() override;
    virtual void SetCellAnimation(std::int32_t row, std::int32_t column, const char* name);

    bool Render(CCtlElement* parent) override;
    bool HandleInput(const InputEvent& event) override;
    void Tick() override { UpdateTip(); }

    // First cell equal byte for byte; -1 when none.
    std::int32_t FindItem(const char* text) const;
    // SetCellText with colour 0 meaning the column's; an error without
    // columns.
    void SetItemText(std::int32_t row, std::int32_t column, const char* text, std::uint32_t font,
                     std::uint32_t colour);

    void SetRowsRect(const RECT& rect);
    void SetRowHeight(std::uint32_t height);
    void SetHoverPicture(const char* name);
    void SetHoverSelect(bool on) { m_hoverSelect = on; }
    bool IsHoverSelect() const { return m_hoverSelect; }
    void SetTextFormat(std::uint32_t format) { m_textFormat = format; }
    std::uint32_t GetRowHeight() const { return m_rowHeight; }
    std::uint32_t GetVisibleRows() const { return m_visibleRows; }

    // Layout errors for a bad "Columns" element.
    bool DefineColumn(const SLayoutNode& element);
    bool ReadChildren(const SLayoutNode* element);
    bool Create(const char* background, const RECT* rect, CCtlBase* parent, const SLayoutNode* element);

    std::uint32_t m_picAlignH = 0;
    std::uint32_t m_picAlignV = 0;

private:
    std::uint32_t ColumnWidth(std::size_t column) const;

    bool m_hoverSelect = false;
    bool m_hasHighlight = false;
    TextureHandle m_highlight = 0;
    std::uint32_t m_rowHeight = 16;
    std::uint32_t m_visibleRows = 0;
    std::uint32_t m_textFormat = 1;
};
