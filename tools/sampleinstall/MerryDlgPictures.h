/*
 * The marriage office's pictures, in the folder "MerryDlg", and its fox;
 * the ring items' rows of "dress.txt" and their flat pictures.
 */
#pragma once

#include <filesystem>

bool WriteMerryDlgPictures(const std::filesystem::path& datas);
