/*
 * The pictures of the lobby's dialogs (the picture folder "lobbydlg", which
 * start-up loads): the quick-join dialog with its eight room-mode icons,
 * each highlighted and plain, the create-room dialog and the password
 * dialog.
 */
#pragma once

#include <filesystem>

bool WriteLobbyDlgPictures(const std::filesystem::path& datas);
