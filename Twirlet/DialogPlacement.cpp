#include "Twirlet/DialogPlacement.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Towards low first: a dialog larger than the screen keeps its top-left.
int Clamp(int value, int low, int high) { return std::max(low, std::min(value, high)); }

long long Overlap(const platform::DeskRect& r, int x, int y, int width, int height)
{
    const long long w = std::min(r.right, x + width) - std::max(r.left, x);
    const long long h = std::min(r.bottom, y + height) - std::max(r.top, y);
    return w > 0 && h > 0 ? w * h : 0;
}

} // namespace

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
    x = Clamp(x, 0, screenWidth - width);
    y = Clamp(y, 0, screenHeight - height);
    // Moved in, it can land under the avatar, which stays on top of it and
    // takes its clicks: it goes where the avatar covers least of it, nothing
    // where the screen has room beside, above or below the avatar. Where
    // some must be covered, the avatar takes the dialog's left edge rather
    // than its right, where the tool dialogs have their close and page
    // buttons; of the places alike, the one nearest the rule's.
    if (Overlap(avatar, x, y, width, height) > 0) {
        const int xs[] = {x, avatar.right, avatar.left - width, 0, screenWidth - width};
        const int ys[] = {y, avatar.bottom, avatar.top - height, 0, screenHeight - height};
        const int ruleX = x, ruleY = y;
        long long bestArea = 0;
        bool bestLeftEdge = false;
        int bestDistance = 0;
        bool found = false;
        for (const int cx : xs) {
            for (const int cy : ys) {
                const int px = Clamp(cx, 0, screenWidth - width), py = Clamp(cy, 0, screenHeight - height);
                const long long area = Overlap(avatar, px, py, width, height);
                const bool leftEdge = area > 0 && px + width / 2 > (avatar.left + avatar.right) / 2;
                const int distance = std::abs(px - ruleX) + std::abs(py - ruleY);
                const bool better = !found || area < bestArea ||
                                    (area == bestArea && leftEdge != bestLeftEdge && leftEdge) ||
                                    (area == bestArea && leftEdge == bestLeftEdge && distance < bestDistance);
                if (better) {
                    found = true;
                    bestArea = area;
                    bestLeftEdge = leftEdge;
                    bestDistance = distance;
                    x = px;
                    y = py;
                }
            }
        }
    }
    state.avatarMoved = false;
}
