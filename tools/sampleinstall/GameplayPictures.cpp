// The song screen's pictures in a night-stage glass of deep blue and violet
// with gold for the player's own marks: a pink life gauge with a heart, the
// energy gauge in green, yellow and red thirds, the ranking rows with their
// medals, the score digits, the duel panel of the men-versus-women game,
// the banners of show time, family battles and punishments, the milestone
// pictures that float over the dancers, the game-over animations, the
// couple game's rose glass heart strung with pink hearts round a gold one,
// and the song's loading pictures.
#include "tools/sampleinstall/GameplayPictures.h"

#include "platform/Image.h"
#include "tools/sampleinstall/Paint.h"
#include "tools/sampleinstall/PictureParts.h"
#include "tools/sampleinstall/RoomPictures.h"
#include "tools/sampleinstall/WriteOutput.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace paint;
using namespace parts;
using roomart::Caption;
using roomart::Gradient;
using roomart::Pen;
using roomart::Person;

constexpr float kPi = 3.14159265f;

// The panes' glass: night blue to violet under a pale blue rim.
constexpr std::uint32_t kPaneTop = 0x1C2450u, kPaneBottom = 0x0E0C2Au, kPaneRim = 0xFF8CA8F0u;

platform::Image Pane(int w, int h, float radius = 10) { return Glass(w, h, kPaneTop, kPaneBottom, kPaneRim, 0.86f, radius); }

// A heart of unit size about its middle: two lobes over a point.
Sdf Heart(Vec mid, float s)
{
    const Sdf lobes = Union(Circle({mid.x - 0.5f * s, mid.y - 0.25f * s}, 0.55f * s),
                            Circle({mid.x + 0.5f * s, mid.y - 0.25f * s}, 0.55f * s));
    return Union(lobes, Polygon({{mid.x - 1.02f * s, mid.y - 0.05f * s},
                                 {mid.x + 1.02f * s, mid.y - 0.05f * s},
                                 {mid.x, mid.y + 1.0f * s}}));
}

// A bar's fill: a gradient from `light` at the top to `dark`, a shine along
// the top and slanted stripes, in a box with round ends.
platform::Image BarFill(int w, int h, std::uint32_t light, std::uint32_t dark, bool stripes = true)
{
    Canvas c(w, h);
    const Sdf body = WholeBox(float(w), float(h), float(h) / 2 - 0.5f, 0.5f);
    c.Fill(body, [&](Vec p, float) {
        Colour colour = Lerp(Rgb(light), Rgb(dark), p.y / float(h));
        if (stripes && std::fmod(p.x + p.y + 1000, 12.0f) < 5)
            colour = Bright(colour, 1.12f);
        if (p.y < float(h) * 0.4f)
            colour = Lerp(colour, Rgb(0xFFFFFF), 0.35f * (1 - p.y / (float(h) * 0.4f)));
        return colour;
    });
    return c.ToImage();
}

// A bar's trough: dark glass with a thin rim.
platform::Image Trough(int w, int h, std::uint32_t rim = 0x6070B0u)
{
    Canvas c(w, h);
    const Sdf body = WholeBox(float(w), float(h), float(h) / 2 - 0.5f, 0.5f);
    c.Fill(body, [&](Vec p, float) { return Lerp(Rgb(0x04040C, 0.9f), Rgb(0x161A30, 0.9f), p.y / float(h)); });
    c.Fill(Minus(body, Grown(body, -1.0f)), Rgb(rim, 0.9f));
    return c.ToImage();
}

// A word of the screen set in a bright face over a dark outline and a glow.
void Word(Canvas& c, const std::string& utf8, int height, Vec centre, float maxWidth, std::uint32_t top,
          std::uint32_t bottom, std::uint32_t glow)
{
    auto set = SetText(utf8, height, {0, 0});
    while (set && set->width > maxWidth && height > 8)
        set = SetText(utf8, --height, {0, 0});
    if (!set)
        return;
    const float y0 = std::round(centre.y - set->height / 2);
    const auto text = SetText(utf8, height, {std::round(centre.x - set->width / 2), y0}, -0.12f);
    // A text's distance stops 16 pixels out, so its glow must end before.
    c.Glow(text->shape, Rgb(glow, 0.8f), std::min(14.0f, float(height) * 0.35f));
    c.Fill(Grown(text->shape, float(height) * 0.08f), Rgb(0x100818));
    c.Fill(text->shape, [&](Vec p, float) {
        return Lerp(Rgb(top), Rgb(bottom), std::clamp((p.y - y0) / set->height, 0.0f, 1.0f));
    });
}

// ---------------------------------------------------------------- gauges

platform::Image HpFrame()
{
    Canvas c(204, 44);
    const Sdf pill = WholeBox(204, 44, 20);
    c.Fill(pill, [](Vec p, float) { return Lerp(Rgb(0x2A1440, 0.88f), Rgb(0x0E0620, 0.88f), p.y / 44); });
    c.Fill(Minus(pill, Grown(pill, -1.6f)), Rgb(0xF090C8, 0.95f));
    c.Fill(Minus(Grown(pill, -3), Grown(pill, -4)), Rgb(0xF090C8, 0.25f));
    return c.ToImage();
}

platform::Image HpHeart()
{
    Canvas c(36, 34);
    const Sdf heart = Heart({18, 17}, 12);
    c.Glow(heart, Rgb(0xFF3060, 0.7f), 4);
    c.Fill(heart, [](Vec p, float) { return Lerp(Rgb(0xFF7090), Rgb(0xC00830), p.y / 34); });
    c.Fill(Minus(heart, Grown(heart, -1.2f)), Rgb(0xFFD0E0));
    c.Fill(Placed(Circle({0, 0}, 1), {12.5f, 11.5f}, 3, 0), Rgb(0xFFFFFF, 0.75f));
    return c.ToImage();
}

// The trough of the life bar: the part below zero life is tinted red, with
// a mark every tenth.
platform::Image HpBack()
{
    Canvas c(158, 16);
    const Sdf body = WholeBox(158, 16, 7.5f);
    const float zero = 158.0f * 150 / 1150;
    c.Fill(body, [&](Vec p, float) {
        const Colour base = Lerp(Rgb(0x06040C, 0.92f), Rgb(0x1A1226, 0.92f), p.y / 16);
        return p.x < zero ? Lerp(base, Rgb(0x801020, 0.92f), 0.6f) : base;
    });
    for (int k = 1; k < 10; ++k) {
        const float x = zero + (158 - zero) * float(k) / 10;
        c.Fill(Box({x, 8}, {0.5f, 3}, 0), Rgb(0xFFFFFF, 0.18f));
    }
    c.Fill(Minus(body, Grown(body, -1.0f)), Rgb(0xB06890));
    return c.ToImage();
}

platform::Image HpTip()
{
    Canvas c(28, 24);
    c.Glow(Circle({20, 12}, 3), Rgb(0xFFA0C8, 0.9f), 9);
    c.Fill(Star({20, 12}, 4, 9, 2, 0), Rgb(0xFFFFFF, 0.95f));
    c.Fill(Circle({20, 12}, 3), Rgb(0xFFFFFF));
    return c.ToImage();
}

// The gold light round the full life bar.
platform::Image HpFull()
{
    Canvas c(168, 28);
    const Sdf bar = Box({84, 14}, {79, 8}, 8);
    const Sdf rim = Minus(Grown(bar, 1.2f), bar);
    c.Glow(rim, Rgb(0xFFE070, 0.8f), 5);
    c.Fill(rim, Rgb(0xFFF0B0));
    return c.ToImage();
}

platform::Image EnergyFrame()
{
    Canvas c(506, 50);
    const Sdf pane = WholeBox(506, 50, 12);
    c.Fill(pane, [](Vec p, float) { return Lerp(Rgb(0x102448, 0.88f), Rgb(0x080A22, 0.88f), p.y / 50); });
    c.Fill(Minus(pane, Grown(pane, -1.6f)), Rgb(0x70E0FF, 0.95f));
    // The thirds' borders under the bar.
    for (const float x : {172.0f, 335.0f})
        c.Fill(Box({x, 17.5f}, {0.8f, 10}, 0), Rgb(0xFFFFFF, 0.5f));
    return c.ToImage();
}

// The glow at a third's end when its level is reached, in two frames.
std::vector<platform::Image> EnergyGlow(std::uint32_t hue)
{
    std::vector<platform::Image> frames;
    for (int f = 0; f < 2; ++f) {
        Canvas c(48, 34);
        const float r = f ? 7.5f : 6;
        c.Glow(Circle({24, 17.5f}, r), Rgb(hue, 0.9f), 12);
        c.Fill(Star({24, 17.5f}, 4, r + 8, 2, f ? kPi / 4 : 0), Rgb(0xFFFFFF, 0.9f));
        c.Fill(Circle({24, 17.5f}, r * 0.6f), Rgb(0xFFFFFF));
        frames.push_back(c.ToImage());
    }
    return frames;
}

// The hint that the energy is ready: a key cap and the word.
platform::Image SpaceHint()
{
    Canvas c(150, 20);
    const Sdf cap = Box({34, 10}, {31, 8.5f}, 4);
    c.Fill(cap, [](Vec p, float) { return Lerp(Rgb(0xF8F8FF), Rgb(0xB8C0D8), p.y / 20); });
    c.Fill(Minus(cap, Grown(cap, -1)), Rgb(0x404868));
    Caption(c, "SPACE", 11, {34, 10}, 56, Rgb(0x202840), 0);
    Caption(c, "释放能量！", 13, {108, 10}, 80, Rgb(0xFFF080), 1.4f, Rgb(0x401800, 0.9f));
    return c.ToImage();
}

platform::Image LevelBadge(int level)
{
    static const std::uint32_t kHues[3] = {0x40D060u, 0xF0C020u, 0xF04040u};
    Canvas c(52, 20);
    const Sdf pill = WholeBox(52, 20, 9);
    const std::uint32_t hue = kHues[level - 1];
    c.Fill(pill, [&](Vec p, float) { return Lerp(Bright(Rgb(hue), 1.25f), Bright(Rgb(hue), 0.55f), p.y / 20); });
    c.Fill(Minus(pill, Grown(pill, -1.2f)), Rgb(0xFFFFFF, 0.9f));
    Caption(c, "LV" + std::to_string(level), 13, {26, 10}, 44, Rgb(0xFFFFFF), 1.2f, Bright(Rgb(hue), 0.3f));
    return c.ToImage();
}

// Digits 0 to 9 of w x h: bright faces over an outline.
std::vector<platform::Image> DigitSet(int w, int h, std::uint32_t top, std::uint32_t bottom, std::uint32_t edge)
{
    std::vector<platform::Image> digits;
    for (int d = 0; d < 10; ++d) {
        Canvas c(w, h);
        const auto text = SetText(std::to_string(d), h - 2, {0, 0});
        if (text) {
            const auto placed = SetText(std::to_string(d), h - 2,
                                        {std::round((float(w) - text->width) / 2), std::round((float(h) - text->height) / 2)});
            c.Fill(Grown(placed->shape, float(h) * 0.07f), Rgb(edge));
            c.Fill(placed->shape, [&](Vec p, float) { return Lerp(Rgb(top), Rgb(bottom), p.y / float(h)); });
        }
        digits.push_back(c.ToImage());
    }
    return digits;
}

platform::Image PlusSign()
{
    Canvas c(12, 18);
    const Sdf plus = Union(Box({6, 9}, {5, 1.4f}, 0.5f), Box({6, 9}, {1.4f, 5}, 0.5f));
    c.Fill(Grown(plus, 1), Rgb(0x301000));
    c.Fill(plus, Rgb(0xFFE060));
    return c.ToImage();
}

// ---------------------------------------------------------------- panels

// A picture laid over the canvas at its top left.
void Lay(Canvas& c, const platform::Image& image)
{
    for (std::uint32_t y = 0; y < image.height; ++y)
        for (std::uint32_t x = 0; x < image.width; ++x) {
            const std::uint32_t px = image.pixels[std::size_t(y) * image.width + x];
            if (px >> 24)
                c.Over(int(x), int(y), Rgb(px & 0xFFFFFF), float(px >> 24) / 255);
        }
}

// A pane with a lit title band of `band` along its top.
platform::Image TitledPane(int w, int h, std::uint32_t band)
{
    Canvas c(w, h);
    Lay(c, Pane(w, h));
    c.Fill(Box({float(w) / 2, 13}, {float(w) / 2 - 6, 9}, 8),
           [&](Vec p, float) { return Lerp(Rgb(band, 0.75f), Rgb(band, 0.15f), (p.y - 4) / 18); });
    return c.ToImage();
}

// A row under a ranking line: a faint band.
platform::Image RankRow()
{
    Canvas c(226, 30);
    c.Fill(WholeBox(226, 30, 6), [](Vec p, float) { return Rgb(0xFFFFFF, 0.07f + 0.04f * (1 - p.y / 30)); });
    return c.ToImage();
}

// The rank medals: a crowned gold first, silver, bronze, then blue.
platform::Image RankMedal(int rank)
{
    static const std::uint32_t kHues[6] = {0xF8C830u, 0xC8D0E0u, 0xD08848u, 0x5A8CF0u, 0x5A8CF0u, 0x5A8CF0u};
    Canvas c(24, 24);
    const std::uint32_t hue = kHues[rank - 1];
    const Vec mid{12, 13};
    c.Glow(Circle(mid, 9.5f), Rgb(0x000000, 0.5f), 1.5f);
    c.Fill(Circle(mid, 9.5f), [&](Vec p, float) { return Lerp(Bright(Rgb(hue), 1.3f), Bright(Rgb(hue), 0.6f), p.y / 24); });
    c.Fill(Ring(mid, 8.5f, 0.6f), Rgb(0xFFFFFF, 0.8f));
    if (rank == 1) {
        const Sdf crown = Polygon({{5, 6}, {8.5f, 9}, {12, 1.5f}, {15.5f, 9}, {19, 6}, {18, 11}, {6, 11}});
        c.Fill(Grown(crown, 0.8f), Rgb(0x603000));
        c.Fill(crown, Rgb(0xFFF0A0));
    }
    Caption(c, std::to_string(rank), 12, {12, rank == 1 ? 15.5f : 13.0f}, 16, Rgb(0xFFFFFF), 1.1f,
            Bright(Rgb(hue), 0.3f));
    return c.ToImage();
}

platform::Image PkFlag(std::uint32_t hue)
{
    Canvas c(48, 40);
    c.Fill(Box({8, 21}, {1.3f, 17}, 0.6f), Rgb(0xE0E0E8));
    c.Fill(Circle({8, 4}, 2.5f), Rgb(0xFFE070));
    const Sdf cloth = Polygon({{9.5f, 6}, {44, 9}, {38, 16}, {44, 23}, {9.5f, 24}});
    c.Fill(cloth, [&](Vec p, float) { return Lerp(Bright(Rgb(hue), 1.3f), Bright(Rgb(hue), 0.7f), (p.y - 6) / 18); });
    c.Fill(Star({22, 15}, 5, 5, 2, -kPi / 2), Rgb(0xFFFFFF, 0.9f));
    return c.ToImage();
}

platform::Image SongPanel()
{
    Canvas c(226, 58);
    Lay(c, Pane(226, 58));
    // A small record with a note on it.
    const Vec mid{18, 18};
    c.Fill(Circle(mid, 13), Rgb(0x101014));
    c.Fill(Ring(mid, 9, 0.4f), Rgb(0x40404C));
    c.Fill(Circle(mid, 5.5f), [](Vec p, float) { return Lerp(Rgb(0xFFE070), Rgb(0xD08010), (p.y - 12) / 12); });
    c.Fill(Ring(mid, 13, 0.7f), Rgb(0xA0B8FF));
    c.Fill(Star({18, 41}, 5, 7, 3, -kPi / 2), [](Vec p, float) { return Lerp(Rgb(0xFFF090), Rgb(0xF0A020), (p.y - 34) / 14); });
    return c.ToImage();
}

platform::Image AudiBadge()
{
    Canvas c(100, 18);
    const Sdf pill = WholeBox(100, 18, 8);
    c.Fill(pill, [](Vec p, float) { return Lerp(Rgb(0x40B0E0), Rgb(0x1A5A90), p.y / 18); });
    c.Fill(Minus(pill, Grown(pill, -1)), Rgb(0xC0F0FF));
    return c.ToImage();
}

platform::Image ChatArea()
{
    Canvas c(226, 118);
    const Sdf body = WholeBox(226, 118, 8);
    c.Fill(body, [](Vec p, float) { return Lerp(Rgb(0x0A0C22, 0.72f), Rgb(0x12102E, 0.72f), p.y / 118); });
    c.Fill(Minus(body, Grown(body, -1.2f)), Rgb(0x6A7CC0, 0.9f));
    return c.ToImage();
}

platform::Image Banner(int w, int h, const std::string& word, std::uint32_t top, std::uint32_t bottom,
                       std::uint32_t band, std::uint32_t glow)
{
    Canvas c(w, h);
    const Sdf ribbon = Polygon({{18, float(h) * 0.22f}, {float(w) - 18, float(h) * 0.22f}, {float(w) - 4, float(h) * 0.5f},
                                {float(w) - 18, float(h) * 0.78f}, {18, float(h) * 0.78f}, {4, float(h) * 0.5f}});
    c.Glow(ribbon, Rgb(glow, 0.6f), 8);
    c.Fill(ribbon, [&](Vec p, float) { return Lerp(Rgb(band, 0.92f), Bright(Rgb(band), 0.35f), p.y / float(h)); });
    c.Fill(Minus(ribbon, Grown(ribbon, -2)), Rgb(0xFFFFFF, 0.85f));
    Scatter sparks(std::uint32_t(w * 31 + h));
    Canvas spark(11, 11);
    spark.Fill(Star({5.5f, 5.5f}, 4, 5, 1, 0), Rgb(0xFFFFFF, 0.85f));
    for (int k = 0; k < 14; ++k) {
        const float x = sparks.Next() * float(w), y = sparks.Next() * float(h);
        c.Draw(spark, int(x) - 5, int(y) - 5, 0.5f + 0.5f * sparks.Next());
    }
    Word(c, word, int(float(h) * 0.42f), {float(w) / 2, float(h) / 2}, float(w) - 60, top, bottom, glow);
    return c.ToImage();
}

platform::Image ShowTimeRing()
{
    Canvas c(100, 100);
    const Vec mid{50, 50};
    c.Glow(Ring(mid, 40, 2), Rgb(0xFF60E0, 0.7f), 6);
    for (int k = 0; k < 12; ++k) {
        const float a = float(k) * kPi / 6;
        const Vec at{mid.x + 40 * std::cos(a), mid.y + 40 * std::sin(a)};
        c.Fill(Placed(Box({0, 0}, {1, 0.35f}, 0.3f), at, 7, a + kPi / 2), Rgb(k % 2 ? 0xFFE070 : 0xFF80E8));
    }
    c.Fill(Ring(mid, 33, 0.8f), Rgb(0xFFFFFF, 0.6f));
    return c.ToImage();
}

// ---------------------------------------------------------------- frame lists

// The mark under a dancer who takes the front: a ring that opens and fades
// with four arrows pointing in, over eight frames.
std::vector<platform::Image> NormalMove()
{
    std::vector<platform::Image> frames;
    for (int f = 0; f < 8; ++f) {
        Canvas c(64, 64);
        const float t = float(f) / 7, r = 10 + 18 * t;
        const Vec mid{32, 32};
        c.Glow(Ring(mid, r, 1.5f), Rgb(0xFFE070, 0.8f * (1 - t * 0.6f)), 5);
        c.Fill(Ring(mid, r, 1.5f), Rgb(0xFFF4C0, 1 - t * 0.6f));
        for (int k = 0; k < 4; ++k) {
            const float a = float(k) * kPi / 2 + t * kPi / 4;
            const Vec at{mid.x + (r + 4) * std::cos(a), mid.y + (r + 4) * std::sin(a)};
            c.Fill(Placed(Polygon({{-1, -0.8f}, {-1, 0.8f}, {0.6f, 0}}), at, 4, a + kPi), Rgb(0xFFD040, 1 - t * 0.5f));
        }
        frames.push_back(c.ToImage());
    }
    return frames;
}

// A team's life bar of the duel, its shine running along it over four
// frames.
std::vector<platform::Image> TeamBlood(std::uint32_t light, std::uint32_t dark)
{
    std::vector<platform::Image> frames;
    for (int f = 0; f < 4; ++f) {
        Canvas c(104, 12);
        const Sdf body = WholeBox(104, 12, 5.5f);
        const float shine = 13 + float(f) * 26;
        c.Fill(body, [&](Vec p, float) {
            Colour colour = Lerp(Rgb(light), Rgb(dark), p.y / 12);
            const float near = std::max(0.0f, 1 - std::abs(p.x - shine) / 12);
            return Lerp(colour, Rgb(0xFFFFFF), 0.45f * near + (p.y < 4 ? 0.25f : 0.0f));
        });
        frames.push_back(c.ToImage());
    }
    return frames;
}

// The flare that runs along the energy gauge while it fills, over six
// frames.
std::vector<platform::Image> EnergyFlare()
{
    std::vector<platform::Image> frames;
    for (int f = 0; f < 6; ++f) {
        Canvas c(64, 32);
        const float t = float(f) / 5;
        c.Glow(Box({32, 16}, {8 + 6 * t, 3}, 3), Rgb(0x80F0FF, 0.9f - 0.4f * t), 10);
        c.Fill(Star({32, 16}, 6, 14 + 6 * t, 3, t * kPi / 3), Rgb(0xFFFFFF, 1 - 0.5f * t));
        c.Fill(Circle({32, 16}, 4), Rgb(0xFFFFFF));
        frames.push_back(c.ToImage());
    }
    return frames;
}

// ---------------------------------------------------------------- milestones

// A milestone over a dancer: a round badge with a face and the count,
// bouncing and sparkling over four frames. Combos smile on warm colours
// rising to gold and fire; misses sweat on cold ones.
std::vector<platform::Image> Milestone(int count, bool combo)
{
    std::uint32_t hue;
    if (combo)
        hue = count >= 800 ? 0xF83070u : count >= 550 ? 0xF86020u : count >= 350 ? 0xF8A020u : count >= 150 ? 0xF0D030u : 0x60D050u;
    else
        hue = count >= 100 ? 0x6060A0u : count >= 50 ? 0x5078C0u : count >= 20 ? 0x4A90D0u : 0x50A8E0u;
    std::vector<platform::Image> frames;
    for (int f = 0; f < 4; ++f) {
        Canvas c(64, 64);
        const float lift = f == 1 ? 3.0f : f == 2 ? 4.0f : f == 3 ? 2.0f : 0.0f;
        const Vec mid{32, 28 - lift};
        if (combo) {
            for (int k = 0; k < 8; ++k) {
                const float a = float(k) * kPi / 4 + float(f) * kPi / 16;
                c.Fill(Placed(Polygon({{0, -0.25f}, {1, 0}, {0, 0.25f}}), {mid.x + 20 * std::cos(a), mid.y + 20 * std::sin(a)}, 9,
                              a),
                       Rgb(0xFFF0A0, 0.8f));
            }
        }
        c.Glow(Circle(mid, 19), Rgb(hue, 0.7f), 4);
        c.Fill(Circle(mid, 19), [&](Vec p, float) { return Lerp(Bright(Rgb(hue), 1.35f), Bright(Rgb(hue), 0.7f), (p.y - mid.y + 19) / 38); });
        c.Fill(Ring(mid, 18, 1), Rgb(0xFFFFFF, 0.9f));
        const std::uint32_t ink = 0x301010;
        if (combo) {
            // Happy eyes closed in arcs and a wide open smile.
            for (const float dx : {-7.0f, 7.0f})
                c.Fill(Minus(Ring({mid.x + dx, mid.y - 3}, 3.5f, 1.1f), Box({mid.x + dx, mid.y - 0.5f}, {5, 2.5f}, 0)), Rgb(ink));
            c.Fill(Minus(Circle({mid.x, mid.y + 3}, 8), Box({mid.x, mid.y - 2}, {9, 5}, 0)), Rgb(ink));
            c.Fill(Minus(Circle({mid.x, mid.y + 7.5f}, 4), Box({mid.x, mid.y + 2}, {5, 3}, 0)), Rgb(0xFF6070));
        } else {
            // Worried eyes, a wavy mouth and a drop of sweat.
            for (const float dx : {-7.0f, 7.0f}) {
                c.Fill(Circle({mid.x + dx, mid.y - 3}, 2.4f), Rgb(ink));
                c.Fill(Placed(Box({0, 0}, {1, 0.22f}, 0.1f), {mid.x + dx, mid.y - 8.5f}, 4, dx < 0 ? 0.35f : -0.35f), Rgb(ink));
            }
            for (int k = 0; k < 4; ++k)
                c.Fill(Ring({mid.x - 6 + float(k) * 4, mid.y + 8 + (k % 2 ? -1.0f : 1.0f)}, 2, 0.7f), Rgb(ink, 0.8f));
            const Vec drop{mid.x + 15, mid.y - 10 + float(f) * 1.5f};
            c.Fill(Union(Circle(drop, 3.2f), Polygon({{drop.x - 2.6f, drop.y - 1.5f}, {drop.x + 2.6f, drop.y - 1.5f}, {drop.x, drop.y - 8}})),
                   Rgb(0xA8E0FF));
        }
        const std::string label = (combo ? "" : "MISS ") + std::to_string(count);
        auto set = SetText(label, 13, {0, 0});
        if (set) {
            const Sdf plate = Box({32, 56}, {std::min(30.0f, set->width / 2 + 5), 8}, 7);
            c.Fill(plate, Rgb(0x100818, 0.85f));
            c.Fill(Minus(plate, Grown(plate, -1)), Rgb(hue));
        }
        Caption(c, label, 13, {32, 56}, 58, Rgb(combo ? 0xFFF0A0 : 0xD8ECFF), 0);
        frames.push_back(c.ToImage());
    }
    return frames;
}

// ---------------------------------------------------------------- game over

// The knock-out: "GAME OVER" falls in letter by letter and settles with a
// shake, in the colours of one note skin, over eight frames of 300 ms.
std::vector<platform::Image> GameOver(std::uint32_t top, std::uint32_t bottom, std::uint32_t glow)
{
    static const char* const kLetters[8] = {"G", "A", "M", "E", "O", "V", "E", "R"};
    std::vector<platform::Image> frames;
    for (int f = 0; f < 8; ++f) {
        Canvas c(440, 150);
        const float shake = f == 6 ? 3.0f : f == 7 ? 0.0f : 0.0f;
        c.Fill(Box({220, 75}, {210, 38}, 18), Rgb(0x000000, std::min(0.55f, 0.1f * float(f + 1))));
        for (int k = 0; k < 8; ++k) {
            // Letter k lands at frame k / 2 and falls from above until then.
            const float land = float(k) / 2;
            if (float(f) + 1 < land)
                continue;
            const float fall = std::max(0.0f, land + 1 - float(f)) * 40;
            const float x = 42 + float(k) * 48 + (k >= 4 ? 24.0f : 0.0f) + shake * (k % 2 ? 1.0f : -1.0f);
            // Room for the glow round the letter.
            Canvas letter(110, 130);
            Word(letter, kLetters[k], 64, {55, 65}, 58, top, bottom, glow);
            c.Draw(letter, int(x) - 55, int(75 - 65 - fall), f == 7 ? 1.0f : std::min(1.0f, 0.5f + 0.25f * (float(f) + 1 - land)));
        }
        frames.push_back(c.ToImage());
    }
    return frames;
}

// ---------------------------------------------------------------- loading

// A loading picture of the song: a stage under beams of one scheme, the
// dancers in a line before a screen of equaliser bars, and the words.
platform::Image Loading(int n)
{
    struct Scheme {
        std::uint32_t skyTop, skyBottom, beam, floor;
    };
    static const Scheme kSchemes[11] = {
        {0x080420u, 0x3A1060u, 0xFF80D0u, 0x40205Au}, {0x020A24u, 0x0A3A78u, 0x70D0FFu, 0x103058u},
        {0x1A0408u, 0x782030u, 0xFFB060u, 0x502018u}, {0x021414u, 0x0A5858u, 0x70FFD0u, 0x0C3A3Au},
        {0x100420u, 0x601878u, 0xE0A0FFu, 0x3A1450u}, {0x140A02u, 0x6A4010u, 0xFFE080u, 0x4A3010u},
        {0x020418u, 0x1A2A70u, 0xA0B8FFu, 0x1A2050u}, {0x180214u, 0x801850u, 0xFF70A0u, 0x501038u},
        {0x04100Au, 0x1A5A2Au, 0xA0FF90u, 0x103A1Au}, {0x14001Au, 0x5A0A80u, 0xFFE060u, 0x38104Cu},
        {0x0A0A0Au, 0x3A3A48u, 0xE0E0FFu, 0x24242Cu}};
    const Scheme& s = kSchemes[n - 1];
    const bool showTime = n == 10;
    Canvas c(800, 600);
    Gradient(c, s.skyTop, s.skyBottom);
    // The screen at the back: equaliser bars.
    Canvas screen(440, 170);
    screen.Fill(Box({220, 85}, {216, 82}, 8), Rgb(0x000000, 0.55f));
    Scatter levels(std::uint32_t(n * 7 + 3));
    for (int k = 0; k < 22; ++k) {
        const float h = 30 + 110 * levels.Next();
        const float x = 20 + float(k) * 19 + 8;
        screen.Fill(Box({x, 160 - h / 2}, {7, h / 2}, 2),
                    [&](Vec p, float) { return Lerp(Rgb(s.beam, 0.9f), Rgb(s.beam, 0.3f), (p.y - (160 - h)) / h); });
    }
    c.Draw(screen, 180, 90);
    for (int k = 0; k < 5; ++k) {
        const float from = 80 + float(k) * 160, to = 400 + (float(k) - 2) * 110;
        c.Fill(Polygon({{from - 12, 0}, {from + 12, 0}, {to + 80, 470}, {to - 80, 470}}),
               [&](Vec p, float) { return Rgb(s.beam, 0.2f * (1 - p.y / 560)); });
    }
    c.Fill(Polygon({{0, 600}, {800, 600}, {660, 400}, {140, 400}}),
           [&](Vec p, float) { return Lerp(Rgb(s.floor, 0.95f), Rgb(0x000000, 0.9f), (p.y - 400) / 200); });
    c.Fill(Box({400, 400}, {260, 1.5f}, 0), Rgb(s.beam, 0.7f));
    Canvas dancers(600, 200);
    Pen pen{dancers, 600.0f / 120.0f};
    const float spots[6] = {18, 35, 52, 68, 85, 102};
    for (int k = 0; k < 6; ++k)
        pen.F(Person(pen, spots[k], 36 + float(k % 2) * 1.5f, 26, (k + n) % 2 == 1, (k + n) % 3), 0x000000, 0.85f);
    c.Draw(dancers, 100, 232);
    Canvas spark(9, 9);
    spark.Fill(Star({4.5f, 4.5f}, 4, 4, 1, 0), Rgb(0xFFFFFF, 0.7f));
    Scatter sparks(std::uint32_t(n + 40));
    for (int k = 0; k < 50; ++k) {
        const float x = sparks.Next() * 800, y = sparks.Next() * 360;
        c.Draw(spark, int(x) - 4, int(y) - 4, 0.4f + 0.6f * sparks.Next());
    }
    if (showTime) {
        Canvas word(640, 170);
        Word(word, "SHOW TIME", 80, {320, 85}, 500, 0xFFF4A0, 0xF08020, 0xFF40C0);
        c.Draw(word, 80, 10);
    }
    c.Fill(Box({400, 548}, {230, 30}, 26), Rgb(0x000000, 0.55f));
    Caption(c, showTime ? "能量模式 正在载入歌曲……" : "正在载入歌曲……", 26, {400, 548}, 420, Rgb(0xFFFFFF), 1.6f,
            Rgb(0x000000, 0.8f));
    return c.ToImage();
}

} // namespace

// ---------------------------------------------------------------- couple hearts

// The couple meter's heart in the picture's own pixels about its middle
// (y down): two lobes of radius 50 over a point 87 below, the line the
// small hearts are strung along (their places, mirrored for the second
// string, and the middle heart's under the cleft). Its outline is traced
// as a polygon, whose distance is exact inside as well (a union of the
// lobes would make the cleft a deep spike when drawn smaller), and looked
// up from a grid of it, for the many pictures drawn from it.
Sdf MeterTrack()
{
    static const std::shared_ptr<const std::vector<float>> grid = [] {
        const float r = 50, lobeX = 41, lobeY = -30, tipY = 87;
        // Where the straight sides leave the lobes, tangent to them, and
        // where the lobes meet in the cleft.
        const float dx = lobeX, dy = tipY - lobeY, d = std::hypot(dx, dy);
        const float leave = std::atan2(dy, dx) + std::acos(r / d);
        const float cleft = std::atan2(-std::sqrt(r * r - lobeX * lobeX), lobeX);
        std::vector<Vec> outline = {{0, tipY}};
        // The left lobe from its side's tangent round over the top to the
        // cleft, and the right lobe mirrored back.
        const int steps = 48;
        for (int i = 0; i <= steps; ++i) {
            const float a = leave + (cleft + 2 * kPi - leave) * float(i) / float(steps);
            outline.push_back({-lobeX + r * std::cos(a), lobeY + r * std::sin(a)});
        }
        for (int i = steps - 1; i >= 0; --i)
            outline.push_back({-outline[std::size_t(i) + 1].x, outline[std::size_t(i) + 1].y});
        const Sdf shape = Polygon(outline);
        auto cells = std::make_shared<std::vector<float>>(257 * 257);
        for (int y = 0; y <= 256; ++y)
            for (int x = 0; x <= 256; ++x)
                (*cells)[std::size_t(y) * 257 + std::size_t(x)] = shape({float(x - 128), float(y - 128)});
        return cells;
    }();
    return [](Vec p) {
        const float gx = std::clamp(p.x + 128, 0.0f, 255.999f), gy = std::clamp(p.y + 128, 0.0f, 255.999f);
        const int x = int(gx), y = int(gy);
        const float fx = gx - float(x), fy = gy - float(y);
        const auto at = [](int cx, int cy) { return (*grid)[std::size_t(cy) * 257 + std::size_t(cx)]; };
        const float top = at(x, y) + (at(x + 1, y) - at(x, y)) * fx;
        const float bottom = at(x, y + 1) + (at(x + 1, y + 1) - at(x, y + 1)) * fx;
        // Beyond the grid the distance grows with the way out of it.
        const float beyond = std::hypot(p.x + 128 - gx, p.y + 128 - gy);
        return top + (bottom - top) * fy + beyond;
    };
}

constexpr Vec kStringPlaces[21] = {{0, -87},   {-11, -77}, {-24, -70}, {-34, -62}, {-44, -53}, {-53, -44},
                                   {-62, -35}, {-72, -24}, {-80, -13}, {-85, -1},  {-89, 11},  {-91, 24},
                                   {-91, 37},  {-87, 49},  {-81, 60},  {-72, 69},  {-62, 76},  {-49, 80},
                                   {-34, 78},  {-21, 72},  {-12, 63}};
constexpr Vec kMiddlePlace{0, 47};

// The big heart at `beat` times its size: a glass tube of rose along the
// track with a sunken socket at every small heart's place, a soft pink
// pane inside it with a shine on the left lobe, and a faint glow round it.
platform::Image BigHeart(float beat)
{
    Canvas c(256, 256);
    const Vec mid{128, 128};
    const Sdf track = Placed(MeterTrack(), mid, beat, 0);
    const float band = 12 * beat;
    const Sdf outer = Grown(track, band), inner = Grown(track, -band);
    c.Glow(outer, Rgb(0xFF5090, 0.55f), 10);
    c.Fill(inner, [&](Vec p, float) {
        const float t = std::clamp((p.y - 40) / 180, 0.0f, 1.0f);
        return Lerp(Rgb(0xFFB0D0, 0.42f), Rgb(0xE02060, 0.5f), t);
    });
    c.Fill(Placed(Circle({0, 0}, 1), {mid.x - 52 * beat, mid.y - 42 * beat}, 20 * beat, 0), [&](Vec, float d) {
        return Rgb(0xFFFFFF, 0.35f * std::clamp(-d / (20 * beat), 0.0f, 1.0f));
    });
    // The tube: lit along its middle, darker at its edges, lighter above.
    c.Fill(Minus(outer, inner), [&](Vec p, float) {
        const float across = std::clamp(std::fabs(track(p)) / band, 0.0f, 1.0f);
        const Colour base = Lerp(Rgb(0xFF6FA0), Rgb(0xB0104A), std::clamp((p.y - 30) / 200, 0.0f, 1.0f));
        return Bright(base, 1.25f - 0.5f * across * across);
    });
    c.Fill(Minus(outer, Grown(outer, -1.5f)), Rgb(0xFFD8E8, 0.9f));
    c.Fill(Minus(Grown(inner, 1.5f), inner), Rgb(0x70002A, 0.8f));
    // Sockets for the small hearts and the middle one.
    const auto socket = [&](Vec at, float size) {
        const Vec where{mid.x + at.x * beat, mid.y - at.y * beat};
        c.Fill(Heart(where, size * beat), Rgb(0x600020, 0.45f));
        c.Fill(Minus(Heart(where, size * beat), Grown(Heart(where, size * beat), -1)), Rgb(0xFFA0C0, 0.5f));
    };
    for (const Vec& place : kStringPlaces) {
        socket(place, 5.5f);
        socket({-place.x, place.y}, 5.5f);
    }
    socket(kMiddlePlace, 11);
    return c.ToImage();
}

// The glow that runs out from the big heart with a beat: a halo widening
// and fading, a white sheen over the heart, and a last faint ring.
std::vector<platform::Image> BigHeartGlow()
{
    std::vector<platform::Image> frames;
    const Sdf track = Placed(MeterTrack(), {128, 128}, 1, 0);
    for (int f = 0; f < 8; ++f) {
        Canvas c(256, 256);
        const float t = float(f) / 7;
        const float fade = (1 - t) * (1 - t);
        // The halo outside the heart's rim, out to a ring that widens.
        const float ring = 13 + 16 * t, reach = 11 + 10 * t;
        c.Fill(Minus(Grown(track, ring + reach), Grown(track, 12)), [&](Vec p, float) {
            const float from = std::fabs(track(p) - ring) / reach;
            return Rgb(0xFF80B0, 0.9f * fade * std::max(0.0f, 1 - from) * std::max(0.0f, 1 - from));
        });
        c.Fill(Minus(Grown(track, ring + 1.5f), Grown(track, ring - 1.5f)), Rgb(0xFFE0F0, 0.75f * fade));
        c.Fill(Grown(track, 12), [&](Vec p, float) {
            // A sheen sweeping up over the heart, brightest on its line and
            // half way up.
            const float line = p.x * 0.5f - p.y + 140 - 260 * t;
            return Rgb(0xFFFFFF, 0.35f * std::sin(kPi * t) * std::exp(-line * line / 600));
        });
        frames.push_back(c.ToImage());
    }
    return frames;
}

// The small hearts' pink and the middle heart's gold, top to bottom.
struct HeartHue {
    std::uint32_t top, bottom, edge;
};
constexpr HeartHue kPinkHeart{0xFF90B8u, 0xE0185Au, 0x500018u}, kGoldHeart{0xFFF0A0u, 0xE08A10u, 0x502800u};

// One heart of the meter in a picture `w` wide (the heart about 2.1 `size`
// wide and 1.8 `size` high), `lit` a bright bulb with a white core instead
// of its plain colour.
platform::Image SmallHeart(int w, float size, bool lit, const HeartHue& hue = kPinkHeart)
{
    Canvas c(w, w);
    const Vec mid{float(w) / 2, float(w) / 2 - size * 0.1f};
    const Sdf heart = Heart(mid, size);
    if (lit)
        c.Glow(heart, Rgb(0xFFF0F8, 0.9f), size * 0.7f);
    c.Fill(Grown(heart, 0.9f), Rgb(hue.edge, 0.85f));
    c.Fill(heart, [&](Vec p, float) {
        const float t = std::clamp((p.y - mid.y + size) / (2 * size), 0.0f, 1.0f);
        return lit ? Lerp(Rgb(0xFFFFFF), Rgb(hue.top), t * t) : Lerp(Rgb(hue.top), Rgb(hue.bottom), t);
    });
    c.Fill(Placed(Circle({0, 0}, 1), {mid.x - size * 0.45f, mid.y - size * 0.4f}, size * 0.25f, 0),
           Rgb(0xFFFFFF, lit ? 0.95f : 0.7f));
    return c.ToImage();
}

// A heart popping into its socket: small, swelling past its size with a
// flash and settling, drawn `w` wide.
std::vector<platform::Image> HeartPop(int w, float size, const HeartHue& hue)
{
    std::vector<platform::Image> frames;
    for (const float k : {0.35f, 0.75f, 1.1f, 1.0f})
        frames.push_back(SmallHeart(w, std::min(size * k, (float(w) - 2) / 2.1f), k > 1, hue));
    return frames;
}

// The couple meter ("Hearts\"): the big heart beating, its glow, the small
// hearts of the strings, the middle heart and the plain and lit pictures
// the strings wink with.
std::vector<SamplePicture> HeartPictures()
{
    std::vector<platform::Image> beat;
    for (const float k : {1.07f, 1.02f, 1.05f, 1.01f, 1.0f, 1.0f, 1.0f, 1.0f})
        beat.push_back(BigHeart(k));
    return {{"big_heart.an", beat},
            {"big_heart_f.an", BigHeartGlow()},
            {"small_heart.an", HeartPop(16, 6, kPinkHeart)},
            {"middle_heart.an", HeartPop(32, 12.5f, kGoldHeart)},
            {"small_heart_wink.an", {SmallHeart(16, 6, false), SmallHeart(16, 6, true)}}};
}

bool WriteGameplayPictures(const std::filesystem::path& datas, const std::vector<SamplePicture>& alsoInGamePlay)
{
    std::vector<SamplePicture> hud(alsoInGamePlay);
    const auto add = [](std::vector<SamplePicture>& to, std::vector<SamplePicture> more) {
        for (SamplePicture& picture : more)
            to.push_back(std::move(picture));
    };
    const std::vector<SamplePicture> gauges = {
        {"empty.an", One(Clear(8, 8))},
        {"HpFrame.an", One(HpFrame())},
        {"HpHeart.an", One(HpHeart())},
        {"HpBack.an", One(HpBack())},
        {"HpFore.an", One(BarFill(158, 16, 0xFF80B0u, 0xD01850u))},
        {"HpTip.an", One(HpTip())},
        {"HpFull.an", One(HpFull())},
        {"EnergyFrame.an", One(EnergyFrame())},
        {"EnergyBack.an", One(Trough(163, 15, 0x5080B0u))},
        {"EnergyG.an", One(BarFill(163, 15, 0x90FF90u, 0x20A040u))},
        {"EnergyY.an", One(BarFill(163, 15, 0xFFF080u, 0xD09010u))},
        {"EnergyR.an", One(BarFill(163, 15, 0xFF9080u, 0xC01818u))},
        {"EnergyEft1.an", EnergyGlow(0x60FF80u)},
        {"EnergyEft2.an", EnergyGlow(0xFFE040u)},
        {"EnergyEft3.an", EnergyGlow(0xFF4040u)},
        {"EnergyEft0.an", EnergyFlare()},
        {"Space.an", One(SpaceHint())},
        {"EnergyLevel1.an", One(LevelBadge(1))},
        {"EnergyLevel2.an", One(LevelBadge(2))},
        {"EnergyLevel3.an", One(LevelBadge(3))},
        {"EnergyTimeFore.an", One(BarFill(116, 8, 0xFFFFFFu, 0x80C8FFu, false))},
        {"EnergyTimeBack.an", One(Trough(116, 8))},
        {"Plus.an", One(PlusSign())},
        {"BonusDigits.an", DigitSet(13, 18, 0xFFF8B0u, 0xF0A020u, 0xFF301000u)},
        {"EnergyDigits.an", DigitSet(13, 18, 0xFFFFFFu, 0x90E0FFu, 0xFF0A1A40u)},
        {"ScoreDigits.an", DigitSet(21, 28, 0xFFF8C0u, 0xF0A020u, 0xFF2A1000u)},
        {"RowHpFore.an", One(BarFill(188, 6, 0xFF90C0u, 0xD02060u, false))},
        {"RowHpBack.an", One(Trough(188, 6, 0x404870u))},
        {"MagicFore.an", One(BarFill(118, 10, 0xA0C8FFu, 0x5030E0u))},
        {"MagicBack.an", One(Trough(118, 10))},
        {"PkHpLeft.an", One(BarFill(104, 12, 0xFF9090u, 0xC02030u))},
        {"PkHpRight.an", One(BarFill(104, 12, 0x90C8FFu, 0x2050C0u))},
        {"PkHpBack.an", One(Trough(104, 12))},
        {"PKFlag1.an", One(PkFlag(0xE83040u))},
        {"PKFlag2.an", One(PkFlag(0x3070E8u))},
        {"normalmove.an", NormalMove()},
        {"bloodPKTeam1.an", TeamBlood(0xFF8080u, 0xC01828u)},
        {"bloodPKTeam2.an", TeamBlood(0x80C0FFu, 0x1848C0u)},
    };
    add(hud, gauges);
    std::vector<SamplePicture> panels = {
        {"RankPanel.an", One(TitledPane(230, 256, 0xF0C040u))},
        {"PkPanel.an", One(TitledPane(230, 256, 0xF05070u))},
        {"ScorePanel.an", One(Pane(230, 72))},
        {"LookerPanel.an", One(TitledPane(230, 100, 0x60B0F0u))},
        {"RankRow.an", One(RankRow())},
        {"SongPanel.an", One(SongPanel())},
        {"AudiBadge.an", One(AudiBadge())},
        {"ChatArea.an", One(ChatArea())},
        {"ChatBar.an", One(Pane(230, 30, 8))},
        {"ChatEditBack.an", One(Face(150, 24, 0xFF0C1030u, 0xFF181C44u, 0xFF7080C0u, 6))},
        {"WaitBanner.an", One(Banner(300, 60, "等待其他玩家……", 0xFFFFFFu, 0xC8D8FFu, 0x3A4AA0u, 0x6080FFu))},
        {"ShowTime.an", One(Banner(400, 120, "SHOW TIME", 0xFFF4A0u, 0xF08020u, 0x6A1890u, 0xFF40C0u))},
        {"ShowTimeRing.an", One(ShowTimeRing())},
        {"FamilyBattle.an", One(Banner(400, 100, "家族对战", 0xFFF4C0u, 0xF0B030u, 0x1A6A40u, 0x60FFA0u))},
        {"Punish.an", One(Banner(360, 90, "惩罚时间", 0xFFFFFFu, 0xFFB0B0u, 0x901828u, 0xFF4040u))},
    };
    for (int rank = 1; rank <= 6; ++rank)
        panels.push_back({"Rank" + std::to_string(rank) + ".an", One(RankMedal(rank))});
    add(panels, ButtonSet("Speaker", 68, 24, 7, Hue{0xFFF0A040u, 0xFFC06010u, 0xFFFFE0A0u}));
    add(panels, ScrollParts({{"ChatScrollBack.an", 118}}));
    add(hud, std::move(panels));

    std::vector<SamplePicture> milestones;
    for (const int count : {10, 20, 50, 100})
        milestones.push_back({"Miss" + std::to_string(count) + ".an", Milestone(count, false)});
    for (const int count : {50, 150, 350, 550, 800})
        milestones.push_back({"Combo" + std::to_string(count) + ".an", Milestone(count, true)});

    bool ok = WritePictureFolder(datas, "GamePlay", hud) && WritePictureFolder(datas, "PlayingExp", milestones) &&
              WritePictureFolder(datas, "Hearts", HeartPictures());
    // The knock-out animations by note skin, and the match's.
    struct Over {
        const char* folder;
        std::uint32_t top, bottom, glow;
    };
    for (const Over& over : {Over{"gameover2", 0xFFE0E0u, 0xF02030u, 0xFF2040u},
                             Over{"gameover5", 0xF8E0FFu, 0xB040F0u, 0xC060FFu},
                             Over{"gameover8", 0xFFFFFFu, 0x60C8FFu, 0x40A0FFu},
                             Over{"gameover9", 0xFFF8C0u, 0xE0A010u, 0xFFC040u},
                             Over{"gameover10", 0xE8FFE0u, 0x30E060u, 0x40FF80u},
                             Over{"GAMEOVERMATCH", 0xFFF0D0u, 0xF07020u, 0xFFA040u}}) {
        const std::string folder = over.folder;
        const std::vector<platform::Image> frames = GameOver(over.top, over.bottom, over.glow);
        ok = ok && WritePictureFolder(datas, folder, {{"gameover.an", frames}});
        // The song screen takes the frames as a texture animation, whose
        // ".an" is the list of its pictures, one a line, beside them.
        std::string list;
        for (std::size_t i = 0; i < frames.size(); ++i)
            list += "pic" + std::to_string(i) + ".png\n";
        ok = ok && WriteOutput("mksample", datas / "UI" / folder / "gameover.an",
                               std::vector<std::uint8_t>(list.begin(), list.end()));
    }
    for (int n = 1; n <= 11 && ok; ++n)
        ok = WriteOutput("mksample", datas / "Loading" / ("Loading_" + std::to_string(n) + ".png"),
                         platform::EncodePng(Loading(n)));
    return ok;
}
