// The wardrobe in the companion's sea blue: a title band deep enough to
// hold the close button where the dialog puts it, the framed backdrop the
// preview avatar is drawn over, the grid of six light slots the item
// pictures lie in, and the light page box with its slash between the page
// and the count the dialog writes in black.
//
// An item cell is three layers: the back layer under the item's picture,
// then the picture, then the front layer, the highlight or, for an item
// worn, the back layer once more. So every layer leaves the middle clear
// and draws its frame on the same band round the edge and on the same
// corner tab: the front and highlight layers cover the back layer's gold
// frame and ticked tab wherever they lie, and only a worn item keeps them.
#include "tools/sampleinstall/TwirletWardrobePictures.h"

#include "tools/sampleinstall/PictureParts.h"
#include "tools/sampleinstall/TwirletSkinParts.h"
#include "tools/sampleinstall/WriteOutput.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

using namespace paint;
using namespace twirlet_skin;

constexpr int kW = 410, kH = 277;
// Deep enough that the close button at (373, 15) lies on it.
constexpr int kBand = 46;
constexpr int kAvatarX = 12, kAvatarY = 52, kAvatarW = 142, kAvatarH = 191;
constexpr int kGridX = 185, kGridY = 60, kGridW = 207, kGridH = 167;
constexpr int kCellW = 65, kCellH = 81;
constexpr int kCellX[3] = {185, 256, 327}, kCellY[2] = {60, 146};
constexpr int kPageX = 335, kPageY = 239, kPageW = 38, kPageH = 21;
// The frame band of a cell and the legs of its corner tab.
constexpr float kCellBand = 3, kTab = 17;

const Colour kShade = Rgb(0x062A3C, 0.8f);
const Colour kSoftInk = Rgb(0xE2F7FF);

// Where both shapes are.
Sdf Both(Sdf a, Sdf b)
{
    return [a = std::move(a), b = std::move(b)](Vec p) { return std::max(a(p), b(p)); };
}

// An ellipse, its distance near enough for an edge a pixel wide.
Sdf Ellipse(Vec centre, float rx, float ry)
{
    return [=](Vec p) {
        const float dx = (p.x - centre.x) / rx, dy = (p.y - centre.y) / ry;
        return (std::sqrt(dx * dx + dy * dy) - 1) * std::min(rx, ry);
    };
}

// A cell's outline, its frame band and its corner tab at the top right, in
// the cell's own pixels.
Sdf CellBody() { return parts::WholeBox(float(kCellW), float(kCellH), 5); }
Sdf CellBand() { return Minus(CellBody(), Grown(CellBody(), -kCellBand)); }
Sdf CellTab()
{
    return Both(CellBody(), Polygon({{float(kCellW) - kTab, 0}, {float(kCellW), 0}, {float(kCellW), kTab}}));
}

// The preview's backdrop: a pale sky lit behind the avatar, with a soft
// floor under its feet.
void AvatarBackdrop(Canvas& c)
{
    const int x1 = kAvatarX + kAvatarW, y1 = kAvatarY + kAvatarH;
    Inset(c, float(kAvatarX - 4), float(kAvatarY - 4), float(x1 + 4), float(y1 + 4));
    Rect(c, kAvatarX, kAvatarY, x1, y1,
         [&](int y) { return Lerp(Rgb(0xE4F6FC), Rgb(0xA9DCEE), Fraction(y, kAvatarY, y1)); });
    const float cx = float(kAvatarX) + float(kAvatarW) / 2;
    c.Glow(Circle({cx, float(kAvatarY) + 78}, 4), Rgb(0xFFFFFF, 0.75f), 62);
    const Sdf floor = Ellipse({cx, float(y1) - 17}, 50, 9);
    c.Glow(floor, Rgb(0x4E9CBB, 0.25f), 6);
    c.Fill(floor, Rgb(0x6FB4CE, 0.45f));
    c.Fill(Ellipse({cx, float(y1) - 18}, 38, 6), Rgb(0xFFFFFF, 0.25f));
    Frame(c, kAvatarX - 1, kAvatarY - 1, x1 + 1, y1 + 1, Rgb(0x062A3C));
    Rect(c, kAvatarX, kAvatarY, x1, kAvatarY + 1, Rgb(0xFFFFFF, 0.6f));
}

// A light slot under each cell, which an empty cell shows as it is.
void CellSlot(Canvas& c, int x, int y)
{
    Canvas slot(kCellW, kCellH);
    const Sdf body = CellBody();
    slot.Glow(body, Rgb(0x031826, 0.3f), 2);
    slot.Fill(body, [](Vec p, float) { return Lerp(Rgb(0xE9F7FC), Rgb(0xC4E6F2), p.y / float(kCellH)); });
    slot.Fill(Minus(body, Grown(body, -1)), Rgb(0x9FD7EA));
    c.Draw(slot, x, y);
}

// The page box: light, so that the black numbers read on it, with the
// slash between the page at its left and the count at its right.
void PageBox(Canvas& c)
{
    const Sdf box = Box({float(kPageX) + kPageW / 2.0f, float(kPageY) + kPageH / 2.0f},
                        {kPageW / 2.0f - 1, kPageH / 2.0f - 1}, 4);
    c.Glow(box, Rgb(0x031826, 0.35f), 2);
    c.Fill(box, [](Vec p, float) {
        return Lerp(Rgb(0xF4FBFE), Rgb(0xD6EEF7), (p.y - float(kPageY)) / float(kPageH));
    });
    c.Fill(Minus(box, Grown(box, -1)), Rgb(0x5E9FBE));
    parts::CentredCaption(c, "/", 12, float(kPageX) + 19.5f, float(kPageY) + 10.5f, Rgb(0x2A5870),
                          Rgb(0xFFFFFF, 0));
}

platform::Image Panel()
{
    Canvas c = Dialog(kW, kH, "衣柜", kBand);
    AvatarBackdrop(c);
    Inset(c, float(kGridX - 5), float(kGridY - 5), float(kGridX + kGridW + 5), float(kGridY + kGridH + 5));
    for (const int y : kCellY)
        for (const int x : kCellX)
            CellSlot(c, x, y);
    PageBox(c);
    Label(c, "双击试穿", 11, float(kGridX + 2), float(kPageY) + 11, kSoftInk, kShade);
    return c.ToImage();
}

// A frame on the band, lit along its inner edge, and the tab; clear in the
// middle.
Canvas Framed(std::uint32_t top, std::uint32_t bottom, std::uint32_t inner, std::uint32_t tab)
{
    Canvas c(kCellW, kCellH);
    c.Fill(CellBand(), [=](Vec p, float) { return Lerp(Rgb(top), Rgb(bottom), p.y / float(kCellH)); });
    c.Fill(Minus(Grown(CellBody(), -kCellBand + 1), Grown(CellBody(), -kCellBand)), Rgb(inner));
    c.Fill(CellTab(), Rgb(tab));
    return c;
}

// The back layer: a faint warm wash, the gold frame and the ticked tab of
// an item worn.
platform::Image BackNormal()
{
    Canvas c(kCellW, kCellH);
    c.Fill(Grown(CellBody(), -kCellBand), Rgb(0xFFE9A8, 0.12f));
    c.Draw(Framed(0xFFE27A, 0xE0A12A, 0xFFF6D0, 0xF2B734), 0, 0);
    const float x = float(kCellW) - 6.5f, y = 4.5f, k = 0.8f;
    c.Fill(Polygon({{x - 3.5f * k, y + 0.5f * k},
                    {x - 2 * k, y - 1 * k},
                    {x - 0.5f * k, y + 1 * k},
                    {x + 3 * k, y - 3 * k},
                    {x + 4.5f * k, y - 1.5f * k},
                    {x - 0.5f * k, y + 4 * k}}),
           Rgb(0xFFFFFF));
    return c.ToImage();
}

// The highlight: a lit frame with a glow falling inward over the picture.
platform::Image BackSelect()
{
    Canvas c(kCellW, kCellH);
    const Sdf inner = Grown(CellBody(), -kCellBand);
    c.Fill(inner, [](Vec, float d) { return Rgb(0x8FF0FF, 0.45f * std::max(0.0f, 1 + d / 7)); });
    Canvas frame(kCellW, kCellH);
    frame.Fill(CellBand(), [](Vec p, float) { return Lerp(Rgb(0xFFFFFF), Rgb(0x5FD8F5), p.y / float(kCellH)); });
    frame.Fill(CellTab(), Rgb(0xB8F6FF));
    c.Draw(frame, 0, 0);
    return c.ToImage();
}

bool WritePicture(const std::filesystem::path& path, const platform::Image& image)
{
    return WriteOutput("mksample", path, platform::EncodePng(image));
}

} // namespace

bool WriteTwirletWardrobePictures(const std::filesystem::path& datas)
{
    const std::filesystem::path folder = datas / "UI_Twirl" / "WardRobeDlg";
    const platform::Image ground = Panel();
    // The canvases are given the panel's band before every drawing; theirs
    // is the band too, so that they are whole before the first.
    return WritePicture(folder / "WardRobe_Bg.png", ground) && WritePicture(folder / "WardRobe_MainBg.png", ground) &&
           WritePicture(folder / "WardRobe_AvtBg.png",
                        Cut(ground, kAvatarX, kAvatarY, kAvatarW, kAvatarH).ToImage()) &&
           WritePicture(folder / "WardRobe_WardRobeBg.png", Cut(ground, kGridX, kGridY, kGridW, kGridH).ToImage()) &&
           WritePicture(folder / "WardRobe_PageBg.png", Cut(ground, kPageX, kPageY, kPageW, kPageH).ToImage()) &&
           WritePicture(folder / "WardRobe_Back_Normal.png", BackNormal()) &&
           WritePicture(folder / "WardRobe_Fore_Normal.png", Framed(0x78B6D2, 0x4F8FB0, 0xDDF6FF, 0x6AAAC8).ToImage()) &&
           WritePicture(folder / "WardRobe_Back_Select.png", BackSelect()) &&
           WriteButton(folder, "WardRobe_Pre", ground, 306, 242, 22, 20, "<", kCancelHue) &&
           WriteButton(folder, "WardRobe_Next", ground, 373, 242, 22, 20, ">", kCancelHue) &&
           WriteButton(folder, "WardRobe_Close", ground, 373, 15, 18, 16, "X", kCloseHue, 11) &&
           WriteButton(folder, "WardRobe_OK", ground, 245, 239, 56, 22, "确定", kOkHue);
}
