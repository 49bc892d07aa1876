// The sample figures and their motions: skeletons, bodies, the items of
// every slot kind with their textures, the skin-colour and blink textures,
// the dress table, and the motions of the motion library's groups.
#include "tools/sampleinstall/AvatarSample.h"

#include "platform/ByteIO.h"
#include "platform/Image.h"
#include "tools/modelgen/ModelWriter.h"
#include "tools/sampleinstall/WriteOutput.h"
#include "world/DressTable.h"
#include "world/MotionMgr.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<std::uint8_t> Text(const char* text) { return {text, text + std::strlen(text)}; }

bool WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes)
{
    return WriteOutput("mksample", path, bytes);
}

// A plain 32-bit DDS of the picture, the format the figures' textures
// carry.
std::vector<std::uint8_t> PlainDds(const platform::Image& image)
{
    ByteWriter w;
    w.WriteBytes("DDS ", 4);
    for (std::uint32_t v : {124u, 0x100Fu, image.height, image.width, image.width * 4, 0u, 0u})
        w.WriteU32(v);
    for (int i = 0; i < 11; ++i)
        w.WriteU32(0);
    for (std::uint32_t v : {32u, 0x41u, 0u, 32u, 0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u})
        w.WriteU32(v);
    for (std::uint32_t v : {0x1000u, 0u, 0u, 0u, 0u})
        w.WriteU32(v);
    for (std::uint32_t pixel : image.pixels)
        w.WriteU32(pixel);
    return w.Take();
}

// A 32 x 32 texture: a colour with darker stripes, so that parts tell apart.
platform::Image Striped(std::uint32_t colour)
{
    platform::Image image;
    image.width = image.height = 32;
    image.pixels.resize(32 * 32);
    for (std::uint32_t y = 0; y < 32; ++y)
        for (std::uint32_t x = 0; x < 32; ++x)
            image.pixels[y * 32 + x] = ((x + y) / 4) % 2 ? colour : 0xFF000000u | ((colour >> 1) & 0x7F7F7F);
    return image;
}

// A face: skin with two eyes whose height is `open` of 6 pixels.
platform::Image Face(std::uint32_t skin, int open)
{
    platform::Image image;
    image.width = image.height = 32;
    image.pixels.assign(32 * 32, skin);
    for (int eye : {9, 19})
        for (int y = 12 - open / 2; y < 12 - open / 2 + std::max(open, 1); ++y)
            for (int x = eye; x < eye + 5; ++x)
                image.pixels[std::size_t(y) * 32 + std::size_t(x)] = open > 0 ? 0xFF202020u : 0xFF804030u;
    for (int x = 12; x < 20; ++x)
        image.pixels[24 * 32 + std::size_t(x)] = 0xFFA03030u;
    return image;
}

// Skin tones by skin colour 0 to 4.
constexpr std::uint32_t kSkinTones[5] = {0xFFF0C8A0, 0xFFE0B090, 0xFFC08860, 0xFF906040, 0xFF604028};

} // namespace

// The sample figures: skeletons, body, three dances, the items of every
// slot kind for both sexes with their textures, the skin-colour and blink
// textures, and the dress table that names the items.
bool WriteSampleAvatar(const std::filesystem::path& datas)
{
    const std::filesystem::path folder = datas / "Avatar";
    const auto bones = modelgen::WriteHrc(modelgen::SampleBones());
    bool ok = WriteFile(folder / "avatar.hrc", bones) &&
              WriteFile(folder / "body.msh", modelgen::WriteBoxMsh(modelgen::SampleBodyBoxes(), "", 0));
    for (const char* skeleton : {"male.hrc", "female.hrc", "manbone.hrc", "womanbone.hrc"})
        ok = ok && WriteFile(folder / skeleton, bones);
    const auto dances = modelgen::SampleDances();
    for (std::size_t i = 0; i < dances.size(); ++i)
        ok = ok && WriteFile(folder / ("dance" + std::to_string(i + 1) + ".mot"), modelgen::WriteMot(dances[i]));

    using modelgen::BoxDesc;
    namespace b = modelgen;
    const std::vector<BoxDesc> face = {{b::kHead, 0, 12, -1, 21, 25, 23}};
    const std::vector<BoxDesc> hair = {{b::kHead, 0, 24, 2, 24, 8, 26}, {b::kHead, 0, 14, 9, 24, 18, 8}};
    const std::vector<BoxDesc> coat = {{b::kSpine, 0, 22, 0, 40, 46, 24},
                                       {b::kLUpperArm, 0, -13, 0, 12, 30, 12},
                                       {b::kRUpperArm, 0, -13, 0, 12, 30, 12}};
    const std::vector<BoxDesc> pants = {{b::kPelvis, 0, 2, 0, 36, 18, 22},
                                        {b::kLThigh, 0, -22, 0, 16, 47, 16},
                                        {b::kRThigh, 0, -22, 0, 16, 47, 16}};
    const std::vector<BoxDesc> hands = {{b::kLHand, 0, -4, 0, 8, 10, 8}, {b::kRHand, 0, -4, 0, 8, 10, 8}};
    const std::vector<BoxDesc> shoes = {{b::kLCalf, 0, -46, -4, 12, 8, 22}, {b::kRCalf, 0, -46, -4, 12, 8, 22}};
    const std::vector<BoxDesc> glasses = {{b::kHead, 0, 14, -12, 22, 5, 2}};
    const std::vector<BoxDesc> onePiece = {{b::kSpine, 0, 16, 0, 42, 56, 26},
                                           {b::kLThigh, 0, -30, 0, 22, 62, 20},
                                           {b::kRThigh, 0, -30, 0, 22, 62, 20}};
    const std::vector<BoxDesc> star = {{b::kHead, 0, 12, 0, 30, 30, 30}, {b::kHead, 0, 12, 0, 44, 8, 8},
                                       {b::kHead, 0, 12, 0, 8, 44, 8}};
    const struct {
        std::int32_t man, woman;
        const char* suffix;
        const std::vector<BoxDesc>* boxes;
        std::uint32_t colour;
    } items[] = {
        {1001, 11001, "hair", &hair, 0xFF503018},   {2001, 12001, "coat", &coat, 0xFF3060C0},
        {3001, 13001, "pant", &pants, 0xFF303848},  {4001, 14001, "hand", &hands, 0xFFF0F0F0},
        {5001, 15001, "shoes", &shoes, 0xFF802020}, {7001, 17001, "glass", &glasses, 0xFF101010},
        {8001, 18001, "one", &onePiece, 0xFFC03080}, {8101, 18101, "starface", &star, 0xFFF0D020},
    };
    std::string table;
    const auto add = [&](std::int32_t id, const std::string& name, const std::vector<BoxDesc>& boxes,
                         const std::string& texture, const platform::Image& picture) {
        ok = ok && WriteFile(folder / (name + ".msh"), modelgen::WriteBoxMsh(boxes, texture, 0, true)) &&
             WriteFile(folder / texture, PlainDds(picture));
        table += std::to_string(id) + " " + name + ".msh\r\n";
    };
    for (const auto& item : items) {
        for (int man : {1, 0}) {
            const std::string sex = man ? "man" : "woman";
            const std::string name = "sample_" + sex + "_" + item.suffix;
            add(man ? item.man : item.woman, name, *item.boxes, name + ".dds",
                Striped(man ? item.colour : (item.colour ^ 0x00406000u)));
        }
    }
    // The base items worn where a player has none: face, hair, coat, pants,
    // hand and shoes, on the textures a skin colour replaces.
    const std::vector<BoxDesc>* baseBoxes[6] = {&face, &hair, &coat, &pants, &hands, &shoes};
    const char* const baseSuffixes[6] = {"face", "hair", "coat", "pant", "hand", "shoes"};
    const char* const menBaseTextures[6] = {"900001_man_face.dds", "M_Basic_Hair.dds", "M_Basic_Coat.dds",
                                            "M_Basic_Pants.dds",   "M_Basic_Hand.dds", "M_Basic_Shoes.dds"};
    const char* const womenBaseTextures[6] = {"900007_woman_face.dds", "W_Basic_Hair.dds", "W_Basic_Coat2.dds",
                                              "W_Basic_Pants.dds",     "W_Basic_Hand.dds", "W_Basic_Shoes.dds"};
    for (int slot = 0; slot < 6; ++slot) {
        for (int man : {1, 0}) {
            const std::int32_t id = (man ? 900001 : 900007) + slot;
            const std::string name = std::to_string(id) + (man ? "_man_" : "_woman_") + baseSuffixes[slot];
            const std::uint32_t skin = kSkinTones[0];
            add(id, name, *baseBoxes[slot], (man ? menBaseTextures : womenBaseTextures)[slot],
                slot == 0 ? Face(skin, 6) : slot == 1 ? Striped(0xFF402010) : Striped(skin));
        }
    }
    // The built-in outfits wear the sample items of their slots.
    const struct {
        std::int32_t id;
        bool man;
        const char* suffix;
    } outfitItems[] = {
        {959, true, "hair"},    {960, true, "coat"},    {961, true, "hand"},    {962, true, "shoes"},
        {971, true, "hair"},    {972, true, "coat"},    {979, true, "hair"},    {980, true, "coat"},
        {981, true, "shoes"},   {1449, true, "hair"},   {1450, true, "coat"},   {1451, true, "pant"},
        {1452, true, "shoes"},  {1459, true, "hair"},   {1460, true, "coat"},   {1461, true, "shoes"},
        {1462, true, "hand"},   {963, false, "hair"},   {964, false, "coat"},   {965, false, "hand"},
        {966, false, "shoes"},  {967, false, "hair"},   {968, false, "coat"},   {982, false, "hair"},
        {983, false, "coat"},   {984, false, "shoes"},  {1454, false, "hair"},  {1455, false, "coat"},
        {1456, false, "pant"},  {1457, false, "shoes"}, {1463, false, "hair"},  {1464, false, "coat"},
        {1465, false, "shoes"}, {1466, false, "hand"},
    };
    for (const auto& item : outfitItems)
        table += std::to_string(item.id) + " sample_" + (item.man ? "man_" : "woman_") + item.suffix + ".msh\r\n";

    // Skin colours 1 to 4 and the blink faces of every skin colour.
    for (int skin = 0; skin < 5; ++skin) {
        const std::string n = std::to_string(skin);
        const std::uint32_t tone = kSkinTones[skin];
        if (skin > 0) {
            for (const std::string& name :
                 {"M_Basic_Coat_" + n, "M_Basic_Pants_" + n, "W_Basic_Coat2_" + n, "W_Basic_Pants_" + n,
                  "W_Basic_Pants2_" + n})
                ok = ok && WriteFile(folder / (name + ".dds"), PlainDds(Striped(tone)));
            for (const char* letter : {"M", "W"})
                ok = ok && WriteFile(folder / (std::string(letter) + "_Basic_face_" + n + ".dds"),
                                     PlainDds(Face(tone, 6)));
        }
        for (const char* letter : {"M", "W"}) {
            ok = ok && WriteFile(folder / (std::string(letter) + "_Blink_" + n + "_0.dds"), PlainDds(Face(tone, 2))) &&
                 WriteFile(folder / (std::string(letter) + "_Blink_" + n + "_1.dds"), PlainDds(Face(tone, 0)));
        }
    }
    // The shop mannequins the avatar preview dresses with one item each.
    for (const char* mannequin : {"wshop0001.hrc", "mshop0001.hrc", "wshop0002.hrc", "mshop0002.hrc",
                                  "wshop0003.hrc", "mshop0003.hrc"})
        ok = ok && WriteFile(folder / mannequin, bones);
    // A 3D item on a skeleton of its own: a cup at the skeleton's root.
    const std::filesystem::path itemFolder = datas / "daoju";
    ok = ok && WriteFile(itemFolder / "daoju.hrc", bones) &&
         WriteFile(itemFolder / "sample_item_cup.msh",
                   modelgen::WriteBoxMsh({{b::kRoot, 0, 2, 0, 10, 10, 10}, {b::kRoot, 6, 3, 0, 3, 6, 3}},
                                         "sample_item_cup.dds", 0, true)) &&
         WriteFile(itemFolder / "sample_item_cup.dds", PlainDds(Striped(0xFF20A0A0)));
    table += "100001 sample_item_cup.msh\r\n";
    // The preview shows garments from a model file of their own, named with
    // "_" before the extension; the sample's is the worn one.
    for (std::size_t at = 0, end; (end = table.find("\r\n", at)) != std::string::npos; at = end + 2) {
        std::int32_t id = 0;
        DressEntry entry;
        if (CDressTable::ParseLine(table.substr(at, end - at).c_str(), id, entry) &&
            entry.viewName != entry.modelFile && std::filesystem::exists(folder / entry.modelFile) &&
            !std::filesystem::exists(folder / entry.viewName))
            ok = ok && std::filesystem::copy_file(folder / entry.modelFile, folder / entry.viewName);
    }
    return ok && WriteFile(datas / "dress.txt", Text(table.c_str()));
}

namespace {

// A motion with its keys spread over `factor` times the time: a slower or
// faster dance of the same moves.
modelgen::MotionDesc Stretched(modelgen::MotionDesc motion, float factor)
{
    motion.length *= factor;
    for (auto& track : motion.tracks) {
        for (auto& key : track.rotations)
            key.time *= factor;
        for (auto& key : track.positions)
            key.time *= factor;
    }
    return motion;
}

} // namespace

// Every motion the library's groups name, each one of the sample moves, and
// three dances of different tempo for both sexes.
bool WriteSampleMotions(const std::filesystem::path& datas)
{
    const auto dances = modelgen::SampleDances();
    bool ok = true;
    std::size_t next = 0;
    for (const std::string& name : CMotionMgr::GroupFileNames()) {
        // The rest, win and walk motions keep the moves they always had.
        std::size_t dance = next++ % dances.size();
        if (name.find("rest0067") != std::string::npos || name.find("rest0056") != std::string::npos)
            dance = 1;
        else if (name.find("win000") != std::string::npos)
            dance = 0;
        else if (name.find("walk000") != std::string::npos)
            dance = 2;
        ok = ok && WriteFile(datas / "Motion" / name, modelgen::WriteMot(dances[dance]));
    }
    const float tempo[3] = {1.5f, 1.0f, 0.6f};
    for (std::size_t i = 0; i < 3; ++i) {
        const std::string n = "dance000" + std::to_string(i + 1) + ".mot";
        const auto bytes = modelgen::WriteMot(Stretched(dances[i], tempo[i]));
        ok = ok && WriteFile(datas / "Motion" / ("m" + n), bytes) && WriteFile(datas / "Motion" / ("w" + n), bytes);
    }
    return ok;
}
