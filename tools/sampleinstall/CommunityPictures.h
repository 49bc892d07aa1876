/*
 * The community square's pictures, in the folder "StateCommunity": the
 * square itself is the 3D stage of type 19, so its layout needs only the
 * clear picture of its invisible hot areas.
 */
#pragma once

#include <filesystem>

bool WriteCommunityPictures(const std::filesystem::path& datas);
