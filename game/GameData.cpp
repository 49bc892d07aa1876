/*
 * Defines the object cache's virtual destructor, which has no work of its own.
 */
#include "game/GameData.h"

#include "System/GameConfig.h"

CObjectCache::~CObjectCache() = default;

