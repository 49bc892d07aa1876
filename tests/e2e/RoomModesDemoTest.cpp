// The demo world's rooms of the plain game's other modes, as two players
// dance a song in them: two real clients, each under a virtual X server of
// its own, enter a room of the first channel's list, the first of them its
// host, and the host starts. In the reverse-key room the host's screen
// sends the marks of the notes to reverse and both screens start once they
// have the server's copy; in the ShowTime room the scores and the results
// come under the energy rule. Both songs end in the result window and lead
// back to the room. In the ShowTime room an onlooker's result window names
// the dancer's row, and keys typed into the song's chat line are the line's.
#include "tests/e2e/DemoWorld.h"
#include "tests/e2e/SongTrace.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

using namespace e2e;

// The first channel's waiting rooms a page down, as five steps show them:
// 一起跳吧's neighbours 戒指之约 and 倾斜练习, then 反键挑战, 跳舞毯派对 and 满员了.
constexpr int kReverseKeyCell = 2, kShowTimeCell = 3;
// The song screen's chat line.
constexpr int kSongChatEditX = 640, kSongChatEditY = 581;

class RoomModesDemoTest : public DemoWorldTest {
protected:
    // Into the room of the list's `cell` a page down, by a double click,
    // through the password dialog when `password` is not empty; the lobby
    // asks once to join.
    void EnterRoom(Client& c, int cell, const std::string& password = {})
    {
        ScrollToLastPage(c);
        if (password.empty()) {
            ASSERT_TRUE(ShowsAfter([&] { c.P().DoubleClick(kCellX, CellY(cell)); }, [&] { return c.RoomButtons(); },
                                   "lobbydemo_room_buttons.png", 10s, 3))
                << Logs();
            return;
        }
        const auto dialog = [&] { return c.P().Shot(250, 225, 300, 150); };
        ASSERT_TRUE(ShowsAfter([&] { c.P().DoubleClick(kCellX, CellY(cell)); }, dialog,
                               "lobbydemo_password_dialog.png", 5s, 3))
            << Logs();
        TypeInto(c, kPasswordX, kPasswordY, password,
                 [&] { return c.P().Shot(kPasswordX - 100, kPasswordY - 8, 200, 16); });
        const platform::Image typed = dialog();
        ASSERT_TRUE(Retried([&] { c.P().Click(kPasswordOkX, kPasswordOkY); },
                            [&] { return PixelsOff(typed, dialog()) > typed.pixels.size() / 4; }, 5s, 3))
            << Logs();
        ASSERT_TRUE(Shows([&] { return c.RoomButtons(); }, "lobbydemo_room_buttons.png", 30s)) << Logs();
    }

    // sally first, then dancer, into the room of `cell`, room `number` as
    // the server heard them ask; sally hosts it and sees dancer on the
    // second seat; dancer gets ready and sally starts.
    void BothInAndStart(int cell, int number, const std::string& password = {})
    {
        Client& sally = C(0);
        Client& dancer = C(1);
        ASSERT_NO_FATAL_FAILURE(AnswerEntryBox(sally, "lobbydemo_box_online_prize.png"));
        ASSERT_NO_FATAL_FAILURE(AnswerEntryBox(dancer, "lobbydemo_box_new_mail.png"));
        const std::string asked = ": 3002 0" + std::to_string(number) + "000000";
        ASSERT_NO_FATAL_FAILURE(EnterRoom(sally, cell, password));
        EXPECT_TRUE(TracedWithin(5s, "from session 1 (sally)" + asked)) << ServerLog();
        ASSERT_NO_FATAL_FAILURE(EnterRoom(dancer, cell, password));
        EXPECT_TRUE(TracedWithin(5s, "from session 2 (dancer)" + asked)) << ServerLog();
        ASSERT_TRUE(Shows([&] { return sally.SeatBand(1); }, "roomdemo_band_dancer.png", 30s)) << Logs();
        ASSERT_TRUE(Shows([&] { return dancer.SeatBand(1); }, "roomdemo_band_dancer_own.png", 30s)) << Logs();
        dancer.P().Click(kReadyStartX, kReadyStartY);
        std::this_thread::sleep_for(1s);
        sally.P().Click(kReadyStartX, kReadyStartY);
    }

    // Both leave the result window by OK and are back in the room.
    void BothBackInTheRoom()
    {
        for (std::size_t i = 0; i < 2; ++i)
            ASSERT_NO_FATAL_FAILURE(LeaveResultWindow(C(i), 10s));
        for (std::size_t i = 0; i < 2; ++i)
            EXPECT_TRUE(Shows([&] { return C(i).RoomButtons(); }, "lobbydemo_room_buttons.png", 30s)) << Logs();
    }
};

// The ranking's names, without the scores that move while a dancer scores.
platform::Image RankNames(Client& c) { return c.P().Shot(602, 30, 112, 60); }

// The payloads the trace shows of frames `id` from or to `session`
// ("from session 1 (sally)"), in order.
std::vector<std::string> Payloads(const std::string& log, const std::string& session, int id)
{
    std::vector<std::string> out;
    std::istringstream lines(log);
    const std::string prefix = session + ": " + std::to_string(id);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(prefix, 0) == 0)
            out.push_back(line.size() > prefix.size() ? line.substr(prefix.size() + 1) : std::string());
    return out;
}

// A note of the chart as the mat plays it: its time, its key lane and
// whether the host's marks reverse it.
struct MarkedNote {
    double tick;
    int lane;
    bool reversed;
};

// The notes of the room chart `file` (the mat's), in time order, those that
// `marks` names by their place in the chart reversed.
std::vector<MarkedNote> NotesWithMarks(const std::filesystem::path& file, const std::vector<std::uint8_t>& marks,
                                       float& bpm)
{
    CNewNote engine;
    if (!OpenRoomChart(file, BuiltProgram("tools/devserver/charts"), false, engine))
        return {};
    const SNoteChart& chart = engine.GetChart();
    bpm = chart.info.bpm;
    std::vector<MarkedNote> notes;
    for (std::size_t serial = 0; serial < chart.notes.size(); ++serial) {
        const SNotePlace& place = chart.notes[serial];
        if (place.lane < kFirstPlayLane || place.lane >= kFirstPlayLane + kPlayLaneCount)
            continue;
        bool reversed = false;
        for (std::size_t k = 0; k + 1 < marks.size(); k += 2)
            reversed = reversed || (marks[k] | marks[k + 1] << 8) == int(serial);
        notes.push_back({double(place.bar) * kTicksPerBar + place.tick, place.lane - kFirstPlayLane, reversed});
    }
    std::sort(notes.begin(), notes.end(), [](const MarkedNote& a, const MarkedNote& b) { return a.tick < b.tick; });
    return notes;
}

} // namespace

// sally, the host of 反键挑战, starts and presses nothing. Her screen sends
// the marks its chart load drew once the first start answer comes, the
// server hands them to both, both ask to start again and the song plays.
// dancer plays the song's first notes, each marked one on the mirrored
// lane, as the reversed keys want, and those are judged hits: his screen
// plays by the host's marks. The knock-outs end the song.
TEST_F(RoomModesDemoTest, TheReverseKeyRoomStartsWithTheHostsMarksForBothAndPlaysToTheResults)
{
    if (!Meet({"sally", "dancer"}, 0, "3002,4023,4024,4027,4028,4018", {"sally", "dancer"}))
        GTEST_SKIP() << "needs Xvfb and the client: " << Logs();
    ASSERT_NO_FATAL_FAILURE(BothInAndStart(kReverseKeyCell, 8, "abc"));
    Client& sally = C(0);
    Client& dancer = C(1);

    // Both leave the loading picture for the song.
    const NoteLog noteLog = ChartClock(dancer, 90s);
    ASSERT_TRUE(ClockRuns(noteLog)) << Logs();
    EXPECT_TRUE(ClockRuns(ChartClock(sally, 10s))) << Logs();

    // The host sent her marks once, and both had the same copy of them.
    std::string log = ServerLog();
    const auto sent = Payloads(log, "from session 1 (sally)", 4023);
    ASSERT_EQ(sent.size(), 1u) << log;
    const std::vector<std::uint8_t> marks = Unhex(sent[0]);
    ASSERT_EQ(marks.size(), 120u);
    EXPECT_NE(marks[0] & marks[1], 0xFF) << "the first mark names a note";
    EXPECT_TRUE(Payloads(log, "from session 2 (dancer)", 4023).empty()) << log;
    for (const char* session : {"session 1 (sally)", "session 2 (dancer)"})
        EXPECT_EQ(Payloads(log, std::string("to ") + session, 4024), sent) << session << log;

    // dancer's first notes up to the third marked one, within the song's
    // first tempo (Gear Shift's first 32 bars), where twenty marks leave
    // three all but always.
    float bpm = 0;
    const auto notes = NotesWithMarks(dancer.Dir() / "game" / "music" / noteLog.chart, marks, bpm);
    const double ticksPerMs = TicksPerMs(bpm);
    const double zero = TickZero(noteLog, ticksPerMs);
    std::vector<MarkedNote> played;
    int reversed = 0;
    for (const MarkedNote& n : notes) {
        if (reversed == 3 || n.tick >= 32.0 * kTicksPerBar)
            break;
        played.push_back(n);
        reversed += n.reversed;
    }
    ASSERT_EQ(reversed, 3) << "the marks lie late in the song";
    std::vector<MatStep> steps;
    for (const MarkedNote& n : played) {
        const Note pressed{n.tick, n.reversed ? kPlayLaneCount - 1 - n.lane : n.lane};
        StepOnMat(dancer.MatFile(), std::span(&pressed, 1), zero + n.tick / ticksPerMs, steps);
    }

    // The scorer leads the ranking on both screens (with equal scores the
    // host would).
    EXPECT_TRUE(Eventually([&] { return RankNames(sally); }, "songplay_ranking_sally.png", 30s, BesideText))
        << Logs();
    EXPECT_TRUE(Eventually([&] { return RankNames(dancer); }, "songplay_ranking_dancer.png", 30s, BesideText))
        << Logs();

    ASSERT_TRUE(Within(150s, [&] {
        log = ServerLog();
        return Traced(log, "to session 1 (sally): 4018") > 0 && Traced(log, "to session 2 (dancer): 4018") > 0;
    })) << Logs();
    // Each note is judged as the client's frames landed its step: a marked
    // one a hit, since the mirrored lane holds it, unless a slow frame
    // landed its step past it.
    EXPECT_TRUE(JudgedAsTheFramesLandedThem(ReadLog(dancer.NoteLogFile()), steps, ticksPerMs));
    // Each asked to start twice, the second time with the marks.
    for (const char* session : {"session 1 (sally)", "session 2 (dancer)"}) {
        SCOPED_TRACE(session);
        EXPECT_EQ(Payloads(log, std::string("from ") + session, 4027).size(), 2u) << log;
        EXPECT_EQ(Payloads(log, std::string("to ") + session, 4028).size(), 2u) << log;
    }
    ASSERT_NO_FATAL_FAILURE(BothBackInTheRoom());
}

// sally hosts 跳舞毯派对 and presses nothing; dancer hits the song's first
// notes; both play on the mat, so that the ranking goes by the scores alone.
// The song plays to its end under the energy rule: each section's answer
// carries the bonus and the score, and the scorer leads the ranking on both
// screens; the result window has a row for each, the scorer's first.
TEST_F(RoomModesDemoTest, TheShowTimeRoomScoresItsSectionsAndHasARowForEachInTheResults)
{
    if (!Meet({"sally", "dancer"}, 0, "3002,4015,4018", {"sally", "dancer"}))
        GTEST_SKIP() << "needs Xvfb and the client: " << Logs();
    ASSERT_NO_FATAL_FAILURE(BothInAndStart(kShowTimeCell, 9));
    Client& sally = C(0);
    Client& dancer = C(1);
    ASSERT_NO_FATAL_FAILURE(HitFirstNotesOnTheMat(dancer, 12)) << Logs();
    EXPECT_TRUE(Eventually([&] { return RankNames(sally); }, "songplay_ranking_sally.png", 30s, BesideText))
        << Logs();
    EXPECT_TRUE(Eventually([&] { return RankNames(dancer); }, "songplay_ranking_dancer.png", 30s, BesideText))
        << Logs();

    std::string log;
    ASSERT_TRUE(Within(200s, [&] {
        log = ServerLog();
        return Traced(log, "to session 1 (sally): 4018") > 0 && Traced(log, "to session 2 (dancer): 4018") > 0;
    })) << Logs();
    // Every section's answer has the bonus after the four counts; the
    // scorer's score grew from his first reports on.
    const auto relayed = Payloads(log, "to session 1 (sally)", 4015);
    ASSERT_FALSE(relayed.empty()) << log;
    std::uint32_t score = 0;
    for (const std::string& hex : relayed) {
        const auto bytes = Unhex(hex);
        ASSERT_EQ(bytes.size(), 37u) << hex;
        if (bytes[0] == 1)
            score = std::max(score, At<std::uint32_t>(bytes, 9));
    }
    EXPECT_GT(score, 0u) << log;
    // Two records of the energy rule's 58 bytes.
    for (const char* session : {"to session 1 (sally)", "to session 2 (dancer)"}) {
        const auto results = Payloads(log, session, 4018);
        ASSERT_EQ(results.size(), 1u) << session << log;
        EXPECT_EQ(results[0].size(), 2u * (4 + 2 * 58)) << results[0];
    }

    // The rows are revealed one by one: the scorer's name and rank first,
    // sally's row with her misses after.
    std::this_thread::sleep_for(1s);
    for (Client* c : {&sally, &dancer}) {
        EXPECT_TRUE(Eventually([&] { return c->P().Shot(72, 128, 180, 46); }, "showtime_row_dancer_name.png", 20s,
                               BesideText))
            << Logs();
        EXPECT_TRUE(Eventually([&] { return ResultRow(*c, 1); }, "showtime_row_sally.png", 20s, BesideText)) << Logs();
    }
    ASSERT_NO_FATAL_FAILURE(BothBackInTheRoom());
}

// sally hosts 跳舞毯派对 and dances its song alone to its end, pressing
// nothing; dancer comes in and looks on. His result window, over a song
// screen that goes on ranking the dancers, shows her row under her name as
// hers does, and still does a while after.
TEST_F(RoomModesDemoTest, AnOnlookersResultWindowShowsTheDancersRowUnderHerName)
{
    if (!Meet({"sally", "dancer"}, 0, "3002,4018", {"sally", "dancer"}))
        GTEST_SKIP() << "needs Xvfb and the client: " << Logs();
    Client& sally = C(0);
    Client& dancer = C(1);
    ASSERT_NO_FATAL_FAILURE(AnswerEntryBox(sally, "lobbydemo_box_online_prize.png"));
    ASSERT_NO_FATAL_FAILURE(AnswerEntryBox(dancer, "lobbydemo_box_new_mail.png"));
    ASSERT_NO_FATAL_FAILURE(EnterRoom(sally, kShowTimeCell));
    ASSERT_NO_FATAL_FAILURE(EnterRoom(dancer, kShowTimeCell));
    ASSERT_NO_FATAL_FAILURE(DancerLooksOnSallysSongToItsEnd(200s, "showtime"));
    std::this_thread::sleep_for(5s);
    EXPECT_TRUE(Eventually([&] { return ResultName(dancer, 0); }, "showtime_name_sally.png", 5s, BesideText))
        << Logs();
    ASSERT_NO_FATAL_FAILURE(BothBackInTheRoom());
}

// sally dances 跳舞毯派对's song alone on the mat and hits its first notes,
// which fill her energy past its first level. She clicks the chat line and
// types a line with a space in it and its return: the line goes to the
// room and the burst waits; the line sent, her space is the burst's.
TEST_F(RoomModesDemoTest, SpaceAndReturnInTheChatLineSendTheLineAndTheNextSpaceStartsTheBurst)
{
    if (!Meet({"sally"}, 0, "3011,4046", {"sally"}))
        GTEST_SKIP() << "needs Xvfb and the client: " << Logs();
    Client& sally = C(0);
    ASSERT_NO_FATAL_FAILURE(AnswerEntryBox(sally, "lobbydemo_box_online_prize.png"));
    ASSERT_NO_FATAL_FAILURE(EnterRoom(sally, kShowTimeCell));
    sally.P().Click(kReadyStartX, kReadyStartY);

    // She hits every note of the song's first minute on its beat, the
    // while she types too: a miss would take her energy back under the level.
    const MatSteps mat(sally, 60000);
    ASSERT_TRUE(mat.Started()) << Logs();
    std::this_thread::sleep_for(30s);

    sally.P().Click(kSongChatEditX, kSongChatEditY);
    sally.P().Type("a b");
    sally.P().Key(XK_Return);
    EXPECT_TRUE(TracedWithin(10s, "from session 1 (sally): 3011 61206200")) << ServerLog();
    std::this_thread::sleep_for(1s);
    EXPECT_EQ(Traced(ServerLog(), "from session 1 (sally): 4046"), 0) << ServerLog();

    sally.P().Key(XK_space);
    EXPECT_TRUE(TracedWithin(10s, "from session 1 (sally): 4046")) << ServerLog();
    std::this_thread::sleep_for(1s);
    EXPECT_EQ(Traced(ServerLog(), "from session 1 (sally): 4046"), 1) << ServerLog();
    EXPECT_EQ(Traced(ServerLog(), "from session 1 (sally): 3011"), 1) << ServerLog();
}
