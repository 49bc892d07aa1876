// The replay screen keeps to the corners of the stage: a small badge of
// violet glass with a red recording light and the screen's name at the top
// left, and a rose Exit button at the bottom right; the punishment banner
// is the song screen's red ribbon.
#include "tools/sampleinstall/ReplayPictures.h"

#include "tools/sampleinstall/Paint.h"
#include "tools/sampleinstall/PictureParts.h"
#include "tools/sampleinstall/RoomPictures.h"
#include "tools/sampleinstall/SamplePictures.h"

#include <string>
#include <vector>

namespace {

using namespace paint;
using namespace parts;
using roomart::Caption;

platform::Image Badge()
{
    const int w = 132, h = 34;
    Canvas c(w, h);
    const platform::Image glass = Glass(w, h, 0x2A1C5Cu, 0x120A30u, 0xFFB09CF0u, 0.86f, float(h) / 2 - 1);
    for (std::uint32_t y = 0; y < glass.height; ++y)
        for (std::uint32_t x = 0; x < glass.width; ++x) {
            const std::uint32_t px = glass.pixels[std::size_t(y) * glass.width + x];
            if (px >> 24)
                c.Over(int(x), int(y), Rgb(px & 0xFFFFFF), float(px >> 24) / 255);
        }
    // The recording light.
    c.Glow(Circle({20, float(h) / 2}, 6), Rgb(0xFF3040, 0.7f), 6);
    c.Fill(Circle({20, float(h) / 2}, 6),
           [](Vec p, float) { return Lerp(Rgb(0xFFA0A0), Rgb(0xE01828), (p.y - 11) / 12); });
    Caption(c, "录像回放", 16, {76, float(h) / 2}, 96, Rgb(0xFFFFFF), 1.2f, Rgb(0x200830, 0.9f));
    return c.ToImage();
}

// The song screen's ribbon with a word.
platform::Image Banner(int w, int h, const std::string& word, std::uint32_t band, std::uint32_t glow)
{
    Canvas c(w, h);
    const float fw = float(w), fh = float(h);
    const Sdf ribbon = Polygon({{18, fh * 0.22f}, {fw - 18, fh * 0.22f}, {fw - 4, fh * 0.5f}, {fw - 18, fh * 0.78f},
                                {18, fh * 0.78f}, {4, fh * 0.5f}});
    c.Glow(ribbon, Rgb(glow, 0.6f), 8);
    c.Fill(ribbon, [&](Vec p, float) { return Lerp(Rgb(band, 0.92f), Bright(Rgb(band), 0.35f), p.y / float(h)); });
    c.Fill(Minus(ribbon, Grown(ribbon, -2)), Rgb(0xFFFFFF, 0.85f));
    Caption(c, word, int(float(h) * 0.38f), {float(w) / 2, float(h) / 2}, float(w) - 60, Rgb(0xFFFFFF), 1.6f,
            Rgb(0x300810, 0.9f));
    return c.ToImage();
}

} // namespace

bool WriteReplayPictures(const std::filesystem::path& datas)
{
    std::vector<SamplePicture> screen = {
        {"empty.an", One(Clear(8, 8))},
        {"Badge.an", One(Badge())},
        {"Punish.an", One(Banner(360, 90, "惩罚时间", 0x901828u, 0xFF4040u))},
    };
    for (SamplePicture& picture : ButtonSet("Exit", 96, 34, 10, Hue{0xFFE0508Cu, 0xFF9C2058u, 0xFFFFC8E0u}))
        screen.push_back(std::move(picture));

    return WritePictureFolder(datas, "replay", screen);
}
