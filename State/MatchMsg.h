/*
 * The messages of a match's song play: the round data the screen asks for
 * round by round, the ready request once all five are in, the rounds'
 * announcement schedule, and the match form of the other dancers' section
 * reports. The start answers 4028 and 4022 and the round end 4021 are the
 * song screen's and the duel's (game/msg/GameplayMsg.h, State/PkMsg.h).
 *
 * A reader takes what the frame holds and never reads past it: a field cut
 * short drops the whole answer. Bytes after the last field are left alone.
 */
#pragma once

#include "Lerko/Msg.h"
#include "game/msg/GameplayMsg.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

inline constexpr std::uint16_t kMsgMatchMusicDataReq = 2503;
inline constexpr std::uint16_t kMsgMatchMusicDataAck = 2504;
inline constexpr std::uint16_t kMsgMatchRoundAck = 2506;
inline constexpr std::uint16_t kMsgMatchReadyReq = 2511;
inline constexpr std::uint16_t kMsgMatchReadyAck = 2512;

namespace match_msg {

inline constexpr std::size_t kRounds = 5, kChartHeaderSize = 84, kScheduleRecords = 6;
// A round number that names no round in the schedule.
inline constexpr std::uint8_t kNoRound = 255;

// XGBATCHNMusicDataReq: u8 round 0 to 4.
void WriteMusicDataReq(CMsg& message, std::uint8_t round);

// XGBATCHNMusicDataAck: i32 status (0 ok), u32 song number, u8 level, the
// 84-byte chart header for the dance mat, then the one for the keyboard.
// A song number whose top byte is 1 keeps only its low 24 bits. A refusal
// (status not 0) is its status alone; a song cut short drops the answer.
struct MusicDataAck {
    using Header = std::array<std::uint8_t, kChartHeaderSize>;
    std::int32_t status = 0;
    std::uint32_t songNumber = 0;
    std::uint8_t level = 0;
    Header matHeader{}, keyboardHeader{};
};
std::optional<MusicDataAck> ReadMusicDataAck(CMsg& message);

// MatchReadyReq: no payload.
void WriteMatchReadyReq(CMsg& message);

// MatchRoundAck: six records {u8 round, u32 seconds left, u8 announcement}
// (36 bytes), all of them, in the frame's order.
struct RoundEvent {
    std::uint8_t round = 0;
    std::uint8_t announcement = 0;
    std::uint32_t secondsLeft = 0;
};
std::optional<std::array<RoundEvent, kScheduleRecords>> ReadMatchRoundAck(CMsg& message);

// SectionReportAck in the match's form: u8 seat, u32 section, f32 dance
// length, u32 score, i32 gauge, u32 perfect (21 bytes); the other counts
// and the bonus stay 0. A seat past the sixteen or a dance length that is
// negative or not finite drops the report, as in the song's form.
std::optional<gameplay_msg::SectionReportAck> ReadSectionReportAck(CMsg& message);

} // namespace match_msg
