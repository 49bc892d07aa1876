// The note player: the skin and hit effect of each room value, and the
// frame's mapped key events turned into presses and releases at their own
// times, guarded, dropped under auto-play, consumed, and left alone by a
// spectator's player. Keys go through a key map of the test's own, the chart
// timer is the hand clock of the clock tests.
#include "ClockFixture.h"

#include "Note/NotePlayer.h"
#include "System/InputMap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace clock_bench;

namespace {

constexpr std::uint32_t kKeyA = 0x1E, kKeyS = 0x1F, kKeyF1 = 0x3B;
constexpr std::uint32_t kMatLeft = 0x80CB;

TEST(NotePlayerTest, EachRoomValueHasItsSkinAndHitEffect)
{
    const struct {
        std::uint32_t value;
        const char* skin;
        const char* slant;
        const char* hit;
    } cases[] = {
        {1, "note_image6.dgn", "note_image6_down.dgn", "game_eft_2.dge"},
        {2, "note_image6.dgn", "note_image6_down.dgn", "game_eft_5.dge"},
        {3, "note_image8.dgn", "note_image8_down.dgn", "game_eft_8.dge"},
        {4, "note_image9.dgn", "note_image9_down.dgn", "game_eft_9.dge"},
        {5, "note_image10.dgn", "note_image10_down.dgn", "game_eft_10.dge"},
        {6, "note_image6.dgn", "note_image6_down.dgn", "game_eft_11.dge"},
        {7, "note_image5.dgn", "note_image5_down.dgn", "game_eft_12.dge"},
        // The room state's first value.
        {8, "note_image5.dgn", "note_image5_down.dgn", "game_eft_13.dge"},
        {0, "note_image5.dgn", "note_image5_down.dgn", "game_eft_5.dge"},
        {9, "note_image5.dgn", "note_image5_down.dgn", "game_eft_5.dge"},
        {0xFFFFFFFF, "note_image5.dgn", "note_image5_down.dgn", "game_eft_5.dge"},
    };
    for (const auto& c : cases) {
        const CNotePlayer::SSkin& skin = CNotePlayer::SkinOf(c.value);
        EXPECT_STREQ(skin.noteSkin, c.skin) << c.value;
        EXPECT_STREQ(skin.hitEffect, c.hit) << c.value;
        // Only the slant sub-mode takes the "_down" form.
        EXPECT_EQ(CNotePlayer::NoteSkinFile(c.value, 1), c.slant) << c.value;
        for (const std::uint8_t subMode : {0, 2, 4})
            EXPECT_EQ(CNotePlayer::NoteSkinFile(c.value, subMode), c.skin) << c.value;
    }
}

TEST(NotePlayerTest, LaneActionsMapToKeyLanes)
{
    const std::pair<std::uint32_t, std::int32_t> cases[] = {
        {31, 0}, {32, 1}, {33, 2}, {57, 3}, {36, 4}, {37, 5}, {38, 6},
        {0, -1}, {30, -1}, {34, -1}, {35, -1}, {39, -1}, {56, -1}, {58, -1}, {0x80CB, -1},
    };
    for (const auto& [action, lane] : cases)
        EXPECT_EQ(CNotePlayer::LaneOfAction(action), lane) << action;
}

// A note player over a hand clock and a key map with A on the left lane and
// S on the down lane, in a keyboard room.
class PlayerBench {
public:
    PlayerBench()
    {
        room.keyboardMode = 1;
        player = std::make_unique<CNotePlayer>();
        // No intro to wait for.
        Engine().SetEffects(&effects);
        Engine().AddJudgementListener(MakeCallback(this, &PlayerBench::OnJudgement));
        map.Bind(kKeyA, 31);
        map.Bind(kKeyS, 32);
    }

    CNewNote& Engine() { return player->GetEngine(); }

    void Begin(std::uint32_t barCount, std::vector<NoteRecord> records)
    {
        ASSERT_TRUE(LoadChart(Engine(), barCount, std::move(records)));
        ASSERT_TRUE(Engine().Start(0));
    }

    // One frame of `seconds`: the clock moves, then the player runs.
    void Frame(double seconds = kFrame)
    {
        clock.Advance(seconds);
        player->Update(true);
    }
    // Frames until the play position has passed `play`; the tick-count time
    // it was reached at.
    std::uint32_t RunTo(double play, double seconds = kFrame)
    {
        while (Engine().GetState() == CNewNote::kStatePlaying && Engine().GetPlayPosition() < play)
            Frame(seconds);
        // 128 ticks a second from the start, which was at time 0 of the
        // clock, one bar before tick 0, after a first frame that counts as
        // none.
        return TimeOf(play);
    }
    std::uint32_t TimeOf(double play) const
    {
        return static_cast<std::uint32_t>(std::lround(1000.0 * (m_firstFrame + (play + 192.0) / 128.0)));
    }
    void StartClock()
    {
        Frame(kFrame);
        m_firstFrame = clock.Now();
    }

    // A key of the keyboard as the input manager hands it to the map.
    void Key(std::uint32_t code, bool down, std::uint32_t time)
    {
        map.FilterEvent(InputEvent{down ? CNotePlayer::kKeyDownEvent : CNotePlayer::kKeyUpEvent, code, 0, time});
    }

    std::vector<std::int32_t> TakeCodes() { return std::exchange(codes, {}); }

    HandClock clock;
    CRoomState room;
    CInputMap map;
    EffectsLog effects;
    std::unique_ptr<CNotePlayer> player;
    std::vector<std::int32_t> codes;

private:
    static void OnJudgement(PlayerBench* bench, std::int32_t* code) { bench->codes.push_back(*code); }
    double m_firstFrame = 0;
};

TEST(NotePlayerTest, PressesAndReleasesAreJudgedAtTheirEventsTimesAndConsumed)
{
    PlayerBench b;
    // Key lane 0 at tick 0, a long note on key lane 1 from tick 96 to 144,
    // and one more note on key lane 0 at tick 240.
    b.Begin(3, {At(0, 2, 4, {{0, Note(3)}}), At(0, 3, 4, {{96, Note(4, NoteValue::kLongStart)}, {144, Note(4, NoteValue::kLongEnd)}}),
                At(1, 2, 4, {{48, Note(5)}})});
    b.StartClock();

    // The press came on time but the frame that reads it ends 8 ticks
    // later: a frame-position judgement would call it great.
    const std::uint32_t onTime = b.RunTo(0.0);
    b.Key(kKeyA, true, onTime);
    b.Frame(1.0 / 16);
    EXPECT_EQ(b.TakeCodes(), std::vector<std::int32_t>{CNewNote::kPerfect});
    EXPECT_TRUE(b.map.GetEvents().empty());
    EXPECT_EQ(b.Engine().GetKeyDown(0), 1);
    b.Key(kKeyA, false, b.TimeOf(b.Engine().GetPlayPosition()));
    b.Frame();
    EXPECT_EQ(b.Engine().GetKeyDown(0), 0);

    // The long note pressed 8 ticks late (great) and released 3 ticks early
    // (perfect), each read at the end of a frame of 16 ticks, by which time
    // the walk has seen the start pass out of reach.
    b.Key(kKeyS, true, b.RunTo(96.0 + 8.0));
    b.Frame(1.0 / 8);
    EXPECT_EQ(b.TakeCodes(), std::vector<std::int32_t>{CNewNote::kGreat});
    EXPECT_TRUE(b.Engine().GetHoldState(1).holding);
    b.Key(kKeyS, false, b.RunTo(144.0 - 3.0));
    b.Frame(1.0 / 8);
    EXPECT_EQ(b.TakeCodes(), std::vector<std::int32_t>{CNewNote::kPerfect});
    EXPECT_FALSE(b.Engine().GetHoldState(1).holding);

    // Keys bound to no lane action, the mat's keys under the keyboard's
    // device filter and mouse events are consumed unplayed.
    b.map.Bind(kKeyF1, 34);
    b.Key(kKeyF1, true, b.TimeOf(240.0));
    b.map.FilterEvent(InputEvent{1, 0, 0, 0});
    b.Key(kMatLeft, true, b.TimeOf(240.0));
    EXPECT_EQ(b.map.GetEvents().size(), 2u);
    b.RunTo(240.0);
    EXPECT_TRUE(b.map.GetEvents().empty());
    EXPECT_TRUE(b.TakeCodes().empty());
    EXPECT_EQ(b.Engine().GetKeyDown(0), 0);
}

TEST(NotePlayerTest, AReleaseIsPassedOnOnlyAfterAPressThePlayerSaw)
{
    PlayerBench b;
    // A long note on key lane 0 from tick 0 to 96.
    b.Begin(2, {At(0, 2, 4, {{0, Note(3, NoteValue::kLongStart)}, {96, Note(3, NoteValue::kLongEnd)}})});
    b.StartClock();

    // Auto-play holds the note; its key events are consumed without effect.
    b.player->EnableAutoPlay();
    EXPECT_TRUE(b.Engine().IsAutoPlay());
    b.RunTo(8.0);
    ASSERT_TRUE(b.Engine().GetHoldState(0).holding);
    b.Key(kKeyA, true, b.TimeOf(8.0));
    b.Frame();
    EXPECT_TRUE(b.map.GetEvents().empty());
    EXPECT_EQ(b.Engine().GetKeyDown(0), 0);

    // Back in the player's hands, a release without its press leaves the
    // hold alone, however often it comes; KeyUp says the same.
    b.player->DisableAutoPlay();
    EXPECT_FALSE(b.Engine().IsAutoPlay());
    b.TakeCodes();
    for (int i = 0; i < 2; ++i) {
        b.Key(kKeyA, false, b.TimeOf(b.Engine().GetPlayPosition()));
        b.Frame();
        EXPECT_TRUE(b.Engine().GetHoldState(0).holding) << i;
    }
    b.player->KeyUp(0);
    EXPECT_TRUE(b.Engine().GetHoldState(0).holding);
    EXPECT_TRUE(b.TakeCodes().empty());
}

TEST(NotePlayerTest, KeysWhileAutoPlayKeepTheKeyDownByte)
{
    PlayerBench b;
    b.Begin(2, {At(0, 2, 4, {{96, Note(3)}})});
    b.StartClock();
    b.Key(kKeyA, true, b.TimeOf(b.Engine().GetPlayPosition()));
    b.Frame();
    ASSERT_EQ(b.Engine().GetKeyDown(0), 1);
    b.player->EnableAutoPlay();
    b.Key(kKeyA, false, b.TimeOf(b.Engine().GetPlayPosition()));
    b.Frame();
    EXPECT_TRUE(b.map.GetEvents().empty());
    EXPECT_EQ(b.Engine().GetKeyDown(0), 1);
    // ReadKeys without its flag drops the keys too.
    b.player->DisableAutoPlay();
    b.Key(kKeyA, false, b.TimeOf(b.Engine().GetPlayPosition()));
    b.player->ReadKeys(false);
    EXPECT_TRUE(b.map.GetEvents().empty());
    EXPECT_EQ(b.Engine().GetKeyDown(0), 1);
}

TEST(NotePlayerTest, ASpectatorsPlayerAndAnEndedOneLeaveTheKeysAlone)
{
    PlayerBench b;
    b.Begin(1, {At(0, 2, 4, {{0, Note(3)}})});
    b.StartClock();
    b.Engine().SetSpectator(true);
    b.RunTo(0.0);
    b.Key(kKeyA, true, b.TimeOf(0.0));
    b.Frame();
    EXPECT_EQ(b.map.GetEvents().size(), 1u);
    EXPECT_EQ(b.Engine().GetKeyDown(0), 0);
    // The spectator's notes pass unplayed; at the end tick the engine is
    // over and its player reads no keys either.
    b.Engine().SetSpectator(false);
    b.map.ClearEvents();
    b.RunTo(double(b.Engine().GetEndTick()) + 1.0);
    ASSERT_EQ(b.Engine().GetState(), CNewNote::kStateOver);
    const double over = b.Engine().GetPlayPosition();
    b.Key(kKeyA, true, b.TimeOf(over));
    b.Frame();
    EXPECT_EQ(b.map.GetEvents().size(), 1u);
    EXPECT_EQ(b.Engine().GetPlayPosition(), over);
}

} // namespace
