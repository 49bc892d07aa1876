/*
 * The audio system. Until the mixer lands it opens nothing and plays nothing;
 * Init reports failure, which start-up ignores.
 */
#pragma once

#include "System/Singleton.h"

class CSysMusic : public TSingleton<CSysMusic> {
public:
    virtual ~CSysMusic();
    bool Init();
    void Update();
};
