/*
 * The house screen's pictures, in the folder "MyHouse".
 */
#pragma once

#include <filesystem>

bool WriteHousePictures(const std::filesystem::path& datas);
