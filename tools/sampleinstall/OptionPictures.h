/*
 * The options dialog's pictures: its panel, tabs, pages, choices, sliders
 * and buttons in the picture folder "OptionDlg", which start-up loads, and
 * the key caps of the 52 keys a lane can take, with the neutral cap of a key
 * that has none, as plain pictures in "UI\lobbydlg\Keys".
 */
#pragma once

#include <filesystem>

bool WriteOptionPictures(const std::filesystem::path& datas);
