// The marriage office in rose and ivory under a deep rose title band with
// gold rims: rose buttons for what the office tells, magenta ones with a
// heart for the vows, ivory papers for what the player writes, the six
// rings as they shine, and the fox's stage under an arch of hearts. The
// fox itself is written by the fox's own writer. The ring items' rows of
// the dress table go with them.
#include "tools/sampleinstall/MerryDlgPictures.h"

#include "tools/sampleinstall/FoxModel.h"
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
using parts::Face;
using parts::Hue;
using parts::One;

constexpr float kPi = 3.14159265f;
constexpr std::uint32_t kRose = 0xB03A66u, kDeepRose = 0x7A1E44u, kGoldRim = 0xE8B860u, kIvory = 0xFFFAF4u,
                        kBlush = 0xF8E2E8u;

const Hue kRoseButton{0xFFE8789Eu, 0xFFB83C68u, 0xFFFFD8E6u};
const Hue kVowButton{0xFFD04C8Cu, 0xFF8A1E5Au, 0xFFFFD0A0u};
const Hue kSmallButton{0xFFE27096u, 0xFFB0406Au, 0xFFFFE0EAu};

void Add(std::vector<SamplePicture>& to, std::vector<SamplePicture> set)
{
    for (SamplePicture& picture : set)
        to.push_back(std::move(picture));
}

Canvas Onto(const platform::Image& image)
{
    Canvas c(int(image.width), int(image.height));
    for (std::uint32_t y = 0; y < image.height; ++y)
        for (std::uint32_t x = 0; x < image.width; ++x) {
            const std::uint32_t p = image.At(x, y);
            if (const float a = float(p >> 24) / 255.0f; a > 0)
                c.Over(int(x), int(y), Rgb(p & 0xFFFFFF), a);
        }
    return c;
}

// A heart of `size` pixels across centred on `centre`, its point down.
Sdf Heart(Vec centre, float size)
{
    const float r = size * 0.27f;
    const Sdf lobes = Union(Circle({centre.x - r * 0.92f, centre.y - r * 0.35f}, r),
                            Circle({centre.x + r * 0.92f, centre.y - r * 0.35f}, r));
    const Sdf point = Polygon({{centre.x - r * 1.86f, centre.y - r * 0.1f},
                               {centre.x + r * 1.86f, centre.y - r * 0.1f},
                               {centre.x, centre.y + size * 0.5f}});
    return Union(lobes, point);
}

// The dialog's pane: ivory going to blush under a deep rose title band,
// with a gold rim and hearts at the band's ends.
platform::Image Pane(int w, int h, float band)
{
    Canvas c(w, h);
    const float fw = float(w), fh = float(h);
    const Sdf body = parts::WholeBox(fw, fh, 14);
    c.Fill(body, [&](Vec p, float) {
        if (p.y < band) {
            const Colour rose = Lerp(Rgb(kRose), Rgb(kDeepRose), p.y / band);
            return p.y < band * 0.45f ? Lerp(rose, Rgb(0xFFFFFF), 0.2f * (1 - p.y / (band * 0.45f))) : rose;
        }
        return Lerp(Rgb(kIvory), Rgb(kBlush), (p.y - band) / (fh - band));
    });
    c.Fill(Box({fw / 2, band}, {fw / 2 - 2, 0.9f}, 0), Rgb(kGoldRim));
    for (float x : {22.0f, fw - 56})
        c.Fill(Heart({x, band / 2}, 14), Rgb(0xFFD0E0, 0.9f));
    c.Fill(Minus(body, Grown(body, -2)), Rgb(kGoldRim));
    c.Fill(Minus(Grown(body, -4), Grown(body, -5)), Rgb(kGoldRim, 0.35f));
    return c.ToImage();
}

// A light area with a rim: fields, wells, the pending rows.
platform::Image Tray(int w, int h, std::uint32_t top, std::uint32_t bottom, std::uint32_t rim, float radius)
{
    Canvas c(w, h);
    const float fh = float(h);
    const Sdf body = parts::WholeBox(float(w), fh, radius);
    c.Fill(body, [&](Vec p, float) { return Lerp(Rgb(top), Rgb(bottom), p.y / fh); });
    c.Fill(Minus(body, Grown(body, -1.2f)), Rgb(rim));
    return c.ToImage();
}

// What each page carries in its corner beside the common paper.
enum class Motif { kHearts, kScroll, kSteps, kRings, kVow, kParting, kExchange, kNone };

void DrawRingBand(Canvas& c, Vec centre, float radius, const Colour& metal, float width);

// A page: ivory paper with a thin rose rule under its heading and the
// page's motif, faint, in the lower right corner. The paper under the
// pages, which the pending applications stand on, has no motif.
platform::Image PagePaper(int w, int h, Motif motif)
{
    Canvas c(w, h);
    const float fw = float(w), fh = float(h);
    const Sdf body = parts::WholeBox(fw, fh, 10);
    c.Fill(body, [&](Vec p, float) { return Lerp(Rgb(0xFFFDFA), Rgb(0xFBEDEF), p.y / fh); });
    c.Fill(Minus(body, Grown(body, -1.5f)), Rgb(0xE0A8BC));
    c.Fill(Box({fw / 2, 44}, {fw / 2 - 40, 0.7f}, 0), Rgb(kRose, 0.45f));
    c.Fill(Heart({fw / 2, 44}, 10), Rgb(kRose, 0.7f));
    const Vec corner{fw - 44, fh - 40};
    switch (motif) {
    case Motif::kHearts:
        c.Fill(Heart(corner, 40), Rgb(0xE86890, 0.18f));
        c.Fill(Heart({corner.x - 30, corner.y + 8}, 22), Rgb(0xE86890, 0.14f));
        c.Fill(Heart({44, fh - 36}, 30), Rgb(0xE86890, 0.12f));
        break;
    case Motif::kScroll:
        c.Fill(Box(corner, {18, 24}, 3), Rgb(0xC89060, 0.2f));
        for (int i = 0; i < 4; ++i)
            c.Fill(Box({corner.x, corner.y - 14 + float(i) * 9}, {11, 1}, 0), Rgb(0x8A5030, 0.25f));
        break;
    case Motif::kSteps:
        // A numbered mark before each of the four steps, joined by a line.
        c.Fill(Box({48, 154 + 35}, {1.5f, 105}, 0), Rgb(kRose, 0.4f));
        for (int i = 0; i < 4; ++i) {
            const Vec at{48, 84 + float(i) * 70};
            c.Fill(Circle(at, 17), Rgb(kRose));
            c.Fill(Ring(at, 15, 1), Rgb(0xFFE0EA));
            parts::CentredCaption(c, std::to_string(i + 1), 18, at.x, at.y, Rgb(0xFFFFFF), Rgb(kDeepRose, 0.6f));
        }
        break;
    case Motif::kRings:
        // A round well under each ring.
        for (int i = 0; i < 6; ++i)
            c.Fill(Circle({70 + float(i % 3) * 124, 92 + float(i / 3) * 120}, 40), Rgb(0xF4D4DE, 0.8f));
        break;
    case Motif::kVow:
        c.Fill(Heart(corner, 44), Rgb(0xE05080, 0.14f));
        break;
    case Motif::kParting: {
        // A heart parted down a jagged line.
        const Sdf crack = Polygon({{corner.x - 2, corner.y - 26}, {corner.x + 5, corner.y - 8}, {corner.x - 4, corner.y + 2},
                                   {corner.x + 3, corner.y + 24}, {corner.x - 1, corner.y + 24}, {corner.x - 9, corner.y + 2},
                                   {corner.x, corner.y - 8}, {corner.x - 6, corner.y - 26}});
        c.Fill(Minus(Heart(corner, 46), crack), Rgb(0x9080A0, 0.2f));
        break;
    }
    case Motif::kExchange:
        DrawRingBand(c, {corner.x - 12, corner.y}, 16, Rgb(0xD8A040, 0.3f), 4);
        DrawRingBand(c, {corner.x + 12, corner.y}, 16, Rgb(0xB0B8C8, 0.3f), 4);
        break;
    case Motif::kNone: break;
    }
    return c.ToImage();
}

// The pending proposal's page: clear, so that the pending applications on
// the paper under the pages show through, but for its seal in the corner.
platform::Image SealOnly(int w, int h)
{
    Canvas c(w, h);
    const Vec corner{float(w) - 44, float(h) - 40};
    c.Fill(Circle(corner, 24), Rgb(0xC03050, 0.18f));
    c.Fill(Heart(corner, 22), Rgb(0xFFFFFF, 0.3f));
    return c.ToImage();
}

// A metal band seen a little from above: the ring, lit from the upper left.
void DrawRingBand(Canvas& c, Vec centre, float radius, const Colour& metal, float width)
{
    const Sdf band = Ring(centre, radius, width / 2);
    c.Glow(band, Rgb(0x402030, 0.25f * metal.a), 2);
    c.Fill(band, [&](Vec p, float) {
        const float lit = 0.5f + 0.5f * ((centre.x - p.x) + (centre.y - p.y)) / (radius * 1.5f);
        return Bright(metal, 0.7f + 0.6f * std::clamp(lit, 0.0f, 1.0f));
    });
}

// A gem set on the band's top: a cut stone with a spark.
void DrawGem(Canvas& c, Vec at, float size, std::uint32_t colour, bool heart)
{
    const Sdf stone = heart ? Heart(at, size * 1.4f)
                            : Polygon({{at.x - size * 0.7f, at.y - size * 0.25f}, {at.x - size * 0.35f, at.y - size * 0.65f},
                                       {at.x + size * 0.35f, at.y - size * 0.65f}, {at.x + size * 0.7f, at.y - size * 0.25f},
                                       {at.x, at.y + size * 0.7f}});
    c.Fill(Grown(stone, 1.2f), Rgb(0xE8D8B0));
    c.Fill(stone, [&](Vec p, float) {
        const float t = std::clamp((p.y - (at.y - size)) / (2 * size), 0.0f, 1.0f);
        return Lerp(Bright(Rgb(colour), 1.5f), Bright(Rgb(colour), 0.65f), t);
    });
    c.Fill(Star({at.x - size * 0.25f, at.y - size * 0.3f}, 4, size * 0.45f, size * 0.1f, 0), Rgb(0xFFFFFF, 0.9f));
}

// Ring kind 100 to 105: grass, silver, gold, gold with a ruby, platinum
// with a diamond, platinum with a blue heart.
platform::Image RingPicture(int kind)
{
    Canvas c(72, 72);
    const Vec centre{36, 42};
    c.Fill(Circle({36, 40}, 32), [&](Vec p, float) {
        const float d = std::hypot(p.x - 36, p.y - 40) / 32;
        return Rgb(0xFFF0F4, 0.9f * (1 - d * d));
    });
    switch (kind) {
    case 100: {
        // Blades of grass woven into a band.
        DrawRingBand(c, centre, 18, Rgb(0x5A9A38), 5);
        for (int i = 0; i < 12; ++i) {
            const float a = float(i) * kPi / 6;
            const Vec p{centre.x + 18 * std::cos(a), centre.y + 18 * std::sin(a)};
            c.Fill(Placed(Box({0, 0}, {3.2f, 0.9f}, 0.8f), p, 1, a + 0.8f), Rgb(0x8ACB50));
        }
        c.Fill(Circle({centre.x, centre.y - 20}, 4), Rgb(0xF8E060));
        c.Fill(Circle({centre.x, centre.y - 20}, 1.8f), Rgb(0xE08820));
        break;
    }
    case 101: DrawRingBand(c, centre, 18, Rgb(0xC8CCD8), 5); break;
    case 102: DrawRingBand(c, centre, 18, Rgb(0xE8B040), 6); break;
    case 103:
        DrawRingBand(c, centre, 18, Rgb(0xE0A840), 4.5f);
        DrawGem(c, {centre.x, centre.y - 20}, 8, 0xD01838, false);
        break;
    case 104:
        DrawRingBand(c, centre, 18, Rgb(0xDCE0EA), 4.5f);
        DrawGem(c, {centre.x, centre.y - 21}, 9, 0xB8E8FF, false);
        break;
    default:
        DrawRingBand(c, centre, 18, Rgb(0xDCE0EA), 4.5f);
        DrawGem(c, {centre.x, centre.y - 21}, 9, 0x2060E0, true);
        break;
    }
    return c.ToImage();
}

// The fox's stage: a dusk sky going pink, an arch of hearts and a round
// floor where the fox stands.
platform::Image FoxStage(int w, int h)
{
    Canvas c(w, h);
    const float fw = float(w), fh = float(h);
    const Sdf body = parts::WholeBox(fw, fh, 10);
    c.Fill(body, [&](Vec p, float) {
        const float t = p.y / fh;
        return t < 0.7f ? Lerp(Rgb(0x6A3C8C), Rgb(0xF0A0C0), t / 0.7f) : Lerp(Rgb(0xF0A0C0), Rgb(0xFFD8E4), (t - 0.7f) / 0.3f);
    });
    Scatter sparks(44);
    for (int i = 0; i < 26; ++i) {
        const Vec at{8 + sparks.Next() * (fw - 16), 8 + sparks.Next() * fh * 0.5f};
        const float size = 1.5f + sparks.Next() * 2.5f, alpha = 0.5f + 0.5f * sparks.Next();
        c.Fill(Star(at, 4, size, 0.5f, 0), Rgb(0xFFF4FA, alpha));
    }
    // The arch: hearts on a half circle over the floor.
    const Vec archCentre{fw / 2, fh * 0.62f};
    const float archRadius = fw * 0.43f;
    c.Fill(Ring(archCentre, archRadius, 3), Rgb(0xFFFFFF, 0.35f));
    for (int i = 0; i <= 10; ++i) {
        const float a = kPi + float(i) * kPi / 10;
        const Vec at{archCentre.x + archRadius * std::cos(a), archCentre.y + archRadius * std::sin(a)};
        c.Fill(Grown(Heart(at, 16), 1), Rgb(0xFFFFFF, 0.8f));
        c.Fill(Heart(at, 16), Rgb(i % 2 ? 0xE83870 : 0xFF7AA4));
    }
    // The floor: a round stage seen from the front.
    const Vec floor{fw / 2, fh - 20};
    const Sdf disc = [floor, fw](Vec p) {
        const float dx = (p.x - floor.x) / (fw * 0.42f), dy = (p.y - floor.y) / 13.0f;
        return (std::sqrt(dx * dx + dy * dy) - 1) * 13.0f;
    };
    c.Fill(Grown(disc, 4), Rgb(0xB03A66));
    c.Fill(disc, [&](Vec p, float) { return Lerp(Rgb(0xFFF4F8), Rgb(0xF2C0D2), (p.y - floor.y + 13) / 26); });
    c.Fill(Minus(body, Grown(body, -2)), Rgb(kGoldRim));
    return c.ToImage();
}

// A small plaque of ivory with a rose rim under the fox.
platform::Image Plaque(int w, int h)
{
    Canvas c = Onto(Tray(w, h, 0xFFFFFAF6u, 0xFFF8E4EAu, 0xFFD08CA4u, 8));
    for (float x : {12.0f, float(w) - 12})
        c.Fill(Heart({x, float(h) / 2}, 10), Rgb(kRose, 0.7f));
    return c.ToImage();
}

// A page button: the face with a small heart at its left for the vows.
std::vector<SamplePicture> HeartButtonSet(const std::string& stem, int w, int h, const Hue& hue)
{
    std::vector<SamplePicture> set = parts::ButtonSet(stem, w, h, 10, hue);
    for (SamplePicture& picture : set) {
        Canvas c = Onto(picture.frames[0]);
        c.Fill(Grown(Heart({22, float(h) / 2}, 18), 1), Rgb(0xFFFFFF, 0.85f));
        c.Fill(Heart({22, float(h) / 2}, 18), Rgb(0xFF4070));
        picture.frames[0] = c.ToImage();
    }
    return set;
}

// Writing paper: ivory with faint rose lines 22 pixels apart.
platform::Image Paper(int w, int h)
{
    Canvas c = Onto(Tray(w, h, 0xFFFFFEFAu, 0xFFFFF6F0u, 0xFFD8A0B4u, 6));
    for (int y = 30; y < h - 6; y += 22)
        c.Fill(Box({float(w) / 2, float(y)}, {float(w) / 2 - 10, 0.5f}, 0), Rgb(0xE8B8C8, 0.7f));
    return c.ToImage();
}

// The head band of the pending applications.
platform::Image Head(int w, int h)
{
    return Face(w, h, 0xFFC85080u, 0xFF90284Eu, 0xFFFFD0DCu, 5);
}

std::vector<SamplePicture> MerryPictures()
{
    std::vector<SamplePicture> merry = {
        {"Panel.an", One(Pane(640, 472, 34))},
        {"FoxStage.an", One(FoxStage(208, 308))},
        {"Plaque.an", One(Plaque(208, 44))},
        {"Page0.an", One(PagePaper(388, 360, Motif::kHearts))},
        {"Page1.an", One(PagePaper(388, 360, Motif::kScroll))},
        {"Page2.an", One(PagePaper(388, 360, Motif::kSteps))},
        {"Page3.an", One(PagePaper(388, 360, Motif::kRings))},
        {"Page4.an", One(PagePaper(388, 360, Motif::kVow))},
        {"Page5.an", One(SealOnly(388, 360))},
        {"Page6.an", One(PagePaper(388, 360, Motif::kParting))},
        {"Page7.an", One(PagePaper(388, 360, Motif::kExchange))},
        {"PageBack.an", One(PagePaper(388, 360, Motif::kNone))},
        {"Field180.an", One(Tray(180, 24, 0xFFFFFFFFu, 0xFFFFF4F6u, 0xFFD08CA4u, 4))},
        {"Paper348.an", One(Paper(348, 192))},
        {"Head364.an", One(Head(364, 26))},
        {"Rows364.an", One(Tray(364, 80, 0xFFFFFFFFu, 0xFFFBEEF2u, 0xFFE0B0C0u, 5))},
        {"PickerBack.an", One(Panel(180, 156, 0xFFFFF8FAu, 0xFFF6DCE6u, 0xFFB04878u, 6, 0))},
        {"PickerLight.an", One(Face(150, 22, 0xFFFFC8DCu, 0xFFF090B4u, 0xFFFFE8F0u, 4, 0.7f))},
        {"Clear.an", One(parts::Clear(172, 148))},
    };
    for (int kind = 100; kind <= 105; ++kind)
        merry.push_back({"Ring" + std::to_string(kind) + ".an", One(RingPicture(kind))});
    Add(merry, parts::CloseSet());
    Add(merry, parts::ButtonSet("PageBtn", 170, 56, 10, kRoseButton));
    Add(merry, HeartButtonSet("VowBtn", 170, 56, kVowButton));
    Add(merry, parts::ButtonSet("Btn", 96, 30, 8, kRoseButton));
    Add(merry, parts::ButtonSet("SmallBtn", 76, 26, 6, kSmallButton));
    Add(merry, parts::ButtonSet("Option", 180, 24, 4, {0xFFFFF6F8u, 0xFFF4D8E2u, 0xFFB0587Eu}));
    Add(merry, parts::ScrollParts({{"PickerScroll.an", 148}}));
    return merry;
}

// The rings as the players own them, two items of each kind, as the
// office pairs them with its ring kinds.
constexpr struct {
    std::int32_t codes[2];
    int kind;
} kRingItems[] = {{{1421, 1432}, 100}, {{1423, 1428}, 101}, {{1422, 1427}, 102},
                  {{1424, 1429}, 103}, {{1425, 1430}, 104}, {{1426, 1431}, 105}};

std::string RingStem(std::int32_t code) { return std::to_string(code) + "_ring"; }

// The ring items' rows of "dress.txt", after those written before, and the
// flat picture the desktop companion's wardrobe shows of each: the table
// gives a ring the animation name "<code>_ring_.an", which the game finds in
// "Item2D_Pack\" (RingItemPictures) and the companion looks up as
// "UI/Item2D_Pack/<code>_ring_.png".
bool WriteRingItems(const std::filesystem::path& datas)
{
    std::string dress;
    bool ok = true;
    for (const auto& ring : kRingItems) {
        const std::vector<std::uint8_t> png = platform::EncodePng(RingPicture(ring.kind));
        for (const std::int32_t code : ring.codes) {
            const std::string stem = RingStem(code);
            dress += std::to_string(code) + " " + stem + ".an\r\n";
            ok = ok && WriteOutput("mksample", datas / "UI" / "Item2D_Pack" / (stem + "_.png"), png);
        }
    }
    std::ifstream in(datas / "dress.txt", std::ios::binary);
    const std::string table((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string whole = table + dress;
    return ok && WriteOutput("mksample", datas / "dress.txt", std::vector<std::uint8_t>(whole.begin(), whole.end()));
}

} // namespace

std::vector<SamplePicture> RingItemPictures()
{
    std::vector<SamplePicture> pictures;
    for (const auto& ring : kRingItems)
        for (const std::int32_t code : ring.codes)
            pictures.push_back({RingStem(code) + "_.an", One(RingPicture(ring.kind))});
    return pictures;
}

bool WriteMerryDlgPictures(const std::filesystem::path& datas)
{
    return WritePictureFolder(datas, "MerryDlg", MerryPictures()) && WriteFoxModel(datas) && WriteRingItems(datas);
}
