/*
 * The screen manager: builds a requested screen by its number at the next
 * Update (the old one is left and deleted in the same frame, after the new
 * one is constructed), drives and draws the current screen, and routes every
 * received message. Screens other than the login screen (1) are accepted
 * only while connected; the web-page screen (13) may follow the login
 * screen without a connection. A refused request changes nothing. A number
 * without a screen class (15, or
 * outside 1 to 19, or a screen not built yet) leaves no current screen. A
 * screen replaced while its loading thread runs is left and deleted only once
 * that thread has ended.
 */
#pragma once

#include "System/Singleton.h"

#include <array>
#include <cstdint>
#include <memory>

class CMsg;
class IState;

class CStateMgr : public TSingleton<CStateMgr> {
public:
    static constexpr std::int32_t kScreenCount = 19;
    // Makes the screen of one number.
    using ScreenFactory = IState* (*)();

    CStateMgr();
    virtual ~CStateMgr();

    void StartLogin();
    std::int32_t ChangeState(std::int32_t number);
    // Whether ChangeState would take `number` now.
    bool Accepts(std::int32_t number) const;
    // The current screen was asked for while connected, so it has a
    // connection to lose (the registration page that follows the login
    // screen has none).
    bool IsCurrentOnline() const { return m_currentOnline; }
    void Update();
    void Render();
    void DestroyStates();
    // A current screen that reports busy.
    bool IsBusy() const;
    // A current screen whose loading thread runs.
    bool IsLoading() const;
    // The router of every received message but the keep-alive; the room
    // state's pass flag.
    bool OnMessage(CMsg& message);

    std::int32_t GetCurrentStateId() const { return m_currentNumber; }
    std::int32_t GetPrevStateId() const { return m_previousNumber; }
    std::int32_t GetRequestedStateId() const { return m_requestedNumber; }
    IState* GetCurrentState() const { return m_current.get(); }

    // A class that takes the place of a number's own screen class (the
    // tests' screens); a null factory gives the number back to its own.
    static void RegisterScreen(std::int32_t number, ScreenFactory factory);

    // Set by the window when it is closed while a screen is busy; the frame
    // ends the program once the screen is no longer busy.
    std::uint8_t m_quitFlag = 0;

private:
    static IState* CreateScreen(std::int32_t number);
    static void Delete(std::unique_ptr<IState>& state);
    // Waits for a screen's running loading thread.
    static void EndLoading(IState& state);

    std::unique_ptr<IState> m_current;
    std::int32_t m_currentNumber = 0;
    std::int32_t m_requestedNumber = 0;
    std::int32_t m_previousNumber = 0;
    bool m_requestedOnline = false;
    bool m_currentOnline = false;
    std::unique_ptr<IState> m_leaving;
    static std::array<ScreenFactory, kScreenCount + 1> s_factories;
};
