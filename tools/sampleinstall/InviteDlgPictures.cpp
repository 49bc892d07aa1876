// The invitation dialog in the room's violet glass, and the friend notice
// and add-friend dialogs in the blue of the lobby's other dialogs and the
// message box.
#include "tools/sampleinstall/InviteDlgPictures.h"

#include "tools/sampleinstall/Paint.h"
#include "tools/sampleinstall/PictureParts.h"
#include "tools/sampleinstall/SamplePictures.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace paint;
using parts::Face;
using parts::Glass;
using parts::Hue;
using parts::One;

// Each picture is moved rather than copied. `set` is taken by value, so a freshly built set passed
// as a temporary is emptied here at no cost to its maker. Names go in unchanged, so sets joined in
// one vector must not repeat a file name.
void Add(std::vector<SamplePicture>& to, std::vector<SamplePicture> set)
{
    for (SamplePicture& picture : set)
        to.push_back(std::move(picture));
}

// A bar of half-width `half` from a to b with round ends.
Sdf Stroke(Vec a, Vec b, float half)
{
    // (nx, ny) is the unit normal of a to b scaled to `half`, and the polygon's corners lie that
    // far to either side of both ends. The length divides, so a and b must differ. From (12.9,
    // 10.1) to (16.2, 6.8) with half 1.05, the normal is about (0.74, 0.74).
    const float dx = b.x - a.x, dy = b.y - a.y, n = std::hypot(dx, dy);
    const float nx = -dy / n * half, ny = dx / n * half;
    return Union(Polygon({{a.x + nx, a.y + ny}, {b.x + nx, b.y + ny}, {b.x - nx, b.y - ny}, {a.x - nx, a.y - ny}}),
                 Union(Circle(a, half), Circle(b, half)));
}

// The list's sex marks, 24 x 22: a round badge with the symbol of Mars
// (blue) or of Venus (pink).
platform::Image SexMark(bool male)
{
    Canvas c(24, 22);
    const Vec centre{12, 11};
    const Colour face = male ? Rgb(0x3C8CF0) : Rgb(0xF05CA8);
    // The glow goes down first, so that the opaque disc covers all of it but the fringe outside
    // the rim.
    c.Glow(Circle(centre, 9), WithAlpha(face, 0.45f), 2.5f);
    // The disc reaches from y = 2 to y = 20, so (p.y - 2) / 18 runs from 0 at its top to 1 at its
    // bottom.
    c.Fill(Circle(centre, 9),
           [&](Vec p, float) { return Lerp(Bright(face, 1.25f), Bright(face, 0.75f), (p.y - 2) / 18); });
    c.Fill(Ring(centre, 8.6f, 0.6f), Rgb(0xFFFFFF, 0.6f));
    const Colour ink = Rgb(0xFFFFFF);
    if (male) {
        const Vec ring{10.5f, 12.5f};
        c.Fill(Ring(ring, 3.2f, 1.05f), ink);
        // The shaft starts about 3.4 from the ring's centre, just on its 3.2 radius, and runs up
        // and right at 45 degrees into the arrowhead.
        c.Fill(Stroke({12.9f, 10.1f}, {16.2f, 6.8f}, 1.05f), ink);
        c.Fill(Polygon({{17.4f, 5.6f}, {17.4f, 10.0f}, {13.0f, 5.6f}}), ink);
    } else {
        const Vec ring{12, 9.2f};
        c.Fill(Ring(ring, 3.2f, 1.05f), ink);
        c.Fill(Stroke({12, 12.6f}, {12, 17.2f}, 1.05f), ink);
        c.Fill(Stroke({9.6f, 15}, {14.4f, 15}, 1.0f), ink);
    }
    return c.ToImage();
}

// A head over rounded shoulders, `size` pixels to the unit.
Sdf Figure(Vec at, float size)
{
    // `at` lies in the gap between the parts: the head ends 0.12 units above it and the shoulders
    // begin 0.06 below. The whole is 1.5 units high, so size 17 gives 25.5 pixels.
    return Union(Circle({at.x, at.y - 0.42f * size}, 0.3f * size),
                 Box({at.x, at.y + 0.42f * size}, {0.5f * size, 0.36f * size}, 0.34f * size));
}

Sdf Heart(Vec at, float size)
{
    // Drawn about the origin with y pointing down. The triangle's upper corners at x = ±0.93 meet
    // the outer edges of the two lobes, which keeps the outline smooth.
    const Sdf unit = Union(Union(Circle({-0.46f, -0.22f}, 0.5f), Circle({0.46f, -0.22f}, 0.5f)),
                           Polygon({{-0.93f, -0.06f}, {0.93f, -0.06f}, {0, 0.92f}}));
    return Placed(unit, at, size, 0);
}

// The notice's picture, 56 x 56: two figures side by side on a lit disc,
// a heart over them.
platform::Image NoticeIcon()
{
    Canvas c(56, 56);
    c.Fill(Circle({28, 28}, 26), [](Vec p, float) { return Lerp(Rgb(0x4C78D0), Rgb(0x1C2C64), p.y / 56); });
    c.Fill(Ring({28, 28}, 25.4f, 0.9f), Rgb(0xA0C0FF));
    c.Fill(Grown(Figure({20, 35}, 17), 1.4f), Rgb(0x101838, 0.6f));
    c.Fill(Figure({20, 35}, 17), Rgb(0x9CC8FF));
    // The figures overlap by a pixel, from x = 27.5 to 28.5, so this dark outline must come after
    // the first figure to part the two.
    c.Fill(Grown(Figure({36, 36}, 17), 1.4f), Rgb(0x101838, 0.6f));
    c.Fill(Figure({36, 36}, 17), Rgb(0xFFB8DC));
    c.Glow(Heart({28, 16}, 8), Rgb(0xFFE0F0, 0.7f), 4);
    c.Fill(Heart({28, 16}, 8), Rgb(0xFF4C8C));
    c.Fill(Heart({26, 14.5f}, 2.4f), Rgb(0xFFFFFF, 0.6f));
    return c.ToImage();
}

// The add-friend picture, 32 x 32: a figure with a green plus.
platform::Image AddIcon()
{
    Canvas c(32, 32);
    c.Fill(Circle({16, 16}, 15), [](Vec p, float) { return Lerp(Rgb(0x4C78D0), Rgb(0x1C2C64), p.y / 32); });
    c.Fill(Ring({16, 16}, 14.5f, 0.7f), Rgb(0xA0C0FF));
    c.Fill(Figure({14, 19}, 11), Rgb(0xD8E8FF));
    // The badge comes after the disc's ring because it reaches over that rim at the upper right.
    c.Fill(Circle({23, 10}, 6), Rgb(0x30A040));
    c.Fill(Union(Box({23, 10}, {3.6f, 1.1f}, 0.5f), Box({23, 10}, {1.1f, 3.6f}, 0.5f)), Rgb(0xFFFFFF));
    return c.ToImage();
}

// The lobby dialogs' buttons, as the message box draws them.
std::vector<SamplePicture> BlueButtons(const std::string& prefix, std::uint32_t w, std::uint32_t h)
{
    const auto button = [&](std::uint32_t top, std::uint32_t bottom, std::uint32_t edge) {
        return One(Panel(w, h, top, bottom, edge, 8, 10));
    };
    // Pushed runs from dark to light, the reverse of the normal face, so the button looks pressed
    // in.
    return {{prefix + "BtnNormal.an", button(0xFF4C78D0u, 0xFF284C9Cu, 0xFFA0C0FFu)},
            {prefix + "BtnHover.an", button(0xFF6C98F0u, 0xFF3C64B8u, 0xFFD0E0FFu)},
            {prefix + "BtnPushed.an", button(0xFF284C9Cu, 0xFF3C64C0u, 0xFF80A0E0u)},
            {prefix + "BtnGray.an", button(0xFF808080u, 0xFF585858u, 0xFFA0A0A0u)}};
}

platform::Image BluePanel(std::uint32_t w, std::uint32_t h)
{
    return Panel(w, h, 0xF0283C78u, 0xF0101838u, 0xFF8CA8E8u, 12, 28);
}

} // namespace

bool WriteInviteDlgPictures(const std::filesystem::path& datas)
{
    const Hue violet{0xFF9A4ED0u, 0xFF5C2490u, 0xFFE8B8FFu};
    // The tray, the clear area over it and the scroll track share the height 234; change them
    // together.
    std::vector<SamplePicture> invite = {
        {"Panel.an", One(Glass(400, 400, 0x3A1654u, 0x1A0828u, 0xFFD088F0u, 0.97f))},
        {"ListHead.an", One(Glass(368, 22, 0x5A2078u, 0x3A1054u, 0xFFB070E0u, 0.95f, 5))},
        {"ListBack.an", One(Glass(368, 234, 0x0C0414u, 0x140820u, 0xFF6A3C88u, 0.85f, 6))},
        {"ListArea.an", One(parts::Clear(368, 234))},
        {"RowLight.an", One(Face(350, 22, 0xFFF8C850u, 0xFFC07818u, 0xFFFFF0C0u, 6, 0.45f))},
        {"InviteDlg27.an", One(SexMark(true))},
        {"InviteDlg28.an", One(SexMark(false))},
    };
    Add(invite, parts::ToggleSet("Tab", 64, 24, 7));
    Add(invite, parts::ButtonSet("Btn", 104, 30, 9, violet));
    Add(invite, parts::ScrollParts({{"ScrollBack.an", 234}}));
    Add(invite, parts::CloseSet());

    // `Panel.an`, `Icon.an` and the button names recur between the sets, so each set needs a
    // folder of its own.
    std::vector<SamplePicture> notice = {
        {"Panel.an", One(BluePanel(320, 180))},
        {"Icon.an", One(NoticeIcon())},
        {"Rule.an", One(Filled(280, 2, 0x808CA8E8u, 0x808CA8E8u))},
    };
    Add(notice, BlueButtons("", 88, 28));

    std::vector<SamplePicture> add = {
        {"Panel.an", One(BluePanel(300, 160))},
        {"Icon.an", One(AddIcon())},
        {"Field.an", One(Panel(212, 24, 0xFFFFFFFFu, 0xFFE4E8F4u, 0xFF5070B0u, 6, 0))},
    };
    Add(add, BlueButtons("", 80, 26));

    // The && stops at the first folder that fails, leaving the later ones unwritten and the
    // earlier ones in place.
    return WritePictureFolder(datas, "invitedlg", invite) &&
           WritePictureFolder(datas, "lobbydlg\\FriendNoticeDlg", notice) &&
           WritePictureFolder(datas, "lobbydlg\\AddFriendDlg", add);
}
