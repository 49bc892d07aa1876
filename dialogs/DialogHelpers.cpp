/*
 * Builds dialog layouts and moves text between edit boxes and strings, treating a missing box or
 * edit core as empty.
 */
#include "dialogs/DialogHelpers.h"

#include "2DControl/CtlEdit.h"
#include "2DControl/QelUIMgr.h"
#include "System/ArcFile.h"

#include <string>

namespace dialog_ui {

void CreateModalScreen(const char* layout)
{
    CQelUIMgr* ui = CQelUIMgr::GetInstance();
    if (!ui)
        return;
    const CArcFolderScope folder("Datas\\UI.bin");
    ui->CreateDialogScreen(layout, true);
}

void TakeBoxText(CCtlEdit* box, EditText& out, bool wipe)
{
    // Wiped before the checks, so no early return leaves the caller with old text.
    WipeText(out);
    CEditCore* core = box ? box->GetEditCore() : nullptr;
    if (!core)
        return;
    // The text is taken before the box is emptied below; the reverse order would lose it.
    if (const char* text = core->GetText())
        out.assign(text);
    if (wipe)
        core->SetText(nullptr);
}

void SetBoxText(CCtlEdit* box, const std::string& text)
{
    if (box && box->GetEditCore())
        box->GetEditCore()->SetText(text.c_str());
}

std::string BoxText(CCtlEdit* box)
{
    const char* text = box && box->GetEditCore() ? box->GetEditCore()->GetText() : nullptr;
    return text ? std::string(text) : std::string();
}

} // namespace dialog_ui
