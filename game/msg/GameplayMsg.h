/*
 * The messages of song play: their ids and, for each request, its writer;
 * for each answer, its reader; and the 176-byte settings block the song
 * hands the replay recorder. Chat during the song is game/ChatSend.h's, the
 * leave request's writer game/msg/RoomMsg.h's and its id game/GameMsg.h's;
 * the answers the room state keeps (3006, 3007) are read there too, and
 * song play reads only what it needs of them here.
 *
 * A reader takes what the frame holds and never reads past it: a field cut
 * short by the end of the frame drops the whole answer, and so does a value
 * the song could not use (a seat past the dancers, a code or level outside
 * its table, a dance length that is no finite length). Bytes after the last
 * field are left alone.
 */
#pragma once

#include "Lerko/Msg.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class ByteReader;
class ByteWriter;

inline constexpr std::uint16_t kMsgReturnRoomReq = 3013;
inline constexpr std::uint16_t kMsgSectionReportReq = 4014;
inline constexpr std::uint16_t kMsgSectionReportAck = 4015;
inline constexpr std::uint16_t kMsgGameFinishReq = 4016;
inline constexpr std::uint16_t kMsgNoteDataReq = 4023;
inline constexpr std::uint16_t kMsgNoteDataAck = 4024;
inline constexpr std::uint16_t kMsgGameReadyReq = 4027;
inline constexpr std::uint16_t kMsgGameReadyAck = 4028;
inline constexpr std::uint16_t kMsgGameSignalAck = 4030;
inline constexpr std::uint16_t kMsgComboMilestoneReq = 4035;
inline constexpr std::uint16_t kMsgComboMilestoneAck = 4036;
inline constexpr std::uint16_t kMsgJudgeMilestoneReq = 4044;
inline constexpr std::uint16_t kMsgJudgeMilestoneAck = 4045;
inline constexpr std::uint16_t kMsgEnergyBurstReq = 4046;
inline constexpr std::uint16_t kMsgGameplayStatusAck = 4047;
inline constexpr std::uint16_t kMsgGameResultAck = 4018;
inline constexpr std::uint16_t kMsgMatchPrizeAck = 2507;

namespace gameplay_msg {

inline constexpr std::size_t kDancerSeats = 6, kSeats = 16;
// The life gauge's floor: a report at it is a knock-out.
inline constexpr std::int32_t kHpFloor = -150;
// The highest combo code (every 100th combo, from 500 on always 4) and
// the highest milestone code (the misses and combos of the expression table).
inline constexpr std::uint16_t kLastComboCode = 4, kLastMilestoneCode = 8;
// The burst levels 0 to 2; a burst's sections travel as bytes.
inline constexpr std::uint8_t kLastBurstLevel = 2;
inline constexpr std::uint32_t kLastBurstSection = 255;
inline constexpr std::size_t kNoteDataValues = 60;
using NoteData = std::array<std::uint16_t, kNoteDataValues>;

// SectionReportReq (32 bytes), also the knock-out report: the section (or
// the script's section count near its end), the step value of the section
// two ahead, the ended section's four counts, the dancer's maximum combo
// and its HP (gauge rule 0) or energy (gauge rule 1).
struct SectionReport {
    std::uint32_t section = 0;
    float stepValue = 0.0f;
    std::uint32_t perfect = 0, great = 0, bad = 0, miss = 0;
    std::uint32_t maxCombo = 0;
    std::int32_t gauge = 0;
};
void WriteSectionReportReq(CMsg& message, const SectionReport& report);
// Where a judgement of the note engine (i32: 4 perfect, 3 great, 2 bad, 1
// or anything else a miss) is counted among a report's four counts.
enum EJudgeSlot : std::size_t { kPerfectSlot, kGreatSlot, kBadSlot, kMissSlot };
EJudgeSlot JudgeSlot(std::int32_t judgement);
// The knock-out report: the script's section count, step 0, the section's
// counts, the maximum combo and the HP floor.
SectionReport KnockOutReport(std::uint32_t sectionCount, const std::array<std::uint32_t, 4>& counts,
                             std::uint32_t maxCombo);

// SectionReportAck: u8 seat, u32 section, f32 dance length, u32 score, i32
// gauge, u32 perfect, great, bad, miss (33 bytes), and under gauge rule 1 a
// u32 bonus (37 bytes). A seat past the sixteen, or a dance length that is
// negative or not finite, drops the report; a seat of an onlooker is kept
// (the totals still count it).
struct SectionReportAck {
    std::uint8_t seat = 0;
    std::uint32_t section = 0;
    float danceLength = 0.0f;
    std::uint32_t score = 0;
    std::int32_t gauge = 0;
    std::uint32_t perfect = 0, great = 0, bad = 0, miss = 0;
    std::uint32_t bonus = 0; // 0 under gauge rule 0
};
std::optional<SectionReportAck> ReadSectionReportAck(CMsg& message, std::uint8_t gaugeRule);

// GameFinishReq as song play sends it when it has no song to play (no
// dancer left at the start, or a chart that would not load): u32 0, u8 1,
// u8 0. The result window's own form is its own.
void WriteGameFinishReq(CMsg& message);

// GameFinishReq as the result window sends it: u32 the finish value the
// song-play screen gave the window, u8 0, u8 the window's task verdict.
void WriteWindowFinishReq(CMsg& message, std::uint32_t finishValue, std::uint8_t taskDone);

// One dancer's result as the result window shows it. The fields from seat
// to playMinutes come from GameResultAck; the nickname, team and seat flag
// are the room's for the seat, which the song-play screen fills in; the
// window writes the accuracy back.
struct ResultRecord {
    static constexpr std::uint8_t kNoRank = 255, kNoExplosion = 255;
    static constexpr std::size_t kExplosions = 5;

    std::uint8_t seat = 0;
    std::uint32_t perfect = 0, great = 0, bad = 0, miss = 0;
    std::uint32_t maxCombo = 0;
    std::uint32_t score = 0;
    std::uint8_t rank = kNoRank; // 1 first
    std::uint32_t experienceGain = 0;
    std::uint32_t gCoins1 = 0, gCoins2 = 0;
    std::uint8_t levelUp = 0;
    std::uint32_t privity = 0;
    std::uint8_t taskPending = 0;
    std::array<std::uint8_t, kExplosions> explosions{kNoExplosion, kNoExplosion, kNoExplosion, kNoExplosion,
                                                     kNoExplosion};
    std::uint32_t showTimeBonus = 0;
    std::uint8_t exemption = 0;
    std::uint32_t playMinutes = 0;

    std::string nickname;
    std::uint8_t team = 0;
    std::uint8_t seatFlag = 0;
    float accuracy = 0.0f;
};

// GameResultAck: u32 count n, then n records of 49 bytes (58 under gauge
// rule 1, whose explosion bytes and bonus follow the task byte). No more
// records are taken than the frame holds whole or the room has seats
// (16); a record whose seat is past the sixteen is read and dropped. A
// count field cut short drops the answer; bytes after the last whole record
// are left alone.
struct GameResultAck {
    static constexpr std::size_t kRecordSize = 49, kShowTimeRecordSize = 58, kMaxRecords = kSeats;
    // The records read whole, at most 16, kept or dropped by their seat.
    std::uint32_t count = 0;
    std::vector<ResultRecord> records;
};
std::optional<GameResultAck> ReadGameResultAck(CMsg& message, std::uint8_t gaugeRule);

// The window's rows of a plain game's results, in the order they are
// shown: at most six. `seatTeams` gives each seat's result team (0 to 3);
// a record of any other team takes no row. With `dancerRows` (results
// placed by seat) a record whose seat holds a dancer goes to that dancer's
// row, and every other record, or a row of 255 or one already taken, to
// the next free row; rows left empty between are closed up. Otherwise each
// team's records are sorted by rank, equal ranks by score (higher first):
// with team 0 holding records it comes first and the others follow in
// team order; without, the teams whose best rank is 1, then those whose
// best is 2, then the rest, each team whole and an empty team nowhere.
using SeatBytes = std::array<std::uint8_t, kSeats>;
std::vector<ResultRecord> OrderResultRows(const std::vector<ResultRecord>& records, const SeatBytes& seatTeams,
                                          const std::optional<SeatBytes>& dancerRows);

// MatchPrizeAck: i32 status; on 0, u8 prize kind (1 to 12 a prize), u8
// piece group and u8 piece index (a piece for a group to 6 with an index
// below 6, or group 7 with an index to 11). A status other than 0 is the
// answer alone; a prize cut short drops it.
struct MatchPrizeAck {
    static constexpr std::int32_t kPrizeItemBase = 1000000, kPieceItemBase = 1000100;

    std::int32_t status = 0;
    std::uint8_t kind = 0, pieceGroup = 0, pieceIndex = 0;

    bool HasPrize() const { return status == 0 && kind >= 1 && kind <= 12; }
    bool HasPiece() const
    {
        return status == 0 && ((pieceGroup <= 6 && pieceIndex < 6) || (pieceGroup == 7 && pieceIndex <= 11));
    }
    std::int32_t PrizeItem() const { return kPrizeItemBase + kind; }
    std::int32_t PieceItem() const { return kPieceItemBase + pieceGroup * 6 + pieceIndex; }
};
std::optional<MatchPrizeAck> ReadMatchPrizeAck(CMsg& message);

// NoteDataReq: the note engine's 60 u16 values. NoteDataAck: the 120
// bytes that replace them; a shorter answer is dropped.
void WriteNoteDataReq(CMsg& message, const NoteData& values);
std::optional<NoteData> ReadNoteDataAck(CMsg& message);

// GameReadyReq: no payload. GameReadyAck: the i32 game-clock millisecond
// at which the intro begins.
void WriteGameReadyReq(CMsg& message);
std::optional<std::int32_t> ReadGameReadyAck(CMsg& message);

// ComboMilestoneReq: u16 combo code 0 to 4. JudgeMilestoneReq: u16
// milestone code 0 to 8.
void WriteComboMilestoneReq(CMsg& message, std::uint16_t code);
void WriteJudgeMilestoneReq(CMsg& message, std::uint16_t code);

// ComboMilestoneAck and JudgeMilestoneAck: u8 seat, u16 code. A seat past
// the dancers or a code past its table drops the answer.
struct MilestoneAck {
    std::uint8_t seat = 0;
    std::uint16_t code = 0;
};
std::optional<MilestoneAck> ReadComboMilestoneAck(CMsg& message);
std::optional<MilestoneAck> ReadJudgeMilestoneAck(CMsg& message);

// EnergyBurstReq: u8 first section, u8 number of sections, u8 level. The
// sections are counted past a byte on a long script: each is held at 255.
void WriteEnergyBurstReq(CMsg& message, std::uint32_t firstSection, std::uint32_t sections, std::uint8_t level);

// GameplayStatusAck: i32 status, then on 0 u8 seat, u8 first section, u8
// number of sections, u8 level. A refusal is its status alone; a seat past
// the dancers or a level past 2 drops the answer.
struct GameplayStatusAck {
    std::int32_t status = 0;
    std::uint8_t seat = 0, firstSection = 0, sections = 0, level = 0;
};
std::optional<GameplayStatusAck> ReadGameplayStatusAck(CMsg& message);

// ReturnRoomReq: no payload.
void WriteReturnRoomReq(CMsg& message);

// RoomLeaveAck: i32 status, 0 granted.
std::optional<std::int32_t> ReadRoomLeaveAck(CMsg& message);
// RoomLeaveBCAck as song play reads it: the seat of the player who left
// (the room state reads the rest). A seat past the sixteen drops it.
std::optional<std::uint8_t> ReadPlayerLeft(CMsg& message);

// The settings block at the head of a replay: what room, song and player
// the song was played by, and when. The recorder writes its own tag over
// bytes 4 to 8; the block leaves them zero.
struct SettingsBlock {
    static constexpr std::uint32_t kSize = 176;
    static constexpr std::size_t kRoomNameField = 64;

    std::uint32_t randomValue = 0;
    std::uint32_t sceneId = 0;
    std::int32_t dancers = 0;
    std::uint32_t musicId = 0;
    std::uint8_t localSeat = 0;
    std::uint32_t lengthValue = 0;  // the chart's song length of the level
    std::uint32_t levelValue = 0;   // the song entry's value of the level
    std::uint8_t difficulty = 0;
    std::uint8_t songList = 0;      // the room's song-list selector
    std::uint8_t roomMode = 0;      // 4 when the song ran under the energy rule
    std::uint8_t teamPlay = 0;
    std::string roomName;           // GBK, cut to 63 bytes on a character
    std::uint8_t speedIndex = 0;
    std::int32_t year = 0;          // two digits: 2026 is written as 26
    std::int32_t month = 0, day = 0, hour = 0, minute = 0, second = 0;
    std::uint32_t msPerUnit = 0;

    void Write(ByteWriter& out) const;
    // False when the bytes end before the block or do not begin with its size.
    bool Read(ByteReader& in);
};
std::array<std::uint8_t, SettingsBlock::kSize> SettingsBytes(const SettingsBlock& block);

} // namespace gameplay_msg
