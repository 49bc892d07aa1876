/*
 * The screen manager: owns the current screen and switches screens by
 * number. Until the screens exist it only keeps the numbers, the busy state
 * and the quit flag that the window and the frame read.
 */
#pragma once

#include "System/Singleton.h"

#include <cstdint>

class CStateMgr : public TSingleton<CStateMgr> {
public:
    CStateMgr();
    virtual ~CStateMgr();

    void StartLogin();
    std::int32_t ChangeState(std::int32_t number);
    void Update();
    void Render();
    void DestroyStates();
    bool IsBusy() const { return m_busy; }
    bool IsLoading() const { return false; }

    std::int32_t GetCurrentNumber() const { return m_currentNumber; }
    std::int32_t GetRequestedNumber() const { return m_requestedNumber; }

    // Set by the window when it is closed while a screen is busy; the frame
    // ends the program once the screen is no longer busy.
    std::uint8_t m_quitFlag = 0;

    // Until real screens exist, tests and tools mark the current screen busy.
    void SetBusyForTesting(bool busy) { m_busy = busy; }

private:
    std::int32_t m_currentNumber = 0;
    std::int32_t m_requestedNumber = 0;
    bool m_busy = false;
};
