// The standings during a song: the leader's walk to the front of the
// formation (and the team leaders' in team formations), the live ranking
// rows, the own rank, and the drawing order of the dancers' name plates.
#include "State/StateGameplay.h"

#include "world/Dancer.h"

void CStateGameplay::RefreshStandings() { UpdateRanking(); }

void CStateGameplay::UpdateLeader()
{
    for (const auto& dancer : dancers)
        if (dancer) {
            dancer->NextStep(gameMode);
            dancer->Update();
        }
}

void CStateGameplay::UpdateLeadersTeams() { UpdateLeader(); }
void CStateGameplay::UpdateRanking() {}
void CStateGameplay::SortRankPanels() {}
