/*
 * The UI picture manager: named pictures per picture folder. Until the
 * render work lands it loads nothing.
 */
#pragma once

#include "System/Singleton.h"

class CUIPicMgr : public TSingleton<CUIPicMgr> {
public:
    virtual ~CUIPicMgr();
    void PreloadCommon();
};
