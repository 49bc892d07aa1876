#include "Twirlet/DialogPlacement.h"

#include <algorithm>

void PlaceToolDialog(SDialogPlacement& state, const platform::DeskRect& avatar, int screenWidth, int screenHeight,
                     int width, int height, int openCount, const SPlacedDialog& first, const SPlacedDialog& second,
                     int& x, int& y)
{
    const platform::DeskRect& r = avatar;
    const int h = height;
    x = r.right;
    if (x + width >= screenWidth)
        x = r.left - width;
    y = r.top;
    if (openCount == 2) {
        if (!state.avatarMoved && !first.movedByUser) {
            y = r.top + first.height;
            if (y + h < screenHeight) {
                state.stackSide = 1;
            } else {
                y = r.top - h;
                state.stackSide = 2;
            }
        }
    } else if (openCount == 3) {
        const int h1 = first.height, h2 = second.height;
        if (state.avatarMoved) {
            y = r.top;
        } else if (first.movedByUser) {
            y = (second.movedByUser || h < h1) ? r.top : r.top + h1 - h;
        } else if (second.movedByUser) {
            y = r.top + h1;
            if (y + h >= screenHeight)
                y = r.top - h;
        } else if (state.stackSide == 1) {
            y = r.top + h1 + h2;
            if (y + h >= screenHeight)
                y = r.top - h;
        } else {
            y = r.top + h1;
            if (y + h >= screenHeight)
                y = r.top - h2 - h;
        }
    }
    // Left of a centred avatar or above it the rule leaves the wide dialogs
    // partly off the screen, with their title and buttons out of reach: the
    // dialog is moved in as far as it has to be, its top-left corner first.
    x = std::max(0, std::min(x, screenWidth - width));
    y = std::max(0, std::min(y, screenHeight - height));
    state.avatarMoved = false;
}
