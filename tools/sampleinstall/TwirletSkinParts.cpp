/*
 * Paints the shared look of the companion's dialogs and writes their buttons as PNG files. A
 * dialog starts from a banded, framed canvas, on which its caller lays insets, labels and tick
 * boxes. Turned into an image, that canvas becomes the ground from which smaller pictures are cut,
 * so they carry the same background as the place they cover. Buttons therefore come last: each
 * face is drawn alone, laid over its cut of the finished ground and written once per state.
 */
#include "tools/sampleinstall/TwirletSkinParts.h"

#include "tools/sampleinstall/PictureParts.h"
#include "tools/sampleinstall/WriteOutput.h"

#include <algorithm>

namespace twirlet_skin {

using namespace paint;

// Ranges are half open: x1 and y1 are the first column and row left unpainted. The colour is asked
// for once per row, so a gradient can run only downwards.
void Rect(Canvas& c, int x0, int y0, int x1, int y1, const std::function<Colour(int y)>& colour)
{
    for (int y = y0; y < y1; ++y) {
        const Colour row = colour(y);
        for (int x = x0; x < x1; ++x)
            c.Over(x, y, row, 1);
    }
}

void Rect(Canvas& c, int x0, int y0, int x1, int y1, const Colour& colour)
{
    Rect(c, x0, y0, x1, y1, [&](int) { return colour; });
}

void Frame(Canvas& c, int x0, int y0, int x1, int y1, const Colour& colour)
{
    Rect(c, x0, y0, x1, y0 + 1, colour);
    Rect(c, x0, y1 - 1, x1, y1, colour);
    Rect(c, x0, y0, x0 + 1, y1, colour);
    Rect(c, x1 - 1, y0, x1, y1, colour);
}

// Gives 0 on row y0 and 1 on the last painted row, y1 - 1: for 1 to 60, row 59 gives 58 / 58. The
// lower bound of 1 keeps a band one row high from dividing by zero.
float Fraction(int y, int y0, int y1) { return float(y - y0) / float(std::max(1, y1 - 1 - y0)); }

void Label(Canvas& c, const std::string& utf8, int height, float x, float cy, const Colour& colour,
           const Colour& shade, bool right)
{
    // The text is set twice: first at the origin to learn its size, then where that size puts it.
    // When it can't be set, the label is left out.
    auto probe = SetText(utf8, height, {0, 0});
    if (!probe)
        return;
    // With `right`, x is where the text ends: at x 73, a text 24 wide starts at 49.
    const float left = right ? x - probe->width : x;
    auto text = SetText(utf8, height, {left, cy - probe->height / 2});
    // The shade is the text's own shape a pixel larger, filled first so that it shows only as a
    // rim.
    c.Fill(Grown(text->shape, 1.0f), shade);
    c.Fill(text->shape, colour);
}

namespace {

// The companion's star, five points round `centre`.
void Badge(Canvas& c, Vec centre, float outer, const Colour& colour)
{
    const Sdf star = Star(centre, 5, outer, outer * 0.45f, 0);
    c.Glow(star, WithAlpha(colour, 0.5f), outer * 0.5f);
    c.Fill(star, colour);
}

// A button face of w x h as it lies on `ground` at (x, y): its edge blended
// with what lies under it, and the pixels the face covers less than half
// left clear, so that the region cut from its visible pixels is the face.
platform::Image OnGround(const platform::Image& ground, int x, int y, const Canvas& face)
{
    // The ground goes in first, so the face's soft edge blends with the dialog's colours.
    Canvas c = Cut(ground, x, y, face.Width(), face.Height());
    c.Draw(face, 0, 0);
    platform::Image shape = face.ToImage(), out = c.ToImage();
    for (std::size_t i = 0; i < out.pixels.size(); ++i)
        if ((shape.pixels[i] >> 24) < 128)
            out.pixels[i] = 0;
    return out;
}

// A rounded button face with its caption, lit from the top; pressed, the
// light comes from below and the caption sinks a pixel.
Canvas ButtonFace(int w, int h, const std::string& caption, Hue hue, bool pressed, int captionHeight)
{
    Canvas c(w, h);
    const Sdf body = parts::WholeBox(float(w), float(h), 6);
    // Pressing swaps the two ends of the gradient and drops the white sheen, which otherwise fades
    // from a quarter at the top edge to nothing at 45% of the height.
    const Colour top = Rgb(pressed ? hue.bottom : hue.top), bottom = Rgb(pressed ? hue.top : hue.bottom);
    c.Fill(body, [&](Vec p, float) {
        Colour colour = Lerp(top, bottom, p.y / float(h));
        if (!pressed && p.y < float(h) * 0.45f)
            colour = Lerp(colour, Rgb(0xFFFFFF), 0.25f * (1 - p.y / (float(h) * 0.45f)));
        return colour;
    });
    c.Fill(Minus(body, Grown(body, -1.2f)), Rgb(hue.rim));
    const float sink = pressed ? 1.0f : 0.0f;
    parts::CentredCaption(c, caption, captionHeight, float(w) / 2 + sink, float(h) / 2 + sink, Rgb(0xFFFFFF),
                          Rgb(0x06314A, 0.8f));
    return c;
}

} // namespace

Canvas Dialog(int w, int h, const std::string& title, int titleBand)
{
    Canvas c(w, h);
    // The order matters: the title band covers the top of the body's gradient, and the two frames
    // go over both.
    Rect(c, 0, 0, w, h, [&](int y) { return Lerp(Rgb(0x1F7FA2), Rgb(0x0C3E57), Fraction(y, 0, h)); });
    Rect(c, 0, 0, w, titleBand, [&](int y) { return Lerp(Rgb(0x4CC0DE), Rgb(0x1E86AA), Fraction(y, 0, titleBand)); });
    Rect(c, 1, titleBand - 1, w - 1, titleBand, Rgb(0x8FE4F7));
    Rect(c, 1, titleBand, w - 1, titleBand + 1, Rgb(0x0A3349));
    Frame(c, 0, 0, w, h, Rgb(0x072A3C));
    Frame(c, 1, 1, w - 1, h - 1, Rgb(0x79D2EC, 0.55f));
    const float middle = float(titleBand) / 2;
    Badge(c, {15, middle}, 6.5f, Rgb(0xFFE27A));
    Label(c, title, 13, 27, middle, Rgb(0xFFFFFF), Rgb(0x0B4560, 0.85f));
    return c;
}

void Inset(Canvas& c, float x0, float y0, float x1, float y1)
{
    const Sdf box = Box({(x0 + x1) / 2, (y0 + y1) / 2}, {(x1 - x0) / 2, (y1 - y0) / 2}, 6);
    c.Fill(box, Rgb(0x031826, 0.28f));
    c.Fill(Minus(box, Grown(box, -1)), Rgb(0x8FE0F5, 0.45f));
}

// The rectangle must lie inside `ground`: a column past its right edge would be read from the next
// row.
Canvas Cut(const platform::Image& ground, int x, int y, int w, int h)
{
    Canvas c(w, h);
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            const std::uint32_t p = ground.pixels[std::size_t(y + j) * ground.width + std::size_t(x + i)];
            c.Over(i, j, Rgb(p & 0xFFFFFF, float(p >> 24) / 255), 1);
        }
    return c;
}

void TickBox(Canvas& c, float x, float y, int size, bool ticked)
{
    const int x0 = int(x), y0 = int(y);
    Rect(c, x0, y0, x0 + size, y0 + size, Rgb(0x0A3147));
    Frame(c, x0, y0, x0 + size, y0 + size, Rgb(0xBFEFFF));
    if (!ticked)
        return;
    const float s = float(size);
    // The points are fractions of the size, so the tick scales with its box. At size 9 it spans
    // about 1.6 to 7.7 across, inside the one-pixel frame.
    const Sdf tick = Polygon({{x + s * 0.18f, y + s * 0.52f},
                                {x + s * 0.3f, y + s * 0.4f},
                                {x + s * 0.42f, y + s * 0.56f},
                                {x + s * 0.72f, y + s * 0.16f},
                                {x + s * 0.86f, y + s * 0.28f},
                                {x + s * 0.42f, y + s * 0.84f}});
    c.Fill(tick, Rgb(0x7CFF9C));
}

bool WriteButton(const std::filesystem::path& folder, const std::string& base, const platform::Image& ground, int x,
                 int y, int w, int h, const std::string& caption, Hue hue, int captionHeight)
{
    // The hues are plain 24-bit colours, so the top byte is filled for the mix and masked off
    // afterwards.
    const auto lighter = [](std::uint32_t c) { return Mix(c | 0xFF000000u, 0xFFFFFFFFu, 0.22) & 0xFFFFFF; };
    const Hue hover{lighter(hue.top), lighter(hue.bottom), 0xFFFFFF};
    // The index is also the file's suffix: 0 at rest, 1 under the pointer, 2 pressed, which reuses
    // the resting hue because ButtonFace turns it over.
    const Hue faces[] = {hue, hover, hue};
    bool ok = true;
    for (int state = 0; state < 3; ++state) {
        const Canvas face = ButtonFace(w, h, caption, faces[state], state == 2, captionHeight);
        // After a failed write the later states are no longer written, and the result is false.
        ok = ok && WriteOutput("mksample", folder / (base + "_" + std::to_string(state) + ".png"),
                               platform::EncodePng(OnGround(ground, x, y, face)));
    }
    return ok;
}

} // namespace twirlet_skin
