/*
 * Where a tool dialog goes when its window is first made: beside the avatar
 * window (left of it when the right side has no room), level with it for
 * the first, stacked below or above the first for the second and after the
 * first two for the third, unless the player moved one of them or the
 * avatar since. The placement remembers which side the second went to.
 * Wherever that puts it, the dialog stays whole on the screen, and clear of
 * the avatar wherever the screen has room for that.
 */
#pragma once

#include "platform/DeskWindow.h"

struct SPlacedDialog {
    int height = 0;
    bool movedByUser = false;
};

struct SDialogPlacement {
    int stackSide = 0;      // 0 none yet, 1 below, 2 above
    bool avatarMoved = false;
};

// The top-left of a dialog of width x height opened as the openCount-th
// (1 to 3), `first` and `second` being the dialogs opened before it. Clears
// avatarMoved.
void PlaceToolDialog(SDialogPlacement& state, const platform::DeskRect& avatar, int screenWidth, int screenHeight,
                     int width, int height, int openCount, const SPlacedDialog& first, const SPlacedDialog& second,
                     int& x, int& y);
