// The house wardrobe in warm walnut: a wooden pane with a brass rim and a
// lighter title board, a mirror in a carved frame for the avatar, the inner
// cabinet with its hanging rails (the clothes) or its shelf boards (the
// other items), dark recessed wells under the previews, clear frames over
// them that glow when hovered and turn brass when chosen, a green tag on
// worn clothes and a red ribbon on expired ones, and wooden buttons and
// tabs.
#include "tools/sampleinstall/HouseDlgPictures.h"

#include "tools/sampleinstall/Paint.h"
#include "tools/sampleinstall/PictureParts.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace paint;
using namespace parts;

// The grain of walnut at a pixel: slow waves along x, a few darker streaks.
float Grain(Vec p, float seed)
{
    const float wave = std::sin(p.y * 0.21f + std::sin(p.x * 0.018f + seed) * 2.6f + seed);
    const float streak = std::sin(p.y * 0.9f + std::sin(p.x * 0.05f + seed * 3) * 1.5f);
    return 0.5f + 0.3f * wave + 0.2f * streak * streak * streak;
}

Colour Wood(Vec p, std::uint32_t light, std::uint32_t dark, float seed)
{
    return Lerp(Rgb(dark), Rgb(light), std::clamp(Grain(p, seed), 0.0f, 1.0f));
}

// The dialog's pane: wood with a lighter title board, a brass rim and an
// inner bevel.
platform::Image WoodPane(int w, int h)
{
    Canvas c(w, h);
    const Sdf body = WholeBox(float(w), float(h), 14);
    c.Fill(body, [&](Vec p, float) {
        const Colour wood = Wood(p, 0x7A4A26, 0x4A2A12, 0.7f);
        // Darker towards the foot, as if lit from above.
        return Bright(wood, 1.05f - 0.25f * p.y / float(h));
    });
    const Sdf board = Box({float(w) / 2, 20}, {float(w) / 2 - 10, 14}, 8);
    c.Fill(board, [&](Vec p, float) { return Wood(p, 0xA06A38, 0x6E4220, 2.1f); });
    c.Fill(Minus(board, Grown(board, -1.2f)), Rgb(0xE8C078, 0.8f));
    c.Fill(Minus(Grown(body, -5), Grown(body, -6.2f)), Rgb(0x2A1608, 0.7f));
    c.Fill(Minus(body, Grown(body, -2.4f)), [&](Vec p, float) {
        return Lerp(Rgb(0xF4D890), Rgb(0xB08030), p.y / float(h));
    });
    return c.ToImage();
}

// A mirror in a carved frame: pale glass with a diagonal sheen.
platform::Image Mirror(int w, int h)
{
    Canvas c(w, h);
    const Sdf frame = WholeBox(float(w), float(h), 30);
    c.Fill(frame, [&](Vec p, float) { return Wood(p, 0x9A6230, 0x5A3214, 1.3f); });
    c.Fill(Minus(frame, Grown(frame, -1.6f)), Rgb(0xE8C078, 0.9f));
    const Sdf glass = Grown(frame, -7);
    c.Fill(glass, [&](Vec p, float) {
        const float t = p.y / float(h);
        Colour g = Lerp(Rgb(0xDCE8F0), Rgb(0x8AA4B8), t);
        // Two soft bands of light across the glass.
        const float d = (p.x + p.y * 0.6f) / float(w);
        const float sheen = std::max(0.0f, 1 - std::abs(d - 0.55f) * 9) * 0.35f +
                            std::max(0.0f, 1 - std::abs(d - 0.85f) * 14) * 0.2f;
        return Lerp(g, Rgb(0xFFFFFF), sheen);
    });
    c.Fill(Minus(glass, Grown(glass, -1.4f)), Rgb(0x3A2410, 0.8f));
    return c.ToImage();
}

// A well sunk into the wood, lit softly from below.
platform::Image Well(int w, int h, float radius)
{
    Canvas c(w, h);
    const Sdf body = WholeBox(float(w), float(h), radius);
    c.Fill(body, [&](Vec p, float) {
        const float dx = (p.x - float(w) / 2) / float(w), dy = (p.y - float(h) * 0.8f) / float(h);
        const float light = std::max(0.0f, 1 - 4.4f * (dx * dx + dy * dy));
        return Lerp(Rgb(0x24140A, 0.94f), Rgb(0x6A4424, 0.94f), light);
    });
    c.Fill(Minus(body, Grown(body, -1.2f)), Rgb(0xC89858, 0.85f));
    return c.ToImage();
}

// A frame over a well, clear inside.
platform::Image WellFrame(int w, int h, float radius, std::uint32_t rim, float width, float glow)
{
    Canvas c(w, h);
    const Sdf body = WholeBox(float(w), float(h), radius, 1.5f);
    if (glow > 0)
        c.Glow(Minus(Grown(body, -width), Grown(body, -width - 1)), Rgb(rim, 0.5f), glow);
    c.Fill(Minus(body, Grown(body, -width)), Rgb(rim));
    return c.ToImage();
}

std::vector<SamplePicture> FrameSet(const std::string& stem, int w, int h, float radius, const char* on)
{
    return {
        {stem + "Normal.an", One(Clear(w, h))},
        {stem + "Hover.an", One(WellFrame(w, h, radius, 0xFFE8B0, 1.6f, 3))},
        {stem + on + ".an", One(WellFrame(w, h, radius, 0xF0B840, 2.2f, 4))},
        {stem + "Gray.an", One(Clear(w, h))},
    };
}

// The inside of the cabinet: dark wood behind two rows, with a brass rail
// over each row (clothes hang) or a shelf board under it (other items).
platform::Image Cabinet(int w, int h, bool rails)
{
    Canvas c(w, h);
    const Sdf body = WholeBox(float(w), float(h), 10);
    c.Fill(body, [&](Vec p, float) { return Bright(Wood(p, 0x4A2C16, 0x2A160A, 3.3f), 0.9f); });
    for (const float row : {8.0f, 100.0f}) {
        if (rails) {
            const Sdf rail = Box({float(w) / 2, row + 4}, {float(w) / 2 - 12, 2.2f}, 2);
            c.Fill(rail, [&](Vec p, float) { return Lerp(Rgb(0xFFF0B0), Rgb(0xA07020), (p.y - row - 2) / 5); });
            for (int k = 0; k < 4; ++k) {
                // A hanger's hook over each place.
                const float x = 46 + 74 * float(k);
                c.Fill(Ring({x, row + 3}, 3.2f, 0.9f), Rgb(0xD8D0C0, 0.9f));
            }
        } else {
            const Sdf board = Box({float(w) / 2, row + 80}, {float(w) / 2 - 6, 4}, 2);
            c.Fill(board, [&](Vec p, float) { return Wood(p, 0xB07840, 0x7A4A22, 5.5f); });
            c.Fill(Box({float(w) / 2, row + 85}, {float(w) / 2 - 6, 1.2f}, 1), Rgb(0x100804, 0.6f));
        }
    }
    c.Fill(Minus(body, Grown(body, -1.6f)), Rgb(0xC89858, 0.9f));
    return c.ToImage();
}

// A small pill of a colour with its word.
platform::Image Tag(int w, int h, std::uint32_t light, std::uint32_t dark, const char* word)
{
    Canvas c(w, h);
    const Sdf body = WholeBox(float(w), float(h), float(h) / 2 - 1);
    c.Fill(body, [&](Vec p, float) { return Lerp(Rgb(light), Rgb(dark), p.y / float(h)); });
    c.Fill(Minus(body, Grown(body, -1.0f)), Rgb(0xFFFFFF, 0.7f));
    if (word)
        CentredCaption(c, word, 11, float(w) / 2, float(h) / 2, Rgb(0xFFFFFF), Rgb(0x102010, 0.8f));
    return c.ToImage();
}

std::vector<SamplePicture> WoodTabs(const std::string& stem, int w, int h)
{
    return {
        {stem + "Off.an", One(Face(w, h, 0xFF7A4A26u, 0xFF4E2C14u, 0xFFC89858u, 7))},
        {stem + "Hover.an", One(Face(w, h, 0xFF9A6234u, 0xFF6A3E1Cu, 0xFFF4D890u, 7))},
        {stem + "On.an", One(Face(w, h, 0xFFF0C060u, 0xFFB07820u, 0xFFFFF0C0u, 7))},
        {stem + "Gray.an", One(Face(w, h, 0xFF5E5650u, 0xFF423C38u, 0xFF807870u, 7, 0.8f))},
    };
}

} // namespace

std::vector<SamplePicture> HouseCabinetDlgPictures()
{
    std::vector<SamplePicture> pictures = {
        {"CabPanel.an", One(WoodPane(640, 410))},
        {"CabMirror.an", One(Mirror(160, 324))},
        {"CabPartBack.an", One(Well(48, 48, 7))},
        {"CabSlotBack.an", One(Well(68, 68, 8))},
        {"CabShelf.an", One(Cabinet(308, 196, true))},
        {"CabShelfOther.an", One(Cabinet(308, 196, false))},
        {"CabWorn.an", One(Tag(28, 16, 0x58D070, 0x208838, "穿着"))},
        {"CabExpired.an", One(Tag(64, 16, 0xF05848, 0xA01820, nullptr))},
    };
    for (auto set : {FrameSet("CabPart", 48, 48, 7, "Pushed"), FrameSet("CabSlot", 68, 68, 8, "On"),
                     WoodTabs("CabTab", 80, 26),
                     ButtonSet("CabClose", 26, 26, 13, Hue{0xFFE05050u, 0xFF982020u, 0xFFFFC0C0u}),
                     ButtonSet("CabPage", 24, 22, 6, Hue{0xFF9A6234u, 0xFF5E3618u, 0xFFF4D890u}),
                     ButtonSet("CabBtn", 70, 26, 8, Hue{0xFFA86C38u, 0xFF6A3E1Cu, 0xFFF4D890u})})
        pictures.insert(pictures.end(), set.begin(), set.end());
    return pictures;
}
