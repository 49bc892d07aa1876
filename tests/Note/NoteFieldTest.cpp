// The note field without a device: the speed table, the layouts and hit
// positions, and where the field puts every picture, read from the sprites
// it hands the 2D renderer. The places are worked out by hand from the
// chart clock (tick -192 + 0.096 t at t ms after the start, 120 bpm): at
// 2500 ms the clock is at tick 48.
//
// Speed 0 (2 pixels a tick, 384 a bar): the lowest tick drawn is
// ceil(48 - 48/2 - 0.5) = 24, the lift ceil(2 (24 - 48) - 0.5) + 6 = -42, the
// top trunc(24 + 484 * 192 / 384 + 24) = 290; a note at tick n has offset
// floor(2 (n - 24) - 42 + 0.5) and its 64-pixel picture's top at
// 116 + offset - 64 on the flat field, 484 - offset on the slant one.
// Speed 8 (16 a tick): lowest 45, lift -42, top trunc(45 + 30.25 + 3) = 78.
#include "tests/Note/NoteFieldFixture.h"

#include "Note/NoteEffects.h"
#include "game/SongSpeedTable.h"
#include "world/Random.h"

#include <cmath>
#include <cstring>
#include <set>

using namespace note_field_test;

namespace {

constexpr std::uint32_t kAtTick48 = 2500;

// The note pictures' rows (4 k + step is added).
constexpr std::size_t kBeat = 0, kCap = 16, kLongStart = 32, kTile = 48, kEighth = 64, kSixteenth = 80,
                      kMarked = 96, kReverse = 112;

float LaneX(float laneX0, std::size_t k) { return laneX0 + 69.0f * float(k); }

D3DXVECTOR2 Apply(const D3DXMATRIX& m, float x, float y)
{
    return {x * m(0, 0) + y * m(1, 0) + m(3, 0), x * m(0, 1) + y * m(1, 1) + m(3, 1)};
}

std::set<float> Tops(const std::vector<SFieldSprite>& sprites)
{
    std::set<float> tops;
    for (const SFieldSprite& s : sprites)
        tops.insert(s.rect.y0);
    return tops;
}

std::uint32_t AlphaOf(std::uint32_t colour) { return colour >> 24; }

// ---- Speed -----------------------------------------------------------------

TEST_F(NoteFieldTest, SpeedTableGivesPixelsPerTickAndBar)
{
    Play(SChart{}, 0);
    const struct {
        float speed;
        std::int32_t perTick, perBar;
    } table[] = {{1, 2, 384},  {1.5f, 3, 576}, {2, 4, 768},   {2.5f, 5, 960}, {3, 6, 1152},
                 {4, 8, 1536}, {5, 10, 1920},  {6, 12, 2304}, {8, 16, 3072}};
    ASSERT_EQ(std::size(table), kSongSpeedCount);
    for (std::size_t i = 0; i < kSongSpeedCount; ++i) {
        engine->SetScrollSpeed(std::int32_t(i));
        EXPECT_FLOAT_EQ(engine->GetScrollSpeed(), table[i].speed) << i;
        EXPECT_EQ(engine->GetPixelsPerTick(), table[i].perTick) << i;
        EXPECT_EQ(engine->GetPixelsPerBar(), table[i].perBar) << i;
        EXPECT_EQ(engine->GetScrollSpeedIndex(), std::int32_t(i));
    }
    // An index outside the table keeps the speed.
    engine->SetScrollSpeed(3);
    engine->SetScrollSpeed(9);
    engine->SetScrollSpeed(-1);
    EXPECT_FLOAT_EQ(engine->GetScrollSpeed(), 2.5f);
    EXPECT_EQ(engine->GetPixelsPerTick(), 5);
}

TEST_F(NoteFieldTest, SpeedStepsStopAtEitherEnd)
{
    Play(SChart{}, 0);
    EXPECT_EQ(engine->StepScrollSpeed(false), -1);
    EXPECT_FLOAT_EQ(engine->GetScrollSpeed(), 1.0f);
    EXPECT_EQ(engine->StepScrollSpeed(true), 1);
    EXPECT_FLOAT_EQ(engine->GetScrollSpeed(), 1.5f);
    for (std::int32_t i = 2; i < std::int32_t(kSongSpeedCount); ++i)
        EXPECT_EQ(engine->StepScrollSpeed(true), i);
    EXPECT_EQ(engine->StepScrollSpeed(true), -1);
    EXPECT_FLOAT_EQ(engine->GetScrollSpeed(), 8.0f);
    EXPECT_EQ(engine->StepScrollSpeed(false), 7);
    EXPECT_FLOAT_EQ(engine->GetScrollSpeed(), 6.0f);
}

// ---- Layouts ---------------------------------------------------------------

TEST_F(NoteFieldTest, LayoutComesFromTheRoomAndTheLanePosition)
{
    const struct {
        std::uint8_t subMode;
        std::uint8_t centred;
        std::uint8_t modeRule;
        NoteFieldLayout layout;
        float laneX0, fieldX;
    } cases[] = {
        {0, 0, 0, NoteFieldLayout::kFlatLeft, -1, 0},
        {0, 1, 0, NoteFieldLayout::kFlatCentre, 242, 243},
        // ShowTime rooms keep the field at the left.
        {0, 1, 1, NoteFieldLayout::kFlatLeft, -1, 0},
        {2, 1, 0, NoteFieldLayout::kFlatCentre, 242, 243},
        {1, 1, 0, NoteFieldLayout::kSlant, -1, 0},
        {4, 1, 0, NoteFieldLayout::kSingleColumn, -1, 0},
    };
    for (const auto& c : cases) {
        room.subMode = c.subMode;
        room.modeRule = c.modeRule;
        config.SetNotePadCentred(c.centred);
        CNewNote note;
        const SNoteField& field = note.GetField();
        const std::string what = "sub-mode " + std::to_string(c.subMode) + ", centred " +
                                 std::to_string(c.centred) + ", rule " + std::to_string(c.modeRule);
        EXPECT_EQ(field.layout, c.layout) << what;
        EXPECT_EQ(field.laneX0, c.laneX0) << what;
        EXPECT_EQ(field.fieldX, c.fieldX) << what;
        EXPECT_EQ(field.reverseKeys, c.subMode == 2) << what;
        EXPECT_EQ(field.showTimeRoom, c.modeRule == 1) << what;
        EXPECT_NE(field.flatBoard.texture, 0u) << what;
        EXPECT_EQ(field.flatBoard.width, 315) << what;
    }
}

TEST_F(NoteFieldTest, HitPositionsFollowTheLayout)
{
    // The skin's targets are 64 x 64.
    const struct {
        std::uint8_t subMode;
        std::uint8_t centred;
        std::array<D3DXVECTOR2, 4> positions;
    } cases[] = {
        {0, 1, {{{274, 87}, {343, 87}, {412, 87}, {481, 87}}}},
        {0, 0, {{{31, 87}, {100, 87}, {169, 87}, {238, 87}}}},
        {1, 0, {{{31, 516}, {100, 516}, {169, 516}, {238, 516}}}},
        {4, 0, {{{-2.5f, 66.5f}, {-2.5f, 66.5f}, {-2.5f, 66.5f}, {-2.5f, 66.5f}}}},
    };
    for (const auto& c : cases) {
        room.subMode = c.subMode;
        config.SetNotePadCentred(c.centred);
        Play(SChart{}, 0);
        const auto& positions = engine->GetHitPositions();
        for (std::size_t k = 0; k < 4; ++k) {
            EXPECT_FLOAT_EQ(positions[k].x, c.positions[k].x) << "sub-mode " << int(c.subMode) << " lane " << k;
            EXPECT_FLOAT_EQ(positions[k].y, c.positions[k].y) << "sub-mode " << int(c.subMode) << " lane " << k;
        }
    }
}

TEST_F(NoteFieldTest, HitEffectsShowAtTheHitPositions)
{
    config.SetNotePadCentred(1);
    SChart chart;
    chart.Notes(1, 2, 4, {0});
    Play(chart, 0);
    Advance(4000);
    engine->OnKeyDown(2, 0);
    ASSERT_EQ(effects.hits.size(), 1u);
    EXPECT_EQ(effects.hits[0].lane, 2);
    EXPECT_FLOAT_EQ(effects.hits[0].x, 412);
    EXPECT_FLOAT_EQ(effects.hits[0].y, 87);
}

// ---- Where the notes stand -------------------------------------------------

SChart PlacingChart()
{
    SChart chart;
    chart.Notes(0, 0, 16, {2, 5, 6, 7}); // ticks 24, 60, 72, 84
    chart.Notes(0, 1, 16, {4});          // tick 48, at the clock
    chart.Notes(1, 0, 16, {0, 8, 9});    // ticks 192, 288, 300
    return chart;
}

TEST_F(NoteFieldTest, NotesStandWhereTheClockPutsThemAtSpeedZero)
{
    Play(PlacingChart(), 0);
    const auto frame = Frame(kAtTick48);
    ASSERT_NEAR(engine->GetPosition(), 48, 0.02);
    const auto lane0 = InLane(frame, -1);
    // Tick 24 (an eighth) at the lowest tick, 60 and 84 sixteenths, 72 an
    // eighth, 192 a beat, 288 the last below the top; 300 is above it.
    const auto eighths = Of(lane0, NotePicture(kEighth, 0));
    EXPECT_EQ(Tops(eighths), (std::set<float>{116 - 42 - 64, 116 + 54 - 64}));
    EXPECT_EQ(Tops(Of(lane0, NotePicture(kSixteenth, 0))), (std::set<float>{82, 130}));
    EXPECT_EQ(Tops(Of(lane0, NotePicture(kBeat, 0))), (std::set<float>{346, 538}));
    for (const SFieldSprite& s : eighths) {
        EXPECT_FLOAT_EQ(s.rect.x0, -1);
        EXPECT_FLOAT_EQ(s.rect.x1, 63);
        EXPECT_FLOAT_EQ(s.rect.y1 - s.rect.y0, 64);
        EXPECT_EQ(s.colours[0], 0xFFFFFFFFu);
    }
    // The note at the clock's tick meets its target (whose top is at 55).
    const auto lane1 = Of(InLane(frame, 68), NotePicture(kBeat, 1));
    ASSERT_EQ(lane1.size(), 1u);
    EXPECT_FLOAT_EQ(lane1[0].rect.y0, 58);
}

TEST_F(NoteFieldTest, NotesStandWhereTheClockPutsThemAtTheTopSpeed)
{
    Play(PlacingChart(), 8);
    const auto frame = Frame(kAtTick48);
    const auto lane0 = InLane(frame, -1);
    // Ticks 45 to 77: 60 and 72 only.
    EXPECT_EQ(Tops(Of(lane0, NotePicture(kSixteenth, 0))), (std::set<float>{116 + 198 - 64}));
    EXPECT_EQ(Tops(Of(lane0, NotePicture(kEighth, 0))), (std::set<float>{116 + 390 - 64}));
    EXPECT_TRUE(Of(lane0, NotePicture(kBeat, 0)).empty());
    const auto lane1 = Of(InLane(frame, 68), NotePicture(kBeat, 1));
    ASSERT_EQ(lane1.size(), 1u);
    EXPECT_FLOAT_EQ(lane1[0].rect.y0, 58);
}

TEST_F(NoteFieldTest, SlantNotesRiseToTargetsAtTheFieldsFoot)
{
    room.subMode = 1;
    Play(PlacingChart(), 0);
    const auto frame = Frame(kAtTick48);
    const auto beats = Of(InLane(frame, -1), NotePicture(kBeat, 0));
    EXPECT_EQ(Tops(beats), (std::set<float>{484 - 486, 484 - 294}));
    const auto lane1 = Of(InLane(frame, 68), NotePicture(kBeat, 1));
    ASSERT_EQ(lane1.size(), 1u);
    EXPECT_FLOAT_EQ(lane1[0].rect.y0, 484 - 6);
    // The targets stand at 484; the far 200 pixels fade in.
    const auto targets = Of(frame, Picture(SNoteSkinSet::kTargets, engine->GetField().blink));
    ASSERT_EQ(targets.size(), 1u);
    EXPECT_FLOAT_EQ(targets[0].rect.y0, 484);
    for (const SFieldSprite& s : beats)
        if (s.rect.y0 == 190) {
            EXPECT_EQ(AlphaOf(s.colours[0]), 242u); // 190 / 200 of 255
            EXPECT_EQ(AlphaOf(s.colours[1]), 242u);
            EXPECT_EQ(AlphaOf(s.colours[2]), 255u);
            EXPECT_EQ(AlphaOf(s.colours[3]), 255u);
        }
}

TEST_F(NoteFieldTest, SingleColumnTurnsEveryLaneToItsArm)
{
    room.subMode = 4;
    SChart chart = PlacingChart();
    chart.Notes(0, 2, 16, {5});
    chart.Notes(0, 3, 16, {5});
    Play(chart, 0);
    const auto frame = Frame(kAtTick48);
    // Every lane is drawn with key lane 1's pictures at key lane 1's place,
    // turned by its own matrix.
    for (std::size_t k = 0; k < 4; ++k) {
        const D3DXMATRIX m = NoteFieldColumnMatrix(k, 64);
        std::vector<SFieldSprite> sixteenths;
        for (const SFieldSprite& s : Of(frame, NotePicture(kSixteenth, 1)))
            if (s.matrix && std::memcmp(&*s.matrix, &m, sizeof m) == 0)
                sixteenths.push_back(s);
        const std::set<float> want = k == 0   ? std::set<float>{82, 130}
                                     : k == 1 ? std::set<float>{}
                                              : std::set<float>{82};
        EXPECT_EQ(Tops(sixteenths), want) << "lane " << k;
        for (const SFieldSprite& s : sixteenths)
            EXPECT_FLOAT_EQ(s.rect.x0, 68);
    }
    // The target of each arm comes to the same place beside the centre,
    // turned the lane's way: left, down, up, right.
    const D3DXVECTOR2 want[4] = {{400 - 66.5f, 300 - 2.5f}, {400 - 2.5f, 300 + 66.5f}, {400 + 2.5f, 300 - 66.5f},
                                 {400 + 66.5f, 300 + 2.5f}};
    for (std::size_t k = 0; k < 4; ++k) {
        const D3DXVECTOR2 centre = Apply(NoteFieldColumnMatrix(k, 64), 68 + 32, 55 + 32);
        EXPECT_NEAR(centre.x, want[k].x, 1e-3) << k;
        EXPECT_NEAR(centre.y, want[k].y, 1e-3) << k;
    }
}

TEST_F(NoteFieldTest, AShortenedBarTakesOnlyItsPlayedPart)
{
    SChart chart;
    chart.Cut(0, 0.5f);
    chart.Notes(0, 0, 4, {3}); // tick 144, which the clock skips
    chart.Notes(1, 1, 4, {0}); // bar 1 follows bar 0's 96 ticks
    Play(chart, 0);
    const auto frame = Frame(kAtTick48);
    EXPECT_TRUE(Of(frame, NotePicture(kBeat, 0)).empty());
    const auto next = Of(InLane(frame, 68), NotePicture(kBeat, 1));
    ASSERT_EQ(next.size(), 1u);
    EXPECT_FLOAT_EQ(next[0].rect.y0, 116 + 102 - 64);
    // Through the cut (at 3000 ms) the note moves on as smoothly as
    // anywhere else, some 3.84 pixels a frame, and reaches its target.
    float last = next[0].rect.y0;
    while (Now() < 3000 + 200) {
        const auto frame = Frame(Now() + kFrameMs);
        const auto lane1 = Of(InLane(frame, 68), NotePicture(kBeat, 1));
        ASSERT_EQ(lane1.size(), 1u) << Now();
        const float step = last - lane1[0].rect.y0;
        EXPECT_GE(step, 3) << Now();
        EXPECT_LE(step, 5) << Now();
        last = lane1[0].rect.y0;
    }
    EXPECT_GE(engine->GetPosition(), 192);
}

// ---- Judged notes ----------------------------------------------------------

TEST_F(NoteFieldTest, APerfectNoteGoesAtOnceOthersStay)
{
    SChart chart;
    chart.Notes(1, 0, 4, {0});
    chart.Notes(1, 1, 4, {0});
    chart.Notes(1, 2, 4, {0}, NoteValue::kOrdinaryUnrecorded);
    Play(chart, 0);
    Advance(4000);
    engine->OnKeyDown(0, 0);
    engine->OnKeyDown(2, 0);
    ASSERT_EQ(engine->GetLastJudgement(0), CNewNote::kPerfect);
    ASSERT_EQ(engine->GetLastJudgement(2), CNewNote::kPerfect);
    Advance(4080);
    engine->OnKeyDown(1, 0);
    ASSERT_EQ(engine->GetLastJudgement(1), CNewNote::kGreat);
    const auto frame = Frame(4100);
    EXPECT_TRUE(Of(frame, NotePicture(kBeat, 0)).empty());
    EXPECT_EQ(Of(frame, NotePicture(kBeat, 1)).size(), 1u);
    EXPECT_EQ(Of(frame, NotePicture(kBeat, 2)).size(), 1u);
}

TEST_F(NoteFieldTest, AHeldLongNoteIsConsumedAtItsTarget)
{
    SChart chart;
    chart.Long(3, 1, 0, 2, 8); // ticks 192 to 480
    Play(chart, 0);
    Advance(4020);
    engine->OnKeyDown(3, 0);
    engine->SetKeyDown(3, 1);
    ASSERT_TRUE(engine->GetHoldState(3).holding);
    // At 4400 ms (tick 230.4) the head stands at the targets with the
    // body below it.
    std::vector<SFieldSprite> frame;
    while (Now() < 4400)
        frame = Frame(Now() + kFrameMs);
    const float laneX = LaneX(-1, 3);
    auto heads = Of(frame, NotePicture(kLongStart, 3));
    ASSERT_EQ(heads.size(), 1u);
    EXPECT_FLOAT_EQ(heads[0].rect.y0, 58);
    EXPECT_FLOAT_EQ(heads[0].rect.x0, laneX);
    const auto tiles = Of(frame, NotePicture(kTile, 3));
    ASSERT_FALSE(tiles.empty());
    float lowestTile = 600;
    for (const SFieldSprite& s : tiles) {
        EXPECT_GE(s.rect.y0, 58 + 32) << "no body behind the head";
        lowestTile = std::min(lowestTile, s.rect.y0);
    }
    EXPECT_FLOAT_EQ(lowestTile, 90);
    // The end at tick 480 is still above the field's top (tick 472): the
    // body runs off the field and has no cap yet.
    EXPECT_TRUE(Of(frame, NotePicture(kCap, 3)).empty());
    float bottom = 0;
    for (const SFieldSprite& s : tiles)
        bottom = std::max(bottom, s.rect.y1);
    EXPECT_GE(bottom, 600);

    // Let go at tick 230.4: the held part is not drawn again as the rest
    // passes the targets.
    engine->OnKeyUp(3);
    engine->SetKeyDown(3, 0);
    EXPECT_EQ(engine->GetLongNoteStatus(3), LongNoteStatus::kBroken);
    frame = Frame(4600);
    heads = Of(frame, NotePicture(kLongStart, 3));
    ASSERT_EQ(heads.size(), 1u);
    EXPECT_FLOAT_EQ(heads[0].rect.y0, 20);
    for (const SFieldSprite& s : Of(frame, NotePicture(kTile, 3)))
        EXPECT_GE(s.rect.y0, 20 + 32);
}

TEST_F(NoteFieldTest, TheRestOfABrokenLongNoteKeepsTheComboAtZero)
{
    SChart chart;
    chart.Long(3, 1, 0, 2, 8);          // ticks 192 to 480
    chart.Notes(2, 0, 4, {0, 1, 2, 3}); // 6000, 6500, 7000, 7500 ms
    chart.Notes(3, 0, 4, {0});          // 8000 ms
    Play(chart, 0);
    Advance(4020);
    engine->OnKeyDown(3, 0);
    Frame(4400);
    engine->OnKeyUp(3);
    ASSERT_EQ(engine->GetLongNoteStatus(3), LongNoteStatus::kBroken);
    // The rest passes until its end (tick 480) is below the lowest tick
    // drawn, at tick 504 (7250 ms).
    const int resetsBefore = effects.comboResets;
    for (const std::uint32_t t : {6000u, 6500u, 7000u}) {
        Advance(t);
        engine->OnKeyDown(0, 0);
        EXPECT_EQ(engine->GetLastJudgement(0), CNewNote::kPerfect) << t;
        Frame(t + kFrameMs);
        EXPECT_EQ(engine->GetCombo(), 0) << t;
        EXPECT_EQ(engine->GetStreak(), 0u) << t;
    }
    EXPECT_GT(effects.comboResets, resetsBefore);
    Advance(7500);
    engine->OnKeyDown(0, 0);
    Frame(7500 + kFrameMs);
    EXPECT_EQ(engine->GetStreak(), 1u);
    Advance(8000);
    engine->OnKeyDown(0, 0);
    Frame(8000 + kFrameMs);
    EXPECT_EQ(engine->GetStreak(), 2u);
}

TEST_F(NoteFieldTest, ALongNoteWithoutAnEndInReachRunsToTheFieldsTop)
{
    SChart chart;
    chart.bars = 12;
    chart.Long(1, 1, 0, 10, 0); // an end far above the field
    chart.Long(2, 1, 0, -1, 0); // no end at all
    Play(chart, 0);
    const auto frame = Frame(kAtTick48);
    for (const std::size_t k : {1u, 2u}) {
        const auto tiles = Of(frame, NotePicture(kTile, k));
        ASSERT_FALSE(tiles.empty()) << k;
        float bottom = 0;
        for (const SFieldSprite& s : tiles)
            bottom = std::max(bottom, s.rect.y1);
        EXPECT_GE(bottom, 600) << k;
        EXPECT_TRUE(Of(frame, NotePicture(kCap, k)).empty()) << k;
        EXPECT_EQ(Tops(Of(frame, NotePicture(kLongStart, k))), (std::set<float>{346})) << k;
    }
}

TEST_F(NoteFieldTest, MarkedNotesShowTheirMark)
{
    SChart chart;
    chart.Notes(2, 0, 8, {0, 1, 2, 3, 4, 5, 6, 7});
    chart.Notes(2, 1, 8, {0, 1, 2, 3, 4, 5, 6, 7});
    chart.Notes(3, 0, 4, {0});
    Play(chart, 0);
    GlobalRandom().seed(7);
    engine->MarkRandomNotes(0);
    const auto frame = Frame(5000); // tick 288: bar 2 in view
    const SNoteChart& notes = engine->GetChart();
    std::size_t marked = 0, plain = 0;
    for (std::uint32_t serial = 0; serial < notes.notes.size(); ++serial) {
        const SNotePlace& place = notes.notes[serial];
        // Bar 2 is in view up to its tick 145.
        if (place.bar != 2 || place.tick > 145)
            continue;
        const std::size_t k = place.lane - kFirstPlayLane;
        const float y = 116 + std::floor(float(2 * (place.bar * 192 + place.tick - 264) - 42) + 0.5f) - 64;
        const std::size_t row = engine->IsMarked(serial) ? kMarked : place.tick % 48 == 0 ? kBeat : kEighth;
        (engine->IsMarked(serial) ? marked : plain) += 1;
        bool found = false;
        for (const SFieldSprite& s : Of(frame, NotePicture(row, k)))
            found |= s.rect.y0 == y && s.rect.x0 == LaneX(-1, k);
        EXPECT_TRUE(found) << "serial " << serial << " at tick " << place.tick;
    }
    EXPECT_GT(marked, 0u);
    EXPECT_GT(plain, 0u);
}

TEST_F(NoteFieldTest, ReversedNotesCarryTheOverlay)
{
    room.subMode = 2;
    SChart chart;
    chart.Notes(1, 0, 4, {0});
    chart.Notes(1, 2, 4, {0});
    Play(chart, 0, "note_image5", [&] {
        // Reverse marks are applied by the first frame without an intro.
        engine->SetEffects(nullptr);
        std::vector<std::uint8_t> marks(120, 0xFF);
        marks[0] = marks[1] = 0; // serial 0
        ASSERT_TRUE(engine->SetReverseMarks(marks));
    });
    const auto frame = Frame(kAtTick48);
    const SNotePlace& place = engine->GetChart().notes[0];
    const std::size_t k = place.lane - kFirstPlayLane;
    const auto overlays = Of(frame, Picture(SNoteSkinSet::kNotes, kReverse + 4 * k + engine->GetField().reverseStep));
    ASSERT_EQ(overlays.size(), 1u);
    EXPECT_FLOAT_EQ(overlays[0].rect.y0, 346);
    EXPECT_FLOAT_EQ(overlays[0].rect.x0, LaneX(-1, k));
    // No other note has one.
    std::set<TextureHandle> overlayPictures;
    for (std::size_t i = kReverse; i < kReverse + 20; ++i)
        overlayPictures.insert(Picture(SNoteSkinSet::kNotes, i));
    EXPECT_EQ(std::count_if(frame.begin(), frame.end(),
                            [&](const SFieldSprite& s) { return overlayPictures.count(s.texture) != 0; }),
              1);
}

// ---- Targets and boards ----------------------------------------------------

TEST_F(NoteFieldTest, TargetsBlinkAndPlayAPressOncePerPress)
{
    Play(SChart{}, 0);
    const auto target = [&](const std::vector<SFieldSprite>& frame) -> std::string {
        for (std::size_t i = 0; i < 5; ++i)
            if (!Of(frame, Picture(SNoteSkinSet::kPresses, 5 + i)).empty())
                return "P" + std::to_string(i);
        for (std::size_t b = 0; b < 2; ++b)
            if (!Of(frame, Picture(SNoteSkinSet::kTargets, 2 + b)).empty())
                return "T" + std::to_string(b);
        return "?";
    };
    // The blink changes every 300 ms.
    std::vector<std::string> seen;
    for (std::uint32_t t = 20; t <= 1000; t += kFrameMs) {
        const std::string shown = target(Frame(t));
        if (seen.empty() || seen.back() != shown)
            seen.push_back(shown);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"T0", "T1", "T0", "T1"}));

    // The key goes down and stays: five steps of 50 ms, then the target
    // again.
    engine->SetKeyDown(1, 1);
    Frame(1020);
    seen.clear();
    for (std::uint32_t t = 1040; t <= 2000; t += kFrameMs) {
        const std::string shown = target(Frame(t));
        if (seen.empty() || seen.back()[0] != shown[0] || (shown[0] == 'P' && seen.back() != shown))
            seen.push_back(shown);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"P0", "P1", "P2", "P3", "P4", "T0"}));
    // Let go and pressed again: once more.
    engine->SetKeyDown(1, 0);
    Frame(2020);
    engine->SetKeyDown(1, 1);
    Frame(2040);
    EXPECT_EQ(target(Frame(2060)), "P0");
    // The other lanes kept their targets.
    const auto frame = Frame(2080);
    EXPECT_EQ(Of(frame, Picture(SNoteSkinSet::kTargets, 0 + engine->GetField().blink)).size(), 1u);
    EXPECT_EQ(Of(frame, Picture(SNoteSkinSet::kTargets, 6 + engine->GetField().blink)).size(), 1u);
}

TEST_F(NoteFieldTest, HitAndMissFlashesLastTwoHundredMilliseconds)
{
    SChart chart;
    chart.Notes(1, 2, 4, {0});
    chart.Notes(2, 0, 4, {0});
    Play(chart, 0);
    const SNoteField& field = engine->GetField();
    Advance(4000);
    engine->OnKeyDown(2, 0);
    auto frame = Frame(4000 + 200);
    const auto flashes = Of(frame, field.clickBoards[2].texture);
    ASSERT_EQ(flashes.size(), 1u);
    EXPECT_FLOAT_EQ(flashes[0].rect.x0, -1 + 69 * 2 + 16);
    EXPECT_FLOAT_EQ(flashes[0].rect.y0, 42);
    EXPECT_EQ(flashes[0].colours[0], 0xB3FFFFFFu);
    EXPECT_TRUE(Of(frame, field.missBoard.texture).empty());
    EXPECT_TRUE(Of(Frame(4000 + 220), field.clickBoards[2].texture).empty());

    // Lane 0's note of 6000 ms passes unplayed: the miss flash stands over
    // every lane.
    std::uint32_t missed = 0;
    while (missed == 0 && Now() < 7000)
        if (!Of(Frame(Now() + kFrameMs), field.missBoard.texture).empty())
            missed = Now();
    ASSERT_NE(missed, 0u);
    frame = Frame(missed + 200);
    std::set<float> xs;
    for (const SFieldSprite& s : Of(frame, field.missBoard.texture))
        xs.insert(s.rect.x0);
    EXPECT_EQ(xs, (std::set<float>{15, 84, 153, 222}));
    EXPECT_TRUE(Of(Frame(missed + 220), field.missBoard.texture).empty());
}

TEST_F(NoteFieldTest, ShowTimeSwitchesThePicturesAndPulsesTheBoard)
{
    room.modeRule = 1;
    config.SetNotePadAlpha(200);
    Play(PlacingChart(), 0);
    const SNoteField& field = engine->GetField();
    ASSERT_FALSE(field.sets[SNoteField::kShowTimeSet].IsEmpty());
    ASSERT_FALSE(field.sets[SNoteField::kShowTimeEndingSet].IsEmpty());
    const TextureHandle normalBeat = field.sets[0].lists[1][0].texture;
    auto frame = Frame(1000);
    ASSERT_EQ(Of(frame, field.flatBoard.texture).size(), 1u);
    EXPECT_EQ(AlphaOf(Of(frame, field.flatBoard.texture)[0].colours[0]), 200u);

    engine->BeginShowTime();
    EXPECT_EQ(field.pictureSet, SNoteField::kShowTimeSet);
    // The board's alpha rises and falls every 256 ms for 3 s.
    frame = Frame(1060);
    EXPECT_EQ(AlphaOf(Of(frame, field.flatBoard.texture)[0].colours[0]), 120u);
    frame = Frame(1160); // 160 ms in: 510 - 320
    EXPECT_EQ(AlphaOf(Of(frame, field.flatBoard.texture)[0].colours[0]), 190u);
    frame = Frame(kAtTick48);
    const auto beats = Of(frame, NotePicture(kBeat, 0));
    EXPECT_EQ(Tops(beats), (std::set<float>{346, 538}));
    EXPECT_NE(NotePicture(kBeat, 0), normalBeat);
    EXPECT_EQ(beats[0].colours[0], 0xFFFFFFFFu);
    frame = Frame(4040);
    EXPECT_EQ(AlphaOf(Of(frame, field.flatBoard.texture)[0].colours[0]), 200u);

    // The ending's pictures, tinted from red to yellow and back every
    // 1020 ms of the frame clock, with ShowTime's hit positions.
    engine->ShowTimeEnding();
    EXPECT_EQ(field.pictureSet, SNoteField::kShowTimeEndingSet);
    EXPECT_EQ(field.hitSet, SNoteField::kShowTimeSet);
    frame = Frame(4200);
    const std::uint32_t phase = FrameClockAt(4200) % 1020;
    const std::uint32_t green = std::min<std::uint32_t>(255, (phase <= 510 ? phase : 1020 - phase) / 2);
    const auto tinted = Of(frame, Picture(SNoteSkinSet::kNotes, kBeat + field.noteStep));
    ASSERT_FALSE(tinted.empty());
    EXPECT_EQ(tinted[0].colours[0], 0xFFFF0000u | green << 8);
    // The targets are not tinted.
    EXPECT_EQ(Of(frame, Picture(SNoteSkinSet::kTargets, field.blink))[0].colours[0], 0xFFFFFFFFu);

    engine->EndShowTime();
    EXPECT_EQ(field.pictureSet, SNoteField::kNormalSet);
    EXPECT_EQ(field.hitSet, SNoteField::kNormalSet);
}

TEST_F(NoteFieldTest, ShowTimeOutsideShowTimeRoomsKeepsTheNormalPictures)
{
    Play(PlacingChart(), 0);
    const SNoteField& field = engine->GetField();
    EXPECT_TRUE(field.sets[SNoteField::kShowTimeSet].IsEmpty());
    engine->BeginShowTime();
    EXPECT_EQ(field.pictureSet, SNoteField::kNormalSet);
    const auto frame = Frame(kAtTick48);
    EXPECT_EQ(Tops(Of(frame, NotePicture(kBeat, 0))), (std::set<float>{346, 538}));
    EXPECT_FLOAT_EQ(engine->GetHitPositions()[0].x, 31);
}

// ---- What the field does not draw ------------------------------------------

TEST_F(NoteFieldTest, AMissingSkinLeavesTheBoardsAlone)
{
    SChart chart;
    chart.Notes(1, 0, 4, {0, 1, 2, 3});
    Play(chart, 0, "no_such_skin");
    const auto frame = Frame(kAtTick48);
    ASSERT_EQ(frame.size(), 1u);
    EXPECT_EQ(frame[0].texture, engine->GetField().flatBoard.texture);
}

TEST_F(NoteFieldTest, NothingIsDrawnOutsidePlayOrForASpectator)
{
    CNewNote idle;
    idle.Render(true);
    EXPECT_TRUE(recorder.sprites.empty());
    Play(PlacingChart(), 0);
    engine->SetSpectator(true);
    EXPECT_TRUE(Frame(kAtTick48).empty());
}

TEST_F(NoteFieldTest, TheViewBarIsTheBarAtTheFieldsFoot)
{
    SChart chart;
    chart.Cut(1, 0.5f);
    chart.Notes(3, 0, 4, {0});
    Play(chart, 0);
    EXPECT_EQ(engine->GetViewBar(), 0u); // the lead-in
    Advance(1500);                       // tick -48
    EXPECT_EQ(engine->GetViewBar(), 0u);
    Advance(kAtTick48);
    EXPECT_EQ(engine->GetViewBar(), 0u);
    Advance(4500); // tick 240: the lowest tick drawn is 216
    EXPECT_EQ(engine->GetViewBar(), 1u);
    Advance(5500); // past the cut at 5000 ms, tick 432: lowest 408
    EXPECT_EQ(engine->GetViewBar(), 2u);
}

// ---- The note effects over the field ---------------------------------------

class NoteFieldEffectsTest : public NoteFieldTest {
protected:
    // Lane 0's beats from bar 1 to bar 7, the engine showing its own effects
    // of a sample set.
    void PlayWithOwnEffects()
    {
        SChart chart;
        chart.bars = 8;
        for (std::uint32_t bar = 1; bar < 8; ++bar)
            chart.Notes(bar, 0, 4, {0, 1, 2, 3});
        Play(chart, 4);
        SetArcFolder("Datas\\Effect.bin");
        engine->LoadHitEffect("game_eft_13.dge");
        ClearArcFolder();
    }
    // Frames until the intros are over and the clock runs.
    void UntilPlaying()
    {
        while (engine->GetNoteEffects().GetPhase() != INoteEffects::kPhasePlaying && Now() < 20000)
            Frame(Now() + kFrameMs);
        ASSERT_EQ(engine->GetNoteEffects().GetPhase(), INoteEffects::kPhasePlaying);
    }
};

TEST_F(NoteFieldEffectsTest, EffectsAreDrawnOverTheFieldWhenAsked)
{
    PlayWithOwnEffects();
    ASSERT_NO_FATAL_FAILURE(UntilPlaying());
    // The next note of lane 0, pressed as the clock reaches it.
    while (engine->GetPending(0).empty() && Now() < 20000)
        Advance(Now() + kFrameMs);
    ASSERT_FALSE(engine->GetPending(0).empty());
    const std::int64_t tick = engine->GetPending(0).front().GetTick();
    while (engine->GetPosition() < float(tick))
        Advance(Now() + kFrameMs);
    engine->OnKeyDown(0, 0);
    ASSERT_GE(engine->GetLastJudgement(0), CNewNote::kGreat);
    Advance(Now() + kFrameMs);
    recorder.sprites.clear();
    engine->Render(false);
    const auto field = recorder.sprites;
    recorder.sprites.clear();
    engine->Render(true);
    const auto withEffects = recorder.sprites;
    ASSERT_GT(withEffects.size(), field.size());
    // The field comes first, then the hit over lane 0's target.
    bool hit = false;
    for (std::size_t i = field.size(); i < withEffects.size(); ++i) {
        const SRect2D& r = withEffects[i].rect;
        hit |= std::fabs((r.x0 + r.x1) / 2 - 31) < 1 && std::fabs((r.y0 + r.y1) / 2 - 87) < 1;
    }
    EXPECT_TRUE(hit);
}

TEST_F(NoteFieldEffectsTest, ASpectatorSeesTheIntrosOnly)
{
    PlayWithOwnEffects();
    engine->SetSpectator(true);
    const auto intro = Frame(kFrameMs, true);
    ASSERT_LT(engine->GetNoteEffects().GetPhase(), INoteEffects::kPhasePlaying);
    EXPECT_FALSE(intro.empty());
    EXPECT_TRUE(Of(intro, engine->GetField().flatBoard.texture).empty());
    EXPECT_TRUE(Frame(2 * kFrameMs, false).empty());
    ASSERT_NO_FATAL_FAILURE(UntilPlaying());
    EXPECT_TRUE(Frame(Now() + kFrameMs, true).empty());
}

TEST_F(NoteFieldEffectsTest, BlinkingNotesCycleTheirOpacity)
{
    PlayWithOwnEffects();
    ASSERT_NO_FATAL_FAILURE(UntilPlaying());
    engine->StartItemEffect(1);
    // The item's picture shows for 3000 ms, then the notes blink.
    const std::uint32_t cast = Now();
    while (!engine->GetItemEffects().blinking && Now() < cast + 4000)
        Frame(Now() + kFrameMs);
    ASSERT_TRUE(engine->GetItemEffects().blinking);
    std::set<std::uint32_t> alphas;
    for (std::uint32_t end = Now() + 1000; Now() < end;) {
        const auto frame = Frame(Now() + kFrameMs);
        for (const SFieldSprite& s : Of(frame, NotePicture(kBeat, 0)))
            alphas.insert(AlphaOf(s.colours[0]));
        // The targets do not blink.
        EXPECT_EQ(Of(frame, Picture(SNoteSkinSet::kTargets, engine->GetField().blink)).at(0).colours[0], 0xFFFFFFFFu);
    }
    EXPECT_EQ(alphas, (std::set<std::uint32_t>{0x00, 0x82, 0xFF}));
}

TEST_F(NoteFieldEffectsTest, TheSpeedShiftMovesTheField)
{
    PlayWithOwnEffects();
    ASSERT_NO_FATAL_FAILURE(UntilPlaying());
    ASSERT_EQ(engine->GetScrollSpeedIndex(), 4);
    engine->StartItemEffect(0);
    const std::uint32_t cast = Now();
    while (engine->GetScrollSpeedIndex() == 4 && Now() < cast + 4000)
        Frame(Now() + kFrameMs);
    const std::int32_t shifted = engine->GetScrollSpeedIndex();
    EXPECT_TRUE(shifted == 2 || shifted == 6) << shifted;
    EXPECT_EQ(engine->GetPixelsPerTick(), shifted == 2 ? 4 : 10);
}

} // namespace
