/*
 * The chat messages and the one way a typed line leaves the client, shared
 * by every screen with a chat input and by the room figures' speech bubbles.
 * A typed line is split into its target and text, held back by the chat
 * flood check, passed through the sender's word filter and sent as lobby or
 * room chat, a whisper or family chat; a loudspeaker line is held back by
 * its own flood check and needs an active loudspeaker with messages left.
 * The server checks flood and words again; this only keeps one player's
 * input from going out unchecked. Nothing here waits for a reply.
 *
 * The readers take the payload from the message's read position and never
 * read past the frame: a field that runs past it, or a text without its
 * NUL, drops the whole message. A sender's or target's nickname longer than
 * a nickname field is cut to it on a character boundary; texts are kept
 * whole.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>

class CMsg;
class CWordFilter;

inline constexpr std::uint16_t kMsgLobbyChatReq = 2012;
inline constexpr std::uint16_t kMsgLobbyChatAck = 2013;
inline constexpr std::uint16_t kMsgWhisperReq = 2017;
inline constexpr std::uint16_t kMsgWhisperFailAck = 2018;
inline constexpr std::uint16_t kMsgWhisperAck = 2019;
inline constexpr std::uint16_t kMsgSmallSpeakerReq = 2045;
inline constexpr std::uint16_t kMsgSmallSpeakerAck = 2046;
inline constexpr std::uint16_t kMsgBigSpeakerReq = 2052;
inline constexpr std::uint16_t kMsgBigSpeakerAck = 2053;
inline constexpr std::uint16_t kMsgRoomChatReq = 3011;
inline constexpr std::uint16_t kMsgFamilyChatReq = 7529;
inline constexpr std::uint16_t kMsgFamilyChatAck = 7530;

// Loudspeaker items and the message styles a loudspeaker line is sent in.
inline constexpr std::int32_t kSmallSpeakerItem = 100000, kBigSpeakerItem = 100140;
inline constexpr std::int32_t kDefaultMessageStyle = 100069, kRedMessageStyle = 100070, kBlueMessageStyle = 100071,
                              kGreenMessageStyle = 100072;

// The line a sender shows in its own chat list when the flood check warns.
extern const char* const kChatFloodWarning;

enum class EChatSend : std::uint8_t {
    kNothing, // empty text, a whisper to oneself, family chat without a family, no loudspeaker left, no chat helper or no network
    kDropped, // too soon after the last line
    kWarned,  // the same line again too soon: show kChatFloodWarning
    kSent,
};

// Where an untargeted line goes: the lobby-type screens' chat or the room's.
enum class EChatForm : std::uint8_t { kRoom, kLobby };

// `nextEdit`, when given, receives what the typing field holds afterwards:
// empty after untargeted chat or a whisper to oneself, "[name] " after a
// whisper and the family prefix after family chat; unchanged otherwise.
EChatSend SendTypedChat(const std::string& line, CWordFilter& filter, std::string* nextEdit = nullptr,
                        EChatForm form = EChatForm::kRoom);

// The whole line as a loudspeaker message on the local player's active
// loudspeaker (small or big), in the active message style or the default
// one. `nextEdit`, when given, is emptied once the line went.
EChatSend SendSpeakerChat(const std::string& line, CWordFilter& filter, std::string* nextEdit = nullptr);

namespace chat_msg {

// A nickname's field: 16 bytes and the NUL.
inline constexpr std::size_t kNicknameSize = 17;
// A family name's field, as the player record keeps it.
inline constexpr std::size_t kFamilyNameSize = 260;

// LobbyChatReq, RoomChatReq: the text.
void WriteChatReq(CMsg& message, std::uint16_t id, const std::string& text);
// WhisperReq: target nickname, text. FamilyChatReq: family name, text.
void WriteTargetedChatReq(CMsg& message, std::uint16_t id, const std::string& target, const std::string& text);
// SmallSpeakerReq, BigSpeakerReq: u32 message style, text.
void WriteSpeakerReq(CMsg& message, std::uint16_t id, std::uint32_t style, const std::string& text);

// LobbyChatAck, WhisperAck: sender nickname, text.
struct ChatLineAck {
    std::string sender;
    std::string text;
};
std::optional<ChatLineAck> ReadChatLineAck(CMsg& message);

// WhisperFailAck: i32 status (0 delivered), target nickname, text. A refused
// whisper's text is not needed and may be missing.
struct WhisperResultAck {
    std::int32_t status = 0;
    std::string target;
    std::string text;
};
std::optional<WhisperResultAck> ReadWhisperResultAck(CMsg& message);

// FamilyChatAck: family name, sender nickname, text.
struct FamilyChatAck {
    std::string family;
    std::string sender;
    std::string text;
};
std::optional<FamilyChatAck> ReadFamilyChatAck(CMsg& message);

// SmallSpeakerAck, BigSpeakerAck: i32 status (0 broadcast), sender
// nickname, u32 message style, text. A refused broadcast is only its status.
struct SpeakerAck {
    std::int32_t status = 0;
    std::string sender;
    std::uint32_t style = 0;
    std::string text;
};
std::optional<SpeakerAck> ReadSpeakerAck(CMsg& message);

} // namespace chat_msg
