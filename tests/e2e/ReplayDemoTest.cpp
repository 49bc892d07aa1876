// A song danced, saved and watched again: two real clients dance a room's
// song of the demo world with scripted keys until both are knocked out, the
// scorer saves the replay at the result window and both go back to the
// room; his client, started again on the same folders with the developer
// menu, plays the newest replay on the replay screen. The playback is held
// against what the live song did: every section each dancer began as the
// server heard it, with the score and HP it left, and every recorded event
// at its recorded time.
#include "tests/e2e/DemoWorld.h"
#include "tests/e2e/NoteScript.h"
#include "tests/e2e/SongTrace.h"

#include "Note/Replay.h"
#include "platform/ByteIO.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

using namespace e2e;

class ReplayDemoTest : public DemoWorldTest {
protected:
    static constexpr int kReplayRow = 5;
};

// What the replay screen's test log holds: the sections each seat began, in
// order, and the events played.
struct PlayedStep {
    std::int32_t section = 0;
    float value = 0;
};
struct PlayedEvent {
    unsigned subject = 0;
    std::int32_t type = 0;
    std::uint32_t ms = 0;
};
struct PlayLog {
    std::vector<PlayedStep> steps[kReplaySeats];
    std::vector<PlayedEvent> events;
};

PlayLog ReadPlayLog(const std::filesystem::path& file)
{
    PlayLog log;
    std::ifstream in(file);
    std::string word;
    while (in >> word) {
        if (word == "step") {
            unsigned seat = 0;
            PlayedStep step;
            in >> seat >> step.section >> step.value;
            if (seat < kReplaySeats)
                log.steps[seat].push_back(step);
        } else if (word == "event") {
            PlayedEvent event;
            in >> event.subject >> event.type >> event.ms;
            log.events.push_back(event);
        }
    }
    return log;
}

// Whether the song-over event has been played.
bool Over(const PlayLog& log) { return !log.events.empty() && log.events.back().type == CReplay::kSongOverEvent; }

// The replays saved in a client's folder.
std::vector<std::filesystem::path> Replays(Client& c)
{
    std::vector<std::filesystem::path> files;
    std::error_code error;
    for (const auto& file : std::filesystem::directory_iterator(c.Dir() / "game" / "Record", error))
        files.push_back(file.path());
    return files;
}

// The float the log wrote with six digits.
bool SameValue(float logged, float want)
{
    return std::fabs(logged - want) <= 1e-5f * std::max(1.0f, std::fabs(want));
}

// One seat's steps three ways: what the server heard from its player (each
// report names the section two ahead and the length it is danced for, and
// the HP left), what the server relayed to the recording player (the
// score), and what the replay file and its playback hold. The player's last
// report is his knock-out's, which names the script's section count and no
// section to dance. The server relays every report up to the first that
// leaves the dancer at the floor: that is the knock-out's, unless a section
// ended in the frame that emptied the gauge, whose report then went first
// and the knock-out's is not relayed. The recording has a step for the
// second section, danced whole, then one for each relayed report that
// names a section; the playback begins each seat with the script's first
// section.
void ExpectSeat(std::int32_t seat, const std::vector<Report>& heard, const std::vector<Relayed>& relayed,
                const CReplay& replay, const PlayLog& played)
{
    SCOPED_TRACE("seat " + std::to_string(seat));
    std::vector<Relayed> mine;
    for (const Relayed& r : relayed)
        if (r.seat == seat)
            mine.push_back(r);
    ASSERT_GT(heard.size(), 2u);
    const Report& knockOut = heard.back();
    ASSERT_EQ(knockOut.gauge, -150);
    ASSERT_EQ(knockOut.step, 0.0f);
    const std::uint32_t sections = knockOut.section;
    const auto atFloor = std::find_if(heard.begin(), heard.end(), [](const Report& r) { return r.gauge <= -150; });
    const std::size_t taken = std::size_t(atFloor - heard.begin()) + 1;
    ASSERT_GE(taken + 1, heard.size()) << "reports after the first at the floor";
    ASSERT_EQ(mine.size(), taken);
    std::size_t named = 0;
    while (named < taken && heard[named].section + 2 < sections)
        ++named;
    for (std::size_t i = named; i < taken; ++i)
        EXPECT_EQ(heard[i].section, sections) << "report " << i << " after the last named section";
    const std::vector<SReplayStep>& recorded = replay.GetSteps(0, seat);
    ASSERT_EQ(recorded.size(), named + 1);
    EXPECT_EQ(recorded[0].section, 1);
    for (std::size_t i = 0; i < taken; ++i) {
        SCOPED_TRACE("report " + std::to_string(i));
        EXPECT_EQ(mine[i].section, heard[i].section);
        EXPECT_EQ(mine[i].gauge, heard[i].gauge);
        if (i >= named)
            continue;
        const SReplayStep& step = recorded[i + 1];
        EXPECT_EQ(step.seat, seat);
        EXPECT_EQ(step.section, std::int32_t(heard[i].section + 2));
        EXPECT_EQ(step.value, heard[i].step);
        EXPECT_EQ(step.life, heard[i].gauge);
        EXPECT_EQ(step.score, mine[i].score);
    }
    const std::vector<PlayedStep>& steps = played.steps[seat];
    ASSERT_EQ(steps.size(), recorded.size() + 1);
    EXPECT_EQ(steps[0].section, 0);
    for (std::size_t i = 0; i < recorded.size(); ++i) {
        SCOPED_TRACE("played step " + std::to_string(i + 1));
        EXPECT_EQ(steps[i + 1].section, recorded[i].section);
        EXPECT_TRUE(SameValue(steps[i + 1].value, recorded[i].value))
            << steps[i + 1].value << " against " << recorded[i].value;
    }
}

// The recorded events played in their order, each at its time from the
// playback's start, which begins after the song's lead-in: no earlier, and
// on a loaded machine within a second.
void ExpectEvents(const CReplay& replay, const PlayLog& played)
{
    const std::vector<SReplayEvent>& recorded = replay.GetEvents();
    ASSERT_FALSE(recorded.empty());
    EXPECT_EQ(recorded.back().type, CReplay::kSongOverEvent);
    ASSERT_EQ(played.events.size(), recorded.size());
    const std::uint32_t lead = replay.GetHeader().timeOffset;
    for (std::size_t i = 0; i < recorded.size(); ++i) {
        SCOPED_TRACE("event " + std::to_string(i) + " of type " + std::to_string(recorded[i].type));
        EXPECT_EQ(played.events[i].type, recorded[i].type);
        EXPECT_EQ(played.events[i].subject, recorded[i].subject);
        const std::uint32_t due = recorded[i].time > lead ? recorded[i].time - lead : 0;
        EXPECT_GE(played.events[i].ms, due);
        EXPECT_LE(played.events[i].ms, due + 1000);
    }
}

// The result window's banner is glass over the stage, whose dancers and
// lights move behind it: only the reference's bright pixels, its text, are
// compared.
bool BesideText(std::uint32_t want, std::uint32_t)
{
    return std::max({want >> 16 & 0xFF, want >> 8 & 0xFF, want & 0xFF}) < 230;
}

// The replay screen's exit button inside its rounded corners, where the
// song's stage shows. Its title badge is not compared: the server's
// notices scroll over it.
platform::Image ReplayExit(Client& c) { return c.P().Shot(698, 560, 84, 24); }

// The host plays on the keyboard and presses nothing; the second dancer
// plays on the dance mat and hits the first notes on their beat, then
// stops, until the knock-outs end the song. He saves the replay, both go
// back to the room, and he watches it again from the developer menu: each
// dancer begins the sections the server heard, and the events come at
// their recorded times; the recording's end leads to the house.
TEST_F(ReplayDemoTest, ASavedSongPlaysBackTheSectionsAndEventsOfTheLiveSong)
{
    if (!Meet({"sally", "dancer"}, 0, "4014,4015,4018", {"dancer"}))
        GTEST_SKIP() << "needs Xvfb and the client: " << Logs();
    ASSERT_NO_FATAL_FAILURE(MeetInARoom());
    Client& sally = C(0);
    Client& dancer = C(1);
    dancer.P().Click(kReadyStartX, kReadyStartY);
    std::this_thread::sleep_for(1s);
    sally.P().Click(kReadyStartX, kReadyStartY);

    constexpr std::size_t kHits = 12;
    ASSERT_NO_FATAL_FAILURE(HitFirstNotesOnTheMat(dancer, kHits)) << Logs();

    // The result window: the scorer saves the replay, and both leave by OK.
    ASSERT_TRUE(Within(150s, [&] {
        const std::string log = ServerLog();
        return Traced(log, "to session 1 (sally): 4018") > 0 && Traced(log, "to session 2 (dancer): 4018") > 0;
    })) << Logs();
    EXPECT_TRUE(Eventually([&] { return dancer.P().Shot(280, 336, 240, 80); }, "songend_banner_win.png", 30s,
                           BesideText))
        << Logs();
    dancer.P().Click(kSaveReplayX, kSaveReplayY);
    ASSERT_TRUE(Within(10s, [&] { return Replays(dancer).size() == 1; })) << Logs();
    for (Client* c : {&sally, &dancer})
        ASSERT_NO_FATAL_FAILURE(LeaveResultWindow(*c, 30s));
    for (Client* c : {&sally, &dancer})
        EXPECT_TRUE(Shows([&] { return c->RoomButtons(); }, "lobbydemo_room_buttons.png", 30s)) << Logs();
    const std::string liveLog = ServerLog();

    // His client again, on the folder the replay was saved in, through the
    // channel entry to the developer menu and down to its replay row, one
    // key at a time: a loaded client that missed a key would open another.
    const std::filesystem::path playLog = Dir() / "replay.txt";
    ASSERT_TRUE(dancer.Restart(m_port, {"TARNWICK_TEST_DEV_MENU=1", "TARNWICK_TEST_REPLAY_LOG=" + playLog.string()}))
        << Logs();
    ASSERT_TRUE(dancer.EnterLobby()) << Logs();
    ASSERT_TRUE(Eventually([&] { return dancer.P().Shot(300, 180, 200, 200); }, "chart_test_menu.png", 30s)) << Logs();
    ASSERT_TRUE(EnterDevMenuRow(dancer.P(), kReplayRow)) << Logs();
    // The stage loads before the first section begins.
    ASSERT_TRUE(Within(60s, [&] { return !ReadPlayLog(playLog).steps[1].empty(); })) << Logs();
    EXPECT_TRUE(Eventually([&] { return ReplayExit(dancer); }, "replaydemo_exit.png", 10s)) << Logs();

    // The playback runs as long as the song did up to its end.
    ASSERT_TRUE(Within(150s, [&] { return Over(ReadPlayLog(playLog)); })) << ReadFileBytes(playLog) << Logs();
    // The house, darkened under its television, open again.
    EXPECT_TRUE(Eventually([&] { return dancer.P().Shot(150, 516, 560, 80); }, "replaydemo_house.png", 30s)) << Logs();

    const auto replays = Replays(dancer);
    ASSERT_EQ(replays.size(), 1u);
    const std::string bytes = ReadFileBytes(replays[0]);
    ByteReader in(bytes.data(), bytes.size());
    CReplay replay;
    ASSERT_TRUE(replay.Read(in)) << replays[0];
    ASSERT_EQ(replay.GetPlayerCount(), 2);
    const PlayLog played = ReadPlayLog(playLog);
    const auto relayed = RelayedTo(liveLog, "session 2 (dancer)");
    ExpectSeat(0, ReportsFrom(liveLog, "from session 1 (sally)"), relayed, replay, played);
    ExpectSeat(1, ReportsFrom(liveLog, "from session 2 (dancer)"), relayed, replay, played);
    // The scorer's hits gave sections a length to be danced for.
    EXPECT_TRUE(std::any_of(played.steps[1].begin() + 1, played.steps[1].end(),
                            [](const PlayedStep& step) { return step.value > 0; }))
        << ReadFileBytes(playLog);
    ExpectEvents(replay, played);
}

} // namespace
