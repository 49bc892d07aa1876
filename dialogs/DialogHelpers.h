/*
 * What the in-game dialogs share beyond the screens' helpers
 * (game/ScreenHelpers.h): building a dialog's layout from the UI archive
 * folder, a question whose OK is answered into the dialog, and taking a
 * box's text so that, for a secret, the box keeps no copy. Each works
 * without the UI manager (nothing is built, asked or read).
 */
#pragma once

#include "2DControl/Delegate.h"
#include "2DControl/EditCore.h"
#include "2DControl/MessageBoxDlg.h"
#include "2DControl/QelUIMgr.h"
#include "dialogs/DialogText.h"
#include "game/ScreenHelpers.h"

#include <string>

class CCtlEdit;

namespace dialog_ui {

// The layout of "Datas\UI.bin" built into the dialog layer with the main
// screen disabled; the caller's archive folder is left as it was.
void CreateModalScreen(const char* layout);

inline constexpr int kQuestionBox = 3;

// A question in a box (OK and Cancel unless `boxType` says otherwise) whose
// result goes to the dialog's `answer`; false when no box could be opened.
// The dialog keeps `answer` while the box may be open and hands it to
// DropConfirmation when it goes first, so that a box outliving it never
// calls into it.
template <class T>
bool AskConfirmation(const std::string& text, T* dialog, void (T::*answer)(int), int boxType = kQuestionBox)
{
    screen_ui::ShowBox(boxType, text);
    CQelUIMgr* ui = CQelUIMgr::GetInstance();
    CMessageBoxDlg* box = ui ? ui->GetMessageBox() : nullptr;
    if (!box)
        return false;
    box->GetResultList().Add(MakeDelegate(dialog, answer));
    return true;
}

template <class T>
void DropConfirmation(T* dialog, void (T::*answer)(int))
{
    CQelUIMgr* ui = CQelUIMgr::GetInstance();
    if (!ui || !answer)
        return;
    if (CMessageBoxDlg* box = ui->GetMessageBox())
        box->GetResultList().Remove(MakeDelegate(dialog, answer));
}

// The box's text into `out` (emptied for a missing box); then, with
// `wipe`, the box is emptied and every byte it held zeroed. Written in place
// so that a secret leaves no temporary copy behind.
void TakeBoxText(CCtlEdit* box, EditText& out, bool wipe);

// A box's text set, or read with what the input method still composes
// committed; nothing and empty for a missing box.
void SetBoxText(CCtlEdit* box, const std::string& text);
std::string BoxText(CCtlEdit* box);

} // namespace dialog_ui
