// The chart loader: file, header checks, descrambling, the records and the
// reverse-key marks.
#include "Note/NewNote.h"

#include "System/Crc32.h"
#include "System/FileWin.h"
#include "System/LogMgr.h"
#include "game/RoomState.h"
#include "platform/ByteIO.h"
#include "world/Random.h"

#include <algorithm>
#include <bit>
#include <string_view>
#include <utility>

namespace {

// Every report of the loader names the engine and its load function, so a
// log shows one place for a refused chart, whichever form refused it.
constexpr const char* kReportSource = "NewNote";
constexpr const char* kReportFunction = "CNewNote::LoadNote";

// The bracketed digit tells apart the three file checks of LoadChart in the order they run: 0 for
// size, magic or version, 1 for the header checksum, 2 for the body checksum. The Chinese text is
// written as byte escapes, so the source file's encoding cannot change the bytes that reach the
// log.
constexpr const char* kTextHeaderMismatch = "Note\xCE\xC4\xBC\xFE\xC6\xC6\xCB\xF0[0]!"; // "Note文件破损[0]!"
constexpr const char* kTextHeaderCrc = "Note\xCE\xC4\xBC\xFE\xC6\xC6\xCB\xF0[1]!";      // "Note文件破损[1]!"
constexpr const char* kTextBodyCrc = "Note\xCE\xC4\xBC\xFE\xC6\xC6\xCB\xF0[2]!";        // "Note文件破损[2]!"
// "Loading的音乐文件不正确!"
constexpr const char* kTextSongMismatch = "Loading\xB5\xC4\xD2\xF4\xC0\xD6\xCE\xC4\xBC\xFE\xB2\xBB\xD5\xFD\xC8\xB7!";
// "音乐文件读取错误!"
constexpr const char* kTextReadError = "\xD2\xF4\xC0\xD6\xCE\xC4\xBC\xFE\xB6\xC1\xC8\xA1\xB4\xED\xCE\xF3!";

// A tempo outside this range stalls the clock or races it past the chart's
// end within a frame; no song is danced at either.
constexpr float kMinBpm = 1.0f;
constexpr float kMaxBpm = 1000.0f;

// Both ends are allowed. A NaN fails both comparisons and so counts as no tempo, which matters
// because the value can come straight from file bits.
bool IsTempo(float bpm) { return bpm >= kMinBpm && bpm <= kMaxBpm; }

// Both ends are excluded: a bar-length value of exactly 1 is refused just as a negative one is,
// and NaN fails as well.
bool IsBarFraction(float f) { return f > 0.0f && f < 1.0f; }

float AsFloat(std::uint32_t value) { return std::bit_cast<float>(value); }

// Wraps an error code as a result; a result built from empty braces is what the loader returns on
// success.
NoteLoadResult Fail(NoteLoadError error) { return {error}; }

// A damaged or mismatched chart: logged as an error with its text.
void Report(int line, const char* text) { LogEvent(2, kReportSource, line, kReportFunction, text); }

// A chart refused for its structure: a warning naming the file.
void Refuse(int line, std::string_view name, const std::string& why)
{
    // Charts loaded from memory come with an empty name. The view is copied into a string first
    // because a string_view cannot be joined with + here.
    const std::string text = "chart " + std::string(name.empty() ? "in memory" : name) + " refused: " + why;
    LogEvent(1, kReportSource, line, kReportFunction, text.c_str());
}

// What the load needs to know of the room, copied out once. The defaults are what applies when
// there is no room: no reverse keys and no host.
struct RoomRules {
    bool reverseKeys = false;
    bool host = false;
};

RoomRules ReadRoomRules()
{
    const CRoomState* room = CRoomState::GetInstance();
    if (!room)
        return {};
    return {room->subMode == CNewNote::kReverseKeySubMode, room->hostSeat == room->localSeat};
}

// Lanes that pass here get note serials in ReadChart and take part in the chord map. IsKeyLane
// starts at the same lane but has its own count, and decides which records get a result entry.
bool IsPlayLane(std::uint16_t lane) { return lane >= kFirstPlayLane && lane < kFirstPlayLane + kPlayLaneCount; }

bool IsKeyLane(std::uint16_t lane) { return lane >= kFirstPlayLane && lane < kFirstPlayLane + kKeyLaneCount; }

// Every tick that holds a note of the playing lanes, with the product of the
// lanes that sound or are held there. The running product of the held lanes
// is unsigned, so a chart of unmatched long-note starts wraps it instead of
// overflowing, and then names no lane.
std::map<std::uint32_t, SChordEntry> BuildChordMap(const SNoteChart& chart)
{
    std::map<std::uint32_t, SChordEntry> chords;
    // Lives outside the bar loop because a long note may span bars, including bars that are
    // skipped for having no playing-lane record. It is 1 while nothing is held.
    std::uint32_t held = 1;
    // The last bar is included: ReadChart accepts records with bar equal to barCount and sizes its
    // tables for barCount + 1 bars.
    for (std::uint32_t bar = 0; bar <= chart.barCount; ++bar) {
        bool any = false;
        for (std::uint16_t lane = kFirstPlayLane; lane < kFirstPlayLane + kPlayLaneCount; ++lane)
            any = any || chart.Find(bar, lane);
        if (!any)
            continue;
        for (std::uint32_t tick = 0; tick < kTicksPerBar; ++tick) {
            SChordEntry entry;
            entry.bar = static_cast<std::int32_t>(bar);
            entry.tick = static_cast<std::int32_t>(tick);
            // Starts from the lanes held before this tick. With lane 2 held and lane 5 struck, the
            // product is 2 * 5 = 10, the same as if both were struck together.
            std::uint32_t product = held;
            bool sounds = false;
            for (std::uint16_t lane = kFirstPlayLane; lane < kFirstPlayLane + kPlayLaneCount; ++lane) {
                const NoteValue value{chart.ValueAt(bar, lane, tick)};
                if (value.raw == 0)
                    continue;
                sounds = true;
                std::int32_t& slot = entry.lanes[lane - kFirstPlayLane];
                product *= lane;
                switch (value.GetKind()) {
                case NoteValue::kLongStart:
                    // Only later ticks see this through held; the current tick already has the
                    // lane from the multiplication above.
                    held *= lane;
                    slot = SChordEntry::kLongStart;
                    break;
                case NoteValue::kLongEnd:
                    // A lane being released is in held already and was just multiplied in again,
                    // so one factor is taken back. If lane 2 ends alone, the product goes 2, 4, 2,
                    // and held returns to 1 for the next tick.
                    product /= lane;
                    held /= lane;
                    slot = SChordEntry::kLongEnd;
                    break;
                // Ordinary notes store their serial, the index into chart.notes, which is what the
                // reverse marks later refer to. Long-note starts and ends store a kind code in its
                // place.
                default: slot = chart.SerialAt(bar, lane, tick); break;
                }
            }
            // Ticks where lanes are merely held make no entry of their own; the held lanes show
            // only in the product of ticks where something starts, sounds or ends.
            if (sounds) {
                entry.product = static_cast<std::int32_t>(product);
                // The key counts ticks from the start of the chart, so the map runs in playing
                // order across bars.
                chords.emplace(bar * kTicksPerBar + tick, entry);
            }
        }
    }
    return chords;
}

struct SCandidate {
    std::uint32_t bar = 0;
    std::uint32_t tick = 0;
    std::uint16_t lane = 0;
    std::uint16_t serial = 0;
};

// Notes whose mirrored key is not pressed at the same time anyway: single
// notes and small chords whole; of the wider chords only the lane that has no
// mirror partner among them. The two mirrored pairs (2 and 5, 3 and 4) and
// all four lanes give none.
std::vector<SCandidate> CollectCandidates(const std::map<std::uint32_t, SChordEntry>& chords)
{
    std::vector<SCandidate> candidates;
    const auto add = [&](const SChordEntry& e, std::uint32_t lane) {
        candidates.push_back({static_cast<std::uint32_t>(e.bar), static_cast<std::uint32_t>(e.tick),
                              static_cast<std::uint16_t>(lane),
                              static_cast<std::uint16_t>(e.lanes[lane - kFirstPlayLane])});
    };
    for (const auto& [tick, e] : chords) {
        const auto p = static_cast<std::uint32_t>(e.product);
        // 2 * 5 = 10, 3 * 4 = 12 and 2 * 3 * 4 * 5 = 120. This test has to come before the next
        // one, which would otherwise take 10 and 12 as small chords.
        if (p == 10 || p == 12 || p == 120)
            continue;
        // 20 parts the chord sizes: the largest product of two lanes is 4 * 5 = 20, the smallest
        // of three is 2 * 3 * 4 = 24.
        if (p <= 20) {
            for (std::uint32_t lane = kFirstPlayLane; lane < kFirstPlayLane + kPlayLaneCount; ++lane)
                if (e.lanes[lane - kFirstPlayLane] >= 0)
                    add(e, lane);
            continue;
        }
        // A held lane or a long-note end named here is no note to mark.
        const std::uint32_t lane = p % 12 == 0 ? p / 12 : p / 10;
        // Dividing out the mirrored pair leaves the odd lane: 24 / 12 = 2, 60 / 12 = 5, 30 / 10 =
        // 3, 40 / 10 = 4. Divisibility by 12 is tested first because 60 also divides by 10, which
        // would give 6. The range check must precede the array access, as a wrapped product can
        // yield any number.
        if (lane >= kFirstPlayLane && lane < kFirstPlayLane + kPlayLaneCount && e.lanes[lane - kFirstPlayLane] >= 0)
            add(e, lane);
    }
    return candidates;
}

} // namespace

// Collects the outcome of a load outside the members, so that a refusal part-way leaves the
// current chart as it was. The drawn flag says whether marks were chosen in this load or have to
// come from elsewhere.
struct CNewNote::SLoadedChart {
    SNoteChart chart;
    std::map<std::uint32_t, SChordEntry> chords;
    ReverseMarks marks{};
    bool drawn = false;
};

void CNewNote::SetDifficulty(std::uint8_t index)
{
    // An index past the end is lowered to the last difficulty and not rejected, so m_difficulty
    // stays a valid index into the per-difficulty arrays that ReadChart uses.
    if (index >= kDifficultyCount) {
        LOG_EVENT(1, ("difficulty " + std::to_string(index) + " is played as 2").c_str());
        index = kDifficultyCount - 1;
    }
    m_difficulty = index;
}

std::optional<std::string> CNewNote::GetChartFileName(const std::string& name)
{
    if (name.size() >= kNameLimit)
        return std::nullopt;
    // The last two characters are replaced, whatever they are: "abc.xx" becomes "abc.gn". A name
    // shorter than two characters becomes just "gn".
    return name.substr(0, name.size() >= 2 ? name.size() - 2 : 0) + "gn";
}

namespace {

// The chart file of a song entry's name, read whole.
NoteLoadError ReadChartFile(const std::string& name, std::string& fileName, std::vector<std::uint8_t>& bytes)
{
    const auto chartName = CNewNote::GetChartFileName(name);
    if (!chartName)
        return NoteLoadError::kNameTooLong;
    fileName = *chartName;
    CFileWin file;
    if (!file.Open(fileName))
        return NoteLoadError::kNoFile;
    bytes.resize(file.GetSize());
    // A short read gives the same error as a file that cannot be opened, so the caller never gets
    // a partly filled buffer with kNone.
    if (file.Read(bytes.data(), static_cast<std::uint32_t>(bytes.size())) != bytes.size())
        return NoteLoadError::kNoFile;
    return NoteLoadError::kNone;
}

} // namespace

NoteLoadResult CNewNote::LoadNote(const std::string& name, std::uint32_t songId, std::uint32_t /*unused*/,
                                  const NoteChartHeader& header)
{
    std::string fileName;
    std::vector<std::uint8_t> file;
    const NoteLoadError error = ReadChartFile(name, fileName, file);
    return error == NoteLoadError::kNone ? LoadChart(fileName, std::move(file), &header, songId) : Fail(error);
}

NoteLoadResult CNewNote::LoadNote(const std::string& name)
{
    std::string fileName;
    std::vector<std::uint8_t> file;
    const NoteLoadError error = ReadChartFile(name, fileName, file);
    return error == NoteLoadError::kNone ? LoadChart(fileName, std::move(file), nullptr, 0) : Fail(error);
}

NoteLoadResult CNewNote::LoadNoteFromMemory(std::vector<std::uint8_t> file, std::uint32_t songId,
                                            const NoteChartHeader& header)
{
    return LoadChart({}, std::move(file), &header, songId);
}

NoteLoadResult CNewNote::LoadNoteFromMemory(std::vector<std::uint8_t> file)
{
    return LoadChart({}, std::move(file), nullptr, 0);
}

NoteLoadResult CNewNote::LoadChart(std::string_view name, std::vector<std::uint8_t> file,
                                   const NoteChartHeader* roomHeader, std::uint32_t songId)
{
    // A room chart's header is the room state's; a tutorial chart's is read
    // off the file. Either way the descrambling works on copies, so a header
    // can verify the same file again.
    NoteChartHeader header;
    const bool roomForm = roomHeader != nullptr;
    if (roomForm) {
        header = *roomHeader;
        // In this form the file holds the body alone, while totalSize counts the header too. The
        // sum is made in 64 bits so that it cannot wrap and match by chance.
        if (std::uint64_t(file.size()) + NoteChartHeader::kSize != header.totalSize ||
            header.magic != kNoteChartMagic || header.version != kNoteChartVersion) {
            Report(__LINE__, kTextHeaderMismatch);
            return Fail(NoteLoadError::kHeaderMismatch);
        }
    } else {
        if (file.size() < NoteChartHeader::kSize ||
            !NoteChartHeader::FromBytes(std::span(file).first(NoteChartHeader::kSize), header) ||
            header.totalSize != file.size() || header.magic != kNoteChartMagic ||
            header.version != kNoteChartVersion)
            return Fail(NoteLoadError::kHeaderMismatch);
        // From here both forms are alike: file holds only the scrambled body. The header had to be
        // parsed before its bytes are dropped.
        file.erase(file.begin(), file.begin() + NoteChartHeader::kSize);
    }

    // The header block is verified before it is opened, since the body checksum and the
    // descrambling key are both taken from it.
    if (header.BlockCrc() != header.headerCrc) {
        if (roomForm)
            Report(__LINE__, kTextHeaderCrc);
        return Fail(NoteLoadError::kHeaderCrc);
    }
    const std::uint32_t multiplier = GetScrambleMultiplier();
    const NoteChartKeys keys = OpenNoteChartBlock(header, multiplier);
    // The stored checksum covers the body in its scrambled state, so it must be compared before
    // Descramble rewrites the buffer in place.
    if (Crc32(file.data(), file.size()) != keys.bodyCrc) {
        if (roomForm)
            Report(__LINE__, kTextBodyCrc);
        return Fail(NoteLoadError::kBodyCrc);
    }
    Descramble(keys.keyB, multiplier, file.data(), file.data() + file.size());

    SLoadedChart loaded;
    const NoteLoadResult read = ReadChart(name, file, roomForm ? std::optional(songId) : std::nullopt, loaded);
    if (!read)
        return read;

    const RoomRules rules = ReadRoomRules();
    if (rules.reverseKeys) {
        // Built only for reverse-key rooms; otherwise the map stays empty and also clears the one
        // from the previous chart below.
        loaded.chords = BuildChordMap(loaded.chart);
        if (rules.host)
            ChooseReverseMarks(loaded);
    }

    // Nothing can refuse the chart after this point, so the members are replaced together. The
    // mark and resolved arrays have one zeroed entry per note and are indexed by serial, so they
    // are sized after the chart has moved in.
    m_chart = std::move(loaded.chart);
    m_chordMap = std::move(loaded.chords);
    m_noteMarks.assign(m_chart.notes.size(), 0);
    m_noteResolved.assign(m_chart.notes.size(), 0);
    if (loaded.drawn)
        m_reverseMarks = loaded.marks;
    else
        KeepMarksOfChart();
    return {};
}

NoteLoadResult CNewNote::ReadChart(std::string_view name, const std::vector<std::uint8_t>& body,
                                   std::optional<std::uint32_t> songId, SLoadedChart& out) const
{
    ByteReader in(body);
    NoteChartInfo info;
    if (!info.Read(in)) {
        Report(__LINE__, kTextReadError);
        return Fail(NoteLoadError::kBadTag);
    }
    // Charts loaded without a room header pass no song id and skip this comparison.
    if (songId && info.songId != *songId) {
        Report(__LINE__, kTextSongMismatch);
        return Fail(NoteLoadError::kSongMismatch);
    }
    if (!info.HasChartTag()) {
        Report(__LINE__, kTextReadError);
        return Fail(NoteLoadError::kBadTag);
    }

    const std::size_t d = m_difficulty;
    const std::uint32_t barCount = info.barCount[d];
    // Has to precede the tables below, whose size is computed from barCount.
    if (barCount > kMaxNoteBars) {
        Refuse(__LINE__, name, std::to_string(barCount) + " bars");
        return Fail(NoteLoadError::kTooManyBars);
    }
    if (!IsTempo(info.bpm)) {
        Refuse(__LINE__, name, "starting tempo " + std::to_string(info.bpm));
        return Fail(NoteLoadError::kBadTempo);
    }

    SNoteChart& chart = out.chart;
    chart.info = info;
    chart.difficulty = static_cast<std::uint8_t>(d);
    chart.barCount = barCount;
    chart.noteCount = info.noteCount[d];
    chart.lengthValue = info.lengthValue[d];
    // One cell per bar and lane, row by row, holding an index into records or kNoRecord.
    // resultTable is laid out the same way over the key lanes and points into results.
    chart.barTable.assign(std::size_t(barCount + 1) * kNoteLaneCount, SNoteChart::kNoRecord);
    chart.resultTable.assign(std::size_t(barCount + 1) * kKeyLaneCount, SNoteChart::kNoRecord);

    const std::uint32_t recordCount = info.recordCount[d];
    // Every record takes at least its fixed part, so a count the data cannot
    // hold is refused before anything is set aside for it.
    if (!in.Seek(info.dataOffset[d]) || recordCount > in.Remaining() / NoteRecord::kFixedSize) {
        Refuse(__LINE__, name, std::to_string(recordCount) + " records at offset " + std::to_string(info.dataOffset[d]));
        return Fail(NoteLoadError::kBadRecord);
    }
    chart.records.reserve(recordCount);

    for (std::uint32_t r = 0; r < recordCount; ++r) {
        NoteRecord record;
        // __LINE__ expands inside the lambda, so all refusals made through it log the same line;
        // the record number and reason in the text tell them apart.
        const auto refuse = [&](const std::string& why) {
            Refuse(__LINE__, name, "record " + std::to_string(r) + ": " + why);
            return Fail(NoteLoadError::kBadRecord);
        };
        if (!record.Read(in))
            return refuse("values run past the file");
        if (record.bar > barCount)
            return refuse("bar " + std::to_string(record.bar));
        if (record.lane >= kNoteLaneCount)
            return refuse("lane " + std::to_string(record.lane));
        const std::size_t n = record.values.size();
        if (!NoteRecord::IsSlotCount(n))
            return refuse(std::to_string(n) + " slots");
        // Zero marks an empty slot in every lane, so it is skipped before the float checks, which
        // would refuse it.
        for (const std::uint32_t v : record.values) {
            if (v == 0)
                continue;
            if (record.lane == kBarLengthLane && !IsBarFraction(AsFloat(v)))
                return refuse("bar length " + std::to_string(AsFloat(v)));
            if (record.lane == kTempoLane && !IsTempo(AsFloat(v)))
                return refuse("tempo " + std::to_string(AsFloat(v)));
        }

        SNoteLaneRecord held;
        held.bar = record.bar;
        held.lane = record.lane;
        held.serials.assign(n, SNoteLaneRecord::kNoSerial);
        if (IsPlayLane(record.lane)) {
            for (std::size_t i = 0; i < n; ++i) {
                if (record.values[i] == 0)
                    continue;
                if (chart.notes.size() >= kMaxNotes) {
                    Refuse(__LINE__, name, "more than " + std::to_string(kMaxNotes) + " notes");
                    return Fail(NoteLoadError::kBadNoteCount);
                }
                // The serial is the note's position in chart.notes, so serials run without gaps in
                // file order, then slot order. It must be taken before the push.
                held.serials[i] = static_cast<std::int32_t>(chart.notes.size());
                // Slots divide the bar evenly: in a record of 4, slot 2 falls on tick 2 *
                // (kTicksPerBar / 4), half-way through the bar.
                chart.notes.push_back({record.bar, record.lane,
                                       static_cast<std::uint16_t>(i * (kTicksPerBar / n))});
            }
        }
        if (IsKeyLane(record.lane)) {
            const std::size_t keyLane = record.lane - kFirstPlayLane;
            chart.resultTable[std::size_t(record.bar) * kKeyLaneCount + keyLane] =
                static_cast<std::int32_t>(chart.results.size());
            chart.results.push_back({record.bar, std::vector<std::uint16_t>(n, 0)});
            // Keeps the first non-zero value the lane has in file order; records with only empty
            // slots leave it 0, so a later record can still fill it.
            if (chart.firstValues[keyLane] == 0) {
                const auto first = std::find_if(record.values.begin(), record.values.end(),
                                                [](std::uint32_t v) { return v != 0; });
                if (first != record.values.end())
                    chart.firstValues[keyLane] = *first;
            }
        }
        // The values are moved out here, after their last use above; record.values must not be
        // read past this line.
        held.values = std::move(record.values);
        // The index is taken before the push below. If a second record names the same bar and
        // lane, the cell points to the later one.
        chart.barTable[std::size_t(held.bar) * kNoteLaneCount + held.lane] =
            static_cast<std::int32_t>(chart.records.size());
        chart.highestLane = std::max(chart.highestLane, held.lane);
        chart.records.push_back(std::move(held));
    }

    // Only filled slots of the playing lanes are counted, and the start and end of a long note
    // count as two.
    if (chart.notes.size() != chart.noteCount) {
        Refuse(__LINE__, name,
               std::to_string(chart.notes.size()) + " notes where the info counts " + std::to_string(chart.noteCount));
        return Fail(NoteLoadError::kBadNoteCount);
    }
    return {};
}

void CNewNote::ChooseReverseMarks(SLoadedChart& loaded) const
{
    std::vector<SCandidate> candidates = CollectCandidates(loaded.chords);
    loaded.marks.fill(kNoMark);
    // The number of marks grows with difficulty: 20, 40 and 60 for 0, 1 and 2. With fewer
    // candidates the loop stops early and the remaining marks stay kNoMark.
    const std::size_t count = 20u * (loaded.chart.difficulty + 1u);
    auto& random = GlobalRandom();
    for (std::size_t k = 0; k < count && !candidates.empty(); ++k) {
        const std::size_t r = random() % candidates.size();
        loaded.marks[k] = candidates[r].serial;
        // Removes the drawn candidate by putting the last one in its place, so no note is marked
        // twice and nothing has to be shifted. If the last one was drawn, the swap changes
        // nothing.
        std::swap(candidates[r], candidates.back());
        candidates.pop_back();
    }
    // Set even when there were no candidates, so LoadChart takes over the empty set of marks and
    // does not call KeepMarksOfChart.
    loaded.drawn = true;
}
