// The note effects on the frame clock: the lists of a hit-effect set and the
// ShowTime hit, each slot's list, place, steps and end, the phases that hold
// the chart clock, the round banners, the item casts and the item effects
// they leave for 20 s, and what Draw hands the 2D renderer.
#include "NoteEffectsFixture.h"

#include "2DControl/Callback.h"
#include "sound/SoundMgr.h"
#include "sound/SysMusic.h"
#include "tests/support/SampleInstallSupport.h"
#include "tests/support/TestSupport.h"
#include "world/Random.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

using namespace note_effects_test;

namespace {

using Slot = CNoteEffects::Slot;

// The sample's game_eft_13.dge: pictures in each of its 21 lists.
constexpr std::size_t kSampleListSizes[CNoteEffects::kFileLines] = {1, 1, 32, 8, 3, 12, 12, 12, 12, 1, 8,
                                                                    10, 8, 16, 10, 2, 2, 6, 6, 6, 6};

// Runs the effects against the sample installation with no real drawing: world holds the engine
// and its clocks, sprites stands in as the 2D renderer and keeps what Draw hands it, and textures
// owns the picture handles. A test sets the room and the options, calls Make, starts effects,
// moves the clock in frames and then reads the slots or the recorded sprites. The room and options
// have to be set before Make, as the engine is built on them.
class NoteEffectsTest : public TempDirTest {
protected:
    // The installation is opened before the world is built, and a failure there returns at once.
    // The test body is then skipped, but TearDown still runs, so it has to cope with an empty
    // world.
    void SetUp() override
    {
        TempDirTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(OpenSampleInstall(Dir()));
        world.emplace();
        CRender2D::SetInstance(&sprites);
    }
    // Takes things down in the reverse order of need: the engine lets go of its pictures while the
    // texture manager still lives, the renderer pointer is cleared before the recorder it points
    // to is destroyed, and the installation is closed when nothing uses it any more.
    void TearDown() override
    {
        world.reset();
        CRender2D::SetInstance(nullptr);
        textures.ReleaseAll();
        CloseSampleInstall();
        TempDirTest::TearDown();
    }

    // Gives the texture handles of a list in picture order, so that two lists can be compared as a
    // whole. Equal vectors mean the same pictures in the same order, not merely lists of equal
    // length.
    std::vector<TextureHandle> Handles(std::size_t list)
    {
        std::vector<TextureHandle> handles;
        for (const SNotePicture& p : world->Effects().GetList(list))
            handles.push_back(p.texture);
        return handles;
    }

    // A chart of song 10001 whose bars 0 to 9 hold a note a beat in chart
    // lane 2, and the clock started.
    void StartChart(std::uint32_t bars = 10, float bpm = 120.0f, bool start = true)
    {
        // Four notes a bar at 0, 48, 96 and 144, a quarter of a 192-unit bar apart, so a chart of
        // 60 bars holds 240 notes. At the default 120 beats a minute a bar lasts 2 s.
        std::vector<NoteRecord> records;
        for (std::uint32_t bar = 0; bar < bars; ++bar)
            records.push_back(clock_bench::At(bar, 2, 4,
                                              {{0, clock_bench::Note(1)},
                                               {48, clock_bench::Note(1)},
                                               {96, clock_bench::Note(1)},
                                               {144, clock_bench::Note(1)}}));
        // A failed assertion here leaves only this helper, not the test that called it. Callers
        // therefore wrap the call in ASSERT_NO_FATAL_FAILURE, and the same holds for Cast.
        ASSERT_TRUE(clock_bench::LoadChart(*world->engine, bars, std::move(records), bpm));
        if (start) {
            ASSERT_TRUE(world->engine->Start(0));
        }
    }

    // Casts an item and runs the frames until its cast ends.
    void Cast(std::int32_t item)
    {
        // A cast ends when more than kItemCastMs have passed, not at that very millisecond, hence
        // one frame of 20 ms on top. The item is used as an offset into the item slots, so it has
        // to be one that StartItemEffect accepts, 0 to 3.
        world->engine->StartItemEffect(item);
        world->Run(CNoteEffects::kItemCastMs + 20);
        ASSERT_FALSE(world->Slot(Slot::kFirstItemSlot + std::size_t(item)).active);
    }

    CTextureMgrD3D textures{nullptr};
    CSpriteRecorder sprites;
    // Optional so that SetUp can build the world after the installation is open and TearDown can
    // destroy it before the textures are released; a plain member would live too early and too
    // long for both.
    std::optional<EffectsWorld> world;
};

} // namespace

TEST_F(NoteEffectsTest, ASetFillsItsListsAndShowTimeRoomsKeepTheShowTimeHitBeside)
{
    for (const bool showTime : {false, true}) {
        SCOPED_TRACE(showTime ? "ShowTime room" : "other room");
        // The rule has to be in place before Make, because the two lists beside the file's own are
        // filled while the set loads. Rule 1 gives a copy of the normal hit and a ShowTime hit of
        // 32 pictures; rule 0 leaves both empty.
        world->room.modeRule = showTime ? 1 : 0;
        world->Make();
        for (std::size_t list = 0; list < CNoteEffects::kFileLines; ++list)
            EXPECT_EQ(world->Effects().GetList(list).size(), kSampleListSizes[list]) << list;
        const auto hit = Handles(CNoteEffects::kHitList);
        const auto showTimeHit = Handles(CNoteEffects::kShowTimeHitList);
        if (showTime) {
            EXPECT_EQ(Handles(CNoteEffects::kNormalHitList), hit);
            ASSERT_EQ(showTimeHit.size(), 32u);
            EXPECT_NE(showTimeHit, hit);
        } else {
            EXPECT_TRUE(Handles(CNoteEffects::kNormalHitList).empty());
            EXPECT_TRUE(showTimeHit.empty());
        }

        // The engine's ShowTime takes its hit and gives the set's back;
        // outside ShowTime rooms, where it has none, the hit stays.
        world->engine->BeginShowTime();
        // The expected handles were taken before ShowTime began, so this compares the swapped list
        // with the state at loading. ShowTimeEnding must not swap anything back yet; that is left
        // to EndShowTime.
        EXPECT_EQ(Handles(CNoteEffects::kHitList), showTime ? showTimeHit : hit);
        world->engine->ShowTimeEnding();
        EXPECT_EQ(Handles(CNoteEffects::kHitList), showTime ? showTimeHit : hit);
        world->engine->EndShowTime();
        EXPECT_EQ(Handles(CNoteEffects::kHitList), hit);

        // Every list let go of its pictures with the engine, the copies too.
        world->engine->BeginShowTime();
        // ShowTime was begun again just before, so the engine is destroyed while its hit list
        // holds the ShowTime pictures. Letting go has to work from this swapped state too: a
        // picture that several lists share must end up invalid, with no hold on it left over.
        world->engine.reset();
        for (const TextureHandle h : hit)
            EXPECT_FALSE(textures.IsValid(h));
        for (const TextureHandle h : showTimeHit)
            EXPECT_FALSE(textures.IsValid(h));
    }
}

TEST_F(NoteEffectsTest, ASetWithoutItsHitLineShowsNoHitOrHold)
{
    // Two lines of a set on the disk, and one of 22 lines whose last one is
    // not read.
    const std::filesystem::path folder = Dir() / "Datas" / "Effect";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "short.dge") << "game_eft_13\\glow.an\r\ngame_eft_13\\spark.an\r\n";
    {
        // The stream has its own block so that it is closed, and its lines written out, before the
        // set is loaded further down.
        std::ofstream longer(folder / "long.dge");
        for (int i = 0; i < 22; ++i)
            longer << "game_eft_13\\hit.an\r\n";
    }
    world->Make("short.dge");
    EXPECT_EQ(world->Effects().GetList(1).size(), 1u);
    EXPECT_TRUE(world->Effects().GetList(CNoteEffects::kHitList).empty());
    // With an empty hit list neither a hit nor a hold may take a slot. Stopping the hold that
    // never began must not start a hold end either, which is why the loop looks at every slot and
    // not just at those of hits and holds.
    world->Effects().StartHit(100, 100, 30, CNoteEffects::kHitList, 0);
    world->Effects().StartHold(100, 100, 30, CNoteEffects::kHitList, 1);
    world->Effects().StopHold(1);
    for (std::size_t s = 0; s < CNoteEffects::kSlotCount; ++s)
        EXPECT_FALSE(world->Slot(s).active) << s;

    world->room.modeRule = 1;
    world->Make("long.dge");
    for (std::size_t list = 0; list < CNoteEffects::kFileLines; ++list)
        EXPECT_EQ(world->Effects().GetList(list).size(), 32u) << list;
    // List 21 is the ShowTime room's copy of line 2, not line 21.
    EXPECT_EQ(Handles(CNoteEffects::kNormalHitList), Handles(CNoteEffects::kHitList));

    // A missing set loads nothing.
    world->Make("none.dge");
    // The room still has rule 1 here, so the check up to kListCount also covers the lists beyond
    // the file's lines: without a set no ShowTime hit is loaded and no copy is made.
    for (std::size_t list = 0; list < CNoteEffects::kListCount; ++list)
        EXPECT_TRUE(world->Effects().GetList(list).empty()) << list;
}

// The 32 pictures of the hit list are four runs of eight, one a lane, so lane 2 plays 16 to 23. A
// hit takes the first free hit slot; here the slot number equals the lane only because the slots
// were free and the lanes were started in order.
TEST_F(NoteEffectsTest, HitsPlayTheirLanesRunOnceInTheFirstFreeOfAHundredSlots)
{
    world->Make();
    CNoteEffects& fx = world->Effects();
    for (std::uint8_t lane = 0; lane < 4; ++lane)
        fx.StartHit(10.0f * lane, 20, 30, CNoteEffects::kHitList, lane);
    for (std::uint8_t lane = 0; lane < 4; ++lane) {
        const auto& slot = world->Slot(lane);
        EXPECT_TRUE(slot.active);
        EXPECT_EQ(slot.first, 8u * lane);
        EXPECT_EQ(slot.frameCount, 8u);
        EXPECT_EQ(slot.list, CNoteEffects::kHitList);
        EXPECT_EQ(slot.x, 10.0f * lane);
        EXPECT_EQ(slot.interval, 30u);
    }
    // A step once more than 30 ms have passed: every second frame of 20.
    world->Frame();
    EXPECT_EQ(world->Slot(0).frame, 0u);
    world->Frame();
    EXPECT_EQ(world->Slot(0).frame, 1u);
    // Six more steps of 40 ms bring frame 1 to frame 7, the last of the run. The slot stays active
    // while that picture shows and ends with the eighth step, 320 ms after the start.
    world->Run(6 * 40);
    EXPECT_EQ(world->Slot(0).frame, 7u);
    EXPECT_TRUE(world->Slot(0).active);
    world->Run(40);
    EXPECT_FALSE(world->Slot(0).active);

    // With a hundred running a further hit shows nothing; a fifth lane has
    // no run.
    for (int i = 0; i < 120; ++i)
        fx.StartHit(1, 2, 30, CNoteEffects::kHitList, 0);
    for (std::size_t s = 0; s < CNoteEffects::kHitSlots; ++s)
        EXPECT_TRUE(world->Slot(s).active) << s;
    EXPECT_FALSE(world->Slot(CNoteEffects::kHitSlots).active);
    // 400 ms is longer than the 320 ms a hit runs, so the hundred slots are free again and a hit
    // of lane 4 would be seen. Its run would begin at picture 32, just past the list's 32
    // pictures.
    world->Run(400);
    fx.StartHit(1, 2, 30, CNoteEffects::kHitList, 4);
    for (std::size_t s = 0; s < CNoteEffects::kHitSlots; ++s)
        EXPECT_FALSE(world->Slot(s).active) << s;
}

TEST_F(NoteEffectsTest, AHoldLoopsUntilStoppedAndEndsInTheHoldEndAtItsPlace)
{
    world->Make();
    CNoteEffects& fx = world->Effects();
    fx.StartHold(120, 80, 30, CNoteEffects::kHitList, 1);
    // A reference into the engine's slots, not a copy, so it shows the slot's present state after
    // each frame. It holds until the next Make, which destroys the engine.
    const auto& hold = world->Slot(Slot::kFirstHoldSlot + 1);
    EXPECT_EQ(hold.first, 8u);
    // Eight steps of 40 ms go once through lane 1's pictures 8 to 15. Where a hit would end, the
    // hold counts a loop and goes back to frame 0, which is counted from the start of the run.
    world->Run(8 * 40);
    EXPECT_TRUE(hold.active);
    EXPECT_EQ(hold.loops, 1u);
    EXPECT_EQ(hold.frame, 0u);

    fx.StopHold(1);
    EXPECT_FALSE(hold.active);
    const auto& end = world->Slot(Slot::kHoldEndSlot);
    EXPECT_TRUE(end.active);
    EXPECT_EQ(end.list, CNoteEffects::kHoldEndList);
    EXPECT_EQ(end.x, 120.0f);
    EXPECT_EQ(end.y, 80.0f);
    EXPECT_EQ(end.interval, 100u);
    EXPECT_EQ(end.lane, 1);
    // The hold end has an interval of 100 ms. The frame at exactly 100 ms does not step yet, so a
    // step takes six frames, 120 ms, and the eight pictures are over after 960 ms.
    world->Run(8 * 120);
    EXPECT_FALSE(end.active);

    // A hold that is not running (a start judged bad) has no end to show.
    fx.StopHold(1);
    fx.StopHold(2);
    EXPECT_FALSE(end.active);
}

TEST_F(NoteEffectsTest, TheJudgementAndTheComboStandByTheLayout)
{
    const struct {
        std::uint8_t subMode, centredOption, rule;
        float x;
    } cases[] = {
        {0, 0, 0, 170}, {0, 1, 0, 413}, {2, 1, 0, 413}, // flat, left and centred
        {0, 1, 1, 170},                                 // ShowTime rooms on the left
        {1, 0, 0, 413},                                 // slant
        {4, 0, 0, 170}, {4, 1, 0, 413},                 // single column by the option
    };
    // The engine is made anew for each case, so that a new layout is taken up and no slot is left
    // running from the last one. The centred place is the left one moved by 243: 170 + 243 = 413.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "sub-mode " << int(c.subMode) << " option " << int(c.centredOption)
                                        << " rule " << int(c.rule));
        world->room.subMode = c.subMode;
        world->room.modeRule = c.rule;
        world->config.SetNotePadCentred(c.centredOption);
        world->Make();
        CNoteEffects& fx = world->Effects();
        fx.StartJudgement(6, 7);
        const auto& judgement = world->Slot(Slot::kJudgementSlot);
        EXPECT_EQ(judgement.list, 6);
        EXPECT_EQ(judgement.x, c.x);
        EXPECT_EQ(judgement.y, 216.0f);
        EXPECT_EQ(judgement.interval, 7u);
        EXPECT_FALSE(judgement.loop);
        fx.StartCombo(7, 25);
        const auto& combo = world->Slot(Slot::kComboSlot);
        EXPECT_EQ(combo.list, CNoteEffects::kComboList);
        EXPECT_EQ(combo.x, c.x);
        EXPECT_EQ(combo.y, 286.0f);
        EXPECT_TRUE(combo.loop);
        EXPECT_EQ(fx.GetCombo(), 25);

        // Only pictures 5 to 8 are judgements.
        fx.StartJudgement(4, 7);
        // Numbers just below and just above the judgements are ignored and do not stop the one
        // already running, so the slot still shows list 6.
        fx.StartJudgement(9, 7);
        EXPECT_EQ(judgement.list, 6);
        fx.ResetCombo();
        EXPECT_FALSE(combo.active);
    }
}

// Both intervals are 10 ms and a frame is 20 ms, so each frame makes exactly one step and the loop
// counter is the step of the judgement and the combo alike. The combo 1234 has four different
// digits, so each digit picture is drawn once and its sprite can be told by its texture.
TEST_F(NoteEffectsTest, TheJudgementAndComboPopInOverTheirStepsAndTheRestIsDimmed)
{
    world->Make();
    CNoteEffects& fx = world->Effects();
    fx.StartJudgement(5, 10);
    fx.StartCombo(10, 1234);
    fx.StartHit(50, 60, 30, CNoteEffects::kHitList, 2);
    const TextureHandle perfect0 = world->Picture(5, 0);

    const float scales[] = {2.0f, 2.0f, 1.6f, 1.6f, 1.4f, 1.4f, 1.0f, 1.0f, 1.1f, 1.1f, 1.05f, 1.05f, 1.0f, 1.0f};
    const std::uint32_t alphas[] = {0x66, 0x66, 0x66, 0x7F, 0x7F, 0xB2, 0xB2, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xFF};
    for (std::uint32_t step = 0; step < std::size(scales); ++step) {
        SCOPED_TRACE(testing::Message() << "step " << step);
        EXPECT_EQ(CNoteEffects::PopInScale(step), scales[step]);
        EXPECT_EQ(CNoteEffects::PopInAlpha(step), alphas[step]);
        sprites.sprites.clear();
        fx.Draw();
        const std::uint32_t colour = alphas[step] << 24 | 0xFFFFFF;
        // The judgement runs its twelve pictures once.
        if (step < 12) {
            const auto judged = SpritesOf(sprites, world->Picture(5, step));
            ASSERT_EQ(judged.size(), 1u);
            // The pop-in scale comes on top of a fixed 0.8. At step 2 the 300 wide judgement is
            // 300 * 1.6 * 0.8 = 384 wide, and the top byte of its colour is 0x66. Centre and
            // colour are checked too, as the picture has to grow about its place and not from a
            // corner.
            EXPECT_FLOAT_EQ(Width(judged[0]), 300 * scales[step] * 0.8f);
            EXPECT_FLOAT_EQ(CentreX(judged[0]), 170);
            EXPECT_FLOAT_EQ(CentreY(judged[0]), 216);
            EXPECT_EQ(judged[0].colours[0], colour);
        } else {
            EXPECT_TRUE(SpritesOf(sprites, perfect0).empty());
        }
        // The label loops its eight pictures, and its pop-in does not start
        // again with each loop.
        const auto label = SpritesOf(sprites, world->Picture(CNoteEffects::kComboList, step % 8));
        ASSERT_EQ(label.size(), 1u);
        EXPECT_FLOAT_EQ(Width(label[0]), 170 * scales[step] * 0.8f);
        EXPECT_FLOAT_EQ(CentreY(label[0]), 286);
        EXPECT_EQ(label[0].colours[0], colour);
        // 1234: the 4 at 240, each further digit 50 to the left.
        const float xs[] = {90, 140, 190, 240};
        for (int d = 1; d <= 4; ++d) {
            const auto digit = SpritesOf(sprites, world->Picture(CNoteEffects::kDigitList, std::size_t(d)));
            ASSERT_EQ(digit.size(), 1u) << d;
            EXPECT_FLOAT_EQ(CentreX(digit[0]), xs[d - 1]);
            EXPECT_FLOAT_EQ(CentreY(digit[0]), 346);
            EXPECT_FLOAT_EQ(Width(digit[0]), 56 * scales[step] * 0.8f);
            EXPECT_EQ(digit[0].colours[0], colour);
        }
        world->Run(20);
    }

    // The hit at scale 1 and 80 % opacity, centred on its place.
    fx.StartHit(50, 60, 30, CNoteEffects::kHitList, 2);
    sprites.sprites.clear();
    fx.Draw();
    const auto hit = SpritesOf(sprites, world->Picture(CNoteEffects::kHitList, 16));
    ASSERT_EQ(hit.size(), 1u);
    EXPECT_EQ(hit[0].colours[0], 0xCCFFFFFFu);
    EXPECT_FLOAT_EQ(Width(hit[0]), 128);
    EXPECT_FLOAT_EQ(CentreX(hit[0]), 50);
    EXPECT_FLOAT_EQ(CentreY(hit[0]), 60);
    EXPECT_FALSE(hit[0].matrix);

    const struct {
        std::size_t digits;
        float left, centre;
    } places[] = {{1, 170, 413}, {2, 190, 433}, {3, 215, 458}, {4, 240, 483}};
    // DigitX gives the place of the last digit, and the others go 50 to the left from there. The
    // more digits, the further right it lies, so that the number stays roughly under its label;
    // the centred places are again 243 further right.
    for (const auto& p : places) {
        EXPECT_EQ(CNoteEffects::DigitX(p.digits, false), p.left);
        EXPECT_EQ(CNoteEffects::DigitX(p.digits, true), p.centre);
    }
}

TEST_F(NoteEffectsTest, TheLaneEffectsOfASingleColumnTurnWithTheirArms)
{
    world->room.subMode = 4;
    world->Make();
    CNoteEffects& fx = world->Effects();
    for (std::uint8_t lane = 0; lane < 4; ++lane)
        fx.StartHit(-2.5f, 66.5f, 30, CNoteEffects::kHitList, lane);
    fx.StartJudgement(5, 10);
    // A judgement is running as well, so a count of four shows that the lane part leaves it out.
    // The screen part drawn below gives the judgement alone in turn.
    fx.Draw(CNoteEffects::Part::kLanes);
    ASSERT_EQ(sprites.sprites.size(), 4u);
    // The hit's centre turned about the screen's centre: down as it is,
    // left a quarter round, up a half, right three quarters.
    const struct {
        float x, y;
    } centres[] = {{333.5f, 297.5f}, {397.5f, 366.5f}, {402.5f, 233.5f}, {466.5f, 302.5f}};
    for (std::size_t k = 0; k < 4; ++k) {
        const auto& s = sprites.sprites[k];
        ASSERT_TRUE(s.matrix);
        D3DXVECTOR3 centre(CentreX(s), CentreY(s), 0);
        // The recorded rectangle is still the unturned one, so the matrix has to be applied to see
        // where the hit lands. The hit is (-2.5, 66.5) from the middle (400, 300): lane 1 keeps
        // that and lands at (397.5, 366.5), while lane 0, a quarter round, turns it into (-66.5,
        // -2.5) and lands at (333.5, 297.5).
        D3DXVec3TransformCoord(&centre, &centre, &*s.matrix);
        EXPECT_NEAR(centre.x, centres[k].x, 1e-3) << k;
        EXPECT_NEAR(centre.y, centres[k].y, 1e-3) << k;
    }
    // The judgement is no lane effect; it stands on the screen unturned.
    sprites.sprites.clear();
    fx.Draw(CNoteEffects::Part::kScreen);
    ASSERT_EQ(sprites.sprites.size(), 1u);
    EXPECT_FALSE(sprites.sprites[0].matrix);
}

TEST_F(NoteEffectsTest, TheIntrosHoldTheClockUntilTheSecondHasEnded)
{
    world->Make();
    ASSERT_NO_FATAL_FAILURE(StartChart());
    CNewNote& engine = *world->engine;
    EXPECT_EQ(engine.GetNoteEffects().GetPhase(), INoteEffects::kPhaseIdle);
    // Starting the chart leaves the phase idle; it is the first frame afterwards that starts the
    // first intro. Frame runs the engine's whole update here, since the engine is playing.
    world->Frame();
    EXPECT_EQ(engine.GetNoteEffects().GetPhase(), INoteEffects::kPhaseIntro1);
    EXPECT_TRUE(world->Slot(Slot::kIntro1Slot).active);
    EXPECT_EQ(world->Slot(Slot::kIntro1Slot).list, CNoteEffects::kIntro1List);
    EXPECT_EQ(world->Slot(Slot::kIntro1Slot).x, 400.0f);
    EXPECT_EQ(world->Slot(Slot::kIntro1Slot).y, 300.0f);

    // 16 pictures at a step each 120 ms of 20 ms frames, then 10.
    std::uint32_t ms = 0;
    std::vector<std::pair<std::int32_t, std::uint32_t>> phases;
    // Notes each change of phase with the time at the end of its frame, which is ms + 20 because
    // ms grows only after the body. The limit of 10 s keeps a phase that never comes from hanging
    // the test.
    for (std::int32_t phase = INoteEffects::kPhaseIntro1; phase != INoteEffects::kPhasePlaying && ms < 10000; ms += 20) {
        EXPECT_EQ(engine.GetPosition(), -192.0f) << ms;
        world->Frame();
        if (engine.GetNoteEffects().GetPhase() != phase) {
            phase = engine.GetNoteEffects().GetPhase();
            phases.push_back({phase, ms + 20});
        }
    }
    const std::vector<std::pair<std::int32_t, std::uint32_t>> want = {
        {INoteEffects::kPhaseIntro1Ended, 16 * 120}, {INoteEffects::kPhaseIntro2, 16 * 120 + 20},
        {INoteEffects::kPhasePlaying, 16 * 120 + 20 + 10 * 120}};
    EXPECT_EQ(phases, want);
    // The position is still at the lead-in, one bar of 192 before the chart, in the very frame
    // that enters the playing phase. The clock moves only in the frames that follow.
    EXPECT_EQ(engine.GetPosition(), -192.0f);
    world->Run(100);
    EXPECT_GT(engine.GetPosition(), -192.0f);
}

TEST_F(NoteEffectsTest, ARoundBannerSlidesAcrossInFiftyStepsAndTheIntrosPlayAgain)
{
    // The banner's left edge for a picture 440 wide: steps of 41 pixels,
    // resting from step 15 to 35 with its middle near the screen's.
    const struct {
        std::uint32_t step;
        float left;
    } slide[] = {{0, -440}, {1, -399}, {10, -30}, {15, 175}, {25, 175}, {35, 175}, {36, 216}, {49, 749}};
    // The left edge is step * 41 less the width until the rest: 15 * 41 - 440 = 175. After step 35
    // it moves on from there, so step 49, the last one, gives 175 + 14 * 41 = 749.
    for (const auto& s : slide)
        EXPECT_EQ(CNoteEffects::RoundBannerLeft(s.step, 440), s.left) << s.step;

    world->Make();
    ASSERT_NO_FATAL_FAILURE(StartChart());
    CNewNote& engine = *world->engine;
    CNoteEffects& fx = engine.GetNoteEffects();
    world->Run(4000);
    ASSERT_EQ(fx.GetPhase(), INoteEffects::kPhasePlaying);

    // The match banner leaves the intro as it was; a PK banner sets it.
    for (const bool match : {true, false}) {
        // The match banner has to come first. It keeps the intro's visibility as it finds it,
        // visible after loading, while the PK banner started with 0 switches the intro off.
        SCOPED_TRACE(match ? "match round" : "PK round");
        if (match)
            engine.StartMatchRoundAnimation(40);
        else
            engine.StartRoundAnimation(40, 0);
        const std::size_t slot = match ? Slot::kMatchRoundSlot : Slot::kRoundSlot;
        EXPECT_EQ(fx.GetPhase(), match ? INoteEffects::kPhaseMatchRound : INoteEffects::kPhaseRound);
        EXPECT_EQ(world->Slot(slot).list, match ? CNoteEffects::kMatchRoundList : CNoteEffects::kRoundList);
        const float position = engine.GetPosition();
        // A step each 60 ms of 20 ms frames; the clock stands meanwhile.
        for (std::uint32_t step = 0; step < CNoteEffects::kRoundSteps; ++step) {
            // Checked before the frames run, so step 0 is the state right after the start. With an
            // interval of 40 ms a step needs three frames of 20, which is the Run(60) at the foot
            // of the loop; fifty such rounds end the banner.
            ASSERT_EQ(world->Slot(slot).steps, step);
            if (step == 20) {
                sprites.sprites.clear();
                fx.Draw();
                const auto banner = SpritesOf(sprites, world->Picture(std::size_t(world->Slot(slot).list), step % 2));
                ASSERT_EQ(banner.size(), 1u);
                EXPECT_FLOAT_EQ(banner[0].rect.x0, 175);
                EXPECT_FLOAT_EQ(banner[0].rect.y0, 300 - 60);
            }
            world->Run(60);
        }
        EXPECT_FALSE(world->Slot(slot).active);
        EXPECT_EQ(engine.GetPosition(), position);
        // The intros again, the first one unseen after a PK banner that
        // asked so, and the phases move on all the same.
        world->Frame();
        EXPECT_EQ(fx.GetPhase(), INoteEffects::kPhaseIntro1);
        EXPECT_EQ(fx.IsIntroVisible(), match);
        sprites.sprites.clear();
        fx.Draw();
        EXPECT_EQ(SpritesOf(sprites, world->Picture(CNoteEffects::kIntro1List, 0)).size(), match ? 1u : 0u);
        // From the start of the first intro it takes 1920 + 20 + 1200 = 3140 ms to reach the
        // playing phase. The remaining 60 ms let the clock move, so the position can be seen to go
        // on from where the banner held it.
        world->Run(3200);
        EXPECT_EQ(fx.GetPhase(), INoteEffects::kPhasePlaying);
        EXPECT_GT(engine.GetPosition(), position);
    }
}

TEST_F(NoteEffectsTest, ItemCastsEndTogetherThreeSecondsAfterTheLastAndReachTheListeners)
{
    // The cast's sound is read from the SE folder below the current directory, so the file has to
    // be there, and the music and sound channels set up, before the first cast.
    std::filesystem::create_directories("SE");
    std::filesystem::copy_file(testing_support::BuiltProgram("install") / "SE" / "SE_0027.wav", "SE/SE_0027.wav");
    CSysMusic music;
    ASSERT_TRUE(music.Init());
    CSoundMgr sound;
    sound.InitChannels();
    world->Make();
    CNoteEffects& fx = world->Effects();
    std::vector<std::int32_t> ended;
    // The callback holds the address of ended, so frames may run only while that vector lives. The
    // plus sign turns the lambda into a plain function pointer; this works because it captures
    // nothing.
    fx.AddItemListener(MakeCallback(&ended, +[](std::vector<std::int32_t>* out, std::int32_t a) { out->push_back(a); }));

    world->engine->StartItemEffect(1);
    const auto& cast = world->Slot(Slot::kFirstItemSlot + 1);
    EXPECT_TRUE(cast.active);
    EXPECT_EQ(cast.list, CNoteEffects::kFirstItemList + 1);
    EXPECT_EQ(cast.interval, 50u);
    EXPECT_TRUE(cast.loop);
    EXPECT_EQ(cast.x, 128.0f);
    EXPECT_EQ(cast.y, 268.0f);
    EXPECT_EQ(fx.GetItemStamp(), world->clock.Now());
    // Sound 27, on the first effect channel.
    EXPECT_EQ(sound.GetCurrentEffect(), 0);
    EXPECT_TRUE(sound.GetEffectSlot(0)->HasSound());

    // The casts share one stamp, which a new cast sets again. Item 1 has run 4500 ms after the
    // next two runs and is still active, because item 3 has run exactly 3000. One more frame ends
    // both, and the listener hears them in slot order.
    world->Run(1500);
    world->engine->StartItemEffect(3);
    world->Run(3000);
    EXPECT_TRUE(ended.empty());
    EXPECT_TRUE(cast.active);
    world->Frame();
    EXPECT_EQ(ended, (std::vector<std::int32_t>{1, 3}));
    for (std::size_t a = 0; a < CNoteEffects::kItemCount; ++a)
        EXPECT_FALSE(world->Slot(Slot::kFirstItemSlot + a).active) << a;
    // The engine took both: item 1 blinks, item 3 has nothing to mark
    // without a chart.
    EXPECT_TRUE(world->engine->GetItemEffects().blinking);
    EXPECT_TRUE(world->engine->GetItemEffects().marked);

    // Items run from 0 to 3, and the numbers on either side are ignored. The loop goes over every
    // slot because a bad offset would start the neighbour of an item slot.
    world->engine->StartItemEffect(4);
    world->engine->StartItemEffect(-1);
    for (std::size_t s = 0; s < CNoteEffects::kSlotCount; ++s)
        EXPECT_FALSE(world->Slot(s).active) << s;
}

TEST_F(NoteEffectsTest, AnAnnouncementShowsItsPictureSetForABannersStepsAndCastsNoItem)
{
    world->Make();
    CNoteEffects& fx = world->Effects();
    std::vector<std::int32_t> ended;
    fx.AddItemListener(MakeCallback(&ended, +[](std::vector<std::int32_t>* out, std::int32_t a) { out->push_back(a); }));

    world->engine->StartAnnouncement(1);
    const auto& shown = world->Slot(Slot::kAnnouncementSlot);
    EXPECT_TRUE(shown.active);
    EXPECT_EQ(shown.list, CNoteEffects::kFirstItemList + 1);
    EXPECT_EQ(shown.x, 128.0f);
    EXPECT_EQ(shown.y, 268.0f);
    for (std::size_t a = 0; a < CNoteEffects::kItemCount; ++a)
        EXPECT_FALSE(world->Slot(Slot::kFirstItemSlot + a).active) << a;
    // Fifty steps of 60 ms make 3 s, about as long as an item cast. The further 3 s below make
    // sure that no listener is called late, as it would be if the announcement had set an item
    // cast going.
    for (std::uint32_t step = 0; step < CNoteEffects::kRoundSteps; ++step)
        world->Run(60);
    EXPECT_FALSE(shown.active);
    world->Run(3000);
    EXPECT_TRUE(ended.empty());

    // Past the last picture list nothing starts.
    world->engine->StartAnnouncement(-1);
    // The number is added to kFirstItemList, so this one gives exactly kListCount, the first index
    // past the lists.
    world->engine->StartAnnouncement(std::int32_t(CNoteEffects::kListCount) - CNoteEffects::kFirstItemList);
    for (std::size_t s = 0; s < CNoteEffects::kSlotCount; ++s)
        EXPECT_FALSE(world->Slot(s).active) << s;
}

TEST_F(NoteEffectsTest, CoveringPicturesJumpAboutTheirPlacesForTwentySeconds)
{
    const struct {
        std::uint8_t subMode, centredOption;
        float x, drop;
    } cases[] = {{0, 0, 0, 0}, {0, 1, 243, 0}, {1, 0, 0, 200}};
    const float places[5][2] = {{174, 197}, {9, 88}, {39, 112}, {21, 180}, {117, 96}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "sub-mode " << int(c.subMode) << " option " << int(c.centredOption));
        world->room.subMode = c.subMode;
        world->config.SetNotePadCentred(c.centredOption);
        world->Make();
        ASSERT_NO_FATAL_FAILURE(Cast(2));
        // Seeded after the cast, so that numbers drawn while its frames ran do not shift the
        // sequence.
        GlobalRandom().seed(2024);
        for (int frame = 0; frame < 40; ++frame) {
            // The numbers the five will draw if they step in this frame.
            boost::random::mt11213b next = GlobalRandom();
            // Foretells whether the coming frame steps, by its time of now + 20 against the stamp.
            // The first cover speaks for the five because they were started together. With 250 ms
            // and frames of 20 a step comes every 260 ms, three times in these 40 frames.
            const bool steps = world->clock.Now() + 20 - world->Slot(Slot::kFirstCoverSlot).stamp > 250;
            world->Frame();
            // The engine has no chart here, so Frame only steps the slots. The 20 s of the item
            // effect are counted in UpdateItemEffects, which the test has to call itself.
            world->engine->UpdateItemEffects();
            for (std::size_t n = 0; n < CNoteEffects::kCoverCount; ++n) {
                const auto& cover = world->Slot(Slot::kFirstCoverSlot + n);
                ASSERT_TRUE(cover.active) << n;
                EXPECT_EQ(cover.list, CNoteEffects::kCoverList);
                EXPECT_EQ(cover.baseX, c.x + places[n][0]);
                EXPECT_EQ(cover.baseY, places[n][1] + c.drop);
                if (!steps)
                    continue;
                // The order of the draws matters: x, y, then scale, cover after cover, 15 numbers
                // a step. Offsets reach 9 across and 18 down, and the scale goes from 0.95 to
                // 1.04.
                EXPECT_EQ(cover.x, cover.baseX + float(next() % 10)) << n;
                EXPECT_EQ(cover.y, cover.baseY + float(next() % 19)) << n;
                EXPECT_FLOAT_EQ(cover.scale, 0.95f + float(next() % 10) * 0.01f) << n;
            }
        }
        const std::uint32_t since = world->clock.Now() - world->engine->GetItemEffects().coverStamp;
        // Runs to exactly kDurationMs after the stamp, where the covers still stand; Run shortens
        // its last frame if the rest is no multiple of 20. The end needs more than that time, so
        // it comes one frame later.
        world->Run(SNoteItemEffects::kDurationMs - since);
        world->engine->UpdateItemEffects();
        EXPECT_TRUE(world->Slot(Slot::kFirstCoverSlot).active);
        world->Frame();
        world->engine->UpdateItemEffects();
        for (std::size_t n = 0; n < CNoteEffects::kCoverCount; ++n)
            EXPECT_FALSE(world->Slot(Slot::kFirstCoverSlot + n).active) << n;
    }
}

TEST_F(NoteEffectsTest, TheSpeedShiftsTwoStepsAtTheNextDrawingAndComesBackTwentySecondsLater)
{
    const struct {
        std::int32_t from;
        bool up;
        std::int32_t to;
    } cases[] = {{4, true, 6}, {4, false, 2}, {7, true, 8}, {8, true, 8}, {2, false, 1}, {1, false, 1}, {0, false, 1}};
    world->Make();
    CNewNote& engine = *world->engine;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << (c.up ? " up" : " down"));
        engine.SetScrollSpeed(c.from);
        // The end of the cast only notes the shift. The speed stays as it was until
        // UpdateItemEffects draws the direction, which leaves room to prepare the random number in
        // between.
        ASSERT_NO_FATAL_FAILURE(Cast(0));
        EXPECT_EQ(engine.GetScrollSpeedIndex(), c.from);
        // Odd goes up.
        for (boost::random::mt11213b next = GlobalRandom(); ((next() & 1) != 0) != c.up; next = GlobalRandom())
            GlobalRandom()();
        // The loop above looks at the next number on a copy and throws away real ones until it has
        // the wanted parity, so the direction drawn here is known. Two steps are cut off at 1 and
        // 8, so 7 goes up to 8 and 0 goes down to 1, yet the return is to the very speed set
        // before, even 0.
        engine.UpdateItemEffects();
        EXPECT_EQ(engine.GetScrollSpeedIndex(), c.to);
        world->Run(SNoteItemEffects::kDurationMs);
        engine.UpdateItemEffects();
        EXPECT_EQ(engine.GetScrollSpeedIndex(), c.to);
        world->Frame();
        engine.UpdateItemEffects();
        EXPECT_EQ(engine.GetScrollSpeedIndex(), c.from);
        EXPECT_FALSE(engine.GetItemEffects().speedShift);
    }

    // A second shift while one lasts moves on from the shifted speed, and
    // the speed before the first comes back 20 s after the second. Both go
    // up, so that neither stops at the end of the table.
    const auto nextGoesUp = [] {
        for (boost::random::mt11213b next = GlobalRandom(); (next() & 1) == 0; next = GlobalRandom())
            GlobalRandom()();
    };
    engine.SetScrollSpeed(3);
    ASSERT_NO_FATAL_FAILURE(Cast(0));
    nextGoesUp();
    engine.UpdateItemEffects();
    EXPECT_EQ(engine.GetScrollSpeedIndex(), 5);
    ASSERT_NO_FATAL_FAILURE(Cast(0));
    nextGoesUp();
    engine.UpdateItemEffects();
    EXPECT_EQ(engine.GetScrollSpeedIndex(), 7);
    // Counted from the second shift. The speed goes 3, 5, 7 and comes back to 3, not to 5, so the
    // second shift must not overwrite the speed kept by the first.
    world->Run(SNoteItemEffects::kDurationMs + 20);
    engine.UpdateItemEffects();
    EXPECT_EQ(engine.GetScrollSpeedIndex(), 3);
}

TEST_F(NoteEffectsTest, NotesBlinkAColourEvery200MsForAHundredSteps)
{
    world->Make();
    CNewNote& engine = *world->engine;
    EXPECT_EQ(engine.GetItemNoteColour(), 0xFFFFFFFFu);
    ASSERT_NO_FATAL_FAILURE(Cast(1));
    const std::uint32_t colours[] = {0xFFFFFFFF, 0x82FFFFFF, 0x00FFFFFF};
    std::uint32_t steps = 0;
    // A hundred steps of 220 ms take 22 s, or 1100 frames, so the limit of 2000 is reached only if
    // the blinking does not end.
    for (int frame = 0; frame < 2000 && engine.GetItemEffects().blinking; ++frame) {
        EXPECT_EQ(engine.GetItemNoteColour(), colours[steps % 3]);
        world->Frame();
        engine.UpdateItemEffects();
        // A step each 220 ms of 20 ms frames.
        if (engine.GetItemEffects().blinkSteps != steps) {
            // Steps have to come one at a time. A jump of two would put the colours, which repeat
            // every three steps, out of turn.
            EXPECT_EQ(engine.GetItemEffects().blinkSteps, steps + 1);
            steps = engine.GetItemEffects().blinkSteps;
        }
    }
    EXPECT_EQ(steps, SNoteItemEffects::kBlinkSteps);
    EXPECT_EQ(engine.GetItemNoteColour(), 0xFFFFFFFFu);
}

TEST_F(NoteEffectsTest, RandomMarksLeaveTheNotesBeyondTheFieldTwentySecondsLater)
{
    // Two seconds a bar; the cast ends while the intros still hold the
    // clock at the lead-in, whose foot is bar 0, so the marks begin two bars
    // on, at the first note of bar 2.
    world->Make();
    ASSERT_NO_FATAL_FAILURE(StartChart(60));
    CNewNote& engine = *world->engine;
    const auto barOf = [&](std::uint32_t serial) { return engine.GetChart().notes.at(serial).bar; };
    GlobalRandom().seed(99);
    ASSERT_EQ(engine.GetViewBar(), 0u);
    // The cast is over about 3020 ms after the start and the intros about 3160 ms, so the marks
    // are made while the clock still stands at the lead-in.
    ASSERT_NO_FATAL_FAILURE(Cast(3));
    const std::uint32_t noteCount = engine.GetNoteCount();
    std::vector<std::uint32_t> marked;
    for (std::uint32_t s = 0; s < noteCount; ++s)
        if (engine.IsMarked(s))
            marked.push_back(s);
    // The 60 bars hold 240 notes, so more than 80 have to be marked. The marks are random but
    // repeat with the seed; the last note, number 239, is not among them.
    ASSERT_GT(marked.size(), noteCount / 3);
    EXPECT_EQ(barOf(marked.front()), 2u);
    EXPECT_LE(marked.back(), noteCount - 2);

    // 20 s on, the clock has played about ten bars: the marks of the notes
    // from two bars past the field's foot go, those nearer stay.
    const std::uint32_t since = world->clock.Now() - engine.GetItemEffects().markStamp;
    world->Run(SNoteItemEffects::kDurationMs - since);
    engine.UpdateItemEffects();
    ASSERT_TRUE(engine.GetItemEffects().marked);
    world->Frame();
    const std::uint32_t foot = engine.GetViewBar();
    // About 19.9 s have played by now, nearly ten bars of 2 s. One of them was the lead-in, so the
    // foot stands in bar 8.
    ASSERT_GE(foot, 8u);
    engine.UpdateItemEffects();
    EXPECT_FALSE(engine.GetItemEffects().marked);
    std::size_t near = 0;
    for (std::uint32_t s = 0; s < noteCount; ++s) {
        // Notes below the foot are left out of both checks. In the two bars from the foot on some
        // marks have to be left, which shows that the end of the effect does not simply clear the
        // whole chart.
        if (barOf(s) >= foot + 2)
            EXPECT_FALSE(engine.IsMarked(s)) << s;
        else if (barOf(s) >= foot)
            near += engine.IsMarked(s);
    }
    EXPECT_GT(near, 0u);
}

TEST_F(NoteEffectsTest, TheDisplayIntervalComesFromTheChartsBarsAndTempo)
{
    world->Make();
    EXPECT_EQ(world->engine->GetDisplayTime(), 0u);
    const struct {
        std::uint32_t bars;
        float bpm;
        std::uint32_t ms;
    } cases[] = {{40, 140, 68 / 9}, {100, 120, 200 / 9}, {1, 160, 0}, {500, 1, 120000 / 9}};
    // The time is the chart's length in whole seconds divided by nine, both rounded down. 40 bars
    // of four beats at 140 last 68.57 s, so 68 / 9 = 7; one bar at 160 lasts 1.5 s and gives 0.
    // Loading is enough for it, so the chart is not started.
    for (const auto& c : cases) {
        ASSERT_NO_FATAL_FAILURE(StartChart(c.bars, c.bpm, false));
        EXPECT_EQ(world->engine->GetDisplayTime(), c.ms) << c.bars << " bars at " << c.bpm;
    }
}
