/*
 * The game object the engine root drives. Init opens the archive and makes
 * the per-game managers (background switcher, screen manager, render queue,
 * motion library, glow); Tick is one frame: the update pass, then the draw
 * pass, in one fixed order that every screen, dialog and 3D object relies
 * on. A tick also ends the program once a deferred quit is possible, shows
 * the connection-lost box once when a screen after the login loses its
 * connection, and saves a screenshot when PrintScreen was pressed in the
 * frame.
 */
#pragma once

#include "System/Singleton.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class CBGMgr;
class CGlowFilter;
class CRenderQueue;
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
    // Writes the screen to folder + "YYYYMMDD_hhmmss" + extension; a second
    // picture in the same second gets "_1", "_2", ... before the extension.
    void SaveScreenshot(const std::string& folder, const std::string& extension) override;
    // A picture of the screen in `folder` (made when missing) as ".bmp";
    // nothing when the folder cannot be made.
    void SaveScreenshotInFolder(const std::string& folder);
    // The connection-lost box's button: back to the login scene and screen.
    void OnConnectionLostOk(int result = 0);

    bool IsConnectionLostShown() const { return m_connectionLostShown != 0; }
    // Called by Init as soon as the archive is open, before the managers
    // are made; the root starts decoding the first pictures there.
    void SetArchiveOpened(std::function<void()> opened) { m_archiveOpened = std::move(opened); }

private:
    void UpdatePass();
    void DrawPass();
    void CheckConnectionLost();
    void TakeScreenshotOnPrintScreen();

    std::unique_ptr<CBGMgr> m_bgMgr;
    std::unique_ptr<CStateMgr> m_stateMgr;
    std::unique_ptr<CRenderQueue> m_renderQueue;
    std::unique_ptr<CGlowFilter> m_glowFilter;
    std::uint8_t m_connectionLostShown = 0;
    bool m_screenshotWanted = false;
    bool m_drawnOnce = false;
    std::uint32_t m_lastDrawn = 0;
    std::function<void()> m_archiveOpened;
};
