/*
 * The pictures of the waiting room and its dialogs, written under `datas`:
 * the UI picture folders "Room" ("Room\QelRoom.xml": panes, portrait cards,
 * seat marks by team, scenes, mode and hit-effect icons, buttons) and
 * "RoomDlg" (the song and settings dialog, its menus and the room-name
 * dialog), the local player's arrow "Arrow\arrow.an", the small emblems
 * "Emblem\Emblem_Small.an", an empty "invitedlg" folder that the room loads,
 * the song list's stand-in icons and labels ("Music\Icons\none.png" and
 * "random.png", likewise under "Music\Labels") and the room's loading
 * pictures "LoadingS_1.png" to "LoadingS_4.png" of the "Loading" folder.
 */
#pragma once

#include <filesystem>

bool WriteRoomPictures(const std::filesystem::path& datas);
