// The lottery as a casino slot machine: a lacquered red cabinet with gold
// trim and a chrome reel window, cream reel strips under eight fruit-machine
// cards (cherry, lemon, orange, grapes, bell, star, seven and the bomb that
// spoils a line), a chrome lever with a red ball, bulbs that chase while
// the reels turn, parchment panel pages, and a gold-on-purple celebration
// with rays and fireworks.
#include "tools/sampleinstall/GamingDlgPictures.h"

#include "tools/sampleinstall/Paint.h"
#include "tools/sampleinstall/PictureParts.h"
#include "tools/sampleinstall/SamplePictures.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace paint;
using parts::Face;
using parts::Frames;
using parts::Hue;
using parts::One;

// Paints the lottery's pictures in memory and hands them to WritePictureFolder as one list of
// named frame sequences. A painter opens a Canvas, fills distance shapes on it from back to front
// and returns ToImage, so the order of the fills decides what covers what. Symbol feeds Card, and
// Card in turn feeds the dimmed and the flashing versions. The painters share no mutable state,
// but they do share geometry: the reel strips in Machine fit the card size, and Lamps is spaced
// like the cabinet's sockets. A size changed in one painter therefore has to be followed in the
// others.
constexpr float kPi = 3.14159265f;
// Machine repeats this size as plain numbers: its strips shade over 219 pixels, which is three
// cards of 73, and are 88 wide, one pixel more than a card on either side. Change both together.
constexpr int kCardW = 86, kCardH = 73;

// These colours carry their alpha in the top byte, unlike the 0xRRGGBB values given to Rgb and
// Shiny in the painters below.
const Hue kGold{0xFFF8D060u, 0xFFC88A1Cu, 0xFFFFF4C0u};
const Hue kRed{0xFFD8283Cu, 0xFF8A0C1Cu, 0xFFFFC8A0u};
const Hue kGreen{0xFF3CB85Au, 0xFF1A7434u, 0xFFD0FFD8u};

// The set is taken by value, so its pictures can be moved out without touching anything the caller
// still holds.
void Add(std::vector<SamplePicture>& to, std::vector<SamplePicture> set)
{
    for (SamplePicture& picture : set)
        to.push_back(std::move(picture));
}

// The result is an exact distance only when rx equals ry; otherwise it is scaled by the smaller
// radius. For the 27 by 19 lemon, a point 27 pixels beyond the long end reads as 19, so rims and
// growth come out wider there than at the flat sides. Neither radius may be zero.
Sdf Ellipse(Vec centre, float rx, float ry)
{
    // Captured by copy, because the returned function outlives the parameters.
    return [=](Vec p) {
        const float dx = (p.x - centre.x) / rx, dy = (p.y - centre.y) / ry;
        return (std::sqrt(dx * dx + dy * dy) - 1.0f) * std::min(rx, ry);
    };
}

// A thick line with round ends.
Sdf Capsule(Vec a, Vec b, float radius)
{
    return [=](Vec p) {
        const float bx = b.x - a.x, by = b.y - a.y, px = p.x - a.x, py = p.y - a.y;
        // Position of the nearest point along the segment; the clamp to 0..1 is what rounds the
        // ends. The two ends must differ, as equal points would make this 0 / 0.
        const float t = std::clamp((px * bx + py * by) / (bx * bx + by * by), 0.0f, 1.0f);
        const float dx = px - bx * t, dy = py - by * t;
        return std::sqrt(dx * dx + dy * dy) - radius;
    };
}

// A shape lit from the top left: its colour darkening to `dark` at the
// bottom right, a soft highlight and a darker rim.
void Shiny(Canvas& c, const Sdf& shape, Vec centre, float radius, std::uint32_t light, std::uint32_t dark)
{
    // The centre and radius steer only the shading, not the outline, so a shape that is not round
    // passes a rough radius, such as 24 for the lemon.
    c.Fill(shape, [=](Vec p, float d) {
        // The centre gives 0.5, and the full range spans 1.2 radii of x plus y either way. With
        // radius 12, the rightmost point gives 12 / 28.8 + 0.5 = 0.92, while the lower right
        // diagonal passes 1 and is clamped.
        const float t = std::clamp(((p.x - centre.x) + (p.y - centre.y)) / (2.4f * radius) + 0.5f, 0.0f, 1.0f);
        Colour colour = Lerp(Rgb(light), Rgb(dark), t);
        const float hx = p.x - (centre.x - radius * 0.35f), hy = p.y - (centre.y - radius * 0.4f);
        const float spot = std::max(0.0f, 1.0f - std::sqrt(hx * hx + hy * hy) / (radius * 0.45f));
        colour = Lerp(colour, Rgb(0xFFFFFF), spot * 0.75f);
        // Distances are negative inside the shape, so this picks the outermost 1.4 pixels for the
        // rim.
        return d > -1.4f ? Lerp(colour, Rgb(dark), 0.6f) : colour;
    });
}

// Symbols run from 1 to 8. The bomb is the default case, so it answers for 8 and also for any
// number outside 1 to 7.
void Symbol(Canvas& c, int symbol)
{
    const float cx = kCardW / 2.0f, cy = kCardH / 2.0f;
    switch (symbol) {
    case 1: { // cherries on a forked stem with a leaf
        // The stems go first so that the fruits cover their lower ends.
        c.Fill(Capsule({cx - 10, cy + 8}, {cx + 4, cy - 22}, 1.8f), Rgb(0x3C7A1E));
        c.Fill(Capsule({cx + 12, cy + 6}, {cx + 4, cy - 22}, 1.8f), Rgb(0x3C7A1E));
        c.Fill(Polygon({{cx + 4, cy - 22}, {cx + 18, cy - 28}, {cx + 24, cy - 20}, {cx + 12, cy - 17}}), Rgb(0x58A830));
        Shiny(c, Circle({cx - 11, cy + 12}, 12), {cx - 11, cy + 12}, 12, 0xFF4050, 0x900818);
        Shiny(c, Circle({cx + 13, cy + 10}, 12), {cx + 13, cy + 10}, 12, 0xFF4050, 0x900818);
        break;
    }
    case 2: { // a lemon with pointed ends
        const Sdf ends = Union(Circle({cx - 27, cy + 2}, 4), Circle({cx + 27, cy + 2}, 4));
        // The end circles reach 31 pixels from the centre, 4 beyond the ellipse, which makes the
        // points. Joining them before shading gives one rim round the whole fruit instead of
        // seams.
        const Sdf body = Union(Ellipse({cx, cy + 2}, 27, 19), ends);
        Shiny(c, body, {cx, cy + 2}, 24, 0xFFF270, 0xC89A08);
        break;
    }
    case 3: { // an orange with a leaf
        Shiny(c, Circle({cx, cy + 3}, 23), {cx, cy + 3}, 23, 0xFFB040, 0xC85A00);
        c.Fill(Polygon({{cx, cy - 19}, {cx + 10, cy - 29}, {cx + 20, cy - 25}, {cx + 8, cy - 17}}), Rgb(0x48A030));
        c.Fill(Circle({cx, cy - 19}, 2.5f), Rgb(0x6A4010));
        break;
    }
    case 4: { // a bunch of grapes
        c.Fill(Capsule({cx, cy - 22}, {cx + 4, cy - 30}, 2), Rgb(0x6A4A1A));
        c.Fill(Polygon({{cx + 2, cy - 26}, {cx + 18, cy - 30}, {cx + 14, cy - 20}}), Rgb(0x58A830));
        const Vec grapes[] = {{-14, -14}, {0, -16}, {14, -14}, {-8, -2}, {8, -2},
                              {-14, 10},  {0, 10},   {14, 10},  {-6, 22}, {6, 22}};
        for (int i = 0; i < 10; ++i) {
            // Walking the table backwards paints the bottom row first, so the upper grapes overlap
            // the lower ones. The first one drawn is {6, 22}, which lands at (47.8, 58.2).
            const Vec g{cx + grapes[9 - i].x * 0.8f, cy + 3 + grapes[9 - i].y * 0.85f};
            Shiny(c, Circle(g, 8), g, 8, 0xB070E8, 0x4A1478);
        }
        break;
    }
    case 5: { // a gold bell with its clapper
        const Sdf bell = Union(Polygon({{cx - 8, cy - 20}, {cx + 8, cy - 20}, {cx + 16, cy + 2}, {cx + 24, cy + 16},
                                        {cx - 24, cy + 16}, {cx - 16, cy + 2}}),
                               Circle({cx, cy - 16}, 10));
        // Painted before the bell, which then hides its upper part. The clapper spans cy + 14 to
        // cy + 26 and the bell ends at cy + 16, so only the lower part hangs out.
        Shiny(c, Circle({cx, cy + 20}, 6), {cx, cy + 20}, 6, 0xFFE890, 0xA06808);
        Shiny(c, bell, {cx, cy - 2}, 24, 0xFFE890, 0xB07808);
        c.Fill(Box({cx, cy + 14}, {25, 3}, 2), Rgb(0xC88A18));
        c.Fill(Ring({cx, cy - 28}, 4, 1.5f), Rgb(0xB07808));
        break;
    }
    case 6: { // a gold star
        const Sdf star = Star({cx, cy + 2}, 5, 31, 13, 0);
        c.Glow(star, Rgb(0xFFE060, 0.5f), 5);
        Shiny(c, star, {cx, cy + 2}, 28, 0xFFF4A0, 0xD88A00);
        // Taking a shrunken copy away from a shape leaves just its border, here 1.6 pixels wide.
        // The rims and trims below are made the same way.
        c.Fill(Minus(star, Grown(star, -1.6f)), Rgb(0xA05A00));
        break;
    }
    case 7: { // a red seven with a gold rim
        // When the text can't be set the result is empty, and the card is left without a symbol
        // rather than failing.
        const auto text = SetText("7", 62, {cx - 17, cy - 34}, -0.15f);
        if (text) {
            // The grown copies go from widest to narrowest, so 2 pixels of gold and 1.5 of dark
            // red stay visible round the digit.
            c.Fill(Grown(text->shape, 3.5f), Rgb(0xF8C840));
            c.Fill(Grown(text->shape, 1.5f), Rgb(0x7A0A14));
            Shiny(c, text->shape, {cx, cy}, 26, 0xFF3A3A, 0xA00818);
        }
        break;
    }
    default: { // a bomb with a lit fuse
        c.Fill(Box({cx + 10, cy - 17}, {5, 4}, 1), Rgb(0x505860));
        c.Fill(Capsule({cx + 12, cy - 20}, {cx + 20, cy - 27}, 1.5f), Rgb(0xB08040));
        c.Glow(Star({cx + 21, cy - 28}, 8, 7, 2.5f, 0.2f), Rgb(0xFFD040, 0.7f), 4);
        c.Fill(Star({cx + 21, cy - 28}, 8, 7, 2.5f, 0.2f), Rgb(0xFFF0A0));
        Shiny(c, Circle({cx - 2, cy + 5}, 22), {cx - 2, cy + 5}, 22, 0x6A7480, 0x101418);
        break;
    }
    }
}

// The card under the symbol: a cream tile with a faint gold rim, so that
// the three rows read as separate cards on the strip.
platform::Image Card(int symbol)
{
    Canvas c(kCardW, kCardH);
    const Sdf tile = parts::WholeBox(kCardW, kCardH, 6, 1.5f);
    c.Fill(tile, [](Vec p, float) { return Lerp(Rgb(0xFFFDF4), Rgb(0xF2E6CC), p.y / kCardH); });
    c.Fill(Minus(tile, Grown(tile, -1.2f)), Rgb(0xD8B878));
    Symbol(c, symbol);
    return c.ToImage();
}

// The dimmed card: darker and greyer, so that the winning cards stand out.
platform::Image Shady(const platform::Image& bright)
{
    // Works on a copy, since the caller keeps the bright card as a frame of its own.
    platform::Image image = bright;
    for (std::uint32_t y = 0; y < image.height; ++y)
        for (std::uint32_t x = 0; x < image.width; ++x) {
            const std::uint32_t p = image.At(x, y);
            const float r = float((p >> 16) & 0xFF), g = float((p >> 8) & 0xFF), b = float(p & 0xFF);
            const float grey = 0.3f * r + 0.59f * g + 0.11f * b;
            const auto channel = [&](float v) {
                // Keeps 35% of the channel, takes 65% from the grey, then dims to 42%. Pure red
                // has grey 76.5, so its red becomes 58 and its green and blue 20; white becomes
                // 107. The alpha is carried over unchanged, so the rounded corners stay clear.
                return std::uint32_t(std::clamp((v * 0.35f + grey * 0.65f) * 0.42f, 0.0f, 255.0f));
            };
            image.pixels[std::size_t(y) * image.width + x] =
                (p & 0xFF000000u) | channel(r) << 16 | channel(g) << 8 | channel(b);
        }
    return image;
}

// A winning card in four frames: a gold glow round it that swells and fades
// and a white flash over the symbol.
Frames FlashCard(int symbol)
{
    Frames frames;
    const platform::Image base = Card(symbol);
    for (int f = 0; f < 4; ++f) {
        // Gives 0.5, 1, 0.5 and 0 over the four frames, so the step from the last frame back to
        // the first is as even as the others and the loop has no jump. The gold rim's strength
        // follows as 0.8, 1, 0.8 and 0.6.
        const float k = 0.5f + 0.5f * std::sin(float(f) * kPi / 2);
        Canvas c(kCardW, kCardH);
        // The finished card is laid on the new canvas pixel by pixel, with its alpha turned back
        // into a 0..1 coverage. Fully clear pixels are skipped.
        for (std::uint32_t y = 0; y < base.height; ++y)
            for (std::uint32_t x = 0; x < base.width; ++x)
                if (const std::uint32_t p = base.At(x, y); p >> 24)
                    c.Over(int(x), int(y), Rgb(p & 0xFFFFFF), float(p >> 24) / 255.0f);
        const Sdf tile = parts::WholeBox(kCardW, kCardH, 6, 1.5f);
        c.Fill(tile, Rgb(0xFFFFFF, 0.25f * k));
        c.Fill(Minus(tile, Grown(tile, -3.5f)), Rgb(0xFFC820, 0.6f + 0.4f * k));
        c.Fill(Minus(tile, Grown(tile, -1.2f)), Rgb(0xFFF8D0));
        frames.push_back(c.ToImage());
    }
    return frames;
}

// Bulbs in a row along the longer side; lit are those of parity `lit`, all
// when lit is 2, none when it is -1.
platform::Image Bulbs(int w, int h, int lit, std::uint32_t colour)
{
    Canvas c(w, h);
    const bool across = w > h;
    const int length = across ? w : h, step = 14;
    // Bulb centres stand at 7, 21, 35 and so on, up to 3 pixels from the end. A length of 298
    // holds 21 bulbs, the last at 287; a length of 263 holds 19, the last at 259.
    for (int i = 0; i * step + 5 <= length - 5; ++i) {
        const float along = float(i * step + 7);
        const Vec at = across ? Vec{along, float(h) / 2} : Vec{float(w) / 2, along};
        const bool on = lit == 2 || (lit >= 0 && i % 2 == lit);
        if (on) {
            c.Glow(Circle(at, 3.5f), Rgb(colour, 0.8f), 4);
            Shiny(c, Circle(at, 3.8f), at, 3.8f, 0xFFFFF0, colour);
        } else {
            Shiny(c, Circle(at, 3.2f), at, 3.2f, 0x8A6A40, 0x3A2A18);
        }
    }
    return c.ToImage();
}

platform::Image Lamps(std::uint32_t colour)
{
    Canvas c(300, 56);
    // The lamps are 244 pixels apart, like the sockets at 82 and 326 in Machine, so the picture
    // covers both sockets when its left edge lies at 54.
    for (float x : {28.0f, 272.0f}) {
        c.Glow(Circle({x, 28}, 16), Rgb(colour, 0.85f), 11);
        // Mix is given opaque colours, and the mask then drops the alpha because Shiny takes
        // 0xRRGGBB.
        Shiny(c, Circle({x, 28}, 16), {x, 28}, 16, Mix(0xFFFFFFFFu, colour | 0xFF000000u, 0.5) & 0xFFFFFF, colour);
    }
    return c.ToImage();
}

platform::Image Wheel()
{
    Canvas c(110, 110);
    const Vec o{55, 55};
    c.Fill(Circle(o, 53), Rgb(0xE8B040));
    // Twelve wedges of 30 degrees. The count has to stay even, or two wedges of one colour would
    // meet where the circle closes.
    for (int s = 0; s < 12; ++s) {
        const float a0 = float(s) * kPi / 6, a1 = a0 + kPi / 6;
        c.Fill(Polygon({o, {o.x + 48 * std::cos(a0), o.y + 48 * std::sin(a0)},
                        {o.x + 48 * std::cos(a1), o.y + 48 * std::sin(a1)}}),
               Rgb(s % 2 ? 0xC8102E : 0xFFE070));
        // Half a wedge further on, so each bulb sits at the middle of its wedge, in the gold
        // margin between the wedge corners at 48 and the disc's edge at 53.
        const float am = a0 + kPi / 12;
        const Vec bulb{o.x + 50 * std::cos(am), o.y + 50 * std::sin(am)};
        c.Glow(Circle(bulb, 2.5f), Rgb(0xFFF0A0, 0.7f), 3);
        c.Fill(Circle(bulb, 2.5f), Rgb(0xFFFFF0));
    }
    c.Fill(Ring(o, 48, 1.5f), Rgb(0x8A5A10));
    const Sdf star = Star(o, 5, 20, 9, 0);
    // The hub comes after the wedges and hides the point where their tips meet.
    Shiny(c, Circle(o, 22), o, 22, 0xFFFFFF, 0xB06808);
    Shiny(c, star, o, 20, 0xFF5060, 0x900818);
    return c.ToImage();
}

// The cabinet: lacquered red with gold trim, the title plate, the lamp
// disc's recess, the chrome reel window with its strips and pay-line
// marks, and the control shelf.
platform::Image Machine()
{
    const int w = 408, h = 556;
    Canvas c(w, h);
    const Sdf body = parts::WholeBox(w, h, 26, 2);
    c.Glow(body, Rgb(0x000000, 0.5f), 2);
    c.Fill(body, [&](Vec p, float) {
        // Runs from 0 at the middle to 1 at the sides. Squaring it keeps the front flat and
        // darkens mostly near the edges: halfway out the blend is 0.15, at the side 0.6.
        const float side = std::abs(p.x - w / 2.0f) / (w / 2.0f);
        const Colour base = Lerp(Rgb(0xC8182E), Rgb(0x6A0814), p.y / float(h));
        return Lerp(base, Rgb(0x40040C), side * side * 0.6f);
    });
    for (float x : {14.0f, float(w) - 14})
        c.Fill(Box({x, h / 2.0f}, {2.5f, h / 2.0f - 40}, 2), Rgb(0xF0C050, 0.8f));
    c.Fill(Minus(body, Grown(body, -4)), Rgb(0xF0C050));
    c.Fill(Minus(Grown(body, -7), Grown(body, -8)), Rgb(0xFFE8A0, 0.6f));

    // Title plate.
    const Sdf plate = Box({w / 2.0f, 42}, {150, 24}, 12);
    // The plate is centred on 42 with half height 24, so it starts at 18 and is 48 tall. Gradients
    // here use canvas coordinates and must be changed along with their box.
    c.Fill(plate, [](Vec p, float) { return Lerp(Rgb(0x5A0610), Rgb(0x2A0208), (p.y - 18) / 48); });
    c.Fill(Minus(plate, Grown(plate, -3)), Rgb(0xF8D060));
    parts::CentredCaption(c, "幸运老虎机", 28, w / 2.0f, 42, Rgb(0xFFE070), Rgb(0x7A2000, 0.9f));

    // The lamp disc's recess and the lamp sockets beside it.
    c.Fill(Circle({204, 130}, 61), Rgb(0x2A0208));
    c.Fill(Ring({204, 130}, 60, 2.5f), Rgb(0xF0C050));
    for (float x : {82.0f, 326.0f}) {
        c.Fill(Circle({x, 130}, 20), Rgb(0x2A0208));
        c.Fill(Ring({x, 130}, 20, 2), Rgb(0xF0C050));
        Shiny(c, Circle({x, 130}, 15), {x, 130}, 15, 0x6A5A4A, 0x201810);
    }

    // The reel window in its chrome frame, with the bulbs' sockets.
    const Sdf frame = Box({204, 316.5f}, {167, 139.5f}, 12);
    c.Fill(frame, [](Vec p, float d) {
        const float t = (p.y - 177) / 279.0f;
        // One full cosine wave over the frame's height, from 177 to 456: bright at the top and
        // bottom, dark in the middle, which reads as polished metal.
        const float shine = 0.5f + 0.5f * std::cos(t * 2 * kPi);
        return Lerp(Lerp(Rgb(0x6A6C7C), Rgb(0xF0F0F6), shine), Rgb(0xFFFFFF), d > -2.0f ? 0.45f : 0.0f);
    });
    c.Fill(Minus(frame, Grown(frame, -1.5f)), Rgb(0x505260));
    const Sdf window = Box({204, 316.5f}, {150, 123.5f}, 6);
    c.Fill(window, Rgb(0x160A10));
    for (int j = 0; j < 3; ++j) {
        // Card columns start at 67, 161 and 255. The pitch of 94 leaves 8 pixels between cards,
        // and the middle column is centred on 204 like the window.
        const float x0 = 67.0f + 94.0f * float(j);
        c.Fill(Box({x0 + 43, 316.5f}, {44, 111}, 2), [=](Vec p, float) {
            const float t = (p.y - 207) / 219.0f;
            // The sine is 1 at mid-height and 0 at the ends, so the shade falls from 1 to 0.55 and
            // the flat strip looks like a turning drum.
            const float shade = 0.55f + 0.45f * std::sin(t * kPi);
            return Lerp(Rgb(0x5A4A3A), Rgb(0xFFF8E8), shade);
        });
    }
    // Pay-line marks at the three rows, on both sides.
    for (int row = 0; row < 3; ++row) {
        // Middle of each card row: 243.5, 316.5 and 389.5. The marks' tips at 64 and 344 stop 2
        // pixels short of the outer strips.
        const float y = 207.0f + 36.5f + 73.0f * float(row);
        c.Fill(Polygon({{57, y - 6}, {64, y}, {57, y + 6}}), Rgb(0xFFD040));
        c.Fill(Polygon({{351, y - 6}, {344, y}, {351, y + 6}}), Rgb(0xFFD040));
    }

    // The control shelf.
    const Sdf shelf = Box({204, 511}, {176, 36}, 10);
    c.Fill(shelf, [](Vec p, float) { return Lerp(Rgb(0x3A0610), Rgb(0x1A0206), (p.y - 475) / 72); });
    c.Fill(Minus(shelf, Grown(shelf, -2)), Rgb(0xF0C050));
    for (float x : {30.0f, 378.0f})
        for (float y : {30.0f, 526.0f})
            Shiny(c, Circle({x, y}, 4.5f), {x, y}, 4.5f, 0xFFF4C0, 0x9A6A10);
    return c.ToImage();
}

// The lever at `t` of its pull (0 up, 1 down): a chrome arm from the pivot
// on its mount to a red ball that comes nearer (larger) halfway. `glow`
// lights the ball for the pointer over it.
platform::Image Lever(float t, bool glow)
{
    Canvas c(84, 340);
    const Vec pivot{18, 172};
    // The ball travels from y 28 to y 318. At rest its radius is 17 and halfway it is 23, so it
    // stays within the 84 by 340 canvas. Every lever frame uses this size, so frames can be
    // swapped without the lever shifting.
    const Vec ball{46, 28 + 290 * t};
    const float radius = 17 + 6 * std::sin(kPi * t);
    c.Fill(Box({14, 172}, {14, 26}, 5),
           [](Vec p, float) { return Lerp(Rgb(0xE8E8F0), Rgb(0x6A6C78), (p.y - 146) / 52); });
    // The arm is drawn after the mount and before the pivot cap and ball, which cover its two
    // round ends.
    c.Fill(Capsule(pivot, ball, 5.5f), [&](Vec p, float d) {
        return Lerp(Rgb(0xFFFFFF), Rgb(0x7A7C88), std::clamp(-d / 5.5f, 0.0f, 1.0f) * 0.4f + (p.x - 10) / 120);
    });
    Shiny(c, Circle(pivot, 9), pivot, 9, 0xFFF4C0, 0x9A6A10);
    if (glow)
        c.Glow(Circle(ball, radius), Rgb(0xFFE060, 0.9f), 9);
    Shiny(c, Circle(ball, radius), ball, radius, glow ? 0xFF8080 : 0xFF4050, 0x800818);
    return c.ToImage();
}

platform::Image LeverSparkle()
{
    Canvas c(84, 340);
    // Sits on the highlight of the resting ball, which Shiny puts at about (40, 21) for a ball at
    // (46, 28) with radius 17. Moving the ball in Lever means moving this too.
    const Sdf star = Star({40, 20}, 4, 13, 2.5f, 0.3f);
    c.Glow(star, Rgb(0xFFFFFF, 0.9f), 5);
    c.Fill(star, Rgb(0xFFFFFF));
    return c.ToImage();
}

// A parchment page with a red band for its caption.
platform::Image Page(int w, int h, float band, std::uint32_t bandTop)
{
    Canvas c(w, h);
    const Sdf body = parts::WholeBox(float(w), float(h), 10, 1);
    c.Glow(body, Rgb(0x000000, 0.5f), 1);
    c.Fill(body, [&](Vec p, float) {
        // A band of 0, as RulePage.an uses, gives a plain page: no row lies above 0, so the
        // division by band is not reached and bandTop has no effect.
        if (p.y < band)
            return Lerp(Rgb(bandTop), Rgb(0x6A0814), p.y / band);
        return Lerp(Rgb(0xFFF6DC), Rgb(0xEAD2A0), (p.y - band) / (float(h) - band));
    });
    c.Fill(Box({float(w) / 2, band}, {float(w) / 2 - 3, 1}, 0), Rgb(0xF0C050));
    c.Fill(Minus(body, Grown(body, -2.5f)), Rgb(0xC89030));
    return c.ToImage();
}

std::vector<SamplePicture> ArrowSet(const std::string& stem, bool left)
{
    // Starts from finished buttons and paints the arrow over the first frame of each, so the arrow
    // looks the same in every button state. Each picture must have at least one frame.
    std::vector<SamplePicture> set = parts::ButtonSet(stem, 44, 26, 8, kRed);
    for (SamplePicture& picture : set) {
        Canvas c(44, 26);
        // Refers to the very frame that is replaced at the end of the loop, so the copying has to
        // be finished before that assignment.
        const platform::Image& face = picture.frames[0];
        for (std::uint32_t y = 0; y < face.height; ++y)
            for (std::uint32_t x = 0; x < face.width; ++x)
                if (const std::uint32_t p = face.At(x, y); p >> 24)
                    c.Over(int(x), int(y), Rgb(p & 0xFFFFFF), float(p >> 24) / 255.0f);
        const float s = left ? -1.0f : 1.0f;
        // The sign mirrors the triangle about x 22: the right arrow has its tip at 29 and its base
        // at 16, the left one its tip at 15 and its base at 28.
        c.Fill(Polygon({{22 - 6 * s, 6}, {22 + 7 * s, 13}, {22 - 6 * s, 20}}), Rgb(0xFFE070));
        picture.frames[0] = c.ToImage();
    }
    return set;
}

// Rays from the centre in `count` wedges, fading outwards.
platform::Image Rays(int count, std::uint32_t colour, float width)
{
    Canvas c(300, 300);
    const Vec o{150, 150};
    for (int s = 0; s < count; ++s) {
        const float a = float(s) * 2 * kPi / float(count);
        // The width is an angle in radians. Sixteen rays are 0.39 apart, so a width of 0.16 fills
        // about two fifths of the circle.
        const float a0 = a - width / 2, a1 = a + width / 2;
        c.Fill(Polygon({o, {o.x + 150 * std::cos(a0), o.y + 150 * std::sin(a0)},
                        {o.x + 150 * std::cos(a1), o.y + 150 * std::sin(a1)}}),
               [&](Vec p, float) {
                   const float r = std::hypot(p.x - o.x, p.y - o.y) / 150.0f;
                   // Opacity is 0.85 at the centre, 0.425 at 75 pixels and 0 at 150, so the
                   // straight outer edges of the wedges don't show.
                   return Rgb(colour, std::max(0.0f, 0.85f * (1 - r)));
               });
    }
    return c.ToImage();
}

platform::Image Word(int w, int h, const std::string& utf8, int height, std::uint32_t fill, std::uint32_t rim)
{
    Canvas c(w, h);
    // Set once at the origin only to learn its width and height, which the second setting needs
    // for centring. If the text can't be set, the caller still gets a clear picture of the
    // requested size.
    auto probe = SetText(utf8, height, {0, 0}, -0.1f);
    if (!probe)
        return c.ToImage();
    const auto text = SetText(utf8, height, {(float(w) - probe->width) / 2, (float(h) - probe->height) / 2}, -0.1f);
    c.Glow(text->shape, Rgb(0xFFE060, 0.8f), 12);
    c.Fill(Grown(text->shape, 5), Rgb(rim));
    c.Fill(Grown(text->shape, 2.5f), Rgb(0xFFF4C0));
    const float top = (float(h) - probe->height) / 2;
    c.Fill(text->shape, [&](Vec p, float) {
        const float t = std::clamp((p.y - top) / probe->height, 0.0f, 1.0f);
        // Two gradients that deliberately don't meet: at 45% of the height the colour jumps from
        // yellow to orange, giving the hard horizon of polished metal.
        return t < 0.45f ? Lerp(Rgb(0xFFF8B0), Rgb(0xFFD030), t / 0.45f)
                         : Lerp(Rgb(0xFFB020), Rgb(fill), (t - 0.45f) / 0.55f);
    });
    return c.ToImage();
}

// Sparkles on one side of the banner, twinkling over three frames.
Frames BannerSide(bool left)
{
    Frames frames;
    for (int f = 0; f < 3; ++f) {
        Canvas c(512, 200);
        // Seeded afresh in every frame, so each star keeps its place and size and only k changes.
        // The draws are taken in the order x, y, size; another order would rearrange the whole
        // pattern.
        Scatter scatter(left ? 11u : 23u);
        for (int i = 0; i < 18; ++i) {
            const float x = scatter.Next() * 150 + (left ? 6 : 356), y = scatter.Next() * 180 + 10;
            const float size = 4 + scatter.Next() * 9;
            // Two steps of phase per frame make the stars twinkle out of time with each other. The
            // first star goes through 0.4, 0.71 and 0.93.
            const float k = 0.4f + 0.6f * std::abs(std::sin(float(i + f * 2) * 1.3f));
            const Sdf star = Star({x, y}, 4, size * k, size * 0.25f, float(i));
            c.Glow(star, Rgb(i % 3 ? 0xFFE060 : 0xFF80C0, 0.8f * k), 4);
            c.Fill(star, Rgb(0xFFFFF0, k));
        }
        frames.push_back(c.ToImage());
    }
    return frames;
}

Frames Backdrop()
{
    Frames frames;
    for (int f = 0; f < 2; ++f) {
        Canvas c(298, 243);
        const Vec o{149, 121};
        c.Fill(parts::WholeBox(298, 243, 6, 0), [&](Vec p, float) {
            // Light and dark rays are 15 degrees wide, and the second frame is turned by exactly
            // 15 degrees, so the two swap places. With a whole number of waves round the circle,
            // there is no seam where atan2 wraps.
            const float a = std::atan2(p.y - o.y, p.x - o.x) + float(f) * kPi / 12;
            const float ray = std::sin(a * 12) > 0 ? 1.0f : 0.0f;
            const float r = std::hypot(p.x - o.x, p.y - o.y) / 190.0f;
            return Lerp(Rgb(0x5A1A8A, 0.8f), Rgb(0x2A0848, 0.85f), std::min(1.0f, r + 0.25f * ray));
        });
        frames.push_back(c.ToImage());
    }
    return frames;
}

// A firework of `colour` bursting over eight frames.
Frames Firework(std::uint32_t colour, std::uint32_t seed)
{
    Frames frames;
    for (int f = 0; f < 8; ++f) {
        Canvas c(160, 160);
        const float t = float(f + 1) / 8.0f;
        // Full strength for five frames, then 0.75, 0.5 and 0.25, so the last frame still shows
        // something.
        const float fade = f < 5 ? 1.0f : 1.0f - float(f - 4) / 4.0f;
        // The same seed in each frame keeps every spark on its own direction and reach as the
        // burst grows.
        Scatter scatter(seed);
        for (int i = 0; i < 28; ++i) {
            const float a = float(i) * 2 * kPi / 28 + scatter.Next() * 0.2f;
            // The square root makes the burst fast at first and slow later: half the reach is
            // gained by the second frame, where t is 0.25.
            const float reach = (40 + scatter.Next() * 34) * std::sqrt(t);
            // The tip sinks by up to 10 pixels as t grows while the tail does not, so the streaks
            // bend downwards as if falling.
            const Vec tip{80 + reach * std::cos(a), 80 + reach * std::sin(a) + 10 * t * t};
            const Vec tail{80 + reach * 0.6f * std::cos(a), 80 + reach * 0.6f * std::sin(a)};
            c.Fill(Capsule(tail, tip, 1.2f), Rgb(colour, 0.6f * fade));
            c.Glow(Circle(tip, 2), Rgb(colour, 0.9f * fade), 4);
            c.Fill(Circle(tip, 2.2f), Rgb(0xFFFFF0, fade));
        }
        if (f < 2)
            c.Glow(Circle({80, 80}, 6), Rgb(0xFFFFFF, 0.9f), 14);
        frames.push_back(c.ToImage());
    }
    return frames;
}

platform::Image Well(int w, int h)
{
    Canvas c(w, h);
    const Sdf body = parts::WholeBox(float(w), float(h), 6, 0.5f);
    c.Fill(body, Rgb(0x0C0204));
    c.Fill(Minus(body, Grown(body, -2)), Rgb(0xF0C050));
    return c.ToImage();
}

} // namespace

// Nothing is written until the last line, where the whole list goes out in one call whose result
// is returned.
bool WriteGamingDlgPictures(const std::filesystem::path& datas)
{
    std::vector<SamplePicture> lottery;
    lottery.push_back({"Machine.an", One(Machine())});
    lottery.push_back({"Wheel.an", One(Wheel())});
    lottery.push_back({"Light3.an", One(Lamps(0x40E060))});
    lottery.push_back({"Light4.an", One(Lamps(0xFFB020))});
    lottery.push_back({"Light5.an", One(Lamps(0xFF3030))});
    // The two frames light opposite parities, which makes the bulbs seem to run. The two upright
    // strips start on opposite parities, so they are out of step with each other.
    lottery.push_back({"FlashLight1.an", {Bulbs(298, 10, 0, 0xFFD040), Bulbs(298, 10, 1, 0xFFD040)}});
    lottery.push_back({"FlashLight2.an", {Bulbs(10, 263, 1, 0xFFD040), Bulbs(10, 263, 0, 0xFFD040)}});
    lottery.push_back({"FlashLight3.an", {Bulbs(10, 263, 0, 0xFFD040), Bulbs(10, 263, 1, 0xFFD040)}});

    Frames bright, shady;
    // Symbol n becomes frame n - 1 in both Cards.an and ShadyCards.an. The two lists must grow
    // together so that one index finds the bright and the dimmed version of a card.
    for (int symbol = 1; symbol <= 8; ++symbol) {
        bright.push_back(Card(symbol));
        shady.push_back(Shady(bright.back()));
        lottery.push_back({"FlashCard" + std::to_string(symbol) + ".an", FlashCard(symbol)});
    }
    lottery.push_back({"Cards.an", bright});
    lottery.push_back({"ShadyCards.an", shady});
    lottery.push_back({"CardBlank.an", One(parts::Clear(kCardW, kCardH))});

    lottery.push_back({"Staff0.an", One(Lever(0, false))});
    lottery.push_back({"StaffHove.an", One(Lever(0, true))});
    lottery.push_back({"StaffFlash.an", One(LeverSparkle())});
    Frames down, up;
    // Dividing by 7 makes the eight frames include both ends: the way down starts exactly at the
    // resting pose of Staff0.an, and the way up starts where the way down stops.
    for (int f = 0; f <= 7; ++f) {
        down.push_back(Lever(float(f) / 7.0f, false));
        up.push_back(Lever(1.0f - float(f) / 7.0f, false));
    }
    lottery.push_back({"StaffDown.an", down});
    lottery.push_back({"StaffUp.an", up});

    lottery.push_back({"Page1.an", One(Page(160, 290, 40, 0xC8182E))});
    lottery.push_back({"Page2.an", One(Page(160, 290, 40, 0xB02050))});
    Add(lottery, ArrowSet("PageUp", true));
    Add(lottery, ArrowSet("PageDown", false));
    Add(lottery, parts::ButtonSet("Rule", 100, 28, 9, kGold));
    Add(lottery, parts::ButtonSet("Mail", 128, 34, 11, kGreen));
    Add(lottery, parts::CloseSet());
    lottery.push_back({"Digits.an", parts::Digits(18, 28, 0xFFFFD040u)});
    lottery.push_back({"BonusWell.an", One(Well(96, 36))});
    // The size is part of the name, as in Clear48x50.an, so a changed pair also renames its file.
    for (const auto& [w, h] : {std::pair{48, 50}, std::pair{76, 86}, std::pair{400, 300}})
        lottery.push_back({"Clear" + std::to_string(w) + "x" + std::to_string(h) + ".an", One(parts::Clear(w, h))});

    lottery.push_back({"BG.an", Backdrop()});
    lottery.push_back({"BinGoLeft.an", BannerSide(true)});
    lottery.push_back({"BinGoRight.an", BannerSide(false)});
    lottery.push_back({"BinGoText.an", One(Word(512, 200, "BINGO!", 96, 0xE02030, 0x6A0010))});
    lottery.push_back({"BigWin.an", One(Word(360, 108, "恭喜中奖", 64, 0xF08010, 0x7A1000))});
    lottery.push_back({"Rays.an", One(Rays(16, 0xFFE070, 0.16f))});
    lottery.push_back({"Rays2.an", One(Rays(24, 0xFF80C0, 0.07f))});
    const std::uint32_t colours[5] = {0xFF4050, 0xFFD040, 0x40E0FF, 0x60FF70, 0xFF60F0};
    // Each colour gets its own seed, 7, 20, 33, 46 and 59, so the bursts differ in shape as well.
    for (int n = 0; n < 5; ++n)
        lottery.push_back(
            {"FireWorks" + std::to_string(n + 1) + ".an", Firework(colours[n], std::uint32_t(7 + n * 13))});

    lottery.push_back({"RuleWin.an", One(Page(420, 352, 36, 0xC8182E))});
    lottery.push_back({"RulePage.an", One(Page(380, 252, 0, 0xFFF6DC))});
    // The three tab faces share one size and corner radius, so switching state changes only the
    // colours.
    lottery.push_back({"TabOn.an", One(Face(120, 28, kGold.top, kGold.bottom, kGold.rim, 8))});
    lottery.push_back({"TabOff.an", One(Face(120, 28, kRed.top, kRed.bottom, kRed.rim, 8))});
    lottery.push_back({"TabHover.an", One(Face(120, 28, 0xFFF05060u, 0xFFA81828u, 0xFFFFFFFFu, 8))});
    return WritePictureFolder(datas, "GamingDlg", lottery);
}
