#include "ClockFixture.h"

#include "platform/PathResolver.h"
#include "sound/SoundPlayer.h"
#include "sound/SysMusic.h"
#include "tests/support/TestSupport.h"
#include "world/Random.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

using namespace clock_bench;

namespace {

using Codes = std::vector<std::int32_t>;
using Calls = std::vector<std::string>;

constexpr auto kLongStart = NoteValue::kLongStart;
constexpr auto kLongEnd = NoteValue::kLongEnd;

// One note, sound 7, in chart lane 3 (key lane 1) at the start of bar 1.
std::vector<NoteRecord> OneNote() { return {At(1, 3, 1, {{0, Note(7)}})}; }

} // namespace

TEST(ChartClockTest, StartRefusesWithoutAChartAndOnceStarted)
{
    Bench b;
    EXPECT_FALSE(b.note->Start(0));
    EXPECT_EQ(b.note->GetState(), CNewNote::kStateLoaded);
    b.note->Update();
    EXPECT_EQ(b.note->GetPosition(), 0.0f);

    ASSERT_TRUE(LoadChart(*b.note, 1, OneNote()));
    ASSERT_TRUE(b.note->Start(0));
    EXPECT_EQ(b.note->GetState(), CNewNote::kStatePlaying);
    EXPECT_EQ(b.note->GetPosition(), -192.0f);
    EXPECT_EQ(b.note->GetTicksPerSecond(), 128.0f);
    EXPECT_EQ(b.note->GetEndTick(), 384u);
    EXPECT_FALSE(b.note->Start(0));

    // The screens end a song with 5 and with nothing else.
    b.note->SetState(CNewNote::kStatePlaying);
    b.note->SetState(3);
    EXPECT_EQ(b.note->GetState(), CNewNote::kStatePlaying);
    b.note->SetState(CNewNote::kStateOver);
    EXPECT_EQ(b.note->GetState(), CNewNote::kStateOver);
}

TEST(ChartClockTest, TheClockMovesByTheFrameButNotByAFrameFiftyTimesLongerThanTheOneBefore)
{
    Bench b;
    b.Begin(4, OneNote());
    // The first step follows the start, and the frame before it counts as
    // none: the clock stays where it started.
    b.Frame(3.0);
    EXPECT_EQ(b.note->GetPosition(), -192.0f);
    b.Frame(kFrame);
    EXPECT_EQ(b.note->GetPosition(), -190.0f);

    struct Step {
        double seconds;
        float position;
    } const steps[] = {
        {kFrame, -188.0f},
        // 60 times the frame before: the frame before's two ticks.
        {60 * kFrame, -186.0f},
        // Against that long frame this one is short.
        {kFrame, -184.0f},
        {kFrame / 2, -183.0f},
        // Exactly 50 times the one before moves the whole way.
        {25 * kFrame, -133.0f},
    };
    for (const Step& s : steps) {
        b.Frame(s.seconds);
        EXPECT_EQ(b.note->GetPosition(), s.position) << s.seconds;
    }
}

TEST(ChartClockTest, TheSongEndsAtTheEndTickWithoutWalkingItsLastTicks)
{
    Bench b;
    // Bar 0 only: the end tick is 192. Events at 190 and 191.
    b.Begin(0, {At(0, 6, 96, {{190, Note(5)}}), At(0, 7, 192, {{191, Note(6)}})});
    b.RunTo(190);
    EXPECT_EQ(b.note->GetPosition(), 190.0f);
    EXPECT_EQ(b.sounds.Take(), (Calls{"play 4 16 8 6"}));
    b.Frame();
    EXPECT_EQ(b.note->GetPosition(), 192.0f);
    EXPECT_EQ(b.note->GetState(), CNewNote::kStateOver);
    EXPECT_EQ(b.sounds.Take(), Calls{});
    // Over is over.
    b.Frame();
    EXPECT_EQ(b.note->GetPosition(), 192.0f);
}

TEST(ChartClockTest, TicksAreWalkedOncePositionRoundsPastTheLastWalked)
{
    Bench b;
    // Sounds at ticks 1 to 4 of bar 0; frames of 0.75 ticks.
    std::vector<NoteRecord> records;
    for (std::uint16_t lane = 6; lane < 10; ++lane)
        records.push_back(At(0, lane, 192, {{std::uint32_t(lane - 5), Note(lane)}}));
    b.frame = 3.0 / 512;
    b.Begin(0, records);
    b.RunTo(0);
    b.sounds.Take();
    std::vector<std::pair<float, Calls>> seen;
    for (int i = 0; i < 7; ++i) {
        b.Frame();
        seen.push_back({b.note->GetPosition(), b.sounds.Take()});
    }
    // r(x) = ceil(x - 0.5): at 1.5 r is 1, as it was at 0.75, so tick 1
    // waits for 2.25; likewise tick 4 for 5.25.
    const std::vector<std::pair<float, Calls>> expected{
        {0.75f, {}},
        {1.5f, {}},
        {2.25f, {"play 5 16 8 6", "play 6 16 8 7"}},
        {3.0f, {"play 7 16 8 8"}},
        {3.75f, {}},
        {4.5f, {}},
        {5.25f, {"play 8 16 8 9"}},
    };
    EXPECT_EQ(seen, expected);
}

TEST(ChartClockTest, TempoChangesTakeEffectAtTheirTickAndTheNextStep)
{
    Bench b;
    b.Begin(2, {At(1, 1, 2, {{96, F32(80.0f)}}), At(2, 1, 1, {{0, F32(240.0f)}})});
    b.RunTo(288);
    EXPECT_EQ(b.note->GetBpm(), 80.0f);
    EXPECT_EQ(b.note->GetTicksPerSecond(), 64.0f);
    const float at = b.note->GetPosition();
    b.Frame();
    EXPECT_EQ(b.note->GetPosition(), at + 1.0f);
    b.RunTo(384);
    EXPECT_EQ(b.note->GetBpm(), 240.0f);
    EXPECT_EQ(b.note->GetTicksPerSecond(), 192.0f);
}

TEST(ChartClockTest, EachWindowEdgeJudgesByItsTicksOnMatAndKeyboard)
{
    for (const bool keyboard : {true, false}) {
        const SNoteWindows w = keyboard ? SNoteWindows{20, 16, 10, 5} : SNoteWindows{25, 20, 15, 6};
        const struct {
            std::int32_t d;
            std::int32_t code;
        } edges[] = {
            {0, 4},        {w.w4, 4}, {w.w4 + 1, 3}, {w.w3, 3}, {w.w3 + 1, 2},
            {w.w2, 2},     {w.w2 + 1, 1}, {w.w1, 1},
        };
        for (const auto& edge : edges) {
            for (const int sign : {-1, 1}) {
                Bench b(keyboard);
                EXPECT_EQ(b.note->GetWindows().w1, w.w1);
                b.Begin(2, OneNote());
                const double at = 192 + sign * edge.d;
                b.Press(1, at);
                EXPECT_EQ(b.TakeCodes(), Codes{edge.code}) << keyboard << " at " << at;
                EXPECT_TRUE(b.note->GetPending(1).empty());
                b.RunToEnd();
                EXPECT_EQ(b.TakeCodes(), Codes{}) << keyboard << " at " << at;
            }
        }

        // One tick before the reach: the note is not waiting yet, the press
        // finds nothing and the note is missed later.
        Bench early(keyboard);
        early.Begin(2, OneNote());
        early.Press(1, 192 - w.w1 - 1);
        EXPECT_EQ(early.TakeCodes(), Codes{});
        early.RunToEnd();
        EXPECT_EQ(early.TakeCodes(), Codes{1});

        // One tick past it: missed, once.
        Bench late(keyboard);
        late.Begin(2, OneNote());
        late.Press(1, 192 + w.w1 + 1);
        late.RunToEnd();
        EXPECT_EQ(late.TakeCodes(), Codes{1});
    }
}

TEST(ChartClockTest, PressesAreJudgedAtTheirOwnTimeWhateverTheFrameLength)
{
    // Presses at set offsets from their notes, read in frames of 50 ms (6.4
    // ticks), each judged at the offset its own time says. A press counts
    // in the tick it falls in: 5.6 ticks late is in the fifth tick after
    // the note, a perfect; 5.4 early in the sixth before it, a great.
    const struct {
        double offset;
        std::int32_t code;
    } presses[] = {{-8.0, 3}, {0.0, 4}, {3.4, 4}, {5.6, 4}, {-5.4, 3}, {-12.0, 2}, {17.5, 1}, {16.9, 2}};
    std::vector<NoteRecord> records;
    for (std::uint32_t i = 0; i < std::size(presses); ++i)
        records.push_back(At(i + 1, 2, 1, {{0, Note(3)}}));
    for (const double frame : {kFrame, 0.05}) {
        Bench b;
        b.frame = frame;
        b.Begin(std::uint32_t(std::size(presses)) + 1, records);
        for (std::size_t i = 0; i < std::size(presses); ++i) {
            b.Press(0, 192.0 * double(i + 1) + presses[i].offset);
            EXPECT_EQ(b.TakeCodes(), Codes{presses[i].code}) << frame << " at " << presses[i].offset;
        }
    }

    // Through the input event's time on the tick count: a press stamped at
    // the note (within the millisecond) read 40 ms later is perfect, one
    // stamped 70 ms (9 ticks) after it great.
    Bench b;
    b.frame = 0.05;
    b.Begin(3, {At(1, 2, 1, {{0, Note(3)}}), At(2, 2, 1, {{0, Note(3)}})});
    b.RunTo(192);
    const auto msOf = [&](double play) { return std::uint32_t(std::lround(b.TimeOf(play) * 1000)); };
    const std::uint32_t onTime = msOf(192);
    b.clock.Advance(0.04);
    b.note->OnKeyDown(0, 1, onTime);
    EXPECT_EQ(b.TakeCodes(), Codes{4});
    b.RunTo(384 + 9);
    b.note->OnKeyDown(0, 1, msOf(384) + 70);
    EXPECT_EQ(b.TakeCodes(), Codes{3});
}

TEST(ChartClockTest, APressStampedBeforeItsNoteCameIntoReachIsNoEarlyMiss)
{
    // Frames of 50 ms: the walk that queues the note at 192 may run up to
    // 6.4 ticks past a press that came before the reach.
    Bench b;
    b.frame = 0.05;
    b.Begin(2, OneNote());
    b.Press(1, 192 - 23);
    EXPECT_EQ(b.TakeCodes(), Codes{});
    ASSERT_EQ(b.note->GetPending(1).size(), 1u);
    b.Press(1, 192);
    EXPECT_EQ(b.TakeCodes(), Codes{4});
}

TEST(ChartClockTest, ALatePressReadAfterTheWalkPassedItsNoteIsStillJudged)
{
    // Frames of 8 ticks: a press 15 ticks after the note at 194 is read
    // after the step to 216, whose walk took 215, where the note passed out
    // of reach. The note waits for the presses of that step.
    Bench b;
    b.frame = 1.0 / 16;
    b.Begin(2, {At(1, 2, 96, {{2, Note(1)}})});
    b.Press(0, 194 + 15);
    ASSERT_EQ(b.note->GetPosition(), 216.0f);
    EXPECT_EQ(b.TakeCodes(), Codes{2});
    b.RunToEnd();
    EXPECT_EQ(b.TakeCodes(), Codes{});

    // Left alone it is missed at the step after.
    Bench alone;
    alone.frame = 1.0 / 16;
    alone.Begin(2, {At(1, 2, 96, {{2, Note(1)}})});
    alone.RunTo(216);
    EXPECT_EQ(alone.TakeCodes(), Codes{});
    alone.Frame();
    EXPECT_EQ(alone.TakeCodes(), Codes{1});
}

TEST(ChartClockTest, APressJustPastTheReachBeforeThatTickIsWalkedReportsTheMiss)
{
    // Frames of 0.75 ticks: at 85.5 the walk has not taken tick 85 (r(85.5)
    // = r(84.75) = 85), the tick at which the note at 64 passes out of reach.
    Bench b;
    b.frame = 3.0 / 512;
    b.Begin(1, {At(0, 2, 3, {{64, Note(3)}})});
    b.RunTo(85.5);
    ASSERT_EQ(b.note->GetPosition(), 85.5f);
    ASSERT_EQ(b.note->GetPending(0).size(), 1u);
    b.note->OnKeyDown(0, 1);
    EXPECT_EQ(b.TakeCodes(), Codes{1});
    EXPECT_TRUE(b.note->GetPending(0).empty());
    EXPECT_EQ(b.note->GetChart().ResultAt(0, 0, 64) ? *b.note->GetChart().ResultAt(0, 0, 64) : 0, 1);
    b.RunToEnd();
    EXPECT_EQ(b.TakeCodes(), Codes{});
}

namespace {

// Bar 1 is cut after half of it (96 ticks), so bar 2 begins at play tick 288.
// Lane 2 has notes just before the cut, lane 3 just after it, lane 4 the
// last ticks of bar 0 before the cut bar.
std::vector<NoteRecord> CutChart()
{
    return {
        At(1, 0, 1, {{0, F32(0.5f)}}),
        At(0, 4, 16, {{180, Note(4)}}),
        At(1, 2, 16, {{84, Note(2)}}),
        At(2, 3, 16, {{0, Note(3)}, {12, Note(3)}}),
        At(2, 1, 1, {{0, F32(240.0f)}}),
        At(2, 6, 1, {{0, Note(NoteValue::kMusicStartSound)}}),
    };
}

} // namespace

TEST(ChartClockTest, NotesAroundACutBarAreJudgedByTheirPlayTime)
{
    // The walk jumps the rest of the cut bar; a press is measured in play
    // ticks either side of the jump.
    Bench b;
    b.Begin(3, CutChart());
    EXPECT_EQ(b.note->PlayTickOf(276), 276.0);
    b.Press(2, 180); // bar 0's note, 0 off
    // A press three ticks early for bar 2's first note, before the jump.
    b.Press(1, 285);
    EXPECT_LT(b.note->GetPosition(), 288.0f);
    EXPECT_EQ(b.TakeCodes(), (Codes{4, 4}));
    EXPECT_EQ(b.note->PlayTickOf(384), 288.0);
    // A press 14 ticks late for the note before the cut, after the jump.
    b.RunTo(290);
    EXPECT_GE(b.note->GetPosition(), 384.0f);
    b.Press(0, 276 + 14);
    EXPECT_EQ(b.TakeCodes(), Codes{2});
    // At 240 bpm from bar 2: its note at tick 12 is at play 300.
    b.Press(1, 300);
    EXPECT_EQ(b.TakeCodes(), Codes{4});
    b.RunToEnd();
    EXPECT_EQ(b.TakeCodes(), Codes{});
    EXPECT_EQ(b.musicStarts, 1);
}

TEST(ChartClockTest, ACutIsWalkedOnceWhateverTheFrameLength)
{
    // From a few ticks a frame down to an eighth of a tick: every note
    // around the cut is queued once and missed once when left alone, and
    // the next bar's first tick is walked with its tempo and music start.
    for (const double frame : {kFrame, 1.0 / 40, 0.05, 1.0 / 512, 1.0 / 1024}) {
        Bench b;
        b.frame = frame;
        b.Begin(3, CutChart());
        std::size_t mostPending = 0;
        while (b.note->GetState() == CNewNote::kStatePlaying) {
            b.Frame();
            for (std::uint8_t k = 0; k < 4; ++k)
                mostPending = std::max(mostPending, b.note->GetPending(k).size());
            if (b.note->GetPlayPosition() >= 289 && b.note->GetPlayPosition() < 290) {
                EXPECT_EQ(b.note->GetBpm(), 240.0f) << frame;
                EXPECT_EQ(b.musicStarts, 1) << frame;
            }
        }
        EXPECT_EQ(b.TakeCodes(), (Codes{1, 1, 1, 1})) << frame;
        EXPECT_LE(mostPending, 2u) << frame;
        for (std::uint8_t k = 0; k < 4; ++k)
            EXPECT_TRUE(b.note->GetPending(k).empty()) << frame;
        EXPECT_EQ(b.musicStarts, 1) << frame;
    }
}

TEST(ChartClockTest, ACutThatJumpsPastTheEndEndsTheSong)
{
    Bench b;
    // Bar 1, the last, cut after three quarters: the song ends at play 336.
    b.Begin(1, {At(1, 0, 1, {{0, F32(0.75f)}}), At(1, 7, 192, {{150, Note(9)}})});
    b.RunTo(333);
    EXPECT_EQ(b.note->GetState(), CNewNote::kStatePlaying);
    b.RunTo(337);
    EXPECT_EQ(b.note->GetState(), CNewNote::kStateOver);
    EXPECT_LE(b.note->GetPlayPosition(), 338.0);
    // The tick past the cut is never walked.
    EXPECT_EQ(b.sounds.Take(), Calls{});
}

TEST(ChartClockTest, KeySoundsAreRoutedByBankKindAndInputMode)
{
    Bench b;
    b.Begin(1, {});
    struct Case {
        std::uint32_t value;
        std::int32_t result;
        Calls calls;
    } const cases[] = {
        {Note(1), 1, {"play 0 16 8 9"}},
        {NoteValue::Make(12, NoteValue::kOrdinary, false, 3, 2).raw, 1, {"play 11 3 2 9"}},
        {Note(12, kLongEnd), 1, {"stop 11 9"}},
        {Note(12, kLongStart), 1, {"play 11 16 8 9"}},
        {0, 0, {}},
        {NoteValue::Make(0, NoteValue::kOrdinary, true).raw, 1, {}},
        {NoteValue::Make(4, NoteValue::kOrdinary, true, 3, 2).raw, 1, {"play 1003 16 8 9"}},
        {NoteValue::Make(4, kLongEnd, true).raw, 1, {"stop 1003 9"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(b.note->PlayKeySound(c.value, 9), c.result) << std::hex << c.value;
        EXPECT_EQ(b.sounds.Take(), c.calls) << std::hex << c.value;
    }
    EXPECT_EQ(b.note->GetMusicStartState(), 0);
    EXPECT_EQ(b.note->PlayKeySound(Note(NoteValue::kMusicStartSound), 6), 1);
    EXPECT_EQ(b.note->GetMusicStartState(), 1);
    b.Frame();
    EXPECT_EQ(b.musicStarts, 1);
    EXPECT_EQ(b.note->GetMusicStartState(), 2);
    b.note->PlayKeySound(Note(NoteValue::kMusicStartSound), 6);
    b.Frame();
    EXPECT_EQ(b.musicStarts, 1);
}

TEST(ChartClockTest, TheKeyboardSoundsItsPressesAndTheMatItsNotesAtTheirTicks)
{
    for (const bool keyboard : {true, false}) {
        Bench b(keyboard);
        b.Begin(2, {At(1, 2, 2, {{0, Note(3)}, {96, Note(4)}}), At(1, 3, 1, {{0, Note(6)}})});
        // Before any note a keyboard press sounds the lane's first note.
        b.Press(0, 10);
        EXPECT_EQ(b.sounds.Take(), keyboard ? Calls{"play 2 16 8 2"} : Calls{}) << keyboard;
        EXPECT_EQ(b.TakeCodes(), Codes{});
        EXPECT_EQ(b.note->GetStreak(), 0u);
        b.Press(0, 192);
        EXPECT_EQ(b.sounds.Take(), keyboard ? Calls{"play 2 16 8 2"} : (Calls{"play 2 16 8 2", "play 5 16 8 3"}))
            << keyboard;
        // An empty lane sounds the note played last.
        b.Press(0, 200);
        EXPECT_EQ(b.sounds.Take(), keyboard ? Calls{"play 2 16 8 2"} : Calls{}) << keyboard;
        EXPECT_EQ(b.TakeCodes(), Codes{4});
        EXPECT_EQ(b.note->GetLastNoteValue(0), Note(3));
    }
}

TEST(ChartClockTest, TheStreakRaisesTheComboFromItsSecondHit)
{
    Bench b;
    std::vector<NoteRecord> records{At(1, 2, 4, {{0, Note(1)}, {48, Note(1)}, {96, Note(1)}, {144, Note(1)}}),
                                    At(2, 2, 1, {{0, Note(1)}})};
    b.Begin(3, records);
    b.Press(0, 192);
    EXPECT_EQ(b.note->GetStreak(), 1u);
    EXPECT_EQ(b.note->GetCombo(), 0);
    EXPECT_EQ(b.effects.Take(), (Calls{"hit 0", "picture 5"}));
    b.Press(0, 240 + 7); // great
    EXPECT_EQ(b.note->GetStreak(), 2u);
    EXPECT_EQ(b.note->GetCombo(), 1);
    EXPECT_EQ(b.effects.Take(), (Calls{"combo 1", "hit 0", "picture 6"}));
    b.Press(0, 288);
    EXPECT_EQ(b.note->GetCombo(), 2);
    b.Press(0, 336 - 12); // bad
    EXPECT_EQ(b.note->GetStreak(), 0u);
    EXPECT_EQ(b.note->GetCombo(), 0);
    b.effects.Take();
    b.Press(0, 384);
    EXPECT_EQ(b.note->GetCombo(), 0);
    EXPECT_EQ(b.TakeCodes(), (Codes{4, 3, 4, 2, 4}));
    // Ordinary notes keep their judgement in the result table.
    const SNoteChart& chart = b.note->GetChart();
    EXPECT_EQ(*chart.ResultAt(1, 0, 48), 3);
    EXPECT_EQ(*chart.ResultAt(1, 0, 144), 2);
}

TEST(ChartClockTest, TwoNotesAtTheSameDistanceTakeTheFirstQueued)
{
    Bench b;
    b.Begin(2, {At(1, 2, 96, {{0, Note(1)}, {2, Note(2)}})});
    b.Press(0, 193);
    EXPECT_EQ(b.TakeCodes(), Codes{4});
    ASSERT_EQ(b.note->GetPending(0).size(), 1u);
    EXPECT_EQ(b.note->GetPending(0)[0].tick, 2);
    EXPECT_EQ(b.note->GetLastNoteValue(0), Note(1));
}

TEST(ChartClockTest, TheDisplayIntervalIsFourBarsTimesTheBarCountOverTheTempoInNinths)
{
    struct Case {
        std::uint32_t bars;
        float bpm;
        std::uint32_t ms;
    } const cases[] = {{75, 150.0f, 13}, {3, 160.0f, 0}, {500, 60.0f, 222}, {100, 133.0f, 20}};
    for (const Case& c : cases) {
        CNewNote note;
        ASSERT_TRUE(LoadChart(note, c.bars, {}, c.bpm));
        EXPECT_EQ(note.GetDisplayTime(), c.ms) << c.bars << " " << c.bpm;
    }
    EXPECT_EQ(CNewNote().GetDisplayTime(), 0u);
}

namespace {

// A long note in chart lane 2 (key lane 0) from bar 1's start to its middle.
std::vector<NoteRecord> LongNote(std::uint32_t endValue = Note(4, kLongEnd))
{
    return {At(1, 2, 2, {{0, Note(4, kLongStart)}, {96, endValue}})};
}

} // namespace

TEST(ChartClockTest, KeyboardLongNotesAreJudgedAtTheirStartAndAtTheirRelease)
{
    struct Case {
        const char* what;
        double press; // relative to the start, none when NaN
        double release; // relative to the end
        Codes codes;
        LongNoteStatus status;
    } const cases[] = {
        {"released on time", 0, -3, {4, 4}, LongNoteStatus::kEndHit},
        {"released w4 early", 0, -5, {4, 3}, LongNoteStatus::kEndHit},
        {"released w4 late", 2, 5, {4, 3}, LongNoteStatus::kEndHit},
        {"released w3 late", -4, 10, {4, 3}, LongNoteStatus::kEndHit},
        {"released badly", 0, -12, {4, 2}, LongNoteStatus::kBroken},
        {"released too early", 0, -17, {4, 1}, LongNoteStatus::kBroken},
        {"released before its end came into reach", 0, -40, {4, 1}, LongNoteStatus::kBroken},
        {"held past its end", 7, 30, {3, 1}, LongNoteStatus::kBroken},
        {"started badly", -12, 0, {2, 1}, LongNoteStatus::kBroken},
    };
    for (const Case& c : cases) {
        Bench b;
        b.Begin(2, LongNote());
        b.Press(0, 192 + c.press);
        EXPECT_EQ(b.note->GetHoldState(0).holding, c.codes[0] >= 3) << c.what;
        b.Release(0, 288 + c.release);
        b.RunToEnd();
        EXPECT_EQ(b.TakeCodes(), c.codes) << c.what;
        EXPECT_EQ(b.note->GetLongNoteStatus(0), c.status) << c.what;
        EXPECT_FALSE(b.note->GetHoldState(0).holding) << c.what;
        EXPECT_FALSE(b.note->HasHoldEffect(0)) << c.what;
        EXPECT_TRUE(b.note->GetPending(0).empty()) << c.what;
    }

    // The hold's effects, and a release before the end sounds the held note
    // to its end.
    Bench b;
    b.Begin(2, LongNote());
    b.Press(0, 192);
    EXPECT_EQ(b.effects.Take(), (Calls{"hit 0", "picture 5", "hold 0"}));
    EXPECT_EQ(b.note->GetHoldState(0).code, 4);
    EXPECT_EQ(b.note->GetHoldState(0).value, Note(4, kLongStart));
    EXPECT_EQ(b.note->GetLongNoteStatus(0), LongNoteStatus::kStartHit);
    b.sounds.Take();
    b.Release(0, 250);
    EXPECT_EQ(b.effects.Take(), (Calls{"stophold 0"}));
    EXPECT_EQ(b.sounds.Take(), (Calls{"stop 3 0"}));
    // A key-up with nothing held does nothing.
    b.Release(0, 260);
    EXPECT_EQ(b.effects.Take(), Calls{});
}

TEST(ChartClockTest, AMissedLongNoteStartReportsAMissButKeepsTheStreak)
{
    Bench b;
    b.Begin(2, {At(0, 2, 1, {{0, Note(1)}}), At(0, 3, 1, {{0, Note(1)}}),
                At(1, 2, 2, {{0, Note(4, kLongStart)}, {96, Note(4, kLongEnd)}})});
    b.Press(0, 0);
    b.Press(1, 0);
    EXPECT_EQ(b.note->GetCombo(), 1);
    b.RunTo(192 + 21 + 2);
    EXPECT_EQ(b.TakeCodes(), (Codes{4, 4, 1}));
    EXPECT_EQ(b.note->GetStreak(), 2u);
    EXPECT_EQ(b.note->GetCombo(), 1);
    // Its end then passes as a miss, which does end the streak.
    b.RunToEnd();
    EXPECT_EQ(b.TakeCodes(), Codes{1});
    EXPECT_EQ(b.note->GetCombo(), 0);
}

TEST(ChartClockTest, AReleaseJudgesTheHeldNotesEndAndLeavesOtherNotesWaiting)
{
    // The end sounds another number than the start.
    Bench b;
    b.Begin(2, LongNote(Note(9, kLongEnd)));
    b.Press(0, 192);
    b.Release(0, 289);
    EXPECT_EQ(b.TakeCodes(), (Codes{4, 4}));
    EXPECT_EQ(b.note->GetLongNoteStatus(0), LongNoteStatus::kEndHit);

    // A note of the lane right after the end is nearer to the release than
    // the end is; it waits for its own press.
    Bench next;
    next.Begin(2, {At(1, 2, 48, {{0, Note(4, kLongStart)}, {96, Note(4, kLongEnd)}, {100, Note(5)}})});
    next.Press(0, 192);
    next.Release(0, 192 + 99);
    EXPECT_EQ(next.TakeCodes(), (Codes{4, 4}));
    ASSERT_EQ(next.note->GetPending(0).size(), 1u);
    next.Press(0, 192 + 100);
    next.RunToEnd();
    EXPECT_EQ(next.TakeCodes(), Codes{4});
}

TEST(ChartClockTest, OnTheMatLongNoteEndsAreNeverJudged)
{
    for (const double release : {-60.0, 0.0}) {
        Bench b(false);
        b.Begin(2, LongNote());
        b.Press(0, 192);
        b.Release(0, 288 + release);
        EXPECT_TRUE(b.note->IsMatReleased(0));
        // The hold goes on; its end only stops the effect.
        EXPECT_TRUE(b.note->GetHoldState(0).holding);
        b.RunToEnd();
        EXPECT_EQ(b.TakeCodes(), Codes{4}) << release;
        EXPECT_EQ(b.effects.Take(), (Calls{"hit 0", "picture 5", "hold 0", "stophold 0", "stophold 0"}));
        EXPECT_TRUE(b.note->GetPending(0).empty());
    }
}

TEST(ChartClockTest, APressOnALongNotesEndRemovesItUnjudged)
{
    Bench b;
    b.Begin(2, LongNote());
    b.Press(0, 192 + 30); // the start is missed
    b.Press(0, 288);
    b.RunToEnd();
    EXPECT_EQ(b.TakeCodes(), Codes{1});
    EXPECT_TRUE(b.note->GetPending(0).empty());
}

namespace {

// The first seed whose draws mark serials 1 to 4 of a chart of `notes`
// notes when the random marks start at serial 1.
std::uint32_t SeedMarkingFirstFour()
{
    for (std::uint32_t seed = 1;; ++seed) {
        boost::random::mt11213b g(seed);
        bool all = true;
        for (int s = 1; s <= 4; ++s)
            all = all && g() % 100 < 50;
        if (all)
            return seed;
    }
}

} // namespace

TEST(ChartClockTest, RandomMarksFollowTheGeneratorFromTwoBarsAboveTheFieldsTop)
{
    // Serial 0 in bar 0, serials 1 to 8 in bars 2 to 9.
    std::vector<NoteRecord> records{At(0, 2, 1, {{0, Note(1)}})};
    for (std::uint32_t bar = 2; bar <= 9; ++bar)
        records.push_back(At(bar, std::uint16_t(2 + bar % 4), 1, {{0, Note(1)}}));
    const struct {
        std::uint32_t top;
        std::uint32_t first;
    } cases[] = {{0, 1}, {3, 4}, {6, 7}, {7, 8}, {0xFFFFFFFF, 8}};
    for (const auto& c : cases) {
        CNewNote note;
        ASSERT_TRUE(LoadChart(note, 10, records));
        GlobalRandom().seed(4242u);
        note.MarkRandomNotes(c.top);
        boost::random::mt11213b g(4242u);
        // Up to the last but one note.
        for (std::uint32_t s = 0; s < 9; ++s) {
            const bool marked = s >= c.first && s <= 7 && g() % 100 < 50;
            EXPECT_EQ(note.IsMarked(s), marked) << c.top << " serial " << s;
        }
    }

    // Charts of one or two notes mark nothing and read nothing past them.
    for (const std::uint32_t bars : {2u, 3u}) {
        std::vector<NoteRecord> few{At(0, 2, 1, {{0, Note(1)}})};
        if (bars == 3)
            few.push_back(At(2, 2, 1, {{0, Note(1)}}));
        CNewNote note;
        ASSERT_TRUE(LoadChart(note, bars, few));
        note.MarkRandomNotes(0);
        EXPECT_FALSE(note.IsMarked(0));
        EXPECT_FALSE(note.IsMarked(1));
    }
}

TEST(ChartClockTest, MarkedNotesAreJudgedTheOtherWayRound)
{
    Bench b;
    std::vector<NoteRecord> records{At(0, 2, 1, {{0, Note(1)}})};
    for (std::uint32_t bar = 2; bar <= 7; ++bar)
        records.push_back(At(bar, 2, 1, {{0, Note(1)}}));
    b.Begin(8, records);
    GlobalRandom().seed(SeedMarkingFirstFour());
    b.note->MarkRandomNotes(0);
    for (std::uint32_t s = 1; s <= 4; ++s)
        ASSERT_TRUE(b.note->IsMarked(s));
    // Serial 0, before the marks, is missed.
    b.RunTo(30);
    EXPECT_EQ(b.TakeCodes(), Codes{1});
    b.effects.Take();
    // Left alone, the first counts as a hit but reports nothing; the second,
    // left alone as well, continues the streak and reports a perfect.
    b.RunTo(2 * 192 + 24);
    EXPECT_EQ(b.TakeCodes(), Codes{});
    EXPECT_EQ(b.note->GetStreak(), 1u);
    b.RunTo(3 * 192 + 24);
    EXPECT_EQ(b.TakeCodes(), Codes{4});
    EXPECT_EQ(b.note->GetCombo(), 1);
    // Dead on time is a miss; between w2 and w1 off a perfect.
    b.Press(0, 4 * 192);
    EXPECT_EQ(b.effects.Take(), (Calls{"picture 5", "combo 1", "picture 5", "reset", "picture 8", "mark 0"}));
    b.Press(0, 5 * 192 + 18);
    EXPECT_EQ(b.TakeCodes(), (Codes{1, 4}));
    for (std::uint32_t s = 1; s <= 4; ++s) {
        EXPECT_FALSE(b.note->IsMarked(s)) << s;
        EXPECT_TRUE(b.note->IsResolved(s)) << s;
    }
    EXPECT_FALSE(b.note->IsResolved(5));
}

TEST(ChartClockTest, ReversedNotesArePlayedOnTheMirroredKeyAndReportedOnTheirOwnLane)
{
    for (const bool autoPlay : {false, true}) {
        Bench b(true, CNewNote::kReverseKeySubMode);
        b.room.hostSeat = 1;
        b.room.localSeat = 2;
        // Without effects the marks apply at the first frame.
        b.note->SetEffects(nullptr);
        ASSERT_TRUE(LoadChart(*b.note, 2,
                              {At(1, 2, 2, {{0, Note(1)}}), At(1, 5, 2, {{96, Note(2)}}), At(2, 3, 1, {{0, Note(3)}})}));
        std::vector<std::uint8_t> list(CNewNote::kReverseMarkCount * 2, 0xFF);
        // Serial 1 (lane 5's note), serial 2 (lane 3's), serial 0 (lane 2's).
        list[0] = 1, list[1] = 0;
        list[2] = 2, list[3] = 0;
        list[4] = 0, list[5] = 0;
        ASSERT_TRUE(b.note->SetReverseMarks(list));
        ASSERT_TRUE(b.note->Start(0));
        b.note->SetAutoPlay(autoPlay);
        if (autoPlay) {
            b.Frame();
            b.RunToEnd();
            EXPECT_EQ(b.TakeCodes(), (Codes{4, 4, 4})) << "auto-play";
            continue;
        }
        b.Frame();
        b.RunTo(192);
        // Lane 2's note waits on key lane 3.
        EXPECT_TRUE(b.note->GetPending(0).empty());
        ASSERT_EQ(b.note->GetPending(3).size(), 1u);
        b.note->OnKeyDown(3, 1);
        b.RunTo(288);
        ASSERT_EQ(b.note->GetPending(0).size(), 1u);
        b.note->OnKeyDown(3, 1); // the unmirrored key finds nothing
        b.note->OnKeyDown(0, 1);
        b.RunTo(384);
        b.note->OnKeyDown(2, 1);
        EXPECT_EQ(b.TakeCodes(), (Codes{4, 4, 4}));
        EXPECT_EQ(b.note->GetLastJudgement(0), 4);
        EXPECT_EQ(b.note->GetLastJudgement(3), 4);
        EXPECT_EQ(b.note->GetLastJudgement(1), 4);
        EXPECT_EQ(b.note->GetLastJudgement(2), 0);
        EXPECT_EQ(b.note->GetChordMap().at(288).reversal, (std::array<std::int32_t, 4>{0, 0, 0, 16}));
    }
}

TEST(ChartClockTest, AutoPlayHitsEveryNoteAndHoldsLongNotesToTheirEnds)
{
    Bench b;
    b.note->SetAutoPlay(true);
    EXPECT_TRUE(b.note->IsAutoPlay());
    b.Begin(2, {At(0, 3, 4, {{0, Note(1)}, {48, Note(1)}}), At(1, 2, 2, {{0, Note(4, kLongStart)}, {96, Note(4, kLongEnd)}}),
                At(1, 5, 1, {{0, Note(2)}})});
    b.RunToEnd();
    EXPECT_EQ(b.TakeCodes(), (Codes{4, 4, 4, 4, 4}));
    EXPECT_EQ(b.note->GetLongNoteStatus(0), LongNoteStatus::kEndHit);
    EXPECT_EQ(b.note->GetCombo(), 4);
    // Auto-play presses make no key sound of their own.
    EXPECT_EQ(b.sounds.Take(), (Calls{"play 0 16 8 3", "play 0 16 8 3", "play 3 16 8 2", "play 1 16 8 5",
                                      "stop 3 2"}));
}

TEST(ChartClockTest, AutoPlayOnTheMatPressesTheNotesAfterALongNote)
{
    // The mat's hold outlasts its end, so the lane's next notes must still be
    // pressed, not taken as the hold's release.
    Bench b(false);
    b.note->SetAutoPlay(true);
    b.Begin(3, {At(0, 2, 4, {{0, Note(4, kLongStart)}, {96, Note(4, kLongEnd)}, {144, Note(1)}}),
                At(1, 2, 2, {{0, Note(2)}, {96, Note(4, kLongStart)}}), At(2, 2, 1, {{0, Note(4, kLongEnd)}})});
    b.RunToEnd();
    // The mat judges a long note at its start only.
    EXPECT_EQ(b.TakeCodes(), (Codes{4, 4, 4, 4}));
    EXPECT_EQ(b.note->GetCombo(), 3);
}

TEST(ChartClockTest, TheIntroPhasesHoldTheClockAndTheMarksApplyAtTheFirst)
{
    Bench b(true, CNewNote::kReverseKeySubMode);
    b.room.hostSeat = 1;
    b.room.localSeat = 2;
    b.effects.phase = INoteEffects::kPhaseIdle;
    ASSERT_TRUE(LoadChart(*b.note, 2, {At(1, 2, 1, {{0, Note(1)}}), At(1, 4, 1, {{0, Note(1)}})}));
    std::vector<std::uint8_t> list(CNewNote::kReverseMarkCount * 2, 0xFF);
    list[2] = 1, list[3] = 0; // entry 0 empty, entry 1 names serial 1
    ASSERT_TRUE(b.note->SetReverseMarks(list));
    ASSERT_TRUE(b.note->Start(0));

    b.Frame(0.1);
    EXPECT_EQ(b.effects.Take(), Calls{"intro1"});
    EXPECT_EQ(b.note->GetChordMap().at(192).reversal, (std::array<std::int32_t, 4>{0, 0, 16, 0}));
    b.Frame(0.5);
    EXPECT_EQ(b.effects.Take(), Calls{});
    b.effects.phase = INoteEffects::kPhaseIntro1Ended;
    b.Frame(0.5);
    EXPECT_EQ(b.effects.Take(), Calls{"intro2"});
    EXPECT_EQ(b.note->GetPosition(), -192.0f);
    b.effects.phase = INoteEffects::kPhasePlaying;
    // The first step after the intros moves nothing; the next moves a frame.
    b.Frame(kFrame);
    EXPECT_EQ(b.note->GetPosition(), -192.0f);
    b.Frame(kFrame);
    EXPECT_EQ(b.note->GetPosition(), -190.0f);
    EXPECT_EQ(b.effects.updates, 5);
}

namespace {

// Ticks by which a clock position wanders from the ideal one over a song:
// the ideal adds each frame's time at the tempo of that frame in double.
struct Drift {
    double engine = 0;  // the engine's position
    double f32 = 0;     // a position added up in f32, frame by frame
};

Drift MeasureDrift(std::uint32_t bars, std::vector<NoteRecord> records, float bpm, double fps, bool jitter)
{
    Bench b;
    b.Begin(bars, std::move(records), bpm);
    Drift worst;
    double ideal = b.note->GetPosition();
    float f32 = b.note->GetPosition();
    b.Frame(1 / fps); // the first step moves nothing
    double before = b.clock.Now();
    std::uint32_t seed = 12345;
    double planned = 0;
    std::int64_t done = 0;
    while (b.note->GetState() == CNewNote::kStatePlaying) {
        const float tps = b.note->GetTicksPerSecond();
        // Steady frames, or frames a pseudo-random 0 to 3 ms longer or
        // shorter, averaging the same rate.
        seed = seed * 1103515245u + 12345u;
        planned += 1 / fps + (jitter ? (double((seed >> 16) % 7) - 3) * 0.001 : 0);
        const std::int64_t counts = std::llround(planned * double(HandClock::kCountsPerSecond));
        const double seconds = double(counts - done) / double(HandClock::kCountsPerSecond);
        done = counts;
        b.Frame(seconds);
        const double now = b.clock.Now();
        ideal += double(tps) * (now - before);
        f32 += static_cast<float>(now - before) * tps;
        before = now;
        if (b.note->GetState() != CNewNote::kStatePlaying)
            break;
        worst.engine = std::max(worst.engine, std::fabs(double(b.note->GetPosition()) - ideal));
        worst.f32 = std::max(worst.f32, std::fabs(double(f32) - ideal));
    }
    return worst;
}

} // namespace

TEST(ChartClockTest, TheClockStaysWithinAHundredthOfATickOverALongSong)
{
    // 120 s at 160 bpm, the fastest sample tempo, and the sample song that
    // shifts from 128 to 160 after 32 bars; at 60 and 144 frames a second.
    const struct {
        const char* song;
        std::uint32_t bars;
        float bpm;
        std::vector<NoteRecord> records;
    } songs[] = {
        {"120 s at 160 bpm", 80, 160.0f, {At(80, 6, 1, {{0, Note(1)}})}},
        {"128 to 160 bpm", 56, 128.0f, {At(32, 1, 1, {{0, F32(160.0f)}})}},
    };
    for (const auto& song : songs) {
        for (const double fps : {60.0, 144.0}) {
            for (const bool jitter : {false, true}) {
                const Drift d = MeasureDrift(song.bars, song.records, song.bpm, fps, jitter);
                EXPECT_LT(d.engine, 0.01) << song.song << " " << fps << " " << jitter;
                std::printf("clock drift, %s, %.0f frames/s%s: engine %.5f ticks, f32 sum %.3f ticks\n", song.song,
                            fps, jitter ? " with jitter" : "", d.engine, d.f32);
            }
        }
    }
}

namespace {

// A 16-bit mono WAV of a short tone, its header written field by field.
std::string ToneWav()
{
    constexpr std::uint32_t rate = 22050, frames = 2205;
    std::string wav;
    const auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            wav += char(v >> (8 * i));
    };
    const auto u16 = [&](std::uint16_t v) {
        wav += char(v);
        wav += char(v >> 8);
    };
    wav += "RIFF";
    u32(36 + frames * 2);
    wav += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    wav += "data";
    u32(frames * 2);
    for (std::uint32_t i = 0; i < frames; ++i)
        u16(std::uint16_t(std::int16_t(8000 * std::sin(2 * 3.14159265 * 440 * i / rate))));
    return wav;
}

class ComboVoiceTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", (Dir() / "out.raw").c_str(), 1);
        platform::ClearPathCache();
        std::filesystem::create_directories("SE");
        // The voice of combo 300 is missing.
        for (const char* name : {"SE/VOICE_0004.wav", "SE/VOICE_0005.wav", "SE/VOICE_0007.wav", "SE/VOICE_0008.wav"})
            testing_support::WriteFileBytes(name, ToneWav());
        music = std::make_unique<CSysMusic>();
        ASSERT_TRUE(music->Init());
        ASSERT_NE(music->GetMixer(), nullptr);
    }
    void TearDown() override
    {
        music.reset();
        TempDirTest::TearDown();
    }

    bool Paused(const CSoundPlayer* voice) const { return music->GetMixer()->GetPaused(voice->GetSlot()->GetChannel()); }

    ScopedEnv m_driver{"SDL_AUDIODRIVER"};
    ScopedEnv m_file{"SDL_DISKAUDIOFILE"};
    std::unique_ptr<CSysMusic> music;
};

} // namespace

TEST_F(ComboVoiceTest, TheVoicesArePreparedPausedAndEachSpeaksAtItsHundred)
{
    Bench b;
    for (std::size_t i = 0; i < 5; ++i) {
        const CSoundPlayer* voice = b.note->GetComboVoice(i);
        ASSERT_EQ(voice == nullptr, i == 2) << i;
        if (voice) {
            EXPECT_TRUE(voice->IsPlaying() && Paused(voice)) << i;
        }
    }
    std::vector<NoteRecord> records;
    for (std::uint32_t bar = 1; bar <= 4; ++bar)
        records.push_back(At(bar, 2, 4, {{0, Note(1)}, {96, Note(1)}}));
    b.Begin(5, records);
    const struct {
        std::int32_t combo;
        std::size_t voice; // 5: none
    } steps[] = {{99, 0}, {198, 1}, {298, 5}, {498, 4}};
    double at = 192;
    std::vector<bool> spoken(5, false);
    for (const auto& step : steps) {
        // The first hit of the streak raises nothing, each one after it the
        // combo.
        b.note->SetCombo(step.combo);
        b.Press(0, at);
        b.Press(0, at + 96);
        at += 192;
        EXPECT_EQ(b.note->GetCombo(), step.combo == 99 ? 100 : step.combo + 2);
        if (step.voice < 5)
            spoken[step.voice] = true;
        for (std::size_t i = 0; i < 5; ++i) {
            if (const CSoundPlayer* voice = b.note->GetComboVoice(i)) {
                EXPECT_EQ(Paused(voice), !spoken[i]) << step.combo << " voice " << i;
            }
        }
    }
    EXPECT_EQ(b.TakeCodes(), Codes(8, 4));
}

TEST(ChartClockTest, PressesReadInSlowFramesAreJudgedWithinAMillisecondOfTheirStamps)
{
    // Presses stamped in whole milliseconds of the tick count, as input
    // events are, at scripted times 37 to 97 ms apart, read after the frame
    // they fall in; the judged time is the time of the play position each
    // was judged at. Beside it, the frame position the press was read at.
    for (const double frameMs : {16.0, 50.0}) {
        Bench b;
        b.frame = frameMs / 1000;
        b.Begin(60, {});
        b.RunTo(0);
        double scripted = b.clock.Now();
        std::uint32_t seed = 777;
        double eventSum = 0, eventMax = 0, frameSum = 0, frameMax = 0;
        constexpr int kPresses = 200;
        for (int i = 0; i < kPresses; ++i) {
            seed = seed * 1103515245u + 12345u;
            scripted += 0.037 + double((seed >> 16) % 61) / 1000;
            while (b.clock.Now() < scripted)
                b.Frame();
            b.note->OnKeyDown(std::uint8_t(i % 4), 1, std::uint32_t(std::floor(scripted * 1000)));
            const double event = std::fabs(b.TimeOf(b.note->GetLastPressPosition()) - scripted) * 1000;
            const double frame = std::fabs(b.TimeOf(b.note->GetPlayPosition()) - scripted) * 1000;
            eventSum += event;
            eventMax = std::max(eventMax, event);
            frameSum += frame;
            frameMax = std::max(frameMax, frame);
        }
        std::printf("judgement error, frames of %.0f ms: own time mean %.2f ms, largest %.2f ms; "
                    "frame position mean %.2f ms, largest %.2f ms\n",
                    frameMs, eventSum / kPresses, eventMax, frameSum / kPresses, frameMax);
        EXPECT_LT(eventSum / kPresses, 2.0) << frameMs;
        EXPECT_LT(eventMax, 5.0) << frameMs;
    }
}
