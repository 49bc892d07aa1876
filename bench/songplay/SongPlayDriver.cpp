// The player's hands for ours_play.sh: on the X display given, the real
// client's window, already started against the development server's demo
// world with the operator's pages, taken the way a player goes to a song.
//
//   songplay_driver play DISPLAY ACCOUNT NOTE_LOG MUSIC_DIR MAT_FILE
//     logs in through the form (beside the login page), leaves the
//     operator's page by "next", takes the dance mat and enters the first
//     channel of the first group, answers the entry box No, creates the
//     room "party", picks the street scene for it (the room's first song
//     stays, easy) and starts its song alone. Once the chart clock runs
//     (the client's note log, its test hook, names the chart and the
//     clock) it prints "dancing" and plays the chart's notes on the mat,
//     each on its beat, until the chart ends: an unplayed song ends with
//     the player's knock-out. Exit 0 once the notes are played.
//     The client runs with its virtual mat (a test hook) reading MAT_FILE:
//     the demo world's accounts have no options stored, so no key of the
//     keyboard plays a lane, while the mat's buttons are bound without.
//   songplay_driver playing DISPLAY
//     exit 0 once the song's clock on the song screen's panel moves, within
//     a few seconds.
//
// What it waits for is compared with the end-to-end tests' pictures; a step
// that does not come says which on standard error and exits 1.
#include "tests/e2e/DemoWorld.h"
#include "tests/e2e/NoteScript.h"

#include <cstdio>
#include <fstream>
#include <map>
#include <string>

namespace {

using namespace e2e;

// The account's box on entering the lobby, which the demo world gives each
// account that can host.
const char* EntryBox(const std::string& account)
{
    return account == "sally" ? "lobbydemo_box_online_prize.png" : "lobbydemo_box_new_mail.png";
}

// The song panel's glass lets the stage show through: only the reference's
// white pixels, the song's name, are compared.
bool BesideText(std::uint32_t want, std::uint32_t)
{
    for (int shift = 0; shift < 24; shift += 8)
        if (((want >> shift) & 0xFF) < 200)
            return true;
    return false;
}

::testing::AssertionResult SongPanel(Player& p, std::chrono::milliseconds limit)
{
    return Eventually([&] { return p.Shot(8, 536, 226, 26); }, "roomdemo_song_panel.png", limit, BesideText);
}

// The song's clock on the panel, "m : ss" left and the song's length.
platform::Image SongClock(Player& p) { return p.Shot(120, 566, 110, 22); }

bool ClockMoves(Player& p)
{
    const platform::Image first = SongClock(p);
    return Within(4s, [&] { return SongClock(p).pixels != first.pixels; });
}

int Fail(const std::string& step)
{
    std::fprintf(stderr, "songplay_driver: %s\n", step.c_str());
    return 1;
}

// The operator's page of the web-page screen over its panel, and "next".
constexpr int kPageX = 60, kPageY = 72, kPageW = 680, kPageH = 424;
constexpr int kNextX = 692, kNextY = 529;
// The room's song choice: its button, its title, the scene's next step, OK,
// and the room's scene picture.
constexpr int kSongChoiceX = 744, kSongChoiceY = 454;
constexpr int kSceneNextX = 653, kSceneNextY = 385, kChoiceOkX = 568, kChoiceOkY = 498;
platform::Image ChoiceTitle(Player& p) { return p.Shot(50, 80, 700, 30); }
platform::Image RoomScene(Player& p) { return p.Shot(418, 424, 104, 76); }

// The scene after the random one, so that every run dances on one stage.
bool PickStreetScene(Player& p)
{
    p.Click(kSongChoiceX, kSongChoiceY);
    if (!Shows([&] { return ChoiceTitle(p); }, "roomhost_songchoice_title.png"))
        return false;
    std::this_thread::sleep_for(600ms);
    p.Click(kSceneNextX, kSceneNextY);
    std::this_thread::sleep_for(600ms);
    p.Click(kChoiceOkX, kChoiceOkY);
    return Shows([&] { return RoomScene(p); }, "roomhost_scene_street.png", 30s);
}

int ToTheSong(Player& p, const std::string& account)
{
    if (!Within(60s, [&] { return LoginFormShown(p); }))
        return Fail("no login form");
    // The login's own page opens beside the form; the keys go to the game
    // window, not to the page.
    Within(30s, [&] { return p.Pages().size() == 1; });
    std::this_thread::sleep_for(1500ms);
    p.Focus();
    p.Click(kUserX, kUserY);
    p.Type(account);
    p.Key(XK_Tab);
    p.Type(account);
    p.Key(XK_Return);
    const std::vector<Placed> page{{kPageX, kPageY, kPageW, kPageH}};
    if (!Within(60s, [&] { return p.Pages() == page; }))
        return Fail("no operator's page: " + Describe(p.Pages()));
    std::this_thread::sleep_for(1s);
    p.Click(kNextX, kNextY);
    if (!Shows([&] { return p.Shot(kServerPaneX, kPaneY, kServerPaneW, kPaneH); }, "lobbysel_servers.png", 30s))
        return Fail("no server selection");
    std::this_thread::sleep_for(500ms);
    p.Click(kMatX, kModeY);
    if (!Shows([&] { return p.Shot(kServerPaneX, kPaneY, kServerPaneW, kPaneH); }, "lobbysel_servers_mat.png", 30s))
        return Fail("the dance mat was not taken");
    p.Click(ServerX(), ServerY(0));
    p.DoubleClick(ChannelX(), ChannelY(0));
    const char* box = EntryBox(account);
    if (!Shows([&] { return p.Shot(256, 244, 288, 96); }, box, 40s))
        return Fail("no entry box in the lobby");
    p.Click(kBoxNoX, kBoxNoY);
    if (!Within(10s, [&] { return !LooksLike(p.Shot(256, 244, 288, 96), box, false, IsPetal); }))
        return Fail("the entry box stays");
    std::this_thread::sleep_for(500ms);
    p.Click(kCreateRoomX, kRoomButtonsY);
    if (!Shows([&] { return p.Shot(230, 200, 340, 200); }, "lobbydemo_create_dialog.png"))
        return Fail("no room dialog");
    p.Click(kCreateNameX, kCreateNameY);
    p.Type("party");
    p.Click(kCreateOkX, kCreateOkY);
    if (!Shows([&] { return p.Shot(484, 7, 306, 34); }, "lobbydemo_room_buttons.png", 30s))
        return Fail("not in the room");
    std::this_thread::sleep_for(1s);
    if (!PickStreetScene(p))
        return Fail("the street scene was not taken");
    p.Click(kReadyStartX, kReadyStartY);
    if (!SongPanel(p, 60s))
        return Fail("the song did not start");
    return 0;
}

// The chart's notes on the mat's buttons 0 to 3, the notes of one beat
// pressed together and let go before the next.
void PlayNotes(const std::filesystem::path& mat, const std::vector<Note>& notes, double zero, double ticksPerMs)
{
    std::map<double, std::vector<int>> beats;
    for (const Note& n : notes)
        beats[n.tick].push_back(n.lane);
    const auto send = [&](const std::vector<int>& lanes, bool down) {
        std::ofstream out(mat, std::ios::app);
        for (const int lane : lanes)
            out << lane << (down ? " 1\n" : " 0\n");
    };
    for (auto beat = beats.begin(); beat != beats.end(); ++beat) {
        const double when = zero + beat->first / ticksPerMs;
        const auto next = std::next(beat);
        const double gap = next == beats.end() ? 160.0 : (next->first - beat->first) / ticksPerMs;
        SleepUntil(when);
        send(beat->second, true);
        SleepUntil(when + std::min(80.0, gap / 2));
        send(beat->second, false);
    }
}

int Dance(Player& p, const std::filesystem::path& noteLog, const std::filesystem::path& music,
          const std::filesystem::path& mat)
{
    NoteLog log;
    if (!Within(90s, [&] {
            log = ReadLog(noteLog);
            return log.clock.size() > 3 && log.clock.back().second > -150.0;
        }))
        return Fail("the chart clock does not run");
    float bpm = 0;
    const std::vector<Note> notes =
        ReadRoomNotes(music / log.chart, testing_support::BuiltProgram("tools/devserver/charts"), false, bpm);
    if (notes.empty() || bpm <= 0)
        return Fail("no notes in " + log.chart);
    // The mat follows the window's focus, which the pages' windows that
    // came and went took with them.
    p.Focus();
    std::printf("dancing\n");
    std::fflush(stdout);
    const double ticksPerMs = TicksPerMs(bpm);
    PlayNotes(mat, notes, TickZero(log, ticksPerMs), ticksPerMs);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string command = argc > 1 ? argv[1] : "";
    if (!((command == "play" && argc == 7) || (command == "playing" && argc == 3))) {
        std::fprintf(stderr, "usage: songplay_driver play DISPLAY ACCOUNT NOTE_LOG MUSIC_DIR MAT_FILE | playing DISPLAY\n");
        return 2;
    }
    Player p(argv[2]);
    if (!p.Ok() || !p.FindWindow(60s))
        return Fail("no client window");
    if (command == "playing")
        return SongPanel(p, 5s) && ClockMoves(p) ? 0 : Fail("the song's clock stands still");
    if (const int failed = ToTheSong(p, argv[3]))
        return failed;
    return Dance(p, argv[4], argv[5], argv[6]);
}
