/*
 * CNewNote, the note engine of one dancer's note field. It loads one song's
 * chart for one difficulty, verified against the chart header the server
 * announced (or, for a tutorial, the header the file begins with), and holds
 * it as bars and lanes that the clock, the judgement and the drawing walk.
 *
 * A load either takes the whole chart or leaves the engine as it was: every
 * record is checked against its bar, lane, slot count and the bytes of the
 * file before it is entered, and the result says why a chart was refused so
 * that the screen can tell the player. The caller's header is never changed.
 * Every lookup of a bar, lane or note serial is bounded, so a caller may ask
 * about any tick and gets nothing outside the chart.
 *
 * The engine's concerns live in their own source files around the chart
 * model kept here: the loader in NewNoteLoad.cpp, the clock and judgement,
 * the field drawing and the note effects beside it. Main thread only.
 */
#pragma once

#include "Note/NoteChart.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class ByteWriter;

// Why a load failed; each is one of the kinds the screens tell apart.
enum class NoteLoadError : std::uint8_t {
    kNone = 0,
    kNameTooLong,    // a name of 256 characters or more
    kNoFile,
    kHeaderMismatch, // size, magic or version against the header
    kHeaderCrc,
    kBodyCrc,
    kSongMismatch,   // the chart is of another song
    kBadTag,         // no "gn" tag, or a body too short for its info
    kTooManyBars,
    kBadTempo,       // the starting bpm
    kBadRecord,      // a record out of its bar, lane, slot or the file
    kBadNoteCount,   // more than 3000 notes, or not the count the info gives
};

// Missing: the screens name the file that was not found; damaged: they ask
// for the file to be deleted and downloaded again; mismatched: the file is of
// another song.
enum class NoteLoadKind : std::uint8_t { kLoaded, kMissing, kDamaged, kMismatched };

struct NoteLoadResult {
    NoteLoadError error = NoteLoadError::kNone;

    explicit operator bool() const { return error == NoteLoadError::kNone; }
    NoteLoadKind GetKind() const;
};

// ---- The chart model, built by the loader -------------------------------

// One record as the engine holds it.
struct SNoteLaneRecord {
    static constexpr std::int32_t kNoSerial = -1;

    std::uint32_t bar = 0;
    std::uint16_t lane = 0;
    std::vector<std::uint32_t> values;
    // The note serial of each value of the playing lanes; kNoSerial for
    // empty slots and for the other lanes.
    std::vector<std::int32_t> serials;

    std::uint16_t GetN() const { return static_cast<std::uint16_t>(values.size()); }
    // The slot a tick of the bar falls on, -1 between slots or for n = 0.
    std::int32_t SlotAt(std::uint32_t tickInBar) const;
};

// Where the judgement writes each ordinary note's code: one per (bar, key
// lane) record of chart lanes 2 to 8, with the record's slots.
struct SNoteResultRecord {
    std::uint32_t bar = 0;
    std::vector<std::uint16_t> codes;
};

// Where a note serial stands.
struct SNotePlace {
    std::uint32_t bar = 0;
    std::uint16_t lane = 0;
    std::uint16_t tick = 0; // in its bar
};

struct SNoteChart {
    static constexpr std::int32_t kNoRecord = -1;

    NoteChartInfo info;
    // The difficulty loaded, and its three numbers from the info.
    std::uint8_t difficulty = 0;
    std::uint32_t barCount = 0;
    std::uint32_t noteCount = 0;
    std::uint32_t lengthValue = 0;
    // Every record read, in file order.
    std::vector<SNoteLaneRecord> records;
    // (barCount + 1) x 34: the record in force for each (bar, lane), an index
    // into records or kNoRecord. A later record of a bar and lane replaces an
    // earlier one.
    std::vector<std::int32_t> barTable;
    std::vector<SNoteResultRecord> results;
    // (barCount + 1) x 7, indexes into results.
    std::vector<std::int32_t> resultTable;
    // The first non-zero value of the first record of each key lane: the
    // sound of a press before any note.
    std::array<std::uint32_t, kKeyLaneCount> firstValues{};
    std::uint16_t highestLane = 0;
    // Indexed by note serial.
    std::vector<SNotePlace> notes;

    bool IsLoaded() const { return !barTable.empty(); }
    // (barCount + 1) x 192.
    std::uint32_t GetEndTick() const { return IsLoaded() ? (barCount + 1) * kTicksPerBar : 0; }
    // Null outside the chart and where no record is.
    const SNoteLaneRecord* Find(std::uint32_t bar, std::uint16_t lane) const;
    // The value at a tick of a bar, 0 when there is none.
    std::uint32_t ValueAt(std::uint32_t bar, std::uint16_t lane, std::uint32_t tickInBar) const;
    std::int32_t SerialAt(std::uint32_t bar, std::uint16_t lane, std::uint32_t tickInBar) const;
    // The result slot of a key lane's note, null where the tick has none.
    std::uint16_t* ResultAt(std::uint32_t bar, std::uint16_t keyLane, std::uint32_t tickInBar);
    const std::uint16_t* ResultAt(std::uint32_t bar, std::uint16_t keyLane, std::uint32_t tickInBar) const;
    // The absolute tick of the first long-note end in the lane after
    // `fromTick`, looked for no further than the end tick; -1 when the chart
    // has none there.
    std::int64_t FindLongNoteEnd(std::uint16_t lane, std::uint32_t fromTick) const;
};

// One tick of notes, keyed in the chord map by its absolute tick (bar x 192
// + tick in bar).
struct SChordEntry {
    // Lane entries: a note serial, or one of these.
    static constexpr std::int32_t kNone = -1;
    static constexpr std::int32_t kLongStart = -2;
    static constexpr std::int32_t kLongEnd = -3;
    // A reversal flag of this value plays the note on the mirrored key lane.
    static constexpr std::int32_t kReversed = 16;

    std::int32_t bar = 0;
    std::int32_t tick = 0;
    // The product of the chart lanes (2 to 5) with a note here or a long
    // note held over it.
    std::int32_t product = 0;
    std::array<std::int32_t, kPlayLaneCount> lanes{kNone, kNone, kNone, kNone};
    std::array<std::int32_t, kPlayLaneCount> reversal{};
};

class CNewNote {
public:
    static constexpr std::size_t kNameLimit = 256;
    static constexpr std::size_t kReverseMarkCount = 60;
    static constexpr std::uint16_t kNoMark = 0xFFFF;
    // The room sub-mode that reverses keys.
    static constexpr std::uint8_t kReverseKeySubMode = 2;
    using ReverseMarks = std::array<std::uint16_t, kReverseMarkCount>;

    CNewNote();
    ~CNewNote();
    CNewNote(const CNewNote&) = delete;
    CNewNote& operator=(const CNewNote&) = delete;

    // ---- Chart (NewNoteLoad.cpp) ----
    // 0 easy, 1 normal, 2 hard; set before loading. A higher value is taken
    // as 2.
    void SetDifficulty(std::uint8_t index);
    std::uint8_t GetDifficulty() const { return m_difficulty; }

    // A room chart: "Music\" and the song entry's file name, the entry's
    // song id, a value of the caller's that is not read, and the chart
    // header the room state keeps.
    NoteLoadResult LoadNote(const std::string& name, std::uint32_t songId, std::uint32_t unused,
                            const NoteChartHeader& header);
    // A tutorial chart, which begins with its own header.
    NoteLoadResult LoadNote(const std::string& name);
    // The same on a chart file's bytes.
    NoteLoadResult LoadNoteFromMemory(std::vector<std::uint8_t> file, std::uint32_t songId,
                                      const NoteChartHeader& header);
    NoteLoadResult LoadNoteFromMemory(std::vector<std::uint8_t> file);
    // The chart file of a song entry's name: the name less its last two
    // characters, then "gn"; none for a name of 256 characters or more.
    static std::optional<std::string> GetChartFileName(const std::string& name);

    bool IsLoaded() const { return m_chart.IsLoaded(); }
    // Of the loaded difficulty; 0 before a chart is loaded.
    std::uint32_t GetBarCount() const { return m_chart.barCount; }
    std::uint32_t GetNoteCount() const { return m_chart.noteCount; }
    std::uint32_t GetLengthValue() const { return m_chart.lengthValue; }
    const SNoteChart& GetChart() const { return m_chart; }

    // ---- Reverse keys ----
    // The notes the host marked to be played on the mirrored key, 0xFFFF for
    // an empty entry; the host sends them to the other dancers as 60 u16.
    const ReverseMarks& GetReverseMarks() const { return m_reverseMarks; }
    void WriteReverseMarks(ByteWriter& out) const;
    // Takes the host's 120 bytes; false, changing nothing, for any other
    // size. An entry that names no note of the chart becomes 0xFFFF, here
    // and again when a chart is loaded after the list came.
    bool SetReverseMarks(std::span<const std::uint8_t> bytes);
    // How many entries of the list are used: 20, 40 or 60 by difficulty.
    std::size_t GetReverseMarkCount() const { return 20u * (m_chart.difficulty + 1u); }
    // Built by the loader in reverse-key rooms, extended by the judgement.
    const std::map<std::uint32_t, SChordEntry>& GetChordMap() const { return m_chordMap; }

    // ---- Clock and judgement (NewNoteClock.cpp) ----

    // ---- Note field display (NewNoteRender.cpp) ----

    // ---- Note effects (NewNoteEffects.cpp) ----

private:
    struct SLoadedChart;
    // A room chart when roomHeader is given, else a tutorial chart; the
    // name only tells the log which file it was.
    NoteLoadResult LoadChart(std::string_view name, std::vector<std::uint8_t> file,
                             const NoteChartHeader* roomHeader, std::uint32_t songId);
    NoteLoadResult ReadChart(std::string_view name, const std::vector<std::uint8_t>& body,
                             std::optional<std::uint32_t> songId, SLoadedChart& out) const;
    void ChooseReverseMarks(SLoadedChart& loaded) const;
    // Entries that name no note of the chart (of any chart before one is
    // loaded) become 0xFFFF.
    void KeepMarksOfChart();
    // The chord-map entry of an absolute tick, created empty when missing.
    SChordEntry& ChordEntryAt(std::uint32_t absoluteTick);

    std::uint8_t m_difficulty = 0;

    // ---- Chart ----
    SNoteChart m_chart;

    // ---- Per-note state, indexed by note serial ----
    // A marked note is judged the other way round; resolving it clears the
    // mark and sets resolved.
    std::vector<std::uint8_t> m_noteMarks;
    std::vector<std::uint8_t> m_noteResolved;

    // ---- Reverse keys ----
    std::map<std::uint32_t, SChordEntry> m_chordMap;
    ReverseMarks m_reverseMarks;
};
