#include "System/InputMap.h"
#include "System/InputMgrDInput.h"

CInputMgrDInput::~CInputMgrDInput() = default;
void CInputMgrDInput::Initialize() {}
void CInputMgrDInput::Shutdown() {}
void CInputMgrDInput::Update() {}
void CInputMgrDInput::OnActivate(bool) {}
bool CInputMgrDInput::IsKeyPressed(std::uint8_t) const { return false; }

CInputMap& CInputMap::Get()
{
    static CInputMap map;
    return map;
}

void CInputMap::SetDefaultBindings() {}
