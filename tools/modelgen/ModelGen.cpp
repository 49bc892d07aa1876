// Writes the sample figure into a folder: "avatar.hrc", "body.msh" and
// "dance1.mot" to "dance3.mot".
#include "tools/modelgen/ModelWriter.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {
// A stream that failed to open stays failed and skips the write, so the single check at the end
// covers opening as well.
bool Write(const std::filesystem::path& path, const modelgen::Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: modelgen <folder>\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::error_code ec;
    // Taking the error code keeps this from throwing; a folder that could not be made shows up as
    // a failed write below.
    std::filesystem::create_directories(folder, ec);
    bool ok = Write(folder / "avatar.hrc", modelgen::WriteHrc(modelgen::SampleBones())) &&
              Write(folder / "body.msh", modelgen::WriteBoxMsh(modelgen::SampleBodyBoxes(), "", 0));
    const auto dances = modelgen::SampleDances();
    // File numbers start at 1, so index 0 becomes "dance1.mot". After a failure the loop still
    // runs, but the short circuit builds and writes nothing more.
    for (std::size_t i = 0; i < dances.size(); ++i)
        ok = ok && Write(folder / ("dance" + std::to_string(i + 1) + ".mot"), modelgen::WriteMot(dances[i]));
    if (!ok) {
        std::fprintf(stderr, "modelgen: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
