/*
 * The drawing of the desktop companion's skinned dialogs, one family for
 * all of them: the sea-blue body with its lit title band, star and title,
 * the darker insets, labels over a thin shade, tick boxes, and the rounded
 * buttons in their three states, each cut onto the ground it lies on so
 * that the region the companion cuts from a button's visible pixels is its
 * face.
 */
#pragma once

#include "tools/sampleinstall/Paint.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace twirlet_skin {

inline constexpr int kTitleBand = 26;

// A rectangle of pixels [x0, x1) x [y0, y1), its colour by row.
void Rect(paint::Canvas& c, int x0, int y0, int x1, int y1, const std::function<paint::Colour(int y)>& colour);
void Rect(paint::Canvas& c, int x0, int y0, int x1, int y1, const paint::Colour& colour);
// A one-pixel frame round [x0, x1) x [y0, y1).
void Frame(paint::Canvas& c, int x0, int y0, int x1, int y1, const paint::Colour& colour);
// Where y lies between y0 and the last row before y1, 0..1.
float Fraction(int y, int y0, int y1);

// Text whose left edge (or right edge, `right`) lies at x, centred on cy,
// over a thin shade.
void Label(paint::Canvas& c, const std::string& utf8, int height, float x, float cy, const paint::Colour& colour,
           const paint::Colour& shade, bool right = false);

// The body of a dialog of w x h with its title, on a title band of
// `titleBand` rows.
paint::Canvas Dialog(int w, int h, const std::string& title, int titleBand = kTitleBand);
// A rounded inset of [x0, x1) x [y0, y1), darker than the body.
void Inset(paint::Canvas& c, float x0, float y0, float x1, float y1);
// A picture cut out of `ground` at (x, y), w x h.
paint::Canvas Cut(const platform::Image& ground, int x, int y, int w, int h);

// A tick box of `size` pixels at (x, y): a light frame round a dark well,
// and in it a tick when `ticked`.
void TickBox(paint::Canvas& c, float x, float y, int size, bool ticked);

struct Hue {
    std::uint32_t top, bottom, rim;
};
inline constexpr Hue kOkHue{0x35BDE2, 0x137BA6, 0xB8F0FF};
inline constexpr Hue kCancelHue{0x5E7FA8, 0x34506F, 0xB4C8E0};
inline constexpr Hue kCloseHue{0xE8708C, 0xB03A5A, 0xFFD0DC};

// Normal, hover and pressed faces of a w x h button with its caption, as
// they lie on `ground` at (x, y): "<base>_0.png" to "<base>_2.png".
bool WriteButton(const std::filesystem::path& folder, const std::string& base, const platform::Image& ground, int x,
                 int y, int w, int h, const std::string& caption, Hue hue, int captionHeight = 12);

} // namespace twirlet_skin
