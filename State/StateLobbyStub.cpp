#include "State/StateLobbyStub.h"

#include "2DControl/CtlStatic.h"
#include "2DControl/Delegate.h"
#include "2DControl/QelUIMgr.h"
#include "System/UIPicMgr.h"
#include "game/StateId.h"
#include "game/StateMgr.h"
#include "platform/Gbk.h"

void CStateLobbyStub::Initialize()
{
    CQelUIMgr* ui = CQelUIMgr::GetInstance();
    if (!ui)
        return;
    // No layout yet: an empty main layer with the one-pixel control that
    // hears Escape, as a layout would have.
    ui->ClearMainScreen();
    if (CCtlStatic* root = ui->GetLayer(IUIMgr::kMainLayer)) {
        auto* escape = new CCtlStatic;
        const RECT pixel{0, 0, 1, 1};
        escape->Create(nullptr, &pixel, root, 0);
        escape->GetKeyUpList().Add(MakeDelegate(ui, &CQelUIMgr::OnScreenKeyUp));
    }
    ui->EnableMainScreen(true);
    if (ui->IsFading())
        ui->ReverseFade();
    ui->CreateMessageBox(1, 0);
    ui->SetMessageBoxText(gbk::FromUtf8("游戏大厅还没有加入这个版本的客户端"));
}

void CStateLobbyStub::Leave()
{
    // The server selection kept its pictures for the lobby; anywhere else
    // they go.
    const CStateMgr* states = CStateMgr::GetInstance();
    if (!states || states->GetCurrentStateId() != kStateLobbySel)
        if (CUIPicMgr* pictures = CUIPicMgr::GetInstance())
            pictures->UnloadPics("lobbysel\\");
}

void CStateLobbyStub::OnEscape()
{
    if (!m_change.IsPending())
        m_change.Request(kStateLobbySel, true);
}
