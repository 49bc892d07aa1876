// The desktop companion's skins in the sea blue of its bulletin strip: the
// login dialog and the notice box with their title bands, their buttons in
// three states and their tick boxes, the tray menu's background in a deep
// violet that the menu's white text and its purple highlight stand out on,
// and the star badge of the window and tray icons. Each picture lies where
// the companion's dialogs put it, so the fields, boxes and buttons drawn
// here meet the controls the dialogs place over them.
#include "tools/sampleinstall/TwirletPictures.h"

#include "tools/sampleinstall/Paint.h"
#include "tools/sampleinstall/PictureParts.h"
#include "tools/sampleinstall/TwirletSkinParts.h"
#include "tools/sampleinstall/WriteOutput.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace paint;
using namespace twirlet_skin;

constexpr int kLoginW = 219, kLoginH = 162;
constexpr int kNoticeW = 219, kNoticeH = 139;
constexpr int kMenuW = 130, kMenuH = 218;
// The edits' own background, COLORREF 0xFFF49A: red 154, green 244, blue 255.
constexpr std::uint32_t kFieldFill = 0x9AF4FF;

bool WriteLoginDlg(const std::filesystem::path& folder)
{
    Canvas c = Dialog(kLoginW, kLoginH, "Twirlet 登录");
    Inset(c, 10, 35, 209, 128);
    const Colour ink = Rgb(0xFFFFFF), shade = Rgb(0x062A3C, 0.8f);
    // The edits lie at (81, 48) and (81, 80), 106 x 15: their boxes, framed.
    for (const int top : {48, 80}) {
        Frame(c, 79, top - 2, 81 + 106 + 2, top + 15 + 2, Rgb(0x083A52));
        Frame(c, 80, top - 1, 81 + 106 + 1, top + 15 + 1, Rgb(0x5FC6E2));
        Rect(c, 81, top, 81 + 106, top + 15, Rgb(kFieldFill));
    }
    Label(c, "帐号", 12, 73, 48 + 7.5f, ink, shade, true);
    Label(c, "密码", 12, 73, 80 + 7.5f, ink, shade, true);
    // The remember box of (74, 112) to (83, 121), the tick picture's place.
    TickBox(c, 74, 112, 9, false);
    Label(c, "记住帐号", 11, 88, 116.5f, Rgb(0xE2F7FF), shade);
    const platform::Image ground = c.ToImage();

    Canvas tick = Cut(ground, 74, 112, 9, 9);
    TickBox(tick, 0, 0, 9, true);
    return WriteOutput("mksample", folder / "Login_Bg.png", platform::EncodePng(ground)) &&
           WriteOutput("mksample", folder / "Login_Check.png", platform::EncodePng(tick.ToImage())) &&
           WriteButton(folder, "Login_OK", ground, 36, 132, 60, 22, "登录", kOkHue) &&
           WriteButton(folder, "Login_Cancel", ground, 124, 132, 60, 22, "退出", kCancelHue);
}

bool WriteNoticeDlg(const std::filesystem::path& folder)
{
    Canvas c = Dialog(kNoticeW, kNoticeH, "系统提示");
    // The text lies in x 9, y 40, 201 x 62; the tick box at (14, 88) inside.
    Inset(c, 6, 35, 213, 104);
    const platform::Image ground = c.ToImage();

    // The tick box with its label, on the inset it lies on.
    constexpr int kCheckX = 14, kCheckY = 88, kCheckW = 72, kCheckH = 14;
    bool ok = WriteOutput("mksample", folder / "NoticeDlg_Bg.png", platform::EncodePng(ground));
    for (int ticked = 0; ticked < 2; ++ticked) {
        Canvas box = Cut(ground, kCheckX, kCheckY, kCheckW, kCheckH);
        TickBox(box, 1, 1, 11, ticked != 0);
        Label(box, "不再提示", 12, 17, 7, Rgb(0xE2F7FF), Rgb(0x062A3C, 0.8f));
        ok = ok && WriteOutput("mksample", folder / ("NoticeDlg_Check_" + std::to_string(ticked) + ".png"),
                               platform::EncodePng(box.ToImage()));
    }
    // OK centred at x 80 (alone) or at 40 beside Cancel at 120; both lie on
    // the body's plain fall of light, which is the same at every x.
    return ok && WriteButton(folder, "NoticeDlg_OK", ground, 80, 108, 59, 22, "确定", kOkHue) &&
           WriteButton(folder, "NoticeDlg_Cancel", ground, 120, 108, 59, 22, "取消", kCancelHue);
}

// The tray menu as the menu lays it out: three information lines of 20
// pixels, eight separators of one, eight commands of 17, thirteen
// separators and a spare row.
platform::Image MenuBackground()
{
    constexpr int kInfoEnd = 60, kCommandsTop = 68, kCommandsEnd = 68 + 8 * 17;
    Canvas c(kMenuW, kMenuH);
    Rect(c, 0, 0, kMenuW, kMenuH, [&](int y) { return Lerp(Rgb(0x2A1D4C), Rgb(0x140D2A), Fraction(y, 0, kMenuH)); });
    // The information lines on a lighter band, each with its coloured dot
    // before the text (which starts 16 pixels in).
    Rect(c, 1, 1, kMenuW - 1, kInfoEnd, [&](int y) { return Lerp(Rgb(0x45337A), Rgb(0x2F2258), Fraction(y, 1, kInfoEnd)); });
    const std::uint32_t dots[] = {0x5FD8F5, 0xFF8CC8, 0xFFD45C};
    for (int line = 0; line < 3; ++line) {
        const Vec at{9, float(line * 20) + 11.5f};
        c.Fill(Circle(at, 2.6f), Rgb(dots[line]));
        c.Fill(Circle({at.x - 0.8f, at.y - 0.8f}, 0.9f), Rgb(0xFFFFFF, 0.7f));
    }
    // A lit rule across each band of separators, fading at its ends.
    const auto rule = [&](int y) {
        for (int x = 4; x < kMenuW - 4; ++x) {
            const float t = std::min(float(x - 4), float(kMenuW - 5 - x)) / 24.0f;
            c.Over(x, y, Rgb(0xB49CF0), std::min(1.0f, t) * 0.85f);
            c.Over(x, y + 1, Rgb(0x0A0618), std::min(1.0f, t) * 0.6f);
        }
    };
    rule(kInfoEnd + 3);
    rule(kCommandsEnd + 1);
    // The commands' rows: a faint line between each two.
    for (int row = 1; row < 8; ++row)
        Rect(c, 12, kCommandsTop + row * 17, kMenuW - 10, kCommandsTop + row * 17 + 1, Rgb(0xFFFFFF, 0.05f));
    // The name in the band under the commands.
    Label(c, "Twirlet", 9, float(kMenuW) - 8, float(kCommandsEnd + 7) + 0.5f, Rgb(0x9E8CD8), Rgb(0x140D2A, 0.6f),
          true);
    Frame(c, 0, 0, kMenuW, kMenuH, Rgb(0x7A62C0));
    platform::Image image = c.ToImage();
    for (std::uint32_t& p : image.pixels)
        p |= 0xFF000000u;  // a bitmap without alpha
    return image;
}

// The badge of the window and the tray: a star on a rounded square that
// falls from pink to violet.
platform::Image Icon(int size)
{
    const float s = float(size);
    Canvas c(size, size);
    const Sdf body = parts::WholeBox(s, s, s * 0.22f);
    c.Fill(body, [&](Vec p, float) { return Lerp(Rgb(0xFF72B6), Rgb(0x7A3CD6), (p.x + p.y) / (2 * s)); });
    c.Fill(Minus(body, Grown(body, -std::max(1.0f, s / 22))), Rgb(0xFFFFFF, 0.55f));
    const Vec centre{s / 2, s * 0.53f};
    const Sdf star = Star(centre, 5, s * 0.36f, s * 0.16f, 0);
    c.Fill(Grown(star, s / 22), Rgb(0x4A1870, 0.55f));
    c.Fill(star, [&](Vec p, float) { return Lerp(Rgb(0xFFFFFF), Rgb(0xFFE890), (p.y - s * 0.17f) / (s * 0.7f)); });
    return c.ToImage();
}

} // namespace

bool WriteTwirletPictures(const std::filesystem::path& datas)
{
    const std::filesystem::path skins = datas / "UI_Twirl";
    return WriteLoginDlg(skins / "LoginDlg") && WriteNoticeDlg(skins / "NoticeDlg") &&
           WriteOutput("mksample", skins / "Resource" / "Menu147.png", platform::EncodePng(MenuBackground())) &&
           WriteOutput("mksample", skins / "Resource" / "Icon128.png", platform::EncodePng(Icon(32))) &&
           WriteOutput("mksample", skins / "Resource" / "Icon130.png", platform::EncodePng(Icon(22)));
}
