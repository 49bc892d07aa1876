// The song screen's shortcut keys (the onlooker's way out, the energy
// burst, the fixed cameras, the scroll speed), the energy gauge's intro, the
// gauges during the song, the energy burst from its start to its end, the
// other dancers' show-time dances and the pictures over the dancers.
#include "State/StateGameplay.h"

#include "game/GameMsg.h"

void CStateGameplay::BindShortcutKeys() {}
void CStateGameplay::OnShortcutKey(std::uint32_t, std::uint32_t) {}
void CStateGameplay::OnShortcutKeyUp(std::uint32_t, std::uint32_t) {}
void CStateGameplay::StepScrollSpeed(bool) {}
void CStateGameplay::StartEnergyBurst() {}
void CStateGameplay::OnLeaveRoomAck(CMsg&) {}
bool CStateGameplay::RunEnergyIntro(std::uint32_t) { return false; }
void CStateGameplay::UpdateGauges() {}
void CStateGameplay::UpdateShowTimeDances() {}
void CStateGameplay::UpdateExpressions() {}
void CStateGameplay::UpdateArrow() {}
void CStateGameplay::MakeExpressionBoard(std::uint8_t) {}
