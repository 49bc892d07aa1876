// The item shop in warm boutique tones: a rose and lilac back with soft
// light spots, a plum top bar, cream cards with a lilac well under each
// preview, small ribbon badges, and buttons of rose, lilac and mint.
#include "tools/sampleinstall/ShopPictures.h"

#include "tools/sampleinstall/Paint.h"
#include "tools/sampleinstall/PictureParts.h"
#include "tools/sampleinstall/SamplePictures.h"
#include "tools/sampleinstall/WriteOutput.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace paint;
using namespace parts;

// The set is taken by value and its pictures are moved out, so a freshly built list is appended
// without copying its images.
void Add(std::vector<SamplePicture>& to, std::vector<SamplePicture> set)
{
    for (SamplePicture& picture : set)
        to.push_back(std::move(picture));
}

// The screen's back: a diagonal blend of rose and lilac with a few large,
// faint light spots.
platform::Image ShopBack()
{
    Canvas c(800, 600);
    // The blend weight is (0.6x + y) / 1080, and 0.6 * 800 + 600 = 1080, so the far corner lands
    // exactly on the second colour. The top right corner gets 480 / 1080, about 0.44, and the
    // bottom left about 0.56, which tilts the blend.
    c.Fill(WholeBox(800, 600, 0, 0), [](Vec p, float) {
        const float t = std::clamp((p.x * 0.6f + p.y) / 1080.0f, 0.0f, 1.0f);
        return Lerp(Rgb(0xF6C8DC), Rgb(0xB8A0E0), t);
    });
    // The seed is a constant, and the spots come from one run of numbers taken in the order x, y,
    // radius; the braces of `centre` guarantee x before y. An extra draw anywhere in the loop
    // moves the spots after it.
    Scatter scatter(0x5A0B);
    for (int i = 0; i < 14; ++i) {
        const Vec centre{scatter.Next() * 800, scatter.Next() * 600};
        const float radius = 30 + scatter.Next() * 70;
        c.Fill(Circle(centre, radius), [=](Vec p, float) {
            const float dx = p.x - centre.x, dy = p.y - centre.y;
            // The light is strongest in the centre and fades linearly to nothing at the radius:
            // half way out the alpha is 0.09. The floor at 0 keeps pixels on the soft edge, just
            // past the radius, from getting a negative alpha.
            const float k = std::max(0.0f, 1 - std::sqrt(dx * dx + dy * dy) / radius);
            return Rgb(0xFFFFFF, 0.18f * k);
        });
    }
    return c.ToImage();
}

// A ribbon badge with its word.
platform::Image Badge(std::uint32_t top, std::uint32_t bottom, const std::string& word)
{
    Canvas c(30, 14);
    // The right side is notched from x 29.5 in to 25.5 at mid-height, which makes the ribbon's
    // tail. The word is therefore placed at x 13, the middle of 0.5 to 25.5, and not at the
    // picture's middle, 15.
    const Sdf body = Polygon({{0.5f, 0.5f}, {29.5f, 0.5f}, {25.5f, 7}, {29.5f, 13.5f}, {0.5f, 13.5f}});
    c.Fill(body, [=](Vec p, float) { return Lerp(Rgb(top), Rgb(bottom), p.y / 14); });
    CentredCaption(c, word, 10, 13, 7, Rgb(0xFFFFFF), Rgb(bottom, 0.6f));
    return c.ToImage();
}

// A coin mark: a disc with a rim and its letter.
platform::Image Coin(std::uint32_t light, std::uint32_t dark, const std::string& letter)
{
    Canvas c(20, 20);
    c.Fill(Circle({10, 10}, 9.2f), [=](Vec p, float) { return Lerp(Rgb(light), Rgb(dark), p.y / 20); });
    // The rim spans radii 7.9 to 9.3, so it just covers the edge of the 9.2 disc; change the two
    // radii together.
    c.Fill(Ring({10, 10}, 8.6f, 0.7f), Rgb(0xFFFFFF, 0.7f));
    CentredCaption(c, letter, 11, 10, 10, Rgb(0xFFFFFF), Rgb(dark));
    return c.ToImage();
}

// The well under a preview: lilac, lit from below, with a fine rim.
platform::Image Well(int w, int h)
{
    Canvas c(w, h);
    const Sdf body = WholeBox(float(w), float(h), 6);
    c.Fill(body, [&](Vec p, float) {
        // Offsets are fractions of the well's size, so the light stretches with wells of different
        // shapes. It sits at 85% of the height and is gone at a distance of about 0.58, since 3 *
        // 0.58 * 0.58 is about 1; the top edge, 0.85 away, stays plain lilac.
        const float dx = (p.x - float(w) / 2) / float(w), dy = (p.y - float(h) * 0.85f) / float(h);
        const float light = std::max(0.0f, 1 - 3.0f * (dx * dx + dy * dy));
        return Lerp(Rgb(0xE4D6F4), Rgb(0xFFFFFF), light);
    });
    // Taking the body shrunk by one pixel out of the body leaves a rim that lies inside the
    // outline.
    c.Fill(Minus(body, Grown(body, -1.0f)), Rgb(0xB090D0));
    return c.ToImage();
}

} // namespace

platform::Image WingsPendantPicture()
{
    // The wings mirror each other about x = 32: the x values of matching corners add up to 64. The
    // glow goes down first so that the wings cover its middle, and the pink disc comes after them
    // to close the gap between x 30 and 34.
    Canvas c(64, 64);
    const Sdf left = Polygon({{30, 30}, {6, 12}, {4, 26}, {10, 38}, {28, 36}});
    const Sdf right = Polygon({{34, 30}, {58, 12}, {60, 26}, {54, 38}, {36, 36}});
    const Shader feather = [](Vec p, float) { return Lerp(Rgb(0xFFFFFF), Rgb(0xC8D8FF), p.y / 48); };
    c.Glow(Union(left, right), Rgb(0xFFFFFF, 0.7f), 5);
    c.Fill(left, feather);
    c.Fill(right, feather);
    c.Fill(Circle({32, 32}, 5), Rgb(0xF0A0C8));
    c.Fill(Ring({32, 44}, 6, 1.2f), Rgb(0xD0A040));
    return c.ToImage();
}

bool WriteShopPictures(const std::filesystem::path& datas)
{
    // A hue lists its top, bottom and rim colours in that order, as ARGB words with full alpha.
    const Hue rose{0xFFF07AA8u, 0xFFC84480u, 0xFFFFD0E4u};
    const Hue lilac{0xFFA27AE0u, 0xFF6E48B4u, 0xFFE4D4FFu};
    const Hue mint{0xFF5CCCA8u, 0xFF2A9078u, 0xFFD0FFF0u};
    const Hue plum{0xFF8A3A78u, 0xFF5A1C50u, 0xFFE8A8D8u};
    std::vector<SamplePicture> shop = {
        {"ShopBack.an", One(ShopBack())},
        {"TopBar.an", One(Glass(800, 50, 0xFF6A2A62u, 0xFF40143Cu, 0xFFE8A0D0u, 0.96f, 0))},
        {"Title.an", One(Face(116, 38, 0xFFF08AB8u, 0xFFB83C78u, 0xFFFFE0F0u, 10))},
        {"CategoryBar.an", One(Glass(800, 38, 0xFF8A4A84u, 0xFF5E2A5Cu, 0xFFD890C8u, 0.9f, 0))},
        {"AvatarPanel.an", One(Glass(220, 502, 0xFF5A2E6Eu, 0xFF2E1440u, 0xFFE0B0F0u, 0.85f, 12))},
        {"AvatarStage.an", One(Well(200, 334))},
        {"MoneyBox.an", One(Panel(200, 84, 0xC0301838u, 0xC0482452u, 0xFFC090D8u, 8, 0))},
        {"CoinG.an", One(Coin(0xFFE070, 0xC08010, "G"))},
        {"CoinM.an", One(Coin(0x9CE880, 0x3C9030, "M"))},
        {"CoinP.an", One(Coin(0xFF9C9C, 0xC83C3C, "P"))},
        {"CardsPanel.an", One(Panel(544, 502, 0x9CFFF4FAu, 0x9CF4E4F4u, 0xFFD8B0D8u, 12, 0))},
        {"CardBack.an", One(Panel(174, 153, 0xFFFFFBF2u, 0xFFF8EAE0u, 0xFFD8A8C0u, 8, 0))},
        {"CardWell.an", One(Well(74, 106))},
        {"SuitBack.an", One(Panel(174, 466, 0xFFFFFBF2u, 0xFFF6E6E0u, 0xFFD8A8C0u, 10, 0))},
        {"SuitWell.an", One(Well(158, 322))},
        {"New.an", One(Badge(0x60C0FF, 0x2070D0, "新"))},
        {"Hot.an", One(Badge(0xFF8060, 0xD03020, "热"))},
        {"Sale.an", One(Badge(0xFFD040, 0xD08000, "折"))},
        {"Strike.an", One(Filled(76, 3, 0xC0C03040u, 0xC0C03040u))},
    };
    Add(shop, ToggleSet("Tab", 82, 36, 10));
    Add(shop, ToggleSet("Cat", 76, 28, 8));
    Add(shop, ToggleSet("Sub", 50, 22, 6));
    Add(shop, ToggleSet("Sex", 62, 26, 8));
    Add(shop, ToggleSet("Cur", 38, 24, 6));
    Add(shop, ButtonSet("Exit", 76, 32, 8, plum));
    Add(shop, ButtonSet("Undo", 62, 26, 8, lilac));
    Add(shop, ButtonSet("Btn", 52, 26, 7, rose));
    Add(shop, ButtonSet("Gift", 52, 26, 7, lilac));
    Add(shop, ButtonSet("Fit", 52, 26, 7, mint));
    // The four states share one and the same picture, so the cancel button's look does not change
    // with its state.
    for (const char* state : {"Normal", "Hover", "Pushed", "Gray"})
        shop.push_back({std::string("Cancel") + state + ".an", One(Clear(14, 14))});
    Add(shop, ScrollParts({{"ScrollBack.an", 470}}));
    bool ok = WritePictureFolder(datas, "shop", shop);
    // A failed write stops the later ones: the pack folder is written only after the shop folder
    // succeeded, and the dress table only after both.
    ok = ok && WritePictureFolder(datas, "Item2D_Pack_In_Shop", {{"200001_CharBack.an", One(WingsPendantPicture())}});

    // The demo catalogue's pill and voucher as the item previews show them.
    std::ifstream in(datas / "dress.txt", std::ios::binary);
    // The table is read whole, in binary so that its line ends stay as they are, and written back
    // with two rows added. A missing file reads as empty and leaves just these two rows. An
    // existing table has to end in a line break, or the first new row would join its last one.
    std::string table((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    table += "100002 sample_item_pill.msh\r\n100003 sample_item_card.msh\r\n";
    return ok && WriteOutput("mksample", datas / "dress.txt", std::vector<std::uint8_t>(table.begin(), table.end()));
}
