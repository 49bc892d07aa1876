/*
 * Turns typed lines into chat requests and reads the chat answers back into structs. A typed line
 * is split, flood-checked, filtered, written and sent in that order, and each step can end it with
 * a result the caller can show. Loudspeaker lines skip the split but first need a usable
 * loudspeaker. The flood memory lives in the shared CChatHelper, so all callers count against the
 * same waits.
 */
#include "game/ChatSend.h"

#include "Lerko/Msg.h"
#include "game/ChatHelper.h"
#include "game/GameMsg.h"
#include "game/GameNetHandler.h"
#include "game/PlayerMgr.h"
#include "game/WordFilter.h"

// "请休息片刻，禁止刷屏！" in GBK, as every text inside the program.
const char* const kChatFloodWarning =
    "\xC7\xEB\xD0\xDD\xCF\xA2\xC6\xAC\xBF\xCC\xA3\xAC\xBD\xFB\xD6\xB9\xCB\xA2\xC6\xC1\xA3\xA1";

namespace {

// "/家族 ".
const char* const kFamilyPrefix = "/\xBC\xD2\xD7\xE5 ";

SUserInfo* LocalPlayer()
{
    CPlayerMgr* players = CPlayerMgr::GetInstance();
    return players ? players->GetLocalPlayer() : nullptr;
}

// False also when there is no network handler, so callers treat that like a failed send.
bool Send(CMsg& message)
{
    CGameNetHandler* net = CGameNetHandler::GetInstance();
    return net && net->Send(&message, false, 0);
}

} // namespace

EChatSend SendTypedChat(const std::string& line, CWordFilter& filter, std::string* nextEdit, EChatForm form)
{
    std::string text = line, target;
    const std::uint8_t kind = CChatHelper::ParseChatTarget(text, target);
    // A bare address such as "[Tom] " ends here, before the flood check, and so does not start a
    // wait.
    if (text.empty())
        return EChatSend::kNothing;
    // Without the helper's memory of the last line nothing could be held
    // back, so nothing goes.
    CChatHelper* helper = CChatHelper::GetInstance();
    if (!helper)
        return EChatSend::kNothing;
    // The check sees the text without its target, so the same words whispered to two names within
    // 3000 ms count as a repeat. An accepted line is remembered here, even if it is not sent
    // further down.
    const std::uint8_t flood = helper->CheckChatFlood(text);
    if (flood == CChatHelper::kDrop)
        return EChatSend::kDropped;
    if (flood == CChatHelper::kWarn)
        return EChatSend::kWarned;
    // Filtering comes after the flood check, which therefore compares lines as typed.
    const std::string filtered = filter.Filter(text.c_str());
    const SUserInfo* me = LocalPlayer();
    CMsg message;
    std::string after;
    switch (kind) {
    case CChatHelper::kWhisper:
        // Names are compared byte for byte. Without a local player the test is skipped and the
        // whisper goes on to Send.
        if (me && target == me->nickname) {
            if (nextEdit)
                nextEdit->clear();
            return EChatSend::kNothing;
        }
        chat_msg::WriteTargetedChatReq(message, kMsgWhisperReq, target, filtered);
        // Puts the address back in front of the next line, so a conversation goes on without
        // retyping the name.
        after = "[" + target + "] ";
        break;
    case CChatHelper::kFamily:
        if (target.empty())
            return EChatSend::kNothing;
        chat_msg::WriteTargetedChatReq(message, kMsgFamilyChatReq, target, filtered);
        after = kFamilyPrefix;
        break;
    default:
        chat_msg::WriteChatReq(message, form == EChatForm::kLobby ? kMsgLobbyChatReq : kMsgRoomChatReq, filtered);
        break;
    }
    // Returning before nextEdit is written leaves the typed line in the field for another try.
    if (!Send(message))
        return EChatSend::kNothing;
    if (nextEdit)
        *nextEdit = after;
    return EChatSend::kSent;
}

EChatSend SendSpeakerChat(const std::string& line, CWordFilter& filter, std::string* nextEdit)
{
    const SUserInfo* me = LocalPlayer();
    if (!me)
        return EChatSend::kNothing;
    // The active item alone picks the loudspeaker: with the big one active and bigSpeakerCount 0,
    // nothing goes even if small messages are left.
    const std::int32_t speaker = me->activeItems[SUserInfo::kLoudspeaker].code;
    const bool big = speaker == kBigSpeakerItem;
    // Only a loudspeaker with messages left sends; the button that leads
    // here is off otherwise, but a count may have run out since.
    if (!(speaker == kSmallSpeakerItem && me->smallSpeakerCount > 0) && !(big && me->bigSpeakerCount > 0))
        return EChatSend::kNothing;
    if (line.empty())
        return EChatSend::kNothing;
    CChatHelper* helper = CChatHelper::GetInstance();
    if (!helper)
        return EChatSend::kNothing;
    // Reached only with a usable loudspeaker and some text, so a refused attempt before this point
    // does not start the wait.
    const std::uint8_t flood = helper->CheckSpeakerFlood(line);
    if (flood == CChatHelper::kDrop)
        return EChatSend::kDropped;
    if (flood == CChatHelper::kWarn)
        return EChatSend::kWarned;
    const std::int32_t active = me->activeItems[SUserInfo::kMessageStyle].code;
    // With no style item active the request still needs a style, so the default one is sent.
    const std::uint32_t style = std::uint32_t(active == kNoItem ? kDefaultMessageStyle : active);
    CMsg message;
    chat_msg::WriteSpeakerReq(message, big ? kMsgBigSpeakerReq : kMsgSmallSpeakerReq, style,
                              filter.Filter(line.c_str()));
    if (!Send(message))
        return EChatSend::kNothing;
    if (nextEdit)
        nextEdit->clear();
    return EChatSend::kSent;
}

namespace chat_msg {

void WriteChatReq(CMsg& message, std::uint16_t id, const std::string& text)
{
    message.ID(id);
    message << text;
}

void WriteTargetedChatReq(CMsg& message, std::uint16_t id, const std::string& target, const std::string& text)
{
    message.ID(id);
    message << target << text;
}

void WriteSpeakerReq(CMsg& message, std::uint16_t id, std::uint32_t style, const std::string& text)
{
    message.ID(id);
    message.WriteU32(int(style));
    message << text;
}

std::optional<ChatLineAck> ReadChatLineAck(CMsg& message)
{
    ByteReader in = game_msg::PayloadOf(message);
    ChatLineAck ack;
    ack.sender = game_msg::Text(in, kNicknameSize);
    in.ReadCString(ack.text);
    // One check after the last read covers both fields; a half-read line is never returned.
    if (!in.Ok())
        return std::nullopt;
    return ack;
}

std::optional<WhisperResultAck> ReadWhisperResultAck(CMsg& message)
{
    ByteReader in = game_msg::PayloadOf(message);
    WhisperResultAck ack;
    ack.status = game_msg::I32(in);
    ack.target = game_msg::Text(in, kNicknameSize);
    if (!in.Ok())
        return std::nullopt;
    // The text may be missing only when status is not 0; a delivered whisper without it is
    // dropped. Status and target were checked before, so a refusal still tells whom it concerns.
    if (!in.ReadCString(ack.text) && ack.status == 0)
        return std::nullopt;
    return ack;
}

std::optional<FamilyChatAck> ReadFamilyChatAck(CMsg& message)
{
    ByteReader in = game_msg::PayloadOf(message);
    FamilyChatAck ack;
    // Fields must be read in the order they were written: family, sender, then text.
    ack.family = game_msg::Text(in, kFamilyNameSize);
    ack.sender = game_msg::Text(in, kNicknameSize);
    in.ReadCString(ack.text);
    if (!in.Ok())
        return std::nullopt;
    return ack;
}

std::optional<SpeakerAck> ReadSpeakerAck(CMsg& message)
{
    ByteReader in = game_msg::PayloadOf(message);
    SpeakerAck ack;
    ack.status = game_msg::I32(in);
    if (!in.Ok())
        return std::nullopt;
    // A refusal carries nothing after the status, so reading on would fail and lose it. The caller
    // gets an empty sender and text and must look at status first.
    if (ack.status != 0)
        return ack;
    ack.sender = game_msg::Text(in, kNicknameSize);
    ack.style = game_msg::U32(in);
    in.ReadCString(ack.text);
    if (!in.Ok())
        return std::nullopt;
    return ack;
}

} // namespace chat_msg
