/*
 * The pictures of the waiting room and its dialogs, written under `datas`:
 * the UI picture folders "Room" ("Room\QelRoom.xml": panes, portrait cards,
 * seat marks by team, scenes, mode and hit-effect icons, buttons) and
 * "RoomDlg" (the song and settings dialog, its menus and the room-name
 * dialog), the local player's arrow "Arrow\arrow.an", the small emblems
 * "Emblem\Emblem_Small.an", an empty "invitedlg" folder that the room loads,
 * the song list's stand-in icons and labels ("Music\Icons\none.png" and
 * "random.png", likewise under "Music\Labels") and the room's loading
 * pictures "LoadingS_1.png" to "LoadingS_4.png" of the "Loading" folder.
 */
#pragma once

#include "tools/sampleinstall/Paint.h"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

bool WriteRoomPictures(const std::filesystem::path& datas);

// The drawing helpers of the room's pictures that the song screen's
// pictures share.
namespace roomart {

using paint::Box;
using paint::Canvas;
using paint::Circle;
using paint::Lerp;
using paint::Polygon;
using paint::Rgb;
using paint::Ring;
using paint::Sdf;
using paint::Vec;

// Drawing in the 120 x 90 units of a scene, scaled to the canvas.
struct Pen {
    Canvas& c;
    float s;

    Vec P(float x, float y) const { return {x * s, y * s}; }
    Sdf B(float cx, float cy, float hw, float hh, float r = 0) const { return Box(P(cx, cy), P(hw, hh), r * s); }
    Sdf C(float x, float y, float r) const { return Circle(P(x, y), r * s); }
    Sdf R(float x, float y, float r, float half) const { return Ring(P(x, y), r * s, half * s); }
    Sdf Poly(std::vector<Vec> corners) const
    {
        for (Vec& v : corners)
            v = P(v.x, v.y);
        return Polygon(std::move(corners));
    }
    Sdf Line(Vec a, Vec b, float half) const
    {
        const float dx = b.x - a.x, dy = b.y - a.y, n = std::hypot(dx, dy);
        const float nx = -dy / n * half, ny = dx / n * half;
        return Poly({{a.x + nx, a.y + ny}, {b.x + nx, b.y + ny}, {b.x - nx, b.y - ny}, {a.x - nx, a.y - ny}});
    }
    void F(const Sdf& shape, std::uint32_t rgb, float alpha = 1) { c.Fill(shape, Rgb(rgb, alpha)); }
    void V(const Sdf& shape, std::uint32_t top, std::uint32_t bottom, float y0, float y1)
    {
        c.Fill(shape, [&](Vec p, float) { return Lerp(Rgb(top), Rgb(bottom), (p.y / s - y0) / (y1 - y0)); });
    }
    void G(const Sdf& shape, std::uint32_t rgb, float alpha, float radius)
    {
        c.Glow(shape, Rgb(rgb, alpha), radius * s);
    }
    // A band of sky or ground from y0 to y1, in a gradient.
    void Band(float y0, float y1, std::uint32_t top, std::uint32_t bottom)
    {
        V(B(60, (y0 + y1) / 2, 62, (y1 - y0) / 2), top, bottom, y0, y1);
    }
};

// Text centred on `centre`, made smaller until it fits `maxWidth`, over a
// dark outline.
void Caption(paint::Canvas& c, const std::string& utf8, int height, paint::Vec centre, float maxWidth,
             const paint::Colour& ink, float outline = 1.2f,
             const paint::Colour& edge = paint::Rgb(0x140820, 0.85f));

// A vertical gradient over the whole canvas.
void Gradient(paint::Canvas& c, std::uint32_t top, std::uint32_t bottom);

// A figure's silhouette standing at (x, foot), `h` units tall: a head, a
// torso, legs (under a skirt for a woman) and arms, which hang (pose 0),
// rise in a V (pose 1) or reach out to one side (pose 2).
paint::Sdf Person(const Pen& p, float x, float foot, float h, bool skirt, int pose = 0);

} // namespace roomart
