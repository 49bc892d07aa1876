/*
 * Finds emote commands in a text, separates a typed line into target and text, and decides whether
 * a line comes too soon after the last accepted one. The emote search and the split are static and
 * keep nothing between calls. The flood checks share one routine but pass it separate members of
 * the helper, so chat and loudspeaker lines do not delay each other.
 */
#include "game/ChatHelper.h"

#include "2DControl/CtlStatic.h"
#include "System/FrameNow.h"
#include "game/PlayerMgr.h"
#include "platform/Gbk.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string_view>

namespace {

// FindEmotes folds the text to upper case but not the command, so ASCII letters in a command must
// be upper case or it is never found. A row's position is the index GetEmoteCommand takes.
struct SEmote {
    const char* command; // GBK
    const char* animation;
};

// In the order of the emote picker's buttons.
const SEmote kEmotes[] = {
    {"/\xBF\xAA\xCA\xBC", "S_Expression2.an"}, // 0
    {"/GO", "S_Expression3.an"}, // 1
    {"/\xCE\xCA\xBA\xF2", "S_Expression4.an"}, // 2
    {"/\xCA\xC7", "S_Expression13.an"}, // 3
    {"/\xB7\xF1", "S_Expression6.an"}, // 4
    {"/\?", "S_Expression15.an"}, // 5
    {"/!", "S_Expression21.an"}, // 6
    {"/\xB8\xE8\xB3\xAA", "S_Expression5.an"}, // 7
    {"/\xC3\xC4\xD1\xDB", "S_Expression23.an"}, // 8
    {"/\xD0\xEA", "S_Expression17.an"}, // 9
    {"/\xD0\xC4", "S_Expression26.an"}, // 10
    {"/\xD0\xA1\xBF\xC9\xC1\xAF", "S_Expression25.an"}, // 11
    {"/\xB7\xDF\xC5\xAD", "S_Expression11.an"}, // 12
    {"/\xC1\xF7\xC0\xE1", "S_Expression12.an"}, // 13
    {"/\xBB\xE8\xB5\xB9", "S_Expression9.an"}, // 14
    {"/\xB4\xF2\xE0\xC3", "S_Expression8.an"}, // 15
    {"/\xB4\xF2\xB9\xFE\xC7\xB7", "S_Expression1.an"}, // 16
    {"/\xB4\xDF\xB4\xD9", "S_Expression7.an"}, // 17
    {"/\xBA\xD9\xBA\xD9", "S_Expression22.an"}, // 18
    {"/\xC6\xC6\xCB\xE9\xB5\xC4\xD0\xC4", "S_Expression24.an"}, // 19
    {"/\xCB\xCD\xBB\xA8", "S_Expression14.an"}, // 20
    {"/\xCE\xDE\xC1\xC4", "S_Expression16.an"}, // 21
    {"/\xD3\xD0\xD6\xF7\xD2\xE2", "S_Expression18.an"}, // 22
    {"/\xD4\xCE", "S_Expression19.an"}, // 23
    {"/\xB5\xB9\xBC\xC6\xCA\xB1", "S_Expression10.an"}, // 24
    {"/\xB5\xE3\xB5\xE3\xB5\xE3", "S_Expression20.an"}, // 25
    {"/\xBE\xDA\xC9\xA5", "S_Expression27.an"}, // 26
    {"/\xBC\xD3\xD3\xCD", "S_Expression28.an"}, // 27
    {"/\xCB\xA3\xCB\xA7", "S_Expression29.an"}, // 28
    {"/\xCF\xDB\xC4\xBD", "S_Expression30.an"}, // 29
    {"/\xD4\xD9\xC0\xB4\xD2\xBB\xBE\xD6", "S_Expression31.an"}, // 30
    {"/\xB1\xA7\xD2\xBB\xB1\xA7", "S_Expression32.an"}, // 31
    {"/\xC0\xDB", "S_Expression33.an"}, // 32
    {"/\xB0\xAE\xC4\xE3", "S_Expression34.an"}, // 33
    {"/\xB5\xA5\xCC\xF4", "S_Expression35.an"}, // 34
    {"/\xB7\xB3", "S_Expression36.an"}, // 35
    {"/\xBA\xAE", "S_Expression37.an"}, // 36
    {"/\xBB\xBB\xB8\xE8", "S_Expression38.an"}, // 37
    {"/\xBB\xBB\xB3\xA1\xBE\xB0", "S_Expression39.an"}, // 38
    {"/\xCE\xDE\xC4\xCE", "S_Expression40.an"}, // 39
    {"/\xBD\xDA\xC8\xD5\xBF\xEC\xC0\xD6", "S_Expression41.an"}, // 40
    {"/\xBF\xE4\xBD\xB1", "S_Expression42.an"}, // 41
    {"/\xC2\xB7\xB9\xFD", "S_Expression43.an"}, // 42
    {"/\xC9\xD5\xCF\xE3", "S_Expression44.an"}, // 43
    {"/\xD7\xB2\xC7\xBD", "S_Expression45.an"}, // 44
    {"/\xCC\xAF\xBC\xE5\xB1\xFD", "S_Expression46.an"}, // 45
    {"/\xCE\xAF\xC7\xFC", "S_Expression47.an"}, // 46
    {"/\xCE\xD2\xCD\xC2", "S_Expression48.an"}, // 47
};

constexpr std::int32_t kEmoteFrameInterval = 200;

// "/家族 ": a slash, two GBK characters and a blank.
constexpr std::string_view kFamilyPrefix = "/\xBC\xD2\xD7\xE5 ";
// The blank after a whisper's name stands at this byte or earlier.
constexpr std::size_t kLastWhisperBlank = 18;

// Both waits count from the same lastTime, and only an accepted line changes the memory. With 3000
// and 1000 ms and a line accepted at 10000, the same line at 12500 warns (2500 is too short),
// while another line at 11000 goes, since exactly 1000 is enough. The unsigned subtraction stays
// right when the clock wraps past zero.
std::uint8_t CheckFlood(const std::string& text, std::string& lastText, std::uint32_t& lastTime,
                        std::uint32_t sameTextMs, std::uint32_t otherTextMs)
{
    const std::uint32_t now = FrameNowOrClock();
    if (text == lastText) {
        if (now - lastTime < sameTextMs)
            return CChatHelper::kWarn;
        lastTime = now;
        return CChatHelper::kSend;
    }
    if (now - lastTime < otherTextMs)
        return CChatHelper::kDrop;
    lastText = text;
    lastTime = now;
    return CChatHelper::kSend;
}

} // namespace

// The mark is the icon's only owner, which is why it cannot be copied: two marks would delete the
// same control.
SEmoteMark::~SEmoteMark() { delete icon; }

CChatHelper::~CChatHelper() = default;

std::uint32_t CChatHelper::GetEmoteCount() { return std::uint32_t(std::size(kEmotes)); }

void CChatHelper::GetEmoteCommand(std::uint32_t index, std::string& command)
{
    command = index < std::size(kEmotes) ? kEmotes[index].command : "";
}

void CChatHelper::FindEmotes(const char* text, std::vector<SEmoteMark*>* marks)
{
    if (!marks)
        return;
    marks->clear();
    if (!text)
        return;
    // Folding keeps the length, so positions in the copy are positions in
    // the text.
    const std::string upper = gbk::ToUpperAscii(text);
    for (const SEmote& emote : kEmotes) {
        const std::size_t length = std::strlen(emote.command);
        // Each search resumes behind the whole match, so one command never overlaps itself. In
        // "ab/go" the command "/GO" is found at byte 2, giving firstByte 2 and lastByte 4.
        for (std::size_t at = upper.find(emote.command); at != std::string::npos;
             at = upper.find(emote.command, at + length)) {
            auto* mark = new SEmoteMark;
            mark->animationName = emote.animation;
            mark->firstByte = std::int32_t(at);
            mark->lastByte = std::int32_t(at + length - 1);
            mark->icon = new CCtlStatic;
            mark->frameInterval = kEmoteFrameInterval;
            marks->push_back(mark);
        }
    }
    // The marks were gathered command by command in table order; whoever walks the text needs them
    // by position.
    std::stable_sort(marks->begin(), marks->end(),
                     [](const SEmoteMark* a, const SEmoteMark* b) { return a->firstByte < b->firstByte; });
}

std::uint8_t CChatHelper::ParseChatTarget(std::string& line, std::string& target)
{
    target.clear();
    // A line shorter than the prefix simply compares unequal, so no length check is needed.
    if (line.compare(0, kFamilyPrefix.size(), kFamilyPrefix) == 0) {
        line.erase(0, kFamilyPrefix.size());
        const CPlayerMgr* players = CPlayerMgr::GetInstance();
        const SUserInfo* self = players ? players->GetLocalPlayer() : nullptr;
        // Without a player or family the kind is still kFamily and the target stays empty, so the
        // caller can refuse the line instead of sending it as plain chat.
        if (self && self->inFamily != 0)
            target = self->familyName;
        return kFamily;
    }
    if (line.empty() || line[0] != '[')
        return kPlain;
    // The last "] " whose blank stands early enough ends the name; the ']'
    // must be a character of its own, not the trail byte of a double-byte one.
    const std::size_t lastBlank = std::min(line.size() - 1, kLastWhisperBlank);
    std::size_t blank = 0;
    for (std::size_t p = 1; p + 1 <= lastBlank; p = gbk::Next(line, p)) {
        // Requiring p >= 2 rules out an empty name, so "[] hi" is plain. The scan goes on after a
        // match: "[a] b] hi" names "a] b".
        if (gbk::CharLength(line, p) == 1 && line[p] == ']' && line[p + 1] == ' ' && p >= 2)
            blank = p + 1;
    }
    if (blank == 0)
        return kPlain;
    // For "[Tom] hi" the blank is at 5: three bytes from position 1 give "Tom", and erasing six
    // leaves "hi". The name must be taken before the erase shifts the line.
    target = line.substr(1, blank - 2);
    line.erase(0, blank + 1);
    return kWhisper;
}

std::uint8_t CChatHelper::CheckChatFlood(const std::string& text)
{
    return CheckFlood(text, m_lastChatText, m_lastChatTime, 3000, 1000);
}

std::uint8_t CChatHelper::CheckSpeakerFlood(const std::string& text)
{
    return CheckFlood(text, m_lastSpeakerText, m_lastSpeakerTime, 5000, 3000);
}
