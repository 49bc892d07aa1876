/*
 * The animated backgrounds of the menu screens. A background scene is a
 * layout in the UI manager's background layer with its own picture folder,
 * its timed effects restarted when it is built, and at most two 3D effects
 * of the effect system; the movement itself belongs to the layout's effects
 * and to the effect system. Scene numbers are the screen numbers: 1 login,
 * 2 lobby selection, 3 lobby, 4 match lobby, 5 and 6 an empty scene, 7 the
 * teaching screen, 10 the shop; any other number shows no background.
 *
 * CBGMgr holds the current scene and switches at its next Update when a
 * screen has asked for another number. While disconnected only the login
 * scene is taken, and the web-page screen (13) while the login scene shows.
 */
#pragma once

#include "System/Singleton.h"

#include <cstdint>
#include <memory>

class CBGScene;

class CBGMgr : public TSingleton<CBGMgr> {
public:
    CBGMgr();
    virtual ~CBGMgr();

    void RequestLogin() { m_requestedId = 1; }
    void ChangeScene(std::int32_t number);
    // Switches when another number was asked for (a request for the current
    // one stays pending and changes nothing), then updates the scene.
    void Update();
    void Shutdown();

    std::int32_t GetCurrentNumber() const { return m_currentId; }
    std::int32_t GetRequestedNumber() const { return m_requestedId; }
    std::int32_t GetPreviousNumber() const { return m_previousId; }
    CBGScene* GetCurrentScene() const { return m_currentScene.get(); }

private:
    std::unique_ptr<CBGScene> m_currentScene;
    std::int32_t m_currentId = 0;
    std::int32_t m_requestedId = 0;
    std::int32_t m_previousId = 0;
    // Set only while the old scene is being torn down.
    std::unique_ptr<CBGScene> m_dyingScene;
};
