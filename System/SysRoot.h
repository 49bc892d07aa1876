/*
 * The engine root. It creates every engine service and game-data holder in
 * one fixed order, runs start-up phase 1, the message loop (whose first pass
 * is start-up phase 2), the shut-down, and deletes the services in a second
 * fixed order that is not the reverse of the first. Any CQelException leaves
 * Run; the destructor then closes the window and the log, and the other
 * services are left to the end of the process.
 */
#pragma once

#include "2DControl/CallbackList.h"
#include "System/Singleton.h"

#include <cstdint>
#include <thread>

class CLogMgr;
class CWindowWnd;
class IGameApp;

class CSysRoot : public TSingleton<CSysRoot> {
public:
    CSysRoot();
    virtual ~CSysRoot();
    virtual void SetActive(bool active);
    virtual void OnSetCursor() {}
    virtual void CreateSystems();
    virtual int DestroySystems();
    virtual void MessageLoop();

    // Creates, starts, runs, shuts down and destroys; exceptions pass through.
    int Run(void* instance);
    void Startup1();
    void Startup2();
    void Shutdown();

    bool IsActive() const { return m_active != 0; }
    std::int32_t GetLoopPhase() const { return m_loopPhase; }

private:
    void DrawLogo();
    // The logo's and the login screen's pictures, decoded on a thread of
    // their own while the start goes on; the loads that follow find them
    // ready or wait for the one being decoded.
    void StartPrefetch();
    void JoinPrefetch();
    // The network, the input of the frame, the game's frame and the music.
    void TakeFrame();

    void* m_instance = nullptr;
    std::int32_t m_active = 0;
    std::int32_t m_loopPhase = 0;
    std::uint32_t m_logoTexture = 0;
    std::thread m_prefetch;

protected:
    // Made by CreateSystems; a root that makes services of its own sets them.
    CWindowWnd* m_window = nullptr;
    CLogMgr* m_logMgr = nullptr;
};

// An engine singleton with nothing to do yet but exist.
class CGlobalState : public TSingleton<CGlobalState> {
public:
    virtual ~CGlobalState();

private:
    CCallbackList<> m_callbacks;
    std::uint8_t m_flag = 0;
};

// Character classes for text layout.
class CCharClass : public TSingleton<CCharClass> {
public:
    // Space and tab.
    static bool IsBlank(unsigned char c) { return c == 0x20 || c == 0x09; }
    // A byte of a single-byte word: below 0x80 and not blank.
    static bool IsAsciiNonBlank(unsigned char c) { return c < 0x80 && !IsBlank(c); }
};
