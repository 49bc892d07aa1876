#include "System/GameApp.h"

#include "2DControl/QelUIMgr.h"
#include "System/ArcFile.h"
#include "System/CameraMgr.h"
#include "System/RenderSysD3D.h"
#include "System/Timer.h"
#include "game/StateMgr.h"
#include "platform/Window.h"
#include "world/EffectSys.h"

namespace {
// The picture shown until screens draw their own.
constexpr std::uint32_t kEmptyFrameColour = 0xFF101828;
} // namespace

CGameApp::CGameApp() = default;
CGameApp::~CGameApp() = default;

void CGameApp::Init()
{
    CArcFile::StartArc("Datas");
    m_stateMgr = std::make_unique<CStateMgr>();
    m_stateMgr->StartLogin();
}

void CGameApp::Shutdown()
{
    if (m_stateMgr) {
        m_stateMgr->DestroyStates();
        m_stateMgr.reset();
    }
    CArcFile::EndArc();
}

void CGameApp::Tick()
{
    if (auto* clock = CNormalTimer::GetInstance())
        clock->Update();
    if (auto* frame = CFrameTimer::GetInstance())
        frame->Tick();
    if (auto* cameras = CCameraMgr::GetInstance())
        cameras->Update();
    if (m_stateMgr)
        m_stateMgr->Update();
    if (auto* ui = CQelUIMgr::GetInstance())
        ui->Update();
    if (auto* effects = CEffectSys::GetInstance())
        effects->Update();
    if (m_stateMgr && m_stateMgr->m_quitFlag && !m_stateMgr->IsBusy())
        platform::PostQuitMessage(0);

    CRenderSysD3D* render = CRenderSysD3D::GetInstance();
    if (!render)
        return;
    render->SwapBuffers();
    if (!render->BeginScene())
        return;
    render->Clear(3, kEmptyFrameColour, 1.0f);
    if (m_stateMgr)
        m_stateMgr->Render();
    if (auto* ui = CQelUIMgr::GetInstance())
        ui->Render();
    render->EndScene();
}

void CGameApp::SaveScreenshot(const std::string&, const std::string&) {}
