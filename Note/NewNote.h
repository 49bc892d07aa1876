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

#include "2DControl/CallbackList.h"
#include "Note/NoteChart.h"
#include "Note/NoteEffects.h"
#include "Note/NoteField.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class ByteWriter;
class CSoundPlayer;
class INoteEffects;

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
    // The first note with a serial above 0 in the two bars from the one two
    // past `topBar` (at most barCount), as the clock meets them: tick by
    // tick, the playing lanes in order at each; -1 when those bars have none.
    // Random marks are laid, and taken off again, from there on.
    std::int64_t FirstSerialPastField(std::uint32_t topBar) const;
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

// Where the engine routes a chart's key sounds. Without one they go to the
// sound manager, whose key-sound operations are empty in this system.
class INoteKeySounds {
public:
    virtual ~INoteKeySounds() = default;
    virtual void PlayKeySound(std::int32_t sound, std::int32_t paramA, std::int32_t paramB, std::int32_t lane) = 0;
    virtual void StopKeySound(std::int32_t sound, std::int32_t lane) = 0;
};

// A note in reach of a key lane, waiting for its press, release or miss.
struct SPendingNote {
    std::uint16_t bar = 0;
    std::uint16_t lane = 0; // chart lane
    std::uint16_t tick = 0; // in its bar
    std::uint32_t value = 0;
    std::uint16_t n = 0;    // of the note's record

    std::int64_t GetTick() const { return std::int64_t(bar) * kTicksPerBar + tick; }
};

// A long note held on a key lane.
struct SHoldState {
    bool holding = false;
    std::uint16_t code = 0;   // the judgement of its start
    std::uint32_t value = 0;  // the note value of its start
};

// What a long note's lane shows once it was played.
enum class LongNoteStatus : std::uint32_t {
    kNone = 0,
    kEndHit = 1,    // released great or better
    kStartHit = 2,  // pressed great or better
    kBroken = 3,    // released early or badly, or its end missed
};

struct SNoteWindows {
    std::int32_t w1 = 0; // reach and miss
    std::int32_t w2 = 0; // bad
    std::int32_t w3 = 0; // great
    std::int32_t w4 = 0; // perfect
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
    enum State : std::uint16_t { kStateLoaded = 0, kStatePlaying = 2, kStateOver = 5 };
    enum Code : std::int32_t { kMiss = 1, kBad = 2, kGreat = 3, kPerfect = 4 };
    // Called with a pointer to the judgement code.
    using JudgementDelegate = CDelegateBase<std::int32_t*>;
    // Called once with 0 and the engine when the chart's music-start event
    // has been met.
    using MusicStartDelegate = CDelegateBase<std::int32_t, CNewNote*>;

    // Clears all play state: windows from the room's input mode, no last
    // hits, no reverse marks, state 0.
    void Reset();
    // Starts the clock one bar before startTick; false, changing nothing,
    // without a chart or once started.
    bool Start(std::uint32_t startTick);
    // One frame: the intro phases, the clock, the music start, the effects.
    void Update();
    std::uint16_t GetState() const { return m_state; }
    // The screens end a song early with state 5; no other state is taken.
    void SetState(std::uint16_t state);

    // A press and a release of a key lane (0 to 6), each judged at the chart
    // position of its own time: an input event's time on the tick count, or
    // seconds on the chart clock's timer (CHiResTimer). Without a time they
    // are judged where the clock's last step left it.
    void OnKeyDown(std::uint8_t keyLane, std::int32_t playSound);
    void OnKeyDown(std::uint8_t keyLane, std::int32_t playSound, std::uint32_t eventTime);
    void OnKeyDownAt(std::uint8_t keyLane, std::int32_t playSound, double seconds);
    void OnKeyUp(std::uint8_t keyLane);
    void OnKeyUp(std::uint8_t keyLane, std::uint32_t eventTime);
    void OnKeyUpAt(std::uint8_t keyLane, double seconds);

    // Routes a note or event value to the key sounds; meets the music start.
    std::int32_t PlayKeySound(std::uint32_t value, std::int32_t lane);

    // The chart position in ticks as the walk sees it: a cut bar's rest is
    // jumped over.
    float GetPosition() const { return m_position; }
    // Ticks of play since the start, which no cut jumps: where presses are
    // judged. The play tick of a chart tick, and the play position at a time
    // on the timer, interpolated over the clock's last step.
    double GetPlayPosition() const { return m_playPosition; }
    double PlayTickOf(std::int64_t chartTick) const;
    double PlayPositionAt(double seconds) const;
    // The play position the last press or release was judged at.
    double GetLastPressPosition() const { return m_lastPressPosition; }
    float GetBpm() const { return m_bpm; }
    float GetTicksPerSecond() const { return m_ticksPerSecond; }
    std::uint32_t GetEndTick() const { return m_endTick; }
    const SNoteWindows& GetWindows() const { return m_windows; }
    bool IsKeyboard() const { return m_keyboard; }

    std::int32_t GetCombo() const { return m_combo; }
    void SetCombo(std::int32_t combo) { m_combo = combo; }
    std::uint32_t GetStreak() const { return m_streak; }
    void SetAutoPlay(bool on) { m_autoPlay = on ? 1 : 0; }
    bool IsAutoPlay() const { return (m_autoPlay & 1) != 0; }
    void SetSpectator(bool on) { m_spectator = on; }
    bool IsSpectator() const { return m_spectator; }
    // 0 not met, 1 met, 2 reported.
    std::uint8_t GetMusicStartState() const { return m_musicStart; }

    void AddJudgementListener(std::unique_ptr<JudgementDelegate> listener);
    void AddMusicStartListener(std::unique_ptr<MusicStartDelegate> listener);

    // Per key lane; lanes past 6 read as empty.
    const std::vector<SPendingNote>& GetPending(std::uint8_t keyLane) const;
    SHoldState GetHoldState(std::uint8_t keyLane) const;
    LongNoteStatus GetLongNoteStatus(std::uint8_t keyLane) const;
    std::uint16_t GetLastJudgement(std::uint8_t keyLane) const;
    std::uint32_t GetLastNoteValue(std::uint8_t keyLane) const;
    bool HasHoldEffect(std::uint8_t keyLane) const;
    bool IsMatReleased(std::uint8_t keyLane) const;
    // Frame-clock milliseconds, -1 for none.
    std::int64_t GetLastHitTime(std::uint8_t keyLane) const;
    std::int64_t GetLastEarlyMissTime() const { return m_lastEarlyMiss; }

    // Marked notes are judged the other way round; resolving one clears its
    // mark.
    bool IsMarked(std::uint32_t serial) const;
    bool IsResolved(std::uint32_t serial) const;
    // Marks about half of the notes from the first one two bars above the
    // field's top bar on, with the global random generator.
    void MarkRandomNotes(std::uint32_t fieldTopBar);

    // Frame interval of the judgement and combo pictures in milliseconds;
    // 0 without a chart.
    std::uint32_t GetDisplayTime() const;

    // The note effects and the key sounds the judgement reaches; neither is
    // owned. Without effects there are no pictures and no intro; without key
    // sounds they go to the sound manager.
    void SetEffects(INoteEffects* effects) { m_effects = effects; }
    void SetKeySounds(INoteKeySounds* sounds) { m_keySounds = sounds; }
    // Where the hit effects of a key lane (0 to 3) are shown; set with the
    // note skin.
    void SetHitEffectPosition(std::uint8_t keyLane, float x, float y);
    // The prepared voice of combo 100, 200, ... 500 (index 0 to 4); null
    // when it could not be prepared.
    const CSoundPlayer* GetComboVoice(std::size_t index) const;

    // ---- Note field display (NewNoteField.cpp) ----
    // The speed of SongSpeedTable's index 0 to 8; another index keeps the
    // speed. Pixels per tick and per bar follow the speed.
    void SetScrollSpeed(std::int32_t index);
    // The index of the current speed; a speed the table lacks gives the
    // nearest.
    std::int32_t GetScrollSpeedIndex() const;
    // One step up or down the table: the new index, or -1 at either end.
    std::int32_t StepScrollSpeed(bool up);
    float GetScrollSpeed() const { return m_field.speed; }
    std::int32_t GetPixelsPerTick() const { return m_field.pixelsPerTick; }
    std::int32_t GetPixelsPerBar() const { return m_field.pixelsPerBar; }
    NoteFieldLayout GetFieldLayout() const { return m_field.layout; }
    const SNoteField& GetField() const { return m_field; }

    // Reads a ".dgn" skin of the current archive folder and, in ShowTime
    // rooms, the two ShowTime sets (their "_down" forms on the slant
    // field); a missing skin draws nothing of its lists.
    void LoadNoteImages(const std::string& name);
    // Where the hit effects of key lanes 0 to 3 show, by the active set.
    const std::array<D3DXVECTOR2, 4>& GetHitPositions() const;
    // The ShowTime pictures and hit positions, the ending's pictures with
    // ShowTime's positions, and the normal ones again. A set that was not
    // loaded leaves the normal one in use.
    void BeginShowTime();
    void ShowTimeEnding();
    void EndShowTime();
    // The note player's key-down byte of a key lane (0 to 6): a press shows
    // on its target once while the byte is 1.
    void SetKeyDown(std::size_t keyLane, std::uint8_t down);
    std::uint8_t GetKeyDown(std::size_t keyLane) const;

    // The field while playing (state 2): the item effects' step, boards,
    // targets, notes and, when asked, the engine's own note effects over
    // them; a spectator's field shows only the effects, and only while the
    // intros run.
    void Render(bool drawEffects);
    // The three passes of Render, each on its own.
    void DrawLaneBoards(std::uint8_t subMode);
    void DrawTargets();
    void DrawNotes();
    // The bar at the field's lower edge, 0 during the lead-in.
    std::uint32_t GetViewBar() const;

private:
    struct SFieldPass;
    std::uint8_t LoadedSet(std::uint8_t set) const;
    // Tells the judgement where the active set's hit effects show.
    void ShareHitPositions();
    SNoteField m_field;

public:

    // ---- Note effects (NewNoteEffects.cpp) ----
    // The engine's own note effects. The operations below start them; the
    // judgement and the intro use them from the moment the note player loads
    // their pictures, unless SetEffects puts others in their place.
    CNoteEffects& GetNoteEffects() { return m_noteEffects; }
    const CNoteEffects& GetNoteEffects() const { return m_noteEffects; }
    // Reads a ".dge" of the current archive folder, a line a picture list
    // (21 at most); a missing file loads nothing.
    void LoadHitEffect(const std::string& name);
    // The PK round banner (phase 5) and the match round banner (phase 118);
    // the intros play again after either, the first one unseen after a PK
    // banner with introVisible 0.
    void StartRoundAnimation(std::uint32_t interval, std::uint8_t introVisible);
    void StartMatchRoundAnimation(std::uint32_t interval);
    // A match's announcement: its picture set (number + 17) and sound 27.
    void StartAnnouncement(std::int32_t number);
    // Item 0 to 3: its picture for 3000 ms with its sound, then for 20 s a
    // scroll speed two steps off, blinking notes, covering pictures, or marks
    // on the notes beyond the field.
    void StartItemEffect(std::int32_t item);
    // Once a frame while drawing: the item effects' shifts, steps and ends.
    void UpdateItemEffects();
    const SNoteItemEffects& GetItemEffects() const { return m_items; }
    // What the notes' colour is multiplied by: white but while they blink.
    std::uint32_t GetItemNoteColour() const;
    // The engine's own effects, when they are the ones it shows.
    void DrawNoteEffects(CNoteEffects::Part part) const;

private:
    void InitNoteEffects();
    static void OnItemEffect(CNewNote* engine, std::int32_t item);
    void ClearMarksBeyondField();
    CNoteEffects m_noteEffects;
    SNoteItemEffects m_items;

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

    // ---- Clock and judgement (NewNoteClock.cpp) ----
    struct SKeyLane {
        std::vector<SPendingNote> pending;
        SHoldState hold;
        LongNoteStatus longNoteStatus = LongNoteStatus::kNone;
        std::uint16_t lastCode = 0;
        // Until a note is played the lane sounds its first note.
        std::uint32_t lastValue = 0;
        bool lastValueSet = false;
        bool holdEffect = false;
        bool matReleased = false;
        std::int64_t lastHitTime = -1;
    };
    // A bar cut short, once the clock has jumped over its rest.
    struct SCut {
        std::int64_t nextBarTick = 0;
        float jump = 0.0f;      // (1 - f) x 192
        double jumpedBefore = 0; // the jumps of the cuts before, summed
    };
    // A note that passed out of reach in the last step, missed at the next
    // one unless a press of this one played it.
    struct SMissCheck {
        std::int64_t tick = 0;
        std::uint16_t lane = 0;
    };
    // The clock's last step, over which press times are interpolated.
    struct SStep {
        double stamp = 0.0;
        double playPosition = 0.0;
        double rate = 0.0; // play ticks per second of the timer
    };

    void PrepareComboVoices();
    void ApplyReverseMarks();
    void AdvanceClock();
    void WalkTicks();
    // Lane 0 at tick i; true when the bar was cut and the walk goes on at the
    // next bar.
    bool WalkBarLength(std::int64_t tick, std::int64_t& next);
    void CutBar();
    void EnqueueNote(std::int64_t tick, std::uint16_t lane);
    void CheckMissed(std::int64_t tick, std::uint16_t lane);
    void FlushMissChecks();
    std::int32_t PlaySoundAtTick(std::int64_t bar, std::uint16_t lane, std::int64_t tick);
    // The key lane a chart lane's note at an absolute tick is played on.
    std::uint8_t KeyLaneOf(std::int64_t tick, std::uint16_t lane);
    // Index of the pending entry of the key lane nearest to a play position
    // among those in reach by then, -1 for none; `longEndOf` picks only the
    // long-note end of that chart lane.
    std::int32_t FindNearestPending(std::uint8_t keyLane, double playPosition, std::int32_t longEndOf = -1) const;
    // Signed distance in whole ticks from a note to a play position: the
    // tick the position falls in (truncated) less the note's; negative
    // before the note.
    std::int64_t DistanceOf(const SPendingNote& note, double playPosition) const;
    // Notes of the key lane that passed out of reach by the play position
    // are missed before the press or release is judged.
    void MissPassedNotes(std::uint8_t keyLane, double playPosition);
    void ResolveMissed(const SPendingNote& note);
    void PressAt(std::uint8_t keyLane, std::int32_t playSound, double playPosition);
    void ReleaseAt(std::uint8_t keyLane, double playPosition);
    void FireJudgement(std::uint8_t keyLane, std::int32_t code);
    // A hit continues the streak (the combo from its second hit), a break
    // ends both.
    void ContinueStreak();
    void BreakStreak(bool resetDisplay);
    void StartHitEffect(std::uint8_t keyLane);
    void StartMarkEffect(std::uint8_t keyLane);
    void StartHoldEffect(std::uint8_t keyLane);
    void StopHoldEffect(std::uint8_t keyLane);
    void StartJudgementPicture(std::int32_t picture);
    void WriteResult(const SPendingNote& note, std::uint8_t keyLane);
    std::int32_t SerialOf(const SPendingNote& note) const;
    bool IsMarkedNote(std::int32_t serial) const;
    void ResolveMark(std::int32_t serial);
    std::int64_t FrameMs() const;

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

    // ---- Clock and judgement ----
    std::uint16_t m_state = kStateLoaded;
    bool m_keyboard = true;
    SNoteWindows m_windows;
    // The walk's position (f32 as the walk's rules are written), kept from a
    // double so that adding each frame's ticks does not drift over a song.
    float m_position = 0.0f;
    double m_exactPosition = 0.0;
    double m_playPosition = 0.0;
    double m_lastPressPosition = 0.0;
    float m_lastWalked = 0.0f;
    float m_bpm = 0.0f;
    float m_ticksPerSecond = 0.0f;
    // The bar being cut short and its fraction; 0 when none is.
    float m_barFraction = 0.0f;
    std::int64_t m_cutBar = 0;
    std::vector<SCut> m_cuts;
    std::vector<SMissCheck> m_missChecks;
    std::uint32_t m_endTick = 0;
    double m_lastFrameStamp = 0.0;
    float m_frameDt = 0.0f;
    float m_previousDt = 0.0f;
    SStep m_step;

    std::array<SKeyLane, kKeyLaneCount> m_lanes;
    std::int64_t m_lastEarlyMiss = -1;
    std::uint32_t m_streak = 0;
    std::int32_t m_combo = 0;
    std::uint8_t m_autoPlay = 0;
    bool m_spectator = false;
    std::uint8_t m_musicStart = 0;
    bool m_reverseKeys = false;
    bool m_marksApplied = false;
    bool m_showTime = false;

    CCallbackList<std::int32_t*> m_judgementListeners;
    CCallbackList<std::int32_t, CNewNote*> m_musicStartListeners;
    std::array<std::unique_ptr<CSoundPlayer>, 5> m_comboVoices;
    INoteEffects* m_effects = nullptr;
    INoteKeySounds* m_keySounds = nullptr;
    std::array<std::array<float, 2>, kPlayLaneCount> m_hitEffectPositions{};
};
