// The waiting room's pictures in the lobby's violet glass: the room bar,
// the portrait cards with their ready, host, mat and light marks by team,
// the nineteen stage scenes as small views of each place, the room modes,
// the hit effects, the song and settings dialog with its list, disks and
// level medals, and the room's loading pictures.
#include "tools/sampleinstall/RoomPictures.h"

#include "platform/Image.h"
#include "tools/sampleinstall/Paint.h"
#include "tools/sampleinstall/PictureParts.h"
#include "tools/sampleinstall/SamplePictures.h"
#include "tools/sampleinstall/WriteOutput.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace roomart {

using namespace paint;

// Text centred on `centre`, made smaller until it fits `maxWidth`, over a
// dark outline.
void Caption(Canvas& c, const std::string& utf8, int height, Vec centre, float maxWidth, const Colour& ink,
             float outline, const Colour& edge)
{
    // The first layout is made at the origin because only its width and height are wanted. The
    // placed layout further down needs both numbers to find its top left corner.
    auto set = SetText(utf8, height, {0, 0});
    // The text shrinks one pixel at a time and stops at a height of 8, so a word still too wide at
    // 8 is drawn over its limit. A caption asked for at 12 can lose at most four pixels, and one
    // asked for at 8 or less is never shrunk.
    while (set && set->width > maxWidth && height > 8)
        set = SetText(utf8, --height, {0, 0});
    // When no layout could be made the caption is left out without a word to the caller, and the
    // rest of the picture is still drawn.
    if (!set)
        return;
    // The text is laid out again at the height the loop settled on, now with its corner moved so
    // that the middle falls on `centre`. The corner is rounded to whole pixels: a text 31 wide
    // centred on x = 50 starts at 34.5 and is moved to 35.
    const auto text =
        SetText(utf8, height, {std::round(centre.x - set->width / 2), std::round(centre.y - set->height / 2)});
    // The outline is the same shape grown outwards and has to be painted first, since the letters
    // then cover its middle and leave just the rim showing. An outline of 0 skips the step, and
    // `edge` then has no effect.
    if (outline > 0)
        c.Fill(Grown(text->shape, outline), edge);
    c.Fill(text->shape, ink);
}

// A vertical gradient over the whole canvas.
void Gradient(Canvas& c, std::uint32_t top, std::uint32_t bottom)
{
    // The height serves both to place the box and to turn a pixel's y into a fraction from 0 at
    // the top to 1 at the bottom.
    const float h = float(c.Height());
    // The second argument of Box is a half size, so giving it the whole width and height makes a
    // box twice as large as the canvas. Its edges then lie well outside and no softened border
    // shows at the picture's rim.
    c.Fill(Box({float(c.Width()) / 2, h / 2}, {float(c.Width()), h}, 0),
           [&](Vec p, float) { return Lerp(Rgb(top), Rgb(bottom), p.y / h); });
}

// A figure's silhouette standing at (x, foot), `h` units tall: a head, a
// torso, legs (under a skirt for a woman) and arms, which hang (pose 0),
// rise in a V (pose 1) or reach out to one side (pose 2).
Sdf Person(const Pen& p, float x, float foot, float h, bool skirt, int pose)
{
    // Heights are taken upwards from the foot, and y grows downwards, hence the subtractions. With
    // foot = 70 and h = 20 the shoulder is at 55.2 and the waist at 60.8.
    const float shoulder = foot - h * 0.74f, waist = foot - h * 0.46f;
    // The head's centre is at 0.88 of the height with a radius of 0.095, so its top reaches 0.975
    // of `h`. The torso is a trapezium that narrows from the shoulders to the waist.
    Sdf body = Union(p.C(x, foot - h * 0.88f, h * 0.095f),
                     p.Poly({{x - h * 0.11f, shoulder}, {x + h * 0.11f, shoulder}, {x + h * 0.075f, waist},
                             {x - h * 0.075f, waist}}));
    // The legs start near the middle of the waist and spread to the feet, so they stay apart as
    // two strokes when the figure is only a few pixels wide.
    body = Union(body, p.Line({x - h * 0.04f, waist}, {x - h * 0.09f, foot}, h * 0.04f));
    body = Union(body, p.Line({x + h * 0.04f, waist}, {x + h * 0.09f, foot}, h * 0.04f));
    // The skirt is joined to the legs rather than replacing them. Its hem ends a fifth of the
    // height above the foot, so the lower legs still show below it.
    if (skirt)
        body = Union(body, p.Poly({{x - h * 0.08f, waist - h * 0.02f}, {x + h * 0.08f, waist - h * 0.02f},
                                   {x + h * 0.2f, foot - h * 0.2f}, {x - h * 0.2f, foot - h * 0.2f}}));
    // The arms start slightly below the shoulder line and inside the torso's upper corners, so
    // that they join the body without a gap.
    const Vec left{x - h * 0.1f, shoulder + h * 0.02f}, right{x + h * 0.1f, shoulder + h * 0.02f};
    // One row for each pose, the left hand and then the right. In pose 2 the left hand stays near
    // the waist while the right one goes out to 0.34 of the height and above the shoulder.
    const Vec hands[3][2] = {{{x - h * 0.16f, waist}, {x + h * 0.16f, waist}},
                             {{x - h * 0.24f, foot - h * 1.0f}, {x + h * 0.24f, foot - h * 1.0f}},
                             {{x - h * 0.15f, waist + h * 0.02f}, {x + h * 0.34f, shoulder - h * 0.1f}}};
    // The double remainder brings every pose number into 0 to 2, negative ones too: -1 gives -1,
    // then 2, then 2. Callers may therefore pass a running counter, as the loading picture does
    // with 0 to 5, and the poses repeat.
    const int at = ((pose % 3) + 3) % 3;
    body = Union(body, p.Line(left, hands[at][0], h * 0.032f));
    return Union(body, p.Line(right, hands[at][1], h * 0.032f));
}

} // namespace roomart

namespace {

using namespace paint;
using namespace parts;
using namespace roomart;

constexpr float kPi = 3.14159265f;

// A point is inside a shape where its distance is negative, so the larger of the two distances is
// negative just where both are. It serves here to clip stripes and sectors to an outline.
Sdf Intersect(Sdf a, Sdf b)
{
    // The two shapes are moved into the returned function, which then owns them and can be used
    // after the arguments are gone.
    return [a = std::move(a), b = std::move(b)](Vec p) { return std::max(a(p), b(p)); };
}

// The team hues, no team first (gold), then A, B and C in the orange,
// green and blue that the room's name tags take for the teams.
constexpr std::array<std::uint32_t, 4> kTeamHues = {0xF8C850u, 0xF09020u, 0x48C020u, 0x40A8F0u};

// Like the other scenes, this one draws in units of a view 120 wide and 90 high, and the pen
// scales them to the canvas. Nothing is sorted by depth: what is painted later covers what is
// there, so the order runs from the sky to the figures in front.
void StreetScene(Pen& p)
{
    p.Band(0, 46, 0x28306Cu, 0xF0A070u);
    p.F(p.Poly({{0, 90}, {120, 90}, {68, 46}, {52, 46}}), 0xA89888u);
    // The lines across the road move apart with the square of k to give depth: y is 47.8 for k =
    // 1, 53.2 for k = 2 and 62.2 for k = 3. Their length grows with y so that they keep to the
    // widening road.
    for (int k = 1; k < 6; ++k) {
        const float y = 46 + float(k * k) * 1.8f;
        const float half = 8 + (y - 46) * 1.25f;
        p.F(p.Line({60 - half, y}, {60 + half, y}, 0.35f), 0x786858u, 0.8f);
    }
    p.F(p.Poly({{0, 6}, {52, 36}, {52, 50}, {0, 80}}), 0xB86848u);
    p.F(p.Poly({{120, 6}, {68, 36}, {68, 50}, {120, 80}}), 0x7A5AA8u);
    const std::uint32_t signs[] = {0xFFD040u, 0x40E0F0u, 0xFF60A0u, 0x80F060u};
    // Four shop fronts on each side follow the slanted walls. `t` is how far along the wall a
    // front stands: the first has x = 6 and t of about 0.12, the last x = 39 and t = 0.75.
    for (int k = 0; k < 4; ++k) {
        const float x = 6 + float(k) * 11, t = x / 52;
        // The wall's upper edge falls by 30 over its length and its lower edge rises by 30, so the
        // same `t` gives both, with a margin of 6 above and 8 below. A change to the wall's
        // corners has to be repeated here.
        const float top = 6 + 30 * t + 6, bottom = 80 - 30 * t - 8;
        const float w = 4 - 2 * t;
        p.F(p.B(x + 4, (top + bottom) / 2 + 4, w, (bottom - top) / 4, 0.5f), 0xFFE8A0u, 0.85f);
        // The glow is laid down before the sign itself. In the other order the soft halo would
        // wash over the sign and dull its edge. The other lit shapes in these scenes keep the same
        // order.
        p.G(p.B(x + 4, top + 3, w, 2 - t, 0.5f), signs[k], 0.8f, 3);
        p.F(p.B(x + 4, top + 3, w, 2 - t, 0.5f), signs[k]);
        // This mirrors x + 4 about the middle of the view, 120 - (x + 4). The signs are taken from
        // the other end of the list so that facing fronts differ in colour.
        const float rx = 120 - x - 4;
        p.F(p.B(rx, (top + bottom) / 2 + 4, w, (bottom - top) / 4, 0.5f), 0xFFE8A0u, 0.85f);
        p.G(p.B(rx, top + 3, w, 2 - t, 0.5f), signs[3 - k], 0.8f, 3);
        p.F(p.B(rx, top + 3, w, 2 - t, 0.5f), signs[3 - k]);
    }
    // The posts are painted before the lamps at their tops, so each lamp covers the end of its
    // post.
    for (const float x : {40.0f, 80.0f}) {
        p.F(p.B(x, 60, 0.7f, 14), 0x302838u);
        p.G(p.C(x, 46, 2.2f), 0xFFE890u, 0.9f, 6);
        p.F(p.C(x, 46, 2.2f), 0xFFF4C0u);
    }
    p.F(Person(p, 56, 74, 16, true, 2), 0x402040u);
    p.F(Person(p, 66, 72, 15, false), 0x302050u);
}

// A lane seen from the front: the brick wall fills the view first, and the gate, doors, lanterns
// and signs are then laid over it, hiding the joints behind them.
void LaneScene(Pen& p)
{
    p.Band(0, 90, 0x8090B8u, 0xC8B8A8u);
    // A brick wall with a stone gate and its black doors.
    p.F(p.B(60, 56, 62, 36), 0x9A5040u);
    // Twelve courses of bricks, 6 units high, from y = 22 to 88. The bricks are 10 long, and odd
    // courses are shifted by 5 so that the upright joints fall in the middle of the bricks above
    // and below.
    for (int row = 0; row < 12; ++row) {
        const float y = 22 + float(row) * 6;
        p.F(p.B(60, y, 62, 0.4f), 0x6A3028u, 0.9f);
        // Fourteen joints at a spacing of 10 run past the right edge of the view, so a course
        // reaches it with or without the shift.
        for (int k = 0; k < 14; ++k) {
            const float x = float(k) * 10 + (row % 2 ? 5.0f : 0.0f);
            p.F(p.B(x, y + 3, 0.4f, 3), 0x6A3028u, 0.8f);
        }
    }
    p.F(p.B(60, 52, 24, 40, 1), 0xB8B0A0u);
    p.F(p.B(60, 20, 28, 5, 1), 0xD0C8B8u);
    // The circle is centred on the box's top edge at y = 42 and has the box's half width of 15, so
    // the two join into a doorway with a round arch.
    p.F(Union(p.B(60, 66, 15, 24), p.C(60, 42, 15)), 0x302020u);
    p.F(p.B(60, 66, 0.6f, 24), 0x604838u);
    p.F(p.C(56, 64, 1.2f), 0xE0C060u);
    p.F(p.C(64, 64, 1.2f), 0xE0C060u);
    // A lantern hangs on either side of the gate. The glow and the body are built from the same
    // joined shape, so the numbers in the two lines have to change together.
    for (const float x : {18.0f, 102.0f}) {
        p.F(p.B(x, 30, 0.4f, 6), 0x402020u);
        p.G(Union(p.C(x, 40, 6), p.B(x, 40, 6.5f, 4.5f, 3)), 0xFF4020u, 0.6f, 5);
        p.V(Union(p.C(x, 40, 6), p.B(x, 40, 6.5f, 4.5f, 3)), 0xFF5030u, 0xB01010u, 34, 46);
        p.F(p.B(x, 33.5f, 3, 1), 0xE0B040u);
        p.F(p.B(x, 46.5f, 3, 1), 0xE0B040u);
        p.F(p.B(x, 50, 0.6f, 3), 0xE0B040u);
    }
    // The bars' neon signs on the walls.
    for (const float side : {-1.0f, 1.0f}) {
        // The two signs stand 42 units either side of the middle, at x = 18 and x = 102, directly
        // above the lanterns.
        const float x = 60 + side * 42;
        const std::uint32_t neon = side < 0 ? 0xFF50C8u : 0x50E8FFu;
        p.F(p.B(x, 16, 13, 4.5f, 1), 0x2A1A14u);
        p.G(p.B(x, 16, 10, 1.6f, 0.8f), neon, 0.9f, 3);
        p.F(p.B(x, 16, 10, 1.6f, 0.8f), neon);
    }
    p.F(p.B(60, 88, 62, 3), 0x807060u);
}

// The shutter is the backdrop, then come the painted wall and the car, so the car covers the lower
// part of the shutter.
void GarageScene(Pen& p)
{
    p.Band(0, 70, 0x686C74u, 0x4A4E56u);
    p.Band(70, 90, 0x3A3C40u, 0x24262Au);
    // The shutter with its ribs.
    p.F(p.B(60, 40, 40, 30, 1), 0x8A8E96u);
    // Ribs run from y = 12 in steps of 4.2 to 66.6, which keeps all fourteen inside the shutter's
    // own span of 10 to 70.
    for (int k = 0; k < 14; ++k)
        p.F(p.B(60, 12 + float(k) * 4.2f, 40, 0.5f), 0x5A5E66u);
    p.F(p.B(60, 9, 43, 3, 1), 0x30343Au);
    // Sprayed tags.
    p.F(p.C(14, 30, 8), 0xFF40A0u, 0.8f);
    p.F(p.C(14, 30, 4), 0x40E0FFu, 0.9f);
    p.F(p.Poly({{100, 22}, {116, 18}, {114, 40}, {102, 36}}), 0xFFD020u, 0.8f);
    // A red car in front.
    const Sdf body = Union(p.B(60, 70, 30, 6, 3), p.Poly({{40, 65}, {50, 56}, {72, 56}, {82, 65}}));
    // A glow in black works as a soft shadow, parting the red car from the shutter behind it. It
    // has to come before the body's own fill.
    p.G(body, 0x000000, 0.5f, 3);
    p.V(body, 0xF04040u, 0xA01818u, 56, 76);
    p.F(p.Poly({{46, 64}, {52, 58}, {59, 58}, {59, 64}}), 0xA0D8F0u);
    p.F(p.Poly({{62, 64}, {62, 58}, {70, 58}, {77, 64}}), 0xA0D8F0u);
    // The wheels are painted after the body and cover its lower edge, which gives the look of
    // wheel arches without cutting any out.
    for (const float x : {43.0f, 77.0f}) {
        p.F(p.C(x, 76, 5.5f), 0x181818u);
        p.F(p.C(x, 76, 2.5f), 0xB0B0B8u);
    }
    p.F(p.B(89, 68, 1.5f, 1.5f, 0.5f), 0xFFF0A0u);
    p.G(p.B(60, 2, 10, 1), 0xFFF0C0u, 0.7f, 6);
    p.F(p.B(60, 2, 10, 1), 0xFFFFE0u);
}

// The stage is built from back to front: backdrop, boards, beams, curtains, valance, dance floor
// and mirror ball. The curtains come after the beams so that the light does not fall over them.
void StageScene(Pen& p)
{
    p.Band(0, 62, 0x180818u, 0x301030u);
    p.V(p.Poly({{0, 62}, {120, 62}, {120, 90}, {0, 90}}), 0xC08040u, 0x704018u, 62, 90);
    // The seams of the boards fan out from the middle. A seam starts at 15k and ends at 15k - 6 +
    // 1.5k: the first goes from 0 to -6, the fifth stays at 60 and the last goes from 120 to 126.
    for (int k = 0; k < 9; ++k)
        p.F(p.Line({float(k) * 15, 62}, {float(k) * 15 - 6 + float(k) * 1.5f, 90}, 0.3f), 0x603010u, 0.7f);
    for (const float x : {34.0f, 60.0f, 86.0f}) {
        // The colour function receives its point in canvas pixels while the corners are in scene
        // units, so the beam's length is multiplied by the pen's scale. The light's opacity falls
        // from 0.40 at the top to 0.05 at the floor.
        p.c.Fill(p.Poly({{x - 2, 0}, {x + 2, 0}, {x + 14, 74}, {x - 14, 74}}), [&](Vec q, float) {
            return Rgb(0xFFF0C0, 0.35f * (1 - q.y / (74 * p.s)) + 0.05f);
        });
        p.F(Grown(p.B(x, 74, 14, 3, 3), 0), 0xFFF0C0u, 0.35f);
    }
    // Curtains and the valance.
    for (const float side : {-1.0f, 1.0f}) {
        // `x0` is the curtain's outer edge and `x1` its inner one, so on the right x1 is the
        // smaller. The signed `side` then lets one formula draw both: the left curtain's inner
        // edge goes from 24 to 20 and out to 30, the right one's from 96 to 100 and 90.
        const float x0 = side < 0 ? 0 : 120, x1 = side < 0 ? 24 : 96;
        const Sdf curtain = p.Poly({{x0, 0}, {x1, 0}, {x1 + side * 4, 40}, {x1 - side * 6, 80}, {x0, 84}});
        p.V(curtain, 0xC01830u, 0x600818u, 0, 84);
        // Three folds at the quarters of the curtain's width. As x1 - x0 is negative on the right,
        // they run inwards from the outer edge on both sides: 6, 12 and 18 on the left, 114, 108
        // and 102 on the right.
        for (int k = 1; k < 4; ++k) {
            const float x = x0 + (x1 - x0) * float(k) / 4;
            p.F(p.Line({x, 0}, {x - side * 2, 80}, 0.5f), 0x500010u, 0.7f);
        }
    }
    p.V(p.Poly({{0, 0}, {120, 0}, {120, 10}, {100, 14}, {80, 10}, {60, 14}, {40, 10}, {20, 14}, {0, 10}}), 0xE02840u,
        0x801020u, 0, 14);
    p.F(p.B(60, 1.5f, 62, 1.5f), 0xF0C040u);
    // The dance floor of lit boxes, a diamond on the boards.
    const std::uint32_t boxes[4] = {0x2050FFu, 0xFF30B0u, 0xFFD030u, 0xF0F0FFu};
    // Row and column are turned into a diamond: a step in c goes right and down, a step in r goes
    // left and down. Box (0, 0) lies at (60, 64), box (5, 5) at (60, 81) and box (0, 5) at (83,
    // 72.5).
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 6; ++c) {
            const float x = 60 + (float(c) - float(r)) * 4.6f, y = 64 + (float(c + r)) * 1.7f;
            // Colours step by 3 along a row and by 5 down a column, modulo 4, and neither step is
            // a multiple of 4. Two boxes that share an edge therefore never have the same colour.
            // The half width of 4.2 against a spacing of 4.6 leaves a gap between them.
            p.F(p.Poly({{x, y - 1.8f}, {x + 4.2f, y}, {x, y + 1.8f}, {x - 4.2f, y}}), boxes[(r * 5 + c * 3) % 4],
                0.95f);
        }
    // The mirror ball on its chain.
    p.F(p.B(60, 9, 0.3f, 6), 0x909098u);
    p.G(p.C(60, 20, 5), 0xFFFFFF, 0.6f, 4);
    p.F(p.C(60, 20, 5), 0xB8C0D0u);
    // The glints are set three to a row. The whole-number division k / 3 is meant: it gives row 0
    // for k = 0 to 2 and row 1 for k = 3 and 4.
    for (int k = 0; k < 5; ++k)
        p.F(p.C(57.5f + float(k % 3) * 2.5f, 18 + float(k / 3) * 3.5f, 0.8f), 0xFFFFFF);
}

// The sand is painted over the sea and its sloping upper edge forms the shoreline, so the sea can
// be a plain box that reaches below it.
void BeachScene(Pen& p)
{
    p.Band(0, 48, 0x38A8F0u, 0xB8E8FFu);
    p.G(p.C(96, 16, 8), 0xFFF0A0u, 0.8f, 8);
    p.F(p.C(96, 16, 8), 0xFFF8D0u);
    p.V(p.B(60, 56, 62, 8), 0x1878C8u, 0x30A8E0u, 48, 64);
    for (int k = 0; k < 8; ++k)
        p.F(p.B(float(k) * 16 + 8, 52 + float(k % 2) * 5, 4, 0.5f, 0.5f), 0xE8F8FFu, 0.8f);
    p.V(p.Poly({{0, 62}, {120, 58}, {120, 90}, {0, 90}}), 0xF8E0A0u, 0xE0B868u, 58, 90);
    // The foam shares the sand's upper edge and is two units deep, so its first two corners must
    // match those of the sand.
    p.F(p.Poly({{0, 62}, {120, 58}, {120, 60}, {0, 64}}), 0xFFFFFF, 0.8f);
    // A palm.
    const Sdf trunk = p.Poly({{20, 82}, {25, 82}, {30, 30}, {27, 29}});
    p.V(trunk, 0x9A6A3Au, 0x6A4420u, 30, 82);
    // Six fronds are spread over the upper half circle, from -pi to 0. The third corner, halfway
    // out, is higher than the tip, which makes a frond arch: for k = 0 the crown is at y = 29, the
    // middle at 31 and the tip at 41, while for k = 2 the middle rises to about 25.
    for (int k = 0; k < 6; ++k) {
        const float a = -kPi + float(k) * kPi / 5;
        const Vec tip{29 + 20 * std::cos(a), 33 + 12 * std::sin(a) + 8};
        p.F(p.Poly({{29, 29}, {tip.x, tip.y}, {29 + 10 * std::cos(a) + 2, 31 + 6 * std::sin(a)}}), 0x28A040u);
    }
    // An umbrella and a towel.
    p.F(p.Line({84, 80}, {88, 58}, 0.5f), 0x604020u);
    // The box covers everything in the circle below y = 62, so a dome is left. It is wider than
    // the circle, or slivers would remain at the sides.
    const Sdf shade = Minus(p.C(88, 62, 16), p.B(88, 72, 18, 10));
    p.F(shade, 0xFF5060u);
    // The stripes are plain triangles from the tip, clipped by the dome. They need not follow its
    // curved edge themselves.
    p.F(Intersect(shade, Union(p.Poly({{88, 46}, {76, 62}, {82, 62}}), p.Poly({{88, 46}, {94, 62}, {100, 62}}))),
        0xFFFFFF);
    p.F(p.Poly({{58, 84}, {78, 80}, {82, 86}, {62, 90}}), 0x40C8C0u);
}

// The night sky, moon and snow come first, and the tree is then built from the bottom tier's back
// to its lights. The lights and star have to follow the tiers, or the green would cover them.
void ChristmasScene(Pen& p)
{
    p.Band(0, 70, 0x080C30u, 0x283070u);
    Scatter stars(5);
    for (int k = 0; k < 30; ++k) {
        // The three values are separate declarators, so they are drawn in the order x, y, r.
        // Written straight into the call's arguments, their order would be left to the compiler
        // and the stars could land elsewhere.
        const float x = stars.Next() * 120, y = stars.Next() * 60, r = 0.4f + stars.Next() * 0.6f;
        p.F(p.C(x, y, r), 0xFFFFFF, 0.9f);
    }
    p.F(p.C(16, 14, 7), 0xFFF8D8u);
    // A second disc in a dark sky colour covers part of the moon and leaves a crescent. It must
    // come right after the moon, and its colour has to stay close to the sky's at that height.
    p.F(p.C(19, 12, 6), 0x101840u);
    // The snow hills are large circles whose centres lie below the view. The left one is centred
    // at y = 100 with a radius of 44, so its top shows at y = 56.
    p.V(Union(p.C(20, 100, 44), p.C(100, 104, 46)), 0xFFFFFF, 0xC8D8F0u, 62, 90);
    // The tree with its lights and star.
    for (int tier = 0; tier < 3; ++tier) {
        // The tiers start at y = 14, 28 and 42 with half widths of 12, 18 and 24, and each is 22
        // high. Neighbouring tiers overlap by 8, and the lower one is painted over the foot of the
        // upper.
        const float top = 14 + float(tier) * 14, half = 12 + float(tier) * 6;
        p.F(p.Poly({{60, top}, {60 + half, top + 22}, {60 - half, top + 22}}), tier % 2 ? 0x1A7A38u : 0x208A40u);
    }
    p.F(p.B(60, 74, 3.5f, 5), 0x6A4020u);
    const std::uint32_t bulbs[] = {0xFF4040u, 0xFFE040u, 0x40C0FFu, 0xFF80E0u};
    Scatter lights(9);
    // A bulb may stray further from the trunk the lower it hangs: `spread` is 4 at y = 22 and
    // nears 26 at y = 66. The factor `Next() * 2 - 1` turns a value from 0 to 1 into one from -1
    // to 1.
    for (int k = 0; k < 14; ++k) {
        const float y = 22 + lights.Next() * 44, spread = (y - 14) * 0.5f;
        const float x = 60 + (lights.Next() * 2 - 1) * spread;
        p.G(p.C(x, y, 1.4f), bulbs[k % 4], 0.8f, 2.5f);
        p.F(p.C(x, y, 1.4f), bulbs[k % 4]);
    }
    // Star is called directly rather than through the pen, so its centre is converted with P and
    // its radii are multiplied by the pen's scale. The turn of -pi / 2 makes a point face upwards,
    // as y grows downwards.
    const Sdf star = Star(p.P(60, 13), 5, 6 * p.s, 2.6f * p.s, -kPi / 2);
    p.G(star, 0xFFE060u, 0.8f, 4);
    p.F(star, 0xFFE870u);
    // Presents.
    p.F(p.B(40, 76, 6, 5, 0.5f), 0xE03040u);
    p.F(p.B(40, 76, 1, 5), 0xFFE060u);
    p.F(p.B(82, 77, 5, 4, 0.5f), 0x3060E0u);
    p.F(p.B(82, 77, 5, 0.8f), 0xFFFFFF);
}

// The wheel, tent and balloons are drawn down to their full length, and the grass is painted last
// to cover their feet.
void FairScene(Pen& p)
{
    p.Band(0, 70, 0xFF9AC8u, 0xFFE0B0u);
    // The wheel.
    p.F(p.Poly({{40, 78}, {44, 78}, {58, 40}, {56, 40}}), 0x806080u);
    p.F(p.Poly({{76, 78}, {72, 78}, {58, 40}, {60, 40}}), 0x806080u);
    p.F(p.R(58, 38, 28, 1.2f), 0xF8F8FFu);
    // Twelve spokes, 30 degrees apart, run from the hub at (58, 38) to the rim's radius of 28.
    for (int k = 0; k < 12; ++k) {
        const float a = float(k) * kPi / 6;
        p.F(p.Line({58, 38}, {58 + 28 * std::cos(a), 38 + 28 * std::sin(a)}, 0.35f), 0xF8F8FFu);
    }
    const std::uint32_t cabins[] = {0xFF5060u, 0x40A8FFu, 0xFFD040u, 0x60D070u};
    // The eight cabins circle a centre three units below the hub, at y = 41 instead of 38, so that
    // they hang from the rim. The extra 0.2 radians keeps them from lining up with the spokes.
    for (int k = 0; k < 8; ++k) {
        const float a = float(k) * kPi / 4 + 0.2f;
        p.F(p.B(58 + 28 * std::cos(a), 41 + 28 * std::sin(a), 3.2f, 2.8f, 1.2f), cabins[k % 4]);
    }
    p.F(p.C(58, 38, 3), 0xF0C040u);
    // A striped tent.
    const Sdf tent = p.Poly({{88, 78}, {118, 78}, {118, 60}, {103, 44}, {88, 60}});
    p.F(tent, 0xFFFFFF);
    // Four stripes, each 4 wide and 8 apart, are clipped to the tent's outline, so their tops
    // follow the sloping roof.
    for (int k = 0; k < 4; ++k)
        p.F(Intersect(tent, p.B(91 + float(k) * 8, 62, 2, 20)), 0xF03850u);
    p.F(p.Poly({{101, 44}, {105, 44}, {103, 36}}), 0xF0C040u);
    // Balloons.
    for (int k = 0; k < 3; ++k) {
        // The three strings start under their own balloons and meet at (18, 62), as if held in one
        // hand. The middle balloon is set 6 lower.
        const float x = 12 + float(k) * 8, y = 26 + float(k % 2) * 6;
        p.F(p.Line({x, y + 5}, {18, 62}, 0.2f), 0x604050u);
        p.F(p.C(x, y, 4.5f), cabins[k]);
        p.F(p.C(x - 1.4f, y - 1.6f, 1.2f), 0xFFFFFF, 0.7f);
    }
    // The grass begins at y = 68 and hides the wheel's legs and the tent's wall, which reach down
    // to 78. Moving it earlier would leave them standing on top of it.
    p.V(p.B(60, 80, 62, 12), 0x70C060u, 0x489840u, 68, 92);
}

void PolarScene(Pen& p)
{
    p.Band(0, 60, 0x061028u, 0x183060u);
    // Three ribbons of northern light, each starting 6 units lower than the one before. Adding
    // `band` to the sine's angle shifts the waves so that the ribbons do not run parallel.
    for (int band = 0; band < 3; ++band) {
        std::vector<Vec> corners;
        for (int k = 0; k <= 12; ++k) {
            const float x = float(k) * 10;
            corners.push_back({x, 14 + float(band) * 6 + 6 * std::sin(float(k) * 0.7f + float(band))});
        }
        // The lower edge goes back from right to left, which closes the outline without crossing
        // itself. It reads only the first 13 corners, the upper edge, and these keep their places
        // while new ones are appended.
        for (int k = 12; k >= 0; --k)
            corners.push_back({float(k) * 10, corners[std::size_t(k)].y + 5});
        p.G(p.Poly(corners), band == 1 ? 0x60A0FFu : 0x40FFA0u, 0.5f, 4);
        p.F(p.Poly(corners), band == 1 ? 0x70B0FFu : 0x50F0A0u, 0.45f);
    }
    p.V(p.Poly({{0, 60}, {120, 56}, {120, 90}, {0, 90}}), 0xE8F8FFu, 0xA8D0F0u, 56, 90);
    // An igloo.
    const Sdf igloo = Minus(p.C(86, 70, 16), p.B(86, 82, 18, 8));
    p.F(igloo, 0xF4FCFFu);
    // The lines between the blocks are drawn wider than the igloo and clipped to it, so their ends
    // follow the dome.
    for (const float y : {62.0f, 68.0f})
        p.F(Intersect(igloo, p.B(86, y, 18, 0.4f)), 0x90B8D8u);
    p.F(Union(p.B(86, 70, 5, 4), p.C(86, 66, 5)), 0x284060u);
    // Ice flowers.
    for (const float x : {20.0f, 38.0f}) {
        p.F(p.Line({x, 76}, {x, 62}, 0.4f), 0x80C8E8u);
        // The flower is a raw star in canvas pixels, hence the conversion with P and the scale. It
        // is painted after the stem and covers its upper end.
        const Sdf flower = Star(p.P(x, 60), 6, 5 * p.s, 1.8f * p.s, 0);
        p.G(flower, 0x80F0FFu, 0.7f, 3);
        p.F(flower, 0xD8FCFFu);
    }
    // A penguin.
    p.F(Union(p.C(58, 70, 5), p.C(58, 63, 3.4f)), 0x101828u);
    p.F(p.C(58, 71, 3.2f), 0xFFFFFF);
    p.F(p.Poly({{58, 64}, {61, 65}, {58, 66}}), 0xFFA020u);
}

// The pyramid stands between two pillars at dusk. The sand is painted after the pyramid and before
// the pillars and torches, which stand in front of it.
void TombScene(Pen& p)
{
    p.Band(0, 62, 0x100830u, 0xE06838u);
    p.G(p.C(92, 52, 6), 0xFFE0A0u, 0.8f, 6);
    p.F(p.C(92, 52, 6), 0xFFF0C0u);
    // The pyramid in steps, its eye glowing.
    for (int step = 0; step < 8; ++step) {
        // A step is 5 high and 4.4 narrower on each side than the one below. The lowest has a half
        // width of 38 at y = 60, and the eighth one of 7.2, with its top at y = 20.
        const float y = 60 - float(step) * 5, half = 38 - float(step) * 4.4f;
        p.F(p.B(60, y - 2.5f, half, 2.5f), step % 2 ? 0xB08850u : 0x9A7444u);
    }
    p.G(p.C(60, 30, 1.8f), 0x60FFFFu, 0.9f, 3);
    p.F(p.C(60, 30, 1.8f), 0xC0FFFFu);
    p.V(p.B(60, 76, 62, 15), 0xC8A060u, 0x987040u, 61, 91);
    for (const float x : {14.0f, 106.0f}) {
        p.V(p.B(x, 44, 9, 44), 0xD8B070u, 0x8A6030u, 0, 88);
        // Six rows of marks, 12 units apart, are repeated down the pillar. Everything is placed
        // relative to the pillar's `x`, so both pillars are alike.
        for (int k = 0; k < 6; ++k) {
            const float y = 12 + float(k) * 12;
            p.F(p.B(x, y, 5, 0.6f), 0x3060A0u);
            p.F(p.C(x - 2, y + 5, 1.2f), 0x402010u);
            p.F(p.B(x + 2, y + 5, 1, 2), 0x402010u);
        }
    }
    // Torches.
    for (const float x : {32.0f, 88.0f}) {
        p.F(p.B(x, 62, 0.9f, 16), 0x402010u);
        // A circle and a triangle that shares its widest line form a flame with its tip at y = 36.
        // The gradient below takes the same range, 36 to 48, for its colours.
        const Sdf flame = Union(p.C(x, 45, 3), p.Poly({{x - 3, 45}, {x + 3, 45}, {x, 36}}));
        p.G(flame, 0xFFA020u, 0.8f, 8);
        p.V(flame, 0xFFF080u, 0xFF6010u, 36, 48);
    }
}

void BallScene(Pen& p)
{
    p.Band(0, 56, 0x101010u, 0x282828u);
    for (const float x : {10.0f, 34.0f, 86.0f, 110.0f}) {
        p.V(p.B(x, 30, 4, 26), 0xFFFFFF, 0xB8B8B8u, 4, 56);
        p.F(p.B(x, 5, 6, 1.5f), 0xFFFFFF);
    }
    // The checked floor in perspective.
    for (int row = 0; row < 6; ++row) {
        // The rows of tiles deepen towards the viewer: their edges lie at y = 56, 57.5, 61, 66.5
        // and so on to 95. `y1` is the same formula for the next row, so rows meet without a gap.
        const float y0 = 56 + float(row * row) + float(row) * 0.5f;
        const float y1 = 56 + float((row + 1) * (row + 1)) + float(row + 1) * 0.5f;
        for (int col = -8; col < 8; ++col) {
            // A tile's width depends on its edge's y alone, 7 units at y = 56 and 0.6 more for
            // every unit below. The columns therefore line up from row to row and run towards one
            // point.
            const float w0 = 7 + (y0 - 56) * 0.6f, w1 = 7 + (y1 - 56) * 0.6f;
            const Sdf tile = p.Poly({{60 + float(col) * w0, y0}, {60 + float(col + 1) * w0, y0},
                                     {60 + float(col + 1) * w1, y1}, {60 + float(col) * w1, y1}});
            // The test is for 0 because `col` starts at -8 and a negative odd sum has a remainder
            // of -1 in C++. Comparing with 1 would break the pattern on the left side.
            p.F(tile, (row + col) % 2 == 0 ? 0xF4F4F4u : 0x181818u);
        }
    }
    // The chandelier.
    p.F(p.B(60, 4, 0.4f, 6), 0xC8C8C8u);
    for (int k = -2; k <= 2; ++k) {
        // The arms are set evenly, and the outer lamps hang higher: y is 16 in the middle, 14.5
        // next to it and 13 at the ends.
        const float x = 60 + float(k) * 6, y = 16 - float(std::abs(k)) * 1.5f;
        p.F(p.Line({60, 10}, {x, y}, 0.35f), 0xD0D0D0u);
        p.G(p.C(x, y, 1.3f), 0xFFFFFF, 0.9f, 4);
        p.F(p.C(x, y, 1.3f), 0xFFFFFF);
    }
    // Two dancers, one in black and one in white.
    p.F(Person(p, 52, 78, 22, false, 2), 0x080808u);
    // The white dancer would be lost on the white tiles, so the same figure grown by 0.6 is
    // painted in grey first and shows as a thin outline. The growth is in pixels, since Person
    // already returns a scaled shape.
    p.F(Grown(Person(p, 68, 78, 21, true, 1), 0.6f), 0x505050u);
    p.F(Person(p, 68, 78, 21, true, 1), 0xFFFFFF);
}

void FloatScene(Pen& p)
{
    p.Band(0, 64, 0x80C8FFu, 0xE0F4FFu);
    // The street's houses going by.
    const std::uint32_t fronts[6] = {0xE07060u, 0xF0C060u, 0x70B0E0u, 0xA0D080u, 0xE090C0u, 0xF0F0E0u};
    for (int k = 0; k < 6; ++k) {
        // The houses' heights come from (k * 7) % 4, which runs 0, 3, 2, 1, 0, 3. Their tops are
        // then at y = 10, 25, 20, 15, 10 and 25.
        const float x = 10 + float(k) * 20, top = 10 + float((k * 7) % 4) * 5;
        p.F(p.B(x, (top + 64) / 2, 10, (64 - top) / 2), fronts[k]);
        // Window rows are added every 9 units until y reaches 58, so a tall house gets more of
        // them than a low one.
        for (float y = top + 5; y < 58; y += 9) {
            p.F(p.B(x - 4.5f, y, 2.2f, 2.6f), 0x304860u);
            p.F(p.B(x + 4.5f, y, 2.2f, 2.6f), 0x304860u);
        }
    }
    p.V(p.B(60, 80, 62, 12), 0x909098u, 0x606068u, 68, 92);
    // The float: a deck with wheels, edged with flowers, a tier of them and
    // a crown on top.
    p.V(p.B(60, 68, 54, 12, 3), 0xFF70B0u, 0xC03078u, 56, 80);
    for (const float x : {22.0f, 98.0f}) {
        p.F(p.C(x, 80, 5.5f), 0x202020u);
        p.F(p.C(x, 80, 2.2f), 0xC0C0C0u);
    }
    p.V(p.B(60, 46, 30, 10, 3), 0xFFFFFF, 0xF0D0E8u, 36, 56);
    const std::uint32_t petals[] = {0xFF4080u, 0xFFD030u, 0xFF8030u, 0xC060F0u, 0xFF60C0u};
    for (int k = 0; k < 13; ++k) {
        const float x = 9 + float(k) * 8.5f;
        // The turn is k radians, which leaves neighbouring flowers at different angles, so the row
        // does not look stamped.
        const Sdf bloom = Star(p.P(x, 57), 5, 4.2f * p.s, 2.4f * p.s, float(k));
        p.F(bloom, petals[k % 5]);
        p.F(p.C(x, 57, 1.2f), 0xFFF080u);
    }
    for (int k = 0; k < 5; ++k) {
        // The middle flower is lifted to y = 30, the two beside it lie at 34 and the outer two at
        // 32, which gives the outline of a crown.
        const float x = 40 + float(k) * 10, y = 36 - (k == 2 ? 6.0f : float(std::abs(k - 2)) * 2);
        const Sdf bloom = Star(p.P(x, y), 6, 5.5f * p.s, 3 * p.s, float(k) * 0.5f);
        p.F(bloom, petals[(k + 2) % 5]);
        p.F(p.C(x, y, 1.6f), 0xFFF8A0u);
    }
    Scatter confetti(21);
    for (int k = 0; k < 24; ++k) {
        const float x = confetti.Next() * 120, y = confetti.Next() * 34;
        p.F(p.B(x, y, 1, 0.5f), petals[k % 5], 0.9f);
    }
}

void ContestScene(Pen& p)
{
    p.Band(0, 90, 0x100828u, 0x2A1050u);
    const std::uint32_t beams[] = {0x40C0FFu, 0xFF50C0u, 0xFFE040u, 0x60FF90u};
    for (int k = 0; k < 4; ++k) {
        // The four beams start across the whole width, at x = 8 to about 112, and end close
        // together, at 42, 54, 66 and 78, so they cross over the floor's middle.
        const float from = 8 + float(k) * 34.7f, to = 60 + (float(k) - 1.5f) * 12;
        // The light fades with the pixel's y. The divisor of 70 lies beyond the beam's end at 62,
        // so a faint trace of light is left where it meets the floor.
        p.c.Fill(p.Poly({{from - 2, 0}, {from + 2, 0}, {to + 8, 62}, {to - 8, 62}}),
                 [&](Vec q, float) { return Rgb(beams[k], 0.4f * (1 - q.y / (70 * p.s))); });
    }
    // The lit floor of squares and the crowd in front.
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 8; ++col) {
            // A row's squares are wider the nearer it is: 8, 11 and 14 units. Measuring from
            // column 3.5 keeps the eight of them centred, so the first row's centres span x = 32
            // to 88.
            const float w = 8 + float(row) * 3, x = 60 + (float(col) - 3.5f) * w, y = 60 + float(row) * 6;
            p.F(p.B(x, y, w / 2 - 0.5f, 2.6f, 0.6f), beams[(row + col) % 4], 0.8f);
        }
    // A gold cup above the floor.
    const Sdf cup = Union(Minus(p.C(60, 30, 8), p.B(60, 20, 10, 8)), p.B(60, 40, 1.5f, 4));
    p.G(Union(cup, p.B(60, 45, 6, 1.5f, 0.5f)), 0xFFE060u, 0.8f, 5);
    p.V(Union(cup, p.B(60, 45, 6, 1.5f, 0.5f)), 0xFFF0A0u, 0xD09010u, 22, 47);
    p.F(p.R(50, 30, 3, 0.8f), 0xE0B030u);
    p.F(p.R(70, 30, 3, 0.8f), 0xE0B030u);
    // The crowd stands with its feet at y = 94, below the view, so the figures are cut off at the
    // bottom. Heights vary between 20, 22 and 24, and every third figure raises its arms.
    for (int k = 0; k < 12; ++k)
        p.F(Person(p, 5 + float(k) * 10, 94, 20 + float(k % 3) * 2, k % 2 == 0, k % 3 == 0 ? 1 : 0), 0x0A0418u);
}

// The stadium at night under its floodlights: both of its scene numbers
// build the same stage.
void PitchScene(Pen& p)
{
    p.Band(0, 30, 0x081430u, 0x203060u);
    // The stand and its crowd.
    p.V(p.B(60, 26, 62, 8), 0x606878u, 0x404858u, 18, 34);
    Scatter crowd(33);
    for (int k = 0; k < 70; ++k) {
        const float x = crowd.Next() * 120, y = 20 + crowd.Next() * 12;
        p.F(p.C(x, y, 0.9f), 0xA0A8C0u, 0.9f);
    }
    for (int k = 0; k < 8; ++k) {
        // The mown stripes are 15 wide halfway down and are squeezed to 0.7 of their distance from
        // the middle at the far end, stretched to 1.3 at the near end. The edge at x = 0 thus runs
        // from 18 to -18.
        const Sdf stripe = p.Poly({{float(k) * 15 - (float(k) * 15 - 60) * 0.3f, 34},
                                   {float(k + 1) * 15 - (float(k + 1) * 15 - 60) * 0.3f, 34},
                                   {float(k + 1) * 15 + (float(k + 1) * 15 - 60) * 0.3f, 90},
                                   {float(k) * 15 + (float(k) * 15 - 60) * 0.3f, 90}});
        p.F(stripe, k % 2 ? 0x2E9A3Cu : 0x38B048u);
    }
    p.F(p.Line({0, 62}, {120, 62}, 0.5f), 0xFFFFFF);
    p.F(p.R(60, 62, 12, 0.5f), 0xFFFFFF);
    // The goal at the far end.
    p.F(Minus(p.B(60, 30, 12, 6), p.B(60, 31, 11, 5.5f)), 0xFFFFFF);
    // The net's upright threads are drawn at 0.6 opacity inside the goal, so the grass behind
    // still shows through.
    for (int k = 0; k < 6; ++k)
        p.F(p.B(50 + float(k) * 4, 31, 0.2f, 5), 0xFFFFFF, 0.6f);
    // The ball.
    p.F(p.C(70, 76, 4), 0xFFFFFF);
    // The ball's dark patch is a star in canvas pixels, with radii small enough to stay within the
    // white disc.
    p.F(Star(p.P(70, 76), 5, 1.8f * p.s, 1.0f * p.s, 0), 0x202020u);
    for (const float x : {8.0f, 112.0f}) {
        p.F(p.B(x, 14, 0.8f, 12), 0x505868u);
        p.G(p.B(x, 3, 5, 2.5f, 1), 0xFFFFF0u, 0.9f, 8);
        p.F(p.B(x, 3, 5, 2.5f, 1), 0xFFFFF0u);
    }
}

void SeaScene(Pen& p)
{
    p.Band(0, 90, 0x40B0E8u, 0x082860u);
    for (int k = 0; k < 4; ++k) {
        const float x = 20 + float(k) * 26;
        // The shafts of light lean to the right and fade from 0.18 at the surface to nothing at y
        // = 90.
        p.c.Fill(p.Poly({{x - 4, 0}, {x + 4, 0}, {x + 14, 90}, {x + 4, 90}}),
                 [&](Vec q, float) { return Rgb(0xFFFFFF, 0.18f * (1 - q.y / (90 * p.s))); });
    }
    p.V(Union(p.C(20, 110, 36), p.C(96, 112, 38)), 0xE8D090u, 0xB09050u, 76, 90);
    // Weed and coral.
    for (int k = 0; k < 3; ++k) {
        const float x = 10 + float(k) * 6;
        std::vector<Vec> corners;
        // The weed's left edge is built upwards and its right edge downwards, 1.6 to the side, to
        // give one closed outline. Adding k to the sine's angle makes the three plants sway
        // differently.
        for (int i = 0; i <= 6; ++i)
            corners.push_back({x + 2 * std::sin(float(i) + float(k)), 84 - float(i) * 7});
        for (int i = 6; i >= 0; --i)
            corners.push_back({corners[std::size_t(i)].x + 1.6f, corners[std::size_t(i)].y});
        p.F(p.Poly(corners), 0x30B060u);
    }
    // The coral's three branches start from one root at (98, 84) and are 14 long. The angle is
    // measured from straight up, so -0.6 leans left and 0.6 right.
    for (const float a : {-0.6f, 0.0f, 0.6f})
        p.F(p.Line({98, 84}, {98 + 14 * std::sin(a), 84 - 14 * std::cos(a)}, 1.4f), 0xFF6080u);
    p.F(p.C(98, 84, 3), 0xFF6080u);
    // Fish.
    const auto fish = [&](float x, float y, float size, std::uint32_t colour) {
        p.F(Union(Box(p.P(x, y), p.P(size, size * 0.55f), size * 0.55f * p.s),
                  p.Poly({{x + size * 0.8f, y},
                          {x + size * 1.6f, y - size * 0.6f},
                          {x + size * 1.6f, y + size * 0.6f}})),
            colour);
        p.F(p.C(x - size * 0.5f, y - size * 0.1f, size * 0.15f), 0x102030u);
    };
    fish(46, 30, 6, 0xFFA020u);
    fish(70, 46, 4.5f, 0xFFE040u);
    fish(36, 56, 4, 0xFF70C0u);
    // Six bubbles rise from y = 40 to 10, swinging between x = 82 and 85, and their radius grows
    // from 0.8 to 2.05 on the way.
    for (int k = 0; k < 6; ++k)
        p.F(p.R(82 + float(k % 2) * 3, 40 - float(k) * 6, 0.8f + float(k) * 0.25f, 0.3f), 0xE0F8FFu, 0.9f);
}

void MagicScene(Pen& p)
{
    p.Band(0, 64, 0x2A1050u, 0x4A2080u);
    p.Band(64, 90, 0x3A1848u, 0x200828u);
    // A shelf of books.
    p.F(p.B(22, 36, 18, 22, 1), 0x5A3018u);
    const std::uint32_t books[] = {0xD03040u, 0x3070D0u, 0x40A050u, 0xE0B030u, 0x9040C0u};
    // Three shelves of seven books. Adding the shelf's number to k shifts both the colours and the
    // heights, so the shelves do not repeat one another.
    for (int shelf = 0; shelf < 3; ++shelf)
        for (int k = 0; k < 7; ++k)
            p.F(p.B(8 + float(k) * 4.5f, 22 + float(shelf) * 14, 1.8f, 5 - float((k + shelf) % 3) * 0.6f),
                books[(k + shelf) % 5]);
    // The moon and stars over the window.
    p.F(p.B(96, 22, 16, 14, 6), 0x101838u);
    // The crescent is truly cut out here, so the window's dark pane shows in the gap and no
    // covering disc has to match its colour.
    p.F(Minus(p.C(96, 22, 7), p.C(99, 20, 6)), 0xFFF0B0u);
    // A crystal ball on its table.
    p.F(p.B(64, 74, 18, 2, 1), 0x6A3A20u);
    p.F(p.B(64, 84, 3, 10), 0x6A3A20u);
    p.F(p.Poly({{56, 72}, {72, 72}, {68, 66}, {60, 66}}), 0xC09040u);
    p.G(p.C(64, 56, 11), 0x80E0FFu, 0.8f, 8);
    // `d` is the distance to the ball's edge, negative inside. The first factor is thus 0 at the
    // centre and 1 at the rim, held to 1 on the softened edge, and the second grows towards the
    // foot. The ball is bright in its middle and darkest at the bottom.
    p.c.Fill(p.C(64, 56, 11), [&](Vec q, float d) {
        return Lerp(Rgb(0xE8FFFF, 0.95f), Rgb(0x6060E0, 0.85f), std::min(1.0f, (d + 11 * p.s) / (11 * p.s)) *
                                                                    (0.5f + 0.5f * q.y / (67 * p.s)));
    });
    Scatter sparks(17);
    for (int k = 0; k < 10; ++k) {
        const float x = 44 + sparks.Next() * 60, y = 8 + sparks.Next() * 40;
        const Sdf spark = Star(p.P(x, y), 4, 2.2f * p.s, 0.6f * p.s, 0);
        p.F(spark, 0xFFF0A0u);
    }
}

void CityScene(Pen& p)
{
    p.Band(0, 70, 0x0A0A28u, 0x3A1858u);
    Scatter windows(41);
    const float tops[] = {20, 8, 26, 14, 4, 22, 12, 30};
    for (int k = 0; k < 8; ++k) {
        // Eight towers, 14 wide and 15 apart, take their tops from the table by number, so its
        // length and the loop's count belong together.
        const float x = float(k) * 15 + 7, top = tops[k];
        p.F(p.B(x, (top + 70) / 2, 7, (70 - top) / 2), k % 2 ? 0x1C1C40u : 0x282850u);
        // One value decides whether a window is lit, and a second one for its colour is drawn only
        // if it is. Changing the share of lit windows therefore shifts the sequence for the
        // windows that follow, not just their number.
        for (float y = top + 4; y < 66; y += 5)
            for (int c = -1; c <= 1; ++c)
                if (windows.Next() < 0.55f)
                    p.F(p.B(x + float(c) * 4, y, 1.2f, 1.4f), windows.Next() < 0.5f ? 0xFFE890u : 0x90E0FFu, 0.9f);
    }
    // Neon signs.
    p.G(p.B(22, 40, 6, 3, 1), 0xFF40C0u, 0.9f, 4);
    p.F(p.B(22, 40, 6, 3, 1), 0xFF80E0u);
    p.G(p.B(96, 34, 4, 8, 1), 0x40F0FFu, 0.9f, 4);
    p.F(p.B(96, 34, 4, 8, 1), 0xA0FFFFu);
    // The street with light trails.
    p.V(p.B(60, 80, 62, 10), 0x282830u, 0x101014u, 70, 90);
    // The tail lights' trail is red and further off, the headlights' one pale and nearer. Both run
    // the full width, over the street painted before them.
    p.G(p.B(60, 76, 62, 0.5f), 0xFF3020u, 0.9f, 3);
    p.F(p.B(60, 76, 62, 0.5f), 0xFF6040u);
    p.G(p.B(60, 84, 62, 0.6f), 0xFFF0C0u, 0.9f, 3);
    p.F(p.B(60, 84, 62, 0.6f), 0xFFFFF0u);
}

void SubwayScene(Pen& p)
{
    p.Band(0, 60, 0xD8E4EAu, 0xB0C0C8u);
    // Upright and level joints, 10 units apart, make the wall's tiles. They are drawn first, so
    // that the train and the sign cover them.
    for (int k = 0; k < 12; ++k)
        p.F(p.B(float(k) * 10 + 5, 30, 0.3f, 30), 0x98A8B0u);
    for (int k = 0; k < 6; ++k)
        p.F(p.B(60, float(k) * 10 + 5, 62, 0.3f), 0x98A8B0u);
    // The train with its windows and stripe.
    p.V(p.B(56, 40, 54, 18, 4), 0xF0F4F8u, 0xB8C4CCu, 22, 58);
    p.F(p.B(56, 48, 54, 2.5f), 0x1870D0u);
    p.F(p.B(56, 52, 54, 1.2f), 0xF04040u);
    // Six windows at a spacing of 17 run from x = 12 to 97, within the train's body from 2 to 110.
    for (int k = 0; k < 6; ++k)
        p.F(p.B(12 + float(k) * 17, 34, 6, 6, 1), 0x203040u);
    p.F(p.B(112, 40, 3, 16, 1), 0x203040u);
    // The platform and its yellow edge.
    p.V(p.Poly({{0, 62}, {120, 62}, {120, 90}, {0, 90}}), 0x8890A0u, 0x5A6070u, 62, 90);
    p.F(p.B(60, 63, 62, 1.5f), 0xFFD020u);
    p.F(p.B(60, 60, 62, 2), 0x303840u);
    // A sign.
    p.F(p.B(30, 8, 12, 4, 1), 0x1860C0u);
    p.F(p.C(21, 8, 2.5f), 0xFFFFFF);
    p.F(p.B(33, 8, 7, 0.8f), 0xFFFFFF);
}

// The view looks from a deck across the water. The city comes first, then the water and upper
// deck, and the nearer boards and rail cover what reaches below them.
void ShipScene(Pen& p)
{
    p.Band(0, 50, 0x060A20u, 0x1A2050u);
    // The city along the bank, its windows lit.
    Scatter windows(43);
    for (int k = 0; k < 10; ++k) {
        // Only the tops are drawn by chance, between y = 14 and 32. The towers are 12 wide and 12
        // apart, so they stand side by side without gaps.
        const float x = float(k) * 12 + 6, top = 14 + windows.Next() * 18;
        p.F(p.B(x, (top + 46) / 2, 6, (46 - top) / 2), 0x1A2244u);
        // About three windows in four are lit. A lit one is also moved sideways by up to 2 units
        // either way, which breaks up the straight column and still stays within the tower's half
        // width of 6.
        for (float y = top + 3; y < 44; y += 4)
            if (windows.Next() < 0.75f)
                p.F(p.B(x - 2 + windows.Next() * 4, y, 0.9f, 1.1f), 0xFFE090u, 0.9f);
    }
    p.V(p.B(60, 48, 62, 3), 0x102858u, 0x0A1838u, 45, 51);
    // The upper deck with its lit windows and the neon sign on it.
    p.F(p.B(60, 42, 34, 12, 1), 0xE8E8F0u);
    for (int k = 0; k < 7; ++k)
        p.F(p.B(36 + float(k) * 8, 44, 2.6f, 3, 0.4f), 0xFFE890u);
    p.G(p.B(60, 27, 16, 3, 1), 0xFF40C0u, 0.9f, 4);
    p.F(p.B(60, 27, 16, 3, 1), 0xFF80E0u);
    // Paper lanterns strung over the deck.
    for (int k = 0; k < 9; ++k) {
        // The lanterns run from x = 6 to 114, and the sine lifts and drops them by up to 4 around
        // y = 12, like a slack string.
        const float x = 6 + float(k) * 13.5f, y = 12 + 4 * std::sin(float(k) * 0.9f);
        p.G(p.C(x, y, 2.4f), 0xFF6030u, 0.7f, 3);
        p.F(p.C(x, y, 2.4f), k % 2 ? 0xF03020u : 0xFFC040u);
    }
    // The lower deck's boards and its rails.
    p.V(p.Poly({{0, 58}, {120, 58}, {120, 90}, {0, 90}}), 0xC08048u, 0x7A4A24u, 58, 90);
    // The boards' seams fan out as on the stage: the first goes from x = 0 to -8, the last from
    // 117 to about 125.
    for (int k = 0; k < 10; ++k)
        p.F(p.Line({float(k) * 13, 58}, {float(k) * 13 - 8 + float(k) * 1.8f, 90}, 0.3f), 0x603818u, 0.7f);
    p.F(p.B(60, 55, 62, 0.8f), 0xD8D8E0u);
    for (int k = 0; k < 16; ++k)
        p.F(p.B(float(k) * 8 + 2, 57, 0.5f, 2.4f), 0xD8D8E0u);
    // Lifebuoys on the rail.
    for (const float x : {16.0f, 104.0f}) {
        p.F(p.R(x, 56, 4.2f, 1.6f), 0xF03030u);
        // Crossing two bars and clipping them to the ring gives its four white bands. The ring is
        // built again with the same numbers, so both lines have to change together.
        p.F(Intersect(p.R(x, 56, 4.2f, 1.6f), Union(p.B(x, 56, 6, 0.9f), p.B(x, 56, 0.9f, 6))), 0xFFFFFF);
    }
}

// The picture for a random pick: scattered sparks, two dice and a large question mark, which is
// painted last and lies over the rest.
void RandomScene(Pen& p)
{
    p.Band(0, 90, 0x5A2090u, 0x1A0830u);
    Scatter dots(3);
    for (int k = 0; k < 24; ++k) {
        const float x = dots.Next() * 120, y = dots.Next() * 90;
        const Sdf spark = Star(p.P(x, y), 4, 2 * p.s, 0.5f * p.s, 0);
        p.F(spark, 0xFFE8FFu, 0.7f);
    }
    // Two dice and a question mark.
    const auto die = [&](float x, float y, float half, float turn, int pips) {
        // The die's face is a square from -1 to 1 with rounded corners, then moved, scaled to
        // `half` and turned. The corner's 0.25 is scaled with it.
        const Sdf face = Placed(Box({0, 0}, {1, 1}, 0.25f), p.P(x, y), half * p.s, turn);
        p.G(face, 0x000000, 0.5f, 3);
        p.F(face, 0xFFFFFF);
        // The pips are drawn with the pen and not through Placed, so they are turned here by hand
        // with the same angle. `u` and `v` count in half widths of the die: 0.5 is midway between
        // its centre and its side.
        const float c = std::cos(turn), s = std::sin(turn);
        const auto pip = [&](float u, float v) {
            p.F(p.C(x + (u * c - v * s) * half, y + (u * s + v * c) * half, half * 0.18f), 0xD02040u);
        };
        // An odd number has a centre pip, more than one adds a diagonal pair and more than three
        // the other pair. Five gives all five and three gives the centre with one diagonal, which
        // suits numbers from 1 to 5.
        if (pips % 2)
            pip(0, 0);
        if (pips > 1) {
            pip(-0.5f, -0.5f);
            pip(0.5f, 0.5f);
        }
        if (pips > 3) {
            pip(0.5f, -0.5f);
            pip(-0.5f, 0.5f);
        }
    };
    die(28, 64, 11, -0.3f, 5);
    die(94, 62, 10, 0.25f, 3);
    // The mark's height follows the picture's scale, so it is 60 pixels in a picture 120 wide and
    // 52 in one of 104. As in Caption, this first layout is just for measuring.
    auto mark = SetText("?", int(60 * p.s), {0, 0});
    if (mark) {
        const Vec at{std::round(p.P(60, 0).x - mark->width / 2), std::round(p.P(0, 40).y - mark->height / 2)};
        const auto text = SetText("?", int(60 * p.s), at);
        // The glow goes under the letter, and the gradient is measured in canvas pixels from the
        // picture's top, not from the letter's.
        p.c.Glow(text->shape, Rgb(0xFFD060, 0.8f), 6 * p.s);
        p.c.Fill(text->shape, [&](Vec q, float) { return Lerp(Rgb(0xFFF4B0), Rgb(0xF09020), q.y / (70 * p.s)); });
    }
}

using SceneDrawer = std::function<void(Pen&)>;

// The scenes by scene number, each a view of the stage the song builds for
// that number, and their names as the room shows them.
const std::vector<SceneDrawer>& Scenes()
{
    // The list is built at the first call and kept. A scene's place is its number less one, and it
    // must stay in step with kSceneNames and with the loops to 19 that read both.
    static const std::vector<SceneDrawer> scenes = {
        StreetScene,  LaneScene,      GarageScene,  StageScene,    BeachScene,
        ChristmasScene, FairScene,    PolarScene,   TombScene,     BallScene,
        FloatScene,   ContestScene,   PitchScene,   PitchScene,
        SeaScene,     MagicScene,     CityScene,    SubwayScene,   ShipScene,
    };
    return scenes;
}

// These are in the same order as the scene list. The 13th and 14th share a name as they share a
// drawer.
constexpr const char* kSceneNames[19] = {"步行街",   "新天地",   "车库",     "舞台",   "海滩",
                                         "圣诞夜",   "游乐场",   "极地花园", "埃及古墓", "黑白舞会",
                                         "花车",     "舞林大会", "足球场",   "足球场", "海底",
                                         "魔法屋",   "繁华街道", "都市地铁", "豪华邮轮"};

// A scene of w x h, rounded at its corners, with its name on a band at
// its foot when `name` is given.
platform::Image ScenePicture(const SceneDrawer& draw, int w, int h, const char* name)
{
    Canvas scene(w, h);
    // The scale comes from the width alone. A picture of 120 x 90 shows the whole view at scale 1,
    // while one of 104 x 76 has a scale of about 0.87 and shows some 87.7 of the 90 units, losing
    // a strip at the foot.
    Pen pen{scene, float(w) / 120.0f};
    draw(pen);
    if (name) {
        // The band is 16 pixels high whatever the picture's size, half of it above the text's
        // centre line. The name may take the width less 4 pixels at each side before it is made
        // smaller.
        scene.Fill(Box({float(w) / 2, float(h) - 8}, {float(w) / 2, 8}, 0), Rgb(0x140820, 0.62f));
        Caption(scene, name, 12, {float(w) / 2, float(h) - 8}, float(w) - 8, Rgb(0xFFFFFF), 0);
    }
    // Cut to a rounded card.
    Canvas card(w, h);
    // The scene is painted square and cut afterwards, because its shapes run over the edges. The
    // card's own colour does not matter, as only its alpha is read.
    const Sdf box = WholeBox(float(w), float(h), 5, 0);
    card.Fill(box, Rgb(0xFFFFFF));
    platform::Image picture = scene.ToImage();
    const platform::Image mask = card.ToImage();
    // The alphas are multiplied and the colour bits kept. Inside the card 255 * 255 / 255 leaves
    // 255, outside the result is 0, and a corner pixel half covered gets about 128. Both canvases
    // have the same size, so one index serves for both.
    for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
        const std::uint32_t a = mask.pixels[i] >> 24;
        const std::uint32_t p = picture.pixels[i];
        picture.pixels[i] = (p & 0x00FFFFFFu) | (((p >> 24) * a / 255) << 24);
    }
    return picture;
}

} // namespace

namespace {

// A check box's pictures under the names of a button's states: off at
// rest, lit under the mouse, on when pushed, and greyed.
std::vector<SamplePicture> CheckSet(const std::string& stem, int w, int h, float radius, Hue off, Hue on)
{
    // The four names follow a button's states, but pushed stands for a checked box and so takes
    // the `on` colours. Hover is the `off` face moved a quarter of the way to white.
    return {
        {stem + "Normal.an", One(Face(w, h, off.top, off.bottom, off.rim, radius))},
        {stem + "Hover.an", One(Face(w, h, Mix(off.top, 0xFFFFFFFFu, 0.25), Mix(off.bottom, 0xFFFFFFFFu, 0.25),
                                     0xFFFFFFFFu, radius))},
        {stem + "Pushed.an", One(Face(w, h, on.top, on.bottom, on.rim, radius))},
        // Out of reach: a faint slate face, without the hue or the bright rim
        // of the states in reach.
        {stem + "Gray.an", One(Face(w, h, 0xFF34303Au, 0xFF2A2630u, 0xFF55505Cu, radius, 0.55f))},
    };
}

// A small arrow button pointing left or right in four states.
std::vector<SamplePicture> ArrowSet(const std::string& stem, int w, int h, bool right)
{
    const auto draw = [&](std::uint32_t top, std::uint32_t bottom, std::uint32_t rim, std::uint32_t ink) {
        // The radius is half the shorter side less one, so a square button becomes nearly round.
        const platform::Image face = Face(w, h, top, bottom, rim, float(std::min(w, h)) / 2 - 1);
        const float cx = float(w) / 2, cy = float(h) / 2, r = float(std::min(w, h)) * 0.26f;
        // The triangle reaches r towards its point and 0.7 r back, which puts the bulk of the
        // arrow on the button's middle.
        const Sdf tri = right ? Polygon({{cx - r * 0.7f, cy - r}, {cx + r, cy}, {cx - r * 0.7f, cy + r}})
                              : Polygon({{cx + r * 0.7f, cy - r}, {cx - r, cy}, {cx + r * 0.7f, cy + r}});
        platform::Image image = face;
        Canvas mark(w, h);
        // Face returns a finished image and not a canvas, so the arrow is drawn on a canvas of its
        // own and blended in pixel by pixel.
        mark.Fill(tri, Rgb(ink));
        const platform::Image m = mark.ToImage();
        // The arrow's alpha is the share of its colour in the blend. The face's own alpha is put
        // back afterwards, so the arrow cannot change the button's outline. Pixels without any
        // arrow are skipped.
        for (std::size_t i = 0; i < image.pixels.size(); ++i) {
            const double a = double(m.pixels[i] >> 24) / 255.0;
            if (a > 0)
                image.pixels[i] =
                    (image.pixels[i] & 0xFF000000u) | (Mix(image.pixels[i], m.pixels[i], a) & 0x00FFFFFFu);
        }
        return image;
    };
    return {
        {stem + "Normal.an", One(draw(0xFF9A4ED0u, 0xFF5C2490u, 0xFFE8B8FFu, 0xFFFFFF))},
        {stem + "Hover.an", One(draw(0xFFC080F0u, 0xFF8040C0u, 0xFFFFFFFFu, 0xFFFFFF))},
        {stem + "Pushed.an", One(draw(0xFF5C2490u, 0xFF9A4ED0u, 0xFFE8B8FFu, 0xFFE8A0))},
        {stem + "Gray.an", One(draw(0xFF6A6470u, 0xFF48424Eu, 0xFF8C8890u, 0xA8A4B0))},
    };
}

// A badge of w x h in `hue` with a word on it.
platform::Image Badge(int w, int h, std::uint32_t hue, const std::string& word, int height, float alpha = 1.0f)
{
    Canvas c(w, h);
    const Sdf body = WholeBox(float(w), float(h), float(h) / 2 - 0.5f, 1.0f);
    // The body runs from a lighter to a darker shade of the one hue, so a new badge needs a single
    // colour. `alpha` applies to the body, sheen and rim, not to the word.
    const Colour light = Bright(Rgb(hue, alpha), 1.25f), dark = Bright(Rgb(hue, alpha), 0.62f);
    c.Glow(body, Rgb(0x000000, 0.45f * alpha), 1.5f);
    c.Fill(body, [&](Vec p, float) { return Lerp(light, dark, p.y / float(h)); });
    // A flat white strip in the upper half, shorter than the badge by half its height at each end,
    // gives the sheen. It is painted before the rim and the word, which stay clear of it.
    c.Fill(Box({float(w) / 2, float(h) * 0.3f}, {float(w) / 2 - float(h) / 2, float(h) * 0.16f}, float(h) * 0.16f),
           Rgb(0xFFFFFF, 0.22f * alpha));
    // The shape less itself shrunk by 1.1 leaves a rim of that width along the edge. The other
    // frames and rims here are made in the same way.
    c.Fill(Minus(body, Grown(body, -1.1f)), Rgb(0xFFFFFF, 0.8f * alpha));
    Caption(c, word, height, {float(w) / 2, float(h) / 2}, float(w) - 6, Rgb(0xFFFFFF), 1.1f,
            Bright(Rgb(hue), 0.35f));
    return c.ToImage();
}

// The host's crown in `hue`.
platform::Image Crown(std::uint32_t hue)
{
    Canvas c(26, 22);
    // The second, fourth and sixth corners are the crown's tips, and the same three points carry
    // the white balls below. Moving a tip means changing it in both places.
    const Sdf crown = Polygon({{3, 18}, {2, 6}, {8, 11}, {13, 3}, {18, 11}, {24, 6}, {23, 18}});
    c.Glow(crown, Rgb(0x000000, 0.6f), 2);
    c.Fill(crown, [&](Vec p, float) { return Lerp(Bright(Rgb(hue), 1.4f), Bright(Rgb(hue), 0.7f), p.y / 20); });
    c.Fill(Minus(crown, Grown(crown, -1.0f)), Rgb(0xFFFFFF, 0.85f));
    for (const Vec tip : {Vec{2, 6}, Vec{13, 3}, Vec{24, 6}})
        c.Fill(Circle(tip, 1.8f), Rgb(0xFFFFFF));
    c.Fill(Circle({13, 14}, 2), Rgb(0xE02850));
    return c.ToImage();
}

// The name's band under a portrait in `hue`.
platform::Image NameBand(std::uint32_t hue)
{
    Canvas c(100, 20);
    const Sdf band = WholeBox(100, 20, 9, 0.5f);
    // Both ends of the gradient keep an opacity of 0.9, so a little of what lies behind the band
    // shows through, while its rim is opaque.
    c.Fill(band, [&](Vec p, float) {
        return Lerp(Bright(Rgb(hue, 0.9f), 0.9f), Bright(Rgb(hue, 0.9f), 0.45f), p.y / 20);
    });
    c.Fill(Minus(band, Grown(band, -1.0f)), Bright(Rgb(hue), 1.3f));
    return c.ToImage();
}

// A frame of w x h around a picture well, glowing in `rim` when lit.
platform::Image LightFrame(int w, int h, std::uint32_t rim, float strength, float radius)
{
    Canvas c(w, h);
    // The frame is set in by 2.5 pixels to leave room for the glow, which would otherwise be cut
    // off at the picture's edge.
    const Sdf box = WholeBox(float(w), float(h), radius, 2.5f);
    const Sdf edge = Minus(box, Grown(box, -1.6f));
    // `strength` is the edge's opacity and also decides on the glow, which needs more than 0.5.
    // The inside is left clear, so the frame can lie over a picture.
    if (strength > 0.5f)
        c.Glow(edge, Rgb(rim, 0.8f), 3);
    c.Fill(edge, Rgb(rim, strength));
    return c.ToImage();
}

// The portrait card: the well a dancer is drawn into, under a spotlight,
// and the strip for the name.
platform::Image SeatCard()
{
    Canvas c(108, 112);
    const Sdf card = WholeBox(108, 112, 8);
    c.Fill(card, [](Vec p, float) { return Lerp(Rgb(0x4A1C68, 0.92f), Rgb(0x24082E, 0.92f), p.y / 112); });
    c.Fill(Minus(card, Grown(card, -1.2f)), Rgb(0xD088F0, 0.9f));
    // The well runs from (4, 4) to (103, 84), which is 99 x 80, the size of the clear portrait
    // picture and of the closed seat's. A change here has to be made in those too.
    const Sdf well = Box({53.5f, 44}, {49.5f, 40}, 5);
    // The light is an ellipse around (53, 20) with half axes of 50 and 70. It is strongest at its
    // centre and falls to 0 at the ellipse's edge, and the maximum with 0 keeps the corners from
    // going darker than the base colour.
    c.Fill(well, [](Vec p, float) {
        const float dx = (p.x - 53) / 50, dy = (p.y - 20) / 70;
        const float light = std::max(0.0f, 1 - (dx * dx + dy * dy));
        return Lerp(Rgb(0x120620), Rgb(0x7A3C98), light * 0.9f);
    });
    // The stage's edge the portrait stands on.
    c.Fill(Box({53.5f, 80}, {48, 3}, 2), Rgb(0xFFB0E8, 0.25f));
    return c.ToImage();
}

// A closed seat: the well shaded, a barred circle and the word.
platform::Image SeatClosed()
{
    Canvas c(99, 80);
    c.Fill(WholeBox(99, 80, 5, 0), Rgb(0x0A0410, 0.82f));
    // The bar is a box of unit length scaled to 15 and turned by 45 degrees, so its ends lie on
    // the ring of radius 16 without sticking out.
    const Sdf sign =
        Union(Ring({49.5f, 34}, 16, 2.6f), Placed(Box({0, 0}, {1, 0.14f}, 0.1f), {49.5f, 34}, 15, kPi / 4));
    c.Glow(sign, Rgb(0xFF3050, 0.6f), 3);
    c.Fill(sign, Rgb(0xFF4860));
    Caption(c, "已关闭", 12, {49.5f, 66}, 90, Rgb(0xFFD0D8));
    return c.ToImage();
}

// The room mode's icon: a symbol in a disc at the left, the name after it.
platform::Image ModeIcon(int index, int w)
{
    // `index` runs from 0 to 6 and is used for both tables without a check, so the names, the hues
    // and the cases below must be kept in one order.
    static const char* const kNames[7] = {"多人模式", "男女PK模式", "情侣模式", "倾斜模式",
                                          "反键模式", "ShowTime模式", "倾斜情侣模式"};
    static const std::uint32_t kHues[7] = {0x9A4ED0u, 0x4A80F0u, 0xF05090u, 0x30B0A0u,
                                           0xE07830u, 0xE0B020u, 0xD04070u};
    const int h = 24;
    Canvas c(w, h);
    const Sdf pill = WholeBox(float(w), float(h), 11, 0.5f);
    const Colour hue = Rgb(kHues[index]);
    c.Fill(pill, [&](Vec p, float) { return Lerp(Bright(hue, 0.75f), Bright(hue, 0.38f), p.y / float(h)); });
    c.Fill(Minus(pill, Grown(pill, -1.1f)), Bright(hue, 1.5f));
    c.Fill(Circle({12, 12}, 9.5f), Rgb(0xFFFFFF, 0.92f));
    const Colour ink = Bright(hue, 0.8f);
    // The heart is built around the origin from two circles and a four-sided lower part, then
    // moved and scaled to 5.5. Its size can so be changed by one number.
    const Sdf heart = Placed(Union(Union(Circle({-0.5f, -0.25f}, 0.55f), Circle({0.5f, -0.25f}, 0.55f)),
                                   Polygon({{-1.02f, -0.05f}, {0, -0.3f}, {1.02f, -0.05f}, {0, 0.95f}})),
                             {12, 12.5f}, 5.5f, 0);
    const Sdf slant = Polygon({{5, 17}, {15, 5}, {17, 7}, {7, 19}});
    switch (index) {
    case 0:
        // Three dancers side by side, the middle one in the full colour. The comparison with 12 is
        // exact, because the values come from the list itself.
        for (const float x : {7.0f, 12.0f, 17.0f})
            c.Fill(Union(Circle({x, 8.5f}, 2), Box({x, 14.5f}, {2.2f, 3.5f}, 1.2f)), x == 12 ? ink : Bright(ink, 0.7f));
        break;
    case 1:
        c.Fill(Union(Circle({8, 8.5f}, 2.2f), Box({8, 14.5f}, {2.4f, 4}, 1.2f)), Rgb(0x3070E0));
        c.Fill(Union(Circle({16, 8.5f}, 2.2f), Polygon({{13.5f, 11}, {18.5f, 11}, {20, 19}, {12, 19}})), Rgb(0xF04890));
        break;
    case 2: c.Fill(heart, Rgb(0xF03070)); break;
    case 3: c.Fill(Union(slant, Polygon({{12, 3}, {18, 3}, {18, 9}})), ink); break;
    case 4:
        c.Fill(Polygon({{3, 9}, {9, 4}, {9, 7}, {17, 7}, {17, 11}, {9, 11}, {9, 14}}), ink);
        c.Fill(Polygon({{21, 15}, {15, 10}, {15, 13}, {7, 13}, {7, 17}, {15, 17}, {15, 20}}), Bright(ink, 0.7f));
        break;
    case 5: c.Fill(Star({12, 12.5f}, 5, 8, 3.4f, -kPi / 2), Rgb(0xF0A010)); break;
    // Index 6 joins the signs of cases 2 and 3, the heart with the slanted bar over it. The bar is
    // thinned by half a pixel on each side to leave more of the heart visible.
    default:
        c.Fill(heart, Rgb(0xF03070));
        c.Fill(Grown(slant, -0.5f), Rgb(0x30B0A0, 0.9f));
        break;
    }
    // The name is centred in the space to the right of the disc: for a width of 112 its middle is
    // at x = 67 and it may be 82 wide. Longer names are made smaller by Caption.
    Caption(c, kNames[index], 12, {(float(w) + 22) / 2, 12}, float(w) - 30, Rgb(0xFFFFFF));
    return c.ToImage();
}

// The hit effect's icon by effect number (0 the random pick).
platform::Image HitEffectIcon(int index)
{
    Canvas c(32, 32);
    const Vec mid{16, 16};
    // The dark disc is common to all the icons and gives the bright signs the same ground.
    c.Fill(Circle(mid, 15), Rgb(0x1A0828, 0.85f));
    switch (index) {
    case 0: {
        const std::uint32_t hues[6] = {0xFF4060u, 0xFFB030u, 0xF0F040u, 0x40E070u, 0x40A0FFu, 0xC060FFu};
        // Each colour fills a sixth of the ring, cut out by a triangle from the centre. Its outer
        // corners lie at a radius of 20, so its far side comes no nearer than 17.3 and cannot clip
        // the ring at 12.
        for (int k = 0; k < 6; ++k) {
            const float a = float(k) * kPi / 3;
            const Vec from{16 + 20 * std::cos(a), 16 + 20 * std::sin(a)};
            const Vec to{16 + 20 * std::cos(a + kPi / 3), 16 + 20 * std::sin(a + kPi / 3)};
            c.Fill(Intersect(Ring(mid, 12, 2), Polygon({mid, from, to})), Rgb(hues[k]));
        }
        Caption(c, "?", 16, mid, 20, Rgb(0xFFFFFF));
        break;
    }
    case 1:
        // Twenty-six dots form a spiral of about two turns. As t grows, the radius goes from 2
        // towards 13, the dots swell from 0.8 towards 2.2 and their colour passes from white to
        // blue.
        for (int k = 0; k < 26; ++k) {
            const float t = float(k) / 26, a = t * 4.2f * kPi, r = 2 + t * 11;
            c.Fill(Circle({16 + r * std::cos(a), 16 + r * std::sin(a)}, 0.8f + t * 1.4f),
                   Lerp(Rgb(0xFFFFFF), Rgb(0x40C0FF), t));
        }
        break;
    case 2:
        // `d` is negative inside the disc, so the opacity is 1.1 at the centre, held to 1, and 0.1
        // at the edge.
        c.Fill(Circle(mid, 12), [&](Vec p, float d) {
            (void)p;
            return Rgb(0xFFE8A0, std::min(1.0f, -d / 12 + 0.1f));
        });
        c.Fill(Circle(mid, 4), Rgb(0xFFFFFF));
        break;
    case 3:
        c.Glow(Star(mid, 5, 12, 5, -kPi / 2), Rgb(0xFFE060, 0.8f), 3);
        c.Fill(Star(mid, 5, 12, 5, -kPi / 2),
               [](Vec p, float) { return Lerp(Rgb(0xFFF8C0), Rgb(0xF0A010), p.y / 28); });
        break;
    case 4: {
        const Sdf outer = Union(Circle({16, 20}, 8), Polygon({{8, 20}, {24, 20}, {19, 8}, {16, 3}, {13, 9}}));
        c.Glow(outer, Rgb(0xFF6010, 0.7f), 3);
        // The fraction is turned round so that the flame is yellow at its foot and red at its tip,
        // y = 3.
        c.Fill(outer, [](Vec p, float) { return Lerp(Rgb(0xFFE040), Rgb(0xF03010), 1 - (p.y - 3) / 25); });
        c.Fill(Union(Circle({16, 22}, 4), Polygon({{12, 22}, {20, 22}, {16, 12}})), Rgb(0xFFF8C0));
        break;
    }
    case 5:
        // The rings fade outwards: the opacity is about 0.79 at a radius of 5, 0.54 at 9 and 0.29
        // at 13.
        for (const float r : {5.0f, 9.0f, 13.0f})
            c.Fill(Ring(mid, r, 1.1f), Rgb(0x80F0FF, 1.1f - r / 16));
        c.Glow(Ring(mid, 9, 1.1f), Rgb(0x40C0FF, 0.7f), 3);
        break;
    case 6: {
        const Sdf heart = Placed(Union(Union(Circle({-0.5f, -0.25f}, 0.55f), Circle({0.5f, -0.25f}, 0.55f)),
                                       Polygon({{-1.02f, -0.05f}, {0, -0.3f}, {1.02f, -0.05f}, {0, 0.95f}})),
                                 mid, 11, 0);
        c.Glow(heart, Rgb(0xFF60A0, 0.8f), 3);
        c.Fill(heart, [](Vec p, float) { return Lerp(Rgb(0xFFA0C8), Rgb(0xE02060), p.y / 28); });
        break;
    }
    case 7: {
        const Sdf bolt = Polygon({{19, 3}, {8, 18}, {15, 18}, {12, 29}, {24, 13}, {17, 13}, {21, 3}});
        c.Glow(bolt, Rgb(0xFFF060, 0.8f), 3);
        c.Fill(bolt, Rgb(0xFFF8A0));
        break;
    }
    // The last icon, index 8, and any other number get the flower: five petals 72 degrees apart,
    // the first pointing upwards.
    default:
        for (int k = 0; k < 5; ++k) {
            const float a = float(k) * 2 * kPi / 5 - kPi / 2;
            c.Fill(Circle({16 + 7 * std::cos(a), 16 + 7 * std::sin(a)}, 5.5f), Rgb(0xC070FF));
        }
        c.Fill(Circle(mid, 4), Rgb(0xFFE060));
        break;
    }
    // The rim is drawn after the switch, so it lies over whatever a sign has painted near the
    // edge.
    c.Fill(Ring(mid, 15, 0.8f), Rgb(0xE8B8FF, 0.9f));
    return c.ToImage();
}

// The ready and start buttons: big round faces with a star.
platform::Image BigFace(int w, int h, std::uint32_t top, std::uint32_t bottom, std::uint32_t rim, float alpha = 1)
{
    return Face(w, h, top, bottom, rim, 14, alpha);
}

// Builds the four states from one hue. Hover moves it 30 percent towards white, pushed turns the
// gradient over with the darkened lower colour on top, and gray leaves the hue aside.
std::vector<SamplePicture> BigSet(const std::string& stem, Hue hue)
{
    return {
        {stem + "Normal.an", One(BigFace(88, 64, hue.top, hue.bottom, hue.rim))},
        {stem + "Hover.an", One(BigFace(88, 64, Mix(hue.top, 0xFFFFFFFFu, 0.3), Mix(hue.bottom, 0xFFFFFFFFu, 0.3),
                                        0xFFFFFFFFu))},
        {stem + "Pushed.an", One(BigFace(88, 64, Mix(hue.bottom, 0xFF000000u, 0.25), hue.top, 0xFFFFF0B0u))},
        {stem + "Gray.an", One(BigFace(88, 64, 0xFF6A6470u, 0xFF48424Eu, 0xFF8C8890u, 0.85f))},
    };
}

// The arrow over the local player's head, bobbing over two frames.
Frames LocalArrow()
{
    Frames frames;
    for (const float lift : {0.0f, 2.0f}) {
        Canvas c(20, 20);
        // The lift is taken from all three corners, so the arrow moves as a whole: its flat top is
        // at y = 6 and then 4, its tip at 17 and then 15.
        const Sdf arrow = Polygon({{4, 4 - lift + 2}, {16, 4 - lift + 2}, {10, 17 - lift}});
        c.Glow(arrow, Rgb(0x000000, 0.6f), 1.5f);
        c.Fill(arrow, [](Vec p, float) { return Lerp(Rgb(0xFFF4A0), Rgb(0xF09010), p.y / 18); });
        c.Fill(Minus(arrow, Grown(arrow, -1.0f)), Rgb(0xFFFFFF));
        frames.push_back(c.ToImage());
    }
    return frames;
}

// The small emblems of the players' families, 20 x 20, then a clear one
// for a player without.
Frames SmallEmblems()
{
    static const std::uint32_t kHues[8] = {0xF05070u, 0x4A9CFFu, 0x48C868u, 0xF8C850u,
                                           0xB070F0u, 0x40D0D0u, 0xFF9040u, 0xE0E0F0u};
    Frames frames;
    for (int k = 0; k < 8; ++k) {
        Canvas c(20, 20);
        const Sdf shield = Polygon({{3, 3}, {17, 3}, {17, 10}, {10, 18}, {3, 10}});
        c.Glow(shield, Rgb(0x000000, 0.5f), 1.2f);
        c.Fill(shield, [&](Vec p, float) {
            return Lerp(Bright(Rgb(kHues[k]), 1.2f), Bright(Rgb(kHues[k]), 0.6f), p.y / 18);
        });
        c.Fill(Minus(shield, Grown(shield, -1.0f)), Rgb(0xFFFFFF, 0.9f));
        const Vec mid{10, 9.5f};
        // Four signs serve eight emblems. Emblems k and k + 4 share a sign and are told apart by
        // their hue.
        switch (k % 4) {
        case 0: c.Fill(Star(mid, 5, 4.5f, 2, -kPi / 2), Rgb(0xFFFFFF)); break;
        case 1: c.Fill(Circle(mid, 3.2f), Rgb(0xFFFFFF)); break;
        case 2: c.Fill(Placed(Box({0, 0}, {1, 1}, 0), mid, 3, kPi / 4), Rgb(0xFFFFFF)); break;
        default: c.Fill(Polygon({{10, 5}, {14, 13}, {6, 13}}), Rgb(0xFFFFFF)); break;
        }
        frames.push_back(c.ToImage());
    }
    // The clear picture is the ninth frame, at index 8, and has to stay behind the eight emblems.
    frames.push_back(Clear(20, 20));
    return frames;
}

// A level medal for the song list's disk, level 1 to 17, tinted from green
// through blue and orange to red as the levels rise.
platform::Image LevelMedal(int level)
{
    // The colour changes after levels 5, 9 and 13: level 5 is green, 6 is blue, 10 is orange and
    // 14 is red.
    const std::uint32_t hue = level <= 5 ? 0x40C060u : level <= 9 ? 0x3C8CF0u : level <= 13 ? 0xF09030u : 0xE83040u;
    Canvas c(56, 56);
    const Vec mid{28, 28};
    c.Glow(Circle(mid, 25), Rgb(0x000000, 0.5f), 2);
    c.Fill(Circle(mid, 25),
           [&](Vec p, float) { return Lerp(Bright(Rgb(hue), 1.3f), Bright(Rgb(hue), 0.55f), p.y / 56); });
    c.Fill(Ring(mid, 21, 1.0f), Rgb(0xFFFFFF, 0.7f));
    c.Fill(Ring(mid, 25, 1.0f), Rgb(0xFFFFFF, 0.9f));
    // The number's centre is three pixels above the medal's middle, to make room for the word
    // under it. Two figures have 40 pixels before they are made smaller.
    Caption(c, std::to_string(level), 22, {28, 25}, 40, Rgb(0xFFFFFF), 1.4f, Bright(Rgb(hue), 0.3f));
    Caption(c, "LEVEL", 9, {28, 42}, 40, Rgb(0xFFFFFF, 0.9f), 0);
    return c.ToImage();
}

// The record the chosen song turns on.
platform::Image RecordDisk()
{
    Canvas c(100, 100);
    const Vec mid{50, 50};
    c.Glow(Circle(mid, 48), Rgb(0xD088F0, 0.5f), 2);
    c.Fill(Circle(mid, 48), Rgb(0x101014));
    // Thin grooves are laid from a radius of 36 outwards, 2.2 apart, leaving the inner part plain
    // for the label.
    for (float r = 36; r < 47; r += 2.2f)
        c.Fill(Ring(mid, r, 0.35f), Rgb(0x3A3A44, 0.9f));
    // Two wedges from the centre to opposite corners, clipped to the grooved part, give the sheen.
    // The second is the first turned by half a circle.
    c.Fill(Intersect(Ring(mid, 41, 6), Polygon({mid, {0, 0}, {40, 0}})), Rgb(0xFFFFFF, 0.12f));
    c.Fill(Intersect(Ring(mid, 41, 6), Polygon({mid, {100, 100}, {60, 100}})), Rgb(0xFFFFFF, 0.12f));
    c.Fill(Ring(mid, 48, 0.8f), Rgb(0xB070E0));
    return c.ToImage();
}

// The round label in the record's middle, also the stand-in icon of a song
// without one: a note or a question mark on gold.
platform::Image DiskLabel(int size, bool random)
{
    Canvas c(size, size);
    // The numbers below are meant for a label of 64 pixels, and `s` scales them to another size.
    // The radius of 30 leaves a margin of 2 at that size.
    const float s = float(size) / 64, r = 30 * s;
    const Vec mid{float(size) / 2, float(size) / 2};
    c.Fill(Circle(mid, r), [&](Vec p, float) {
        return random ? Lerp(Rgb(0xD080FF), Rgb(0x6A20B0), p.y / float(size))
                      : Lerp(Rgb(0xFFE070), Rgb(0xD08010), p.y / float(size));
    });
    c.Fill(Ring(mid, r - 1, 1), Rgb(0xFFFFFF, 0.8f));
    if (random) {
        Caption(c, "?", int(34 * s), mid, float(size), Rgb(0xFFFFFF), 1.5f, Rgb(0x3A0860));
    } else {
        const Sdf head = Circle({mid.x - 6 * s, mid.y + 9 * s}, 5 * s);
        const Sdf stem = Box({mid.x - 1.8f * s, mid.y - 4 * s}, {1.5f * s, 13 * s}, 0);
        // The flag's left side starts at the stem's left edge, x - 3.3 at full scale, which is the
        // stem's centre of -1.8 less its half width of 1.5. The stem and the flag therefore meet
        // flush.
        const Sdf note = Union(Union(head, stem),
                               Polygon({{mid.x - 3.3f * s, mid.y - 17 * s}, {mid.x + 10 * s, mid.y - 11 * s},
                                        {mid.x + 10 * s, mid.y - 6 * s}, {mid.x - 3.3f * s, mid.y - 12 * s}}));
        c.Fill(note, Rgb(0x5A2A08));
    }
    // The spindle hole comes last so that it lies over the note or the question mark.
    c.Fill(Circle(mid, 2.5f * s), Rgb(0x101014));
    return c.ToImage();
}

// A song's name plate: the stand-in label of a song without one.
platform::Image SongPlate(const std::string& text)
{
    Canvas c(164, 36);
    const Sdf plate = WholeBox(164, 36, 8);
    c.Fill(plate, [](Vec p, float) { return Lerp(Rgb(0x6A2C84, 0.9f), Rgb(0x2A0C3C, 0.9f), p.y / 36); });
    c.Fill(Minus(plate, Grown(plate, -1.2f)), Rgb(0xFFB0E8));
    // The text may be 150 wide on a plate of 164, so at least 7 pixels stay free at each side.
    Caption(c, text, 16, {82, 18}, 150, Rgb(0xFFF0C0));
    return c.ToImage();
}

// The formation's picture: dots where the dancers stand, and the name.
platform::Image FormationIcon(int choice)
{
    Canvas c(120, 24);
    const Sdf pill = WholeBox(120, 24, 11, 0.5f);
    c.Fill(pill, [](Vec p, float) { return Lerp(Rgb(0x3A6AB0), Rgb(0x1A3060), p.y / 24); });
    c.Fill(Minus(pill, Grown(pill, -1.1f)), Rgb(0xA8D0FF));
    // Three rows of six places: a line, an arc and two ranks of three. The coordinates lie in the
    // left part of the picture, and the loop moves them 2 to the right.
    static const Vec kSpots[3][6] = {
        {{6, 12}, {11, 12}, {16, 12}, {21, 12}, {26, 12}, {31, 12}},
        {{6, 6}, {11, 10}, {16, 15}, {21, 15}, {26, 10}, {31, 6}},
        {{9, 8}, {18, 8}, {27, 8}, {9, 16}, {18, 16}, {27, 16}},
    };
    // There are places for choices 0 to 2 only. Choice 3 is the random one and shows a question
    // mark, so it must not reach the table.
    if (choice < 3)
        for (const Vec& spot : kSpots[choice])
            c.Fill(Circle({spot.x + 2, spot.y}, 2.2f), Rgb(0xFFFFFF));
    else
        Caption(c, "?", 16, {20, 12}, 20, Rgb(0xFFE060));
    static const char* const kNames[4] = {"队形 1", "队形 2", "队形 3", "随机队形"};
    Caption(c, kNames[choice], 12, {78, 12}, 76, Rgb(0xFFFFFF));
    return c.ToImage();
}

// The room's loading picture: a stage under beams in one of four colours,
// dancers' shadows on it, and the word that the room is on its way.
platform::Image LoadingPicture(int kind)
{
    static const std::uint32_t kSky[4][2] = {
        {0x12061Eu, 0x4A1650u}, {0x061230u, 0x1A4A80u}, {0x200610u, 0x802040u}, {0x041A1Cu, 0x106060u}};
    static const std::uint32_t kBeam[4] = {0xFF9AD8u, 0x80D8FFu, 0xFFC080u, 0x80FFD0u};
    Canvas c(800, 600);
    Gradient(c, kSky[kind][0], kSky[kind][1]);
    for (int k = 0; k < 4; ++k) {
        // The beams start at x = 100, 300, 500 and 700 and end at 265, 355, 445 and 535, drawn
        // together over the dance floor.
        const float from = 100 + float(k) * 200, to = 400 + (float(k) - 1.5f) * 90;
        c.Fill(Polygon({{from - 10, 0}, {from + 10, 0}, {to + 70, 430}, {to - 70, 430}}),
               [&](Vec p, float) { return Rgb(kBeam[kind], 0.22f * (1 - p.y / 520)); });
    }
    // The floor is painted after the beams and starts ten pixels above their ends, so it covers
    // them.
    c.Fill(Polygon({{0, 600}, {800, 600}, {640, 420}, {160, 420}}),
           [&](Vec p, float) { return Lerp(Rgb(kBeam[kind], 0.35f), Rgb(0x000000, 0.6f), (p.y - 420) / 180); });
    // The dancers and the sparks are drawn on small canvases laid over the
    // picture: a shape is measured at every pixel of the canvas it fills.
    Canvas dancers(560, 180);
    // The small canvas keeps the scale of the whole picture, 800 pixels to 120 units. Its place at
    // (120, 310) is then 18 and 46.5 units, which the drawing below takes off again: a dancer at
    // 26 is drawn at 8, about 53 pixels in, and lands at 173.
    Pen pen{dancers, 800.0f / 120.0f};
    const float spots[6] = {26, 40, 53, 67, 80, 94};
    for (int k = 0; k < 6; ++k)
        pen.F(Person(pen, spots[k] - 18, 70 + float(k % 2) * 2 - 46.5f, 20, k % 2 == 1, k), 0x000000, 0.7f);
    // This offset and the 18 and 46.5 above describe the same shift and have to change together.
    c.Draw(dancers, 120, 310);
    Canvas spark(9, 9);
    // One star is drawn once and then laid down forty times, which spares measuring a shape over
    // the whole picture for each spark.
    spark.Fill(Star({4.5f, 4.5f}, 4, 4, 1, 0), Rgb(0xFFFFFF, 0.6f));
    // The seed depends on `kind`, so the four pictures have different starts for their sparks.
    Scatter sparks(std::uint32_t(kind + 11));
    for (int k = 0; k < 40; ++k) {
        const float x = sparks.Next() * 800, y = sparks.Next() * 380;
        // The 4 taken off is half the star's canvas, so the spark is centred on its point. Points
        // near the left or top edge give a negative corner.
        c.Draw(spark, int(x) - 4, int(y) - 4);
    }
    c.Fill(Box({400, 540}, {190, 26}, 24), Rgb(0x000000, 0.5f));
    Caption(c, "正在进入房间……", 26, {400, 540}, 360, Rgb(0xFFFFFF), 1.6f, Rgb(0x000000, 0.8f));
    return c.ToImage();
}

} // namespace

// Draws the room's pictures into lists in memory and then writes them out folder by folder. The
// result is false as soon as one write fails. The later ones are then not tried, and files already
// written stay where they are.
bool WriteRoomPictures(const std::filesystem::path& datas)
{
    // A Hue is given as the top, the bottom and the rim colour, with the alpha in the highest
    // byte.
    const Hue violet{0xFF9A4ED0u, 0xFF5C2490u, 0xFFE8B8FFu};
    const Hue rose{0xFFF068B0u, 0xFFB02878u, 0xFFFFD0F0u};
    const Hue gold{0xFFF8C850u, 0xFFC07818u, 0xFFFFF0C0u};
    const Hue teal{0xFF38C8A8u, 0xFF1A7868u, 0xFFB8FFF0u};
    const Hue on{0xFFF4B848u, 0xFFC47818u, 0xFFFFF0B8u};
    // Makes a box's resting colours from a plain hue by drawing it towards dark violet, the lower
    // colour further than the upper. The hues come without an alpha byte, so a full one is put in
    // after the mix.
    const auto dim = [](std::uint32_t rgb) {
        return Hue{0xFF000000u | Mix(rgb, 0x302040u, 0.55), 0xFF000000u | Mix(rgb, 0x180820u, 0.7),
                   0xFF000000u | Mix(rgb, 0xFFFFFFu, 0.3)};
    };
    // The checked counterpart of `dim`: the hue lightened at the top and darkened at the bottom by
    // a quarter, with the same pale yellow rim whichever hue is given.
    const auto lit = [](std::uint32_t rgb) {
        return Hue{0xFF000000u | Mix(rgb, 0xFFFFFFu, 0.25), 0xFF000000u | Mix(rgb, 0x000000u, 0.25), 0xFFFFF0B0u};
    };

    // The room screen.
    std::vector<SamplePicture> room = {
        {"TopBar.an", One(Glass(800, 48, 0x3A1450u, 0x1C0828u, 0xFFB070E0u, 0.88f, 0))},
        {"NumPlate.an", One(Glass(68, 38, 0x6A2C84u, 0x2A0C36u, 0xFFFFD070u, 0.95f, 8))},
        {"InfoBox.an", One(Glass(300, 38, 0x24103Au, 0x120620u, 0xFF8C5AB8u, 0.9f, 8))},
        {"SeatColumn.an", One(Glass(120, 348, 0x3A1654u, 0x1A0828u, 0xFFD088F0u, 0.78f))},
        {"SeatCard.an", One(SeatCard())},
        {"LightLowA.an", One(LightFrame(108, 88, 0xB080D8u, 0.8f, 7))},
        {"LightHighA.an", One(LightFrame(108, 88, 0xFFE060u, 1.0f, 7))},
        {"LightLowB.an", One(LightFrame(108, 26, 0xB080D8u, 0.8f, 10))},
        {"LightHighB.an", One(LightFrame(108, 26, 0xFFE060u, 1.0f, 10))},
        {"Portrait.an", One(Clear(99, 80))},
        // The name tags over the characters hold their labels on a clear
        // picture.
        {"empty.an", One(Clear(8, 8))},
        {"SeatClosed.an", One(SeatClosed())},
        {"PadMark.an", One(DanceMatIcon(22, 16))},
        {"BottomBar.an", One(Glass(800, 196, 0x3A1654u, 0x1A0828u, 0xFFD088F0u, 0.88f, 0))},
        {"ChatListBack.an", One(Glass(392, 150, 0x0C0414u, 0x140820u, 0xFF6A3C88u, 0.7f, 6))},
        // The lines stand inside the frame's rim, so the list itself is clear.
        {"ChatListArea.an", One(Clear(386, 144))},
        {"ChatEditBack.an", One(Glass(262, 24, 0x10061Au, 0x1C0C2Cu, 0xFFB070E0u, 0.92f, 5))},
        {"EmoteNormal.an", One(Emote(0xFF9A4ED0u, 0xFF5C2490u))},
        {"EmoteHover.an", One(Emote(0xFFC080F0u, 0xFF8040C0u))},
        {"EmotePushed.an", One(Emote(0xFF5C2490u, 0xFF9A4ED0u))},
        {"SettingBack.an", One(Glass(386, 180, 0x24103Au, 0x120620u, 0xFF8C5AB8u, 0.8f, 8))},
        {"SceneFrame.an", One(LightFrame(112, 84, 0xFFD070u, 1.0f, 7))},
        {"SongIdBack.an", One(Glass(44, 20, 0x5A1E6Au, 0x2A0C36u, 0xFFFFD070u, 0.95f, 5))},
        // The match room's clock in the top bar.
        {"MatchClockBack.an", One(Glass(90, 30, 0x10061Au, 0x24103Au, 0xFFFFE080u, 0.92f, 8))},
        {"ClockDigits.an", Digits(14, 20, 0xFFFFE080u)},
        {"ValueBack.an", One(Glass(36, 16, 0x10061Au, 0x1C0C2Cu, 0xFFB070E0u, 0.92f, 4))},
        {"HitEffectFrame.an", One(LightFrame(36, 36, 0xFFD070u, 1.0f, 17))},
        {"randomscene.an", One(ScenePicture(RandomScene, 104, 76, "随机场景"))},
    };
    // These are pictures of several frames with one frame per team, in the order of kTeamHues, so
    // frame 0 is for a player without a team.
    Frames ready, crowns, bands;
    for (std::size_t team = 0; team < kTeamHues.size(); ++team) {
        ready.push_back(Badge(64, 24, kTeamHues[team], "READY", 13));
        crowns.push_back(Crown(kTeamHues[team]));
        bands.push_back(NameBand(kTeamHues[team]));
    }
    const Frames levels = {Badge(46, 16, 0x40C060u, "EASY", 10), Badge(46, 16, 0x3C8CF0u, "NORMAL", 10),
                           Badge(46, 16, 0xE83040u, "HARD", 10)};
    room.push_back({"Room66.an", ready});
    room.push_back({"master.an", crowns});
    room.push_back({"Team.an", bands});
    room.push_back({"Difficult.an", levels});
    // The layout's own pictures of one frame: a Window plays every frame of
    // its picture, and the screen puts the team's or level's in place.
    room.push_back({"ReadyMark.an", One(ready[0])});
    room.push_back({"HostMark.an", One(crowns[0])});
    room.push_back({"NameBand.an", One(bands[0])});
    room.push_back({"DiffEasy.an", One(levels[0])});
    // File names count from 1 while the lists count from 0, so scene 0 of the list is written as
    // "Scene1.an". The other numbered pictures follow the same rule.
    for (int n = 0; n < 19; ++n)
        room.push_back({"Scene" + std::to_string(n + 1) + ".an",
                        One(ScenePicture(Scenes()[std::size_t(n)], 104, 76, kSceneNames[n]))});
    for (int n = 0; n < 7; ++n)
        room.push_back({"Mode" + std::to_string(n + 1) + ".an", One(ModeIcon(n, 112))});
    for (int n = 0; n < 9; ++n)
        room.push_back({"HitEffect" + std::to_string(n + 1) + ".an", One(HitEffectIcon(n))});
    // The set is taken by value, so the pictures can be moved out of it and their pixels are not
    // copied a second time.
    const auto add = [](std::vector<SamplePicture>& to, std::vector<SamplePicture> set) {
        for (SamplePicture& picture : set)
            to.push_back(std::move(picture));
    };
    add(room, ButtonSet("Top", 72, 34, 10, rose));
    add(room, ButtonSet("Mini", 62, 16, 6, violet));
    add(room, ButtonSet("Btn", 80, 24, 8, violet));
    add(room, ButtonSet("Wide", 92, 24, 8, violet));
    add(room, ButtonSet("Speaker", 94, 24, 7, gold));
    add(room, ArrowSet("Left", 18, 18, false));
    add(room, ArrowSet("Right", 18, 18, true));
    // Index 0 of the hues is for no team, so teams A, B and C take 1 to 3. The box for no team
    // uses violet and not the gold of index 0.
    add(room, CheckSet("TeamA", 44, 26, 8, dim(kTeamHues[1]), lit(kTeamHues[1])));
    add(room, CheckSet("TeamB", 44, 26, 8, dim(kTeamHues[2]), lit(kTeamHues[2])));
    add(room, CheckSet("TeamC", 44, 26, 8, dim(kTeamHues[3]), lit(kTeamHues[3])));
    add(room, CheckSet("TeamFree", 44, 26, 8, dim(0xB070E0u), lit(0xB070E0u)));
    add(room, BigSet("Ready", teal));
    add(room, BigSet("Start", gold));
    // The bar's 144 is the height of the chat list's clear area above. The two need to agree for
    // the bar to fit beside the list.
    add(room, ScrollParts({{"ChatScrollBack.an", 144}}));

    // The song and settings dialog, its menus and the room-name dialog.
    std::vector<SamplePicture> dialog = {
        {"DlgPanel.an", One(Glass(700, 440, 0x3A1654u, 0x1A0828u, 0xFFD088F0u, 0.97f))},
        {"ListHead.an", One(Glass(380, 20, 0x5A2078u, 0x3A1054u, 0xFFB070E0u, 0.95f, 5))},
        {"ListBack.an", One(Glass(358, 270, 0x0C0414u, 0x140820u, 0xFF6A3C88u, 0.8f, 6))},
        {"RowLight.an", One(Face(358, 30, 0xFFF8C850u, 0xFFC07818u, 0xFFFFF0C0u, 6, 0.45f))},
        {"RowNormal.an", One(Clear(358, 30))},
        {"RowHover.an", One(Face(358, 30, 0xFFFFFFFFu, 0xFFE0C0F0u, 0xFFFFFFFFu, 6, 0.14f))},
        {"RowPushed.an", One(LightFrame(358, 30, 0xFFE060u, 1.0f, 8))},
        {"RowGray.an", One(Clear(358, 30))},
        {"MarkNew.an", One(Badge(34, 16, 0x40C060u, "NEW", 10))},
        {"MarkHot.an", One(Badge(34, 16, 0xF04030u, "HOT", 10))},
        {"MarkRecommend.an", One(Badge(34, 16, 0x3C8CF0u, "推荐", 10))},
        {"RecordDisk.an", One(RecordDisk())},
        {"DiskIcon.an", One(DiskLabel(64, false))},
        {"LevelDisk.an", One(LevelMedal(1))},
        {"SongLabel.an", One(SongPlate("请选择歌曲"))},
        {"SceneFrame.an", One(LightFrame(124, 94, 0xFFD070u, 1.0f, 7))},
        {"ValueBack.an", One(Glass(120, 20, 0x10061Au, 0x1C0C2Cu, 0xFFB070E0u, 0.92f, 5))},
        {"PopBack.an", One(Glass(120, 34, 0x4A1C68u, 0x2A0C3Cu, 0xFFFFB0E8u, 0.97f, 6))},
        {"PopItemNormal.an", One(Clear(112, 26))},
        {"PopItemHover.an", One(Face(112, 26, 0xFFB060E0u, 0xFF7030A8u, 0xFFF0C8FFu, 5))},
        {"PopItemPushed.an", One(Face(112, 26, 0xFF7030A8u, 0xFFB060E0u, 0xFFF0C8FFu, 5))},
        {"PopItemGray.an", One(Clear(112, 26))},
        {"NamePanel.an", One(Glass(300, 140, 0x3A1654u, 0x1A0828u, 0xFFD088F0u, 0.97f))},
        {"Field.an", One(Face(194, 24, 0xFFF8F0FFu, 0xFFE0D0F0u, 0xFFB070E0u, 5))},
        {"randomscene.an", One(ScenePicture(RandomScene, 120, 90, nullptr))},
    };
    Frames medals, kinds;
    // The medals run from level 1 to 17 in this order, so the frame for a level is the level less
    // one.
    for (int level = 1; level <= 17; ++level)
        medals.push_back(LevelMedal(level));
    static const char* const kKinds[6] = {"全", "随", "列", "新", "热", "荐"};
    for (int k = 0; k < 6; ++k) {
        Canvas c(24, 24);
        // The second sign is violet, the fifth red and the others blue.
        c.Fill(Circle({12, 12}, 11), Rgb(k == 1 ? 0xB070E0 : k == 4 ? 0xF05030 : 0x4A80F0));
        Caption(c, kKinds[k], 14, {12, 12}, 20, Rgb(0xFFFFFF));
        kinds.push_back(c.ToImage());
    }
    dialog.push_back({"MusicSelDlgDisk.an", medals});
    dialog.push_back({"MusicType.an", kinds});
    // The dialog gets the scenes at 120 x 90 and without the name band. At that size the scale is
    // exactly 1 and nothing of a view is cut off at the foot.
    for (int n = 0; n < 19; ++n)
        dialog.push_back(
            {"Scene" + std::to_string(n + 1) + ".an", One(ScenePicture(Scenes()[std::size_t(n)], 120, 90, nullptr))});
    for (int n = 0; n < 7; ++n)
        dialog.push_back({"TeamMode" + std::to_string(n + 1) + ".an", One(ModeIcon(n, 120))});
    for (int n = 0; n < 4; ++n)
        dialog.push_back({"Formation" + std::to_string(n + 1) + ".an", One(FormationIcon(n))});
    add(dialog, ButtonSet("Btn", 96, 28, 8, violet));
    add(dialog, ArrowSet("Left", 18, 18, false));
    add(dialog, ArrowSet("Right", 18, 18, true));
    add(dialog, ArrowSet("PageLeft", 24, 22, false));
    add(dialog, ArrowSet("PageRight", 24, 22, true));
    add(dialog, CheckSet("Tab", 60, 24, 7, dim(0xB070E0u), on));
    add(dialog, CheckSet("DiffEasy", 60, 22, 7, dim(0x40C060u), lit(0x40C060u)));
    add(dialog, CheckSet("DiffNormal", 60, 22, 7, dim(0x3C8CF0u), lit(0x3C8CF0u)));
    add(dialog, CheckSet("DiffHard", 60, 22, 7, dim(0xE83040u), lit(0xE83040u)));
    // The scroll bar's 270 matches the height of the song list's back.
    add(dialog, ScrollParts({{"ScrollBack.an", 270}}));
    // The close button: a cross on a red face.
    struct CloseState {
        // The state as it stands in the file name, between "Close" and ".an".
        const char* name;
        std::uint32_t top, bottom;
    };
    for (const CloseState& state : {CloseState{"Normal", 0xFFE04858u, 0xFF982030u},
                                    CloseState{"Hover", 0xFFFF7080u, 0xFFC03040u},
                                    CloseState{"Pushed", 0xFF982030u, 0xFFE04858u},
                                    CloseState{"Gray", 0xFF6A6470u, 0xFF48424Eu}}) {
        Canvas cross(22, 22);
        // Two thin bars form an upright cross, which is scaled to 6 pixels and turned by 45
        // degrees.
        cross.Fill(Placed(Union(Box({0, 0}, {1, 0.18f}, 0.1f), Box({0, 0}, {0.18f, 1}, 0.1f)), {11, 11}, 6, kPi / 4),
                   Rgb(0xFFFFFF));
        platform::Image image = Face(22, 22, state.top, state.bottom, 0xFFFFD0D8u, 10);
        const platform::Image mark = cross.ToImage();
        // The cross is blended in as ArrowSet does with its arrow, keeping the face's alpha. Here
        // the colour is plain white, so only the mark's alpha is needed.
        for (std::size_t i = 0; i < image.pixels.size(); ++i) {
            const double a = double(mark.pixels[i] >> 24) / 255.0;
            image.pixels[i] = (image.pixels[i] & 0xFF000000u) | (Mix(image.pixels[i], 0xFFFFFFFFu, a) & 0x00FFFFFFu);
        }
        dialog.push_back({std::string("Close") + state.name + ".an", One(image)});
    }

    std::vector<SamplePicture> arrow, emblems;
    arrow.push_back({"arrow.an", LocalArrow()});
    emblems.push_back({"Emblem_Small.an", SmallEmblems()});
    // The chain stops at the first folder that fails. The empty list is passed on purpose as its
    // own entry, so "invitedlg" is handled with no pictures in it.
    bool ok = WritePictureFolder(datas, "Room", room) && WritePictureFolder(datas, "RoomDlg", dialog) &&
              WritePictureFolder(datas, "Arrow", arrow) && WritePictureFolder(datas, "Emblem", emblems) &&
              WritePictureFolder(datas, "invitedlg", std::vector<SamplePicture>());
    // The song list's stand-ins for a song without pictures and the random
    // pick, read as textures of the UI archive folder.
    const std::filesystem::path music = datas / "UI" / "Music";
    // After an earlier failure `ok &&` skips the whole chain, including the drawing and encoding
    // in the arguments.
    ok = ok && WriteOutput("mksample", music / "Icons" / "none.png", platform::EncodePng(DiskLabel(64, false))) &&
         WriteOutput("mksample", music / "Icons" / "random.png", platform::EncodePng(DiskLabel(64, true))) &&
         WriteOutput("mksample", music / "Labels" / "none.png", platform::EncodePng(SongPlate("未选择歌曲"))) &&
         WriteOutput("mksample", music / "Labels" / "random.png", platform::EncodePng(SongPlate("随机歌曲")));
    // `ok` is part of the loop's condition, so after a failure none of these large pictures is
    // drawn. The files are numbered from 1, "LoadingS_1.png" to "LoadingS_4.png".
    for (int k = 0; k < 4 && ok; ++k)
        ok = WriteOutput("mksample", datas / "Loading" / ("LoadingS_" + std::to_string(k + 1) + ".png"),
                         platform::EncodePng(LoadingPicture(k)));
    return ok;
}
