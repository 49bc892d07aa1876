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
#include <functional>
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
    std::vector<std::uint32_t> judgedAt; // the tick count of each code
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
            log.judgedAt.push_back(at);
        } else if (word == "start") {
            std::uint32_t at = 0;
            in >> at >> log.chart;
            ++log.starts;
            log.clock.clear();
            log.codes.clear();
            log.judgedAt.clear();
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

// A note stepped on the virtual mat: its lane and play tick, the tick count
// it was due at, and the tick counts before and after its line was written.
struct MatStep {
    int lane;
    double tick;
    double due;
    std::uint32_t since, written;
};

// The chord's notes pressed together on the virtual mat whose file is `mat`
// at `due` on the tick count and let go 80 ms later, added to `steps`.
inline void StepOnMat(const std::filesystem::path& mat, std::span<const Note> chord, double due,
                      std::vector<MatStep>& steps)
{
    const auto lines = [&](bool down) {
        std::ofstream out(mat, std::ios::app);
        for (const Note& n : chord)
            out << n.lane << (down ? " 1\n" : " 0\n");
    };
    SleepUntil(due);
    const std::uint32_t since = platform::GetTickCount();
    lines(true);
    const std::uint32_t written = platform::GetTickCount();
    for (const Note& n : chord)
        steps.push_back({n.lane, n.tick, due, since, written});
    SleepUntil(due + 80);
    lines(false);
}

// The best judgement of a mat step that lands `lateMs` after its note: its
// distance counted in the whole tick it falls in, a millisecond later for the
// tick count's own step, perfect within 6 ticks, great within 15, bad within
// 20.
inline int BestMatCode(double lateMs, double ticksPerMs)
{
    const double ticks = std::floor((lateMs + 1) * ticksPerMs);
    return ticks <= 6    ? CNewNote::kPerfect
           : ticks <= 15 ? CNewNote::kGreat
           : ticks <= 20 ? CNewNote::kBad
                         : CNewNote::kMiss;
}

// Whether the log's judgements are what the mat steps could have drawn from
// a client that reads the mat between its frames and judges what it read in
// the next frame, whose judgements come before its clock reading. A step
// written while a frame runs is read once that frame is done: it is judged
// by the second clock reading after its writing at the latest, and a slow
// frame lands it as late as that. A step goes to its lane's nearest note:
// one landing past the middle to the lane's next note takes that note, whose
// own step then finds none, or the note after it within its reach.
// So each hit (bad or better) belongs to a step, in their order, judged
// between the step's writing and that reading and at least as well as a step
// landing at the hit can be; a step without a hit may have landed past the
// bad window, or lost its note to its lane's step before. Misses come as
// their notes' reach ends, after later notes' hits, and are left out.
inline ::testing::AssertionResult JudgedAsTheFramesLandedThem(const NoteLog& log, const std::vector<MatStep>& steps,
                                                               double ticksPerMs)
{
    constexpr double kReachTicks = 25;
    std::vector<std::uint32_t> readings;
    for (const auto& reading : log.clock)
        readings.push_back(reading.first);
    const std::size_t n = steps.size();
    // The latest tick count each step was judged by, and how late it landed
    // at most.
    std::vector<double> by(n), late(n);
    for (std::size_t i = 0; i < n; ++i) {
        const auto k =
            std::size_t(std::lower_bound(readings.begin(), readings.end(), steps[i].written) - readings.begin());
        by[i] = k + 1 < readings.size() ? double(readings[k + 1]) : 1e18;
        late[i] = by[i] - steps[i].due;
    }
    // Whether the step's note may have gone to its lane's step before.
    std::vector<bool> taken(n, false);
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t q = i; q-- > 0;)
            if (steps[q].lane == steps[i].lane && steps[q].tick < steps[i].tick) {
                const double gap = steps[i].tick - steps[q].tick;
                taken[i] = 2 * std::floor((late[q] + 1) * ticksPerMs) > gap || (taken[q] && gap <= kReachTicks);
                break;
            }
    std::vector<std::size_t> hits;
    for (std::size_t h = 0; h < log.codes.size(); ++h)
        if (log.codes[h] >= CNewNote::kBad)
            hits.push_back(h);
    const auto excused = [&](std::size_t i) {
        return BestMatCode(late[i], ticksPerMs) == CNewNote::kMiss || taken[i];
    };
    const auto fits = [&](std::size_t h, std::size_t i) {
        const double at = log.judgedAt[hits[h]];
        return at >= steps[i].since && at <= by[i] &&
               log.codes[hits[h]] >= BestMatCode(at - steps[i].due, ticksPerMs);
    };
    // From the h-th hit and the i-th step on: 0 unknown, 1 fits, 2 does not.
    std::vector<char> memo((hits.size() + 1) * (n + 1), 0);
    std::function<bool(std::size_t, std::size_t)> fitFrom = [&](std::size_t h, std::size_t i) -> bool {
        char& known = memo[h * (n + 1) + i];
        if (known == 0) {
            bool ok;
            if (i == n)
                ok = h == hits.size();
            else
                ok = (excused(i) && fitFrom(h, i + 1)) || (h < hits.size() && fits(h, i) && fitFrom(h + 1, i + 1));
            known = ok ? 1 : 2;
        }
        return known == 1;
    };
    if (fitFrom(0, 0))
        return ::testing::AssertionSuccess();
    auto failure = ::testing::AssertionFailure();
    failure << "the judgements do not fit the steps. Steps (lane, due ms, written +ms, judged by +ms, best code):";
    const double zero = n ? steps[0].due : 0;
    for (std::size_t i = 0; i < n; ++i)
        failure << "\n  " << steps[i].lane << " " << steps[i].due - zero << " +"
                << double(steps[i].written) - steps[i].due << " +" << late[i] << " "
                << BestMatCode(late[i], ticksPerMs) << (taken[i] ? " taken" : "");
    failure << "\nJudgements (code, at):";
    for (std::size_t h = 0; h < log.codes.size(); ++h)
        failure << " " << log.codes[h] << "@" << double(log.judgedAt[h]) - zero;
    return failure;
}

} // namespace e2e
