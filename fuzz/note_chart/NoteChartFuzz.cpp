// The note chart loader on arbitrary bytes. The first byte picks the room:
// bits 0 and 1 the difficulty, bit 2 a reverse-key room, bit 3 the local
// player as its host. The rest is loaded three ways: sealed with keys as a
// room chart and as a tutorial chart, so the records themselves are reached
// past the CRCs, and as it stands as a tutorial file, and after its first 84
// bytes as a room chart under those bytes as its header. A chart that loads
// keeps every table inside its bars, lanes and notes; a refused one leaves
// the engine as it was. Bit 4 of the first byte makes the room a dance-mat
// room, bit 5 turns auto-play on, bit 6 marks notes at random.
//
// A loaded chart is then played on a chart timer the target moves: frames of
// a length that takes the chart through in about a thousand of them, longer
// and now and then stalled as the bytes say, each followed by a press or a
// release the bytes choose, stamped within the frame. The play keeps its
// streak and combo together, its waiting notes real and each waiting once,
// and its clock moving forward only.
#include "Note/NewNote.h"
#include "System/Timer.h"
#include "game/RoomState.h"
#include "platform/Clock.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <set>
#include <span>
#include <vector>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

void CheckChart(const CNewNote& note)
{
    const SNoteChart& c = note.GetChart();
    Check(c.barCount <= kMaxNoteBars && c.difficulty < kDifficultyCount);
    Check(c.barTable.size() == std::size_t(c.barCount + 1) * kNoteLaneCount);
    Check(c.resultTable.size() == std::size_t(c.barCount + 1) * kKeyLaneCount);
    Check(c.notes.size() == c.noteCount && c.notes.size() <= kMaxNotes);
    Check(c.highestLane < kNoteLaneCount);
    for (const std::int32_t i : c.barTable)
        Check(i == SNoteChart::kNoRecord || (i >= 0 && std::size_t(i) < c.records.size()));
    for (const std::int32_t i : c.resultTable)
        Check(i == SNoteChart::kNoRecord || (i >= 0 && std::size_t(i) < c.results.size()));
    for (const SNoteLaneRecord& r : c.records) {
        Check(r.bar <= c.barCount && r.lane < kNoteLaneCount && NoteRecord::IsSlotCount(r.values.size()));
        Check(r.serials.size() == r.values.size());
        for (const std::int32_t s : r.serials)
            Check(s == SNoteLaneRecord::kNoSerial || (s >= 0 && std::size_t(s) < c.notes.size()));
    }
    for (const SNotePlace& p : c.notes)
        Check(p.bar <= c.barCount && p.lane >= kFirstPlayLane && p.lane < kFirstPlayLane + kPlayLaneCount &&
              p.tick < kTicksPerBar);
    for (const std::uint16_t mark : note.GetReverseMarks())
        Check(mark == CNewNote::kNoMark || mark < c.notes.size());
    for (const auto& [tick, e] : note.GetChordMap()) {
        Check(tick < c.GetEndTick());
        for (const std::int32_t lane : e.lanes)
            Check(lane < std::int32_t(c.notes.size()) && lane >= SChordEntry::kLongEnd);
    }
}

// Walks the loaded chart's lookups tick by tick in every bar that has a
// record and in the bar past the end, the way the clock and the drawing ask
// for them, over every lane and one past the last; PlayClock then plays it.
void PlayLoadedChart(CNewNote& note)
{
    const SNoteChart& c = note.GetChart();
    std::set<std::uint32_t> bars{c.barCount + 1};
    for (const SNoteLaneRecord& r : c.records)
        bars.insert(r.bar);
    std::uint32_t sum = 0;
    for (const std::uint32_t bar : bars)
        for (std::uint32_t t = 0; t <= kTicksPerBar; ++t)
            for (std::uint16_t lane = 0; lane <= kNoteLaneCount; ++lane) {
                sum += c.ValueAt(bar, lane, t);
                sum += static_cast<std::uint32_t>(c.SerialAt(bar, lane, t));
                if (lane <= kKeyLaneCount && c.ResultAt(bar, lane, t))
                    ++sum;
            }
    for (std::uint16_t lane = kFirstPlayLane; lane < kFirstPlayLane + kPlayLaneCount; ++lane)
        Check(c.FindLongNoteEnd(lane, 0) < std::int64_t(c.GetEndTick()));
    volatile std::uint32_t sink = sum;
    (void)sink;
}

// The chart timer's counter, 2^20 counts a second, and a tick count that
// agrees with it.
constexpr std::int64_t kCountsPerSecond = std::int64_t(1) << 20;
std::int64_t g_counts = 0;

class ChartTimer {
public:
    ChartTimer()
    {
        g_counts = 0;
        platform::ClockSource source;
        source.counter = [] { return g_counts; };
        source.ticks = [] { return static_cast<std::uint32_t>(g_counts * 1000 / kCountsPerSecond); };
        source.milliseconds = source.ticks;
        source.frequency = kCountsPerSecond;
        platform::SetClockSourceForTesting(source);
        m_timer.emplace();
    }
    ~ChartTimer()
    {
        m_timer.reset();
        platform::SetClockSourceForTesting({});
    }
    double Now() const { return double(g_counts) / double(kCountsPerSecond); }

private:
    std::optional<CHiResTimer> m_timer;
};

struct Rules {
    bool autoPlay = false;
    bool marks = false;
};

void CheckPlay(const CNewNote& note)
{
    const SNoteChart& c = note.GetChart();
    // Every hit after the first of a streak raised the combo.
    Check(note.GetCombo() == std::int32_t(std::max<std::uint32_t>(note.GetStreak(), 1) - 1));
    std::set<std::int64_t> waiting;
    for (std::uint8_t k = 0; k < kKeyLaneCount; ++k) {
        for (const SPendingNote& e : note.GetPending(k)) {
            Check(e.lane >= kFirstPlayLane && e.lane < kFirstPlayLane + kPlayLaneCount && e.tick < kTicksPerBar);
            Check(e.value != 0 && c.ValueAt(e.bar, e.lane, e.tick) == e.value);
            Check(waiting.insert(e.GetTick() * kNoteLaneCount + e.lane).second);
        }
        const SHoldState hold = note.GetHoldState(k);
        Check(!hold.holding || hold.code >= CNewNote::kGreat);
        Check(note.GetLastJudgement(k) <= CNewNote::kPerfect);
    }
}

void PlayClock(CNewNote& note, const ChartTimer& timer, std::span<const std::uint8_t> script, Rules rules)
{
    Check(note.Start(0));
    note.SetAutoPlay(rules.autoPlay);
    if (rules.marks)
        note.MarkRandomNotes(script.empty() ? 0 : script[0]);
    const double ticks = double(note.GetEndTick()) + kTicksPerBar;
    const double frame = std::clamp(ticks / double(note.GetTicksPerSecond()) / 1000, 0.001, 0.25);
    float position = note.GetPosition();
    double play = note.GetPlayPosition();
    for (std::size_t i = 0; i < 3000 && note.GetState() == CNewNote::kStatePlaying; ++i) {
        const std::uint8_t byte = script.empty() ? 0 : script[i % script.size()];
        double seconds = frame * (1 + (byte & 3));
        if ((byte & 0xF0) == 0xF0)
            seconds *= 80;
        g_counts += std::llround(seconds * double(kCountsPerSecond));
        note.Update();
        Check(note.GetPosition() >= position && note.GetPlayPosition() >= play);
        position = note.GetPosition();
        play = note.GetPlayPosition();
        const auto lane = static_cast<std::uint8_t>((byte >> 2) & 7);
        const double at = timer.Now() - seconds * double((byte >> 5) & 3) / 4;
        if (lane < 7 && (byte & 0x80))
            note.OnKeyUpAt(lane, at);
        else if (lane < 7 && (byte & 0x40))
            note.OnKeyDown(lane, 1, static_cast<std::uint32_t>(std::llround(at * 1000)));
        else if (lane < 7)
            note.OnKeyDownAt(lane, 1, at);
        CheckPlay(note);
    }
}

void Load(CNewNote& note, bool loaded, const ChartTimer& timer, std::span<const std::uint8_t> script, Rules rules)
{
    if (loaded) {
        CheckChart(note);
        PlayLoadedChart(note);
        PlayClock(note, timer, script, rules);
    } else {
        Check(!note.IsLoaded());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const ChartTimer timer;
    CRoomState room;
    room.subMode = (data[0] & 4) ? CNewNote::kReverseKeySubMode : 0;
    room.localSeat = 1;
    room.hostSeat = (data[0] & 8) ? 1 : 2;
    room.keyboardMode = (data[0] & 16) ? 0 : 1;
    const Rules rules{(data[0] & 32) != 0, (data[0] & 64) != 0};
    const auto difficulty = static_cast<std::uint8_t>(data[0] & 3);
    const std::vector<std::uint8_t> rest(data + 1, data + size);
    const std::span<const std::uint8_t> script(rest);
    const std::uint32_t songId =
        rest.size() >= 4 ? rest[0] | (rest[1] << 8) | (rest[2] << 16) | (std::uint32_t(rest[3]) << 24) : 0;

    {
        auto body = rest;
        const NoteChartHeader header = SealNoteChart(body, 0x5EA1ED, 0xB0D1E5);
        CNewNote note;
        note.SetDifficulty(difficulty);
        Load(note, bool(note.LoadNoteFromMemory(body, songId, header)), timer, script, rules);

        const auto front = header.ToBytes();
        std::vector<std::uint8_t> file(front.begin(), front.end());
        file.insert(file.end(), body.begin(), body.end());
        CNewNote tutorial;
        tutorial.SetDifficulty(difficulty);
        Load(tutorial, bool(tutorial.LoadNoteFromMemory(file)), timer, script, rules);
    }
    {
        CNewNote note;
        note.SetDifficulty(difficulty);
        Load(note, bool(note.LoadNoteFromMemory(rest)), timer, script, rules);
    }
    NoteChartHeader header;
    if (rest.size() >= NoteChartHeader::kSize &&
        NoteChartHeader::FromBytes(std::span(rest).first(NoteChartHeader::kSize), header)) {
        CNewNote note;
        note.SetDifficulty(difficulty);
        Load(note, bool(note.LoadNoteFromMemory({rest.begin() + NoteChartHeader::kSize, rest.end()}, songId, header)),
             timer, script, rules);
    }
    return 0;
}
