/*
 * Composes a song from a plan and turns it into playable charts. `Compose` lays out the bars with
 * their tempo, part and chord and then writes the melody over them; the charting functions read
 * both, so it has to run first. They place taps and long notes through a `LevelBuilder`, which
 * refuses or moves notes that break its rules on lanes and feet, and leave the extra last bar
 * empty. `ChartRecords` then packs the finished levels into records by bar and lane, and
 * `ChartLevels` rates them by their note density. Chance comes solely from generators seeded by
 * the plan, so the same plan gives the same song.
 */
#include "tools/sampleinstall/SongCharts.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <map>
#include <numeric>
#include <set>
#include <tuple>

namespace songs {

namespace {

// Four steps make a beat of 48 ticks, and sixteen a full bar of 192.
constexpr int kTicksPerStep = 12; // a sixteenth

// A xorshift generator of 32 bits. Unlike the distributions of the standard library, its numbers
// do not depend on the compiler's library, so a seed gives the same tune everywhere.
class Random {
public:
    // The multiplication spreads neighbouring seeds apart, and the + 1 gives seed 0 a usable
    // start: a xorshift state of zero would stay zero.
    explicit Random(std::uint32_t seed) : m_state(seed * 2654435761u + 1) {}
    std::uint32_t Next()
    {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        return m_state;
    }
    // The top 24 bits give a value from 0 up to but not including 1, so a chance of 0 in
    // `OnsetChance` can never be met.
    double Unit() { return double(Next() >> 8) / double(1u << 24); }
    // The result is 0 to n - 1; n must be positive, as it is the divisor.
    int Below(int n) { return int(Next() % std::uint32_t(n)); }

private:
    std::uint32_t m_state;
};

// The % of C++ keeps the sign, so -3 % 4 is -3; adding m and reducing again gives 1. Melody
// degrees go down to -3, and lanes and scale tables are indexed with the result.
int PositiveMod(int v, int m) { return ((v % m) + m) % m; }

// Four bars of intro and four of outro around phrases of eight, verses and
// choruses in turn; the second half of the last verse before the end breaks
// down.
Part PartOf(int bar, int barCount)
{
    if (bar >= barCount)
        return Part::Tail;
    // The intro is tested before the outro, so in a song of fewer than eight bars the intro wins:
    // with six bars, 0 to 3 are intro and 4 and 5 outro.
    if (bar < 4)
        return Part::Intro;
    if (bar >= barCount - 4)
        return Part::Outro;
    // The phrase count is rounded up. With 40 bars, 32 lie in the middle and make four phrases:
    // verse 4-11, chorus 12-19, verse 20-27, chorus 28-35. Phrase 2 is phrases - 2, so its bars
    // 24-27 are the break. An odd phrase count puts phrases - 2 on a chorus, which has already
    // returned, and the song has no break.
    const int middle = bar - 4, phrases = (barCount - 8 + 7) / 8, phrase = middle / 8;
    if (phrase % 2 == 1)
        return Part::Chorus;
    return phrase == phrases - 2 && middle % 8 >= 4 ? Part::Break : Part::Verse;
}

// How likely a melody note is on a sixteenth: beats, eighths off the beat,
// sixteenths between.
double OnsetChance(Part part, int step)
{
    static const double kChorus[3] = {0.95, 0.7, 0.3}, kVerse[3] = {0.85, 0.45, 0.14}, kOutro[3] = {0.75, 0.3, 0.05};
    // The kind indexes the chance tables: step 4 is a beat (0), step 6 an off-beat eighth (1),
    // step 7 a sixteenth (2).
    const int kind = step % 4 == 0 ? 0 : step % 2 == 0 ? 1 : 2;
    switch (part) {
    case Part::Chorus:
        return kChorus[kind];
    case Part::Break:
        return step % 8 == 0 ? 0.7 : 0;
    case Part::Outro:
        return kOutro[kind];
    case Part::Verse:
        return kVerse[kind];
    default:
        return 0;
    }
}

void WriteMelody(Song& song)
{
    // The degree lives outside the loop because an outro bar may start without a note on step 0;
    // its first note then moves on from the last pitch of the bar before.
    int degree = song.plan.progression[0];
    for (std::size_t b = 0; b < song.bars.size(); ++b) {
        const Bar& bar = song.bars[b];
        if (bar.part == Part::Intro || bar.part == Part::Tail)
            continue;
        // Bars eight apart share their rhythm and tune, so phrases repeat.
        Random random(song.plan.seed * 977 + std::uint32_t(bar.part) * 131 + std::uint32_t((int(b) - 4) % 8));
        // The whole rhythm is drawn before any pitch. A forced note on step 0 short-circuits the
        // test and uses up no number, so reordering this condition would change the tunes.
        std::vector<int> onsets;
        for (int step = 0; step < bar.Steps(); ++step)
            if ((step == 0 && bar.part != Part::Outro) || random.Unit() < OnsetChance(bar.part, step))
                onsets.push_back(step);
        for (std::size_t i = 0; i < onsets.size(); ++i) {
            const int step = onsets[i];
            if (step == 0) {
                // The downbeat lands on the root, third or fifth of the bar's chord, counted in
                // scale degrees, and a chorus lifts it by two more. With chord degree 3 and tone
                // 2, a chorus starts on degree 7, the keynote an octave up.
                const int tones[3] = {0, 2, 4};
                degree = bar.chordDegree + tones[random.Below(3)] + (bar.part == Part::Chorus ? 2 : 0);
            } else {
                const int moves[4] = {-2, -1, 1, 2};
                // Other notes step one or two degrees from the last one. The clamp holds the tune
                // between -3 and 11; at the limit a further step outwards repeats the note.
                degree = std::clamp(degree + moves[random.Below(4)], -3, 11);
            }
            // A note lasts until the next onset or the bar's end, but at most a beat, or two in a
            // break. Onsets 0, 2 and 12 in a full bar give lengths 2, 4 and 4. Notes are added by
            // bar and then step, an order that `LaneAt` relies on.
            const int next = i + 1 < onsets.size() ? onsets[i + 1] : bar.Steps();
            const int longest = bar.part == Part::Break ? 8 : 4;
            song.melody.push_back({int(b), step, std::min(next - step, longest), degree});
        }
    }
}

// ---- Charts

// A level being charted. Two feet: at no tick are more than two arrows
// pressed or held, unless the level says otherwise.
struct LevelBuilder {
    // Held by reference, so the song must outlive the builder. The callers fill the fields by
    // position, which makes their order part of the interface.
    const Song& song;
    Level notes;
    // The lanes long notes hold, with the absolute ticks they hold them.
    std::vector<std::tuple<int, int, int>> holds;
    // The most lanes that may be down at once; `ChartDense` raises it to 4.
    int feet = 2;

    int Limit(int bar) const
    {
        // A fraction of 0 stands for a full bar. The result is the first tick that is too late:
        // 144 for a bar cut to 0.75.
        const Bar& b = song.bars[std::size_t(bar)];
        return b.fraction != 0 ? int(b.fraction * kTicksPerBar) : int(kTicksPerBar);
    }
    // Cut bars count at full length too, so these numbers serve to compare positions and are no
    // measure of time.
    static int Absolute(int bar, int tick) { return bar * int(kTicksPerBar) + tick; }
    bool Held(int lane, int from, int to) const
    {
        // Both ends count as held, so a tap on the very tick where a long note ends is refused
        // that lane.
        for (const auto& [l, start, end] : holds)
            if (l == lane && from <= end && to >= start)
                return true;
        return false;
    }
    bool Taken(int bar, int tick, int lane) const
    {
        return std::any_of(notes.begin(), notes.end(),
                           [&](const ChartNote& n) { return n.bar == bar && n.tick == tick && n.lane == lane; });
    }
    int Pressed(int bar, int tick) const
    {
        const int at = Absolute(bar, tick);
        // Ordinary notes are counted from the list and long ones from `holds`. Counting the start
        // notes here as well would make a long note weigh double on its first tick.
        int count = int(std::count_if(notes.begin(), notes.end(), [&](const ChartNote& n) {
            return n.bar == bar && n.tick == tick && n.kind == NoteValue::kOrdinary;
        }));
        for (const auto& [l, start, end] : holds)
            count += at >= start && at <= end ? 1 : 0;
        return count;
    }
    // A note goes where no long note holds its lane, before its bar's cut;
    // a lane already taken at that tick moves it to the next free lane.
    void Tap(int bar, int tick, int lane)
    {
        // A tap past the bar's cut or beyond the feet is dropped silently, so charters may ask for
        // more than fits.
        if (tick >= Limit(bar) || Pressed(bar, tick) >= feet)
            return;
        // The search wraps around: a wanted lane 3 that is held or taken tries 0, then 1, then 2.
        // If none is free, nothing is added.
        for (int i = 0; i < 4; ++i) {
            const int l = (lane + i) % 4, at = Absolute(bar, tick);
            if (!Held(l, at, at) && !Taken(bar, tick, l)) {
                notes.push_back({bar, tick, l, NoteValue::kOrdinary});
                return;
            }
        }
    }
    void TapIfFree(int bar, int tick, int lane)
    {
        // Stricter than `Tap`: a single tap or running long note at this tick is enough to leave
        // it out.
        if (Pressed(bar, tick) == 0)
            Tap(bar, tick, lane);
    }
    // A long note from (bar, tick) for `ticks`, kept inside whole bars.
    void Hold(int bar, int tick, int lane, int ticks)
    {
        // The loop walks the bars the note touches and gives up if one is cut or is the closing
        // bar. A note that ends exactly on a bar line also touches the next bar, as its end is
        // written there at tick 0.
        const int from = Absolute(bar, tick), to = from + ticks;
        for (int b = bar; b <= to / int(kTicksPerBar); ++b)
            if (b >= int(song.bars.size()) - 1 || song.bars[std::size_t(b)].fraction != 0)
                return;
        // Feet are counted at the starting tick. Later taps see the hold through `Pressed`, so
        // charters place a bar's long note before its taps. These refusals come before the erasing
        // below, so a refused note leaves the taps alone.
        if (Held(lane, from, to) || Pressed(bar, tick) >= feet)
            return;
        // Taps already in the held stretch give way.
        notes.erase(std::remove_if(notes.begin(), notes.end(),
                                   [&](const ChartNote& n) {
                                       const int at = Absolute(n.bar, n.tick);
                                       return n.lane == lane && at >= from && at <= to;
                                   }),
                    notes.end());
        // The stretch goes into `holds` for the later checks, and its two ends into the notes for
        // the chart; both are needed.
        holds.emplace_back(lane, from, to);
        notes.push_back({bar, tick, lane, NoteValue::kLongStart});
        notes.push_back({to / int(kTicksPerBar), to % int(kTicksPerBar), lane, NoteValue::kLongEnd});
    }
    Level Take()
    {
        // Notes arrive out of order, as a long note's end is added before the taps it spans; this
        // puts them by bar, tick and lane.
        std::sort(notes.begin(), notes.end(), [](const ChartNote& a, const ChartNote& b) {
            return std::tie(a.bar, a.tick, a.lane) < std::tie(b.bar, b.tick, b.lane);
        });
        // The list is moved out, so the builder is finished after this call.
        return std::move(notes);
    }
};

// Where the feet go when the tune gives no lead: a walk across the arrows.
constexpr int kStream[6] = {0, 1, 2, 3, 2, 1};

// The melody's notes in a bar.
std::vector<MelodyNote> MelodyOf(const Song& song, int bar)
{
    std::vector<MelodyNote> out;
    for (const MelodyNote& n : song.melody)
        if (n.bar == bar)
            out.push_back(n);
    return out;
}

// The lane of a tune's degree: stepwise tunes walk across the arrows, and
// each pair of bars shifts the walk.
int LaneOf(int degree, int bar) { return PositiveMod(degree + bar / 2, 4); }

// The lane of what sounds at a step: the melody note begun last, else the
// chord.
int LaneAt(const Song& song, int bar, int step)
{
    // Without a melody note so far in this bar the lane comes from the walk: bar 5, step 8 gives
    // (20 + 2) % 6 = 4, which is lane 2. In the loop below later matches overwrite earlier ones,
    // so the last note begun wins.
    int lane = kStream[(bar * 4 + step / 4) % 6];
    for (const MelodyNote& n : song.melody)
        if (n.bar == bar && n.step <= step)
            lane = LaneOf(n.degree, bar);
    return lane;
}

// A jump: the outer arrows (pair 0) or the inner ones (pair 1).
void Chord(LevelBuilder& level, int bar, int tick, int pair)
{
    // Pair 0 gives lanes 0 and 3, pair 1 lanes 1 and 2. Both go through `Tap`, so a lane in use
    // can still shift or drop one of them.
    level.Tap(bar, tick, pair);
    level.Tap(bar, tick, 3 - pair);
}

// The first level keeps to the beat: one tap on each, or on beats 0 and 2 alone in the intro,
// break and outro.
Level Beats(const Song& song)
{
    LevelBuilder level{song, {}, {}};
    int previous = -1, repeats = 0;
    for (int b = 0; b + 1 < int(song.bars.size()); ++b) {
        const Bar& bar = song.bars[std::size_t(b)];
        const bool sparse = bar.part == Part::Intro || bar.part == Part::Outro || bar.part == Part::Break;
        for (int beat = 0; beat < bar.beats; ++beat) {
            if (sparse && beat % 2 == 1)
                continue;
            int lane = LaneAt(song, b, beat * 4);
            // No more than two of a lane in a row.
            repeats = lane == previous ? repeats + 1 : 0;
            // Wanted lanes 1, 1, 1 bring the count to 2 at the third, which goes to lane 3
            // instead. `previous` then takes the lane moved to, so the next comparison is with
            // what was really charted.
            if (repeats >= 2) {
                lane = (lane + 2) % 4;
                repeats = 0;
            }
            previous = lane;
            level.Tap(b, beat * 48, lane);
        }
    }
    return level.Take();
}

// The second level follows the melody on eighths, and on whole beats in a break. The intro has no
// melody, so it taps the beats along the walk.
Level Eighths(const Song& song)
{
    LevelBuilder level{song, {}, {}};
    for (int b = 0; b + 1 < int(song.bars.size()); ++b) {
        const Bar& bar = song.bars[std::size_t(b)];
        if (bar.part == Part::Intro) {
            for (int beat = 0; beat < bar.beats; ++beat)
                level.Tap(b, beat * 48, LaneAt(song, b, beat * 4));
            continue;
        }
        if (bar.part == Part::Chorus)
            Chord(level, b, 0, b % 2);
        for (const MelodyNote& n : MelodyOf(song, b)) {
            if (n.step % 2 != 0 || (bar.part == Part::Break && n.step % 4 != 0))
                continue;
            // The jump on this tick already takes both feet and stands in for the melody note.
            if (bar.part == Part::Chorus && n.step == 0)
                continue;
            level.Tap(b, n.step * kTicksPerStep, LaneOf(n.degree, b));
        }
    }
    return level.Take();
}

// The third level charts the melody down to sixteenths and adds long notes. A tune note that wants
// the held lane moves on: with lane 1 held over ticks 0 to 96, a note for lane 1 at tick 48 goes
// to lane 2.
Level Sixteenths(const Song& song)
{
    LevelBuilder level{song, {}, {}};
    for (int b = 0; b + 1 < int(song.bars.size()); ++b) {
        const Bar& bar = song.bars[std::size_t(b)];
        switch (bar.part) {
        case Part::Intro:
            for (int eighth = 0; eighth < bar.beats * 2; ++eighth)
                level.Tap(b, eighth * 24, kStream[(b * 8 + eighth) % 6]);
            // This continues the bar loop, not the switch, and so skips the melody part below.
            continue;
        case Part::Verse:
            // Every other bar holds the chord's arrow for two beats while
            // the tune goes on around it.
            if ((b - 4) % 2 == 0)
                level.Hold(b, 0, PositiveMod(bar.chordDegree + 1, 4), 96);
            break;
        case Part::Chorus:
            Chord(level, b, 0, b % 2);
            break;
        case Part::Break:
            // Three beats on one arrow, which moves one lane on with each bar; the sparse tune of
            // the break fits around it with the other foot.
            level.Hold(b, 0, b % 4, 144);
            break;
        default:
            break;
        }
        for (const MelodyNote& n : MelodyOf(song, b)) {
            if (bar.part == Part::Outro && n.step % 2 != 0)
                continue;
            if (bar.part == Part::Chorus && n.step == 0)
                continue;
            level.Tap(b, n.step * kTicksPerStep, LaneOf(n.degree, b));
        }
        // A roll across the four arrows closes every second chorus bar.
        if (bar.part == Part::Chorus && b % 2 == 1)
            for (int step = 12; step < 16; ++step)
                level.TapIfFree(b, step * kTicksPerStep, step - 12);
    }
    return level.Take();
}

// Bar lengths and tempos share the 32-bit value field of the notes, so the float's bits are stored
// unchanged, not rounded to a whole number.
std::uint32_t FloatBits(float f) { return std::bit_cast<std::uint32_t>(f); }

// The smallest slot count that holds the ticks.
std::size_t SlotsFor(const std::vector<int>& ticks)
{
    // The widest spacing that meets every tick is their common divisor with the bar. Ticks 0, 48
    // and 72 in a bar of 192 give 24, hence 8 slots; tick 0 alone leaves one slot, as gcd(n, 0) is
    // n.
    int step = int(kTicksPerBar);
    for (int t : ticks)
        step = std::gcd(step, t);
    return kTicksPerBar / std::size_t(step);
}

} // namespace

double Song::ScaleHz(int degree, int octaveShift) const
{
    static const int kMajor[7] = {0, 2, 4, 5, 7, 9, 11}, kMinor[7] = {0, 2, 3, 5, 7, 8, 10};
    // Rounding down keeps degrees below the keynote in the octave beneath: degree -3 is octave -1,
    // place 4, so 7 - 12 = -5 semitones in major.
    const int octave = int(std::floor(double(degree) / 7)), inScale = PositiveMod(degree, 7);
    const int semitone = (plan.minor ? kMinor : kMajor)[inScale] + 12 * (octave + octaveShift);
    // Keys are counted as MIDI notes, where 69 is the A of 440 Hz: key 60 at degree 0 gives about
    // 261.6 Hz.
    return 440.0 * std::pow(2.0, (plan.key + semitone - 69) / 12.0);
}

Song Compose(const SongPlan& plan)
{
    Song song;
    song.plan = plan;
    double at = 0, bpm = plan.bpm;
    // The loop includes `barCount` itself, which adds one closing bar that `PartOf` marks as the
    // tail.
    for (int b = 0; b <= plan.barCount; ++b) {
        Bar bar;
        bar.start = at;
        // The tempo is switched before the bar takes it over, so the change holds from this bar's
        // start to the end of the song.
        if (b == plan.tempoBar) {
            bpm = plan.tempo;
            bar.tempoChange = true;
        }
        bar.bpm = bpm;
        // Beats and fraction describe the same cut, three of four beats, and have to be changed
        // together.
        if (b == plan.shortBar) {
            bar.beats = 3;
            bar.fraction = 0.75f;
        }
        bar.part = PartOf(b, plan.barCount);
        bar.chordDegree = plan.progression[std::size_t(b % 4)];
        at += bar.Seconds();
        song.bars.push_back(bar);
    }
    // The melody needs the finished bars, since it reads their parts, chords and lengths.
    WriteMelody(song);
    return song;
}

std::array<Level, kDifficultyCount> ChartSong(const Song& song)
{
    return {Beats(song), Eighths(song), Sixteenths(song)};
}

std::array<Level, kDifficultyCount> ChartTutorial(const Song& song, int lesson)
{
    LevelBuilder level{song, {}, {}};
    for (int b = 0; b + 1 < int(song.bars.size()); ++b) {
        const Bar& bar = song.bars[std::size_t(b)];
        for (int beat = 0; beat < bar.beats; ++beat) {
            const int tick = beat * 48;
            // From bar 4 lesson 1 adds off-beat eighths two lanes away from the beat, and from bar
            // 2 lesson 2 turns beats 0 and 2 into jumps, outer and inner in turn. Other numbers
            // teach long notes: in bar 2 lane 2 is held to tick 96, beat 1 stays empty, and the
            // tap wanted on lane 2 at beat 2 moves to lane 3, as the hold still covers that tick.
            switch (lesson) {
            case 0:
                // Left and right first, then all four in turn.
                level.Tap(b, tick, b < 4 ? (beat % 2) * 3 : (b * 4 + beat) % 4);
                break;
            case 1:
                level.Tap(b, tick, (b + beat) % 4);
                if (b >= 4)
                    level.Tap(b, tick + 24, (b + beat + 2) % 4);
                break;
            case 2:
                if (beat % 2 == 0 && b >= 2)
                    Chord(level, b, tick, (b + beat / 2) % 2);
                else
                    level.Tap(b, tick, (b + beat) % 4);
                break;
            default:
                if (beat == 0 && b >= 2)
                    level.Hold(b, 0, b % 4, 96);
                else if (beat >= 2 || b < 2)
                    level.Tap(b, tick, (b + beat + 2) % 4);
                break;
            }
        }
    }
    const Level one = level.Take();
    return {one, one, one};
}

std::array<Level, kDifficultyCount> ChartDense(const Song& song)
{
    // For the keyboard's hands rather than feet.
    LevelBuilder level{song, {}, {}, 4};
    for (int b = 0; b + 1 < int(song.bars.size()); ++b) {
        const int held = b % 4;
        // The hold runs up to and including step 14. A cut bar refuses it, and its taps stop at
        // the cut.
        level.Hold(b, 0, held, 168);
        for (int step = 0; step < 16; ++step) {
            const int tick = step * kTicksPerStep;
            // The offset 1 to 3 runs through the three lanes beside the held one. Beats add a
            // second tap, which `Tap` moves if needed: on step 8 it wants the held lane and goes
            // to the next one.
            level.Tap(b, tick, (held + 1 + step % 3) % 4);
            if (step % 4 == 0)
                level.Tap(b, tick, (held + 2 + step / 4) % 4);
        }
    }
    const Level one = level.Take();
    return {one, one, one};
}

std::array<std::vector<NoteRecord>, kDifficultyCount> ChartRecords(const Song& song,
                                                                   const std::array<Level, kDifficultyCount>& levels)
{
    std::array<std::vector<NoteRecord>, kDifficultyCount> out;
    for (std::size_t d = 0; d < kDifficultyCount; ++d) {
        // (bar, chart lane) -> the ticks and values of its notes.
        std::map<std::pair<int, int>, std::vector<std::pair<int, std::uint32_t>>> cells;
        // Every difficulty starts the music with a note of its own at the very beginning of bar 0.
        cells[{0, kFirstSoundLane}].push_back({0, NoteValue::Make(NoteValue::kMusicStartSound).raw});
        for (std::size_t b = 0; b < song.bars.size(); ++b) {
            const Bar& bar = song.bars[b];
            if (bar.fraction != 0)
                cells[{int(b), kBarLengthLane}].push_back({0, FloatBits(bar.fraction)});
            if (bar.tempoChange)
                cells[{int(b), kTempoLane}].push_back({0, FloatBits(float(bar.bpm))});
        }
        for (const ChartNote& n : levels[d]) {
            // Each lane has its own key sound.
            const std::uint16_t sound = std::uint16_t(n.lane + 1);
            cells[{n.bar, kFirstPlayLane + n.lane}].push_back({n.tick, NoteValue::Make(sound, n.kind).raw});
        }
        // The map is sorted by bar and then lane, and the records come out in that order.
        for (const auto& [place, values] : cells) {
            std::vector<int> ticks;
            for (const auto& v : values)
                ticks.push_back(v.first);
            const std::size_t slots = SlotsFor(ticks);
            NoteRecord record;
            record.bar = std::uint32_t(place.first);
            record.lane = std::uint16_t(place.second);
            // A value of 0 marks an empty slot. The slot width divides each tick, so the index is
            // exact: with 8 slots in 192 ticks, tick 72 goes to slot 3.
            record.values.assign(slots, 0);
            for (const auto& [tick, value] : values)
                record.values[std::size_t(tick) / (kTicksPerBar / slots)] = value;
            out[d].push_back(std::move(record));
        }
    }
    return out;
}

// Entries are counted, so a long note adds two, its start and its end.
std::uint32_t CountNotes(const Level& level) { return std::uint32_t(level.size()); }

std::array<std::uint16_t, kDifficultyCount> ChartLevels(const Song& song,
                                                        const std::array<Level, kDifficultyCount>& levels)
{
    std::array<std::uint16_t, kDifficultyCount> out{};
    for (std::size_t d = 0; d < kDifficultyCount; ++d) {
        // The song's playing time is the divisor and must not be zero.
        const double perSecond = double(CountNotes(levels[d])) / song.PlaySeconds();
        // Four notes a second give 4 * 1.5 = 6. Each further difficulty is then raised to at least
        // one above the last, until the cap of 10: three equal levels at two notes a second come
        // out as 3, 4 and 5.
        int level = std::clamp(int(std::lround(perSecond * 1.5)), 1, 10);
        if (d > 0)
            level = std::max(level, out[d - 1] + 1);
        out[d] = std::uint16_t(std::min(level, 10));
    }
    return out;
}

} // namespace songs
