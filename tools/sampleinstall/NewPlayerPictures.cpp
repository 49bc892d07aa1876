// The new-character dialog's pictures: a teal glass pane with a title band,
// a dark well under a spotlight with a ring of light on the floor where the
// figure's feet stand, a nickname plate, the choice fields, round arrow
// buttons pointing left and right, and a gold OK button.
#include "tools/sampleinstall/NewPlayerPictures.h"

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

// The server selection's glass and its rim.
constexpr std::uint32_t kPaneTop = 0x183C64u, kPaneBottom = 0x0A1A30u, kPaneRim = 0x70D8F0u;

} // namespace

platform::Image TealDialogPane(int w, int h)
{
    Canvas c(w, h);
    const Sdf body = WholeBox(float(w), float(h), 14);
    c.Fill(body, [&](Vec p, float) {
        const Colour colour = Lerp(Rgb(kPaneTop, 0.94f), Rgb(kPaneBottom, 0.94f), p.y / float(h));
        // A faint sheen that falls off towards the lower right.
        const float sheen = std::max(0.0f, 1 - (p.x + p.y) / float(w));
        return Lerp(colour, Rgb(0xFFFFFF, 0.94f), 0.06f * sheen);
    });
    const Sdf band = Box({float(w) / 2, 19}, {float(w) / 2 - 8, 13}, 9);
    c.Fill(band, [&](Vec p, float) {
        const float t = std::abs(p.x - float(w) / 2) / (float(w) / 2);
        return Lerp(Rgb(0x2C8CB0, 0.95f), Rgb(0x184C70, 0.95f), t);
    });
    c.Fill(Minus(band, Grown(band, -1.2f)), Rgb(0xA0F0FF, 0.7f));
    c.Fill(Minus(body, Grown(body, -1.6f)), Rgb(kPaneRim, 0.95f));
    c.Fill(Minus(Grown(body, -3), Grown(body, -4)), Rgb(kPaneRim, 0.25f));
    return c.ToImage();
}

namespace {

// The well the figure turns in: dark glass, a cone of light from the top
// and a glowing ring on the floor at `floorY`.
platform::Image PreviewWell(int w, int h, float floorY)
{
    Canvas c(w, h);
    const Sdf body = WholeBox(float(w), float(h), 10);
    c.Fill(body, [&](Vec p, float) { return Lerp(Rgb(0x061424, 0.92f), Rgb(0x0C2A40, 0.92f), p.y / float(h)); });
    const float mid = float(w) / 2;
    c.Fill(Polygon({{mid - 18, 2}, {mid + 18, 2}, {mid + 92, floorY}, {mid - 92, floorY}}),
           [&](Vec p, float) { return Rgb(0xB0F0FF, 0.16f * (0.4f + 0.6f * p.y / floorY)); });
    const auto ellipse = [&](float rx, float ry) {
        return Sdf([=](Vec p) {
            const float dx = (p.x - mid) / rx, dy = (p.y - floorY) / ry;
            return (std::sqrt(dx * dx + dy * dy) - 1) * std::min(rx, ry);
        });
    };
    c.Fill(ellipse(84, 16), Rgb(0x0E4A60, 0.85f));
    c.Glow(Minus(ellipse(84, 16), ellipse(80, 14)), Rgb(0x60E8FF, 0.6f), 5);
    c.Fill(Minus(ellipse(84, 16), ellipse(81, 14.5f)), Rgb(0xA0F8FF, 0.9f));
    c.Fill(Minus(body, Grown(body, -1.4f)), Rgb(0x4CA8C8, 0.95f));
    return c.ToImage();
}

// A round button of `size` with a white triangle pointing left or right.
platform::Image RoundArrow(int size, bool right, std::uint32_t top, std::uint32_t bottom, std::uint32_t rim,
                           float alpha = 1.0f)
{
    Canvas c(size, size);
    const float r = float(size) / 2;
    const Sdf disc = Circle({r, r}, r - 0.8f);
    c.Fill(disc, [&](Vec p, float) {
        Colour colour = Lerp(Rgb(top, alpha), Rgb(bottom, alpha), p.y / float(size));
        if (p.y < r)
            colour = Lerp(colour, Rgb(0xFFFFFF, alpha), 0.25f * (1 - p.y / r));
        return colour;
    });
    c.Fill(Minus(disc, Grown(disc, -1.4f)), Rgb(rim, alpha));
    const float s = r * 0.42f, dx = right ? 1.0f : -1.0f;
    const Sdf triangle =
        Polygon({{r + dx * s * 1.05f, r}, {r - dx * s * 0.65f, r - s}, {r - dx * s * 0.65f, r + s}});
    c.Fill(Grown(triangle, 0.8f), Rgb(0x06283C, 0.5f * alpha));
    c.Fill(triangle, Rgb(0xFFFFFF, alpha));
    return c.ToImage();
}

std::vector<SamplePicture> ArrowSet(const std::string& stem, int size, bool right)
{
    return {{stem + "Normal.an", One(RoundArrow(size, right, 0x30A0C8u, 0x14607Cu, 0xB0F4FFu))},
            {stem + "Hover.an", One(RoundArrow(size, right, 0x58C8F0u, 0x2484A8u, 0xFFFFFFu))},
            {stem + "Pushed.an", One(RoundArrow(size, right, 0x10506Cu, 0x2890B4u, 0x90D0E0u))},
            {stem + "Gray.an", One(RoundArrow(size, right, 0x607080u, 0x405060u, 0x8090A0u, 0.85f))}};
}

// A sunken field with a rim, for the nickname and the choices.
platform::Image Field(int w, int h, std::uint32_t rim)
{
    Canvas c(w, h);
    const Sdf body = WholeBox(float(w), float(h), float(h) / 2 - 1);
    c.Fill(body, [&](Vec p, float) { return Lerp(Rgb(0x04101C, 0.9f), Rgb(0x0E2C44, 0.9f), p.y / float(h)); });
    c.Fill(Minus(body, Grown(body, -1.2f)), Rgb(rim, 0.9f));
    return c.ToImage();
}

} // namespace

bool WriteNewPlayerPictures(const std::filesystem::path& datas)
{
    std::vector<SamplePicture> pictures = {
        {"Panel.an", One(TealDialogPane(600, 440))},
        // The figure's feet stand 303 pixels down the well.
        {"PreviewBack.an", One(PreviewWell(220, 340, 303))},
        {"NickPlate.an", One(Field(308, 36, 0xF0C060u))},
        {"ChoiceBack.an", One(Field(172, 30, 0x4CA8C8u))},
    };
    for (auto set : {ArrowSet("Left", 30, false), ArrowSet("Right", 30, true),
                     ButtonSet("Btn", 150, 40, 12, Hue{0xFFF0B040u, 0xFFC07418u, 0xFFFFF0B0u})})
        pictures.insert(pictures.end(), set.begin(), set.end());
    return WritePictureFolder(datas, "NewPlayerDlg", pictures);
}
