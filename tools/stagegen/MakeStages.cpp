// Writes the sample installation's stages into STAGE_DIR/Datas/Scene: a
// floor and a backdrop in a colour of its own for every stage type, and the
// content of five of them: the plain stage 0 with its turning sign and
// waving hand, the neon signs of stage 1, the light-box floor of stage 3 (its swing lights are the
// prop's effects), the room of type 20 with its television, speakers and
// walk mask (also the wedding room's mask), and the background dancers of
// the subway (type 17, also used by the boat). The map objects go to
// Datas/scene/Mapobj as the stages name them.
#include "platform/ByteIO.h"
#include "platform/FileSystem.h"
#include "platform/Image.h"
#include "tools/modelgen/ModelWriter.h"
#include "world/Stage.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace mg = modelgen;
namespace fs = std::filesystem;

bool WriteFile(const fs::path& path, const std::vector<std::uint8_t>& bytes)
{
    fs::create_directories(path.parent_path());
    if (!platform::WriteFileAtomic(path.string(), bytes)) {
        std::fprintf(stderr, "mkstages: cannot write %s\n", path.string().c_str());
        return false;
    }
    return true;
}

// A tile picture: the colour with a lighter border and a darker cross.
platform::Image Tile(std::uint32_t colour, int size = 32)
{
    platform::Image image;
    image.width = image.height = std::uint32_t(size);
    image.pixels.resize(std::size_t(size) * size);
    const auto scale = [](std::uint32_t c, float f) {
        const auto ch = [&](int s) {
            const float v = float((c >> s) & 0xFF) * f;
            return std::uint32_t(v > 255 ? 255 : v) << s;
        };
        return 0xFF000000u | ch(16) | ch(8) | ch(0);
    };
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const bool edge = x < 2 || y < 2 || x >= size - 2 || y >= size - 2;
            const bool cross = x == size / 2 || y == size / 2;
            image.pixels[std::size_t(y) * size + x] = scale(colour, edge ? 1.5f : cross ? 0.6f : 1.0f);
        }
    return image;
}

std::vector<std::uint8_t> Png(const platform::Image& image) { return platform::EncodePng(image); }

// The root and one bone under it, which carries the boxes and the motion.
const std::vector<mg::BoneDesc> kBones = {{"Bip01", -1, 0, 0, 0}, {"Bip01_Body", 0, 0, 0, 0}};

// A model of boxes on one bone, with its texture and, when asked, a motion.
bool WriteModel(const fs::path& folder, const std::string& name, std::vector<mg::BoxDesc> boxes,
                const std::string& texture, const platform::Image& picture, const mg::MotionDesc* motion = nullptr)
{
    for (mg::BoxDesc& box : boxes)
        box.bone = 1;
    bool ok = WriteFile(folder / (name + ".msh"), mg::WriteBoxMsh(boxes, texture, 0, true)) &&
              WriteFile(folder / (name + ".hrc"), mg::WriteHrc(kBones)) &&
              WriteFile(folder / texture, Png(picture));
    if (ok && motion)
        ok = WriteFile(folder / (name + ".mot"), mg::WriteMot(*motion));
    return ok;
}

mg::MotionDesc Turn(float ax, float ay, float az, float degrees)
{
    mg::TrackDesc t{1, {}, {{0, 0, 0, 0}}};
    for (int k = 0; k <= 4; ++k)
        t.rotations.push_back({k * 15.0f, mg::AxisAngle(ax, ay, az, degrees * std::sin(k * 1.5707963f))});
    return {60, {t}};
}

// The floor the scenes stand on, its top at y = 0; the rooms' walk mask is
// made from it.
const mg::BoxDesc kFloor = {0, 0, -2, 120, 520, 4, 480};

// The folder of a stage type inside Datas: "Scene/scn0003" and the like.
fs::path TypeFolder(const fs::path& datas, int type)
{
    std::string folder = CStage::GetTypeFolder(type);
    folder = folder.substr(6, folder.size() - 6 - 4); // after "Datas\", before ".bin"
    for (char& c : folder)
        if (c == '\\')
            c = '/';
    return datas / folder;
}

bool WriteScene(const fs::path& datas, int type)
{
    static const std::uint32_t colours[] = {0xFF404860, 0xFF503050, 0xFF305040, 0xFF282830, 0xFF204060, 0xFF405050,
                                            0xFF504030, 0xFF302848, 0xFF484020, 0xFF384038, 0xFF404040, 0xFF301838,
                                            0xFF203040, 0xFF203828, 0xFF183848, 0xFF304828, 0xFF383838, 0xFF302830,
                                            0xFF203050, 0xFF405060, 0xFF605040, 0xFF604050, 0xFF202840};
    const std::vector<mg::BoxDesc> boxes = {kFloor, {0, 0, 110, 360, 520, 220, 4}};
    return WriteModel(TypeFolder(datas, type), "scene", boxes, "scene_floor.png", Tile(colours[type], 64));
}

// Stage 1: two neon signs over the backdrop, a row of eight letters and one
// of nine, each letter a box whose lit picture the prop swaps for its dark
// one; and the glow texture of its two glows.
bool WriteStage1(const fs::path& datas)
{
    const fs::path folder = TypeFolder(datas, 1);
    static const char* const upper[8] = {"l", "aa", "m", "a", "i", "s", "o", "n"};
    static const char* const lower[9] = {"s1", "n1", "bt1", "w1", "f1", "l1", "a1", "k1", "e1"};
    std::vector<mg::BoxDesc> boxes = {{1, 0, -2, 120, 520, 4, 480}, {1, 0, 110, 360, 520, 220, 4}};
    std::vector<std::string> textures = {"scene_floor.png"};
    std::vector<std::uint32_t> materialOf = {0, 0}, flags = {0};
    bool ok = WriteFile(folder / "scene_floor.png", Png(Tile(0xFF503050, 64)));
    const auto letters = [&](const char* const* names, int count, float y, std::uint32_t colour) {
        for (int i = 0; i < count; ++i) {
            const float x = (float(i) - float(count - 1) / 2) * 40;
            boxes.push_back({1, x, y, 356, 30, 30, 4});
            materialOf.push_back(std::uint32_t(textures.size()));
            textures.push_back(std::string(names[i]) + "_.dds");
            flags.push_back(0x02); // alpha-tested: a drawable of its own
            ok = ok && WriteFile(folder / (std::string(names[i]) + "_.dds"), Png(Tile(colour))) &&
                 WriteFile(folder / (std::string(names[i]) + ".dds"), Png(Tile(0xFF282028)));
        }
    };
    letters(upper, 8, 180, 0xFFFF50C0);
    letters(lower, 9, 130, 0xFF50E0FF);
    platform::Image glow;
    glow.width = glow.height = 32;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const float r = std::min(1.0f, std::hypot(float(x) - 15.5f, float(y) - 15.5f) / 16.0f);
            glow.pixels.push_back(std::uint32_t((1 - r) * (1 - r) * 255) << 24 | 0xFFE0A0);
        }
    return ok && WriteFile(folder / "scene.msh", mg::WriteBoxMshMaterials(boxes, textures, materialOf, 0, true, flags)) &&
           WriteFile(folder / "scene.hrc", mg::WriteHrc(kBones)) && WriteFile(folder / "guangxiao_.tga", Png(glow));
}

bool WriteStage0(const fs::path& datas)
{
    const fs::path objects = datas / "scene" / "Mapobj";
    const mg::MotionDesc wave = Turn(0, 0, 1, 25), swing = Turn(0, 1, 0, 40);
    return WriteModel(objects / "huishou", "huishou", {{0, 0, 0, 0, 10, 40, 10}, {0, 0, 22, 0, 24, 10, 8}},
                      "huishou.png", Tile(0xFFE0B040), &wave) &&
           WriteModel(objects / "zhaopai", "zhaopai", {{0, 0, 40, 0, 6, 80, 6}, {0, 0, 90, 0, 70, 30, 6}},
                      "zhaopai.png", Tile(0xFF40A0E0), &swing);
}

bool WriteStage3(const fs::path& datas)
{
    const fs::path box = datas / "scene" / "Mapobj" / "box";
    const std::uint32_t colours[6] = {0xFF202028, 0xFF3040A0, 0xFFA03080, 0xFF30A060, 0xFFC0A030, 0xFFE0E0F0};
    bool ok = WriteModel(box, "box", {{0, 0, 0.5f, 0, 9.8f, 1, 9.8f}}, "box_0.dds", Tile(colours[0]));
    // The tiles' pictures are the list the floor cycles, by their own names.
    for (int i = 0; i < 6 && ok; ++i)
        ok = WriteFile(box / ("box_" + std::to_string(i) + ".dds"), Png(Tile(colours[i], 16)));
    mg::MotionDesc spin = Turn(0, 1, 0, 90);
    return ok && WriteModel(datas / "scene" / "Mapobj" / "ball", "ball", {{0, 0, 180, 0, 20, 20, 20}}, "ball.png",
                            Tile(0xFFD0D0E0), &spin);
}

// The room floor as walk-mask cells: a cell is walkable when the whole of
// its square of the ground lies on the floor, so no point a figure can stand
// on is off it. The room's television and speakers stand beyond the grid's
// back row and take no cell away.
std::vector<std::uint8_t> WalkMask()
{
    const std::uint32_t width = CStage::kMaskWidth, depth = CStage::kMaskDepth, bits = width * depth;
    const std::uint32_t words = (bits + 31) / 32;
    const double left = kFloor.cx - kFloor.sx / 2, right = kFloor.cx + kFloor.sx / 2;
    const double front = kFloor.cz - kFloor.sz / 2, back = kFloor.cz + kFloor.sz / 2;
    std::vector<std::uint32_t> mask(words, 0);
    for (std::uint32_t row = 0; row < depth; ++row)
        for (std::uint32_t column = 0; column < width; ++column) {
            // Column c spans x from c + kMaskLeft, row r spans z down from kMaskBack - r.
            const double x0 = double(CStage::kMaskLeft) + column, z1 = double(CStage::kMaskBack) - row;
            if (x0 >= left && x0 + 1 <= right && z1 - 1 >= front && z1 <= back) {
                const std::uint32_t bit = row * width + column;
                mask[bit / 32] |= 1u << (bit % 32);
            }
        }
    ByteWriter w;
    w.WriteU32(bits);
    w.WriteU32(words);
    w.WriteU32(0);
    for (std::uint32_t v : mask)
        w.WriteU32(v);
    return w.Take();
}

bool WriteRoom(const fs::path& datas)
{
    const fs::path objects = datas / "scene" / "Mapobj" / "Room_obj";
    bool ok = WriteModel(objects / "dianshi", "dianshi", {{0, 0, 60, 330, 90, 56, 6}}, "RoomObj_dianshi001.dds",
                         Tile(0xFF101010));
    for (int i = 1; i <= 11 && ok; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "RoomObj_dianshi%03d.dds", i);
        ok = WriteFile(objects / "dianshi" / name, Png(Tile(0xFF000000u | std::uint32_t(i * 20) << 8 | 0x802020u)));
    }
    const float xs[3] = {-120, 120, 0};
    for (int s = 1; s <= 3 && ok; ++s) {
        const std::string name = "laba" + std::to_string(s);
        const mg::MotionDesc bob = Turn(1, 0, 0, 8);
        ok = WriteModel(objects / name, name, {{0, xs[s - 1], 30, 320, 24, 60, 20}},
                        "RoomObj_" + name + "_001.dds", Tile(0xFF303040), s == 2 ? &bob : nullptr);
        for (int f = 1; f <= (s == 3 ? 4 : 2) && ok; ++f) {
            char file[40];
            std::snprintf(file, sizeof file, "RoomObj_%s_%03d.dds", name.c_str(), f);
            ok = WriteFile(objects / name / file, Png(Tile(f % 2 ? 0xFF303040u : 0xFF6060A0u)));
        }
    }
    return ok && WriteFile(TypeFolder(datas, 20) / "mask.msk", WalkMask()) &&
           WriteFile(TypeFolder(datas, 21) / "mask.msk", WalkMask());
}

// The background dancers of the subway and the boat: the sample figure's
// body in five colours on the two skeletons, and three of its dances.
bool WriteDancers(const fs::path& datas)
{
    const fs::path avatar = datas / "Avatar", motion = datas / "Motion";
    const auto bones = mg::WriteHrc(mg::SampleBones());
    bool ok = WriteFile(avatar / "mdance0001_changjing.hrc", bones) &&
              WriteFile(avatar / "wdance0001_changjing.hrc", bones);
    const struct {
        const char* name;
        std::uint32_t colour;
    } bodies[] = {{"changjingnan1", 0xFF3070D0}, {"changjingnan2", 0xFF30A050}, {"changjingnv1", 0xFFD04080},
                  {"changjingnv2", 0xFFD09030}, {"changjingdj", 0xFFE0E0E0}};
    for (const auto& body : bodies)
        ok = ok && WriteFile(avatar / (std::string(body.name) + ".msh"),
                             mg::WriteBoxMsh(mg::SampleBodyBoxes(), std::string(body.name) + ".png", 0, true)) &&
             WriteFile(avatar / (std::string(body.name) + ".png"), Png(Tile(body.colour)));
    const auto dances = mg::SampleDances();
    return ok && WriteFile(motion / "mdance0002_changjing.mot", mg::WriteMot(dances[0])) &&
           WriteFile(motion / "wdance0001_changjing.mot", mg::WriteMot(dances[1])) &&
           WriteFile(motion / "mdance0001_changjing.mot", mg::WriteMot(dances[2]));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: mkstages STAGE_DIR\n");
        return 2;
    }
    const fs::path datas = fs::path(argv[1]) / "Datas";
    bool ok = true;
    for (int type = 0; type < CStage::kTypeCount && ok; ++type)
        ok = WriteScene(datas, type);
    ok = ok && WriteStage0(datas) && WriteStage1(datas) && WriteStage3(datas) && WriteRoom(datas) &&
         WriteDancers(datas);
    return ok ? 0 : 1;
}
