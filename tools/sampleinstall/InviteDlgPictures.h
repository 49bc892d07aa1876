/*
 * The pictures of the room's invitation dialog and the lobby's two friend
 * dialogs: the folder "invitedlg" (the invitation's violet pane, its tabs,
 * column header, list tray, row light, scroll bar, buttons, close cross and
 * the list's male and female marks "InviteDlg27.an" and "InviteDlg28.an"),
 * and under "lobbydlg" the folders "FriendNoticeDlg" (the notice's pane,
 * its two figures and heart, a rule and the buttons) and "AddFriendDlg"
 * (its pane, a figure with a plus, the nickname field and the buttons),
 * each with its own tables, as the friend dialogs load them.
 */
#pragma once

#include <filesystem>

bool WriteInviteDlgPictures(const std::filesystem::path& datas);
