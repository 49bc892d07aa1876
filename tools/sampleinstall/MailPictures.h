/*
 * The pictures of the mailbox, in the start-up folder "maildlg": its pane,
 * the list's header, tray, row light, selection mark and scroll bar, the
 * read and unread icons "MailDlg26.an" and "MailDlg27.an", the reading pane
 * with the letter papers "MailBG0.an" to "MailBG15.an" by mail kind and the
 * attachment's shelf, well and set picture, and the send window's pane,
 * fields, friend picker and its stationeries "NewMailBG0.an" to
 * "NewMailBG13.an", each the same paper as the mail of its kind.
 */
#pragma once

#include <filesystem>

bool WriteMailPictures(const std::filesystem::path& datas);
