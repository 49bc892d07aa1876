/*
 * Screen 19, the effect viewer of developer builds: it reads the effect
 * templates and lists again, looks through a free camera of its own (the
 * current camera while the screen lives) and draws the running effects; E
 * starts the test effect where the effect file read last placed it, each
 * press a new one, and an arrow key held plays an interface sound on every
 * frame. The camera it replaced is made current again before its own is
 * deleted, so the camera manager never holds a deleted camera. It has no
 * layout and no way out of its own.
 */
#pragma once

#include "State/StateBase.h"

#include <cstdint>

class CCamera;
class CFreeCamera;

class CStateSceneView : public IState {
public:
    ~CStateSceneView() override;

    void Initialize() override;
    void Leave() override {}
    void OnUpdate() override;
    void Render() override;

    // The viewer's camera while a viewer lives, else null.
    static CFreeCamera* GetViewerCamera() { return s_viewerCamera; }

private:
    std::uint32_t m_updateStamp = 0;
    // Current before the viewer's; null for the camera manager's own.
    CCamera* m_previousCamera = nullptr;
    static CFreeCamera* s_viewerCamera;
};
