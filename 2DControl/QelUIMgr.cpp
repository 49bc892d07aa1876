#include "2DControl/QelUIMgr.h"

CQelUIMgr::~CQelUIMgr() = default;
void CQelUIMgr::Initialize() {}
void CQelUIMgr::Shutdown() {}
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
