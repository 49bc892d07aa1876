/*
 * Turns the companion's requests into message payloads and the server's answers into structures,
 * opens scrambled chart files, and makes the GBK texts the player reads. A writer sets the message
 * id and appends its fields, if it has any, in a fixed order; a reader takes the fields in the
 * order of the answer. Success shows in a read flag or in the return value, and a caller must look
 * at that before using the fields.
 */
#include "Twirlet/TwirletMsg.h"

#include "Note/NoteChart.h"
#include "System/Crc32.h"
#include "Twirlet/TwirletCore.h"
#include "game/GameMsg.h"
#include "game/PlayerMgr.h"
#include "platform/ByteIO.h"
#include "platform/Gbk.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace twirlet_msg {

using namespace game_msg;

void WriteLoginReq(CMsg& message, const std::string& user, const std::string& password)
{
    message.ID(kLoginReq);
    ByteWriter out;
    out.WriteCString(user);
    out.WriteCString(password);
    out.WriteU16(kVersionMajor);
    out.WriteU16(kVersionMinor);
    out.WriteU8(kClientKind);
    Append(message, out);
}

void WriteChannelEntryReq(CMsg& message, std::uint16_t group, std::uint16_t channel)
{
    message.ID(kChannelEntryReq);
    ByteWriter out;
    out.WriteU16(group);
    out.WriteU16(channel);
    Append(message, out);
}

void WriteServerConfigReq(CMsg& message, std::uint32_t version)
{
    message.ID(kServerConfigReq);
    ByteWriter out;
    out.WriteU32(version);
    Append(message, out);
}

void WritePlayReq(CMsg& message, std::uint32_t song)
{
    message.ID(kPlayReq);
    ByteWriter out;
    // Bit 24 is set on top of the song number: song 5 goes out as 0x1000005. ReadPlayAck keeps the
    // low 24 bits of its song, which turns 0x1000005 back into 5.
    out.WriteU32(song | 0x1000000u);
    Append(message, out);
}

void WriteItemEquipReq(CMsg& message, std::uint16_t position)
{
    message.ID(kItemEquipReq);
    ByteWriter out;
    out.WriteU16(position);
    Append(message, out);
}

void WriteEmptyReq(CMsg& message, std::uint16_t id) { message.ID(id); }

LoginAck ReadLoginAck(CMsg& message)
{
    LoginAck ack;
    ByteReader in = PayloadOf(message);
    ack.result = I32(in);
    // The other fields are read just for result 0. A refusal thus still counts as read, with its
    // code in result.
    if (ack.result == 0) {
        ack.major = U16(in);
        ack.minor = U16(in);
        ack.answerText = Text(in, 16);
        ack.openOptions = U8(in);
        ack.hasCharacter = U8(in);
        ack.nickname = Text(in, SUserInfo::kNameSize);
        ack.sex = U8(in);
    }
    ack.read = in.Ok();
    return ack;
}

// The list is all or nothing: an entry that breaks off clears those before it and leaves read
// false. With 40 bytes left after the status, 40 / 13 allows a count of at most 3.
ChannelListAck ReadChannelListAck(CMsg& message)
{
    ChannelListAck ack;
    ByteReader in = PayloadOf(message);
    const std::int32_t count = I32(in);
    ack.status = U8(in);
    // An entry takes at least 13 bytes: a count beyond the frame is refused
    // before anything is reserved for it.
    if (count < 0 || !in.Ok() || std::size_t(count) > in.Remaining() / 13)
        return ack;
    for (std::int32_t i = 0; i < count; ++i) {
        ChannelEntry e;
        e.group = U16(in);
        e.channel = U16(in);
        e.name = Text(in, 20);
        e.capacity = I32(in);
        e.players = I32(in);
        if (!in.Ok()) {
            ack.entries.clear();
            return ack;
        }
        ack.entries.push_back(std::move(e));
    }
    ack.read = true;
    return ack;
}

ResultAck ReadResultAck(CMsg& message)
{
    ResultAck ack;
    ByteReader in = PayloadOf(message);
    ack.result = I32(in);
    ack.read = in.Ok();
    return ack;
}

// A count of 0 is a valid, empty list. With 34 bytes left a count of 2 passes the first test; the
// check inside the loop then catches entries that run past the frame.
ItemListAck ReadItemListAck(CMsg& message)
{
    ItemListAck ack;
    ByteReader in = PayloadOf(message);
    const std::uint32_t count = U32(in);
    // An entry takes at least 17 bytes.
    if (!in.Ok() || count > in.Remaining() / 17)
        return ack;
    for (std::uint32_t i = 0; i < count; ++i) {
        STwirletItem item;
        item.position = U16(in);
        item.itemId = U32(in);
        item.valueA = U32(in);
        item.flag = U8(in);
        item.firstText = Text(in, STwirletItem::kTextSize);
        item.valueC = U8(in);
        item.secondText = Text(in, STwirletItem::kTextSize);
        item.valueB = U32(in);
        if (!in.Ok()) {
            ack.items.clear();
            return ack;
        }
        ack.items.push_back(std::move(item));
    }
    ack.read = true;
    return ack;
}

// Works on a copy, so record is unchanged when the answer is a refusal or too short. Both item
// tables are filled with kNoItem first, so items from an earlier record do not linger.
bool ReadPlayerInfoAck(CMsg& message, SUserInfo& record)
{
    ByteReader in = PayloadOf(message);
    if (I32(in) != 0 || !in.Ok())
        return false;
    SUserInfo r = record;
    r.baseLook.fill(kNoItem);
    r.wornItems.fill(kNoItem);
    r.nickname = Text(in, SUserInfo::kNameSize);
    ReadPlayerRecordFields(in, r);
    if (!in.Ok())
        return false;
    record = r;
    return true;
}

BulletinAck ReadBulletin(CMsg& message)
{
    BulletinAck ack;
    ByteReader in = PayloadOf(message);
    ack.text = Text(in, 1024);
    ack.read = in.Ok();
    return ack;
}

PlayAck ReadPlayAck(CMsg& message)
{
    PlayAck ack;
    ByteReader in = PayloadOf(message);
    ack.result = I32(in);
    if (ack.result == 0) {
        ack.song = U32(in) & 0xFFFFFFu;
        in.ReadBytes(ack.chartHeader.data(), ack.chartHeader.size());
    }
    ack.read = in.Ok();
    return ack;
}

// info is written at the very end, so it is untouched when the result is false. file is taken by
// value because the body is descrambled in place.
bool OpenChartInfo(const std::array<std::uint8_t, 84>& headerBytes, std::vector<std::uint8_t> file,
                   std::array<std::uint8_t, 300>& info)
{
    NoteChartHeader header;
    if (!NoteChartHeader::FromBytes(headerBytes, header))
        return false;
    if (std::uint64_t(file.size()) + NoteChartHeader::kSize != header.totalSize || header.magic != kNoteChartMagic ||
        header.version != kNoteChartVersion)
        return false;
    // A body too short for the chart's own header holds no tempo to dance to.
    if (file.size() < info.size())
        return false;
    if (header.BlockCrc() != header.headerCrc)
        return false;
    const std::uint32_t multiplier = GetScrambleMultiplier();
    const NoteChartKeys keys = OpenNoteChartBlock(header, multiplier);
    // bodyCrc covers the scrambled bytes, so this test has to come before Descramble changes them.
    if (Crc32(file.data(), file.size()) != keys.bodyCrc)
        return false;
    Descramble(keys.keyB, multiplier, file.data(), file.data() + file.size());
    std::copy(file.begin(), file.begin() + std::ptrdiff_t(info.size()), info.begin());
    return true;
}

bool PeekServerConfigFlag(CMsg& message, std::uint32_t& flag)
{
    ByteReader in = PayloadOf(message);
    flag = U32(in);
    return in.Ok();
}

// The finished text is converted as a whole, so string arguments must be UTF-8 as well. The buffer
// cuts text beyond 511 bytes.
std::string FormatText(const char* utf8Format, ...)
{
    char buffer[512];
    va_list args;
    va_start(args, utf8Format);
    std::vsnprintf(buffer, sizeof buffer, utf8Format, args);
    va_end(args);
    return gbk::FromUtf8(buffer);
}

// Codes without a case, 0 among them, get the general text for a failed login. -18 tells the
// player to create a character in the game first.
std::string LoginResultText(std::int32_t result)
{
    switch (result) {
    case -18: return gbk::FromUtf8("无法激活Twirlet，请先进入Stepvane建立角色！");
    case -5: return gbk::FromUtf8("错误的游戏版本！");
    case -4: return gbk::FromUtf8("该用户已被封！");
    case -3: return gbk::FromUtf8("该用户已登录！");
    case -2: return gbk::FromUtf8("用户名密码错误！");
    case -1: return gbk::FromUtf8("数据库错误！");
    default: return gbk::FromUtf8("登录失败！");
    }
}

std::string ChannelEntryText(std::int32_t result)
{
    switch (result) {
    case -2: return gbk::FromUtf8("频道不存在！");
    case -1: return gbk::FromUtf8("频道已满失败！");
    default: return gbk::FromUtf8("进入频道失败！");
    }
}

} // namespace twirlet_msg
