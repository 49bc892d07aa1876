// The profile's pictures, in the lobby dialogs' night-blue glass: a pane
// with a title band, darker pages, lit tabs and buttons, round switches,
// dark fields and bars, a pink heart for honour, MVP badges that fill with
// stars, medal discs for the twelve signs, jigsaw pieces in a colour per
// puzzle on boards of empty sockets, and the couples' backgrounds.
#include "tools/sampleinstall/ProfilePictures.h"

#include "tools/sampleinstall/Paint.h"
#include "tools/sampleinstall/PictureParts.h"
#include "tools/sampleinstall/SamplePictures.h"
#include "tools/sampleinstall/WriteOutput.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace paint;
using namespace parts;

constexpr float kPi = 3.14159265f;
constexpr int kMedalSize = 44, kPieceSize = 48, kBigPieceSize = 40;
// The puzzles' colours, puzzle 0 first.
constexpr std::uint32_t kPuzzleHues[8] = {0xF05C8C, 0x4C9CF0, 0x58C060, 0xF0A030,
                                          0xA070F0, 0x30C0C0, 0xF07050, 0xE8D040};

bool Write(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes)
{
    return WriteOutput("mksample", path, bytes);
}

std::vector<std::uint8_t> Bytes(const std::string& text)
{
    return {text.begin(), text.end()};
}

platform::Image Page(int w, int h)
{
    return Panel(std::uint32_t(w), std::uint32_t(h), 0xD0102040u, 0xD0182C50u, 0xFF4468A8u, 8, 0);
}

// The figure's well: a deep blue glow under a soft spotlight and a floor
// ellipse where the feet stand.
platform::Image Well(int w, int h)
{
    Canvas c(w, h);
    const Sdf body = WholeBox(float(w), float(h), 10);
    c.Fill(body, [&](Vec p, float) { return Lerp(Rgb(0x0A1830, 0.9f), Rgb(0x1C3A64, 0.9f), p.y / float(h)); });
    const float mid = float(w) / 2, floor = float(h) - 34;
    c.Fill(Polygon({{mid - 24, 2}, {mid + 24, 2}, {mid + 100, floor}, {mid - 100, floor}}),
           [&](Vec p, float) { return Rgb(0xC0E0FF, 0.14f * (0.3f + 0.7f * p.y / floor)); });
    const Sdf ellipse([=](Vec p) {
        const float dx = (p.x - mid) / 90, dy = (p.y - floor) / 16;
        return (std::sqrt(dx * dx + dy * dy) - 1) * 16;
    });
    c.Fill(ellipse, Rgb(0x284C80, 0.8f));
    c.Fill(Minus(ellipse, Grown(ellipse, -1.5f)), Rgb(0x90C8FF, 0.9f));
    c.Fill(Minus(body, Grown(body, -1.4f)), Rgb(0x6C94E0, 0.95f));
    return c.ToImage();
}

// A dark field sunk into the page, for a light text with its outline.
platform::Image Field(int w, int h)
{
    return Panel(std::uint32_t(w), std::uint32_t(h), 0xFF081020u, 0xFF142442u, 0xFF6C94E0u, 6, 0);
}

platform::Image BarBack(int w, int h)
{
    return Panel(std::uint32_t(w), std::uint32_t(h), 0xFF0C1428u, 0xFF1C2C4Cu, 0xFF5878B8u, float(h) / 2, 0);
}

platform::Image BarFore(int w, int h, std::uint32_t left, std::uint32_t right)
{
    Canvas c(w, h);
    const Sdf body = WholeBox(float(w), float(h), float(h) / 2, 1.5f);
    c.Fill(body, [&](Vec p, float) {
        Colour colour = Lerp(Rgb(left), Rgb(right), p.x / float(w));
        return Lerp(colour, Rgb(0xFFFFFF), 0.35f * std::max(0.0f, 1 - p.y / (float(h) / 2)));
    });
    return c.ToImage();
}

// A round switch at the left of a w x h strip; the rest is clear so that
// the label's text reads over the page.
platform::Image Switch(int w, int h, bool on, bool hover, bool gray)
{
    Canvas c(w, h);
    const float r = float(h) / 2 - 2, cy = float(h) / 2, cx = r + 2;
    const Sdf disc = Circle({cx, cy}, r);
    const std::uint32_t rim = gray ? 0x808890 : hover ? 0xFFFFFF : 0x90B8F0;
    c.Fill(disc, Rgb(gray ? 0x404850 : 0x0C1830, 0.95f));
    c.Fill(Minus(disc, Grown(disc, -1.5f)), Rgb(rim));
    if (on) {
        const Sdf tick = Union(Polygon({{cx - r * 0.6f, cy},
                                        {cx - r * 0.3f, cy - r * 0.3f},
                                        {cx - r * 0.05f, cy + r * 0.05f},
                                        {cx - r * 0.05f, cy + r * 0.65f}}),
                               Polygon({{cx - r * 0.05f, cy + r * 0.05f},
                                        {cx + r * 0.55f, cy - r * 0.6f},
                                        {cx + r * 0.75f, cy - r * 0.3f},
                                        {cx - r * 0.05f, cy + r * 0.65f}}));
        c.Fill(tick, Rgb(gray ? 0xA0A0A0 : 0xF8C848));
    }
    return c.ToImage();
}

std::vector<SamplePicture> SwitchSet(const std::string& stem, int w, int h)
{
    return {{stem + "Off.an", One(Switch(w, h, false, false, false))},
            {stem + "Hover.an", One(Switch(w, h, false, true, false))},
            {stem + "On.an", One(Switch(w, h, true, false, false))},
            {stem + "Gray.an", One(Switch(w, h, false, false, true))}};
}

platform::Image Heart(int size)
{
    Canvas c(size, size);
    const float s = float(size);
    const Sdf heart = Union(Union(Circle({s * 0.32f, s * 0.38f}, s * 0.22f), Circle({s * 0.68f, s * 0.38f}, s * 0.22f)),
                            Polygon({{s * 0.12f, s * 0.46f}, {s * 0.88f, s * 0.46f}, {s * 0.5f, s * 0.9f}}));
    c.Glow(heart, Rgb(0xFF80C0, 0.5f), 2);
    c.Fill(heart, [&](Vec p, float) { return Lerp(Rgb(0xFF9AC8), Rgb(0xE02C78), p.y / s); });
    c.Fill(Circle({s * 0.33f, s * 0.34f}, s * 0.07f), Rgb(0xFFFFFF, 0.7f));
    return c.ToImage();
}

// An MVP badge: a gold plate with "MVP" and one star per grade, in rows
// of up to eight small stars.
platform::Image MvpBadge(int grade)
{
    const int w = 110, h = 24;
    Canvas c(w, h);
    const Sdf plate = WholeBox(float(w), float(h), 8);
    const bool none = grade == 0;
    c.Fill(plate, [&](Vec p, float) {
        return none ? Lerp(Rgb(0x4C5468, 0.9f), Rgb(0x303848, 0.9f), p.y / float(h))
                    : Lerp(Rgb(0xFCD870), Rgb(0xC88418), p.y / float(h));
    });
    c.Fill(Minus(plate, Grown(plate, -1.4f)), Rgb(none ? 0x8890A0 : 0xFFF4C0));
    CentredCaption(c, "MVP", 13, 22, float(h) / 2, Rgb(none ? 0xB0B8C8 : 0xFFFFFF), Rgb(none ? 0x202430 : 0x804000, 0.8f));
    for (int i = 0; i < grade; ++i) {
        const int row = i / 8, col = i % 8;
        const Vec centre{48 + 7.5f * float(col), 7 + 10 * float(row)};
        c.Fill(Star(centre, 5, 4.2f, 1.8f, -kPi / 2), Rgb(0xFFFFFF));
        c.Fill(Minus(Star(centre, 5, 4.2f, 1.8f, -kPi / 2), Star(centre, 5, 3.2f, 1.3f, -kPi / 2)),
               Rgb(0xA05000, 0.7f));
    }
    return c.ToImage();
}

// The empty socket of a medal, under its preview.
platform::Image MedalSlot(int size)
{
    Canvas c(size, size);
    const float r = float(size) / 2;
    const Sdf disc = Circle({r, r}, r - 2);
    c.Fill(disc, Rgb(0x0A1428, 0.7f));
    c.Fill(Minus(disc, Grown(disc, -1.2f)), Rgb(0x4C6CA8, 0.9f));
    return c.ToImage();
}

platform::Image MedalHover(int size)
{
    Canvas c(size, size);
    const float r = float(size) / 2;
    c.Fill(Ring({r, r}, r - 2.5f, 1.5f), Rgb(0xFFF0A0));
    c.Glow(Ring({r, r}, r - 2.5f, 1.5f), Rgb(0xFFD040, 0.6f), 2.5f);
    return c.ToImage();
}

// Medal i: a gold disc with a star of i + 3 points in the sign's colour.
platform::Image Medal(int i)
{
    const int s = kMedalSize;
    Canvas c(s, s);
    const float r = float(s) / 2;
    const Sdf disc = Circle({r, r}, r - 3);
    c.Fill(disc, [&](Vec p, float) { return Lerp(Rgb(0xFFE890), Rgb(0xD09020), p.y / float(s)); });
    c.Fill(Minus(disc, Grown(disc, -2)), Rgb(0x905808));
    const float hue = float(i) / 12 * 2 * kPi;
    const auto channel = [&](float shift) { return std::uint32_t(150 + 100 * std::cos(hue + shift)); };
    const std::uint32_t colour = channel(0) << 16 | channel(2.1f) << 8 | channel(4.2f);
    const Sdf star = Star({r, r}, 5 + i % 4, r * 0.62f, r * 0.3f, -kPi / 2 + float(i) * 0.3f);
    c.Fill(Grown(star, 1), Rgb(0x603800, 0.8f));
    c.Fill(star, Rgb(colour));
    return c.ToImage();
}

// The socket shape of a jigsaw piece: a square with a knob on its right
// and a notch at its top, in a cell of `size`.
Sdf PieceShape(float size)
{
    const float m = size * 0.14f;
    const Sdf square = Box({size / 2, size / 2}, {size / 2 - m, size / 2 - m}, 3);
    const Sdf knob = Circle({size - m, size / 2}, m * 0.9f);
    const Sdf notch = Circle({size / 2, m}, m * 0.8f);
    return Minus(Union(square, knob), notch);
}

platform::Image Piece(int puzzle, int piece, int size)
{
    Canvas c(size, size);
    const Sdf shape = PieceShape(float(size));
    const Colour base = Rgb(kPuzzleHues[puzzle]);
    // Each piece a little lighter or darker, so the board reads as pieces.
    const float k = 0.8f + 0.07f * float(piece % 5);
    c.Fill(shape,
           [&](Vec p, float) { return Lerp(Bright(base, k + 0.25f), Bright(base, k - 0.15f), p.y / float(size)); });
    c.Fill(Minus(shape, Grown(shape, -1.4f)), Rgb(0xFFFFFF, 0.8f));
    CentredCaption(c, std::to_string(piece + 1), size / 3, float(size) / 2, float(size) / 2 + 2, Rgb(0xFFFFFF),
            Rgb(0x202020, 0.6f));
    return c.ToImage();
}

// A board of empty sockets, `cols` x `rows` cells of `size` from (6, 4).
platform::Image Board(int w, int h, int cols, int rows, int size, int step)
{
    Canvas c(w, h);
    const Sdf body = WholeBox(float(w), float(h), 6);
    c.Fill(body, Rgb(0x081020, 0.75f));
    c.Fill(Minus(body, Grown(body, -1.2f)), Rgb(0x3C5C98));
    for (int r = 0; r < rows; ++r)
        for (int col = 0; col < cols; ++col) {
            const float x = 6 + float(col * step), y = 4 + float(r * step);
            const Sdf socket = [&] {
                const Sdf shape = PieceShape(float(size));
                return Sdf([=](Vec p) { return shape({p.x - x, p.y - y}); });
            }();
            c.Fill(Minus(socket, Grown(socket, -1.0f)), Rgb(0x6C8CC8, 0.6f));
        }
    return c.ToImage();
}

platform::Image Stamp(const char* utf8, std::uint32_t top, std::uint32_t bottom, std::uint32_t rim)
{
    const int w = 90, h = 30;
    Canvas c(w, h);
    const Sdf body = WholeBox(float(w), float(h), 8);
    c.Fill(body, [&](Vec p, float) { return Lerp(Rgb(top), Rgb(bottom), p.y / float(h)); });
    c.Fill(Minus(body, Grown(body, -1.5f)), Rgb(rim));
    CentredCaption(c, utf8, 14, float(w) / 2, float(h) / 2, Rgb(0xFFFFFF), Rgb(0x101010, 0.7f));
    return c.ToImage();
}

// Gold digits 0 to 9 on clear, 10 by 16, for the piece counts.
std::vector<platform::Image> Digits()
{
    std::vector<platform::Image> frames;
    for (int d = 0; d < 10; ++d) {
        Canvas c(10, 16);
        CentredCaption(c, std::to_string(d), 14, 5, 8, Rgb(0xFFD860), Rgb(0x402000, 0.8f));
        frames.push_back(c.ToImage());
    }
    return frames;
}

// A couple background: the ring's colour from the top to deep blue, with
// hearts rising behind the pair; its front: a frame of petals at the
// edges, clear in the middle where the pair stands.
platform::Image CoupleBack(int n, bool front)
{
    const int w = 250, h = 300;
    const std::uint32_t hues[6] = {0xF070A8, 0xA080F0, 0xF0A050, 0x60C0F0, 0xF05060, 0x70D090};
    const Colour hue = Rgb(hues[n]);
    Canvas c(w, h);
    Scatter scatter(std::uint32_t(101 + n * 7 + (front ? 1 : 0)));
    if (!front) {
        c.Fill(WholeBox(float(w), float(h), 10), [&](Vec p, float) {
            return Lerp(WithAlpha(Bright(hue, 0.9f), 0.85f), Rgb(0x101C3C, 0.85f), p.y / float(h));
        });
        for (int i = 0; i < 14; ++i) {
            const float x = 20 + scatter.Next() * float(w - 40), y = 20 + scatter.Next() * float(h - 90);
            const float s = 6 + scatter.Next() * 10;
            const Sdf heart =
                Union(Union(Circle({x - s * 0.4f, y}, s * 0.5f), Circle({x + s * 0.4f, y}, s * 0.5f)),
                      Polygon({{x - s * 0.88f, y + s * 0.15f}, {x + s * 0.88f, y + s * 0.15f}, {x, y + s * 1.1f}}));
            c.Fill(heart, WithAlpha(Bright(hue, 1.3f), 0.35f + 0.3f * scatter.Next()));
        }
        return c.ToImage();
    }
    const Sdf frame = Minus(WholeBox(float(w), float(h), 10),
                            Box({float(w) / 2, float(h) / 2}, {float(w) / 2 - 10, float(h) / 2 - 10}, 8));
    c.Fill(frame, WithAlpha(Bright(hue, 1.1f), 0.9f));
    for (int i = 0; i < 26; ++i) {
        const bool side = i % 2 == 0;
        const float t = scatter.Next();
        const float x = side ? (i % 4 == 0 ? 8.0f : float(w) - 8) : 8 + t * float(w - 16);
        const float y = side ? 8 + t * float(h - 16) : (i % 4 == 1 ? 8.0f : float(h) - 8);
        c.Fill(Star({x, y}, 5, 7, 3.5f, scatter.Next() * kPi), WithAlpha(Bright(hue, 1.5f), 0.95f));
    }
    return c.ToImage();
}

// The character background item: a starry violet stage.
platform::Image CharBack()
{
    const int w = 250, h = 300;
    Canvas c(w, h);
    c.Fill(WholeBox(float(w), float(h), 10),
           [&](Vec p, float) { return Lerp(Rgb(0x302060, 0.9f), Rgb(0x0C1430, 0.9f), p.y / float(h)); });
    Scatter scatter(77);
    for (int i = 0; i < 40; ++i) {
        const Vec at{scatter.Next() * float(w), scatter.Next() * float(h - 60)};
        const float r = 0.8f + scatter.Next() * 1.4f, alpha = 0.5f + 0.5f * scatter.Next();
        c.Fill(Circle(at, r), Rgb(0xFFFFFF, alpha));
    }
    return c.ToImage();
}

// A picture of "Item2D": its frame as a PNG beside the ".an" list naming it.
bool WriteItem2D(const std::filesystem::path& datas, const std::string& stem, const platform::Image& image)
{
    const std::filesystem::path folder = datas / "Item2D";
    return Write(folder / (stem + ".png"), platform::EncodePng(image)) &&
           Write(folder / (stem + ".an"), Bytes(stem + ".png\r\n"));
}

std::string PieceName(int puzzle, int piece)
{
    return "Piece" + std::to_string(puzzle) + "_" + std::to_string(piece) + ".an";
}

} // namespace

bool WriteProfilePictures(const std::filesystem::path& datas)
{
    std::vector<SamplePicture> pictures = {
        {"Panel.an", One(NightPane(720, 528))},
        {"Page.an", One(Page(414, 406))},
        {"Well.an", One(Well(250, 300))},
        {"Field.an", One(Field(150, 22))},
        {"AddressBack.an", One(Field(300, 44))},
        {"BarBack.an", One(BarBack(320, 14))},
        {"ExpFore.an", One(BarFore(320, 14, 0x30C8F0, 0x60F0A0))},
        {"DanFore.an", One(BarFore(320, 14, 0xF0A030, 0xFFE070))},
        {"WeightFore.an", One(BarFore(320, 14, 0x60A0F0, 0xF070B0))},
        {"Charm.an", One(Heart(24))},
        {"TWT.an", One(DanceMatIcon(22, 20))},
        {"MedalSlot.an", One(MedalSlot(kMedalSize))},
        {"MedalHit.an", One(Clear(kMedalSize, kMedalSize))},
        {"MedalHover.an", One(MedalHover(kMedalSize))},
        {"Board6.an", One(Board(170, 112, 3, 2, kPieceSize, 52))},
        {"Board12.an", One(Board(190, 138, 4, 3, kBigPieceSize, 44))},
        {"Complete.an", One(Stamp("已集齐", 0xFCD870, 0xC88418, 0xFFF4C0))},
        {"Collecting.an", One(Stamp("收集中", 0x4C6C9C, 0x2C4470, 0x90B0E0))},
        {"Digits.an", Digits()},
        {"Clear.an", One(Clear(8, 8))},
    };
    for (int grade = 0; grade < 25; ++grade)
        pictures.push_back({"PlayerMvp" + std::to_string(grade) + ".an", One(MvpBadge(grade))});
    for (auto set :
         {ButtonSet("Btn", 80, 28, 8, Hue{0xFF4C80D8u, 0xFF2A4C94u, 0xFFB8D4FFu}),
          ButtonSet("Ok", 110, 32, 10, Hue{0xFFF0B040u, 0xFFC07418u, 0xFFFFF0B0u}),
          ButtonSet("Close", 26, 26, 13, Hue{0xFFE05050u, 0xFF982020u, 0xFFFFC0C0u}), ToggleSet("Tab", 100, 26, 8),
          ToggleSet("PieceTab", 44, 22, 6), ToggleSet("Toggle", 80, 28, 8), SwitchSet("Switch", 110, 22)})
        pictures.insert(pictures.end(), set.begin(), set.end());
    bool ok = WritePictureFolder(datas, "PlayerInformationDlg", pictures);

    std::vector<SamplePicture> items;
    std::string dress;
    for (int i = 1; i <= 12; ++i) {
        items.push_back({"Medal" + std::to_string(i) + ".an", One(Medal(i - 1))});
        dress += std::to_string(1000000 + i) + " Medal" + std::to_string(i) + ".an\r\n";
    }
    for (int p = 0; p < 8; ++p) {
        const int pieces = p == 7 ? 12 : 6;
        for (int j = 0; j < pieces; ++j) {
            items.push_back({PieceName(p, j), One(Piece(p, j, p == 7 ? kBigPieceSize : kPieceSize))});
            const int item = p == 7 ? 1000142 + j : 1000100 + 6 * p + j;
            dress += std::to_string(item) + " " + PieceName(p, j) + "\r\n";
        }
    }
    ok = ok && WritePictureFolder(datas, "MatchItems", items);

    for (int n = 1; n <= 6; ++n) {
        const std::string prefix = "20200" + std::to_string(n) + "_CoupleBack" + std::to_string(n) + "_";
        ok = ok && WriteItem2D(datas, prefix + "B", CoupleBack(n - 1, false)) &&
             WriteItem2D(datas, prefix + "F", CoupleBack(n - 1, true));
    }
    ok = ok && WriteItem2D(datas, "200001_CharBack", CharBack());
    dress += "200001 200001_CharBack.an\r\n";

    // The wardrobe's table is written first; these rows follow it.
    std::ifstream in(datas / "dress.txt", std::ios::binary);
    std::string table((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return ok && Write(datas / "dress.txt", Bytes(table + dress));
}
