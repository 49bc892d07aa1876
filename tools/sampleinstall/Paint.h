/*
 * Drawing for the generated pictures of the sample installation. A shape
 * is a signed distance in pixels (negative inside); filling it gives
 * antialiased edges, and the distance itself shapes outlines, bevels and
 * glows. Canvases hold premultiplied colour and compose source-over, so
 * layers are painted back to front. Text is set from a font's glyph coverage
 * turned into a distance, so that it takes the same outlines and glows.
 * Everything here is deterministic: the same calls give the same pixels.
 */
#pragma once

#include "platform/Image.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace paint {

struct Vec {
    float x = 0, y = 0;
};

// Straight (not premultiplied) colour, each channel 0..1.
struct Colour {
    float r = 0, g = 0, b = 0, a = 0;
};

Colour Rgb(std::uint32_t rgb, float alpha = 1.0f);
Colour Lerp(const Colour& a, const Colour& b, float t);
// The colour's red, green and blue times k, clamped; alpha kept.
Colour Bright(const Colour& c, float k);
Colour WithAlpha(const Colour& c, float alpha);

using Sdf = std::function<float(Vec)>;
using Shader = std::function<Colour(Vec pixel, float distance)>;

class Canvas {
public:
    Canvas(int width, int height);
    int Width() const { return m_width; }
    int Height() const { return m_height; }

    // The colour over the pixel, weighted by coverage 0..1.
    void Over(int x, int y, const Colour& c, float coverage);
    void Fill(const Sdf& shape, const Colour& c);
    void Fill(const Sdf& shape, const Shader& shader);
    // A halo outside the shape, strongest at its edge and gone at `radius`.
    void Glow(const Sdf& shape, const Colour& c, float radius);
    // Another canvas over this one, its top left at (x, y), times opacity.
    void Draw(const Canvas& other, int x, int y, float opacity = 1.0f);

    platform::Image ToImage() const;

private:
    int m_width, m_height;
    std::vector<Colour> m_pixels; // premultiplied
};

platform::Image FlippedVertically(const platform::Image& image);

// Shapes. Polygon corners in order (either winding).
Sdf Polygon(std::vector<Vec> corners);
Sdf Circle(Vec centre, float radius);
Sdf Box(Vec centre, Vec halfSize, float cornerRadius);
// A band of halfWidth either side of a circle.
Sdf Ring(Vec centre, float radius, float halfWidth);
// A star of `points` points between the two radii, turned by `angle`.
Sdf Star(Vec centre, int points, float outer, float inner, float angle);
// A shape drawn in its own units placed at `centre`, `scale` pixels per
// unit, turned by `angle` radians (clockwise on the screen).
Sdf Placed(Sdf unitShape, Vec centre, float scale, float angle);
Sdf Grown(Sdf shape, float by);
Sdf Union(Sdf a, Sdf b);
Sdf Minus(Sdf a, Sdf b);
// Where the distance rises fastest (unit length), for bevel light.
Vec Slope(const Sdf& shape, Vec p);

// The arrow of a note lane pointing up in units of about -1..1.
std::vector<Vec> ArrowCorners();

// Text (UTF-8) set in a heavy face `height` pixels tall, its box's
// top left at `origin`, slanted by `lean` (x moves by lean times the height
// above the baseline). Null when no face is installed.
struct TextShape {
    Sdf shape;
    float width = 0, height = 0; // the box the text covers
};
std::unique_ptr<TextShape> SetText(const std::string& text, int height, Vec origin, float lean = 0.0f);

// A deterministic generator for scattered sparks.
class Scatter {
public:
    explicit Scatter(std::uint32_t seed) : m_state(seed ? seed : 1) {}
    float Next(); // 0..1
private:
    std::uint32_t m_state;
};

} // namespace paint
