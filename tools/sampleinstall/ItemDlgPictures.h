/*
 * The item bag's pictures and the sample's items to fill it: the folder
 * "itemdlg" (the bag's night-blue pane and trays, the cell wells and the
 * frames over them, the in-use tag, the page and action buttons, the page
 * digits, the coin marks and the wells of the backgrounds and of the chosen
 * item), and under "daoju" five small 3D items on the item skeleton: a
 * loudspeaker, a radar, a double-score card, a body-shape pill and a
 * coloured pencil, each with its row in "dress.txt". The radar's, the
 * banner's and the invitation cards' windows have their panes and fields,
 * the banner forms' bands, the friend lists and the two cards. Written after the other writers of "dress.txt",
 * whose rows it keeps.
 */
#pragma once

#include <filesystem>

bool WriteItemDlgPictures(const std::filesystem::path& datas);
