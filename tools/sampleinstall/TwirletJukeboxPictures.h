/*
 * The desktop companion's jukebox skin, under "UI_Twirl/SongListDlg/" of the
 * archive's "Datas" folder: the panel with its list frame, coupon label and
 * page box, the canvases the dialog draws its numbers and captions on, the
 * list's tile and check column, and every button of the dialog.
 */
#pragma once

#include <filesystem>

bool WriteTwirletJukeboxPictures(const std::filesystem::path& datas);
