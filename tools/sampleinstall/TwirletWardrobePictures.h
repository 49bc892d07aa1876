/*
 * The desktop companion's wardrobe skin, under "UI_Twirl/WardRobeDlg/" of
 * the archive's "Datas" folder: the panel with the avatar's backdrop, the
 * six item slots and the page box, the canvases the dialog composes on,
 * the three layers of an item cell, and the page, close and confirm
 * buttons in their three states.
 */
#pragma once

#include <filesystem>

bool WriteTwirletWardrobePictures(const std::filesystem::path& datas);
