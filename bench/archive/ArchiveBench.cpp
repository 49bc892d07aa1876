// Archive lookups and entry reads against loose files. Builds its archive
// in a fresh temporary folder and works there.
#include "System/ArcFile.h"
#include "System/FileWin.h"
#include "System/PackFile.h"
#include "platform/InstallConfig.h"
#include "tools/arcpack/ArcPack.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kEntries = 20000;
constexpr int kLookups = 100000;
constexpr std::uint32_t kBigSize = 1 << 20;

std::vector<std::string> g_names;

std::string EntryName(int i)
{
    // The folder number repeats every 97 names while the picture number is unique: i = 100 gives
    // UI\Folder3\Picture100.png.
    return "UI\\Folder" + std::to_string(i % 97) + "\\Picture" + std::to_string(i) + ".png";
}

// Writes to the current directory, so main must enter the temporary folder first. It also fills
// g_names, which the lookup benchmark draws from.
bool Prepare()
{
    std::vector<arcpack::PackInput> files;
    for (int i = 0; i < kEntries; ++i) {
        files.push_back({EntryName(i), std::vector<std::uint8_t>(64, static_cast<std::uint8_t>(i))});
        g_names.push_back(EntryName(i));
    }
    std::vector<std::uint8_t> big(kBigSize);
    // The fixed seed gives the same bytes on every run.
    std::mt19937 random(1);
    for (auto& b : big)
        b = static_cast<std::uint8_t>(random());
    // Copied rather than moved, because the same bytes are written to Loose.bin below; both read
    // paths then fetch identical content.
    files.push_back({"Big.bin", big});
    arcpack::PackedArchive archive;
    std::string error;
    if (!arcpack::Pack(std::move(files), kDefaultArchiveSeed, 0x41C64E6Du, archive, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    CFileWin out;
    // The chain stops at the first failed open or short write, so true means that all three files
    // were written in full.
    return out.OpenWrite("Datas.sai", 1) && out.Write(archive.index.data(), archive.index.size()) == archive.index.size() &&
           out.OpenWrite("Datas.sac", 1) && out.Write(archive.data.data(), archive.data.size()) == archive.data.size() &&
           out.OpenWrite("Loose.bin", 1) && out.Write(big.data(), kBigSize) == kBigSize;
}

void BM_Lookup100000NamesIn20000(benchmark::State& state)
{
    std::vector<std::string> queries;
    std::mt19937 random(2);
    // Queries are drawn before timing starts, with repeats: about five per name on average.
    // Big.bin is not in g_names and so is never looked up.
    for (int i = 0; i < kLookups; ++i)
        queries.push_back(g_names[random() % g_names.size()]);
    for (auto _ : state) {
        int found = 0;
        for (const std::string& q : queries)
            found += CArcFile::FindEntry(q) != nullptr;
        if (found != kLookups)
            state.SkipWithError("a name was not found");
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_Lookup100000NamesIn20000)->Unit(benchmark::kMillisecond);

template <class File>
void ReadWhole(benchmark::State& state, const char* name)
{
    std::vector<std::uint8_t> buffer(kBigSize);
    for (auto _ : state) {
        File f;
        // Prepare makes both Big.bin and Loose.bin exactly kBigSize long, so GetSize fits the
        // buffer. Opening is part of the measured time, since each pass constructs a new File.
        if (!f.Open(name) || f.Read(buffer.data(), f.GetSize()) != kBigSize)
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kBigSize);
}

// The case differs from the packed name Big.bin, so this read succeeds only if CPackFile ignores
// case.
void BM_Read1MBEntryThroughPackFile(benchmark::State& state) { ReadWhole<CPackFile>(state, "BIG.BIN"); }
void BM_Read1MBLooseFileThroughPackFile(benchmark::State& state) { ReadWhole<CPackFile>(state, "loose.bin"); }
void BM_Read1MBLooseFileThroughFileWin(benchmark::State& state) { ReadWhole<CFileWin>(state, "Loose.bin"); }
BENCHMARK(BM_Read1MBEntryThroughPackFile)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Read1MBLooseFileThroughPackFile)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Read1MBLooseFileThroughFileWin)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "archive_bench_XXXXXX";
    std::string templ = dir.string();
    // mkdtemp replaces the X's inside templ itself, which is why it gets a mutable string; the
    // cleanup below reads the final name from it.
    if (!mkdtemp(templ.data()) || chdir(templ.c_str()) != 0) {
        std::perror("archive_bench");
        return 1;
    }
    int status = 1;
    if (Prepare()) {
        // Opened only after Prepare has written the archive files, and closed before their folder
        // is removed.
        CArcFile::StartArc("Datas");
        benchmark::RunSpecifiedBenchmarks();
        CArcFile::EndArc();
        status = 0;
    }
    // Leaves the folder before deleting it. With the error code, a failed cleanup neither throws
    // nor changes the exit status.
    std::error_code ec;
    std::filesystem::current_path(std::filesystem::temp_directory_path(), ec);
    std::filesystem::remove_all(templ, ec);
    benchmark::Shutdown();
    return status;
}
