/*
 * The pictures of the new-character dialog, written under `datas` into the
 * UI picture folder "NewPlayerDlg" ("NewPlayerDlg\NewPlayerDlg.xml"): the
 * dialog's pane, the lit well the turning figure stands in, the nickname
 * plate, the six rows' choice fields and round arrows, and the OK button,
 * in the teal glass of the server selection it opens over.
 */
#pragma once

#include "platform/Image.h"

#include <filesystem>

bool WriteNewPlayerPictures(const std::filesystem::path& datas);

// The teal glass pane of the dialogs over the server selection, with a lit
// title band from 6 to 32 pixels down; the tutorial choice shares it.
platform::Image TealDialogPane(int w, int h);
