// The prize wheel as a fairground wheel: six glossy sectors with gold
// dividers, a gold rim studded with bulbs and a gold hub, a red pointer
// over its top and a red ribbon under it; the photo frames as a pink frame
// of hearts, a gilded picture frame with rosettes and a plaque, and the
// white border of an instant photograph with tape and a written caption.
#include "tools/sampleinstall/WheelPhotoPictures.h"

#include "platform/Image.h"
#include "tools/sampleinstall/Paint.h"
#include "tools/sampleinstall/PictureParts.h"
#include "tools/sampleinstall/RoomPictures.h"
#include "tools/sampleinstall/SamplePictures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace paint;
using namespace parts;
using roomart::Caption;

constexpr float kPi = 3.14159265f;
constexpr float kSector = kPi / 3;

// A heart `size` pixels wide, its middle at `c`.
Sdf Heart(Vec c, float size)
{
    const float r = size * 0.28f;
    return Union(Union(Circle({c.x - r * 0.95f, c.y - r * 0.45f}, r), Circle({c.x + r * 0.95f, c.y - r * 0.45f}, r)),
                 Polygon({{c.x - size * 0.5f, c.y - r * 0.1f},
                          {c.x + size * 0.5f, c.y - r * 0.1f},
                          {c.x, c.y + size * 0.52f}}));
}

// Text of `height` pixels centred on the origin, for Placed.
Sdf CentredText(const std::string& utf8, int height)
{
    const auto size = SetText(utf8, height, {0, 0});
    if (!size)
        return [](Vec) { return 1e9f; };
    return SetText(utf8, height, {-std::round(size->width / 2), -std::round(size->height / 2)})->shape;
}

// The clockwise angle from the top of the point around `c`, 0 to 2 pi.
float ClockAngle(Vec p, Vec c)
{
    const float a = std::atan2(p.x - c.x, c.y - p.y);
    return a < 0 ? a + 2 * kPi : a;
}

// The sectors clockwise from the top: the result each stands for (-1 no
// punishment) and its hue. A turn of k sectors brings the sector drawn k
// places anticlockwise under the pointer.
struct Sector {
    int result;
    std::uint32_t hue;
};
constexpr std::array<Sector, 6> kSectors = {{{0, 0xF04890u},
                                             {-1, 0xF8C030u},
                                             {4, 0xF07830u},
                                             {3, 0x28B8A0u},
                                             {2, 0x3C8CF0u},
                                             {1, 0x8A50E0u}}};

constexpr const char* kPunishmentDigits[5] = {"1", "2", "3", "4", "5"};

platform::Image Wheel()
{
    const int size = 300;
    const Vec c{150, 150};
    const float face = 134, rimOut = 148;
    Canvas canvas(size, size);

    // The sectors, lighter towards the hub and with a sheen across the top.
    canvas.Fill(Circle(c, face), [&](Vec p, float) {
        const float a = ClockAngle(p, c);
        const int at = int(std::floor((a + kSector / 2) / kSector)) % 6;
        const Colour hue = Rgb(kSectors[std::size_t(at)].hue);
        const float r = std::hypot(p.x - c.x, p.y - c.y) / face;
        Colour colour = Lerp(Bright(hue, 1.3f), Bright(hue, 0.78f), r);
        // Every other sector a shade deeper, so neighbours part clearly.
        if (at % 2)
            colour = Bright(colour, 0.9f);
        const float sheen = std::max(0.0f, 1 - std::hypot(p.x - 110, p.y - 80) / 120);
        return Lerp(colour, Rgb(0xFFFFFF), 0.28f * sheen * sheen);
    });
    // Gold dividers between the sectors.
    for (int k = 0; k < 6; ++k) {
        const float a = kSector * (float(k) + 0.5f);
        const Vec end{c.x + face * std::sin(a), c.y - face * std::cos(a)};
        const float dx = end.x - c.x, dy = end.y - c.y, n = std::hypot(dx, dy);
        const float nx = -dy / n * 1.6f, ny = dx / n * 1.6f;
        const Sdf line = Polygon({{c.x + nx, c.y + ny}, {end.x + nx, end.y + ny}, {end.x - nx, end.y - ny},
                                  {c.x - nx, c.y - ny}});
        canvas.Fill(Grown(line, 1.0f), Rgb(0x5A3208, 0.7f));
        canvas.Fill(line, Rgb(0xFFE08A));
    }
    // The labels, upright when their sector is under the pointer.
    for (std::size_t at = 0; at < kSectors.size(); ++at) {
        const float a = kSector * float(at);
        const auto placed = [&](const Sdf& unit, float radius) {
            return Placed(unit, {c.x + radius * std::sin(a), c.y - radius * std::cos(a)}, 1.0f, a);
        };
        const int result = kSectors[at].result;
        const Colour edge = Bright(Rgb(kSectors[at].hue), 0.35f);
        if (result < 0) {
            const Sdf star = placed(Star({0, 0}, 5, 15, 6.5f, 0), 58);
            canvas.Fill(Grown(star, 1.5f), WithAlpha(edge, 0.9f));
            canvas.Fill(star, Rgb(0xFFFFFF));
            const Sdf word = placed(CentredText("免罚", 24), 98);
            canvas.Fill(Grown(word, 1.8f), WithAlpha(edge, 0.95f));
            canvas.Fill(word, Rgb(0xFFFFFF));
        } else {
            const Sdf digit = placed(CentredText(kPunishmentDigits[result], 34), 100);
            canvas.Fill(Grown(digit, 2.0f), WithAlpha(edge, 0.95f));
            canvas.Fill(digit, [&](Vec p, float) { return Lerp(Rgb(0xFFFFFF), Rgb(0xFFF0C8), p.y / 300); });
            const Sdf word = placed(CentredText("惩罚", 15), 64);
            canvas.Fill(Grown(word, 1.3f), WithAlpha(edge, 0.9f));
            canvas.Fill(word, Rgb(0xFFFFFF, 0.95f));
        }
    }
    // A thin shadow inside the rim, the rim lit from the top left, its
    // bulbs, and the hub.
    canvas.Fill(Ring(c, face - 2, 3), Rgb(0x200810, 0.35f));
    const Sdf rim = Ring(c, (face + rimOut) / 2, (rimOut - face) / 2);
    canvas.Fill(Grown(rim, 1.0f), Rgb(0x4A2806, 0.9f));
    canvas.Fill(rim, [&](Vec p, float) {
        const float light = ((c.x - p.x) + (c.y - p.y)) / (2 * rimOut) * 0.5f + 0.5f;
        return Lerp(Rgb(0xB06C12), Rgb(0xFFF0A8), light);
    });
    canvas.Fill(Ring(c, rimOut - 1.5f, 0.8f), Rgb(0xFFF4C0, 0.8f));
    for (int k = 0; k < 24; ++k) {
        const float a = 2 * kPi * float(k) / 24 + kSector / 4;
        const Vec at{c.x + (face + rimOut) / 2 * std::sin(a), c.y - (face + rimOut) / 2 * std::cos(a)};
        const bool lit = k % 2 == 0;
        canvas.Glow(Circle(at, 3.2f), Rgb(lit ? 0xFFF8D0 : 0xFFC060, 0.7f), 5);
        canvas.Fill(Circle(at, 3.2f), [&](Vec p, float) {
            const float t = std::hypot(p.x - at.x + 1, p.y - at.y + 1) / 3.2f;
            return Lerp(Rgb(0xFFFFFF), Rgb(lit ? 0xFFE070 : 0xF09020), std::min(1.0f, t));
        });
    }
    const Sdf hub = Circle(c, 24);
    canvas.Glow(hub, Rgb(0x000000, 0.4f), 6);
    canvas.Fill(hub, [&](Vec p, float) {
        const float t = std::hypot(p.x - (c.x - 7), p.y - (c.y - 8)) / 34;
        return Lerp(Rgb(0xFFF4B8), Rgb(0xB0700E), std::min(1.0f, t));
    });
    canvas.Fill(Ring(c, 23, 1.2f), Rgb(0x6A3C08, 0.9f));
    canvas.Fill(Circle(c, 10), [&](Vec p, float) {
        const float t = std::hypot(p.x - (c.x - 3), p.y - (c.y - 4)) / 13;
        return Lerp(Rgb(0xFF8A9A), Rgb(0xA00820), std::min(1.0f, t));
    });
    canvas.Fill(Circle({c.x - 3.5f, c.y - 4}, 2.6f), Rgb(0xFFFFFF, 0.85f));
    return canvas.ToImage();
}

// The shadow the wheel casts and a warm glow around it, which do not turn.
platform::Image WheelBack()
{
    const int size = 340;
    const Vec c{170, 170};
    Canvas canvas(size, size);
    canvas.Glow(Circle({c.x + 4, c.y + 8}, 146), Rgb(0x000000, 0.55f), 18);
    canvas.Glow(Circle(c, 150), Rgb(0xFFC850, 0.45f), 14);
    return canvas.ToImage();
}

// A red drop pointing down with a gold rim and a glint.
platform::Image Pointer()
{
    const int w = 44, h = 60;
    Canvas canvas(w, h);
    const Sdf drop = Union(Circle({22, 19}, 16), Polygon({{8.5f, 26}, {35.5f, 26}, {22, 57}}));
    canvas.Glow(drop, Rgb(0x000000, 0.5f), 4);
    canvas.Fill(Grown(drop, 1.0f), Rgb(0x5A0A10));
    canvas.Fill(drop, Rgb(0xFFD870));
    const Sdf body = Grown(drop, -2.6f);
    canvas.Fill(body, [&](Vec p, float) { return Lerp(Rgb(0xFF6A6A), Rgb(0xB00818), (p.y - 3) / 52); });
    canvas.Fill(Circle({22, 19}, 6.5f), Rgb(0xFFE8A0));
    canvas.Fill(Circle({22, 19}, 4.5f), Rgb(0xC01020));
    canvas.Fill(Box({15, 11}, {3.5f, 2}, 2), Rgb(0xFFFFFF, 0.55f));
    return canvas.ToImage();
}

// The wheel's name on a red ribbon with folded ends.
platform::Image TitleRibbon()
{
    const int w = 260, h = 64;
    Canvas canvas(w, h);
    const Sdf leftEnd = Polygon({{4, 18}, {46, 18}, {46, 52}, {4, 52}, {16, 35}});
    const Sdf rightEnd = Polygon({{214, 18}, {256, 18}, {244, 35}, {256, 52}, {214, 52}});
    for (const Sdf& end : {leftEnd, rightEnd}) {
        canvas.Fill(Grown(end, 1.0f), Rgb(0x3A0408));
        canvas.Fill(end, Rgb(0x9A1020));
    }
    const Sdf band = Box({130, 30}, {100, 20}, 4);
    canvas.Glow(band, Rgb(0x000000, 0.45f), 5);
    canvas.Fill(Grown(band, 1.2f), Rgb(0xFFD870));
    canvas.Fill(band, [](Vec p, float) { return Lerp(Rgb(0xF04050), Rgb(0xB00C1C), (p.y - 10) / 40); });
    canvas.Fill(Box({130, 16}, {96, 3}, 2), Rgb(0xFFFFFF, 0.18f));
    Caption(canvas, "惩罚转盘", 26, {130, 30}, 180, Rgb(0xFFF4D0), 1.8f, Rgb(0x5A0610, 0.95f));
    return canvas.ToImage();
}

constexpr int kScreenW = 800, kScreenH = 600;

// The band of a full-screen frame: the screen less a rounded opening.
struct FrameBand {
    Sdf opening;
    Sdf band;
};
FrameBand Band(float left, float top, float right, float bottom, float radius)
{
    const Sdf screen = Box({kScreenW / 2.0f, kScreenH / 2.0f}, {kScreenW / 2.0f + 2, kScreenH / 2.0f + 2}, 0);
    const Sdf opening = Box({(left + right) / 2, (top + bottom) / 2}, {(right - left) / 2, (bottom - top) / 2}, radius);
    return {opening, Minus(screen, opening)};
}

// A heart picture of `size` pixels in a gradient with a rim and a glint.
Canvas HeartSprite(int size, std::uint32_t top, std::uint32_t bottom, std::uint32_t rim)
{
    Canvas sprite(size + 8, size + 8);
    const float half = float(size + 8) / 2;
    const Sdf heart = Heart({half, half + float(size) * 0.04f}, float(size));
    sprite.Glow(heart, Rgb(0x80103A, 0.35f), 3);
    sprite.Fill(Grown(heart, 1.2f), Rgb(rim));
    sprite.Fill(heart, [&](Vec p, float) { return Lerp(Rgb(top), Rgb(bottom), (p.y - 4) / float(size)); });
    sprite.Fill(Circle({half - float(size) * 0.2f, half - float(size) * 0.14f}, float(size) * 0.08f),
                Rgb(0xFFFFFF, 0.7f));
    return sprite;
}

// A frame of pink satin sprinkled with hearts, its name on a pill below.
platform::Image HeartFrame()
{
    Canvas canvas(kScreenW, kScreenH);
    const FrameBand frame = Band(36, 36, kScreenW - 36, kScreenH - 36, 26);
    canvas.Fill(frame.band, [](Vec p, float) {
        const float stripe = 0.5f + 0.5f * std::sin((p.x + p.y) * 0.12f);
        return Lerp(Lerp(Rgb(0xFFB0D0), Rgb(0xF0609C), p.y / kScreenH), Rgb(0xFFFFFF), 0.08f * stripe);
    });
    canvas.Fill(Minus(Grown(frame.opening, 4), frame.opening), Rgb(0xFFFFFF, 0.92f));
    canvas.Fill(Minus(Grown(frame.opening, 7), Grown(frame.opening, 5.5f)), Rgb(0xC02870, 0.55f));
    // Hearts along the band, larger ones in clusters at the corners.
    const Canvas hearts[] = {HeartSprite(14, 0xFFFFFF, 0xFFD0E4, 0xE05090),
                             HeartSprite(20, 0xFF5070, 0xC8103C, 0x7A0820),
                             HeartSprite(26, 0xFFE0EC, 0xFF90B8, 0xC02870)};
    Scatter scatter(1402);
    const auto lay = [&](const Canvas& heart, float x, float y) {
        canvas.Draw(heart, int(x) - heart.Width() / 2, int(y) - heart.Height() / 2);
    };
    // A heart of the next three draws of the scatter, taken in order (a
    // call's arguments are taken in no set order), near (x0, y0).
    const auto scattered = [&](float x0, float xSpread, float y0, float ySpread) {
        const Canvas& heart = hearts[std::size_t(scatter.Next() * 2.99f)];
        const float x = x0 + scatter.Next() * xSpread, y = y0 + scatter.Next() * ySpread;
        lay(heart, x, y);
    };
    for (float x = 90; x < kScreenW - 80; x += 46) {
        scattered(x, 14, 16, 6);
        scattered(x, 14, kScreenH - 18, -6);
    }
    for (float y = 90; y < kScreenH - 80; y += 46) {
        scattered(16, 6, y, 14);
        scattered(kScreenW - 18, -6, y, 14);
    }
    const Canvas big = HeartSprite(54, 0xFF6A88, 0xC8103C, 0x7A0820);
    for (const Vec corner : {Vec{34, 34}, Vec{kScreenW - 34.0f, 34}, Vec{34, kScreenH - 34.0f},
                             Vec{kScreenW - 34.0f, kScreenH - 34.0f}}) {
        lay(big, corner.x, corner.y);
        lay(hearts[0], corner.x + (corner.x < 400 ? 36 : -36), corner.y + (corner.y < 300 ? 4 : -4));
        lay(hearts[2], corner.x + (corner.x < 400 ? 6 : -6), corner.y + (corner.y < 300 ? 38 : -38));
    }
    Canvas pill(240, 54);
    const Sdf body = Box({120, 27}, {112, 21}, 21);
    pill.Glow(body, Rgb(0x80103A, 0.4f), 5);
    pill.Fill(Grown(body, 2), Rgb(0xFFFFFF));
    pill.Fill(body, [](Vec p, float) { return Lerp(Rgb(0xFF7AA8), Rgb(0xD8306E), (p.y - 6) / 42); });
    Caption(pill, "甜蜜合影", 24, {120, 27}, 170, Rgb(0xFFFFFF), 1.6f, Rgb(0x8A0C40, 0.9f));
    canvas.Draw(pill, kScreenW / 2 - 120, kScreenH - 58);
    return canvas.ToImage();
}

// Gold by depth across a moulding: a dark lip at the opening, a bright
// bead run, a hollow and a lit ridge, darker again at the screen's edge.
Colour Moulding(float u)
{
    struct Stop {
        float at;
        std::uint32_t rgb;
    };
    static constexpr Stop stops[] = {{0, 0x3A2206},  {3, 0x7A5212},  {6, 0xFFE8A0},  {11, 0xC89030},
                                     {18, 0x8A5A14}, {24, 0xE8B850}, {30, 0xFFF0B8}, {36, 0xC08A2A},
                                     {44, 0x6A4410}, {60, 0x6A4410}};
    for (std::size_t i = 1; i < std::size(stops); ++i)
        if (u <= stops[i].at) {
            const Stop& from = stops[i - 1];
            return Lerp(Rgb(from.rgb), Rgb(stops[i].rgb), (u - from.at) / (stops[i].at - from.at));
        }
    return Rgb(stops[std::size(stops) - 1].rgb);
}

// A gilded picture frame: the moulding, a run of beads, rosettes at the
// corners and an engraved plaque at the bottom.
platform::Image GoldFrame()
{
    Canvas canvas(kScreenW, kScreenH);
    const float depth = 44;
    const FrameBand frame = Band(depth, depth, kScreenW - depth, kScreenH - depth, 4);
    canvas.Fill(frame.band, [&](Vec p, float) {
        Colour colour = Moulding(frame.opening(p));
        // Light from the top left: the top and left runs a little brighter.
        const float lit = p.y < depth || p.x < depth ? 1.08f : 0.92f;
        return Bright(colour, lit);
    });
    // The frame's shadow over the photograph's edge.
    canvas.Fill(Minus(frame.opening, Grown(frame.opening, -10)), [&](Vec p, float) {
        const float t = 1 + frame.opening(p) / 10;
        return Rgb(0x000000, 0.35f * t * t);
    });
    Canvas bead(10, 10);
    bead.Fill(Circle({5, 5}, 3), [](Vec p, float) {
        return Lerp(Rgb(0xFFF8D0), Rgb(0x9A6414), std::min(1.0f, std::hypot(p.x - 4, p.y - 4) / 4.5f));
    });
    const float run = depth - 9;
    for (float x = run; x <= kScreenW - run; x += 12) {
        canvas.Draw(bead, int(x) - 5, int(run) - 5);
        canvas.Draw(bead, int(x) - 5, int(kScreenH - run) - 5);
    }
    for (float y = run + 12; y <= kScreenH - run - 12; y += 12) {
        canvas.Draw(bead, int(run) - 5, int(y) - 5);
        canvas.Draw(bead, int(kScreenW - run) - 5, int(y) - 5);
    }
    Canvas rosette(64, 64);
    const Sdf petals = Star({32, 32}, 8, 28, 16, 0);
    rosette.Glow(petals, Rgb(0x000000, 0.45f), 4);
    rosette.Fill(Grown(petals, 1.2f), Rgb(0x4A2C06));
    rosette.Fill(petals, [](Vec p, float) {
        return Lerp(Rgb(0xFFF4C0), Rgb(0xA8700E), std::min(1.0f, std::hypot(p.x - 24, p.y - 22) / 36));
    });
    rosette.Fill(Circle({32, 32}, 11), Rgb(0xFFE090));
    rosette.Fill(Circle({32, 32}, 8), [](Vec p, float) {
        return Lerp(Rgb(0xFF8090), Rgb(0x900418), std::min(1.0f, std::hypot(p.x - 29, p.y - 29) / 10));
    });
    rosette.Fill(Circle({29.5f, 29}, 2.2f), Rgb(0xFFFFFF, 0.8f));
    for (const Vec corner : {Vec{24, 24}, Vec{kScreenW - 24.0f, 24}, Vec{24, kScreenH - 24.0f},
                             Vec{kScreenW - 24.0f, kScreenH - 24.0f}})
        canvas.Draw(rosette, int(corner.x) - 32, int(corner.y) - 32);
    Canvas plaque(220, 40);
    const Sdf plate = Box({110, 20}, {104, 15}, 5);
    plaque.Glow(plate, Rgb(0x000000, 0.5f), 4);
    plaque.Fill(Grown(plate, 1.5f), Rgb(0x4A2C06));
    plaque.Fill(plate, [](Vec p, float) { return Lerp(Rgb(0xFFF0B0), Rgb(0xC08828), (p.y - 5) / 30); });
    Caption(plaque, "情侣留念", 20, {110, 21}, 180, Rgb(0x5A3408), 0.0f);
    canvas.Draw(plaque, kScreenW / 2 - 110, kScreenH - 42);
    return canvas.ToImage();
}

// The border of an instant photograph: white card, a wide strip below with
// a written caption and doodles, and two strips of tape over the corners.
platform::Image InstantFrame()
{
    Canvas canvas(kScreenW, kScreenH);
    const FrameBand frame = Band(26, 26, kScreenW - 26, kScreenH - 96, 2);
    canvas.Fill(frame.band, [](Vec p, float) {
        const float grain =
            0.5f + 0.25f * std::sin(p.x * 0.9f + p.y * 0.37f) + 0.25f * std::sin(p.y * 1.3f - p.x * 0.21f);
        return Lerp(Lerp(Rgb(0xFFFDF6), Rgb(0xF2ECDF), p.y / kScreenH), Rgb(0xE6DCC8), 0.12f * grain);
    });
    canvas.Fill(Minus(Grown(frame.opening, 1.5f), frame.opening), Rgb(0x6A6050, 0.55f));
    canvas.Fill(Minus(Grown(frame.opening, 5), Grown(frame.opening, 1.5f)),
                [&](Vec p, float) { return Rgb(0x000000, 0.10f * (1 + frame.opening(p) / -5)); });
    Caption(canvas, "我们的合影", 34, {kScreenW / 2.0f, kScreenH - 50.0f}, 360, Rgb(0x34507A), 0.0f);
    const Canvas red = HeartSprite(22, 0xFF6A80, 0xD0203C, 0x7A0820);
    const Canvas pink = HeartSprite(14, 0xFFB0C8, 0xF06090, 0xC02870);
    canvas.Draw(red, kScreenW / 2 - 150 - red.Width() / 2, kScreenH - 62 - red.Height() / 2);
    canvas.Draw(pink, kScreenW / 2 - 172 - pink.Width() / 2, kScreenH - 40 - pink.Height() / 2);
    canvas.Draw(red, kScreenW / 2 + 150 - red.Width() / 2, kScreenH - 40 - red.Height() / 2);
    Canvas star(28, 28);
    star.Fill(Grown(Star({14, 14}, 5, 11, 4.6f, 0.2f), 1), Rgb(0x9A6A10));
    star.Fill(Star({14, 14}, 5, 11, 4.6f, 0.2f), Rgb(0xFFD040));
    canvas.Draw(star, kScreenW / 2 + 168, kScreenH - 76);
    for (const auto& [at, turn] : {std::pair{Vec{52, 30}, -0.62f}, std::pair{Vec{kScreenW - 52.0f, 30}, 0.62f}}) {
        const Sdf tape = Placed(Box({0, 0}, {62, 15}, 1.5f), at, 1.0f, turn);
        canvas.Glow(tape, Rgb(0x000000, 0.12f), 3);
        canvas.Fill(tape, [](Vec p, float) {
            return Rgb(0xF8EEB0, 0.55f + 0.08f * std::sin(p.x * 0.5f + p.y * 0.3f));
        });
    }
    return canvas.ToImage();
}

} // namespace

bool WriteWheelPhotoPictures(const std::filesystem::path& datas)
{
    return WritePictureFolder(datas, "GamePlayDlg",
                              {{"TurnPlate.an", One(Wheel())},
                               {"TurnPlateBack.an", One(WheelBack())},
                               {"TurnPlatePointer.an", One(Pointer())},
                               {"TurnPlateTitle.an", One(TitleRibbon())}}) &&
           WritePictureFolder(datas, "PhotoFrameDlg",
                              {{"PhotoFrame1.an", One(HeartFrame())},
                               {"PhotoFrame2.an", One(GoldFrame())},
                               {"PhotoFrame3.an", One(InstantFrame())}});
}
