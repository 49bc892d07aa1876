// The house's television in charcoal and screen-cyan: a dark pane under a
// cyan title band, a list like a programme guide, the screen in a rounded
// bezel with a film strip for the replays and a landscape for the pictures,
// and cyan buttons that light up under the pointer.
#include "tools/sampleinstall/HouseDlgPictures.h"

#include "tools/sampleinstall/Paint.h"
#include "tools/sampleinstall/PictureParts.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace paint;
using parts::Hue;
using parts::One;

const Hue kCyan{0xFF38B8D8u, 0xFF17708Cu, 0xFFB8F0FFu};
const Hue kSlate{0xFF4A5868u, 0xFF2C3644u, 0xFF8CA4B8u};
const Hue kGrey{0xFF5E6268u, 0xFF44484Eu, 0xFF80868Cu};

std::uint32_t Brighter(std::uint32_t c) { return Mix(c, 0xFFFFFFFFu, 0.3); }
std::uint32_t Darker(std::uint32_t c) { return Mix(c, 0xFF000000u, 0.3); }

// A flat face: a vertical gradient, a lit top half and a rim, with an
// optional sign drawn over it in white.
platform::Image FlatFace(int w, int h, const Hue& hue, float radius, float alpha = 1,
                         const Sdf& sign = nullptr)
{
    Canvas c(w, h);
    const float fh = float(h);
    const Sdf body = parts::WholeBox(float(w), fh, radius);
    c.Fill(body, [&](Vec p, float) {
        const Colour colour = Lerp(Rgb(hue.top & 0xFFFFFF, alpha), Rgb(hue.bottom & 0xFFFFFF, alpha), p.y / fh);
        return p.y < fh * 0.45f ? Lerp(colour, Rgb(0xFFFFFF, alpha), 0.14f) : colour;
    });
    c.Fill(Minus(body, Grown(body, -1.2f)), Rgb(hue.rim & 0xFFFFFF, alpha));
    if (sign) {
        c.Fill(Grown(sign, 0.9f), Rgb(0x06202A, 0.4f * alpha));
        c.Fill(sign, Rgb(0xFFFFFF, alpha));
    }
    return c.ToImage();
}

std::vector<SamplePicture> ButtonStates(const std::string& stem, int w, int h, float radius, const Hue& hue,
                                        const Sdf& sign = nullptr)
{
    const Hue hover{Brighter(hue.top), Brighter(hue.bottom), 0xFFFFFFFFu};
    const Hue pushed{Darker(hue.bottom), Darker(hue.top), hue.rim};
    return {
        {stem + "Normal.an", One(FlatFace(w, h, hue, radius, 1, sign))},
        {stem + "Hover.an", One(FlatFace(w, h, hover, radius, 1, sign))},
        {stem + "Pushed.an", One(FlatFace(w, h, pushed, radius, 1, sign))},
        {stem + "Gray.an", One(FlatFace(w, h, kGrey, radius, 0.8f, sign))},
    };
}

// The page switches: slate while off, cyan under the pointer and when on.
std::vector<SamplePicture> TabStates(const std::string& stem, int w, int h)
{
    const Hue hover{Mix(kSlate.top, kCyan.top, 0.5), Mix(kSlate.bottom, kCyan.bottom, 0.5), 0xFFD8F8FFu};
    return {
        {stem + "Off.an", One(FlatFace(w, h, kSlate, 7))},
        {stem + "Hover.an", One(FlatFace(w, h, hover, 7))},
        {stem + "On.an", One(FlatFace(w, h, kCyan, 7))},
        {stem + "Gray.an", One(FlatFace(w, h, kGrey, 7, 0.8f))},
    };
}

Sdf Triangle(float w, float h, float r, bool right)
{
    const float cx = w / 2, cy = h / 2, k = right ? 1.0f : -1.0f;
    return Polygon({{cx + r * k, cy}, {cx - r * 0.7f * k, cy - r}, {cx - r * 0.7f * k, cy + r}});
}

Sdf UpDown(float w, float h, float r, bool up)
{
    const float cx = w / 2, cy = h / 2, k = up ? -1.0f : 1.0f;
    return Polygon({{cx, cy + r * k}, {cx + r, cy - r * 0.7f * k}, {cx - r, cy - r * 0.7f * k}});
}

// The dialog's pane: charcoal under a cyan title band.
platform::Image Pane(int w, int h, float band)
{
    Canvas c(w, h);
    const float fw = float(w), fh = float(h);
    const Sdf body = parts::WholeBox(fw, fh, 14);
    c.Fill(body, [&](Vec p, float) {
        if (p.y < band) {
            const Colour top = Lerp(Rgb(0x30A8C8), Rgb(0x135E78), p.y / band);
            return p.y < band * 0.45f ? Lerp(top, Rgb(0xFFFFFF), 0.18f * (1 - p.y / (band * 0.45f))) : top;
        }
        return Lerp(Rgb(0x2A323C, 0.97f), Rgb(0x12161C, 0.97f), (p.y - band) / (fh - band));
    });
    c.Fill(Box({fw / 2, band}, {fw / 2 - 2, 0.8f}, 0), Rgb(0x9AE8FF, 0.9f));
    c.Fill(Minus(body, Grown(body, -2)), Rgb(0x7CC8E0));
    c.Fill(Minus(Grown(body, -4), Grown(body, -5)), Rgb(0x7CC8E0, 0.25f));
    return c.ToImage();
}

// The list: dark rows striped every other one from where the list draws its
// first row (2 pixels down), under a thin cyan rim.
platform::Image ListTray(int w, int h, int rowHeight)
{
    Canvas c(w, h);
    const float fw = float(w);
    const Sdf body = parts::WholeBox(fw, float(h), 4);
    c.Fill(body, Rgb(0x10161E, 0.92f));
    for (int r = 1; 2 + rowHeight * (r + 1) <= h - 2; r += 2) {
        const float top = float(2 + rowHeight * r);
        c.Fill(Box({fw / 2, top + float(rowHeight) / 2}, {fw / 2 - 1.5f, float(rowHeight) / 2}, 0),
               Rgb(0x1C2834, 0.92f));
    }
    c.Fill(Minus(body, Grown(body, -1.2f)), Rgb(0x4C8CA4));
    return c.ToImage();
}

platform::Image Well(int w, int h, float radius)
{
    Canvas c(w, h);
    const Sdf body = parts::WholeBox(float(w), float(h), radius);
    c.Fill(body, Rgb(0x0A0E14, 0.85f));
    c.Fill(Minus(body, Grown(body, -1)), Rgb(0x4C8CA4, 0.9f));
    return c.ToImage();
}

// The television's bezel round its screen, with a red standby light.
platform::Image Bezel(int w, int h)
{
    Canvas c(w, h);
    const float fw = float(w), fh = float(h);
    const Sdf body = parts::WholeBox(fw, fh, 12);
    c.Glow(body, Rgb(0x000000, 0.5f), 3);
    c.Fill(body, [&](Vec p, float) { return Lerp(Rgb(0x505A66), Rgb(0x1E242C), p.y / fh); });
    c.Fill(Minus(body, Grown(body, -1.5f)), Rgb(0x98A8B8));
    const Sdf screen = Box({fw / 2, 8 + 120}, {162, 122}, 4);
    c.Fill(screen, Rgb(0x05080C));
    c.Fill(Circle({fw - 14, fh - 6}, 2), Rgb(0xFF4040));
    return c.ToImage();
}

// The screen while replays are listed: a dark blue glow, a film strip
// along its top and bottom and a large play sign.
platform::Image MovieScreen(int w, int h)
{
    Canvas c(w, h);
    const float fw = float(w), fh = float(h);
    c.Fill(Box({fw / 2, fh / 2}, {fw / 2, fh / 2}, 3), [&](Vec p, float) {
        const float dx = (p.x - fw / 2) / fw, dy = (p.y - fh / 2) / fh;
        return Lerp(Rgb(0x1C3C5C), Rgb(0x060C16), std::min(1.0f, 2.2f * (dx * dx + dy * dy) * 2));
    });
    for (const float y : {14.0f, fh - 14}) {
        c.Fill(Box({fw / 2, y}, {fw / 2, 12}, 0), Rgb(0x0A0A0A, 0.9f));
        for (float x = 10; x < fw; x += 22)
            c.Fill(Box({x, y}, {5, 4}, 1.2f), Rgb(0xD8E4EC, 0.8f));
    }
    const Sdf disc = Circle({fw / 2, fh / 2}, 38);
    c.Fill(disc, Rgb(0x38B8D8, 0.35f));
    c.Fill(Ring({fw / 2, fh / 2}, 38, 1.5f), Rgb(0xB8F0FF, 0.9f));
    c.Fill(Polygon({{fw / 2 - 12, fh / 2 - 20}, {fw / 2 + 22, fh / 2}, {fw / 2 - 12, fh / 2 + 20}}),
           Rgb(0xFFFFFF, 0.95f));
    return c.ToImage();
}

// The screen while pictures are listed and none is shown: a framed
// landscape with a sun.
platform::Image PhotoScreen(int w, int h)
{
    Canvas c(w, h);
    const float fw = float(w), fh = float(h);
    c.Fill(Box({fw / 2, fh / 2}, {fw / 2, fh / 2}, 3),
           [&](Vec p, float) { return Lerp(Rgb(0x1A2C3E), Rgb(0x0A121C), p.y / fh); });
    const Vec mid{fw / 2, fh / 2};
    const Sdf frame = Box(mid, {60, 44}, 4);
    c.Fill(frame, Rgb(0x2E4A62));
    c.Fill(Polygon({{mid.x - 56, mid.y + 40}, {mid.x - 20, mid.y - 6}, {mid.x + 4, mid.y + 20}, {mid.x + 22, mid.y + 2},
                    {mid.x + 56, mid.y + 40}}),
           Rgb(0x5CA8C8));
    c.Fill(Circle({mid.x + 28, mid.y - 20}, 9), Rgb(0xFFD870));
    c.Fill(Minus(frame, Grown(frame, -3)), Rgb(0xB8F0FF, 0.8f));
    return c.ToImage();
}

// The scroll bar's parts for a bar 16 wide along a track `track` high.
std::vector<SamplePicture> ScrollSet(int track)
{
    Canvas trough(16, track);
    trough.Fill(parts::WholeBox(16, float(track), 7), Rgb(0x05080C, 0.8f));
    const Hue hover{Brighter(kCyan.top), Brighter(kCyan.bottom), 0xFFFFFFFFu};
    Canvas handle(16, 28);
    handle.Fill(parts::WholeBox(16, 28, 6, 1.5f),
                [](Vec p, float) { return Lerp(Rgb(0x8ADCF0), Rgb(0x2890B0), p.x / 16); });
    return {
        {"TvScrollTrack.an", One(trough.ToImage())},
        {"TvScrollUp.an", One(FlatFace(16, 16, kCyan, 4, 1, UpDown(16, 16, 4, true)))},
        {"TvScrollUpHover.an", One(FlatFace(16, 16, hover, 4, 1, UpDown(16, 16, 4, true)))},
        {"TvScrollDown.an", One(FlatFace(16, 16, kCyan, 4, 1, UpDown(16, 16, 4, false)))},
        {"TvScrollDownHover.an", One(FlatFace(16, 16, hover, 4, 1, UpDown(16, 16, 4, false)))},
        {"TvScrollHandle.an", One(handle.ToImage())},
    };
}

void Add(std::vector<SamplePicture>& to, std::vector<SamplePicture> set, const std::string& prefix = "")
{
    for (SamplePicture& picture : set) {
        picture.name = prefix + picture.name;
        to.push_back(std::move(picture));
    }
}

} // namespace

std::vector<SamplePicture> HouseTvDlgPictures()
{
    std::vector<SamplePicture> pictures = {
        {"TvPanel.an", One(Pane(640, 420, 36))},
        {"TvHead.an", One(FlatFace(256, 22, {0xFF2C8AA8u, 0xFF155A70u, 0xFF6CC4DCu}, 4))},
        {"TvList.an", One(ListTray(256, 244, 24))},
        {"TvRowLight.an", One(FlatFace(240, 24, {0xFF38B8D8u, 0xFF1C7896u, 0xFF9AE8FFu}, 3, 0.75f))},
        {"TvPageField.an", One(Well(100, 24, 11))},
        {"TvBezel.an", One(Bezel(340, 256))},
        {"TvMovieScreen.an", One(MovieScreen(320, 240))},
        {"TvPhotoScreen.an", One(PhotoScreen(320, 240))},
        {"TvDigits.an", parts::Digits(14, 18, 0xFF9AE8FFu)},
    };
    Add(pictures, TabStates("TvTab", 126, 28));
    Add(pictures, ButtonStates("TvBtn", 112, 30, 9, kCyan));
    Add(pictures, ButtonStates("TvPageLeft", 22, 22, 10.5f, kCyan, Triangle(22, 22, 5, false)));
    Add(pictures, ButtonStates("TvPageRight", 22, 22, 10.5f, kCyan, Triangle(22, 22, 5, true)));
    Add(pictures, ScrollSet(240));
    // The close button of every dialog, under this dialog's own names.
    Add(pictures, parts::CloseSet(), "Tv");
    return pictures;
}
