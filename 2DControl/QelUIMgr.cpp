#include "2DControl/QelUIMgr.h"

#include "2DControl/CtlBase.h"
#include "2DControl/EftTimed.h"
#include "System/Render2D.h"
#include "System/RenderSysD3D.h"
#include "game/Banner.h"


namespace {
constexpr float kScreenWidth = 800, kScreenHeight = 600;
constexpr float kBandDepth = 1024;
constexpr std::int32_t kTipDepth = 6000;

// A layer root: it takes no input of its own.
class CLayerRoot final : public CCtlBase {
public:
    bool HandleInput(const InputEvent&) override { return false; }
    void Tick() override {}
};
} // namespace

CQelUIMgr::CQelUIMgr() : m_tipLayer(std::make_unique<CLayerRoot>()) {}

CQelUIMgr::~CQelUIMgr()
{
    Shutdown();
    HideTip();
    m_tipLayer.reset();
}

void CQelUIMgr::Initialize()
{
    m_render2D = std::make_unique<CRender2D>();
    CRender2D::SetInstance(m_render2D.get());
}

void CQelUIMgr::Shutdown()
{
    if (CRender2D::GetInstance() == m_render2D.get())
        CRender2D::SetInstance(nullptr);
    m_render2D.reset();
}
void CQelUIMgr::Update() {}
void CQelUIMgr::RenderBackground() {}
void CQelUIMgr::RenderPanels() {}
void CQelUIMgr::Begin2D(int band)
{
    CRenderSysD3D* render = CRenderSysD3D::GetInstance();
    if (!render)
        return;
    render->SetViewMatrix(D3DXMATRIX());
    D3DXMatrixOrthoOffCenterLH(&m_projection, 0, kScreenWidth, kScreenHeight, 0, -kBandDepth * float(band),
                               -kBandDepth * float(band) + kBandDepth);
    render->SetProjectionMatrix(&m_projection);
    render->SetLighting(false);
    render->SetDepth(false, false);
    render->SetAlphaTest(kCmpAlways, 0);
    render->SetBlend(kBlendSrcAlpha, kBlendInvSrcAlpha);
    render->SetTextureAddress(0, kAddressClamp);
    if (m_render2D) {
        m_render2D->SetBatching(false);
        m_render2D->Reset();
    }
}

void CQelUIMgr::End2D()
{
    if (m_render2D)
        m_render2D->Flush();
    if (CRenderSysD3D* render = CRenderSysD3D::GetInstance())
        render->SetTextureAddress(0, kAddressWrap);
}

void CQelUIMgr::Render()
{
    Begin2D(0);
    if (CBulletinBoard* board = CBulletinBoard::GetInstance())
        board->Draw();
    if (CBanner* banner = CBanner::GetInstance())
        banner->Draw();
    End2D();
}
void CQelUIMgr::RenderFade() {}
void CQelUIMgr::HandleInput(const InputEvent&) {}

void CQelUIMgr::ShowTip(float x, float y, CCtlBase* tip)
{
    if (!tip)
        return;
    tip->m_x = x;
    tip->m_y = y;
    m_tipLayer->AddChild(tip);
    m_tipLayer->SetDepth(kTipDepth);
}

void CQelUIMgr::HideTip() { m_tipLayer->DetachChildren(); }

void CQelUIMgr::RegisterControl(const std::string& name, CCtlBase* control)
{
    if (!control)
        return;
    const std::lock_guard lock(m_namesMutex);
    control->m_registered = true;
    m_controls[name] = control;
}

void CQelUIMgr::UnregisterControl(const std::string& name)
{
    const std::lock_guard lock(m_namesMutex);
    m_controls.erase(name);
}

CCtlBase* CQelUIMgr::FindControl(const std::string& name)
{
    const std::lock_guard lock(m_namesMutex);
    const auto it = m_controls.find(name);
    return it == m_controls.end() ? nullptr : it->second;
}

void CQelUIMgr::OnControlDestroyed(const CCtlBase* control)
{
    const std::lock_guard lock(m_namesMutex);
    std::erase_if(m_controls, [control](const auto& entry) { return entry.second == control; });
}
void CQelUIMgr::HidePopMenu() {}
void CQelUIMgr::CloseTopDialog() {}
void CQelUIMgr::ActivateAllLayers() {}
void CQelUIMgr::CreateDialogScreen(const char*) {}
void CQelUIMgr::CreatePopMenu(const char*) {}

void CQelUIMgr::CreateMessageBox(int type, int)
{
    m_messageBoxShown = true;
    ++m_messageBoxesCreated;
    m_messageBoxType = type;
    m_messageBoxText.clear();
    m_messageBoxResult.Clear();
}

void CQelUIMgr::PressMessageBoxButton(int result)
{
    if (!m_messageBoxShown)
        return;
    m_messageBoxShown = false;
    m_messageBoxResult.Fire1(result);
}

void CQelUIMgr::SetMessageBoxText(const std::string& text) { m_messageBoxText = text; }

void CQelUIMgr::RegisterEffect(const std::string& name, CEftTimed* effect)
{
    if (!effect)
        return;
    const std::lock_guard lock(m_namesMutex);
    effect->m_registered = true;
    m_effects[name] = effect;
}

CEftTimed* CQelUIMgr::FindEffect(const std::string& name)
{
    const std::lock_guard lock(m_namesMutex);
    const auto it = m_effects.find(name);
    return it == m_effects.end() ? nullptr : it->second;
}

void CQelUIMgr::OnEffectDestroyed(const CEftTimed* effect)
{
    const std::lock_guard lock(m_namesMutex);
    std::erase_if(m_effects, [effect](const auto& entry) { return entry.second == effect; });
}
