/*
 * The screen manager: switches screens by number and tells the window and
 * the frame whether the current screen is busy. A request takes effect at the
 * next Update; screens other than the login screen (1) are accepted only
 * while connected, and the web-page screen (13) may follow the login screen
 * without a connection. Until the screens exist no screen object is built:
 * the manager keeps the numbers and the busy state.
 */
#pragma once

#include "System/Singleton.h"

#include <cstdint>

class CMsg;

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
    // The router of every received message but the keep-alive.
    void OnMessage(CMsg& message);

    std::int32_t GetCurrentNumber() const { return m_currentNumber; }
    std::int32_t GetRequestedNumber() const { return m_requestedNumber; }
    std::int32_t GetPreviousNumber() const { return m_previousNumber; }

    // Set by the window when it is closed while a screen is busy; the frame
    // ends the program once the screen is no longer busy.
    std::uint8_t m_quitFlag = 0;

    // Until real screens exist, tests mark the current screen busy.
    void SetBusyForTesting(bool busy) { m_busy = busy; }

private:
    std::int32_t m_currentNumber = 0;
    std::int32_t m_requestedNumber = 0;
    std::int32_t m_previousNumber = 0;
    bool m_busy = false;
};
