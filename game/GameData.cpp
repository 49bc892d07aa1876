#include "game/GameData.h"

#include "System/GameConfig.h"

CObjectCache::~CObjectCache() = default;
CItemSlotList::~CItemSlotList() = default;
CPlayerMgr::~CPlayerMgr() = default;
CFamilyInfo::~CFamilyInfo() = default;
CRoomState::~CRoomState() = default;
CChatHelper::~CChatHelper() = default;
CChannelList::~CChannelList() = default;
CFriendNoticeQueue::~CFriendNoticeQueue() = default;
CMailList::~CMailList() = default;
CBulletinBoard::~CBulletinBoard() = default;
CBanner::~CBanner() = default;

void CBulletinBoard::Init() {}
void CBulletinBoard::Draw() {}
void CBanner::Init() {}
void CBanner::Draw() {}
void CBanner::Shutdown() {}
