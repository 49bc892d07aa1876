// The speech bubbles of the rooms, "Bubble2\": for each of the eleven sizes
// a white comic bubble around the size's text area with its tail pointing
// down to the speaker, as it stands ("N"), under the mouse ("1" to "11"),
// and while its owner types into it ("T", its rim pulsing), with the hit
// mask of its shape; the opening of the typing bubble, which grows out of
// the tail; and the empty picture of the text labels. Every picture covers
// the rooms' bubble rectangle, so the masks line up with it pixel for pixel.
#include "tools/sampleinstall/BubblePictures.h"

#include "2DControl/ChatBubbleLabel.h"
#include "platform/ByteIO.h"
#include "tools/sampleinstall/Paint.h"
#include "tools/sampleinstall/SamplePictures.h"
#include "tools/sampleinstall/WriteOutput.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using paint::Canvas;
using paint::Colour;
using paint::Rgb;
using paint::Sdf;
using paint::Vec;

constexpr int kWidth = CChatBubbleLabel::kSeatRect.right - CChatBubbleLabel::kSeatRect.left;
constexpr int kHeight = CChatBubbleLabel::kSeatRect.bottom - CChatBubbleLabel::kSeatRect.top;
constexpr float kPadX = 11, kPadY = 8, kRim = 1.6f;

// The outline of one size's bubble: a rounded body around the text area and
// a curved tail from its lower left towards the speaker's head below.
struct BubbleShape {
    Sdf shape;
    float top = 0, bottom = 0, left = 0, right = 0;
    Vec tip;
};

Vec Bezier(Vec a, Vec b, Vec c, float t)
{
    const float u = 1 - t;
    return {u * u * a.x + 2 * u * t * b.x + t * t * c.x, u * u * a.y + 2 * u * t * b.y + t * t * c.y};
}

BubbleShape Shape(int size)
{
    const RECT& area = CCtlBubble::kSizeRects[size];
    BubbleShape s;
    s.left = float(area.left) - kPadX;
    s.right = float(area.right) + kPadX;
    s.top = float(area.top) - kPadY;
    s.bottom = float(area.bottom) + kPadY;
    const Vec centre{(s.left + s.right) / 2, (s.top + s.bottom) / 2};
    const Vec half{(s.right - s.left) / 2, (s.bottom - s.top) / 2};
    const Sdf body = paint::Box(centre, half, std::min(half.y, 14.0f));
    // The tail's two edges bend the same way, so it sweeps to the left. It
    // stays short: an older bubble rests so little above a newer one that a
    // longer tail would reach into the newer one's text.
    const float root = centre.x - 4;
    s.tip = {root - 17, s.bottom + 9};
    std::vector<Vec> corners;
    const Vec rootLeft{root - 14, s.bottom - 5}, rootRight{root + 3, s.bottom - 5};
    for (int i = 0; i <= 8; ++i)
        corners.push_back(Bezier(rootLeft, {root - 13, s.bottom + 4}, s.tip, float(i) / 8));
    for (int i = 8; i >= 0; --i)
        corners.push_back(Bezier(rootRight, {root - 3, s.bottom + 6}, s.tip, float(i) / 8));
    s.shape = paint::Union(body, paint::Polygon(std::move(corners)));
    return s;
}

// The same outline `scale` times its size about `anchor`.
Sdf Scaled(const Sdf& shape, Vec anchor, float scale)
{
    return [=](Vec p) { return shape({anchor.x + (p.x - anchor.x) / scale, anchor.y + (p.y - anchor.y) / scale}) * scale; };
}

Sdf Shifted(const Sdf& shape, float dx, float dy)
{
    return [=](Vec p) { return shape({p.x - dx, p.y - dy}); };
}

struct Look {
    Colour rim, top, bottom;
    Colour glow;
    float glowRadius = 0;
};

// A bubble of `shape` (its body between `top` and `bottom`) in `look`:
// a soft shadow, an outer glow, the rim, the body's gradient darkening a
// little towards its edge, and a gloss over its upper half.
void PaintBubble(Canvas& canvas, const Sdf& shape, float top, float bottom, const Look& look, float opacity)
{
    canvas.Glow(Shifted(paint::Grown(shape, kRim), 2, 3), Rgb(0x101828, 0.30f * opacity), 4);
    if (look.glowRadius > 0)
        canvas.Glow(paint::Grown(shape, kRim), paint::WithAlpha(look.glow, look.glow.a * opacity), look.glowRadius);
    canvas.Fill(paint::Grown(shape, kRim), paint::WithAlpha(look.rim, opacity));
    canvas.Fill(shape, [&](Vec p, float d) {
        const float t = std::clamp((p.y - top) / std::max(bottom - top, 1.0f), 0.0f, 1.0f);
        Colour c = paint::Lerp(look.top, look.bottom, t);
        if (d > -3)
            c = paint::Lerp(c, look.bottom, 0.6f * (1 + d / 3));
        return paint::WithAlpha(c, opacity);
    });
    const float height = bottom - top;
    const Sdf gloss = [&, shape](Vec p) {
        const float inBand = std::fabs(p.y - (top + height * 0.27f)) - height * 0.17f;
        return std::max(shape(p) + 3.5f, inBand);
    };
    canvas.Fill(gloss, [&](Vec p, float) {
        const float t = std::clamp((p.y - top) / (height * 0.45f), 0.0f, 1.0f);
        return Rgb(0xFFFFFF, 0.55f * (1 - t) * opacity);
    });
}

platform::Image Bubble(const BubbleShape& s, const Look& look, float opacity = 1)
{
    Canvas canvas(kWidth, kHeight);
    PaintBubble(canvas, s.shape, s.top, s.bottom, look, opacity);
    return canvas.ToImage();
}

// One bit a pixel, row by row, set where the bubble with its rim covers the
// pixel's centre.
std::vector<std::uint8_t> Mask(const BubbleShape& s)
{
    const std::uint32_t bits = std::uint32_t(kWidth * kHeight);
    std::vector<std::uint32_t> words((bits + 31) / 32, 0);
    const Sdf covered = paint::Grown(s.shape, kRim);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (covered({float(x) + 0.5f, float(y) + 0.5f}) <= 0) {
                const std::uint32_t bit = std::uint32_t(y * kWidth + x);
                words[bit / 32] |= 1u << (bit % 32);
            }
    ByteWriter w;
    w.WriteU32(bits);
    w.WriteU32(std::uint32_t(words.size()));
    w.WriteU32(0);
    for (std::uint32_t word : words)
        w.WriteU32(word);
    return w.Take();
}

const Look kStanding{Rgb(0x55688F), Rgb(0xFFFFFF), Rgb(0xDFE6F3), {}, 0};
const Look kHovered{Rgb(0xD89A2A), Rgb(0xFFFFFF), Rgb(0xFCEFD6), Rgb(0xFFD466, 0.7f), 4};
// The typing bubble's rim glows in and out over its frames.
constexpr int kTypingFrames = 10;
Look Typing(int frame)
{
    const float pulse = 0.5f - 0.5f * std::cos(float(frame) * 6.2831853f / float(kTypingFrames));
    return {Rgb(0x2F86D0), Rgb(0xFFFFFF), Rgb(0xE2F1FD), Rgb(0x7CC6FF, 0.35f + 0.4f * pulse), 3.5f + 1.5f * pulse};
}

} // namespace

bool WriteBubblePictures(const std::filesystem::path& datas)
{
    std::vector<SamplePicture> pictures;
    bool ok = true;
    for (int size = 0; size < CCtlBubble::kSizeCount; ++size) {
        const BubbleShape s = Shape(size);
        const std::string n = std::to_string(size + 1);
        pictures.push_back({"N" + n + ".an", {Bubble(s, kStanding)}});
        pictures.push_back({n + ".an", {Bubble(s, kHovered)}});
        std::vector<platform::Image> typing;
        for (int frame = 0; frame < kTypingFrames; ++frame)
            typing.push_back(Bubble(s, Typing(frame)));
        pictures.push_back({"T" + n + ".an", std::move(typing)});
        ok = ok && WriteOutput("mksample", datas / "UI" / "Bubble2" / (n + ".msk"), Mask(s));
    }
    // The empty typing bubble springs out of its tail, overshoots a little
    // and settles at the first size, where the typing picture takes over.
    const BubbleShape first = Shape(0);
    std::vector<platform::Image> opening;
    for (const float scale : {0.25f, 0.45f, 0.65f, 0.85f, 1.05f, 1.0f}) {
        BubbleShape grown = first;
        grown.shape = Scaled(first.shape, first.tip, scale);
        grown.top = first.tip.y + (first.top - first.tip.y) * scale;
        grown.bottom = first.tip.y + (first.bottom - first.tip.y) * scale;
        opening.push_back(Bubble(grown, Typing(0), std::min(1.0f, 0.35f + scale)));
    }
    pictures.push_back({"addani.an", std::move(opening)});
    platform::Image empty;
    empty.width = empty.height = 4;
    empty.pixels.assign(16, 0);
    pictures.push_back({"empty.an", {empty}});
    return ok && WritePictureFolder(datas, "Bubble2", pictures);
}
