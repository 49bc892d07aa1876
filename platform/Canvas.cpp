/*
 * Draws pictures, rectangles and GBK text with cairo onto premultiplied ARGB32 surfaces, and turns
 * a picture into a one-bit mask for hit tests. A Picture owns a surface; straight-alpha pixels are
 * premultiplied on the way in and divided back when Pixel reads one. A Canvas holds a cairo
 * context on one Picture, and its draws save and restore the context's state, so only SetClip and
 * ResetClip affect later calls. Text is converted to UTF-8 and laid out glyph by glyph; SelectFont
 * must succeed first, because the baseline and the layout are both taken from the font set in the
 * context. The font faces sit in one cache shared by the whole process.
 */
#include "platform/Canvas.h"

#include "platform/FontFace.h"
#include "platform/Gbk.h"
#include "platform/Image.h"

#include <cairo-ft.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <vector>

namespace platform {

namespace {

// Applies to each side on its own; a picture at the limit on both sides takes 8192 * 8192 * 4
// bytes, or 256 MiB.
constexpr int kMaxPictureSide = 8192;

cairo_surface_t* AsSurface(void* s) { return static_cast<cairo_surface_t*>(s); }

// Straight to premultiplied, rounded as cairo's own compositing rounds.
std::uint32_t Premultiply(std::uint32_t argb)
{
    const std::uint32_t a = argb >> 24;
    if (a == 255)
        return argb;
    // The colour of a fully transparent pixel is dropped here, so it reads back as 0 whatever it
    // held.
    if (a == 0)
        return 0;
    auto mul = [a](std::uint32_t c) {
        // Divides by 255 with rounding but without a division: c = 255 at a = 128 gives t = 32768,
        // then (128 + 32768) >> 8 = 128. The result never exceeds the alpha, which premultiplied
        // pixels require.
        const std::uint32_t t = c * a + 0x80;
        return ((t >> 8) + t) >> 8;
    };
    return (a << 24) | (mul((argb >> 16) & 0xFF) << 16) | (mul((argb >> 8) & 0xFF) << 8) | mul(argb & 0xFF);
}

// Undoes Premultiply as far as the stored bits allow: a channel of 200 at alpha 128 is stored as
// 100 and comes back as 199. The cap at 255 keeps a channel larger than its alpha from spilling
// into the neighbouring channel's bits.
std::uint32_t Unpremultiply(std::uint32_t p)
{
    const std::uint32_t a = p >> 24;
    if (a == 255)
        return p;
    if (a == 0)
        return 0;
    auto div = [a](std::uint32_t c) { return std::min<std::uint32_t>(255, (c * 255 + a / 2) / a); };
    return (a << 24) | (div((p >> 16) & 0xFF) << 16) | (div((p >> 8) & 0xFF) << 8) | div(p & 0xFF);
}

// Returns null for a side outside 1 to kMaxPictureSide or when cairo fails. Cairo reports failure
// through an error surface rather than a null pointer, hence the status test. A new surface starts
// fully transparent, and the caller owns it.
cairo_surface_t* NewSurface(int width, int height)
{
    if (width < 1 || height < 1 || width > kMaxPictureSide || height > kMaxPictureSide)
        return nullptr;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return nullptr;
    }
    return s;
}

// Fills a new surface from straight-alpha rows; `pitch` counts pixels.
cairo_surface_t* SurfaceFromStraight(int width, int height, const std::uint32_t* argb, std::size_t pitch)
{
    cairo_surface_t* s = NewSurface(width, height);
    if (!s)
        return nullptr;
    // Cairo requires a flush before its pixels are touched directly and mark_dirty afterwards;
    // without them it may work from stale contents.
    cairo_surface_flush(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < height; ++y) {
        // The surface's stride counts bytes and the input's pitch counts pixels, so the two rows
        // are stepped separately.
        auto* row = reinterpret_cast<std::uint32_t*>(data + std::ptrdiff_t(y) * stride);
        const std::uint32_t* in = argb + std::size_t(y) * pitch;
        for (int x = 0; x < width; ++x)
            row[x] = Premultiply(in[x]);
    }
    cairo_surface_mark_dirty(s);
    return s;
}

// Takes straight alpha, which is what cairo expects of a source colour; a value passed through
// Premultiply first would be darkened twice.
void SetColour(cairo_t* cr, std::uint32_t argb)
{
    cairo_set_source_rgba(cr, ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0,
                          (argb >> 24) / 255.0);
}

// The game's text face ("SimSun" as fontconfig maps it) for cairo, one per
// pixel size the lookup is made at, kept for the process. The embedded
// bitmaps are asked for explicitly: cairo leaves them out of antialiased
// text unless the pattern allows them, and they are what keeps the small
// sizes crisp, as the game's own text is.
class TextFaces {
public:
    ~TextFaces()
    {
        for (auto& [size, face] : m_faces)
            if (face)
                cairo_font_face_destroy(face);
    }

    cairo_font_face_t* Get(int pixelSize)
    {
        const auto found = m_faces.find(pixelSize);
        // The entry may be null: a failed lookup is remembered too, so a missing font is searched
        // for once per size and not on every draw.
        if (found != m_faces.end())
            return found->second;
        cairo_font_face_t* face = nullptr;
        std::string path;
        int index = 0;
        if (FindFontFile("SimSun", pixelSize, 400, false, path, index)) {
            FcPattern* pattern = FcPatternCreate();
            FcPatternAddString(pattern, FC_FILE, reinterpret_cast<const FcChar8*>(path.c_str()));
            FcPatternAddInteger(pattern, FC_INDEX, index);
            FcPatternAddBool(pattern, FC_EMBEDDED_BITMAP, FcTrue);
            FcPatternAddBool(pattern, FC_ANTIALIAS, FcTrue);
            FcPatternAddBool(pattern, FC_HINTING, FcTrue);
            face = cairo_ft_font_face_create_for_pattern(pattern);
            FcPatternDestroy(pattern);
            // As with surfaces, an error comes back as an object with a bad status. It is turned
            // into null so that SelectFont has a single case to test.
            if (face && cairo_font_face_status(face) != CAIRO_STATUS_SUCCESS) {
                cairo_font_face_destroy(face);
                face = nullptr;
            }
        }
        m_faces.emplace(pixelSize, face);
        return face;
    }

private:
    // Holds one reference to each face, given up in the destructor; callers of Get borrow the face
    // and must not destroy it.
    std::map<int, cairo_font_face_t*> m_faces;
};

// Created at the first use of text. Get adds to the shared map without a lock, so text is to be
// drawn and measured from one thread at a time.
TextFaces& Faces()
{
    static TextFaces faces;
    return faces;
}

// Selects the face at the size; false when there is no face or no size.
bool SelectFont(cairo_t* cr, int pixelSize)
{
    // The range also bounds the cache, which can hold at most 256 sizes.
    if (pixelSize <= 0 || pixelSize > 256)
        return false;
    cairo_font_face_t* face = Faces().Get(pixelSize);
    if (!face)
        return false;
    cairo_set_font_face(cr, face);
    cairo_set_font_size(cr, pixelSize);
    return cairo_status(cr) == CAIRO_STATUS_SUCCESS;
}

// The baseline's distance from the text's top, by the game's rule.
double BaselineOffset(cairo_t* cr, int pixelSize)
{
    // Measures one ideograph in the font already set in the context, so SelectFont has to come
    // first. Cairo's y_bearing is negative for ink above the baseline; a bearing of -13.2 gives a
    // top of 14.
    cairo_text_extents_t ideograph{};
    cairo_text_extents(cr, "\xE4\xB8\xAD", &ideograph);
    const int ideographTop = int(std::ceil(-ideograph.y_bearing));
    // The pixel size stands in for the baseline when the FreeType face cannot be locked.
    int offset = pixelSize;
    cairo_scaled_font_t* scaled = cairo_get_scaled_font(cr);
    if (FT_Face face = cairo_ft_scaled_font_lock_face(scaled)) {
        // FreeType gives the descender as a negative number below the baseline, so it is negated
        // to pass a depth. The face must be unlocked after each successful lock.
        offset = LineBaseline(face->ascender, -double(face->descender), ideographTop, pixelSize);
        cairo_ft_scaled_font_unlock_face(scaled);
    }
    return offset;
}

// The first character of a cluster's UTF-8 bytes.
char32_t FirstCharacter(const char* utf8, int bytes)
{
    const auto b = [&](int i) { return char32_t(std::uint8_t(utf8[i])); };
    if (bytes >= 1 && b(0) < 0x80)
        return b(0);
    if (bytes >= 2 && (b(0) & 0xE0) == 0xC0)
        return (b(0) & 0x1F) << 6 | (b(1) & 0x3F);
    // The bytes E2 80 B2 give 0x2000 | 0 | 0x32 = 0x2032, the first of the marks IsPrime accepts.
    if (bytes >= 3 && (b(0) & 0xF0) == 0xE0)
        return (b(0) & 0x0F) << 12 | (b(1) & 0x3F) << 6 | (b(2) & 0x3F);
    // Longer or incomplete sequences give 0, which is neither a blank nor a prime, so such a
    // cluster keeps the font's own advance.
    return 0;
}

// The minute and second marks (and the triple prime) that follow digits.
bool IsPrime(char32_t c) { return c >= 0x2032 && c <= 0x2034; }

// The text's glyphs from its pen at (x, y), and the pen's whole advance.
// The face's small sizes draw Latin letters narrow, as their bitmaps are,
// but keep a blank half an ideograph wide and set the primes in a whole
// ideograph's cell with their ink at its left: a title's words stood apart
// and a length's marks away from the digits they mark. A blank takes the
// width the face's outline gives it at the size, and a prime its ink's
// width and a column, its ink at the pen.
struct LaidOutText {
    std::vector<cairo_glyph_t> glyphs;
    double advance = 0;
};

// Asks cairo only which glyphs the text needs, then sets their positions itself by adding up
// advances from the pen. Empty text or a failed conversion gives no glyphs and an advance of 0.
// The font must already be selected.
LaidOutText LayOut(cairo_t* cr, const std::string& utf8, double x, double y)
{
    LaidOutText out;
    if (utf8.empty())
        return out;
    cairo_scaled_font_t* scaled = cairo_get_scaled_font(cr);
    cairo_glyph_t* glyphs = nullptr;
    cairo_text_cluster_t* clusters = nullptr;
    int glyphCount = 0, clusterCount = 0;
    cairo_text_cluster_flags_t flags{};
    if (cairo_scaled_font_text_to_glyphs(scaled, 0, 0, utf8.data(), int(utf8.size()), &glyphs, &glyphCount, &clusters,
                                         &clusterCount, &flags) != CAIRO_STATUS_SUCCESS)
        return out;
    // A negative value means that no outline width was found, and blanks then keep the font's own
    // advance.
    double blank = -1;
    if (FT_Face face = cairo_ft_scaled_font_lock_face(scaled)) {
        const FT_UInt index = FT_Get_Char_Index(face, ' ');
        // FT_LOAD_NO_BITMAP makes FreeType use the outline, as the embedded bitmap would bring
        // back the wide blank. The advance is in 64ths of a pixel, so 448 becomes 7.
        if (index != 0 && FT_Load_Glyph(face, index, FT_LOAD_NO_BITMAP) == 0)
            blank = std::round(double(face->glyph->advance.x) / 64.0);
        cairo_ft_scaled_font_unlock_face(scaled);
    }
    const bool backward = flags & CAIRO_TEXT_CLUSTER_FLAG_BACKWARD;
    double pen = 0;
    int glyph = 0, byte = 0;
    for (int c = 0; c < clusterCount; ++c) {
        const cairo_text_cluster_t& cluster = clusters[backward ? clusterCount - 1 - c : c];
        const char32_t character = FirstCharacter(utf8.data() + byte, cluster.num_bytes);
        for (int g = 0; g < cluster.num_glyphs && glyph < glyphCount; ++g, ++glyph) {
            // Copies the glyph for its index; the position cairo gave it is replaced below.
            cairo_glyph_t placed = glyphs[glyph];
            cairo_text_extents_t extents{};
            cairo_scaled_font_glyph_extents(scaled, &placed, 1, &extents);
            double advance = extents.x_advance, left = 0;
            if (character == ' ' && cluster.num_bytes == 1 && blank >= 0) {
                advance = blank;
            } else if (IsPrime(character) && extents.width > 0) {
                // Moves the ink back to the pen by whole pixels. With a bearing of 2 and an ink
                // width of 3, left is -2 and the advance is 4: the ink and one empty column. A
                // prime without ink fails the width test and keeps its own advance.
                left = -std::floor(extents.x_bearing);
                advance = std::ceil(extents.width) + 1;
            }
            placed.x = x + pen + left;
            placed.y = y;
            out.glyphs.push_back(placed);
            // The pen counts from 0 and x is added only to the placed glyph, so the returned
            // advance does not depend on where the text starts.
            pen += advance;
        }
        byte += cluster.num_bytes;
    }
    // Cairo allocated both arrays because null pointers were passed in; the glyphs kept were
    // copied into the result.
    cairo_glyph_free(glyphs);
    cairo_text_cluster_free(clusters);
    out.advance = pen;
    return out;
}

// Measures with the same layout that ShowText draws, so alignment and ellipsis agree with the
// glyphs on screen.
double Advance(cairo_t* cr, const std::string& utf8) { return LayOut(cr, utf8, 0, 0).advance; }

void ShowText(cairo_t* cr, const std::string& utf8, double x, double y)
{
    const LaidOutText text = LayOut(cr, utf8, x, y);
    if (!text.glyphs.empty())
        cairo_show_glyphs(cr, text.glyphs.data(), int(text.glyphs.size()));
}

} // namespace

// ---------------------------------------------------------------- Picture

Picture::Picture(void* surface) : m_surface(surface) {}

// Gives up the Picture's reference. A Canvas's context holds one of its own, so the pixels last
// until both are gone.
Picture::~Picture() { cairo_surface_destroy(AsSurface(m_surface)); }

// Decodes an image file held in memory. Null is returned for empty or undecodable bytes, and for
// an image NewSurface refuses.
std::unique_ptr<Picture> Picture::FromBytes(const std::uint8_t* data, std::size_t size)
{
    if (!data || size == 0)
        return nullptr;
    Image image;
    // The pixel count is checked against the dimensions because SurfaceFromStraight reads width *
    // height values on trust of them.
    if (!DecodeImage(data, size, image) || image.Empty() || image.pixels.size() != std::size_t(image.width) * image.height)
        return nullptr;
    cairo_surface_t* s = SurfaceFromStraight(int(image.width), int(image.height), image.pixels.data(), image.width);
    return s ? std::unique_ptr<Picture>(new Picture(s)) : nullptr;
}

std::unique_ptr<Picture> Picture::Create(int width, int height)
{
    cairo_surface_t* s = NewSurface(width, height);
    return s ? std::unique_ptr<Picture>(new Picture(s)) : nullptr;
}

std::unique_ptr<Picture> Picture::FromPixels(int width, int height, const std::uint32_t* argb, int pitchBytes)
{
    // The pitch comes in bytes and is used in pixels, so it must be a multiple of 4 and cover a
    // row: for a width of 10, 48 becomes a pitch of 12 pixels, while 36 and 42 are refused.
    // NewSurface checks the height.
    if (!argb || width < 1 || pitchBytes < width * 4 || pitchBytes % 4 != 0)
        return nullptr;
    cairo_surface_t* s = SurfaceFromStraight(width, height, argb, std::size_t(pitchBytes) / 4);
    return s ? std::unique_ptr<Picture>(new Picture(s)) : nullptr;
}

int Picture::Width() const { return cairo_image_surface_get_width(AsSurface(m_surface)); }

int Picture::Height() const { return cairo_image_surface_get_height(AsSurface(m_surface)); }

// Returns straight alpha, and 0 for a point outside, which is the same answer a transparent pixel
// gives.
std::uint32_t Picture::Pixel(int x, int y) const
{
    if (x < 0 || y < 0 || x >= Width() || y >= Height())
        return 0;
    const std::uint8_t* row = Rows() + std::ptrdiff_t(y) * Pitch();
    std::uint32_t p;
    std::memcpy(&p, row + std::ptrdiff_t(x) * 4, sizeof p);
    return Unpremultiply(p);
}

// The rows are premultiplied and belong to the surface. The flush completes pending drawing, so
// call this again after drawing instead of keeping the pointer.
const std::uint8_t* Picture::Rows() const
{
    cairo_surface_flush(AsSurface(m_surface));
    return cairo_image_surface_get_data(AsSurface(m_surface));
}

int Picture::Pitch() const { return cairo_image_surface_get_stride(AsSurface(m_surface)); }

void* Picture::Surface() const { return m_surface; }

// ---------------------------------------------------------------- Canvas

namespace {
cairo_t* AsCairo(void* c) { return static_cast<cairo_t*>(c); }
} // namespace

Canvas::Canvas(Picture& target) : m_cairo(cairo_create(AsSurface(target.Surface()))) {}

// The flush comes before the context goes, so that whoever reads the picture's rows next finds all
// the drawing in them.
Canvas::~Canvas()
{
    cairo_t* cr = AsCairo(m_cairo);
    cairo_surface_flush(cairo_get_target(cr));
    cairo_destroy(cr);
}

void Canvas::DrawPicture(const Picture* picture, int x, int y)
{
    if (!picture)
        return;
    DrawPicture(picture, x, y, picture->Width(), picture->Height(), 0, 0, picture->Width(), picture->Height());
}

void Canvas::DrawPicture(const Picture* picture, int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh)
{
    if (!picture || dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0)
        return;
    // Only the source rectangle's own pixels are sampled, its edges spread
    // outwards, so a scaled piece of a sheet never takes in its neighbours.
    const int left = std::max(sx, 0), top = std::max(sy, 0);
    // Keeps the part of the source rectangle that lies in the picture: sx = -2 with sw = 10 leaves
    // columns 0 to 7.
    const int right = std::min(sx + sw, picture->Width()), bottom = std::min(sy + sh, picture->Height());
    if (left >= right || top >= bottom)
        return;
    // The piece has its own origin at (left, top), and sampling cannot reach beyond it into the
    // rest of the picture.
    cairo_surface_t* piece =
        cairo_surface_create_for_rectangle(AsSurface(picture->Surface()), left, top, right - left, bottom - top);
    cairo_t* cr = AsCairo(m_cairo);
    cairo_save(cr);
    cairo_rectangle(cr, dx, dy, dw, dh);
    cairo_clip(cr);
    // The scale comes from the rectangle asked for, not the part kept, so a source partly outside
    // the picture is not stretched. With sx = -2, sw = 10 and dw = 20 the scale is 2, and the
    // first 4 destination columns stay untouched.
    const double scaleX = double(dw) / sw, scaleY = double(dh) / sh;
    cairo_translate(cr, dx, dy);
    cairo_scale(cr, scaleX, scaleY);
    // Set after the translate and scale, because cairo fixes a source's position by the transform
    // in force at this call. The offset is therefore in source pixels.
    cairo_set_source_surface(cr, piece, left - sx, top - sy);
    cairo_pattern_t* pattern = cairo_get_source(cr);
    const bool whole = left == sx && top == sy && right == sx + sw && bottom == sy + sh;
    // PAD repeats the border pixels, so bilinear filtering does not fade the edges of a whole
    // rectangle. When part was cut off, NONE treats everything past the piece as transparent.
    cairo_pattern_set_extend(pattern, whole ? CAIRO_EXTEND_PAD : CAIRO_EXTEND_NONE);
    // At equal sizes the pixels map one to one, and NEAREST copies them without blurring.
    cairo_pattern_set_filter(pattern, dw == sw && dh == sh ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_BILINEAR);
    cairo_rectangle(cr, left - sx, top - sy, right - left, bottom - top);
    cairo_fill(cr);
    cairo_restore(cr);
    cairo_surface_destroy(piece);
}

// Replaces the destination instead of blending, alpha included, so transparent source pixels erase
// what was there. There is no scaling.
void Canvas::CopyPicture(const Picture* picture, int dx, int dy, int sx, int sy, int sw, int sh)
{
    if (!picture || sw <= 0 || sh <= 0)
        return;
    const int left = std::max(sx, 0), top = std::max(sy, 0);
    const int right = std::min(sx + sw, picture->Width()), bottom = std::min(sy + sh, picture->Height());
    if (left >= right || top >= bottom)
        return;
    cairo_t* cr = AsCairo(m_cairo);
    cairo_save(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    // Places the picture's origin so that (sx, sy) lands on (dx, dy): with dx = 100 and sx = 30
    // the origin is at 70.
    cairo_set_source_surface(cr, AsSurface(picture->Surface()), dx - sx, dy - sy);
    // Only the part inside the picture is filled. Under the SOURCE operator a larger rectangle
    // would also clear the destination where the picture has no pixels.
    cairo_rectangle(cr, dx + (left - sx), dy + (top - sy), right - left, bottom - top);
    cairo_fill(cr);
    cairo_restore(cr);
}

void Canvas::FillRect(int x, int y, int width, int height, std::uint32_t argb)
{
    if (width <= 0 || height <= 0)
        return;
    cairo_t* cr = AsCairo(m_cairo);
    cairo_save(cr);
    SetColour(cr, argb);
    cairo_rectangle(cr, x, y, width, height);
    cairo_fill(cr);
    cairo_restore(cr);
}

void Canvas::FrameRect(int x, int y, int width, int height, std::uint32_t argb)
{
    if (width <= 0 || height <= 0)
        return;
    cairo_t* cr = AsCairo(m_cairo);
    cairo_save(cr);
    SetColour(cr, argb);
    // Four pieces that do not overlap, so a translucent frame's corners are
    // blended once like its sides.
    cairo_rectangle(cr, x, y, width, 1);
    // The height and width tests keep a frame one pixel thick from covering a pixel twice. A 5 by
    // 4 frame is two rows of 5 and two sides of 2, 14 pixels in all.
    if (height > 1)
        cairo_rectangle(cr, x, y + height - 1, width, 1);
    if (height > 2) {
        cairo_rectangle(cr, x, y + 1, 1, height - 2);
        if (width > 1)
            cairo_rectangle(cr, x + width - 1, y + 1, 1, height - 2);
    }
    cairo_fill(cr);
    cairo_restore(cr);
}

void Canvas::Clear()
{
    cairo_t* cr = AsCairo(m_cairo);
    cairo_save(cr);
    // Clears the whole picture whatever clip is set; the restore below brings the caller's clip
    // back.
    cairo_reset_clip(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr);
    cairo_restore(cr);
}

void Canvas::DrawText(const std::string& gbk, int x, int y, int pixelSize, std::uint32_t argb)
{
    DrawText(gbk, double(x), double(y), pixelSize, argb);
}

void Canvas::DrawText(const std::string& gbkText, double x, double y, int pixelSize, std::uint32_t argb)
{
    if (gbkText.empty())
        return;
    cairo_t* cr = AsCairo(m_cairo);
    cairo_save(cr);
    if (SelectFont(cr, pixelSize)) {
        SetColour(cr, argb);
        // The caller's y is the top of the text while cairo places glyphs on the baseline, so the
        // offset is added here.
        ShowText(cr, gbk::ToUtf8(gbkText), x, y + BaselineOffset(cr, pixelSize));
    }
    cairo_restore(cr);
}

void Canvas::DrawTextInRect(const std::string& gbkText, int x, int y, int width, int height, int pixelSize,
                            std::uint32_t argb, unsigned align)
{
    if (gbkText.empty() || width <= 0 || height <= 0)
        return;
    cairo_t* cr = AsCairo(m_cairo);
    cairo_save(cr);
    if (SelectFont(cr, pixelSize)) {
        std::string utf8 = gbk::ToUtf8(gbkText);
        double advance = Advance(cr, utf8);
        if ((align & kTextEllipsis) && advance > width) {
            // The longest start, cut between characters, that leaves room for
            // the dots; when not even they fit, the dots alone, clipped.
            const std::string dots = "...";
            std::string kept;
            // Drops one character at a time from the end and measures again with the dots, so the
            // first candidate that fits is the longest. Stepping with gbk::Prev keeps a two-byte
            // character from being split.
            for (std::size_t end = gbk::Prev(gbkText, gbkText.size()); end > 0; end = gbk::Prev(gbkText, end)) {
                const std::string candidate = gbk::ToUtf8(std::string_view(gbkText).substr(0, end)) + dots;
                if (Advance(cr, candidate) <= width) {
                    kept = candidate;
                    break;
                }
            }
            utf8 = kept.empty() ? dots : kept;
            advance = Advance(cr, utf8);
        }
        double left = x;
        // Centring wins when both flags are set. Floor keeps the start on a whole pixel: a width
        // of 100 and an advance of 41 start at 29. Text wider than the rectangle gets a negative
        // offset and is clipped at both ends.
        if (align & kTextCenter)
            left = x + std::floor((width - advance) / 2);
        else if (align & kTextRight)
            left = x + width - advance;
        double top = y;
        // The extra 1 rounds an odd remainder down the rectangle: height 21 and size 12 give 10 /
        // 2 = 5, height 20 gives 4.
        if (align & kTextVCenter)
            top = y + std::floor((height - pixelSize + 1) / 2.0);
        cairo_rectangle(cr, x, y, width, height);
        // Narrows any clip set by SetClip rather than replacing it, and the restore below undoes
        // it.
        cairo_clip(cr);
        SetColour(cr, argb);
        ShowText(cr, utf8, left, top + BaselineOffset(cr, pixelSize));
    }
    cairo_restore(cr);
}

// Rounds the advance to the nearest pixel. Empty text and a size or face that cannot be selected
// both give 0.
int Canvas::TextWidth(const std::string& gbkText, int pixelSize)
{
    if (gbkText.empty())
        return 0;
    cairo_t* cr = AsCairo(m_cairo);
    cairo_save(cr);
    int width = 0;
    if (SelectFont(cr, pixelSize))
        width = int(std::lround(Advance(cr, gbk::ToUtf8(gbkText))));
    cairo_restore(cr);
    return width;
}

void Canvas::SetClip(int x, int y, int width, int height)
{
    cairo_t* cr = AsCairo(m_cairo);
    // Clips in cairo only ever shrink, so the old one is reset for the new rectangle to replace
    // it. A width or height of 0 or less hides all later drawing until the clip changes.
    cairo_reset_clip(cr);
    cairo_rectangle(cr, x, y, std::max(width, 0), std::max(height, 0));
    cairo_clip(cr);
}

void Canvas::ResetClip() { cairo_reset_clip(AsCairo(m_cairo)); }

// ---------------------------------------------------------------- HitMask

HitMask::HitMask(const Picture& picture) : m_width(picture.Width()), m_height(picture.Height())
{
    // One bit per pixel, row after row with no padding between rows. Rounding up covers a partial
    // last byte: 10 by 3 is 30 bits, (30 + 7) / 8 = 4 bytes. make_unique zeroes the array, so only
    // hits need setting.
    const std::size_t count = std::size_t(m_width) * m_height;
    m_bits = std::make_unique<std::uint8_t[]>((count + 7) / 8);
    const std::uint8_t* rows = picture.Rows();
    const int pitch = picture.Pitch();
    for (int y = 0; y < m_height; ++y) {
        const std::uint8_t* row = rows + std::ptrdiff_t(y) * pitch;
        for (int x = 0; x < m_width; ++x) {
            std::uint32_t p;
            std::memcpy(&p, row + std::ptrdiff_t(x) * 4, sizeof p);
            // Any alpha above 0 counts as a hit, however faint. The mask is a snapshot, and
            // drawing on the picture later does not change it.
            if (p >> 24) {
                // At width 10 the pixel (3, 2) has index 23, which is bit 7 of byte 2. Contains
                // must use the same formula.
                const std::size_t i = std::size_t(y) * m_width + x;
                m_bits[i / 8] |= std::uint8_t(1u << (i % 8));
            }
        }
    }
}

bool HitMask::Contains(int x, int y) const
{
    // Points outside never hit; without this test an x past the right edge would read a pixel of
    // the next row.
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return false;
    const std::size_t i = std::size_t(y) * m_width + x;
    return (m_bits[i / 8] >> (i % 8)) & 1;
}

} // namespace platform
