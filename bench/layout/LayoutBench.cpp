// Building a 300-control screen from its layout in the archive: 100 windows
// (every third with a fade, rotation, scale or move under "Effects"), 100
// labels and 100 buttons with their state pictures, read, parsed and built
// under a root and registered by name, then the tree deleted again. The
// archive, its picture folder and the layout are made in a fresh temporary
// folder; pictures are decoded without a device and labels get no font.
#include "2DControl/CtlStatic.h"
#include "2DControl/QelUIMgr.h"
#include "2DControl/UIFolder.h"
#include "2DControl/XMLInterfacePharse.h"
#include "System/ArcFile.h"
#include "System/FileWin.h"
#include "System/TextureMgrD3D.h"
#include "System/Timer.h"
#include "System/UIPicMgr.h"
#include "platform/ByteIO.h"
#include "platform/Image.h"
#include "platform/InstallConfig.h"
#include "platform/PathResolver.h"
#include "tools/arcpack/ArcPack.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// Windows, labels and buttons come in equal numbers, so the screen holds 3 x 100 controls. The
// placing below assumes a grid of ten by ten; a larger number would add rows further down.
constexpr int kEach = 100;

// A solid picture with its first and last pixel rows in white. h must be at least 1, because h - 1
// is unsigned and would wrap round at 0.
platform::Image Framed(std::uint32_t w, std::uint32_t h, std::uint32_t fill)
{
    platform::Image img;
    img.width = w;
    img.height = h;
    img.pixels.assign(std::size_t(w) * h, fill);
    // For 18x18 the second index runs from 17 * 18 = 306 to 323, the last row.
    for (std::uint32_t x = 0; x < w; ++x)
        img.pixels[x] = img.pixels[std::size_t(h - 1) * w + x] = 0xFFFFFFFF;
    return img;
}

// The characters are copied unconverted, so the GB2312 bytes of the layout reach the archive as
// they stand.
std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

std::string Layout()
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"GB2312\"?>\n<Screen name=\"bench\">\n";
    const char* const effects[] = {
        "<AlphaBlend start_alpha_rate=\"1\" end_alpha_rate=\"0.2\" period=\"1000\" enable_backward=\"true\" "
        "repeat_times=\"-1\" startdirectly=\"true\"/>",
        "<Circumgyrate centerx=\"9\" centery=\"9\" period=\"2000\" repeat_times=\"-1\" startdirectly=\"true\"/>",
        "<Scale end_ratex=\"1.2\" end_ratey=\"1.2\" period=\"1000\" enable_backward=\"true\" repeat_times=\"-1\" "
        "startdirectly=\"true\"/>",
        "<TransForm targetx=\"10\" targety=\"0\" period=\"1000\" enable_backward=\"true\" repeat_times=\"-1\" "
        "startdirectly=\"true\"/>",
    };
    // Each pass writes one window, one label and one button as siblings under Screen, so nothing
    // is nested but the effects.
    for (int i = 0; i < kEach; ++i) {
        const std::string n = std::to_string(i);
        // Cells are 80 by 60. For i = 37 the window stands at x 560, y 180, its label at y 200 and
        // its button at y 220, so the three share a cell one below the other.
        const int x = (i % 10) * 80, y = (i / 10) * 60;
        xml += "  <Window name=\"w" + n + "\" x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) +
               "\" background=\"picture.an\">";
        // i = 0, 3, 6 and 9 take the fade, the rotation, the scale and the move, and 12 starts
        // again with the fade. Of the 100 windows 34 get an effect.
        if (i % 3 == 0)
            xml += "<Effects>" + std::string(effects[(i / 3) % 4]) + "</Effects>";
        xml += "</Window>\n";
        // The label text is written as raw bytes to match the encoding named in the XML header.
        // The space after the last escape also ends it, so that the number that follows is not
        // read as part of it.
        xml += "  <Label name=\"l" + n + "\" x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y + 20) +
               "\" background=\"label.an\" labeltext=\"\xB1\xEA\xC7\xA9 " + n +
               "\" color=\"FFFFFFFF\" align=\"left\" fontheight=\"12\"/>\n";
        xml += "  <Button name=\"b" + n + "\" x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y + 40) +
               "\" bgnormal=\"normal.an\" bghover=\"hover.an\" bgpushed=\"pushed.an\" bggray=\"gray.an\" "
               "bgfocus=\"focus.an\" labeltext=\"OK\" tabid=\"" + n + "\"/>\n";
    }
    return xml + "</Screen>\n";
}

// Builds three linked tables beside the pictures: ani names a picture and holds an offset into
// ann, ann holds an index, and that index is the position of the file's record in pid. The loop
// has to append to the three in step.
bool Prepare()
{
    std::vector<arcpack::PackInput> files;
    ByteWriter pid, ani, ann;
    // Names take a fixed 260 bytes, padded with zeros. The copy does not check the length, so a
    // longer text would run past the buffer.
    const auto field = [](ByteWriter& w, const std::string& text) {
        std::vector<std::uint8_t> bytes(260, 0);
        std::copy(text.begin(), text.end(), bytes.begin());
        w.WriteBytes(bytes.data(), bytes.size());
    };
    const struct {
        const char* name;
        std::uint32_t w, h, fill;
    } pictures[] = {{"picture.an", 18, 18, 0xFFC08040}, {"label.an", 78, 18, 0xFF506070},
                    {"normal.an", 60, 20, 0xFF707070},  {"hover.an", 60, 20, 0xFFA0A0A0},
                    {"pushed.an", 60, 20, 0xFF303030},  {"gray.an", 60, 20, 0xFF604040},
                    {"focus.an", 60, 20, 0xFF3040A0}};
    std::uint32_t index = 0;
    for (const auto& p : pictures) {
        field(ani, std::string("bench\\") + p.name);
        // The offset is taken before this picture's index is appended to ann, so it points at that
        // index: 0 for the first picture, 4 for the second, 8 for the third.
        ani.WriteU32(std::uint32_t(ann.Size()));
        ani.WriteU32(1);
        const std::string file = "p" + std::to_string(index) + ".png";
        field(pid, "bench\\" + file);
        files.push_back({"UI\\bench\\" + file, platform::EncodePng(Framed(p.w, p.h, p.fill))});
        ann.WriteU32(index++);
    }
    files.push_back({"UI\\bench\\pid.dat", pid.Take()});
    files.push_back({"UI\\bench\\ani.dat", ani.Take()});
    files.push_back({"UI\\bench\\ann.dat", ann.Take()});
    files.push_back({"UI\\bench\\screen.xml", Bytes(Layout())});
    arcpack::PackedArchive archive;
    std::string error;
    if (!arcpack::Pack(std::move(files), kDefaultArchiveSeed, 0x41C64E6Du, archive, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    CFileWin out;
    // The index goes to one file and the data to the other through the same object. The chain
    // stops at the first failed opening or short write and gives false.
    return out.OpenWrite("Datas.sai", 1) &&
           out.Write(archive.index.data(), std::uint32_t(archive.index.size())) == archive.index.size() &&
           out.OpenWrite("Datas.sac", 1) &&
           out.Write(archive.data.data(), std::uint32_t(archive.data.size())) == archive.data.size();
}

// Making the archive and loading the pictures happen before the loop, so the time is that of
// reading, parsing and building the layout. The whole set-up is repeated whenever the library
// calls the function again.
void BM_Build300ControlLayoutFromTheArchive(benchmark::State& state)
{
    const auto dir = std::filesystem::temp_directory_path() / ("layout_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // The archive is written and opened by relative name, so the working folder has to change
    // before Prepare and StartArc.
    std::filesystem::current_path(dir);
    platform::ClearPathCache();
    if (!Prepare()) {
        state.SkipWithError("the archive could not be made");
        return;
    }
    CArcFile::StartArc("Datas");
    CFrameTimer frame;
    frame.Update();
    CTextureMgrD3D textures{nullptr};
    CUIPicMgr pictures;
    pictures.LoadPics("bench\\");
    CQelUIMgr ui;
    CXMLInterfacePharse reader;
    SetArcFolder("Datas\\UI.bin");
    const CUIFolderScope folder("bench\\");
    std::size_t controls = 0;
    for (auto _ : state) {
        CCtlStatic root;
        if (!reader.LoadScreen(&root, "bench\\screen.xml")) {
            state.SkipWithError(reader.GetLastError().c_str());
            // Leaving the loop rather than the function lets the clean-up below still run.
            break;
        }
        // Read while the tree still stands; after the deletion there would be nothing to count.
        controls = root.GetChildCount();
        state.PauseTiming();
        // Deleted by hand while the clock is stopped. Left to the root's destructor, the children
        // would go at the end of the loop body, inside the timing.
        root.DeleteChildren();
        state.ResumeTiming();
    }
    state.counters["controls"] = double(controls);
    ClearArcFolder();
    CArcFile::EndArc();
    std::error_code ignored;
    // The working folder is moved out of the bench folder before that is removed. A failed removal
    // goes into the error code and does not throw.
    std::filesystem::current_path(std::filesystem::temp_directory_path());
    std::filesystem::remove_all(dir, ignored);
}

} // namespace

BENCHMARK(BM_Build300ControlLayoutFromTheArchive)->Unit(benchmark::kMillisecond)->Repetitions(5);
