#include "System/SysRoot.h"

#include "2DControl/QelUIMgr.h"
#include "State/StateLogin.h"
#include "System/ArcFile.h"
#include "System/CameraMgr.h"
#include "System/FontMgr.h"
#include "System/GameApp.h"
#include "System/HwBufferMgrD3D.h"
#include "System/InputMgrDInput.h"
#include "System/LogMgr.h"
#include "System/RenderSysD3D.h"
#include "System/ResourceMgr.h"
#include "System/TextureMgrD3D.h"
#include "System/TestRate.h"
#include "System/Timer.h"
#include "System/UIPicMgr.h"
#include "System/WindowWnd.h"
#include "game/BGScene.h"
#include "game/Banner.h"
#include "game/GameData.h"
#include "game/GameNetHandler.h"
#include "game/SongMgr.h"
#include "platform/Clock.h"
#include "platform/Window.h"
#include "sound/SoundMgr.h"
#include "sound/SysMusic.h"
#include "world/EffectSys.h"
#include "world/Random.h"

#include <sched.h>

#include <cstdlib>
#include <system_error>

namespace {

constexpr const char* kLogoFolder = "Datas.bin";
constexpr const char* kLogoFile = "logo.png";

// Test hook, inert unless TARNWICK_TEST_FRAME_RATE is set to a number of
// frames a second: then the loop takes a frame no sooner than that period
// after the last one and sleeps until then unless a message comes, so that a
// test machine can run several clients at once where each would otherwise
// draw as fast as its software renderer lets it. Messages are still taken
// the moment they come. The players' clients never set it and draw at once.
std::uint32_t TestFramePeriod()
{
    static const std::uint32_t period = TestPeriodOfRate("TARNWICK_TEST_FRAME_RATE");
    return period;
}

} // namespace

CGlobalState::~CGlobalState() = default;

CSysRoot::CSysRoot() = default;

CSysRoot::~CSysRoot()
{
    JoinPrefetch();
    // After an error the services stay to the end of the process, but no
    // thread of theirs may outlive the process's own shut-down.
    if (auto* net = CGameNetHandler::GetInstance()) {
        net->Disconnect();
        // Disconnect leaves a thread that is still connecting alone.
        net->Shutdown();
    }
    if (m_window) {
        m_window->Destroy();
        delete m_window;
        m_window = nullptr;
    }
    if (m_logMgr) {
        delete m_logMgr;
        m_logMgr = nullptr;
    }
}

int CSysRoot::Run(void* instance)
{
    m_instance = instance;
    CreateSystems();
    Startup1();
    MessageLoop();
    Shutdown();
    return DestroySystems();
}

void CSysRoot::SetActive(bool active)
{
    m_active = active ? 1 : 0;
    if (auto* input = CInputMgrDInput::GetInstance())
        input->OnActivate(active);
}

void CSysRoot::CreateSystems()
{
    m_logMgr = new CLogMgr;
    m_window = new CWindowWnd;
    new CGlobalState;
    new CRenderSysD3D;
    new CNormalTimer;
    new CFrameTimer;
    new CCameraMgr;
    new CGameNetHandler;
    new CInputMgrDInput;
    new CUIPicMgr;
    (new CFontMgr)->SetFactory(new CFontFactoryD3DWin);
    new CQelUIMgr;
    new CResourceMgr;
    new CObjectCache;
    new CItemSlotList;
    new CPlayerMgr;
    new CFamilyInfo;
    new CSysMusic;
    new CSoundMgr;
    new CSongMgr;
    new CEffectSys;
    new CRoomState;
    new CHiResTimer;
    new CChatHelper;
    new CChannelList;
    new CFriendNoticeQueue;
    new CMailList;
    new CBulletinBoard;
    new CBanner;
    new CBoneAttachTable;
    new CCharClass;
}

namespace {

template <class T>
void DeleteInstance()
{
    delete T::GetInstance();
}

} // namespace

int CSysRoot::DestroySystems()
{
    DeleteInstance<CCharClass>();
    DeleteInstance<CBulletinBoard>();
    DeleteInstance<CBanner>();
    DeleteInstance<CMailList>();
    DeleteInstance<CRoomState>();
    DeleteInstance<CItemSlotList>();
    DeleteInstance<CPlayerMgr>();
    DeleteInstance<CFamilyInfo>();
    DeleteInstance<CObjectCache>();
    DeleteInstance<CEffectSys>();
    DeleteInstance<CResourceMgr>();
    DeleteInstance<CQelUIMgr>();
    DeleteInstance<CFontMgr>();
    DeleteInstance<CUIPicMgr>();
    DeleteInstance<CInputMgrDInput>();
    DeleteInstance<CGameNetHandler>();
    DeleteInstance<CCameraMgr>();
    DeleteInstance<CNormalTimer>();
    DeleteInstance<CFrameTimer>();
    DeleteInstance<CRenderSysD3D>();
    delete m_window;
    m_window = nullptr;
    DeleteInstance<CSoundMgr>();
    DeleteInstance<CSongMgr>();
    DeleteInstance<CGlobalState>();
    delete m_logMgr;
    m_logMgr = nullptr;
    // Nothing deleted from here on may log.
    DeleteInstance<CHiResTimer>();
    DeleteInstance<CChatHelper>();
    DeleteInstance<CChannelList>();
    DeleteInstance<CSysMusic>();
    DeleteInstance<CFriendNoticeQueue>();
    DeleteInstance<CBoneAttachTable>();
    return 0;
}

void CSysRoot::Startup1()
{
    if (auto* clock = CNormalTimer::GetInstance())
        clock->Start();

    LOG_EVENT(0, "\xB4\xB0\xBF\xDA\xB3\xF5\xCA\xBC\xBB\xAF"); // "窗口初始化"
    m_window->Initialize();

    LOG_EVENT(0, "\xC8\xAB\xBE\xD6\xD7\xB4\xCC\xAC\xB3\xF5\xCA\xBC\xBB\xAF"); // "全局状态初始化"

    LOG_EVENT(0, "\xE4\xD6\xC8\xBE\xCF\xB5\xCD\xB3\xB3\xF5\xCA\xBC\xBB\xAF"); // "渲染系统初始化"
    CRenderSysD3D::GetInstance()->Initialize();

    LOG_EVENT(0, "\xC9\xE3\xCF\xF1\xBB\xFA\xB9\xDC\xC0\xED\xB3\xF5\xCA\xBC\xBB\xAF"); // "摄像机管理初始化"
    CCameraMgr::GetInstance()->Startup();

    LOG_EVENT(0, "\xCA\xE4\xC8\xEB\xB3\xF5\xCA\xBC\xBB\xAF"); // "输入初始化"
    CInputMgrDInput::GetInstance()->Initialize();

    LOG_EVENT(0, "\xD7\xD6\xCC\xE5\xB9\xDC\xC0\xED\xB3\xF5\xCA\xBC\xBB\xAF"); // "字体管理初始化"
    CFontMgr::GetInstance()->InitDefaultFont();

    LOG_EVENT(0, "\xD7\xCA\xD4\xB4\xB9\xDC\xC0\xED\xB3\xF5\xCA\xBC\xBB\xAF"); // "资源管理初始化"

    LOG_EVENT(0, "\xD3\xCE\xCF\xB7\xB9\xDC\xC0\xED\xB3\xF5\xCA\xBC\xBB\xAF"); // "游戏管理初始化"
    if (auto* game = CGameApp::GetInstance()) {
        game->SetArchiveOpened([this] { StartPrefetch(); });
        game->Init();
        game->SetArchiveOpened(nullptr);
    }

    LOG_EVENT(0, "\xD0\xA7\xB9\xFB\xCF\xB5\xCD\xB3\xB3\xF5\xCA\xBC\xBB\xAF"); // "效果系统初始化"
    CEffectSys::GetInstance()->Init();

    LOG_EVENT(0, "\xB9\xAB\xB8\xE6\xB0\xE5\xB3\xF5\xCA\xBC\xBB\xAF"); // "公告板初始化"
    CBulletinBoard::GetInstance()->Init();

    SetArcFolder(kLogoFolder);
    if (CTextureMgr* textures = CTextureMgr::GetInstance())
        m_logoTexture = textures->Load(kLogoFile, 1, true, false);
    DrawLogo();
}

void CSysRoot::StartPrefetch()
{
    // From the moment the game has opened the archive, while it makes its
    // managers; the first screen is the login.
    CTextureMgr* textures = CTextureMgr::GetInstance();
    CUIPicMgr* pictures = CUIPicMgr::GetInstance();
    if (!textures || !pictures || !CArcFile::IsOpen() || m_prefetch.joinable())
        return;
    std::vector<std::string> folders = CUIPicMgr::CommonFolders();
    folders.emplace_back(LoginBGSceneFolder());
    folders.emplace_back(CStateLogin::kPictureFolder);
    try {
        m_prefetch = std::thread([textures, pictures, folders = std::move(folders)] {
            // Whatever fails here fails again where it is loaded, and is
            // reported there.
            try {
                SetArcFolder(kLogoFolder);
                textures->Load(kLogoFile, 1, true, true);
                pictures->PrefetchPics(folders);
            } catch (...) {
            }
        });
    } catch (const std::system_error&) {
        // Without the thread the pictures are decoded where they are loaded.
    }
}

void CSysRoot::JoinPrefetch()
{
    if (m_prefetch.joinable())
        m_prefetch.join();
}

void CSysRoot::DrawLogo() { DrawPicturePresented(m_logoTexture, 0, 0, 800, 600); }

void CSysRoot::Startup2()
{
    CSysMusic::GetInstance()->Init();

    LOG_EVENT(0, "\xBD\xE7\xC3\xE6\xD7\xCA\xD4\xB4\xB3\xF5\xCA\xBC\xBB\xAF"); // "界面资源初始化"
    CUIPicMgr::GetInstance()->PreloadCommon();

    LOG_EVENT(0, "\xBD\xE7\xC3\xE6\xB9\xDC\xC0\xED\xB3\xF5\xCA\xBC\xBB\xAF"); // "界面管理初始化"
    CQelUIMgr::GetInstance()->Initialize();

    LOG_EVENT(0, "\xBA\xE1\xB7\xF9\xB3\xF5\xCA\xBC\xBB\xAF"); // "横幅初始化"
    CBanner::GetInstance()->Init();

    LOG_EVENT(0, "\xC9\xF9\xD2\xF4\xC4\xA3\xBF\xE9\xB3\xF5\xCA\xBC\xBB\xAF"); // "声音模块初始化"
    if (!CSoundMgr::GetInstance()->CreateDevice(0x60000000, m_window->GetPlatformWindow().NativeHandle()))
        LOG_EVENT(2, "create sound failed.");
    CSoundMgr::GetInstance()->InitChannels();

    std::srand(platform::TimeGetTime());
    RandomSkip(platform::TimeGetTime());

    LOG_EVENT(0, "\xB8\xE8\xC7\xFA\xB9\xDC\xC0\xED\xB3\xF5\xCA\xBC\xBB\xAF"); // "歌曲管理初始化"
    CSongMgr::GetInstance()->Init();
    JoinPrefetch();
}

void CSysRoot::TakeFrame()
{
    if (auto* net = CGameNetHandler::GetInstance())
        net->Update();
    if (m_active)
        CInputMgrDInput::GetInstance()->Update();
    else
        platform::Sleep(100);
    if (auto* game = CGameApp::GetInstance())
        game->Tick();
    CSysMusic::GetInstance()->Update();
}

void CSysRoot::MessageLoop()
{
    platform::WindowMessage message;
    bool clickWaiting = false;
    const std::uint32_t framePeriod = TestFramePeriod();
    std::uint32_t lastFrame = platform::TimeGetTime() - framePeriod;
    for (;;) {
        message.type = platform::WindowMessage::kNone;
        if (m_loopPhase == 0) {
            Startup2();
            m_loopPhase = 1;
            if (CTextureMgr* textures = CTextureMgr::GetInstance())
                textures->Release(m_logoTexture);
            m_logoTexture = 0;
        } else {
            sched_yield();
            if (platform::PeekWindowMessage(message)) {
                using M = platform::WindowMessage;
                // A key read together with the click before it goes to the
                // field the click chose: the click is taken first, as it
                // would have been had the key come a moment later.
                if (clickWaiting && (message.type == M::kKeyDown || message.type == M::kKeyRepeat ||
                                     message.type == M::kTextInput || message.type == M::kTextEditing)) {
                    TakeFrame();
                    clickWaiting = false;
                }
                if (message.type == M::kMouseDown || message.type == M::kMouseUp)
                    clickWaiting = true;
                if (message.type != M::kQuit)
                    m_window->WndProc(message);
            } else if (const std::uint32_t since = platform::TimeGetTime() - lastFrame; since < framePeriod) {
                platform::WaitWindowMessage(framePeriod - since);
            } else {
                lastFrame = platform::TimeGetTime();
                TakeFrame();
                clickWaiting = false;
            }
        }
        if (message.type == platform::WindowMessage::kQuit)
            break;
    }
}

void CSysRoot::Shutdown()
{
    JoinPrefetch();
    ClearArcFolder();
    CBanner::GetInstance()->Shutdown();
    if (auto* game = CGameApp::GetInstance())
        game->Shutdown();
    CQelUIMgr::GetInstance()->Shutdown();
    CEffectSys::GetInstance()->ReleaseAll();
    CResourceMgr::GetInstance()->DeleteAll();
    CFontMgr::GetInstance()->Shutdown();
    CInputMgrDInput::GetInstance()->Shutdown();
    CRenderSysD3D::GetInstance()->Shutdown();
    m_window->Destroy();
}
