/*
 * Builds the requests of the screens and reads their answers. A writer sets the message id and
 * then adds the fields in the order they travel; a reader takes them from the payload in that same
 * fixed order. Short answers are reported in the returned struct, so callers test its read or
 * complete flag before trusting the values. The refusal functions turn a code into GBK text for
 * display.
 */
#include "State/ScreenMsg.h"

#include "game/GameMsg.h"
#include "platform/ByteIO.h"
#include "platform/Gbk.h"

#include <vector>

namespace screen_msg {

namespace {

using game_msg::Append;

} // namespace

void WriteLoginReq(CMsg& message, const std::string& account, const std::string& password)
{
    // The texts go straight into the frame, so that the password has no
    // copy in a buffer that grows.
    message.ID(kMsgLoginReq);
    message << std::string(gbk::CutAt(account, kAccountMax));
    message << password;
    // The numbers follow the two texts: 2 + 2 + 1 = 5 bytes, with version 5.3 as two u16 values
    // and the client kind last.
    ByteWriter out;
    out.WriteU16(kClientVersionMajor);
    out.WriteU16(kClientVersionMinor);
    out.WriteU8(0);
    Append(message, out);
}

LoginAck ReadLoginAck(CMsg& message)
{
    LoginAck ack;
    ByteReader in = game_msg::PayloadOf(message);
    // An answer too short for its result counts as refused: -1 has no case in LoginResultText and
    // gets the general text there.
    if (!in.ReadI32(ack.result))
        ack.result = -1;
    if (ack.result != 0)
        return ack;
    // Each read depends on the one before, so reading stops at the first missing field. Fields
    // already read stay filled, but complete is false.
    bool ok = in.ReadU16(ack.major) && in.ReadU16(ack.minor);
    ok = ok && in.ReadCString(ack.answer, 15);
    ok = ok && in.ReadU8(ack.openOptions) && in.ReadU8(ack.hasCharacter);
    ok = ok && in.ReadCString(ack.nickname, 16);
    ok = ok && in.ReadU8(ack.sex);
    ack.complete = ok;
    return ack;
}

std::string LoginResultText(std::int32_t result)
{
    switch (result) {
    case -2: return gbk::FromUtf8("帐号密码错误 请重新输入!");
    case -3: return gbk::FromUtf8("用户已在线上!");
    case -4: return gbk::FromUtf8("此帐号已被封!");
    case -5: return gbk::FromUtf8("版本错误 请下载最新客户端!");
    default: return gbk::FromUtf8("无法登录!");
    }
}

void WriteEnterChannelReq(CMsg& message, std::uint16_t group, std::uint16_t channel)
{
    message.ID(kMsgEnterChannelReq);
    ByteWriter out;
    out.WriteU16(group);
    out.WriteU16(channel);
    Append(message, out);
}

StatusCodeAck ReadStatusCodeAck(CMsg& message)
{
    StatusCodeAck ack;
    ByteReader in = game_msg::PayloadOf(message);
    ack.read = in.ReadI32(ack.status);
    // The status is 0 here as well, which alone would look like an accepted entry; read tells the
    // two apart.
    if (!ack.read) {
        ack.status = 0;
        return ack;
    }
    // The reason is looked for only after a refusal. A status of 1 with nothing behind it gives
    // code 0, for which both refusal functions return an empty text.
    if (ack.status != 0 && !in.ReadI32(ack.code))
        ack.code = 0;
    return ack;
}

std::string EnterChannelRefusalText(std::int32_t code)
{
    switch (code) {
    case -1: return gbk::FromUtf8("频道已满");
    case -2: return gbk::FromUtf8("频道不存在");
    case -3: return gbk::FromUtf8("非开放时间");
    case -4: return gbk::FromUtf8("比赛时间不能进入");
    case -5: return gbk::FromUtf8("G币/M币不足,请检查");
    default: return {};
    }
}

void WriteInputModeReq(CMsg& message, std::uint8_t mode)
{
    message.ID(kMsgInputModeReq);
    ByteWriter out;
    out.WriteU8(mode);
    Append(message, out);
}

WebPageAck ReadWebPageAck(CMsg& message)
{
    WebPageAck ack;
    ByteReader in = game_msg::PayloadOf(message);
    ack.read = in.ReadU8(ack.stageVariant);
    return ack;
}

NewerTeachAck ReadNewerTeachAck(CMsg& message)
{
    NewerTeachAck ack;
    ByteReader in = game_msg::PayloadOf(message);
    ack.read = in.ReadU8(ack.progress);
    return ack;
}

void WriteServerConfigReq(CMsg& message, std::int32_t configValue)
{
    message.ID(kMsgServerConfigReq);
    ByteWriter out;
    out.WriteI32(configValue);
    Append(message, out);
}

void WriteMailCheckReq(CMsg& message)
{
    message.ID(kMsgMailCheckReq);
    ByteWriter out;
    out.WriteU8(0);
    Append(message, out);
}

void WriteIntoRoomReq(CMsg& message, std::uint32_t room, const char* password)
{
    message.ID(kMsgIntoRoomReq);
    ByteWriter out;
    // The room number must come before the password, so it is appended before the text is streamed
    // in.
    out.WriteU32(room);
    Append(message, out);
    // Straight into the frame, as the login's password.
    message << (password ? password : "");
}

// The codes are numbered separately from the channel's: -1 is a missing room here but a full
// channel in EnterChannelRefusalText.
std::string IntoRoomRefusalText(std::int32_t code)
{
    switch (code) {
    case -1: return gbk::FromUtf8("该房间不存在");
    case -2: return gbk::FromUtf8("该房间已满");
    case -3: return gbk::FromUtf8("密码输入错误");
    case -4: return gbk::FromUtf8("该房间正在游戏中");
    default: return {};
    }
}

CreateRoomAck ReadCreateRoomAck(CMsg& message)
{
    CreateRoomAck ack;
    ByteReader in = game_msg::PayloadOf(message);
    ack.read = in.ReadI32(ack.status);
    return ack;
}

// Also serves the match time and match bonus, so the meaning of the value depends on which message
// was read.
LobbyValueAck ReadLobbyValueAck(CMsg& message)
{
    LobbyValueAck ack;
    ByteReader in = game_msg::PayloadOf(message);
    ack.read = in.ReadU32(ack.value);
    return ack;
}

} // namespace screen_msg
