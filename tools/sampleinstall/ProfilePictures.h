/*
 * The pictures of the player profile, written under `datas`: the dialog's
 * own UI picture folder "PlayerInformationDlg" (pane, pages, tabs, buttons,
 * switches, fields, bars, the honour icon, the dance-mat mark, the 25 MVP
 * badges "PlayerMvp0.an" to "PlayerMvp24.an", the medal slots, the jigsaw
 * boards and their marks, the digits of the piece counts); the twelve
 * medals and the pieces of the eight puzzles in "MatchItems", where the
 * item previews find pictures of such items; the six couple backgrounds
 * "202001_CoupleBack1_B.an"/"..._F.an" to "202006_CoupleBack6_..." and a
 * character background in "Item2D"; and the dress table's rows that name
 * the medal, piece and background items, added after the wardrobe's.
 */
#pragma once

#include <filesystem>

bool WriteProfilePictures(const std::filesystem::path& datas);
