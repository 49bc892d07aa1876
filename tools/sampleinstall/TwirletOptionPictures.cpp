// The options window in the login dialog's sea blue: a panel whose labels
// stand beside the places where the window puts its check boxes, its volume
// track and its buttons, so that the pictures drawn here meet the controls.
// The track shows the volume's wedge of eleven steps dimmed; the thumb is
// the lit column the slider draws over each step up to its position.
#include "tools/sampleinstall/TwirletOptionPictures.h"

#include "tools/sampleinstall/Paint.h"
#include "tools/sampleinstall/TwirletSkinParts.h"
#include "tools/sampleinstall/WriteOutput.h"

#include <cmath>
#include <string>

namespace {

using namespace paint;
using namespace twirlet_skin;

constexpr int kW = 279, kH = 168;
constexpr int kCheck = 13;
constexpr int kSizeY = 48, kSizeX[3] = {107, 160, 211};
constexpr int kFlagY = 112, kTopmostX = 57, kBulletinX = 158;
constexpr int kTrackX = 130, kTrackY = 73, kTrackW = 100, kTrackH = 14;
constexpr int kThumbW = 8;
constexpr int kSteps = 10;
constexpr int kButtonY = 135, kButtonW = 70, kButtonH = 22;
constexpr int kCloseX = 252, kCloseY = 6, kCloseW = 18, kCloseH = 16;

constexpr Hue kDefaultHue{0x4FB8B0, 0x1F7F78, 0xBFF5EE};

// The rows of the wedge's column at step i, as the slider cuts its thumb.
int WedgeRows(int step)
{
    return std::min(kTrackH, int(float(step + 1) * float(kTrackH) / float(kSteps) + 0.5f));
}

platform::Image Panel()
{
    Canvas c = Dialog(kW, kH, "Twirlet 选项");
    Inset(c, 10, 35, 269, 130);
    const Colour ink = Rgb(0xFFFFFF), soft = Rgb(0xE2F7FF), shade = Rgb(0x062A3C, 0.8f);
    constexpr int kLabelX = 28;
    const float sizeMid = float(kSizeY) + kCheck / 2.0f;
    Label(c, "大小", 12, kLabelX, sizeMid, ink, shade);
    const char* sizes[3] = {"小", "中", "大"};
    for (int i = 0; i < 3; ++i) {
        TickBox(c, float(kSizeX[i]), float(kSizeY), kCheck, false);
        Label(c, sizes[i], 12, float(kSizeX[i] + kCheck + 4), sizeMid, soft, shade);
    }
    Label(c, "音量", 12, kLabelX, float(kTrackY) + kTrackH / 2.0f, ink, shade);
    // A rule between the settings of the avatar and the window's own.
    Rect(c, 20, 101, kW - 20, 102, Rgb(0x8FE0F5, 0.35f));
    Rect(c, 20, 102, kW - 20, 103, Rgb(0x031826, 0.35f));
    const float flagMid = float(kFlagY) + kCheck / 2.0f;
    TickBox(c, float(kTopmostX), float(kFlagY), kCheck, false);
    Label(c, "窗口置顶", 12, float(kTopmostX + kCheck + 4), flagMid, soft, shade);
    TickBox(c, float(kBulletinX), float(kFlagY), kCheck, false);
    Label(c, "公告", 12, float(kBulletinX + kCheck + 4), flagMid, soft, shade);
    return c.ToImage();
}

// The groove, and in it each step's column dimmed.
platform::Image Track(const platform::Image& ground)
{
    Canvas c = Cut(ground, kTrackX, kTrackY, kTrackW, kTrackH);
    Rect(c, 0, kTrackH - 1, kTrackW, kTrackH, Rgb(0x8FE0F5, 0.55f));
    for (int i = 0; i < kSteps; ++i) {
        const int x = i * kTrackW / kSteps, rows = WedgeRows(i);
        Rect(c, x, kTrackH - rows, x + kThumbW, kTrackH, Rgb(0x03202F, 0.55f));
        Frame(c, x, kTrackH - rows, x + kThumbW, kTrackH, Rgb(0x5FC6E2, 0.35f));
    }
    return c.ToImage();
}

// The lit column: bright at the top it shows, deeper below.
platform::Image Thumb()
{
    Canvas c(kThumbW, kTrackH);
    Rect(c, 0, 0, kThumbW, kTrackH, [](int y) { return Lerp(Rgb(0xB8F6FF), Rgb(0x2BB3E0), Fraction(y, 0, kTrackH)); });
    Rect(c, 0, 0, 1, kTrackH, Rgb(0xFFFFFF, 0.5f));
    Rect(c, kThumbW - 1, 0, kThumbW, kTrackH, Rgb(0x0C5C7E, 0.6f));
    return c.ToImage();
}

} // namespace

bool WriteTwirletOptionPictures(const std::filesystem::path& datas)
{
    const std::filesystem::path folder = datas / "UI_Twirl" / "OptionDlg";
    const platform::Image ground = Panel();
    bool ok = WriteOutput("mksample", folder / "Option_Bg.png", platform::EncodePng(ground));
    for (int checked = 0; checked < 2; ++checked) {
        Canvas box = Cut(ground, kSizeX[0], kSizeY, kCheck, kCheck);
        TickBox(box, 0, 0, kCheck, checked != 0);
        ok = ok && WriteOutput("mksample", folder / ("Option_Check_" + std::to_string(checked) + ".png"),
                               platform::EncodePng(box.ToImage()));
    }
    return ok && WriteOutput("mksample", folder / "Option_Slider_Bg.png", platform::EncodePng(Track(ground))) &&
           WriteOutput("mksample", folder / "Option_Slider_Handle.png", platform::EncodePng(Thumb())) &&
           WriteButton(folder, "Option_Default", ground, 34, kButtonY, kButtonW, kButtonH, "恢复默认值", kDefaultHue,
                       11) &&
           WriteButton(folder, "Option_OK", ground, 110, kButtonY, kButtonW, kButtonH, "保存修改", kOkHue) &&
           WriteButton(folder, "Option_Cancel", ground, 186, kButtonY, kButtonW, kButtonH, "取消修改", kCancelHue) &&
           WriteButton(folder, "Option_Close", ground, kCloseX, kCloseY, kCloseW, kCloseH, "X", kCloseHue, 11);
}
