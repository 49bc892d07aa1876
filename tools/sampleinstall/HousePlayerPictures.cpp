// The house's music player at night: a deep violet pane under a magenta
// title band, song rows as dark glass cards, violet tabs that turn gold
// when chosen, and buttons that carry their sign (play, stop, a phone) to
// the left of their text.
#include "tools/sampleinstall/HouseDlgPictures.h"

#include "tools/sampleinstall/Paint.h"
#include "tools/sampleinstall/PictureParts.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace paint;
using parts::Hue;
using parts::One;


const Hue kMagenta{0xFFD05CC8u, 0xFF8A2488u, 0xFFFFC8F4u};
const Hue kViolet{0xFF7A52C8u, 0xFF44288Au, 0xFFD8C0FFu};
const Hue kCoral{0xFFF07070u, 0xFFB83040u, 0xFFFFD0D0u};
const Hue kGrey{0xFF6A6470u, 0xFF48424Eu, 0xFF8C8890u};

std::uint32_t Brighter(std::uint32_t c) { return Mix(c, 0xFFFFFFFFu, 0.3); }
std::uint32_t Darker(std::uint32_t c) { return Mix(c, 0xFF000000u, 0.3); }

// A picture drawn elsewhere as the bottom layer of a canvas.
Canvas Onto(const platform::Image& image)
{
    Canvas c(int(image.width), int(image.height));
    for (std::uint32_t y = 0; y < image.height; ++y)
        for (std::uint32_t x = 0; x < image.width; ++x) {
            const std::uint32_t p = image.At(x, y);
            if (const float a = float(p >> 24) / 255.0f; a > 0)
                c.Over(int(x), int(y), Rgb(p & 0xFFFFFF), a);
        }
    return c;
}

// The violet pane with its magenta title band and a soft rim.
platform::Image Pane(int w, int h, float band)
{
    Canvas c(w, h);
    const float fw = float(w), fh = float(h);
    const Sdf body = parts::WholeBox(fw, fh, 14);
    c.Fill(body, [&](Vec p, float) {
        if (p.y < band) {
            const Colour top = Lerp(Rgb(0xC04CB8), Rgb(0x6A2A9A), p.y / band);
            return p.y < band * 0.45f ? Lerp(top, Rgb(0xFFFFFF), 0.2f * (1 - p.y / (band * 0.45f))) : top;
        }
        return Lerp(Rgb(0x34205E, 0.97f), Rgb(0x150A2C, 0.97f), (p.y - band) / (fh - band));
    });
    c.Fill(Box({fw / 2, band}, {fw / 2 - 2, 0.8f}, 0), Rgb(0xF0A0F0, 0.9f));
    // A few faint notes drift over the lower pane.
    Scatter scatter(44);
    for (int k = 0; k < 14; ++k) {
        const float x = 20 + scatter.Next() * (fw - 40), y = band + 20 + scatter.Next() * (fh - band - 40);
        const float s = 5 + scatter.Next() * 4;
        c.Fill(Circle({x, y}, s * 0.55f), Rgb(0xB890FF, 0.07f));
        c.Fill(Box({x + s * 0.45f, y - s}, {0.8f, s}, 0), Rgb(0xB890FF, 0.07f));
    }
    c.Fill(Minus(body, Grown(body, -2)), Rgb(0xC890FF));
    c.Fill(Minus(Grown(body, -4), Grown(body, -5)), Rgb(0xC890FF, 0.3f));
    return c.ToImage();
}

// A song row: a dark glass card with a lit top edge and the icon's well.
platform::Image RowCard(int w, int h)
{
    Canvas c(w, h);
    const float fw = float(w), fh = float(h);
    const Sdf body = parts::WholeBox(fw, fh, 8);
    c.Fill(body, [&](Vec p, float) {
        const Colour colour = Lerp(Rgb(0x4A2E80, 0.85f), Rgb(0x24143E, 0.85f), p.y / fh);
        return Lerp(colour, Rgb(0xFFFFFF, 0.85f), 0.08f * std::max(0.0f, 1 - p.y / 14));
    });
    const Sdf well = Box({36, fh / 2}, {30, 30}, 8);
    c.Fill(well, Rgb(0x0E0620, 0.7f));
    c.Fill(Minus(well, Grown(well, -1)), Rgb(0x9070D0, 0.8f));
    c.Fill(Minus(body, Grown(body, -1.2f)), Rgb(0x9A74E0));
    return c.ToImage();
}

// The song's icon when it has none of its own: a record with a magenta
// label and a note on it.
platform::Image Record(int size)
{
    Canvas c(size, size);
    const float s = float(size), r = s / 2 - 1;
    const Vec mid{s / 2, s / 2};
    c.Glow(Circle(mid, r), Rgb(0x000000, 0.5f), 2);
    c.Fill(Circle(mid, r), [&](Vec p, float) {
        const float shine = 0.5f + 0.5f * std::cos(2 * std::atan2(p.y - mid.y, p.x - mid.x));
        return Lerp(Rgb(0x141018), Rgb(0x3A3444), 0.35f * shine);
    });
    for (float g = r * 0.45f; g < r - 2; g += 3)
        c.Fill(Ring(mid, g, 0.4f), Rgb(0x000000, 0.45f));
    c.Fill(Circle(mid, r * 0.36f),
           [&](Vec p, float) { return Lerp(Rgb(0xF07CE0), Rgb(0xA03098), (p.y - mid.y + r) / (2 * r)); });
    const float u = s / 56;
    c.Fill(Circle({mid.x - 2.5f * u, mid.y + 3 * u}, 3 * u), Rgb(0xFFFFFF));
    c.Fill(Box({mid.x + 0.2f * u, mid.y - 2 * u}, {0.9f * u, 5.5f * u}, 0), Rgb(0xFFFFFF));
    c.Fill(Polygon({{mid.x - 0.7f * u, mid.y - 7.5f * u},
                    {mid.x + 5 * u, mid.y - 5 * u},
                    {mid.x + 5 * u, mid.y - 2.5f * u},
                    {mid.x - 0.7f * u, mid.y - 5 * u}}),
           Rgb(0xFFFFFF));
    c.Fill(Circle(mid, 1.6f * u), Rgb(0x141018));
    return c.ToImage();
}

// A small pill of `hue` with its white word.
platform::Image Mark(int w, int h, const Hue& hue, const std::string& word)
{
    Canvas c = Onto(parts::Face(w, h, hue.top, hue.bottom, hue.rim, float(h) / 2 - 0.5f));
    parts::CentredCaption(c, word, 10, float(w) / 2, float(h) / 2, Rgb(0xFFFFFF), Rgb(0x000000, 0.35f));
    return c.ToImage();
}

using Glyph = std::function<Sdf(float cx, float cy, float r)>;

Sdf PlayGlyph(float cx, float cy, float r)
{
    return Polygon({{cx - r * 0.7f, cy - r}, {cx + r, cy}, {cx - r * 0.7f, cy + r}});
}

Sdf StopGlyph(float cx, float cy, float r) { return Box({cx, cy}, {r * 0.8f, r * 0.8f}, 1.5f); }

// A phone seen from the front: its body, a dark screen and a key.
Sdf PhoneGlyph(float cx, float cy, float r)
{
    const Sdf body = Box({cx, cy}, {r * 0.62f, r * 1.12f}, 2);
    const Sdf screen = Box({cx, cy - r * 0.15f}, {r * 0.42f, r * 0.62f}, 0.5f);
    return Minus(Minus(body, screen), Circle({cx, cy + r * 0.84f}, r * 0.16f));
}

// The four states of a button of `hue` with its sign near the left edge.
std::vector<SamplePicture> SignButtonSet(const std::string& stem, int w, int h, const Hue& hue, const Glyph& glyph)
{
    const auto face = [&](std::uint32_t top, std::uint32_t bottom, std::uint32_t rim, float alpha) {
        Canvas c = Onto(parts::Face(w, h, top, bottom, rim, 8, alpha));
        const Sdf sign = glyph(13, float(h) / 2, 5.5f);
        c.Fill(Grown(sign, 1), Rgb(0x000000, 0.3f * alpha));
        c.Fill(sign, Rgb(0xFFFFFF, alpha));
        return c.ToImage();
    };
    return {
        {stem + "Normal.an", One(face(hue.top, hue.bottom, hue.rim, 1))},
        {stem + "Hover.an", One(face(Brighter(hue.top), Brighter(hue.bottom), 0xFFFFFFFFu, 1))},
        {stem + "Pushed.an", One(face(Darker(hue.bottom), Darker(hue.top), hue.rim, 1))},
        {stem + "Gray.an", One(face(kGrey.top, kGrey.bottom, kGrey.rim, 0.85f))},
    };
}

// The page buttons: a left and a right arrow on a round violet face.
std::vector<SamplePicture> ArrowSet(const std::string& stem, bool right)
{
    const auto face = [&](std::uint32_t top, std::uint32_t bottom, std::uint32_t rim, float alpha) {
        Canvas c = Onto(parts::Face(22, 22, top, bottom, rim, 10.5f, alpha));
        const float k = right ? 1.0f : -1.0f;
        const Sdf arrow = Polygon({{11 + 4.5f * k, 11}, {11 - 3 * k, 5.5f}, {11 - 3 * k, 16.5f}});
        c.Fill(arrow, Rgb(0xFFFFFF, alpha));
        return c.ToImage();
    };
    return {
        {stem + "Normal.an", One(face(kViolet.top, kViolet.bottom, kViolet.rim, 1))},
        {stem + "Hover.an", One(face(Brighter(kViolet.top), Brighter(kViolet.bottom), 0xFFFFFFFFu, 1))},
        {stem + "Pushed.an", One(face(Darker(kViolet.bottom), Darker(kViolet.top), kViolet.rim, 1))},
        {stem + "Gray.an", One(face(kGrey.top, kGrey.bottom, kGrey.rim, 0.8f))},
    };
}

platform::Image PageField(int w, int h)
{
    Canvas c(w, h);
    const Sdf body = parts::WholeBox(float(w), float(h), float(h) / 2 - 1);
    c.Fill(body, Rgb(0x0E0620, 0.75f));
    c.Fill(Minus(body, Grown(body, -1)), Rgb(0x9070D0, 0.9f));
    return c.ToImage();
}

void Add(std::vector<SamplePicture>& to, std::vector<SamplePicture> set, const std::string& prefix = "")
{
    for (SamplePicture& picture : set) {
        picture.name = prefix + picture.name;
        to.push_back(std::move(picture));
    }
}

} // namespace

std::vector<SamplePicture> HousePlayerDlgPictures()
{
    std::vector<SamplePicture> pictures = {
        {"PlyPanel.an", One(Pane(600, 448, 36))},
        {"PlyRow.an", One(RowCard(568, 72))},
        {"PlyIcon.an", One(Record(56))},
        {"PlyMarkNew.an", One(Mark(34, 16, {0xFF5CD070u, 0xFF24884Au, 0xFFC8FFD8u}, "NEW"))},
        {"PlyMarkHot.an", One(Mark(34, 16, kCoral, "HOT"))},
        {"PlyMarkRecommend.an", One(Mark(34, 16, {0xFFF4B848u, 0xFFC47818u, 0xFFFFF0B8u}, "\xE6\x8E\xA8\xE8\x8D\x90"))},
        {"PlyPageField.an", One(PageField(84, 24))},
    };
    Add(pictures, parts::ToggleSet("PlyTab", 104, 28, 8));
    Add(pictures, SignButtonSet("PlyPlay", 68, 28, kMagenta, PlayGlyph));
    Add(pictures, SignButtonSet("PlyStop", 68, 28, kCoral, StopGlyph));
    Add(pictures, SignButtonSet("PlyMobile", 68, 28, kViolet, PhoneGlyph));
    Add(pictures, ArrowSet("PlyPageUp", false));
    Add(pictures, ArrowSet("PlyPageDown", true));
    // The close button of every dialog, under this dialog's own names.
    Add(pictures, parts::CloseSet(), "Ply");
    return pictures;
}
