/*
 * The pictures of the channel lobby's layouts, written into the picture
 * folder "Lobby" of the UI archive folder under `datas`.
 */
#pragma once

#include <filesystem>

bool WriteLobbyPictures(const std::filesystem::path& datas);

// The players' banners that scroll over the top left of every screen but
// song play: "Item2D_Pack\BannerBack1.an" to "BannerBack5.an" (the ribbon
// of each kind) and "BannerScroll1.an" to "BannerScroll5.an" (its emblem),
// with the folder's other pictures: the pendant a mail shows and the rings.
bool WriteBannerPictures(const std::filesystem::path& datas);
