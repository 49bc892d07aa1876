/*
 * The companion's options window, PNG files under "UI_Twirl/OptionDlg/" of
 * the archive's "Datas" folder: the panel with its labels, the check box
 * in its two states, the volume track and its thumb, and the defaults,
 * save, cancel and close buttons in their three states.
 */
#pragma once

#include <filesystem>

bool WriteTwirletOptionPictures(const std::filesystem::path& datas);
