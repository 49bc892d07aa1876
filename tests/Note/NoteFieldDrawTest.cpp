// The note field on a window, against reference pictures: every layout at
// the slowest speed, the flat field at the fastest, a long note held and let
// go, ShowTime and its ending, all on the test's clock. The chart has beats,
// eighths and sixteenths, two long notes and a bar of four in a row.
#include "tests/Note/NoteFieldFixture.h"

using namespace note_field_test;
using render_test::Crop;
using render_test::MatchesReference;

namespace {

constexpr int kTolerance = 8;

SChart Sampler()
{
    SChart c;
    c.bars = 8;
    c.Notes(1, 0, 4, {0, 1, 2, 3});
    c.Notes(1, 1, 8, {1, 3, 5, 7});
    c.Notes(1, 2, 16, {1, 3, 9, 13});
    c.Long(3, 1, 0, 2, 8);
    c.Notes(2, 0, 4, {0, 2});
    c.Long(1, 2, 4, 3, 0);
    c.Notes(3, 2, 4, {0, 1, 2, 3});
    return c;
}

class NoteFieldDrawTest : public NoteFieldScreen {
protected:
    // The flat fields' 320 pixels from x.
    static platform::Image Field(const platform::Image& frame, std::uint32_t x) { return Crop(frame, x, 0, 320, 600); }
};

TEST_F(NoteFieldDrawTest, FlatLeftAtTheSlowestSpeed)
{
    Play(Sampler(), 0);
    EXPECT_TRUE(MatchesReference(Field(Shot(3000), 0), "notefield_left.png", kTolerance));
}

TEST_F(NoteFieldDrawTest, FlatLeftAtTheTopSpeed)
{
    Play(Sampler(), 8);
    EXPECT_TRUE(MatchesReference(Field(Shot(3800), 0), "notefield_left_speed8.png", kTolerance));
}

TEST_F(NoteFieldDrawTest, FlatCentre)
{
    config.SetNotePadCentred(1);
    Play(Sampler(), 0);
    EXPECT_TRUE(MatchesReference(Field(Shot(3000), 240), "notefield_centre.png", kTolerance));
}

TEST_F(NoteFieldDrawTest, SlantUnderItsCamera)
{
    room.subMode = 1;
    Play(Sampler(), 0);
    // The field from the viewport's top to the far end of its fade.
    EXPECT_TRUE(MatchesReference(Crop(Shot(3000), 160, 30, 512, 336), "notefield_slant.png", kTolerance));
}

TEST_F(NoteFieldDrawTest, SingleColumnArms)
{
    room.subMode = 4;
    Play(Sampler(), 0);
    EXPECT_TRUE(MatchesReference(Crop(Shot(3000), 100, 0, 600, 600), "notefield_column.png", kTolerance));
}

TEST_F(NoteFieldDrawTest, LongNoteHeldThenLetGo)
{
    Play(Sampler(), 0);
    Advance(4020);
    engine->OnKeyDown(3, 0);
    engine->SetKeyDown(3, 1);
    EXPECT_TRUE(MatchesReference(Field(Shot(4400), 0), "notefield_long_held.png", kTolerance));
    engine->OnKeyUp(3);
    engine->SetKeyDown(3, 0);
    EXPECT_TRUE(MatchesReference(Field(Shot(4700), 0), "notefield_long_let_go.png", kTolerance));
}

TEST_F(NoteFieldDrawTest, ShowTimeAndItsEnding)
{
    room.modeRule = 1;
    Play(Sampler(), 0);
    Advance(2000);
    engine->BeginShowTime();
    // The upper half, targets and notes: the board is 1100 ms into its
    // pulse, and the ending's tint is 60 of green on red.
    EXPECT_TRUE(MatchesReference(Crop(Shot(3100), 0, 0, 320, 330), "notefield_showtime.png", kTolerance));
    engine->ShowTimeEnding();
    EXPECT_TRUE(MatchesReference(Crop(Shot(3900), 0, 0, 320, 330), "notefield_showtime_ending.png", kTolerance));
}

} // namespace
