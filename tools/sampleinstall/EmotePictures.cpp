// The 48 emotes of the chat and the rooms' emote picker. Each emote is
// drawn in the 24 x 24 units of its icon through a pen that can move, turn
// or squash what it draws, so a frame of an animation is the same drawing
// with the pen or a part placed elsewhere. The faces share one kit of
// heads, eyes and mouths; the rest are drawn as what their command names.
#include "tools/sampleinstall/EmotePictures.h"

#include "tools/sampleinstall/Paint.h"
#include "tools/sampleinstall/SamplePictures.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace paint;

// The side of an emote's canvas in pixels. The pen starts with the identity transform, so a
// drawing unit is one pixel until a pen is scaled.
constexpr int kIcon = 24;
constexpr float kPi = 3.14159265f;

float Radians(float degrees) { return degrees * kPi / 180; }
float Len(Vec v) { return std::sqrt(v.x * v.x + v.y * v.y); }
Vec Add(Vec a, Vec b) { return {a.x + b.x, a.y + b.y}; }
Vec Sub(Vec a, Vec b) { return {a.x - b.x, a.y - b.y}; }
Vec Times(Vec a, float k) { return {a.x * k, a.y * k}; }
// y grows downwards, so angles run clockwise: 0 is right, 90 down, 180 left and 270 (or -90) up.
// The emotes give their arcs and rays in these angles.
Vec OnCircle(Vec c, float r, float degrees) { return {c.x + r * std::cos(Radians(degrees)), c.y + r * std::sin(Radians(degrees))}; }

// ---- shapes beyond the painter's own --------------------------------------

// A stroke between two points with round ends.
Sdf Segment(Vec a, Vec b, float halfWidth)
{
    // Projects the point onto the line, holds the foot between the two ends, and measures from
    // there, which rounds the ends. When both points are the same the length is 0 and the foot
    // stays at `a`, so the stroke becomes a dot instead of a division by zero.
    return [=](Vec p) {
        const Vec pa = Sub(p, a), ba = Sub(b, a);
        const float len2 = ba.x * ba.x + ba.y * ba.y;
        const float h = len2 > 0 ? std::clamp((pa.x * ba.x + pa.y * ba.y) / len2, 0.0f, 1.0f) : 0.0f;
        return Len(Sub(pa, Times(ba, h))) - halfWidth;
    };
}

// Joins the strokes between neighbouring points. It needs at least one point, since points[0] is
// read unasked; a single one is used as both ends of a stroke and gives a dot.
Sdf Path(const std::vector<Vec>& points, float halfWidth)
{
    Sdf shape = Segment(points[0], points[points.size() > 1 ? 1 : 0], halfWidth);
    for (std::size_t i = 2; i < points.size(); ++i)
        shape = Union(shape, Segment(points[i - 1], points[i], halfWidth));
    return shape;
}

// A stroke along a circle from one angle to another, clockwise on the
// screen (0 degrees to the right, 90 down), with round ends.
Sdf Arc(Vec c, float radius, float fromDegrees, float toDegrees, float halfWidth)
{
    // The span is the difference of the two angles, so an arc that crosses 0 is written with an
    // end above 360: 185 to 450 goes from the left over the top and the right to the bottom.
    // `toDegrees` must not be the smaller one.
    const float from = Radians(fromDegrees), span = Radians(toDegrees - fromDegrees);
    const Vec a = OnCircle(c, radius, fromDegrees), b = OnCircle(c, radius, toDegrees);
    return [=](Vec p) {
        float angle = std::atan2(p.y - c.y, p.x - c.x) - from;
        // std::fmod keeps the sign of its input, so a negative remainder is lifted by a full turn.
        // The angle then counts clockwise from the arc's start and can be compared with the span;
        // outside it the nearer end point gives the distance.
        angle = std::fmod(angle, 2 * kPi);
        if (angle < 0)
            angle += 2 * kPi;
        if (angle <= span)
            return std::fabs(Len(Sub(p, c)) - radius) - halfWidth;
        return std::min(Len(Sub(p, a)), Len(Sub(p, b))) - halfWidth;
    };
}

// Near enough to a distance for shapes this small.
Sdf Ellipse(Vec c, float rx, float ry)
{
    // Zero lies exactly on the ellipse, but along the longer axis the value is smaller than the
    // true distance. With radii 10.4 and 2, a point one unit past the long end gives about 0.19. A
    // rim made by growing or shrinking the shape is therefore wider at the long ends than at the
    // flat sides.
    return [=](Vec p) {
        const float k = Len({(p.x - c.x) / rx, (p.y - c.y) / ry});
        return (k - 1) * std::min(rx, ry);
    };
}

Sdf Intersect(Sdf a, Sdf b)
{
    // The larger distance is negative only where both are, which is the common part. The emotes
    // use it to cut mouths, irises and scenery to an outline.
    return [a = std::move(a), b = std::move(b)](Vec p) { return std::max(a(p), b(p)); };
}

// The half of the plane below (greater y than) `y`, and above it.
Sdf Below(float y)
{
    // Negative below the line, as a shape's inside must be. Cutting with it leaves a straight
    // upper edge.
    return [=](Vec p) { return y - p.y; };
}
Sdf Above(float y)
{
    return [=](Vec p) { return p.y - y; };
}

// A heart about 2 x 1.9 `size` across, its middle at c.
Sdf Heart(Vec c, float size, float degrees = 0)
{
    // Two circles make the lobes and a polygon the point, around the origin at size 1; Placed then
    // sizes, turns and moves the whole.
    const Sdf unit = Union(Union(Circle({-0.5f, -0.28f}, 0.55f), Circle({0.5f, -0.28f}, 0.55f)),
                           Polygon({{-1.0f, -0.1f}, {0.0f, -0.4f}, {1.0f, -0.1f}, {0.0f, 0.95f}}));
    return Placed(unit, c, size, Radians(degrees));
}

// A drop pointing up, its round part of radius r at c.
Sdf Drop(Vec c, float r)
{
    // The triangle starts on the circle itself, since 0.87 and 0.5 are the cosine and sine of 30
    // degrees, so no step shows between the parts. The tip stands 2.3 r above c.
    return Union(Circle(c, r), Polygon({{c.x - r * 0.87f, c.y - r * 0.5f}, {c.x, c.y - r * 2.3f},
                                        {c.x + r * 0.87f, c.y - r * 0.5f}}));
}

// ---- the pen ---------------------------------------------------------------

// From drawing units to the canvas: x' = a x + b y + x0, y' = c x + d y + y0.
struct Affine {
    // The defaults are the identity, which a new pen relies on.
    float a = 1, b = 0, c = 0, d = 1, x0 = 0, y0 = 0;
};

// Applies `inner` first and `outer` to its result. An outer move by 2 over an inner doubling sends
// x to 2x + 2; the other way round it would be 2x + 4.
Affine Then(const Affine& outer, const Affine& inner)
{
    return {outer.a * inner.a + outer.b * inner.c, outer.a * inner.b + outer.b * inner.d,
            outer.c * inner.a + outer.d * inner.c, outer.c * inner.b + outer.d * inner.d,
            outer.a * inner.x0 + outer.b * inner.y0 + outer.x0, outer.c * inner.x0 + outer.d * inner.y0 + outer.y0};
}

// Draws shapes given in drawing units through a transform onto a canvas it does not own, so the
// canvas must outlive the pen. Moved, Turned and Scaled leave the pen as it is and return a
// changed copy. In a chain the last call acts on the shape first: Moved(...).Turned(...) turns the
// drawing in its own units and then moves it.
class Pen {
public:
    explicit Pen(Canvas& canvas) : m_canvas(&canvas) {}

    Pen Moved(float dx, float dy) const { return With({1, 0, 0, 1, dx, dy}); }
    // Turned clockwise about `pivot`.
    Pen Turned(Vec pivot, float degrees) const
    {
        // The offsets are chosen so that the pivot maps onto itself. Since y grows downwards, a
        // positive angle turns clockwise on the screen.
        const float cs = std::cos(Radians(degrees)), sn = std::sin(Radians(degrees));
        return With({cs, -sn, sn, cs, pivot.x - cs * pivot.x + sn * pivot.y, pivot.y - sn * pivot.x - cs * pivot.y});
    }
    Pen Scaled(Vec pivot, float sx, float sy) const
    {
        // The pivot keeps its place. Neither factor may be 0, because Unmap divides by the
        // transform's determinant.
        return With({sx, 0, 0, sy, pivot.x - sx * pivot.x, pivot.y - sy * pivot.y});
    }

    void Fill(const Sdf& shape, const Colour& colour) const { m_canvas->Fill(Map(shape), colour); }
    // The shade is asked at the point in drawing units.
    void Fill(const Sdf& shape, const std::function<Colour(Vec)>& shade) const
    {
        // The canvas asks with its own point, so it is mapped back before the shade sees it; a
        // gradient thus moves and turns with the shape. The function keeps a pointer to this pen
        // and is good only while the pen lives, unlike Map, which copies the pen.
        m_canvas->Fill(Map(shape), [this, shade](Vec p, float) { return shade(Unmap(p)); });
    }
    // The shape in `fill` inside a rim of `rim`, `width` units wide.
    void Outlined(const Sdf& shape, const Colour& fill, const Colour& rim, float width = 1.0f) const
    {
        // Paints the whole shape in the rim's colour and then a smaller one over it, so the rim
        // lies inside the outline and the shape does not grow. Sticker puts its rim outside
        // instead.
        Fill(shape, rim);
        Fill(Grown(shape, -width), fill);
    }
    void Glow(const Sdf& shape, const Colour& colour, float radius) const
    {
        // The radius is given in drawing units and has to be stretched like the shape.
        m_canvas->Glow(Map(shape), colour, radius * Stretch());
    }

private:
    Pen With(const Affine& local) const
    {
        // Puts the new step inside the transform so far, so it is expressed in the units of the
        // pen it is called on.
        Pen pen = *this;
        pen.m_to = Then(m_to, local);
        return pen;
    }
    // The square root of the area factor, a mean scale. An even 1.3 gives 1.3; a squash by 0.72
    // and 1.14 gives about 0.91.
    float Stretch() const { return std::sqrt(std::fabs(m_to.a * m_to.d - m_to.b * m_to.c)); }
    Vec Unmap(Vec p) const
    {
        const Affine& m = m_to;
        // Inverts the transform: take off the offset, then multiply by the inverse of the 2 x 2
        // part.
        const float det = m.a * m.d - m.b * m.c;
        const float x = p.x - m.x0, y = p.y - m.y0;
        return {(m.d * x - m.b * y) / det, (-m.c * x + m.a * y) / det};
    }
    Sdf Map(const Sdf& shape) const
    {
        // Looks the shape up at the point mapped back, then scales the distance to canvas pixels;
        // without the factor soft edges would widen or narrow with the pen. The pen is copied, so
        // the returned shape may outlive the temporary pens of a chain. For an uneven scale the
        // distance is only approximate.
        const Pen self = *this;
        const float k = Stretch();
        return [self, shape, k](Vec p) { return shape(self.Unmap(p)) * k; };
    }

    Canvas* m_canvas;
    Affine m_to;
};

// ---- colours ---------------------------------------------------------------

const Colour kInk = Rgb(0x3A200C);
const Colour kWhite = Rgb(0xFFFFFF);
const Colour kMouth = Rgb(0x9A2418);
const Colour kTongue = Rgb(0xFF7684);
const Colour kBlush = Rgb(0xFF6F91, 0.5f);

// The three tones of a part: `light` at the start of its gradient, `dark` at the end, `rim` for
// the outline.
struct Hue {
    std::uint32_t light, dark, rim;
};
constexpr Hue kSunny{0xFFEE78, 0xF6A21C, 0xA85A08};
constexpr Hue kRage{0xFF9A74, 0xE4322A, 0x881010};
constexpr Hue kFrost{0xE8F6FF, 0x8EC6F2, 0x30609E};
constexpr Hue kSick{0xDCF590, 0x88C840, 0x3A7216};
constexpr Hue kRosy{0xFFD0DE, 0xFF7AA4, 0xA8305A};
constexpr Hue kRed{0xFF7E92, 0xE0143E, 0x860A22};
constexpr Hue kGreen{0x96F07C, 0x22A040, 0x0C5420};
constexpr Hue kBlue{0x7CC8FF, 0x2068E0, 0x0C2E7C};
constexpr Hue kOrange{0xFFB050, 0xF04A1A, 0x8A2006};
constexpr Hue kTeal{0x78ECDC, 0x16A0A0, 0x0A5458};
constexpr Hue kGold{0xFFF0A0, 0xF0B020, 0x8A5A06};
constexpr Hue kTear{0xC8F0FF, 0x3CA8F8, 0x1A5CB0};
// Hands, a shade paler than the faces so that they stand out against them.
constexpr Hue kSkin{0xFFF0C8, 0xFFC878, 0x8A4A06};

// A vertical gradient of the hue from `top` to `bottom` inside its rim.
void Shaded(const Pen& pen, const Sdf& shape, const Hue& hue, float top, float bottom, float rim = 1.0f)
{
    // `top` and `bottom` are heights in the pen's units and need not match the shape. Squaring t
    // keeps the light tone longer: halfway down a quarter of the way to the dark is reached. The
    // floor of 0.01 avoids a division by zero when both heights are equal.
    pen.Fill(shape, Rgb(hue.rim));
    pen.Fill(Grown(shape, -rim), [=](Vec p) {
        const float t = std::clamp((p.y - top) / std::max(bottom - top, 0.01f), 0.0f, 1.0f);
        return Lerp(Rgb(hue.light), Rgb(hue.dark), t * t);
    });
}

// A soft white light on the upper left of a round part.
void Shine(const Pen& pen, Vec c, float r)
{
    pen.Fill(Ellipse({c.x - 0.36f * r, c.y - 0.52f * r}, 0.3f * r, 0.17f * r), Rgb(0xFFFFFF, 0.55f));
}

// A light part on a dark rim, so that it reads on light and dark panes.
void Sticker(const Pen& pen, const Sdf& shape, const Colour& fill, const Colour& rim, float width = 0.8f)
{
    // The rim is grown outwards, so `fill` keeps the size of the shape. Near the edge of the 24 x
    // 24 canvas the extra width needs room.
    pen.Fill(Grown(shape, width), rim);
    pen.Fill(shape, fill);
}

// ---- the face kit ----------------------------------------------------------

struct Face {
    // Everything on a face is placed from its centre and radius. U() is a tenth of the radius, so
    // the eyes, brows and mouths sized with it fit a small face as well as a large one: 1.03 for
    // kFull, 0.52 for the walker in PassingBy.
    Vec c;
    float r;
    float U() const { return r / 10; }
    // side -1 is the face's left on the screen
    Vec Eye(int side) const { return {c.x + float(side) * 0.37f * r, c.y - 0.12f * r}; }
    Vec Mouth() const { return {c.x, c.y + 0.42f * r}; }
    Vec Cheek(int side) const { return {c.x + float(side) * 0.6f * r, c.y + 0.22f * r}; }
};

void Head(const Pen& pen, const Face& f, const Hue& hue = kSunny)
{
    const Sdf disc = Circle(f.c, f.r);
    // The rim is one unit wide whatever the radius. The gradient runs mainly downwards with a
    // slight lean to the right: straight above the centre at the edge t is 0, at the centre 0.5,
    // straight below 1. Features have to be drawn after the head, which would cover them.
    pen.Fill(disc, Rgb(hue.rim));
    pen.Fill(Circle(f.c, f.r - 1.0f), [=](Vec p) {
        const float t = std::clamp(((p.y - f.c.y) + 0.3f * (p.x - f.c.x)) / (2 * f.r) + 0.5f, 0.0f, 1.0f);
        return Lerp(Rgb(hue.light), Rgb(hue.dark), t * t);
    });
    Shine(pen, f.c, f.r);
}

void Blush(const Pen& pen, const Face& f)
{
    for (int side : {-1, 1})
        pen.Fill(Ellipse(f.Cheek(side), 1.7f * f.U(), 1.0f * f.U()), kBlush);
}

// Open eyes: upright ovals, with a glint when they are big enough.
void DotEyes(const Pen& pen, const Face& f, Vec look = {0, 0}, float size = 1.0f)
{
    // `look` shifts both eyes the same way, in tenths of the radius. The glint needs a size of 1.2
    // or more, which of the callers here Exclaim alone passes, with 1.25.
    const float u = f.U();
    for (int side : {-1, 1}) {
        const Vec e = Add(f.Eye(side), Times(look, u));
        pen.Fill(Ellipse(e, 1.15f * u * size, 1.65f * u * size), kInk);
        if (size >= 1.2f)
            pen.Fill(Circle({e.x - 0.4f * u, e.y - 0.6f * u}, 0.5f * u * size), kWhite);
    }
}

// Closed in a smile: arcs bowed upwards.
void HappyEyes(const Pen& pen, const Face& f, int only = 0)
{
    // The arc passes 270 degrees, its highest point, so it bows upwards; its centre is set 0.9 u
    // lower to keep the stroke about the eye's place. `only` is 0 for both eyes or a side, -1 or
    // 1, for one.
    const float u = f.U();
    for (int side : {-1, 1})
        if (only == 0 || only == side)
            pen.Fill(Arc(Add(f.Eye(side), {0, 0.9f * u}), 1.7f * u, 200, 340, 0.55f * u), kInk);
}

// Closed and sad, or asleep: arcs bowed downwards.
void ClosedEyes(const Pen& pen, const Face& f)
{
    // The counterpart of HappyEyes: the arc passes 90 degrees, its lowest point, and the centre
    // sits higher to make up for it.
    const float u = f.U();
    for (int side : {-1, 1})
        pen.Fill(Arc(Sub(f.Eye(side), {0, 0.7f * u}), 1.7f * u, 20, 160, 0.55f * u), kInk);
}

void CrossEyes(const Pen& pen, const Face& f)
{
    const float u = f.U(), k = 1.3f * u;
    for (int side : {-1, 1}) {
        const Vec e = f.Eye(side);
        pen.Fill(Union(Segment({e.x - k, e.y - k}, {e.x + k, e.y + k}, 0.5f * u),
                       Segment({e.x - k, e.y + k}, {e.x + k, e.y - k}, 0.5f * u)),
                 kInk);
    }
}

// Squeezed shut: "> <".
void SqueezedEyes(const Pen& pen, const Face& f)
{
    const float u = f.U();
    for (int side : {-1, 1}) {
        const Vec e = f.Eye(side);
        const float tip = float(side) * 1.3f * u;
        pen.Fill(Path({{e.x - tip, e.y - 1.3f * u}, {e.x + tip, e.y}, {e.x - tip, e.y + 1.3f * u}}, 0.55f * u), kInk);
    }
}

// Half shut under a flat lid, the eyes looking along `look`.
void LiddedEyes(const Pen& pen, const Face& f, Vec look = {0, 0}, float droop = 0)
{
    const float u = f.U();
    for (int side : {-1, 1}) {
        const Vec e = f.Eye(side);
        const Vec pupil = Add(e, Times(look, u));
        // The lower part of an upright oval, cut flat at the height of the lid. The lid's stroke
        // is drawn over that cut. `droop` lowers the lid's outer end on both sides, because
        // `outer` changes sign with the side.
        pen.Fill(Intersect(Ellipse({pupil.x, e.y + 0.2f * u}, 1.25f * u, 1.6f * u), Below(e.y)), kInk);
        const float outer = float(side) * 2.0f * u;
        pen.Fill(Segment({e.x - outer, e.y}, {e.x + outer, e.y + droop * u}, 0.5f * u), kInk);
    }
}

// Brows: `tilt` > 0 lowers the inner ends (cross), < 0 raises them (sad).
void Brows(const Pen& pen, const Face& f, float tilt, float lift = 0)
{
    const float u = f.U();
    for (int side : {-1, 1}) {
        const Vec e = f.Eye(side);
        // Three tenths of the radius above the eye, and further up by `lift`. With a tilt of 0.8
        // the inner end drops 0.8 u and the outer one rises as much; multiplying by the side
        // mirrors the two brows.
        const float y = e.y - (3.0f + lift) * u;
        const Vec inner{e.x - float(side) * 1.6f * u, y + tilt * u};
        const Vec outer{e.x + float(side) * 1.6f * u, y - tilt * u};
        pen.Fill(Segment(inner, outer, 0.5f * u), kInk);
    }
}

void Smile(const Pen& pen, const Face& f, float width = 1.0f, float dx = 0)
{
    const float u = f.U(), w = 3.2f * u * width;
    const Vec m = f.Mouth();
    // The arc's centre lies 0.75 w above the mouth's place, so the lowest point comes 0.25 w below
    // it and the ends about 0.18 w above. A wider smile therefore also curves deeper.
    pen.Fill(Arc({m.x + dx * u, m.y - w * 0.75f}, w, 35, 145, 0.55f * u), kInk);
}

// An open laughing mouth: a half disc with a tongue.
void Grin(const Pen& pen, const Face& f, float width = 1.0f, bool teeth = false)
{
    const float u = f.U(), w = 3.6f * u * width;
    // Works from the flat upper edge: a disc centred there, cut below it, is the open mouth. The
    // tongue's circle sits just past the lower edge and is cut to the mouth, as are the teeth, a
    // strip 1.2 u high under the upper edge. The teeth come last and lie over the dark.
    const Vec top{f.Mouth().x, f.Mouth().y - 1.3f * u};
    const Sdf mouth = Intersect(Circle(top, w), Below(top.y));
    pen.Fill(Grown(mouth, 0.5f * u), kInk);
    pen.Fill(mouth, kMouth);
    pen.Fill(Intersect(mouth, Circle({top.x, top.y + w * 1.05f}, w * 0.6f)), kTongue);
    if (teeth)
        pen.Fill(Intersect(mouth, Above(top.y + 1.2f * u)), kWhite);
}

void OpenMouth(const Pen& pen, const Face& f, float rx, float ry, Vec at = {0, 0})
{
    const float u = f.U();
    // `rx`, `ry` and `at` are in tenths of the face's radius, not in pen units. The tongue is
    // centred on the mouth's lowest point and cut to it, so its upper part shows.
    const Vec m = Add(f.Mouth(), Times(at, u));
    const Sdf mouth = Ellipse(m, rx * u, ry * u);
    pen.Fill(Grown(mouth, 0.5f * u), kInk);
    pen.Fill(mouth, kMouth);
    pen.Fill(Intersect(mouth, Circle({m.x, m.y + ry * u}, rx * u * 0.75f)), kTongue);
}

void FlatMouth(const Pen& pen, const Face& f, float width = 1.0f, float dx = 0, float tilt = 0)
{
    const float u = f.U();
    const Vec m = Add(f.Mouth(), {dx * u, 0});
    // A positive tilt lowers the right end and raises the left by the same amount.
    pen.Fill(Segment({m.x - 2.2f * u * width, m.y - tilt * u}, {m.x + 2.2f * u * width, m.y + tilt * u}, 0.55f * u),
             kInk);
}

void Frown(const Pen& pen, const Face& f, float width = 1.0f)
{
    const float u = f.U(), w = 2.8f * u * width;
    const Vec m = f.Mouth();
    // The centre lies below the mouth and the arc passes 270 degrees, so the corners hang down;
    // the top of the curve is 0.15 w above the mouth's place.
    pen.Fill(Arc({m.x, m.y + w * 0.85f}, w, 215, 325, 0.55f * u), kInk);
}

// A trembling line, `waves` humps long.
void WavyMouth(const Pen& pen, const Face& f, float width = 1.0f, int waves = 3, float lift = 0)
{
    const float u = f.U();
    const Vec m = Add(f.Mouth(), {0, -lift * u});
    std::vector<Vec> points;
    // Two strokes a hump. The even points are the low ones and the count is even, so the line
    // starts and ends low. `waves` must be at least 1, since the count is a divisor.
    const int n = waves * 2;
    for (int i = 0; i <= n; ++i) {
        const float t = float(i) / float(n);
        points.push_back({m.x + (t - 0.5f) * 5.2f * u * width, m.y + (i % 2 ? -0.7f : 0.5f) * u});
    }
    pen.Fill(Path(points, 0.5f * u), kInk);
}

void Tear(const Pen& pen, Vec c, float r)
{
    // The rim is a fixed 0.6 units and does not shrink with r. The gradient runs from 2 r above c
    // to r below it, nearly the drop's whole height.
    const Sdf drop = Drop(c, r);
    pen.Fill(Grown(drop, 0.6f), Rgb(kTear.rim));
    pen.Fill(drop, [=](Vec p) { return Lerp(Rgb(kTear.light), Rgb(kTear.dark), std::clamp((p.y - c.y + 2 * r) / (3 * r), 0.0f, 1.0f)); });
    pen.Fill(Circle({c.x - 0.35f * r, c.y - 0.1f * r}, 0.3f * r), kWhite);
}

// A drop of sweat on the brow.
void Sweat(const Pen& pen, Vec c, float r = 1.4f) { Tear(pen, c, r); }

// A skin-coloured mitten: a rounded palm with a thumb, fingers up, its
// wrist at (0, 0) in the pen's units.
void Mitten(const Pen& pen, bool thumbLeft = true, const Hue& hue = kSkin)
{
    // The palm reaches from 0.1 to 5.9 above the wrist. Because the wrist is the origin, callers
    // move the pen to where the wrist belongs and turn about {0, 0}, which swings the hand like a
    // wave. `thumbLeft` picks the side; the two strokes part the fingers.
    const float side = thumbLeft ? -1.0f : 1.0f;
    const Sdf hand = Union(Box({0, -3.0f}, {2.5f, 2.9f}, 2.0f), Segment({side * 1.6f, -1.8f}, {side * 3.4f, -3.8f}, 1.05f));
    pen.Outlined(hand, Rgb(hue.light), Rgb(hue.rim), 0.9f);
    pen.Fill(Segment({-0.6f, -5.2f}, {-0.6f, -3.4f}, 0.35f), Rgb(hue.rim, 0.8f));
    pen.Fill(Segment({0.8f, -5.2f}, {0.8f, -3.4f}, 0.35f), Rgb(hue.rim, 0.8f));
}

// A four-pointed sparkle.
void Sparkle(const Pen& pen, Vec c, float size, const Colour& colour = Rgb(0xFFF6A0))
{
    const Sdf star = Star(c, 4, size, size * 0.32f, 0);
    pen.Fill(Grown(star, 0.6f), Rgb(0xC07A00, 0.9f));
    pen.Fill(star, colour);
}

void FivePointStar(const Pen& pen, Vec c, float size, float degrees = 0, const Hue& hue = kGold)
{
    const Sdf star = Star(c, 5, size, size * 0.45f, Radians(degrees));
    // Three layers: the dark rim grown outwards, the star in the darker tone, and a smaller light
    // star that leaves the darker one showing as a bevel.
    pen.Fill(Grown(star, 0.7f), Rgb(hue.rim));
    pen.Fill(star, Rgb(hue.dark));
    pen.Fill(Grown(Star(c, 5, size * 0.7f, size * 0.3f, Radians(degrees)), -0.2f), Rgb(hue.light));
}

// A round badge of a hue.
void Badge(const Pen& pen, Vec c, float r, const Hue& hue)
{
    Shaded(pen, Circle(c, r), hue, c.y - r, c.y + r, 0.9f);
    Shine(pen, c, r);
}

// A musical note: an oval head, a stem and a flag.
Sdf Note(Vec head, float s)
{
    // The head is a slanted oval, and the stem rises from its right side to 5.2 s above its
    // centre. All lengths follow s except the rim that Sticker adds.
    const Sdf oval = Placed(Ellipse({0, 0}, 1.0f, 0.72f), head, 1.6f * s, Radians(-22));
    const Vec stemTop{head.x + 1.35f * s, head.y - 5.2f * s};
    return Union(Union(oval, Segment({head.x + 1.35f * s, head.y - 0.4f * s}, stemTop, 0.5f * s)),
                 Path({stemTop, {stemTop.x + 2.0f * s, stemTop.y + 1.6f * s}, {stemTop.x + 2.1f * s, stemTop.y + 3.0f * s}},
                      0.55f * s));
}

// A "Z" of half size w.
Sdf LetterZ(Vec c, float w, float halfWidth)
{
    return Path({{c.x - w, c.y - w}, {c.x + w, c.y - w}, {c.x - w, c.y + w}, {c.x + w, c.y + w}}, halfWidth);
}

// Two arrows chasing each other round `c`, turned by `degrees`.
Sdf CircleArrows(Vec c, float r, float halfWidth, float degrees, float head)
{
    // A distance far larger than the canvas stands for an empty shape, so the first Union simply
    // takes over its other part. Angry's vein and Chilly's snowflake begin the same way.
    Sdf shape = [](Vec) { return 1e6f; };
    for (float start : {degrees, degrees + 180}) {
        // Each stroke covers 125 degrees and the two start 180 apart, which leaves 55 degrees
        // between them for an arrowhead.
        const float end = start + 125;
        shape = Union(shape, Arc(c, r, start, end, halfWidth));
        const Vec at = OnCircle(c, r, end);
        // `along` is the direction of clockwise travel at the stroke's end and `out` points away
        // from the centre. The head's tip lies ahead by 1.1 times `head`, its two other corners
        // `head` to either side of the stroke.
        const Vec along{-std::sin(Radians(end)), std::cos(Radians(end))}, out{std::cos(Radians(end)), std::sin(Radians(end))};
        shape = Union(shape, Polygon({Add(at, Times(along, head * 1.1f)), Add(at, Times(out, head)),
                                      Sub(at, Times(out, head))}));
    }
    return shape;
}

// ---- the emotes ------------------------------------------------------------

const Face kFull{{12, 12.5f}, 10.3f};

// "Start": a green play button that pulses.
void Start(const Pen& pen, int frame)
{
    const Vec c{12, 12};
    const float r = frame == 0 ? 10.6f : 9.9f;
    pen.Glow(Circle(c, r), Rgb(0xB0FF90, 0.7f), frame == 0 ? 1.6f : 0.8f);
    Badge(pen, c, r, kGreen);
    // The triangle shrinks with the button: 9.9 / 10.6 is about 0.93 in the second frame. Both
    // change about the same centre, so the sign stays in the middle.
    const float k = r / 10.6f;
    pen.Fill(Grown(Polygon({{c.x - 2.9f * k, c.y - 4.8f * k}, {c.x + 5.0f * k, c.y}, {c.x - 2.9f * k, c.y + 4.8f * k}}), 0.7f),
             kWhite);
}

// "GO": an orange sign that bounces.
void Go(const Pen& pen, int frame)
{
    // One entry a frame. The tables here and in other emotes are read without a check, so they
    // need as many entries as the frames given in kEmotes.
    const float angles[] = {-7, 0, 7};
    const float lifts[] = {0, -1.2f, 0};
    const Pen sign = pen.Moved(0, lifts[frame]).Turned({12, 12}, angles[frame]);
    const Sdf board = Box({12, 12}, {10.8f, 6.8f}, 3.2f);
    Shaded(sign, board, kOrange, 5.2f, 18.8f);
    sign.Fill(Box({12, 8.6f}, {8.6f, 1.6f}, 1.4f), Rgb(0xFFFFFF, 0.3f));
    const Vec g{7.7f, 12.3f}, o{16.4f, 12.3f};
    // The G is an arc from the right, clockwise by way of the bottom and the left to 315 degrees,
    // open at the upper right, with a bar going inwards. The O is a plain ring.
    const Sdf letters = Union(Union(Arc(g, 3.5f, 0, 315, 1.05f), Segment({g.x + 3.5f, g.y}, {g.x + 0.9f, g.y}, 1.05f)),
                              Ring(o, 3.3f, 1.05f));
    // The letters are drawn twice: first a little thicker in dark brown, then in white 0.4 higher,
    // which leaves a shadow beneath them.
    sign.Fill(Grown(letters, 0.2f), Rgb(0x7A1804, 0.7f));
    sign.Moved(0, -0.4f).Fill(letters, kWhite);
}

// "Hello": a smile and a waving hand.
void Hello(const Pen& pen, int frame)
{
    const Face f{{8.8f, 14.6f}, 8.4f};
    Head(pen, f);
    HappyEyes(pen, f);
    Grin(pen, f, 0.9f);
    Blush(pen, f);
    const float angle = frame == 0 ? -14.0f : 14.0f;
    // Read from the end: the mitten is turned about its wrist, enlarged, and then moved to its
    // place beside the face. With the turn first in the chain the hand would swing about the wrong
    // point.
    Mitten(pen.Moved(19.6f, 17.4f).Scaled({0, 0}, 1.3f, 1.3f).Turned({0, 0}, angle), true);
    // The streak lies on the side the hand has just left: a hand leaning left by 14 degrees has it
    // to the right of the top, at about 294 degrees.
    const float side = frame == 0 ? 1.0f : -1.0f;
    pen.Fill(Arc({19.6f, 17.4f}, 10.6f, 270 + side * 24 - 7, 270 + side * 24 + 7, 0.5f), Rgb(0xFFFFFF, 0.9f));
}

// A badge in the corner: a check for yes, a cross for no.
void CornerBadge(const Pen& pen, bool yes, float scale)
{
    const Vec c{18.6f, 5.4f};
    // Scaled about its own centre, so the badge pulses without leaving the corner.
    const Pen badge = pen.Scaled(c, scale, scale);
    Badge(badge, c, 4.7f, yes ? kGreen : kRed);
    if (yes)
        badge.Fill(Path({{16.4f, 5.4f}, {18.1f, 7.2f}, {21.0f, 3.7f}}, 0.9f), kWhite);
    else
        badge.Fill(Union(Segment({16.7f, 3.5f}, {20.5f, 7.3f}, 0.9f), Segment({16.7f, 7.3f}, {20.5f, 3.5f}, 0.9f)), kWhite);
}

// "Yes": a happy nod with a green check.
void Yes(const Pen& pen, int frame)
{
    const Face f{{10.6f, 13.4f}, 9.6f};
    // Only the head nods. The badge is drawn with the unmoved pen and stays still, as it does in
    // No.
    const Pen head = pen.Moved(0, frame == 0 ? 0.0f : 1.2f);
    Head(head, f);
    HappyEyes(head, f);
    Smile(head, f);
    Blush(head, f);
    CornerBadge(pen, true, frame == 0 ? 1.0f : 1.12f);
}

// "No": a shaking head with a red cross.
void No(const Pen& pen, int frame)
{
    const Face f{{10.6f, 13.4f}, 9.6f};
    const float dx = frame == 0 ? -1.0f : 1.0f;
    const Pen head = pen.Moved(dx, 0);
    Head(head, f);
    Brows(head, f, 0.8f);
    // The pupils shift against the head's movement: when the head goes left by 1, they look right
    // by 0.6 u. That keeps the gaze steady while the head shakes.
    DotEyes(head, f, {-dx * 0.6f, 0});
    Frown(head, f);
    CornerBadge(pen, false, frame == 0 ? 1.0f : 1.12f);
}

// "?": a puzzled face under a blue question mark.
void Question(const Pen& pen, int frame)
{
    const Face f{{10, 14.2f}, 8.9f};
    const Pen head = pen.Turned({10, 22}, frame == 0 ? 0.0f : -5.0f);
    Head(head, f);
    DotEyes(head, f, {0.3f, -0.3f});
    const float u = f.U();
    // The two brows differ on purpose: the left is a straight slanted stroke, the right a raised
    // arc.
    head.Fill(Segment({f.Eye(-1).x - 1.6f * u, f.Eye(-1).y - 3.2f * u}, {f.Eye(-1).x + 1.6f * u, f.Eye(-1).y - 2.6f * u}, 0.5f * u), kInk);
    head.Fill(Arc({f.Eye(1).x, f.Eye(1).y - 2.2f * u}, 1.8f * u, 200, 340, 0.5f * u), kInk);
    FlatMouth(head, f, 0.6f, 0.8f, 0.5f);
    const Pen mark = pen.Turned({19, 12.5f}, frame == 0 ? 0.0f : 12.0f);
    // The hook starts at the left, goes over the top and ends at 450 degrees, which is straight
    // down. That is (18.8, 7.9), exactly where the stem begins, so the parts join; moving one
    // means moving the other.
    const Sdf q = Union(Union(Arc({18.8f, 5.0f}, 2.9f, 185, 450, 1.15f), Segment({18.8f, 7.9f}, {18.8f, 9.4f}, 1.15f)),
                        Circle({18.8f, 12.6f}, 1.35f));
    Sticker(mark, q, Rgb(0x48A8FF), Rgb(0x0C3A8A), 0.9f);
}

// "!": a startled face under a red exclamation mark.
void Exclaim(const Pen& pen, int frame)
{
    const Face f{{10, 14.2f}, 8.9f};
    Head(pen, f);
    Brows(pen, f, -0.4f, 0.6f);
    DotEyes(pen, f, {0, 0}, 1.25f);
    OpenMouth(pen, f, 1.4f, 1.8f);
    const Pen mark = pen.Scaled({19, 8}, frame == 0 ? 1.0f : 1.16f, frame == 0 ? 1.0f : 1.16f);
    const Sdf bang = Union(Grown(Polygon({{17.6f, 1.9f}, {20.4f, 1.9f}, {19.6f, 9.6f}, {18.4f, 9.6f}}), 0.3f),
                           Circle({19, 12.8f}, 1.5f));
    Sticker(mark, bang, Rgb(0xFF4040), Rgb(0x7A0808), 0.9f);
    // The rays appear only while the mark is enlarged, and start 4.6 units from its middle to
    // leave it clear.
    if (frame == 1)
        for (float a : {200.0f, 250.0f, 330.0f})
            pen.Fill(Segment(OnCircle({19, 7}, 4.6f, a), OnCircle({19, 7}, 6.0f, a), 0.45f), Rgb(0xFFE040));
}

// "Sing": an open mouth and notes rising.
void Sing(const Pen& pen, int frame)
{
    const Face f{{10.2f, 13.8f}, 9.2f};
    const float sway[] = {-4, 0, 4};
    const Pen head = pen.Turned({10, 22}, sway[frame]);
    Head(head, f);
    HappyEyes(head, f);
    OpenMouth(head, f, 1.6f, 2.0f);
    Blush(head, f);
    // Each frame lifts the right note by 1.2 units and the left one by 0.84, so they drift at
    // different speeds.
    const float rise = float(frame) * 1.2f;
    Sticker(pen, Note({18.6f, 10.6f - rise}, frame == 1 ? 0.95f : 0.85f), Rgb(0xB070FF), Rgb(0x380C7A));
    Sticker(pen, Note({2.6f, 6.4f - rise * 0.7f}, frame == 1 ? 0.7f : 0.8f), Rgb(0xFF60B0), Rgb(0x780C44));
}

// "Wink": one eye shut and a heart flying from it.
void Wink(const Pen& pen, int frame)
{
    const Face f{{11, 13.3f}, 9.7f};
    Head(pen, f);
    DotEyes(pen, f);
    // The right eye is redrawn shut over a patch of skin.
    const Vec right = f.Eye(1);
    // DotEyes has drawn both eyes, so the patch must cover the right one: its oval is 1.6 units
    // high at this radius, the patch 2.1. Its colour is a flat match for the head's gradient at
    // that spot and has to follow when the head's hue or place changes.
    pen.Fill(Circle(right, 2.1f), Rgb(0xFDD860));
    HappyEyes(pen, f, 1);
    Smile(pen, f, 0.9f, 0.6f);
    pen.Fill(Ellipse({f.Mouth().x + 1.6f, f.Mouth().y + 1.5f}, 1.1f, 1.0f), kTongue);
    Blush(pen, f);
    const float s = frame == 0 ? 2.3f : 2.9f;
    const Vec at = frame == 0 ? Vec{20.2f, 5.2f} : Vec{20.6f, 3.4f};
    Sticker(pen, Heart(at, s, 15), Rgb(0xFF5A86), Rgb(0x8A0A30), 0.7f);
}

// "Hush": a finger over pursed lips.
void Hush(const Pen& pen, int frame)
{
    const Face f = kFull;
    Head(pen, f);
    Brows(pen, f, -0.3f);
    DotEyes(pen, f, {0.7f, 0});
    pen.Fill(Grown(Ellipse({12, 17.4f}, 2.2f, 1.4f), 0.5f), kInk);
    pen.Fill(Ellipse({12, 17.4f}, 2.2f, 1.4f), Rgb(0xF0506A));
    const Hue& skin = kSkin;
    // The finger goes over the lips and the fist over the finger's lower end, so this order must
    // stay.
    pen.Outlined(Segment({12.4f, 21.0f}, {12.4f, 14.2f}, 1.15f), Rgb(skin.light), Rgb(skin.rim), 0.8f);
    Shaded(pen, Box({13.4f, 22.6f}, {3.4f, 2.2f}, 1.6f), skin, 20.4f, 24.8f, 0.8f);
    if (frame == 1)
        for (float y : {15.0f, 17.4f, 19.8f})
            pen.Fill(Segment({15.4f, y}, {18.6f, y - 0.6f}, 0.45f), Rgb(0xFFFFFF, 0.95f));
}

// "Heart": a beating heart.
void BigHeart(const Pen& pen, int frame)
{
    const float s = frame == 0 ? 10.2f : 8.9f;
    // The gradient's ends are taken from s, so the shading shrinks with the heart.
    const Sdf heart = Heart({12, 12.6f}, s);
    if (frame == 0)
        pen.Glow(heart, Rgb(0xFF90B0, 0.7f), 1.4f);
    Shaded(pen, heart, kRed, 12.6f - s, 12.6f + s);
    pen.Fill(Ellipse({12 - 0.5f * s, 12.6f - 0.45f * s}, 0.22f * s, 0.13f * s), Rgb(0xFFFFFF, 0.7f));
}

// "Poor thing": huge shining eyes and paws held under the chin.
void PoorThing(const Pen& pen, int frame)
{
    const Face f{{12, 11.6f}, 9.8f};
    Head(pen, f);
    Brows(pen, f, -0.8f, 0.2f);
    const float u = f.U();
    for (int side : {-1, 1}) {
        const Vec e = Add(f.Eye(side), {0, 0.6f * u});
        pen.Fill(Ellipse(e, 2.1f * u, 2.5f * u), kInk);
        // A blue layer over the lower part of the dark eye. The glints come after it and shift by
        // 0.3 units between the frames, towards each other, which makes the eyes shimmer.
        pen.Fill(Intersect(Ellipse(e, 2.1f * u, 2.5f * u), Below(e.y + 1.2f * u)), Rgb(0x4AA8F0, 0.8f));
        const float g = frame == 0 ? 0.0f : 0.3f;
        pen.Fill(Circle({e.x - 0.7f * u + g, e.y - 0.9f * u - g}, 0.85f * u), kWhite);
        pen.Fill(Circle({e.x + 0.8f * u - g, e.y + 0.6f * u}, 0.45f * u), kWhite);
    }
    WavyMouth(pen, f, 0.5f, 2, -0.4f);
    for (float x : {9.6f, 14.4f})
        pen.Outlined(Circle({x, 21.0f}, 2.4f), Rgb(0xFFE6A8), Rgb(0xA85A08), 0.9f);
}

// "Angry": a red face, brows down, teeth set and a throbbing vein.
void Angry(const Pen& pen, int frame)
{
    const Face f{{11.2f, 13.4f}, 9.7f};
    const Pen head = pen.Moved(frame == 0 ? 0.0f : 0.8f, 0);
    Head(head, f, kRage);
    const float u = f.U();
    for (int side : {-1, 1}) {
        const Vec e = f.Eye(side);
        // The inner end is 2 u lower than the outer one. These brows are drawn here instead of by
        // Brows because they are thicker and steeper.
        head.Fill(Segment({e.x - float(side) * 2.0f * u, e.y - 1.4f * u}, {e.x + float(side) * 1.8f * u, e.y - 3.4f * u}, 0.65f * u),
                  kInk);
    }
    DotEyes(head, f, {0, 0.4f}, 0.8f);
    const Sdf teeth = Box(f.Mouth(), {3.0f * u, 1.4f * u}, 0.6f * u);
    head.Fill(Grown(teeth, 0.5f * u), kInk);
    head.Fill(teeth, kWhite);
    head.Fill(Segment({f.Mouth().x - 3 * u, f.Mouth().y}, {f.Mouth().x + 3 * u, f.Mouth().y}, 0.3f * u), kInk);
    const Vec v{19.6f, 4.4f};
    const float k = frame == 0 ? 1.0f : 1.25f;
    Sdf vein = [](Vec) { return 1e6f; };
    for (int i = 0; i < 4; ++i) {
        const float a = 45.0f + 90.0f * float(i);
        // Four half circles stand on the diagonals at 45, 135, 225 and 315 degrees. Each covers
        // the half facing the middle, so they bulge inwards and leave a cross-shaped gap.
        // Distances and widths grow together with k when the vein throbs.
        vein = Union(vein, Arc(OnCircle(v, 2.5f * k, a), 1.5f * k, a + 90, a + 270, 0.55f * k));
    }
    Sticker(pen, vein, Rgb(0xFF3030), Rgb(0xFFFFFF, 0.85f), 0.6f);
}

// "Tears": eyes shut and two streams of tears.
void Tears(const Pen& pen, int frame)
{
    const Face f{{12, 11.6f}, 9.8f};
    Head(pen, f);
    Brows(pen, f, -0.9f);
    ClosedEyes(pen, f);
    const float u = f.U();
    const Vec m = f.Mouth();
    // An oval with its lower part cut off straight, which gives the crying mouth a flat lower
    // edge.
    const Sdf mouth = Intersect(Ellipse({m.x, m.y + 0.9f * u}, 2.6f * u, 2.0f * u), Above(m.y + 1.2f * u));
    pen.Fill(Grown(mouth, 0.5f * u), kInk);
    pen.Fill(mouth, kMouth);
    for (int side : {-1, 1}) {
        const Vec e = f.Eye(side);
        const float x = e.x + float(side) * 0.2f;
        const Sdf stream = Union(Segment({x, e.y + 0.8f}, {x, 18.5f}, 1.0f), Ellipse({x, e.y + 1.2f}, 2.0f, 1.1f));
        pen.Fill(Grown(stream, 0.5f), Rgb(kTear.rim));
        pen.Fill(stream, Rgb(0x68C4FF));
        // The drop falls in steps of 1.4 and starts over after three frames. The right side runs
        // one step ahead: the left goes 19.6, 21.0, 22.4 while the right goes 21.0, 22.4, 19.6.
        const float drop = 19.6f + float((frame + (side > 0 ? 1 : 0)) % 3) * 1.4f;
        Tear(pen, {x, drop}, 1.2f);
    }
}

// "Faint": crossed eyes, tipping over, the soul escaping.
void Faint(const Pen& pen, int frame)
{
    const Face f{{12.0f, 14.0f}, 8.8f};
    const float tilt[] = {0, -12, -24};
    // Turned about a point near the bottom of the face, so it topples to the left instead of
    // spinning in place.
    const Pen head = pen.Turned({12.0f, 22.5f}, tilt[frame]);
    Head(head, f);
    CrossEyes(head, f);
    OpenMouth(head, f, 1.5f, 1.2f, {0, 0.3f});
    // The soul, a little ghost, floats up out of the head.
    const Vec g{18.6f, 5.6f - float(frame) * 1.0f};
    Sdf ghost = Union(Circle(g, 2.7f), Box({g.x, g.y + 1.6f}, {2.7f, 1.6f}, 0.2f));
    // Bites three notches out of the ghost's hem. The body ends 3.2 below its centre and the
    // notches' circles reach up to 2.85, so each is about a third of a unit deep.
    for (float dx : {-1.8f, 0.0f, 1.8f})
        ghost = Minus(ghost, Circle({g.x + dx, g.y + 3.6f}, 0.75f));
    Sticker(pen, ghost, Rgb(0xF4FAFF, 0.95f), Rgb(0x4A6AA8), 0.6f);
    pen.Fill(Ellipse({g.x - 0.9f, g.y - 0.2f}, 0.45f, 0.7f), kInk);
    pen.Fill(Ellipse({g.x + 0.9f, g.y - 0.2f}, 0.45f, 0.7f), kInk);
}

// "Hiccup": puffed cheeks and a bubble that rises and pops.
void Hiccup(const Pen& pen, int frame)
{
    const Face f{{10.6f, 13.8f}, 9.3f};
    const Pen head = pen.Moved(0, frame == 2 ? -1.0f : 0.0f);
    Head(head, f);
    SqueezedEyes(head, f);
    for (int side : {-1, 1})
        head.Fill(Ellipse(f.Cheek(side), 2.0f, 1.3f), Rgb(0xFF6F91, 0.6f));
    head.Fill(Circle(Add(f.Mouth(), {0.8f, 0}), 1.0f), kInk);
    // Two frames show the bubble growing on its way up from the mouth; the third replaces it with
    // six rays where it bursts, together with the head's jump.
    if (frame < 2) {
        const Vec c = frame == 0 ? Vec{16.6f, 13.6f} : Vec{19.0f, 7.8f};
        const float r = frame == 0 ? 1.6f : 3.0f;
        pen.Fill(Circle(c, r), Rgb(0xB8F0FF, 0.45f));
        pen.Fill(Ring(c, r, 0.45f), Rgb(0x2C8AD0));
        pen.Fill(Circle({c.x - 0.35f * r, c.y - 0.35f * r}, 0.3f * r), kWhite);
    } else {
        for (float a = 0; a < 360; a += 60)
            pen.Fill(Segment(OnCircle({19.5f, 5.0f}, 1.6f, a), OnCircle({19.5f, 5.0f}, 3.4f, a), 0.5f), Rgb(0x48B0F8));
    }
}

// "Yawn": eyes screwed up, the mouth opening wider, a tear in the corner.
void Yawn(const Pen& pen, int frame)
{
    const Face f = kFull;
    Head(pen, f);
    const float u = f.U();
    for (int side : {-1, 1}) {
        const Vec e = f.Eye(side);
        pen.Fill(Arc({e.x, e.y - 1.8f * u}, 2.2f * u, 45, 135, 0.55f * u), kInk);
    }
    // The mouth grows both ways and its centre sinks by 0.4 u a frame, so most of the growth goes
    // downwards. The tear appears from the second frame on.
    const float open[] = {1.8f, 3.0f, 3.6f};
    OpenMouth(pen, f, 2.0f + 0.3f * float(frame), open[frame], {0, -0.4f + 0.4f * float(frame)});
    if (frame > 0)
        Tear(pen, {f.Eye(1).x + 2.6f, f.Eye(1).y + 1.2f}, 1.0f + 0.2f * float(frame));
}

// "Hurry up": an alarm clock ringing.
void Hurry(const Pen& pen, int frame)
{
    const float angle = frame == 0 ? -9.0f : 9.0f;
    const Pen clock = pen.Turned({12, 13}, angle);
    for (float x : {-1.0f, 1.0f}) {
        clock.Fill(Segment({12 + x * 5.0f, 19.5f}, {12 + x * 7.0f, 22.5f}, 1.0f), Rgb(0x5A1010));
        Badge(clock, {12 + x * 5.8f, 5.6f}, 3.2f, kGold);
    }
    clock.Fill(Segment({12, 3.6f}, {12, 5.6f}, 1.0f), Rgb(0x5A1010));
    Badge(clock, {12, 13.4f}, 8.2f, kRed);
    clock.Outlined(Circle({12, 13.4f}, 6.0f), kWhite, Rgb(0x860A22, 0.6f), 0.5f);
    clock.Fill(Union(Segment({12, 13.4f}, {12, 9.2f}, 0.65f), Segment({12, 13.4f}, {15.0f, 13.4f}, 0.65f)), kInk);
    clock.Fill(Circle({12, 13.4f}, 0.9f), Rgb(0xE0143E));
    const float side = frame == 0 ? -1.0f : 1.0f;
    // The rings are drawn with the unturned pen on the side the clock tips to, left in the first
    // frame and right in the second.
    for (float a : {-30.0f, 0.0f, 30.0f})
        pen.Fill(Segment(OnCircle({12, 13}, 10.6f, (side < 0 ? 180 : 0) + a), OnCircle({12, 13}, 12.4f, (side < 0 ? 180 : 0) + a), 0.55f),
                 Rgb(0xFFE040));
}

// "Heh heh": a sly sideways look and a wide grin, shaking with laughter.
void Hehe(const Pen& pen, int frame)
{
    const Face f = kFull;
    // The whole face hops up by one unit in the second frame, when the sparkle shows beside it.
    const Pen head = pen.Moved(0, frame == 0 ? 0.0f : -1.0f);
    Head(head, f);
    Brows(head, f, -0.6f, 0.3f);
    LiddedEyes(head, f, {0.8f, 0});
    Grin(head, f, 1.15f, true);
    Blush(head, f);
    if (frame == 1)
        Sparkle(pen, {20.6f, 4.0f}, 3.0f);
}

// "Broken heart": a dark heart cracking in two.
void BrokenHeart(const Pen& pen, int frame)
{
    // The crack is one list of points used as the edge of both halves, so they fit without gap or
    // overlap before they are moved. The corners at -4, 28 and 30 lie well outside the heart, so
    // only the crack shapes the cut.
    const std::vector<Vec> crack = {{12, 3}, {10.4f, 8.5f}, {13.4f, 12}, {10.8f, 15.6f}, {12.4f, 23}};
    std::vector<Vec> left = {{-4, -4}, {12, -4}}, right = {{28, -4}, {12, -4}};
    for (const Vec& v : crack) {
        left.push_back(v);
        right.push_back(v);
    }
    left.push_back({12.4f, 30});
    left.push_back({-4, 30});
    right.push_back({12.4f, 30});
    right.push_back({28, 30});
    const Sdf heart = Heart({12, 12.8f}, 9.8f);
    const float apart[] = {0.3f, 0.9f, 1.5f}, turn[] = {0, 4, 8};
    const Hue dark{0xF06078, 0xA00C2C, 0x500414};
    for (int side : {-1, 1}) {
        const Sdf half = Intersect(heart, Polygon(side < 0 ? left : right));
        // Each half is turned about a point at the heart's lower tip and then pushed outwards. By
        // the last frame that is 1.5 units and 8 degrees a side, so the gap opens widest at the
        // top.
        const Pen piece = pen.Moved(float(side) * apart[frame], 0).Turned({12, 21}, float(side) * turn[frame]);
        Shaded(piece, half, dark, 3, 22);
    }
    pen.Fill(Ellipse({7.2f, 8.2f}, 2.0f, 1.2f), Rgb(0xFFFFFF, 0.5f));
}

// "Flowers": a bouquet held out.
void Flowers(const Pen& pen, int frame)
{
    const Pen bunch = pen.Turned({12, 22}, frame == 0 ? -6.0f : 5.0f);
    // Painted from back to front: stems, leaves, blooms, then the wrapping, which hides the place
    // where the stems meet.
    for (float x : {7.5f, 12.0f, 16.5f})
        bunch.Fill(Segment({12, 20}, {x, 8}, 0.7f), Rgb(0x2C9A3A));
    bunch.Outlined(Ellipse({6.8f, 13.0f}, 2.4f, 1.2f), Rgb(0x5ADC5A), Rgb(0x1A6A22), 0.6f);
    bunch.Outlined(Ellipse({17.2f, 12.4f}, 2.4f, 1.2f), Rgb(0x5ADC5A), Rgb(0x1A6A22), 0.6f);
    const struct {
        Vec c;
        std::uint32_t petal, rim;
    } blooms[] = {{{6.8f, 7.6f}, 0xFF7AB8, 0x9A1A5A}, {{17.2f, 7.2f}, 0xFFD83A, 0x9A6A04}, {{12, 4.6f}, 0xFF5A6A, 0x8A0A1E}};
    for (const auto& b : blooms) {
        Sdf petals = Circle(b.c, 1.6f);
        // Five petals 72 degrees apart, the first pointing straight up. They are joined into one
        // shape before the rim is drawn, so no lines run between them.
        for (int i = 0; i < 5; ++i)
            petals = Union(petals, Circle(OnCircle(b.c, 2.1f, -90.0f + 72.0f * float(i)), 1.55f));
        bunch.Outlined(petals, Rgb(b.petal), Rgb(b.rim), 0.7f);
        bunch.Fill(Circle(b.c, 1.15f), Rgb(0xFFF4B0));
    }
    const Sdf wrap = Grown(Polygon({{6.6f, 14.0f}, {17.4f, 14.0f}, {12.8f, 22.6f}, {11.2f, 22.6f}}), 0.5f);
    bunch.Outlined(wrap, Rgb(0xE8F4FF), Rgb(0x4A70B0), 0.8f);
    bunch.Fill(Segment({9.8f, 17.6f}, {14.2f, 17.6f}, 0.8f), Rgb(0xFF4A8A));
    if (frame == 1)
        Sparkle(pen, {20.4f, 3.4f}, 2.8f);
}

// "Bored": a flat mouth and lidded eyes wandering from side to side.
void Bored(const Pen& pen, int frame)
{
    const Face f = kFull;
    Head(pen, f, {0xFFE890, 0xE8B040, 0xA06010});
    const float look = frame == 0 ? -0.9f : 0.9f;
    LiddedEyes(pen, f, {look, 0});
    // The mouth is drawn towards the side the eyes look to, and the sigh below leaves on that side
    // as well.
    FlatMouth(pen, f, 0.9f, look * 0.8f);
    // A sigh drifting from the corner of the mouth.
    const float side = frame == 0 ? -1.0f : 1.0f;
    const Vec puff{12 + side * 8.4f, 19.6f};
    Sticker(pen, Union(Circle(puff, 1.8f), Circle({puff.x + side * 1.8f, puff.y - 1.8f}, 1.3f)), Rgb(0xF0F4FF),
            Rgb(0x6A7090), 0.6f);
}

// "Got an idea": looking up at a light bulb that lights.
void Idea(const Pen& pen, int frame)
{
    const Face f{{9.6f, 15.0f}, 8.4f};
    Head(pen, f);
    DotEyes(pen, f, {0.6f, -0.6f});
    Smile(pen, f, 0.8f);
    const Vec bulb{18.2f, 6.2f};
    pen.Glow(Circle(bulb, 3.8f), Rgb(0xFFF080, 0.8f), frame == 0 ? 2.2f : 1.4f);
    for (int i = 0; i < 6; ++i) {
        // Six rays fan out over the bulb from -165 to -15 degrees. The second frame turns them by
        // half a step, 15 degrees, and shortens them, which makes the light flicker.
        const float a = -165.0f + 30.0f * float(i) + (frame == 0 ? 0.0f : 15.0f);
        const float reach = frame == 0 ? 5.9f : 5.4f;
        pen.Fill(Segment(OnCircle(bulb, 4.5f, a), OnCircle(bulb, reach, a), 0.45f), Rgb(0xFFE030));
    }
    Shaded(pen, Circle(bulb, 3.8f), frame == 0 ? Hue{0xFFFFE0, 0xFFE040, 0xB07A00} : Hue{0xFFFFD0, 0xFFD020, 0xA06A00},
           bulb.y - 3.8f, bulb.y + 3.8f, 0.8f);
    pen.Outlined(Box({bulb.x, bulb.y + 5.0f}, {1.8f, 1.5f}, 0.6f), Rgb(0xC8CCD8), Rgb(0x4A4E60), 0.6f);
}

// "Dizzy": spiral eyes under circling stars.
void Dizzy(const Pen& pen, int frame)
{
    const Face f{{12, 14.0f}, 9.2f};
    Head(pen, f);
    const float u = f.U();
    for (int side : {-1, 1}) {
        const Vec e = f.Eye(side);
        // A spiral: half circles of growing radius about two centres.
        const Vec a{e.x, e.y}, b{e.x + 0.5f * u, e.y};
        // Half circles about two centres 0.5 u apart, each 0.5 u larger than the one before. The
        // first three meet end to end at 0.5 u left and 1.5 u right of the eye's centre, which is
        // what makes a spiral out of them. Radii and centre distance have to change together.
        pen.Fill(Union(Union(Arc(a, 0.5f * u, 180, 360, 0.38f * u), Arc(b, 1.0f * u, 0, 180, 0.38f * u)),
                       Arc(a, 1.5f * u, 180, 360, 0.38f * u)),
                 kInk);
        pen.Fill(Arc(b, 2.0f * u, 0, 150, 0.38f * u), kInk);
    }
    WavyMouth(pen, f, 0.8f, 3);
    for (int i = 0; i < 3; ++i) {
        // Three stars 120 degrees apart move on by 40 a frame. After three frames each stands
        // where the next one began, so the orbit loops without a jump.
        const float a = Radians(float(frame) * 40.0f + float(i) * 120.0f);
        const Vec at{12 + 7.6f * std::cos(a), 3.6f + 1.8f * std::sin(a)};
        // A negative sine is the upper, far side of the flattened orbit, where the star is drawn
        // smaller.
        FivePointStar(pen, at, std::sin(a) < 0 ? 1.9f : 2.5f, float(frame) * 20.0f);
    }
}

// The digits of the countdown, 9 units tall about c.
Sdf Digit(int digit, Vec c, float halfWidth)
{
    // Knows 1 and 2; any other value draws a 3. The strokes are laid out around c, and `halfWidth`
    // adds to the height at both ends.
    switch (digit) {
    case 1:
        return Union(Union(Segment({c.x + 0.4f, c.y - 4.3f}, {c.x + 0.4f, c.y + 4.3f}, halfWidth),
                           Segment({c.x + 0.4f, c.y - 4.3f}, {c.x - 2.0f, c.y - 2.4f}, halfWidth)),
                     Segment({c.x - 2.0f, c.y + 4.3f}, {c.x + 2.8f, c.y + 4.3f}, halfWidth));
    case 2:
        return Union(Union(Arc({c.x, c.y - 1.7f}, 2.6f, 190, 385, halfWidth),
                           Segment(OnCircle({c.x, c.y - 1.7f}, 2.6f, 25), {c.x - 2.7f, c.y + 4.3f}, halfWidth)),
                     Segment({c.x - 2.7f, c.y + 4.3f}, {c.x + 2.9f, c.y + 4.3f}, halfWidth));
    default:
        return Union(Arc({c.x - 0.2f, c.y - 2.1f}, 2.3f, 200, 450, halfWidth),
                     Arc({c.x - 0.2f, c.y + 2.1f}, 2.4f, 270, 520, halfWidth));
    }
}

// "Countdown": 3, 2, 1 on a blue dial whose ring runs down.
void Countdown(const Pen& pen, int frame)
{
    const Vec c{12, 12};
    Badge(pen, c, 10.6f, kBlue);
    // The part of the ring that is left: all, two thirds, one third. The yellow arc starts at the
    // top and covers about 359, 239 and 120 degrees over the dark track, while the digits go 3, 2,
    // 1.
    const float left = 1.0f - float(frame) / 3.0f;
    pen.Fill(Ring(c, 8.2f, 1.1f), Rgb(0x0C2E7C, 0.55f));
    pen.Fill(Arc(c, 8.2f, -90, -90 + 359.0f * left, 1.1f), Rgb(0xFFE040));
    const Sdf digit = Digit(3 - frame, {12, 12.2f}, 1.25f);
    pen.Fill(Grown(digit, 0.7f), Rgb(0x0C2E7C));
    pen.Fill(digit, kWhite);
}

// "Dot dot dot": a blank stare, a drop of sweat and three dots.
void Dots(const Pen& pen, int frame)
{
    const Face f{{10, 14.4f}, 8.9f};
    Head(pen, f);
    DotEyes(pen, f, {0, 0}, 0.8f);
    FlatMouth(pen, f, 0.5f);
    Sweat(pen, {16.8f, 10.2f}, 1.5f);
    // The frames show three dots, one, then two. The first frame has them all because the picker's
    // page uses it as the still picture.
    const int shown = frame == 0 ? 3 : frame;
    for (int i = 0; i < shown; ++i)
        Sticker(pen, Circle({13.8f + 3.8f * float(i), 3.6f}, 1.6f), kWhite, Rgb(0x303048), 0.7f);
}

// "Gloomy": shadowed brow lines and a rain cloud.
void Gloomy(const Pen& pen, int frame)
{
    const Face f{{10.6f, 14.2f}, 9.2f};
    const Pen head = pen.Moved(0, frame == 0 ? 0.0f : 0.6f);
    Head(head, f);
    head.Fill(Intersect(Circle(f.c, f.r - 1.0f), Above(f.c.y - 1.2f)), [&](Vec p) {
        // The shadow is faintest at its lower edge, about 0.17 opaque, and reaches its full 0.55
        // some 4.9 units higher. It is cut to the disc inside the head's rim.
        return Rgb(0x5A4AC0, 0.55f * std::clamp((f.c.y - 1.2f - p.y) / 7.0f + 0.3f, 0.0f, 1.0f));
    });
    for (float x : {7.0f, 9.4f, 11.8f, 14.2f})
        head.Fill(Segment({x, 6.6f}, {x, 9.0f + (frame == 0 ? 0.0f : 0.6f)}, 0.4f), Rgb(0x2A1C80));
    const float u = f.U();
    for (int side : {-1, 1}) {
        const Vec e = Add(f.Eye(side), {0, 1.0f * u});
        head.Fill(Arc({e.x, e.y - 0.6f * u}, 1.5f * u, 20, 160, 0.5f * u), kInk);
    }
    Frown(head, f, 0.7f);
    const Vec cloud{18.6f, 4.0f};
    const Sdf puff = Union(Union(Circle({cloud.x - 2.2f, cloud.y + 0.6f}, 2.0f), Circle({cloud.x + 0.4f, cloud.y - 0.6f}, 2.6f)),
                           Circle({cloud.x + 2.8f, cloud.y + 0.8f}, 1.8f));
    Sticker(pen, puff, Rgb(0xC8CEDC), Rgb(0x4A5068), 0.7f);
    Tear(pen, {cloud.x + (frame == 0 ? -0.8f : 1.2f), frame == 0 ? 9.2f : 10.8f}, 0.9f);
}

// "Go for it": a headband, a shout and a fist pumping.
void Cheer(const Pen& pen, int frame)
{
    const Face f{{10.2f, 14.0f}, 9.0f};
    const Vec fist = frame == 0 ? Vec{19.4f, 5.4f} : Vec{19.8f, 8.4f};
    const Hue& skin = kSkin;
    // The arm goes before the head, which hides where it begins; the fist is drawn near the end,
    // over both.
    pen.Outlined(Segment({18.0f, 16.0f}, fist, 1.5f), Rgb(skin.light), Rgb(skin.rim), 0.8f);
    Head(pen, f);
    // A strip of the head's disc between 6.0 and 3.8 units above its centre, so its ends follow
    // the round outline. The two strokes after it are the knot's loose ends at the left.
    const Sdf band = Intersect(Circle(f.c, f.r - 0.4f), Intersect(Below(f.c.y - 6.0f), Above(f.c.y - 3.8f)));
    pen.Fill(band, Rgb(0xF02A2A));
    pen.Fill(Path({{f.c.x - f.r + 0.5f, f.c.y - 5.0f}, {f.c.x - f.r - 1.4f, f.c.y - 3.2f}}, 0.9f), Rgb(0xF02A2A));
    pen.Fill(Path({{f.c.x - f.r + 0.5f, f.c.y - 5.0f}, {f.c.x - f.r - 0.6f, f.c.y - 1.8f}}, 0.8f), Rgb(0xC01818));
    pen.Fill(Circle({f.c.x, f.c.y - 4.9f}, 1.0f), kWhite);
    const float u = f.U();
    for (int side : {-1, 1}) {
        const Vec e = f.Eye(side);
        pen.Fill(Segment({e.x - float(side) * 1.8f * u, e.y - 1.0f * u}, {e.x + float(side) * 1.6f * u, e.y - 2.4f * u}, 0.55f * u), kInk);
    }
    DotEyes(pen, f, {0, 0.3f}, 0.85f);
    OpenMouth(pen, f, 2.0f, 1.6f, {0, -0.2f});
    Shaded(pen, Box(fist, {3.0f, 2.7f}, 2.2f), skin, fist.y - 2.7f, fist.y + 2.7f, 0.9f);
    for (float x : {-1.2f, 0.2f, 1.6f})
        pen.Fill(Segment({fist.x + x, fist.y - 2.0f}, {fist.x + x, fist.y - 0.4f}, 0.3f), Rgb(skin.rim));
    if (frame == 0)
        for (float a : {160.0f, 200.0f})
            pen.Fill(Segment(OnCircle(fist, 3.8f, a + 40), OnCircle(fist, 5.2f, a + 40), 0.45f), Rgb(0xFFFFFF, 0.9f));
}

// "Showing off": sunglasses with a glint running across them.
void Cool(const Pen& pen, int frame)
{
    const Face f = kFull;
    Head(pen, f);
    const Sdf lenses = Union(Union(Box({7.6f, 11.2f}, {3.5f, 2.5f}, 1.6f), Box({16.4f, 11.2f}, {3.5f, 2.5f}, 1.6f)),
                             Segment({3.2f, 9.6f}, {20.8f, 9.6f}, 0.75f));
    pen.Fill(lenses, Rgb(0x181824));
    pen.Fill(Intersect(lenses, Below(11.6f)), Rgb(0x343450));
    // The glint sits in the left lens, then in the right one, and leaves as a sparkle at the edge
    // of the frame.
    if (frame < 2) {
        const float x = frame == 0 ? 6.6f : 15.4f;
        // Cut to a box smaller than the lens, so the streak never touches the frame.
        pen.Fill(Intersect(Box({frame == 0 ? 7.6f : 16.4f, 11.2f}, {3.0f, 2.0f}, 1.2f), Segment({x, 13.4f}, {x + 2.4f, 9.0f}, 0.6f)),
                 Rgb(0xFFFFFF, 0.9f));
    } else {
        Sparkle(pen, {20.4f, 8.4f}, 3.2f, kWhite);
    }
    pen.Fill(Arc({14.0f, 13.0f}, 3.6f, 45, 120, 0.55f), kInk);
}

// "Envious": starry eyes and a little drool.
void Envious(const Pen& pen, int frame)
{
    const Face f = kFull;
    Head(pen, f);
    const float k = frame == 0 ? 1.0f : 1.18f;
    for (int side : {-1, 1}) {
        // The points of a five-pointed star are 72 degrees apart, so a turn of 36 puts them where
        // the notches were and the star twinkles.
        const Sdf star = Star(f.Eye(side), 5, 2.8f * k, 1.25f * k, Radians(float(frame) * 36.0f));
        pen.Fill(Grown(star, 0.6f), kInk);
        pen.Fill(star, Rgb(0xFFFFFF));
        pen.Fill(Star(f.Eye(side), 5, 1.5f * k, 0.7f * k, Radians(float(frame) * 36.0f)), Rgb(0x60C8FF));
    }
    Grin(pen, f, 0.85f);
    Tear(pen, {f.Mouth().x + 3.4f, f.Mouth().y + 1.8f + float(frame) * 0.8f}, 0.9f);
}

// "Another round": two arrows chasing round a teal button.
void AnotherRound(const Pen& pen, int frame)
{
    const Vec c{12, 12};
    Badge(pen, c, 10.6f, kTeal);
    // Two equal arrows look the same after half a turn. Three frames of 60 degrees make up those
    // 180, so the rotation loops; another number of frames needs another step. ChangeSong turns by
    // the same rule.
    const Sdf arrows = CircleArrows(c, 5.8f, 1.15f, -60.0f + float(frame) * 60.0f, 2.6f);
    pen.Fill(Grown(arrows, 0.6f), Rgb(0x0A5458, 0.8f));
    pen.Fill(arrows, kWhite);
}

// "Hug": two faces cheek to cheek under a heart.
void Hug(const Pen& pen, int frame)
{
    const float in = frame == 0 ? 0.0f : 0.5f;
    // The faces move half a unit towards each other and, drawn with their own pens, lean in
    // further in the second frame.
    const Face a{{6.6f + in, 15.4f}, 6.3f}, b{{17.4f - in, 15.4f}, 6.3f};
    const Pen left = pen.Turned({6.6f, 22}, frame == 0 ? 3.0f : 6.0f), right = pen.Turned({17.4f, 22}, frame == 0 ? -3.0f : -6.0f);
    Head(left, a);
    HappyEyes(left, a);
    Smile(left, a, 0.8f);
    Blush(left, a);
    Head(right, b, kRosy);
    HappyEyes(right, b);
    Smile(right, b, 0.8f);
    Blush(right, b);
    // The arms come after both heads, so that each lies across the other face, and use the pen of
    // the face they belong to.
    left.Outlined(Segment({9.4f, 19.6f}, {17.8f, 18.2f}, 1.1f), Rgb(0xFFF0A0), Rgb(0xA85A08), 0.7f);
    right.Outlined(Segment({14.6f, 20.8f}, {6.2f, 19.4f}, 1.1f), Rgb(0xFFE0EA), Rgb(0xA8305A), 0.7f);
    const float s = frame == 0 ? 3.0f : 3.7f;
    Sticker(pen, Heart({12, 4.2f}, s), Rgb(0xFF5A86), Rgb(0x8A0A30), 0.7f);
}

// "Tired": drooping lids, a drop of sweat and sleep rising.
void Tired(const Pen& pen, int frame)
{
    const Face f{{10.2f, 14.2f}, 9.0f};
    Head(pen, f);
    const float u = f.U();
    for (int side : {-1, 1}) {
        const Vec e = f.Eye(side);
        // Shadows under the eyes, drawn before the lids and pupils so that they stay behind them.
        pen.Fill(Arc({e.x, e.y + 1.8f * u}, 1.6f * u, 30, 150, 0.4f * u), Rgb(0x8A5AC0, 0.8f));
    }
    LiddedEyes(pen, f, {0, 0.4f}, 0.8f);
    WavyMouth(pen, f, 0.55f, 2);
    Sweat(pen, {4.6f, 8.0f}, 1.3f);
    const Colour fill = Rgb(0xD8EEFF), rim = Rgb(0x1E4CA0);
    // Both letters rise with the frame at different rates, and the upper one also grows a little.
    const float rise = float(frame) * 1.1f;
    Sticker(pen, LetterZ({17.2f, 7.4f - rise * 0.5f}, 1.6f, 0.55f), fill, rim, 0.7f);
    Sticker(pen, LetterZ({20.4f, 3.4f - rise * 0.3f + (frame == 2 ? 0.6f : 0.0f)}, 1.2f + 0.15f * float(frame), 0.5f), fill, rim,
            0.6f);
}

// "Love you": heart eyes and a heart floating up.
void LoveYou(const Pen& pen, int frame)
{
    const Face f{{11, 13.3f}, 9.7f};
    Head(pen, f);
    const float s = frame == 0 ? 2.3f : 2.8f;
    for (int side : {-1, 1}) {
        const Sdf heart = Heart(Add(f.Eye(side), {0, 0.3f}), s);
        pen.Fill(Grown(heart, 0.5f), Rgb(0x8A0A30));
        pen.Fill(heart, Rgb(0xFF3A64));
    }
    Grin(pen, f, 0.9f);
    Blush(pen, f);
    const Vec at = frame == 0 ? Vec{20.2f, 5.4f} : Vec{20.8f, 3.2f};
    // The loose heart shrinks from 2.6 to 2.2 as it rises, while the hearts of the eyes swell.
    Sticker(pen, Heart(at, frame == 0 ? 2.6f : 2.2f, 12), Rgb(0xFF7AA8), Rgb(0x8A0A30), 0.7f);
}

// "Duel": two swords clashing.
void Duel(const Pen& pen, int frame)
{
    const float spread = frame == 0 ? 42.0f : 32.0f;
    const Vec pivot{12, 13.4f};
    for (int side : {-1, 1}) {
        // A sword is drawn upright with the turning point at (0, 0), its blade above and its hilt
        // below. The pen leans it by `spread` to either side and moves it to the pivot, so one
        // drawing serves both; the right one ends up on top.
        const Pen sword = pen.Moved(pivot.x, pivot.y).Turned({0, 0}, float(side) * spread);
        const Sdf blade = Grown(Polygon({{0, -10.8f}, {1.0f, -8.8f}, {1.0f, 2.0f}, {-1.0f, 2.0f}, {-1.0f, -8.8f}}), 0.2f);
        sword.Fill(Grown(blade, 0.7f), Rgb(0x303A50));
        // The shade gets drawing units, so the change from bright to grey runs across the blade
        // however it is turned.
        sword.Fill(blade, [](Vec p) { return Lerp(Rgb(0xFFFFFF), Rgb(0xA8B8CC), std::clamp(p.x + 0.5f, 0.0f, 1.0f)); });
        sword.Outlined(Segment({-3.2f, 2.6f}, {3.2f, 2.6f}, 1.0f), Rgb(0xFFD040), Rgb(0x7A4A06), 0.6f);
        sword.Outlined(Segment({0, 3.4f}, {0, 7.0f}, 1.0f), Rgb(0xA8602A), Rgb(0x4A2408), 0.6f);
        sword.Outlined(Circle({0, 8.0f}, 1.3f), Rgb(0xFFD040), Rgb(0x7A4A06), 0.6f);
    }
    if (frame == 0) {
        const Vec spark{12, 5.6f};
        pen.Glow(Circle(spark, 1.5f), Rgb(0xFFF0A0, 0.8f), 2.6f);
        Sparkle(pen, spark, 4.4f, Rgb(0xFFFFD0));
    }
}

// "Annoyed": a grimace under a tangled scribble.
void Annoyed(const Pen& pen, int frame)
{
    const Face f{{12, 14.4f}, 9.2f};
    Head(pen, f);
    Brows(pen, f, 1.0f, -0.3f);
    const float u = f.U();
    for (int side : {-1, 1}) {
        const Vec e = f.Eye(side);
        pen.Fill(Segment({e.x - 1.5f * u, e.y + 0.3f * u}, {e.x + 1.5f * u, e.y + 0.3f * u}, 0.55f * u), kInk);
    }
    const Vec m = f.Mouth();
    std::vector<Vec> zig;
    for (int i = 0; i <= 6; ++i)
        zig.push_back({m.x - 3.0f * u + float(i) * u, m.y + (i % 2 ? -0.6f : 0.6f) * u});
    pen.Fill(Path(zig, 0.5f * u), kInk);
    // A looping scribble: a cycloid drawn with loops, shifted along.
    std::vector<Vec> loops;
    const float phase = frame == 0 ? 0.0f : 1.6f;
    for (int i = 0; i <= 48; ++i) {
        // The circle's 1.9 outweighs the advance of 0.72 for each unit of t, so the pen runs
        // backwards for part of every turn and leaves loops. The 48 steps of 0.36 make about 2.75
        // turns. `phase` starts elsewhere on the curve, so the tangle seems to writhe.
        const float t = float(i) * 0.36f;
        loops.push_back({5.4f + 0.72f * t - 1.9f * std::sin(t + phase), 3.6f - 1.8f * std::cos(t + phase)});
    }
    const Sdf scribble = Path(loops, 0.42f);
    Sticker(pen, scribble, Rgb(0x34343E), Rgb(0xFFFFFF, 0.9f), 0.6f);
}

// "Chilly": a pale blue face shivering, teeth chattering, a snowflake.
void Chilly(const Pen& pen, int frame)
{
    const Face f{{11.0f, 13.6f}, 9.6f};
    const Pen head = pen.Moved(frame == 0 ? -0.7f : 0.7f, 0);
    Head(head, f, kFrost);
    for (float x : {7.4f, 9.8f, 12.2f})
        head.Fill(Segment({x, 6.4f}, {x, 8.4f}, 0.4f), Rgb(0x3A6AC8));
    Brows(head, f, -0.7f);
    DotEyes(head, f, {0, 0.3f}, 0.85f);
    const Vec m = f.Mouth();
    const float u = f.U();
    // The teeth are a white box 5.6 u wide. The zigzag has six points 1.12 u apart, which spans
    // exactly that width, so the two must be changed together.
    const Sdf teeth = Box(m, {2.8f * u, 1.4f * u}, 0.6f * u);
    head.Fill(Grown(teeth, 0.5f * u), Rgb(0x1C3A70));
    head.Fill(teeth, kWhite);
    std::vector<Vec> zig;
    for (int i = 0; i <= 5; ++i)
        zig.push_back({m.x - 2.8f * u + float(i) * 1.12f * u, m.y + (i % 2 ? -0.7f : 0.7f) * u});
    head.Fill(Path(zig, 0.3f * u), Rgb(0x1C3A70));
    for (float side : {-1.0f, 1.0f}) {
        const float x = side < 0 ? 0.6f : 21.6f;
        const float y = 14.0f + (frame == 0 ? 0.0f : 1.2f);
        pen.Fill(Segment({x, y - 1.4f}, {x + 0.6f * side, y + 1.4f}, 0.4f), Rgb(0xA8DCFF));
    }
    const Vec flake{20.2f, 4.0f};
    Sdf snow = [](Vec) { return 1e6f; };
    for (int i = 0; i < 3; ++i) {
        // Three strokes through the centre make six arms 60 degrees apart. A turn by 30 puts them
        // halfway between their former places.
        const float a = float(i) * 60.0f + (frame == 0 ? 0.0f : 30.0f);
        snow = Union(snow, Segment(OnCircle(flake, 3.2f, a), OnCircle(flake, 3.2f, a + 180), 0.5f));
    }
    Sticker(pen, snow, kWhite, Rgb(0x2A5AA8), 0.6f);
}

// "Change song": a pair of notes inside two turning arrows.
void ChangeSong(const Pen& pen, int frame)
{
    const Sdf arrows = CircleArrows({12, 12}, 9.4f, 0.95f, -30.0f + float(frame) * 60.0f, 2.3f);
    Sticker(pen, arrows, Rgb(0xFFA030), Rgb(0x7A3A04), 0.7f);
    const Sdf heads = Union(Placed(Ellipse({0, 0}, 1.0f, 0.72f), {9.0f, 15.6f}, 2.1f, Radians(-22)),
                            Placed(Ellipse({0, 0}, 1.0f, 0.72f), {15.0f, 14.4f}, 2.1f, Radians(-22)));
    // Each stem starts at the right side of its note's head and ends under the slanted beam.
    // Heads, stems and beam become one shape, so the rim runs around the pair and not between its
    // parts.
    const Sdf stems = Union(Segment({10.8f, 15.0f}, {10.8f, 8.2f}, 0.6f), Segment({16.8f, 13.8f}, {16.8f, 7.0f}, 0.6f));
    const Sdf beam = Polygon({{10.2f, 7.4f}, {17.4f, 6.0f}, {17.4f, 8.4f}, {10.2f, 9.8f}});
    Sticker(pen, Union(Union(heads, stems), beam), Rgb(0xC880FF), Rgb(0x3A0C7A), 0.9f);
}

// "Change stage": a framed scene turning from day to night.
void ChangeStage(const Pen& pen, int frame)
{
    const Sdf frameBox = Box({12, 12}, {10.6f, 8.8f}, 2.0f);
    // The opening inside the picture frame. Sun, moon, stars and hills are all cut to it, so they
    // may be drawn larger than the frame without spilling over it.
    const Sdf view = Grown(frameBox, -1.6f);
    pen.Fill(frameBox, Rgb(0x8A5A20));
    pen.Fill(Grown(frameBox, -0.6f), Rgb(0xF0C060));
    const bool day = frame == 0;
    pen.Fill(view, [=](Vec p) {
        const float t = std::clamp((p.y - 4) / 14, 0.0f, 1.0f);
        return day ? Lerp(Rgb(0x60C0FF), Rgb(0xC8F0FF), t) : Lerp(Rgb(0x101848), Rgb(0x3A3A8A), t);
    });
    if (day) {
        pen.Fill(Intersect(view, Circle({16.4f, 8.0f}, 2.4f)), Rgb(0xFFE040));
    } else {
        // The crescent is the disc less a second one shifted up and to the right.
        pen.Fill(Intersect(view, Minus(Circle({16.4f, 8.0f}, 2.4f), Circle({17.6f, 7.2f}, 2.0f))), Rgb(0xFFF4B0));
        for (const Vec s : {Vec{6.0f, 6.4f}, Vec{9.4f, 8.6f}, Vec{12.2f, 5.8f}})
            pen.Fill(Intersect(view, Circle(s, 0.6f)), kWhite);
    }
    pen.Fill(Intersect(view, Union(Circle({7.0f, 22.0f}, 8.0f), Circle({17.0f, 24.0f}, 8.6f))),
             day ? Rgb(0x3CC050) : Rgb(0x1C5A38));
    Badge(pen, {19.6f, 19.4f}, 4.0f, kOrange);
    pen.Fill(CircleArrows({19.6f, 19.4f}, 2.0f, 0.5f, -40.0f, 1.1f), kWhite);
}

// "Nothing to be done": a shrug, hands up, a wry mouth.
void Shrug(const Pen& pen, int frame)
{
    const Face f{{12, 12.6f}, 8.0f};
    const Pen head = pen.Moved(0, frame == 0 ? 0.0f : 0.6f);
    Head(head, f);
    Brows(head, f, -0.9f, 0.3f);
    LiddedEyes(head, f, {0, 0});
    WavyMouth(head, f, 0.7f, 2);
    Sweat(pen, {18.0f, 5.4f}, 1.3f);
    const float y = frame == 0 ? 17.0f : 19.0f;
    // The hands lean outwards by 28 degrees with their thumbs towards the head, and drop two units
    // as the shoulders come down.
    Mitten(pen.Moved(3.6f, y).Turned({0, 0}, -28), false);
    Mitten(pen.Moved(20.4f, y).Turned({0, 0}, 28), true);
}

// "Happy holiday": a cake with a candle whose flame flickers.
void Cake(const Pen& pen, int frame)
{
    pen.Outlined(Ellipse({12, 21.4f}, 10.4f, 2.0f), Rgb(0xE8F4FF), Rgb(0x5A78B0), 0.7f);
    Shaded(pen, Box({12, 16.6f}, {8.4f, 4.4f}, 1.6f), {0xF8D49A, 0xC8863E, 0x6A3A12}, 12, 21);
    // The bar of icing and four drips of uneven length are joined first, so they share one rim.
    // The cherries and the candle follow on top.
    const Sdf icing = Union(Box({12, 12.6f}, {8.6f, 1.9f}, 1.7f),
                            Union(Union(Circle({6.0f, 14.4f}, 1.2f), Circle({10.0f, 14.8f}, 1.3f)),
                                  Union(Circle({14.2f, 14.5f}, 1.2f), Circle({17.8f, 14.6f}, 1.1f))));
    pen.Outlined(icing, Rgb(0xFFA8CC), Rgb(0xB03870), 0.7f);
    for (float x : {5.8f, 12.0f, 18.2f})
        pen.Outlined(Circle({x, 11.4f}, 1.2f), Rgb(0xFF3A4A), Rgb(0x7A0A14), 0.5f);
    pen.Outlined(Box({12, 8.0f}, {1.1f, 2.6f}, 0.6f), Rgb(0x7CC8FF), Rgb(0x1C4CA0), 0.5f);
    pen.Fill(Segment({11.2f, 7.0f}, {12.8f, 6.0f}, 0.35f), kWhite);
    pen.Fill(Segment({11.2f, 9.4f}, {12.8f, 8.4f}, 0.35f), kWhite);
    const float lean[] = {0, -10, 8};
    // The flame leans about the candle's top, (12, 5.4), so its foot stays on the wick while the
    // tip sways.
    const Pen flame = pen.Turned({12, 5.4f}, lean[frame]);
    flame.Glow(Drop({12, 3.8f}, 1.5f), Rgb(0xFFD060, 0.7f), 1.8f);
    flame.Fill(Drop({12, 3.8f}, 1.5f + (frame == 1 ? 0.2f : 0.0f)), Rgb(0xFF8A20));
    flame.Fill(Drop({12, 4.2f}, 0.8f), Rgb(0xFFF6A0));
    const Vec spots[3][2] = {{{3.4f, 5.0f}, {20.6f, 7.0f}}, {{4.6f, 8.0f}, {19.6f, 3.6f}}, {{2.8f, 7.2f}, {21.2f, 5.2f}}};
    for (const Vec& s : spots[frame])
        Sparkle(pen, s, 2.4f);
}

// "Well done": a thumb up and sparkles.
void ThumbUp(const Pen& pen, int frame)
{
    const Pen hand = pen.Moved(0, frame == 0 ? 0.0f : -1.0f);
    const Hue skin{0xFFE6A8, 0xFFC060, 0xA85A08};
    // The thumb is drawn before the fist, which covers its lower end; the cuff then covers the
    // fist's edge.
    hand.Outlined(Segment({8.4f, 12.6f}, {8.8f, 4.6f}, 2.3f), Rgb(skin.light), Rgb(skin.rim), 0.9f);
    Shaded(hand, Box({11.2f, 15.6f}, {5.4f, 4.8f}, 2.4f), skin, 11, 21, 0.9f);
    for (float y : {13.0f, 15.6f, 18.2f})
        hand.Fill(Segment({12.6f, y}, {16.0f, y}, 0.4f), Rgb(skin.rim));
    Shaded(hand, Box({18.4f, 16.0f}, {2.0f, 5.4f}, 1.0f), kBlue, 10.6f, 21.4f, 0.8f);
    Sparkle(pen, frame == 0 ? Vec{18.4f, 5.0f} : Vec{3.2f, 6.0f}, 3.4f);
    Sparkle(pen, frame == 0 ? Vec{3.4f, 18.2f} : Vec{20.6f, 3.4f}, 2.0f);
}

// "Just passing by": a little figure strolling past.
void PassingBy(const Pen& pen, int frame)
{
    const float x = 9.0f + 2.4f * float(frame);
    // Half the distance between the feet. The legs are drawn to both sides of the hip in one
    // colour, so its sign shows only in the arm, which swings forwards in the first frame and back
    // in the last.
    const float stride = frame == 1 ? 0.4f : (frame == 0 ? 2.8f : -2.8f);
    const Colour legs = Rgb(0x2A3A8A), shirt = Rgb(0x3C8CF0);
    pen.Fill(Segment({x, 17.0f}, {x - stride, 22.6f}, 0.95f), legs);
    pen.Fill(Segment({x, 17.0f}, {x + stride, 22.6f}, 0.95f), legs);
    pen.Outlined(Segment({x, 12.0f}, {x, 17.0f}, 2.4f), shirt, Rgb(0x14407A), 0.7f);
    pen.Fill(Segment({x, 13.0f}, {x + stride * 0.8f, 16.6f}, 0.8f), Rgb(0xFFD890));
    const Face f{{x + 0.4f, 6.6f}, 5.2f};
    Head(pen, f);
    pen.Fill(Circle({x + 1.4f, 6.2f}, 0.65f), kInk);
    pen.Fill(Circle({x + 3.7f, 6.2f}, 0.65f), kInk);
    pen.Fill(Arc({x + 2.6f, 7.2f}, 1.4f, 30, 150, 0.4f), kInk);
    for (int i = 0; i < 2; ++i)
        pen.Fill(Circle({x - 4.6f - 2.0f * float(i), 21.6f - float(i) * 0.6f}, 1.3f - 0.3f * float(i)), Rgb(0xE0E4F0, 0.85f));
    for (float y : {10.0f, 13.0f})
        pen.Fill(Segment({x - 6.6f, y}, {x - 4.4f, y}, 0.4f), Rgb(0xFFFFFF, 0.85f));
}

// "Burning incense": three sticks in a burner, smoke curling up.
void Incense(const Pen& pen, int frame)
{
    // 2.1 radians is close to a third of a full turn, so the smoke's wave comes round again after
    // the three frames.
    const float phase = float(frame) * 2.1f;
    for (int i = 0; i < 3; ++i) {
        const float x = 8.4f + 3.6f * float(i), top = 9.0f + (i == 1 ? -1.0f : 0.0f);
        std::vector<Vec> smoke;
        for (int k = 0; k <= 6; ++k) {
            const float y = top - 1.0f - float(k) * 1.2f;
            // The wave also depends on the stick's number, so the three wisps do not sway in step.
            smoke.push_back({x + 1.1f * std::sin(phase + float(k) * 1.1f + float(i)), y});
        }
        const Sdf wisp = Path(smoke, 0.55f);
        // Smoke first, then the stick, then its glowing tip; the burner is painted last and hides
        // the sticks' lower ends.
        pen.Fill(Grown(wisp, 0.45f), Rgb(0x6A6C7C, 0.5f));
        pen.Fill(wisp, Rgb(0xE8EAF4, 0.9f));
        pen.Fill(Segment({x, 16.0f}, {x, top}, 0.55f), Rgb(0x9A4A20));
        pen.Glow(Circle({x, top}, 0.7f), Rgb(0xFF6020, 0.9f), 1.4f);
        pen.Fill(Circle({x, top}, 0.8f), Rgb(0xFF9040));
    }
    const Hue bronze{0xF0C070, 0xA8642A, 0x4A2408};
    Shaded(pen, Intersect(Circle({12, 15.6f}, 7.4f), Below(15.6f)), bronze, 15, 23);
    pen.Outlined(Box({12, 15.8f}, {8.2f, 1.2f}, 1.0f), Rgb(0xFFD890), Rgb(0x4A2408), 0.6f);
    pen.Fill(Ring({12, 19.0f}, 1.6f, 0.5f), Rgb(0xFFE0A0, 0.8f));
}

// "Hitting the wall": bumping into a brick wall, again and again.
void Wall(const Pen& pen, int frame)
{
    // The wall's left face: 20.2 less the half width of 4.6. The bricks are laid out from it and
    // the face is squashed against it, so it has to follow the box.
    const float wallX = 15.6f;
    const Sdf wall = Box({20.2f, 12}, {4.6f, 11.4f}, 1.6f);
    pen.Fill(wall, Rgb(0x7A2A14));
    pen.Fill(Grown(wall, -0.6f), Rgb(0xF2DCB4));
    for (int row = 0; row < 6; ++row) {
        const float y = 2.0f + float(row) * 4.0f;
        for (int col = -1; col < 3; ++col) {
            // Odd rows are shifted by 2.3, half the spacing of the bricks, and the count starts at
            // -1 to fill the gap this leaves at the left. What sticks out is cut off by the wall's
            // inner shape.
            const float x = wallX + 1.0f + float(col) * 4.6f + (row % 2 ? 2.3f : 0.0f);
            pen.Fill(Intersect(Box({x + 2.0f, y}, {2.0f, 1.6f}, 0.4f), Grown(wall, -0.6f)), Rgb(row % 2 ? 0xD05A38 : 0xC04C2E));
        }
    }
    if (frame == 0) {
        const Face f{{10.4f, 13.0f}, 7.2f};
        // Narrowed to 0.72 and stretched to 1.14 about the wall's face, so the head flattens
        // against the wall instead of about its own middle. The other two frames show it thrown
        // back and on its way again.
        const Pen squash = pen.Scaled({wallX, 13.0f}, 0.72f, 1.14f);
        Head(squash, f);
        CrossEyes(squash, f);
        OpenMouth(squash, f, 1.4f, 1.2f);
        FivePointStar(pen, {13.2f, 3.6f}, 2.4f, 10);
        FivePointStar(pen, {13.6f, 21.4f}, 2.0f, -10);
    } else {
        const Face f{{frame == 1 ? 6.8f : 8.6f, 13.4f}, 6.4f};
        Head(pen, f);
        if (frame == 1) {
            CrossEyes(pen, f);
            WavyMouth(pen, f, 0.7f, 2);
        } else {
            Brows(pen, f, 0.8f);
            DotEyes(pen, f, {0.8f, 0}, 0.9f);
            FlatMouth(pen, f, 0.6f, 0.5f);
        }
        for (float y : {9.0f, 13.4f, 17.8f})
            pen.Fill(Segment({1.0f, y}, {frame == 1 ? 0.4f : 1.8f, y}, 0.4f), Rgb(0xFFFFFF, 0.85f));
    }
}

// "Flat as a pancake": a face flattened on a frying pan, steaming.
void Pancake(const Pen& pen, int frame)
{
    pen.Outlined(Segment({19.0f, 17.4f}, {23.4f, 20.2f}, 1.3f), Rgb(0xA8602A), Rgb(0x3A1806), 0.6f);
    pen.Fill(Ellipse({10.8f, 17.0f}, 10.4f, 5.4f), Rgb(0x9098B0));
    pen.Fill(Ellipse({10.8f, 17.0f}, 9.7f, 4.8f), Rgb(0x20202A));
    pen.Fill(Ellipse({10.8f, 16.6f}, 8.6f, 3.9f), Rgb(0x4A4A5A));
    const float flat = frame == 0 ? 1.0f : 0.85f;
    const Vec c{10.8f, 16.0f};
    // Sinking to 0.85 of its height widens the cake to about 7.8 units from 7.2, which makes it
    // look pressed and not merely smaller.
    const Sdf cake = Ellipse(c, 7.2f / std::sqrt(flat), 3.3f * flat);
    pen.Fill(cake, Rgb(0xA85A08));
    pen.Fill(Grown(cake, -0.8f), [&](Vec p) { return Lerp(Rgb(0xFFEE78), Rgb(0xF6B030), std::clamp((p.y - c.y + 3) / 6, 0.0f, 1.0f)); });
    for (float x : {-2.6f, 2.6f})
        pen.Fill(Segment({c.x + x - 1.2f, c.y - 0.6f}, {c.x + x + 1.2f, c.y - 0.6f}, 0.45f), kInk);
    pen.Fill(Arc({c.x, c.y + 1.8f}, 1.4f, 200, 340, 0.4f), kInk);
    for (int i = 0; i < 3; ++i) {
        const float x = 6.4f + 4.4f * float(i);
        std::vector<Vec> steam;
        for (int k = 0; k <= 4; ++k)
            steam.push_back({x + 0.9f * std::sin(float(frame) * 2.4f + float(k) * 1.4f + float(i)), 10.4f - float(k) * 2.0f});
        const Sdf wisp = Path(steam, 0.5f);
        pen.Fill(Grown(wisp, 0.4f), Rgb(0x6A6C7C, 0.45f));
        pen.Fill(wisp, Rgb(0xF0F2FA, 0.9f));
    }
}

// "Wronged": a trembling pout and a tear welling up.
void Wronged(const Pen& pen, int frame)
{
    const Face f = kFull;
    const Pen head = pen.Moved(frame == 0 ? 0.0f : 0.5f, 0);
    Head(head, f);
    Brows(head, f, -1.1f, -0.2f);
    const float u = f.U();
    for (int side : {-1, 1}) {
        const Vec e = f.Eye(side);
        head.Fill(Ellipse(e, 1.5f * u, 1.8f * u), kInk);
        // The blue layer is wider than the eye, 2.0 u against 1.5, and covers its lower part, so
        // the water seems to brim over at both corners.
        head.Fill(Intersect(Ellipse(e, 2.0f * u, 1.8f * u), Below(e.y + 0.4f * u)), Rgb(0x5CC0FF, 0.9f));
        head.Fill(Circle({e.x - 0.4f * u, e.y - 0.6f * u}, 0.5f * u), kWhite);
    }
    const Vec m = f.Mouth();
    head.Fill(Path({{m.x - 2.4f * u, m.y + 0.8f * u}, {m.x - 1.2f * u, m.y - 0.4f * u}, {m.x, m.y + 0.2f * u},
                    {m.x + 1.2f * u, m.y - 0.4f * u}, {m.x + 2.4f * u, m.y + 0.8f * u}},
                   0.5f * u),
              kInk);
    Blush(head, f);
    // Drawn with the head's pen, so the tear trembles along with the face.
    if (frame == 1)
        Tear(head, {f.Eye(-1).x - 1.0f * u, f.Eye(-1).y + 4.4f * u}, 1.1f);
}

// "Going to be sick": a green face and a stream pouring out.
void Sick(const Pen& pen, int frame)
{
    const Face f{{10.0f, 10.8f}, 8.8f};
    Head(pen, f, kSick);
    SqueezedEyes(pen, f);
    // The mouth sits 1.2 units to the right of its usual place, and the stream is measured from
    // it, so both move together.
    const Vec m = Add(f.Mouth(), {1.2f, 0});
    const Sdf mouth = Ellipse(m, 2.4f, 1.8f);
    pen.Fill(Grown(mouth, 0.5f), kInk);
    pen.Fill(mouth, Rgb(0x4A2A10));
    const float w = frame == 0 ? 1.4f : 1.8f;
    // The path ends at y 20.6, inside the puddle, and the two are joined before the rim is drawn,
    // so no line separates them. It comes after the mouth, over its edge.
    const Sdf stream = Union(Path({{m.x, m.y + 0.4f}, {m.x + 2.6f, m.y + 3.8f}, {m.x + 4.4f, 20.6f}}, w),
                             Ellipse({m.x + 4.8f, 21.6f}, frame == 0 ? 4.6f : 5.4f, 1.6f));
    pen.Fill(Grown(stream, 0.7f), Rgb(0x5A6A08));
    pen.Fill(stream, Rgb(0xD8EC50));
    pen.Fill(Circle({m.x + 2.2f, m.y + 2.6f}, 0.6f), Rgb(0xFFFFC0));
    if (frame == 1)
        for (const Vec& s : {Vec{m.x - 0.6f, 21.0f}, Vec{m.x + 10.2f, 20.4f}})
            pen.Outlined(Circle(s, 0.9f), Rgb(0xD8EC50), Rgb(0x5A6A08), 0.5f);
}

// The emotes in the order of the chat's emote table, with the number of
// each one's picture and its frames.
struct EmoteDrawing {
    // `picture` is the number in the file's name, `frames` how many times `draw` is called, with 0
    // up to one less. Several drawings index tables by the frame without a check, so raising
    // `frames` means extending those first.
    int picture;
    int frames;
    void (*draw)(const Pen&, int);
};

// The position gives the cell in the picker and `picture` the file, and the two differ: the fourth
// entry, Yes, is written as S_Expression13. The numbers 1 to 48 each occur once. Moving an entry
// changes the picker's pages but not the files.
const EmoteDrawing kEmotes[] = {
    {2, 2, Start},        {3, 3, Go},          {4, 2, Hello},         {13, 2, Yes},       {6, 2, No},
    {15, 2, Question},    {21, 2, Exclaim},    {5, 3, Sing},          {23, 2, Wink},      {17, 2, Hush},
    {26, 2, BigHeart},    {25, 2, PoorThing},  {11, 2, Angry},        {12, 3, Tears},     {9, 3, Faint},
    {8, 3, Hiccup},       {1, 3, Yawn},        {7, 2, Hurry},         {22, 2, Hehe},      {24, 3, BrokenHeart},
    {14, 2, Flowers},     {16, 2, Bored},      {18, 2, Idea},         {19, 3, Dizzy},     {10, 3, Countdown},
    {20, 3, Dots},        {27, 2, Gloomy},     {28, 2, Cheer},        {29, 3, Cool},      {30, 2, Envious},
    {31, 3, AnotherRound}, {32, 2, Hug},       {33, 3, Tired},        {34, 2, LoveYou},   {35, 2, Duel},
    {36, 2, Annoyed},     {37, 2, Chilly},     {38, 3, ChangeSong},   {39, 2, ChangeStage}, {40, 2, Shrug},
    {41, 3, Cake},        {42, 2, ThumbUp},    {43, 3, PassingBy},    {44, 3, Incense},   {45, 3, Wall},
    {46, 2, Pancake},     {47, 2, Wronged},    {48, 2, Sick},
};
// Six columns by four rows, so the 48 emotes fill two pages.
constexpr int kPerPage = 24;

// Each frame starts on a canvas of its own and is drawn in full, so nothing carries over from the
// frame before.
Canvas EmoteFrame(const EmoteDrawing& emote, int frame)
{
    Canvas canvas(kIcon, kIcon);
    emote.draw(Pen(canvas), frame);
    return canvas;
}

} // namespace

platform::Image EmotePickerPage(int page, std::uint32_t tint)
{
    Canvas c(208, 140);
    c.Fill(Box({104, 70}, {103.5f, 69.5f}, 6), Rgb(tint, 0.45f));
    for (int i = 0; i < kPerPage; ++i) {
        // Cells of 30 pixels stand 34 apart. The last column starts at 174 and ends at 204, the
        // last row ends at 136, which leaves the same margin of 4 on all sides of the 208 x 140
        // page. The 24-pixel icon is set in by 3 to sit in the middle.
        const int x = 4 + (i % 6) * 34, y = 4 + (i / 6) * 34;
        c.Fill(Box({float(x) + 15, float(y) + 15}, {15, 15}, 5), Rgb(0xFFFFFF, 0.12f));
        const std::size_t index = std::size_t(page * kPerPage + i);
        // Cells past the end of the table keep their empty background, so a page need not be full.
        if (index < std::size(kEmotes))
            c.Draw(EmoteFrame(kEmotes[index], 0), x + 3, y + 3);
    }
    return c.ToImage();
}

platform::Image EmotePickerButton(bool hover, std::uint32_t rim)
{
    Canvas c(30, 30);
    // The plain button draws nothing, and `rim` matters only under the mouse. At 30 x 30 the
    // button has the size of a page's cell, and its ring is the cell less a copy 1.8 units
    // smaller.
    if (hover) {
        const Sdf cell = Box({15, 15}, {14.5f, 14.5f}, 5);
        c.Fill(cell, Rgb(0xFFFFFF, 0.18f));
        c.Fill(Minus(cell, Grown(cell, -1.8f)), Rgb(rim));
    }
    return c.ToImage();
}

bool WriteEmotePictures(const std::filesystem::path& datas)
{
    std::vector<SamplePicture> pictures;
    // Goes by number and searches the table for each, so the pictures come out in the order of
    // their names although the table is in the picker's order. A number missing from the table
    // would be passed over without an error, and one that occurs twice would be added twice under
    // the same name.
    for (int number = 1; number <= int(std::size(kEmotes)); ++number)
        for (const EmoteDrawing& emote : kEmotes)
            if (emote.picture == number) {
                SamplePicture picture{"S_Expression" + std::to_string(number) + ".an", {}};
                for (int frame = 0; frame < emote.frames; ++frame)
                    picture.frames.push_back(EmoteFrame(emote, frame).ToImage());
                pictures.push_back(std::move(picture));
            }
    // The rooms' picker ("Expressions\PopExpression.xml"): its panel, the
    // two pages and the emote and page buttons.
    const auto one = [](platform::Image image) { return std::vector<platform::Image>{std::move(image)}; };
    const std::vector<SamplePicture> picker = {
        {"PopBg.an", one(Panel(232, 196, 0xF0283C78u, 0xF0101838u, 0xFF8CA8E8u, 10, 0))},
        {"ExpBg0.an", one(EmotePickerPage(0, 0x3858B0u))},
        {"ExpBg1.an", one(EmotePickerPage(1, 0x7048B0u))},
        {"ExpBtn.an", one(EmotePickerButton(false, 0xFFF0D060u))},
        {"ExpBtnHover.an", one(EmotePickerButton(true, 0xFFFFE070u))},
        {"PageBtn.an", one(Panel(20, 20, 0xFF4C78D0u, 0xFF284C9Cu, 0xFFA0C0FFu, 5, 0))},
        {"PageBtnHover.an", one(Panel(20, 20, 0xFF6C98F0u, 0xFF3C64B8u, 0xFFD0E0FFu, 5, 0))}};
    pictures.insert(pictures.end(), picker.begin(), picker.end());
    // What a dancer's milestone billboard shows between two milestones.
    platform::Image empty;
    empty.width = empty.height = 4;
    // 4 x 4 pixels of zero, fully transparent. The count has to match the width and height set
    // above.
    empty.pixels.assign(16, 0);
    pictures.push_back({"empty.an", {empty}});
    return WritePictureFolder(datas, "expressions", pictures);
}
