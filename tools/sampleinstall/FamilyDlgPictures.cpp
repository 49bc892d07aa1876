// The family window in warm cream panes under a teal title band, dark ink
// for what the player reads, teal buttons and gold for what is chosen; the
// page labels' black and red read on the light panes.
#include "tools/sampleinstall/FamilyDlgPictures.h"

#include "tools/sampleinstall/Paint.h"
#include "tools/sampleinstall/PictureParts.h"
#include "tools/sampleinstall/SamplePictures.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace paint;
using parts::Face;
using parts::Hue;
using parts::One;

constexpr float kPi = 3.14159265f;

const Hue kTeal{0xFF3FB5A2u, 0xFF1F7A6Au, 0xFFC8F4EAu};
const Hue kTealOff{0xFF9DB4ACu, 0xFF6E8A82u, 0xFFE0ECE8u};
const Hue kGold{0xFFF6C058u, 0xFFD08420u, 0xFFFFF0C0u};
constexpr std::uint32_t kCreamTop = 0xFFFAF2u, kCreamBottom = 0xF0E0C4u, kAmber = 0xC8964Au;

void Add(std::vector<SamplePicture>& to, std::vector<SamplePicture> set)
{
    for (SamplePicture& picture : set)
        to.push_back(std::move(picture));
}

std::string Size(int w, int h) { return std::to_string(w) + "x" + std::to_string(h); }

// A picture made elsewhere as the bottom layer of a canvas.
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

// A cream pane of w x h with a teal title band `band` pixels high under its
// top rim, and an amber rim; with a `shadow` margin round it, a soft shade
// that sets it off from the window it opens over.
platform::Image TitledPane(int w, int h, float band, int shadow = 0)
{
    Canvas c(w + 2 * shadow, h + 2 * shadow);
    const float fw = float(w), fh = float(h), m = float(shadow);
    const Sdf body = Box({m + fw / 2, m + fh / 2}, {fw / 2 - 0.5f, fh / 2 - 0.5f}, 12);
    if (shadow > 0)
        c.Glow(Box({m + fw / 2, m + fh / 2 + 2}, {fw / 2 - 2, fh / 2 - 2}, 12), Rgb(0x000000, 0.55f), m);
    c.Fill(body, [&](Vec p, float) {
        const float y = p.y - m;
        if (y < band) {
            const Colour teal = Lerp(Rgb(0x38A090), Rgb(0x1C6658), y / band);
            return y < band * 0.45f ? Lerp(teal, Rgb(0xFFFFFF), 0.18f * (1 - y / (band * 0.45f))) : teal;
        }
        return Lerp(Rgb(kCreamTop), Rgb(kCreamBottom), (y - band) / (fh - band));
    });
    c.Fill(Box({m + fw / 2, m + band}, {fw / 2 - 2, 0.8f}, 0), Rgb(0xE8C070));
    c.Fill(Minus(body, Grown(body, -2)), Rgb(kAmber));
    c.Fill(Minus(Grown(body, -4), Grown(body, -5)), Rgb(kAmber, 0.3f));
    return c.ToImage();
}

// A plain light area with a rim: the content area, fields, cards and wells.
platform::Image Tray(int w, int h, std::uint32_t top, std::uint32_t bottom, std::uint32_t rim, float radius)
{
    Canvas c(w, h);
    const float fh = float(h);
    const Sdf body = parts::WholeBox(float(w), fh, radius);
    c.Fill(body, [&](Vec p, float) { return Lerp(Rgb(top), Rgb(bottom), p.y / fh); });
    c.Fill(Minus(body, Grown(body, -1.2f)), Rgb(rim));
    return c.ToImage();
}

// A list's tray: white rows striped every other one, starting where the
// list draws its first row (2 pixels down), with a tan rim.
platform::Image ListTray(int w, int h, int rowHeight)
{
    Canvas c(w, h);
    const float fw = float(w), fh = float(h);
    const Sdf body = parts::WholeBox(fw, fh, 4);
    c.Fill(body, Rgb(0xFFFDF8));
    for (int r = 1; 2 + rowHeight * (r + 1) <= h - 2; r += 2) {
        const float top = float(2 + rowHeight * r);
        c.Fill(Box({fw / 2, top + float(rowHeight) / 2}, {fw / 2 - 1.5f, float(rowHeight) / 2}, 0), Rgb(0xF6EDDC));
    }
    c.Fill(Minus(body, Grown(body, -1.2f)), Rgb(0xD2B88E));
    return c.ToImage();
}

// A check box's four states: off, hovered, on and greyed.
std::vector<SamplePicture> CheckSet(const std::string& stem, int w, int h, float radius)
{
    const auto brighter = [](std::uint32_t c) { return Mix(c, 0xFFFFFFFFu, 0.25); };
    return {
        {stem + "Off.an", One(Face(w, h, kTealOff.top, kTealOff.bottom, kTealOff.rim, radius))},
        {stem + "Hover.an", One(Face(w, h, brighter(kTeal.top), brighter(kTeal.bottom), 0xFFFFFFFFu, radius))},
        {stem + "On.an", One(Face(w, h, kGold.top, kGold.bottom, kGold.rim, radius))},
        {stem + "Gray.an", One(Face(w, h, 0xFFA8A4A0u, 0xFF8A8680u, 0xFFC8C4C0u, radius, 0.85f))},
    };
}

// A tick box of 20 x 20: empty, hovered, ticked and greyed.
std::vector<SamplePicture> TickSet()
{
    const auto box = [](std::uint32_t fill, std::uint32_t rim, bool ticked) {
        Canvas c(20, 20);
        const Sdf body = Box({10, 10}, {8, 8}, 3);
        c.Glow(body, Rgb(0x5A4020, 0.25f), 1.5f);
        c.Fill(body, Rgb(fill));
        c.Fill(Minus(body, Grown(body, -1.3f)), Rgb(rim));
        if (ticked) {
            const Sdf tick = Polygon({{4.5f, 10}, {8, 13.2f}, {15.2f, 5.2f}, {16.8f, 6.8f}, {8, 16.4f}, {3, 11.6f}});
            c.Fill(tick, Rgb(0xFFFFFF));
        }
        return c.ToImage();
    };
    return {
        {"TickOff.an", One(box(0xFFFFFF, 0xA07C4C, false))},
        {"TickHover.an", One(box(0xE4F6F2, 0x1F7A6A, false))},
        {"TickOn.an", One(box(0x2A9A88, 0x1C6658, true))},
        {"TickGray.an", One(box(0xD8D4D0, 0xA8A4A0, false))},
    };
}

enum class Direction { kUp, kDown, kLeft, kRight };

// A white triangle pointing `direction` in the middle of a w x h box.
Sdf Arrow(float w, float h, Direction direction)
{
    const float cx = w / 2, cy = h / 2, r = std::min(w, h) * 0.24f;
    switch (direction) {
    case Direction::kUp: return Polygon({{cx, cy - r}, {cx + r * 1.1f, cy + r * 0.7f}, {cx - r * 1.1f, cy + r * 0.7f}});
    case Direction::kDown: return Polygon({{cx, cy + r}, {cx + r * 1.1f, cy - r * 0.7f}, {cx - r * 1.1f, cy - r * 0.7f}});
    case Direction::kLeft: return Polygon({{cx - r, cy}, {cx + r * 0.7f, cy - r * 1.1f}, {cx + r * 0.7f, cy + r * 1.1f}});
    default: return Polygon({{cx + r, cy}, {cx - r * 0.7f, cy - r * 1.1f}, {cx - r * 0.7f, cy + r * 1.1f}});
    }
}

platform::Image ArrowFace(int w, int h, Direction direction, const Hue& hue, float alpha = 1)
{
    Canvas c = Onto(Face(w, h, hue.top, hue.bottom, hue.rim, 4, alpha));
    const Sdf arrow = Arrow(float(w), float(h), direction);
    c.Fill(Grown(arrow, 0.8f), Rgb(0x0C3C34, 0.4f * alpha));
    c.Fill(arrow, Rgb(0xFFFFFF, alpha));
    return c.ToImage();
}

// A page strip's left or right button in a button's four states.
std::vector<SamplePicture> PageArrowSet(const std::string& stem, Direction direction)
{
    const Hue hover{Mix(kTeal.top, 0xFFFFFFFFu, 0.3), Mix(kTeal.bottom, 0xFFFFFFFFu, 0.3), 0xFFFFFFFFu};
    const Hue pushed{kTeal.bottom, kTeal.top, kTeal.rim};
    const Hue grey{0xFFA8A4A0u, 0xFF8A8680u, 0xFFC8C4C0u};
    return {
        {stem + "Normal.an", One(ArrowFace(22, 22, direction, kTeal))},
        {stem + "Hover.an", One(ArrowFace(22, 22, direction, hover))},
        {stem + "Pushed.an", One(ArrowFace(22, 22, direction, pushed))},
        {stem + "Gray.an", One(ArrowFace(22, 22, direction, grey, 0.8f))},
    };
}

// The page labels' faces: nothing while off (the number alone), a faint
// teal light under the pointer, a gold plate on the current page.
std::vector<SamplePicture> PageNumberSet()
{
    const auto plate = [](const Colour& fill, const Colour& rim) {
        Canvas c(22, 22);
        const Sdf body = parts::WholeBox(22, 22, 5, 1);
        c.Fill(body, fill);
        c.Fill(Minus(body, Grown(body, -1.2f)), rim);
        return c.ToImage();
    };
    return {
        {"PageNumOff.an", One(parts::Clear(22, 22))},
        {"PageNumHover.an", One(plate(Rgb(0x3FB5A2, 0.18f), Rgb(0x3FB5A2, 0.6f)))},
        {"PageNumOn.an", One(plate(Rgb(0xFFE6A8), Rgb(0xD89A40)))},
        {"PageNumGray.an", One(parts::Clear(22, 22))},
    };
}

// The scroll bars' parts: the lists' vertical bar (16 wide) and the emblem
// row's horizontal one (18 high).
std::vector<SamplePicture> ScrollSet(int listTrack, int rowTrack)
{
    const auto track = [](int w, int h) {
        Canvas c(w, h);
        c.Fill(parts::WholeBox(float(w), float(h), std::min(w, h) / 2.0f - 1), Rgb(0xE2D0B2, 0.95f));
        return c.ToImage();
    };
    const auto handle = [](int w, int h) {
        const bool vertical = h > w;
        Canvas c = Onto(Face(w, h, kTeal.top, kTeal.bottom, kTeal.rim, std::min(w, h) / 2.0f - 1));
        for (int k = -1; k <= 1; ++k) {
            const float at = float(k) * 3;
            const Sdf grip = vertical ? Box({float(w) / 2, float(h) / 2 + at}, {float(w) / 2 - 5, 0.6f}, 0)
                                      : Box({float(w) / 2 + at, float(h) / 2}, {0.6f, float(h) / 2 - 5}, 0);
            c.Fill(grip, Rgb(0xFFFFFF, 0.7f));
        }
        return c.ToImage();
    };
    const Hue hover{Mix(kTeal.top, 0xFFFFFFFFu, 0.3), Mix(kTeal.bottom, 0xFFFFFFFFu, 0.3), 0xFFFFFFFFu};
    return {
        {"ScrollTrack" + std::to_string(listTrack) + ".an", One(track(16, listTrack))},
        {"ScrollUp.an", One(ArrowFace(16, 16, Direction::kUp, kTeal))},
        {"ScrollUpHover.an", One(ArrowFace(16, 16, Direction::kUp, hover))},
        {"ScrollDown.an", One(ArrowFace(16, 16, Direction::kDown, kTeal))},
        {"ScrollDownHover.an", One(ArrowFace(16, 16, Direction::kDown, hover))},
        {"ScrollHandle.an", One(handle(16, 28))},
        {"HScrollTrack.an", One(track(rowTrack, 18))},
        {"ScrollLeft.an", One(ArrowFace(18, 18, Direction::kLeft, kTeal))},
        {"ScrollLeftHover.an", One(ArrowFace(18, 18, Direction::kLeft, hover))},
        {"ScrollRight.an", One(ArrowFace(18, 18, Direction::kRight, kTeal))},
        {"ScrollRightHover.an", One(ArrowFace(18, 18, Direction::kRight, hover))},
        {"HScrollHandle.an", One(handle(40, 18))},
    };
}

// The emblems' colours, one for each block of five numbers; within a block
// the five shapes differ, so no two emblems look alike.
constexpr std::uint32_t kEmblemColours[10] = {0xE84A5Fu, 0x3C8CE8u, 0x3CB878u, 0xF2B632u, 0x9A5CE0u,
                                              0x2EC4C4u, 0xF07A2Eu, 0xE060B0u, 0x6C7A8Cu, 0x8CC83Cu};

// The outline of emblem `n` in units of about -1..1: shield, medal, star,
// diamond or hexagon by n mod 5.
Sdf EmblemShape(int n)
{
    switch (n % 5) {
    case 0: return Polygon({{-0.86f, -0.9f}, {0.86f, -0.9f}, {0.86f, 0.08f}, {0, 0.96f}, {-0.86f, 0.08f}});
    case 1: return Circle({0, 0}, 0.94f);
    case 2: return Star({0, 0.06f}, 5, 1.04f, 0.56f, -kPi / 2);
    case 3: return Polygon({{0, -1}, {0.92f, 0}, {0, 1}, {-0.92f, 0}});
    default: {
        std::vector<Vec> corners;
        for (int k = 0; k < 6; ++k)
            corners.push_back({0.96f * std::cos(float(k) * kPi / 3), 0.96f * std::sin(float(k) * kPi / 3)});
        return Polygon(corners);
    }
    }
}

// Emblem `n` of size x size: its shape in its colour lit from the top, a
// white rim, an inner ring on the large one, and its number.
platform::Image EmblemPicture(int n, int size)
{
    Canvas c(size, size);
    const float s = float(size), unit = s / 64;
    const Vec mid{s / 2, s / 2};
    const Colour colour = Rgb(kEmblemColours[(n / 5) % 10]);
    const Sdf shape = Placed(EmblemShape(n), mid, s * 0.44f, 0);
    c.Glow(shape, Rgb(0x000000, 0.45f), 2 * unit + 0.5f);
    c.Fill(shape, [&](Vec p, float) { return Lerp(Bright(colour, 1.3f), Bright(colour, 0.62f), p.y / s); });
    c.Fill(Minus(shape, Grown(shape, -std::max(1.0f, 2.2f * unit))), Rgb(0xFFFFFF, 0.92f));
    if (size >= 48)
        c.Fill(Minus(Grown(shape, -5 * unit), Grown(shape, -6.2f * unit)), Rgb(0xFFFFFF, 0.4f));
    parts::CentredCaption(c, std::to_string(n), size >= 48 ? 20 : 11, mid.x, mid.y + (n % 5 == 0 ? -unit * 2 : 0),
                          Rgb(0xFFFFFF), Bright(colour, 0.3f));
    return c.ToImage();
}

} // namespace

bool WriteFamilyDlgPictures(const std::filesystem::path& datas)
{
    std::vector<SamplePicture> family = {
        {"Panel.an", One(TitledPane(640, 480, 36))},
        {"DetailPanel.an", One(TitledPane(440, 360, 36, 8))},
        {"ContentBack.an", One(Tray(608, 392, 0xFFF6ECD8u, 0xFFEEDDC0u, 0xFFD8BE90u, 8))},
        {"CountBand.an", One(Tray(592, 28, 0xFFFFFFFFu, 0xFFF4EADAu, 0xFF8CCFC2u, 6))},
        {"EmblemWell.an", One(Tray(80, 80, 0xFFFFFFFFu, 0xFFEEE0C8u, 0xFFC8964Au, 10))},
        {"EmblemNone.an", One(parts::Clear(64, 64))},
    };
    // The lists: header band, striped tray and the selected row's light.
    const struct {
        int w, h, rowsWidth;
    } lists[] = {{292, 264, 276}, {560, 238, 560}, {576, 264, 576}};
    for (const auto& list : lists) {
        family.push_back({"Head" + std::to_string(list.w) + ".an", One(Face(list.w, 22, kTeal.top, kTeal.bottom, kTeal.rim, 4))});
        family.push_back({"List" + Size(list.w, list.h) + ".an", One(ListTray(list.w, list.h, 26))});
        family.push_back({"RowLight" + std::to_string(list.rowsWidth) + ".an",
                          One(Face(list.rowsWidth, 26, 0xFFFFE6A8u, 0xFFF4C870u, 0xFFE0A848u, 3, 0.7f))});
    }
    // The value labels and edit boxes, each on a field of its own size.
    const struct {
        int w, h;
    } fields[] = {{120, 22}, {128, 22}, {150, 22}, {164, 22}, {232, 22}, {260, 22}, {328, 22}, {472, 22},
                  {160, 24}, {180, 24}, {380, 24}, {480, 72}, {328, 104}, {472, 156}};
    for (const auto& field : fields)
        family.push_back({"Value" + Size(field.w, field.h) + ".an",
                          One(Tray(field.w, field.h, 0xFFFFFFFFu, 0xFFFBF6EEu, 0xFFC8A878u, 4))});
    const struct {
        int w, h;
    } cards[] = {{400, 220}, {512, 256}, {568, 136}};
    for (const auto& card : cards)
        family.push_back({"Card" + Size(card.w, card.h) + ".an",
                          One(Tray(card.w, card.h, 0xFFFFFDF6u, 0xFFF8EEDCu, 0xFFD4B484u, 8))});
    Add(family, parts::ButtonSet("Btn", 120, 28, 9, kTeal));
    Add(family, parts::ButtonSet("MidBtn", 80, 28, 8, kTeal));
    Add(family, parts::ButtonSet("SmallBtn", 60, 28, 8, kTeal));
    Add(family, parts::CloseSet());
    Add(family, CheckSet("Tab", 100, 28, 8));
    Add(family, CheckSet("Sub", 96, 26, 7));
    Add(family, CheckSet("Small", 88, 24, 7));
    Add(family, TickSet());
    Add(family, PageNumberSet());
    Add(family, PageArrowSet("PageLeft", Direction::kLeft));
    Add(family, PageArrowSet("PageRight", Direction::kRight));
    Add(family, ScrollSet(260, 547));

    // The emblems are named in the window's emblem folder "Emblem" but listed
    // in the window's own tables, so that the one folder it loads brings them.
    for (int n = 0; n < 50; ++n) {
        family.push_back({"Emblem\\Emblem" + std::to_string(n) + ".an", One(EmblemPicture(n, 24))});
        family.push_back({"Emblem\\big" + std::to_string(n) + ".an", One(EmblemPicture(n, 64))});
    }
    return WritePictureFolder(datas, "FamilyDlg", family);
}
