/*
 * The marriage office's pictures, in the folder "MerryDlg", and its fox;
 * the ring items' rows of "dress.txt" and their flat pictures.
 */
#pragma once

#include "tools/sampleinstall/SamplePictures.h"

#include <filesystem>
#include <vector>

bool WriteMerryDlgPictures(const std::filesystem::path& datas);

// The ring items' pictures under the animation names the dress table gives
// them ("1421_ring_.an"), for the game's folder "Item2D_Pack", where the
// bag, the mail and the wardrobe show a ring.
std::vector<SamplePicture> RingItemPictures();
