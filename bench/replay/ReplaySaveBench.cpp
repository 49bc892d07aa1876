// The replay's save at a song's end: a six-dancer song of five minutes, a
// section every two seconds and an event every second, written whole (the
// temporary file, its sync and the rename) against one plain write of the
// same bytes, with and without a sync. Works in a fresh temporary folder.
#include "Note/Replay.h"
#include "game/PlayerMgr.h"
#include "platform/ByteIO.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

constexpr int kDancers = 6, kSongSeconds = 300, kSectionSeconds = 2;

// Built once, on the first call, and shared from then on, so Save and the plain writes work on the
// same recording.
CReplay& Song()
{
    static CReplay replay = [] {
        CReplay r;
        r.BeginRecording();
        std::array<std::uint8_t, SReplayHeader::kSettingsSize> settings{};
        // All settings bytes stay zero but byte 20, which takes the dancer count.
        settings[20] = kDancers;
        r.SetSettings(settings);
        r.SetRoundMusic(0, 1);
        for (int seat = 0; seat < kDancers; ++seat) {
            SUserInfo player;
            player.nickname = "dancer" + std::to_string(seat);
            r.AddPlayer(player, seat);
            r.SetSeatPosition(seat, float(seat * 20), 0, 0);
        }
        // 300 / 2 gives 150 sections, and with six dancers 900 steps in all.
        for (int section = 0; section < kSongSeconds / kSectionSeconds; ++section)
            for (int seat = 0; seat < kDancers; ++seat)
                r.AddStep({.seat = std::uint8_t(seat), .section = section, .bar = section, .value = 2.0f,
                           .score = section * 100, .life = 800, .round = 0});
        // The seats take turns: second 7 adds an event at 7000 ms for seat 7 % 6 = 1.
        for (int second = 0; second < kSongSeconds; ++second)
            r.AddEvent(std::uint32_t(second * 1000), second % kDancers, 2, 1, 0, 1, -1);
        return r;
    }();
    return replay;
}

std::vector<std::uint8_t> Bytes()
{
    ByteWriter out;
    Song().Write(out);
    return out.Bytes();
}

// The path is relative, so this deletes the folder under the current directory; main must have
// moved to the temporary folder first.
void Clear() { std::filesystem::remove_all(kReplayFolder); }

void Save(benchmark::State& state)
{
    CReplay& replay = Song();
    for (auto _ : state) {
        if (!replay.Save())
            state.SkipWithError("save failed");
        // The folder is removed off the clock, so each timed save starts without it and leaves no
        // earlier replay behind.
        state.PauseTiming();
        Clear();
        state.ResumeTiming();
    }
    state.counters["bytes"] = double(Bytes().size());
}

void PlainWrite(benchmark::State& state, bool sync)
{
    // Made once, before the timing, as open creates the file but not its folder.
    std::filesystem::create_directories(kReplayFolder);
    const std::vector<std::uint8_t> bytes = Bytes();
    const std::string path = std::string(kReplayFolder) + "/plain.rec";
    for (auto _ : state) {
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // Checked left to right: a failed open skips the write, a short write counts as a failure,
        // and fsync runs only when asked for and after a full write.
        if (fd < 0 || write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size()) || (sync && fsync(fd) != 0))
            state.SkipWithError("write failed");
        close(fd);
    }
    Clear();
}

void PlainWriteSynced(benchmark::State& state) { PlainWrite(state, true); }
void PlainWriteUnsynced(benchmark::State& state) { PlainWrite(state, false); }

BENCHMARK(Save)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(PlainWriteSynced)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(PlainWriteUnsynced)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv)
{
    // The process id keeps runs at the same time in separate folders.
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("replay_save_bench." + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Step out of the folder before deleting it, so that the process is not left in a directory
    // that is gone.
    std::filesystem::current_path(dir.parent_path());
    std::filesystem::remove_all(dir);
    return 0;
}
