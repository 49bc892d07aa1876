/*
 * The pictures of the house's dialogs, all in the one folder "MyHouseDlg"
 * that the house loads: the wardrobe, the computer, the music player and
 * the television each bring their own set, and the folder is written once
 * with all of them in its tables.
 */
#pragma once

#include "tools/sampleinstall/SamplePictures.h"

#include <filesystem>
#include <vector>

std::vector<SamplePicture> HouseCabinetDlgPictures();
std::vector<SamplePicture> HouseComputerDlgPictures();
std::vector<SamplePicture> HousePlayerDlgPictures();
std::vector<SamplePicture> HouseTvDlgPictures();

bool WriteHouseDlgPictures(const std::filesystem::path& datas);
