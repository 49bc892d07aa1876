/*
 * The input manager: keyboard, mouse and dance mat. Until the input work
 * lands it reads no device and reports no key as pressed.
 */
#pragma once

#include "System/Singleton.h"

#include <cstdint>

class CInputMgrDInput : public TSingleton<CInputMgrDInput> {
public:
    virtual ~CInputMgrDInput();
    void Initialize();
    void Shutdown();
    void Update();
    void OnActivate(bool active);
    bool IsKeyPressed(std::uint8_t key) const;
};
