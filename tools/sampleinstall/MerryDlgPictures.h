/*
 * The marriage office's pictures, in the folder "MerryDlg", and its fox.
 */
#pragma once

#include <filesystem>

bool WriteMerryDlgPictures(const std::filesystem::path& datas);
