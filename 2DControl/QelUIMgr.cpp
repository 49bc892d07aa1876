#include "2DControl/QelUIMgr.h"

#include "System/Render2D.h"

CQelUIMgr::CQelUIMgr() = default;
CQelUIMgr::~CQelUIMgr() { Shutdown(); }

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
void CQelUIMgr::Render() {}
void CQelUIMgr::RenderFade() {}
void CQelUIMgr::HandleInput(const InputEvent&) {}

void CQelUIMgr::HideTip() {}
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
