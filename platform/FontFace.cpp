/*
 * Finds a font file for a GBK face name through fontconfig and draws its glyphs with FreeType as
 * 8-bit coverage. Open looks up the file, sizes the face and measures baseline, cell and widest
 * advance once; Render then places ink by those measures. The FreeType library and the fontconfig
 * configuration are shared by the process, each with its own mutex, and PrepareLookup can load
 * both ahead on a thread that the first search joins. Advance and Render load into the face's
 * single glyph slot, so each call replaces the previous glyph.
 */
#include "platform/FontFace.h"

#include "platform/Gbk.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <strings.h>
#include <system_error>
#include <thread>

namespace platform {

namespace {

// Also held around FT_New_Face in Open, because FreeType needs the opening of faces on one library
// object to be serialised.
std::mutex g_libraryMutex;
FT_Library g_library = nullptr;

FT_Library Library()
{
    std::lock_guard lock(g_libraryMutex);
    // A failed start leaves the pointer null, so the next call tries again.
    if (!g_library && FT_Init_FreeType(&g_library) != 0)
        g_library = nullptr;
    return g_library;
}

// Chinese system faces and the installed face that stands in for them.
std::string Substitute(const std::string& utf8)
{
    // Compared with the name after its conversion to UTF-8, hence the escaped bytes. ASCII case is
    // ignored, so "simsun" matches as well; a name not listed passes through unchanged.
    static const char* const kChinese[] = {"SimSun", "NSimSun", "\xE5\xAE\x8B\xE4\xBD\x93", "\xE6\x96\xB0\xE5\xAE\x8B\xE4\xBD\x93",
                                           "SimHei", "\xE9\xBB\x91\xE4\xBD\x93"};
    for (const char* name : kChinese)
        if (strcasecmp(utf8.c_str(), name) == 0)
            return "WenQuanYi Zen Hei Sharp";
    return utf8;
}

// Loading fontconfig's configuration and caches costs milliseconds, so it is
// done once and kept for the process; matches take the lock.
std::mutex g_configMutex;

FcConfig* Config()
{
    // The static's initialisation runs once even when the preparing thread and a lookup arrive
    // together. A failed load is kept as null, and Find then returns false for the rest of the
    // process.
    static FcConfig* const config = FcInitLoadConfigAndFonts();
    return config;
}

// The thread of PrepareLookup, joined by the first lookup or at exit.
struct Preparation {
    std::mutex mutex;
    std::thread thread;
    bool started = false;
    // Destroying a std::thread that is still joinable terminates the program, so the thread must
    // be joined before its member goes.
    ~Preparation() { Join(); }
    void Join()
    {
        std::lock_guard lock(mutex);
        if (thread.joinable())
            thread.join();
    }
};

Preparation& Prepared()
{
    static Preparation preparation;
    return preparation;
}

bool Find(const std::string& family, int height, bool bold, bool italic, std::string& path, int& index)
{
    Prepared().Join();
    std::lock_guard lock(g_configMutex);
    FcConfig* config = Config();
    if (!config)
        return false;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("zh-cn"));
    FcPatternAddDouble(pattern, FC_PIXEL_SIZE, height);
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    // fontconfig expects both substitutions before matching: first the configuration's rules, then
    // defaults for whatever the pattern still lacks.
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    // The match is the closest installed font, not necessarily one of the requested name, which is
    // why Open checks the real style of the face afterwards.
    FcPattern* match = FcFontMatch(config, pattern, &result);
    bool ok = false;
    if (match) {
        FcChar8* file = nullptr;
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file) {
            // The string belongs to the match, so it is copied before the pattern is destroyed.
            path = reinterpret_cast<const char*>(file);
            index = 0;
            FcPatternGetInteger(match, FC_INDEX, 0, &index);
            ok = true;
        }
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return ok;
}

} // namespace

struct FontFace::Impl {
    FT_Face face = nullptr;
    ~Impl()
    {
        if (face)
            FT_Done_Face(face);
    }
};

FontFace::~FontFace() = default;

bool FindFontFile(const std::string& gbkName, int height, int weight, bool italic, std::string& path, int& index)
{
    return Find(Substitute(gbk::ToUtf8(gbkName)), height, weight >= 600, italic, path, index);
}

void FontFace::PrepareLookup()
{
    Preparation& p = Prepared();
    std::lock_guard lock(p.mutex);
    if (p.started)
        return;
    // Set before the thread is made, so a failed start is not tried again by later calls.
    p.started = true;
    try {
        p.thread = std::thread([] {
            Library();
            Config();
        });
    } catch (const std::system_error&) {
        // The first Open loads it instead.
    }
}

std::unique_ptr<FontFace> FontFace::Open(const std::string& gbkName, int height, int weight, bool italic)
{
    FT_Library library = Library();
    if (!library || height <= 0 || height > 256)
        return nullptr;
    std::string path;
    int index = 0;
    if (!FindFontFile(gbkName, height, weight, italic, path, index))
        return nullptr;
    std::unique_ptr<FontFace> f(new FontFace);
    f->m_impl = std::make_unique<Impl>();
    {
        std::lock_guard lock(g_libraryMutex);
        if (FT_New_Face(library, path.c_str(), index, &f->m_impl->face) != 0)
            return nullptr;
    }
    FT_Face face = f->m_impl->face;
    // A width of 0 means the same as the height. A face with only fixed bitmap sizes can refuse
    // the height, and then Open gives null; the Impl destructor releases the face.
    if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(height)) != 0)
        return nullptr;
    f->m_path = path;
    f->m_height = height;
    // Styles are synthesised only when the file lacks them: weight 700 on a regular file sets the
    // flag, while on a bold file it stays false and strokes are not thickened twice.
    f->m_bold = weight >= 600 && !(face->style_flags & FT_STYLE_FLAG_BOLD);
    f->m_italic = italic && !(face->style_flags & FT_STYLE_FLAG_ITALIC);
    int ideographTop = 0;
    // Rendering is needed because bitmap_top describes the finished bitmap. If it fails, the 0
    // lets LineBaseline fall back to the plain split.
    if (FT_Load_Char(face, U'\u4E2D', FT_LOAD_RENDER) == 0)
        ideographTop = face->glyph->bitmap_top;
    f->m_baseline = LineBaseline(face->ascender, -double(face->descender), ideographTop, height);
    // The size's ascender and descender bound the ink of nearly every glyph;
    // a row more each way holds those that pass them and what emboldening
    // adds.
    const int margin = f->m_bold ? 2 : 1;
    // FreeType's metrics are in 64ths of a pixel, and adding 63 rounds up. An ascender of 912
    // (14.25 pixels) gives 15, or 16 with a margin of 1.
    const int above = int((face->size->metrics.ascender + 63) >> 6) + margin;
    const int below = int((-face->size->metrics.descender + 63) >> 6) + margin;
    // With above 16, baseline 14, below 5 and height 16, the cell starts 2 rows above the line and
    // is 2 + max(16, 19) = 21 rows tall.
    f->m_cellTop = std::max(0, above - f->m_baseline);
    f->m_cellHeight = f->m_cellTop + std::max(height, f->m_baseline + below);
    // Advance reads m_bold, so the style flags must be set before this measurement.
    int widest = f->Advance(U'\u4E2D');
    for (char32_t c = 0x20; c < 0x7F; ++c)
        widest = std::max(widest, f->Advance(c));
    f->m_maxWidth = std::max(widest, 1);
    return f;
}

int LineBaseline(double ascender, double descender, int ideographTop, int height)
{
    int split = height;
    // For height 16, ascender 0.88 and descender 0.12 the split is 14; ideograph tops of 12, 15
    // and 20 then give baselines of 14, 15 and 16. Capping the split at the height keeps the
    // clamp's bounds in order.
    if (ascender + descender > 0)
        split = std::min(height, int(std::lround(height * ascender / (ascender + descender))));
    return std::clamp(ideographTop, split, height);
}

int FontFace::Advance(char32_t c) const
{
    FT_Face face = m_impl->face;
    if (FT_Load_Char(face, c, FT_LOAD_DEFAULT) != 0)
        return 0;
    // Rounds 64ths to the nearest pixel: 480 (7.5 pixels) gives 8. Synthetic bold adds a column
    // for the thicker strokes, but characters of zero width stay at zero.
    int advance = int((face->glyph->advance.x + 32) >> 6);
    if (m_bold && advance > 0)
        advance += 1;
    return advance;
}

void FontFace::Render(char32_t c, std::uint8_t* coverage, int width, int height) const
{
    std::memset(coverage, 0, std::size_t(width) * height);
    FT_Face face = m_impl->face;
    if (FT_Load_Char(face, c, FT_LOAD_DEFAULT) != 0)
        return;
    FT_GlyphSlot slot = face->glyph;
    // Slanting works on the outline, so it must come before rendering; an embedded bitmap stays
    // upright.
    if (m_italic && slot->format == FT_GLYPH_FORMAT_OUTLINE)
        FT_GlyphSlot_Oblique(slot);
    if (m_bold)
        FT_GlyphSlot_Embolden(slot);
    if (slot->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0)
        return;
    const FT_Bitmap& bm = slot->bitmap;
    // The baseline lies m_cellTop + m_baseline rows into the cell, and bitmap_top counts upwards
    // from it: 2 + 14 - 12 puts the first ink row at row 4.
    const int left = slot->bitmap_left, top = m_cellTop + m_baseline - slot->bitmap_top;
    for (int y = 0; y < int(bm.rows); ++y) {
        const int ty = top + y;
        if (ty < 0 || ty >= height)
            continue;
        // The pitch is the signed byte distance between rows and can differ from the width, so it
        // is multiplied as a signed value.
        const unsigned char* row = bm.buffer + std::ptrdiff_t(y) * bm.pitch;
        for (int x = 0; x < int(bm.width); ++x) {
            const int tx = left + x;
            if (tx < 0 || tx >= width)
                continue;
            std::uint8_t v = 0;
            // One bit per pixel, highest bit first: x = 10 tests 0x20 in byte 1.
            if (bm.pixel_mode == FT_PIXEL_MODE_MONO)
                v = (row[x / 8] & (0x80 >> (x % 8))) ? 255 : 0;
            else if (bm.pixel_mode == FT_PIXEL_MODE_GRAY)
                v = row[x];
            coverage[ty * width + tx] = std::max(coverage[ty * width + tx], v);
        }
    }
}

} // namespace platform
