// The standings during a song: the leader's walk to the front of the
// formation (and the team leaders' in team formations), the live ranking
// rows, the own rank, and the drawing order of the dancers' name plates.
#include "State/StateGameplay.h"

#include "2DControl/CtlLabel.h"
#include "2DControl/QelUIMgr.h"
#include "Note/Replay.h"
#include "System/Timer.h"
#include "game/RoomState.h"
#include "game/ScreenHelpers.h"
#include "world/Dancer.h"

#include <algorithm>
#include <vector>

namespace {

using screen_ui::Find;
using screen_ui::SetText;

constexpr std::uint32_t kLeaderMoveMs = 1000;
constexpr std::uint32_t kLocalRowColour = 0xFFFEFF96, kOtherRowColour = 0xFFFFAE11;

std::uint32_t FrameNow()
{
    const CFrameTimer* timer = CFrameTimer::GetInstance();
    return timer ? timer->GetNow() : 0;
}

// Scores come from the server as unsigned values; widened, every one of
// them stays above the -1 an out leader counts as.
std::int64_t Score(const CDancer& dancer) { return std::int64_t(std::uint32_t(dancer.points)); }

// The valid leader seats first, -1 after.
void CompactLeaders(const std::array<std::int32_t, 3>& seats, std::array<std::int32_t, 3>& list)
{
    list.fill(-1);
    std::copy_if(seats.begin(), seats.end(), list.begin(), [](std::int32_t seat) { return seat >= 0; });
}

} // namespace

void CStateGameplay::RefreshStandings()
{
    // The men-versus-women game ranks its duellists its own way.
    if (gameMode == 2)
        UpdateStandingsCouple();
    else if (gameMode != 1)
        UpdateRanking();
}

void CStateGameplay::UpdateLeader() { StepLeaders(false); }

void CStateGameplay::UpdateLeadersTeams() { StepLeaders(true); }

void CStateGameplay::StepLeaders(bool teams)
{
    const std::uint32_t now = FrameNow();
    for (std::size_t team = 0; team < (teams ? 3u : 1u); ++team) {
        if (leaderMoving[team])
            BlendLeaderMove(team, now);
        if (leaderMoving[team])
            continue;
        const std::int32_t seat = ChooseLeader(team, teams);
        if (seat >= 0 && seat != leaderSeats[team])
            StartLeaderMove(team, seat, teams, now);
    }
    for (const auto& dancer : dancers)
        if (dancer) {
            dancer->NextStep(gameMode);
            dancer->Update();
        }
    CompactLeaders(leaderSeats, leaderList);
}

void CStateGameplay::BlendLeaderMove(std::size_t team, std::uint32_t now)
{
    const bool done = now - leaderMoveStamp >= kLeaderMoveMs;
    for (std::size_t k = 0; k < 2; ++k) {
        CDancer* dancer = DancerAtSeat(leaderMoveSeats[team][k]);
        if (!dancer)
            continue;
        const D3DXVECTOR3& target = leaderMoveTargets[team][k];
        dancer->walkPosition = done ? target : dancer->walkPosition * 0.9f + target * 0.1f;
    }
    if (done)
        leaderMoving[team] = 0;
}

std::int32_t CStateGameplay::ChooseLeader(std::size_t team, bool teams) const
{
    const CRoomState* room = CRoomState::GetInstance();
    if (!teams && energyBurst && localDancer && room)
        return room->localSeat;
    std::int32_t chosen = leaderSeats[team];
    // A leader that is out, or gone, is beaten by anyone still dancing.
    const CDancer* current = DancerAtSeat(chosen);
    std::int64_t best = current && current->state == 0 ? Score(*current) : -1;
    for (std::int32_t seat = 0; seat < kDancerSeats; ++seat) {
        const CDancer* dancer = DancerAtSeat(seat);
        if (!dancer || dancer->state != 0 || (teams && dancer->team != team + 1))
            continue;
        if (Score(*dancer) > best) {
            best = Score(*dancer);
            chosen = seat;
        }
    }
    return chosen;
}

void CStateGameplay::StartLeaderMove(std::size_t team, std::int32_t seat, bool teams, std::uint32_t now)
{
    CDancer* leader = DancerAtSeat(seat);
    if (!leader)
        return;
    const std::int32_t old = DancerAtSeat(leaderSeats[team]) ? leaderSeats[team] : -1;
    D3DXVECTOR3 front = FreePlace(1, std::max<std::uint32_t>(dancerCount, 1), 0);
    if (teams) {
        const auto place = TeamPlace(teamMode, dancerAreas[SeatToDancer(std::uint32_t(seat))], 0);
        front = place ? *place : leader->walkPosition;
    }
    leaderMoveSeats[team] = {seat, old};
    leaderMoveTargets[team] = {front, leader->walkPosition};
    leaderMoving[team] = 1;
    if (replay) {
        const std::uint32_t time = GetSongElapsed();
        for (std::size_t k = 0; k < 2; ++k)
            if (leaderMoveSeats[team][k] >= 0) {
                const D3DXVECTOR3& target = leaderMoveTargets[team][k];
                replay->AddEvent(time, leaderMoveSeats[team][k], replay_event::kMoveEvent, target.x, target.y, target.z, -1);
            }
    }
    leaderMoveStamp = now;
    leaderSeats[team] = seat;
}

void CStateGameplay::UpdateRanking()
{
    CompactLeaders(leaderSeats, leaderList);

    // Dance mats first, then keyboards; within each, by score, an equal
    // score ranking the lower dancer index first.
    std::int32_t mats = 0;
    for (const auto& dancer : dancers)
        if (dancer && dancer->inputKind == 0)
            ++mats;
    for (std::size_t i = 0; i < dancers.size(); ++i) {
        SDancerPlay& play = dancerPlay[i];
        play.rank = play.matRank = play.keyRank = -1;
        play.rankByte = 255;
        const CDancer* dancer = dancers[i].get();
        if (!dancer)
            continue;
        const bool mat = dancer->inputKind == 0;
        std::int32_t rank = 0;
        for (std::size_t j = 0; j < dancers.size(); ++j) {
            const CDancer* other = dancers[j].get();
            if (other && j != i && (other->inputKind == 0) == mat &&
                (Score(*other) > Score(*dancer) || (Score(*other) == Score(*dancer) && j < i)))
                ++rank;
        }
        (mat ? play.matRank : play.keyRank) = rank;
        play.rank = mat ? rank : rank + mats;
    }
    teamRanks.fill(-1);
    if (teamMode >= 1 && teamMode <= 3)
        RankTeams(teamMode);
    else
        for (SDancerPlay& play : dancerPlay)
            if (play.rank >= 0)
                play.rankByte = std::uint8_t(play.rank);

    const CRoomState* room = CRoomState::GetInstance();
    std::array<bool, kDancerSeats> written{};
    for (std::uint8_t seat = 0; room && seat < kDancerSeats; ++seat) {
        const SUserInfo* player = room->seats[seat];
        const std::uint8_t index = SeatToDancer(seat);
        if (!player || index >= kDancerSeats || !dancers[index])
            continue;
        const std::uint8_t row = dancerPlay[index].rankByte;
        if (row >= kDancerSeats)
            continue;
        written[row] = true;
        if (CCtlLabel* nick = rankNicks[row]) {
            nick->SetText(player->nickname);
            nick->SetTextColour(dancers[index].get() == localDancer ? kLocalRowColour : kOtherRowColour);
        }
        if (CCtlLabel* score = rankScores[row])
            score->SetText(std::to_string(Score(*dancers[index])));
    }
    // A row nobody takes (its dancer left) shows nobody.
    for (std::size_t row = 0; row < written.size(); ++row)
        if (!written[row])
            SetRankRow(row, "", "");

    if (isOnlooker)
        return;
    if (teamMode >= 1 && teamMode <= 3) {
        SetText("PlayerCount", std::to_string(std::count_if(leaderList.begin(), leaderList.end(),
                                                            [this](std::int32_t s) { return DancerAtSeat(s); })));
        const std::uint8_t team = localDancer ? localDancer->team : 0;
        if (team >= 1 && team <= 3 && teamRanks[team - 1] >= 0)
            SetText("MyCurRank", std::to_string(teamRanks[team - 1] + 1));
        return;
    }
    SetText("PlayerCount", std::to_string(dancerCount));
    if (localDancerIndex < kDancerSeats && localDancer && dancerPlay[localDancerIndex].rankByte != 255)
        SetText("MyCurRank", std::to_string(dancerPlay[localDancerIndex].rankByte + 1));
}

void CStateGameplay::RankTeams(std::uint8_t mode)
{
    struct SRanked {
        std::size_t index;
        std::int64_t score;
    };
    const auto byScore = [](const SRanked& a, const SRanked& b) { return a.score > b.score; };
    // The leaders in the order of the leader list; a leader seat whose
    // dancer left counts as missing.
    std::vector<SRanked> leaders;
    for (const std::int32_t seat : leaderList)
        if (const CDancer* leader = DancerAtSeat(seat))
            leaders.push_back({SeatToDancer(std::uint32_t(seat)), Score(*leader)});
    // Three teams need all three leaders; without one they rank as two.
    if (mode == 3 && leaders.size() < 3)
        mode = 1;
    leaders.resize(std::min<std::size_t>(leaders.size(), mode == 3 ? 3 : 2));
    std::stable_sort(leaders.begin(), leaders.end(), byScore);
    // Each team's rows: the leader's, then its mates' by score.
    const std::size_t rows = mode == 2 ? 3 : 2;
    for (std::size_t place = 0; place < leaders.size(); ++place) {
        const std::size_t leader = leaders[place].index;
        const std::uint8_t team = dancers[leader]->team;
        const std::uint8_t first = std::uint8_t(place * rows);
        dancerPlay[leader].rankByte = first;
        if (team >= 1 && team <= 3)
            teamRanks[team - 1] = std::int32_t(place);
        std::vector<SRanked> mates;
        for (std::size_t i = 0; i < dancers.size(); ++i)
            if (i != leader && dancers[i] && dancers[i]->team == team)
                mates.push_back({i, Score(*dancers[i])});
        std::stable_sort(mates.begin(), mates.end(), byScore);
        // A team larger than its rows shows the ones that fit.
        for (std::size_t m = 0; m < mates.size() && m + 1 < rows; ++m)
            dancerPlay[mates[m].index].rankByte = std::uint8_t(first + 1 + m);
    }
}

void CStateGameplay::SortRankPanels()
{
    // The last six entries order the dancers' name plates: the farther a
    // dancer, the earlier its plate is drawn, so that nearer plates cover
    // it. Entries without a dancer keep their places.
    const auto first = panelOrder.end() - kDancerSeats;
    std::vector<std::int32_t> slots, order;
    for (auto entry = first; entry != panelOrder.end(); ++entry)
        if (*entry >= 0 && *entry < kDancerSeats && dancers[std::size_t(*entry)]) {
            slots.push_back(std::int32_t(entry - panelOrder.begin()));
            order.push_back(*entry);
        }
    std::stable_sort(order.begin(), order.end(), [this](std::int32_t a, std::int32_t b) {
        return dancers[std::size_t(a)]->headDepth > dancers[std::size_t(b)]->headDepth;
    });
    for (std::size_t k = 0; k < slots.size(); ++k)
        panelOrder[std::size_t(slots[k])] = order[k];
    if (CQelUIMgr* ui = CQelUIMgr::GetInstance())
        ui->SetPanelOrder(panelOrder.data());
}
