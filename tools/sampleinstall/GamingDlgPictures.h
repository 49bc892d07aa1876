/*
 * The lottery's pictures, in the folder "GamingDlg".
 */
#pragma once

#include <filesystem>

bool WriteGamingDlgPictures(const std::filesystem::path& datas);
