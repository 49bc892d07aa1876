#include "tools/sampleinstall/SongPictures.h"

#include "tools/sampleinstall/Paint.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace song_pictures {

namespace {

using namespace paint;

constexpr float kPi = 3.14159265f;

Sdf Intersect(Sdf a, Sdf b)
{
    return [a = std::move(a), b = std::move(b)](Vec p) { return std::max(a(p), b(p)); };
}

// A band `half` wide round the line from a to b.
Sdf Stroke(Vec a, Vec b, float half)
{
    const float dx = b.x - a.x, dy = b.y - a.y, n = std::hypot(dx, dy);
    const float nx = -dy / n * half, ny = dx / n * half;
    return Polygon({{a.x + nx, a.y + ny}, {b.x + nx, b.y + ny}, {b.x - nx, b.y - ny}, {a.x - nx, a.y - ny}});
}

// A wave crest `half` thick along y = baseY + amplitude x sin, from x0 to x1.
Sdf Wave(float x0, float x1, float baseY, float amplitude, float half, float phase)
{
    std::vector<Vec> top, bottom;
    for (float x = x0; x <= x1 + 0.01f; x += 1.0f) {
        const float y = baseY + amplitude * std::sin((x - x0) / 7.0f + phase);
        top.push_back({x, y - half});
        bottom.push_back({x, y + half});
    }
    std::reverse(bottom.begin(), bottom.end());
    top.insert(top.end(), bottom.begin(), bottom.end());
    return Polygon(std::move(top));
}

// The emblem in the icon's pixels, none of them round about the middle, so
// that the icon is seen to turn.
Sdf EmblemShape(Emblem emblem)
{
    switch (emblem) {
    case Emblem::Sun: {
        // A sun rising over the horizon, its rays fanned above it.
        const Vec sun{27, 34};
        Sdf shape = Intersect(Circle(sun, 10), Box({27, 27}, {12, 7}, 0));
        for (int k = 0; k < 5; ++k) {
            const float a = kPi + kPi * float(k + 1) / 6.0f;
            shape = Union(shape, Stroke({sun.x + 13 * std::cos(a), sun.y + 13 * std::sin(a)},
                                        {sun.x + 19 * std::cos(a), sun.y + 19 * std::sin(a)}, 1.4f));
        }
        return Union(shape, Box({30, 37}, {17, 1.4f}, 1));
    }
    case Emblem::Bolt:
        return Polygon({{30, 9}, {17, 33}, {27, 33}, {22, 52}, {41, 26}, {30, 26}, {36, 9}});
    case Emblem::Waves:
        return Union(Union(Wave(12, 44, 23, 3, 2.2f, 0), Wave(14, 48, 33, 3, 2.2f, 1.2f)),
                     Wave(18, 46, 43, 2.5f, 1.8f, 2.4f));
    case Emblem::Gear: {
        // A wheel of eight teeth round a hole, set off the middle.
        const Vec hub{26, 27};
        Sdf gear = Circle(hub, 11);
        for (int k = 0; k < 8; ++k) {
            const float a = kPi * float(k) / 4.0f;
            const Vec tooth{hub.x + 12 * std::cos(a), hub.y + 12 * std::sin(a)};
            gear = Union(gear, Placed(Box({0, 0}, {1, 0.55f}, 0.2f), tooth, 4.2f, a));
        }
        return Minus(gear, Circle(hub, 4.5f));
    }
    case Emblem::Stairs:
        // Three steps climbing to the right, the third one out of step.
        return Union(Union(Box({19, 40}, {5, 4}, 1.2f), Box({30, 33}, {5, 11}, 1.2f)), Box({42, 20}, {5, 9}, 1.2f));
    }
    return Circle({32, 32}, 0);
}

// A rounded box filling a w x h canvas.
Sdf Plate(float w, float h, float radius)
{
    return Box({w / 2, h / 2}, {w / 2 - 0.5f, h / 2 - 0.5f}, radius);
}

} // namespace

platform::Image Icon(const Look& look)
{
    Canvas c(64, 64);
    const Vec mid{32, 32};
    c.Fill(Circle(mid, 30), [&](Vec p, float) { return Lerp(Rgb(look.top), Rgb(look.bottom), (p.y - 2) / 60); });
    // A lit arc along the upper left, like a lamp on a turning record.
    c.Fill(Intersect(Ring(mid, 24, 3.5f), Polygon({mid, {0, 0}, {0, 40}})), Rgb(0xFFFFFF, 0.18f));
    const Sdf emblem = EmblemShape(look.emblem);
    c.Fill(Grown(emblem, 1.3f), Rgb(0x000000, 0.35f));
    c.Fill(emblem, Rgb(look.ink));
    c.Fill(Ring(mid, 29, 1), Rgb(0xFFFFFF, 0.8f));
    c.Fill(Circle(mid, 2.5f), Rgb(0x101014));
    return c.ToImage();
}

platform::Image Label(const std::string& title, const Look& look)
{
    Canvas c(164, 36);
    const Sdf plate = Plate(164, 36, 8);
    c.Fill(plate, [&](Vec p, float) {
        return Lerp(Bright(Rgb(look.top, 0.92f), 0.55f), Bright(Rgb(look.bottom, 0.92f), 0.35f), p.y / 36);
    });
    c.Fill(Minus(plate, Grown(plate, -1.2f)), Bright(Rgb(look.top), 1.15f));
    int height = 17;
    auto set = SetText(title, height, {0, 0});
    while (set && set->width > 148 && height > 9)
        set = SetText(title, --height, {0, 0});
    if (set) {
        const auto text = SetText(title, height, {std::round(82 - set->width / 2), std::round(18 - set->height / 2)});
        c.Fill(Grown(text->shape, 1.3f), Rgb(0x140820, 0.85f));
        c.Fill(text->shape, Rgb(0xFFF6E0));
    }
    return c.ToImage();
}

} // namespace song_pictures
