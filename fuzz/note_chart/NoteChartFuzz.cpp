// The note chart loader on arbitrary bytes. The first byte picks the room:
// bits 0 and 1 the difficulty, bit 2 a reverse-key room, bit 3 the local
// player as its host. The rest is loaded three ways: sealed with keys as a
// room chart and as a tutorial chart, so the records themselves are reached
// past the CRCs, and as it stands as a tutorial file, and after its first 84
// bytes as a room chart under those bytes as its header. A chart that loads
// keeps every table inside its bars, lanes and notes; a refused one leaves
// the engine as it was.
#include "Note/NewNote.h"
#include "game/RoomState.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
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
// for them, over every lane and one past the last. The chart clock and the
// judgement run the loaded chart here once the engine has them.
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

void Load(CNewNote& note, bool loaded)
{
    if (loaded) {
        CheckChart(note);
        PlayLoadedChart(note);
    } else {
        Check(!note.IsLoaded());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    CRoomState room;
    room.subMode = (data[0] & 4) ? CNewNote::kReverseKeySubMode : 0;
    room.localSeat = 1;
    room.hostSeat = (data[0] & 8) ? 1 : 2;
    const auto difficulty = static_cast<std::uint8_t>(data[0] & 3);
    const std::vector<std::uint8_t> rest(data + 1, data + size);
    const std::uint32_t songId =
        rest.size() >= 4 ? rest[0] | (rest[1] << 8) | (rest[2] << 16) | (std::uint32_t(rest[3]) << 24) : 0;

    {
        auto body = rest;
        const NoteChartHeader header = SealNoteChart(body, 0x5EA1ED, 0xB0D1E5);
        CNewNote note;
        note.SetDifficulty(difficulty);
        Load(note, bool(note.LoadNoteFromMemory(body, songId, header)));

        const auto front = header.ToBytes();
        std::vector<std::uint8_t> file(front.begin(), front.end());
        file.insert(file.end(), body.begin(), body.end());
        CNewNote tutorial;
        tutorial.SetDifficulty(difficulty);
        Load(tutorial, bool(tutorial.LoadNoteFromMemory(file)));
    }
    {
        CNewNote note;
        note.SetDifficulty(difficulty);
        Load(note, bool(note.LoadNoteFromMemory(rest)));
    }
    NoteChartHeader header;
    if (rest.size() >= NoteChartHeader::kSize &&
        NoteChartHeader::FromBytes(std::span(rest).first(NoteChartHeader::kSize), header)) {
        CNewNote note;
        note.SetDifficulty(difficulty);
        Load(note, bool(note.LoadNoteFromMemory({rest.begin() + NoteChartHeader::kSize, rest.end()}, songId, header)));
    }
    return 0;
}
