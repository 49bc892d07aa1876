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
    WipeText(out);
    CEditCore* core = box ? box->GetEditCore() : nullptr;
    if (!core)
        return;
    if (const char* text = core->GetText())
        out.assign(text);
    if (wipe)
        core->SetText(nullptr);
}

} // namespace dialog_ui
