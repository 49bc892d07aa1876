// The result window in the song screen's night glass: a violet board with a
// gold title band, rows of faint bands, gold digits for ranks and scores and
// pale ones for the counts, grades as lettered badges from a crowned gold
// "SSS" through pink, green and blue down to grey, and a gold win and a
// blue lose banner. The match's window is the same art in a teal glass.
#include "tools/sampleinstall/StatisticPictures.h"

#include "platform/Image.h"
#include "tools/sampleinstall/Paint.h"
#include "tools/sampleinstall/PictureParts.h"
#include "tools/sampleinstall/RoomPictures.h"
#include "tools/sampleinstall/SamplePictures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace paint;
using namespace parts;
using roomart::Caption;

struct Tone {
    std::uint32_t top, bottom, rim, band;
};
constexpr Tone kRoomTone = {0x241C58u, 0x0E0A28u, 0xFF9C90F0u, 0xF0C040u};
constexpr Tone kMatchTone = {0x0E3A48u, 0x061820u, 0xFF70D8E0u, 0x60E0C0u};

// A picture laid over the canvas at (x, y).
void Lay(Canvas& c, const platform::Image& image, int x0 = 0, int y0 = 0)
{
    for (std::uint32_t y = 0; y < image.height; ++y)
        for (std::uint32_t x = 0; x < image.width; ++x) {
            const std::uint32_t px = image.pixels[std::size_t(y) * image.width + x];
            if (px >> 24)
                c.Over(int(x) + x0, int(y) + y0, Rgb(px & 0xFFFFFF), float(px >> 24) / 255);
        }
}

// The board: glass with a lit title band and a gold rule under the column
// captions.
platform::Image Board(const Tone& tone, bool heart)
{
    const int w = 680, h = 528;
    Canvas c(w, h);
    Lay(c, Glass(w, h, tone.top, tone.bottom, tone.rim, 0.92f, 16));
    c.Fill(Box({float(w) / 2, 24}, {float(w) / 2 - 10, 16}, 10),
           [&](Vec p, float) { return Lerp(Rgb(tone.band, 0.7f), Rgb(tone.band, 0.1f), (p.y - 8) / 32); });
    c.Fill(Box({float(w) / 2, 86}, {float(w) / 2 - 16, 0.8f}, 0), Rgb(tone.band, 0.8f));
    c.Fill(Box({float(w) / 2, 404}, {float(w) / 2 - 16, 0.8f}, 0), Rgb(tone.band, 0.5f));
    if (heart) {
        // The couples' board: pink glass with two hearts in the title band.
        c.Fill(WholeBox(float(w), float(h), 16, 2), Rgb(0xFF60A0, 0.14f));
        for (const float x : {40.0f, float(w) - 40})
            c.Fill(Union(Union(Circle({x - 6, 20}, 7), Circle({x + 6, 20}, 7)),
                         Polygon({{x - 12.5f, 22}, {x + 12.5f, 22}, {x, 36}})),
                   Rgb(0xFF70B0));
    }
    return c.ToImage();
}

// The match's header: a band of light over the board's top.
platform::Image HeaderGlow(const Tone& tone)
{
    Canvas c(680, 60);
    c.Fill(WholeBox(680, 60, 16, 1), [&](Vec p, float) { return Rgb(tone.band, 0.22f * (1 - p.y / 60)); });
    return c.ToImage();
}

platform::Image RowBand(const Tone& tone)
{
    Canvas c(656, 46);
    const Sdf body = WholeBox(656, 46, 8);
    c.Fill(body, [](Vec p, float) { return Rgb(0xFFFFFF, 0.06f + 0.06f * (1 - p.y / 46)); });
    c.Fill(Minus(body, Grown(body, -1.0f)), Rgb(tone.rim & 0xFFFFFF, 0.45f));
    return c.ToImage();
}

// Digits 0 to 9 of w x h in a gradient face over an outline.
Frames Digits(int w, int h, std::uint32_t top, std::uint32_t bottom, std::uint32_t edge)
{
    Frames digits;
    for (int d = 0; d < 10; ++d) {
        Canvas c(w, h);
        const auto text = SetText(std::to_string(d), h - 2, {0, 0});
        if (text) {
            const auto placed = SetText(std::to_string(d), h - 2,
                                        {std::round((float(w) - text->width) / 2),
                                         std::round((float(h) - text->height) / 2)});
            c.Fill(Grown(placed->shape, float(h) * 0.08f), Rgb(edge));
            c.Fill(placed->shape, [&](Vec p, float) { return Lerp(Rgb(top), Rgb(bottom), p.y / float(h)); });
        }
        digits.push_back(c.ToImage());
    }
    return digits;
}

// The ranks' digits. No room holds seven dancers, so the seventh frame
// is the winners' mark the duel's result window sets on its first row: a
// gold crown in the digits' colours.
Frames RankDigits()
{
    constexpr int w = 20, h = 28;
    constexpr std::uint32_t top = 0xFFF4B0u, bottom = 0xF0A020u, edge = 0xFF2A1000u;
    Frames digits = Digits(w, h, top, bottom, edge);
    Canvas c(w, h);
    Sdf crown = Polygon({{2, 9}, {6.5f, 15}, {10, 6}, {13.5f, 15}, {18, 9}, {16.5f, 21}, {3.5f, 21}});
    crown = Union(crown, Box({10, 23}, {6.5f, 1.8f}, 0.8f));
    for (const Vec tip : {Vec{2, 8}, Vec{10, 5}, Vec{18, 8}})
        crown = Union(crown, Circle(tip, 1.8f));
    c.Fill(Grown(crown, float(h) * 0.08f), Rgb(edge));
    c.Fill(crown, [&](Vec p, float) { return Lerp(Rgb(top), Rgb(bottom), p.y / float(h)); });
    digits[7] = c.ToImage();
    return digits;
}

// A word in a badge or alone, centred.
platform::Image Word(int w, int h, const std::string& utf8, int height, std::uint32_t ink, std::uint32_t edge)
{
    Canvas c(w, h);
    Caption(c, utf8, height, {float(w) / 2, float(h) / 2}, float(w) - 4, Rgb(ink), 1.4f, Rgb(edge, 0.9f));
    return c.ToImage();
}

platform::Image Badge(int w, int h, std::uint32_t hue, const std::string& utf8, int height)
{
    Canvas c(w, h);
    const Sdf pill = WholeBox(float(w), float(h), float(h) / 2 - 1);
    c.Fill(pill, [&](Vec p, float) { return Lerp(Bright(Rgb(hue), 1.3f), Bright(Rgb(hue), 0.55f), p.y / float(h)); });
    c.Fill(Minus(pill, Grown(pill, -1.2f)), Rgb(0xFFFFFF, 0.85f));
    Caption(c, utf8, height, {float(w) / 2, float(h) / 2}, float(w) - 6, Rgb(0xFFFFFF), 1.2f,
            Bright(Rgb(hue), 0.3f));
    return c.ToImage();
}

// The grades, exactly 100 first: a gold star badge, then letters whose hue
// falls from gold to grey.
Frames Grades()
{
    static const char* const kNames[21] = {"SSS", "SS", "S+", "S", "A+", "A", "A-", "B+", "B", "B-", "C+",
                                           "C",   "C-", "D+", "D", "D-", "E+", "E", "E-", "F", "F-"};
    static const std::uint32_t kHues[] = {0xF0B020u, 0xF05090u, 0x30C060u, 0x3088E0u, 0x8060C0u, 0x808898u};
    Frames frames;
    for (int g = 0; g < 21; ++g) {
        const std::uint32_t hue = kHues[g == 0 ? 0 : std::min(5, (g + 3) / 4)];
        Canvas c(56, 40);
        if (g == 0)
            c.Fill(Star({28, 20}, 5, 19, 9, 0), [](Vec p, float) {
                return Lerp(Rgb(0xFFF0A0, 0.9f), Rgb(0xE08010, 0.9f), p.y / 40);
            });
        Lay(c, Badge(52, 28, hue, kNames[g], 18), 2, 6);
        frames.push_back(c.ToImage());
    }
    return frames;
}

platform::Image Banner(const std::string& utf8, std::uint32_t top, std::uint32_t bottom, std::uint32_t glow)
{
    const int w = 240, h = 80;
    Canvas c(w, h);
    const Sdf ribbon = Polygon({{8, 14}, {float(w) - 8, 14}, {float(w) - 22, 40}, {float(w) - 8, 66}, {8, 66},
                                {22, 40}});
    c.Glow(ribbon, Rgb(glow, 0.6f), 8);
    c.Fill(ribbon, [&](Vec p, float) { return Lerp(Rgb(bottom, 0.95f), Rgb(top, 0.6f), p.y / float(h)); });
    Caption(c, utf8, 34, {float(w) / 2, 40}, float(w) - 60, Rgb(0xFFFFFF), 2.0f, Rgb(glow));
    return c.ToImage();
}

platform::Image Mark(int w, int h, const Sdf& shape, std::uint32_t top, std::uint32_t bottom)
{
    Canvas c(w, h);
    c.Fill(Grown(shape, 1.2f), Rgb(0x180820, 0.9f));
    c.Fill(shape, [&](Vec p, float) { return Lerp(Rgb(top), Rgb(bottom), p.y / float(h)); });
    return c.ToImage();
}

std::vector<SamplePicture> Folder(const Tone& tone, bool match)
{
    std::vector<SamplePicture> pictures = {
        {"Board.an", One(Board(tone, false))},
        {"HeartBoard.an", One(Board(tone, true))},
        {"HeaderGlow.an", One(HeaderGlow(tone))},
        {"RowBand.an", One(RowBand(tone))},
        {"RankDigits.an", RankDigits()},
        {"CountDigits.an", Digits(10, 16, 0xFFFFFFu, 0xB8D0FFu, 0xFF101838u)},
        {"HitDigits.an", Digits(12, 18, 0xFFFFFFu, 0x90E8FFu, 0xFF082030u)},
        {"ScoreDigits.an", Digits(10, 18, 0xFFF8C0u, 0xF0A020u, 0xFF2A1000u)},
        {"ExpDigits.an", Digits(16, 24, 0xE8FFE0u, 0x40E070u, 0xFF082010u)},
        {"CoinDigits.an", Digits(12, 18, 0xFFF4B0u, 0xF0B030u, 0xFF2A1000u)},
        {"Level.an", Grades()},
        {"AllCombo.an", One(Badge(76, 22, 0xF0A020u, "FULL", 14))},
        {"LevelUp.an", One(Badge(40, 22, 0x30C060u, "UP", 14))},
        {"Pad.an", One(DanceMatIcon(22, 22))},
        {"Percent.an", One(Word(12, 18, "%", 14, 0xFFFFFFu, 0x082030u))},
        {"Dot.an", One(Mark(6, 18, Circle({3, 14}, 2), 0xFFFFFFu, 0x90E8FFu))},
        {"Magic.an", One(Mark(16, 16, Star({8, 8}, 4, 7, 3, 0), 0xC0E0FFu, 0x6040F0u))},
        {"ExplodePoint.an", One(Mark(18, 18, Star({9, 9}, 5, 8, 3.5f, 0), 0xFFF0A0u, 0xFF6020u))},
        {"ExplodeSlot.an", One(Mark(18, 18, Ring({9, 9}, 6, 1), 0x8090C0u, 0x505880u))},
        {"YouWin.an", One(Banner("WIN", 0xFFF4A0u, 0xF08020u, 0xFFC040u))},
        {"YouLose.an", One(Banner("LOSE", 0xC0D8FFu, 0x3050A0u, 0x4080FFu))},
        {"RewardPanel.an", One(Glass(656, 100, tone.top, tone.bottom, tone.rim, 0.7f, 10))},
        {"Mission.an", One(Glass(300, 64, 0x204030u, 0x0A1810u, 0xFF70E0A0u, 0.92f, 10))},
    };
    if (match) {
        pictures.push_back({"Star.an", One(Mark(22, 22, Star({11, 11}, 5, 10, 4.5f, 0), 0xFFF4A0u, 0xF0A020u))});
        pictures.push_back({"Prize.an", One(Glass(220, 150, 0x3A2810u, 0x180E04u, 0xFFF0C060u, 0.94f, 12))});
    }
    const auto add = [&](std::vector<SamplePicture> more) {
        for (SamplePicture& p : more)
            pictures.push_back(std::move(p));
    };
    add(ButtonSet("Btn", 104, 30, 8, Hue{0xFF5A70D8u, 0xFF2A3488u, 0xFFB0C0FFu}));
    add(ButtonSet("BtnGold", 104, 30, 8, Hue{0xFFF0B040u, 0xFFB06010u, 0xFFFFE8A0u}));
    return pictures;
}

} // namespace

bool WriteStatisticPictures(const std::filesystem::path& datas)
{
    return WritePictureFolder(datas, "Statis", Folder(kRoomTone, false)) &&
           WritePictureFolder(datas, "MatchStatis", Folder(kMatchTone, true));
}
