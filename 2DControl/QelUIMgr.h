/*
 * The UI manager. Until the toolkit lands it holds no screens and draws
 * nothing.
 */
#pragma once

#include "System/Singleton.h"

struct InputEvent;

class CQelUIMgr : public TSingleton<CQelUIMgr> {
public:
    virtual ~CQelUIMgr();
    void Initialize();
    void Shutdown();
    void Update();
    void RenderBackground();
    void RenderPanels();
    void Render();
    void RenderFade();
    // One input event of the frame; none is taken until the toolkit lands.
    void HandleInput(const InputEvent& event);
};
