// The host's side of a room as two players use it together: sally creates
// a room and dancer joins it; sally picks the song, its difficulty, the
// game mode, the formation and the scene in the song choice, shares a
// speed, renames the room, and both pick teams, and each change shows on
// dancer's screen as on hers. Then the starts the room or the server
// refuses, each with its box, and a couples' start that takes both to the
// song and back.
#include "tests/e2e/DemoWorld.h"

namespace {

using namespace e2e;

// The room's settings panel, a picture of each setting: the song's number
// and name, its difficulty, the speed, the game mode and the scene.
struct Setting {
    int x, y, w, h;
};
constexpr Setting kSong{534, 420, 250, 20}, kLevel{534, 446, 46, 16}, kSpeed{642, 446, 36, 16},
    kMode{566, 472, 112, 24}, kScene{418, 424, 104, 76};
// The settings `c` shows: the references' names, one per setting.
::testing::AssertionResult ShowsSettings(Client& c, const std::vector<std::pair<Setting, std::string>>& settings,
                                         std::chrono::milliseconds limit = 30s)
{
    std::string wrong;
    for (const auto& setting : settings) {
        const Setting at = setting.first;
        const std::string& picture = setting.second;
        const auto result = Shows([&] { return c.P().Shot(at.x, at.y, at.w, at.h); }, picture, limit);
        if (!result)
            wrong += std::string(result.message()) + "; ";
    }
    if (!wrong.empty())
        return ::testing::AssertionFailure() << wrong;
    return ::testing::AssertionSuccess();
}
platform::Image RoomName(Client& c) { return c.P().Shot(88, 7, 222, 18); }
platform::Image SongChoice(Client& c) { return c.P().Shot(50, 80, 700, 440); }
// Whether the song choice's list shows the rows of the chosen reference:
// the third song picked, at the hard difficulty.
bool ListAsChosen(Client& c)
{
    platform::Image want;
    if (!render_test::LoadPng(render_test::DataPath("roomhost_songchoice_chosen.png"), want))
        return false;
    const platform::Image got = SongChoice(c);
    if (got.width != want.width || got.height != want.height)
        return false;
    int off = 0, all = 0;
    for (std::uint32_t y = 118; y < 262; ++y)
        for (std::uint32_t x = 12; x < 372; ++x, ++all)
            for (int s = 0; s < 24; s += 8)
                if (std::abs(int(want.At(x, y) >> s & 0xFF) - int(got.At(x, y) >> s & 0xFF)) > 24) {
                    ++off;
                    break;
                }
    return off * 100 <= all;
}

// The room's buttons: the song choice, the speed's next step, renaming,
// the team buttons.
constexpr int kSongSelectX = 744, kSongSelectY = 454;
constexpr int kSpeedNextX = 689, kSpeedY = 454;
constexpr int kRenameX = 345, kRenameY = 16;
constexpr int kTeamAX = 524, kTeamBX = 572, kTeamFreeX = 668, kTeamY = 545;
// The song choice: its rows, the difficulties, the game mode's,
// formation's and scene's next steps, OK.
inline int RowY(int row) { return 181 + 30 * row; }
constexpr int kRowX = 241;
constexpr int kHardX = 408, kDifficultyY = 455;
constexpr int kStepNextX = 653, kModeY = 296, kFormationY = 324, kSceneY = 385;
constexpr int kSongChoiceOkX = 568, kSongChoiceOkY = 498;
// The rename dialog's field and OK.
constexpr int kNewNameX = 433, kNewNameY = 292, kRenameOkX = 338, kRenameOkY = 342;

class RoomHostDemoTest : public DemoWorldTest {
protected:
    // The host's song choice opened.
    void OpenSongChoice(Client& host)
    {
        host.P().Click(kSongSelectX, kSongSelectY);
        ASSERT_TRUE(Shows([&] { return host.P().Shot(50, 80, 700, 30); }, "roomhost_songchoice_title.png")) << Logs();
    }

    // The next game mode chosen in the song choice, and OK.
    void NextMode(Client& host)
    {
        ASSERT_NO_FATAL_FAILURE(OpenSongChoice(host));
        host.P().Click(kStepNextX, kModeY);
        host.P().Click(kSongChoiceOkX, kSongChoiceOkY);
        ASSERT_TRUE(Within(10s, [&] { return !LooksLike(host.P().Shot(50, 80, 700, 30), "roomhost_songchoice_title.png", false); }));
    }

    // The box of `picture` shown, then closed by its button.
    void SeeBox(Client& c, const std::string& picture)
    {
        ASSERT_TRUE(Shows([&] { return c.Box(); }, picture, 30s)) << Logs();
        ASSERT_NO_FATAL_FAILURE(CloseBox(c, picture));
    }

    // The host's start refused with the box of `picture`. A click that came
    // while the song choice was still closing over the room is lost, so it
    // is given again; once the box is up the room takes no clicks.
    void StartRefused(Client& host, const std::string& picture)
    {
        bool shown = false;
        for (int attempt = 0; attempt < 3 && !shown; ++attempt) {
            host.P().Click(kReadyStartX, kReadyStartY);
            shown = Shows([&] { return host.Box(); }, picture, 10s);
        }
        ASSERT_TRUE(shown) << picture << ": " << Logs();
        ASSERT_NO_FATAL_FAILURE(CloseBox(host, picture));
    }
};

TEST_F(RoomHostDemoTest, TheHostsSettingsNameAndTeamsShowOnTheOtherDancersScreen)
{
    if (!Meet({"sally", "dancer"}))
        GTEST_SKIP() << "needs Xvfb and the client: " << Logs();
    Client& sally = C(0);
    Client& dancer = C(1);
    ASSERT_NO_FATAL_FAILURE(MeetInARoom());
    // The new room's first song, its number and name, easy, plain mode and
    // a random scene.
    for (Client* c : {&sally, &dancer})
        EXPECT_TRUE(ShowsSettings(*c, {{kSong, "roomhost_song_sunrise.png"},
                                       {kLevel, "roomhost_level_easy.png"},
                                       {kSpeed, "roomhost_speed_1_0.png"},
                                       {kMode, "roomhost_mode_free.png"},
                                       {kScene, "roomhost_scene_random.png"}}))
            << Logs();

    // The third song of the list, hard, the couples' mode, the second
    // formation and the next scene.
    ASSERT_NO_FATAL_FAILURE(OpenSongChoice(sally));
    EXPECT_TRUE(Shows([&] { return SongChoice(sally); }, "roomhost_songchoice_first.png")) << Logs();
    // A pause after each click: a loaded client takes a click on the row
    // or the arrow it has not yet drawn anew as part of the one before.
    const auto click = [&](int x, int y) {
        sally.P().Click(x, y);
        std::this_thread::sleep_for(600ms);
    };
    click(kRowX, RowY(2));
    click(kHardX, kDifficultyY);
    // A click on a row now and then goes unseen by a loaded client: the
    // list is clicked again until it shows the row and the difficulty
    // picked, which a second click on the same row leaves as they are.
    EXPECT_TRUE(Within(15s, [&] {
        if (ListAsChosen(sally))
            return true;
        click(kRowX, RowY(2));
        sally.P().MoveTo(kHardX, kDifficultyY);
        std::this_thread::sleep_for(300ms);
        return ListAsChosen(sally);
    })) << Logs();
    click(kStepNextX, kModeY);
    click(kStepNextX, kModeY);
    click(kStepNextX, kFormationY);
    click(kStepNextX, kSceneY);
    EXPECT_TRUE(Shows([&] { return SongChoice(sally); }, "roomhost_songchoice_chosen.png")) << Logs();
    sally.P().Click(kSongChoiceOkX, kSongChoiceOkY);
    const std::vector<std::pair<Setting, std::string>> chosen = {{kSong, "roomhost_song_lagoon.png"},
                                                                 {kLevel, "roomhost_level_hard.png"},
                                                                 {kMode, "roomhost_mode_couples.png"},
                                                                 {kScene, "roomhost_scene_street.png"}};
    EXPECT_TRUE(ShowsSettings(dancer, chosen)) << Logs();
    EXPECT_TRUE(ShowsSettings(sally, chosen)) << Logs();
    // The demo's rooms leave the speed to each player: the song choice set
    // sally's to the chosen song's, and her step on is hers alone.
    EXPECT_TRUE(ShowsSettings(sally, {{kSpeed, "roomhost_speed_2_5.png"}})) << Logs();
    sally.P().Click(kSpeedNextX, kSpeedY);
    EXPECT_TRUE(ShowsSettings(sally, {{kSpeed, "roomhost_speed_3_0.png"}})) << Logs();
    EXPECT_TRUE(ShowsSettings(dancer, {{kSpeed, "roomhost_speed_1_0.png"}}, 2s)) << Logs();

    // The new name.
    sally.P().Click(kRenameX, kRenameY);
    EXPECT_TRUE(Shows([&] { return sally.P().Shot(250, 230, 300, 140); }, "roomhost_rename_dialog.png")) << Logs();
    sally.P().Click(kNewNameX, kNewNameY);
    sally.P().Type("disco");
    sally.P().Click(kRenameOkX, kRenameOkY);
    EXPECT_TRUE(Shows([&] { return RoomName(dancer); }, "roomhost_name_disco.png", 30s)) << Logs();
    EXPECT_TRUE(Shows([&] { return RoomName(sally); }, "roomhost_name_disco.png", 30s)) << Logs();

    // Teams: each sees the other's band take the team's colour, and the
    // free button takes it off again.
    dancer.P().Click(kTeamBX, kTeamY);
    EXPECT_TRUE(Shows([&] { return sally.SeatBand(1); }, "roomhost_band_dancer_b.png", 30s)) << Logs();
    sally.P().Click(kTeamAX, kTeamY);
    EXPECT_TRUE(Shows([&] { return dancer.SeatBand(0); }, "roomhost_band_sally_a.png", 30s)) << Logs();
    dancer.P().Click(kTeamFreeX, kTeamY);
    EXPECT_TRUE(Shows([&] { return sally.SeatBand(1); }, "roomdemo_band_dancer.png", 30s)) << Logs();
}

TEST_F(RoomHostDemoTest, TheStartIsRefusedUntilEveryoneIsReadyAndTheTeamsHoldThenTheCouplesDance)
{
    if (!Meet({"sally", "dancer"}))
        GTEST_SKIP() << "needs Xvfb and the client: " << Logs();
    Client& sally = C(0);
    Client& dancer = C(1);
    ASSERT_NO_FATAL_FAILURE(MeetInARoom());

    // The server's refusal: dancer is not ready.
    sally.P().Click(kReadyStartX, kReadyStartY);
    ASSERT_NO_FATAL_FAILURE(SeeBox(sally, "roomhost_box_not_ready.png"));
    dancer.P().Click(kReadyStartX, kReadyStartY);
    std::this_thread::sleep_for(1s);

    // The host's own checks, which ask the server nothing: one dancer in a
    // team and one without; two dancers for men against women; a couple
    // of whom one has no team.
    sally.P().Click(kTeamAX, kTeamY);
    EXPECT_TRUE(Shows([&] { return dancer.SeatBand(0); }, "roomhost_band_sally_a.png", 30s)) << Logs();
    ASSERT_NO_FATAL_FAILURE(StartRefused(sally, "roomhost_box_teams.png"));
    ASSERT_NO_FATAL_FAILURE(NextMode(sally));
    EXPECT_TRUE(Shows([&] { return dancer.P().Shot(kMode.x, kMode.y, kMode.w, kMode.h); }, "roomhost_mode_match.png", 30s))
        << Logs();
    ASSERT_NO_FATAL_FAILURE(StartRefused(sally, "roomhost_box_match_count.png"));
    ASSERT_NO_FATAL_FAILURE(NextMode(sally));
    EXPECT_TRUE(Shows([&] { return dancer.P().Shot(kMode.x, kMode.y, kMode.w, kMode.h); }, "roomhost_mode_couples.png", 30s))
        << Logs();
    ASSERT_NO_FATAL_FAILURE(StartRefused(sally, "roomhost_box_couples.png"));

    // A woman and a man in one team: the couples' start takes both to the
    // song screen, where the one couple dances the song.
    dancer.P().Click(kTeamAX, kTeamY);
    EXPECT_TRUE(Shows([&] { return sally.SeatBand(1); }, "roomhost_band_dancer_a.png", 30s)) << Logs();
    sally.P().Click(kReadyStartX, kReadyStartY);
    EXPECT_TRUE(ClockRuns(ChartClock(sally, 60s))) << Logs();
    EXPECT_TRUE(ClockRuns(ChartClock(dancer, 60s))) << Logs();
}

} // namespace
