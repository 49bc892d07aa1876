/*
 * Screen 11 of developer builds while the house is not in the program: a
 * stand-in that tells so in a box and, on Close, fades back to the
 * developer menu (16), from which the replay screen is reached until the
 * house's television opens it. It goes when the house comes.
 */
#pragma once

#include "State/ScreenChange.h"
#include "State/StateBase.h"

class CStateHouseStub : public IState {
public:
    void Initialize() override;
    void Leave() override {}
    void OnUpdate() override { m_change.Tick(); }
    void Render() override {}

    void OnBoxClosed(int result);
    std::int32_t GetNextScreen() const { return m_change.IsPending() ? m_change.GetNext() : -1; }

private:
    CScreenChange m_change;
};
