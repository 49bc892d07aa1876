/*
 * Rasterises shapes given as distance functions and turns text into such a shape. The shape
 * functions return closures that call one another, so nothing is computed until a canvas samples
 * the outermost one at its pixel centres. Fill and Glow turn the sampled distance into coverage
 * and hand it to Over, where blending and clipping happen; ToImage finally undoes the
 * premultiplication and packs bytes. SetText renders glyphs once into a grid of distances, which
 * its closure then interpolates, so text nests in Grown, Minus or Glow like any other shape.
 */
#include "tools/sampleinstall/Paint.h"

#include "platform/FontFace.h"
#include "platform/Gbk.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace paint {

namespace {

float Clamp01(float v) { return v < 0 ? 0 : v > 1 ? 1 : v; }

float Length(Vec v) { return std::sqrt(v.x * v.x + v.y * v.y); }

// Squared distances to the nearest marked cell along one row or column
// (the lower envelope of parabolas), in place.
void DistanceLine(std::vector<float>& f, std::size_t n)
{
    // One bound more than there are cells, because the last parabola also needs a right end. The
    // line must hold at least one cell.
    std::vector<float> d(n), z(n + 1);
    std::vector<std::size_t> v(n);
    std::size_t k = 0;
    v[0] = 0;
    z[0] = -std::numeric_limits<float>::infinity();
    z[1] = std::numeric_limits<float>::infinity();
    // Parabola v[k] is the lowest from z[k] to z[k + 1]. A new one removes those it undercuts
    // before they begin. For {0, far, 0}, cell 2 drops cell 1 and meets cell 0 at s = 4 / 4 = 1,
    // so the result is {0, 1, 0}.
    for (std::size_t q = 1; q < n; ++q) {
        float s;
        while (true) {
            const float p = float(v[k]);
            s = ((f[q] + float(q) * float(q)) - (f[v[k]] + p * p)) / (2 * float(q) - 2 * p);
            if (s > z[k] || k == 0)
                break;
            --k;
        }
        if (s <= z[k]) {
            v[k] = q;
            z[k] = -std::numeric_limits<float>::infinity();
        } else {
            ++k;
            v[k] = q;
            z[k] = s;
        }
        z[k + 1] = std::numeric_limits<float>::infinity();
    }
    k = 0;
    for (std::size_t q = 0; q < n; ++q) {
        while (z[k + 1] < float(q))
            ++k;
        const float dq = float(q) - float(v[k]);
        d[q] = dq * dq + f[v[k]];
    }
    f.swap(d);
}

// Distance from every cell to the nearest cell where `marked` holds.
std::vector<float> DistanceTo(const std::vector<bool>& marked, int w, int h)
{
    // Finite on purpose: DistanceLine subtracts two cell values, and infinity minus infinity would
    // give NaN. With nothing marked, distances come out near 1e6.
    constexpr float kFar = 1e12f;
    std::vector<float> grid(std::size_t(w) * h);
    for (std::size_t i = 0; i < grid.size(); ++i)
        grid[i] = marked[i] ? 0 : kFar;
    std::vector<float> line;
    // Squared distances split by axis, so columns go first and rows then add their share. A mark 4
    // rows and 3 columns away leaves 16 after this pass and 9 + 16 = 25 after the next; the root
    // must wait until both are done.
    for (int x = 0; x < w; ++x) {
        line.resize(std::size_t(h));
        for (int y = 0; y < h; ++y)
            line[std::size_t(y)] = grid[std::size_t(y) * w + x];
        DistanceLine(line, std::size_t(h));
        for (int y = 0; y < h; ++y)
            grid[std::size_t(y) * w + x] = line[std::size_t(y)];
    }
    for (int y = 0; y < h; ++y) {
        line.assign(grid.begin() + std::ptrdiff_t(y) * w, grid.begin() + std::ptrdiff_t(y + 1) * w);
        DistanceLine(line, std::size_t(w));
        std::copy(line.begin(), line.end(), grid.begin() + std::ptrdiff_t(y) * w);
    }
    for (float& v : grid)
        v = std::sqrt(v);
    return grid;
}

} // namespace

Colour Rgb(std::uint32_t rgb, float alpha)
{
    // Bits above the low 24 are ignored: 0xFF24386C gives the same colour as 0x24386C, and opacity
    // comes from alpha alone.
    return {float((rgb >> 16) & 0xFF) / 255, float((rgb >> 8) & 0xFF) / 255, float(rgb & 0xFF) / 255, alpha};
}

Colour Lerp(const Colour& a, const Colour& b, float t)
{
    // t is not clamped, so a value outside 0..1 runs past the end colours.
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

Colour Bright(const Colour& c, float k) { return {Clamp01(c.r * k), Clamp01(c.g * k), Clamp01(c.b * k), c.a}; }

Colour WithAlpha(const Colour& c, float alpha) { return {c.r, c.g, c.b, alpha}; }

Canvas::Canvas(int width, int height)
    : m_width(width), m_height(height), m_pixels(std::size_t(width) * std::size_t(height))
{
}

void Canvas::Over(int x, int y, const Colour& c, float coverage)
{
    // Clipping here lets shapes and drawn canvases hang over the border.
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return;
    const float a = Clamp01(c.a * coverage);
    if (a <= 0)
        return;
    Colour& p = m_pixels[std::size_t(y) * m_width + x];
    // c is straight but p is premultiplied, so only c is multiplied by its own alpha. White at 0.5
    // over an empty pixel stores 0.5 in all four channels, and ToImage divides it back to white at
    // half opacity.
    p.r = c.r * a + p.r * (1 - a);
    p.g = c.g * a + p.g * (1 - a);
    p.b = c.b * a + p.b * (1 - a);
    p.a = a + p.a * (1 - a);
}

void Canvas::Fill(const Sdf& shape, const Colour& c)
{
    Fill(shape, [&](Vec, float) { return c; });
}

void Canvas::Fill(const Sdf& shape, const Shader& shader)
{
    for (int y = 0; y < m_height; ++y)
        for (int x = 0; x < m_width; ++x) {
            const Vec p{float(x) + 0.5f, float(y) + 0.5f};
            const float d = shape(p);
            // The edge is a ramp one pixel wide: d = -0.5 covers fully, 0 half and 0.5 not at all.
            // The shader can therefore receive slightly positive distances.
            const float coverage = Clamp01(0.5f - d);
            if (coverage > 0)
                Over(x, y, shader(p, d), coverage);
        }
}

void Canvas::Glow(const Sdf& shape, const Colour& c, float radius)
{
    for (int y = 0; y < m_height; ++y)
        for (int x = 0; x < m_width; ++x) {
            const float d = shape({float(x) + 0.5f, float(y) + 0.5f});
            if (d < radius) {
                // The inside is painted at full strength too, so a glow goes on before the shape's
                // own fill. Outside it falls off squared: at d = 2 with radius 4, coverage is
                // 0.25.
                const float t = d <= 0 ? 1 : 1 - d / radius;
                Over(x, y, c, t * t);
            }
        }
}

void Canvas::Draw(const Canvas& other, int x0, int y0, float opacity)
{
    for (int y = 0; y < other.m_height; ++y)
        for (int x = 0; x < other.m_width; ++x) {
            const Colour& s = other.m_pixels[std::size_t(y) * other.m_width + x];
            // Over wants straight colour, hence the division below; empty pixels have no alpha to
            // divide by.
            if (s.a <= 0)
                continue;
            Over(x0 + x, y0 + y, {s.r / s.a, s.g / s.a, s.b / s.a, s.a}, opacity);
        }
}

platform::Image Canvas::ToImage() const
{
    platform::Image image;
    image.width = std::uint32_t(m_width);
    image.height = std::uint32_t(m_height);
    image.pixels.resize(m_pixels.size());
    const auto byte = [](float v) { return std::uint32_t(Clamp01(v) * 255 + 0.5f); };
    for (std::size_t i = 0; i < m_pixels.size(); ++i) {
        const Colour& p = m_pixels[i];
        const float a = p.a;
        // Packed as 0xAARRGGBB with straight colour.
        image.pixels[i] = a <= 0 ? 0
                                 : byte(a) << 24 | byte(p.r / a) << 16 | byte(p.g / a) << 8 | byte(p.b / a);
    }
    return image;
}

platform::Image FlippedVertically(const platform::Image& image)
{
    platform::Image out = image;
    for (std::uint32_t y = 0; y < image.height; ++y)
        std::copy_n(image.pixels.begin() + std::ptrdiff_t(y) * image.width, image.width,
                    out.pixels.begin() + std::ptrdiff_t(image.height - 1 - y) * image.width);
    return out;
}

Sdf Polygon(std::vector<Vec> v)
{
    return [v = std::move(v)](Vec p) {
        float d = std::numeric_limits<float>::max();
        float sign = 1;
        for (std::size_t i = 0, j = v.size() - 1; i < v.size(); j = i++) {
            const Vec e{v[j].x - v[i].x, v[j].y - v[i].y};
            const Vec w{p.x - v[i].x, p.y - v[i].y};
            const float t = Clamp01((w.x * e.x + w.y * e.y) / (e.x * e.x + e.y * e.y));
            const Vec b{w.x - e.x * t, w.y - e.y * t};
            d = std::min(d, b.x * b.x + b.y * b.y);
            // Counts edge crossings to tell inside from outside. One end of the height test is
            // inclusive and the other strict, so a corner level with p isn't counted for both its
            // edges.
            const bool c1 = p.y >= v[i].y, c2 = p.y < v[j].y, c3 = e.x * w.y > e.y * w.x;
            if ((c1 && c2 && c3) || (!c1 && !c2 && !c3))
                sign = -sign;
        }
        return sign * std::sqrt(d);
    };
}

Sdf Circle(Vec c, float r)
{
    return [=](Vec p) { return Length({p.x - c.x, p.y - c.y}) - r; };
}

Sdf Box(Vec c, Vec half, float radius)
{
    return [=](Vec p) {
        // The corner radius is taken off the half size here and added back by the final
        // subtraction, so `half` is the outer size. With half {10, 6} and radius 4, the point 10
        // right of the centre gives 4 - 4 = 0, on the edge.
        const float qx = std::fabs(p.x - c.x) - half.x + radius, qy = std::fabs(p.y - c.y) - half.y + radius;
        return Length({std::max(qx, 0.0f), std::max(qy, 0.0f)}) + std::min(std::max(qx, qy), 0.0f) - radius;
    };
}

Sdf Ring(Vec c, float r, float halfWidth)
{
    return [=](Vec p) { return std::fabs(Length({p.x - c.x, p.y - c.y}) - r) - halfWidth; };
}

Sdf Star(Vec c, int points, float outer, float inner, float angle)
{
    std::vector<Vec> corners;
    for (int i = 0; i < points * 2; ++i) {
        // Outer and inner corners alternate, 36 degrees apart for five points. The quarter turn
        // subtracted puts the first point at the top, as y grows downwards.
        const float a = angle + float(i) * 3.14159265f / float(points) - 1.5707963f;
        const float r = i % 2 ? inner : outer;
        corners.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
    }
    return Polygon(std::move(corners));
}

Sdf Placed(Sdf unit, Vec c, float scale, float angle)
{
    const float cs = std::cos(angle), sn = std::sin(angle);
    return [=, unit = std::move(unit)](Vec p) {
        // The point is moved back into the shape's units rather than the shape moved out, and the
        // result is scaled up again to stay in pixels. Turned by pi / 2, a point right of the
        // centre reads the unit shape above its centre, so an up arrow points right.
        const float x = (p.x - c.x) / scale, y = (p.y - c.y) / scale;
        return unit({x * cs + y * sn, -x * sn + y * cs}) * scale;
    };
}

Sdf Grown(Sdf shape, float by)
{
    // A negative `by` shrinks the shape; Minus(body, Grown(body, -1.3f)) is thus a rim 1.3 pixels
    // wide just inside the edge.
    return [=, shape = std::move(shape)](Vec p) { return shape(p) - by; };
}

Sdf Union(Sdf a, Sdf b)
{
    return [a = std::move(a), b = std::move(b)](Vec p) { return std::min(a(p), b(p)); };
}

Sdf Minus(Sdf a, Sdf b)
{
    return [a = std::move(a), b = std::move(b)](Vec p) { return std::max(a(p), -b(p)); };
}

Vec Slope(const Sdf& shape, Vec p)
{
    constexpr float h = 0.5f;
    const Vec g{shape({p.x + h, p.y}) - shape({p.x - h, p.y}), shape({p.x, p.y + h}) - shape({p.x, p.y - h})};
    const float n = Length(g);
    // Where the differences cancel, as at a circle's centre, there is no direction and the zero
    // vector avoids a division by zero.
    return n > 1e-6f ? Vec{g.x / n, g.y / n} : Vec{0, 0};
}

std::vector<Vec> ArrowCorners()
{
    return {{0, -0.92f},   {0.9f, 0.02f},   {0.38f, 0.02f},  {0.38f, 0.86f},
            {-0.38f, 0.86f}, {-0.38f, 0.02f}, {-0.9f, 0.02f}};
}

std::unique_ptr<TextShape> SetText(const std::string& text, int height, Vec origin, float lean)
{
    const auto face = platform::FontFace::Open("WenQuanYi Zen Hei", height, 800, false);
    if (!face)
        return nullptr;
    // Glyphs set side by side with a margin for the outline, then turned
    // into a distance field, read back with bilinear filtering.
    const int margin = 16;
    const std::u32string chars = gbk::ToUtf32(gbk::FromUtf8(text));
    int width = 0;
    for (char32_t c : chars)
        width += face->Advance(c);
    const int w = width + 2 * margin, h = face->Height() + 2 * margin;
    const int cell = face->CellHeight();
    std::vector<std::uint8_t> coverage(std::size_t(w) * h, 0), glyph(std::size_t(cell) * (height * 2));
    int pen = margin;
    for (const char32_t ch : chars) {
        const int gw = height * 2;
        std::fill(glyph.begin(), glyph.end(), 0);
        face->Render(ch, glyph.data(), gw, cell);
        for (int y = 0; y < cell; ++y) {
            const int row = y - face->CellTop() + margin;
            if (row < 0 || row >= h)
                continue;
            for (int x = 0; x < gw && pen + x < w; ++x) {
                std::uint8_t& dst = coverage[std::size_t(row) * w + std::size_t(pen + x)];
                // Keeps the stronger coverage where glyph cells overlap, so the blank part of one
                // doesn't erase its neighbour.
                dst = std::max(dst, glyph[std::size_t(y) * gw + x]);
            }
        }
        pen += face->Advance(ch);
    }
    std::vector<bool> inside(coverage.size()), outside(coverage.size());
    for (std::size_t i = 0; i < coverage.size(); ++i) {
        inside[i] = coverage[i] >= 128;
        outside[i] = !inside[i];
    }
    const auto toInside = DistanceTo(inside, w, h), toOutside = DistanceTo(outside, w, h);
    auto field = std::make_shared<std::vector<float>>(coverage.size());
    // Distances run between cell centres while the outline lies between cells, hence the half cell
    // taken off on either side.
    for (std::size_t i = 0; i < coverage.size(); ++i) {
        // Next to the edge the coverage tells the distance finer than cells.
        const float edge = 0.5f - float(coverage[i]) / 255;
        (*field)[i] = inside[i] ? -(toOutside[i] - 0.5f) : toInside[i] - 0.5f;
        // For example, a cell with coverage 204 gets 0.5 - 0.8 = -0.3, just inside; cells further
        // off keep the grid distance.
        if (std::fabs((*field)[i]) <= 1)
            (*field)[i] = edge;
    }
    auto shape = std::make_unique<TextShape>();
    shape->width = float(width);
    shape->height = float(face->Height());
    // A fixed share of the face's height; it only decides which row stays in place when the text
    // leans.
    const float baseline = float(face->Height()) * 0.8f;
    // The closure shares ownership of the field, so it stays usable after SetText returns and
    // copies don't duplicate the grid.
    shape->shape = [=](Vec p) {
        float x = p.x - origin.x + margin, y = p.y - origin.y + margin;
        // Above the baseline this looks further left, which shifts the ink right: with lean 0.2, a
        // row 10 pixels up moves 2 pixels.
        x += lean * (y - margin - baseline);
        // Grid values stand at cell centres, so a sample at 0.5 must read cell 0 exactly.
        x -= 0.5f;
        y -= 0.5f;
        // Beyond the grid the distance is a flat 16, so outlines and glows on text must reach no
        // further than that, or they would cover everything outside it.
        if (x < 0 || y < 0 || x > float(w - 1) || y > float(h - 1))
            return float(margin);
        // Stopping at w - 2 and h - 2 keeps the right and lower neighbours within the grid on its
        // last column and row.
        const int x0 = std::min(int(x), w - 2), y0 = std::min(int(y), h - 2);
        const float fx = x - float(x0), fy = y - float(y0);
        const auto at = [&](int xx, int yy) { return (*field)[std::size_t(yy) * w + std::size_t(xx)]; };
        return (at(x0, y0) * (1 - fx) + at(x0 + 1, y0) * fx) * (1 - fy) +
               (at(x0, y0 + 1) * (1 - fx) + at(x0 + 1, y0 + 1) * fx) * fy;
    };
    return shape;
}

float Scatter::Next()
{
    // xorshift32
    m_state ^= m_state << 13;
    m_state ^= m_state >> 17;
    m_state ^= m_state << 5;
    // The top 24 bits fit a float exactly, so the result stays below 1. Seed 1 gives state 270369
    // and returns 1056 / 2^24, about 0.00006. A zero state would stay zero, which is why the
    // constructor replaces it.
    return float(m_state >> 8) / float(1u << 24);
}

} // namespace paint
