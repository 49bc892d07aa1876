/*
 * Fonts and text drawing. A font rasterises each character into a cell of
 * one glyph texture (a cache of recently used glyphs, cells one texel
 * apart), lays GBK text out into lines for a width with the DrawText flags,
 * and draws the cells as quads appended to the shared dynamic buffers,
 * optionally with a shadow or an outline. The manager makes each distinct
 * font once, keeps it until shut-down and hands out handles of the texture
 * handle form; handle 0 is the default font. A layout keeps at most 64
 * lines (the rest is cut) and a draw goes out in pieces of at most 341
 * glyphs, so no text overruns the line table or the shared index buffer.
 * Loading threads may ask for fonts and measure text; drawing runs on the
 * main thread.
 */
#pragma once

#include "System/HandleTable.h"
#include "System/Singleton.h"
#include "platform/D3D9Device.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform {
class FontFace;
}

inline constexpr std::uint32_t DT_CENTER = 0x1, DT_RIGHT = 0x2, DT_VCENTER = 0x4, DT_BOTTOM = 0x8,
                               DT_SINGLELINE = 0x20, DT_EXPANDTABS = 0x40, DT_CALCRECT = 0x400;

struct SFontSize {
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// Most-recently-used list of glyph cells.
class CGlyphCache {
public:
    void Reset(std::uint32_t cells);
    // The cell holding `code` (moved to the front); `found` false when the
    // cell was free or evicted and must be drawn.
    std::uint16_t Find(std::uint16_t code, bool& found);
    std::uint32_t CellCount() const { return m_cells; }

private:
    struct Node {
        std::uint16_t code, cell, prev, next;
    };
    std::vector<Node> m_nodes; // [0] head, [1] tail, then the cells
    std::uint32_t m_cells = 0;
};

class IFont {
public:
    virtual ~IFont() = default;
    virtual void DrawText(const char* text, std::int32_t length, RECT* rect, std::uint32_t flags, D3DCOLOR colour,
                          std::int32_t mode, D3DCOLOR effectColour, std::int32_t effectKind) = 0;
    virtual bool Create(const std::string& face, std::int32_t width, std::int32_t height, std::int32_t weight,
                        bool italic) = 0;
    virtual void Destroy() = 0;
    virtual std::int32_t LayoutText(const char* text, std::int32_t length, std::uint32_t flags, SFontSize& size,
                                    std::int32_t limit) = 0;
};

class CFontD3DWin : public IFont {
public:
    CFontD3DWin();
    ~CFontD3DWin() override;
    void DrawText(const char* text, std::int32_t length, RECT* rect, std::uint32_t flags, D3DCOLOR colour,
                  std::int32_t mode, D3DCOLOR effectColour, std::int32_t effectKind) override;
    bool Create(const std::string& face, std::int32_t width, std::int32_t height, std::int32_t weight,
                bool italic) override;
    void Destroy() override;
    std::int32_t LayoutText(const char* text, std::int32_t length, std::uint32_t flags, SFontSize& size,
                            std::int32_t limit) override;

    // The line height and the average character width (that of 'x').
    SFontSize GetTextMetrics() const
    {
        return SFontSize{m_advance['x' - 0x20], std::int32_t(m_lineHeight)};
    }
    std::uint32_t GetCellWidth() const { return m_cellWidth; }
    // A glyph's cell in the texture: taller than the line, as it holds the
    // ink that rises above the line's top or falls below its bottom.
    std::uint32_t GetCellHeight() const { return m_cellHeight; }
    std::uint32_t GetColumns() const { return m_columns; }
    std::uint32_t GetRows() const { return m_rows; }
    std::uint32_t GetLineCount() const { return m_lineCount; }
    std::uint16_t GetLineWidth(std::uint32_t line) const { return line < 64 ? m_lineWidths[line] : 0; }
    // Draw calls of the last DrawText (passes times pieces).
    std::uint32_t GetLastDrawCalls() const { return m_lastDraws; }
    std::uint32_t GetRasterisedCount() const { return m_rasterised; }
    // Every glyph placed by the last DrawText was fully opaque or fully
    // clear at each texel (the small sizes' embedded bitmaps are).
    bool WasLastTextCrisp() const { return m_lastCrisp; }
    const std::shared_ptr<platform::D3D9Texture>& GetGlyphTexture() const { return m_texture; }

    static std::uint32_t s_textureSize;

private:
    struct Quad {
        float x0, y0, x1, y1, tu0, tv0, tu1, tv1;
    };
    std::uint16_t FindGlyphCell(std::uint16_t code);
    void PlaceGlyphs(const char* text, std::int32_t length, const RECT& rect, std::uint32_t flags,
                     const SFontSize& size);
    void DrawQuads(std::int32_t mode, D3DCOLOR colour, D3DCOLOR effectColour, std::int32_t effectKind);

    CGlyphCache m_cache;
    std::unique_ptr<platform::FontFace> m_face;
    std::vector<std::uint8_t> m_coverage; // one cell
    std::shared_ptr<platform::D3D9Texture> m_texture;
    std::uint32_t m_cellWidth = 0, m_cellHeight = 0, m_lineHeight = 0;
    // Rows of the cell above the line's top.
    std::int32_t m_cellTop = 0;
    std::uint32_t m_columns = 0, m_rows = 0;
    std::int32_t m_advance[96] = {};
    std::uint32_t m_lineCount = 0;
    std::uint16_t m_lineWidths[64] = {};
    std::uint32_t m_lastDraws = 0;
    std::uint32_t m_rasterised = 0;
    // Per cell: its glyph has texels between clear and opaque.
    std::vector<std::uint8_t> m_cellSoft;
    bool m_lastCrisp = true;
    // A loading thread may measure while the main thread draws.
    std::recursive_mutex m_mutex;
    static std::vector<Quad> s_quads;
};

class CFontFactoryD3DWin {
public:
    virtual ~CFontFactoryD3DWin();
    // A new empty font, or null when it cannot be made.
    virtual CFontD3DWin* CreateFont();
};

class CFontMgr : public TSingleton<CFontMgr> {
public:
    CFontMgr();
    virtual ~CFontMgr();
    // The manager owns the factory from then on.
    void SetFactory(CFontFactoryD3DWin* factory) { m_factory.reset(factory); }
    CFontFactoryD3DWin* GetFactory() const { return m_factory.get(); }

    std::uint32_t GetFont(const std::string& face, std::int32_t width, std::int32_t height, std::int32_t weight,
                          bool italic);
    virtual void InitDefaultFont();
    // Pre-transformed screen coordinates.
    void DrawTextHandle(std::uint32_t font, const char* text, std::int32_t length, RECT* rect, std::uint32_t flags,
                        D3DCOLOR colour, D3DCOLOR effectColour, std::int32_t effectKind);
    // Text in a 3D scene with y up.
    void DrawText(std::uint32_t font, const char* text, std::int32_t length, RECT* rect, std::uint32_t flags,
                  D3DCOLOR colour, D3DCOLOR effectColour, std::int32_t effectKind);
    // Text of the 2D renderer, under the world matrix it set.
    void DrawTextFor2D(std::uint32_t font, const char* text, std::int32_t length, RECT* rect, std::uint32_t flags,
                       D3DCOLOR colour, D3DCOLOR effectColour, std::int32_t effectKind);
    // -1 for an invalid handle.
    std::int32_t LayoutTextByHandle(std::uint32_t font, const char* text, std::int32_t length, std::uint32_t flags,
                                    SFontSize& size);
    // The text metrics of a handle's font; false for an invalid handle.
    bool GetTextMetricsByHandle(std::uint32_t font, SFontSize& metrics);
    // The font of a handle (the default one for 0), or null.
    CFontD3DWin* GetFontObject(std::uint32_t font);
    std::uint32_t GetDefaultFont() const { return m_defaultFont; }
    void ReleaseAll();
    virtual void Shutdown();

    static std::string FontKey(const std::string& face, std::int32_t width, std::int32_t height, std::int32_t weight,
                               bool italic);

private:
    static inline std::uint32_t s_generation = 0;
    CHandleTable<CFontD3DWin> m_table{s_generation};
    std::map<std::string, std::uint32_t> m_keys;
    std::unique_ptr<CFontFactoryD3DWin> m_factory;
    std::uint32_t m_defaultFont = 0;
    std::recursive_mutex m_mutex;
};
