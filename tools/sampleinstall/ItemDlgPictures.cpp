// The item bag in the lobby dialogs' night-blue glass: a pane with a title
// band, darker trays for the two grids and the details, round-cornered
// wells under the item previews with a soft light from below, clear frames
// over the cells that light up when hovered and turn gold when chosen, a
// small green tag on an item in use, and gold and violet coin marks; and
// the sample's small items, built of boxes on the item skeleton.
#include "tools/sampleinstall/ItemDlgPictures.h"

#include "tools/modelgen/ModelWriter.h"
#include "tools/sampleinstall/Paint.h"
#include "tools/sampleinstall/PictureParts.h"
#include "tools/sampleinstall/SamplePictures.h"
#include "tools/sampleinstall/WriteOutput.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace paint;
using namespace parts;

bool Write(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes)
{
    return WriteOutput("mksample", path, bytes);
}

// The pane of a window over the bag: opaque, so that the bag stays behind.
platform::Image UsePane(int w, int h)
{
    return Panel(std::uint32_t(w), std::uint32_t(h), 0xFF1C3260u, 0xFF0C1A38u, 0xFF8CB0F0u, 12, 30);
}

platform::Image Tray(int w, int h)
{
    return Panel(std::uint32_t(w), std::uint32_t(h), 0xC80E1C3Au, 0xC8162848u, 0xFF3C5C98u, 8, 0);
}

// A cell's well: deep blue, lit softly from below, with a thin rim.
platform::Image CellWell(int w, int h, float radius)
{
    Canvas c(w, h);
    const Sdf body = WholeBox(float(w), float(h), radius);
    c.Fill(body, [&](Vec p, float) {
        const float dx = (p.x - float(w) / 2) / float(w), dy = (p.y - float(h) * 0.8f) / float(h);
        const float light = std::max(0.0f, 1 - 2.2f * (dx * dx + dy * dy) * 2);
        return Lerp(Rgb(0x0A1428, 0.92f), Rgb(0x2C5890, 0.92f), light);
    });
    c.Fill(Minus(body, Grown(body, -1.2f)), Rgb(0x5C7CC0, 0.9f));
    return c.ToImage();
}

// A light field for a typed text.
platform::Image Field(int w)
{
    return Panel(std::uint32_t(w), 24, 0xFFFFFFFFu, 0xFFE4E8F4u, 0xFF5070B0u, 6, 0);
}

// The band of a banner's form, a warm gradient under its line of text.
platform::Image Form(std::uint32_t light, std::uint32_t dark)
{
    const int w = 328, h = 36;
    Canvas c(w, h);
    const Sdf body = WholeBox(float(w), float(h), 10);
    c.Fill(body, [&](Vec p, float) { return Lerp(Rgb(light, 0.85f), Rgb(dark, 0.85f), p.y / float(h)); });
    c.Fill(Minus(body, Grown(body, -1.2f)), Rgb(0xFFE8F0, 0.9f));
    return c.ToImage();
}

// A card of the invitation window: a folded card in its colour, a ribbon
// of gold and its greeting.
platform::Image Card(std::uint32_t light, std::uint32_t dark, const char* greeting)
{
    const int w = 140, h = 96;
    Canvas c(w, h);
    const Sdf body = WholeBox(float(w), float(h), 8);
    c.Fill(body, [&](Vec p, float) { return Lerp(Rgb(light), Rgb(dark), p.y / float(h)); });
    c.Fill(Box({float(w) / 2, float(h) / 2}, {float(w) / 2, 5}, 0), Rgb(0xFFD860, 0.9f));
    c.Fill(Box({float(w) / 2, float(h) / 2}, {5, float(h) / 2}, 0), Rgb(0xFFD860, 0.9f));
    c.Fill(Circle({float(w) / 2, float(h) / 2}, 9), Rgb(0xFFE890));
    c.Fill(Minus(body, Grown(body, -1.5f)), Rgb(0xFFF4E0));
    CentredCaption(c, greeting, 16, float(w) / 2, 20, Rgb(0xFFFFFF), Rgb(0x601010, 0.8f));
    return c.ToImage();
}

// A frame over a cell, clear inside: `width` pixels of `rim` with a glow.
platform::Image CellFrame(int w, int h, float radius, std::uint32_t rim, float width, float glow)
{
    Canvas c(w, h);
    const Sdf body = WholeBox(float(w), float(h), radius, 1.5f);
    const Sdf band = Minus(body, Grown(body, -width));
    if (glow > 0)
        c.Glow(Minus(Grown(body, -width), Grown(body, -width - 1)), Rgb(rim, 0.5f), glow);
    c.Fill(band, Rgb(rim));
    return c.ToImage();
}

// The tag of an item in use: a green pill with "装备".
platform::Image InUseTag()
{
    const int w = 28, h = 16;
    Canvas c(w, h);
    const Sdf body = WholeBox(float(w), float(h), 7);
    c.Fill(body, [&](Vec p, float) { return Lerp(Rgb(0x58D070), Rgb(0x208838), p.y / float(h)); });
    c.Fill(Minus(body, Grown(body, -1.0f)), Rgb(0xD8FFE0));
    CentredCaption(c, "装备", 11, float(w) / 2, float(h) / 2, Rgb(0xFFFFFF), Rgb(0x104018, 0.8f));
    return c.ToImage();
}

// A coin of `face` with its currency's letter.
platform::Image Coin(std::uint32_t light, std::uint32_t dark, const char* letter)
{
    Canvas c(16, 16);
    const Sdf disc = Circle({8, 8}, 7.2f);
    c.Fill(disc, [&](Vec p, float) { return Lerp(Rgb(light), Rgb(dark), (p.y - 1) / 14); });
    c.Fill(Ring({8, 8}, 6.6f, 0.6f), Rgb(0xFFFFFF, 0.7f));
    CentredCaption(c, letter, 10, 8, 8.5f, Rgb(0xFFFFFF), Rgb(0x000000, 0.5f));
    return c.ToImage();
}

// Gold digits 0 to 9 on clear, 10 by 16, for the page numbers.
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

// A clear button over a well: nothing at rest, a light frame when hovered
// or pressed.
std::vector<SamplePicture> FrameButton(const std::string& stem, int w, int h, float radius)
{
    return {
        {stem + "Normal.an", One(Clear(w, h))},
        {stem + "Hover.an", One(CellFrame(w, h, radius, 0xA8D0FF, 1.6f, 3))},
        {stem + "Pushed.an", One(CellFrame(w, h, radius, 0xFFE080, 1.6f, 3))},
        {stem + "Gray.an", One(Clear(w, h))},
    };
}

// A picture of one colour shading from `light` at the top to `dark`, the
// items' textures.
platform::Image Shade(std::uint32_t light, std::uint32_t dark)
{
    Canvas c(16, 16);
    c.Fill(Box({8, 8}, {8, 8}, 0), [&](Vec p, float) { return Lerp(Rgb(light), Rgb(dark), p.y / 16); });
    return c.ToImage();
}

// The double-score card's face: gold with "x2".
platform::Image CardFace()
{
    Canvas c(32, 32);
    c.Fill(Box({16, 16}, {16, 16}, 0), [&](Vec p, float) { return Lerp(Rgb(0xFFE070), Rgb(0xD08818), p.y / 32); });
    CentredCaption(c, "x2", 18, 16, 16, Rgb(0xC02020), Rgb(0xFFFFFF, 0.8f));
    return c.ToImage();
}

// The discount card's face: blue with the "七折" of its name.
platform::Image DiscountCardFace()
{
    Canvas c(32, 32);
    c.Fill(Box({16, 16}, {16, 16}, 0), [&](Vec p, float) { return Lerp(Rgb(0x90E0FF), Rgb(0x2070D0), p.y / 32); });
    CentredCaption(c, "七折", 12, 16, 16, Rgb(0xFFFFFF), Rgb(0x103070, 0.8f));
    return c.ToImage();
}

struct SampleItem {
    std::int32_t id;
    std::string file;
    std::vector<modelgen::BoxDesc> boxes;
    // The texture of each box, by index into `textures`.
    std::vector<std::uint32_t> materialOf;
    std::vector<std::pair<std::string, platform::Image>> textures;
};

std::vector<SampleItem> SampleItems()
{
    using modelgen::kRoot;
    return {
        // A loudspeaker: a handle and a horn widening to its mouth.
        {100000,
         "sample_item_speaker.msh",
         {{kRoot, -6, 0, 0, 4, 5, 4}, {kRoot, -2, 2, 0, 5, 6, 6}, {kRoot, 3, 3, 0, 5, 9, 9}, {kRoot, 7, 3, 0, 3, 12, 12}},
         {1, 0, 0, 0},
         {{"sample_item_speaker.png", Shade(0xFFB050, 0xD06010)}, {"sample_item_speaker_grip.png", Shade(0x707880, 0x303438)}}},
        // A radar: a stand, a mast and a wide dish with its feed.
        {100141,
         "sample_item_radar.msh",
         {{kRoot, 0, -6, 0, 10, 2, 8}, {kRoot, 0, -1, 0, 2, 9, 2}, {kRoot, 0, 5, 0, 14, 3, 12}, {kRoot, 0, 9, 0, 1.5f, 6, 1.5f}},
         {1, 1, 0, 1},
         {{"sample_item_radar.png", Shade(0x90F0A0, 0x209848)}, {"sample_item_radar_stand.png", Shade(0xC0C8D0, 0x606870)}}},
        // A double-score card standing on its edge.
        {100060,
         "sample_item_card.msh",
         {{kRoot, 0, 2, 0, 12, 16, 1.5f}},
         {0},
         {{"sample_item_card.png", CardFace()}}},
        // The discount card, standing on its edge as the double-score card.
        {100785,
         "sample_item_discount_card.msh",
         {{kRoot, 0, 2, 0, 12, 16, 1.5f}},
         {0},
         {{"sample_item_discount_card.png", DiscountCardFace()}}},
        // A body-shape pill: a capsule of two halves.
        {100020,
         "sample_item_pill.msh",
         {{kRoot, -3.5f, 2, 0, 7, 6, 6}, {kRoot, 3.5f, 2, 0, 7, 6, 6}},
         {0, 1},
         {{"sample_item_pill.png", Shade(0xFF90C0, 0xD03070)}, {"sample_item_pill_half.png", Shade(0xFFFFFF, 0xC8D0E0)}}},
        // A coloured pencil: its body, the wooden cone and the lead.
        {100070,
         "sample_item_pencil.msh",
         {{kRoot, 0, -1, 0, 3, 14, 3}, {kRoot, 0, 7, 0, 2, 3, 2}, {kRoot, 0, 9.2f, 0, 1, 1.6f, 1}},
         {0, 1, 2},
         {{"sample_item_pencil.png", Shade(0x80B8FF, 0x2060D0)},
          {"sample_item_pencil_wood.png", Shade(0xF8E0B0, 0xD0A868)},
          {"sample_item_pencil_lead.png", Shade(0x6098FF, 0x2050C0)}}},
        // Banners: a pole with its cloth hanging from a crossbar.
        {100050,
         "sample_item_banner_red.msh",
         {{kRoot, -6, 1, 0, 1.5f, 20, 1.5f}, {kRoot, 0, 10, 0, 13, 1.2f, 1.2f}, {kRoot, 0.5f, 4, 0, 11, 11, 0.8f}},
         {1, 1, 0},
         {{"sample_item_banner_red.png", Shade(0xFF7070, 0xC01830)}, {"sample_item_banner_pole.png", Shade(0xF0D890, 0xA07830)}}},
        {100500,
         "sample_item_banner_blue.msh",
         {{kRoot, -6, 1, 0, 1.5f, 20, 1.5f}, {kRoot, 0, 10, 0, 13, 1.2f, 1.2f}, {kRoot, 0.5f, 4, 0, 11, 11, 0.8f}},
         {1, 1, 0},
         {{"sample_item_banner_blue.png", Shade(0x80C0FF, 0x2058C8)}, {"sample_item_banner_pole.png", Shade(0xF0D890, 0xA07830)}}},
        // Invitations: a folded card standing open, and a birthday card
        // with its ribbon.
        {100052,
         "sample_item_wedding_card.msh",
         {{kRoot, -3.2f, 2, 1, 6.5f, 13, 1}, {kRoot, 3.2f, 2, -1, 6.5f, 13, 1}, {kRoot, 0, 3, 0, 4, 4, 4}},
         {0, 0, 1},
         {{"sample_item_wedding_card.png", Shade(0xFFD0E0, 0xE05088)},
          {"sample_item_wedding_heart.png", Shade(0xFF5060, 0xB01028)}}},
        {100725,
         "sample_item_birthday_card.msh",
         {{kRoot, 0, 2, 0, 12, 14, 1.2f}, {kRoot, 0, 2, 0, 2, 14.4f, 1.6f}},
         {0, 1},
         {{"sample_item_birthday_card.png", Shade(0xFFF0A0, 0xF0A020)},
          {"sample_item_birthday_ribbon.png", Shade(0xFF8080, 0xD02040)}}},
        // Letter paper: an envelope lying a little tilted, its flap on it.
        {100759,
         "sample_item_letter.msh",
         {{kRoot, 0, 0, 0, 15, 10, 1.2f}, {kRoot, 0, 2.5f, 0, 15, 3, 1.8f}, {kRoot, 5, 2.5f, 0, 3, 3.4f, 2.2f}},
         {0, 1, 2},
         {{"sample_item_letter.png", Shade(0xFFFFFF, 0xD8E4F0)},
          {"sample_item_letter_flap.png", Shade(0xA8D8FF, 0x5090D8)},
          {"sample_item_letter_stamp.png", Shade(0xFF9060, 0xD03820)}}},
        // The item that shows a couple's outfit in the wardrobe: a gift box
        // with its lid, tied with a ribbon both ways.
        {100400,
         "sample_item_suit_box.msh",
         {{kRoot, 0, -1, 0, 14, 9, 10}, {kRoot, 0, 4.5f, 0, 15, 2.5f, 11}, {kRoot, 0, 0.5f, 0, 2, 12.4f, 11.4f},
          {kRoot, 0, 0.5f, 0, 15.4f, 12.4f, 2}},
         {0, 0, 1, 1},
         {{"sample_item_suit_box.png", Shade(0xFFC8E0, 0xE06898)},
          {"sample_item_suit_ribbon.png", Shade(0xFFE070, 0xD09018)}}},
    };
}

bool WriteSampleItems(const std::filesystem::path& datas)
{
    const std::filesystem::path folder = datas / "daoju";
    bool ok = true;
    std::string dress;
    for (const SampleItem& item : SampleItems()) {
        std::vector<std::string> names;
        for (const auto& [name, image] : item.textures) {
            names.push_back(name);
            ok = ok && Write(folder / name, platform::EncodePng(image));
        }
        ok = ok && Write(folder / item.file, modelgen::WriteBoxMshMaterials(item.boxes, names, item.materialOf, 0, true));
        dress += std::to_string(item.id) + " " + item.file + "\r\n";
    }
    // The other message styles look like the coloured pencil, the big
    // loudspeaker like the small one.
    for (const std::int32_t style : {100069, 100071, 100072})
        dress += std::to_string(style) + " sample_item_pencil.msh\r\n";
    dress += "100140 sample_item_speaker.msh\r\n";
    // The avatar's and the profile's rows are written first; these follow.
    std::ifstream in(datas / "dress.txt", std::ios::binary);
    const std::string table((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string whole = table + dress;
    return ok && Write(datas / "dress.txt", std::vector<std::uint8_t>(whole.begin(), whole.end()));
}

} // namespace

bool WriteItemDlgPictures(const std::filesystem::path& datas)
{
    std::vector<SamplePicture> pictures = {
        {"Panel.an", One(NightPane(640, 480))},
        {"EquipTray.an", One(Tray(296, 346))},
        {"BagTray.an", One(Tray(316, 212))},
        {"DetailTray.an", One(Tray(308, 182))},
        {"CellBack.an", One(CellWell(60, 60, 8))},
        {"SlotBack.an", One(CellWell(68, 68, 8))},
        {"SelWell.an", One(CellWell(100, 100, 10))},
        {"BackWell.an", One(CellWell(128, 84, 8))},
        {"SlotOff.an", One(Clear(68, 68))},
        {"SlotHover.an", One(CellFrame(68, 68, 8, 0xA8D0FF, 1.6f, 3))},
        {"SlotOn.an", One(CellFrame(68, 68, 8, 0xFFD050, 2.2f, 4))},
        {"SlotGray.an", One(Clear(68, 68))},
        {"InUse.an", One(InUseTag())},
        {"CoinG.an", One(Coin(0xFFE070, 0xC08010, "G"))},
        {"CoinM.an", One(Coin(0xD0A0FF, 0x7040C0, "M"))},
        {"Digits.an", Digits()},
        {"Clear.an", One(Clear(8, 8))},
        // The radar's and the banner's windows.
        {"RadarPanel.an", One(UsePane(300, 140))},
        {"BannerPanel.an", One(UsePane(360, 244))},
        {"Field180.an", One(Field(180))},
        {"Field200.an", One(Field(200))},
        {"Field278.an", One(Field(278))},
        {"MarriageForm.an", One(Form(0xE84860, 0x981830))},
        {"ConfessionForm.an", One(Form(0xF070B0, 0xB0307C))},
        {"PickBack.an", One(Panel(200, 80, 0xFF101C38u, 0xFF182C50u, 0xFF6C94E0u, 6, 0))},
        {"RowLight.an", One(Face(184, 20, 0xFFF8C850u, 0xFFC07818u, 0xFFFFF0C0u, 5, 0.45f))},
        // The invitation cards' window.
        {"InvitationPanel.an", One(UsePane(460, 380))},
        {"Field224.an", One(Field(224))},
        {"InviteListBack.an", One(Panel(428, 150, 0xFF101C38u, 0xFF182C50u, 0xFF6C94E0u, 6, 0))},
        {"InviteRowLight.an", One(Face(412, 20, 0xFFF8C850u, 0xFFC07818u, 0xFFFFF0C0u, 5, 0.45f))},
        {"BirthdayCard.an", One(Card(0xFFB050, 0xE05A20, "生日快乐"))},
        {"WeddingCard.an", One(Card(0xF04868, 0xA01838, "喜"))},
    };
    for (auto& picture : ScrollParts({{"PickScroll.an", 80}, {"InviteScroll.an", 150}}))
        pictures.push_back(std::move(picture));
    for (auto set : {ButtonSet("Close", 26, 26, 13, Hue{0xFFE05050u, 0xFF982020u, 0xFFFFC0C0u}),
                     ButtonSet("Page", 24, 22, 6, Hue{0xFF4C80D8u, 0xFF2A4C94u, 0xFFB8D4FFu}),
                     ButtonSet("Btn", 70, 26, 8, Hue{0xFF4C80D8u, 0xFF2A4C94u, 0xFFB8D4FFu}),
                     ToggleSet("Toggle", 70, 24, 7), FrameButton("Cell", 60, 60, 8), FrameButton("Back", 128, 84, 8)})
        pictures.insert(pictures.end(), set.begin(), set.end());
    return WritePictureFolder(datas, "itemdlg", pictures) && WriteSampleItems(datas);
}
