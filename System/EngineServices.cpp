// Engine services whose own work has not landed: registration and the
// operations the engine root calls, doing nothing yet.
#include "System/ArcFile.h"
#include "System/CameraMgr.h"
#include "System/FontMgr.h"
#include "System/InputMap.h"
#include "System/InputMgrDInput.h"
#include "System/ResourceMgr.h"
#include "System/UIPicMgr.h"

#include <new>

CCameraMgr::~CCameraMgr() = default;
void CCameraMgr::Startup() {}
void CCameraMgr::Update() {}

CInputMgrDInput::~CInputMgrDInput() = default;
void CInputMgrDInput::Initialize() {}
void CInputMgrDInput::Shutdown() {}
void CInputMgrDInput::Update() {}
void CInputMgrDInput::OnActivate(bool) {}
bool CInputMgrDInput::IsKeyPressed(std::uint8_t) const { return false; }

CInputMap& CInputMap::Get()
{
    // Made on the first call and shared by later ones; the language makes this first construction
    // happen once even when threads race for it.
    static CInputMap map;
    return map;
}

void CInputMap::SetDefaultBindings() {}

CUIPicMgr::~CUIPicMgr() = default;
void CUIPicMgr::PreloadCommon() {}

CFontD3DWin::~CFontD3DWin() = default;
CFontFactoryD3DWin::~CFontFactoryD3DWin() = default;
// Gives null instead of throwing when memory runs out, so the caller has to test the result.
CFontD3DWin* CFontFactoryD3DWin::CreateFont() { return new (std::nothrow) CFontD3DWin; }
CFontMgr::~CFontMgr() = default;
void CFontMgr::InitDefaultFont() {}
void CFontMgr::Shutdown() {}

CResourceMgr::~CResourceMgr() = default;
void CResourceMgr::DeleteAll() {}

namespace {
// Each thread has its own folder, empty until that thread sets one.
thread_local std::string t_arcFolder;
}

bool CArcFile::StartArc(const std::string&) { return true; }
void CArcFile::EndArc() {}
void SetArcFolder(const std::string& folder) { t_arcFolder = folder; }
void ClearArcFolder() { t_arcFolder.clear(); }
// Refers to the calling thread's string itself; a later set or clear on that thread changes it, so
// copy it to keep it.
const std::string& GetArcFolder() { return t_arcFolder; }
