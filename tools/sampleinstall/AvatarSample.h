/*
 * The avatar and motion parts of the sample installation, written under
 * `datas`: the "Avatar" folder (skeletons, bodies, items of every slot kind
 * for both sexes, skin and blink textures, the shop mannequins), the 3D item
 * folder "daoju", the dress table "dress.txt", and the "Motion" folder with
 * every motion the motion library's groups name and the sample dances.
 */
#pragma once

#include <filesystem>

bool WriteSampleAvatar(const std::filesystem::path& datas);
bool WriteSampleMotions(const std::filesystem::path& datas);
