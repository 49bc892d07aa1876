/*
 * The pictures of the tutorial, written under `datas`: the UI picture folder
 * "TeachingDlg" of the tutorial choice ("TeachingDlg\TeachingDlg.xml": the
 * dialog's pane, the four tutorial cards, the lock shade and the passed
 * stamp, the clear hover area over a preview, the buttons, and the picture
 * of the default keys A S W D and the arrows beside the lanes they play),
 * the folder "Teaching" of the tutorial screen ("Teaching\QelGamePlay.xml":
 * the song panel and the leave button, and "Black.an", the fourteen frames
 * of the picture board beside the tutor: each tutorial's instructions, its
 * passed and its failed frame, and the frame shown while the chart runs)
 * and the tutorial's loading picture "Loading_9.png" of the "Loading"
 * folder.
 */
#pragma once

#include <filesystem>

bool WriteTeachingPictures(const std::filesystem::path& datas);
