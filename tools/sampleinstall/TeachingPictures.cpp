// The tutorial's pictures. The choice dialog is in the server selection's
// teal glass: four cards, a dark shade with a padlock over a locked one, a
// green stamp with a tick on a passed one, and a page with the keys drawn
// as key caps over the four lane arrows they play. The tutorial screen is in
// the song screen's night blue: its song panel, its leave button, and the
// picture board, a framed board in the same blue whose frames explain each
// tutorial in plain words beside a small drawing of what it teaches, and
// say in large letters whether it was passed. The loading picture shows the
// four lane arrows lit over a stage floor between two dancers.
#include "tools/sampleinstall/TeachingPictures.h"

#include "platform/Image.h"
#include "tools/sampleinstall/NewPlayerPictures.h"
#include "tools/sampleinstall/Paint.h"
#include "tools/sampleinstall/PictureParts.h"
#include "tools/sampleinstall/RoomPictures.h"
#include "tools/sampleinstall/SamplePictures.h"
#include "tools/sampleinstall/WriteOutput.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace paint;
using namespace parts;
using roomart::Caption;
using roomart::Gradient;
using roomart::Pen;
using roomart::Person;

constexpr float kPi = 3.14159265f;

// The lanes' colours, left, down, up and right, and the turn of each lane's
// arrow from pointing up.
constexpr std::uint32_t kLaneColours[4] = {0xF06080u, 0x60A0F0u, 0x60D080u, 0xF0C050u};
constexpr float kLaneTurns[4] = {-kPi / 2, kPi, 0, kPi / 2};

void Lay(Canvas& c, const platform::Image& image, int x0 = 0, int y0 = 0)
{
    for (std::uint32_t y = 0; y < image.height; ++y)
        for (std::uint32_t x = 0; x < image.width; ++x) {
            const std::uint32_t px = image.pixels[std::size_t(y) * image.width + x];
            if (px >> 24)
                c.Over(int(x) + x0, int(y) + y0, Rgb(px & 0xFFFFFF), float(px >> 24) / 255);
        }
}

// Text from its top left, made smaller until it fits `maxWidth`, over a
// dark outline.
void Line(Canvas& c, const std::string& utf8, int height, Vec origin, float maxWidth, const Colour& ink,
          const Colour& edge = Rgb(0x060818, 0.8f))
{
    auto set = SetText(utf8, height, {0, 0});
    while (set && set->width > maxWidth && height > 8)
        set = SetText(utf8, --height, {0, 0});
    if (!set)
        return;
    const auto text = SetText(utf8, height, {std::round(origin.x), std::round(origin.y)});
    c.Fill(Grown(text->shape, 1.3f), edge);
    c.Fill(text->shape, ink);
}

// A lane's arrow of `size` about `at`, shaded from light to its colour.
void LaneArrow(Canvas& c, int lane, Vec at, float size, float alpha = 1.0f)
{
    const Sdf arrow = Placed(Polygon(ArrowCorners()), at, size, kLaneTurns[lane]);
    const Colour light = Lerp(Rgb(kLaneColours[lane], alpha), Rgb(0xFFFFFF, alpha), 0.55f);
    c.Glow(arrow, Rgb(kLaneColours[lane], 0.45f * alpha), size * 0.35f);
    c.Fill(Grown(arrow, 1.6f), Rgb(0xFFFFFF, 0.9f * alpha));
    c.Fill(arrow, [&](Vec p, float) {
        return Lerp(light, Rgb(kLaneColours[lane], alpha), std::clamp((p.y - at.y + size) / (2 * size), 0.0f, 1.0f));
    });
}

// ---- The tutorial choice ----

// A tutorial's card: lighter glass with a band for its number and name.
platform::Image Card(int w, int h)
{
    Canvas c(w, h);
    Lay(c, Glass(w, h, 0x1E5078u, 0x0C2238u, 0x70D8F0u, 0.9f, 10));
    const Sdf band = Box({float(w) / 2, 26}, {float(w) / 2 - 6, 20}, 8);
    c.Fill(band, [&](Vec p, float) { return Lerp(Rgb(0x2A90B8, 0.9f), Rgb(0x145070, 0.9f), (p.y - 6) / 40); });
    c.Fill(Minus(band, Grown(band, -1)), Rgb(0xA0F0FF, 0.6f));
    // The floor the tutor stands on, under the preview.
    const float floorY = 278, mid = float(w) / 2;
    const Sdf ring = [=](Vec p) {
        const float dx = (p.x - mid) / 58, dy = (p.y - floorY) / 11;
        return (std::sqrt(dx * dx + dy * dy) - 1) * 11;
    };
    c.Fill(ring, Rgb(0x0E4A60, 0.8f));
    c.Fill(Minus(ring, Grown(ring, -1.5f)), Rgb(0x90F0FF, 0.8f));
    return c.ToImage();
}

// The lock over a card: a dark shade with a padlock and a word.
platform::Image Shade(int w, int h)
{
    Canvas c(w, h);
    const Sdf body = WholeBox(float(w), float(h), 10);
    c.Fill(body, Rgb(0x02060C, 0.72f));
    const Vec at{float(w) / 2, 160};
    const Sdf shackle = Minus(Ring({at.x, at.y - 10}, 15, 4), Box({at.x, at.y + 6}, {24, 16}, 0));
    const Sdf lock = Box({at.x, at.y + 14}, {23, 19}, 5);
    const Sdf hole = Union(Circle({at.x, at.y + 10}, 4.5f), Box({at.x, at.y + 18}, {2, 7}, 1));
    c.Fill(Grown(Union(shackle, lock), 2), Rgb(0x000000, 0.6f));
    c.Fill(shackle, Rgb(0xC8D0D8));
    c.Fill(Minus(lock, hole), [&](Vec p, float) { return Lerp(Rgb(0xFFE080), Rgb(0xC08820), (p.y - at.y + 5) / 38); });
    Caption(c, "未开启", 16, {at.x, at.y + 56}, float(w) - 16, Rgb(0xE8ECF0));
    Caption(c, "完成上一课后开启", 12, {at.x, at.y + 80}, float(w) - 12, Rgb(0xA8B4C0));
    Lay(c, [&] {
        Canvas rim(w, h);
        rim.Fill(Minus(body, Grown(body, -1.2f)), Rgb(0x405060, 0.9f));
        return rim.ToImage();
    }());
    return c.ToImage();
}

// The passed stamp: a green disc in a gold ring with a tick and a word.
platform::Image PassStamp(int size)
{
    Canvas c(size, size);
    const float r = float(size) / 2;
    const Sdf disc = Circle({r, r}, r - 1);
    c.Glow(disc, Rgb(0x60FF90, 0.5f), 3);
    c.Fill(disc, [&](Vec p, float) { return Lerp(Rgb(0x50D070), Rgb(0x187838), p.y / float(size)); });
    c.Fill(Minus(disc, Grown(disc, -3)), Rgb(0xFFD860));
    const float s = float(size) / 56;
    const Sdf tick = Polygon({{14 * s, 24 * s}, {20 * s, 18 * s}, {26 * s, 24 * s}, {38 * s, 11 * s}, {44 * s, 17 * s},
                              {26 * s, 35 * s}});
    c.Fill(Grown(tick, 1.2f), Rgb(0x0A3018, 0.7f));
    c.Fill(tick, Rgb(0xFFFFFF));
    Caption(c, "已通过", int(11 * s), {r, 44 * s}, float(size) - 12, Rgb(0xFFF4C0), 1.0f, Rgb(0x0A3018, 0.8f));
    return c.ToImage();
}

// A round close button with a cross.
platform::Image CloseButton(int size, std::uint32_t top, std::uint32_t bottom, std::uint32_t rim)
{
    Canvas c(size, size);
    const float r = float(size) / 2;
    const Sdf disc = Circle({r, r}, r - 0.8f);
    c.Fill(disc, [&](Vec p, float) { return Lerp(Rgb(top), Rgb(bottom), p.y / float(size)); });
    c.Fill(Minus(disc, Grown(disc, -1.6f)), Rgb(rim));
    const float a = r * 0.42f, t = r * 0.13f;
    const Sdf cross = Union(Placed(Box({0, 0}, {a, t}, t * 0.6f), {r, r}, 1, kPi / 4),
                            Placed(Box({0, 0}, {a, t}, t * 0.6f), {r, r}, 1, -kPi / 4));
    c.Fill(cross, Rgb(0xFFFFFF));
    return c.ToImage();
}

// A key cap of `size` with a letter, or with a lane's arrow (lane 0 to 3).
void KeyCap(Canvas& c, Vec at, float size, const char* letter, int lane)
{
    const Sdf body = Box(at, {size / 2, size / 2}, size * 0.16f);
    const Sdf top = Box({at.x, at.y - size * 0.06f}, {size / 2 - 6, size / 2 - 9}, size * 0.12f);
    c.Fill(Grown(body, 2), Rgb(0x000000, 0.45f));
    c.Fill(body, [&](Vec p, float) { return Lerp(Rgb(0xC8D4E0), Rgb(0x7C8898), (p.y - at.y + size / 2) / size); });
    c.Fill(top, [&](Vec p, float) { return Lerp(Rgb(0xFFFFFF), Rgb(0xDCE4EC), (p.y - at.y + size / 2) / size); });
    if (letter) {
        Caption(c, letter, int(size * 0.5f), {at.x, at.y - size * 0.06f}, size, Rgb(0x1C2838), 0);
        return;
    }
    const Sdf arrow = Placed(Polygon(ArrowCorners()), {at.x, at.y - size * 0.06f}, size * 0.26f, kLaneTurns[lane]);
    c.Fill(arrow, Rgb(0x1C2838));
}

// The keys page's picture: the letter keys and the arrow keys, each in its
// upside-down T, over the four lanes' arrows with the two keys of each.
platform::Image KeysPicture()
{
    constexpr int w = 600, h = 300;
    Canvas c(w, h);
    const Sdf body = WholeBox(w, h, 12);
    c.Fill(body, [&](Vec p, float) { return Lerp(Rgb(0x06182A, 0.85f), Rgb(0x0C2C44, 0.85f), p.y / float(h)); });
    c.Fill(Minus(body, Grown(body, -1.2f)), Rgb(0x4CA8C8, 0.9f));
    const float key = 54, gap = 60;
    // Which key of each cluster plays which lane: left, down, up, right.
    const struct {
        float dx, dy;
    } place[4] = {{-gap, 0}, {0, 0}, {0, -gap}, {gap, 0}};
    const char* const letters[4] = {"A", "S", "W", "D"};
    const Vec left{160, 112}, right{440, 112};
    for (int lane = 0; lane < 4; ++lane) {
        KeyCap(c, {left.x + place[lane].dx, left.y + place[lane].dy}, key, letters[lane], lane);
        KeyCap(c, {right.x + place[lane].dx, right.y + place[lane].dy}, key, nullptr, lane);
    }
    Caption(c, "或", 22, {300, 112}, 40, Rgb(0xFFE8A0));
    Caption(c, "左手", 14, {left.x, 160}, 80, Rgb(0xB8F0FF));
    Caption(c, "右手", 14, {right.x, 160}, 80, Rgb(0xB8F0FF));
    c.Fill(Box({300, 184}, {260, 0.8f}, 0), Rgb(0x4CA8C8, 0.7f));
    const char* const pairs[4] = {"A  ←", "S  ↓", "W  ↑", "D  →"};
    for (int lane = 0; lane < 4; ++lane) {
        const float x = 120 + float(lane) * 120;
        LaneArrow(c, lane, {x, 226}, 24);
        Caption(c, pairs[lane], 16, {x, 272}, 100, Rgb(0xFFFFFF));
    }
    return c.ToImage();
}

std::vector<SamplePicture> ChoicePictures()
{
    std::vector<SamplePicture> pictures = {
        {"Panel.an", One(TealDialogPane(720, 480))},
        {"Cell.an", One(Card(160, 390))},
        {"Shade.an", One(Shade(160, 390))},
        {"Pass.an", One(PassStamp(56))},
        // The hover area over a preview takes the mouse and shows nothing.
        {"HoverHit.an", One(Clear(150, 240))},
        {"Keys.an", One(KeysPicture())},
        {"CloseNormal.an", One(CloseButton(28, 0xF06070u, 0xB02840u, 0xFFD0D8u))},
        {"CloseHover.an", One(CloseButton(28, 0xFF8898u, 0xD04058u, 0xFFFFFFu))},
        {"ClosePushed.an", One(CloseButton(28, 0xA02038u, 0xD04058u, 0xE0A0B0u))},
        {"CloseGray.an", One(CloseButton(28, 0x707880u, 0x505860u, 0x9098A0u))},
    };
    const Hue teal{0xFF20A0C0u, 0xFF106080u, 0xFFB0F8FFu};
    for (auto set : {ButtonSet("Btn", 120, 32, 10, teal), ButtonSet("Back", 140, 36, 12, teal),
                     ButtonSet("Go", 140, 36, 12, Hue{0xFFF0B040u, 0xFFC07418u, 0xFFFFF0B0u})})
        pictures.insert(pictures.end(), set.begin(), set.end());
    return pictures;
}

// ---- The tutorial screen ----

// The song screen's glass: night blue to violet under a pale blue rim.
platform::Image NightPane(int w, int h, float radius = 10)
{
    return Glass(w, h, 0x1C2450u, 0x0E0C2Au, 0xFF8CA8F0u, 0.86f, radius);
}

platform::Image SongPanel()
{
    Canvas c(230, 58);
    Lay(c, NightPane(230, 58));
    // A green note in a ring beside the tutorial's name and time.
    const Vec mid{21, 29};
    c.Fill(Circle(mid, 14), Rgb(0x0C1A14));
    c.Fill(Ring(mid, 14, 0.8f), Rgb(0x90F0B0));
    c.Fill(Union(Circle({mid.x - 3, mid.y + 5}, 4.2f), Box({mid.x + 0.4f, mid.y - 3}, {0.9f, 8}, 0)), Rgb(0xA0FFC0));
    c.Fill(Polygon({{mid.x - 0.5f, mid.y - 11}, {mid.x + 7, mid.y - 8}, {mid.x + 7, mid.y - 4}, {mid.x - 0.5f, mid.y - 7}}),
           Rgb(0xA0FFC0));
    return c.ToImage();
}

// What the board says about a tutorial: its number, name, what to do and a
// drawing of it.
struct Lesson {
    const char* number;
    const char* name;
    const char* lines[3];
};

const Lesson kLessons[4] = {
    {"第一课", "基本按键", {"箭头从下往上移动，", "移到顶端的框里时，", "按下对应的方向键。"}},
    {"第二课", "长按与连按", {"长条箭头要一直按住，", "直到长条结束再松开；", "连在一起的箭头依次按下。"}},
    {"第三课", "连击", {"连续按准每一个箭头，", "连击数就会不断增加，", "按错或漏掉会中断连击。"}},
    {"第四课", "双手配合", {"左手 A S W D，右手方向键，", "两个箭头同时到达时一起按；", "跳舞毯上用双脚踩。"}},
};

// The board's frame: dark night glass in a rim of `rim`.
Canvas Board(std::uint32_t rim)
{
    constexpr int w = 512, h = 256;
    Canvas c(w, h);
    const Sdf body = WholeBox(w, h, 18, 3);
    c.Glow(body, Rgb(rim, 0.5f), 3);
    c.Fill(body, [&](Vec p, float) {
        const Colour colour = Lerp(Rgb(0x1A2458, 0.92f), Rgb(0x0A0C26, 0.92f), p.y / float(h));
        return Lerp(colour, Rgb(0xFFFFFF, 0.92f), 0.1f * std::max(0.0f, 1 - p.y / 60));
    });
    c.Fill(Minus(body, Grown(body, -3)), Rgb(rim));
    c.Fill(Minus(Grown(body, -6), Grown(body, -7)), Rgb(rim, 0.35f));
    return c;
}

// The drawing beside a tutorial's words, in the box about `at`.
void LessonDrawing(Canvas& c, int lesson, Vec at)
{
    const Sdf box = Box({at.x, at.y - 44}, {26, 26}, 6);
    switch (lesson) {
    case 0: // an arrow rising into its target frame
        c.Fill(Minus(box, Grown(box, -3)), Rgb(0xFFFFFF, 0.85f));
        LaneArrow(c, 2, {at.x, at.y - 44}, 19, 0.55f);
        LaneArrow(c, 2, {at.x, at.y + 36}, 19);
        c.Fill(Polygon({{at.x - 3, at.y + 8}, {at.x + 3, at.y + 8}, {at.x + 3, at.y - 8}, {at.x + 9, at.y - 8},
                        {at.x, at.y - 16}, {at.x - 9, at.y - 8}, {at.x - 3, at.y - 8}}),
               Rgb(0xFFE8A0, 0.9f));
        break;
    case 1: { // a held arrow with its bar, and two close ones beside it
        const Sdf bar = Box({at.x - 22, at.y + 14}, {9, 52}, 8);
        c.Fill(bar, [&](Vec p, float) { return Lerp(Rgb(0x60A0F0, 0.9f), Rgb(0x60A0F0, 0.25f), (p.y - at.y + 38) / 104); });
        LaneArrow(c, 1, {at.x - 22, at.y - 40}, 19);
        LaneArrow(c, 3, {at.x + 26, at.y - 34}, 15);
        LaneArrow(c, 3, {at.x + 26, at.y + 4}, 15);
        LaneArrow(c, 3, {at.x + 26, at.y + 42}, 15);
        break;
    }
    case 2: // a growing count
        for (int k = 0; k < 4; ++k)
            LaneArrow(c, k, {at.x - 42 + float(k) * 28, at.y - 40 + float(k % 2) * 10}, 12);
        Caption(c, "COMBO", 24, {at.x, at.y + 14}, 130, Rgb(0xFFE060), 1.6f, Rgb(0x502000, 0.9f));
        Caption(c, "×20", 30, {at.x, at.y + 50}, 130, Rgb(0xFFFFFF), 1.6f, Rgb(0x502000, 0.9f));
        break;
    default: // two arrows at once, one for each hand
        LaneArrow(c, 0, {at.x - 30, at.y - 24}, 21);
        LaneArrow(c, 3, {at.x + 30, at.y - 24}, 21);
        Caption(c, "+", 30, {at.x, at.y - 26}, 30, Rgb(0xFFFFFF));
        Caption(c, "左手", 16, {at.x - 30, at.y + 24}, 50, Rgb(0xFFFFFF));
        Caption(c, "右手", 16, {at.x + 30, at.y + 24}, 50, Rgb(0xFFFFFF));
        Caption(c, "同时按下", 16, {at.x, at.y + 56}, 130, Rgb(0xFFE8A0));
        break;
    }
}

// The number in a gold tag and the name after it.
void LessonTitle(Canvas& c, const Lesson& lesson, float y)
{
    const Sdf tag = Box({70, y}, {46, 17}, 12);
    c.Fill(tag, [&](Vec p, float) { return Lerp(Rgb(0xFFE080), Rgb(0xD08A18), (p.y - y + 17) / 34); });
    c.Fill(Minus(tag, Grown(tag, -1.2f)), Rgb(0xFFF4C8));
    Caption(c, lesson.number, 20, {70, y}, 84, Rgb(0x402000), 0);
    Line(c, lesson.name, 30, {130, y - 17}, 340, Rgb(0xFFFFFF));
}

platform::Image IntroFrame(int i)
{
    const Lesson& lesson = kLessons[i];
    Canvas c = Board(0xFFD860u);
    LessonTitle(c, lesson, 42);
    for (int k = 0; k < 3; ++k)
        Line(c, lesson.lines[k], 22, {34, 86 + float(k) * 40}, 322, Rgb(0xE8ECFF));
    c.Fill(Box({424, 140}, {68, 92}, 12), Rgb(0x000000, 0.3f));
    LessonDrawing(c, i, {424, 142});
    return c.ToImage();
}

// The verdict in large letters under the tutorial's title, with a line.
platform::Image VerdictFrame(int i, bool passed)
{
    const Lesson& lesson = kLessons[i];
    Canvas c = Board(passed ? 0xFFD860u : 0xE05070u);
    LessonTitle(c, lesson, 42);
    const Vec mid{256, 134};
    if (passed) {
        for (int k = 0; k < 12; ++k) {
            const float a = float(k) * kPi / 6;
            const Vec tip{mid.x + std::cos(a) * 200, mid.y + std::sin(a) * 90};
            c.Fill(Polygon({{mid.x, mid.y}, {tip.x - std::sin(a) * 14, tip.y + std::cos(a) * 8},
                            {tip.x + std::sin(a) * 14, tip.y - std::cos(a) * 8}}),
                   Rgb(0xFFC840, 0.2f));
        }
        const auto word = SetText("通过", 72, {0, 0});
        if (word) {
            const auto placed = SetText("通过", 72, {std::round(mid.x - word->width / 2), std::round(mid.y - word->height / 2)});
            c.Glow(placed->shape, Rgb(0xFFC040, 0.8f), 10);
            c.Fill(Grown(placed->shape, 2.5f), Rgb(0x5A2800));
            c.Fill(placed->shape, [&](Vec p, float) { return Lerp(Rgb(0xFFF8C0), Rgb(0xF0A020), (p.y - mid.y + 36) / 72); });
        }
        for (const Vec star : {Vec{140, 108}, Vec{372, 100}, Vec{390, 164}})
            c.Fill(Star(star, 5, 11, 4.5f, -kPi / 2), Rgb(0xFFF0A0));
        Caption(c, "恭喜你学会了这一课！", 22, {256, 214}, 440, Rgb(0xE8ECFF));
    } else {
        const auto word = SetText("未通过", 64, {0, 0});
        if (word) {
            const auto placed =
                SetText("未通过", 64, {std::round(mid.x - word->width / 2), std::round(mid.y - word->height / 2)});
            c.Glow(placed->shape, Rgb(0xFF4060, 0.6f), 8);
            c.Fill(Grown(placed->shape, 2.5f), Rgb(0x400818));
            c.Fill(placed->shape, [&](Vec p, float) { return Lerp(Rgb(0xFFD0D8), Rgb(0xE03050), (p.y - mid.y + 32) / 64); });
        }
        Caption(c, "准确率达到 80% 才能通过，再试一次吧", 22, {256, 214}, 440, Rgb(0xE8ECFF));
    }
    return c.ToImage();
}

// While the chart runs: what to do now, over the four arrows.
platform::Image PlayingFrame()
{
    Canvas c = Board(0x8CA8F0u);
    Caption(c, "跟着箭头按键！", 38, {256, 58}, 440, Rgb(0xFFFFFF), 1.8f, Rgb(0x060818, 0.85f));
    Caption(c, "箭头到达顶端的框时按下对应的键", 20, {256, 106}, 440, Rgb(0xD8E0FF));
    for (int lane = 0; lane < 4; ++lane)
        LaneArrow(c, lane, {136 + float(lane) * 80, 172}, 26);
    Caption(c, "准确率达到 80% 即可通过", 18, {256, 226}, 440, Rgb(0xFFE8A0));
    return c.ToImage();
}

// The intros of the tutorials are frames 0, 4, 7 and 10, tutorial i's
// passed frame is 3i + 2 and its failed one 3i + 3, and frame 13 is shown
// while the chart runs.
std::vector<platform::Image> BoardFrames()
{
    std::vector<platform::Image> frames(14);
    const int intros[4] = {0, 4, 7, 10};
    for (int i = 0; i < 4; ++i) {
        frames[std::size_t(intros[i])] = IntroFrame(i);
        frames[std::size_t(3 * i + 2)] = VerdictFrame(i, true);
        frames[std::size_t(3 * i + 3)] = VerdictFrame(i, false);
    }
    // Frame 1 lies between the first intro and its verdicts and is never
    // picked; it repeats that intro.
    frames[1] = frames[0];
    frames[13] = PlayingFrame();
    return frames;
}

std::vector<SamplePicture> ScreenPictures()
{
    std::vector<SamplePicture> pictures = {
        {"SongPanel.an", One(SongPanel())},
        {"Black.an", BoardFrames()},
    };
    const auto sets = ButtonSet("Leave", 230, 36, 12, Hue{0xFF5468C8u, 0xFF2A3478u, 0xFFB8C8FFu});
    pictures.insert(pictures.end(), sets.begin(), sets.end());
    return pictures;
}

// The tutorial's loading picture: a green stage under soft beams, the four
// lane arrows lit in a row with their keys, two dancers and the words.
platform::Image LoadingPicture()
{
    Canvas c(800, 600);
    Gradient(c, 0x04140Cu, 0x1A5A30u);
    for (int k = 0; k < 5; ++k) {
        const float from = 80 + float(k) * 160, to = 400 + (float(k) - 2) * 110;
        c.Fill(Polygon({{from - 12, 0}, {from + 12, 0}, {to + 80, 470}, {to - 80, 470}}),
               [&](Vec p, float) { return Rgb(0xC0FFB0, 0.16f * (1 - p.y / 560)); });
    }
    c.Fill(Polygon({{0, 600}, {800, 600}, {660, 420}, {140, 420}}),
           [&](Vec p, float) { return Lerp(Rgb(0x14401C, 0.95f), Rgb(0x000000, 0.9f), (p.y - 420) / 180); });
    c.Fill(Box({400, 420}, {260, 1.5f}, 0), Rgb(0xB0FFA0, 0.7f));
    Canvas dancers(800, 300);
    Pen pen{dancers, 800.0f / 160.0f};
    pen.F(Person(pen, 26, 56, 34, false, 1), 0x000000, 0.85f);
    pen.F(Person(pen, 134, 56, 32, true, 2), 0x000000, 0.85f);
    c.Draw(dancers, 0, 140);
    Canvas title(640, 140);
    const auto word = SetText("新手教学", 76, {0, 0});
    if (word) {
        const auto placed = SetText("新手教学", 76, {std::round(320 - word->width / 2), std::round(70 - word->height / 2)});
        title.Glow(placed->shape, Rgb(0x60FF80, 0.7f), 12);
        title.Fill(Grown(placed->shape, 3), Rgb(0x0A2A10));
        title.Fill(placed->shape, [](Vec p, float) { return Lerp(Rgb(0xF0FFE0), Rgb(0x60E080), (p.y - 34) / 72); });
    }
    c.Draw(title, 80, 60);
    const char* const keys[4] = {"A  ←", "S  ↓", "W  ↑", "D  →"};
    for (int lane = 0; lane < 4; ++lane) {
        const float x = 250 + float(lane) * 100;
        LaneArrow(c, lane, {x, 290}, 34);
        Caption(c, keys[lane], 20, {x, 350}, 90, Rgb(0xFFFFFF));
    }
    Canvas spark(9, 9);
    spark.Fill(Star({4.5f, 4.5f}, 4, 4, 1, 0), Rgb(0xFFFFFF, 0.7f));
    Scatter sparks(49);
    for (int k = 0; k < 40; ++k) {
        const float x = sparks.Next() * 800, y = sparks.Next() * 380;
        c.Draw(spark, int(x) - 4, int(y) - 4, 0.4f + 0.6f * sparks.Next());
    }
    c.Fill(Box({400, 548}, {230, 30}, 26), Rgb(0x000000, 0.55f));
    Caption(c, "正在载入新手教学……", 26, {400, 548}, 420, Rgb(0xFFFFFF), 1.6f, Rgb(0x000000, 0.8f));
    return c.ToImage();
}

} // namespace

bool WriteTeachingPictures(const std::filesystem::path& datas)
{
    return WritePictureFolder(datas, "TeachingDlg", ChoicePictures()) &&
           WritePictureFolder(datas, "Teaching", ScreenPictures()) &&
           WriteOutput("mksample", datas / "Loading" / "Loading_9.png", platform::EncodePng(LoadingPicture()));
}
