/*
 * Turns song-play requests into message payloads and answer payloads back into checked structs.
 * Each writer sets the message id and, where there is a payload, fills a ByteWriter field by field
 * and appends it; each reader walks the payload in wire order and returns nullopt when it is short
 * or out of range. The order of the calls is therefore the wire format itself. OrderResultRows
 * works on records already read and decides which rows are shown, and SettingsBlock writes and
 * reads its fixed-size block by the same field-by-field method. Nothing is kept between calls.
 */
#include "game/msg/GameplayMsg.h"

#include "game/GameMsg.h"
#include "platform/ByteIO.h"

#include <algorithm>
#include <cmath>

namespace gameplay_msg {

namespace {

using game_msg::Append;

void WriteU16Req(CMsg& message, std::uint16_t id, std::uint16_t value)
{
    message.ID(id);
    ByteWriter out;
    out.WriteU16(value);
    Append(message, out);
}

// Shared by both milestone answers, which differ only in the highest code they accept: code 5 is
// dropped as a combo answer (last code 4) but passes as a judge answer (last code 8).
std::optional<MilestoneAck> ReadMilestone(CMsg& message, std::uint16_t lastCode)
{
    ByteReader in = game_msg::PayloadOf(message);
    MilestoneAck ack;
    if (!in.ReadU8(ack.seat) || !in.ReadU16(ack.code))
        return std::nullopt;
    // Seats 6 to 15 exist in the room but hold no dancer, so the bound here is kDancerSeats and
    // not kSeats.
    if (ack.seat >= kDancerSeats || ack.code > lastCode)
        return std::nullopt;
    return ack;
}

// Clamps before narrowing: 300 goes out as 255, where a bare cast would wrap it to 44.
std::uint8_t SectionByte(std::uint32_t value) { return std::uint8_t(std::min(value, kLastBurstSection)); }

} // namespace

void WriteSectionReportReq(CMsg& message, const SectionReport& report)
{
    message.ID(kMsgSectionReportReq);
    ByteWriter out;
    out.WriteU32(report.section);
    out.WriteF32(report.stepValue);
    out.WriteU32(report.perfect);
    out.WriteU32(report.great);
    out.WriteU32(report.bad);
    out.WriteU32(report.miss);
    out.WriteU32(report.maxCombo);
    out.WriteI32(report.gauge);
    Append(message, out);
}

// The slot runs opposite to the judgement: 4 gives slot 0 and 2 gives slot 2, while 1, 0 and
// negative values all land in slot 3. KnockOutReport reads its counts in this same order, so the
// two must change together.
EJudgeSlot JudgeSlot(std::int32_t judgement)
{
    switch (judgement) {
    case 4: return kPerfectSlot;
    case 3: return kGreatSlot;
    case 2: return kBadSlot;
    default: return kMissSlot;
    }
}

SectionReport KnockOutReport(std::uint32_t sectionCount, const std::array<std::uint32_t, 4>& counts,
                             std::uint32_t maxCombo)
{
    SectionReport r;
    r.section = sectionCount;
    r.stepValue = 0.0f;
    r.perfect = counts[0];
    r.great = counts[1];
    r.bad = counts[2];
    r.miss = counts[3];
    r.maxCombo = maxCombo;
    r.gauge = kHpFloor;
    return r;
}

std::optional<SectionReportAck> ReadSectionReportAck(CMsg& message, std::uint8_t gaugeRule)
{
    ByteReader in = game_msg::PayloadOf(message);
    SectionReportAck ack;
    // The single reads go unchecked because the one Ok() test below covers them all; no field is
    // used before it.
    in.ReadU8(ack.seat);
    in.ReadU32(ack.section);
    in.ReadF32(ack.danceLength);
    in.ReadU32(ack.score);
    in.ReadI32(ack.gauge);
    in.ReadU32(ack.perfect);
    in.ReadU32(ack.great);
    in.ReadU32(ack.bad);
    in.ReadU32(ack.miss);
    // The bonus is on the wire only under rule 1. Under any other rule it keeps its default 0, and
    // reading it would make a frame that ends after the misses count as cut short.
    if (gaugeRule == 1)
        in.ReadU32(ack.bonus);
    if (!in.Ok() || ack.seat >= kSeats)
        return std::nullopt;
    // The length becomes the time a dancer's moves take.
    if (!std::isfinite(ack.danceLength) || ack.danceLength < 0.0f)
        return std::nullopt;
    return ack;
}

void WriteGameFinishReq(CMsg& message)
{
    message.ID(kMsgGameFinishReq);
    ByteWriter out;
    out.WriteU32(0);
    out.WriteU8(1);
    out.WriteU8(0);
    Append(message, out);
}

// Shares its id with WriteGameFinishReq; the middle byte tells the two forms apart, 1 there and 0
// here.
void WriteWindowFinishReq(CMsg& message, std::uint32_t finishValue, std::uint8_t taskDone)
{
    message.ID(kMsgGameFinishReq);
    ByteWriter out;
    out.WriteU32(finishValue);
    out.WriteU8(0);
    out.WriteU8(taskDone);
    Append(message, out);
}

std::optional<GameResultAck> ReadGameResultAck(CMsg& message, std::uint8_t gaugeRule)
{
    ByteReader in = game_msg::PayloadOf(message);
    std::uint32_t n = 0;
    if (!in.ReadU32(n))
        return std::nullopt;
    const bool showTime = gaugeRule == 1;
    // The record size must agree with the reads in the loop: 49 bytes, plus 5 explosion bytes and
    // a 4-byte bonus under rule 1. A gauge rule that does not match the frame puts every read from
    // the explosion bytes on at the wrong offset.
    const std::size_t size = showTime ? GameResultAck::kShowTimeRecordSize : GameResultAck::kRecordSize;
    // The count is the server's word: the frame and the seats bound it.
    const std::size_t whole = std::min<std::size_t>({n, in.Remaining() / size, GameResultAck::kMaxRecords});
    GameResultAck ack;
    // Counts the records read, not those kept, so it can exceed records.size(). With n = 3 and 100
    // bytes left at 49 each, whole is 2; if one of those names seat 20, count stays 2 and one
    // record is kept.
    ack.count = std::uint32_t(whole);
    for (std::size_t i = 0; i < whole; ++i) {
        ResultRecord r;
        in.ReadU8(r.seat);
        in.ReadU32(r.perfect);
        in.ReadU32(r.great);
        in.ReadU32(r.bad);
        in.ReadU32(r.miss);
        in.ReadU32(r.maxCombo);
        in.ReadU32(r.score);
        in.ReadU8(r.rank);
        in.ReadU32(r.experienceGain);
        in.ReadU32(r.gCoins1);
        in.ReadU32(r.gCoins2);
        in.ReadU8(r.levelUp);
        in.ReadU32(r.privity);
        in.ReadU8(r.taskPending);
        if (showTime) {
            for (std::uint8_t& b : r.explosions)
                in.ReadU8(b);
            in.ReadU32(r.showTimeBonus);
        }
        in.ReadU8(r.exemption);
        in.ReadU32(r.playMinutes);
        // The seat is tested only after the whole record is read, so that a dropped record still
        // moves the reader on to the next one.
        if (r.seat < kSeats)
            ack.records.push_back(std::move(r));
    }
    if (!in.Ok())
        return std::nullopt;
    return ack;
}

namespace {

// Lower rank first, then higher score. A record without a rank holds kNoRank (255) and so sorts
// behind the ranked ones.
bool RanksBefore(const ResultRecord& a, const ResultRecord& b)
{
    if (a.rank != b.rank)
        return a.rank < b.rank;
    return a.score > b.score;
}

// Works in two passes, so that a record without a row of its own cannot take one that a later
// record is due. With rows 0, 2 and 2, the first two records get rows 0 and 2, and the third then
// fills row 1. The seat indexes dancerRows unchecked; the caller has already filtered it.
std::vector<ResultRecord> RowsBySeat(const std::vector<const ResultRecord*>& kept, const SeatBytes& dancerRows)
{
    std::array<const ResultRecord*, kDancerSeats> rows{};
    std::vector<const ResultRecord*> unplaced;
    for (const ResultRecord* r : kept) {
        const std::uint8_t row = dancerRows[r->seat];
        if (row < kDancerSeats && !rows[row])
            rows[row] = r;
        else
            unplaced.push_back(r);
    }
    for (const ResultRecord* r : unplaced) {
        const auto free = std::find(rows.begin(), rows.end(), nullptr);
        // All six rows are taken, so the remaining records are left out.
        if (free == rows.end())
            break;
        *free = r;
    }
    std::vector<ResultRecord> out;
    for (const ResultRecord* r : rows)
        if (r)
            out.push_back(*r);
    return out;
}

} // namespace

std::vector<ResultRecord> OrderResultRows(const std::vector<ResultRecord>& records, const SeatBytes& seatTeams,
                                          const std::optional<SeatBytes>& dancerRows)
{
    constexpr std::size_t kTeams = 4;
    // Pointers into the caller's records, valid because that vector is not changed during the
    // call. The seat test must stand before the seatTeams lookup, which it keeps in bounds.
    std::vector<const ResultRecord*> kept;
    for (const ResultRecord& r : records)
        if (r.seat < kSeats && seatTeams[r.seat] < kTeams)
            kept.push_back(&r);
    if (dancerRows)
        return RowsBySeat(kept, *dancerRows);

    std::array<std::vector<ResultRecord>, kTeams> teams;
    for (const ResultRecord* r : kept)
        teams[seatTeams[r->seat]].push_back(*r);
    // The sort puts each team's best rank at front(), which the team ordering below relies on.
    // Being stable, it leaves records equal in rank and score in the order they arrived.
    for (auto& team : teams)
        std::stable_sort(team.begin(), team.end(), RanksBefore);
    std::vector<ResultRecord> out;
    std::array<bool, kTeams> taken{};
    // Appends a team once at most. The taken flag lets the closing loop run over all four teams
    // without repeating those already placed by rank.
    const auto take = [&](std::size_t t) {
        if (taken[t] || teams[t].empty())
            return;
        taken[t] = true;
        out.insert(out.end(), teams[t].begin(), teams[t].end());
    };
    // Without team 0, teams are placed by their best rank. If teams 1, 2 and 3 have best ranks 2,
    // 1 and 3, team 2 goes first, then team 1, and team 3 follows from the closing loop. Teams
    // that share a best rank go in team order.
    if (teams[0].empty()) {
        for (std::uint8_t best = 1; best <= 2; ++best)
            for (std::size_t t = 1; t < kTeams; ++t)
                if (!teams[t].empty() && teams[t].front().rank == best)
                    take(t);
    }
    for (std::size_t t = 0; t < kTeams; ++t)
        take(t);
    // The cut falls on the end of the list, so the last team placed loses rows first.
    if (out.size() > kDancerSeats)
        out.resize(kDancerSeats);
    return out;
}

std::optional<MatchPrizeAck> ReadMatchPrizeAck(CMsg& message)
{
    ByteReader in = game_msg::PayloadOf(message);
    MatchPrizeAck ack;
    if (!in.ReadI32(ack.status))
        return std::nullopt;
    // A refusal is a valid answer: it returns with the prize fields at 0, and callers must look at
    // status before using them.
    if (ack.status != 0)
        return ack;
    in.ReadU8(ack.kind);
    in.ReadU8(ack.pieceGroup);
    in.ReadU8(ack.pieceIndex);
    if (!in.Ok())
        return std::nullopt;
    return ack;
}

void WriteNoteDataReq(CMsg& message, const NoteData& values)
{
    message.ID(kMsgNoteDataReq);
    ByteWriter out;
    for (std::uint16_t v : values)
        out.WriteU16(v);
    Append(message, out);
}

std::optional<NoteData> ReadNoteDataAck(CMsg& message)
{
    ByteReader in = game_msg::PayloadOf(message);
    NoteData values{};
    for (std::uint16_t& v : values)
        in.ReadU16(v);
    // All 60 values (120 bytes) or none: a partly filled array is not handed out.
    if (!in.Ok())
        return std::nullopt;
    return values;
}

// The id alone is the request, so no payload is appended.
void WriteGameReadyReq(CMsg& message) { message.ID(kMsgGameReadyReq); }

std::optional<std::int32_t> ReadGameReadyAck(CMsg& message)
{
    ByteReader in = game_msg::PayloadOf(message);
    std::int32_t start = 0;
    // Any value is accepted, negative ones included; only a missing field gives nullopt.
    if (!in.ReadI32(start))
        return std::nullopt;
    return start;
}

void WriteComboMilestoneReq(CMsg& message, std::uint16_t code) { WriteU16Req(message, kMsgComboMilestoneReq, code); }

void WriteJudgeMilestoneReq(CMsg& message, std::uint16_t code) { WriteU16Req(message, kMsgJudgeMilestoneReq, code); }

std::optional<MilestoneAck> ReadComboMilestoneAck(CMsg& message) { return ReadMilestone(message, kLastComboCode); }

std::optional<MilestoneAck> ReadJudgeMilestoneAck(CMsg& message)
{
    return ReadMilestone(message, kLastMilestoneCode);
}

// Both the start and the number of sections are clamped, each by itself; the level goes out as
// given.
void WriteEnergyBurstReq(CMsg& message, std::uint32_t firstSection, std::uint32_t sections, std::uint8_t level)
{
    message.ID(kMsgEnergyBurstReq);
    ByteWriter out;
    out.WriteU8(SectionByte(firstSection));
    out.WriteU8(SectionByte(sections));
    out.WriteU8(level);
    Append(message, out);
}

std::optional<GameplayStatusAck> ReadGameplayStatusAck(CMsg& message)
{
    ByteReader in = game_msg::PayloadOf(message);
    GameplayStatusAck ack;
    if (!in.ReadI32(ack.status))
        return std::nullopt;
    // Stops before the seat and level checks, since a refusal need not carry those fields.
    if (ack.status != 0)
        return ack;
    in.ReadU8(ack.seat);
    in.ReadU8(ack.firstSection);
    in.ReadU8(ack.sections);
    in.ReadU8(ack.level);
    // The level picks one of the three burst lengths.
    if (!in.Ok() || ack.seat >= kDancerSeats || ack.level > kLastBurstLevel)
        return std::nullopt;
    return ack;
}

void WriteReturnRoomReq(CMsg& message) { message.ID(kMsgReturnRoomReq); }

std::optional<std::int32_t> ReadRoomLeaveAck(CMsg& message)
{
    ByteReader in = game_msg::PayloadOf(message);
    std::int32_t status = 0;
    if (!in.ReadI32(status))
        return std::nullopt;
    return status;
}

// Bounded by all sixteen seats and not the six dancers, so an onlooker's leaving is reported too.
std::optional<std::uint8_t> ReadPlayerLeft(CMsg& message)
{
    ByteReader in = game_msg::PayloadOf(message);
    std::uint8_t seat = 0;
    if (!in.ReadU8(seat) || seat >= kSeats)
        return std::nullopt;
    return seat;
}

// The fields up to msPerUnit take 144 bytes, with the room name at its fixed 64, and zeros fill
// the remaining 32. A new field must take its bytes from that padding, and Read must change in
// step with it.
void SettingsBlock::Write(ByteWriter& out) const
{
    out.WriteU32(kSize);
    out.WriteZeros(8); // the recorder's tag and three spare bytes
    out.WriteU32(randomValue);
    out.WriteU32(sceneId);
    out.WriteI32(dancers);
    out.WriteU32(musicId);
    out.WriteU8(localSeat);
    out.WriteZeros(3);
    out.WriteU32(lengthValue);
    out.WriteU32(levelValue);
    out.WriteU8(difficulty);
    out.WriteU8(songList);
    out.WriteU8(roomMode);
    out.WriteU8(teamPlay);
    out.WriteFixedString(roomName, kRoomNameField);
    out.WriteU8(speedIndex);
    out.WriteZeros(3);
    // A year of four digits keeps its last two, as the date text gives it.
    out.WriteI32(year >= 0 ? year % 100 : 0);
    out.WriteI32(month);
    out.WriteI32(day);
    out.WriteI32(hour);
    out.WriteI32(minute);
    out.WriteI32(second);
    out.WriteU32(0);
    out.WriteU32(msPerUnit);
    out.WriteZeros(kSize - 144);
}

bool SettingsBlock::Read(ByteReader& in)
{
    std::uint32_t size = 0;
    if (!in.ReadU32(size) || size != kSize)
        return false;
    // Reads into a local block and moves it over only on success, so a failed read leaves this
    // object as it was, though the reader has already moved on. The year comes back in two digits:
    // 2026 is written as 26 and read as 26.
    SettingsBlock b;
    in.Skip(8);
    in.ReadU32(b.randomValue);
    in.ReadU32(b.sceneId);
    in.ReadI32(b.dancers);
    in.ReadU32(b.musicId);
    in.ReadU8(b.localSeat);
    in.Skip(3);
    in.ReadU32(b.lengthValue);
    in.ReadU32(b.levelValue);
    in.ReadU8(b.difficulty);
    in.ReadU8(b.songList);
    in.ReadU8(b.roomMode);
    in.ReadU8(b.teamPlay);
    in.ReadFixedString(b.roomName, kRoomNameField);
    in.ReadU8(b.speedIndex);
    in.Skip(3);
    in.ReadI32(b.year);
    in.ReadI32(b.month);
    in.ReadI32(b.day);
    in.ReadI32(b.hour);
    in.ReadI32(b.minute);
    in.ReadI32(b.second);
    in.Skip(4);
    in.ReadU32(b.msPerUnit);
    in.Skip(kSize - 144);
    if (!in.Ok())
        return false;
    *this = std::move(b);
    return true;
}

std::array<std::uint8_t, SettingsBlock::kSize> SettingsBytes(const SettingsBlock& block)
{
    ByteWriter out(SettingsBlock::kSize);
    block.Write(out);
    std::array<std::uint8_t, SettingsBlock::kSize> bytes{};
    // The copy has no bound of its own; it fits because Write puts out exactly kSize bytes.
    std::copy(out.Bytes().begin(), out.Bytes().end(), bytes.begin());
    return bytes;
}

} // namespace gameplay_msg
