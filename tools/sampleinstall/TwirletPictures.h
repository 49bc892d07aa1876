/*
 * The desktop companion's skins, PNG files under "UI_Twirl/" of the
 * archive's "Datas" folder: the login dialog, the notice box with its
 * buttons and tick box, the tray menu's background and the window and
 * tray icons.
 */
#pragma once

#include <filesystem>

bool WriteTwirletPictures(const std::filesystem::path& datas);
