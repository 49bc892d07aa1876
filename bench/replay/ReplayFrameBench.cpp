// The replay screen's frame (screen 14) beside the song screen's (screen 8),
// both as the client runs them at 800x600 on the sample installation
// (bench/support/BenchClient.h): the game object's update and draw passes,
// the input and the music around them, every clock moving 16 ms a frame.
//
// The replay is one the recorder wrote of the room's song, saved into the
// "Record" folder of a temporary working folder that holds the
// installation's entries as links: the settings block as the song screen
// writes it, the round's music, the six dressed dancers at their places,
// every seat's step for every section of the song's dance script at the
// section's own length, a few combos and leader moves, and the song's end.
// The screen plays it from the room, some seconds in, its dancers dancing
// section by section with their trails.
//
// The song screen is the one of the song-frame benchmark
// (bench/songplay/SongFrameBench.cpp): the same room's song with the local
// player pressing nothing and the others' reports passed on.
//
// Each screen runs in a process of its own, the replay's forked before
// either is made, since one state manager holds one screen; the two take
// turns, a block of frames each, so that the machine's load falls on both
// alike, and the process waiting sleeps on its pipe. Each block begins with
// frames that are not counted. Per frame, medians over the blocks:
//  - ours_us: the main thread's CPU time outside the GL driver and the
//    present (bench/support/GlDriverTime.h), less what the timing itself
//    costs; ours_worst_us: the slowest single frame's of all the blocks;
//  - main_us: the main thread's CPU time of the whole frame, the driver's
//    share on the main thread included, driver_cpu_us that share;
//    driver_us: the wall time inside the driver, present_us of it in the
//    present; probes_us: the timing's own CPU cost a frame;
//    main_untimed_us: as many frames more with the timing off;
//  - the same for the song screen (song_*), and ours_ratio and main_ratio,
//    the replay frame's figure over the song frame's.
// Skipped without an X display.
#include "State/StateReplay.h"

#include "Note/NewNote.h"
#include "Note/NoteChart.h"
#include "Note/Replay.h"
#include "System/ArcFile.h"
#include "bench/support/BenchClient.h"
#include "bench/support/Median.h"
#include "platform/PathResolver.h"
#include "world/DanceScript.h"

#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace {

using bench_support::FrameCost;
using bench_support::kFrameMs;

constexpr int kBlock = 20;
// Frames of a screen before a block's count, after the other's block.
constexpr int kSettleFrames = 10;
constexpr std::int32_t kReplayScreen = 14;
// Event types of the replay.
constexpr std::int32_t kMoveEvent = 2, kComboEvent = 6;

// A temporary working folder: the installation's entries as links and a
// "Record" folder of its own, so that the saved replay stays out of the
// installation. Made from the installation's folder, which is the working
// folder then, and left for it again when it goes.
class ReplayFolder {
public:
    ReplayFolder()
    {
        std::error_code error;
        m_install = std::filesystem::current_path(error);
        m_dir = std::filesystem::temp_directory_path(error) / ("replay_frame_bench." + std::to_string(getpid()));
        if (error || !std::filesystem::create_directories(m_dir / kReplayFolder, error))
            return;
        for (const auto& entry : std::filesystem::directory_iterator(m_install, error)) {
            if (entry.path().filename() == kReplayFolder)
                continue;
            std::filesystem::create_symlink(entry.path(), m_dir / entry.path().filename(), error);
            if (error)
                return;
        }
        std::filesystem::current_path(m_dir, error);
        platform::ClearPathCache();
        ok = !error;
    }
    ~ReplayFolder()
    {
        std::error_code error;
        std::filesystem::current_path(m_install, error);
        platform::ClearPathCache();
        if (!m_dir.empty())
            std::filesystem::remove_all(m_dir, error);
    }
    ReplayFolder(const ReplayFolder&) = delete;
    ReplayFolder& operator=(const ReplayFolder&) = delete;

    bool ok = false;

private:
    std::filesystem::path m_install, m_dir;
};

// The room's song played back by the replay screen.
class ReplayPlay : public bench_support::BenchClient {
public:
    ReplayPlay()
    {
        if (!ready || !m_folder.ok)
            return;
        const std::string name = SaveReplay();
        if (name.empty())
            return;
        config->m_replayName = name;
        screen = dynamic_cast<CStateReplay*>(EnterFromRoom(kReplayScreen));
        if (!screen || screen->IsRefused())
            return;
        for (int seat = 0; seat < CStateReplay::kSeats; ++seat)
            if (!screen->GetDancer(seat))
                return;
        const std::uint32_t start = clock.Now();
        while (clock.Now() - start < bench_support::kLeadInMs && Playing())
            Frame();
        ok = Playing() && screen->IsPlaying() && screen->GetStepState() == CStateReplay::kStepping &&
             screen->GetDanced().size() > std::size_t(CStateReplay::kSeats);
    }

    bool Playing() const
    {
        return screen && CStateMgr::GetInstance()->GetCurrentState() == screen && screen->GetNextScreen() < 0;
    }

    bool ok = false;
    CStateReplay* screen = nullptr;

private:
    // The recording of the room's song as the song screen makes it, saved;
    // its file name, empty when the song's data or the save failed.
    std::string SaveReplay()
    {
        SongEntry song;
        songs->GetSong(std::int32_t(room->musicId), song, room->keyboardMode);
        const std::string file = song.FileNameText();
        if (file.size() <= 4 || !room->chartHeader)
            return {};
        CDanceScript script;
        SetArcFolder("Datas\\Dance.bin");
        const bool loaded = script.Load(file.substr(0, file.size() - 4) + ".dps");
        ClearArcFolder();
        if (!loaded || script.GetSectionCount() < 2)
            return {};
        // The song's length and bars as the song screen takes them, from its
        // chart at the room's level.
        CNewNote chart;
        chart.SetDifficulty(room->difficulty);
        NoteChartHeader header;
        if (!NoteChartHeader::FromBytes(*room->chartHeader, header) ||
            !chart.LoadNote("Music\\" + file, std::uint32_t(song.songId), 0, header))
            return {};
        const auto msPerUnit = CStateGameplay::MsPerUnit(chart.GetLengthValue(), chart.GetBarCount(), script.headerValue);
        if (!msPerUnit)
            return {};

        gameplay_msg::SettingsBlock block;
        block.randomValue = 0x2F6B;
        block.sceneId = room->sceneId;
        block.dancers = CStateReplay::kSeats;
        block.musicId = room->musicId;
        block.localSeat = room->localSeat;
        block.lengthValue = chart.GetLengthValue();
        block.levelValue = std::uint32_t(song.noteCount[std::min<std::size_t>(room->difficulty, 2)]);
        block.difficulty = room->difficulty;
        block.songList = room->keyboardMode;
        block.roomMode = room->roomMode;
        block.teamPlay = std::uint8_t(room->startValue);
        block.roomName = room->roomName;
        block.speedIndex = room->speedIndex;
        block.year = 26;
        block.month = 12;
        block.day = 19;
        block.hour = 20;
        block.minute = 30;
        block.msPerUnit = *msPerUnit;

        CReplay replay;
        replay.Reset();
        replay.BeginRecording();
        replay.SetSettings(gameplay_msg::SettingsBytes(block));
        replay.SetRoundMusic(0, std::int32_t(room->musicId));
        // Two rows of three on the stage, as the room's formation stands.
        for (int seat = 0; seat < CStateReplay::kSeats; ++seat) {
            if (const SUserInfo* player = room->seats[std::size_t(seat)])
                replay.AddPlayer(*player, seat);
            replay.SetSeatPosition(seat, -60.0f + 60.0f * float(seat % 3), 0, seat < 3 ? 0.0f : 60.0f);
        }
        // The lead-in before the first section's report.
        const std::uint32_t lead = script.GetSectionValue(0) * *msPerUnit;
        replay.SetTimeOffset(lead);
        std::uint32_t at = lead;
        for (std::size_t section = 1; section < script.GetSectionCount(); ++section) {
            for (std::uint8_t seat = 0; seat < CStateReplay::kSeats; ++seat) {
                SReplayStep step;
                step.seat = seat;
                step.section = std::int32_t(section);
                step.bar = std::int32_t(std::uint64_t(at) * chart.GetBarCount() /
                                        std::max<std::uint64_t>(1, std::uint64_t(chart.GetLengthValue()) * 1000));
                step.value = script.GetSectionLength(section);
                step.score = std::int32_t(1000 * section * (seat + 1u));
                step.life = 1000;
                replay.AddStep(step);
            }
            at += script.GetSectionValue(section) * *msPerUnit;
        }
        // Combos now and then, the leaders of two teams stepping forward and
        // back, and the song's end.
        for (int k = 0; k < 8; ++k)
            replay.AddEvent(lead + 4000 + 2500 * std::uint32_t(k), k % CStateReplay::kSeats, kComboEvent, 0, 0, 0,
                            k % 5);
        replay.AddEvent(lead + 9000, 1, kMoveEvent, 0, 0, -40, -1);
        replay.AddEvent(lead + 9000, 4, kMoveEvent, 0, 0, 100, -1);
        replay.AddEvent(lead + 17000, 1, kMoveEvent, 0, 0, 0, -1);
        replay.AddEvent(lead + 17000, 4, kMoveEvent, 0, 0, 60, -1);
        replay.AddEvent(at, -1, CReplay::kSongOverEvent, 0, 0, 0, -1);
        if (!replay.Save())
            return {};
        return replay.FileStem() + kReplayExtension;
    }

    ReplayFolder m_folder;
};

// What the replay's process reports for a block, and once when it is ready.
struct BlockReport {
    std::int32_t ok = 0;
    std::int32_t playing = 0;
    FrameCost cost;
    double untimed = 0;
};

bool WriteAll(int fd, const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = write(fd, bytes, size);
        if (n <= 0)
            return false;
        bytes += n;
        size -= std::size_t(n);
    }
    return true;
}

bool ReadAll(int fd, void* data, std::size_t size)
{
    auto* bytes = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t n = read(fd, bytes, size);
        if (n <= 0)
            return false;
        bytes += n;
        size -= std::size_t(n);
    }
    return true;
}

// A block of a screen's frames: the settling frames, the counted ones, then
// as many with the driver's timing off; the last's CPU time per frame into
// `untimed`.
template <class Play>
FrameCost Block(Play& play, const bench_support::ProbeCost& probe, double& untimed)
{
    for (int i = 0; i < kSettleFrames; ++i)
        play.Frame();
    const FrameCost c = bench_support::MeasureFrames([&] { play.Frame(); }, kBlock, probe);
    bench_support::SetDriverTiming(false);
    const std::uint64_t start = bench_support::ThreadCpuNs();
    for (int i = 0; i < kBlock; ++i)
        play.Frame();
    untimed = double(bench_support::ThreadCpuNs() - start) / kBlock / 1000.0;
    bench_support::SetDriverTiming(true);
    return c;
}

// The replay's process: the screen made, then a block for every 'b' read,
// until anything else.
int ReplaySide(int in, int out)
{
    ReplayPlay play;
    BlockReport ready;
    ready.ok = play.ok;
    ready.playing = play.Playing();
    if (!WriteAll(out, &ready, sizeof ready) || !play.ok)
        return 1;
    const bench_support::ProbeCost probe = bench_support::MeasureProbeCost();
    char command = 0;
    while (ReadAll(in, &command, 1) && command == 'b') {
        BlockReport report;
        report.ok = 1;
        report.cost = Block(play, probe, report.untimed);
        report.playing = play.Playing();
        if (!WriteAll(out, &report, sizeof report))
            return 1;
    }
    return 0;
}

void ReplayFrameBesideSongFrame(benchmark::State& state)
{
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        state.SkipWithError("no X display");
        return;
    }
    int toReplay[2], fromReplay[2];
    if (pipe(toReplay) != 0 || pipe(fromReplay) != 0) {
        state.SkipWithError("no pipe to the replay's process");
        return;
    }
    const pid_t child = fork();
    if (child == 0) {
        close(toReplay[1]);
        close(fromReplay[0]);
        const int code = ReplaySide(toReplay[0], fromReplay[1]);
        // Nothing of the benchmark's own process runs down in this one.
        _exit(code);
    }
    close(toReplay[0]);
    close(fromReplay[1]);
    const int command = toReplay[1], reports = fromReplay[0];
    // A replay's process that ended leaves a pipe whose writes must fail
    // rather than end this one.
    signal(SIGPIPE, SIG_IGN);
    const auto endReplay = [&] {
        close(command);
        close(reports);
        int status = 0;
        if (child > 0)
            waitpid(child, &status, 0);
    };
    if (child < 0) {
        endReplay();
        state.SkipWithError("the replay's process was not started");
        return;
    }
    {
        bench_support::SongPlay play;
        BlockReport ready;
        const bool replayReady = ReadAll(reports, &ready, sizeof ready) && ready.ok;
        if (!play.ok || !replayReady) {
            endReplay();
            state.SkipWithError(!play.ok ? "the song screen did not reach its dance sections"
                                         : "the replay screen did not reach its dancers' sections");
            return;
        }
        const bench_support::ProbeCost probe = bench_support::MeasureProbeCost();
        std::vector<FrameCost> song, replay;
        std::vector<double> songUntimed, replayUntimed;
        bool replayPlaying = true, lost = false;
        for (auto _ : state) {
            double untimed = 0;
            song.push_back(Block(play, probe, untimed));
            songUntimed.push_back(untimed);
            BlockReport report;
            if (!WriteAll(command, "b", 1) || !ReadAll(reports, &report, sizeof report)) {
                lost = true;
                break;
            }
            replay.push_back(report.cost);
            replayUntimed.push_back(report.untimed);
            replayPlaying = report.playing != 0;
            if (!play.Playing() || !replayPlaying)
                break;
        }
        WriteAll(command, "q", 1);
        endReplay();
        if (lost || replay.empty()) {
            state.SkipWithError("the replay's process stopped answering");
            return;
        }
        const auto median = [](const std::vector<FrameCost>& costs, double FrameCost::*figure) {
            std::vector<double> values;
            for (const FrameCost& c : costs)
                values.push_back(c.*figure);
            return bench_support::Median(values);
        };
        const auto worst = [](const std::vector<FrameCost>& costs) {
            double w = 0;
            for (const FrameCost& c : costs)
                w = std::max(w, c.worst);
            return w;
        };
        const struct {
            const char* name;
            double FrameCost::*figure;
        } figures[] = {{"ours_us", &FrameCost::ours},       {"main_us", &FrameCost::main},
                       {"driver_cpu_us", &FrameCost::driverCpu}, {"driver_us", &FrameCost::driver},
                       {"present_us", &FrameCost::present}, {"probes_us", &FrameCost::probes}};
        for (const auto& f : figures) {
            state.counters[f.name] = median(replay, f.figure);
            state.counters[std::string("song_") + f.name] = median(song, f.figure);
        }
        state.counters["ours_worst_us"] = worst(replay);
        state.counters["song_ours_worst_us"] = worst(song);
        state.counters["main_untimed_us"] = bench_support::Median(replayUntimed);
        state.counters["song_main_untimed_us"] = bench_support::Median(songUntimed);
        const double songOurs = median(song, &FrameCost::ours), songMain = median(song, &FrameCost::main);
        state.counters["ours_ratio"] = songOurs > 0 ? median(replay, &FrameCost::ours) / songOurs : 0;
        state.counters["main_ratio"] = songMain > 0 ? median(replay, &FrameCost::main) / songMain : 0;
        state.SetLabel(play.Playing() && replayPlaying ? "a block of 20 frames of each screen per iteration"
                                                       : "a song ended before the last block");
    }
}

} // namespace

BENCHMARK(ReplayFrameBesideSongFrame)->Unit(benchmark::kMicrosecond)->Iterations(15);
