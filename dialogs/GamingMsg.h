/*
 * The messages of the lottery: the lever's play request and its answer,
 * with the text the machine shows when the player has no ticket left. After
 * a prize the machine asks for the mail list in the community's form
 * (mail_msg::WriteMailCheckReq with MailCheckForm::kCommunity).
 *
 * The answer's reader fails for a frame too short for its fields; a status
 * other than 0 carries nothing more. The prize text is cut to its field.
 */
#pragma once

#include "Lerko/Msg.h"

#include <cstdint>
#include <string>

inline constexpr std::uint16_t kMsgGamingContinueReq = 3500;
inline constexpr std::uint16_t kMsgGamingContinueAck = 3501;

namespace gaming_msg {

// The answer's statuses: played, or not enough happy tickets. Any other
// status is ignored.
inline constexpr std::int32_t kPlayed = 0, kNoTicket = 1;
// The prize classes the server names; kNoPrize is a play that won nothing.
inline constexpr std::uint8_t kClassCount = 3, kNoPrize = 255;
// The prize text holds at most 53 bytes.
inline constexpr std::size_t kPrizeTextSize = 54;

// GamingContinueReq: no payload.
void WriteGamingContinueReq(CMsg& message);

struct SGamingResult {
    std::int32_t status = 0;
    // Played only: the prize's item code, its text and the class.
    std::int32_t prizeItem = -1;
    std::string prizeText;
    std::uint8_t prizeClass = kNoPrize;
};
// GamingContinueAck: the i32 status; when played, the i32 prize item, the
// prize text and the u8 class. False, `out` untouched, when cut short.
bool ReadGamingContinueAck(CMsg& message, SGamingResult& out);

// A class the machine stops its reels for: 0 to 2 with a prize, or
// kNoPrize. Any other class is ignored.
constexpr bool IsPrizeClass(std::uint8_t prizeClass) { return prizeClass < kClassCount; }
constexpr bool IsKnownClass(std::uint8_t prizeClass) { return IsPrizeClass(prizeClass) || prizeClass == kNoPrize; }

// The box text for a lever pressed without a ticket and for status 1 (GBK).
std::string NoTicketText();

} // namespace gaming_msg
