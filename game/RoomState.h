/*
 * The room the local player is in: its header, rules and song, the sixteen
 * seats (0 to 5 dancers, 6 to 15 spectators) with their occupants, and the
 * chart header of the next song. Every received message passes it: while
 * acceptRoomMessages is 0 the room messages are dropped for everyone, the
 * screen included, and every other message goes on. The seats point at
 * records of the player list, and the list empties the seats of every
 * record it frees, so no seat outlives its occupant's record.
 *
 * Seat numbers of 16 and more from a message are read and ignored, and a
 * seat record names one seat for both its state and its occupant. A room
 * header or occupant cut short by the end of its message changes nothing;
 * the seat records read whole before the end stay applied. The room option
 * that 3014 chooses itself is derived from the room's number and song, so
 * every client in the room arrives at the same one.
 */
#pragma once

#include "System/Singleton.h"
#include "game/WordFilter.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class ByteReader;
class CMsg;
struct SUserInfo;

class CRoomState : public TSingleton<CRoomState> {
public:
    static constexpr int kSeats = 16, kDancerSeats = 6;
    static constexpr std::size_t kRoomNameSize = 26, kChartHeaderSize = 84;
    static constexpr std::uint8_t kNoSeat = 255;
    // Songs of a men-versus-women match.
    static constexpr int kPkSongs = 5;
    using ChartHeader = std::array<std::uint8_t, kChartHeaderSize>;
    // 2: closed by the host; 3: the occupant was removed.
    enum SeatState : std::int32_t { kSeatOpen = 0, kSeatOccupied = 1, kSeatClosed = 2, kSeatRemoved = 3 };

    CRoomState();
    virtual ~CRoomState();

    // The pass flag: false for a room message while room messages are not
    // accepted.
    bool OnMessage(CMsg& message);
    static bool IsRoomMessage(std::uint16_t id);
    void Reset();
    // Every seat, or every seat the record occupies, becomes open and empty.
    void EmptySeats();
    void EmptySeatsOf(const SUserInfo& record);
    // Dancer seats whose state is occupied.
    int CountOccupiedSeats() const;
    // Different teams 0 to 3 among the dancer seats' occupants.
    int CountTeams() const;
    // Chooses one of the server group's two song pools, the second the more
    // likely the more the room's mode and dancers ask for it, and sends a
    // song from it.
    bool PickRandomSong(std::uint8_t mode, std::uint8_t sub, std::uint8_t rule);
    // Draws a song and difficulty from the pool that fit difficultyClass and
    // sends them (4000); false, sending nothing, when none of the pool fits.
    bool SendRandomSong(const std::vector<std::int32_t>& pool);
    // The songs of a men-versus-women match of four or six dancers: five
    // drawn without repeat from the server group's songs whose match value
    // for the room's difficulty is at most 150, the last two 0xFFFFFFFF for
    // four dancers. False when the dancers are not four or six, the input
    // mode names no song list, or too few songs qualify.
    bool PickPkSongs(int dancers, std::array<std::uint32_t, kPkSongs>& songs) const;

    // What an accepted start leaves for the song-play screen. The header of
    // a plain or couple start replaces the kept one.
    void KeepChartHeader(const ChartHeader& header);
    // A men-versus-women start: the headers of its songs (the first is kept
    // as the chart header too; more than five are not taken), its songs
    // without their marker, the dancer seats remapped (dancer k is the old
    // occupant of positions[k], 255 none; the local and host seat follow
    // their player), its difficulty, then the men-versus-women flag.
    void ApplyTeamStart(const std::vector<ChartHeader>& headers, const std::array<std::uint32_t, kPkSongs>& songs,
                        const std::array<std::uint8_t, kDancerSeats>& positions, std::uint8_t startDifficulty);
    // Copies the dancers' names, teams and input devices, and with
    // `endCostumes` ends every occupant's costume.
    void TakeDancerCopies(bool endCostumes = true);

    std::uint16_t serverIndex = 0;
    std::uint16_t channelIndex = 0;
    std::string channelName;  // at most 20 bytes
    std::int32_t roomNumber = 0;
    // kNoSeat outside a room.
    std::uint8_t localSeat = kNoSeat;
    std::uint8_t localTeam = 0;
    std::string roomName;
    std::uint32_t musicId = 0;
    std::uint32_t sceneId = 0;
    std::uint8_t sceneOption = 0;
    std::uint32_t roomOption = 0;
    // The local player's hit effect, 0 to 8.
    std::uint32_t noteSkin = 8;
    std::uint32_t noteSkinOverride = 0;
    // 1 keyboard, 0 dance mat.
    std::uint8_t keyboardMode = 1;
    std::uint8_t difficulty = 0;
    // What the song choice remembers between its openings: the difficulty
    // chosen (0 easy, 1 normal, 2 hard), the song list's tab, the first
    // entry of its page and the row chosen on it.
    std::uint8_t chosenDifficulty = 0;
    std::int32_t rememberedTab = 0;
    std::int32_t rememberedPageStart = 0;
    std::int32_t rememberedRow = 0;
    std::uint8_t speedIndex = 0;
    std::uint8_t hostSetsSpeed = 0;
    std::uint8_t hostSeat = 0;
    // Also the onlooker layout: 1 places the onlookers at the other spots.
    std::uint8_t weddingRoom = 0;
    std::uint8_t roomFlag = 0;
    std::uint8_t roomMode = 0;
    std::uint8_t subMode = 0;
    // 1 in ShowTime rooms (the server's mode 4 is kept as mode 0 with rule 1).
    std::uint8_t modeRule = 0;
    bool IsShowTime() const { return modeRule == 1; }
    // The song choice's game-mode index (RoomTables.h's GameModes).
    std::uint8_t gameModeIndex = 0;
    // The team mode of the started song: 0 none, 1 two teams of two, 2 two
    // teams of three, 3 three teams of two.
    std::uint32_t startValue = 0;
    std::optional<ChartHeader> chartHeader;
    // 255: none.
    std::uint8_t difficultyClass = 255;
    std::uint32_t taskMode = 0;
    // The song list's tab and position kept while the song choice offers
    // the men-versus-women mode's random songs alone, to go back to.
    std::int32_t pkRememberedTab = 0;
    std::int32_t pkRememberedPosition = 0;
    std::uint8_t resultArrived = 0;
    std::uint32_t rememberedMusic = 16777216;
    std::uint8_t rememberedDifficulty = 0;
    std::uint8_t rememberedClass = 255;
    std::uint8_t rememberedClassMode1 = 0;
    std::array<SUserInfo*, kSeats> seats{};
    std::array<std::int32_t, kSeats> seatStates{};
    CWordFilter nameFilter;
    // Men versus women: set at a match start when every team is of one sex
    // and both sexes play.
    std::uint8_t teamStartByte = 0;
    std::array<std::optional<ChartHeader>, kPkSongs> pkHeaders;
    std::array<std::uint32_t, kPkSongs> pkSongs{};
    // The men-versus-women room's punishment of the losing team. No message
    // sets it: it stays off until one does, unless a test turns it on
    // (TestPunishment).
    std::uint8_t pkPunishmentOn = 0;
    // Taken at the start; an empty name for a dancer seat without occupant.
    std::array<std::string, kDancerSeats> dancerNames;
    std::array<std::uint8_t, kDancerSeats> dancerTeams{};
    std::array<std::uint8_t, kDancerSeats> dancerInputs{};
    // Cleared when the server lets the player leave the room.
    std::int32_t leaveValue = 0;
    std::uint8_t speedSetLocally = 0;
    std::uint8_t optionFlag = 0;
    // At most 27 characters.
    std::string renamedTitle;
    std::uint8_t acceptRoomMessages = 1;
    // From 2067: unless 1, a song on stage 12 plays on stage 13.
    std::uint8_t stageVariant = 0;

private:
    struct Header;
    struct Occupant;
    bool ReadHeader(ByteReader& in, bool withSceneOption, Header& header);
    void ApplyHeader(const Header& header, bool withSceneOption);
    void ApplyOption(std::uint32_t word);
    void RememberSong();
    void ClearTopBytes();
    // Reads the 16 seat records of 3003 and 3014.
    void ReadSeats(ByteReader& in, bool enterEveryOccupant);
    SUserInfo* Seat(std::uint8_t seat) const { return seat < kSeats ? seats[seat] : nullptr; }
    void EmptySeat(std::uint8_t seat);

    void OnCreateRoomAck(ByteReader& in);
    void OnIntoRoomAck(ByteReader& in);
    void OnIntoRoomBCAck(ByteReader& in);
    void OnLeaveRoomAck(ByteReader& in);
    void OnLeaveRoomBC(ByteReader& in);
    void OnSeatStateBC(ByteReader& in);
    void OnRoomSeatsReset();
    void OnReturnRoomAck(ByteReader& in);
    void OnChangeSeatBC(ByteReader& in);
    void OnRoomOptionBC(ByteReader& in);
    void OnMusicChangeBC(ByteReader& in);
    void OnSceneChangeBC(ByteReader& in);
    void OnTeamChangeBC(ByteReader& in);
    void OnModeChangeBC(ByteReader& in);
    void OnReadyBC(ByteReader& in);
    void OnRoomNameAck(ByteReader& in);
};

// The test hook TARNWICK_TEST_PUNISHMENT. Set to anything, it turns the
// men-versus-women room's punishment option on, so that a test can reach the
// ending's draw, prize wheel and costumes, which no message turns on; a
// costume number -1 (none) to 4 as its value also fixes the host's draw, so
// that the test knows where the wheel stops. Unset, the option stays off.
struct STestPunishment {
    bool on = false;
    std::optional<std::int32_t> draw;
};
STestPunishment ParseTestPunishment(const char* value);
// The environment's, read once.
const STestPunishment& TestPunishment();
