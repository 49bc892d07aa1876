// The jukebox in the companion's sea blue: the panel with its title, the
// two tabs over a framed list of eleven rows in two tones, the coupon label
// before the place the dialog writes the count, the page box between the
// page buttons with its slash, the captions of the three boxes, and the
// buttons. Each picture lies where the dialog puts it, so the frames,
// labels and boxes drawn here meet the controls and the numbers the dialog
// draws over them.
#include "tools/sampleinstall/TwirletJukeboxPictures.h"

#include "tools/sampleinstall/PictureParts.h"
#include "tools/sampleinstall/TwirletSkinParts.h"
#include "tools/sampleinstall/WriteOutput.h"

#include <string>

namespace {

using namespace paint;
using namespace twirlet_skin;

constexpr int kDlgW = 377, kDlgH = 310;
// The list views' place, their rows and the check column at their right.
constexpr int kListX = 10, kListY = 87, kListW = 357, kListH = 156, kRowH = 14, kCheckW = 16;
// The page canvas, the coupon canvas and the caption strip.
constexpr int kPageX = 33, kPageY = 245, kPageW = 38, kPageH = 44;
constexpr int kCouponX = 238, kCouponY = 41;
constexpr int kStripX = 191, kStripY = 250, kStripW = 126, kStripH = 11;
// The three boxes: repeat, random and select all, the size of the list's
// own; each caption ends a few columns before its box, so that between a
// box and the next caption there is more room than between a caption and
// its box.
constexpr int kBoxSize = 9;
constexpr int kRepeatX = 242, kRandomX = 307, kAllX = 348, kBoxY = 251;
constexpr int kCaptionGap = 4, kCaptionHeight = 10;
// The tabs.
constexpr int kTabW = 62, kTabH = 22;

const Colour kInk = Rgb(0xFFFFFF);
const Colour kShade = Rgb(0x062A3C, 0.8f);
const Colour kSoftInk = Rgb(0xE2F7FF);

platform::Image Panel()
{
    Canvas c = Dialog(kDlgW, kDlgH, "点唱机");
    // The tabs stand on a rule that runs on to the panel's right edge.
    Rect(c, 2, 35 + kTabH, kDlgW - 2, 35 + kTabH + 1, Rgb(0x8FE0F5, 0.6f));
    // The coupons: the label, and a dark slot the count is written into.
    Label(c, "欢乐券", 12, float(kCouponX - 4), float(kCouponY) + 5.5f, kInk, kShade, true);
    Rect(c, kCouponX - 1, kCouponY - 2, kCouponX + 60, kCouponY + 12, Rgb(0x031826, 0.35f));
    Frame(c, kCouponX - 2, kCouponY - 3, kCouponX + 61, kCouponY + 13, Rgb(0x8FE0F5, 0.5f));
    // The list's frame just outside the views.
    Inset(c, kListX - 3, kListY - 3, kListX + kListW + 3, kListY + kListH + 3);
    Frame(c, kListX - 1, kListY - 1, kListX + kListW + 1, kListY + kListH + 1, Rgb(0x062A3C));
    // The page box: the page at its left, the count at its right, a slash
    // between.
    Inset(c, kPageX, kPageY + 12, kPageX + kPageW, kPageY + 33);
    Label(c, "/", 14, float(kPageX) + 15, float(kPageY) + 23, kSoftInk, kShade);
    // "全选" before its box, on both tabs.
    Label(c, "全选", kCaptionHeight, float(kAllX - kCaptionGap), float(kBoxY) + kBoxSize / 2.0f, kSoftInk, kShade,
          true);
    return c.ToImage();
}

// A tab: rounded at its top, lit when it is the tab shown.
Canvas TabFace(const std::string& caption, bool current)
{
    Canvas c(kTabW, kTabH);
    const Sdf body = Union(parts::WholeBox(float(kTabW), float(kTabH), 6),
                           Box({float(kTabW) / 2, float(kTabH) * 0.75f}, {float(kTabW) / 2 - 0.5f, float(kTabH) / 4}, 0));
    const Hue hue = current ? kOkHue : kCancelHue;
    c.Fill(body, [&](Vec p, float) { return Lerp(Rgb(hue.top), Rgb(hue.bottom), p.y / float(kTabH)); });
    c.Fill(Minus(body, Grown(body, -1.2f)), Rgb(current ? 0xFFFFFF : hue.rim));
    parts::CentredCaption(c, caption, 12, float(kTabW) / 2, float(kTabH) / 2 + 1, current ? kInk : kSoftInk,
                          Rgb(0x06314A, 0.8f));
    return c;
}

// The face over the ground at (x, y), its pixels outside the face clear so
// that the region the dialog cuts is the tab.
platform::Image OnPanel(const platform::Image& ground, int x, int y, const Canvas& face)
{
    Canvas c = Cut(ground, x, y, face.Width(), face.Height());
    c.Draw(face, 0, 0);
    platform::Image shape = face.ToImage(), out = c.ToImage();
    for (std::size_t i = 0; i < out.pixels.size(); ++i)
        if ((shape.pixels[i] >> 24) < 128)
            out.pixels[i] = 0;
    return out;
}

bool WriteTab(const std::filesystem::path& folder, const std::string& base, const platform::Image& ground, int x,
              const std::string& caption)
{
    return WriteOutput("mksample", folder / (base + "_0.png"),
                       platform::EncodePng(OnPanel(ground, x, 35, TabFace(caption, false)))) &&
           WriteOutput("mksample", folder / (base + "_1.png"),
                       platform::EncodePng(OnPanel(ground, x, 35, TabFace(caption, true))));
}

// The list's tile: two rows, one a shade lighter, with a faint line under
// each.
platform::Image ListTile()
{
    Canvas c(8, 2 * kRowH);
    Rect(c, 0, 0, 8, kRowH, Rgb(0x0D3C55));
    Rect(c, 0, kRowH, 8, 2 * kRowH, Rgb(0x124A66));
    Rect(c, 0, kRowH - 1, 8, kRowH, Rgb(0x2A6F8C));
    Rect(c, 0, 2 * kRowH - 1, 8, 2 * kRowH, Rgb(0x2A6F8C));
    platform::Image image = c.ToImage();
    for (std::uint32_t& p : image.pixels)
        p |= 0xFF000000u;
    return image;
}

// The check column, as tall as the list: each row reads its band from two
// pixels above its own top, so the box of row r lies at 14 r - 2 + 3.
platform::Image CheckColumn(bool ticked)
{
    Canvas c(kCheckW, kListH);
    const platform::Image tile = ListTile();
    for (int y = 0; y < kListH; ++y)
        for (int x = 0; x < kCheckW; ++x) {
            const std::uint32_t p = tile.pixels[std::size_t((y + 2) % (2 * kRowH)) * tile.width];
            c.Over(x, y, Rgb(p & 0xFFFFFF), 1);
        }
    for (int row = 0; row * kRowH - 2 < kListH; ++row) {
        const int top = row * kRowH - 2 + 3;
        if (top >= 0 && top + 9 <= kListH)
            TickBox(c, 3, float(top), 9, ticked);
    }
    platform::Image image = c.ToImage();
    for (std::uint32_t& p : image.pixels)
        p |= 0xFF000000u;
    return image;
}

// The captions of repeat and random before their boxes, on the strip's
// band of the panel.
platform::Image Captions(const platform::Image& ground)
{
    Canvas c = Cut(ground, kStripX, kStripY, kStripW, kStripH);
    const float middle = float(kBoxY - kStripY) + kBoxSize / 2.0f;
    Label(c, "重复播放", kCaptionHeight, float(kRepeatX - kStripX - kCaptionGap), middle, kSoftInk, kShade, true);
    Label(c, "随机播放", kCaptionHeight, float(kRandomX - kStripX - kCaptionGap), middle, kSoftInk, kShade, true);
    return c.ToImage();
}

bool WriteBox(const std::filesystem::path& folder, const platform::Image& ground)
{
    bool ok = true;
    for (int ticked = 0; ticked < 2; ++ticked) {
        Canvas box = Cut(ground, kRepeatX, kBoxY, kBoxSize, kBoxSize);
        TickBox(box, 0, 0, kBoxSize, ticked != 0);
        ok = ok && WriteOutput("mksample", folder / ("SongList_Check_" + std::to_string(ticked) + ".png"),
                               platform::EncodePng(box.ToImage()));
    }
    return ok;
}

bool WritePicture(const std::filesystem::path& path, const platform::Image& image)
{
    return WriteOutput("mksample", path, platform::EncodePng(image));
}

} // namespace

bool WriteTwirletJukeboxPictures(const std::filesystem::path& datas)
{
    const std::filesystem::path folder = datas / "UI_Twirl" / "SongListDlg";
    const platform::Image ground = Panel();
    // The canvases take the panel's band before each drawing; these are
    // their sizes, and the caption strip's blank for the library tab.
    const platform::Image strip = Cut(ground, kStripX, kStripY, kStripW, kStripH).ToImage();
    return WritePicture(folder / "SongList_DlgBg.png", ground) && WritePicture(folder / "SongList_CheckBg.png", strip) &&
           WritePicture(folder / "SongList_MoneyBg.png", Cut(ground, kCouponX, kCouponY, 126, 11).ToImage()) &&
           WritePicture(folder / "SongList_PageBg.png", Cut(ground, kPageX, kPageY, kPageW, kPageH).ToImage()) &&
           WritePicture(folder / "SongList_CheckFg.png", Captions(ground)) &&
           WritePicture(folder / "SongList_CheckMask.png", Canvas(kStripW, kStripH).ToImage()) &&
           WriteOutput("mksample", folder / "SongList_ListBg.jpg", platform::EncodeJpeg(ListTile(), 95)) &&
           WriteOutput("mksample", folder / "SongList_ListCheckMask.jpg", platform::EncodeJpeg(CheckColumn(false), 95)) &&
           WritePicture(folder / "SongList_ListCheckFg.png", CheckColumn(true)) &&
           WriteButton(folder, "SongList_Close", ground, 342, 12, 26, 13, "×", kCancelHue) &&
           WriteTab(folder, "SongList_CheckLib", ground, 3, "曲库") &&
           WriteTab(folder, "SongList_CheckList", ground, 66, "播放列表") && WriteBox(folder, ground) &&
           WriteButton(folder, "SongList_Pre", ground, 10, 255, 20, 18, "<", kCancelHue) &&
           WriteButton(folder, "SongList_Next", ground, 71, 255, 20, 18, ">", kCancelHue) &&
           WriteButton(folder, "SongList_Add", ground, 99, 256, 92, 20, "添加至播放列表", kOkHue) &&
           WriteButton(folder, "SongList_Del", ground, 99, 256, 92, 20, "从播放列表删除", kOkHue) &&
           WriteButton(folder, "SongList_Play", ground, 305, 271, 31, 20, "播放", kOkHue) &&
           WriteButton(folder, "SongList_Stop", ground, 338, 271, 31, 20, "停止", kCancelHue);
}
