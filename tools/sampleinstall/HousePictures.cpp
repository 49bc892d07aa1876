// The player's house in the evening light: a cream wall with a wainscot, a
// wooden floor with a round rug, a window on the town. Along the wall stand
// the way out, the clothes press, the computer desk, the television, the
// bookshelf and the shop's door; on the floor in front the music player and
// the item chest. The furniture are the layout's buttons: clear faces that
// take a warm rim while the pointer is over them and a darker one while
// pressed. Over the clothes press, the exit and the bookshelf a name plaque
// and an arrow light ("HouseButton0.an" to "HouseButton15.an").
#include "tools/sampleinstall/HousePictures.h"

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

// A rectangle in whole pixels of the 800 x 600 room, with x and y as its top left corner. The same
// numbers place the painted furniture and give the size of its button faces, so a change here
// moves the drawing and resizes the faces together.
struct Area {
    int x, y, w, h;
};
// The buttons of "MyHouse.xml" lie over these rectangles.
constexpr Area kExit{24, 150, 100, 320};
// The press, the desk and the television all end at y + h = 420, which is kFloor, so their feet
// stand exactly where the wall meets the floor. A change to y needs the opposite change to h to
// keep that.
constexpr Area kPress{146, 120, 130, 300};
constexpr Area kDesk{296, 236, 150, 184};
constexpr Area kTv{466, 258, 104, 162};
constexpr Area kShelf{590, 100, 120, 310};
constexpr Area kShop{722, 160, 66, 300};
constexpr Area kPlayer{150, 456, 130, 100};
constexpr Area kChest{560, 460, 150, 100};
// The line where the wall ends and the floor starts. The wall, the floor and both doors measure
// from it, while the other pieces take their lower edge from their own Area.
constexpr float kFloor = 420;
// The plaques and arrows over the lit furniture.
constexpr int kPlaqueH = 28, kArrowW = 36, kArrowH = 30;

// Turns four edges into the centre and half sizes that Box takes: Rect(2, 4, 10, 8) becomes a
// centre of (6, 6) with half sizes of 4 and 2.
Sdf Rect(float left, float top, float right, float bottom, float radius = 0)
{
    return Box({(left + right) / 2, (top + bottom) / 2}, {(right - left) / 2, (bottom - top) / 2}, radius);
}

// The colours are captured by value because the shader is used after this call has returned. The
// clamp holds the end colours outside the range, and from must differ from to, since their
// difference is the divisor. From 328 to 420, a pixel at 374 gets an even mix.
Shader Vertical(std::uint32_t top, std::uint32_t bottom, float from, float to)
{
    return [=](Vec p, float) { return Lerp(Rgb(top), Rgb(bottom), std::clamp((p.y - from) / (to - from), 0.0f, 1.0f)); };
}

// The same blend along x, used for the book spines; here too from and to must differ.
Shader Horizontal(std::uint32_t left, std::uint32_t right, float from, float to)
{
    return [=](Vec p, float) { return Lerp(Rgb(left), Rgb(right), std::clamp((p.x - from) / (to - from), 0.0f, 1.0f)); };
}

// A wooden board: grain along its length, darker at its rim.
Shader Wood(std::uint32_t tone, float seed)
{
    // The outer sine makes a grain line about every 7 pixels down the board, and the inner one
    // bends these lines slowly along x. The seed shifts only the bend, so boards with different
    // seeds don't repeat each other.
    return [=](Vec p, float d) {
        const float grain = 0.5f + 0.5f * std::sin(p.y * 0.9f + std::sin(p.x * 0.05f + seed) * 3);
        const Colour c = Bright(Rgb(tone), 0.92f + 0.1f * grain);
        // d is negative inside the shape, so the outermost two pixels are the ones darkened.
        return d > -2 ? Bright(c, 0.7f) : c;
    };
}

// Call this before drawing the piece itself: the strip starts 4 pixels above y, and the piece then
// hides that part, leaving only what shows below and 6 pixels to each side.
void Shadow(Canvas& c, float left, float right, float y, float depth)
{
    c.Fill(Rect(left - 6, y - 4, right + 6, y + depth, depth / 2), Rgb(0x000000, 0.22f));
}

void Walls(Canvas& c)
{
    // This fill is opaque and covers the whole wall, so the panelling, the window and the
    // furniture have to come after it.
    c.Fill(Rect(0, 0, 800, kFloor), [](Vec p, float) {
        const bool stripe = int(p.x / 24) % 2 == 0;
        const Colour base = Lerp(Rgb(0xF6E8CC), Rgb(0xE8D2AC), std::clamp(p.y / kFloor, 0.0f, 1.0f));
        // The lamp's warm light from the ceiling's middle.
        const float dx = (p.x - 400) / 420, dy = p.y / 380;
        // Falls from 1 at the middle of the ceiling to 0 on an ellipse reaching 420 pixels
        // sideways and 380 down. The max keeps the corners beyond it from going negative, so
        // brightness stays between 0.86 and 1.06.
        const float light = std::max(0.0f, 1 - std::sqrt(dx * dx + dy * dy));
        return Bright(stripe ? base : Bright(base, 0.96f), 0.86f + 0.2f * light);
    });
    // The wainscot and the skirting board.
    c.Fill(Rect(0, kFloor - 92, 800, kFloor), Vertical(0xB98A5A, 0x9A6E44, kFloor - 92, kFloor));
    // Sixteen panels, one every 50 pixels, each 38 wide with a gap of 12 to its neighbour.
    for (int x = 0; x < 800; x += 50)
        c.Fill(Rect(float(x) + 6, kFloor - 84, float(x) + 44, kFloor - 10, 3), Rgb(0x000000, 0.08f));
    // Drawn after the wainscot because it covers the seam at kFloor - 92.
    c.Fill(Rect(0, kFloor - 96, 800, kFloor - 90), Rgb(0x7A5434));
    c.Fill(Rect(0, 0, 800, 10), Rgb(0xD8C09C));
}

void Floor(Canvas& c)
{
    c.Fill(Rect(0, kFloor, 800, 600), [](Vec p, float) {
        // Boards are 22 pixels high: y = 470 lies 50 below the wall, which gives row 2.
        const int row = int((p.y - kFloor) / 22);
        const float offset = float(row % 3) * 70;
        // The first 1.2 pixels of a row form the long joint, and the cross joints come every 210
        // pixels. The offset moves them by 70 from row to row, so row 0 has one at x = 210 and row
        // 1 at 140 and 350, and the pattern repeats after three rows.
        const bool joint = std::fmod(p.y - kFloor, 22.0f) < 1.2f || std::fmod(p.x + offset, 210.0f) < 1.2f;
        const Colour board = Lerp(Rgb(0xB07A48), Rgb(0x8A5A34), std::clamp((p.y - kFloor) / 180, 0.0f, 1.0f));
        const float grain = 0.5f + 0.5f * std::sin(p.x * 0.08f + float(row) * 1.7f);
        return joint ? Bright(board, 0.7f) : Bright(board, 0.94f + 0.08f * grain);
    });
    c.Fill(Rect(0, kFloor, 800, kFloor + 6), Rgb(0x000000, 0.18f));
    // The round rug in the middle of the room.
    const Vec centre{420, 520};
    // Builds an ellipse as a distance function: the scaled radius less 1, times the shorter half
    // axis. It is negative inside and zero on the edge, but exact only along the short axis. For
    // 190 x 62, a point 19 pixels inside the right tip gives about -6.2.
    const auto rug = [=](float rx, float ry) {
        return [=](Vec p) {
            const float dx = (p.x - centre.x) / rx, dy = (p.y - centre.y) / ry;
            return (std::sqrt(dx * dx + dy * dy) - 1) * std::min(rx, ry);
        };
    };
    // The three ellipses go from largest to smallest, so each leaves only a border of the one
    // beneath: 16 pixels at the sides and 8 at the top for the outermost.
    c.Fill(rug(190, 62), Rgb(0xA8384C));
    c.Fill(rug(174, 54), Rgb(0xE8C070));
    c.Fill(rug(160, 48), [=](Vec p, float) {
        const float dx = (p.x - centre.x) / 160, dy = (p.y - centre.y) / 48;
        const float r = std::sqrt(dx * dx + dy * dy);
        // r runs from 0 at the centre to 1 at the edge, so this makes five pairs of rings. At r =
        // 0.32 the product is 1.6, whose fraction 0.6 picks the darker red.
        return std::fmod(r * 5, 1.0f) < 0.5f ? Rgb(0xC04A5A) : Rgb(0xB03E50);
    });
}

void Window(Canvas& c)
{
    // The window is no button, so its edges are plain numbers here instead of an Area.
    const float l = 318, t = 40, r = 548, b = 196;
    c.Fill(Rect(l - 10, t - 10, r + 10, b + 14, 4), Rgb(0xFFFFFF));
    c.Fill(Rect(l, t, r, b), Vertical(0x2A3C78, 0xF0A070, t, b));
    // The town's roofs against the evening sky, and the first star.
    c.Fill(Polygon({{l, b}, {l, b - 30}, {l + 40, b - 52}, {l + 80, b - 30}, {l + 80, b - 44}, {l + 120, b - 64},
                    {l + 160, b - 40}, {l + 200, b - 58}, {r, b - 34}, {r, b}}),
           Rgb(0x3A2A48));
    // The lit windows lie inside the dark roofs and must be painted after them.
    for (const Vec w : {Vec{l + 30, b - 24}, Vec{l + 110, b - 34}, Vec{l + 186, b - 28}})
        c.Fill(Rect(w.x, w.y, w.x + 8, w.y + 8), Rgb(0xFFD878));
    c.Fill(Star({l + 180, t + 30}, 4, 6, 2, 0), Rgb(0xFFFFFF, 0.9f));
    // The bars come after the sky, the roofs and the star so that they pass in front of the view.
    c.Fill(Rect((l + r) / 2 - 3, t, (l + r) / 2 + 3, b), Rgb(0xFFFFFF));
    c.Fill(Rect(l, (t + b) / 2 - 3, r, (t + b) / 2 + 3), Rgb(0xFFFFFF));
    // The curtains, gathered to the sides.
    for (const float side : {-1.0f, 1.0f}) {
        // side is -1 for the left curtain and 1 for the right. Multiplying the offsets by it
        // mirrors one outline: the inner edge swings 10 pixels towards the middle on either side,
        // from 344 to 354 on the left and from 522 to 512 on the right.
        const float edge = side < 0 ? l - 22 : r + 22;
        const float inner = side < 0 ? l + 26 : r - 26;
        c.Fill(Polygon({{edge, t - 18}, {inner, t - 18}, {inner - side * 10, b - 40}, {edge + side * 4, b + 30},
                        {edge, b + 30}}),
               [=](Vec p, float) {
                   const float fold = 0.5f + 0.5f * std::sin(p.x * 0.5f);
                   return Bright(Rgb(0xC0484C), 0.8f + 0.25f * fold);
               });
    }
    // The rod comes last, as it overlaps the top two pixels of both curtains.
    c.Fill(Rect(l - 34, t - 24, r + 34, t - 16, 3), Rgb(0x6A4428));
}

void ExitDoor(Canvas& c)
{
    // The door is drawn down to kFloor and not to the end of its Area, which reaches y = 470. The
    // button therefore also takes in the doormat on the floor.
    const Area a = kExit;
    c.Fill(Rect(float(a.x), float(a.y), float(a.x + a.w), kFloor + 2), Rgb(0x6A4428));
    c.Fill(Rect(float(a.x + 8), float(a.y + 8), float(a.x + a.w - 8), kFloor), Wood(0xA0683C, 1));
    for (const float y : {float(a.y) + 24, float(a.y) + 150})
        c.Fill(Rect(float(a.x) + 20, y, float(a.x + a.w) - 20, y + 110, 4), Rgb(0x000000, 0.12f));
    c.Fill(Circle({float(a.x + a.w) - 22, float(a.y) + 170}, 6), Rgb(0xF0C850));
    c.Fill(Rect(float(a.x) + 26, float(a.y) - 2, float(a.x + a.w) - 26, float(a.y) + 16, 3), Rgb(0x30A050));
    CentredCaption(c, "EXIT", 12, float(a.x) + float(a.w) / 2, float(a.y) + 7, Rgb(0xFFFFFF), Rgb(0x1A6030));
    // The doormat.
    c.Fill(Rect(float(a.x) - 4, kFloor + 4, float(a.x + a.w) + 4, kFloor + 22, 4), Rgb(0x5A6A3A));
}

void ClothesPress(Canvas& c)
{
    const Area a = kPress;
    const float l = float(a.x), t = float(a.y), r = float(a.x + a.w), b = float(a.y + a.h);
    Shadow(c, l, r, b, 10);
    c.Fill(Rect(l - 6, t - 12, r + 6, t + 6, 3), Rgb(0x7A4A2A));
    c.Fill(Rect(l, t, r, b, 2), Wood(0xB07040, 2));
    for (int d = 0; d < 2; ++d) {
        // The width inside an 8 pixel margin is halved, and each door gives up 4 pixels at its
        // right for the gap. With the press from 146 to 276, the doors span 154 to 207 and 211 to
        // 264.
        const float dl = l + 8 + float(d) * (r - l - 16) / 2, dr = dl + (r - l - 16) / 2 - 4;
        c.Fill(Rect(dl, t + 10, dr, b - 44, 3), Wood(0xC08050, float(d) + 3));
        c.Fill(Rect(dl + 10, t + 24, dr - 10, t + 120, 3), Rgb(0xFFFFFF, 0.1f));
        // The left door has its handle near its right edge and the right door near its left, so
        // the two meet at the middle.
        c.Fill(Rect(d == 0 ? dr - 10 : dl + 6, t + 130, d == 0 ? dr - 6 : dl + 10, t + 170, 2), Rgb(0xF0C850));
    }
    c.Fill(Rect(l + 8, b - 38, r - 8, b - 8, 3), Wood(0xA06638, 5));
    c.Fill(Rect((l + r) / 2 - 14, b - 26, (l + r) / 2 + 14, b - 20, 2), Rgb(0xF0C850));
    // A hat box on top.
    c.Fill(Rect(l + 74, t - 36, r - 12, t - 12, 4), Vertical(0xF0A0B0, 0xC87080, t - 36, t - 12));
    c.Fill(Rect(l + 74, t - 27, r - 12, t - 23), Rgb(0xFFFFFF, 0.7f));
}

void Desk(Canvas& c)
{
    const Area a = kDesk;
    const float l = float(a.x), t = float(a.y), r = float(a.x + a.w), b = float(a.y + a.h);
    Shadow(c, l, r, b, 10);
    // The screen and its stand.
    c.Fill(Rect(l + 34, t, r - 34, t + 74, 5), Rgb(0x303038));
    c.Fill(Rect(l + 40, t + 6, r - 40, t + 66, 3), Vertical(0x3C8CE0, 0x60C8F0, t + 6, t + 66));
    c.Fill(Rect(l + 48, t + 16, l + 100, t + 22, 2), Rgb(0xFFFFFF, 0.7f));
    c.Fill(Rect(l + 48, t + 30, l + 86, t + 36, 2), Rgb(0xFFFFFF, 0.5f));
    c.Fill(Rect(l + 48, t + 44, l + 92, t + 50, 2), Rgb(0xFFFFFF, 0.5f));
    c.Fill(Rect((l + r) / 2 - 6, t + 74, (l + r) / 2 + 6, t + 90), Rgb(0x404048));
    c.Fill(Rect((l + r) / 2 - 24, t + 88, (l + r) / 2 + 24, t + 94, 2), Rgb(0x404048));
    // The desk top, the keyboard and a mug.
    c.Fill(Rect(l, t + 94, r, t + 106, 2), Wood(0x8A5A34, 6));
    // The keyboard lies within the height of the desk top and would vanish if it were drawn before
    // it.
    c.Fill(Rect(l + 36, t + 96, r - 50, t + 102, 2), Rgb(0xE8E8EC));
    c.Fill(Rect(r - 30, t + 80, r - 16, t + 96, 2), Rgb(0xE05050));
    c.Fill(Rect(l + 6, t + 106, l + 16, b, 1), Wood(0x7A4A2A, 7));
    c.Fill(Rect(r - 60, t + 106, r - 6, b, 2), Wood(0x9A6838, 8));
    for (int k = 0; k < 3; ++k)
        c.Fill(Rect(r - 40, t + 120 + float(k) * 20, r - 26, t + 124 + float(k) * 20, 2), Rgb(0xF0C850));
}

void Television(Canvas& c)
{
    const Area a = kTv;
    const float l = float(a.x), t = float(a.y), r = float(a.x + a.w), b = float(a.y + a.h);
    Shadow(c, l, r, b, 10);
    c.Fill(Rect(l + 4, t, r - 4, t + 80, 6), Rgb(0x2A2A30));
    c.Fill(Rect(l + 12, t + 8, r - 12, t + 70, 3), [=](Vec p, float) {
        // Every third pixel row is a tenth darker, which gives the picture its scan lines.
        const float scan = std::fmod(p.y, 3.0f) < 1 ? 0.9f : 1.0f;
        // The blend has no clamp; it stays within 0 to 1 because the screen runs only from t + 8
        // to t + 70.
        return Bright(Lerp(Rgb(0x70D0A0), Rgb(0x3070C0), (p.y - t) / 70), scan);
    });
    c.Fill(Star({(l + r) / 2, t + 38}, 5, 14, 6, 0), Rgb(0xFFF0A0, 0.9f));
    c.Fill(Rect(l, t + 92, r, b, 3), Wood(0x8A5A34, 9));
    c.Fill(Rect(l + 8, t + 100, (l + r) / 2 - 3, b - 8, 2), Wood(0xA06838, 10));
    c.Fill(Rect((l + r) / 2 + 3, t + 100, r - 8, b - 8, 2), Wood(0xA06838, 11));
    c.Fill(Rect(l + 20, t + 80, l + 28, t + 92), Rgb(0x404048));
    c.Fill(Rect(r - 28, t + 80, r - 20, t + 92), Rgb(0x404048));
}

void BookShelf(Canvas& c)
{
    const Area a = kShelf;
    const float l = float(a.x), t = float(a.y), r = float(a.x + a.w), b = float(a.y + a.h);
    Shadow(c, l, r, b, 10);
    c.Fill(Rect(l, t, r, b, 2), Wood(0x7A4A2A, 12));
    const std::uint32_t covers[] = {0xC04040, 0x3C78C0, 0xE0B040, 0x40A060, 0x8A50B0, 0xE07030, 0x5090A0};
    // Each book takes three numbers in a fixed order: width, height, cover. One more call to
    // Next() anywhere in the loop would change the books after it.
    Scatter pick(7);
    for (int shelf = 0; shelf < 4; ++shelf) {
        // A shelf takes 74 pixels: 66 for the books and 8 for the board below. The fourth board
        // ends at t + 304, still inside the 310 of the Area.
        const float top = t + 8 + float(shelf) * 74, bottom = top + 66;
        c.Fill(Rect(l + 6, top, r - 6, bottom), Rgb(0x4A2C18));
        float x = l + 8;
        // Stopping at r - 16 while cutting books off at r - 8 leaves even the last one more than 8
        // pixels wide, enough for its label, which is inset 2 on both sides.
        while (x < r - 16) {
            const float w = 8 + std::floor(pick.Next() * 8);
            const float h = 44 + std::floor(pick.Next() * 20);
            // The remainder keeps the index inside the seven covers even if the product reaches 7.
            const std::uint32_t cover = covers[int(pick.Next() * 7) % 7];
            // The mask can only clear bits, so the right side of a spine is never brighter than
            // its left: 0xC04040 fades to 0x800000.
            c.Fill(Rect(x, bottom - h, std::min(x + w, r - 8), bottom, 1), Horizontal(cover, cover & 0xA0A0A0, x, x + w));
            c.Fill(Rect(x + 2, bottom - h + 8, std::min(x + w, r - 8) - 2, bottom - h + 11), Rgb(0xFFFFFF, 0.5f));
            x += w + 1;
        }
        c.Fill(Rect(l + 2, bottom, r - 2, bottom + 8), Wood(0x9A6838, float(shelf)));
    }
    // The letters in their rack on the top.
    c.Fill(Rect(l + 30, t - 26, r - 30, t, 3), Rgb(0xF4F0E8));
    c.Fill(Polygon({{l + 30, t - 26}, {(l + r) / 2, t - 12}, {r - 30, t - 26}}), Rgb(0xD8D0C0));
    c.Fill(Circle({(l + r) / 2, t - 12}, 4), Rgb(0xD04040));
}

void ShopDoor(Canvas& c)
{
    // Only the corner and width are used for the painting; the height serves the button, which
    // reaches below the door over its mat. The sign hangs above the Area and so lies outside the
    // button.
    const Area a = kShop;
    const float l = float(a.x), t = float(a.y), r = float(a.x + a.w);
    c.Fill(Rect(l, t, r, kFloor + 2), Rgb(0x2E6A44));
    c.Fill(Rect(l + 6, t + 6, r - 6, kFloor), Vertical(0x48A070, 0x347A54, t, kFloor));
    c.Fill(Rect(l + 14, t + 30, r - 14, t + 120, 4), Vertical(0xD8F0FF, 0x90C0E0, t + 30, t + 120));
    c.Fill(Circle({l + 14, t + 170}, 5), Rgb(0xF0C850));
    c.Fill(Rect(l - 4, t - 30, r + 4, t - 6, 4), Rgb(0xF07090));
    CentredCaption(c, "SHOP", 12, (l + r) / 2, t - 18, Rgb(0xFFFFFF), Rgb(0xA03050));
    c.Fill(Rect(l - 4, kFloor + 4, r + 4, kFloor + 20, 4), Rgb(0x6A3A5A));
}

void MusicPlayer(Canvas& c)
{
    const Area a = kPlayer;
    const float l = float(a.x), t = float(a.y), r = float(a.x + a.w), b = float(a.y + a.h);
    Shadow(c, l, r, b, 12);
    for (const float x : {l, r - 34}) {
        c.Fill(Rect(x, t + 10, x + 34, b, 4), Rgb(0x303038));
        c.Fill(Circle({x + 17, t + 36}, 11), Rgb(0x505058));
        c.Fill(Circle({x + 17, t + 36}, 5), Rgb(0x202028));
        c.Fill(Circle({x + 17, t + 70}, 9), Rgb(0x505058));
    }
    // The deck fills the space between the two speakers of 34 pixels, with a gap of 4 on each
    // side.
    c.Fill(Rect(l + 38, t + 30, r - 38, b, 4), Vertical(0xC0C0C8, 0x808088, t + 30, b));
    c.Fill(Rect(l + 44, t + 40, r - 44, t + 56, 2), Rgb(0x204030));
    c.Fill(Rect(l + 48, t + 44, l + 80, t + 52, 1), Rgb(0x60F0A0));
    for (int k = 0; k < 3; ++k)
        c.Fill(Circle({l + 52 + float(k) * 13, t + 74}, 4), Rgb(0x303038));
    // Two notes in the air.
    for (const Vec n : {Vec{l + 56, t - 4}, Vec{l + 84, t - 16}}) {
        // The notes and their stems rise above the top of the Area, so the hover rim does not
        // enclose them.
        c.Fill(Circle(n, 4), Rgb(0xE05080));
        c.Fill(Rect(n.x + 3, n.y - 16, n.x + 5, n.y), Rgb(0xE05080));
    }
}

void Chest(Canvas& c)
{
    const Area a = kChest;
    const float l = float(a.x), t = float(a.y), r = float(a.x + a.w), b = float(a.y + a.h);
    Shadow(c, l, r, b, 12);
    c.Fill(Rect(l, t + 34, r, b, 4), Wood(0xA8683C, 13));
    // The lid overlaps the body by 6 pixels and is drawn after it, so that its lower edge hides
    // the top of the body. The straps and the lock cross that seam and follow later.
    c.Fill(Rect(l - 2, t + 4, r + 2, t + 40, 14), Wood(0xB87848, 14));
    for (const float x : {l + 22, r - 28})
        c.Fill(Rect(x, t + 4, x + 8, b, 2), Rgb(0xD8B048));
    c.Fill(Rect((l + r) / 2 - 12, t + 30, (l + r) / 2 + 12, t + 54, 3), Rgb(0xF0C850));
    c.Fill(Circle({(l + r) / 2, t + 42}, 4), Rgb(0x604010));
}

platform::Image Room()
{
    // Painted from back to front, each call covering what earlier ones left. The size must stay
    // 800 x 600, since the Areas and the wall and floor fills are given in those pixels.
    Canvas c(800, 600);
    Walls(c);
    Window(c);
    // The ceiling lamp.
    c.Fill(Rect(398, 0, 402, 16), Rgb(0x6A4428));
    c.Fill(Polygon({{370, 36}, {430, 36}, {414, 16}, {386, 16}}), Rgb(0xF0D090));
    c.Glow(Polygon({{370, 36}, {430, 36}, {414, 16}, {386, 16}}), Rgb(0xFFF0C0, 0.5f), 18);
    // The floor has to be down before any furniture: the shadows fall on it, the door frames reach
    // 2 pixels into it, and the music player and the chest stand partly over the rug.
    Floor(c);
    ExitDoor(c);
    ClothesPress(c);
    Desk(c);
    Television(c);
    BookShelf(c);
    ShopDoor(c);
    MusicPlayer(c);
    Chest(c);
    return c.ToImage();
}

// A piece of furniture's rim: warm while the pointer is over it, deeper
// while it is pressed.
platform::Image Rim(const Area& a, bool pressed)
{
    Canvas c(a.w, a.h);
    // The inset of 3 leaves room for the rim, whose outer edge lies 1.5 pixels beyond the box and
    // so still 1.5 inside the picture.
    const Sdf box = Rect(3, 3, float(a.w) - 3, float(a.h) - 3, 10);
    const Colour rim = pressed ? Rgb(0xE07020, 0.9f) : Rgb(0xFFE070, 0.95f);
    // The tint is kept faint because the furniture itself is in the room picture below and has to
    // show through.
    c.Fill(box, pressed ? Rgb(0x402000, 0.12f) : Rgb(0xFFF0C0, 0.1f));
    // Growing the box by 1.5 and cutting away the box shrunk by 1.5 leaves a band 3 pixels wide,
    // centred on its edge.
    c.Fill(Minus(Grown(box, 1.5f), Grown(box, -1.5f)), rim);
    c.Glow(Grown(box, -2), WithAlpha(rim, 0.45f), 8);
    return c.ToImage();
}

// The caller picks the width to suit the piece, for example 120 for the press of 130. The pressed
// face takes darker colours and sets its word one pixel lower, so that it seems to sink.
platform::Image Plaque(int w, const std::string& word, bool pressed)
{
    Canvas c(w, kPlaqueH);
    const Sdf tag = Rect(1, 1, float(w) - 1, float(kPlaqueH) - 1, 8);
    c.Fill(tag, pressed ? Vertical(0xE08030, 0xB05018, 0, float(kPlaqueH)) : Vertical(0xFFF0A0, 0xF0B848, 0, float(kPlaqueH)));
    c.Fill(Minus(tag, Grown(tag, -1.5f)), Rgb(pressed ? 0x803010 : 0xA06820));
    CentredCaption(c, word, 14, float(w) / 2, float(kPlaqueH) / 2 + (pressed ? 1 : 0),
                   Rgb(pressed ? 0xFFFFFF : 0x5A3410), Rgb(pressed ? 0x803010 : 0xFFF8D8, 0.8f));
    return c.ToImage();
}

platform::Image Arrow(bool pressed)
{
    Canvas c(kArrowW, kArrowH);
    // A drop of 4 brings the tip from 26 to 30, the full height of the picture; a larger one would
    // cut it off.
    const float drop = pressed ? 4 : 0;
    const Sdf arrow = Polygon({{6, 4 + drop}, {30, 4 + drop}, {30, 10 + drop}, {18, 26 + drop}, {6, 10 + drop}});
    c.Glow(arrow, Rgb(pressed ? 0xF08030 : 0xFFF0A0, 0.6f), 4);
    if (pressed)
        c.Fill(arrow, Rgb(0xE06820));
    else
        c.Fill(arrow, Vertical(0xFFF4A0, 0xF0B040, 4, 26));
    return c.ToImage();
}

} // namespace

// Collects 42 pictures in memory, two for the room, 24 furniture faces and 16 plaques and arrows,
// and then writes the folder in a single call whose result is returned.
bool WriteHousePictures(const std::filesystem::path& datas)
{
    std::vector<SamplePicture> pictures = {{"HouseRoom.an", One(Room())}, {"empty.an", One(Clear(8, 8))}};
    // The names are the stems of the files, so "Exit" yields "ExitNormal.an", "ExitHover.an" and
    // "ExitPushed.an".
    const std::pair<const char*, Area> furniture[] = {{"Exit", kExit},     {"Press", kPress}, {"Desk", kDesk},
                                                      {"Tv", kTv},         {"Shelf", kShelf}, {"Shop", kShop},
                                                      {"Player", kPlayer}, {"Chest", kChest}};
    for (const auto& [name, area] : furniture) {
        // The resting face is clear because the room picture already shows the furniture; it still
        // has the full size of the button.
        pictures.push_back({std::string(name) + "Normal.an", One(Clear(area.w, area.h))});
        pictures.push_back({std::string(name) + "Hover.an", One(Rim(area, false))});
        pictures.push_back({std::string(name) + "Pushed.an", One(Rim(area, true))});
    }
    // Plaque lit, plaque pressed, arrow lit, arrow pressed of the clothes
    // press (0 to 3), the desk (4, 5) and the exit (6 to 9); the music
    // player's plaque (10, 11); the bookshelf's plaque and arrow lit (12,
    // 13), then pressed (14, 15).
    const auto plaque = [&](int n, int w, const char* word, bool pressed) {
        // The number goes into the name without leading zeros, so 7 gives "HouseButton7.an". Each
        // number from 0 to 15 is used once below, and a repeated one would put two pictures of the
        // same name in the list.
        pictures.push_back({"HouseButton" + std::to_string(n) + ".an", One(Plaque(w, word, pressed))});
    };
    const auto arrow = [&](int n, bool pressed) {
        pictures.push_back({"HouseButton" + std::to_string(n) + ".an", One(Arrow(pressed))});
    };
    plaque(0, kPress.w - 10, "衣柜", false);
    plaque(1, kPress.w - 10, "衣柜", true);
    arrow(2, false);
    arrow(3, true);
    plaque(4, kDesk.w - 10, "电脑", false);
    plaque(5, kDesk.w - 10, "电脑", true);
    plaque(6, kExit.w, "出口", false);
    plaque(7, kExit.w, "出口", true);
    arrow(8, false);
    arrow(9, true);
    plaque(10, kPlayer.w - 10, "音响", false);
    plaque(11, kPlayer.w - 10, "音响", true);
    // From here the order changes: the bookshelf has both lit pictures first and then both pressed
    // ones, where the press and the exit pair lit with pressed for each shape.
    plaque(12, kShelf.w, "书架", false);
    arrow(13, false);
    plaque(14, kShelf.w, "书架", true);
    arrow(15, true);
    return WritePictureFolder(datas, "MyHouse", pictures);
}
