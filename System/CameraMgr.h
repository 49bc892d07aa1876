/*
 * The camera manager: view and projection of the 3D scene. Until the camera
 * work lands both stay identity.
 */
#pragma once

#include "System/Singleton.h"

class CCameraMgr : public TSingleton<CCameraMgr> {
public:
    virtual ~CCameraMgr();
    void Startup();
    void Update();
};
