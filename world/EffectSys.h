/*
 * The 3D effect system and the item-kind attachment table. Until the stage
 * work lands there are no effect templates and no running effects.
 */
#pragma once

#include "System/Singleton.h"

class CEffectSys : public TSingleton<CEffectSys> {
public:
    virtual ~CEffectSys();
    void Init();
    void Update();
    virtual void Render(int pass);
    void ReleaseAll();
};

class CBoneAttachTable : public TSingleton<CBoneAttachTable> {
public:
    virtual ~CBoneAttachTable();
};
