/*
 * The background-scene switcher of the menu screens. Scene numbers are the
 * screen numbers; a scene other than the login scene (1) is accepted only
 * while connected, and from the login scene any other request while
 * disconnected takes the web-page scene (13). Until the scenes exist none is
 * built: the switcher keeps the numbers.
 */
#pragma once

#include "System/Singleton.h"

#include <cstdint>

class CBGMgr : public TSingleton<CBGMgr> {
public:
    CBGMgr();
    virtual ~CBGMgr();

    void RequestLogin() { m_requestedNumber = 1; }
    void ChangeScene(std::int32_t number);
    void Update();
    void Shutdown();

    std::int32_t GetCurrentNumber() const { return m_currentNumber; }
    std::int32_t GetRequestedNumber() const { return m_requestedNumber; }
    std::int32_t GetPreviousNumber() const { return m_previousNumber; }

private:
    std::int32_t m_currentNumber = 0;
    std::int32_t m_requestedNumber = 0;
    std::int32_t m_previousNumber = 0;
};
