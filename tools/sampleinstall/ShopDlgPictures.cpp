// The shop's dialogs in a plum glass with gold rims, light fields for what
// the player reads and types, and rose buttons.
#include "tools/sampleinstall/ShopDlgPictures.h"

#include "tools/sampleinstall/Paint.h"
#include "tools/sampleinstall/PictureParts.h"
#include "tools/sampleinstall/SamplePictures.h"

#include <string>
#include <vector>

namespace {

using namespace paint;
using parts::Face;
using parts::Glass;
using parts::Hue;
using parts::One;

void Add(std::vector<SamplePicture>& to, std::vector<SamplePicture> set)
{
    for (SamplePicture& picture : set)
        to.push_back(std::move(picture));
}

// A drop button of 24 x 22 in one of its four states: a face with a white
// arrow pointing down.
platform::Image DropButton(std::uint32_t top, std::uint32_t bottom, std::uint32_t rim, float arrowAlpha)
{
    Canvas c(24, 22);
    const Sdf body = parts::WholeBox(24, 22, 5);
    c.Fill(body, [&](Vec p, float) { return Lerp(Rgb(top), Rgb(bottom), p.y / 22); });
    c.Fill(Minus(body, Grown(body, -1.3f)), Rgb(rim));
    const Sdf arrow = Polygon({{7, 8.5f}, {17, 8.5f}, {12, 14.5f}});
    c.Fill(Grown(arrow, 0.8f), Rgb(0x401028, 0.5f * arrowAlpha));
    c.Fill(arrow, Rgb(0xFFFFFF, arrowAlpha));
    return c.ToImage();
}

std::vector<SamplePicture> DropSet(const std::string& stem, const Hue& hue)
{
    return {
        {stem + "Normal.an", One(DropButton(hue.top, hue.bottom, hue.rim, 1))},
        {stem + "Hover.an", One(DropButton(Mix(hue.top, 0xFFFFFFFFu, 0.3), Mix(hue.bottom, 0xFFFFFFFFu, 0.3),
                                           0xFFFFFFFFu, 1))},
        {stem + "Pushed.an", One(DropButton(hue.bottom, hue.top, hue.rim, 1))},
        {stem + "Gray.an", One(DropButton(0xFF6A6470u, 0xFF48424Eu, 0xFF8C8890u, 0.5f))},
    };
}

// A preview's well: a deep round-cornered hollow with a soft light on its
// floor, where the item stands.
platform::Image Well(int w, int h)
{
    Canvas c(w, h);
    const float fw = float(w), fh = float(h);
    const Sdf body = parts::WholeBox(fw, fh, 10);
    c.Fill(body, [&](Vec p, float) { return Lerp(Rgb(0x1A0A1E, 0.92f), Rgb(0x4A2450, 0.92f), p.y / fh); });
    c.Fill(Box({fw / 2, fh - 14}, {fw / 2 - 14, 5}, 5), Rgb(0xFFD8F0, 0.18f));
    c.Fill(Minus(body, Grown(body, -1.5f)), Rgb(0xE8C070, 0.9f));
    return c.ToImage();
}

// The shade behind the friend picker, which sets it apart from the fields
// under it.
platform::Image Shade(int w, int h)
{
    Canvas c(w, h);
    const Sdf body = parts::WholeBox(float(w), float(h), 8);
    c.Fill(body, Rgb(0x10040C, 0.55f));
    return c.ToImage();
}

} // namespace

bool WriteShopDlgPictures(const std::filesystem::path& datas)
{
    const Hue rose{0xFFE0709Cu, 0xFFA8336Au, 0xFFFFC8DCu};
    const std::uint32_t plumTop = 0x4A1E44u, plumBottom = 0x1E0A20u, rim = 0xFFE8C070u;
    std::vector<SamplePicture> shop = {
        {"Panel.an", One(Glass(440, 330, plumTop, plumBottom, rim, 0.97f))},
        {"GiftPanel.an", One(Glass(440, 400, plumTop, plumBottom, rim, 0.97f))},
        {"PackPanel.an", One(Glass(500, 330, plumTop, plumBottom, rim, 0.97f))},
        {"PackGiftPanel.an", One(Glass(500, 400, plumTop, plumBottom, rim, 0.97f))},
        {"Well.an", One(Well(150, 196))},
        {"MemberWell.an", One(Well(76, 92))},
        {"Field.an", One(Panel(150, 22, 0xFFFFFFFFu, 0xFFF2E6EEu, 0xFFB07098u, 5, 0))},
        {"WideField.an", One(Panel(176, 22, 0xFFFFFFFFu, 0xFFF2E6EEu, 0xFFB07098u, 5, 0))},
        {"TextField.an", One(Panel(226, 70, 0xFFFFFFFFu, 0xFFF2E6EEu, 0xFFB07098u, 6, 0))},
        {"CoinBack.an", One(Glass(226, 50, 0x1A0818u, 0x2A1028u, 0xFF9C6890u, 0.85f, 6))},
        {"PickerBack.an", One(Panel(160, 124, 0xFFFFF6FAu, 0xFFF0DCE8u, 0xFFB05888u, 6, 0))},
        {"PickerLight.an", One(Face(134, 22, 0xFFFFC8E0u, 0xFFF098C0u, 0xFFFFE8F2u, 4, 0.7f))},
        {"Map.an", One(Shade(172, 108))},
        {"Clear.an", One(parts::Clear(150, 116))},
    };
    Add(shop, DropSet("Drop", rose));
    // The rows of the option and payer lists: light, so that their dark
    // text reads.
    Add(shop, parts::ButtonSet("Option", 176, 22, 4, {0xFFFFF4F8u, 0xFFF0D8E4u, 0xFFB07098u}));
    Add(shop, parts::ButtonSet("Btn", 104, 28, 9, rose));
    Add(shop, parts::ButtonSet("SmallBtn", 48, 22, 6, rose));
    Add(shop, parts::ScrollParts({{"PickerScroll.an", 116}}));
    Add(shop, parts::CloseSet());
    return WritePictureFolder(datas, "shopdlg", shop);
}
