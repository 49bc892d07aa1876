// A room's song as two players dance it together: two real clients, each
// under a virtual X server of its own, meet in a room of the development
// server's demo world and the host starts the song. What the server hears
// of each section is read from its trace and held against the keys the
// players pressed; what each sees is compared with pictures of the panes.
#include "tests/e2e/DemoWorld.h"
#include "tests/e2e/NoteScript.h"
#include "tests/e2e/SongTrace.h"

#include "Note/Replay.h"
#include "platform/ByteIO.h"

#include <filesystem>
#include <fstream>
#include <thread>

namespace {

using namespace e2e;

class SongPlayDemoTest : public DemoWorldTest {
protected:
    void LeaveResults(Client& sally, Client& dancer);
};

// The replay a player saved holds, for every dancer, one step for each
// report the server relayed to him, the section after next danced for the
// reported length with the reported score and gauge (and after the first
// report also the section between, danced whole); the knock-out's report
// names no section to dance. Its events end with the results.
void ExpectReplayOf(const std::filesystem::path& file, const std::vector<Relayed>& relayed)
{
    const std::string bytes = ReadFileBytes(file);
    ByteReader in(bytes.data(), bytes.size());
    CReplay replay;
    ASSERT_TRUE(replay.Read(in)) << file;
    EXPECT_EQ(replay.GetVersionTag(), kReplayTag);
    ASSERT_EQ(replay.GetPlayerCount(), 2);
    for (std::int32_t seat = 0; seat < 2; ++seat) {
        SCOPED_TRACE("seat " + std::to_string(seat));
        std::vector<SReplayStep> want;
        for (const Relayed& r : relayed) {
            if (r.seat != seat || r.gauge <= -150)
                continue;
            if (r.section == 0)
                want.push_back({.seat = std::uint8_t(seat), .section = 1});
            want.push_back({.seat = std::uint8_t(seat), .section = std::int32_t(r.section + 2), .value = r.length,
                            .score = r.score, .life = r.gauge});
        }
        const std::vector<SReplayStep>& got = replay.GetSteps(0, seat);
        ASSERT_GT(want.size(), 2u);
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            SCOPED_TRACE("step " + std::to_string(i));
            EXPECT_EQ(got[i].seat, seat);
            EXPECT_EQ(got[i].section, want[i].section);
            if (want[i].section == 1)
                continue;
            EXPECT_EQ(got[i].value, want[i].value);
            EXPECT_EQ(got[i].score, want[i].score);
            EXPECT_EQ(got[i].life, want[i].life);
        }
    }
    ASSERT_FALSE(replay.GetEvents().empty());
    EXPECT_EQ(replay.GetEvents().back().type, CReplay::kSongOverEvent);
}

// The ranking's names, without the scores that move while a dancer scores.
platform::Image RankNames(Client& c) { return c.P().Shot(602, 30, 112, 60); }

// What the server heard from a player, held against what his client
// judged, in order (its note log): each report carries the next judgements
// of the log, up to the section's end, as its four counts; the maximum
// combo and the HP (the easy level's table, between the cap and the floor)
// that they leave; no step for the section two ahead after a section of
// less than nine hits in ten, a step after one of more. The HP's fall to
// the floor ends with the knock-out report, which names the script's
// section count with no step, and nothing follows it.
void ExpectReportsOf(const std::vector<int>& codes, const std::vector<Report>& reports, const std::string& log)
{
    ASSERT_GE(reports.size(), 2u) << log;
    constexpr int kHp[5] = {0, -50, -10, 4, 6}; // by code: miss, bad, great, perfect
    std::size_t next = 0;
    std::int32_t hp = 1000;
    std::uint32_t combo = 0, maxCombo = 0;
    for (std::size_t i = 0; i < reports.size(); ++i) {
        const Report& r = reports[i];
        SCOPED_TRACE("section report " + std::to_string(i));
        std::uint32_t counts[5] = {};
        const std::size_t n = std::size_t(r.perfect) + r.great + r.bad + r.miss;
        ASSERT_LE(next + n, codes.size());
        for (std::size_t k = next; k < next + n; ++k) {
            const int code = std::clamp(codes[k], 1, 4);
            ++counts[code];
            hp = std::clamp(hp + kHp[code], -150, 1000);
            combo = code >= 3 ? combo + 1 : 0;
            maxCombo = std::max(maxCombo, combo);
        }
        next += n;
        EXPECT_EQ(r.perfect, counts[4]);
        EXPECT_EQ(r.great, counts[3]);
        EXPECT_EQ(r.bad, counts[2]);
        EXPECT_EQ(r.miss, counts[1]);
        EXPECT_EQ(r.maxCombo, maxCombo);
        EXPECT_EQ(r.gauge, hp);
        if (i + 1 == reports.size())
            break;
        EXPECT_EQ(r.section, i);
        if (n > 0 && 10 * (r.perfect + r.great) < 9 * n)
            EXPECT_EQ(r.step, 0.0f);
        else
            EXPECT_GT(r.step, 0.0f);
    }
    const Report& out = reports.back();
    EXPECT_GT(out.section, reports[reports.size() - 2].section);
    EXPECT_EQ(out.step, 0.0f);
    EXPECT_EQ(out.gauge, -150);
}

// The result window's rows (0 the first), its banner and its reward panel
// with the buttons.
platform::Image ResultReward(Client& c) { return c.P().Shot(72, 446, 656, 100); }

// The replays saved in a client's folder.
std::vector<std::filesystem::path> Replays(Client& c)
{
    std::vector<std::filesystem::path> files;
    std::error_code error;
    for (const auto& file : std::filesystem::directory_iterator(c.Dir() / "game" / "Record", error))
        files.push_back(file.path());
    return files;
}

// The knock-outs ended the song for both: the result window reveals
// sally's row behind the scorer's, then her reward and her banner, and the
// scorer's; the scorer saves the replay and both leave by OK for the room.
void SongPlayDemoTest::LeaveResults(Client& sally, Client& dancer)
{
    ASSERT_TRUE(Within(150s, [&] {
        const std::string log = ServerLog();
        return Traced(log, "to session 1 (sally): 4018") > 0 && Traced(log, "to session 2 (dancer): 4018") > 0;
    })) << Logs();
    // The ranks are revealed first, then the reward, then the banner.
    std::this_thread::sleep_for(1s);
    EXPECT_TRUE(Eventually([&] { return ResultRow(sally, 1); }, "songend_row_sally.png", 20s, BesideText))
        << Logs();
    EXPECT_TRUE(Eventually([&] { return ResultRow(dancer, 1); }, "songend_row_sally.png", 20s, BesideText))
        << Logs();
    std::this_thread::sleep_for(4s);
    EXPECT_TRUE(Eventually([&] { return ResultReward(sally); }, "songend_reward_sally.png", 20s, BesideText))
        << Logs();
    EXPECT_TRUE(Eventually([&] { return ResultBanner(sally); }, "songend_banner_lose.png", 20s, BesideText))
        << Logs();
    EXPECT_TRUE(Eventually([&] { return ResultBanner(dancer); }, "songend_banner_win.png", 20s, BesideText))
        << Logs();
    dancer.P().Click(kSaveReplayX, kSaveReplayY);
    EXPECT_TRUE(Within(10s, [&] { return Replays(dancer).size() == 1; })) << Logs();
    for (Client* c : {&sally, &dancer})
        ASSERT_NO_FATAL_FAILURE(LeaveResultWindow(*c, 10s));
    for (Client* c : {&sally, &dancer})
        EXPECT_TRUE(Shows([&] { return c->RoomButtons(); }, "lobbydemo_room_buttons.png", 30s)) << Logs();
    EXPECT_EQ(Replays(dancer).size(), 1u);
    EXPECT_TRUE(Replays(sally).empty());
}

// The host plays on the keyboard and presses nothing; the second dancer
// plays on the dance mat and hits the first notes on their beat, then
// stops. The server hears each section of both, with the counts, steps and
// HP that those keys gave, and passes every report to the other player;
// the ranking puts the scorer first; the knock-outs end the song.
TEST_F(SongPlayDemoTest, TheServerHearsEachSectionAsTheKeysPlayedItUntilBothAreKnockedOut)
{
    if (!Meet({"sally", "dancer"}, 0, "4014,4015,4016,4018", {"dancer"}))
        GTEST_SKIP() << "needs Xvfb and the client: " << Logs();
    ASSERT_NO_FATAL_FAILURE(MeetInARoom());
    Client& sally = C(0);
    Client& dancer = C(1);
    dancer.P().Click(kReadyStartX, kReadyStartY);
    std::this_thread::sleep_for(1s);
    sally.P().Click(kReadyStartX, kReadyStartY);

    // Once the chart clock runs, the mat's first notes on their beat.
    constexpr std::size_t kHits = 12;
    ASSERT_NO_FATAL_FAILURE(HitFirstNotesOnTheMat(dancer, kHits)) << Logs();

    // The ranking: the scorer first, the local player in his own colour.
    EXPECT_TRUE(Eventually([&] { return RankNames(sally); }, "songplay_ranking_sally.png", 30s, BesideText))
        << Logs();
    EXPECT_TRUE(Eventually([&] { return RankNames(dancer); }, "songplay_ranking_dancer.png", 30s, BesideText))
        << Logs();
    ASSERT_NO_FATAL_FAILURE(LeaveResults(sally, dancer));

    // The keys were judged near where they were aimed: on a two-core
    // machine drawing two pairs of clients a frame can come so late that a
    // key lands a judgement lower, or now and then past its note (three of
    // the twelve seen once with the whole suite running at once).
    const NoteLog dancerLog = ReadLog(dancer.NoteLogFile());
    const NoteLog sallyLog = ReadLog(sally.NoteLogFile());
    ASSERT_GE(dancerLog.codes.size(), kHits);
    const auto first = dancerLog.codes.begin(), last = first + kHits;
    EXPECT_LE(std::count(first, last, int(CNewNote::kMiss)), 3) << ::testing::PrintToString(dancerLog.codes);
    EXPECT_GE(std::count_if(first, last, [](int code) { return code >= CNewNote::kGreat; }), 7)
        << ::testing::PrintToString(dancerLog.codes);
    EXPECT_EQ(std::count(sallyLog.codes.begin(), sallyLog.codes.end(), int(CNewNote::kMiss)),
              std::ptrdiff_t(sallyLog.codes.size()));

    const std::string log = ServerLog();
    const auto fromSally = ReportsFrom(log, "from session 1 (sally)");
    const auto fromDancer = ReportsFrom(log, "from session 2 (dancer)");
    {
        SCOPED_TRACE("sally");
        ExpectReportsOf(sallyLog.codes, fromSally, log);
    }
    {
        SCOPED_TRACE("dancer");
        ExpectReportsOf(dancerLog.codes, fromDancer, log);
    }
    // The scorer's replay holds the dance as the server relayed it to him.
    const auto replays = Replays(dancer);
    ASSERT_EQ(replays.size(), 1u);
    ExpectReplayOf(replays[0], RelayedTo(log, "session 2 (dancer)"));
    // Each report reaches both players, tagged with its seat.
    EXPECT_EQ(std::size_t(Traced(log, "to session 2 (dancer): 4015 00")), fromSally.size()) << log;
    EXPECT_EQ(std::size_t(Traced(log, "to session 1 (sally): 4015 01")), fromDancer.size()) << log;
}

// The song's chat box, under the ranking on the right.
platform::Image SongChat(Client& c) { return c.P().Shot(566, 444, 226, 118); }
constexpr int kSongChatEditX = 640, kSongChatEditY = 581;
// The keyboard's lane keys, left, down, up and right.
constexpr KeySym kLaneKeys[] = {XK_a, XK_s, XK_w, XK_d};

// A keyboard player's next `hits` notes, a second from now on and one of
// each chord, hit with the lane keys on their beat.
void HitNextNotesOnTheKeys(Client& player, std::size_t hits)
{
    const NoteLog log = ChartClock(player, 30s);
    ASSERT_TRUE(ClockRuns(log)) << "the chart clock did not run";
    float bpm = 0;
    const auto notes =
        ReadRoomNotes(player.Dir() / "game" / "music" / log.chart, BuiltProgram("tools/devserver/charts"), true, bpm);
    const double ticksPerMs = TicksPerMs(bpm);
    const double zero = TickZero(log, ticksPerMs);
    const double soon = double(platform::GetTickCount()) + 1000;
    std::vector<Note> next;
    for (const Note& n : notes)
        if (zero + n.tick / ticksPerMs > soon && next.size() < hits && (next.empty() || n.tick > next.back().tick))
            next.push_back(n);
    ASSERT_EQ(next.size(), hits) << log.chart;
    PlaySteps(next, std::vector<Step>(hits, Step{0, CNewNote::kPerfect}), zero, ticksPerMs,
              [&](int lane) { player.P().Press(kLaneKeys[lane], true); },
              [&](int lane) { player.P().Press(kLaneKeys[lane], false); });
}

// Mid-song the other dancer talks to the room, then hits his next notes on
// the keyboard, the line sent having given the keys back to the lanes, and
// whispers to the onlooker; the onlooker goes back to the lobby with
// Ctrl+Q; then the other dancer's client closes. The host, who keeps
// hitting her notes on the mat, sees the lines, the onlooker's leave among
// the onlookers and the other dancer go from the ranking; left alone and
// missing, she is knocked out.
TEST_F(SongPlayDemoTest, ChatAWhisperAnOnlookersCtrlQAndADancerWhoLeavesMidSong)
{
    if (!Meet({"sally", "dancer", "lily"}, 0, "3005,3006,3007,3011,2017,2019", {"sally"}))
        GTEST_SKIP() << "needs Xvfb and the client: " << Logs();
    ASSERT_NO_FATAL_FAILURE(MeetInARoom());
    Client& sally = C(0);
    Client& dancer = C(1);
    Client& lily = C(2);
    ASSERT_NO_FATAL_FAILURE(AnswerEntryBox(lily, "lobbydemo_box_level_prize.png"));
    ASSERT_NO_FATAL_FAILURE(JoinNewRoom(lily, "songplay_cell_party_two.png"));
    ASSERT_TRUE(Shows([&] { return lily.LookPlay(); }, "roomdemo_look_button.png", 30s)) << Logs();
    lily.ClickLookPlay();
    ASSERT_TRUE(Shows([&] { return lily.LookPlay(); }, "roomdemo_play_button.png", 30s)) << Logs();
    dancer.P().Click(kReadyStartX, kReadyStartY);
    std::this_thread::sleep_for(1s);
    sally.P().Click(kReadyStartX, kReadyStartY);

    // The host hits the song's first notes on their beat the whole while.
    const MatSteps mat(sally, 40000);
    ASSERT_TRUE(mat.Started()) << Logs();

    // A line to the room; the onlooker clicks it, which readies a whisper
    // to its sender, and whispers back.
    dancer.P().Click(kSongChatEditX, kSongChatEditY);
    dancer.P().Type("hello");
    dancer.P().Key(XK_Return);
    // The lane keys that follow are judged and type nothing into the line:
    // the next return sends nothing.
    constexpr std::size_t kLaneHits = 8;
    ASSERT_NO_FATAL_FAILURE(HitNextNotesOnTheKeys(dancer, kLaneHits)) << Logs();
    dancer.P().Key(XK_Return);
    std::this_thread::sleep_for(2s);
    EXPECT_EQ(Traced(ServerLog(), "from session 2 (dancer): 3011"), 1) << ServerLog();
    const NoteLog dancerLog = ReadLog(dancer.NoteLogFile());
    EXPECT_GE(std::count_if(dancerLog.codes.begin(), dancerLog.codes.end(),
                            [](int code) { return code >= CNewNote::kGreat; }),
              std::ptrdiff_t(kLaneHits / 2))
        << ::testing::PrintToString(dancerLog.codes);
    EXPECT_TRUE(Eventually([&] { return SongChat(sally); }, "songplay_chat_hello.png", 20s, BesideText)) << Logs();
    EXPECT_TRUE(Eventually([&] { return SongChat(lily); }, "songplay_chat_hello.png", 20s, BesideText)) << Logs();
    lily.P().Click(640, 452);
    lily.P().Type("hi");
    lily.P().Key(XK_Return);
    EXPECT_TRUE(TracedWithin(10s, "to session 2 (dancer): 2019")) << ServerLog();
    std::this_thread::sleep_for(1s);
    EXPECT_TRUE(Eventually([&] { return SongChat(dancer); }, "songplay_chat_whispered.png", 20s, BesideText))
        << Logs();
    EXPECT_TRUE(Eventually([&] { return SongChat(lily); }, "songplay_chat_whisperer.png", 20s, BesideText))
        << Logs();

    // Ctrl+Q: only an onlooker may leave the song, and only to the lobby.
    dancer.P().Key(XK_q, false, true);
    lily.P().Key(XK_q, false, true);
    EXPECT_TRUE(TracedWithin(10s, "to session 3 (lily): 3006 00000000")) << ServerLog();
    EXPECT_TRUE(Shows([&] { return lily.RoomButtons(); }, "songplay_lobby_buttons.png", 30s)) << Logs();
    EXPECT_EQ(Traced(ServerLog(), "from session 2 (dancer): 3005"), 0) << ServerLog();

    // The other dancer's client closes: the host's ranking keeps her alone.
    EXPECT_TRUE(Eventually([&] { return RankNames(sally); }, "songplay_ranking_names_both.png", 10s, BesideText))
        << Logs();
    dancer.Stop();
    EXPECT_TRUE(Eventually([&] { return RankNames(sally); }, "songplay_ranking_names_alone.png", 30s, BesideText))
        << Logs();
    ASSERT_NO_FATAL_FAILURE(LeaveResultWindow(sally, 150s));
    EXPECT_TRUE(Shows([&] { return sally.RoomButtons(); }, "lobbydemo_room_buttons.png", 30s)) << Logs();
}

// The second dancer's copy of the song's charts is damaged: his screen says
// so in a box, tells the server his song is over and, once the box is
// closed, returns to the room; the host dances on alone.
TEST_F(SongPlayDemoTest, ADamagedChartIsExplainedAndItsPlayerReturnsToTheRoom)
{
    if (!Meet({"sally", "dancer"}, 0, "4016"))
        GTEST_SKIP() << "needs Xvfb and the client: " << Logs();
    Client& sally = C(0);
    Client& dancer = C(1);
    for (const auto& file : std::filesystem::directory_iterator(dancer.Dir() / "game" / "music"))
        if (file.path().extension() == ".gn")
            WriteFileBytes(file.path(), "not a chart");
    ASSERT_NO_FATAL_FAILURE(MeetInARoom());
    dancer.P().Click(kReadyStartX, kReadyStartY);
    std::this_thread::sleep_for(1s);
    sally.P().Click(kReadyStartX, kReadyStartY);

    EXPECT_TRUE(Eventually([&] { return dancer.Box(); }, "songplay_box_damaged_chart.png", 60s)) << Logs();
    EXPECT_TRUE(TracedWithin(10s, "from session 2 (dancer): 4016 000000000100")) << ServerLog();
    ASSERT_NO_FATAL_FAILURE(CloseBox(dancer, "songplay_box_damaged_chart.png"));
    EXPECT_TRUE(Shows([&] { return dancer.RoomButtons(); }, "lobbydemo_room_buttons.png", 30s)) << Logs();
    // The host's song goes on without him.
    EXPECT_FALSE(ChartClock(sally, 30s).clock.empty()) << Logs();
}

// sally dances alone while dancer looks on, presses nothing and is knocked
// out. Both result windows show her row under her name, the onlooker's
// while his song screen goes on ranking her behind it; hers tells her she
// lost, first of one though she is.
TEST_F(SongPlayDemoTest, ALoneDancerKnockedOutIsToldSheLostAndHerOnlookerSeesHerRow)
{
    if (!Meet({"sally", "dancer"}, 0, "4018"))
        GTEST_SKIP() << "needs Xvfb and the client: " << Logs();
    ASSERT_NO_FATAL_FAILURE(MeetInARoom());
    Client& sally = C(0);
    Client& dancer = C(1);
    ASSERT_NO_FATAL_FAILURE(DancerLooksOnSallysSongToItsEnd(150s, "songend"));
    std::this_thread::sleep_for(4s);
    EXPECT_TRUE(Eventually([&] { return ResultBanner(sally); }, "songend_banner_lose.png", 20s, BesideText))
        << Logs();
    // Seconds on, the onlooker's row still has her name.
    EXPECT_TRUE(Eventually([&] { return ResultName(dancer, 0); }, "songend_name_sally.png", 5s, BesideText))
        << Logs();
    for (Client* c : {&sally, &dancer})
        ASSERT_NO_FATAL_FAILURE(LeaveResultWindow(*c, 10s));
    for (Client* c : {&sally, &dancer})
        EXPECT_TRUE(Shows([&] { return c->RoomButtons(); }, "lobbydemo_room_buttons.png", 30s)) << Logs();
}

} // namespace
