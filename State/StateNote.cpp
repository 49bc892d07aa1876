#include "State/StateNote.h"

#if TARNWICK_DEV_SCREENS

#include "2DControl/CtlBase.h"
#include "2DControl/Delegate.h"
#include "2DControl/QelUIMgr.h"
#include "Note/NoteLoadText.h"
#include "Note/NotePlayer.h"
#include "State/NoteFileDlg.h"
#include "State/NoteTestLog.h"
#include "System/ArcFile.h"
#include "System/InputMap.h"
#include "System/InputMgrDInput.h"
#include "System/QelException.h"
#include "System/Timer.h"
#include "System/UIPicMgr.h"
#include "game/RoomState.h"
#include "game/ScreenHelpers.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "sound/SoundMgr.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

// The layout's pictures, which no screen before loads.
constexpr const char* kPictureFolder = "GamePlay\\";

// The room's input mode.
constexpr std::uint8_t kDanceMat = 0, kKeyboard = 1;

// The key map takes the device the server selection chose, as the lobby
// would have set it; the dance mat only while one is plugged in.
void UseChosenDevice()
{
    CRoomState* room = CRoomState::GetInstance();
    const CInputMgrDInput* input = CInputMgrDInput::GetInstance();
    const bool mat = room && room->keyboardMode == kDanceMat && input && input->HasDanceRug();
    if (room)
        room->keyboardMode = mat ? kDanceMat : kKeyboard;
    CInputMap::Get().SetDeviceFilter(mat ? kDanceMatDevice : 0);
}

// The file's own name, without its folder.
std::string BareName(const std::string& name)
{
    const std::size_t slash = name.find_last_of("\\/");
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

} // namespace

CStateNote::CStateNote() = default;

CStateNote::~CStateNote()
{
    m_chooser.reset();
    m_player.reset();
    if (m_picturesLoaded)
        if (CUIPicMgr* pictures = CUIPicMgr::GetInstance())
            pictures->UnloadPics(kPictureFolder);
}

void CStateNote::Initialize()
{
    if (CUIPicMgr* pictures = CUIPicMgr::GetInstance()) {
        pictures->LoadPics(kPictureFolder);
        m_picturesLoaded = true;
    }
    SetArcFolder("Datas\\UI.bin");
    if (CQelUIMgr* ui = CQelUIMgr::GetInstance()) {
        ui->CreateMainScreen(kLayout);
        m_loadButton = ui->FindControl("LoadButton");
        m_playButton = ui->FindControl("PlayButton");
    }
    if (!m_loadButton || !m_playButton)
        THROW_ERROR("%s", "");
    m_loadButton->GetClickList().Add(MakeDelegate(this, &CStateNote::OnLoadClick));
    m_playButton->GetClickList().Add(MakeDelegate(this, &CStateNote::OnPlayClick));
    m_playButton->SetEnabled(false);
    UseChosenDevice();
    m_player = std::make_unique<CNotePlayer>();
    m_testLog.Open(m_player->GetEngine());
}

void CStateNote::OnUpdate()
{
    if (m_chooser) {
        m_chooser->Tick();
        if (m_chooser && m_chooser->IsClosed())
            TakeChoice();
    }
    if (m_player) {
        m_player->Update(true);
        m_testLog.LogClock(m_player->GetEngine());
    }
}

void CStateNote::Render()
{
    if (m_player)
        m_player->Render(true);
}

void CStateNote::OnLoadClick(int, CCtlBase*, std::uint32_t)
{
    if (!m_chooser)
        m_chooser = std::make_unique<CNoteFileDlg>();
}

void CStateNote::TakeChoice()
{
    const std::string choice = m_chooser->GetChoice();
    m_chooser.reset();
    if (choice.empty())
        return;
    if (CSoundMgr* sound = CSoundMgr::GetInstance())
        sound->StopBgm();
    if (LoadChart(choice))
        m_chartName = choice;
    m_playButton->SetEnabled(!m_chartName.empty());
}

bool CStateNote::LoadChart(const std::string& name)
{
    CNewNote& engine = m_player->GetEngine();
    // Whatever played stops; a chart that does not load leaves the one
    // before to play again.
    engine.Reset();
    const NoteLoadResult result = engine.LoadNote(name);
    if (result)
        return true;
    screen_ui::ShowBox(1, NoteLoadText(result, BareName(name)));
    return false;
}

void CStateNote::OnPlayClick(int, CCtlBase*, std::uint32_t)
{
    if (m_chartName.empty() || !m_player)
        return;
    if (CSoundMgr* sound = CSoundMgr::GetInstance())
        sound->StopBgm();
    // The chart is read again, so that a second play starts as fresh as the
    // first: no note is shown as hit before it is played.
    if (!LoadChart(m_chartName)) {
        m_chartName.clear();
        m_playButton->SetEnabled(false);
        return;
    }
    m_player->GetEngine().Start(0);
    m_testLog.Start(m_chartName);
}

#endif // TARNWICK_DEV_SCREENS
