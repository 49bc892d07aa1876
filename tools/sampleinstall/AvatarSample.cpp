// The sample figures and their motions: skeletons, bodies, the items of
// every slot kind with their textures, the skin-colour and blink textures,
// the dress table, and the motions of the motion library's groups.
#include "tools/sampleinstall/AvatarSample.h"

#include "platform/ByteIO.h"
#include "platform/Image.h"
#include "tools/modelgen/Body.h"
#include "tools/modelgen/ModelWriter.h"
#include "tools/modelgen/Motions.h"
#include "tools/modelgen/SkinWriter.h"
#include "tools/modelgen/Wardrobe.h"
#include "tools/sampleinstall/AvatarTextures.h"
#include "tools/sampleinstall/WriteOutput.h"
#include "world/DressTable.h"
#include "world/MotionMgr.h"

#include <algorithm>
#include <cstdio>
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

// The picture as a DXT1 DDS, an eighth of the plain size: each 4 x 4 block
// keeps the two colours of its lightest and darkest pixel and two between.
std::vector<std::uint8_t> Dxt1Dds(const platform::Image& image)
{
    ByteWriter w;
    w.WriteBytes("DDS ", 4);
    const std::uint32_t bw = (image.width + 3) / 4, bh = (image.height + 3) / 4;
    for (std::uint32_t v : {124u, 0x81007u, image.height, image.width, bw * bh * 8, 0u, 0u})
        w.WriteU32(v);
    for (int i = 0; i < 11; ++i)
        w.WriteU32(0);
    w.WriteU32(32);
    w.WriteU32(0x4);
    w.WriteBytes("DXT1", 4);
    for (int i = 0; i < 5; ++i)
        w.WriteU32(0);
    for (std::uint32_t v : {0x1000u, 0u, 0u, 0u, 0u})
        w.WriteU32(v);
    const auto pixel = [&](std::uint32_t x, std::uint32_t y) {
        return image.pixels[std::size_t(std::min(y, image.height - 1)) * image.width + std::min(x, image.width - 1)];
    };
    const auto to565 = [](std::uint32_t c) {
        return std::uint16_t(((c >> 19) & 0x1F) << 11 | ((c >> 10) & 0x3F) << 5 | ((c >> 3) & 0x1F));
    };
    const auto from565 = [](std::uint16_t c, int rgb[3]) {
        rgb[0] = ((c >> 11) & 0x1F) * 255 / 31;
        rgb[1] = ((c >> 5) & 0x3F) * 255 / 63;
        rgb[2] = (c & 0x1F) * 255 / 31;
    };
    const auto luma = [](std::uint32_t c) { return 2 * ((c >> 16) & 0xFF) + 4 * ((c >> 8) & 0xFF) + (c & 0xFF); };
    for (std::uint32_t by = 0; by < bh; ++by) {
        for (std::uint32_t bx = 0; bx < bw; ++bx) {
            std::uint32_t lightest = pixel(bx * 4, by * 4), darkest = lightest;
            for (std::uint32_t i = 0; i < 16; ++i) {
                const std::uint32_t c = pixel(bx * 4 + i % 4, by * 4 + i / 4);
                if (luma(c) > luma(lightest))
                    lightest = c;
                if (luma(c) < luma(darkest))
                    darkest = c;
            }
            std::uint16_t c0 = to565(lightest), c1 = to565(darkest);
            if (c0 < c1)
                std::swap(c0, c1);
            int palette[4][3];
            from565(c0, palette[0]);
            from565(c1, palette[1]);
            for (int k = 0; k < 3; ++k) {
                palette[2][k] = (2 * palette[0][k] + palette[1][k]) / 3;
                palette[3][k] = (palette[0][k] + 2 * palette[1][k]) / 3;
            }
            std::uint32_t indices = 0;
            for (std::uint32_t i = 0; i < 16 && c0 != c1; ++i) {
                const std::uint32_t c = pixel(bx * 4 + i % 4, by * 4 + i / 4);
                const int rgb[3] = {int((c >> 16) & 0xFF), int((c >> 8) & 0xFF), int(c & 0xFF)};
                int best = 0, bestDistance = 1 << 30;
                for (int k = 0; k < 4; ++k) {
                    int d = 0;
                    for (int ch = 0; ch < 3; ++ch)
                        d += (rgb[ch] - palette[k][ch]) * (rgb[ch] - palette[k][ch]);
                    if (d < bestDistance)
                        best = k, bestDistance = d;
                }
                indices |= std::uint32_t(best) << (2 * i);
            }
            w.WriteU16(c0);
            w.WriteU16(c1);
            w.WriteU32(indices);
        }
    }
    return w.Take();
}

// A 32 x 32 texture: a colour with darker stripes.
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

std::vector<std::uint8_t> SkinnedMesh(const modelgen::figure::WardrobeItem& item)
{
    const modelgen::figure::Skeleton& skeleton = modelgen::figure::FigureSkeleton(item.man);
    return modelgen::WriteSkinnedMsh(modelgen::figure::BuildPieces(skeleton, item.pieces, item.materials),
                                     skeleton.bind);
}

// The hand items' mannequin: the figure with its forearms and hands moved
// in front of it, side by side, hanging at the height the shop and the
// companion's wardrobe frame a hand item at (40 units up for the man, 36 for
// the woman), where the figure's own hang far apart at its sides. Each
// forearm with its hand moves as one piece, so a glove skinned over the
// wrist keeps its shape; the upper arms stay, since nothing on this
// mannequin covers the elbows.
std::vector<modelgen::SkeletonBone> HandsMannequin(bool man)
{
    namespace fig = modelgen::figure;
    const fig::Skeleton& figure = fig::FigureSkeleton(man);
    std::vector<modelgen::SkeletonBone> bones = figure.bones;
    const float framed = man ? 40.0f : 36.0f;
    for (const int side : {1, -1}) {
        const int forearm = side > 0 ? fig::kLForearm : fig::kRForearm;
        const int upperArm = side > 0 ? fig::kLUpperArm : fig::kRUpperArm;
        const D3DXMATRIX& hand = figure.bind[std::size_t(forearm + 1)];
        // The wrist (the hand bone's origin) goes 2.8 units beside the
        // middle, so high that the hand, from a little over the wrist to
        // its finger tips, is centred on the framed height.
        const float handLength = figure.size.hand;
        const D3DXVECTOR3 wrist(hand(3, 0), hand(3, 1), hand(3, 2));
        const D3DXVECTOR3 to(float(side) * 2.8f, framed + handLength * 0.38f, wrist.z);
        D3DXMATRIX move;
        D3DXMatrixTranslation(&move, to.x - wrist.x, to.y - wrist.y, to.z - wrist.z);
        D3DXMATRIX upperInverse;
        D3DXMatrixInverse(&upperInverse, nullptr, &figure.bind[std::size_t(upperArm)]);
        bones[std::size_t(forearm)].local = figure.bind[std::size_t(forearm)] * move * upperInverse;
    }
    return bones;
}

} // namespace

// The sample figures: a skeleton for each sex, the man's undressed body and
// three dances beside them, every item of the wardrobe with its textures,
// the skin-colour and blink textures, the shop mannequins on their sex's
// skeleton, and the dress table that names the items.
bool WriteSampleAvatar(const std::filesystem::path& datas)
{
    namespace fig = modelgen::figure;
    const std::filesystem::path folder = datas / "Avatar";
    const auto man = modelgen::WriteSkeleton(fig::FigureSkeleton(true).bones);
    const auto woman = modelgen::WriteSkeleton(fig::FigureSkeleton(false).bones);
    bool ok = WriteFile(folder / "avatar.hrc", man);
    for (const char* skeleton : {"male.hrc", "manbone.hrc"})
        ok = ok && WriteFile(folder / skeleton, man);
    for (const char* skeleton : {"female.hrc", "womanbone.hrc"})
        ok = ok && WriteFile(folder / skeleton, woman);
    // The shop mannequins the avatar preview dresses with one item each; the
    // second of each sex shows hand items.
    for (const char* mannequin : {"mshop0001.hrc", "mshop0003.hrc"})
        ok = ok && WriteFile(folder / mannequin, man);
    for (const char* mannequin : {"wshop0001.hrc", "wshop0003.hrc"})
        ok = ok && WriteFile(folder / mannequin, woman);
    ok = ok && WriteFile(folder / "mshop0002.hrc", modelgen::WriteSkeleton(HandsMannequin(true))) &&
         WriteFile(folder / "wshop0002.hrc", modelgen::WriteSkeleton(HandsMannequin(false)));
    for (int i = 1; i <= 3; ++i)
        ok = ok && WriteFile(folder / ("dance" + std::to_string(i) + ".mot"),
                             modelgen::WriteMot(fig::SampleFigureMotion(fig::FigureSkeleton(true),
                                                                        fig::SampleDance(i, true))));

    std::string table;
    for (const fig::WardrobeItem& item : fig::Wardrobe()) {
        const auto bytes = SkinnedMesh(item);
        if (bytes.empty()) {
            std::fprintf(stderr, "mksample: cannot build %s\n", item.file.c_str());
            return false;
        }
        ok = ok && WriteFile(folder / item.file, bytes);
        table += std::to_string(item.id) + " " + item.file + "\r\n";
    }
    ok = ok && WriteFile(folder / "body.msh", SkinnedMesh(fig::UndressedFigure(true)));
    for (const fig::TextureDesc& texture : fig::WardrobeTextures())
        ok = ok && WriteFile(folder / texture.name, Dxt1Dds(PaintWardrobeTexture(texture)));

    // A 3D item on a skeleton of its own: a cup at the skeleton's root.
    const std::filesystem::path itemFolder = datas / "daoju";
    ok = ok && WriteFile(itemFolder / "daoju.hrc", modelgen::WriteHrc(modelgen::SampleBones())) &&
         WriteFile(itemFolder / "sample_item_cup.msh",
                   modelgen::WriteBoxMsh({{modelgen::kRoot, 0, 2, 0, 10, 10, 10}, {modelgen::kRoot, 6, 3, 0, 3, 6, 3}},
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

// Every motion the library's groups name, for the sex of its first letter
// (a name for both sexes is the man's), the tutorial choice's four
// previews, and the three dances of the dance scripts for both sexes.
bool WriteSampleMotions(const std::filesystem::path& datas)
{
    namespace fig = modelgen::figure;
    bool ok = true;
    for (const std::string& name : CMotionMgr::GroupFileNames()) {
        const bool man = name[0] != 'w';
        ok = ok && WriteFile(datas / "Motion" / name,
                             modelgen::WriteMot(fig::SampleFigureMotion(fig::FigureSkeleton(man),
                                                                        fig::GroupMotion(name, man))));
    }
    // The tutorial choice's previews, each for the sex of its tutor.
    for (const char* name : {"mdance9000.mot", "mdance9001.mot", "wdance9002.mot", "wdance9003.mot"}) {
        const bool man = name[0] == 'm';
        ok = ok && WriteFile(datas / "Motion" / name,
                             modelgen::WriteMot(fig::SampleFigureMotion(fig::FigureSkeleton(man),
                                                                        fig::GroupMotion(name, man))));
    }
    for (int i = 1; i <= 3; ++i) {
        const std::string n = "dance000" + std::to_string(i) + ".mot";
        for (const bool man : {true, false})
            ok = ok && WriteFile(datas / "Motion" / ((man ? "m" : "w") + n),
                                 modelgen::WriteMot(fig::SampleFigureMotion(fig::FigureSkeleton(man),
                                                                            fig::SampleDance(i, man))));
    }
    return ok;
}
