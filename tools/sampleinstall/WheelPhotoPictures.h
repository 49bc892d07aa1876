/*
 * The pictures of the men-versus-women prize wheel and of the couples'
 * photo frame, written under `datas`: the folder "GamePlayDlg" (the
 * wheel of six sectors, the shadow and glow behind it, its pointer and its
 * title ribbon, for "GamePlayDlg\TurnPlateDlg.xml") and the folder
 * "PhotoFrameDlg" (the three full-screen frames "PhotoFrame1.an" to
 * "PhotoFrame3.an" with a clear middle, for "PhotoFrameDlg\PhotoFrameDlg.xml").
 *
 * The wheel turns clockwise on the screen by the rotation's angle, so the
 * sector that stops under the pointer at the top after a turn of k sectors
 * is drawn k sectors anticlockwise from the top: the sector of punishment
 * k (0 to 4) there, and the one of no punishment (a turn of -1 sector) one
 * sector clockwise from the top.
 */
#pragma once

#include <filesystem>

bool WriteWheelPhotoPictures(const std::filesystem::path& datas);
