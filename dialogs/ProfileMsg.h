/*
 * The messages of the player profile: fetching one player's profile by
 * nickname, saving the local player's privacy switches and private
 * details, the radar search on a player, and the jigsaw merge with the
 * mailbox check that follows it. Each request's writer sits beside its
 * answer's reader.
 *
 * Readers are bounded by the frame: every text is cut to its record field
 * on a character boundary, a text without its NUL inside the frame or a
 * field past the frame's end fails the whole answer, and a failed answer
 * hands back nothing, so a record is never left half filled.
 */
#pragma once

#include "Lerko/Msg.h"
#include "game/GameMsg.h"
#include "game/PlayerMgr.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

inline constexpr std::uint16_t kMsgPlayerProfileReq = 2037;
inline constexpr std::uint16_t kMsgPlayerProfileAck = 2038;
inline constexpr std::uint16_t kMsgPersonalInfoSaveReq = 2043;
inline constexpr std::uint16_t kMsgPersonalInfoSaveAck = 2044;
inline constexpr std::uint16_t kMsgRadarSearchReq = 2050;
inline constexpr std::uint16_t kMsgRadarSearchAck = 2051;
inline constexpr std::uint16_t kMsgPieceMergeReq = 3502;
inline constexpr std::uint16_t kMsgPieceMergeAck = 3503;
// MailCheckReq 6000 is named in game/GameMsg.h.

namespace profile_msg {

inline constexpr std::size_t kPuzzles = 8;
// The family text of a profile is three bytes longer than the record's.
inline constexpr std::size_t kProfileFamilyTextSize = 263;

// One profile as the server sends it: the player's record and the values
// the profile carries that the record has no field for.
struct SProfile {
    SUserInfo info;
    std::uint32_t insignia = 0;
    std::uint8_t statusByte = 0;
    std::uint32_t matEnergy = 0;
    std::uint32_t keyEnergy = 0;
    std::uint32_t tailValue = 0;
    // Bit j set: piece j of the puzzle collected.
    std::array<std::uint32_t, kPuzzles> jigsawMasks{};
};

// PlayerProfileReq and RadarSearchReq: the nickname cut on a character
// boundary to the 16 bytes a nickname may have.
void WritePlayerProfileReq(CMsg& message, std::string_view nickname);
void WriteRadarSearchReq(CMsg& message, std::string_view nickname);

// PlayerProfileAck from the message's read position. The status always;
// with status 0 the profile follows. The private block (address, age,
// city, QQ number, constellation, private text) is there when the profile's
// details are open or the profile is the local player's own
// (`localNickname`, null without a local player); without it those fields
// are empty and the age 0. The games become wins + draws + losses and the
// empty clothing slots get the defaults of the record's sex. False for an
// answer cut short or with an unterminated text: `out` is then untouched.
bool ReadPlayerProfileAck(CMsg& message, const std::string* localNickname, std::int32_t& status, SProfile& out);

// What the local player saves: the three switches and the details as typed.
struct SPersonalInfo {
    bool receiveBills = false;
    bool receiveInvitations = false;
    bool openDetails = false;
    std::string ageText;
    std::string city;
    std::string qqNumber;
    std::string constellation;
    std::string privateText;
};

// The age the text stands for: its leading decimal digits, 0 without any;
// -1 when the number does not fit the byte the age is sent in (a typed 300
// is refused rather than sent as 44).
int ParseAge(std::string_view text);

// PersonalInfoSaveReq: the three switches, the age byte, then the texts,
// each cut on a character boundary to its record field. False, with
// nothing written, when the age is refused.
bool WritePersonalInfoSaveReq(CMsg& message, const SPersonalInfo& info);
// PersonalInfoSaveAck: the i32 result; false for a short answer.
bool ReadPersonalInfoSaveAck(CMsg& message, std::int32_t& result);

struct SRadarAnswer {
    std::string nickname;
    // 0 found and online, 1 offline, 2 not found, 3 no radar item.
    std::int32_t result = 0;
    // With result 0: the server group (0 to 5, -1 on the server selection)
    // and the channel index.
    std::int32_t group = -1;
    std::int32_t channel = 0;
};
bool ReadRadarSearchAck(CMsg& message, SRadarAnswer& out);
// The text the radar's box shows for the answer; empty when no box is
// shown. A group outside the table has no name; the channel's name comes
// from the channel list, at most 20 bytes.
std::string RadarAnswerText(const SRadarAnswer& answer);

// PieceMergeReq: the puzzle index 0 to 7.
void WritePieceMergeReq(CMsg& message, std::uint8_t puzzle);
// PieceMergeAck: i32 result, 0 merged, 1 pieces missing, 2 bag full.
bool ReadPieceMergeAck(CMsg& message, std::int32_t& result);
// The box text of a merge result.
std::string PieceMergeText(std::int32_t result);

// MailCheckReq as the profile sends it after a merge: a u32 0.
void WriteMailCheckReq(CMsg& message);

} // namespace profile_msg
