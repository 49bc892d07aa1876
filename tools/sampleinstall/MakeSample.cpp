// Writes the generated part of the sample installation: the files that go
// into the "Datas" archive (pictures drawn here, picture folder tables). The
// packing into the archive and the installation's own files are the build's
// next steps (see this folder's CMakeLists.txt).
#include "platform/FileSystem.h"
#include "platform/Image.h"
#include "tools/modelgen/ModelWriter.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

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

// The sample figure: skeleton, body and three dances.
bool WriteSampleAvatar(const std::filesystem::path& datas)
{
    const std::filesystem::path folder = datas / "Avatar";
    bool ok = WriteFile(folder / "avatar.hrc", modelgen::WriteHrc(modelgen::SampleBones())) &&
              WriteFile(folder / "body.msh", modelgen::WriteBoxMsh(modelgen::SampleBodyBoxes(), "", 0));
    const auto dances = modelgen::SampleDances();
    for (std::size_t i = 0; i < dances.size(); ++i)
        ok = ok && WriteFile(folder / ("dance" + std::to_string(i + 1) + ".mot"), modelgen::WriteMot(dances[i]));
    return ok;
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
    return ok ? 0 : 1;
}
