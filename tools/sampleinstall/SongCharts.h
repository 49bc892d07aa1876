/*
 * The sample songs as the generator composes them, and their note charts.
 * A song is a row of bars (each with its tempo, its beats and its part of
 * the song), a chord per bar and a melody on a grid of sixteenths; the music
 * is rendered from that (MakeSongs.cpp) and the charts are drawn from the
 * same rhythm, so that the notes fall on what is heard. Tick 0 of a chart is
 * the start of the music, where each chart carries the music-start event.
 *
 * Three levels per chart: beats; eighths with two-lane chords; sixteenths
 * with long notes. A bar cut short keeps its notes before the cut, and no
 * long note crosses it. The chart's last bar is an empty one in which the
 * music rings out.
 */
#pragma once

#include "Note/NoteChart.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace songs {

enum class Part { Intro, Verse, Chorus, Break, Outro, Tail };

struct Bar {
    double start = 0; // seconds from tick 0
    double bpm = 120;
    int beats = 4;
    // The bar-length record of a bar cut short (beats / 4); 0 for a whole bar.
    float fraction = 0;
    // The bar begins with a tempo record.
    bool tempoChange = false;
    Part part = Part::Verse;
    int chordDegree = 0; // scale degree of the chord's root

    double SecondsPerStep() const { return 15.0 / bpm; }
    double Seconds() const { return beats * 60.0 / bpm; }
    // Sixteenths in the bar.
    int Steps() const { return beats * 4; }
};

struct MelodyNote {
    int bar = 0;
    int step = 0;   // sixteenth of the bar
    int length = 1; // in sixteenths
    int degree = 0; // scale degree from the key, may leave the octave
};

// What a song is made from.
struct SongPlan {
    std::string name;   // file names: "<name>K.gn", "<name>T.gn", "<name>.ogg", "<name>.dps"
    std::string title;  // 23 bytes at most, so the song list's title and caption are the same text
    std::string artist;
    std::int32_t songId = 0;
    double bpm = 120;
    int barCount = 0;   // the highest bar number; bars 0 .. barCount - 1 have music
    int tempoBar = -1;  // a tempo change at the start of this bar ...
    double tempo = 0;   // ... to this
    int shortBar = -1;  // a bar of three beats
    int key = 60;       // MIDI note of the key
    bool minor = false;
    std::array<int, 4> progression{0, 4, 5, 3};
    std::uint32_t seed = 1;
};

struct Song {
    SongPlan plan;
    std::vector<Bar> bars; // barCount + 1, the last one the tail
    std::vector<MelodyNote> melody;

    // Seconds of the bars before the tail: the length the charts and the
    // song list give, rounded.
    double PlaySeconds() const { return bars.back().start; }
    // Seconds to the end of the tail.
    double TotalSeconds() const { return bars.back().start + bars.back().Seconds(); }
    double ScaleHz(int degree, int octaveShift = 0) const;
};

Song Compose(const SongPlan& plan);

// One note of a chart: key lane 0 .. 3 (left, down, up, right).
struct ChartNote {
    int bar = 0;
    int tick = 0; // in its bar
    int lane = 0;
    NoteValue::Kind kind = NoteValue::kOrdinary;
};

using Level = std::vector<ChartNote>;

std::array<Level, kDifficultyCount> ChartSong(const Song& song);
// The tutorials teach one thing each: 0 the four arrows on the beat, 1
// eighths, 2 chords, 3 long notes; the three levels are the same.
std::array<Level, kDifficultyCount> ChartTutorial(const Song& song, int lesson);
// Sixteenths on every lane with chords and a long note in every bar, for the
// drawing benchmark.
std::array<Level, kDifficultyCount> ChartDense(const Song& song);

// The chart's records: per level the bar-length, tempo and music-start
// records and the notes, one record per bar and lane with the fewest slots
// that hold its ticks.
std::array<std::vector<NoteRecord>, kDifficultyCount> ChartRecords(const Song& song,
                                                                   const std::array<Level, kDifficultyCount>& levels);

// Notes a level counts: every note value, a long note's start and end each.
std::uint32_t CountNotes(const Level& level);
// The song list's level of a chart: about one and a half per note a second,
// 1 to 10, and each level above the one before.
std::array<std::uint16_t, kDifficultyCount> ChartLevels(const Song& song,
                                                        const std::array<Level, kDifficultyCount>& levels);

} // namespace songs
