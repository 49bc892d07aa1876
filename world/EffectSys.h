/*
 * The 3D effect system and the item-kind attachment table. Until the stage
 * work lands there are no effect templates and no running effects.
 */
#pragma once

#include "System/Singleton.h"

class CEffectSys : public TSingleton<CEffectSys> {
public:
    virtual ~CEffectSys();
    virtual void Init();
    virtual void Update();
    virtual void Render(int pass);
    virtual void ReleaseAll();
};

class CBoneAttachTable : public TSingleton<CBoneAttachTable> {
public:
    virtual ~CBoneAttachTable();
};
