// The house television's list of 1,000 replays (the folder found whatever
// the case of its name, each file opened, its first 188 bytes read and
// dated, the list sorted newest first) against a plain readdir of the same
// folder with a 188-byte read of every file. Works in a fresh temporary
// folder whose replay folder is spelt as the recorder spells it, not as the
// television asks for it.
#include "State/HouseTvList.h"

#include "Note/Replay.h"
#include "platform/ByteIO.h"

#include <benchmark/benchmark.h>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kReplays = 1000;
// About a short song's replay; only the head is ever read.
constexpr std::size_t kFileBytes = 4096;

bool Prepare()
{
    std::filesystem::create_directories(kReplayFolder);
    for (int i = 0; i < kReplays; ++i) {
        const int day = 1 + i % 28, hour = i / 28 % 24, minute = i % 60, second = i / 60;
        std::array<std::uint8_t, SReplayHeader::kSettingsSize> block{};
        ByteWriter date;
        for (const int v : {26, 1 + i % 12, day, hour, minute, second})
            date.WriteI32(v);
        std::memcpy(block.data() + SReplayHeader::kDateOffset, date.Bytes().data(), date.Bytes().size());
        std::string file(kReplayTag);
        file.append(reinterpret_cast<const char*>(block.data()), block.size());
        file.resize(kFileBytes, '\0');
        char name[32];
        std::snprintf(name, sizeof name, "26%02d%02d%02d%02d%02d.rec", 1 + i % 12, day, hour, minute, second);
        std::ofstream(std::string(kReplayFolder) + "/" + name, std::ios::binary) << file;
    }
    return CHouseTvList::ReadReplays().Entries().size() == kReplays;
}

void TvReadReplays(benchmark::State& state)
{
    for (auto _ : state) {
        const CHouseTvList list = CHouseTvList::ReadReplays();
        if (list.Entries().size() != kReplays)
            state.SkipWithError("a replay was left out");
        benchmark::DoNotOptimize(list.Entries().data());
    }
    state.SetItemsProcessed(state.iterations() * kReplays);
}

void ReaddirAndHeadReads(benchmark::State& state)
{
    std::uint8_t head[kTvReplayHeadBytes];
    for (auto _ : state) {
        int read = 0;
        DIR* const dir = opendir(kReplayFolder);
        if (!dir) {
            state.SkipWithError("no folder");
            break;
        }
        while (const dirent* entry = readdir(dir)) {
            if (entry->d_name[0] == '.')
                continue;
            const std::string path = std::string(kReplayFolder) + "/" + entry->d_name;
            const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd >= 0 && ::read(fd, head, sizeof head) == ssize_t(sizeof head))
                ++read;
            if (fd >= 0)
                close(fd);
            benchmark::DoNotOptimize(head);
        }
        closedir(dir);
        if (read != kReplays)
            state.SkipWithError("a read failed");
    }
    state.SetItemsProcessed(state.iterations() * kReplays);
}

BENCHMARK(TvReadReplays)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(ReaddirAndHeadReads)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv)
{
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("housetv_bench." + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);
    int status = 1;
    benchmark::Initialize(&argc, argv);
    if (Prepare()) {
        benchmark::RunSpecifiedBenchmarks();
        status = 0;
    } else {
        std::fprintf(stderr, "housetv_bench: the prepared replays were not all listed\n");
    }
    benchmark::Shutdown();
    std::filesystem::current_path(dir.parent_path());
    std::filesystem::remove_all(dir);
    return status;
}
