// The panes, faces and small parts that the screens' pictures share.
#include "tools/sampleinstall/PictureParts.h"

#include <algorithm>
#include <initializer_list>

namespace parts {

using namespace paint;

// The shade goes down first and the lettering over its middle, so what stays visible of the shade
// is a rim about 1.2 pixels wide.
void CentredCaption(Canvas& c, const std::string& utf8, int height, float cx, float cy, const Colour& colour,
                    const Colour& shade)
{
    // Set at the origin just to learn the text's size; the second setting moves it back by half of
    // that. A text 40 wide centred on cx 22 starts at x = 2.
    auto probe = SetText(utf8, height, {0, 0});
    // With no text to set, the canvas is left as it was and the caller is not told, so pictures
    // still come out, without their captions.
    if (!probe)
        return;
    auto text = SetText(utf8, height, {cx - probe->width / 2, cy - probe->height / 2});
    c.Fill(Grown(text->shape, 1.2f), shade);
    c.Fill(text->shape, colour);
}

platform::Image NightPane(int w, int h)
{
    return Panel(std::uint32_t(w), std::uint32_t(h), 0xF2182C54u, 0xF20A1630u, 0xFF6C94E0u, 12, 30);
}

// A rounded box of w x h filling the canvas but for `inset` pixels.
Sdf WholeBox(float w, float h, float radius, float inset)
{
    // Box takes a centre and half extents. For w = 22 and an inset of 0.5 the half width is 10.5,
    // so the box runs from x = 0.5 to 21.5.
    return Box({w / 2, h / 2}, {w / 2 - inset, h / 2 - inset}, radius);
}

// A glass pane: a dark vertical gradient, a lit band along the top, a
// bright rim and a faint inner rim.
platform::Image Glass(int w, int h, std::uint32_t top, std::uint32_t bottom, std::uint32_t rim, float alpha,
                      float radius)
{
    Canvas c(w, h);
    const Sdf body = WholeBox(float(w), float(h), radius);
    const Colour t = Rgb(top, alpha), b = Rgb(bottom, alpha);
    c.Fill(body, [&](Vec p, float) {
        Colour colour = Lerp(t, b, p.y / float(h));
        // The band is measured in pixels, not as a share of h: full at the top edge, half at y =
        // 13, gone from y = 26. The max keeps it from turning negative and darkening the rest of
        // the pane.
        const float band = std::max(0.0f, 1 - p.y / 26.0f);
        return Lerp(colour, Rgb(0xFFFFFF, alpha), 0.16f * band);
    });
    // Growing by a negative amount shrinks the shape, so the difference is a ring just inside the
    // edge. Both rims must follow the body's fill, which would otherwise cover them.
    c.Fill(Minus(body, Grown(body, -1.6f)), Rgb(rim, 0.95f));
    c.Fill(Minus(Grown(body, -3), Grown(body, -4)), Rgb(rim, 0.25f));
    return c.ToImage();
}

// A raised button face: gradient, bevel light from the top, a rim.
platform::Image Face(int w, int h, std::uint32_t top, std::uint32_t bottom, std::uint32_t rim, float radius,
                     float alpha)
{
    Canvas c(w, h);
    const Sdf body = WholeBox(float(w), float(h), radius);
    const Colour t = Rgb(top, alpha), b = Rgb(bottom, alpha);
    c.Fill(body, [&](Vec p, float d) {
        Colour colour = Lerp(t, b, p.y / float(h));
        // The light fades from 22% white at the top to nothing at 45% of the height. For h = 40
        // that is y = 18, with 11% left at y = 9.
        if (p.y < float(h) * 0.45f)
            colour = Lerp(colour, Rgb(0xFFFFFF, alpha), 0.22f * (1 - p.y / (float(h) * 0.45f)));
        // The distance d is negative inside the shape, so this darkens the outer 2.5 pixels. The
        // rim drawn afterwards covers 1.3 of them, leaving a thin dark line within it.
        if (d > -2.5f)
            colour = Lerp(colour, Rgb(0x000000, alpha), 0.15f);
        return colour;
    });
    c.Fill(Minus(body, Grown(body, -1.3f)), Rgb(rim, alpha));
    return c.ToImage();
}

// The four states of a button of one hue.
std::vector<SamplePicture> ButtonSet(const std::string& stem, int w, int h, float radius, Hue normal)
{
    const auto brighter = [](std::uint32_t c) { return Mix(c, 0xFFFFFFFFu, 0.3); };
    const auto darker = [](std::uint32_t c) { return Mix(c, 0xFF000000u, 0.3); };
    // Pushed swaps top and bottom as well as darkening them, so the light seems to come from below
    // and the face looks pressed in. Gray takes nothing from the hue, so greyed buttons of any hue
    // match.
    return {
        {stem + "Normal.an", One(Face(w, h, normal.top, normal.bottom, normal.rim, radius))},
        {stem + "Hover.an", One(Face(w, h, brighter(normal.top), brighter(normal.bottom), 0xFFFFFFFFu, radius))},
        {stem + "Pushed.an", One(Face(w, h, darker(normal.bottom), darker(normal.top), normal.rim, radius))},
        {stem + "Gray.an", One(Face(w, h, 0xFF6A6470u, 0xFF48424Eu, 0xFF8C8890u, radius, 0.85f))},
    };
}

// A check box of three states: off, hovered and on (gold), and greyed.
std::vector<SamplePicture> ToggleSet(const std::string& stem, int w, int h, float radius)
{
    return {
        {stem + "Off.an", One(Face(w, h, 0xFF5A2E7Cu, 0xFF3A1A56u, 0xFFB070E0u, radius))},
        {stem + "Hover.an", One(Face(w, h, 0xFF7A48A4u, 0xFF52307Au, 0xFFF0C8FFu, radius))},
        {stem + "On.an", One(Face(w, h, 0xFFF4B848u, 0xFFC47818u, 0xFFFFF0B8u, radius))},
        {stem + "Gray.an", One(Face(w, h, 0xFF5A5460u, 0xFF403A46u, 0xFF7A7680u, radius, 0.8f))},
    };
}

// A round close button with a white cross, in the button's four states.
std::vector<SamplePicture> CloseSet()
{
    // This is pi/4 radians, 45 degrees, which tips the upright plus built below into a cross.
    constexpr float kQuarterTurn = 0.785398163f;
    struct State {
        const char* name;
        std::uint32_t top, bottom;
    };
    std::vector<SamplePicture> set;
    // Pushed is Normal with its two colours exchanged, and Gray uses the same body colours as
    // ButtonSet's.
    for (const State& s : {State{"Normal", 0xFFE04858u, 0xFF982030u}, State{"Hover", 0xFFFF7080u, 0xFFC03040u},
                           State{"Pushed", 0xFF982030u, 0xFFE04858u}, State{"Gray", 0xFF6A6470u, 0xFF48424Eu}}) {
        Canvas c(22, 22);
        // Face returns a finished image, not a canvas, so its pixels are copied onto a new canvas
        // where the cross can be drawn over them.
        const platform::Image face = Face(22, 22, s.top, s.bottom, 0xFFFFD0D8u, 10);
        for (std::uint32_t y = 0; y < 22; ++y)
            for (std::uint32_t x = 0; x < 22; ++x) {
                const std::uint32_t p = face.At(x, y);
                // The top byte of a pixel is its opacity, brought here from 0..255 to 0..1; the
                // colour is in the lower three bytes.
                const float a = float(p >> 24) / 255.0f;
                if (a > 0)
                    c.Over(int(x), int(y), Rgb(p & 0xFFFFFF), a);
            }
        // The bars are built in units and scaled by 6, so each arm reaches 6 pixels from the
        // centre (11, 11) and is about 2.2 thick.
        c.Fill(Placed(Union(Box({0, 0}, {1, 0.18f}, 0.1f), Box({0, 0}, {0.18f, 1}, 0.1f)), {11, 11}, 6, kQuarterTurn),
               Rgb(0xFFFFFF));
        // ButtonSet gives the same four names for the stem "Close", so a folder has room for one
        // of the two sets.
        set.push_back({std::string("Close") + s.name + ".an", One(c.ToImage())});
    }
    return set;
}

// A dance mat: a pink square of nine pads with four arrow pads.
platform::Image DanceMatIcon(int w, int h)
{
    Canvas c(w, h);
    c.Fill(WholeBox(float(w), float(h), 3), Rgb(0x602870));
    // Pads are sized by the height alone and centred across the width. At 22 x 20 a pad is 6 wide
    // and the first starts at x = 2; a width below h - 2 would push pads off the canvas.
    const float pw = float(h - 2) / 3, x0 = (float(w) - pw * 3) / 2;
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k) {
            // An odd sum picks the middle pad of each side: (0,1), (1,0), (1,2) and (2,1).
            const bool arrow = (r + k) % 2 == 1;
            c.Fill(Box({x0 + pw * (float(k) + 0.5f), 1 + pw * (float(r) + 0.5f)}, {pw / 2 - 0.5f, pw / 2 - 0.5f}, 0.5f),
                   arrow ? Rgb(0xFF70C8) : Rgb(0x9060B0));
        }
    return c.ToImage();
}

platform::Image Clear(int w, int h)
{
    platform::Image image = Filled(std::uint32_t(w), std::uint32_t(h), 0, 0);
    return image;
}

// A smiling face for the emote button, on a button face.
platform::Image Emote(std::uint32_t top, std::uint32_t bottom)
{
    Canvas c(28, 24);
    const Sdf face = Circle({14, 12}, 8.5f);
    c.Fill(WholeBox(28, 24, 5), [&](Vec p, float) { return Lerp(Rgb(top), Rgb(bottom), p.y / 24); });
    c.Fill(face, Rgb(0xFFD850));
    c.Fill(Circle({11, 10}, 1.4f), Rgb(0x402000));
    c.Fill(Circle({17, 10}, 1.4f), Rgb(0x402000));
    // The box covers y from 5 to 13 and cuts away the upper part of the ring, leaving its lower
    // arc as the smile.
    c.Fill(Minus(Ring({14, 12}, 5, 0.9f), Box({14, 9}, {7, 4}, 0)), Rgb(0x402000));
    return c.ToImage();
}

// The scroll bar: its track, arrows and handle.
std::vector<SamplePicture> ScrollParts(const std::vector<std::pair<std::string, int>>& tracks)
{
    const auto track = [](int h) {
        Canvas c(18, h);
        c.Fill(WholeBox(18, float(h), 8), Rgb(0x1A0824, 0.7f));
        return c.ToImage();
    };
    const auto arrow = [](bool up, bool hover) {
        Canvas c(18, 18);
        c.Fill(WholeBox(18, 18, 4), hover ? Rgb(0xA060D0) : Rgb(0x6A3090));
        // y grows downwards, so the up arrow has its tip at y = 5 and its base at 12; the down
        // arrow is its mirror about y = 9.
        const Sdf tri = up ? Polygon({{9, 5}, {14, 12}, {4, 12}}) : Polygon({{9, 13}, {14, 6}, {4, 6}});
        c.Fill(tri, Rgb(0xFFFFFF));
        return c.ToImage();
    };
    Canvas handle(18, 30);
    // The wider inset makes the handle 15 pixels across, narrower than the 17 of the track it runs
    // in.
    handle.Fill(WholeBox(18, 30, 7, 1.5f), [](Vec p, float) {
        return Lerp(Rgb(0xFFB0E8), Rgb(0xD060A8), p.x / 18);
    });
    std::vector<SamplePicture> pictures;
    // Track names are used unchanged, with no ".an" added.
    for (const auto& [name, height] : tracks)
        pictures.push_back({name, One(track(height))});
    // The elements of an initializer_list are const, so each is copied into the loop variable and
    // that copy is moved.
    for (SamplePicture picture : std::initializer_list<SamplePicture>{{"ScrollUp.an", One(arrow(true, false))},
                                                                      {"ScrollUpHover.an", One(arrow(true, true))},
                                                                      {"ScrollDown.an", One(arrow(false, false))},
                                                                      {"ScrollDownHover.an", One(arrow(false, true))},
                                                                      {"ScrollHandle.an", One(handle.ToImage())}})
        pictures.push_back(std::move(picture));
    return pictures;
}

// Digits 0 to 9 in a rounded seven-segment face, gold on nothing.
Frames Digits(int w, int h, std::uint32_t colour)
{
    // The entry's index is its digit, and so is the frame's. Letters run clockwise from the top
    // bar a to the upper left f, with g in the middle.
    static const char* const kSegments[10] = {"abcdef", "bc",     "abdeg", "abcdg",   "bcfg",
                                              "acdfg",  "acdefg", "abc",   "abcdefg", "abcdfg"};
    Frames frames;
    const float fw = float(w), fh = float(h), t = fw * 0.13f;
    for (const char* segments : kSegments) {
        Canvas c(w, h);
        Sdf all;
        for (const char* s = segments; *s; ++s) {
            Sdf seg;
            const float l = fw * 0.2f, r = fw * 0.8f, top = fh * 0.1f, mid = fh * 0.5f, bot = fh * 0.9f;
            switch (*s) {
            // Bars stop half a thickness short of the corners. For w = 20, t is 2.6 and this bar
            // ends at x = 14.7, just where the right-hand bars begin.
            case 'a': seg = Box({fw / 2, top}, {(r - l) / 2 - t / 2, t / 2}, t / 2); break;
            case 'b': seg = Box({r, (top + mid) / 2}, {t / 2, (mid - top) / 2 - t / 2}, t / 2); break;
            case 'c': seg = Box({r, (mid + bot) / 2}, {t / 2, (bot - mid) / 2 - t / 2}, t / 2); break;
            case 'd': seg = Box({fw / 2, bot}, {(r - l) / 2 - t / 2, t / 2}, t / 2); break;
            case 'e': seg = Box({l, (mid + bot) / 2}, {t / 2, (bot - mid) / 2 - t / 2}, t / 2); break;
            case 'f': seg = Box({l, (top + mid) / 2}, {t / 2, (mid - top) / 2 - t / 2}, t / 2); break;
            // Stands for 'g', the middle bar.
            default: seg = Box({fw / 2, mid}, {(r - l) / 2 - t / 2, t / 2}, t / 2); break;
            }
            // An Sdf not yet given a shape tests false, so the first segment starts the union
            // instead of being joined to an empty one.
            all = all ? Union(all, seg) : seg;
        }
        // Growing the joined shape gives the digit one outline, with no dark edge drawn across
        // where segments meet.
        c.Fill(Grown(all, 1.2f), Rgb(0x200818, 0.85f));
        c.Fill(all, Rgb(colour));
        frames.push_back(c.ToImage());
    }
    return frames;
}

} // namespace parts
