// Keys aimed at a chart's notes where the client judges them: the chart's
// notes read with the note library, the client's note log (its chart clock
// and judgements, written under TARNWICK_TEST_NOTE_LOG) read back, and a
// script of presses, each early or late of its note by a number of
// milliseconds or left out, played on the tick count the log shares.
#pragma once

#include "Note/NewNote.h"
#include "platform/Clock.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace e2e {

struct Note {
    double tick; // play ticks from tick 0
    int lane;    // key lane
};

// The ordinary notes of a loaded chart's easy level, in time order.
inline std::vector<Note> NotesOf(const CNewNote& engine, float& bpm)
{
    const SNoteChart& chart = engine.GetChart();
    bpm = chart.info.bpm;
    std::vector<Note> notes;
    for (const SNotePlace& place : chart.notes)
        if (place.lane >= kFirstPlayLane && place.lane < kFirstPlayLane + kPlayLaneCount)
            notes.push_back({double(place.bar) * kTicksPerBar + place.tick, place.lane - kFirstPlayLane});
    std::sort(notes.begin(), notes.end(), [](const Note& a, const Note& b) { return a.tick < b.tick; });
    return notes;
}

// A chart that holds its own keys.
inline std::vector<Note> ReadNotes(const std::filesystem::path& file, float& bpm)
{
    const std::string bytes = testing_support::ReadFileBytes(file);
    CNewNote engine;
    EXPECT_TRUE(engine.LoadNoteFromMemory(std::vector<std::uint8_t>(bytes.begin(), bytes.end())));
    return NotesOf(engine, bpm);
}

// A room chart, whose keys come in the header a game start sends: the
// song's headers "<song id>.hdr" of the folder `headers` (the dance mat's
// first, the keyboard's second) tried until one opens it.
inline bool OpenRoomChart(const std::filesystem::path& file, const std::filesystem::path& headers, bool keyboard,
                          CNewNote& engine)
{
    const std::string bytes = testing_support::ReadFileBytes(file);
    constexpr std::size_t kHeaderSize = 84;
    for (const auto& entry : std::filesystem::directory_iterator(headers)) {
        if (entry.path().extension() != ".hdr")
            continue;
        const std::string both = testing_support::ReadFileBytes(entry.path());
        NoteChartHeader header;
        if (both.size() != 2 * kHeaderSize ||
            !NoteChartHeader::FromBytes(std::span(reinterpret_cast<const std::uint8_t*>(both.data()), both.size())
                                            .subspan(keyboard ? kHeaderSize : 0, kHeaderSize),
                                        header))
            continue;
        // A header that does not open the chart is tried on an engine of
        // its own, so that `engine` holds only the chart that opened.
        const auto songId = std::uint32_t(std::stoul(entry.path().stem().string()));
        const std::vector<std::uint8_t> body(bytes.begin(), bytes.end());
        if (CNewNote trial; trial.LoadNoteFromMemory(body, songId, header))
            return bool(engine.LoadNoteFromMemory(body, songId, header));
    }
    ADD_FAILURE() << "no header opens " << file;
    return false;
}

inline std::vector<Note> ReadRoomNotes(const std::filesystem::path& file, const std::filesystem::path& headers,
                                       bool keyboard, float& bpm)
{
    CNewNote engine;
    return OpenRoomChart(file, headers, keyboard, engine) ? NotesOf(engine, bpm) : std::vector<Note>{};
}

// What the client's note log holds since the last start: its clock's
// readings, the codes judged, in order, and the chart it started.
struct NoteLog {
    std::vector<std::pair<std::uint32_t, double>> clock; // tick count, play position
    std::vector<int> codes;
    int starts = 0;
    std::string chart;
    // The couple game's hearts as they changed: the record, its set's
    // visibility, the tip and middle hearts, each member's string.
    std::vector<std::array<int, 6>> hearts;
};

inline NoteLog ReadLog(const std::filesystem::path& file)
{
    NoteLog log;
    std::ifstream in(file);
    std::string word;
    while (in >> word) {
        if (word == "clock") {
            std::uint32_t at = 0;
            double position = 0;
            in >> at >> position;
            log.clock.emplace_back(at, position);
        } else if (word == "judge") {
            int code = 0;
            std::uint32_t at = 0;
            in >> code >> at;
            log.codes.push_back(code);
        } else if (word == "start") {
            std::uint32_t at = 0;
            in >> at >> log.chart;
            ++log.starts;
            log.clock.clear();
            log.codes.clear();
            log.hearts.clear();
        } else if (word == "hearts") {
            std::array<int, 6> line{};
            for (int& value : line)
                in >> value;
            log.hearts.push_back(line);
        }
    }
    return log;
}

// One step of the player's script: a note pressed `offsetMs` from its time,
// or left alone, and the code it must be judged with.
struct Step {
    std::optional<int> offsetMs;
    int code;
};

inline std::vector<int> Codes(const std::vector<Step>& steps)
{
    std::vector<int> codes;
    for (const Step& s : steps)
        codes.push_back(s.code);
    return codes;
}

inline double TicksPerMs(float bpm) { return bpm * 48.0 / 60.0 / 1000.0; }

// The tick count of play tick 0, from the log's last clock reading.
inline double TickZero(const NoteLog& log, double ticksPerMs)
{
    const auto [at, position] = log.clock.back();
    return double(at) - position / ticksPerMs;
}

inline void SleepUntil(double tickMs)
{
    for (;;) {
        const auto left =
            static_cast<std::int32_t>(std::lround(tickMs)) - static_cast<std::int32_t>(platform::GetTickCount());
        if (left <= 0)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(left, 2)));
    }
}

// Plays the first notes by the script, each press sent by `press` and let go
// by `release` 80 ms later.
template <class Press, class Release>
void PlaySteps(const std::vector<Note>& notes, const std::vector<Step>& steps, double zero, double ticksPerMs,
               Press press, Release release)
{
    for (std::size_t i = 0; i < steps.size() && i < notes.size(); ++i) {
        if (!steps[i].offsetMs)
            continue;
        const double when = zero + notes[i].tick / ticksPerMs + *steps[i].offsetMs;
        SleepUntil(when);
        press(notes[i].lane);
        SleepUntil(when + 80);
        release(notes[i].lane);
    }
}

} // namespace e2e
