/*
 * The house screen's pictures, in the folder "MyHouse": the room in one
 * 800 x 600 picture with its furniture painted in, each piece's faces as
 * the layout's buttons (clear, a warm rim while pointed at, a deeper one
 * while pressed), the name plaques and arrows "HouseButton0.an" to
 * "HouseButton15.an" and the clear "empty.an".
 */
#pragma once

#include <filesystem>

bool WriteHousePictures(const std::filesystem::path& datas);
