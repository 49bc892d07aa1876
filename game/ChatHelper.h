/*
 * What every chat line passes through: the 48 emotes and where they stand in
 * a text, the split of a typed line into its target (a whisper's name in
 * brackets, the family prefix) and its text, and the flood checks of chat
 * lines and loudspeaker messages. Nothing here sends; the senders filter and
 * send what the checks let through. The whisper name is found by GBK
 * characters, so a double-byte character whose trail byte is ']' never ends
 * it. The flood checks read the frame timer and remember the last accepted
 * text for as long as the process lives.
 */
#pragma once

#include "System/Singleton.h"

#include <cstdint>
#include <string>
#include <vector>

class CCtlStatic;

// One emote command found in a text. The mark owns its icon, a common
// control not yet created, which whoever shows the text sets up.
struct SEmoteMark {
    SEmoteMark() = default;
    SEmoteMark(const SEmoteMark&) = delete;
    SEmoteMark& operator=(const SEmoteMark&) = delete;
    ~SEmoteMark();

    std::string animationName; // a ".an" animation of the folder "Expressions\"
    std::int32_t firstByte = 0;
    std::int32_t lastByte = 0; // of the command, inclusive
    CCtlStatic* icon = nullptr;
    std::int32_t frameInterval = 50; // ms
    std::int32_t lineIndex = 0;      // left to the control that shows it
};

class CChatHelper : public TSingleton<CChatHelper> {
public:
    enum ChatTarget : std::uint8_t { kPlain = 0, kWhisper = 1, kFamily = 2 };
    enum FloodResult : std::uint8_t { kSend = 0, kDrop = 1, kWarn = 2 };

    CChatHelper() = default;
    virtual ~CChatHelper();

    static std::uint32_t GetEmoteCount();
    // The command a player types for the emote; empty for an index past the
    // table.
    static void GetEmoteCommand(std::uint32_t index, std::string& command);

    // Empties `marks` without deleting what it held (the caller deletes its
    // old marks first) and fills it with a new mark for every occurrence of
    // every emote command in the text, ASCII letters matching in either
    // case, ordered by first byte. Nothing happens without a text or list.
    static void FindEmotes(const char* text, std::vector<SEmoteMark*>* marks);

    // Splits the typed line: "/家族 " and a text is family chat to the local
    // player's family (an empty target without one); "[name] " and a text,
    // the blank at byte 18 or earlier, is a whisper to that name; anything
    // else is plain with an empty target and the line unchanged.
    static std::uint8_t ParseChatTarget(std::string& line, std::string& target);

    // kSend when the line may go: the same line again needs 3000 ms, any
    // other line 1000 ms since the last accepted one; a line held back by
    // the first rule answers kWarn, by the second kDrop, and neither
    // restarts the wait.
    std::uint8_t CheckChatFlood(const std::string& text);
    // The same for loudspeaker messages, with 5000 and 3000 ms.
    std::uint8_t CheckSpeakerFlood(const std::string& text);

private:
    std::string m_lastChatText;
    std::uint32_t m_lastChatTime = 0;
    std::string m_lastSpeakerText;
    std::uint32_t m_lastSpeakerTime = 0;
};
