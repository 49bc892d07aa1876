/*
 * The messages of the room's screen and scene, and the song request the
 * screen, the song choice and the room state share: their ids and, for each
 * request, its writer; for each answer, its reader. The answers the room
 * state keeps (3001 to 3022, 4001 to 4009) are read there; the room's chat
 * request is game/ChatSend.h's, the song choice's own messages are
 * dialogs/DialogMsg.h's, the leave request's id game/GameMsg.h's and the
 * song request's id game/GameMsg.h's, and the walk messages the room's
 * figures' (world/RoomActor.h).
 *
 * A reader takes what the frame holds: a field cut short by the end of the
 * frame makes the answer incomplete, and a count that the frame cannot hold
 * is refused rather than read on.
 */
#pragma once

#include "Lerko/Msg.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

inline constexpr std::uint16_t kMsgTipReq = 2048;
inline constexpr std::uint16_t kMsgTipAck = 2049;
inline constexpr std::uint16_t kMsgSeatStateReq = 3008;
inline constexpr std::uint16_t kMsgRoomChatAck = 3012;
inline constexpr std::uint16_t kMsgChangeSeatReq = 3021;
inline constexpr std::uint16_t kMsgAvatarChangeBCAck = 3024;
inline constexpr std::uint16_t kMsgSceneChangeReq = 4002;
inline constexpr std::uint16_t kMsgTeamChangeReq = 4004;
inline constexpr std::uint16_t kMsgReadyReq = 4008;
inline constexpr std::uint16_t kMsgGameStartReq = 4010;
inline constexpr std::uint16_t kMsgGameStartAck = 4011;
inline constexpr std::uint16_t kMsgGameStartTeamReq = 4012;
inline constexpr std::uint16_t kMsgGameStartTeamAck = 4013;
inline constexpr std::uint16_t kMsgGameStartExReq = 4037;
inline constexpr std::uint16_t kMsgGameStartExAck = 4038;
// The room is built; the server answers nothing.
inline constexpr std::uint16_t kMsgRoomEnterDoneReq = 4039;

namespace room_msg {

// The top byte a song travels with in the requests.
inline constexpr std::uint32_t kSongTopByte = 0x01000000;
// A song slot of a four-dancer match that plays nothing.
inline constexpr std::uint32_t kNoMatchSong = 0xFFFFFFFF;
inline constexpr std::size_t kChartHeaderSize = 84;
inline constexpr std::size_t kMatchSongs = 5, kDancers = 6;
using ChartHeader = std::array<std::uint8_t, kChartHeaderSize>;

// The requests without a payload: RoomLeaveReq, ChangeSeatReq, TipReq,
// RoomEnterDoneReq, ReadyReq, GameStartReq, GameStartExReq.
void WriteRoomLeaveReq(CMsg& message);
void WriteChangeSeatReq(CMsg& message);
void WriteTipReq(CMsg& message);
void WriteRoomEnterDoneReq(CMsg& message);
void WriteReadyReq(CMsg& message);
void WriteGameStartReq(CMsg& message);
void WriteGameStartExReq(CMsg& message);

// SeatStateReq has two forms the server tells apart by their length: a
// dancer seat as a u8 from a portrait, a position as a u32 from a figure in
// the scene.
void WriteSeatStateReq(CMsg& message, std::uint8_t seat);
void WriteActorSeatStateReq(CMsg& message, std::uint32_t position);

// SceneChangeReq: u32 scene, u8 random-scene flag.
void WriteSceneChangeReq(CMsg& message, std::uint32_t scene, std::uint8_t random);

// MusicChangeReq, in its three forms; each takes the plain song index and
// sends it with kSongTopByte. The song choice's (10 bytes): u8 difficulty,
// u8 speed, then the class "none" as a u32 255. The random song's (7
// bytes): the drawn difficulty and its class. A shared speed's (6 bytes):
// the room's song and difficulty with the new speed.
void WriteMusicChoiceReq(CMsg& message, std::uint32_t song, std::uint8_t difficulty, std::uint8_t speed);
void WriteRandomSongReq(CMsg& message, std::uint32_t song, std::uint8_t difficulty, std::uint8_t speed,
                        std::uint8_t difficultyClass);
void WriteSpeedChangeReq(CMsg& message, std::uint32_t song, std::uint8_t difficulty, std::uint8_t speed);

// MusicChangeReq as its reader sees it, the form by its length.
struct MusicChangeReq {
    enum class Form { kChoice, kRandom, kSpeed } form = Form::kChoice;
    std::uint32_t song = 0; // as sent, top byte included
    std::uint8_t difficulty = 0, speed = 0;
    std::uint8_t difficultyClass = 255;
};
// None for a payload of another length.
std::optional<MusicChangeReq> ReadMusicChangeReq(CMsg& message);

// TeamChangeReq: u32 team, 0 none, 1 to 3 teams A to C.
void WriteTeamChangeReq(CMsg& message, std::uint32_t team);
// GameStartTeamReq: five u32 songs (each with kSongTopByte, kNoMatchSong
// as it is), six u8 positions, u8 random difficulty class.
void WriteGameStartTeamReq(CMsg& message, const std::array<std::uint32_t, kMatchSongs>& songs,
                           const std::array<std::uint8_t, kDancers>& positions, std::uint8_t difficultyClass);

// TipAck: the tip's text.
std::optional<std::string> ReadTipAck(CMsg& message);

// RoomChatAck: sender nickname, text.
struct RoomChatAck {
    std::string sender;
    std::string text;
};
std::optional<RoomChatAck> ReadRoomChatAck(CMsg& message);

// AvatarChangeBCAck: the seat, then for a seat with an occupant the
// player's pose, body shape and skin colour and the eleven shown items. A
// pose the room has no figure for reads as none (255).
struct AvatarChangeBC {
    std::uint8_t seat = 0;
    bool hasLook = false; // the occupant's fields followed the seat
    std::uint8_t pose = 255;
    std::int32_t bodyShape = 0;
    std::int32_t skinColour = 0;
    std::array<std::int32_t, 11> shownItems{};
};
std::optional<AvatarChangeBC> ReadAvatarChangeBC(CMsg& message);

// GameStartAck and GameStartExAck: i32 status, on 0 the two chart headers,
// the first for the dance mat, the second for the keyboard.
struct GameStartAck {
    std::int32_t status = 0;
    std::array<ChartHeader, 2> headers{};
    bool complete = false; // a status, and on 0 both headers
    const ChartHeader& HeaderFor(std::uint8_t inputKind) const { return headers[inputKind == 0 ? 0 : 1]; }
};
GameStartAck ReadGameStartAck(CMsg& message);

// GameStartTeamAck: i32 status, on 0 an i32 count of at most five chart
// headers, the headers, five u32 songs, six u8 positions and the u8
// difficulty. A count outside 0 to 5 is refused: the answer is incomplete.
struct GameStartTeamAck {
    std::int32_t status = 0;
    std::vector<ChartHeader> headers;
    std::array<std::uint32_t, kMatchSongs> songs{};
    std::array<std::uint8_t, kDancers> positions{};
    std::uint8_t difficulty = 0;
    bool complete = false;
};
GameStartTeamAck ReadGameStartTeamAck(CMsg& message);

} // namespace room_msg
