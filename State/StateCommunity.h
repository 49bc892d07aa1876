/*
 * Screen 12, the community square reached from the lobby. For now the
 * square shows a picture of itself with two hot areas over it: the family
 * building, which opens the family window, and the way back to the lobby.
 * The other buildings, the 3D square, the invitations and the mail check
 * are not in this build yet.
 *
 * The screen owns at most one family window: a click on the building while
 * one is open leaves it alone. It ticks the window every frame, hands it
 * every message with the read position at the payload, whatever the screen
 * read of it before, and deletes it once it reports closed and when the
 * screen is left. Escape closes the window first (the UI manager's dialog
 * layer hears it); with none open it is the way back, which shows a wait
 * box and fades over a second before the lobby is asked for.
 */
#pragma once

#include "State/ScreenChange.h"
#include "State/StateBase.h"

#include <cstdint>

class CCtlBase;
class CFamilyDlg;

class CStateCommunity : public IState {
public:
    static constexpr const char* kLayout = "StateCommunity\\StateCommunity.xml";

    CStateCommunity() = default;
    ~CStateCommunity() override;

    void PreLoad() override;
    void Initialize() override;
    void Leave() override;
    void OnUpdate() override;
    void OnEscape() override;
    void OnMessage(CMsg& message) override;
    void Render() override {}

    // Bound to the controls.
    void OnFamilyClick(int code, CCtlBase* sender, std::uint32_t param);
    void OnExitClick(int code, CCtlBase* sender, std::uint32_t param);

    // What the tests look at.
    CFamilyDlg* GetFamilyDialog() const { return m_familyDlg; }
    std::int32_t GetNextScreen() const { return m_change.IsPending() ? m_change.GetNext() : -1; }

private:
    void DeleteDialogs();

    CScreenChange m_change;
    CFamilyDlg* m_familyDlg = nullptr;
    CCtlBase* m_family = nullptr;
    CCtlBase* m_exit = nullptr;
};
