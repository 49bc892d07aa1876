#include "State/StateDbgMenu.h"

#if TARNWICK_DEV_SCREENS

#include "2DControl/CtlBase.h"
#include "2DControl/QelUIMgr.h"
#include "Note/Replay.h"
#include "System/ArcFile.h"
#include "System/GameConfig.h"
#include "System/InputMgrDInput.h"
#include "game/ScreenHelpers.h"
#include "game/StateId.h"
#include "game/StateMgr.h"
#include "platform/FileSystem.h"
#include "platform/Gbk.h"

#include <algorithm>
#include <string>
#include <utility>

namespace {

constexpr std::uint32_t kKeyUp = 200, kKeyDown = 208, kKeyEnter = 28;

struct SItem {
    const char* control;
    std::int32_t screen; // 0: none
};

constexpr SItem kItems[CStateDbgMenu::kItemCount] = {
    {"game", 1}, {"avatar", 17}, {"scene", 0}, {"sound", 18}, {"effect", 19}, {"replay", kStateReplay},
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
    // A box over the menu takes the keys.
    if (const CQelUIMgr* ui = CQelUIMgr::GetInstance(); ui && ui->IsMessageBoxShown())
        return;
    const std::int32_t before = m_itemIndex;
    if (Pressed(kKeyUp))
        --m_itemIndex;
    else if (Pressed(kKeyDown))
        ++m_itemIndex;
    m_itemIndex = std::clamp(m_itemIndex, 0, kItemCount - 1);
    if (m_itemIndex != before)
        MoveArrow();
    if (!Pressed(kKeyEnter))
        return;
    // An item that leads nowhere, or to a screen the state manager will not
    // take now (the chart test while disconnected), keeps the menu: left
    // for a screen that never comes, it would take no key again.
    const CStateMgr* states = CStateMgr::GetInstance();
    if (kItems[m_itemIndex].screen == 0 || !states || !states->Accepts(kItems[m_itemIndex].screen))
        return;
    if (kItems[m_itemIndex].screen == kStateReplay) {
        const std::string replay = NewestReplay();
        if (replay.empty()) {
            screen_ui::ShowBox(1, gbk::FromUtf8("录像文件夹里没有录像。"));
            return;
        }
        if (CGameConfig* config = CGameConfig::GetInstance())
            config->m_replayName = replay;
    }
    SetPhase(kLeaving);
}

std::string CStateDbgMenu::NewestReplay()
{
    // Twelve digits of the date, then the number Save gave a second's later
    // replays.
    const auto key = [](const std::string& name) {
        const std::size_t stem = name.find_first_of("_.");
        const int n = name[stem] == '_' ? std::stoi(name.substr(stem + 1)) : 1;
        return std::make_pair(name.substr(0, stem), n);
    };
    std::string newest;
    for (const std::string& name : platform::ListFiles(kReplayFolder))
        if (IsReplayFileName(name) && (newest.empty() || key(newest) < key(name)))
            newest = name;
    return newest;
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
