// The match as two players dance it against the development server: both
// come from the server selection's match group through the web page's match
// entry into the match lobby, where the clock counts down to the match time.
// At that time the server places both in the same match room beside the
// world's dancers there, and the match song screen plays its five rounds,
// each round's start and end told by the server, to the results. The result
// window leads to the web page's match entry, which tells that the match is
// over, and from there back into the match lobby. A player who finds no
// dancer's seat looks on, and leaves the match with Ctrl+Q for the lobby.
//
// Once a player has built his match room it stands a while before the song:
// he sees his seat, the clock counting down to the song and the words
// " 赛事指定歌曲 ", and then dances every round's notes on the dance mat.
//
// Five rounds of the sample songs take seven minutes: the server and the
// clients are given the sample's short song, the first song in 16 bars, which
// the server deals out for every round.
#include "tests/e2e/DemoWorld.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

using namespace e2e;

// The web-page screen's match entry "进入" under the page.
constexpr int kWebEnterX = 692, kWebEnterY = 529;
// The match lobby's clock: its minutes and seconds.
constexpr int kClockX = 162, kClockY = 156, kClockW = 216, kClockH = 44;
// The match room's clock in the top bar, and the song's name and number
// in the settings under the stage.
constexpr int kRoomClockX = 388, kRoomClockY = 9, kRoomClockW = 90, kRoomClockH = 30;
constexpr int kRoomSongX = 534, kRoomSongY = 420, kRoomSongW = 250, kRoomSongH = 20;
// The demo world's match rooms play their songs at difficulty 1.
constexpr std::uint8_t kMatchDifficulty = 1;

class MatchDemoTest : public DemoWorldTest {
protected:
    // The demo world with `from` written as `to`.
    std::filesystem::path WorldWith(const std::string& from, const std::string& to)
    {
        std::string world = ReadFileBytes(BuiltProgram("install") / "world.txt");
        const std::size_t at = world.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos)
            world.replace(at, from.size(), to);
        const std::filesystem::path file = Dir() / "world.txt";
        std::ofstream(file, std::ios::binary) << world;
        return file;
    }

    // The server on `world`, its match time `leadMs` after the first
    // question, dealing out the short song for every round; its match rooms
    // stand `holdMs` before their song, or as long as the server holds them
    // unless told.
    bool StartMatchServer(const std::string& traced, const std::filesystem::path& world, int leadMs = 45000,
                          int holdMs = -1)
    {
        std::vector<std::string> options = {"--match-lead", std::to_string(leadMs), "--charts",
                                            (BuiltProgram("short-songs") / "charts").string()};
        if (holdMs >= 0)
            options.insert(options.end(), {"--match-hold", std::to_string(holdMs)});
        return StartServer(traced, world, options);
    }

    // A client of `account` whose song list holds the short song alone,
    // on the virtual dance mat when `onMat`.
    bool AddMatchClient(const std::string& account, bool onMat = false)
    {
        m_clients.push_back(std::make_unique<Client>(Dir() / account, account));
        std::filesystem::copy(BuiltProgram("short-songs") / "music", Dir() / account / "game" / "music",
                              std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::overwrite_existing);
        if (onMat)
            m_clients.back()->UseMat();
        return m_clients.back()->Start(m_port);
    }

    // Through the login form and the server selection's match group to the
    // web page's match entry. The group, the channel and the entry are
    // clicked again while the page has not come: a loaded client drops
    // clicks before its lists can be used. Each try waits long enough for
    // a loaded client to open the page, which a click too early would
    // land on.
    // With `onMat` the dance mat is chosen there first.
    void ToMatchPage(Client& c, bool onMat = false)
    {
        ASSERT_TRUE(c.LogIn()) << Logs();
        const auto servers = [&] { return c.P().Shot(kServerPaneX, kPaneY, kServerPaneW, kPaneH); };
        ASSERT_TRUE(Shows(servers, "lobbysel_servers.png", 30s)) << Logs();
        if (onMat) {
            std::this_thread::sleep_for(500ms);
            ASSERT_TRUE(ShowsAfter([&] { c.P().Click(kMatX, kModeY); }, servers, "lobbysel_servers_mat.png", 10s, 3))
                << Logs();
        }
        ASSERT_TRUE(Retried(
            [&] {
                c.P().Click(ServerX(), ServerY(5));
                c.P().Click(ChannelX(), ChannelY(0));
                c.P().Click(kEnterX, kEnterY);
            },
            [&] { return LooksLike(c.P().Shot(300, 28, 200, 30), "lobbysel_match_web_title.png", false); }, 30s, 3))
            << Logs();
    }

    // "进入", clicked again while the web page stands, into the match lobby,
    // whose clock then runs.
    void IntoMatchLobby(Client& c)
    {
        const platform::Image page = c.P().Shot();
        ASSERT_TRUE(Retried([&] { c.P().Click(kWebEnterX, kWebEnterY); },
                            [&] { return PixelsOff(page, c.P().Shot()) > page.pixels.size() / 3; }, 10s, 3))
            << Logs();
        ASSERT_TRUE(ClockRuns(c)) << Logs();
    }

    // The match lobby's clock shows a different time a second and a half
    // after it first shows one.
    bool ClockRuns(Client& c)
    {
        const auto clock = [&] { return c.P().Shot(kClockX, kClockY, kClockW, kClockH); };
        platform::Image first;
        return Within(60s, [&] {
            first = clock();
            std::this_thread::sleep_for(1500ms);
            return PixelsOff(first, clock()) > 20;
        });
    }

    static void Keep(Client& c, const std::string& name) { KeepWindow(c, "matchdemo", name); }

    // Every note of the round's chart, as the log names it, stepped on the
    // mat on its beat, a chord's notes together, at the match rooms'
    // difficulty; the steps, and the chart's ticks a millisecond.
    static std::vector<MatStep> StepEveryNote(Client& c, const NoteLog& log, double& ticksPerMs)
    {
        CNewNote engine;
        engine.SetDifficulty(kMatchDifficulty);
        if (!OpenRoomChart(c.Dir() / "game" / "music" / log.chart, BuiltProgram("short-songs") / "charts", false,
                           engine))
            return {};
        float bpm = 0;
        const std::vector<Note> notes = NotesOf(engine, bpm);
        ticksPerMs = TicksPerMs(bpm);
        const double zero = TickZero(log, ticksPerMs);
        std::vector<MatStep> steps;
        for (std::size_t i = 0; i < notes.size();) {
            std::size_t end = i + 1;
            while (end < notes.size() && notes[end].tick == notes[i].tick)
                ++end;
            StepOnMat(c.MatFile(), std::span(notes).subspan(i, end - i), zero + notes[i].tick / ticksPerMs, steps);
            i = end;
        }
        return steps;
    }

    // The section reports the server sent `account`, for a failure's message.
    static std::string Reports(const std::string& log, const std::string& account)
    {
        std::string out;
        std::istringstream lines(log);
        for (std::string line; std::getline(lines, line);)
            if (line.find(" (" + account + "): 4015 ") != std::string::npos)
                out += line + "\n";
        return out;
    }

    // The score of the last section report the server sent `account` for
    // `seat`; -1 before any.
    static long long LastScore(const std::string& log, const std::string& account, int seat)
    {
        char seatHex[3];
        std::snprintf(seatHex, sizeof seatHex, "%02x", seat);
        const std::string mark = " (" + account + "): 4015 " + seatHex;
        long long score = -1;
        for (std::size_t at = log.find(mark); at != std::string::npos; at = log.find(mark, at + 1)) {
            // After the seat its section and dance length, then the score,
            // little-endian.
            const std::size_t hex = at + mark.size() + 8 + 8;
            if (hex + 8 > log.size())
                break;
            long long value = 0;
            for (int byte = 3; byte >= 0; --byte)
                value = value << 8 | std::stoll(log.substr(hex + std::size_t(byte) * 2, 2), nullptr, 16);
            score = value;
        }
        return score;
    }

    // The lines of the trace sent to `account`'s session that carry `id`.
    static int SentTo(const std::string& log, const std::string& account, const std::string& id)
    {
        int n = 0;
        const std::string mark = " (" + account + "): " + id;
        for (std::size_t at = log.find(mark); at != std::string::npos; at = log.find(mark, at + 1)) {
            const std::size_t line = log.rfind('\n', at);
            const std::size_t begin = line == std::string::npos ? 0 : line + 1;
            const char next = at + mark.size() < log.size() ? log[at + mark.size()] : '\n';
            if (log.compare(begin, 11, "to session ") == 0 && (next == ' ' || next == '\n'))
                ++n;
        }
        return n;
    }
};

} // namespace

TEST_F(MatchDemoTest, TwoPlayersDanceTheFiveRoundsToTheResultsAndComeBackToTheMatchLobby)
{
    // The first match room's third world dancer has gone: both players
    // find a dancer's seat there.
    const auto world = WorldWith("seated=zoe,max,ivy", "seated=zoe,max");
    if (!StartMatchServer("3003,4028,4021,4022,4016,4018,2507,3014,1009,1010", world) || !AddMatchClient("tom") ||
        !AddMatchClient("jenny"))
        GTEST_SKIP() << "needs Xvfb and the client: " << Logs();
    Client& tom = C(0);
    Client& jenny = C(1);
    ASSERT_NO_FATAL_FAILURE(ToMatchPage(tom));
    ASSERT_NO_FATAL_FAILURE(ToMatchPage(jenny));
    Keep(tom, "web_page");
    // The first to come in fixes the match time, the lead ahead.
    ASSERT_NO_FATAL_FAILURE(IntoMatchLobby(tom));
    ASSERT_NO_FATAL_FAILURE(IntoMatchLobby(jenny));
    Keep(tom, "lobby");
    Keep(jenny, "lobby");

    // At the match time both are placed in the first match room, and the
    // match starts once both have built it.
    ASSERT_TRUE(TracedWithin(90s, "to session 1 (tom): 3003")) << Logs();
    ASSERT_TRUE(TracedWithin(30s, "to session 2 (jenny): 3003")) << Logs();
    for (int shot = 0; shot < 3; ++shot) {
        std::this_thread::sleep_for(1s);
        Keep(tom, "room" + std::to_string(shot));
        Keep(jenny, "room" + std::to_string(shot));
    }
    ASSERT_TRUE(TracedWithin(60s, "to session 1 (tom): 4028")) << Logs();
    std::this_thread::sleep_for(8s);
    Keep(tom, "round0");
    Keep(jenny, "round0");
    for (int round = 1; round < 5; ++round) {
        ASSERT_TRUE(Within(90s, [&] { return SentTo(ServerLog(), "tom", "4022") >= round; })) << Logs();
        std::this_thread::sleep_for(6s);
        Keep(tom, "round" + std::to_string(round));
    }

    // The results come; neither player, who pressed no key, won a prize,
    // which alone enables the match window's OK, so the window closes
    // itself and leads to the web page's match entry, which tells that the
    // match is over. From there both come back into the match lobby, whose
    // clock runs to the next match.
    ASSERT_TRUE(Within(120s, [&] { return SentTo(ServerLog(), "tom", "4018") >= 1; })) << Logs();
    std::this_thread::sleep_for(3s);
    Keep(tom, "results");
    Keep(jenny, "results");
    for (Client* c : {&tom, &jenny}) {
        ASSERT_TRUE(Shows([&] { return c->Box(); }, "matchdemo_box_match_over.png", 60s)) << Logs();
        ASSERT_NO_FATAL_FAILURE(CloseBox(*c, "matchdemo_box_match_over.png"));
    }
    Keep(tom, "back_web_page");
    ASSERT_NO_FATAL_FAILURE(IntoMatchLobby(tom));
    ASSERT_NO_FATAL_FAILURE(IntoMatchLobby(jenny));
    Keep(tom, "back");
    Keep(jenny, "back");

    const std::string log = ServerLog();
    // Each client told the end of each round but the last, asked for the
    // results once, and left the channel for the web page, which the server
    // answered.
    for (const std::string session : {"from session 1 (tom): ", "from session 2 (jenny): "}) {
        EXPECT_EQ(Traced(log, session + "4021"), 4) << log;
        EXPECT_EQ(Traced(log, session + "4016"), 1) << log;
        EXPECT_EQ(Traced(log, session + "1009"), 1) << log;
    }
    for (const std::string account : {"tom", "jenny"}) {
        EXPECT_EQ(SentTo(log, account, "1010"), 1) << log;
        EXPECT_EQ(SentTo(log, account, "3003"), 1) << log;
        EXPECT_EQ(SentTo(log, account, "4028"), 1) << log;
        EXPECT_EQ(SentTo(log, account, "4022"), 4) << log;
        EXPECT_EQ(SentTo(log, account, "4018"), 1) << log;
        EXPECT_EQ(SentTo(log, account, "2507"), 1) << log;
        EXPECT_EQ(SentTo(log, account, "3014 ffffffff"), 1) << log;
    }
}

// The second player finds no dancer's seat, the second match room's open one
// closed: he looks on from the first match room, and leaves the match with
// Ctrl+Q while its first round plays, for the lobby, where the room list is
// asked for. The dancer's match goes on without him.
TEST_F(MatchDemoTest, AnOnlookerLeavesTheMatchWithCtrlQForTheLobby)
{
    const std::string second = "name=\"比赛二号场\" song=0 difficulty=1 closed=4,5";
    if (!StartMatchServer("3003,3005,3006,4028,4022,2002",
                          WorldWith(second, "name=\"比赛二号场\" song=0 difficulty=1 closed=3,4,5")) ||
        !AddMatchClient("tom") || !AddMatchClient("jenny"))
        GTEST_SKIP() << "needs Xvfb and the client: " << Logs();
    Client& tom = C(0);
    Client& jenny = C(1);
    ASSERT_NO_FATAL_FAILURE(ToMatchPage(tom));
    ASSERT_NO_FATAL_FAILURE(ToMatchPage(jenny));
    ASSERT_NO_FATAL_FAILURE(IntoMatchLobby(tom));
    ASSERT_NO_FATAL_FAILURE(IntoMatchLobby(jenny));

    // Tom dances seat 3 of the first room, Jenny looks on from seat 6.
    ASSERT_TRUE(TracedWithin(90s, "to session 1 (tom): 3003 00000000" "01000000" "03")) << Logs();
    ASSERT_TRUE(TracedWithin(30s, "to session 2 (jenny): 3003 00000000" "01000000" "06")) << Logs();
    ASSERT_TRUE(TracedWithin(60s, "to session 2 (jenny): 4028")) << Logs();
    std::this_thread::sleep_for(8s);
    Keep(jenny, "onlooker");
    ASSERT_TRUE(Retried([&] { jenny.P().Key(XK_q, false, true); },
                        [&] { return Traced(ServerLog(), "from session 2 (jenny): 3005") > 0; }, 5s, 3))
        << Logs();
    ASSERT_TRUE(TracedWithin(10s, "to session 2 (jenny): 3006 00000000")) << Logs();
    ASSERT_TRUE(TracedWithin(30s, "from session 2 (jenny): 2002")) << Logs();
    std::this_thread::sleep_for(3s);
    Keep(jenny, "onlooker_left");
    EXPECT_TRUE(TracedWithin(90s, "to session 1 (tom): 4022")) << Logs();
    const std::string log = ServerLog();
    EXPECT_EQ(Traced(log, "from session 2 (jenny): 3005"), 1) << log;
    EXPECT_EQ(Traced(log, "to session 2 (jenny): 4022"), 0) << log;
}

// Tom alone, on the dance mat, is seated on the first match room's fourth
// seat beside the world's three dancers. Once he has built the room it
// stands ten seconds: his name on his seat, the clock counting down to the
// song and " 赛事指定歌曲 " in place of the song's name, all before the
// server starts the song. Then each of the five rounds starts its own
// chart, every note of which he steps on its beat on the mat: the client
// judges them, and the score the server hands out for his sections grows
// round by round.
TEST_F(MatchDemoTest, APlayerSeesTheStandingMatchRoomThenStepsEveryRoundsNotes)
{
    if (!StartMatchServer("3003,2501,4041,4015,4022,4018", BuiltProgram("install") / "world.txt", 25000, 10000) ||
        !AddMatchClient("tom", true))
        GTEST_SKIP() << "needs Xvfb and the client: " << Logs();
    Client& tom = C(0);
    ASSERT_NO_FATAL_FAILURE(ToMatchPage(tom, true));
    ASSERT_NO_FATAL_FAILURE(IntoMatchLobby(tom));

    // Seated on seat 3, he builds the room and hears when its song starts
    // (the lobby's answer came before).
    ASSERT_TRUE(TracedWithin(60s, "to session 1 (tom): 3003 00000000" "01000000" "03")) << Logs();
    ASSERT_TRUE(Within(30s, [&] { return SentTo(ServerLog(), "tom", "2501") >= 2; })) << Logs();
    EXPECT_TRUE(Shows([&] { return tom.SeatBand(3); }, "matchdemo_room_band_tom.png", 8s)) << Logs();
    EXPECT_TRUE(Shows([&] { return tom.P().Shot(kRoomSongX, kRoomSongY, kRoomSongW, kRoomSongH); },
                      "matchdemo_room_song.png", 2s))
        << Logs();
    const auto clock = [&] { return tom.P().Shot(kRoomClockX, kRoomClockY, kRoomClockW, kRoomClockH); };
    EXPECT_TRUE(Shows(clock, "matchdemo_room_clock_5.png", 6s)) << Logs();
    Keep(tom, "standing");
    EXPECT_TRUE(Shows(clock, "matchdemo_room_clock_3.png", 3s)) << Logs();
    EXPECT_EQ(SentTo(ServerLog(), "tom", "4041"), 0) << "the song started before the room was seen";
    ASSERT_TRUE(TracedWithin(20s, "to session 1 (tom): 4041 00000000")) << Logs();

    long long score = 0;
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        NoteLog log;
        ASSERT_TRUE(Within(120s, [&] {
            log = ReadLog(tom.NoteLogFile());
            return log.starts == round + 1 && e2e::ClockRuns(log);
        })) << "round " << round << " did not start its chart: " << Logs();
        double ticksPerMs = 0;
        const std::vector<MatStep> steps = StepEveryNote(tom, log, ticksPerMs);
        ASSERT_FALSE(steps.empty()) << log.chart;
        Keep(tom, "round" + std::to_string(round));

        // Every note judged, each as the client's frames landed its step:
        // the last judgement comes a reach after its note, a while later on
        // a loaded machine.
        ASSERT_TRUE(Within(10s, [&] {
            log = ReadLog(tom.NoteLogFile());
            return log.codes.size() >= steps.size();
        })) << "round " << round << ": " << ::testing::PrintToString(log.codes);
        EXPECT_TRUE(JudgedAsTheFramesLandedThem(log, steps, ticksPerMs));

        // The round's sections are scored once it has ended: the next
        // round's start, or the results after the last.
        if (round < 4)
            ASSERT_TRUE(Within(90s, [&] { return SentTo(ServerLog(), "tom", "4022") >= round + 1; })) << Logs();
        else
            ASSERT_TRUE(Within(120s, [&] { return SentTo(ServerLog(), "tom", "4018") >= 1; })) << Logs();
        const long long now = LastScore(ServerLog(), "tom", 3);
        EXPECT_GT(now, score) << "the round's steps scored nothing: " << Reports(ServerLog(), "tom");
        score = now;
    }
    std::this_thread::sleep_for(3s);
    Keep(tom, "results");
}
