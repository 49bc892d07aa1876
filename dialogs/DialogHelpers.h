/*
 * What the in-game dialogs share beyond the screens' helpers
 * (game/ScreenHelpers.h): building a dialog's layout from the UI archive
 * folder, and taking a box's text so that, for a secret, the box keeps no
 * copy. Each works without the UI manager (nothing is built, nothing read).
 */
#pragma once

#include "2DControl/EditCore.h"

class CCtlEdit;

namespace dialog_ui {

// The layout of "Datas\UI.bin" built into the dialog layer with the main
// screen disabled; the caller's archive folder is left as it was.
void CreateModalScreen(const char* layout);

// The box's text into `out` (emptied for a missing box); then, with
// `wipe`, the box is emptied and every byte it held zeroed. Written in place
// so that a secret leaves no temporary copy behind.
void TakeBoxText(CCtlEdit* box, EditText& out, bool wipe);

} // namespace dialog_ui
