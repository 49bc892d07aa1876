/*
 * Draws text as textured quads, rasterising each glyph into its font's texture when it is first
 * needed. The manager maps a face, size and style to a handle and the handle to a font. A draw
 * runs in a fixed order: the layout fills the font's table of line widths, the placing step breaks
 * the lines by that table and fills the quad list, and the last step sends the quads to the
 * device. The quad list is one buffer for all fonts and holds only the text being drawn.
 */
#include "System/FontMgr.h"

#include "System/HwBufferMgrD3D.h"
#include "System/QelException.h"
#include "System/RenderSysD3D.h"
#include "platform/FontFace.h"
#include "platform/Gbk.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

constexpr std::uint32_t kMaxLines = 64;
constexpr std::uint32_t kMaxGlyphsPerDraw = 341; // 6 indices each in 2048

// Shift of one effect copy against the text, with y down; DrawQuads flips y for mode 1.
struct Offset {
    float x, y;
};
const Offset kShadow[] = {{1, 1}};
const Offset kOutline[] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}, {-1, 0}, {1, 0}, {0, 1}, {0, -1}};
// The 5 by 5 block around the text without its corners and centre, 20 copies. With the text itself
// a glyph costs 21 quads, so up to 16 glyphs (336 quads) still fit one draw.
const Offset kThick[] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}, {-1, 0}, {1, 0}, {0, 1},  {0, -1}, {-2, -1}, {2, -1},
                         {-2, 1},  {2, 1},  {-1, -2}, {1, -2}, {-1, 2}, {1, 2}, {-2, 0}, {2, 0},  {0, 2},   {0, -2}};

} // namespace

// Shared by all fonts: Create halves it until the device accepts it, and PlaceGlyphs divides by it
// to get texture coordinates.
std::uint32_t CFontD3DWin::s_textureSize = 256;
std::vector<CFontD3DWin::Quad> CFontD3DWin::s_quads;

void CGlyphCache::Reset(std::uint32_t cells)
{
    // Two nodes serve as head and tail, so this cap keeps the largest node index, 0xFFFE, within
    // 16 bits.
    m_cells = std::min<std::uint32_t>(cells, 0xFFFD);
    // Code 0 marks a cell that holds no glyph yet.
    m_nodes.assign(m_cells + 2, Node{0, 0, 0, 0});
    // Head 0 <-> cells 2.. <-> tail 1.
    std::uint16_t prev = 0;
    for (std::uint32_t i = 0; i < m_cells; ++i) {
        Node& n = m_nodes[i + 2];
        n.cell = std::uint16_t(i);
        n.prev = prev;
        m_nodes[prev].next = std::uint16_t(i + 2);
        prev = std::uint16_t(i + 2);
    }
    m_nodes[prev].next = 1;
    m_nodes[1].prev = prev;
}

// Returns the cell for a code and makes it the most recently used. When found is false the cell is
// already booked under the new code, and the caller has to fill in its picture. With three cells,
// the codes A, B, A, C leave the order C, A, B; a following D then takes B's cell. Code 0 must not
// be asked for, as it would match an empty cell.
std::uint16_t CGlyphCache::Find(std::uint16_t code, bool& found)
{
    found = false;
    if (m_cells == 0)
        return 0;
    std::uint16_t n = m_nodes[0].next;
    while (n != 1) {
        if (m_nodes[n].code == code) {
            found = true;
            break;
        }
        // Used nodes move to the front, so empty ones stay together at the back: the first empty
        // node ends the search and is the one to take.
        if (m_nodes[n].code == 0)
            break;
        n = m_nodes[n].next;
    }
    if (n == 1)
        n = m_nodes[1].prev; // the least recently used cell is evicted
    // Unlink and put at the front.
    Node& node = m_nodes[n];
    m_nodes[node.prev].next = node.next;
    m_nodes[node.next].prev = node.prev;
    node.prev = 0;
    // The head's link is read after the unlinking, so this also works when the node was already
    // first.
    node.next = m_nodes[0].next;
    m_nodes[m_nodes[0].next].prev = n;
    m_nodes[0].next = n;
    node.code = code;
    return node.cell;
}

CFontD3DWin::CFontD3DWin() = default;

CFontD3DWin::~CFontD3DWin() { Destroy(); }

// Opens the face, derives the cell grid from its largest character and makes the texture. The
// width parameter is unused. A CQelException on the way ends in Destroy and false, so a failed
// font keeps neither face nor texture.
bool CFontD3DWin::Create(const std::string& face, std::int32_t, std::int32_t height, std::int32_t weight, bool italic)
{
    try {
        m_face = platform::FontFace::Open(face, height, weight, italic);
        if (!m_face)
            THROW_ERROR("Error Create Font!");
        m_cellWidth = std::uint32_t(m_face->MaxCharWidth());
        m_cellHeight = std::uint32_t(m_face->CellHeight());
        m_cellTop = m_face->CellTop();
        m_lineHeight = std::uint32_t(m_face->Height());
        // Indexed by character minus 0x20; entry 0 is the space, which also measures tabs.
        for (int c = 0; c < 96; ++c)
            m_advance[c] = m_face->Advance(char32_t(0x20 + c));
        m_coverage.assign(std::size_t(m_cellWidth) * m_cellHeight, 0);
        if (CRenderSysD3D* render = CRenderSysD3D::GetInstance()) {
            const SRenderCaps& caps = render->GetCaps();
            // A reported width of 0 leaves the size as it is. With limits of 128 by 128 the size
            // goes from 256 to 128.
            while (caps.maxTextureWidth && (s_textureSize > caps.maxTextureWidth || s_textureSize > caps.maxTextureHeight))
                s_textureSize /= 2;
        }
        // Each cell has a free pixel before it, and the 1 taken off leaves one after the last.
        // Cells 12 wide in a 256 texture give 255 / 13 = 19 columns, the last covering pixels 235
        // to 246.
        m_columns = (s_textureSize - 1) / (m_cellWidth + 1);
        m_rows = (s_textureSize - 1) / (m_cellHeight + 1);
        // Not even one cell fits the texture.
        if (m_columns == 0 || m_rows == 0)
            THROW_ERROR("Can't Create font Tex");
        m_cache.Reset(m_columns * m_rows);
        m_cellSoft.assign(m_cache.CellCount(), 0);
        m_texture = platform::D3D9Texture::Create(s_textureSize, s_textureSize, 1, 0, D3DFMT_A4R4G4B4, D3DPOOL_MANAGED);
        if (!m_texture)
            THROW_ERROR("Can't Create font Tex");
    } catch (const CQelException&) {
        Destroy();
        return false;
    }
    return true;
}

// DrawText does nothing from here on, because it tests the face.
void CFontD3DWin::Destroy()
{
    m_texture.reset();
    m_face.reset();
}

// Gives the texture cell of a character and draws the glyph into it when the cache did not have
// it. A hit costs no texture access.
std::uint16_t CFontD3DWin::FindGlyphCell(std::uint16_t code)
{
    bool found = false;
    const std::uint16_t cell = m_cache.Find(code, found);
    if (found || !m_texture)
        return cell;
    // The low byte is the first byte of the text, as PlaceGlyphs packs it: the bytes D6 D0 arrive
    // as 0xD0D6.
    char bytes[2] = {char(code & 0xFF), char(code >> 8)};
    const std::u32string u = gbk::ToUtf32(std::string_view(bytes, code >= 0x100 ? 2 : 1));
    // A code that converts to nothing is drawn as a blank.
    m_face->Render(u.empty() ? U' ' : u[0], m_coverage.data(), int(m_cellWidth), int(m_cellHeight));
    // With 19 columns and cells 12 by 12, cell 20 is in column 1 of row 1 and starts at pixel (14,
    // 14).
    const std::uint32_t cx = (cell % m_columns) * (m_cellWidth + 1) + 1, cy = (cell / m_columns) * (m_cellHeight + 1) + 1;
    const RECT r{std::int32_t(cx), std::int32_t(cy), std::int32_t(cx + m_cellWidth), std::int32_t(cy + m_cellHeight)};
    D3DLOCKED_RECT locked;
    if (Failed(m_texture->LockRect(0, locked, &r, D3DLOCK_NOSYSLOCK)))
        return cell;
    bool soft = false;
    for (std::uint32_t y = 0; y < m_cellHeight; ++y) {
        // Only the cell's rectangle is locked, so pBits is its top left pixel, while Pitch still
        // steps over a full texture row.
        auto* row = reinterpret_cast<std::uint16_t*>(static_cast<std::uint8_t*>(locked.pBits) + y * locked.Pitch);
        for (std::uint32_t x = 0; x < m_cellWidth; ++x) {
            const std::uint16_t a = m_coverage[y * m_cellWidth + x] >> 4;
            // White with the coverage as 4-bit alpha, so the vertex colour can tint it: coverage
            // 0x80 becomes 0x8FFF.
            row[x] = a ? std::uint16_t((a << 12) | 0x0FFF) : 0;
            // Notes whether the glyph has partly covered pixels; PlaceGlyphs derives m_lastCrisp
            // from this.
            soft = soft || (a != 0 && a != 0xF);
        }
    }
    if (cell < m_cellSoft.size())
        m_cellSoft[cell] = soft ? 1 : 0;
    m_texture->UnlockRect(0);
    ++m_rasterised;
    return cell;
}

// Measures the text and fills the line width table that PlaceGlyphs depends on; returns the number
// of visible characters. A negative limit turns wrapping off, and DT_SINGLELINE turns off both
// wrapping and line breaks. DrawText calls this with the mutex already held, so the mutex has to
// be recursive.
std::int32_t CFontD3DWin::LayoutText(const char* text, std::int32_t length, std::uint32_t flags, SFontSize& size,
                                     std::int32_t limit)
{
    std::lock_guard lock(m_mutex);
    const auto* t = reinterpret_cast<const unsigned char*>(text);
    const bool single = (flags & DT_SINGLELINE) != 0;
    // w is the width of the current line so far and s the index where that line starts. p is the
    // start of the current word, negative between words, and e is the line's width before that
    // word.
    std::int32_t w = 0, widest = 0, s = 0, p = 0, e = 0, visible = 0;
    m_lineCount = 0;
    bool cut = false;
    // False once the table is one line short of full: the current line is
    // then the last one and the rest of the text is cut.
    auto finish = [&](std::int32_t width) {
        // The last of the 64 entries is kept for the line stored after the loop.
        if (m_lineCount >= kMaxLines - 1)
            return false;
        m_lineWidths[m_lineCount++] = std::uint16_t(std::clamp(width, 0, 0xFFFF));
        return true;
    };
    for (std::int32_t i = 0; i < length && !cut; ++i) {
        const unsigned char b = t[i];
        const std::int32_t start = i;
        if (b < 0x80 && b != ' ' && b != '\t') {
            // A word begins after a blank, and after a double-byte
            // character, before which a line may end as well: a file name in
            // a Chinese sentence goes whole to the next line.
            if (p < 0) {
                p = i;
                e = w;
            }
        } else if (b == ' ' || b == '\t') {
            p = -2;
        } else {
            p = -1;
        }
        if (!single && (b == '\r' || b == '\n')) {
            // A line break that ends the text opens no further line: "abc" with a break after it
            // is one line.
            if (i == length - 1 || (b == '\r' && i + 2 == length && t[i + 1] == '\n'))
                break;
            if (b == '\r' && t[i + 1] == '\n')
                ++i;
            if (!finish(w)) {
                cut = true;
                break;
            }
            w = 0;
            s = i;
            continue;
        }
        std::int32_t a = 0;
        if (b == '\t') {
            // Without DT_EXPANDTABS a tab takes no room, and PlaceGlyphs skips it likewise.
            a = (flags & DT_EXPANDTABS) ? 8 * m_advance[0] : 0;
        } else if (b >= 0x80) {
            if (i + 1 < length) { // a lead byte at the very end is one invisible byte
                a = std::int32_t(m_cellWidth);
                ++visible;
                ++i;
            }
        } else if (b >= 0x20 && b <= 0x7E) {
            a = m_advance[b - 0x20];
            if (a != 0 && b != ' ')
                ++visible;
        }
        if (!single && limit >= 0 && w + a > limit) {
            // The word did not start the line, so it moves whole to the next. With characters 6
            // wide and a limit of 40, "ab cdefg" overflows at "f": the first line is stored as 18,
            // its blank included, and the second goes on at 36 + 6 - 18 = 24 and ends at 30.
            if (p >= 0 && p != s) {
                if (!finish(e)) {
                    w = e;
                    cut = true;
                    break;
                }
                w = w + a - e;
                s = p;
            } else {
                // The word fills the line from its start, or no word is open, so the break falls
                // right before this character. With characters 6 wide and a limit of 20,
                // "abcdefgh" becomes lines of 18, 18 and 12.
                if (!finish(w)) {
                    cut = true;
                    break;
                }
                w = a;
                // Word and line now start together, so another overflow of the same word cuts it
                // again.
                p = start;
                s = start;
            }
        } else {
            w += a;
        }
        widest = std::max(widest, w);
    }
    widest = std::max(widest, w);
    // The line still open is stored here, so even empty text has one line of width 0 and the
    // height of a line.
    m_lineWidths[m_lineCount++] = std::uint16_t(std::clamp(w, 0, 0xFFFF));
    // The greatest width the running line reached, counting a word that then moved on: 36 for "ab
    // cdefg" above, though its lines are 18 and 30.
    size.width = widest;
    size.height = std::int32_t(m_lineHeight * m_lineCount);
    return visible;
}

// Walks the text a second time and turns its characters into quads. It does not work out the
// wrapping again: a character that would pass the stored width of its line opens the next one.
// Text, length and flags must therefore be those of the LayoutText call just before.
void CFontD3DWin::PlaceGlyphs(const char* text, std::int32_t length, const RECT& rect, std::uint32_t flags,
                              const SFontSize& size)
{
    const auto* t = reinterpret_cast<const unsigned char*>(text);
    const bool single = (flags & DT_SINGLELINE) != 0;
    auto offsetOf = [&](std::uint32_t line) -> float {
        // nextLine may step one past the last line, which counts as width 0.
        const float width = line < m_lineCount ? float(m_lineWidths[line]) : 0.0f;
        if (flags & DT_RIGHT)
            return float(rect.right) - width;
        if (flags & DT_CENTER)
            return (float(rect.left) + float(rect.right) - width) * 0.5f;
        return float(rect.left);
    };
    std::uint32_t line = 0;
    float lineStart = offsetOf(0);
    float x = lineStart;
    // The height of all lines together is aligned, and DT_BOTTOM wins over DT_VCENTER.
    float y = (flags & DT_BOTTOM) ? float(rect.bottom - size.height)
              : (flags & DT_VCENTER) ? (float(rect.top) + float(rect.bottom) - float(size.height)) * 0.5f
                                     : float(rect.top);
    auto nextLine = [&]() {
        ++line;
        lineStart = offsetOf(line);
        x = lineStart;
        y += float(m_lineHeight);
    };
    const float size_ = float(s_textureSize);
    s_quads.clear();
    m_lastCrisp = true;
    for (std::int32_t i = 0; i < length && line < m_lineCount; ++i) {
        const unsigned char b = t[i];
        if (b == ' ' || (b == '\t' && (flags & DT_EXPANDTABS))) {
            const float adv = float(b == ' ' ? m_advance[0] : 8 * m_advance[0]);
            x += adv;
            // A blank that does not fit belongs to the next line, as in the layout, so its advance
            // is added again there.
            if (!single && x > lineStart + m_lineWidths[line]) {
                nextLine();
                x += adv;
            }
            continue;
        }
        if (!single && (b == '\r' || b == '\n')) {
            if (b == '\r' && i + 1 < length && t[i + 1] == '\n')
                ++i;
            nextLine();
            continue;
        }
        std::uint16_t code = 0;
        float adv = 0;
        if (b >= 0x80) {
            if (i + 1 >= length)
                break;
            // First byte low, second byte high, the order FindGlyphCell takes apart.
            code = std::uint16_t(b + 256 * t[i + 1]);
            adv = float(m_cellWidth);
            ++i;
        } else if (b >= 0x20 && b <= 0x7E && m_advance[b - 0x20] != 0) {
            code = b;
            adv = float(m_advance[b - 0x20]);
        } else {
            continue;
        }
        // For the widths 18 and 30 of "ab cdefg", "c" would end at 24 and so starts line two.
        if (!single && x + adv > lineStart + m_lineWidths[line]) {
            nextLine();
            // Text that the layout cut off has no line and is not drawn.
            if (line >= m_lineCount)
                break;
        }
        const std::uint16_t cell = FindGlyphCell(code);
        if (cell < m_cellSoft.size() && m_cellSoft[cell])
            m_lastCrisp = false;
        const float cx = float((cell % m_columns) * (m_cellWidth + 1) + 1);
        const float cy = float((cell / m_columns) * (m_cellHeight + 1) + 1);
        const float cw = float(m_cellWidth), ch = float(m_cellHeight);
        const float top = y - float(m_cellTop);
        // The texture coordinates run between the centres of the cell's outer pixels, which keeps
        // sampling off the neighbouring cells: a cell at pixel 14, 12 wide, spans 14.5 / 256 to
        // 25.5 / 256.
        s_quads.push_back({x, top, x + cw - 0.5f, top + ch - 0.5f, (cx + 0.5f) / size_, (cy + 0.5f) / size_,
                           (cx + cw - 0.5f) / size_, (cy + ch - 0.5f) / size_});
        x += adv;
    }
}

// Sends the placed quads, effect copies first and the text over them. Mode 2 uses screen vertices;
// modes 0 and 1 use vertices without the extra w, and mode 1 has y pointing up. An effect kind
// other than 1, 2 or 3 draws the text alone.
void CFontD3DWin::DrawQuads(std::int32_t mode, D3DCOLOR colour, D3DCOLOR effectColour, std::int32_t effectKind)
{
    CRenderSysD3D* render = CRenderSysD3D::GetInstance();
    CHwBufferMgr* buffers = CHwBufferMgr::GetInstance();
    platform::D3D9Device* device = render ? render->GetDevice() : nullptr;
    if (!device || !buffers || s_quads.empty())
        return;
    const Offset* passes = nullptr;
    std::size_t passCount = 0;
    if (effectKind == 1) {
        passes = kShadow;
        passCount = std::size(kShadow);
    } else if (effectKind == 2) {
        passes = kOutline;
        passCount = std::size(kOutline);
    } else if (effectKind == 3) {
        passes = kThick;
        passCount = std::size(kThick);
    }
    const bool screen = mode == 2;
    const std::uint32_t format = screen ? SVertexScreenTex::s_format : SVertexColorTex::s_format;
    CHwVtxBufferD3D* vb = buffers->GetDynamicVB(format);
    CHwIdxBufferD3D* ib = buffers->GetDynamicIB();
    if (!vb || !ib)
        return;
    device->SetTexture(0, m_texture);
    // Point sampling keeps the texels sharp in modes 0 and 2; mode 1 keeps the filter in force.
    if (mode != 1)
        render->SetSamplerState(0, kSamplerMag, kFilterPoint);
    const float ySign = mode == 1 ? -1.0f : 1.0f;
    // The quads [begin, begin + n) of one pass, four vertices each, from
    // vertex `at` of `memory` on.
    const auto writePass = [&](void* memory, std::uint32_t at, std::size_t begin, std::uint32_t n, std::size_t pass) {
        const bool text = pass == passCount;
        // The test also keeps passes from being read for the text pass, where it may be null and
        // has no entry.
        const float dx = text ? 0 : passes[pass].x, dy = text ? 0 : passes[pass].y * ySign;
        const D3DCOLOR c = text ? colour : effectColour;
        for (std::uint32_t k = 0; k < n; ++k) {
            const Quad& q = s_quads[begin + k];
            // A scene with y up shows the glyph's top row at the larger y.
            const float tvTop = mode == 1 ? q.tv1 : q.tv0, tvBottom = mode == 1 ? q.tv0 : q.tv1;
            const float xs[4] = {q.x0 + dx, q.x1 + dx, q.x0 + dx, q.x1 + dx};
            const float ys[4] = {q.y0 + dy, q.y0 + dy, q.y1 + dy, q.y1 + dy};
            const float us[4] = {q.tu0, q.tu1, q.tu0, q.tu1};
            const float vs[4] = {tvTop, tvTop, tvBottom, tvBottom};
            const std::uint32_t v = at + 4 * k;
            for (std::uint32_t j = 0; j < 4; ++j) {
                if (screen)
                    static_cast<SVertexScreenTex*>(memory)[v + j] = {xs[j], ys[j], 0, 1, c, us[j], vs[j]};
                else
                    static_cast<SVertexColorTex*>(memory)[v + j] = {xs[j], ys[j], 0, c, us[j], vs[j]};
            }
        }
    };
    // `quads` quads of consecutive vertices, indexed 4k, 4k+1, 4k+2,
    // 4k+1, 4k+3, 4k+2; false when the shared index buffer refuses them.
    const auto appendIndices = [&](std::uint32_t quads, std::uint32_t& firstIndex) {
        auto* indices = static_cast<std::uint16_t*>(ib->LockAppend(firstIndex, 6 * quads));
        if (!indices)
            return false;
        for (std::uint32_t k = 0; k < quads; ++k) {
            // Counted from 0 and not from the place in the vertex buffer: the draw call adds
            // firstVertex. This lets several passes share one set of indices.
            const std::uint16_t v = std::uint16_t(4 * k);
            const std::uint16_t tri[6] = {v, std::uint16_t(v + 1), std::uint16_t(v + 2), std::uint16_t(v + 1),
                                          std::uint16_t(v + 3), std::uint16_t(v + 2)};
            std::memcpy(indices + 6 * k, tri, sizeof tri);
        }
        ib->Unlock();
        render->SetIndexBuffer(ib);
        return true;
    };
    // Expects the vertex buffer still locked by the caller and unlocks it before the device reads
    // it.
    const auto draw = [&](std::uint32_t firstVertex, std::uint32_t firstIndex, std::uint32_t quads) {
        vb->Unlock();
        device->SetFVF(VertexFormatTable::Get(format).fvf);
        render->SetVertexBuffer(0, vb);
        device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, std::int32_t(firstVertex), 0, 4 * quads, firstIndex,
                                     2 * quads);
        ++m_lastDraws;
    };
    const std::size_t passTotal = passCount + 1;
    // With a shadow there are two passes, so 170 glyphs (340 quads) go in one draw and 171 (342
    // quads) are split.
    if (s_quads.size() * passTotal <= kMaxGlyphsPerDraw) {
        // The passes one after the other in one draw: triangles blend in
        // the order they are given, so the outline passes and the text over
        // them come out as from a draw per pass, for one draw's cost.
        const std::uint32_t n = std::uint32_t(s_quads.size());
        const std::uint32_t quads = n * std::uint32_t(passTotal);
        std::uint32_t firstIndex = 0, firstVertex = 0;
        // Indices come first: if they are refused, no vertex buffer lock is left open.
        if (!appendIndices(quads, firstIndex))
            return;
        void* memory = vb->LockAppend(firstVertex, 4 * quads);
        if (!memory)
            return;
        // Each pass gets its own block of vertices: three glyphs with a shadow put the shadow in
        // vertices 0 to 11 and the text in 12 to 23.
        for (std::size_t pass = 0; pass < passTotal; ++pass)
            writePass(memory, std::uint32_t(4 * n * pass), 0, n, pass);
        draw(firstVertex, firstIndex, quads);
    } else {
        // Long texts go in batches, each with all its passes before the next begins. 1000 glyphs
        // make batches of 341, 341 and 318; with the outline's nine passes that is 27 draws.
        for (std::size_t begin = 0; begin < s_quads.size(); begin += kMaxGlyphsPerDraw) {
            const std::uint32_t n = std::uint32_t(std::min<std::size_t>(kMaxGlyphsPerDraw, s_quads.size() - begin));
            std::uint32_t firstIndex = 0;
            if (!appendIndices(n, firstIndex))
                return;
            for (std::size_t pass = 0; pass < passTotal; ++pass) {
                std::uint32_t firstVertex = 0;
                void* memory = vb->LockAppend(firstVertex, 4 * n);
                if (!memory)
                    return;
                writePass(memory, 0, begin, n, pass);
                draw(firstVertex, firstIndex, n);
            }
        }
    }
    if (mode != 1)
        render->SetSamplerState(0, kSamplerMag, kFilterLinear);
}

// Measures, places and draws one text with the mutex held throughout, because the line table must
// not change between the steps. Null text, a font without a face, or DT_CALCRECT without a
// rectangle does nothing.
void CFontD3DWin::DrawText(const char* text, std::int32_t length, RECT* rect, std::uint32_t flags, D3DCOLOR colour,
                           std::int32_t mode, D3DCOLOR effectColour, std::int32_t effectKind)
{
    std::lock_guard lock(m_mutex);
    m_lastDraws = 0;
    m_lastCrisp = true;
    if (!text || !m_face || ((flags & DT_CALCRECT) && !rect))
        return;
    const std::int32_t full = std::int32_t(std::strlen(text));
    // -1 stands for the whole text; a larger length is cut at the terminating NUL.
    length = length == -1 ? full : std::min(length, full);
    SFontSize size;
    // Lines wrap at the rectangle's width; without a rectangle only line breaks in the text count.
    const std::int32_t visible = LayoutText(text, length, flags, size, rect ? rect->right - rect->left : -1);
    // Only measures: left and top stay, right and bottom move to fit the text.
    if (flags & DT_CALCRECT) {
        rect->right = rect->left + size.width;
        rect->bottom = rect->top + size.height;
        return;
    }
    // A fully transparent text colour suppresses the effect copies as well.
    if (visible == 0 || (colour >> 24) == 0)
        return;
    RECT box;
    if (rect) {
        box = *rect;
    } else {
        // Without a rectangle the text is centred on the origin; an odd width is rounded up, so 25
        // gives -13 to 13.
        box = {-((size.width + 1) / 2), -(size.height / 2), (size.width + 1) / 2, size.height / 2};
    }
    PlaceGlyphs(text, length, box, flags, size);
    DrawQuads(mode, colour, effectColour, effectKind);
}

CFontFactoryD3DWin::~CFontFactoryD3DWin() = default;

CFontD3DWin* CFontFactoryD3DWin::CreateFont() { return new (std::nothrow) CFontD3DWin; }

// The font configuration loads while the window opens, before the first
// font is made.
CFontMgr::CFontMgr() { platform::FontFace::PrepareLookup(); }

CFontMgr::~CFontMgr() = default;

std::string CFontMgr::FontKey(const std::string& face, std::int32_t width, std::int32_t height, std::int32_t weight,
                              bool italic)
{
    char numbers[48];
    // Three 32-bit numbers with their underscores need at most 37 bytes with the NUL. The default
    // font's key is "SimSun_0_12_400", and an italic one ends in "_I".
    std::snprintf(numbers, sizeof numbers, "_%d_%d_%d", width, height, weight);
    return face + numbers + (italic ? "_I" : "");
}

// Returns the handle of the matching font, making the font on the first request; equal requests
// share one handle. The manager owns the font. 0 means failure, which is not remembered, so the
// next request tries again.
std::uint32_t CFontMgr::GetFont(const std::string& face, std::int32_t width, std::int32_t height,
                                std::int32_t weight, bool italic)
{
    std::lock_guard lock(m_mutex);
    const std::string key = FontKey(face, width, height, weight, italic);
    const auto it = m_keys.find(key);
    if (it != m_keys.end())
        return it->second;
    CFontD3DWin* font = m_factory ? m_factory->CreateFont() : nullptr;
    if (!font)
        return 0;
    if (!font->Create(face, width, height, weight, italic)) {
        delete font;
        return 0;
    }
    // The table gave no handle, so nothing else would hold the font and it is deleted here.
    const std::uint32_t handle = m_table.Allocate(font);
    if (handle == 0) {
        delete font;
        return 0;
    }
    m_keys[key] = handle;
    return handle;
}

// Sets the font that handle 0 stands for in the calls below.
void CFontMgr::InitDefaultFont() { m_defaultFont = GetFont("SimSun", 0, 12, 400, false); }

// The lock covers the lookup alone; the pointer is good only until ReleaseAll deletes the font.
CFontD3DWin* CFontMgr::GetFontObject(std::uint32_t font)
{
    std::lock_guard lock(m_mutex);
    return m_table.Get(font == 0 ? m_defaultFont : font);
}

// Draws in mode 2, straight in screen coordinates.
void CFontMgr::DrawTextHandle(std::uint32_t font, const char* text, std::int32_t length, RECT* rect,
                              std::uint32_t flags, D3DCOLOR colour, D3DCOLOR effectColour, std::int32_t effectKind)
{
    if (CFontD3DWin* f = GetFontObject(font))
        f->DrawText(text, length, rect, flags, colour, 2, effectColour, effectKind);
}

// Draws in mode 1, for a scene with y up.
void CFontMgr::DrawText(std::uint32_t font, const char* text, std::int32_t length, RECT* rect, std::uint32_t flags,
                        D3DCOLOR colour, D3DCOLOR effectColour, std::int32_t effectKind)
{
    if (CFontD3DWin* f = GetFontObject(font))
        f->DrawText(text, length, rect, flags, colour, 1, effectColour, effectKind);
}

// Draws in mode 0, with y down and point sampling but with vertices that still pass through the
// transforms.
void CFontMgr::DrawTextFor2D(std::uint32_t font, const char* text, std::int32_t length, RECT* rect,
                             std::uint32_t flags, D3DCOLOR colour, D3DCOLOR effectColour, std::int32_t effectKind)
{
    if (CFontD3DWin* f = GetFontObject(font))
        f->DrawText(text, length, rect, flags, colour, 0, effectColour, effectKind);
}

// Measures without wrapping; -1 tells an unknown font or null text from a text with nothing
// visible, which gives 0.
std::int32_t CFontMgr::LayoutTextByHandle(std::uint32_t font, const char* text, std::int32_t length,
                                          std::uint32_t flags, SFontSize& size)
{
    CFontD3DWin* f = GetFontObject(font);
    if (!f || !text)
        return -1;
    const std::int32_t full = std::int32_t(std::strlen(text));
    return f->LayoutText(text, length == -1 ? full : std::min(length, full), flags, size, -1);
}

bool CFontMgr::GetTextMetricsByHandle(std::uint32_t font, SFontSize& metrics)
{
    CFontD3DWin* f = GetFontObject(font);
    if (!f)
        return false;
    metrics = f->GetTextMetrics();
    return true;
}

// Deletes the fonts and makes their handles invalid. The factory stays, so fonts can be made
// again, but handle 0 needs a new InitDefaultFont.
void CFontMgr::ReleaseAll()
{
    std::lock_guard lock(m_mutex);
    for (const auto& [key, handle] : m_keys) {
        // Fetched before the handle is freed, since the table is what leads to the object.
        CFontD3DWin* f = m_table.Get(handle);
        m_table.Free(handle);
        delete f;
    }
    m_keys.clear();
    m_defaultFont = 0;
}

// With the fonts and the factory gone, GetFont returns 0 until a factory is set again.
void CFontMgr::Shutdown()
{
    ReleaseAll();
    m_factory.reset();
}
