/*
 * CCtlMovie: the movie area of a layout. It shows its background picture
 * and takes every input event offered to it, so nothing under it hears the
 * mouse. When the game was started with the start flag it keeps the movie's
 * name and runs a worker thread that has no job; the tick is the worker's
 * hand-over point. Destroying the control asks the worker to stop and joins
 * it: the worker is never killed, so it can never die holding a lock.
 */
#pragma once

#include "2DControl/CtlBase.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

class CCtlMovie : public CCtlBase {
public:
    // The longest movie name kept.
    static constexpr std::size_t kNameMax = 259;

    CCtlMovie();
    ~CCtlMovie() override;

    // `background` (or none) is a UI picture of the current folder.
    bool Create(const char* background, const char* movieName, const RECT* rect, CCtlBase* parent);
    bool HandleInput(const InputEvent& event) override { return IsMouseEventOn(event); }
    void Tick() override;

    const std::string& GetMovieName() const { return m_movieName; }
    bool HasWorker() const { return m_worker.joinable(); }
    // Whether movie controls may start workers; set at start.
    static void SetWorkersAllowed(bool allowed);

private:
    void Work();

    std::string m_movieName;
    std::thread m_worker;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
};
