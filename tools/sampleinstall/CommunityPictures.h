/*
 * The community square's pictures, in the folder "StateCommunity": the
 * square itself in one 800 x 600 picture (sky, lawns, a paved plaza with a
 * fountain, a cottage, a tower, a chapel and in the middle the family hall
 * with its sign, and a signpost back to the lobby at the bottom right),
 * and the hot areas' faces over the family hall and the signpost: clear,
 * with a soft lit frame while the pointer is over them.
 */
#pragma once

#include <filesystem>

bool WriteCommunityPictures(const std::filesystem::path& datas);
