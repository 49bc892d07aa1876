/*
 * A screen for the framework's tests: it notes every call it gets, can be
 * made busy, can hold its loading thread at a gate and can fail to load,
 * throwing the program's error, a standard exception or something else.
 */
#pragma once

#include "State/StateBase.h"
#include "game/StateMgr.h"
#include "System/QelException.h"

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace test_screen {

enum class Throw { kQel, kStd, kOther };

struct Record {
    std::vector<std::string> calls;
    std::atomic<bool> busy{false};
    std::atomic<bool> gate{true}; // the loading thread waits while false
    std::string loadError;         // thrown from the loading thread when set
    Throw loadThrow = Throw::kQel; // as what; other than kQel, also an empty text
    int failingScreen = 0;        // only this screen throws it (0: every one)
    std::thread::id loadingThread;
    int made = 0;
};

inline Record& Log()
{
    static Record record;
    return record;
}

class TestScreen : public IState {
public:
    TestScreen() : m_id(++Log().made) { Note("construct"); }
    ~TestScreen() override { Note("destroy"); }
    void PreLoad() override { Note("preload"); }
    void Load2DInterface() override
    {
        Log().loadingThread = std::this_thread::get_id();
        while (!Log().gate)
            std::this_thread::yield();
        const bool fails = !Log().loadError.empty() || Log().loadThrow != Throw::kQel;
        if (!fails || (Log().failingScreen != 0 && Log().failingScreen != m_id))
            return;
        switch (Log().loadThrow) {
        case Throw::kQel: throw CQelException(Log().loadError);
        case Throw::kStd: throw std::runtime_error(Log().loadError);
        case Throw::kOther: throw Log().loadError.size();
        }
    }
    void Initialize() override { Note("initialize"); }
    // A screen must never be left while its loading thread still runs.
    void Leave() override { Note(IsLoadingThreadRunning() ? "leave while loading" : "leave"); }
    void OnUpdate() override { Note("update"); }
    void OnMessage(CMsg&) override { Note("message"); }
    void Render() override { Note("render"); }
    bool IsBusy() const override { return Log().busy || IState::IsBusy(); }

private:
    void Note(const std::string& what) { Log().calls.push_back(what + " " + std::to_string(m_id)); }
    int m_id;
};

inline IState* Make() { return new TestScreen; }

// Registers the test screen for some numbers and resets the record; undone
// when it goes.
class Registration {
public:
    explicit Registration(std::vector<std::int32_t> numbers) : m_numbers(std::move(numbers))
    {
        Record& r = Log();
        r.calls.clear();
        r.busy = false;
        r.gate = true;
        r.loadError.clear();
        r.loadThrow = Throw::kQel;
        r.failingScreen = 0;
        r.made = 0;
        for (std::int32_t n : m_numbers)
            CStateMgr::RegisterScreen(n, &Make);
    }
    ~Registration()
    {
        for (std::int32_t n : m_numbers)
            CStateMgr::RegisterScreen(n, nullptr);
    }

private:
    std::vector<std::int32_t> m_numbers;
};

} // namespace test_screen
