/*
 * The game client's network handler. Until the network library lands it is
 * never connected and receives nothing.
 */
#pragma once

#include "System/Singleton.h"

class CGameNetHandler : public TSingleton<CGameNetHandler> {
public:
    virtual ~CGameNetHandler();
    void Update();
    bool IsConnected() const { return false; }
};
