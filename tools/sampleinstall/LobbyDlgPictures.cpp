// The pictures of the lobby's dialogs in the picture folder "lobbydlg":
// "QuickIntoDlg\" (the panel, the tray the icon strip runs in, the scroll
// bar, the description tray, the buttons and the icons "mode%dtrue.an" and
// "mode%dfalse.an" of the eight room modes the dialog offers),
// "RoomCreateDlg\" (its panel, fields and buttons) and, at the folder's top,
// those of the password dialog.
#include "tools/sampleinstall/LobbyDlgPictures.h"

#include "tools/sampleinstall/Paint.h"
#include "tools/sampleinstall/SamplePictures.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

using paint::Canvas;
using paint::Colour;
using paint::Sdf;
using paint::Vec;

constexpr int kIconW = 64, kIconH = 88;
// Where an icon's pictogram stands and how large it is drawn.
constexpr Vec kMark{32, 33};
constexpr float kMarkScale = 19;
constexpr float kPi = 3.14159265f;

std::vector<platform::Image> One(platform::Image image) { return {std::move(image)}; }

// A figure of a head over rounded shoulders, `size` pixels to the unit.
Sdf Person(Vec at, float size)
{
    return paint::Union(paint::Circle({at.x, at.y - 0.42f * size}, 0.3f * size),
                        paint::Box({at.x, at.y + 0.42f * size}, {0.48f * size, 0.36f * size}, 0.34f * size));
}

// A heart about a unit across, pointing down.
Sdf Heart(Vec at, float size, float angle)
{
    const Sdf unit = paint::Union(
        paint::Union(paint::Circle({-0.46f, -0.22f}, 0.5f), paint::Circle({0.46f, -0.22f}, 0.5f)),
        paint::Polygon({{-0.93f, -0.06f}, {0.93f, -0.06f}, {0, 0.92f}}));
    return paint::Placed(unit, at, size, angle);
}

// A note lane seen slanted away from the player, as the slant modes show it.
Sdf Lane(Vec at, float size)
{
    const Sdf unit = paint::Polygon({{-0.42f, -0.95f}, {0.42f, -0.95f}, {1.0f, 0.95f}, {-1.0f, 0.95f}});
    return paint::Placed(unit, at, size, 0);
}

Sdf Arrow(Vec at, float size, float angle) { return paint::Placed(paint::Polygon(paint::ArrowCorners()), at, size, angle); }

// One mode's pictogram, drawn in `ink` (white on a highlighted icon, grey
// on a plain one) with `accent` for its second colour; its gold parts shine
// only when `bright`.
void DrawMark(Canvas& canvas, int mode, const Colour& ink, const Colour& accent, bool bright)
{
    const Colour gold = paint::Lerp(ink, paint::Rgb(0xFFE040), bright ? 0.7f : 0.3f);
    const Vec c = kMark;
    const float s = kMarkScale;
    switch (mode) {
    case 0: { // any room: a die
        const Sdf die = paint::Placed(paint::Box({0, 0}, {0.8f, 0.8f}, 0.22f), c, s, -0.2f);
        Sdf pips = paint::Circle(c, 0.15f * s);
        for (const Vec offset : {Vec{-0.42f, -0.42f}, Vec{0.42f, 0.42f}, Vec{-0.42f, 0.42f}, Vec{0.42f, -0.42f}}) {
            const float cs = std::cos(-0.2f), sn = std::sin(-0.2f);
            const Vec p{c.x + (offset.x * cs - offset.y * sn) * s, c.y + (offset.x * sn + offset.y * cs) * s};
            pips = paint::Union(pips, paint::Circle(p, 0.15f * s));
        }
        canvas.Fill(paint::Minus(die, pips), ink);
        break;
    }
    case 1: // many dancers: three figures, the middle one in front
        canvas.Fill(paint::Union(Person({c.x - 0.72f * s, c.y + 0.08f * s}, 0.78f * s),
                                 Person({c.x + 0.72f * s, c.y + 0.08f * s}, 0.78f * s)),
                    paint::WithAlpha(ink, ink.a * 0.75f));
        canvas.Fill(paint::Grown(Person({c.x, c.y + 0.05f * s}, s), 1.5f), accent);
        canvas.Fill(Person({c.x, c.y + 0.05f * s}, s), ink);
        break;
    case 2: { // men against women: two figures and a bolt between
        canvas.Fill(Person({c.x - 0.62f * s, c.y + 0.05f * s}, 0.9f * s), paint::Lerp(ink, paint::Rgb(0x80C0FF), 0.45f));
        canvas.Fill(Person({c.x + 0.62f * s, c.y + 0.05f * s}, 0.9f * s), paint::Lerp(ink, paint::Rgb(0xFF90C8), 0.45f));
        const Sdf bolt = paint::Placed(
            paint::Polygon({{0.12f, -1.0f}, {-0.3f, 0.1f}, {0.0f, 0.1f}, {-0.14f, 1.0f}, {0.32f, -0.16f}, {0.02f, -0.16f}}),
            c, s, 0);
        canvas.Fill(paint::Grown(bolt, 1.2f), paint::Rgb(0x402000, ink.a));
        canvas.Fill(bolt, gold);
        break;
    }
    case 3: // couples: a heart
        canvas.Fill(Heart({c.x, c.y + 0.05f * s}, 1.05f * s, 0), ink);
        canvas.Fill(Heart({c.x - 0.28f * s, c.y - 0.2f * s}, 0.28f * s, 0), paint::WithAlpha(accent, 0.5f * ink.a));
        break;
    case 4: // slant: an arrow rising along a slanted lane
        canvas.Fill(paint::Minus(Lane(c, s), paint::Grown(Lane(c, s), 2.5f)), ink);
        canvas.Fill(Lane(c, s), paint::WithAlpha(ink, 0.25f * ink.a));
        canvas.Fill(Arrow({c.x, c.y + 0.05f * s}, 0.55f * s, 0), ink);
        break;
    case 5: // reverse keys: arrows pointing against each other
        canvas.Fill(Arrow({c.x - 0.45f * s, c.y}, 0.7f * s, 0), ink);
        canvas.Fill(Arrow({c.x + 0.45f * s, c.y}, 0.7f * s, kPi), paint::Lerp(ink, accent, 0.35f));
        break;
    case 6: // ShowTime: a star with its sparks
        if (bright)
            canvas.Glow(paint::Star(c, 5, 0.95f * s, 0.42f * s, 0), paint::Rgb(0xFFF0A0, 0.6f), 6);
        canvas.Fill(paint::Star(c, 5, 0.95f * s, 0.42f * s, 0), gold);
        for (const Vec spark : {Vec{-0.95f, -0.7f}, Vec{0.98f, -0.55f}, Vec{0.85f, 0.85f}})
            canvas.Fill(paint::Star({c.x + spark.x * s, c.y + spark.y * s}, 4, 0.25f * s, 0.07f * s, 0.3f), ink);
        break;
    default: // slant couples: a heart over a slanted lane
        canvas.Fill(paint::Minus(Lane(c, s), paint::Grown(Lane(c, s), 2.5f)), paint::WithAlpha(ink, 0.8f * ink.a));
        canvas.Fill(Lane(c, s), paint::WithAlpha(ink, 0.2f * ink.a));
        canvas.Fill(Heart({c.x, c.y + 0.1f * s}, 0.78f * s, -0.25f), ink);
        break;
    }
}

// A mode icon: a rounded tile in the mode's colour with its pictogram and
// its name. Highlighted, it is bright with a gold rim; plain, it is muted.
platform::Image ModeIcon(int mode, std::uint32_t rgb, const char* nameUtf8, bool highlighted)
{
    Canvas canvas(kIconW, kIconH);
    const Sdf tile = paint::Box({kIconW / 2.0f, kIconH / 2.0f}, {kIconW / 2.0f - 1.5f, kIconH / 2.0f - 1.5f}, 10);
    Colour base = paint::Rgb(rgb);
    if (!highlighted)
        base = paint::Bright(paint::Lerp(base, paint::Rgb(0x60687C), 0.6f), 0.7f);
    canvas.Fill(tile, [&](Vec p, float) {
        const float t = p.y / float(kIconH);
        Colour c = paint::Lerp(paint::Bright(base, 1.2f), paint::Bright(base, 0.45f), t);
        // A soft gloss over the upper half.
        const float gx = (p.x - 32) / 40, gy = (p.y - 10) / 30;
        const float gloss = std::max(0.0f, 1.0f - (gx * gx + gy * gy));
        return paint::Lerp(c, paint::Rgb(0xFFFFFF), (highlighted ? 0.3f : 0.12f) * gloss);
    });
    // The name's band at the foot of the tile.
    canvas.Fill(paint::Box({32, 75}, {28, 9}, 6), paint::Rgb(0x000000, highlighted ? 0.35f : 0.3f));
    const Colour ink = highlighted ? paint::Rgb(0xFFFFFF) : paint::Rgb(0xC8CCD8, 0.85f);
    const Colour accent = highlighted ? paint::Bright(paint::Rgb(rgb), 0.55f) : paint::Rgb(0x404858);
    if (highlighted)
        canvas.Glow(paint::Circle(kMark, 0.9f * kMarkScale), paint::Rgb(0xFFFFFF, 0.35f), 10);
    DrawMark(canvas, mode, ink, accent, highlighted);
    // The name at 12 pixels, or smaller where that would fill the band.
    int height = 12;
    auto name = paint::SetText(nameUtf8, height, {0, 0});
    while (name && name->width > 52 && height > 9)
        name = paint::SetText(nameUtf8, --height, {0, 0});
    if (name) {
        const float x = std::round((kIconW - name->width) / 2), y = std::round(75 - name->height / 2);
        const auto text = paint::SetText(nameUtf8, height, {x, y});
        canvas.Fill(paint::Grown(text->shape, 1.2f), paint::Rgb(0x101020, 0.7f));
        canvas.Fill(text->shape, highlighted ? paint::Rgb(0xFFF4C0) : paint::Rgb(0xD0D4E0));
    }
    const Sdf rim = paint::Minus(tile, paint::Grown(tile, highlighted ? -2.5f : -1.5f));
    canvas.Fill(rim, highlighted ? paint::Rgb(0xFFD860) : paint::Rgb(0x8890A8));
    return canvas.ToImage();
}

// A small arrow button of the scroll bar pointing left or right.
platform::Image ScrollArrow(bool right)
{
    Canvas canvas(16, 16);
    canvas.Fill(paint::Box({8, 8}, {7.5f, 7.5f}, 4), [](Vec p, float) {
        return paint::Lerp(paint::Rgb(0x6C98F0), paint::Rgb(0x3C64B8), p.y / 16);
    });
    canvas.Fill(Arrow({8, 8}, 5, right ? kPi / 2 : -kPi / 2), paint::Rgb(0xFFFFFF));
    return canvas.ToImage();
}

// The buttons every dialog of the folder shares, as the message box draws
// them.
std::vector<SamplePicture> Buttons(const std::string& prefix)
{
    const auto button = [](std::uint32_t top, std::uint32_t bottom, std::uint32_t edge) {
        return One(Panel(80, 26, top, bottom, edge, 8, 10));
    };
    return {{prefix + "BtnNormal.an", button(0xFF4C78D0u, 0xFF284C9Cu, 0xFFA0C0FFu)},
            {prefix + "BtnHover.an", button(0xFF6C98F0u, 0xFF3C64B8u, 0xFFD0E0FFu)},
            {prefix + "BtnPushed.an", button(0xFF284C9Cu, 0xFF3C64C0u, 0xFF80A0E0u)},
            {prefix + "BtnGray.an", button(0xFF808080u, 0xFF585858u, 0xFFA0A0A0u)}};
}

platform::Image DialogPanel(std::uint32_t w, std::uint32_t h)
{
    return Panel(w, h, 0xF0283C78u, 0xF0101838u, 0xFF8CA8E8u, 12, 28);
}

platform::Image Field(std::uint32_t w) { return Panel(w, 24, 0xFFFFFFFFu, 0xFFE4E8F4u, 0xFF5070B0u, 6, 0); }

} // namespace

bool WriteLobbyDlgPictures(const std::filesystem::path& datas)
{
    struct Mode {
        std::uint32_t rgb;
        const char* name;
    };
    // The icons in the dialog's order: any room, then the modes it asks for.
    const Mode modes[8] = {{0x9060F0, "任意"}, {0x3C8CF0, "多人"},    {0xF06040, "男女PK"}, {0xF05CA8, "情侣"},
                           {0x28B8A8, "倾斜"}, {0x58B838, "反键"}, {0xE8A020, "ShowTime"}, {0xC050E0, "倾斜情侣"}};
    std::vector<SamplePicture> pictures;
    const std::string quick = "QuickIntoDlg\\";
    for (int i = 0; i < 8; ++i) {
        pictures.push_back({quick + "mode" + std::to_string(i) + "true.an", One(ModeIcon(i, modes[i].rgb, modes[i].name, true))});
        pictures.push_back(
            {quick + "mode" + std::to_string(i) + "false.an", One(ModeIcon(i, modes[i].rgb, modes[i].name, false))});
    }
    // The icons' buttons lie over their pictures and take the mouse; they
    // show nothing of their own.
    platform::Image clear;
    clear.width = kIconW;
    clear.height = kIconH;
    clear.pixels.assign(std::size_t(kIconW) * kIconH, 0);
    pictures.push_back({quick + "IconHit.an", One(clear)});
    pictures.push_back({quick + "Panel.an", One(DialogPanel(380, 290))});
    pictures.push_back({quick + "StripBack.an", One(Panel(308, 100, 0xE00C1430u, 0xE0182648u, 0xFF5070B0u, 8, 0))});
    pictures.push_back({quick + "DescBack.an", One(Panel(308, 50, 0xC0101830u, 0xC0182444u, 0xFF5070B0u, 6, 0))});
    pictures.push_back({quick + "BarH.an", One(Panel(308, 16, 0xFF203050u, 0xFF304870u, 0xFF6080C0u, 6, 0))});
    pictures.push_back({quick + "Left.an", One(ScrollArrow(false))});
    pictures.push_back({quick + "Right.an", One(ScrollArrow(true))});
    pictures.push_back({quick + "HandleH.an", One(Panel(60, 16, 0xFFF0C060u, 0xFFC08020u, 0xFFFFF0C0u, 6, 0))});
    for (SamplePicture& button : Buttons(quick))
        pictures.push_back(std::move(button));

    const std::string create = "RoomCreateDlg\\";
    pictures.push_back({create + "Panel.an", One(DialogPanel(340, 200))});
    pictures.push_back({create + "Field.an", One(Field(210))});
    for (SamplePicture& button : Buttons(create))
        pictures.push_back(std::move(button));

    pictures.push_back({"PasswordPanel.an", One(DialogPanel(300, 150))});
    pictures.push_back({"Field.an", One(Field(190))});
    for (SamplePicture& button : Buttons(""))
        pictures.push_back(std::move(button));
    return WritePictureFolder(datas, "lobbydlg", pictures);
}
