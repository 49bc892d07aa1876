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
