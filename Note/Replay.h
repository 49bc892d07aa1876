/*
 * CReplay, the recorder of one song: the song-play screen gives it the
 * settings block, the dancers with their start places and couple places, one
 * step record per dance section of every dancer and one event per notable
 * action, and Save writes them as a replay file. The file's records (header,
 * step, event, player block) are written field by field here, and only here.
 *
 * The recorder keeps what fits its five rounds and six seats: a seat, round,
 * place or subject outside them is dropped without a word, so a caller's
 * slip never reaches past a list. Steps and most events are taken only while
 * recording; seat and couple events are taken at any time. Save writes the
 * whole file to a temporary name and renames it into the "Record" folder of
 * the working directory (one already there under any case of the name), so
 * a failed save leaves no partial file; a replay saved within the same
 * second as an earlier one gets a name of its own.
 * Telling the player that a save failed is the caller's.
 *
 * Playback hands the events back at their recorded times on the frame
 * timer, measured from the start of playback: ScheduleEvents marks those
 * whose time has come each frame, TakeDueEvent gives them out one at a time
 * in the order they were recorded, each once until the playback restarts.
 * Carrying an event out is the playing screen's. While playing back the
 * recorder takes no events at all, so a played event that the screen would
 * record again is not played twice or saved twice.
 *
 * ReadReplay fills the recorder from a file of any of the three versions
 * (the current tag, the first tag, none) for playback. It opens only a plain
 * name inside the "Record" folder, whatever the case of the folder's name,
 * and a file whose structure does not hold
 * (a count, seat, mode or difficulty out of range, a record cut short) is
 * refused with a log line and leaves the recorder as it was. Main thread
 * only.
 */
#pragma once

#include "game/PlayerMgr.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class ByteReader;
class ByteWriter;

inline constexpr int kReplayRounds = 5;
inline constexpr int kReplaySeats = 6;
// The folder of the working directory that holds the replays.
inline constexpr const char* kReplayFolder = "Record";
inline constexpr const char* kReplayExtension = ".rec";
// The tag the recorder writes, and that of the files of the first version.
inline constexpr const char* kReplayTag = "REPLAY000002";
inline constexpr const char* kReplayTagFirst = "REPLAY000001";
inline constexpr std::size_t kReplayTagSize = 12;
// Replays saved within one second: the first keeps the plain name.
inline constexpr int kMaxReplaysPerSecond = 99;
// More than any song leaves; a longer file is read no further.
inline constexpr std::size_t kMaxReplayFileBytes = std::size_t(64) << 20;

// A name Save gives: twelve digits, "_2" to "_99" when the second had one
// already, ".rec". Only such a name is opened for playback.
bool IsReplayFileName(const std::string& name);

// The 364 bytes after the tag. The first 176 are the song's settings block,
// kept as the song gave them apart from the recorder's "VykR" at 4.
struct SReplayHeader {
    static constexpr std::size_t kSize = 364;
    static constexpr std::size_t kSettingsSize = 176;
    static constexpr std::size_t kCoupleBytes = 56;
    // Places in the settings block.
    static constexpr std::size_t kMarkOffset = 4;
    static constexpr std::size_t kDancerCountOffset = 20;
    static constexpr std::size_t kDifficultyOffset = 40;
    static constexpr std::size_t kModeOffset = 42;
    static constexpr std::size_t kRoomNameOffset = 44, kRoomNameSize = 64;
    static constexpr std::size_t kDateOffset = 112;
    // The couple bytes an older file does not carry: the three pairs' heart
    // values.
    static constexpr std::size_t kPairValues = 3;

    std::array<std::uint8_t, kSettingsSize> settings{};
    std::uint32_t eventCount = 0;
    std::array<std::int32_t, kReplayRounds> roundMusic{-1, -1, -1, -1, -1}; // -1: a round without music
    std::array<std::int32_t, kReplaySeats> playerSeats{}; // in the order the players were added
    std::array<std::array<float, 3>, kReplaySeats> startPositions{};
    // For couple position i the seat standing there; pair p is 2p and 2p + 1.
    std::array<std::uint8_t, kReplaySeats> coupleMap{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    std::uint32_t timeOffset = 0;
    std::array<std::uint8_t, kCoupleBytes> coupleBytes{};

    // Year (two digits), month, day, hour, minute and second of the song, as
    // the settings block holds them.
    std::array<std::int32_t, 6> DateTime() const;
    std::int32_t DancerCount() const;
    std::uint8_t Difficulty() const { return settings[kDifficultyOffset]; }
    std::uint8_t Mode() const { return settings[kModeOffset]; }

    bool Write(ByteWriter& out) const;
    bool Read(ByteReader& in);
};

// One dance section of one dancer.
struct SReplayStep {
    static constexpr std::size_t kSize = 56;

    std::uint8_t seat = 0;
    std::int32_t section = 0;     // in the dancer's dance script
    std::int32_t bar = 0;         // the recording player's chart bar then
    float value = 0.0f;           // what the section is danced with
    std::int32_t score = 0;
    std::int32_t life = 0;
    std::int32_t round = 0;

    bool Write(ByteWriter& out) const;
    bool Read(ByteReader& in);
};

struct SReplayEvent {
    static constexpr std::size_t kSize = 44;
    // Scheduling states in playback; the recorder stores every event pending.
    static constexpr std::uint8_t kPending = 1, kDue = 2, kTaken = 3, kFinished = 4;
    static constexpr std::uint8_t kNoSubject = 0xFF;

    // A seat 0 to 5, 224 + p or 240 + p for couple pair p, kNoSubject.
    std::uint8_t subject = kNoSubject;
    std::int32_t type = 0;
    std::uint32_t time = 0; // ms since recording started
    std::uint8_t state = kPending;
    float a = 0.0f, b = 0.0f, c = 0.0f; // a position where the type has one
    std::int32_t d = 0;
    std::uint8_t e = 0, f = 0, g = 0;

    bool Write(ByteWriter& out) const;
    bool Read(ByteReader& in);
};

// The part of a player's record that a replay keeps, 1156 bytes, or 1152 in
// untagged files, which hold ten of the eleven worn items: all but the
// seventh, which then reads as no item. Reading fills only the fields the
// block holds.
inline constexpr std::size_t kReplayPlayerBlockSize = 1156;
inline constexpr std::size_t kReplayPlayerBlockSizeUntagged = 1152;
bool WriteReplayPlayerBlock(ByteWriter& out, const SUserInfo& player);
bool ReadReplayPlayerBlock(ByteReader& in, SUserInfo& player, bool untagged);

// The types of the events the song screens record and the replay screen
// plays back.
namespace replay_event {
enum : std::int32_t {
    kLeaveEvent = 1,
    kMoveEvent = 2,
    kMoveAwayEvent = 3,
    kRoundStartEvent = 4,
    kReactionEvent = 5,
    kComboEvent = 6,
    kSongOverEvent = 7,
    kWalkEvent = 8,
    kWalkStopEvent = 9,
    kRoundEndEvent = 10,
    kHeartEvent = 12,
    kMotionEvent = 13,
    kCamerasResetEvent = 14,
    kPhotoEvent = 15,
    kPhotoCameraEvent = 16,
    kPhotoFrameEvent = 17,
    kCameraSetEvent = 18,
    kPunishInEvent = 19,
    kPunishOutEvent = 20,
    kOutfitEvent = 21,
    kShowTimeStartEvent = 22,
    kShowTimeEndEvent = 23,
};
} // namespace replay_event

class CReplay {
public:
    // Recorder states.
    static constexpr std::int32_t kIdle = 0, kRecording = 2, kRecordingEnded = 3, kPlaying = 4;
    // Seat states.
    static constexpr std::int32_t kSeatDancing = 1, kSeatOut = 2, kSeatMoving = 3, kSeatStopped = 4;
    // The event that ends the song, and so the recording.
    static constexpr std::int32_t kSongOverEvent = replay_event::kSongOverEvent;
    // The one event type whose show values AddShowEvent keeps.
    static constexpr std::int32_t kShowTimeStartEvent = replay_event::kShowTimeStartEvent;

    CReplay();
    CReplay(const CReplay&) = delete;
    CReplay& operator=(const CReplay&) = delete;
    CReplay(CReplay&&) = default;
    CReplay& operator=(CReplay&&) = default;

    // Empties the recorder: header, couple map, steps, events, players,
    // counts, state, and what a file read left (tag, from-file flag).
    void Reset();
    void BeginRecording();

    // The settings block into header bytes 0 to 175, "VykR" over bytes 4 to
    // 8; counts a round.
    void SetSettings(const std::array<std::uint8_t, SReplayHeader::kSettingsSize>& block);
    void SetRoundMusic(std::int32_t round, std::int32_t musicId);
    // A copy of the record; a seat added again keeps its place in the list.
    void AddPlayer(const SUserInfo& record, std::int32_t seat);
    void SetSeatPosition(std::int32_t seat, float x, float y, float z);
    void SetPartner(std::int32_t position, std::uint8_t seat);
    void SetCoupleByte(std::int32_t position, std::uint8_t value);
    // Keeps the first value that is not 0.
    void SetTimeOffset(std::uint32_t ms);

    // While recording, into the list of the step's round and seat.
    void AddStep(const SReplayStep& step);
    // While recording, for a subject 0 to 5, 224 to 255 or -1 (none). The
    // song-over event ends the recording.
    void AddEvent(std::uint32_t time, std::int32_t subject, std::int32_t type, float a, float b, float c,
                  std::int32_t d);
    // At any time but playback, for a seat 0 to 5.
    void AddSeatEvent(std::uint32_t time, std::int32_t seat, std::int32_t type, std::uint8_t e, float a, float b,
                      float c);
    void AddCoupleEvent(std::uint32_t time, std::int32_t seat, std::int32_t type, std::uint8_t f, std::uint8_t g);
    // As AddEvent; e, f and d are kept for the ShowTime start only.
    void AddShowEvent(std::uint32_t time, std::int32_t subject, std::int32_t type, std::uint8_t e, std::uint8_t f,
                      std::int32_t d, float a, float b, float c);

    // Writes "Record/<yymmddhhmmss>.rec" from the song's date, or
    // "<yymmddhhmmss>_<n>.rec" with n from 2 when that name is taken. False,
    // logged, when the folder or the file cannot be written.
    bool Save();
    // Playback from now.
    void StartPlayback();
    // Every event pending again, every seat dancing, round 0; from now unless
    // keepClock.
    void RestartPlayback(bool keepClock);
    // Each frame while playing back: the pending events whose time has come
    // become due.
    void ScheduleEvents();
    // While playing back, the first due event in recorded order, then taken;
    // false when none is due.
    bool TakeDueEvent(SReplayEvent& event);
    // While playing back, the seat's taken events are finished.
    void FinishSeatEvents(std::uint8_t seat);

    // The file's bytes: tag, header, rounds, steps, events, players. The
    // header's dancer count is the number of players written, which the
    // reader takes the seat lists and blocks by.
    bool Write(ByteWriter& out) const;
    // The song's date and time as twelve digits, two a field.
    std::string FileStem() const;

    // Reads the replay `name` (a plain name, see IsReplayFileName) from the
    // replay folder. False, logged, when the name is not plain, the file
    // cannot be read or is damaged; the recorder is then left as it was.
    bool ReadReplay(const std::string& name);
    // The same from a file's bytes.
    bool Read(ByteReader& in);

    std::int32_t GetState() const { return m_state; }
    std::int32_t GetCurrentRound() const { return m_currentRound; }
    std::int32_t GetRoundCount() const { return m_roundCount; }
    std::int32_t GetPlayerCount() const { return m_playerCount; }
    std::int32_t GetSeatState(std::int32_t seat) const;
    const SUserInfo* GetPlayer(std::int32_t seat) const;
    const SReplayHeader& GetHeader() const { return m_header; }
    const std::array<std::uint8_t, kReplaySeats>& GetCoupleMap() const { return m_coupleMap; }
    // Empty for a round or seat outside the recorder.
    const std::vector<SReplayStep>& GetSteps(std::int32_t round, std::int32_t seat) const;
    const std::vector<SReplayEvent>& GetEvents() const { return m_events; }
    // The file's tag, empty for an untagged file or a recorder not read.
    const std::string& GetVersionTag() const { return m_versionTag; }
    bool IsFromFile() const { return m_fromFile; }
    std::uint32_t GetPlayStamp() const { return m_playStamp; }

private:
    void Append(const SReplayEvent& event);
    // The time from the play stamp at which the event becomes due, or none
    // for an event that never does.
    std::optional<std::uint32_t> DueAfter(const SReplayEvent& event) const;
    // Why the file cannot be read, or empty when it was read into *this.
    std::string ReadFile(ByteReader& in);

    std::array<std::vector<SReplayStep>, kReplayRounds * kReplaySeats> m_steps;
    std::vector<SReplayEvent> m_events;
    SReplayHeader m_header;
    std::int32_t m_state = kIdle;
    std::array<std::optional<SUserInfo>, kReplaySeats> m_players;
    std::array<std::int32_t, kReplaySeats> m_seatStates{};
    std::int32_t m_playerCount = 0;
    std::int32_t m_currentRound = -1;
    std::int32_t m_roundCount = 0;
    // The couple places as set up, written into the header on saving: the
    // playback moves the header's own copy.
    std::array<std::uint8_t, kReplaySeats> m_coupleMap{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    std::string m_versionTag;
    // Read from a file: its tag chooses how the events are scheduled.
    bool m_fromFile = false;
    std::uint32_t m_playStamp = 0; // frame time when playback started
};
