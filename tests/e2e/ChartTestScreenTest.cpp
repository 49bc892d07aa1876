// The chart test as a developer uses it: logged in through the real login
// form, the options (keys A S W D and the arrows) and the input device taken
// at the server selection, the developer menu reached by the test hook of
// the channel entry, the chart test chosen there, a chart picked in its
// chooser (cancelled once, a chart that does not load once), and the first
// notes of a tutorial chart played with keys sent through the X server, or
// with the virtual mat, at scripted times early and late of each note. The
// judgements the client's test log reports are those the script aimed at.
#include "Note/NewNote.h"
#include "platform/Clock.h"
#include "tests/e2e/LobbySelScript.h"
#include "tests/e2e/NoteScript.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <optional>

namespace {

using namespace e2e;

// The chart test's buttons and its chooser's rows and buttons.
constexpr int kLoadX = 684, kLoadY = 476, kPlayX = 684, kPlayY = 536;
constexpr int kChooserX = 230, kChooserY = 78, kChooserW = 340, kChooserH = 444;
int RowY(int row) { return kChooserY + 58 + 2 + 22 * row + 11; }
constexpr int kRowX = 380, kOpenX = 350, kCancelX = 450, kChooserButtonY = kChooserY + 404 + 13;
constexpr const char* kChart = "vykm0.gn";

// The options answer: result 0; the six carried bytes; keys A, S, W, D and
// the four arrows; the volumes and the light; the input-mode flag; lanes in
// the centre, opaque; no glow; effects shown; camera 0; windowed; six zeros.
const std::string kOptions = "00000000" "000000000000" "1e1f1120" "cbd0c8cd" "7f7f7f7f" "01" "01" "ff" "00" "01" "01"
                             "00" "00" "000000000000";

class ChartTestScreenTest : public LobbySelClientTest {
protected:
    void SetUp() override
    {
        LobbySelClientTest::SetUp();
        std::filesystem::create_directories(m_dir / "music");
        for (const auto& e : std::filesystem::directory_iterator(testing_support::BuiltProgram("install") / "music"))
            if (e.path().extension() == ".gn")
                std::filesystem::copy_file(e.path(), m_dir / "music" / e.path().filename());
        m_notes = ReadNotes(m_dir / "music" / kChart, m_bpm);
    }

    // Logs in, takes the options and the device (the mat when `mat`), enters
    // a channel and reaches the chart test through the developer menu.
    bool ReachChartTest(bool mat, const std::vector<std::string>& extraEnv)
    {
        return ReachDevMenuRow(mat, extraEnv, kChartTestRow);
    }

    bool ReachDevMenuRow(bool mat, const std::vector<std::string>& extraEnv, int row)
    {
        // The screen judges a press in the frame that reads it, so these
        // cases' client takes and draws its frames as fast as it can, as a
        // player's does: a tenth of a second a frame would move presses out
        // of their windows.
        std::vector<std::string> env = {"TARNWICK_TEST_DEV_MENU=1",
                                        "TARNWICK_TEST_NOTE_LOG=" + (Dir() / "note.txt").string(),
                                        "TARNWICK_TEST_FRAME_RATE=0", "TARNWICK_TEST_DRAW_RATE=0"};
        env.insert(env.end(), extraEnv.begin(), extraEnv.end());
        const std::string script = LoginScript(1) + EntryScript("01", kOptions) +
                                   (mat ? "expect 1007 plain 00 within 60000 ms\n" : std::string()) +
                                   "expect 1004 plain 0000 0000 within 60000 ms\n"
                                   "send 1005 plain 00000000\n" +
                                   Pause(240);
        if (!LogIn(script, env))
            return false;
        EXPECT_TRUE(Shows([&] { return Servers(); }, "lobbysel_servers.png", 30s));
        std::this_thread::sleep_for(500ms);
        // The mat is chosen once the pane lights it, which the client tells
        // the server on the way, before the channel's entry. It is clicked
        // again only when it has not lit for long, as a dropped click leaves
        // it: each choice taken is told again. Once the client runs, not
        // getting on is the client's fault.
        if (mat && !ShowsAfter([&] { P().Click(kMatX, kModeY); }, [&] { return Servers(); },
                               "lobbysel_servers_mat.png", 10s, 3)) {
            ADD_FAILURE() << "the mat was not chosen: " << Logs();
            return false;
        }
        if (!IntoChannel(P(), 0, 0)) {
            ADD_FAILURE() << "did not enter the channel: " << Logs();
            return false;
        }
        EXPECT_TRUE(Eventually([&] { return P().Shot(300, 180, 200, 200); }, "chart_test_menu.png", 20s));
        // Down to "Chart test", the fourth row, one key at a time (a loaded
        // client that missed a key would open another row), and into it.
        EXPECT_TRUE(EnterDevMenuRow(P(), row));
        return true;
    }

    static constexpr int kAvatarViewerRow = 1, kChartTestRow = 3;

    // The chooser by Load, once it stands where the screen was: a click
    // that comes while it still opens is lost.
    void OpenChooser()
    {
        const auto place = [&] { return P().Shot(kChooserX, kChooserY, kChooserW, kChooserH); };
        const platform::Image screen = place();
        P().Click(kLoadX, kLoadY);
        EXPECT_TRUE(Within(10s, [&] { return PixelsOff(screen, place()) * 2 > screen.pixels.size(); }))
            << "the chooser did not open";
    }
    // The chart of `row` chosen in the open chooser: clicked again while
    // its row is not lit, as a chooser that has not opened whole leaves a
    // click, seconds apart, so that two clicks do not make a double click.
    void ChooseRow(int row)
    {
        const auto strip = [&] { return P().Shot(kChooserX + 10, RowY(row) - 10, kChooserW - 20, 20); };
        const platform::Image unlit = strip();
        EXPECT_TRUE(Retried([&] { P().Click(kRowX, RowY(row)); },
                            [&] { return PixelsOff(unlit, strip()) * 4 > unlit.pixels.size(); }, 3s, 3))
            << "row " << row << " was not lit";
    }
    // Picks the chart of `row` in the chooser with a click and Open, which
    // is clicked again while the chooser stands as its row was chosen: the
    // chooser takes one choice and goes.
    void Pick(int row)
    {
        OpenChooser();
        ChooseRow(row);
        const auto place = [&] { return P().Shot(kChooserX, kChooserY, kChooserW, kChooserH); };
        const platform::Image chosen = place();
        EXPECT_TRUE(Retried([&] { P().Click(kOpenX, kChooserButtonY); },
                            [&] { return PixelsOff(chosen, place()) * 4 > chosen.pixels.size(); }, 5s, 3))
            << "the chooser did not go";
    }
    int RowOf(const std::string& name)
    {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(m_dir / "music"))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return int(std::find(names.begin(), names.end(), name) - names.begin());
    }

    // Plays the first notes of the chart by the script, each press sent by
    // `press` and let go by `release` 80 ms later, once the client's clock
    // runs; the codes the log reports.
    template <class Press, class Release>
    std::vector<int> PlayScript(const std::vector<Step>& steps, Press press, Release release)
    {
        // Play is clicked again until the log has begun the chart: a click
        // that comes before a loaded client has taken the chooser's choice
        // finds Play still grey. A play begun anew begins the log anew.
        const int starts = ReadLog(Dir() / "note.txt").starts;
        EXPECT_TRUE(Retried([&] { P().Click(kPlayX, kPlayY); },
                            [&] { return ReadLog(Dir() / "note.txt").starts > starts; }, 5s, 3))
            << "the chart did not begin";
        // The intros play before the clock moves; two readings of a running
        // clock give the tick count of play tick 0.
        NoteLog log;
        EXPECT_TRUE(Within(20s, [&] {
            log = ReadLog(Dir() / "note.txt");
            return log.clock.size() > 3 && log.clock.back().second > -150.0;
        }));
        if (log.clock.empty())
            return {};
        const double ticksPerMs = TicksPerMs(m_bpm);
        const double zero = TickZero(log, ticksPerMs);
        PlaySteps(m_notes, steps, zero, ticksPerMs, press, release);
        // The last note's miss comes a reach after it, and a loaded client
        // judges it a frame or more later still; the notes after it pass
        // unplayed.
        SleepUntil(zero + m_notes[steps.size() - 1].tick / ticksPerMs);
        EXPECT_TRUE(Within(10s, [&] {
            log = ReadLog(Dir() / "note.txt");
            return log.codes.size() >= steps.size();
        })) << log.codes.size() << " judgements";
        if (log.codes.size() > steps.size())
            log.codes.resize(steps.size());
        // The clock ran on the chart timer as the tick count did: the script
        // was aimed where the client judged.
        EXPECT_NEAR(log.clock.back().second, (double(log.clock.back().first) - zero) * ticksPerMs, 2.0);
        return log.codes;
    }

    std::vector<Note> m_notes;
    float m_bpm = 0;
};

TEST_F(ChartTestScreenTest, ChoosesAChartAndJudgesKeysAtTheirOwnTimes)
{
    if (!ReachChartTest(false, {}))
        GTEST_SKIP() << "needs Xvfb and the client: " << Logs();
    // Nothing to play before a chart is loaded: Play is grey. The screen
    // loads its chart list and skins first, a while on a loaded machine.
    EXPECT_TRUE(Eventually([&] { return P().Shot(); }, "chart_test_screen.png", 45s));

    // The chooser lists the music folder's charts; Cancel changes nothing,
    // even with a chart chosen.
    OpenChooser();
    ChooseRow(RowOf(kChart));
    EXPECT_TRUE(Eventually([&] { return P().Shot(kChooserX, kChooserY, kChooserW, kChooserH); },
                           "chart_test_chooser.png"));
    P().Click(kCancelX, kChooserButtonY);
    EXPECT_TRUE(Eventually([&] { return P().Shot(); }, "chart_test_screen.png"));

    // A room chart holds no header of its own: the box says the file is
    // damaged, and Play stays grey.
    Pick(RowOf("tw_lagoonK.gn"));
    // The text is wider than a usual box's.
    EXPECT_TRUE(Eventually([&] { return P().Shot(200, 230, 400, 140); }, "chart_test_damaged.png"));
    CloseBox();
    EXPECT_TRUE(Eventually([&] { return P().Shot(); }, "chart_test_screen.png"));

    Pick(RowOf(kChart));
    EXPECT_TRUE(Eventually([&] { return P().Shot(560, 420, 240, 140); }, "chart_test_loaded.png"));

    // Keyboard windows at 80 ticks a second, a press counted in the whole
    // tick it falls in: perfect from 62 ms early to 75 ms late, great from
    // 125 to 137 ms, bad from 200 to 212 ms. Both key sets play.
    const std::vector<Step> steps = {
        {0, CNewNote::kPerfect}, {95, CNewNote::kGreat},   {-95, CNewNote::kGreat}, {165, CNewNote::kBad},
        {{}, CNewNote::kMiss},   {30, CNewNote::kPerfect}, {-30, CNewNote::kPerfect}, {{}, CNewNote::kMiss},
    };
    const KeySym first[4] = {XK_a, XK_s, XK_w, XK_d};
    const KeySym second[4] = {XK_Left, XK_Down, XK_Up, XK_Right};
    Display* display = XOpenDisplay(m_x->Name().c_str());
    ASSERT_NE(display, nullptr);
    int sent = 0;
    const auto key = [&](int lane, bool down) {
        const KeySym sym = (down ? sent++ : sent - 1) % 2 == 0 ? first[lane] : second[lane];
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, sym), down ? True : False, CurrentTime);
        XFlush(display);
    };
    EXPECT_EQ(PlayScript(steps, [&](int lane) { key(lane, true); }, [&](int lane) { key(lane, false); }),
              Codes(steps));
    XCloseDisplay(display);

    // Play again starts the chart afresh, a bar before its first note.
    P().Click(kPlayX, kPlayY);
    EXPECT_TRUE(Within(10s, [&] { return ReadLog(Dir() / "note.txt").starts == 2; }));
    EXPECT_TRUE(Within(10s, [&] {
        const NoteLog log = ReadLog(Dir() / "note.txt");
        return !log.clock.empty() && log.clock.front().second <= -191.0 && log.codes.empty();
    }));
}

TEST_F(ChartTestScreenTest, JudgesTheVirtualMat)
{
    const std::filesystem::path mat = Dir() / "mat.txt";
    testing_support::WriteFileBytes(mat, "");
    if (!ReachChartTest(true, {"TARNWICK_TEST_VIRTUAL_MAT=" + mat.string()}))
        GTEST_SKIP() << "needs Xvfb and the client: " << Logs();
    EXPECT_TRUE(Eventually([&] { return P().Shot(); }, "chart_test_screen.png", 45s));
    Pick(RowOf(kChart));
    // Mat windows at 80 ticks a second, a press counted in the whole tick it
    // falls in: perfect from 75 ms early to 87 ms late, great from 187 to
    // 200 ms, bad from 250 to 262 ms. A press is read up to a frame late,
    // which moves a late press further out and an early one further in, so
    // each step keeps a loaded machine's long frame inside its window: four
    // cases at a time on two cores draw frames of up to 50 ms, and the late
    // bad window, 62 ms wide, holds no more than its lateness.
    const std::vector<Step> steps = {
        {0, CNewNote::kPerfect}, {100, CNewNote::kGreat}, {-175, CNewNote::kGreat}, {206, CNewNote::kBad},
        {{}, CNewNote::kMiss},   {-40, CNewNote::kPerfect},
    };
    const auto button = [&](int lane, bool down) {
        std::ofstream out(mat, std::ios::app);
        out << lane << (down ? " 1\n" : " 0\n");
    };
    EXPECT_EQ(PlayScript(steps, [&](int lane) { button(lane, true); }, [&](int lane) { button(lane, false); }),
              Codes(steps));
}

// The avatar viewer as a developer opens it from the menu: the figure in its
// default parts stands whole in the view, head to feet, large enough to
// judge its clothes (through the menu's camera only its hips showed).
TEST_F(ChartTestScreenTest, TheAvatarViewerShowsTheWholeFigure)
{
    if (!ReachDevMenuRow(false, {}, kAvatarViewerRow))
        GTEST_SKIP() << "needs Xvfb and the client: " << Logs();
    // The figure's box in the view left of the lists, away from the small
    // preview at the left edge; nothing else there is lit.
    struct Box {
        int top = -1, bottom = -1, left = -1, right = -1;
    };
    const auto figure = [](const platform::Image& shot) {
        Box box;
        for (int y = 0; y < int(shot.height); ++y)
            for (int x = 200; x < 590 && x < int(shot.width); ++x) {
                const std::uint32_t c = shot.At(x, y);
                if (((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF) < 60)
                    continue;
                if (box.top < 0)
                    box.top = y;
                box.bottom = y;
                box.left = box.left < 0 ? x : std::min(box.left, x);
                box.right = std::max(box.right, x);
            }
        return box;
    };
    Box box;
    EXPECT_TRUE(Within(30s, [&] {
        box = figure(P().Shot());
        return box.top > 0;
    }));
    const platform::Image shot = P().Shot();
    box = figure(shot);
    if (const char* keep = std::getenv("TARNWICK_KEEP_ACTUAL"))
        render_test::SavePng((std::filesystem::path(keep) / "avatar_viewer.png").string(), shot);
    EXPECT_GT(box.top, 20);
    EXPECT_LT(box.bottom, int(shot.height) - 20);
    EXPECT_GT(box.bottom - box.top, 250);
    EXPECT_LT(box.right - box.left, 300);
}

} // namespace
