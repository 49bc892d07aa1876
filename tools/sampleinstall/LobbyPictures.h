/*
 * The pictures of the channel lobby's layouts, written into the picture
 * folder "Lobby" of the UI archive folder under `datas`.
 */
#pragma once

#include <filesystem>

bool WriteLobbyPictures(const std::filesystem::path& datas);
