/*
 * Answers position queries on a loaded chart and keeps two pieces of play state, the reverse marks
 * and the chord entries. A query goes from bar and lane through a flat index table to a record,
 * then from the tick to a slot in that record; the scans for serials and long-note ends are built
 * on the same queries. Reverse marks are note indices, so they are checked against the chart's
 * note count whenever they are set.
 */
#include "Note/NewNote.h"

#include "platform/ByteIO.h"
#include "sound/SoundPlayer.h"

#include <algorithm>
#include <utility>

NoteLoadKind NoteLoadResult::GetKind() const
{
    switch (error) {
    case NoteLoadError::kNone: return NoteLoadKind::kLoaded;
    case NoteLoadError::kNameTooLong:
    case NoteLoadError::kNoFile: return NoteLoadKind::kMissing;
    case NoteLoadError::kSongMismatch: return NoteLoadKind::kMismatched;
    // Any error not named above counts as a damaged chart, including one added to the enum later.
    default: return NoteLoadKind::kDamaged;
    }
}

// The values are spread evenly over the bar: with 4 of them, slots 0 to 3 start at 0, 1/4, 1/2 and
// 3/4 of kTicksPerBar, and a tick in between gives -1. This relies on a count that divides
// kTicksPerBar exactly, which also keeps the slot below the count.
std::int32_t SNoteLaneRecord::SlotAt(std::uint32_t tickInBar) const
{
    const std::size_t n = values.size();
    if (n == 0 || tickInBar >= kTicksPerBar)
        return -1;
    const std::uint32_t spacing = kTicksPerBar / static_cast<std::uint32_t>(n);
    return tickInBar % spacing == 0 ? static_cast<std::int32_t>(tickInBar / spacing) : -1;
}

const SNoteLaneRecord* SNoteChart::Find(std::uint32_t bar, std::uint16_t lane) const
{
    // bar may equal barCount, so the table needs barCount + 1 rows of kNoteLaneCount entries each.
    if (!IsLoaded() || bar > barCount || lane >= kNoteLaneCount)
        return nullptr;
    const std::int32_t index = barTable[std::size_t(bar) * kNoteLaneCount + lane];
    return index == kNoRecord ? nullptr : &records[static_cast<std::size_t>(index)];
}

std::uint32_t SNoteChart::ValueAt(std::uint32_t bar, std::uint16_t lane, std::uint32_t tickInBar) const
{
    const SNoteLaneRecord* record = Find(bar, lane);
    const std::int32_t slot = record ? record->SlotAt(tickInBar) : -1;
    // A missing record also ends up with slot -1, so record is never dereferenced when null. The
    // result 0 stands for no note.
    return slot < 0 ? 0 : record->values[static_cast<std::size_t>(slot)];
}

std::int32_t SNoteChart::SerialAt(std::uint32_t bar, std::uint16_t lane, std::uint32_t tickInBar) const
{
    const SNoteLaneRecord* record = Find(bar, lane);
    const std::int32_t slot = record ? record->SlotAt(tickInBar) : -1;
    return slot < 0 ? SNoteLaneRecord::kNoSerial : record->serials[static_cast<std::size_t>(slot)];
}

std::uint16_t* SNoteChart::ResultAt(std::uint32_t bar, std::uint16_t keyLane, std::uint32_t tickInBar)
{
    // as_const selects the const overload; without it this function would call itself forever.
    // Casting const away is allowed because this object is not const.
    return const_cast<std::uint16_t*>(std::as_const(*this).ResultAt(bar, keyLane, tickInBar));
}

// Key lanes have their own table and row width, separate from the note lanes. The pointer leads
// into the record's codes, so a caller of the other overload can change a result in place; null
// means there is no result slot at that tick.
const std::uint16_t* SNoteChart::ResultAt(std::uint32_t bar, std::uint16_t keyLane, std::uint32_t tickInBar) const
{
    if (!IsLoaded() || bar > barCount || keyLane >= kKeyLaneCount || tickInBar >= kTicksPerBar)
        return nullptr;
    const std::int32_t index = resultTable[std::size_t(bar) * kKeyLaneCount + keyLane];
    if (index == kNoRecord)
        return nullptr;
    const SNoteResultRecord& record = results[static_cast<std::size_t>(index)];
    const auto n = static_cast<std::uint32_t>(record.codes.size());
    if (n == 0 || tickInBar % (kTicksPerBar / n) != 0)
        return nullptr;
    return &record.codes[tickInBar / (kTicksPerBar / n)];
}

std::int64_t SNoteChart::FirstSerialPastField(std::uint32_t topBar) const
{
    // The sum is made in 64 bits so that a huge topBar can't wrap to a low bar. With barCount 20,
    // topBar 5 searches bars 7 and 8, while topBar 20 searches just bar 20. The earliest tick
    // wins, then the lowest lane, and serials of 0 or less are passed over.
    const auto from = static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t(topBar) + 2, barCount));
    for (std::uint32_t bar = from; bar <= from + 1 && bar <= barCount; ++bar)
        for (std::uint32_t tick = 0; tick < kTicksPerBar; ++tick)
            for (std::uint16_t lane = kFirstPlayLane; lane < kFirstPlayLane + kPlayLaneCount; ++lane)
                if (const std::int32_t s = SerialAt(bar, lane, tick); s > 0)
                    return s;
    return -1;
}

std::int64_t SNoteChart::FindLongNoteEnd(std::uint16_t lane, std::uint32_t fromTick) const
{
    const std::uint32_t end = GetEndTick();
    // The search starts after fromTick itself. The second condition stops it at once if fromTick +
    // 1 wraps to 0.
    for (std::uint32_t t = fromTick + 1; t < end && t > fromTick; ++t) {
        const NoteValue v{ValueAt(t / kTicksPerBar, lane, t % kTicksPerBar)};
        if (v.raw != 0 && v.GetKind() == NoteValue::kLongEnd)
            return t;
    }
    return -1;
}

CNewNote::CNewNote()
{
    Reset();
    PrepareComboVoices();
    InitNoteEffects();
}

CNewNote::~CNewNote() = default;

// Unused entries are written too, so the length is constant and matches what SetReverseMarks
// demands.
void CNewNote::WriteReverseMarks(ByteWriter& out) const
{
    for (const std::uint16_t mark : m_reverseMarks)
        out.WriteU16(mark);
}

bool CNewNote::SetReverseMarks(std::span<const std::uint8_t> bytes)
{
    // Checked before anything is overwritten, so a refused call leaves the current marks as they
    // were.
    if (bytes.size() != kReverseMarkCount * 2)
        return false;
    ByteReader in(bytes);
    for (std::uint16_t& mark : m_reverseMarks)
        in.ReadU16(mark);
    KeepMarksOfChart();
    return true;
}

void CNewNote::KeepMarksOfChart()
{
    // Before a chart is loaded no serial reaches past the most a chart holds;
    // the load checks the list again against its own notes.
    const std::size_t notes = m_chart.IsLoaded() ? m_chart.notes.size() : kMaxNotes;
    // With 500 notes, marks 0 to 499 stay and 500 becomes kNoMark. Entries are blanked in place,
    // so the others keep their positions.
    for (std::uint16_t& mark : m_reverseMarks)
        if (mark >= notes)
            mark = kNoMark;
}

SChordEntry& CNewNote::ChordEntryAt(std::uint32_t absoluteTick)
{
    // Creates an entry just for a tick not seen before; an existing one comes back untouched. Tick
    // 3 * kTicksPerBar + 10 is stored as bar 3, tick 10.
    auto [it, added] = m_chordMap.try_emplace(absoluteTick);
    if (added) {
        it->second.bar = static_cast<std::int32_t>(absoluteTick / kTicksPerBar);
        it->second.tick = static_cast<std::int32_t>(absoluteTick % kTicksPerBar);
    }
    return it->second;
}
