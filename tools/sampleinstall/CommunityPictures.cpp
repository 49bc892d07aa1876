// The community square on a bright afternoon: a blue sky with a few
// clouds, green hills and lawns along the horizon, a paved plaza with a
// fountain, and round it a cottage, a tower, a chapel and, in the middle,
// the family hall with its red and gold sign. A wooden signpost at the
// bottom right points back to the lobby.
#include "tools/sampleinstall/CommunityPictures.h"

#include "tools/sampleinstall/Paint.h"
#include "tools/sampleinstall/PictureParts.h"
#include "tools/sampleinstall/SamplePictures.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace paint;
using namespace parts;

// The hot areas of "StateCommunity.xml" lie over these rectangles.
struct Area {
    int x, y, w, h;
};
constexpr Area kFamilyArea{290, 116, 220, 294};
constexpr Area kExitArea{624, 484, 162, 56};
// Where the family hall's own picture is drawn on the square.
constexpr int kHallX = 280, kHallY = 110;
constexpr float kHorizon = 340;

Sdf Ellipse(Vec centre, float rx, float ry)
{
    return [=](Vec p) {
        const float dx = (p.x - centre.x) / rx, dy = (p.y - centre.y) / ry;
        return (std::sqrt(dx * dx + dy * dy) - 1) * std::min(rx, ry);
    };
}

Sdf Rect(float left, float top, float right, float bottom, float radius = 0)
{
    return Box({(left + right) / 2, (top + bottom) / 2}, {(right - left) / 2, (bottom - top) / 2}, radius);
}

// A vertical blend over the shape's rows `top` to `bottom`.
Shader Vertical(std::uint32_t top, std::uint32_t bottom, float from, float to)
{
    return [=](Vec p, float) { return Lerp(Rgb(top), Rgb(bottom), std::clamp((p.y - from) / (to - from), 0.0f, 1.0f)); };
}

void Cloud(Canvas& c, float x, float y, float size)
{
    Sdf puff = Union(Union(Circle({x, y}, size), Circle({x + size * 1.1f, y - size * 0.45f}, size * 1.15f)),
                     Union(Circle({x + size * 2.2f, y}, size * 0.9f), Rect(x, y - size * 0.2f, x + size * 2.2f, y + size, size * 0.5f)));
    c.Fill(Grown(puff, 2), Rgb(0xFFFFFF, 0.35f));
    c.Fill(puff, [=](Vec p, float) { return Lerp(Rgb(0xFFFFFF), Rgb(0xDCEAF6), std::clamp((p.y - y + size) / (2.2f * size), 0.0f, 1.0f)); });
}

void Tree(Canvas& c, float x, float base, float r)
{
    c.Fill(Rect(x - r * 0.12f, base - r * 1.3f, x + r * 0.12f, base), Rgb(0x7A5430));
    const Sdf crown = Union(Circle({x, base - r * 1.6f}, r), Union(Circle({x - r * 0.6f, base - r * 1.2f}, r * 0.7f),
                                                                  Circle({x + r * 0.6f, base - r * 1.2f}, r * 0.7f)));
    c.Fill(crown, [=](Vec p, float d) {
        const float light = std::clamp(-(p.x - x + p.y - base + r * 2.2f) / (3 * r), 0.0f, 1.0f);
        return Lerp(Rgb(0x3E8A3A), Rgb(0x7CC860), light * std::min(1.0f, -d / 6 + 0.3f));
    });
}

void Sky(Canvas& c)
{
    c.Fill(Rect(0, 0, 800, kHorizon + 10), [](Vec p, float) {
        Colour sky = Lerp(Rgb(0x5AA8E6), Rgb(0xCFEAF8), std::clamp(p.y / kHorizon, 0.0f, 1.0f));
        // The sun's light from the top left.
        const float dx = p.x - 120, dy = p.y - 96;
        const float glow = std::max(0.0f, 1 - std::sqrt(dx * dx + dy * dy) / 260);
        return Lerp(sky, Rgb(0xFFF6DC), 0.55f * glow * glow);
    });
    c.Fill(Circle({120, 96}, 30), Rgb(0xFFFBEA, 0.95f));
    c.Glow(Circle({120, 96}, 30), Rgb(0xFFF2C0, 0.6f), 26);
    Cloud(c, 150, 150, 15);
    Cloud(c, 250, 40, 16);
    Cloud(c, 520, 90, 19);
    Cloud(c, 720, 150, 13);
    // The hills behind the town.
    c.Fill(Union(Ellipse({120, kHorizon + 30}, 260, 90), Ellipse({520, kHorizon + 40}, 330, 80)),
           Vertical(0x8CB8A0, 0xA8CCB0, kHorizon - 70, kHorizon));
    c.Fill(Ellipse({780, kHorizon + 30}, 200, 95), Vertical(0x7EAE96, 0xA0C6AC, kHorizon - 70, kHorizon));
}

void Ground(Canvas& c)
{
    c.Fill(Rect(0, kHorizon, 800, 600), Vertical(0x86C45C, 0x5E9C3C, kHorizon, 600));
    // The plaza, paved in rings round the fountain.
    const Vec centre{400, 480};
    c.Fill(Ellipse(centre, 380, 132), [=](Vec p, float) {
        const float dx = (p.x - centre.x) / 380, dy = (p.y - centre.y) / 132;
        const float r = std::sqrt(dx * dx + dy * dy);
        const float ring = std::fmod(r * 9, 1.0f);
        Colour stone = Lerp(Rgb(0xEEDFC2), Rgb(0xD8C29C), std::clamp((p.y - 350) / 250, 0.0f, 1.0f));
        return ring < 0.06f ? Bright(stone, 0.88f) : stone;
    });
    c.Fill(Minus(Ellipse(centre, 380, 132), Grown(Ellipse(centre, 380, 132), -3)), Rgb(0xB89E78));
    // The path up to the hall's steps.
    c.Fill(Polygon({{360, 405}, {440, 405}, {470, 470}, {330, 470}}), Vertical(0xEADAB8, 0xDCC6A0, 405, 470));
}

void Fountain(Canvas& c)
{
    const Vec centre{400, 500};
    c.Fill(Ellipse({centre.x, centre.y + 6}, 96, 30), Rgb(0x000000, 0.18f));
    c.Fill(Ellipse(centre, 92, 28), Vertical(0xC8C4BC, 0x8E8880, centre.y - 28, centre.y + 28));
    c.Fill(Ellipse({centre.x, centre.y - 4}, 80, 20), [=](Vec p, float) {
        const float wave = 0.5f + 0.5f * std::sin(p.x * 0.25f + p.y * 0.6f);
        return Lerp(Rgb(0x4C9ED8), Rgb(0x8CCAF0), wave * 0.6f);
    });
    c.Fill(Rect(centre.x - 8, centre.y - 58, centre.x + 8, centre.y - 8, 3), Vertical(0xE0DCD4, 0xA8A29A, centre.y - 58, centre.y));
    c.Fill(Ellipse({centre.x, centre.y - 58}, 26, 7), Vertical(0xD8D4CC, 0x9C968E, centre.y - 64, centre.y - 52));
    // The spray falling back into the basin.
    for (const float side : {-1.0f, 1.0f}) {
        const float arcX = centre.x + side * 26, top = centre.y - 60;
        c.Fill(Ring({arcX, top}, 26, 1.8f), [=](Vec p, float) { return Rgb(0xE8F6FF, p.y < top ? 0.85f : 0.0f); });
        for (int drop = 0; drop < 5; ++drop)
            c.Fill(Circle({arcX + side * 26, top + 8 + 9.0f * float(drop)}, 1.8f - 0.2f * float(drop)), Rgb(0xE8F6FF, 0.8f));
    }
    c.Fill(Ellipse({centre.x, centre.y - 76}, 4, 16), Rgb(0xEAF6FF, 0.85f));
}

void Cottage(Canvas& c)
{
    c.Fill(Rect(52, 290, 172, 372), Vertical(0xFFF2DC, 0xE8D2B0, 290, 372));
    c.Fill(Polygon({{38, 294}, {112, 238}, {186, 294}}), Vertical(0xE06A48, 0xB04A30, 238, 294));
    c.Fill(Rect(144, 240, 158, 272), Rgb(0x9A5A40));
    c.Fill(Union(Rect(98, 322, 126, 372), Circle({112, 322}, 14)), Rgb(0x8A5634));
    for (const float x : {62.0f, 140.0f})
        c.Fill(Rect(x, 306, x + 22, 328, 2), Vertical(0x9CCFF4, 0x5A96D0, 306, 328));
}

void Tower(Canvas& c)
{
    c.Fill(Rect(206, 196, 258, 374), [](Vec p, float) {
        const float shade = std::clamp((p.x - 206) / 52, 0.0f, 1.0f);
        return Lerp(Rgb(0xF2F0EA), Rgb(0xC8C4BC), shade);
    });
    c.Fill(Polygon({{198, 200}, {232, 140}, {266, 200}}), Vertical(0x4C7CD0, 0x2E529C, 140, 200));
    c.Fill(Circle({232, 226}, 12), Rgb(0xFFFFFF));
    c.Fill(Ring({232, 226}, 12, 1.5f), Rgb(0x2E529C));
    c.Fill(Rect(231, 216, 233.5f, 227), Rgb(0x203050));
    c.Fill(Rect(231, 225, 240, 227.5f), Rgb(0x203050));
    for (const float y : {262.0f, 312.0f})
        c.Fill(Rect(222, y, 242, y + 26, 3), Vertical(0x9CCFF4, 0x5A96D0, y, y + 26));
}

void Chapel(Canvas& c)
{
    c.Fill(Rect(552, 282, 662, 374), Vertical(0xFCE4EC, 0xEEC2D2, 282, 374));
    c.Fill(Polygon({{540, 286}, {607, 228}, {674, 286}}), Vertical(0xD8608C, 0xA83C68, 228, 286));
    c.Fill(Rect(603, 196, 611, 232), Rgb(0xE8D8C0));
    c.Fill(Rect(596, 206, 618, 212), Rgb(0xE8D8C0));
    // A heart window over the door.
    const Sdf heart = Union(Union(Circle({600, 302}, 7), Circle({614, 302}, 7)), Polygon({{594, 306}, {620, 306}, {607, 320}}));
    c.Fill(heart, Rgb(0xF04A7A));
    c.Fill(Union(Rect(592, 334, 622, 374), Circle({607, 334}, 15)), Rgb(0x9A4A5A));
}

// The family hall in its own picture: steps, pillars, a pediment with the
// red plaque that names it, and a banner on the roof.
Canvas FamilyHall()
{
    Canvas c(240, 300);
    c.Fill(Ellipse({120, 292}, 118, 10), Rgb(0x000000, 0.16f));
    for (int step = 0; step < 3; ++step) {
        const float inset = 10.0f + 10.0f * float(step), top = 288.0f - 12.0f * float(step + 1);
        c.Fill(Rect(inset, top, 240 - inset, top + 12), Vertical(0xF2ECE0, 0xCFC6B6, top, top + 12));
        c.Fill(Rect(inset, top + 11, 240 - inset, top + 12), Rgb(0xA89E8E));
    }
    c.Fill(Rect(38, 124, 202, 252), Vertical(0xF8ECD4, 0xE2CCA4, 124, 252));
    // The arched windows and the door between the pillars.
    for (const float x : {74.0f, 166.0f})
        c.Fill(Union(Rect(x - 11, 160, x + 11, 200), Circle({x, 160}, 11)), Vertical(0x8CC4F0, 0x4A82C4, 150, 200));
    c.Fill(Union(Rect(100, 188, 140, 252), Circle({120, 188}, 20)), Vertical(0x8C5A34, 0x643C20, 168, 252));
    c.Fill(Rect(119, 176, 121, 252), Rgb(0x4A2A14));
    for (const float x : {50.0f, 97.0f, 143.0f, 190.0f}) {
        c.Fill(Rect(x - 7, 124, x + 7, 252), [=](Vec p, float) {
            return Lerp(Rgb(0xFFFFFF), Rgb(0xC8C0B2), std::clamp((p.x - x + 7) / 14, 0.0f, 1.0f));
        });
        c.Fill(Rect(x - 10, 120, x + 10, 127, 2), Rgb(0xE4DACA));
        c.Fill(Rect(x - 10, 246, x + 10, 253, 2), Rgb(0xE4DACA));
    }
    c.Fill(Rect(24, 106, 216, 122, 2), Vertical(0xEADCC0, 0xC8B48E, 106, 122));
    const Sdf pediment = Polygon({{20, 108}, {120, 46}, {220, 108}});
    c.Fill(pediment, Vertical(0xD4704C, 0xA84C30, 46, 108));
    c.Fill(Minus(pediment, Grown(pediment, -3)), Rgb(0xF4D8B0));
    // The banner on its pole at the top.
    c.Fill(Rect(119, 8, 122, 50), Rgb(0x6A5A48));
    c.Fill(Polygon({{122, 10}, {150, 16}, {122, 24}}), Rgb(0xD83030));
    c.Fill(Circle({120.5f, 8}, 3), Rgb(0xF0C850));
    // The sign.
    const Sdf plaque = Box({120, 86}, {32, 14}, 4);
    c.Glow(plaque, Rgb(0xFFE8A0, 0.5f), 5);
    c.Fill(plaque, Vertical(0xC83A30, 0x8E1E1A, 72, 100));
    c.Fill(Minus(plaque, Grown(plaque, -2)), Rgb(0xF2C860));
    CentredCaption(c, "家族", 20, 120, 86, Rgb(0xFFE27A), Rgb(0x6A1010));
    return c;
}

// The signpost back to the lobby: a board shaped as an arrow to the left on
// a wooden post.
Canvas Signpost()
{
    Canvas c(170, 110);
    c.Fill(Ellipse({86, 106}, 24, 4), Rgb(0x000000, 0.2f));
    c.Fill(Rect(80, 40, 92, 106), [](Vec p, float) {
        return Lerp(Rgb(0xA87448), Rgb(0x6E4626), std::clamp((p.x - 80) / 12, 0.0f, 1.0f));
    });
    const Sdf board = Polygon({{6, 32}, {28, 8}, {164, 8}, {164, 56}, {28, 56}});
    c.Fill(Grown(board, 1.5f), Rgb(0x3A2410));
    c.Fill(board, [](Vec p, float d) {
        Colour wood = Lerp(Rgb(0xD8A466), Rgb(0xB07A40), std::clamp((p.y - 8) / 48, 0.0f, 1.0f));
        const float grain = 0.5f + 0.5f * std::sin(p.y * 1.3f + std::sin(p.x * 0.07f) * 3);
        wood = Bright(wood, 0.94f + 0.08f * grain);
        return d > -2.5f ? Bright(wood, 1.15f) : wood;
    });
    CentredCaption(c, "返回大厅", 18, 94, 32, Rgb(0xFFFFFF), Rgb(0x5A3414));
    return c;
}

Canvas TitlePlaque()
{
    Canvas c(170, 48);
    const Sdf ribbon = Polygon({{2, 6}, {168, 6}, {158, 24}, {168, 42}, {2, 42}, {12, 24}});
    c.Fill(ribbon, Vertical(0x40A0C8, 0x206E9A, 6, 42));
    c.Fill(Minus(ribbon, Grown(ribbon, -2)), Rgb(0xE0F4FF, 0.9f));
    CentredCaption(c, "社区广场", 20, 85, 24, Rgb(0xFFFFFF), Rgb(0x104A6C));
    return c;
}

platform::Image Square()
{
    Canvas c(800, 600);
    Sky(c);
    Ground(c);
    for (const auto& [x, r] : {std::pair{24.0f, 26.0f}, {190.0f, 18.0f}, {282.0f, 20.0f}, {520.0f, 20.0f},
                               {690.0f, 28.0f}, {752.0f, 22.0f}})
        Tree(c, x, 368, r);
    Cottage(c);
    Tower(c);
    Chapel(c);
    c.Draw(FamilyHall(), kHallX, kHallY);
    Fountain(c);
    Tree(c, 70, 560, 30);
    Tree(c, 160, 590, 22);
    c.Draw(Signpost(), kExitArea.x - 4, kExitArea.y - 4);
    // At the top right, clear of the players' banners that scroll over the
    // top left of the screen.
    c.Draw(TitlePlaque(), 616, 28);
    return c.ToImage();
}

// A hot area's face while the pointer is over it: a faint light inside a
// soft white frame.
platform::Image HotFrame(const Area& area)
{
    const float w = float(area.w), h = float(area.h);
    Canvas c(area.w, area.h);
    const Sdf body = WholeBox(w, h, 10, 3);
    c.Fill(body, Rgb(0xFFFFFF, 0.10f));
    c.Fill(Minus(body, Grown(body, -2)), Rgb(0xFFF6D0, 0.95f));
    c.Fill(Minus(Grown(body, -2), Grown(body, -5)), Rgb(0xFFE890, 0.35f));
    return c.ToImage();
}

void HotArea(std::vector<SamplePicture>& to, const std::string& stem, const Area& area)
{
    to.push_back({stem + "Normal.an", One(Clear(area.w, area.h))});
    to.push_back({stem + "Hover.an", One(HotFrame(area))});
}

} // namespace

bool WriteCommunityPictures(const std::filesystem::path& datas)
{
    std::vector<SamplePicture> square = {{"CommunitySquare.an", One(Square())}};
    HotArea(square, "CommunityFamily", kFamilyArea);
    HotArea(square, "CommunityExit", kExitArea);
    return WritePictureFolder(datas, "StateCommunity", square);
}
