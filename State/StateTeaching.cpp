// The tutorial screen's life cycle: the loading picture, the picture
// folders, the layout, the dance-script thread, the song's set-up, drawing
// and leaving. The frame, the judgements and the report are in
// StateTeachingPlay.cpp.
#include "State/StateTeaching.h"

#include "2DControl/CtlBase.h"
#include "2DControl/Delegate.h"
#include "2DControl/MessageBoxDlg.h"
#include "2DControl/QelUIMgr.h"
#include "Note/NoteLoadText.h"
#include "Note/NotePlayer.h"
#include "State/StateGameplay.h"
#include "State/TeachingDlg.h"
#include "State/TutorialAvatars.h"
#include "System/ArcFile.h"
#include "System/BillboardSet.h"
#include "System/Camera.h"
#include "System/CameraMgr.h"
#include "System/GameConfig.h"
#include "System/Light.h"
#include "System/QelException.h"
#include "System/RenderQueue.h"
#include "System/RenderSysD3D.h"
#include "System/Timer.h"
#include "System/UIPicMgr.h"
#include "game/ScreenHelpers.h"
#include "platform/Clock.h"
#include "platform/Gbk.h"
#include "platform/PathResolver.h"
#include "sound/SoundMgr.h"
#include "world/Avatar.h"
#include "world/DanceScript.h"
#include "world/Dancer.h"
#include "world/MotionMgr.h"

#include <exception>
#include <limits>

namespace {

using screen_ui::Find;

constexpr std::uint32_t kDanceWaitMs = 100;
// The tutorial screen's own pictures; "arrow\\" holds the note field's.
constexpr const char* kTeachingFolder = "Teaching\\";
constexpr const char* kArrowFolder = "arrow\\";
constexpr const char* kLoadingPicture = "Loading_9.png";
constexpr int kScrollSpeed = 1;

// The board's place, from the tutor's place on the stage and in the stage's
// frame: to the upper right of the tutor's head, beside the lanes, and far
// enough back that the whole board shows in the window.
constexpr float kBoardX = 54, kBoardY = 112, kBoardZ = 155;

std::uint32_t FrameNow()
{
    const CFrameTimer* timer = CFrameTimer::GetInstance();
    return timer ? timer->GetNow() : 0;
}

void Hang(CSceneNode* node)
{
    CRenderQueue* queue = CRenderQueue::GetInstance();
    if (node && queue && queue->GetRoot())
        queue->GetRoot()->AddChild(node);
}

// What the player is told of a file of the tutorial that is not there.
std::string MissingText(const std::string& file)
{
    return NoteLoadText(NoteLoadResult{NoteLoadError::kNoFile}, file);
}

} // namespace

// ---- Rules ----

bool CStateTeaching::Passes(const SCounts& counts)
{
    const std::uint64_t hits = std::uint64_t(counts.perfect) + counts.great;
    const std::uint64_t all = hits + counts.bad + counts.miss;
    return all > 0 && 5 * hits >= 4 * all;
}

float CStateTeaching::Accuracy(const SCounts& counts)
{
    const std::uint64_t hits = std::uint64_t(counts.perfect) + counts.great;
    const std::uint64_t all = hits + counts.bad + counts.miss;
    // Exactly 1 when nothing was missed, however many judgements there were.
    if (hits == all)
        return 1.0f;
    return float(double(hits) / double(all));
}

int CStateTeaching::IntroFrame(int index)
{
    static constexpr int kIntroFrames[kTutorialCount] = {0, 4, 7, 10};
    return index >= 0 && index < kTutorialCount ? kIntroFrames[index] : kIntroFrames[0];
}

// ---- Life cycle ----

CStateTeaching::CStateTeaching()
{
    m_createdStamp = FrameNow();
    LoadLoadingPicture();
}

CStateTeaching::~CStateTeaching()
{
    JoinDanceThread();
    // A screen dropped without being left (the program ends) lets its
    // figure go before the scene under it.
    m_dancer.reset();
    m_notePlayer.reset();
    delete m_light;
    if (CTextureMgr* textures = CTextureMgr::GetInstance())
        for (const TextureHandle picture : m_loadingPictures)
            textures->Release(picture);
}

void CStateTeaching::LoadLoadingPicture()
{
    CTextureMgr* textures = CTextureMgr::GetInstance();
    if (!textures)
        return;
    SetArcFolder("Datas\\Loading.bin");
    if (const TextureHandle picture = textures->Load(kLoadingPicture, 1, true, false))
        m_loadingPictures.push_back(picture);
    ClearArcFolder();
}

void CStateTeaching::PreLoad()
{
    CUIPicMgr* pictures = CUIPicMgr::GetInstance();
    if (!pictures)
        return;
    pictures->LoadPics(kTeachingFolder);
    pictures->LoadPics(kArrowFolder);
    m_picturesLoaded = 1;
}

void CStateTeaching::Load2DInterface()
{
    CQelUIMgr* ui = CQelUIMgr::GetInstance();
    if (!ui)
        return;
    SetArcFolder("Datas\\Ui.bin");
    ui->CreateMainScreen(kLayout);
    if ((m_left = Find("left")))
        m_left->GetClickList().Add(MakeDelegate(this, &CStateTeaching::OnLeaveClick));
}

void CStateTeaching::Initialize()
{
    const CGameConfig* config = CGameConfig::GetInstance();
    m_tutorial = config && config->m_tutorialIndex < kTutorialCount ? config->m_tutorialIndex : 0;
    m_songName = "vykm" + std::to_string(m_tutorial);
    if (CRenderQueue* queue = CRenderQueue::GetInstance())
        queue->ClearScene();
    if (CQelUIMgr* ui = CQelUIMgr::GetInstance()) {
        ui->CloseTopDialog();
        ui->StopFade();
        // The server selection shut the main layer for its fade.
        ui->EnableMainScreen(true);
    }
    m_danceLoad.Start(m_songName + ".dps", true);
    // The tutorial's lanes, only while it runs: the player's own come back
    // when the screen is left.
    if (CGameConfig* settings = CGameConfig::GetInstance()) {
        m_savedNotePadAlpha = settings->GetNotePadAlpha();
        m_savedNotePadCentred = settings->GetOptionsBlock().notePadLeft;
        m_settingsSaved = 1;
        settings->SetNotePadAlpha(255);
        settings->SetNotePadCentred(0);
    }
}

std::uint32_t CStateTeaching::WaitLoading()
{
    if (!m_danceLoad.IsRunning())
        return 0;
    if (m_danceLoad.Wait(kDanceWaitMs) != 0)
        return 1;
    m_script = m_danceLoad.Take();
    m_scriptMissing = m_danceLoad.IsMissing() ? 1 : 0;
    return 0;
}

void CStateTeaching::JoinDanceThread() { m_danceLoad.Join(); }

bool CStateTeaching::IsBusy() const
{
    return IsLoadingThreadRunning() || m_danceLoad.IsRunning() || (m_step == kStepSetUp && !m_refused);
}

void CStateTeaching::DrawLoading() { DrawLoadingPicture(0, 1, 4); }

// ---- Set-up ----

bool CStateTeaching::SetUp()
{
    if (m_scriptMissing) {
        Refuse(MissingText(m_songName + ".dps"));
        return false;
    }
    const std::string music = "music\\" + m_songName + ".ogg";
    if (!platform::ResolveInstallPath(music)) {
        Refuse(MissingText(m_songName + ".ogg"));
        return false;
    }
    m_notePlayer = std::make_unique<CNotePlayer>();
    CNewNote& engine = m_notePlayer->GetEngine();
    engine.SetScrollSpeed(kScrollSpeed);
    const NoteLoadResult loaded = engine.LoadNote("Music\\" + m_songName + ".gn");
    if (!loaded) {
        Refuse(NoteLoadText(loaded, m_songName + ".gn"));
        return false;
    }
    const auto unit =
        CStateGameplay::MsPerUnit(engine.GetLengthValue(), engine.GetBarCount(), m_script ? m_script->headerValue : 0);
    if (!unit) {
        // Dance data that gives a section no length cannot time the tutor.
        Refuse(gbk::FromUtf8("歌曲的舞蹈数据已损坏，请重新下载这首歌曲。"));
        return false;
    }
    m_msPerUnit = *unit;
    m_testLog.Open(engine);

    SetArcFolder("Datas\\UI.bin");
    m_boardFrames.clear();
    if (CUIPicMgr* pictures = CUIPicMgr::GetInstance())
        pictures->GetPic(kBoardPicture, &m_boardFrames);
    m_light = new CLight;
    m_light->m_kind = CLight::kDirectional;
    m_light->m_direction = {-1, -1, 1};
    m_light->m_diffuse = {1, 1, 1, 1};
    m_light->m_visible = true;
    Hang(m_light);
    MakeDancer();
    if (CSoundMgr* sound = CSoundMgr::GetInstance())
        sound->PlaySong(music);
    return true;
}

void CStateTeaching::MakeDancer()
{
    const SUserInfo tutor = TutorialAvatar(m_tutorial);
    SetArcFolder("Datas\\Avatar.bin");
    CAvatar* avatar = CreateAvatar(tutor);
    ClearArcFolder();
    m_dancer = std::make_unique<CDancer>(tutor.sex ? 1 : 0, avatar);
    m_dancer->PlayIdle();
    if (avatar) {
        m_board = CBillboardSet::Create();
        m_board->CreateBillboard({0, 0, 0}, kBoardWidth, kBoardHeight);
        m_board->m_blendSrc = kBlendSrcAlpha;
        m_board->m_blendDest = kBlendInvSrcAlpha;
        // The tutor's dance sweeps the stage from the lanes to the window's
        // edge and up to the board: drawn after the whole scene and over it,
        // the board's words stay in front of the tutor wherever it dances.
        m_board->m_bucket = 3;
        m_board->m_depthTest = false;
        m_board->m_depthWrite = false;
        m_board->m_visible = true;
        // Hung from the tutor's place rather than from its dancing hips,
        // which sway it under the lanes and out of the window, and not
        // turned with the figure: the board stays where it was put.
        m_board->m_ignoreParent = true;
        m_board->SetObjectPosition(m_dancer->walkPosition + D3DXVECTOR3(kBoardX, kBoardY, kBoardZ));
        avatar->AddChild(m_board);
        ShowBoard(IntroFrame(m_tutorial));
        Hang(avatar);
    }
    m_dancer->Update();
}

void CStateTeaching::ShowBoard(int frame)
{
    m_boardFrame = frame;
    if (m_board && frame >= 0 && std::size_t(frame) < m_boardFrames.size())
        m_board->SetTexture(m_boardFrames[std::size_t(frame)]);
}

void CStateTeaching::Refuse(const std::string& text)
{
    m_refused = 1;
    screen_ui::ShowBox(1, text);
    CQelUIMgr* ui = CQelUIMgr::GetInstance();
    if (CMessageBoxDlg* box = ui ? ui->GetMessageBox() : nullptr)
        box->GetResultList().Add(MakeDelegate(this, &CStateTeaching::OnRefusedBoxClosed));
    else
        OnLeave();
}

void CStateTeaching::OnRefusedBoxClosed(int) { OnLeave(); }

// ---- Drawing and leaving ----

void CStateTeaching::Render()
{
    if (m_setUpDone && m_notePlayer)
        m_notePlayer->Render(true);
}

void CStateTeaching::Leave()
{
    JoinDanceThread();
    if (CCameraMgr* manager = CCameraMgr::GetInstance()) {
        manager->Reset();
        manager->ClearCameras();
    }
    if (CSoundMgr* sound = CSoundMgr::GetInstance())
        sound->StopSong();
    if (CCameraMgr* manager = CCameraMgr::GetInstance())
        manager->ChangeCamera(&manager->GetDefaultCamera());
    m_camera.reset();
    m_board = nullptr;
    m_dancer.reset();
    m_notePlayer.reset();
    if (CMotionMgr* motions = CMotionMgr::GetInstance())
        motions->ReleaseDanceMotions();
    m_script.reset();
    if (m_light) {
        delete m_light;
        m_light = nullptr;
    }
    if (CUIPicMgr* pictures = CUIPicMgr::GetInstance(); pictures && m_picturesLoaded) {
        pictures->UnloadPics(kTeachingFolder);
        // Loaded for this screen alone: kept, each visit would add a load.
        pictures->UnloadPics(kArrowFolder);
        m_picturesLoaded = 0;
    }
    if (CGameConfig* settings = CGameConfig::GetInstance(); settings && m_settingsSaved) {
        settings->SetNotePadAlpha(m_savedNotePadAlpha);
        settings->SetNotePadCentred(m_savedNotePadCentred);
        m_settingsSaved = 0;
    }
    tutorial_keys::Restore();
}
