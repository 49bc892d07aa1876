/*
 * Breaks messages into rows and shows them in a list that scrolls by pixels. AddText measures a
 * message piece by piece, adds each line through AddItem and gives the row the emote marks that
 * lie within it; Tick animates their icons and Render places them. The scroll range, the hit test
 * in RowAt and the drawing all add up LineHeight, so they agree on where a row lies, and they
 * share m_topIndex as the scroll offset. Create needs the columns and the bar from the layout
 * before it can set the row area and the range.
 */
#include "2DControl/CtlTextList.h"

#include "2DControl/CtlScrollBar.h"
#include "2DControl/LayoutNode.h"
#include "2DControl/UIFolder.h"
#include "System/FontMgr.h"
#include "System/InputMap.h"
#include "System/QelException.h"
#include "game/GameData.h"
#include "game/WordFilter.h"
#include "platform/Gbk.h"

#include <algorithm>

namespace {

constexpr std::uint32_t kLeftPress = 1, kRightPress = 2, kRightRelease = 5, kMove = 7;
constexpr std::int32_t kEmoteSize = 24;
constexpr std::int32_t kScrollStep = 16;
constexpr const char* kEmoteFolder = "Expressions\\";

std::uint32_t ListFont()
{
    CFontMgr* fonts = CFontMgr::GetInstance();
    return fonts ? fonts->GetFont("SimSun", 0, 12, 14, false) : 0;
}

// The vector holds plain pointers that it owns, so marks must be deleted before it is shortened. A
// start beyond the end deletes nothing and leaves the size as it is.
void DeleteMarks(std::vector<SEmoteMark*>& marks, std::size_t from)
{
    for (std::size_t i = from; i < marks.size(); ++i)
        delete marks[i];
    marks.resize(std::min(from, marks.size()));
}

} // namespace

CCtlTextList::CCtlTextList() : m_font(ListFont()) {}

// Width in pixels of the first length bytes. A font of 0 stands for the default font; an empty
// run, a missing font manager or a failed layout counts as 0.
std::int32_t CCtlTextList::Measure(std::uint32_t font, const char* text, std::size_t length) const
{
    CFontMgr* fonts = CFontMgr::GetInstance();
    SFontSize size;
    if (!fonts || length == 0)
        return 0;
    if (fonts->LayoutTextByHandle(font ? font : fonts->GetDefaultFont(), text, std::int32_t(length), DT_SINGLELINE,
                                  size) < 0)
        return 0;
    return size.width;
}

std::int32_t CCtlTextList::AddText(const char* text, std::uint32_t font)
{
    // The scope covers the whole call because the icons created in the loop look up their
    // animations in the current UI folder.
    const CUIFolderScope folder(kEmoteFolder);
    std::string rest = CWordFilter::RemoveLineBreaks(text);
    const std::int32_t width = m_columns.empty() ? 0 : std::int32_t(m_columns[0].width);
    const std::uint32_t colour = m_columns.empty() ? 0xFF000000 : m_columns[0].colour;
    std::int32_t first = -1;
    // One line per pass; the rest of a cut text is laid out again as a text
    // of its own, in the list's own font.
    for (;;) {
        std::vector<SEmoteMark*> marks;
        // The marks are searched anew in each pass, since their byte positions must refer to the
        // shortened text and not to the whole message.
        if (m_expressions)
            CChatHelper::FindEmotes(rest.c_str(), &marks);
        std::size_t pos = 0, next = 0, lastStart = 0;
        std::size_t wordStart = std::string::npos;
        bool blocked = false, lastWasMark = false, lastWasDouble = false, exceeded = false;
        std::int32_t used = 0;
        while (pos < rest.size()) {
            const unsigned char b = static_cast<unsigned char>(rest[pos]);
            if (b == ' ' || b == '\t') {
                wordStart = std::string::npos;
                blocked = false;
            } else if (b >= 0x80) {
                wordStart = std::string::npos;
                // A double-byte character ends the word and keeps a new one from starting before
                // the next space or tab. Letters that directly follow such a character are
                // therefore cut at the one that crosses the width instead of moving to the next
                // line together.
                blocked = true;
            } else if (wordStart == std::string::npos && !blocked) {
                wordStart = pos;
            }
            // A mark that began inside a character already taken is dropped.
            while (next < marks.size() && std::size_t(marks[next]->firstByte) < pos) {
                delete marks[next];
                marks.erase(marks.begin() + std::ptrdiff_t(next));
            }
            // Remembers where the current item begins, because pos is already behind it when the
            // width is found to be exceeded.
            lastStart = pos;
            if (next < marks.size() && std::size_t(marks[next]->firstByte) == pos) {
                SEmoteMark* mark = marks[next++];
                // The last byte belongs to the mark, so the text goes on one byte after it. The
                // whole command counts as one icon of 24 pixels, whatever its length in bytes.
                pos = std::min(rest.size(), std::size_t(mark->lastByte) + 1);
                used += kEmoteSize;
                const RECT box{0, 0, kEmoteSize, kEmoteSize};
                if (mark->icon && mark->icon->Create(mark->animationName.c_str(), &box, nullptr, -1))
                    mark->icon->SetBackgroundInterval(std::uint32_t(mark->frameInterval));
                lastWasMark = true;
                lastWasDouble = false;
            } else {
                const std::size_t n = gbk::CharLength(rest, pos);
                used += Measure(font, rest.data() + pos, n);
                pos += n;
                lastWasMark = false;
                lastWasDouble = n == 2;
            }
            if (used > width) {
                exceeded = true;
                break;
            }
        }
        std::size_t cut = rest.size();
        if (exceeded) {
            // If "ab cdef" crosses the width at the e, wordStart is 3, so the line is "ab " and
            // "cdef" opens the next. A word that starts at 0 has nothing before it to keep and is
            // cut at the crossing character, as is text without a word start. An emote or a
            // double-byte character moves down whole.
            if (lastWasMark || lastWasDouble)
                cut = lastStart;
            else if (wordStart != std::string::npos && wordStart != 0)
                cut = wordStart;
            else
                cut = lastStart;
            // A line always takes something, however narrow the column.
            if (cut == 0)
                cut = pos;
        }
        const std::int32_t index = AddItem(rest.substr(0, cut).c_str());
        if (first < 0)
            first = index;
        Row& row = *m_rows.back();
        // A list without columns gives its rows no cell to fill.
        if (!row.cells.empty()) {
            row.cells[0].font = font;
            row.cells[0].colour = colour;
            row.cells[0].picture = 0;
        }
        // Only marks that end before the cut stay with this row. With a cut at 10, a mark over
        // bytes 6 to 9 is kept, while one that starts at 10 is deleted and found again in the next
        // pass.
        std::size_t kept = 0;
        while (kept < marks.size() && std::size_t(marks[kept]->lastByte) < cut)
            ++kept;
        DeleteMarks(marks, kept);
        row.marks = std::move(marks);
        // The range is computed after the marks have moved into the row, because they decide
        // whether the line counts with the line height or with 24 pixels.
        UpdateScrollRange();
        if (m_scrollBar) {
            const CCtlScrollBar& bar = *m_scrollBar;
            m_scrollBar->SetPos(bar.GetMax() < bar.GetMin() ? bar.GetMin() : bar.GetMax());
        }
        // The item that crossed the width may have been the text's last.
        if (!exceeded || cut >= rest.size())
            break;
        rest.erase(0, cut);
        rest = CWordFilter::RemoveLineBreaks(rest.c_str());
        font = m_font;
    }
    return first;
}

std::uint32_t CCtlTextList::LineHeight(const Row& row) const
{
    return row.marks.empty() ? m_lineHeight : std::uint32_t(kEmoteSize);
}

// The sum is kept in 64 bits, so a very long list cannot overflow before the callers limit it to
// 32 bits.
std::int64_t CCtlTextList::TotalHeight() const
{
    std::int64_t total = 0;
    for (const auto& row : m_rows)
        total += LineHeight(*row);
    return total;
}

void CCtlTextList::UpdateScrollRange()
{
    if (!m_scrollBar)
        return;
    // Thirty lines of 16 pixels in a view of 100 give 480 - 100 = 380; content shorter than the
    // view gives 0.
    const std::int64_t maximum = std::max<std::int64_t>(0, TotalHeight() - std::int64_t(m_visibleHeight));
    m_scrollBar->SetRange(0, std::int32_t(std::min<std::int64_t>(maximum, INT32_MAX)));
}

void CCtlTextList::SetTopIndex(std::int32_t offset)
{
    const std::int64_t total = TotalHeight(), visible = m_visibleHeight;
    const std::int64_t a = std::max(offset, 0);
    // Keeps the view filled at the end of the list: with 480 pixels of lines and a view of 100,
    // offset 400 would leave only 80 and becomes 380. Negative offsets count as 0.
    if (total - a < visible)
        m_topIndex = std::int32_t(std::min<std::int64_t>(std::max<std::int64_t>(0, total - visible), INT32_MAX));
    else
        m_topIndex = std::int32_t(a);
    if (m_scrollBar)
        m_scrollBar->SetPos(m_topIndex);
}

// Finds the first row whose bottom lies beyond the point; x plays no part. With offset 20, y 10
// and rows of 16 pixels from the top, the target is 30 and the sums 16 and 32 give row 1. Below
// the last row the result is the row count, which is no row's index.
std::int32_t CCtlTextList::RowAt(std::int32_t, std::int32_t y)
{
    if (m_rows.empty())
        return 0;
    const std::int64_t target = std::int64_t(m_topIndex) + (y & 0xFFFF) - m_rowsRect.top;
    std::int64_t sum = 0;
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        sum += LineHeight(*m_rows[i]);
        if (sum > target)
            return std::int32_t(i);
    }
    return GetRowCount();
}

bool CCtlTextList::AllocColumns(std::uint32_t count)
{
    // Columns can be allocated only while there are none; they start with width 0 and black text,
    // so the widths must be set afterwards.
    if (!m_columns.empty())
        return false;
    m_columnCount = count;
    m_columns.assign(count, Column{0, 0xFF000000, 0});
    return true;
}

bool CCtlTextList::DefineColumn(const SLayoutNode& element) { return ReadColumns(element, "SimSun", 12); }

bool CCtlTextList::ReadChildren(const SLayoutNode* element)
{
    if (element)
        for (const SLayoutNode& child : element->children) {
            if (child.name == "ScrollBar" && !CreateScrollBar(&child))
                return false;
            if (child.name == "Columns" && !DefineColumn(child))
                return false;
        }
    return CreateScrollBar(nullptr);
}

bool CCtlTextList::Create(const char* background, const RECT* rect, CCtlBase* parent, const SLayoutNode* element)
{
    // The children are read first because everything below depends on them: the column check, and
    // the scroll bar whose width and range are used without a further test.
    if (!SetPicture(background, rect) || !ReadChildren(element))
        return false;
    if (m_columns.empty() || m_columns[0].width == 0)
        THROW_ERROR("xml error: Columns with a width must be specified");
    // The constructor gets font 0 when there is no font manager yet, so the font is asked for once
    // more.
    if (m_font == 0)
        m_font = ListFont();
    const std::int32_t width = m_rect.right - m_rect.left, height = m_rect.bottom - m_rect.top;
    const std::int32_t barWidth = m_scrollBar->m_rect.right - m_scrollBar->m_rect.left;
    // The rows leave the bar's width free on the right: a list 200 wide with a bar of 16 has rows
    // 184 wide. Lines are broken by the width of column 0, not by this one.
    m_rowsRect = RECT{0, 0, width - barWidth, height};
    m_visibleHeight = std::uint32_t(std::max(height, 0));
    m_scrollBar->m_page = m_visibleHeight ? std::int32_t(m_visibleHeight) : 1;
    m_scrollBar->m_step = kScrollStep;
    UpdateScrollRange();
    m_scrollBar->GetPositionList().Add(MakeDelegate(this, &CCtlListCtrl::OnScroll));
    // Linking comes last, so the failures above return before the parent is touched.
    return LinkUnder(background, parent);
}

bool CCtlTextList::HandleInput(const InputEvent& event)
{
    float sx = 0, sy = 0;
    EventPoint(event, sx, sy);
    const D3DXVECTOR2 local = ScreenToLocal(D3DXVECTOR2(sx, sy));
    const bool inside = local.x >= float(m_rowsRect.left) && local.x <= float(m_rowsRect.right) &&
                        local.y >= float(m_rowsRect.top) && local.y <= float(m_rowsRect.bottom);
    // Hover is tracked before the early return, so that it also learns when the mouse is outside
    // the rows.
    TrackHover(event, inside);
    if (!inside || !TakeFocus())
        return false;
    const std::int32_t index = RowAt(std::int32_t(local.x), std::int32_t(local.y));
    Row* row = FindRow(index);
    switch (event.type) {
    case kLeftPress:
        if (row) {
            Choose(*row);
            GetSelectList().Fire2(this, index);
        }
        break;
    case kRightPress:
        if (row) {
            // The capture taken here is held until the right button is released. A press below the
            // last row finds no row and captures nothing.
            SetCapture(true);
            Choose(*row);
            GetRightClickList().Fire2(this, index);
        }
        break;
    case kRightRelease:
        if (GetFocusInput() == this)
            SetCapture(false);
        break;
    case kMove:
        if (row && m_hoverSelect)
            Choose(*row);
        break;
    default:
        break;
    }
    return true;
}

void CCtlTextList::Tick()
{
    for (const auto& row : m_rows)
        for (SEmoteMark* mark : row->marks)
            if (mark->icon)
                mark->icon->Update();
}

bool CCtlTextList::Render(CCtlElement* parent)
{
    if (!CCtlBase::Render(parent))
        return false;
    std::size_t i = 0;
    std::int64_t sum = 0;
    // Skips the rows that lie wholly above the view. Afterwards sum is the bottom of the first row
    // reached: with offset 20 and rows of 16 it is 32, so 12 pixels of row 1 remain.
    for (; i < m_rows.size(); ++i) {
        sum += LineHeight(*m_rows[i]);
        if (sum > m_topIndex)
            break;
    }
    if (i >= m_rows.size())
        return true;
    const std::int32_t columnWidth = m_columns.empty() ? 0 : std::int32_t(m_columns[0].width);
    CTextureMgr* textures = CTextureMgr::GetInstance();
    // The first line may be partly above the view: its top is the view's
    // top and its bottom where its last pixel row lands.
    std::int32_t top = m_rowsRect.top;
    std::int32_t bottom = m_rowsRect.top + std::int32_t(sum - m_topIndex);
    for (bool firstLine = true; i < m_rows.size(); ++i, firstLine = false) {
        Row& row = *m_rows[i];
        const std::int32_t height = std::int32_t(LineHeight(row));
        if (!firstLine)
            bottom = top + height;
        // A row that would pass the lower edge is left out whole, and no row after it can fit.
        if (bottom > m_rowsRect.bottom)
            break;
        // This matters only for the first row, which is drawn when at most one of its pixel rows
        // is hidden: of 16 pixels, 15 visible ones pass and 12 do not. A row left out still keeps
        // its space.
        if (bottom - top + 1 >= height && !row.cells.empty()) {
            const Cell& cell = row.cells[0];
            if (row.marks.empty()) {
                const RECT area{m_rowsRect.left, top, m_rowsRect.right, bottom};
                DrawText(cell.font, cell.text.c_str(), 0, &area, -1, cell.colour);
            } else {
                // Text runs between the icons, lowered to the icons' middle.
                const std::int32_t lower = kEmoteSize - std::int32_t(m_lineHeight);
                std::int32_t x = m_rowsRect.left;
                std::size_t from = 0;
                for (SEmoteMark* mark : row.marks) {
                    const std::size_t at = std::min(std::size_t(mark->firstByte), cell.text.size());
                    // The inner minimum keeps the unsigned difference from wrapping when a mark
                    // starts before the end of the previous one; the run is then empty.
                    const std::string run = cell.text.substr(from, at - std::min(from, at));
                    const std::int32_t w = Measure(cell.font, run.data(), run.size());
                    const RECT area{x, top + lower, x + w, bottom};
                    DrawText(cell.font, run.c_str(), DT_SINGLELINE, &area, -1, cell.colour);
                    if (mark->icon) {
                        // The icon's place is set at each drawing, since it changes with
                        // scrolling.
                        mark->icon->m_x = float(x + w);
                        mark->icon->m_y = float(top);
                        mark->icon->Render(this);
                    }
                    x += w + kEmoteSize;
                    from = std::size_t(mark->lastByte) + 1;
                }
                if (from < cell.text.size()) {
                    const RECT area{x, top + lower, m_rowsRect.right, bottom};
                    DrawText(cell.font, cell.text.c_str() + from, 0, &area, -1, cell.colour);
                }
            }
            if (cell.picture) {
                const std::int32_t w = textures ? std::int32_t(textures->GetPicWidth(cell.picture)) : 0;
                const std::int32_t h = textures ? std::int32_t(textures->GetPicHeight(cell.picture)) : 0;
                // The picture is cut to the column width and the row height, not scaled, and it is
                // drawn over the text.
                const RECT source{0, 0, std::min(w, columnWidth), std::min(h, height)};
                DrawPicture(float(m_rowsRect.left), float(top), cell.picture, &source, 0xFFFFFFFF);
            }
        }
        top = bottom;
    }
    return true;
}
