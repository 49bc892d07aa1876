/*
 * Turns a texture description into pixels by asking a colour function for every texel.
 * PaintWardrobeTexture picks the size from the pattern, and Texture walks the texels, handing the
 * chosen painter the texel centre as u and v in 0..1 and, where it needs them, the texel's whole
 * coordinates. The painters work on float colours that may run over 1 while shades are multiplied,
 * and ToArgb clamps them at the end. What looks random comes from Hash with fixed seeds, so the
 * result depends on nothing but the description. Inside a painter later steps cover earlier ones,
 * so their order decides what lies on top.
 */
#include "tools/sampleinstall/AvatarTextures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

using modelgen::figure::Pattern;
using modelgen::figure::TextureDesc;

constexpr float kPi = 3.14159265f;

struct Rgb {
    float r, g, b;
};

// Drops the alpha byte; ToArgb later writes full alpha, so a description's colours count as opaque
// whatever their top byte holds.
Rgb FromArgb(std::uint32_t c)
{
    return {float((c >> 16) & 0xFF) / 255.0f, float((c >> 8) & 0xFF) / 255.0f, float(c & 0xFF) / 255.0f};
}

// Clamps before rounding, because shading factors above 1 or blends can leave a channel outside
// 0..1. A channel of 0.5 becomes 127.5 and rounds to 128.
std::uint32_t ToArgb(const Rgb& c)
{
    const auto ch = [](float v) { return std::uint32_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    return 0xFF000000u | ch(c.r) << 16 | ch(c.g) << 8 | ch(c.b);
}

Rgb Mix(const Rgb& a, const Rgb& b, float t)
{
    t = std::clamp(t, 0.0f, 1.0f);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Rgb Scale(const Rgb& c, float k) { return {c.r * k, c.g * k, c.b * k}; }

// An S-shaped ramp from 0 at `from` to 1 at `to`. `from` may be the larger one, which makes the
// ramp fall as x grows; Face uses that for the hair line. The two must differ, since their
// difference is the divisor.
float Smooth(float from, float to, float x)
{
    const float t = std::clamp((x - from) / (to - from), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

// A repeatable value noise in 0..1.
float Hash(int x, int y, int seed)
{
    // Unsigned arithmetic wraps, so negative lattice points and large products give defined,
    // repeatable values. The low 16 bits of the mixed word then become a fraction from 0 to 1,
    // both ends included.
    std::uint32_t h = std::uint32_t(x) * 374761393u + std::uint32_t(y) * 668265263u + std::uint32_t(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return float((h ^ (h >> 16)) & 0xFFFF) / 65535.0f;
}

// Blends the hashes of the four surrounding lattice points, first along x on both rows and then
// along y. The smoothed weights are flat at the lattice points, which hides the grid. Taking the
// floor instead of truncating keeps the fraction in 0..1 below zero too: -0.5 lies in cell -1 at
// 0.5.
float Noise(float x, float y, int seed)
{
    const int xi = int(std::floor(x)), yi = int(std::floor(y));
    const float fx = x - float(xi), fy = y - float(yi);
    const float a = Hash(xi, yi, seed), b = Hash(xi + 1, yi, seed), c = Hash(xi, yi + 1, seed),
                d = Hash(xi + 1, yi + 1, seed);
    const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sy;
}

class Texture {
public:
    Texture(int w, int h) : m_w(w), m_h(h) { m_image.width = std::uint32_t(w), m_image.height = std::uint32_t(h); }

    template <typename F>
    void Paint(F colourAt)
    {
        m_image.pixels.resize(std::size_t(m_w) * std::size_t(m_h));
        for (int y = 0; y < m_h; ++y)
            for (int x = 0; x < m_w; ++x) {
                // Samples at texel centres, so u and v never reach 0 or 1. With 64 columns the
                // first u is 0.5 / 64, about 0.008.
                const float u = (float(x) + 0.5f) / float(m_w), v = (float(y) + 0.5f) / float(m_h);
                m_image.pixels[std::size_t(y) * std::size_t(m_w) + std::size_t(x)] = ToArgb(colourAt(u, v, x, y));
            }
    }
    // Moves the image out, so it belongs once at the end, after Paint.
    platform::Image Take() { return std::move(m_image); }

private:
    int m_w, m_h;
    platform::Image m_image;
};

// The bands of a description over a colour: trims with a darker edge.
Rgb Bands(const TextureDesc& t, float v, Rgb colour, float texelV)
{
    // The first band that holds v wins, so the order of the list settles overlaps. A band's ends
    // may come in either order. Texel rows whose centre lies within 0.9 of a row of an end are
    // darkened to 80%, which draws the trim's edge.
    for (const auto& band : t.bands) {
        const float top = std::min(band.v0, band.v1), bottom = std::max(band.v0, band.v1);
        if (v >= top && v <= bottom) {
            Rgb c = FromArgb(band.colour);
            if (v - top < texelV * 0.9f || bottom - v < texelV * 0.9f)
                c = Scale(c, 0.8f);
            return c;
        }
    }
    return colour;
}

// Lays the pattern first, then the placket, the bands and the buttons, each over the ones before.
// Widths that must stay a given number of texels are measured by multiplying a distance in u or v
// by w or h.
Rgb Fabric(const TextureDesc& t, float u, float v, int x, int y, int w, int h)
{
    const Rgb base = FromArgb(t.base), accent = FromArgb(t.accent);
    Rgb c = base;
    switch (t.pattern) {
    case Pattern::kStripes: {
        const float s = std::fmod(v * 38.0f, 1.0f);
        c = s < 0.42f ? accent : base;
        break;
    }
    case Pattern::kPinstripe: {
        const float s = std::fmod(u * 24.0f, 1.0f);
        c = s < 0.12f ? accent : base;
        break;
    }
    case Pattern::kSideStripes: {
        // Distances are in texels. At 64 columns the line at 0.25 falls between columns 15 and 16:
        // those two take the accent, 14 and 17 stay base, and 13 and 18 take it again.
        for (const float at : {0.25f, 0.75f}) {
            const float d = std::fabs(u - at) * float(w);
            if (d < 1.0f || (d > 2.0f && d < 3.2f))
                c = accent;
        }
        break;
    }
    case Pattern::kPlaid: {
        const float a = std::fmod(u * 10.0f, 1.0f), b = std::fmod(v * 22.0f, 1.0f);
        const bool ua = a < 0.28f, vb = b < 0.28f;
        c = ua && vb ? Mix(base, accent, 0.85f) : (ua || vb) ? Mix(base, accent, 0.5f) : base;
        const float thin = std::fmod(u * 10.0f + 0.5f, 1.0f), thinV = std::fmod(v * 22.0f + 0.5f, 1.0f);
        if (thin < 0.06f || thinV < 0.06f)
            c = Mix(c, {1, 0.9f, 0.5f}, 0.6f);
        break;
    }
    case Pattern::kDots: {
        const float cu = std::fmod(u * 12.0f, 1.0f) - 0.5f;
        const float row = std::floor(v * 26.0f);
        const float cv = std::fmod(v * 26.0f, 1.0f) - 0.5f;
        // Odd rows slide by half a cell, so the dots stand staggered. The test below compares
        // squared distances: 0.07 is a radius of about 0.26 of a cell.
        const float shifted = std::fmod(u * 12.0f + (std::fmod(row, 2.0f) ? 0.5f : 0.0f), 1.0f) - 0.5f;
        (void)cu;
        if (shifted * shifted * 1.0f + cv * cv * 1.0f < 0.07f)
            c = accent;
        break;
    }
    case Pattern::kFlowers: {
        const float fu = u * 8.0f, fv = v * 18.0f;
        const int cx = int(std::floor(fu)), cy = int(std::floor(fv));
        // Each cell holds one flower whose centre the hash puts between 0.3 and 0.7 of the cell.
        // The petals reach at most 0.29 sideways, so they stay inside the cell that computes them;
        // a wider petal would be cut at its border.
        const float ox = Hash(cx, cy, 3) * 0.4f + 0.3f, oy = Hash(cx, cy, 4) * 0.4f + 0.3f;
        const float dx = (fu - float(cx) - ox) * 1.0f, dy = (fv - float(cy) - oy) * 0.45f;
        const float r = std::sqrt(dx * dx + dy * dy), a = std::atan2(dy, dx);
        const float petal = 0.2f + 0.09f * std::cos(a * 5);
        if (r < 0.07f)
            c = {1.0f, 0.85f, 0.2f};
        else if (r < petal)
            c = Mix(accent, FromArgb(0xFFFFB0D0), Hash(cx, cy, 5));
        break;
    }
    case Pattern::kDenim: {
        const float twill = std::fmod(float(x + y) / 2.0f, 1.0f) < 0.5f ? 1.0f : 0.88f;
        const float fade = Noise(u * 12, v * 30, 7) * 0.3f;
        c = Mix(Scale(base, twill), accent, fade);
        if (std::fabs(std::fmod(u * 2.0f, 1.0f) - 0.5f) * float(w) < 0.6f)
            c = FromArgb(0xFFD09040);  // the seams' stitching
        break;
    }
    case Pattern::kKnit: {
        const float s = std::fmod(u * 20.0f, 1.0f);
        const float rib = 0.85f + 0.15f * std::sin(s * 2 * kPi);
        c = Scale(base, rib * (0.95f + 0.1f * Noise(u * 40, v * 60, 9)));
        break;
    }
    case Pattern::kCamo: {
        // Blotches about an eighth of the way round a leg and a few units
        // high, each shade over the ones before.
        const Rgb sand = Mix(base, {0.78f, 0.72f, 0.52f}, 0.6f), dark = Scale(base, 0.55f);
        if (Noise(u * 8.0f, v * 20.0f, 31) > 0.58f)
            c = accent;
        if (Noise(u * 9.0f + 3.0f, v * 22.0f + 5.0f, 37) > 0.62f)
            c = dark;
        if (Noise(u * 11.0f + 7.0f, v * 26.0f + 1.0f, 41) > 0.66f)
            c = sand;
        break;
    }
    case Pattern::kPleats: {
        // Each pleat brightens from 0.75 to 1.1 and then drops back sharply, which reads as a
        // fold. At 64 columns a pleat is four texels wide, at about 0.79, 0.88, 0.97 and 1.06.
        const float s = std::fmod(u * 16.0f, 1.0f);
        c = Scale(base, 0.75f + 0.35f * s);
        break;
    }
    default:
        c = Scale(base, 0.94f + 0.08f * Noise(u * 30, v * 50, 11));
        break;
    }
    if (t.placket > 0 && std::fabs(u - 0.5f) < t.placket / 2)
        c = accent;
    c = Bands(t, v, c, 1.0f / float(h));
    // Comes after the bands, so buttons and seam stay visible across a trim. At 64 columns the
    // test takes the two middle ones. Buttons repeat every 0.035 of v, about 4.5 rows of 128,
    // between 0.12 and 0.62; the seam runs the whole height.
    if (t.buttons && std::fabs(u - 0.5f) * float(w) < 1.3f) {
        const float step = 0.035f;
        const float d = std::fabs(std::fmod(v, step) - step / 2) * float(h);
        if (d < 1.2f && v > 0.12f && v < 0.62f)
            c = Mix(FromArgb(0xFFD8C090), accent, 0.3f);
        else if (std::fabs(u - 0.5f) * float(w) < 0.6f)
            c = Scale(c, 0.75f);  // the seam the buttons close
    }
    return c;
}

// The face in units of the head around the eyes' line: x towards the
// figure's left, y up.
Rgb Face(const TextureDesc& t, float u, float v)
{
    const modelgen::figure::Skeleton& s = modelgen::figure::FigureSkeleton(t.man);
    const float rx = s.size.headRadius[0], ry = s.size.headRadius[1];
    // Unrolls the head: u is the angle round it with the front at 0.5, and v runs from the crown
    // down. Multiplying by the radii gives lengths, so the features below keep their size whatever
    // the texture's resolution.
    const float x = (u - 0.5f) * 2 * kPi * rx, y = (0.5f - v) * kPi * ry;
    const Rgb skin = FromArgb(t.base), hair = FromArgb(t.hairColour);
    // Light from above, the chin's underside darker.
    Rgb c = Scale(skin, 1.0f - 0.1f * Smooth(0.8f, 0.93f, v) * (1 - Smooth(0.95f, 0.97f, v)));
    // The scalp under the hair line.
    const float phi = (u - 0.5f) * 2 * kPi, cosPhi = std::cos(phi);
    // The hair line as a height in v: 0.34 at the front, 0.5 at the sides and 0.66 at the back.
    // Both formulas give 0.5 where the cosine is 0, so the line has no step there.
    const float reach = cosPhi >= 0 ? 0.5f + (0.34f - 0.5f) * cosPhi * cosPhi : 0.5f + (0.66f - 0.5f) * cosPhi * cosPhi;
    if (v < reach - 0.02f)
        c = Mix(c, Scale(hair, 0.9f + 0.2f * Noise(u * 60, v * 30, 2)), Smooth(reach - 0.02f, reach - 0.06f, v));
    const bool man = t.man;
    if (!man) {
        // Cheeks.
        for (const float cx : {2.0f, -2.0f}) {
            const float d = ((x - cx) * (x - cx)) / 1.2f + ((y + 1.5f) * (y + 1.5f)) / 0.7f;
            c = Mix(c, {0.95f, 0.55f, 0.55f}, 0.28f * std::exp(-d));
        }
    }
    for (const float side : {1.0f, -1.0f}) {
        const float ex = x - side * 1.35f, ey = y;
        // Brows.
        const float bx = ex / 0.78f, by = (y - 0.95f - 0.18f * (1 - bx * bx)) / (man ? 0.17f : 0.11f);
        if (bx * bx + by * by < 1)
            c = Mix(c, Scale(hair, 0.8f), 0.9f);
        // Half the height of the eye's opening: 2 is open, 1 half-closed, and other values are
        // drawn as closed lashes.
        const float open = t.eyes == 2 ? 0.38f : t.eyes == 1 ? 0.17f : 0.0f;
        if (open > 0) {
            const float nx = ex / 0.62f, ny = ey / open;
            if (nx * nx + ny * ny < 1) {
                c = {0.97f, 0.97f, 0.95f};
                // The iris shrinks with the opening, 0.36 high when open and 0.22 when
                // half-closed. It is tested inside the white's ellipse, so the lids cut it.
                const float ix = ex / 0.3f, iy = ey / std::min(0.36f, open + 0.05f);
                if (ix * ix + iy * iy < 1) {
                    c = man ? Rgb{0.30f, 0.20f, 0.12f} : Rgb{0.25f, 0.18f, 0.35f};
                    if (ex * ex + ey * ey < 0.02f)
                        c = {0.05f, 0.04f, 0.04f};
                    if ((ex - 0.1f) * (ex - 0.1f) + (ey - 0.12f) * (ey - 0.12f) < 0.006f)
                        c = {1, 1, 1};
                }
            }
            // The upper lid and its lashes.
            const float lid = ey - open * std::sqrt(std::max(0.0f, 1 - nx * nx));
            // `lid` is the height above the opening's upper rim. The lashes run a little past the
            // corners, to 1.08 of the half width, where the square root above is held at 0.
            if (std::fabs(nx) < 1.08f && lid > -0.05f && lid < (man ? 0.09f : 0.15f))
                c = {0.12f, 0.08f, 0.07f};
            if (t.eyes == 1 && nx * nx < 1 && ey > 0 && ey < open + 0.2f && lid >= (man ? 0.09f : 0.15f))
                c = Scale(skin, 0.88f);  // the half-closed lid
        } else {
            // Closed: a curved line of lashes.
            const float nx = ex / 0.62f;
            const float line = ey + 0.1f * (1 - nx * nx);
            if (std::fabs(nx) < 1.0f && std::fabs(line) < (man ? 0.07f : 0.1f))
                c = {0.14f, 0.09f, 0.08f};
        }
    }
    // The nose's shadow and the mouth.
    const float nose = ((x - 0.35f) * (x - 0.35f)) / 0.05f + ((y + 1.75f) * (y + 1.75f)) / 0.03f;
    c = Mix(c, Scale(skin, 0.8f), 0.6f * std::exp(-nose));
    const float my = y + 3.0f;
    const float mx = x / (man ? 0.85f : 0.75f);
    if (man) {
        if (std::fabs(mx) < 1 && std::fabs(my + 0.08f * mx * mx) < 0.09f)
            c = {0.55f, 0.25f, 0.22f};
    } else {
        const float lip = mx * mx + (my / 0.2f) * (my / 0.2f);
        if (lip < 1)
            c = std::fabs(my) < 0.03f ? Rgb{0.55f, 0.12f, 0.18f} : Rgb{0.85f, 0.25f, 0.35f};
    }
    return c;
}

Rgb Hair(const TextureDesc& t, float u, float v, int x)
{
    const Rgb base = FromArgb(t.base);
    const float strand = 0.8f + 0.35f * Noise(float(x) * 0.7f, v * 3.0f, 13) + 0.1f * Hash(x, 0, 17);
    const float shine = 0.25f * std::exp(-std::pow((v - 0.28f) / 0.07f, 2.0f)) * (0.6f + 0.4f * std::sin(u * 40));
    Rgb c = Scale(base, strand);
    return Mix(c, {1, 1, 1}, shine);
}

Rgb Shoe(const TextureDesc& t, float u, float v, int h, bool laces)
{
    const Rgb upper = FromArgb(t.base), sole = FromArgb(t.accent);
    // u runs round the shoe, so the distance from 0.5 decides between upper and sole.
    const float fromTop = std::fabs(u - 0.5f);  // 0 on top, 0.5 under the sole
    if (fromTop > 0.34f)
        return Scale(sole, fromTop > 0.4f ? 0.85f : 1.0f);
    Rgb c = Scale(upper, 0.92f + 0.12f * (0.34f - fromTop) / 0.34f);
    if (std::fabs(fromTop - 0.31f) < 0.012f)
        c = Scale(upper, 0.7f);  // stitching over the sole
    // Laces over the instep, a lighter toe.
    if (laces && v > 0.4f && v < 0.72f && fromTop < 0.08f) {
        const float row = std::fmod(v * float(h) / 2.5f, 1.0f);
        c = row < 0.45f ? Mix(upper, {1, 1, 1}, 0.65f) : Scale(upper, 0.65f);
    }
    if (v > 0.86f)
        c = Mix(c, {1, 1, 1}, 0.15f);
    return c;
}

Rgb Skin(const TextureDesc& t, float u, float v, int h)
{
    const Rgb tone = FromArgb(t.base);
    Rgb c = Scale(tone, 0.97f + 0.05f * Noise(u * 20, v * 40, 21));
    c = Bands(t, v, c, 1.0f / float(h));
    (void)u;
    return c;
}

}  // namespace

// A pattern must be known to both switches, the one for its size and the one for its painter. One
// named in neither is painted as fabric at 64 x 128.
platform::Image PaintWardrobeTexture(const TextureDesc& t)
{
    int w = 64, h = 128;
    switch (t.pattern) {
    case Pattern::kFace: w = 256, h = 128; break;
    case Pattern::kHair: w = 64, h = 64; break;
    case Pattern::kShoe: case Pattern::kSlipOn: w = 32, h = 32; break;
    case Pattern::kStar: case Pattern::kLens: w = 32, h = 32; break;
    case Pattern::kSkin: w = 16, h = 128; break;
    default: break;
    }
    Texture tex(w, h);
    tex.Paint([&](float u, float v, int x, int y) -> Rgb {
        switch (t.pattern) {
        case Pattern::kFace: return Face(t, u, v);
        case Pattern::kHair: return Hair(t, u, v, x);
        case Pattern::kShoe: return Shoe(t, u, v, h, true);
        case Pattern::kSlipOn: return Shoe(t, u, v, h, false);
        case Pattern::kSkin: return Skin(t, u, v, h);
        case Pattern::kStar: {
            const float r = std::hypot(u - 0.5f, v - 0.5f);
            return Mix(FromArgb(t.accent), FromArgb(t.base), Smooth(0.05f, 0.45f, r));
        }
        case Pattern::kLens: return Mix(FromArgb(t.base), FromArgb(t.accent), std::fabs(u - v) < 0.1f ? 0.5f : 0.0f);
        default: return Fabric(t, u, v, x, y, w, h);
        }
    });
    return tex.Take();
}
