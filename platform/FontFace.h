/*
 * A font face found by name through fontconfig and rasterised with
 * FreeType. Names are GBK; "SimSun" and the other Chinese system faces map
 * to an installed CJK face (WenQuanYi Zen Hei, whose embedded bitmaps keep
 * small text crisp), and every lookup prefers faces that cover Chinese.
 * Characters are Unicode here; callers convert from GBK. A face is used by
 * one thread at a time.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace platform {

class FontFace {
public:
    // `height` is the character height in pixels; weights of 600 and more
    // are bold. Null when no face can be opened.
    static std::unique_ptr<FontFace> Open(const std::string& gbkName, int height, int weight, bool italic);
    // Loads the font configuration on a thread of its own, so that the first
    // Open need not; an Open meanwhile waits for it. Later calls do nothing.
    static void PrepareLookup();
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    // The line's height: where the next line starts.
    int Height() const { return m_height; }
    // Rows from the line's top to the baseline.
    int Baseline() const { return m_baseline; }
    // A glyph's cell holds every row of ink the face's glyphs have: it
    // starts CellTop() rows above the line's top (0 or more) and is
    // CellHeight() rows tall, so it may reach into the lines next to it.
    int CellTop() const { return m_cellTop; }
    int CellHeight() const { return m_cellHeight; }
    // The widest advance among ASCII and a CJK ideograph.
    int MaxCharWidth() const { return m_maxWidth; }
    int Advance(char32_t c) const;
    // Draws the character with its cell's top at row 0 and its pen at
    // column 0 into `coverage` (width x height bytes, 0 to 255, rows
    // top-down), clipping whatever falls outside.
    void Render(char32_t c, std::uint8_t* coverage, int width, int height) const;
    const std::string& FilePath() const { return m_path; }

private:
    FontFace() = default;
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    int m_height = 0;
    int m_maxWidth = 0;
    int m_baseline = 0;
    int m_cellTop = 0;
    int m_cellHeight = 0;
    bool m_bold = false;
    bool m_italic = false;
    std::string m_path;
};

// The font file and the face's index in it that Open would take for a face
// name (GBK) at a character height; false when nothing matches. For drawing
// code of its own (the companion's cairo text) that must find what the
// game's text finds.
bool FindFontFile(const std::string& gbkName, int height, int weight, bool italic, std::string& path, int& index);

// The baseline's distance from the top of a line `height` pixels tall: the
// height split as the face splits its em (`ascender` over `descender`, both
// positive), but never less than an ideograph's ink reaches above the
// baseline (`ideographTop`), and never more than the height. The small sizes'
// ideographs rise above the plain split, which would cut their top rows and
// turn one character into another. The game's text and the companion's follow
// this one rule.
int LineBaseline(double ascender, double descender, int ideographTop, int height);

} // namespace platform
