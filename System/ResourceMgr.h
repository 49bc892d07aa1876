/*
 * The cache of skeletons, meshes and motions. Until the 3D work lands it
 * holds nothing.
 */
#pragma once

#include "System/Singleton.h"

class CResourceMgr : public TSingleton<CResourceMgr> {
public:
    virtual ~CResourceMgr();
    void DeleteAll();
};
