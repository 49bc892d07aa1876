/*
 * The room's speech bubbles for the sample installation: the picture
 * folder "Bubble2\" with every bubble size's pictures and hit masks.
 */
#pragma once

#include <filesystem>

bool WriteBubblePictures(const std::filesystem::path& datas);
