// The house computer as a monitor: a graphite bezel with a power light
// round a deep blue screen lit from its top, cyan glass for the tabs and
// buttons, amber for what is chosen, thin cyan rims for the groups and
// fields, and a cyan line graph whose newest point glows amber.
#include "tools/sampleinstall/HouseDlgPictures.h"

#include "tools/sampleinstall/Paint.h"
#include "tools/sampleinstall/PictureParts.h"

#include <string>
#include <vector>

namespace {

using namespace paint;
using parts::Face;
using parts::One;

constexpr std::uint32_t kScreenTop = 0x16345Eu, kScreenBottom = 0x0A1830u, kCyan = 0x5CC8F0u, kAmber = 0xF6B640u;

void Add(std::vector<SamplePicture>& to, std::vector<SamplePicture> set)
{
    for (SamplePicture& picture : set)
        to.push_back(std::move(picture));
}

// The monitor: a bezel of w x h, rounded, with the screen's recess inset
// 12 pixels and a green power light at its lower right.
platform::Image Monitor(int w, int h)
{
    Canvas c(w, h);
    const float fw = float(w), fh = float(h);
    const Sdf bezel = parts::WholeBox(fw, fh, 16);
    c.Fill(bezel, [&](Vec p, float) { return Lerp(Rgb(0x4A5260), Rgb(0x22262E), p.y / fh); });
    c.Fill(Minus(bezel, Grown(bezel, -1.5f)), Rgb(0x8A94A4));
    c.Fill(Minus(Grown(bezel, -3), Grown(bezel, -4)), Rgb(0xFFFFFF, 0.12f));
    const Sdf recess = Box({fw / 2, fh / 2 + 4}, {fw / 2 - 10, fh / 2 - 16}, 8);
    c.Fill(recess, Rgb(0x05080E));
    c.Fill(Minus(recess, Grown(recess, -1.2f)), Rgb(0x101822));
    const Sdf light = Circle({fw - 22, 21}, 3.5f);
    c.Glow(light, Rgb(0x60FF90, 0.7f), 5);
    c.Fill(light, Rgb(0x80FFA8));
    return c.ToImage();
}

// The lit screen a page lies on: deep blue, a faint sheen along its top
// and scan lines every third pixel.
platform::Image Screen(int w, int h)
{
    Canvas c(w, h);
    const float fw = float(w), fh = float(h);
    const Sdf body = parts::WholeBox(fw, fh, 6);
    c.Fill(body, [&](Vec p, float) {
        Colour base = Lerp(Rgb(kScreenTop), Rgb(kScreenBottom), p.y / fh);
        if (int(p.y) % 3 == 0)
            base = Bright(base, 0.9f);
        return p.y < 40 ? Lerp(base, Rgb(0x6AA8E0), 0.16f * (1 - p.y / 40)) : base;
    });
    c.Fill(Minus(body, Grown(body, -1)), Rgb(kCyan, 0.35f));
    return c.ToImage();
}

// A thin cyan frame round a darker area: the groups, wells and fields.
platform::Image Frame(int w, int h, float radius, float fill, float rim)
{
    Canvas c(w, h);
    const Sdf body = parts::WholeBox(float(w), float(h), radius);
    c.Fill(body, Rgb(0x020A18, fill));
    c.Fill(Minus(body, Grown(body, -1.2f)), Rgb(kCyan, rim));
    return c.ToImage();
}

// A face in the four states of a button: cyan glass, brighter when hovered,
// amber when pressed or chosen, grey when unusable.
std::vector<SamplePicture> States(const std::string& stem, const char* on, int w, int h, float radius)
{
    return {
        {stem + "Normal.an", One(Face(w, h, 0xFF2E7CB8u, 0xFF164A7Cu, 0xFF8CD8FFu, radius))},
        {stem + "Off.an", One(Face(w, h, 0xFF2E7CB8u, 0xFF164A7Cu, 0xFF8CD8FFu, radius))},
        {stem + "Hover.an", One(Face(w, h, 0xFF48A0E0u, 0xFF2264A0u, 0xFFD0F0FFu, radius))},
        {stem + on, One(Face(w, h, 0xFFF8C860u, 0xFFC88420u, 0xFFFFF0C0u, radius))},
        {stem + "Gray.an", One(Face(w, h, 0xFF5A6470u, 0xFF3A424Cu, 0xFF8A949Eu, radius, 0.85f))},
    };
}

std::vector<SamplePicture> ButtonStates(const std::string& stem, int w, int h, float radius)
{
    std::vector<SamplePicture> set = States(stem, "Pushed.an", w, h, radius);
    set.erase(set.begin() + 1);
    return set;
}

std::vector<SamplePicture> CheckStates(const std::string& stem, int w, int h, float radius)
{
    std::vector<SamplePicture> set = States(stem, "On.an", w, h, radius);
    set.erase(set.begin());
    return set;
}

// A tick box of 20 x 20: empty, hovered, ticked in amber, greyed.
std::vector<SamplePicture> TickStates()
{
    const auto box = [](std::uint32_t fill, std::uint32_t rim, bool ticked) {
        Canvas c(20, 20);
        const Sdf body = Box({10, 10}, {8, 8}, 3);
        c.Fill(body, Rgb(fill));
        c.Fill(Minus(body, Grown(body, -1.3f)), Rgb(rim));
        if (ticked)
            c.Fill(Polygon({{4.5f, 10}, {8, 13.2f}, {15.2f, 5.2f}, {16.8f, 6.8f}, {8, 16.4f}, {3, 11.6f}}),
                   Rgb(0x1A1000));
        return c.ToImage();
    };
    return {
        {"ComTickOff.an", One(box(0x0A1C34, kCyan, false))},
        {"ComTickHover.an", One(box(0x1A3A60, 0xD0F0FF, false))},
        {"ComTickOn.an", One(box(kAmber, 0xFFF0C0, true))},
        {"ComTickGray.an", One(box(0x3A424C, 0x8A949E, false))},
    };
}

enum class Way { kLeft, kRight };

platform::Image ArrowFace(int w, int h, Way way, std::uint32_t top, std::uint32_t bottom, std::uint32_t rim)
{
    Canvas c(w, h);
    const platform::Image face = Face(w, h, top, bottom, rim, 6);
    for (std::uint32_t y = 0; y < face.height; ++y)
        for (std::uint32_t x = 0; x < face.width; ++x)
            if (const std::uint32_t p = face.At(x, y); (p >> 24) != 0)
                c.Over(int(x), int(y), Rgb(p & 0xFFFFFF), float(p >> 24) / 255.0f);
    const float cx = float(w) / 2, cy = float(h) / 2, r = float(std::min(w, h)) * 0.24f;
    const Sdf arrow = way == Way::kLeft
                          ? Polygon({{cx - r, cy}, {cx + r * 0.7f, cy - r * 1.1f}, {cx + r * 0.7f, cy + r * 1.1f}})
                          : Polygon({{cx + r, cy}, {cx - r * 0.7f, cy - r * 1.1f}, {cx - r * 0.7f, cy + r * 1.1f}});
    c.Fill(arrow, Rgb(0xFFFFFF));
    return c.ToImage();
}

std::vector<SamplePicture> ArrowStates(const std::string& stem, Way way)
{
    return {
        {stem + "Normal.an", One(ArrowFace(28, 26, way, 0xFF2E7CB8u, 0xFF164A7Cu, 0xFF8CD8FFu))},
        {stem + "Hover.an", One(ArrowFace(28, 26, way, 0xFF48A0E0u, 0xFF2264A0u, 0xFFD0F0FFu))},
        {stem + "Pushed.an", One(ArrowFace(28, 26, way, 0xFFF8C860u, 0xFFC88420u, 0xFFFFF0C0u))},
        {stem + "Gray.an", One(ArrowFace(28, 26, way, 0xFF5A6470u, 0xFF3A424Cu, 0xFF8A949Eu))},
    };
}

// The experience bar: a dark groove and its cyan-to-green fill.
platform::Image Bar(int w, int h, bool fore)
{
    Canvas c(w, h);
    const float fh = float(h);
    const Sdf body = parts::WholeBox(float(w), fh, fh / 2);
    if (fore) {
        c.Fill(body, [&](Vec p, float) {
            const Colour along = Lerp(Rgb(0x38C0F0), Rgb(0x60F0A0), p.x / float(w));
            return p.y < fh / 2 ? Lerp(along, Rgb(0xFFFFFF), 0.3f * (1 - p.y / (fh / 2))) : along;
        });
    } else {
        c.Fill(body, Rgb(0x030A16));
        c.Fill(Minus(body, Grown(body, -1)), Rgb(kCyan, 0.5f));
    }
    return c.ToImage();
}

// The list's tray: rows of 24 from 2 pixels down, every other one lighter.
platform::Image ListTray(int w, int h, int rowHeight)
{
    Canvas c(w, h);
    const float fw = float(w);
    const Sdf body = parts::WholeBox(fw, float(h), 4);
    c.Fill(body, Rgb(0x020A18, 0.55f));
    for (int r = 1; 2 + rowHeight * (r + 1) <= h - 2; r += 2) {
        const float top = float(2 + rowHeight * r);
        c.Fill(Box({fw / 2, top + float(rowHeight) / 2}, {fw / 2 - 1.5f, float(rowHeight) / 2}, 0),
               Rgb(0x2A5C90, 0.35f));
    }
    c.Fill(Minus(body, Grown(body, -1.2f)), Rgb(kCyan, 0.6f));
    return c.ToImage();
}

// A band under the list's column names.
platform::Image Head(int w, int h)
{
    Canvas c(w, h);
    const float fh = float(h);
    const Sdf body = parts::WholeBox(float(w), fh, 4);
    c.Fill(body, [&](Vec p, float) { return Lerp(Rgb(0x2E7CB8), Rgb(0x164A7C), p.y / fh); });
    c.Fill(Minus(body, Grown(body, -1)), Rgb(0x8CD8FF, 0.8f));
    return c.ToImage();
}

// The graph's ground: a line at each of the six placings' heights and a
// tick under each of the ten points, for markers of 14 x 14.
platform::Image GraphGround(int w, int h)
{
    Canvas c(w, h);
    c.Fill(parts::WholeBox(float(w), float(h), 3), Rgb(0x020A18, 0.6f));
    for (int k = 0; k < 6; ++k)
        c.Fill(Box({float(w) / 2, 7.5f + 15.0f * float(k)}, {float(w) / 2 - 2, 0.5f}, 0), Rgb(kCyan, 0.22f));
    for (int j = 0; j < 10; ++j)
        c.Fill(Box({7.5f + 27.0f * float(j), float(h) / 2}, {0.5f, float(h) / 2 - 2}, 0), Rgb(kCyan, 0.1f));
    return c.ToImage();
}

// A graph marker: a ring with a bright core, cyan for a point, a larger
// glowing amber one for the newest.
platform::Image Marker(bool last)
{
    Canvas c(14, 14);
    const Vec centre{7, 7};
    const std::uint32_t colour = last ? kAmber : kCyan;
    if (last)
        c.Glow(Circle(centre, 4.5f), Rgb(colour, 0.8f), 2.5f);
    c.Fill(Circle(centre, last ? 5.0f : 4.2f), Rgb(0x06101E));
    c.Fill(Ring(centre, last ? 4.4f : 3.6f, 1.1f), Rgb(colour));
    c.Fill(Circle(centre, last ? 2.2f : 1.8f), Rgb(0xFFFFFF));
    return c.ToImage();
}

// The grade of a song played without a fault: a gold star beside "S".
platform::Image PerfectGrade()
{
    Canvas c(44, 20);
    const Sdf star = Star({10, 10}, 5, 8.5f, 3.8f, 0);
    c.Glow(star, Rgb(kAmber, 0.7f), 2.5f);
    c.Fill(star, [](Vec p, float) { return Lerp(Rgb(0xFFF0A0), Rgb(0xE09020), p.y / 20); });
    if (const auto text = SetText("S", 16, {22, 2})) {
        c.Glow(text->shape, Rgb(0x3A2000, 0.8f), 1.5f);
        c.Fill(text->shape, Rgb(0xFFE070));
    }
    return c.ToImage();
}

// A song not played in this mode and difficulty: a faint dash.
platform::Image NotPlayed()
{
    Canvas c(44, 20);
    c.Fill(Box({22, 10}, {8, 1}, 1), Rgb(0x8CB8E0, 0.45f));
    return c.ToImage();
}

} // namespace

std::vector<SamplePicture> HouseComputerDlgPictures()
{
    std::vector<SamplePicture> pictures = {
        {"ComMonitor.an", One(Monitor(640, 496))},
        {"ComScreen.an", One(Screen(608, 408))},
        {"ComWell.an", One(Frame(184, 308, 8, 0.55f, 0.6f))},
        {"ComValue128.an", One(Frame(128, 22, 4, 0.45f, 0.35f))},
        {"ComEdit128.an", One(Frame(128, 22, 4, 0.8f, 0.8f))},
        {"ComGroup392x158.an", One(Frame(392, 158, 8, 0.3f, 0.45f))},
        {"ComGroup288x208.an", One(Frame(288, 208, 8, 0.3f, 0.45f))},
        {"ComGroup472x132.an", One(Frame(472, 132, 8, 0.3f, 0.45f))},
        {"ComBand584.an", One(Frame(584, 26, 6, 0.4f, 0.4f))},
        {"ComExpFore.an", One(Bar(320, 14, true))},
        {"ComExpBack.an", One(Bar(320, 14, false))},
        {"ComHead584.an", One(Head(584, 24))},
        {"ComList584x244.an", One(ListTray(584, 244, 24))},
        {"ComRowLight.an", One(Frame(584, 24, 3, 0.0f, 0.9f))},
        {"ComGraph.an", One(GraphGround(264, 90))},
        {"ComDigits.an", parts::Digits(12, 20, 0xFFFFFFFFu)},
        {"HouseComputerDlg56.an", One(Marker(false))},
        {"HouseComputerDlg57.an", One(Marker(true))},
        {"HouseComputerDlg58.an", One(PerfectGrade())},
        {"Empty.an", One(NotPlayed())},
    };
    Add(pictures, CheckStates("ComTab", 112, 28, 8));
    Add(pictures, CheckStates("ComMode", 84, 26, 8));
    Add(pictures, ButtonStates("ComBtn", 96, 30, 9));
    Add(pictures, ArrowStates("ComLeft", Way::kLeft));
    Add(pictures, ArrowStates("ComRight", Way::kRight));
    Add(pictures, TickStates());
    return pictures;
}
