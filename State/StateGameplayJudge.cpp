// The local player's judgements on the song screen: combo, milestones, the
// life and energy gauges, the expressions they show and the knock-out; and
// the section reports that decide how each dancer dances the section two
// ahead, the other dancers' show-time dances announced by the server and
// the host's note data.
#include "State/StateGameplay.h"

#include "State/GameplayMsg.h"
#include "game/GameMsg.h"
#include "world/DanceScript.h"
#include "world/Dancer.h"

void CStateGameplay::OnJudge(const std::int32_t*) {}
void CStateGameplay::ApplyJudgeHp(const std::int32_t*) {}
void CStateGameplay::ApplyJudgeEnergy(const std::int32_t*) {}
void CStateGameplay::ShowExpression(std::uint8_t, std::int32_t) {}
void CStateGameplay::OnJudgeMilestoneAck(CMsg&) {}
void CStateGameplay::OnComboMilestoneAck(CMsg&) {}
void CStateGameplay::CheckGameOver() {}
void CStateGameplay::CheckGameOverByMode() { CheckGameOver(); }
void CStateGameplay::DrawGameOver() {}

void CStateGameplay::SendSectionReport()
{
    ++sectionIndex;
    SetSectionTime();
    const std::size_t index = std::size_t(sectionIndex);
    ::DanceSection* section = danceScript ? danceScript->GetSection(index) : nullptr;
    for (const auto& dancer : dancers)
        if (dancer) {
            dancer->SetDance(section, danceScript->GetSectionLength(index));
            if (section)
                dancer->PlaySection();
        }
}

void CStateGameplay::SendSectionReportEnergy() { SendSectionReport(); }
void CStateGameplay::OnGameplayStatusAck(CMsg&) {}
void CStateGameplay::SendNoteData() {}
void CStateGameplay::OnNoteDataAck(CMsg&) {}
