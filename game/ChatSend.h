/*
 * The one way a typed room chat line leaves the client, shared by the room
 * and song screens' chat inputs and the room figures' speech bubbles: the line is split into its target and text, held back by
 * the chat flood check, passed through the sender's word filter and sent as
 * room chat, a whisper or family chat. The server checks flood and words
 * again; this only keeps one player's input from going out unchecked.
 */
#pragma once

#include <cstdint>
#include <string>

class CWordFilter;

inline constexpr std::uint16_t kMsgRoomChatReq = 3011;
inline constexpr std::uint16_t kMsgWhisperReq = 2017;
inline constexpr std::uint16_t kMsgFamilyChatReq = 7529;

// The line a sender shows in its own chat list when the flood check warns.
extern const char* const kChatFloodWarning;

enum class EChatSend : std::uint8_t {
    kNothing, // empty text, a whisper to oneself, family chat without a family, no chat helper or no network
    kDropped, // too soon after the last line
    kWarned,  // the same line again too soon: show kChatFloodWarning
    kSent,
};

// `nextEdit`, when given, receives what the typing field holds afterwards:
// empty after room chat or a whisper to oneself, "[name] " after a whisper
// and the family prefix after family chat; unchanged otherwise.
EChatSend SendTypedChat(const std::string& line, CWordFilter& filter, std::string* nextEdit = nullptr);
