#include "game/GameData.h"

#include "System/GameConfig.h"

CObjectCache::~CObjectCache() = default;
CFamilyInfo::~CFamilyInfo() = default;
CChatHelper::~CChatHelper() = default;
CFriendNoticeQueue::~CFriendNoticeQueue() = default;
CMailList::~CMailList() = default;

