/*
 * The shop screen's pictures: the folder "shop" (the screen's back, the
 * top bar with its tabs and exits, the category bar, the fitting room and
 * its money box, the card panel with the style buttons, the item and set
 * cards with their preview wells, badges and buttons, the currency buttons
 * and the scroll bar), the folder "Item2D_Pack_In_Shop" with the shop's
 * pictures of the 2D pack items, and the dress-table rows that give the
 * demo catalogue's goods a model. Written after the other writers of
 * "dress.txt", whose rows it keeps.
 */
#pragma once

#include "platform/Image.h"

#include <filesystem>

bool WriteShopPictures(const std::filesystem::path& datas);

// The 2D picture of the little wings pendant (item 200001), which the shop
// and the mailbox's attachment show.
platform::Image WingsPendantPicture();
