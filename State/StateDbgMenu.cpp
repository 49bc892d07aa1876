#include "State/StateDbgMenu.h"

#if TARNWICK_DEV_SCREENS

#include "2DControl/CtlBase.h"
#include "2DControl/QelUIMgr.h"
#include "System/ArcFile.h"
#include "System/InputMgrDInput.h"
#include "game/StateMgr.h"

#include <algorithm>

namespace {

constexpr std::uint32_t kKeyUp = 200, kKeyDown = 208, kKeyEnter = 28;

struct SItem {
    const char* control;
    std::int32_t screen; // 0: none
};

constexpr SItem kItems[CStateDbgMenu::kItemCount] = {
    {"game", 1}, {"avatar", 17}, {"scene", 0}, {"sound", 18}, {"effect", 19},
};

bool Pressed(std::uint32_t key)
{
    const CInputMgrDInput* input = CInputMgrDInput::GetInstance();
    return input && input->IsKeyPressed(key);
}

} // namespace

void CStateDbgMenu::Initialize()
{
    CQelUIMgr* ui = CQelUIMgr::GetInstance();
    if (!ui)
        return;
    // A screen that handed over with a fade and a wait box (the channel
    // entry of developer builds' test hook) leaves both behind.
    ui->CloseTopDialog();
    if (ui->IsFading())
        ui->ReverseFade();
    ui->EnableMainScreen(true);
    // The viewers leave their own folders current when they go back here.
    SetArcFolder("Datas\\UI.bin");
    ui->CreateMainScreen(kLayout);
    m_arrow = ui->FindControl("arrow");
    MoveArrow();
}

void CStateDbgMenu::MoveArrow()
{
    CQelUIMgr* ui = CQelUIMgr::GetInstance();
    CCtlBase* item = ui ? ui->FindControl(kItems[m_itemIndex].control) : nullptr;
    if (item && m_arrow)
        item->AddChild(m_arrow);
}

void CStateDbgMenu::OnUpdate()
{
    const std::int32_t before = m_itemIndex;
    if (Pressed(kKeyUp))
        --m_itemIndex;
    else if (Pressed(kKeyDown))
        ++m_itemIndex;
    m_itemIndex = std::clamp(m_itemIndex, 0, kItemCount - 1);
    if (m_itemIndex != before)
        MoveArrow();
    if (Pressed(kKeyEnter))
        SetPhase(kLeaving);
}

void CStateDbgMenu::Leave()
{
    const std::int32_t screen = kItems[m_itemIndex].screen;
    if (screen == 0)
        return;
    if (CStateMgr* states = CStateMgr::GetInstance())
        states->ChangeState(screen);
}

#endif // TARNWICK_DEV_SCREENS
