/*
 * Runs the game's frame loop and owns the scene, state, render queue and glow objects between Init
 * and Shutdown. Tick updates the game first and then draws, unless the test draw rate holds the
 * drawing back. UpdatePass ends by checking for a lost connection, whose message box leads back to
 * the login scene and state through a delegate. DrawPass also saves a screenshot when one is asked
 * for, including a request remembered from a frame that was not drawn.
 */
#include "System/GameApp.h"

#include "2DControl/QelUIMgr.h"
#include "System/ArcFile.h"
#include "System/CameraMgr.h"
#include "System/GlowFilter.h"
#include "System/InputMgrDInput.h"
#include "System/LogMgr.h"
#include "System/RenderQueue.h"
#include "System/RenderSysD3D.h"
#include "System/TestRate.h"
#include "System/Timer.h"
#include "game/BGMgr.h"
#include "game/GameNetHandler.h"
#include "game/StateId.h"
#include "game/StateMgr.h"
#include "game/WordFilter.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/Window.h"
#include "world/DressTable.h"
#include "world/EffectSys.h"
#include "world/MotionMgr.h"

#include <cstdio>
#include <ctime>

namespace {

constexpr std::uint8_t kPrintScreenKey = 0xB7;

void SetCameraTransforms(CRenderSysD3D& render)
{
    if (CCameraMgr* cameras = CCameraMgr::GetInstance()) {
        render.SetViewMatrix(cameras->GetViewMatrix());
        render.SetProjectionMatrix(&cameras->GetProjectionMatrix());
    }
}

// Test hook, inert unless TARNWICK_TEST_DRAW_RATE is set to a number of
// frames a second: then a frame is drawn no sooner than that period after
// the last drawn one, and shown as soon as it is drawn, while every frame
// still updates the game. On the software renderer the drawing is most of a
// client's cost, and a test looks at few of the frames it would draw.
std::uint32_t TestDrawPeriod()
{
    // Worked out on the first call and kept, so a later change of the variable has no effect.
    static const std::uint32_t period = TestPeriodOfRate("TARNWICK_TEST_DRAW_RATE");
    return period;
}

} // namespace

CGameApp::CGameApp() = default;
CGameApp::~CGameApp() = default;

// The archive is opened and its callback run before anything else is made or loaded.
void CGameApp::Init()
{
    CArcFile::StartArc("Datas");
    if (m_archiveOpened)
        m_archiveOpened();
    m_bgMgr = std::make_unique<CBGMgr>();
    m_bgMgr->RequestLogin();
    m_stateMgr = std::make_unique<CStateMgr>();
    m_stateMgr->StartLogin();
    m_renderQueue = std::make_unique<CRenderQueue>();
    m_renderQueue->Reserve();
    (new CMotionMgr)->Load();
    GetDressTable().Load();
    CWordFilter::LoadWordList();
    m_glowFilter = std::make_unique<CGlowFilter>(256, 3);
    m_connectionLostShown = 0;
}

// Roughly undoes Init, with the archive closed last. The pointers are tested or reset, so parts
// that were never made are skipped.
void CGameApp::Shutdown()
{
    if (m_bgMgr) {
        m_bgMgr->Shutdown();
        m_bgMgr.reset();
    }
    if (m_stateMgr) {
        m_stateMgr->DestroyStates();
        m_stateMgr.reset();
    }
    m_glowFilter.reset();
    m_renderQueue.reset();
    // No member holds the motion manager that Init made with new, so it is found through its
    // instance and deleted here.
    if (CMotionMgr* motions = CMotionMgr::GetInstance()) {
        motions->ReleaseAll();
        delete motions;
    }
    CArcFile::EndArc();
}

void CGameApp::Tick()
{
    UpdatePass();
    if (const std::uint32_t period = TestDrawPeriod()) {
        const std::uint32_t now = platform::TimeGetTime();
        // With a period of 100 and a last draw at 1000, ticks up to 1099 return here and the one
        // at 1100 draws. The flag lets the first frame through whatever the last time holds.
        if (m_drawnOnce && now - m_lastDrawn < period) {
            // Kept for the next drawn frame, which saves the picture.
            const CInputMgrDInput* input = CInputMgrDInput::GetInstance();
            if (input && input->IsKeyPressed(kPrintScreenKey))
                m_screenshotWanted = true;
            return;
        }
        m_drawnOnce = true;
        m_lastDrawn = now;
    }
    DrawPass();
}

// The timers move first, so what updates after them sees this frame's time.
void CGameApp::UpdatePass()
{
    if (auto* clock = CNormalTimer::GetInstance())
        clock->Update();
    if (auto* frame = CFrameTimer::GetInstance())
        frame->Tick();
    if (auto* cameras = CCameraMgr::GetInstance())
        cameras->Update();
    if (m_bgMgr)
        m_bgMgr->Update();
    if (m_stateMgr)
        m_stateMgr->Update();
    if (auto* ui = CQelUIMgr::GetInstance())
        ui->Update();
    if (m_renderQueue)
        m_renderQueue->UpdateScene();
    if (auto* effects = CEffectSys::GetInstance())
        effects->Update();

    // Quitting waits until the state manager is no longer busy.
    if (m_stateMgr && m_stateMgr->m_quitFlag && !m_stateMgr->IsBusy())
        platform::PostQuitMessage(0);
    CheckConnectionLost();
}

void CGameApp::CheckConnectionLost()
{
    CGameNetHandler* net = CGameNetHandler::GetInstance();
    // The login screen watches its own connection; every other screen that
    // had one reports its loss, the operator's page after the login too.
    if (!m_stateMgr || !net || m_connectionLostShown || m_stateMgr->GetCurrentStateId() == kStateLogin ||
        !m_stateMgr->IsCurrentOnline() || net->IsConnected() || m_stateMgr->IsBusy())
        return;
    // Set before the box is made, so the following ticks do not stack up more boxes. A loss
    // noticed while the states are busy is not marked and gets reported on a later tick.
    m_connectionLostShown = 1;
    if (CQelUIMgr* ui = CQelUIMgr::GetInstance()) {
        ui->CloseTopDialog();
        ui->HideTip();
        ui->HidePopMenu();
        ui->CreateMessageBox(1, 0);
        ui->SetMessageBoxText("\xD3\xEB\xB7\xFE\xCE\xF1\xC6\xF7\xC1\xAC\xBD\xD3\xD6\xD0\xB6\xCF!"); // "与服务器连接中断!"
        ui->GetMessageBoxResultList().Add(MakeDelegate(this, &CGameApp::OnConnectionLostOk));
    }
}

void CGameApp::OnConnectionLostOk(int)
{
    // Cleared so that a loss after the next login is reported again.
    m_connectionLostShown = 0;
    if (m_bgMgr)
        m_bgMgr->ChangeScene(kStateLogin);
    if (m_stateMgr)
        m_stateMgr->ChangeState(kStateLogin);
}

void CGameApp::DrawPass()
{
    CRenderSysD3D* render = CRenderSysD3D::GetInstance();
    if (!render)
        return;
    CQelUIMgr* ui = CQelUIMgr::GetInstance();
    CEffectSys* effects = CEffectSys::GetInstance();

    // Normally a picture is shown at the start of the next DrawPass. With a test rate that pass
    // may be many ticks away, so the swap moves to the end.
    const bool showAtOnce = TestDrawPeriod() != 0;
    if (!showAtOnce)
        render->SwapBuffers();
    if (!render->BeginScene())
        return;
    render->BeginRenderToStandIn();
    if (ui)
        ui->RenderBackground();
    SetCameraTransforms(*render);
    if (m_renderQueue)
        m_renderQueue->Render();
    render->SetBlend(4, 5);
    render->SetAlphaTest(1, 0);
    if (effects)
        effects->Render(0);
    if (ui)
        ui->RenderPanels();
    if (m_glowFilter)
        m_glowFilter->PostProcess();
    render->EndRenderToStandIn();
    SetCameraTransforms(*render);
    if (m_stateMgr)
        m_stateMgr->Render();
    render->Clear(2, 0, 1.0f);
    if (ui)
        ui->Render();
    SetCameraTransforms(*render);
    render->Clear(2, 0, 1.0f);
    render->SetBlend(4, 5);
    render->SetAlphaTest(1, 0);
    if (effects)
        effects->Render(2);
    if (ui)
        ui->RenderFade();
    render->EndScene();
    // Runs after the scene has ended but before the swap in either mode, while the new picture is
    // still waiting to be shown.
    TakeScreenshotOnPrintScreen();
    if (showAtOnce)
        render->SwapBuffers();
}

void CGameApp::TakeScreenshotOnPrintScreen()
{
    const CInputMgrDInput* input = CInputMgrDInput::GetInstance();
    if (!(input && input->IsKeyPressed(kPrintScreenKey)) && !m_screenshotWanted)
        return;
    // Dropped before saving, so one remembered key press gives one picture even if the save fails.
    m_screenshotWanted = false;
    SaveScreenshotInFolder("screensave");
}

void CGameApp::SaveScreenshotInFolder(const std::string& folder)
{
    // An existing directory is used as it is; a plain file of that name, or a directory that
    // cannot be made, ends the attempt without a picture.
    if (!platform::IsDirectory(folder) && (platform::PathExists(folder) || !platform::MakeDirectory(folder)))
        return;
    SaveScreenshot(folder + "/", ".bmp");
}

// The folder must end in a separator, as the file name is appended directly to it.
void CGameApp::SaveScreenshot(const std::string& folder, const std::string& extension)
{
    CRenderSysD3D* render = CRenderSysD3D::GetInstance();
    if (!render)
        return;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    // tm_year counts from 1900 and tm_mon from 0, so 124 and 0 print as 202401.
    std::snprintf(stamp, sizeof stamp, "%04d%02d%02d_%02d%02d%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    // Two pictures in one second keep both.
    std::string path = folder + stamp + extension;
    // Tries the suffixes _1, _2 and so on until a name is free.
    for (int n = 1; platform::PathExists(path); ++n)
        path = folder + stamp + "_" + std::to_string(n) + extension;
    if (!render->WriteScreenToFile(path))
        LOG_EVENT(1, ("screenshot not saved: " + path).c_str());
}
