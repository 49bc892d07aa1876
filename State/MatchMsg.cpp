/*
 * Builds the requests of a match's song play and decodes its answers, taking the payload field by
 * field in wire order. Each reader fills a local value and returns it only after its checks pass,
 * so a caller gets a usable answer or nullopt, not a half-read one. Nothing is kept between calls.
 */
#include "State/MatchMsg.h"

#include "game/GameMsg.h"
#include "platform/ByteIO.h"

#include <cmath>

namespace match_msg {

namespace {

constexpr std::uint32_t kListTag = 0x01000000, kListTagMask = 0xFF000000;

bool ReadHeader(ByteReader& in, MusicDataAck::Header& header)
{
    for (std::uint8_t& byte : header)
        if (!in.ReadU8(byte))
            return false;
    return true;
}

} // namespace

void WriteMusicDataReq(CMsg& message, std::uint8_t round)
{
    message.ID(kMsgMatchMusicDataReq);
    message.WriteData(&round, 1);
}

std::optional<MusicDataAck> ReadMusicDataAck(CMsg& message)
{
    ByteReader in = game_msg::PayloadOf(message);
    MusicDataAck ack;
    if (!in.ReadI32(ack.status))
        return std::nullopt;
    // The song fields are still at their defaults here, so a caller must look at status before
    // using them.
    if (ack.status != 0)
        return ack;
    if (!in.ReadU32(ack.songNumber) || !in.ReadU8(ack.level) || !ReadHeader(in, ack.matHeader) ||
        !ReadHeader(in, ack.keyboardHeader))
        return std::nullopt;
    // 0x0100002A becomes 42, while 0x0200002A has another top byte and stays as it is.
    if ((ack.songNumber & kListTagMask) == kListTag)
        ack.songNumber &= ~kListTagMask;
    return ack;
}

void WriteMatchReadyReq(CMsg& message) { message.ID(kMsgMatchReadyReq); }

std::optional<std::array<RoundEvent, kScheduleRecords>> ReadMatchRoundAck(CMsg& message)
{
    ByteReader in = game_msg::PayloadOf(message);
    std::array<RoundEvent, kScheduleRecords> events{};
    for (RoundEvent& event : events)
        if (!in.ReadU8(event.round) || !in.ReadU32(event.secondsLeft) || !in.ReadU8(event.announcement))
            return std::nullopt;
    return events;
}

std::optional<gameplay_msg::SectionReportAck> ReadSectionReportAck(CMsg& message)
{
    ByteReader in = game_msg::PayloadOf(message);
    gameplay_msg::SectionReportAck ack;
    in.ReadU8(ack.seat);
    in.ReadU32(ack.section);
    in.ReadF32(ack.danceLength);
    in.ReadU32(ack.score);
    in.ReadI32(ack.gauge);
    in.ReadU32(ack.perfect);
    // The reads above are not checked one by one, so this test must come before any field is
    // relied on.
    if (!in.Ok() || ack.seat >= gameplay_msg::kSeats)
        return std::nullopt;
    // The sign test alone would let NaN through, since NaN < 0 is false.
    if (!std::isfinite(ack.danceLength) || ack.danceLength < 0.0f)
        return std::nullopt;
    return ack;
}

} // namespace match_msg
