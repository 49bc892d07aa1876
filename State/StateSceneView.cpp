/*
 * Steps and draws the shared effect system through a camera of its own, in builds with
 * TARNWICK_DEV_SCREENS set. Initialize puts the camera in place, OnUpdate advances the effects and
 * reads the keys, and Render draws. The destructor, not Leave, gives the camera back.
 */
#include "State/StateSceneView.h"

#if TARNWICK_DEV_SCREENS

#include "System/CameraMgr.h"
#include "System/FreeCamera.h"
#include "System/InputMgrDInput.h"
#include "System/Timer.h"
#include "sound/SoundMgr.h"
#include "world/EffectSys.h"

namespace {

// DirectInput scan codes, which name key positions, not characters or Windows virtual keys.
constexpr std::uint32_t kKeyE = 0x12;
constexpr std::uint32_t kKeyUp = 200, kKeyDown = 208, kKeyLeft = 203, kKeyRight = 205;
constexpr std::uint32_t kUpdateMs = 10;

} // namespace

CFreeCamera* CStateSceneView::s_viewerCamera = nullptr;

CStateSceneView::~CStateSceneView()
{
    if (!s_viewerCamera)
        return;
    if (CCameraMgr* cameras = CCameraMgr::GetInstance()) {
        // A camera that something else has made current meanwhile is left alone. Without a
        // previous camera the manager's default one takes over.
        if (cameras->GetCurrentCamera() == s_viewerCamera)
            cameras->ChangeCamera(m_previousCamera ? m_previousCamera : &cameras->GetDefaultCamera());
    }
    delete s_viewerCamera;
    s_viewerCamera = nullptr;
}

void CStateSceneView::Initialize()
{
    if (CEffectSys* effects = CEffectSys::GetInstance())
        effects->Init();
    delete s_viewerCamera;
    s_viewerCamera = new CFreeCamera;
    if (CCameraMgr* cameras = CCameraMgr::GetInstance()) {
        // Read before the change, since afterwards the current camera is the viewer's own.
        m_previousCamera = cameras->GetCurrentCamera();
        cameras->ChangeCamera(s_viewerCamera);
    }
    if (const CFrameTimer* timer = CFrameTimer::GetInstance())
        m_updateStamp = timer->GetNow();
}

void CStateSceneView::OnUpdate()
{
    CEffectSys* effects = CEffectSys::GetInstance();
    const CFrameTimer* timer = CFrameTimer::GetInstance();
    if (effects && timer && CTimer::HasElapsed(*timer, m_updateStamp, kUpdateMs, 1))
        effects->Update();
    const CInputMgrDInput* input = CInputMgrDInput::GetInstance();
    if (!input)
        return;
    if (effects && input->IsKeyPressed(kKeyE))
        effects->StartViewerEffect();
    CSoundMgr* sound = CSoundMgr::GetInstance();
    if (!sound)
        return;
    // Up and down share sound 0; left has 1 and right 2.
    const struct {
        std::uint32_t key;
        int effect;
    } arrows[] = {{kKeyUp, 0}, {kKeyDown, 0}, {kKeyLeft, 1}, {kKeyRight, 2}};
    for (const auto& arrow : arrows)
        if (input->IsKeyDown(arrow.key))
            sound->PlayEffect(arrow.effect, true, 0);
}

void CStateSceneView::Render()
{
    if (CEffectSys* effects = CEffectSys::GetInstance())
        effects->Render(0);
}

#endif // TARNWICK_DEV_SCREENS
