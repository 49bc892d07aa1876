#include "State/StateCommunity.h"

#include "2DControl/CtlBase.h"
#include "2DControl/Delegate.h"
#include "2DControl/QelUIMgr.h"
#include "Lerko/Msg.h"
#include "System/ArcFile.h"
#include "System/UIPicMgr.h"
#include "dialogs/FamilyDlg.h"
#include "game/ScreenHelpers.h"
#include "game/StateId.h"

namespace {

// The square's own pictures and the family window's; the other buildings'
// dialogs bring theirs when they come.
constexpr const char* kPictureFolders[] = {"StateCommunity\\", "FamilyDlg\\"};

} // namespace

CStateCommunity::~CStateCommunity() { DeleteDialogs(); }

void CStateCommunity::PreLoad()
{
    if (CUIPicMgr* pictures = CUIPicMgr::GetInstance())
        for (const char* folder : kPictureFolders)
            pictures->LoadPics(folder);
}

void CStateCommunity::Initialize()
{
    m_change.Cancel();
    CQelUIMgr* ui = CQelUIMgr::GetInstance();
    if (!ui)
        return;
    SetArcFolder("Datas\\UI.bin");
    ui->CreateMainScreen(kLayout);
    ui->CloseTopDialog();
    m_family = screen_ui::Find("family");
    if (m_family)
        m_family->GetClickList().Add(MakeDelegate(this, &CStateCommunity::OnFamilyClick));
    m_exit = screen_ui::Find("exit");
    if (m_exit)
        m_exit->GetClickList().Add(MakeDelegate(this, &CStateCommunity::OnExitClick));
    ui->ReverseFade();
}

void CStateCommunity::Leave()
{
    DeleteDialogs();
    if (CUIPicMgr* pictures = CUIPicMgr::GetInstance())
        for (const char* folder : kPictureFolders)
            pictures->UnloadPics(folder);
}

void CStateCommunity::DeleteDialogs()
{
    delete m_familyDlg;
    m_familyDlg = nullptr;
}

void CStateCommunity::OnUpdate()
{
    if (m_familyDlg) {
        m_familyDlg->Tick();
        if (m_familyDlg->IsClosed()) {
            delete m_familyDlg;
            m_familyDlg = nullptr;
        }
    }
    m_change.Tick();
}

void CStateCommunity::OnMessage(CMsg& message)
{
    // The same message may have been read before it got here; the window
    // reads it from the payload's start.
    if (m_familyDlg) {
        message.Clear();
        m_familyDlg->OnMessage(message);
    }
}

void CStateCommunity::OnFamilyClick(int, CCtlBase*, std::uint32_t)
{
    if (!m_familyDlg && !m_change.IsPending())
        m_familyDlg = new CFamilyDlg;
}

void CStateCommunity::OnExitClick(int, CCtlBase*, std::uint32_t)
{
    if (m_change.IsPending() || !m_change.Request(kStateLobby, true))
        return;
    screen_ui::ShowBox(0, {});
}

void CStateCommunity::OnEscape() { OnExitClick(0, nullptr, 0); }
