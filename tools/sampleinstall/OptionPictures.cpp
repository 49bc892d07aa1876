// The options dialog in the lobby dialogs' deep blue: a panel with its
// title band, three tabs over a darker page, rows on faint bands, round
// choices and square boxes that turn gold when chosen, sliders with a gold
// knob between a quiet and a loud speaker, and the key page's slots: a dark
// well holding the key's cap under a ring that glows gold while the slot
// waits for a key, and a green light while the key is held in the test.
// The key caps are light keys with the key's legend; the keypad's digits
// carry a small "Num", the cursor block its short names or arrows, and a
// key without a cap of its own shows a grey cap with a question mark.
#include "tools/sampleinstall/OptionPictures.h"

#include "platform/Image.h"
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
using parts::One;
using roomart::Caption;

constexpr float kPi = 3.14159265f;
constexpr int kCap = 48, kSlot = 64;

// The lanes' colours, left, down, up and right, and the turn of each lane's
// arrow from pointing up.
constexpr std::uint32_t kLaneColours[4] = {0xF06080u, 0x60A0F0u, 0x60D080u, 0xF0C050u};
constexpr float kLaneTurns[4] = {-kPi / 2, kPi, 0, kPi / 2};

platform::Image LaneArrow(int lane)
{
    Canvas c(24, 24);
    const Vec at{12, 12};
    const Sdf arrow = Placed(Polygon(ArrowCorners()), at, 9, kLaneTurns[lane]);
    c.Glow(arrow, Rgb(kLaneColours[lane], 0.5f), 3);
    c.Fill(Grown(arrow, 1.2f), Rgb(0xFFFFFF, 0.9f));
    c.Fill(arrow, [&](Vec p, float) {
        return Lerp(Lerp(Rgb(kLaneColours[lane]), Rgb(0xFFFFFF), 0.5f), Rgb(kLaneColours[lane]),
                    std::clamp(p.y / 24, 0.0f, 1.0f));
    });
    return c.ToImage();
}

// A tab: rounded at the top, open at the foot; the chosen one is lit and
// joins the page below it.
platform::Image Tab(std::uint32_t top, std::uint32_t bottom, std::uint32_t rim)
{
    constexpr int w = 96, h = 28;
    Canvas c(w, h);
    const Sdf body = Box({w / 2.0f, h / 2.0f + 6}, {w / 2.0f - 1, h / 2.0f + 5}, 8);
    c.Fill(body, [&](Vec p, float) { return Lerp(Rgb(top), Rgb(bottom), p.y / float(h)); });
    c.Fill(Minus(body, Grown(body, -1.3f)), Rgb(rim));
    return c.ToImage();
}

// A band a row of the pages lies on.
platform::Image Band(int w, int h)
{
    Canvas c(w, h);
    const Sdf body = parts::WholeBox(float(w), float(h), 6);
    c.Fill(body, Rgb(0x2C4888, 0.35f));
    c.Fill(Minus(body, Grown(body, -1)), Rgb(0x7090D0, 0.35f));
    return c.ToImage();
}

// A choice spanning its text: the round or square mark at the left, a faint
// bar under the text while hovered, the mark gold when chosen.
platform::Image Choice(bool round, bool hover, bool on)
{
    constexpr int w = 120, h = 20;
    Canvas c(w, h);
    if (hover)
        c.Fill(parts::WholeBox(float(w), float(h), 6), Rgb(0x80A8FF, 0.18f));
    const Vec at{10, 10};
    const Sdf mark = round ? Circle(at, 7.5f) : Box(at, {7.5f, 7.5f}, 2.5f);
    c.Fill(Grown(mark, 1.2f), Rgb(0x000000, 0.4f));
    c.Fill(mark, [&](Vec p, float) { return Lerp(Rgb(0xF4F6FF), Rgb(0xB8C4DC), (p.y - 2) / 16); });
    c.Fill(Minus(mark, Grown(mark, -1.3f)), hover ? Rgb(0xFFFFFF) : Rgb(0x5070B0));
    if (!on)
        return c.ToImage();
    if (round) {
        c.Glow(Circle(at, 3.8f), Rgb(0xFFD860, 0.6f), 2);
        c.Fill(Circle(at, 3.8f), Rgb(0xE8A020));
    } else {
        const Sdf tick = Polygon({{5, 10}, {7.5f, 7.5f}, {9.5f, 9.8f}, {14.5f, 4.5f}, {16.5f, 6.8f}, {9.5f, 14.5f}});
        c.Fill(Grown(tick, 0.6f), Rgb(0x603800, 0.6f));
        c.Fill(tick, Rgb(0xE8A020));
    }
    return c.ToImage();
}

std::vector<SamplePicture> Choices(const std::string& stem, bool round)
{
    return {{stem + "Off.an", One(Choice(round, false, false))},
            {stem + "Hover.an", One(Choice(round, true, false))},
            {stem + "On.an", One(Choice(round, false, true))}};
}

platform::Image Track()
{
    constexpr int w = 240, h = 8;
    Canvas c(w, h);
    const Sdf body = parts::WholeBox(float(w), float(h), 4);
    c.Fill(body, [&](Vec p, float) { return Lerp(Rgb(0x0A1228), Rgb(0x304870), p.y / float(h)); });
    c.Fill(Minus(body, Grown(body, -1)), Rgb(0x6080C0));
    return c.ToImage();
}

platform::Image Knob()
{
    constexpr int w = 14, h = 22;
    Canvas c(w, h);
    const Sdf body = parts::WholeBox(float(w), float(h), 5);
    c.Fill(Grown(body, 1), Rgb(0x000000, 0.4f));
    c.Fill(body, [&](Vec p, float) { return Lerp(Rgb(0xFFE89A), Rgb(0xC08020), p.y / float(h)); });
    c.Fill(Minus(body, Grown(body, -1.2f)), Rgb(0xFFF4D0));
    for (const float y : {8.0f, 11.0f, 14.0f})
        c.Fill(Box({7, y}, {3, 0.5f}, 0.4f), Rgb(0x805010, 0.7f));
    return c.ToImage();
}

// A speaker with no waves (quiet) or three (loud).
platform::Image Speaker(int waves)
{
    Canvas c(22, 22);
    const Colour ink = Rgb(0xD8E4FF);
    c.Fill(Union(Box({5, 11}, {2.5f, 3.5f}, 0.8f), Polygon({{6, 8}, {12, 3}, {12, 19}, {6, 14}})), ink);
    for (int i = 0; i < waves; ++i) {
        const float r = 5.0f + 3.2f * float(i);
        const Sdf arc = Minus(Ring({11, 11}, r, 0.9f), Polygon({{11, -2}, {11, 24}, {-2, 24}, {-2, -2}}));
        c.Fill(arc, WithAlpha(ink, 0.9f - 0.15f * float(i)));
    }
    if (waves == 0) {
        c.Fill(Placed(Box({0, 0}, {3.2f, 0.8f}, 0.5f), {17, 11}, 1, kPi / 4), ink);
        c.Fill(Placed(Box({0, 0}, {3.2f, 0.8f}, 0.5f), {17, 11}, 1, -kPi / 4), ink);
    }
    return c.ToImage();
}

// A round close button with a cross.
platform::Image CloseButton(std::uint32_t top, std::uint32_t bottom, std::uint32_t rim)
{
    constexpr int size = 20;
    Canvas c(size, size);
    const float r = float(size) / 2;
    const Sdf disc = Circle({r, r}, r - 0.8f);
    c.Fill(disc, [&](Vec p, float) { return Lerp(Rgb(top), Rgb(bottom), p.y / float(size)); });
    c.Fill(Minus(disc, Grown(disc, -1.4f)), Rgb(rim));
    const float a = r * 0.44f, t = r * 0.13f;
    c.Fill(Union(Placed(Box({0, 0}, {a, t}, t * 0.6f), {r, r}, 1, kPi / 4),
                 Placed(Box({0, 0}, {a, t}, t * 0.6f), {r, r}, 1, -kPi / 4)),
           Rgb(0xFFFFFF));
    return c.ToImage();
}

// The slot's parts: its dark well, its ring in four states and the light of
// a held key.
const Sdf& SlotShape()
{
    static const Sdf shape = Box({kSlot / 2.0f, kSlot / 2.0f}, {kSlot / 2.0f - 2, kSlot / 2.0f - 2}, 10);
    return shape;
}

platform::Image SlotWell()
{
    Canvas c(kSlot, kSlot);
    c.Fill(SlotShape(), [&](Vec p, float) { return Lerp(Rgb(0x050A1C), Rgb(0x142244), p.y / float(kSlot)); });
    c.Fill(Minus(SlotShape(), Grown(SlotShape(), -1)), Rgb(0x000000, 0.6f));
    return c.ToImage();
}

platform::Image SlotRing(std::uint32_t rim, float width, float glow, std::uint32_t glowColour)
{
    Canvas c(kSlot, kSlot);
    const Sdf ring = Minus(SlotShape(), Grown(SlotShape(), -width));
    if (glow > 0)
        c.Fill(Minus(Grown(SlotShape(), -width), Grown(SlotShape(), -width - glow)), Rgb(glowColour, 0.45f));
    c.Fill(ring, Rgb(rim));
    return c.ToImage();
}

platform::Image SlotPress()
{
    Canvas c(kSlot, kSlot);
    const Sdf inner = Grown(SlotShape(), -2);
    c.Fill(inner, [&](Vec p, float d) {
        const float edge = std::clamp(-d / 10, 0.0f, 1.0f);
        (void)p;
        return Rgb(0x60FF90, 0.75f * (1 - edge) + 0.15f);
    });
    c.Fill(Minus(SlotShape(), inner), Rgb(0xA0FFC0));
    return c.ToImage();
}

// A key cap with its legend; `small` is a second, smaller line under it.
platform::Image KeyCap(const std::string& legend, const std::string& small, bool neutral = false)
{
    Canvas c(kCap, kCap);
    const Vec at{kCap / 2.0f, kCap / 2.0f};
    const float s = kCap - 4;
    const Sdf body = Box(at, {s / 2, s / 2}, 7);
    const Sdf top = Box({at.x, at.y - 2}, {s / 2 - 5, s / 2 - 7}, 5);
    const Colour upper = neutral ? Rgb(0xA8AEB8) : Rgb(0xC8D4E0), lower = neutral ? Rgb(0x646A74) : Rgb(0x7C8898);
    c.Fill(Grown(body, 1.5f), Rgb(0x000000, 0.5f));
    c.Fill(body, [&](Vec p, float) { return Lerp(upper, lower, (p.y - 2) / s); });
    c.Fill(top, [&](Vec p, float) {
        return neutral ? Lerp(Rgb(0xD0D4DA), Rgb(0xB4B8C0), (p.y - 2) / s)
                       : Lerp(Rgb(0xFFFFFF), Rgb(0xDCE4EC), (p.y - 2) / s);
    });
    const Colour ink = neutral ? Rgb(0x6A707A) : Rgb(0x1C2838);
    const float legendY = small.empty() ? at.y - 2 : at.y - 6;
    const int height = legend.size() == 1 ? 22 : legend.size() == 2 ? 16 : 12;
    Caption(c, legend, height, {at.x, legendY}, s - 12, ink, 0);
    if (!small.empty())
        Caption(c, small, 9, {at.x, at.y + 11}, s - 12, Rgb(0x4060A0), 0);
    return c.ToImage();
}

// A key cap with a lane arrow on it.
platform::Image ArrowCap(int lane)
{
    platform::Image image = KeyCap("", "");
    Canvas c(kCap, kCap);
    for (std::uint32_t y = 0; y < image.height; ++y)
        for (std::uint32_t x = 0; x < image.width; ++x) {
            const std::uint32_t px = image.pixels[std::size_t(y) * image.width + x];
            if (px >> 24)
                c.Over(int(x), int(y), Rgb(px & 0xFFFFFF), float(px >> 24) / 255);
        }
    c.Fill(Placed(Polygon(ArrowCorners()), {kCap / 2.0f, kCap / 2.0f - 2}, 10, kLaneTurns[lane]), Rgb(0x1C2838));
    return c.ToImage();
}

bool WriteKeyCaps(const std::filesystem::path& datas)
{
    struct Cap {
        std::string file, legend, small;
    };
    std::vector<Cap> caps;
    for (const char letter : std::string("qwertyuiopasdfghjklzxcvbnm"))
        caps.push_back({std::string(1, letter) + ".png", std::string(1, char(letter - 'a' + 'A')), ""});
    for (char digit = '0'; digit <= '9'; ++digit)
        caps.push_back({std::string(1, digit) + ".png", std::string(1, digit), "Num"});
    const Cap others[] = {
        {"lbracket.png", "[", ""}, {"rbracket.png", "]", ""},   {"sem.png", ";", ""},       {"comma.png", ",", ""},
        {"period.png", ".", ""},   {"slash.png", "/", ""},      {"home.png", "Home", ""},   {"end.png", "End", ""},
        {"PageU.png", "PgUp", ""}, {"PageD.png", "PgDn", ""},   {"Insert.png", "Ins", ""},  {"Delete.png", "Del", ""},
    };
    caps.insert(caps.end(), std::begin(others), std::end(others));

    const std::filesystem::path folder = datas / "UI" / "lobbydlg" / "Keys";
    bool ok = true;
    for (const Cap& cap : caps)
        ok = ok && WriteOutput("mksample", folder / cap.file, platform::EncodePng(KeyCap(cap.legend, cap.small)));
    const char* const arrows[] = {"left.png", "down.png", "up.png", "right.png"};
    for (int lane = 0; lane < 4; ++lane)
        ok = ok && WriteOutput("mksample", folder / arrows[lane], platform::EncodePng(ArrowCap(lane)));
    return ok && WriteOutput("mksample", folder / "unknown.png", platform::EncodePng(KeyCap("?", "", true)));
}

} // namespace

bool WriteOptionPictures(const std::filesystem::path& datas)
{
    std::vector<SamplePicture> pictures;
    pictures.push_back({"Panel.an", One(Panel(480, 400, 0xF0283C78u, 0xF0101838u, 0xFF8CA8E8u, 12, 28))});
    pictures.push_back({"Page.an", One(Panel(440, 278, 0xE0182A58u, 0xE00C1634u, 0xFF6C8CD0u, 8, 0))});
    pictures.push_back({"TabOff.an", One(Tab(0xFF24386Cu, 0xFF182650u, 0xFF5C78B8u))});
    pictures.push_back({"TabHover.an", One(Tab(0xFF34508Cu, 0xFF22346Au, 0xFFA0B8F0u))});
    pictures.push_back({"TabOn.an", One(Tab(0xFF4C78D0u, 0xFF182A58u, 0xFFD0E0FFu))});
    pictures.push_back({"KeyBand.an", One(Band(424, 102))});
    pictures.push_back({"Row.an", One(Band(424, 28))});
    pictures.push_back({"RowTall.an", One(Band(424, 50))});
    const char* const arrows[] = {"ArrowLeft.an", "ArrowDown.an", "ArrowUp.an", "ArrowRight.an"};
    for (int lane = 0; lane < 4; ++lane)
        pictures.push_back({arrows[lane], One(LaneArrow(lane))});
    pictures.push_back({"SlotWell.an", One(SlotWell())});
    pictures.push_back({"SlotNormal.an", One(SlotRing(0xFF5070B0u, 1.6f, 0, 0))});
    pictures.push_back({"SlotHover.an", One(SlotRing(0xFFD0E0FFu, 2.0f, 3, 0x80A8FFu))});
    pictures.push_back({"SlotArmed.an", One(SlotRing(0xFFFFD860u, 3.0f, 5, 0xFFC040u))});
    pictures.push_back({"SlotGray.an", One(SlotRing(0xFF606878u, 1.6f, 0, 0))});
    pictures.push_back({"SlotPress.an", One(SlotPress())});
    for (SamplePicture& choice : Choices("Radio", true))
        pictures.push_back(std::move(choice));
    for (SamplePicture& choice : Choices("Box", false))
        pictures.push_back(std::move(choice));
    pictures.push_back({"Track.an", One(Track())});
    pictures.push_back({"Knob.an", One(Knob())});
    pictures.push_back({"SpeakerQuiet.an", One(Speaker(0))});
    pictures.push_back({"SpeakerLoud.an", One(Speaker(3))});
    pictures.push_back({"CloseNormal.an", One(CloseButton(0xFFE06070u, 0xFFA02838u, 0xFFFFC0C8u))});
    pictures.push_back({"CloseHover.an", One(CloseButton(0xFFF08090u, 0xFFC03848u, 0xFFFFFFFFu))});
    pictures.push_back({"ClosePushed.an", One(CloseButton(0xFFA02838u, 0xFFC04050u, 0xFFE0A0A8u))});
    for (SamplePicture& button : parts::ButtonSet("Btn", 80, 28, 8, {0xFF4C78D0u, 0xFF284C9Cu, 0xFFA0C0FFu}))
        pictures.push_back(std::move(button));
    return WritePictureFolder(datas, "OptionDlg", pictures) && WriteKeyCaps(datas);
}
