/*
 * The base of every screen. A screen builds its interface on a loading
 * thread while the main thread keeps drawing its loading picture, then runs,
 * then is left: phases 0 (loading), 1 (running), 2 (leaving) and 3 (left),
 * never backwards, driven once per frame by Update. Anything thrown on the
 * loading thread is kept as the screen's loading error, a text of at most
 * 127 bytes, and raised again on the main thread when the thread has ended. While the loading thread runs the
 * main thread touches neither the screen's interface nor its messages.
 */
#pragma once

#include "System/TextureMgrD3D.h"

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

class CMsg;

class IState {
public:
    enum Phase : std::int32_t { kLoading = 0, kRunning = 1, kLeaving = 2, kLeft = 3 };

    IState();
    // Main thread, once, just before the loading thread starts.
    virtual void PreLoad() {}
    // Runs on the loading thread: builds the screen's interface.
    virtual void Load2DInterface() {}
    // Main thread, once, after the loading thread has ended.
    virtual void Initialize() = 0;
    virtual void Leave() = 0;
    // Every frame while running.
    virtual void OnUpdate() = 0;
    virtual void OnEscape() {}
    // Waits for a loading thread that still runs.
    virtual ~IState();
    virtual void OnMessage(CMsg&) {}
    virtual void Render() = 0;
    // True while the loading thread runs.
    virtual bool IsBusy() const { return IsLoadingThreadRunning(); }
    // Every frame while loading.
    virtual void DrawLoading() {}

    // The per-frame driver.
    void Update();
    // Draws loading picture `index` and presents it at once: horizontal 0
    // left, 2 right, else centred; vertical 0 top, 8 bottom, else centred.
    void DrawLoadingPicture(std::uint32_t index, std::int32_t horizontal, std::int32_t vertical);
    static void LoadingThreadProc(IState* state);
    static void SetLoadingError(const char* text);
    static const char* GetLoadingError();

    bool IsLoadingThreadRunning() const { return m_loadingThread.joinable(); }
    // Blocks until a running loading thread has ended (it is then joined).
    void WaitForLoading();
    std::int32_t GetPhase() const { return m_phase; }
    void SetPhase(std::int32_t phase) { m_phase = phase; }

protected:
    std::vector<TextureHandle> m_loadingPictures;

private:
    std::thread m_loadingThread;
    std::atomic<bool> m_loadingDone{false};
    std::int32_t m_phase = kLoading;
};
