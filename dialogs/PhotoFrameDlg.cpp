/*
 * Puts up the modal frame layout without its shade, hides the frame windows it finds and then
 * shows the one the style selects; the destructor takes the layout down.
 */
#include "dialogs/PhotoFrameDlg.h"

#include "2DControl/CtlBase.h"
#include "2DControl/QelUIMgr.h"
#include "dialogs/DialogHelpers.h"
#include "game/ScreenHelpers.h"

#include <string>

CPhotoFrameDlg::CPhotoFrameDlg(std::int32_t style) : m_frameStyle(style) {}

CPhotoFrameDlg::~CPhotoFrameDlg()
{
    if (CQelUIMgr* ui = CQelUIMgr::GetInstance())
        ui->CloseDialogScreen();
}

CCtlBase* CPhotoFrameDlg::GetFrameWindow(int index) const
{
    // An index outside 0 to 2 gives null, so a style of -1 or 3 leaves the frames hidden.
    return index >= 0 && index < kStyles ? m_frameWindows[std::size_t(index)] : nullptr;
}

void CPhotoFrameDlg::Initialize()
{
    dialog_ui::CreateModalScreen(kLayout);
    if (CQelUIMgr* ui = CQelUIMgr::GetInstance())
        ui->ShowDialogShade(false);
    for (int i = 0; i < kStyles; ++i) {
        CCtlBase* window = screen_ui::Find("PhotoWin" + std::to_string(i + 1));
        if (window)
            window->SetVisible(false);
        m_frameWindows[std::size_t(i)] = window;
    }
    if (CCtlBase* shown = GetFrameWindow(m_frameStyle))
        shown->SetVisible(true);
}
