// The options window driven as a player drives it: clicks at the places of
// its boxes, its volume track and its buttons, over a started core whose
// options the window changes live, puts back and saves.
#include "tests/Twirlet/SkinFixture.h"

#include "Twirlet/OptionDialog.h"
#include "Twirlet/TwirletConfig.h"
#include "Twirlet/TwirletCore.h"
#include "platform/VirtualKey.h"
#include "tests/platform/RenderTestUtil.h"

#include <cstdio>
#include <set>

namespace {

std::string ReferencePath(const std::string& name)
{
    return testing_support::SourceDir() + "/tests/Twirlet/reference/" + name;
}

// The core's options as the window reads them.
struct Options {
    // size is 0, 1 or 2 for small, medium and large, the index of its box. volume may exceed the
    // slider's 100; the tests go up to 255.
    int size;
    bool topmost, bulletin;
    int volume;
    float speed;
};

// Points of the window's controls as the panel lays them out.
constexpr int kSizeBoxX[3] = {107 + 6, 160 + 6, 211 + 6}, kSizeBoxY = 48 + 6;
// Click points are a control's corner plus about half its size, so a 13 pixel box gets + 6 and a
// 70 by 22 button + 35 and + 11.
constexpr int kTopmostX = 57 + 6, kBulletinX = 158 + 6, kFlagY = 112 + 6;
// kTrackX is the track's left edge, not its middle: tests add the pixel on the track themselves.
// kTrackY is halfway down its 14 rows.
constexpr int kTrackX = 130, kTrackY = 73 + 7;
constexpr int kButtonY = 135 + 11, kDefaultsX = 34 + 35, kSaveX = 110 + 35, kCancelX = 186 + 35;
constexpr int kCloseX = 252 + 9, kCloseY = 6 + 8;

// The options file a start without one writes: the two notices on, large,
// volume 30, on top, the bulletin on.
const std::string kStartFile("\x01\x01\x02\x1e\x01\x01", 6);

} // namespace

// Gives each test a fresh core and a window over it. The window works on the core directly, so
// tests act on the one and read the result from the other.
class OptionDialogTest : public SkinTest {
protected:
    void SetUp() override
    {
        SkinTest::SetUp();
        WriteSkins();
        // Must come before StartUp: with no options file the core starts from its defaults and
        // writes kStartFile, which later tests compare against.
        std::remove(TwirletConfigFile::kFileName);
        core = std::make_unique<CTwirletCore>();
        core->SetArchiveName("");
        core->StartUp();
        // Uses up the results of the start itself, so that a later Drain reports just what the
        // test caused.
        Drain();
        dialog = std::make_unique<COptionDialog>(*core);
        dialog->Create("options", 0, 0);
    }
    void TearDown() override
    {
        // The window was built on a reference to the core, so it has to go first.
        dialog.reset();
        core.reset();
        SkinTest::TearDown();
    }

    // Pictures of the sizes the window's places were drawn for, each state
    // in its own shade so that a picture shows which state is drawn.
    void WriteSkins()
    {
        const std::string folder = "UI_Twirl/OptionDlg/";
        WriteSkin(folder + "Option_Bg.png", 279, 168, [](int x, int y) -> std::uint32_t {
            if (x < 2 || y < 2 || x >= 277 || y >= 166)
                return 0xFF0C3E57;
            if (y < 26)
                return 0xFF2E90B8;
            // The white strokes stand in for labels. Their rows 54, 80 and 118 are the middle rows
            // of the size boxes (48 + 6), the volume track (73 + 7) and the flag boxes (112 + 6).
            return (x >= 20 && x < 90 && (y == 54 || y == 80 || y == 118)) ? 0xFFFFFFFF : 0xFF1F7FA2;
        });
        WriteSkin(folder + "Option_Check_0.png", 13, 13, [](int x, int y) -> std::uint32_t {
            return x == 0 || y == 0 || x == 12 || y == 12 ? 0xFFBFEFFF : 0xFF0A3147;
        });
        WriteSkin(folder + "Option_Check_1.png", 13, 13, [](int x, int y) -> std::uint32_t {
            if (x == 0 || y == 0 || x == 12 || y == 12)
                return 0xFFBFEFFF;
            return x >= 3 && x <= 9 && y >= 3 && y <= 9 ? 0xFF7CFF9C : 0xFF0A3147;
        });
        // A mark in the last column of every ten splits the 100 pixels into ten cells, one for
        // each step of the slider.
        WriteSkin(folder + "Option_Slider_Bg.png", 100, 14, [](int x, int y) -> std::uint32_t {
            return y == 13 || x % 10 == 9 ? 0xFF5FC6E2 : 0xFF03202F;
        });
        WriteSkin(folder + "Option_Slider_Handle.png", 8, 14, [](int, int y) -> std::uint32_t {
            // Each row takes 6 off red and 3 off green. At the last row, 13, that leaves 0xB8 - 78
            // = 0x6A and 0xF6 - 39 = 0xCF, so no channel borrows from the next.
            return 0xFF000000u | std::uint32_t(0xB8F6FF - (y * 0x060300));
        });
        const struct {
            const char* base;
            int width, height;
            std::uint32_t rgb;
        } buttons[] = {{"Option_Default", 70, 22, 0x1F7F78},
                       {"Option_OK", 70, 22, 0x137BA6},
                       {"Option_Cancel", 70, 22, 0x34506F},
                       {"Option_Close", 18, 16, 0xB03A5A}};
        for (const auto& b : buttons)
            for (int state = 0; state < 3; ++state) {
                // Each state is 0x20 brighter in all three channels. The highest sum is the close
                // button's red, 0xB0 + 0x40 = 0xF0, so nothing carries into the neighbouring
                // channel.
                const std::uint32_t shade = b.rgb + std::uint32_t(state) * 0x202020;
                const int w = b.width, h = b.height;
                WriteSkin(folder + b.base + "_" + std::to_string(state) + ".png", w, h,
                          [=](int x, int y) -> std::uint32_t {
                              // Rounded: the corner pixels are clear.
                              if ((x < 2 || x >= w - 2) && (y < 2 || y >= h - 2))
                                  return 0;
                              return x == 0 || y == 0 || x == w - 1 || y == h - 1 ? 0xFFFFFFFF : 0xFF000000 | shade;
                          });
            }
    }

    // The results of the core's steps until it has nothing more to say.
    std::set<int> Drain()
    {
        // A set drops repeats and order: tests can ask which kinds of result came, not how often.
        // The limit of ten steps keeps a core that goes on reporting from hanging the test.
        std::set<int> results;
        for (int i = 0; i < 10; ++i) {
            const int result = core->Tick();
            if (result == CTwirletCore::kNothing)
                break;
            results.insert(result);
            // The size change is a request that the caller has to carry out, so tests read
            // GetWindowSize after a Drain and not right after a click.
            if (result == CTwirletCore::kSizeChanged)
                core->ApplyAvatarSize();
        }
        return results;
    }

    void SetOptions(const Options& o)
    {
        core->SetAvatarSize(o.size);
        core->SetTopmost(o.topmost);
        core->SetBulletinOn(o.bulletin);
        core->SetSongVolume(o.volume);
        core->SetSpeed(o.speed);
        // Clears the results of these calls, or they would be mixed up with those of the clicks
        // that follow.
        Drain();
    }
    void ExpectOptions(const Options& o)
    {
        EXPECT_EQ(core->GetAvatarSize(), o.size);
        EXPECT_EQ(core->IsTopmost(), o.topmost);
        EXPECT_EQ(core->IsBulletinOn(), o.bulletin);
        EXPECT_EQ(core->GetSongVolume(), o.volume);
        EXPECT_FLOAT_EQ(core->GetSpeed(), o.speed);
    }
    // Which size boxes show checked, as 0/1 for small, medium, large.
    std::array<int, 3> SizeChecks()
    {
        return {dialog->SizeButton(0).GetCheck(), dialog->SizeButton(1).GetCheck(), dialog->SizeButton(2).GetCheck()};
    }

    void Click(int x, int y)
    {
        // The events go to the window and not to a control, so a click also tests that the window
        // passes it to the control at that point.
        dialog->OnMouseMove(x, y);
        dialog->OnMouseDown(x, y, 1, 1);
        dialog->OnMouseUp(x, y, 1);
    }
    // A release on the volume track at its pixel x, and the slider's posted
    // notice handled.
    void ReleaseOnTrack(int trackX, int expectedVolume)
    {
        dialog->OnMouseMove(kTrackX + trackX, kTrackY);
        dialog->OnMouseDown(kTrackX + trackX, kTrackY, 1, 1);
        dialog->OnMouseUp(kTrackX + trackX, kTrackY, 1);
        // The notice is posted, so the volume changes once messages are pumped. If the core
        // already had expectedVolume the wait would prove nothing, so callers pick a volume that
        // differs from the current one.
        EXPECT_TRUE(PumpUntil([&] { return core->GetSongVolume() == expectedVolume; }))
            << "volume " << core->GetSongVolume();
    }

    // Declared before the dialog, so that even without TearDown the members would be destroyed
    // window first, core second.
    std::unique_ptr<CTwirletCore> core;
    std::unique_ptr<COptionDialog> dialog;
};

TEST(OptionSpeedSteps, StepsAndSpeedsMapBothWays)
{
    // Steps 0 to 6 double the speed each time, from 1/8 to 8, with normal speed at step 3. A step
    // outside that range, such as -1, 7 or 100, gives speed 1.
    const struct {
        int step;
        float speed;
    } steps[] = {{-1, 1}, {0, 0.125f}, {1, 0.25f}, {2, 0.5f}, {3, 1}, {4, 2}, {5, 4}, {6, 8}, {7, 1}, {100, 1}};
    for (const auto& s : steps)
        EXPECT_EQ(SpeedFromStep(s.step), s.speed) << s.step;

    // A speed has to lie close to a listed one to get its step: 0.1254 is 0.0004 off and still
    // step 0, while 0.1256 is 0.0006 off and falls back to step 3. Zero, negative and in-between
    // speeds fall back in the same way.
    const struct {
        float speed;
        int step;
    } speeds[] = {{0.125f, 0}, {0.1254f, 0}, {0.1256f, 3}, {0.25f, 1}, {0.5f, 2}, {1.0f, 3}, {2.0f, 4},
                  {4.0f, 5},   {8.0f, 6},    {7.9996f, 6}, {16.0f, 3}, {3.0f, 3}, {0.0f, 3}, {-0.125f, 3}};
    for (const auto& s : speeds)
        EXPECT_EQ(StepFromSpeed(s.speed), s.step) << s.speed;
}

TEST_F(OptionDialogTest, ControlsStandWhereThePanelDrawsThem)
{
    EXPECT_EQ(dialog->Width(), 279);
    EXPECT_EQ(dialog->Height(), 168);
    struct Place {
        const char* what;
        CSkinControl& control;
        int x, y, width, height;
    };
    // The speed slider stands at 8000, 6000, far outside the 279 by 168 window, so no click on the
    // panel can reach it; tests send its events to the control itself.
    const Place places[] = {
        {"small", dialog->SizeButton(0), 107, 48, 13, 13},
        {"medium", dialog->SizeButton(1), 160, 48, 13, 13},
        {"large", dialog->SizeButton(2), 211, 48, 13, 13},
        {"topmost", dialog->TopmostButton(), 57, 112, 13, 13},
        {"bulletin", dialog->BulletinButton(), 158, 112, 13, 13},
        {"volume", dialog->VolumeSlider(), 130, 73, 100, 14},
        {"speed", dialog->SpeedSlider(), 8000, 6000, 100, 14},
        {"defaults", dialog->DefaultsButton(), 34, 135, 70, 22},
        {"save", dialog->SaveButton(), 110, 135, 70, 22},
        {"cancel", dialog->CancelButton(), 186, 135, 70, 22},
        {"close", dialog->CloseButton(), 252, 6, 18, 16},
    };
    for (const Place& p : places) {
        SCOPED_TRACE(p.what);
        EXPECT_EQ(p.control.X(), p.x);
        EXPECT_EQ(p.control.Y(), p.y);
        EXPECT_EQ(p.control.Width(), p.width);
        EXPECT_EQ(p.control.Height(), p.height);
    }
    for (COwnerDrawSlider* slider : {&dialog->VolumeSlider(), &dialog->SpeedSlider()}) {
        EXPECT_EQ(slider->GetRangeMin(), 0);
        EXPECT_EQ(slider->GetRangeMax(), 10);
    }
    // The push buttons are cut to their pictures, the boxes are not.
    EXPECT_TRUE(dialog->SaveButton().HasRegion());
    EXPECT_TRUE(dialog->CloseButton().HasRegion());
    EXPECT_FALSE(dialog->SizeButton(0).HasRegion());

    struct Hit {
        int x, y;
        platform::DeskHit hit;
    };
    // Points on the bare panel drag the window. 34, 135 is inside the defaults button's rectangle
    // but on one of its clear corner pixels, which the button's region leaves out, so it drags
    // too.
    const Hit hits[] = {
        {5, 5, platform::DeskHit::kDrag},        {kSizeBoxX[0], kSizeBoxY, platform::DeskHit::kClient},
        {30, 80, platform::DeskHit::kDrag},      {kTrackX + 50, kTrackY, platform::DeskHit::kClient},
        {34, 135, platform::DeskHit::kDrag},     {kSaveX, kButtonY, platform::DeskHit::kClient},
        {kCloseX, kCloseY, platform::DeskHit::kClient}, {270, 160, platform::DeskHit::kDrag},
    };
    for (const Hit& h : hits)
        EXPECT_EQ(dialog->HitTest(h.x, h.y), h.hit) << h.x << "," << h.y;
}

TEST_F(OptionDialogTest, EachShowingSetsTheControlsFromTheCore)
{
    // Volume positions are the volume over ten, cut down and held at 10: 19 gives 1 and 255 gives
    // 10. Speed positions fit step * 10 / 6, also cut down: speed 4 is step 5, and 50 / 6 gives 8.
    // Speed 3 has no step of its own and shows as normal speed, at 5.
    const struct {
        Options options;
        std::array<int, 3> sizes;
        int volumePos, speedPos;
    } cases[] = {
        {{2, true, true, 30, 1.0f}, {0, 0, 1}, 3, 5},
        {{0, false, true, 70, 0.125f}, {1, 0, 0}, 7, 0},
        {{1, true, false, 0, 0.25f}, {0, 1, 0}, 0, 1},
        {{1, false, false, 100, 8.0f}, {0, 1, 0}, 10, 10},
        // Keypad volumes beyond the slider's hundred show it full.
        {{2, true, true, 255, 4.0f}, {0, 0, 1}, 10, 8},
        {{2, true, true, 19, 3.0f}, {0, 0, 1}, 1, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "size " << c.options.size << " volume " << c.options.volume);
        SetOptions(c.options);
        dialog->Show();
        EXPECT_EQ(SizeChecks(), c.sizes);
        EXPECT_EQ(dialog->GetSize(), c.options.size);
        EXPECT_EQ(dialog->TopmostButton().GetCheck(), c.options.topmost);
        EXPECT_EQ(dialog->BulletinButton().GetCheck(), c.options.bulletin);
        EXPECT_EQ(dialog->VolumeSlider().GetPos(), c.volumePos);
        EXPECT_EQ(dialog->SpeedSlider().GetPos(), c.speedPos);
        // Needed between cases: a Show of a window that is already visible would leave the
        // controls as they were.
        dialog->Hide();
    }

    // Shown again while it is on the screen it keeps its snapshot: a
    // cancel then still puts back what was there when it appeared.
    SetOptions({1, true, true, 40, 2.0f});
    dialog->Show();
    // Changes the core behind the visible window. The volume at 4 and the medium box below are
    // still those of the first Show, and so are the values cancel restores.
    SetOptions({0, false, false, 90, 0.5f});
    dialog->Show();
    EXPECT_EQ(dialog->VolumeSlider().GetPos(), 4);
    EXPECT_EQ(SizeChecks(), (std::array<int, 3>{0, 1, 0}));
    Click(kCancelX, kButtonY);
    ExpectOptions({1, true, true, 40, 2.0f});
}

TEST_F(OptionDialogTest, TheSizeBoxesActAsRadioButtonsAndCancelPutsTheSizeBack)
{
    dialog->Show();
    EXPECT_EQ(SizeChecks(), (std::array<int, 3>{0, 0, 1}));

    Click(kSizeBoxX[0], kSizeBoxY);
    EXPECT_EQ(SizeChecks(), (std::array<int, 3>{1, 0, 0}));
    EXPECT_EQ(core->GetAvatarSize(), 0);
    // Equality, not mere membership: a size click reports a size change and nothing else. The
    // Drain also applies it, which brings the window to 128.
    EXPECT_EQ(Drain(), std::set<int>{CTwirletCore::kSizeChanged});
    EXPECT_EQ(core->GetWindowSize(), 128);

    // A click on the checked box leaves it checked and sets the size again.
    Click(kSizeBoxX[0], kSizeBoxY);
    EXPECT_EQ(SizeChecks(), (std::array<int, 3>{1, 0, 0}));
    EXPECT_EQ(dialog->GetSize(), 0);
    EXPECT_EQ(Drain(), std::set<int>{CTwirletCore::kSizeChanged});

    Click(kSizeBoxX[1], kSizeBoxY);
    EXPECT_EQ(SizeChecks(), (std::array<int, 3>{0, 1, 0}));
    EXPECT_EQ(Drain(), std::set<int>{CTwirletCore::kSizeChanged});
    EXPECT_EQ(core->GetWindowSize(), 192);
    // Leaves small checked when the window is cancelled, so that the stale box can be told from
    // the restored size, which is large.
    Click(kSizeBoxX[0], kSizeBoxY);

    Click(kCancelX, kButtonY);
    EXPECT_FALSE(dialog->IsVisible());
    EXPECT_EQ(core->GetAvatarSize(), 2);
    // Asks for membership alone, because cancel puts back the other options as well as the size.
    // This Drain also covers the click on the small box; the size applied last is the restored
    // one, 256.
    EXPECT_TRUE(Drain().count(CTwirletCore::kSizeChanged));
    EXPECT_EQ(core->GetWindowSize(), 256);

    // The hidden window still shows small checked; the next showing sets
    // the boxes from the core again.
    EXPECT_EQ(SizeChecks(), (std::array<int, 3>{1, 0, 0}));
    dialog->Show();
    EXPECT_EQ(SizeChecks(), (std::array<int, 3>{0, 0, 1}));
}

TEST_F(OptionDialogTest, TheTopmostAndBulletinBoxesSwitchTheirOptions)
{
    SetOptions({2, true, true, 30, 1.0f});
    dialog->Show();
    Click(kTopmostX, kFlagY);
    EXPECT_FALSE(dialog->TopmostButton().GetCheck());
    EXPECT_FALSE(core->IsTopmost());
    EXPECT_EQ(Drain(), std::set<int>{CTwirletCore::kTopmostChanged});
    Click(kBulletinX, kFlagY);
    EXPECT_FALSE(core->IsBulletinOn());
    EXPECT_FALSE(core->IsTopmost());
    Click(kTopmostX, kFlagY);
    EXPECT_TRUE(core->IsTopmost());
    // The bulletin click above came after the previous Drain, so its results would show up here.
    // The set holds the topmost change alone: switching the bulletin reports nothing.
    EXPECT_EQ(Drain(), std::set<int>{CTwirletCore::kTopmostChanged});
    Click(kBulletinX, kFlagY);
    EXPECT_TRUE(core->IsBulletinOn());
}

TEST_F(OptionDialogTest, TheVolumeTrackSetsTenthsOfAHundred)
{
    // 255 is a volume the slider cannot set. It shows as position 10, and the first release
    // replaces it with a tenth of the track.
    SetOptions({2, true, true, 255, 1.0f});
    dialog->Show();
    EXPECT_EQ(dialog->VolumeSlider().GetPos(), 10);
    // The position is the track pixel over ten, cut down: 75 gives 7 and 5 gives 0. Pixel 99, the
    // last on the track, gives 9, so full volume takes a release past the end. Neighbouring rows
    // differ in volume, so each wait sees a real change.
    const struct {
        int trackX, position, volume;
    } releases[] = {{75, 7, 70}, {0, 0, 0}, {99, 9, 90}, {30, 3, 30}, {5, 0, 0}, {55, 5, 50}};
    for (const auto& r : releases) {
        SCOPED_TRACE(r.trackX);
        ReleaseOnTrack(r.trackX, r.volume);
        EXPECT_EQ(dialog->VolumeSlider().GetPos(), r.position);
    }
    // A release beyond the track's end, the pointer captured, is the end.
    dialog->OnMouseDown(kTrackX + 50, kTrackY, 1, 1);
    // 140 is 40 pixels past the end of the track, yet the slider still gets the move and the
    // release because the press began on it.
    dialog->OnMouseMove(kTrackX + 140, kTrackY);
    dialog->OnMouseUp(kTrackX + 140, kTrackY, 1);
    EXPECT_TRUE(PumpUntil([&] { return core->GetSongVolume() == 100; }));
    EXPECT_EQ(dialog->VolumeSlider().GetPos(), 10);
}

TEST_F(OptionDialogTest, TheSpeedSliderStepsThroughTheSpeeds)
{
    dialog->Show();
    // The step for each position fits position * 6 / 10, cut down: position 4 gives 24 / 10 = 2,
    // speed 0.5, and position 9 gives 54 / 10 = 5, speed 4.
    const int steps[11] = {0, 0, 1, 1, 2, 3, 3, 4, 4, 5, 6};
    for (int position = 0; position <= 10; ++position) {
        SCOPED_TRACE(position);
        // The slider lies outside the window: its release comes to it alone.
        core->SetSpeed(-1);
        // The point is in the slider's own coordinates, ten pixels to a position. Position 10 is x
        // = 100, one past the last pixel, and is held at the end. The speed of -1 set before it
        // lets the wait notice a release that gives the same speed as the one before, as at
        // positions 0 and 1.
        dialog->SpeedSlider().OnMouseUp(position * 10, 7, true);
        EXPECT_EQ(dialog->SpeedSlider().GetPos(), position);
        ASSERT_TRUE(PumpUntil([&] { return core->GetSpeed() > 0; }));
        EXPECT_FLOAT_EQ(core->GetSpeed(), SpeedFromStep(steps[position]));
    }
    // Another slider's notice changes nothing.
    core->SetSpeed(2.0f);
    core->SetSongVolume(44);
    EXPECT_EQ(dialog->OnSliderNotify(1009), 0);
    EXPECT_EQ(dialog->OnSliderNotify(0), 0);
    EXPECT_FLOAT_EQ(core->GetSpeed(), 2.0f);
    EXPECT_EQ(core->GetSongVolume(), 44);
}

// Walks each way out of the window after the defaults were applied live. The two buttons put back
// the values from when the window appeared; the window's own close hides it and keeps the
// defaults, and Escape does nothing at all.
TEST_F(OptionDialogTest, CancelAndCloseRestoreTheShowingsValuesAfterTheDefaults)
{
    enum Way { kCancelButton, kCloseButton, kWindowClose, kEscape };
    const struct {
        const char* what;
        Way way;
        bool restores;
    } ways[] = {
        {"取消修改", kCancelButton, true},
        {"X", kCloseButton, true},
        {"the window's close", kWindowClose, false},
        {"Escape", kEscape, false},
    };
    // Differs from the defaults in all five values, so a single one left unrestored is noticed.
    // The volume of 120 must come back as 120, which shows that cancel restores the stored value
    // and not the slider's position, which stops at 100.
    const Options shown{0, false, false, 120, 4.0f};
    const Options defaults{2, true, true, 30, 1.0f};
    for (const auto& w : ways) {
        SCOPED_TRACE(w.what);
        SetOptions(shown);
        dialog->Show();
        Click(kDefaultsX, kButtonY);
        ExpectOptions(defaults);
        EXPECT_EQ(SizeChecks(), (std::array<int, 3>{0, 0, 1}));
        EXPECT_TRUE(dialog->TopmostButton().GetCheck());
        EXPECT_TRUE(dialog->BulletinButton().GetCheck());
        EXPECT_EQ(dialog->VolumeSlider().GetPos(), 3);
        EXPECT_EQ(dialog->SpeedSlider().GetPos(), 5);
        EXPECT_TRUE(dialog->IsVisible());
        // Both the size and the topmost change are out before the window is left: the defaults
        // button acts on the core at once and does not wait for a save.
        const std::set<int> changed = Drain();
        EXPECT_TRUE(changed.count(CTwirletCore::kSizeChanged));
        EXPECT_TRUE(changed.count(CTwirletCore::kTopmostChanged));

        switch (w.way) {
        case kCancelButton: Click(kCancelX, kButtonY); break;
        case kCloseButton: Click(kCloseX, kCloseY); break;
        case kWindowClose: dialog->OnCloseRequest(); break;
        case kEscape: dialog->OnKey(true, platform::kVkEscape, 0); break;
        }
        // Escape is no key of this window; the window's close only hides.
        EXPECT_EQ(dialog->IsVisible(), w.way == kEscape);
        // Escape left the window up, and the next case needs a hidden one for its Show to take new
        // values.
        if (w.way == kEscape)
            dialog->Hide();
        ExpectOptions(w.restores ? shown : defaults);
        // Nothing was saved: the file holds what the start wrote.
        EXPECT_EQ(testing_support::ReadFileBytes(TwirletConfigFile::kFileName), kStartFile);
    }
}

// Changes reach the core as they are made, but the file keeps its start bytes until the save
// button is clicked.
TEST_F(OptionDialogTest, SaveWritesTheOptionsFileAndHides)
{
    EXPECT_EQ(testing_support::ReadFileBytes(TwirletConfigFile::kFileName), kStartFile);
    dialog->Show();
    Click(kSizeBoxX[1], kSizeBoxY);
    Click(kTopmostX, kFlagY);
    // Pixel 72 is position 7, so volume 70, written to the file as 0x46.
    ReleaseOnTrack(72, 70);
    // x = 100 is the slider's end, position 10, which is step 6 and speed 8.
    dialog->SpeedSlider().OnMouseUp(100, 7, true);
    EXPECT_TRUE(PumpUntil([&] { return core->GetSpeed() == 8.0f; }));
    // Enter is no key of this window either.
    dialog->OnKey(true, platform::kVkReturn, 0);
    EXPECT_TRUE(dialog->IsVisible());
    EXPECT_EQ(testing_support::ReadFileBytes(TwirletConfigFile::kFileName), kStartFile);

    Click(kSaveX, kButtonY);
    EXPECT_FALSE(dialog->IsVisible());
    // Medium, volume 70, not on top, the bulletin on; the speed is not kept.
    EXPECT_EQ(testing_support::ReadFileBytes(TwirletConfigFile::kFileName), std::string("\x01\x01\x01\x46\x00\x01", 6));
    // Saving hides the window without putting anything back: the core keeps the new values, the
    // speed among them, though the file has no place for it.
    ExpectOptions({1, false, true, 70, 8.0f});

    // Bulletin off and the default size, saved again after a new showing.
    dialog->Show();
    Click(kBulletinX, kFlagY);
    // The defaults switch the bulletin back on, undoing the click before. The click after it turns
    // it off again, so the saved file has default values except for its last byte.
    Click(kDefaultsX, kButtonY);
    Click(kBulletinX, kFlagY);
    Click(kSaveX, kButtonY);
    // The length of 6 has to be given: built from the literal alone, the string would end at the
    // zero byte and lose the bulletin flag.
    EXPECT_EQ(testing_support::ReadFileBytes(TwirletConfigFile::kFileName), std::string("\x01\x01\x02\x1e\x01\x00", 6));
}

TEST_F(OptionDialogTest, ThePaintedWindowLooksAsItsReference)
{
    // A mix of states, so that the picture has checked and unchecked boxes in both rows and a
    // handle away from its default place: medium, not on top, the bulletin on, volume 60.
    SetOptions({1, false, true, 60, 1.0f});
    dialog->Show();
    dialog->OnMouseMove(kSaveX, kButtonY); // the pointer over "保存修改"
    auto picture = platform::Picture::Create(dialog->Width(), dialog->Height());
    dialog->Paint(*picture);
    EXPECT_TRUE(render_test::MatchesReferenceFile(ToImage(*picture), ReferencePath("options.png"), "options", 24));
    render_test::KeepActualPictures();
}
