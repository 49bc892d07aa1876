// The channel lobby's pictures ("Lobby\QelLobby.xml" and its emote picker
// "Lobby\LobbyPopMenu.xml"): a night club in violet and rose behind four
// glass panes, the room cells with their figures, locks, rings, diamonds,
// level stars and device marks, the chat and user-list parts, the player's
// panel with its coins, and the buttons of every size the layout uses.
#include "tools/sampleinstall/LobbyPictures.h"

#include "tools/sampleinstall/EmotePictures.h"
#include "tools/sampleinstall/MerryDlgPictures.h"
#include "tools/sampleinstall/Paint.h"
#include "tools/sampleinstall/PictureParts.h"
#include "tools/sampleinstall/SamplePictures.h"
#include "tools/sampleinstall/ShopPictures.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace paint;
using namespace parts;

// The lobby's night club: a violet sky over a rose-lit dance floor, a row
// of hanging lights, two beams and scattered stars.
platform::Image Background()
{
    platform::Image back;
    back.width = 800;
    back.height = 600;
    back.pixels.assign(800u * 600u, 0);
    for (std::uint32_t y = 0; y < 600; ++y)
        for (std::uint32_t x = 0; x < 800; ++x) {
            std::uint32_t c = Mix(0xFF12061Eu, 0xFF4A1650u, double(y) / 599.0);
            // Two beams from the top corners towards the floor's middle.
            for (const double from : {120.0, 680.0}) {
                const double along = double(y) / 600.0;
                const double centre = from + (400.0 - from) * along;
                const double half = 18 + 90 * along;
                const double dx = std::abs(double(x) - centre);
                if (dx < half)
                    c = Mix(c, 0xFFFF9AD8u, 0.13 * (1 - dx / half) * (1 - along * 0.6));
            }
            // The floor: tiles in perspective, lit rose near the middle.
            if (y >= 430) {
                const double depth = double(y - 430) / 170.0;
                const double u = (double(x) - 400.0) / (0.35 + depth) / 60.0;
                const int row = int(depth * 6.0), col = int(std::floor(u));
                const std::uint32_t tile = (row + col) % 2 == 0 ? 0xFF6A2070u : 0xFF2A0C36u;
                c = Mix(c, tile, 0.45 + 0.35 * depth);
                if (std::abs(u - std::round(u)) < 0.025 || std::fmod(depth * 6.0, 1.0) < 0.04)
                    c = Mix(c, 0xFFFFB0E8u, 0.35);
                const double glow = std::exp(-std::pow((double(x) - 400.0) / 260.0, 2.0));
                c = Mix(c, 0xFFFF70C0u, 0.18 * glow * (1 - depth));
            }
            // Hanging lights along the top.
            for (int k = 0; k < 14; ++k) {
                const double lx = 30 + k * 57.0, ly = 64 + 10 * std::sin(k * 1.3);
                const double d = std::hypot(double(x) - lx, double(y) - ly);
                if (d < 14) {
                    const std::uint32_t tint = k % 3 == 0 ? 0xFFFFE080u : k % 3 == 1 ? 0xFF80F0FFu : 0xFFFF90E0u;
                    c = Mix(c, tint, d < 3 ? 0.95 : 0.35 * (1 - d / 14));
                }
            }
            if (y < 420 && ((x * 7919u + y * 104729u) % 1531u) == 0)
                c = 0xFFFFE8FFu;
            back.pixels[std::size_t(y) * 800 + x] = c;
        }
    return back;
}

// A person's figure: head, shoulders and body, in `colour`, filling w x h;
// `skirt` widens the body for a woman.
platform::Image Figure(int w, int h, std::uint32_t colour, bool skirt, float alpha = 1.0f)
{
    Canvas c(w, h);
    const float cx = float(w) / 2;
    const Sdf head = Circle({cx, float(h) * 0.2f}, float(w) * 0.22f);
    const float top = float(h) * 0.38f, bottom = float(h) * 0.96f;
    const float shoulders = float(w) * 0.34f, hem = skirt ? float(w) * 0.46f : float(w) * 0.3f;
    const Sdf body = Polygon({{cx - shoulders, top}, {cx + shoulders, top}, {cx + hem, bottom}, {cx - hem, bottom}});
    const Sdf figure = Union(head, Union(Grown(body, -1.0f), Box({cx, top + 1.5f}, {shoulders, 2.5f}, 2.5f)));
    const Colour fill = Rgb(colour, alpha);
    c.Glow(figure, WithAlpha(fill, 0.45f * alpha), 3);
    c.Fill(figure, [&](Vec p, float) { return Lerp(Bright(fill, 1.25f), fill, p.y / float(h)); });
    return c.ToImage();
}

// An outline of the same figure for an open seat.
platform::Image OpenSeat(int w, int h)
{
    Canvas c(w, h);
    const float cx = float(w) / 2;
    const Sdf head = Circle({cx, float(h) * 0.2f}, float(w) * 0.22f);
    const Sdf body = Box({cx, float(h) * 0.67f}, {float(w) * 0.3f, float(h) * 0.28f}, 3);
    const Sdf figure = Union(head, body);
    c.Fill(Minus(figure, Grown(figure, -1.2f)), Rgb(0xC8A8E0, 0.45f));
    return c.ToImage();
}

// A padlock.
platform::Image Lock()
{
    Canvas c(18, 20);
    const Sdf shackle = Minus(Ring({9, 8}, 4.5f, 1.4f), Box({9, 12}, {8, 4}, 0));
    const Sdf body = Box({9, 14}, {6.5f, 5}, 1.5f);
    c.Glow(Union(shackle, body), Rgb(0x000000, 0.5f), 2);
    c.Fill(shackle, Rgb(0xD8D8E0));
    c.Fill(body, [](Vec p, float) { return Lerp(Rgb(0xFFE070), Rgb(0xC08010), (p.y - 9) / 10); });
    c.Fill(Circle({9, 13.5f}, 1.6f), Rgb(0x402000));
    c.Fill(Box({9, 16}, {0.7f, 1.6f}, 0.3f), Rgb(0x402000));
    return c.ToImage();
}

// A gold ring with a small stone.
platform::Image RingIcon()
{
    Canvas c(18, 16);
    const Sdf band = Ring({9, 9.5f}, 5, 1.5f);
    c.Glow(band, Rgb(0xFFE080, 0.5f), 2.5f);
    c.Fill(band, Rgb(0xF8C840));
    c.Fill(Polygon({{6.5f, 3.5f}, {11.5f, 3.5f}, {9, 6.5f}}), Rgb(0xB0F0FF));
    return c.ToImage();
}

// A cut diamond in cyan.
platform::Image DiamondIcon()
{
    Canvas c(18, 16);
    const Sdf gem = Polygon({{3, 5.5f}, {6, 1.5f}, {12, 1.5f}, {15, 5.5f}, {9, 14.5f}});
    c.Glow(gem, Rgb(0x80F8FF, 0.6f), 3);
    c.Fill(gem, [](Vec p, float) { return Lerp(Rgb(0xE8FFFF), Rgb(0x30A8E0), p.y / 15); });
    c.Fill(Minus(Polygon({{3, 5.5f}, {15, 5.5f}, {14.5f, 6.3f}, {3.5f, 6.3f}}), Circle({0, 0}, 0)),
           Rgb(0xFFFFFF, 0.8f));
    return c.ToImage();
}

// Three stars of which `lit` shine.
platform::Image Stars(int lit)
{
    Canvas c(46, 16);
    for (int k = 0; k < 3; ++k) {
        const Sdf star = Star({8.0f + float(k) * 15, 8.5f}, 5, 7, 3, -1.5708f);
        if (k < lit) {
            c.Glow(star, Rgb(0xFFD040, 0.55f), 2.5f);
            c.Fill(star, [](Vec p, float) { return Lerp(Rgb(0xFFF4A0), Rgb(0xF09010), p.y / 16); });
        } else {
            c.Fill(star, Rgb(0x705888, 0.7f));
        }
    }
    return c.ToImage();
}

// A keyboard of three rows of keys.
platform::Image KeyboardIcon(int w, int h)
{
    Canvas c(w, h);
    c.Fill(WholeBox(float(w), float(h), 3), Rgb(0x304868));
    const float kw = (float(w) - 4) / 7;
    for (int row = 0; row < 3; ++row)
        for (int k = 0; k < 7 - (row == 2 ? 2 : 0); ++k) {
            const float x = 2 + kw * (float(k) + 0.5f) + (row == 2 ? kw : 0);
            c.Fill(Box({x, 3.5f + float(row) * (float(h) - 5) / 3}, {kw / 2 - 0.6f, (float(h) - 8) / 6}, 0.6f),
                   Rgb(0xE8F0FF));
        }
    return c.ToImage();
}

// A room cell: a frosted strip, bright for a room in use, dim for a slot.
platform::Image Cell(bool used)
{
    Canvas c(480, 52);
    const Sdf body = WholeBox(480, 52, 8);
    if (used) {
        c.Fill(body, [](Vec p, float) {
            return Lerp(Rgb(0xFFF4FC, 0.94f), Rgb(0xF0D4EC, 0.94f), p.y / 52);
        });
        c.Fill(Minus(body, Grown(body, -1.5f)), Rgb(0xFF9AD8));
        // The number plate at the left.
        c.Fill(Box({34, 26}, {24, 18}, 6), Rgb(0x5A1E6A, 0.92f));
    } else {
        c.Fill(body, Rgb(0x2A1038, 0.55f));
        c.Fill(Minus(body, Grown(body, -1.2f)), Rgb(0x8A5AA8, 0.6f));
    }
    return c.ToImage();
}

// The seats' tray behind the six figures of a room in use.
platform::Image SeatTray()
{
    Canvas c(136, 44);
    const Sdf body = WholeBox(136, 44, 6);
    c.Fill(body, [](Vec p, float) { return Lerp(Rgb(0x3A1450, 0.85f), Rgb(0x5A2070, 0.85f), p.y / 44); });
    c.Fill(Minus(body, Grown(body, -1.2f)), Rgb(0xFFB8E8, 0.8f));
    return c.ToImage();
}

// The chosen cell's glow and the marker at its left edge.
platform::Image CellSelected()
{
    Canvas c(480, 52);
    const Sdf body = WholeBox(480, 52, 8, 2.5f);
    c.Glow(Minus(body, Grown(body, -2)), Rgb(0xFFE060, 0.7f), 3);
    c.Fill(Minus(body, Grown(body, -2.2f)), Rgb(0xFFE060));
    return c.ToImage();
}

platform::Image CellMarker()
{
    Canvas c(10, 32);
    const Sdf arrow = Polygon({{1, 4}, {9, 16}, {1, 28}});
    c.Glow(arrow, Rgb(0xFFE060, 0.6f), 2);
    c.Fill(arrow, Rgb(0xFFE060));
    return c.ToImage();
}

platform::Image CellHover()
{
    Canvas c(480, 52);
    c.Fill(WholeBox(480, 52, 8), Rgb(0xFFFFFF, 0.12f));
    return c.ToImage();
}

// A badge of a state: a pill of one colour.
platform::Image Pill(int w, int h, std::uint32_t top, std::uint32_t bottom)
{
    return Face(w, h, top, bottom, Mix(top, 0xFFFFFFFFu, 0.5), float(h) / 2);
}

// A coin with a rim, the letter is the layout's.
platform::Image Coin(std::uint32_t light, std::uint32_t dark)
{
    Canvas c(16, 16);
    const Sdf coin = Circle({8, 8}, 7.2f);
    c.Fill(coin, [&](Vec p, float) { return Lerp(Rgb(light), Rgb(dark), (p.x + p.y) / 32); });
    c.Fill(Minus(coin, Grown(coin, -1.2f)), Rgb(Mix(dark, 0xFF000000u, 0.3)));
    return c.ToImage();
}

// A letter in an envelope, bright and dim for the waiting notice's blink.
Frames Envelope()
{
    Frames frames;
    for (const float light : {1.0f, 0.55f}) {
        Canvas c(26, 26);
        const Sdf body = Box({13, 14}, {10, 7}, 1.5f);
        c.Glow(body, Rgb(0xFFE060, 0.6f * light), 3);
        c.Fill(body, Bright(Rgb(0xFFF8E0), light));
        c.Fill(Minus(Polygon({{3.5f, 7.5f}, {22.5f, 7.5f}, {13, 15}}), Polygon({{5, 7.5f}, {21, 7.5f}, {13, 13.5f}})),
               Rgb(0xC07020));
        frames.push_back(c.ToImage());
    }
    return frames;
}

} // namespace

bool WriteLobbyPictures(const std::filesystem::path& datas)
{
    const Hue violet{0xFF9A4ED0u, 0xFF5C2490u, 0xFFE8B8FFu};
    const Hue rose{0xFFF068B0u, 0xFFB02878u, 0xFFFFD0F0u};
    const Hue gold{0xFFF8C850u, 0xFFC07818u, 0xFFFFF0C0u};
    const Hue teal{0xFF38B8D8u, 0xFF1A6C98u, 0xFFB8F4FFu};
    std::vector<SamplePicture> pictures = {
        {"LobbyBack.an", One(Background())},
        {"TopBar.an", One(Glass(800, 52, 0x3A1450u, 0x1C0828u, 0xFFB070E0u, 0.86f, 0))},
        {"Title.an", One(Face(150, 44, 0xFFE060B0u, 0xFF802070u, 0xFFFFD8F4u, 14))},
        {"Xmas0.an", One(Face(150, 44, 0xFFD83040u, 0xFF801420u, 0xFFFFFFFFu, 14))},
        {"Xmas1.an", One(Face(40, 44, 0xFF30A050u, 0xFF185828u, 0xFFFFFFFFu, 10))},
        {"InfoBox.an", One(Glass(184, 40, 0x24103Au, 0x120620u, 0xFF8C5AB8u, 0.9f, 8))},
        {"RoomPanel.an", One(Glass(524, 334, 0x3A1654u, 0x1A0828u, 0xFFD088F0u, 0.82f))},
        {"ChatPanel.an", One(Glass(524, 200, 0x301248u, 0x160622u, 0xFFD088F0u, 0.82f))},
        {"PlayerPanel.an", One(Glass(254, 538, 0x3A1654u, 0x1A0828u, 0xFFD088F0u, 0.82f))},
        {"ChatListBack.an", One(Glass(504, 128, 0x0C0414u, 0x140820u, 0xFF6A3C88u, 0.7f, 6))},
        // The chat lines stand inside the frame's rim and rounded corners,
        // so the list itself is clear.
        {"ChatListArea.an", One(Canvas(498, 122).ToImage())},
        {"UserListBack.an", One(Glass(242, 222, 0x0C0414u, 0x140820u, 0xFF6A3C88u, 0.7f, 6))},
        {"AvatarBack.an", One(Glass(104, 196, 0x6A2C84u, 0x24082Eu, 0xFFFFB0E8u, 0.8f, 8))},
        {"ChatEditBack.an", One(Glass(340, 24, 0x10061Au, 0x1C0C2Cu, 0xFFB070E0u, 0.92f, 5))},
        {"MenuBack.an", One(Glass(86, 80, 0x4A1C68u, 0x2A0C3Cu, 0xFFFFB0E8u, 0.97f, 6))},
        // The lobby's pane menu: a strip of three choices beside its button,
        // opaque over the pane's title.
        {"MenuStrip.an", One(Glass(250, 30, 0x4A1C68u, 0x2A0C3Cu, 0xFFFFB0E8u, 1.0f, 6))},
        {"MenuItem.an", One(Clear(78, 22))},
        {"MenuItemHover.an", One(Face(78, 22, 0xFFB060E0u, 0xFF7030A8u, 0xFFF0C8FFu, 5))},
        {"UserRowHover.an", One(Face(224, 20, 0xFF7A3CA8u, 0xFF5A2080u, 0xFF9A5CC8u, 3, 0.7f))},
        {"ExpBack.an", One(Face(132, 10, 0xFF200A2Cu, 0xFF30103Cu, 0xFF7A4A98u, 5))},
        {"ExpFore.an", One(Face(132, 10, 0xFF80F0FFu, 0xFF2898D0u, 0xFFD0FFFFu, 5))},
        {"CoinM.an", One(Coin(0xFFFFE890u, 0xFFD09018u))},
        {"CoinG.an", One(Coin(0xFFE8FFE0u, 0xFF50B040u))},
        {"CoinP.an", One(Coin(0xFFFFE0F4u, 0xFFE050A8u))},
        {"CoinY.an", One(Coin(0xFFE0F4FFu, 0xFF4890E0u))},
        {"CellEmpty.an", One(Cell(false))},
        {"CellRoom.an", One(Cell(true))},
        {"CellSeats.an", One(SeatTray())},
        {"CellSelected.an", One(CellSelected())},
        {"CellMarker.an", One(CellMarker())},
        {"CellFrame.an", One(Clear(480, 52))},
        {"CellHover.an", One(CellHover())},
        {"RoomDigits.an", Digits(12, 20, 0xFFFFE080u)},
        {"Lobby123.an", One(Stars(0))},
        {"Lobby126.an", One(Stars(1))},
        {"Lobby125.an", One(Stars(2))},
        {"Lobby124.an", One(Stars(3))},
        {"RoomKeyboard.an", One(KeyboardIcon(26, 16))},
        {"RoomDanceMat.an", One(DanceMatIcon(26, 16))},
        {"Lock.an", One(Lock())},
        {"Ring.an", One(RingIcon())},
        {"Diamond.an", One(DiamondIcon())},
        {"empty.an", One(OpenSeat(20, 32))},
        {"player_male.an", One(Figure(20, 32, 0x50B8FFu, false))},
        {"player_female.an", One(Figure(20, 32, 0xFF70C8u, true))},
        {"male.an", One(Figure(14, 18, 0x50B8FFu, false))},
        {"female.an", One(Figure(14, 18, 0xFF70C8u, true))},
        {"twt.an", One(DanceMatIcon(18, 14))},
        {"StateWaiting.an", One(Pill(44, 18, 0xFF40D080u, 0xFF188848u))},
        {"StatePlaying.an", One(Pill(44, 18, 0xFFFF7050u, 0xFFC02828u))},
        {"EmoteNormal.an", One(Emote(0xFF9A4ED0u, 0xFF5C2490u))},
        {"EmoteHover.an", One(Emote(0xFFC080F0u, 0xFF8040C0u))},
        {"EmotePushed.an", One(Emote(0xFF5C2490u, 0xFF9A4ED0u))},
        {"FriendNotice.an", Envelope()},
        {"PopBack.an", One(Glass(232, 196, 0x4A1C68u, 0x24082Eu, 0xFFFFB0E8u, 0.96f, 10))},
        {"PopPage0.an", One(EmotePickerPage(0, 0x6040A0u))},
        {"PopPage1.an", One(EmotePickerPage(1, 0xA04070u))},
        {"PopEmote.an", One(EmotePickerButton(false, 0xFFFFB0E8u))},
        {"PopEmoteHover.an", One(EmotePickerButton(true, 0xFFFFB0E8u))},
        {"PopPage.an", One(Face(20, 20, 0xFF9A4ED0u, 0xFF5C2490u, 0xFFE8B8FFu, 5))},
        {"PopPageHover.an", One(Face(20, 20, 0xFFC080F0u, 0xFF8040C0u, 0xFFFFFFFFu, 5))},
    };
    // The flashing mail button: its face alternates bright and dim.
    const auto flash = [](std::uint32_t top, std::uint32_t bottom) {
        return Frames{Face(64, 26, top, bottom, 0xFFFFFFFFu, 8),
                      Face(64, 26, Mix(top, 0xFF000000u, 0.35), Mix(bottom, 0xFF000000u, 0.35), 0xFFFFE8A0u, 8)};
    };
    pictures.push_back({"FlashNormal.an", flash(0xFFFFC850u, 0xFFE07018u)});
    pictures.push_back({"FlashHover.an", One(Face(64, 26, 0xFFFFE890u, 0xFFF09038u, 0xFFFFFFFFu, 8))});
    pictures.push_back({"FlashPushed.an", One(Face(64, 26, 0xFFC06010u, 0xFFF0B040u, 0xFFFFE8A0u, 8))});
    pictures.push_back({"FlashGray.an", One(Face(64, 26, 0xFF6A6470u, 0xFF48424Eu, 0xFF8C8890u, 8, 0.85f))});
    for (auto&& set : {ButtonSet("Top", 66, 34, 10, rose), ButtonSet("Btn", 96, 28, 8, violet),
                       ButtonSet("Wide", 104, 26, 8, violet), ButtonSet("Small", 64, 26, 8, violet),
                       ButtonSet("Mode", 86, 24, 7, teal), ButtonSet("Speaker", 124, 24, 7, gold),
                       ToggleSet("View", 94, 28, 8), ToggleSet("Tab", 59, 24, 7),
                       ScrollParts({{"ScrollBack.an", 276}, {"ChatScrollBack.an", 122}, {"UserScrollBack.an", 222}})})
        for (const SamplePicture& picture : set)
            pictures.push_back(picture);
    if (!WritePictureFolder(datas, "Lobby", pictures))
        return false;
    // The match lobby ("MatchLobby\QelLobby.xml") is the lobby's art in a
    // folder of its own, which that screen loads instead, with the match
    // clock's glass and its large digits.
    pictures.push_back({"ClockBack.an", One(Glass(260, 84, 0x10061Au, 0x24103Au, 0xFFFFE080u, 0.92f, 12))});
    pictures.push_back({"ClockDigits.an", Digits(44, 44, 0xFFFFE080u)});
    return WritePictureFolder(datas, "MatchLobby", pictures);
}

namespace {

// The banner's ribbon of one kind: a band 336 x 38 in the top left of a
// 512 x 64 picture (the banner draws only that part), lit along its top,
// sparkles running along it from frame to frame.
Frames BannerRibbon(std::uint32_t top, std::uint32_t bottom, std::uint32_t rim)
{
    Frames frames;
    for (int frame = 0; frame < 3; ++frame) {
        Canvas c(512, 64);
        const Sdf band = Polygon({{0, 1}, {330, 1}, {335, 19}, {330, 37}, {0, 37}});
        c.Fill(band, [&](Vec p, float) {
            Colour colour = Lerp(Rgb(top, 0.92f), Rgb(bottom, 0.92f), p.y / 38.0f);
            return Lerp(colour, Rgb(0xFFFFFF, 0.92f), 0.25f * std::max(0.0f, 1 - p.y / 12.0f));
        });
        c.Fill(Minus(band, Grown(band, -1.5f)), Rgb(rim));
        Scatter scatter(17);
        for (int i = 0; i < 14; ++i) {
            const float x = std::fmod(scatter.Next() * 320.0f + float(frame) * 22.0f, 320.0f) + 6;
            const float y = 5 + scatter.Next() * 28;
            c.Fill(Star({x, y}, 4, 2.6f, 0.8f, 0.3f * float(frame)), Rgb(0xFFFFFF, 0.55f));
        }
        frames.push_back(c.ToImage());
    }
    return frames;
}

// The emblem at the ribbon's end: 68 x 60 in the top left of a 128 x 64
// picture, pulsing over two frames.
Frames BannerEmblem(const Sdf& shape, std::uint32_t light, std::uint32_t dark)
{
    Frames frames;
    for (int frame = 0; frame < 2; ++frame) {
        Canvas c(128, 64);
        c.Glow(shape, Rgb(light, frame ? 0.9f : 0.5f), frame ? 7.0f : 4.0f);
        c.Fill(shape, [&](Vec p, float) { return Lerp(Rgb(light), Rgb(dark), (p.y - 6) / 50.0f); });
        c.Fill(Minus(shape, Grown(shape, -1.6f)), Rgb(0xFFFFFF, 0.9f));
        frames.push_back(c.ToImage());
    }
    return frames;
}

} // namespace

bool WriteBannerPictures(const std::filesystem::path& datas)
{
    const Sdf heart = Placed(Union(Union(Circle({-0.5f, -0.28f}, 0.55f), Circle({0.5f, -0.28f}, 0.55f)),
                                   Polygon({{-1.0f, -0.1f}, {0.0f, -0.4f}, {1.0f, -0.1f}, {0.0f, 0.95f}})),
                             {34, 30}, 24, 0);
    const Sdf rings = Union(Ring({26, 32}, 13, 3.2f), Ring({42, 32}, 13, 3.2f));
    const Sdf star = Star({34, 30}, 5, 26, 11, 0);
    const Sdf horn = Union(Polygon({{8, 24}, {52, 6}, {52, 54}, {8, 36}}), Box({10, 30}, {6, 8}, 2));
    // Kinds 1 to 5: a confession, a wedding, two plain banners and a summons.
    std::vector<SamplePicture> pictures = {
        {"BannerBack1.an", BannerRibbon(0xFF70B8u, 0xC0207Cu, 0xFFFFC8ECu)},
        {"BannerBack2.an", BannerRibbon(0xE84848u, 0x98141Cu, 0xFFFFD880u)},
        {"BannerBack3.an", BannerRibbon(0x5C9CF0u, 0x1C3C94u, 0xFFD0E8FFu)},
        {"BannerBack4.an", BannerRibbon(0x8A2060u, 0x3C0830u, 0xFFFFE060u)},
        {"BannerBack5.an", BannerRibbon(0xB070F0u, 0x5A2890u, 0xFFE8D0FFu)},
        {"BannerScroll1.an", BannerEmblem(heart, 0xFF80B0u, 0xD01C64u)},
        {"BannerScroll2.an", BannerEmblem(rings, 0xFFE890u, 0xD09020u)},
        {"BannerScroll3.an", BannerEmblem(star, 0xA8D8FFu, 0x3C70D0u)},
        {"BannerScroll4.an", BannerEmblem(star, 0xFFF080u, 0xE07010u)},
        {"BannerScroll5.an", BannerEmblem(horn, 0xF0C8FFu, 0x8040C0u)},
        // The pendant as a mail's attachment shows it.
        {"200001_CharBack.an", {WingsPendantPicture()}},
    };
    // The folder is written whole: the rings shown as pictures go in too.
    for (SamplePicture& ring : RingItemPictures())
        pictures.push_back(std::move(ring));
    return WritePictureFolder(datas, "Item2D_Pack", pictures);
}
