// Writes the generated part of the sample installation: the files that go
// into the "Datas" archive (pictures drawn here, picture folder tables, the
// sample figure with its garments and the dress table, motions of the
// motion library, camera lists and paths). The
// packing into the archive and the installation's own files are the build's
// next steps (see this folder's CMakeLists.txt).
#include "platform/ByteIO.h"
#include "platform/FileSystem.h"
#include "platform/Image.h"
#include "tools/modelgen/ModelWriter.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

std::vector<std::uint8_t> Text(const char* text) { return {text, text + std::strlen(text)}; }

bool WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    if (!platform::WriteFileAtomic(path.string(), bytes)) {
        std::fprintf(stderr, "mksample: cannot write %s\n", path.string().c_str());
        return false;
    }
    return true;
}

// The start-up picture: a dark stage with a ring of coloured lights.
platform::Image DrawLogo()
{
    platform::Image image;
    image.width = 800;
    image.height = 600;
    image.pixels.resize(800 * 600);
    for (std::uint32_t y = 0; y < 600; ++y) {
        for (std::uint32_t x = 0; x < 800; ++x) {
            const double dx = (double(x) - 400.0) / 400.0;
            const double dy = (double(y) - 300.0) / 300.0;
            const double r = std::sqrt(dx * dx + dy * dy);
            const double angle = std::atan2(dy, dx);
            double red = 16 + 24 * (1 - r), green = 12 + 16 * (1 - r), blue = 40 + 60 * (1 - r);
            const double ring = std::exp(-std::pow((r - 0.55) * 18.0, 2.0));
            red += ring * (127 + 127 * std::cos(angle * 3));
            green += ring * (127 + 127 * std::cos(angle * 3 + 2.1));
            blue += ring * (127 + 127 * std::cos(angle * 3 + 4.2));
            const auto clamp = [](double v) { return std::uint32_t(v < 0 ? 0 : v > 255 ? 255 : v); };
            image.pixels[std::size_t(y) * 800 + x] =
                0xFF000000u | clamp(red) << 16 | clamp(green) << 8 | clamp(blue);
        }
    }
    return image;
}

// The picture folders that start-up loads; each holds its three tables.
const char* const kCommonPictureFolders[] = {
    "expressions", "lobbydlg", "logindlg", "maildlg", "itemdlg", "tips", "Item2D_Pack", "Item2D_PackUse",
    "Emblem", "PlayerInformationDlg", "OptionDlg", "MatchItems",
};

} // namespace

// The sample figure: skeleton, body, three dances and two garments.
bool WriteSampleAvatar(const std::filesystem::path& datas)
{
    const std::filesystem::path folder = datas / "Avatar";
    bool ok = WriteFile(folder / "avatar.hrc", modelgen::WriteHrc(modelgen::SampleBones())) &&
              WriteFile(folder / "body.msh", modelgen::WriteBoxMsh(modelgen::SampleBodyBoxes(), "", 0));
    const auto dances = modelgen::SampleDances();
    for (std::size_t i = 0; i < dances.size(); ++i)
        ok = ok && WriteFile(folder / ("dance" + std::to_string(i + 1) + ".mot"), modelgen::WriteMot(dances[i]));

    // Two garments over the body, the same cut for men and women, and the
    // dress table that names them.
    using modelgen::BoxDesc;
    const std::vector<BoxDesc> coat = {{modelgen::kSpine, 0, 22, 0, 40, 46, 24},
                                       {modelgen::kLUpperArm, 0, -13, 0, 12, 30, 12},
                                       {modelgen::kRUpperArm, 0, -13, 0, 12, 30, 12}};
    const std::vector<BoxDesc> pants = {{modelgen::kPelvis, 0, 2, 0, 36, 18, 22},
                                        {modelgen::kLThigh, 0, -22, 0, 16, 47, 16},
                                        {modelgen::kRThigh, 0, -22, 0, 16, 47, 16}};
    for (const char* sex : {"man", "woman"}) {
        ok = ok && WriteFile(folder / ("sample_" + std::string(sex) + "_coat.msh"), modelgen::WriteBoxMsh(coat, "", 0));
        ok = ok && WriteFile(folder / ("sample_" + std::string(sex) + "_pant.msh"), modelgen::WriteBoxMsh(pants, "", 0));
    }
    return ok && WriteFile(datas / "dress.txt", Text("2001 sample_man_coat.msh\r\n"
                                                      "3001 sample_man_pant.msh\r\n"
                                                      "12001 sample_woman_coat.msh\r\n"
                                                      "13001 sample_woman_pant.msh\r\n"));
}

// A few motions of the library for the sample figure: the rest, the win and
// the walk of both sexes.
bool WriteSampleMotions(const std::filesystem::path& datas)
{
    const auto dances = modelgen::SampleDances();
    const struct {
        const char* name;
        std::size_t dance;
    } motions[] = {{"mrest0067.mot", 1}, {"wrest0056.mot", 1}, {"mwin0001.mot", 0},
                   {"wwin0002.mot", 0},  {"mwalk0001.mot", 2}, {"wwalk0001.mot", 2}};
    bool ok = true;
    for (const auto& m : motions)
        ok = ok && WriteFile(datas / "Motion" / m.name, modelgen::WriteMot(dances[m.dance]));
    return ok;
}

// A camera path file: eye, up and target keys spread evenly over the
// duration. Eye and target keys carry a fourth value the player ignores.
struct PathKey {
    float eye[3];
    float target[3];
};

std::vector<std::uint8_t> WriteCameraPath(std::uint32_t durationMs, const std::vector<PathKey>& keys)
{
    ByteWriter w;
    w.WriteBytes("CV0000000003", 12);
    w.WriteU32(durationMs);
    w.WriteU8(0); // eye moves
    w.WriteU8(0); // target moves
    w.WriteU32(static_cast<std::uint32_t>(keys.size()));
    for (const PathKey& k : keys)
        for (float f : {k.eye[0], k.eye[1], k.eye[2], 0.0f})
            w.WriteF32(f);
    for (std::size_t i = 0; i < keys.size(); ++i)
        for (float f : {0.0f, 1.0f, 0.0f})
            w.WriteF32(f);
    for (const PathKey& k : keys)
        for (float f : {k.target[0], k.target[1], k.target[2], 0.0f})
            w.WriteF32(f);
    return w.Take();
}

std::vector<std::uint8_t> WriteCameraList(const std::vector<std::string>& entries)
{
    ByteWriter w;
    w.WriteU32(static_cast<std::uint32_t>(entries.size()));
    for (const std::string& entry : entries)
        w.WriteCString(entry);
    return w.Take();
}

// Camera lists for the sample figure standing at the origin, about 190 units
// tall: the dance list "1.cdt" (a half orbit and a slow push-in) and the
// show-time list "showtime.cdt" (a low sweep past the figure).
bool WriteSampleCameras(const std::filesystem::path& datas)
{
    const std::filesystem::path folder = datas / "Camera";
    std::vector<PathKey> orbit;
    for (int i = 0; i <= 8; ++i) {
        const float a = -1.5707963f + 3.1415927f * static_cast<float>(i) / 8.0f;
        orbit.push_back({{320.0f * std::sin(a), 140.0f, -320.0f * std::cos(a)}, {0, 100, 0}});
    }
    const std::vector<PathKey> push = {{{0, 120, -420}, {0, 105, 0}}, {{0, 130, -220}, {0, 115, 0}}};
    const std::vector<PathKey> sweep = {
        {{-260, 40, -200}, {0, 120, 0}}, {{0, 30, -240}, {0, 130, 0}}, {{260, 40, -200}, {0, 120, 0}}};
    return WriteFile(folder / "sample_orbit.cdt", WriteCameraPath(8000, orbit)) &&
           WriteFile(folder / "sample_push.cdt", WriteCameraPath(5000, push)) &&
           WriteFile(folder / "sample_sweep.cdt", WriteCameraPath(4000, sweep)) &&
           WriteFile(folder / "1.cdt", WriteCameraList({"sample_orbit.cdt", "sample_push.cdt"})) &&
           WriteFile(folder / "showtime.cdt", WriteCameraList({"sample_sweep.cdt"}));
}

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: mksample STAGE_DIR\n");
        return 2;
    }
    const std::filesystem::path datas = std::filesystem::path(argv[1]) / "Datas";
    bool ok = WriteFile(datas / "logo.png", platform::EncodePng(DrawLogo()));
    for (const char* folder : kCommonPictureFolders) {
        for (const char* table : {"pid.dat", "ani.dat", "ann.dat"})
            ok = ok && WriteFile(datas / "UI" / folder / table, {});
    }
    ok = ok && WriteSampleAvatar(datas);
    ok = ok && WriteSampleMotions(datas);
    ok = ok && WriteSampleCameras(datas);
    return ok ? 0 : 1;
}
