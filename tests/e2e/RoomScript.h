/*
 * The way from the lobby into a room and on to a started song that the
 * end-to-end tests of a room's games share, against a script of the
 * development server: the room's record in the lobby's list, the room's
 * answers with their seats written field by field, the requests of the
 * room's entry, a team and readiness, the host's start of a team game with
 * the chart headers of its songs, and the song screen's call to begin. The
 * fixture's client dances from a copy of the sample songs and writes the
 * note log, whose round starts and chart clock tell the test where a song
 * stands.
 */
#pragma once

#include "tests/e2e/DemoWorld.h"

#include <algorithm>
#include <array>
#include <optional>

namespace e2e {

// A text on the wire: GBK, with its NUL.
inline std::string TextHex(const char* utf8) { return Hex(gbk::FromUtf8(utf8)) + "00"; }

// A player on a seat as the room's answers carry him: he plays on the
// keyboard, wears the defaults of his sex and belongs to no family; `x`
// and `z` are where he stands in the room.
struct Occupant {
    const char* nickname;
    int level, sex, team, ready;
    float x, z;
};

inline std::string OccupantHex(const Occupant& o)
{
    std::string out = TextHex(o.nickname) + I32(o.level) + I32(0) + U8(o.sex); // no MVP grade
    out += U8(1) + U8(o.team) + U8(o.ready);                                  // the keyboard
    out += I32(o.sex == 1 ? 110 : 90) + U8(0) + U8(255);                      // body shape, skin, no pose
    out += U8(2) + U8(1) + F32(o.x) + F32(0) + F32(o.z);                      // standing, turned back
    out += "00" + U16(0xFFFF);                                                // no family
    for (int i = 0; i < 4 + 11; ++i)
        out += I32(0x7FFFFFFF); // the base looks and the eleven items: nothing, the defaults
    return out;
}

// A seat of the sixteen: open, occupied by `who`, or closed by the host.
struct Seat {
    enum State { kOpen = 0, kOccupied = 1, kClosed = 2 };
    State state = kOpen;
    std::optional<Occupant> who;
};

// The room's own settings as its header carries them; no wedding, the
// host sets the speed.
struct RoomHeader {
    int number;
    const char* name; // UTF-8; GBK on the wire
    int song, scene, mode, difficulty, host;
    int subMode = 0;
};

// The header for the player on `localSeat`, of team `team`, with no random
// difficulty class and no random scene.
inline std::string RoomHeaderHex(const RoomHeader& r, int localSeat, int team)
{
    return I32(r.number) + U8(localSeat) + U8(team) + TextHex(r.name) + U8(0) + I32(r.song) + I32(r.scene) +
           I32(0) + U8(r.mode) + U8(r.subMode) + U8(r.difficulty) + U8(0) + U8(1) + U8(r.host) + U8(255) + U8(0);
}

inline std::string SeatsHex(const std::array<Seat, 16>& seats)
{
    std::string out;
    for (std::size_t i = 0; i < seats.size(); ++i) {
        out += U8(int(i)) + I32(seats[i].state);
        if (seats[i].state == Seat::kOccupied)
            out += OccupantHex(*seats[i].who);
    }
    return out;
}

// IntoRoomAck: the status 0, the header, the sixteen seats.
inline std::string IntoRoomAckHex(const RoomHeader& r, int localSeat, int team, const std::array<Seat, 16>& seats)
{
    return I32(0) + RoomHeaderHex(r, localSeat, team) + SeatsHex(seats);
}

// ReturnRoomAck: the whole room again, without a status.
inline std::string ReturnRoomAckHex(const RoomHeader& r, int localSeat, int team, const std::array<Seat, 16>& seats)
{
    return RoomHeaderHex(r, localSeat, team) + SeatsHex(seats);
}

// The room's requests on entry: the tip, answered, and the end of the
// entry, which has no answer.
inline std::string RoomEntryScript(const char* tip)
{
    return "expect 2048 plain within 30000 ms\n"
           "send 2049 plain " + TextHex(tip) + "\n"
           "expect 4039 plain\n";
}

// The player's way into room `r` from the lobby's list, on `localSeat` of
// `seats`: the entry, the room's tip, then a team and ready; the host's
// start is the caller's.
inline std::string IntoTeamScript(const RoomHeader& r, const std::array<Seat, 16>& seats, int localSeat, int team)
{
    return "expect 3002 plain " + I32(r.number) + "00 within 60000 ms\n"
           "send 3003 plain " + IntoRoomAckHex(r, localSeat, 0, seats) + "\n" +
           RoomEntryScript("先选队伍，再点准备。") +
           "expect 4004 plain " + I32(team) + " within 30000 ms\n"
           "send 4005 plain " + U8(localSeat) + U8(team) + "\n"
           "expect 4008 plain within 30000 ms\n"
           "send 4009 plain " + U8(localSeat) + "01\n";
}

// A sample song's two chart headers as the server's charts folder holds
// them, the dance mat's and then the keyboard's: `song` is the song's
// index (song id 10001 + index).
inline std::string ChartHeadersHex(int song)
{
    return Hex(ReadFileBytes(BuiltProgram("tools/devserver/charts") / (std::to_string(10001 + song) + ".hdr")));
}

// The keyboard's header alone.
inline std::string KeyboardChartHeaderHex(int song)
{
    constexpr std::size_t kHeaderSize = 84;
    const std::string both = ChartHeadersHex(song);
    return both.size() == 2 * 2 * kHeaderSize ? both.substr(2 * kHeaderSize) : std::string();
}

// GameStartTeamAck of a four-dancer duel: the status 0, the headers of
// the three songs the host's client drew, the five songs with their
// marker (the last two none), the line-up (dancer k is the player of seat
// lineUp[k]) and the difficulty.
inline std::string FourDancerStartHex(const std::array<int, 3>& songs, const std::array<int, 4>& lineUp,
                                      int difficulty)
{
    std::string out = I32(0) + I32(3);
    for (const int song : songs)
        out += KeyboardChartHeaderHex(song);
    for (const int song : songs)
        out += I32(0x01000000 | song);
    out += I32(-1) + I32(-1);
    for (const int seat : lineUp)
        out += U8(seat);
    return out + U8(255) + U8(255) + U8(difficulty);
}

// SectionReportAck: the seat, the section, the length the section after
// next is danced for, the score, the life and the four counts.
struct Relayed {
    int seat, section;
    float length;
    int score, life, perfect, great, bad, miss;
};
inline std::string RelayedHex(const Relayed& r)
{
    return U8(r.seat) + I32(r.section) + F32(r.length) + I32(r.score) + I32(r.life) + I32(r.perfect) +
           I32(r.great) + I32(r.bad) + I32(r.miss);
}

// SectionReportReq of a section the player missed whole: the section, no
// step, no hit, the misses, no combo and the life they leave (the
// knock-out's names the script's section count and the floor).
inline std::string MissedHex(int section, int misses, int life)
{
    return I32(section) + F32(0) + I32(0) + I32(0) + I32(0) + I32(misses) + I32(0) + I32(life);
}

// The same with the misses, and the life they leave, left unchecked
// ("??" bytes in the script). The client ends a section at the first frame
// after its time, counted from the frame that ended the one before, so each
// late frame ends the sections after it later: on a loaded machine the
// miss of the next bar's first note, which sits on the boundary, can fall
// into the section before it.
inline std::string MissedSomeHex(int section)
{
    return I32(section) + F32(0) + I32(0) + I32(0) + I32(0) + "????????" + I32(0) + "????????";
}
// The knock-out's report: the script's section count, the section's
// misses unchecked as above, the floor's life.
inline std::string KnockedOutHex(int sections, int life)
{
    return I32(sections) + F32(0) + I32(0) + I32(0) + I32(0) + "????????" + I32(0) + I32(life);
}

// A record of a team game's results: its sixteen fields, those the
// result window shows given.
struct Result {
    int seat, perfect, great, bad, miss, score, placement, experience;
};
inline std::string ResultHex(const Result& r)
{
    return U8(r.seat) + I32(r.perfect) + I32(r.great) + I32(r.bad) + I32(r.miss) + I32(0) + I32(r.score) +
           U8(r.placement) + I32(r.experience) + I32(0) + I32(0) + U8(0) + I32(0) + U8(0) + U8(0) + I32(0);
}

class RoomScriptTest : public LobbySelClientTest {
protected:
    void SetUp() override
    {
        LobbySelClientTest::SetUp();
        // The songs play their music and charts from the installation.
        std::filesystem::create_directories(m_dir / "music");
        std::filesystem::copy(BuiltProgram("install") / "music", m_dir / "music",
                              std::filesystem::copy_options::recursive);
    }

    // Logs in under `script` with the note log written.
    bool LogInWithNoteLog(const std::string& script)
    {
        return LogIn(script, {"TARNWICK_TEST_NOTE_LOG=" + NoteLogFile().string()});
    }
    std::filesystem::path NoteLogFile() const { return Dir() / "note.txt"; }

    // A double click on the lobby's first room, until the room shows.
    void IntoFirstRoom()
    {
        P().DoubleClick(kCellX, kCellY0);
        ASSERT_TRUE(Shows([&] { return RoomButtons(); }, "lobbydemo_room_buttons.png", 30s)) << Logs();
    }
    platform::Image RoomButtons() { return P().Shot(484, 7, 306, 34); }
    // From the channel list into the lobby's first room, where the player
    // takes the team of the button at `teamX` and gets ready.
    void IntoTeamAndReady(int teamX)
    {
        ASSERT_NO_FATAL_FAILURE(IntoLobby());
        ASSERT_NO_FATAL_FAILURE(IntoFirstRoom());
        std::this_thread::sleep_for(500ms);
        P().Click(teamX, kTeamY);
        std::this_thread::sleep_for(500ms);
        P().Click(kReadyStartX, kReadyStartY);
    }
    // Until the song's result window shows its OK button.
    bool ResultWindowShows(std::chrono::seconds limit)
    {
        P().MoveTo(400, 200);
        return Shows([&] { return P().Shot(kResultOkX - 52, kResultOkY - 15, 104, 30); }, "songend_ok_button.png",
                     limit);
    }

    // How many rounds the song screen has started, from the note log.
    int RoundsStarted() { return ReadLog(NoteLogFile()).starts; }
    // Until the chart clock of the round under way has passed the chart's
    // first beat: the song's sections run.
    bool WaitForTheMusic(std::chrono::milliseconds limit)
    {
        return Within(limit, [&] {
            const NoteLog log = ReadLog(NoteLogFile());
            return !log.clock.empty() && log.clock.back().second > 0.0;
        });
    }
};

} // namespace e2e
