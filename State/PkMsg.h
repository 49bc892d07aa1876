/*
 * The messages only the men-versus-women and couple games use: the duel's
 * knock-outs and round ends, the host's punishment and its broadcast, the
 * waiting dancers' gestures and walks, the order of their result rows and
 * the couple report after the results. What these games share with the plain game (the section reports,
 * the start signal, the results) is game/msg/GameplayMsg.h's; room chat is
 * game/ChatSend.h's and the walk answer's record world/RoomActor.h's.
 *
 * A reader never reads past the frame: a field cut short drops the whole
 * answer, and so does a seat past the dancers or a gesture, direction,
 * action or position no dancer could take. A punishment byte outside the
 * costume table is read as none.
 */
#pragma once

#include "game/msg/GameplayMsg.h"
#include "platform/D3DXMath.h"
#include "world/RoomActor.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class CMsg;

inline constexpr std::uint16_t kMsgPkKnockOutReq = 4019;
inline constexpr std::uint16_t kMsgPkPlayerOutAck = 4020;
inline constexpr std::uint16_t kMsgRoundEndReq = 4021;
inline constexpr std::uint16_t kMsgRoundEndAck = 4022;
inline constexpr std::uint16_t kMsgPkPunishmentReq = 4025;
inline constexpr std::uint16_t kMsgPkPunishmentAck = 4026;
inline constexpr std::uint16_t kMsgGameSignalReq = 4031;
inline constexpr std::uint16_t kMsgPlayerEffectAck = 4032;
inline constexpr std::uint16_t kMsgCoupleEventReq = 4042;

namespace pk_msg {

using gameplay_msg::kDancerSeats;
using gameplay_msg::kSeats;

// The gestures 0 to 9 (the digit keys 1 to 9 and 0).
inline constexpr std::uint8_t kLastGesture = 9;
// The five punishment costumes 0 to 4; 255: none.
inline constexpr std::uint8_t kLastPunishment = 4, kNoPunishment = 255;
// The couple report's two seat values.
inline constexpr std::uint8_t kWinningCouple = 254, kNotWinning = 255;

using SeatPunishments = std::array<std::uint8_t, kDancerSeats>;

// PkKnockOutReq and RoundEndReq: no payload.
void WritePkKnockOutReq(CMsg& message);
void WriteRoundEndReq(CMsg& message);

// PkPlayerOutAck: the u8 seat of the duellist who dropped out.
std::optional<std::uint8_t> ReadPkPlayerOutAck(CMsg& message);

// RoundEndAck: the i32 game-clock millisecond at which the next round
// starts, read as the start signal's value is.
std::optional<std::int32_t> ReadRoundEndAck(CMsg& message);

// PkPunishmentReq, the host's draw: one u8 per dancer seat 0 to 5, the
// seat's punishment. A seat from `dancers` on, and a byte that names no
// costume (the lovers' pose byte among them), go as 255.
void WritePkPunishmentReq(CMsg& message, const SeatPunishments& poses, std::size_t dancers);

// PkPunishmentAck: one u8 per dancer seat of the game (`dancers`, at most
// six), each a costume 0 to 4 or none. Seats from `dancers` on are none.
struct PkPunishmentAck {
    SeatPunishments seats{kNoPunishment, kNoPunishment, kNoPunishment,
                          kNoPunishment, kNoPunishment, kNoPunishment};
    // The costume the prize wheel shows: the last seat's other than none;
    // -1 when every seat is none.
    std::int32_t Punishment() const;
};
std::optional<PkPunishmentAck> ReadPkPunishmentAck(CMsg& message, std::size_t dancers);

// The text a gesture says in room chat, by the dancer's sex (any value but
// 0 a man's); null for a gesture past 9.
const char* GestureText(std::uint8_t sex, std::uint8_t gesture);

// GameSignalReq: the u8 gesture.
void WriteGameSignalReq(CMsg& message, std::uint8_t gesture);
// The room chat line that follows it: RoomChatReq with the gesture's text.
// False, and nothing written, for a gesture past 9.
bool WriteGestureChatReq(CMsg& message, std::uint8_t sex, std::uint8_t gesture);

// PlayerEffectAck: u8 seat, u8 gesture.
struct PlayerEffectAck {
    std::uint8_t seat = 0;
    std::uint8_t gesture = 0;
};
std::optional<PlayerEffectAck> ReadPlayerEffectAck(CMsg& message);

// PlayerActionReq: u8 direction 0 to 3, u8 action (0 start walking, 1
// stop), f32 x, y, z of the dancer.
void WritePlayerActionReq(CMsg& message, std::uint8_t direction, std::uint8_t action,
                          const D3DXVECTOR3& position);
// PlayerActionAck: u8 seat, u8 direction, u8 action, f32 x, y, z. Besides
// what the room's reader refuses, a seat past the dancers or a position
// that is no finite point drops it.
std::optional<SActorWalk> ReadPlayerActionAck(CMsg& message);

// GameResultAck in these two games: the record of sixteen fields, 49
// bytes, whatever the room's gauge rule (the plain game's record of rule 0).
std::optional<gameplay_msg::GameResultAck> ReadPkResultAck(CMsg& message);

// The men-versus-women game's result rows. Team 1 is the first half of
// the dancers the game began with (`dancers`), team 2 the second; a record
// of any other seat takes no row. Each team's records are sorted by
// placement, equal placements by score (higher first); the team whose
// first record is placed better comes first, team 1 on equal placements,
// and a team with no record comes last with no rows. Equal first
// placements of two teams with records are a draw; otherwise the team
// listed first has won.
struct PkRows {
    std::vector<gameplay_msg::ResultRecord> rows;
    bool draw = false;
    std::uint8_t winningTeam = 0; // 1 or 2; 0 on a draw or without records
};
PkRows OrderPkRows(const std::vector<gameplay_msg::ResultRecord>& records, std::size_t dancers);

// The couple game's result rows: each dancer seat's record goes to its
// room team (`seatTeams`, 1 to 3; a record of another team or of a seat
// past the dancers takes no row), each team sorted as above; the teams 1,
// 2 and 3 whose first record is placed first, then those placed second,
// then the others in team order, each team's records together.
std::vector<gameplay_msg::ResultRecord> OrderCoupleRows(const std::vector<gameplay_msg::ResultRecord>& records,
                                                        const gameplay_msg::SeatBytes& seatTeams);

// CoupleEventReq, sent after the results: one u8 per dancer seat 0 to 5,
// 254 when the seat still holds its dancer and the nickname of its player
// is among the winners, else 255. The winners are the nicknames
// (`seatNames`, the room's per seat; empty: nobody) of the seats whose
// records in `results` are placed first.
void WriteCoupleEventReq(CMsg& message, const gameplay_msg::GameResultAck& results,
                         const std::array<std::string, kSeats>& seatNames,
                         const std::array<bool, kDancerSeats>& dancerPresent);

} // namespace pk_msg
