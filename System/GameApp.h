/*
 * The game object the engine root drives: opens the archive, owns the
 * per-game managers and runs one frame per idle pass of the message loop.
 * For now a frame runs the clocks, the screen manager and the UI manager and
 * presents a cleared picture; the full frame comes with the game-object work.
 */
#pragma once

#include "System/Singleton.h"

#include <memory>
#include <string>

class CStateMgr;

class IGameApp {
public:
    virtual ~IGameApp() = default;
    virtual void Init() = 0;
    virtual void Shutdown() = 0;
    virtual void Tick() = 0;
    virtual void SaveScreenshot(const std::string& folder, const std::string& extension) = 0;
};

class CGameApp : public IGameApp, public TSingleton<CGameApp> {
public:
    CGameApp();
    ~CGameApp() override;
    void Init() override;
    void Shutdown() override;
    void Tick() override;
    void SaveScreenshot(const std::string& folder, const std::string& extension) override;

private:
    std::unique_ptr<CStateMgr> m_stateMgr;
};
