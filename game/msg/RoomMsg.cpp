/*
 * Turns the room's requests into messages and its answers into plain structs. Each writer sets the
 * message id; one with a payload gathers its fields in wire order in a ByteWriter and hands that
 * to Append. Apart from the chat reader, which relies on the lobby's, the readers walk the payload
 * with a ByteReader, so the order of the reads is the layout. A short answer shows in two ways:
 * the optional readers return nothing, while the two game-start readers return a struct whose
 * complete flag must be checked. Nothing is kept between calls.
 */
#include "game/msg/RoomMsg.h"

#include "game/ChatSend.h"
#include "game/GameMsg.h"
#include "game/RoomTables.h"
#include "platform/ByteIO.h"

namespace room_msg {

namespace {

using game_msg::Append;

void WriteU32Req(CMsg& message, std::uint16_t id, std::uint32_t value)
{
    message.ID(id);
    ByteWriter out;
    out.WriteU32(value);
    Append(message, out);
}

// The song, difficulty and speed every form of MusicChangeReq begins with.
ByteWriter MusicChangeHead(CMsg& message, std::uint32_t song, std::uint8_t difficulty, std::uint8_t speed)
{
    message.ID(kMsgMusicChangeReq);
    ByteWriter out;
    // Song 5 goes out as 0x01000005. An index that already carries the byte is unchanged by the
    // OR.
    out.WriteU32(song | kSongTopByte);
    out.WriteU8(difficulty);
    out.WriteU8(speed);
    // The writer goes back unfinished: the caller adds its own tail and must call Append, or the
    // message keeps its id without these fields.
    return out;
}

// Chart headers pass through as raw blocks of kChartHeaderSize bytes; nothing in them is
// interpreted here.
bool ReadHeader(ByteReader& in, ChartHeader& header)
{
    return in.ReadBytes(header.data(), header.size());
}

} // namespace

void WriteRoomLeaveReq(CMsg& message) { message.ID(kMsgRoomLeaveReq); }
void WriteChangeSeatReq(CMsg& message) { message.ID(kMsgChangeSeatReq); }
void WriteTipReq(CMsg& message) { message.ID(kMsgTipReq); }
void WriteRoomEnterDoneReq(CMsg& message) { message.ID(kMsgRoomEnterDoneReq); }
void WriteReadyReq(CMsg& message) { message.ID(kMsgReadyReq); }
void WriteGameStartReq(CMsg& message) { message.ID(kMsgGameStartReq); }
void WriteGameStartExReq(CMsg& message) { message.ID(kMsgGameStartExReq); }

void WriteSeatStateReq(CMsg& message, std::uint8_t seat)
{
    message.ID(kMsgSeatStateReq);
    ByteWriter out;
    out.WriteU8(seat);
    Append(message, out);
}

void WriteActorSeatStateReq(CMsg& message, std::uint32_t position)
{
    WriteU32Req(message, kMsgSeatStateReq, position);
}

void WriteSceneChangeReq(CMsg& message, std::uint32_t scene, std::uint8_t random)
{
    message.ID(kMsgSceneChangeReq);
    ByteWriter out;
    out.WriteU32(scene);
    out.WriteU8(random);
    Append(message, out);
}

void WriteMusicChoiceReq(CMsg& message, std::uint32_t song, std::uint8_t difficulty, std::uint8_t speed)
{
    ByteWriter out = MusicChangeHead(message, song, difficulty, speed);
    // Must stay a u32: 4 + 1 + 1 + 4 makes the 10 bytes of this form, while a u8 would make 7, the
    // length of the random song's.
    out.WriteU32(kNoDifficultyClass);
    Append(message, out);
}

void WriteRandomSongReq(CMsg& message, std::uint32_t song, std::uint8_t difficulty, std::uint8_t speed,
                        std::uint8_t difficultyClass)
{
    ByteWriter out = MusicChangeHead(message, song, difficulty, speed);
    out.WriteU8(difficultyClass);
    Append(message, out);
}

void WriteSpeedChangeReq(CMsg& message, std::uint32_t song, std::uint8_t difficulty, std::uint8_t speed)
{
    ByteWriter out = MusicChangeHead(message, song, difficulty, speed);
    Append(message, out);
}

std::optional<MusicChangeReq> ReadMusicChangeReq(CMsg& message)
{
    ByteReader in = game_msg::PayloadOf(message);
    MusicChangeReq req;
    // The form is settled from the whole length before anything is read. Only exact lengths pass,
    // so the reads below cannot run short and their results go unchecked.
    switch (in.Remaining()) {
    case 10: req.form = MusicChangeReq::Form::kChoice; break;
    case 7: req.form = MusicChangeReq::Form::kRandom; break;
    case 6: req.form = MusicChangeReq::Form::kSpeed; break;
    default: return std::nullopt;
    }
    in.ReadU32(req.song);
    in.ReadU8(req.difficulty);
    in.ReadU8(req.speed);
    // The speed form has no tail and leaves difficultyClass at its default of 255.
    if (req.form == MusicChangeReq::Form::kChoice) {
        std::uint32_t tail = 0;
        in.ReadU32(tail);
        // Only the low byte is kept, so the u32 255 that WriteMusicChoiceReq sends comes back as
        // 255.
        req.difficultyClass = std::uint8_t(tail);
    } else if (req.form == MusicChangeReq::Form::kRandom) {
        in.ReadU8(req.difficultyClass);
    }
    return req;
}

void WriteTeamChangeReq(CMsg& message, std::uint32_t team)
{
    WriteU32Req(message, kMsgTeamChangeReq, team);
}

void WriteGameStartTeamReq(CMsg& message, const std::array<std::uint32_t, kMatchSongs>& songs,
                           const std::array<std::uint8_t, kDancers>& positions, std::uint8_t difficultyClass)
{
    message.ID(kMsgGameStartTeamReq);
    ByteWriter out;
    // Song 7 is sent as 0x01000007, an unused slot as 0xFFFFFFFF. Five songs, six positions and
    // the class make 20 + 6 + 1 = 27 bytes.
    for (std::uint32_t song : songs)
        out.WriteU32(song == kNoMatchSong ? song : song | kSongTopByte);
    for (std::uint8_t position : positions)
        out.WriteU8(position);
    out.WriteU8(difficultyClass);
    Append(message, out);
}

std::optional<std::string> ReadTipAck(CMsg& message)
{
    ByteReader in = game_msg::PayloadOf(message);
    std::string text;
    if (!in.ReadCString(text))
        return std::nullopt;
    return text;
}

std::optional<RoomChatAck> ReadRoomChatAck(CMsg& message)
{
    // The room's chat line has the lobby's layout.
    const std::optional<chat_msg::ChatLineAck> line = chat_msg::ReadChatLineAck(message);
    if (!line)
        return std::nullopt;
    return RoomChatAck{line->sender, line->text};
}

std::optional<AvatarChangeBC> ReadAvatarChangeBC(CMsg& message)
{
    ByteReader in = game_msg::PayloadOf(message);
    AvatarChangeBC bc;
    if (!in.ReadU8(bc.seat))
        return std::nullopt;
    // An empty seat's answer is its seat alone; the look is taken only whole.
    ByteReader look = in;
    std::uint8_t pose = 0;
    // The chain stops at the first field that fails, by which time earlier ones may already be
    // written into bc. The pose waits in a local, so bc.pose stays 255 unless the whole look
    // arrives.
    bool whole = look.ReadU8(pose) && look.ReadI32(bc.bodyShape) && look.ReadI32(bc.skinColour);
    for (std::int32_t& item : bc.shownItems)
        whole = whole && look.ReadI32(item);
    if (whole) {
        bc.hasLook = true;
        bc.pose = RoomPose(pose);
    } else {
        // Clears what a look cut short left behind, so that hasLook false goes with zero fields.
        bc.bodyShape = bc.skinColour = 0;
        bc.shownItems.fill(0);
    }
    return bc;
}

GameStartAck ReadGameStartAck(CMsg& message)
{
    ByteReader in = game_msg::PayloadOf(message);
    GameStartAck ack;
    if (!in.ReadI32(ack.status))
        return ack;
    // A refusal carries no headers and counts as complete. Callers therefore need both complete
    // and a status of 0 before using the headers.
    if (ack.status != 0) {
        ack.complete = true;
        return ack;
    }
    ack.complete = ReadHeader(in, ack.headers[0]) && ReadHeader(in, ack.headers[1]);
    return ack;
}

GameStartTeamAck ReadGameStartTeamAck(CMsg& message)
{
    ByteReader in = game_msg::PayloadOf(message);
    GameStartTeamAck ack;
    if (!in.ReadI32(ack.status))
        return ack;
    if (ack.status != 0) {
        ack.complete = true;
        return ack;
    }
    std::int32_t count = 0;
    // Five headers are all a match has room for.
    if (!in.ReadI32(count) || count < 0 || count > std::int32_t(kMatchSongs))
        return ack;
    // The count was bounded above, before it sizes the vector. It governs the headers alone: five
    // songs and six positions follow whatever its value.
    ack.headers.resize(std::size_t(count));
    // Once one read fails, ok stops the later ones, which would otherwise take bytes from the
    // wrong place. The fields not reached keep their defaults and complete stays false.
    bool ok = true;
    for (ChartHeader& header : ack.headers)
        ok = ok && ReadHeader(in, header);
    for (std::uint32_t& song : ack.songs)
        ok = ok && in.ReadU32(song);
    for (std::uint8_t& position : ack.positions)
        ok = ok && in.ReadU8(position);
    ok = ok && in.ReadU8(ack.difficulty);
    ack.complete = ok;
    return ack;
}

} // namespace room_msg
