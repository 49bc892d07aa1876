/*
 * The game-data holders that the engine root creates at start and deletes at
 * exit. Each starts empty; the screens fill them from the server's messages.
 * They hold nothing yet beyond their registration; the game-core work gives
 * each its data.
 */
#pragma once

#include "System/Singleton.h"

#include <array>
#include <cstdint>
#include <vector>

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

// One song of the song list; only what the server configuration marks.
struct SongEntry {
    std::int32_t id = 0;  // id % 10000 - 1 is the song index
    std::uint8_t newMark = 0;
    std::uint8_t hotMark = 0;
    std::uint8_t recommendedMark = 0;
};

class CSongMgr : public TSingleton<CSongMgr> {
public:
    virtual ~CSongMgr();
    // Loads the song list, then the stored server configuration.
    void Init();
    // The indices into m_allSongs of the songs marked new, hot, recommended.
    void RebuildMarkLists();

    std::vector<SongEntry> m_allSongs;
    std::array<std::vector<SongEntry>, 2> m_groupSongs;
    std::vector<std::int32_t> m_newList;
    std::vector<std::int32_t> m_hotList;
    std::vector<std::int32_t> m_recommendedList;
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

class CBulletinBoard : public TSingleton<CBulletinBoard> {
public:
    virtual ~CBulletinBoard();
    void Init();
    void Draw();
};

class CBanner : public TSingleton<CBanner> {
public:
    virtual ~CBanner();
    void Init();
    void Draw();
    void Shutdown();
};
