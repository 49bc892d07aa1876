#include "game/GameData.h"

#include "System/GameConfig.h"

CObjectCache::~CObjectCache() = default;
CItemSlotList::~CItemSlotList() = default;
CPlayerMgr::~CPlayerMgr() = default;
CFamilyInfo::~CFamilyInfo() = default;
CSongMgr::~CSongMgr() = default;
CRoomState::~CRoomState() = default;
CChatHelper::~CChatHelper() = default;
CChannelList::~CChannelList() = default;
CFriendNoticeQueue::~CFriendNoticeQueue() = default;
CMailList::~CMailList() = default;
CBulletinBoard::~CBulletinBoard() = default;
CBanner::~CBanner() = default;

void CSongMgr::Init()
{
    if (CGameConfig* config = CGameConfig::GetInstance())
        config->LoadServerConfig();
}

void CSongMgr::RebuildMarkLists()
{
    m_newList.clear();
    m_hotList.clear();
    m_recommendedList.clear();
    for (std::size_t i = 0; i < m_allSongs.size(); ++i) {
        const SongEntry& song = m_allSongs[i];
        const auto index = static_cast<std::int32_t>(i);
        if (song.newMark != 0)
            m_newList.push_back(index);
        if (song.hotMark != 0)
            m_hotList.push_back(index);
        if (song.recommendedMark != 0)
            m_recommendedList.push_back(index);
    }
}
void CBulletinBoard::Init() {}
void CBulletinBoard::Draw() {}
void CBanner::Init() {}
void CBanner::Draw() {}
void CBanner::Shutdown() {}
