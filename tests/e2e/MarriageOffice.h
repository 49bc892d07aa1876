/*
 * The marriage office of the community square as the end-to-end tests
 * click it: the places of the square's chapel and of the office's pages,
 * and the parts of the screen their pictures take.
 */
#pragma once

#include "tests/e2e/GameClient.h"

#include <cstdint>

namespace e2e::office {

// The lobby's community button and the square's wedding chapel.
inline constexpr int kCommunityX = 467, kCommunityY = 26;
inline constexpr int kChapelX = 402, kChapelY = 220;
// The OK (or Yes) of a two-button box.
inline constexpr int kBoxOkX = 344, kBoxOkY = 367;
// The main page's buttons: the notes in the left column, the states' own
// in the right (proposing or divorcing in the first row, the pending
// proposal or the ring change in the second, the pending divorce in the
// third).
inline constexpr int kNotesX = 417, kStateButtonsX = 603;
inline int ButtonRowY(int row) { return 204 + 80 * row; }
// The writing pages' receiver, text, friend picker and ring button, the
// picker's first row, the ring list's first entry and the step between
// entries; the pages' back, send and the main page's way out.
inline constexpr int kReceiverX = 440, kReceiverY = 181, kTextX = 480, kTextY = 300;
inline constexpr int kFriendButtonX = 628, kFriendButtonY = 180, kFriendRowX = 480, kFriendRowY = 209;
inline constexpr int kRingButtonX = 628, kRingButtonY = 212;
inline constexpr int kRingEntryX = 492, kRingEntryY = 238, kRingEntryStep = 24;
inline constexpr int kBackX = 420, kSendX = 528, kLeaveX = 510, kPageButtonsY = 503;
// The pending proposal's cancel button, and the pending divorce's a row
// under it.
inline constexpr int kCancelX = 658, kCancelY = 217, kCancelStep = 40;

// The page at the right with the pending applications' buttons, and the
// buttons along the bottom, where the fox does not dance.
inline platform::Image Page(Player& p) { return p.Shot(316, 112, 388, 410); }
// A message box's whole text.
inline platform::Image Box(Player& p) { return p.Shot(264, 248, 272, 88); }
// The whole window, and its fox's stage in it.
inline platform::Image Window(Player& p) { return p.Shot(80, 64, 640, 472); }
inline constexpr std::uint32_t kStageX = 16, kStageY = 48, kStageW = 208, kStageH = 308;

// The entry at x, y of the list that the button at bx, by drops down,
// clicked once the list stands there: a loaded client draws it a while after
// the button's click, and a click before then lands on the page beneath.
// Whether the list came. The entry's place shows the page's field or label
// beneath until the list's row and its text cover it.
inline bool ChooseFromList(Player& p, int bx, int by, int x, int y,
                           bool (*leftOut)(std::uint32_t, std::uint32_t) = nullptr)
{
    const auto place = [&] { return p.Shot(x - 40, y - 8, 80, 16); };
    const platform::Image page = place();
    p.Click(bx, by);
    if (!Within(10s, [&] { return PixelsOff(page, place(), leftOut) > 30; }))
        return false;
    p.Click(x, y);
    return true;
}

} // namespace e2e::office
