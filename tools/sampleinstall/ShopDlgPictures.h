/*
 * The pictures of the shop's purchase and gift dialogs, in the shop's
 * start-up folder "shopdlg": the four panes, the preview wells, the fields
 * of the price, the payer and the gift's message, the drop buttons of the
 * option and payer lists with their rows, the friend picker with its shade,
 * and the buttons.
 */
#pragma once

#include <filesystem>

bool WriteShopDlgPictures(const std::filesystem::path& datas);
