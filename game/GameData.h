/*
 * The game-data holders that the engine root creates at start and deletes at
 * exit. Each starts empty; the screens fill them from the server's messages.
 * Those declared here hold nothing yet beyond their registration.
 */
#pragma once

#include "System/Singleton.h"
#include "game/ChannelList.h"
#include "game/ChatHelper.h"
#include "game/FamilyInfo.h"
#include "game/ItemSlotList.h"
#include "game/MailList.h"
#include "game/PlayerMgr.h"
#include "game/RoomState.h"

#include <cstdint>
#include <string>
#include <vector>

class CObjectCache : public TSingleton<CObjectCache> {
public:
    virtual ~CObjectCache();
};

