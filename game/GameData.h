/*
 * The game-data holders that the engine root creates at start and deletes at
 * exit. Each starts empty; the screens fill them from the server's messages.
 * Those declared here hold nothing yet beyond their registration.
 */
#pragma once

#include "System/Singleton.h"
#include "game/ChannelList.h"
#include "game/FamilyInfo.h"
#include "game/ItemSlotList.h"
#include "game/MailList.h"
#include "game/PlayerMgr.h"
#include "game/RoomState.h"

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
    std::int32_t lineIndex = 0;      // set by the control that shows it
};

class CObjectCache : public TSingleton<CObjectCache> {
public:
    virtual ~CObjectCache();
};

// The emote table is the program's; finding emotes needs no instance.
class CChatHelper : public TSingleton<CChatHelper> {
public:
    virtual ~CChatHelper();

    // Empties `marks` without deleting what it held (the caller deletes its
    // old marks first) and fills it with a new mark for every occurrence of
    // every emote command in the text, ASCII letters matching in either
    // case, ordered by first byte. Nothing happens without a text or list.
    static void FindEmotes(const char* text, std::vector<SEmoteMark*>* marks);
};
