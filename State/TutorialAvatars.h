/*
 * The four built-in dancers of the tutorials: the choice dialog previews
 * them and the tutorial screen dances the chosen one beside the player.
 */
#pragma once

#include "game/PlayerMgr.h"

inline constexpr int kTutorialCount = 4;

// The record the dancer of tutorial `index` is dressed from; an index
// outside 0 to 3 gives the first tutorial's.
SUserInfo TutorialAvatar(int index);
