/*
 * The game-data holders that the engine root creates at start and deletes at
 * exit. Each starts empty; the screens fill them from the server's messages.
 * They hold nothing yet beyond their registration; the game-core work gives
 * each its data.
 */
#pragma once

#include "System/Singleton.h"

#include <cstdint>

class CObjectCache : public TSingleton<CObjectCache> {
public:
    virtual ~CObjectCache();
};

class CItemSlotList : public TSingleton<CItemSlotList> {
public:
    virtual ~CItemSlotList();
};

class CPlayerMgr : public TSingleton<CPlayerMgr> {
public:
    virtual ~CPlayerMgr();
};

class CFamilyInfo : public TSingleton<CFamilyInfo> {
public:
    virtual ~CFamilyInfo();
};

class CRoomState : public TSingleton<CRoomState> {
public:
    virtual ~CRoomState();
};

class CChatHelper : public TSingleton<CChatHelper> {
public:
    virtual ~CChatHelper();
};

class CChannelList : public TSingleton<CChannelList> {
public:
    virtual ~CChannelList();
};

class CFriendNoticeQueue : public TSingleton<CFriendNoticeQueue> {
public:
    virtual ~CFriendNoticeQueue();
};

class CMailList : public TSingleton<CMailList> {
public:
    virtual ~CMailList();
};

