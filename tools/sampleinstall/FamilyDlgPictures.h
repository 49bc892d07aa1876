/*
 * The pictures of the family window, all in the folder "FamilyDlg": the
 * main pane with its title band, the detail window's pane, the content
 * area, the totals band, the lists' header bands, striped row trays and row
 * lights, the value fields and edit fields, the cards behind the
 * application, the rules and the emblem row, the emblem wells, the scroll
 * bars of the lists and of the emblem row, the tab, part and tick check
 * boxes, the page strips' arrows and page labels, the buttons and the close
 * cross. The fifty emblems are named under "Emblem" in it ("FamilyDlg",
 * "Emblem", "big<n>.an" as the archive joins them), so that loading the
 * one folder brings them: each in two sizes, "Emblem<n>.an" (24 x 24, for
 * list cells) and "big<n>.an" (64 x 64), every one its own shape and colour
 * with its number on it.
 */
#pragma once

#include <filesystem>

bool WriteFamilyDlgPictures(const std::filesystem::path& datas);
