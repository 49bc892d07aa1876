// The standings during a song on the sample installation: the ranking rows
// with dance mats before keyboards and the team formations' rank bytes, the
// leader's walk to the front of the formation and the drawing order of the
// name plates.
#include "2DControl/CtlStatic.h"
#include "Note/Replay.h"
#include "tests/game/SongScreenFixture.h"

#include <algorithm>

namespace {

constexpr std::uint32_t kLocalColour = 0xFFFEFF96, kOtherColour = 0xFFFFAE11;
constexpr std::uint8_t kMat = 0, kKeyboard = 1;

bool At(const D3DXVECTOR3& p, float x, float y, float z)
{
    return std::abs(p.x - x) < 1e-3f && std::abs(p.y - y) < 1e-3f && std::abs(p.z - z) < 1e-3f;
}

} // namespace

class SongStandingsTest : public SongScreenTest {
protected:
    void Scores(const std::vector<std::uint32_t>& scores)
    {
        for (std::size_t i = 0; i < scores.size(); ++i)
            screen->GetDancer(i)->points = std::int32_t(scores[i]);
    }
    std::vector<std::string> Rows()
    {
        std::vector<std::string> rows;
        for (int row = 0; row < 6; ++row)
            rows.push_back(Label("nick" + std::to_string(row)) + " " + Label("score" + std::to_string(row)));
        return rows;
    }
    // The replay's leader moves: seat and target.
    std::vector<std::string> LeaderEvents()
    {
        std::vector<std::string> moves;
        for (const SReplayEvent& e : screen->GetReplay()->GetEvents())
            if (e.type == 2)
                moves.push_back(std::to_string(e.subject) + " (" + std::to_string(int(e.a)) + "," +
                                std::to_string(int(e.b)) + "," + std::to_string(int(e.c)) + ") " +
                                std::to_string(e.d));
        return moves;
    }
};

TEST_F(SongStandingsTest, DanceMatsRankBeforeKeyboardsAndEqualScoresByDancerIndex)
{
    Seat(0, "Host", true, 0, kMat);
    Seat(1, "Keys", false, 0, kKeyboard);
    Seat(2, "Mat2", false, 0, kMat);
    Seat(3, "Mat3", false, 0, kMat);
    ASSERT_NO_FATAL_FAILURE(Open());
    const struct Case {
        std::vector<std::uint32_t> scores; // by dancer index
        std::vector<std::string> rows;
        std::string myRank;
    } cases[] = {
        {{100, 900, 100, 50}, {"Host 100", "Mat2 100", "Mat3 50", "Keys 900", " ", " "}, "1"},
        {{10, 900, 200, 300}, {"Mat3 300", "Mat2 200", "Host 10", "Keys 900", " ", " "}, "3"},
        {{0, 0, 0, 0}, {"Host 0", "Mat2 0", "Mat3 0", "Keys 0", " ", " "}, "1"},
        // A score past the signed range still counts as the highest.
        {{5, 0, 3000000000u, 7}, {"Mat2 3000000000", "Mat3 7", "Host 5", "Keys 0", " ", " "}, "3"},
    };
    for (const Case& c : cases) {
        Scores(c.scores);
        screen->UpdateRanking();
        EXPECT_EQ(Rows(), c.rows) << c.rows[0];
        EXPECT_EQ(Label("MyCurRank"), c.myRank) << c.rows[0];
        EXPECT_EQ(Label("PlayerCount"), "4");
    }
    EXPECT_EQ(RankByte(1), 3);
    EXPECT_EQ(LabelColour("nick2"), kLocalColour);
    EXPECT_EQ(LabelColour("nick0"), kOtherColour);

    // A dancer who left takes his row with him.
    CMsg left = Payload().u8(2).u8(0).u8(0).Msg(3007);
    states->OnMessage(left);
    screen->UpdateRanking();
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Mat3 7", "Host 5", "Keys 0", " ", " ", " "}));
    EXPECT_EQ(Label("PlayerCount"), "3");
    EXPECT_EQ(Label("MyCurRank"), "2");
}

TEST_F(SongStandingsTest, TeamFormationsRankTeamsByTheirLeadersAndMatesBehind)
{
    const struct Case {
        const char* what;
        std::uint8_t formation;
        std::vector<std::uint8_t> teams;    // by seat from 0; the local player in seat 0
        std::vector<std::uint32_t> scores;  // by dancer index
        std::vector<std::uint8_t> bytes;    // rank bytes by dancer index
        std::string myRank, count;
    } cases[] = {
        {"two teams of two", 1, {1, 1, 2, 2}, {100, 500, 300, 50}, {2, 3, 0, 1}, "2", "2"},
        {"two teams of two, leaders level: the first listed leads", 1, {1, 1, 2, 2}, {300, 0, 300, 0}, {0, 1, 2, 3},
         "1", "2"},
        {"one team only", 1, {1, 1}, {0, 40}, {0, 1}, "1", "1"},
        {"two teams of three", 2, {1, 1, 1, 2, 2, 2}, {100, 50, 70, 400, 10, 20}, {3, 5, 4, 0, 2, 1}, "2", "2"},
        {"three teams of two", 3, {1, 1, 2, 2, 3, 3}, {10, 999, 30, 0, 20, 5}, {4, 5, 0, 1, 2, 3}, "3", "3"},
        {"three teams of two, one team missing: ranked as two", 3, {1, 1, 3, 3}, {10, 0, 20, 0}, {2, 3, 0, 1}, "2",
         "2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The last song left first: leaving empties the room's seats.
        states.reset();
        room.seats.fill(nullptr);
        room.seatStates.fill(CRoomState::kSeatOpen);
        room.startValue = c.formation;
        for (std::size_t seat = 0; seat < c.teams.size(); ++seat)
            Seat(int(seat), "P" + std::to_string(seat), seat == 0, c.teams[seat]);
        ASSERT_NO_FATAL_FAILURE(Open(false));
        ASSERT_EQ(screen->GetDancerCount(), c.teams.size());
        Scores(c.scores);
        screen->UpdateRanking();
        std::vector<std::uint8_t> bytes;
        for (std::size_t i = 0; i < c.teams.size(); ++i)
            bytes.push_back(RankByte(i));
        EXPECT_EQ(bytes, c.bytes);
        EXPECT_EQ(Label("MyCurRank"), c.myRank);
        EXPECT_EQ(Label("PlayerCount"), c.count);
        for (std::size_t i = 0; i < c.teams.size(); ++i)
            EXPECT_EQ(Label("nick" + std::to_string(c.bytes[i])), "P" + std::to_string(i));
    }
}

TEST_F(SongStandingsTest, TheBestDancerWalksToTheFrontInOneSecondAndTheLeaderKeepsTies)
{
    room.hostSeat = 0;
    Seat(0, "Host", true);
    Seat(1, "Bo");
    Seat(2, "Cy");
    ASSERT_NO_FATAL_FAILURE(Open(false));
    CDancer* host = screen->GetDancer(0);
    CDancer* bo = screen->GetDancer(1);
    CDancer* cy = screen->GetDancer(2);
    ASSERT_TRUE(At(host->walkPosition, 0, 0, 0));
    ASSERT_TRUE(At(bo->walkPosition, -50, 0, 50));

    // Level scores: the host stays in front.
    screen->UpdateLeader();
    EXPECT_EQ(screen->GetLeaderSeat(0), 0);
    EXPECT_TRUE(LeaderEvents().empty());

    // A better score: the new leader walks to the front place, the old one
    // to where the new one stood; both moves go to the replay.
    Scores({0, 500, 0});
    screen->UpdateLeader();
    EXPECT_EQ(screen->GetLeaderSeat(0), 1);
    EXPECT_EQ(LeaderEvents(), (std::vector<std::string>{"1 (-15,0,-25) -1", "0 (-50,0,50) -1"}));
    Later(100);
    screen->UpdateLeader();
    EXPECT_TRUE(At(bo->walkPosition, -46.5f, 0, 42.5f));
    EXPECT_TRUE(At(host->walkPosition, -5, 0, 5));
    // No other move starts before this one ends.
    Scores({0, 500, 900});
    Later(899);
    screen->UpdateLeader();
    EXPECT_EQ(screen->GetLeaderSeat(0), 1);
    EXPECT_FALSE(At(bo->walkPosition, -15, 0, -25));
    Later(1);
    cy->state = 1; // out before it could take the front
    screen->UpdateLeader();
    EXPECT_TRUE(At(bo->walkPosition, -15, 0, -25));
    EXPECT_TRUE(At(host->walkPosition, -50, 0, 50));
    EXPECT_EQ(screen->GetLeaderSeat(0), 1);
    EXPECT_EQ(LeaderEvents().size(), 2u);

    // A leader knocked out loses the front to the best still dancing.
    cy->state = 0;
    bo->state = 1;
    Scores({0, 500, 10});
    screen->UpdateLeader();
    EXPECT_EQ(screen->GetLeaderSeat(0), 2);
    Later(1000);
    screen->UpdateLeader();
    EXPECT_TRUE(At(cy->walkPosition, -15, 0, -25));
    EXPECT_TRUE(At(bo->walkPosition, 50, 0, 50));

    // The energy burst puts the local dancer in front, whatever his score.
    EnergyBurst() = 1;
    screen->UpdateLeader();
    EXPECT_EQ(screen->GetLeaderSeat(0), 0);
    Later(1000);
    screen->UpdateLeader();
    EXPECT_TRUE(At(host->walkPosition, -15, 0, -25));
    EXPECT_EQ(LeaderEvents().size(), 6u);
}

TEST_F(SongStandingsTest, TeamLeadersWalkToTheirAreasFrontAndTheBurstDoesNotCount)
{
    room.startValue = 1;
    Seat(0, "A1", true, 1);
    Seat(1, "A2", false, 1);
    Seat(2, "B1", false, 2);
    Seat(3, "B2", false, 2);
    ASSERT_NO_FATAL_FAILURE(Open(false));
    ASSERT_EQ(screen->GetLeaderSeat(0), 0);
    ASSERT_EQ(screen->GetLeaderSeat(1), 2);
    EnergyBurst() = 1;
    Scores({0, 100, 70, 70});
    screen->UpdateLeadersTeams();
    EXPECT_EQ(screen->GetLeaderSeat(0), 1);
    EXPECT_EQ(screen->GetLeaderSeat(1), 2);
    EXPECT_EQ(LeaderEvents(), (std::vector<std::string>{"1 (-25,0,0) -1", "0 (-75,0,50) -1"}));
    Later(1000);
    screen->UpdateLeadersTeams();
    EXPECT_TRUE(At(screen->GetDancer(1)->walkPosition, -25, 0, 0));
    EXPECT_TRUE(At(screen->GetDancer(0)->walkPosition, -75, 0, 50));
    EXPECT_TRUE(At(screen->GetDancer(2)->walkPosition, 25, 0, 0));
}

TEST_F(SongStandingsTest, NamePlatesOfNearerDancersAreDrawnOverFartherOnes)
{
    Seat(0, "Host", true);
    Seat(1, "Bo");
    Seat(2, "Cy");
    ASSERT_NO_FATAL_FAILURE(Open(false));
    const float depths[] = {10, 30, 20};
    for (std::size_t i = 0; i < 3; ++i)
        screen->GetDancer(i)->headDepth = depths[i];
    screen->SortRankPanels();
    const auto& order = screen->GetPanelOrder();
    // The plates of slots without a dancer keep their places.
    EXPECT_EQ(std::vector<std::int32_t>(order.begin() + 10, order.end()),
              (std::vector<std::int32_t>{5, 4, 3, 1, 2, 0}));
    EXPECT_EQ(std::vector<std::int32_t>(order.begin(), order.begin() + 10),
              (std::vector<std::int32_t>{15, 14, 13, 12, 11, 10, 9, 8, 7, 6}));
    // The UI draws them in that order: the farthest first.
    const CCtlBase* layer = ui.GetLayer(CQelUIMgr::kPanelLayer);
    const auto drawn = [&](int panel) {
        std::size_t i = 0;
        while (i < layer->GetChildCount() && layer->GetChild(i) != ui.GetPanel(panel))
            ++i;
        return i;
    };
    EXPECT_LT(drawn(1), drawn(2));
    EXPECT_LT(drawn(2), drawn(0));

    // Equal depths keep the order they had.
    screen->GetDancer(0)->headDepth = 30;
    screen->SortRankPanels();
    EXPECT_EQ(std::vector<std::int32_t>(order.begin() + 13, order.end()), (std::vector<std::int32_t>{1, 0, 2}));
}
