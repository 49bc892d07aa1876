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
// alike, and the process waiting sleeps on its pipe
// (bench/support/ScreenTurns.h). Each block begins with frames that are not
// counted. Per frame, medians over the blocks:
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
#include "bench/support/ScreenTurns.h"
#include "platform/PathResolver.h"
#include "world/DanceScript.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

using bench_support::FrameCost;
using bench_support::MedianOf;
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

void ReplayFrameBesideSongFrame(benchmark::State& state)
{
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        state.SkipWithError("no X display");
        return;
    }
    bench_support::ForkedScreen replay(&bench_support::ServeBlocks<ReplayPlay>);
    if (!replay.Started()) {
        state.SkipWithError("the replay's process was not started");
        return;
    }
    bench_support::SongPlay play;
    const bool replayReady = replay.Ready();
    if (!play.ok || !replayReady) {
        state.SkipWithError(!play.ok ? "the song screen did not reach its dance sections"
                                     : "the replay screen did not reach its dancers' sections");
        return;
    }
    const bench_support::Turns turns = bench_support::TakeTurns(state, play, replay);
    if (turns.lost || turns.there.empty()) {
        state.SkipWithError("the replay's process stopped answering");
        return;
    }
    bench_support::SetBlockCounters(state, "", turns.there, turns.thereUntimed);
    bench_support::SetBlockCounters(state, "song_", turns.here, turns.hereUntimed);
    const double songOurs = MedianOf(turns.here, &FrameCost::ours), songMain = MedianOf(turns.here, &FrameCost::main);
    state.counters["ours_ratio"] = songOurs > 0 ? MedianOf(turns.there, &FrameCost::ours) / songOurs : 0;
    state.counters["main_ratio"] = songMain > 0 ? MedianOf(turns.there, &FrameCost::main) / songMain : 0;
    state.SetLabel(turns.herePlaying && turns.therePlaying ? "a block of 20 frames of each screen per iteration"
                                                           : "a song ended before the last block");
}

} // namespace

BENCHMARK(ReplayFrameBesideSongFrame)->Unit(benchmark::kMicrosecond)->Iterations(15);
