// The couple game on the song screen, with the sample installation's
// layout, song, chart, dance script, motions, cameras and heart pictures:
// the seats that form couples and their places, the start's poses on the
// camera path's events, the hearts and the walk of a better couple to the
// front, knock-outs and a member who leaves, the standings by couple, the
// ending's motions, the photographs, and the results with the winners'
// report.
#include "Note/NotePlayer.h"
#include "Note/Replay.h"
#include "State/CoupleHeartSet.h"
#include "System/CameraMgr.h"
#include "System/RenderQueue.h"
#include "System/TextureMgrD3D.h"
#include "dialogs/PhotoFrameDlg.h"
#include "dialogs/StatisticDlg.h"
#include "tests/game/SongScreenFixture.h"
#include "world/MotionMgr.h"

#include <bit>

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint16_t kGameResultAck = 4018, kRoomLeaveBCAck = 3007, kSectionReportAck = 4015;
constexpr std::uint16_t kCoupleEventReq = 4042;

// Frames as sent: u16 size, u16 id, payload.
const Bytes kReadyReqFrame = {0x04, 0x00, 0xBB, 0x0F};
const Bytes kGameFinishFrame = {0x0A, 0x00, 0xB0, 0x0F, 0, 0, 0, 0, 1, 0};

// One record of the couple game's results: sixteen fields, 49 bytes.
void Record(Payload& p, std::uint8_t seat, std::uint32_t score, std::uint8_t placement)
{
    p.u8(seat).u32(10).u32(5).u32(1).u32(0); // perfect, great, bad, miss
    p.u32(7).u32(score).u8(placement);       // result value 1, score, placement
    p.u32(120).u32(30).u32(0);               // experience, result values 2 and 3
    p.u8(0).u32(0).u8(0).u8(0).u32(0);       // level gain, rapport, result bytes, result value 4
}

Payload Report(std::uint8_t seat, std::uint32_t section, std::uint32_t score, std::int32_t life)
{
    Payload p;
    p.u8(seat).u32(section).u32(std::bit_cast<std::uint32_t>(1.5f)).u32(score).i32(life);
    p.u32(1).u32(2).u32(0).u32(0);
    return p;
}

} // namespace

class CoupleGameTest : public SongScreenTest {
protected:
    void SetUp() override
    {
        SongScreenTest::SetUp();
        motions.Load();
        room.roomMode = 2;
        header = room.chartHeader;
    }
    // Seats 0 to n-1 with the given teams, men in the even seats; the local
    // player in `local` (an onlooker from 6).
    void SeatCouples(const std::vector<std::uint8_t>& teams, int local = 0)
    {
        // The song's chart header is used up by each set-up.
        room.chartHeader = header;
        const char* names[] = {"A", "B", "C", "D", "E", "F"};
        for (std::size_t seat = 0; seat < teams.size(); ++seat) {
            SUserInfo* player = Seat(int(seat), names[seat], int(seat) == local, teams[seat], 1);
            player->sex = seat % 2 == 0 ? 1 : 0;
        }
        if (local >= 6)
            Seat(local, "Watcher", true);
        room.hostSeat = 0;
        room.TakeDancerCopies();
    }
    // Set up and started: the start value has come and passed.
    void StartCouples(const std::vector<std::uint8_t>& teams, int local = 0)
    {
        SeatCouples(teams, local);
        ASSERT_NO_FATAL_FAILURE(Arrive());
        ASSERT_EQ(screen->GetPlayPhase(), CStateGameplay::kPhaseWaitStart) << ui.GetMessageBoxText();
        Receive(kGameReadyAck, Payload().i32(std::int32_t(game.GetNow())));
        Step(2);
        ASSERT_EQ(screen->GetPlayPhase(), CStateGameplay::kPhaseNotes);
        net.sent.clear();
    }
    void MusicStarts()
    {
        screen->OnMusicStart();
        Step(1);
        ASSERT_EQ(screen->GetPlayPhase(), CStateGameplay::kPhaseSections);
    }
    template <class Done>
    bool StepUntil(Done done, std::uint32_t ms = 30000)
    {
        for (std::uint32_t waited = 0; waited < ms; waited += 50) {
            if (done())
                return true;
            Step(1, 50);
            queue.UpdateScene();
        }
        return done();
    }
    // Perfects of every member as a share of the chart's notes.
    void Perfects(std::size_t dancer, double share)
    {
        screen->GetDancer(dancer)->judgements[0] = std::int32_t(share * screen->GetTotalNotes() + 0.5);
    }
    // The running camera path reaches its event.
    void CameraEvent() { cameras.GetEventCallbacks().Fire1(cameras.GetCurrentCamera()); }
    static bool At(const CDancer* d, const D3DXVECTOR3& p)
    {
        return d && d->walkPosition.x == p.x && d->walkPosition.y == p.y && d->walkPosition.z == p.z;
    }

    decltype(CRoomState::chartHeader) header;
    CRenderQueue queue;
    CTextureMgrD3D textures{nullptr};
    CMotionMgr motions;
    CCameraMgr cameras;
};

TEST_F(CoupleGameTest, TeamsFormCouplesAtTheirPlacesUnderTheirHearts)
{
    // Team 2 sits first, so it takes the front record.
    SeatCouples({2, 1, 2, 1});
    ASSERT_NO_FATAL_FAILURE(Arrive());
    EXPECT_EQ(screen->GetPlayPhase(), CStateGameplay::kPhaseWaitStart);
    EXPECT_EQ(Sent(), std::vector<Bytes>{kReadyReqFrame});
    ASSERT_EQ(screen->GetCoupleCount(), 2);
    EXPECT_EQ(screen->GetCoupleMember(0, 0), 0);
    EXPECT_EQ(screen->GetCoupleMember(0, 1), 2);
    EXPECT_EQ(screen->GetCoupleMember(1, 0), 1);
    EXPECT_EQ(screen->GetCoupleMember(1, 1), 3);
    EXPECT_EQ(screen->GetCoupleMember(2, 0), CStateGameplay::kNoDancer);
    const struct {
        std::size_t dancer;
        D3DXVECTOR3 at;
        float facing;
    } places[] = {{0, {-20, 0, -20}, -90}, {2, {20, 0, -20}, 90}, {1, {-105, 0, 75}, -90}, {3, {-65, 0, 75}, 90}};
    for (const auto& p : places) {
        EXPECT_TRUE(At(screen->GetDancer(p.dancer), p.at)) << p.dancer;
        EXPECT_EQ(screen->GetDancer(p.dancer)->facing, p.facing) << p.dancer;
    }
    for (std::size_t c = 0; c < 2; ++c) {
        ASSERT_NE(screen->GetHeartSet(c), nullptr);
        const D3DXVECTOR3 heart = screen->GetHeartSet(c)->GetPosition();
        const D3DXVECTOR3 expected = CStateGameplay::CouplePlace(c).heart;
        EXPECT_TRUE(heart.x == expected.x && heart.y == expected.y && heart.z == expected.z) << c;
        EXPECT_FALSE(screen->GetHeartSet(c)->IsShown(0));
    }
    EXPECT_EQ(screen->GetHeartSet(2), nullptr);
    EXPECT_GT(screen->GetTotalNotes(), 0);
    EXPECT_EQ(screen->GetHeartSizeClass(), couple::SizeClass(screen->GetTotalNotes()));
}

TEST_F(CoupleGameTest, SeatsThatMakeNoCouplesEndTheSongAndGoBack)
{
    for (const auto& teams : {std::vector<std::uint8_t>{1, 1, 2}, std::vector<std::uint8_t>{1}}) {
        SCOPED_TRACE(teams.size());
        room.seats.fill(nullptr);
        room.seatStates.fill(CRoomState::kSeatOpen);
        SeatCouples(teams);
        ASSERT_NO_FATAL_FAILURE(Arrive());
        EXPECT_TRUE(screen->IsCoupleSetUpFailed());
        EXPECT_EQ(screen->GetPlayPhase(), CStateGameplay::kPhaseBack);
        ASSERT_FALSE(Sent().empty());
        EXPECT_EQ(Sent()[0], kGameFinishFrame);
        EXPECT_TRUE(FramesSent(4027).empty());
        StepUntilLeft();
        EXPECT_EQ(states->GetCurrentStateId(), 5);
    }
}

TEST_F(CoupleGameTest, TheStartPosesTheCouplesOneCameraEventAfterAnotherThenGivesTheKeys)
{
    const struct {
        std::vector<std::uint8_t> teams;
        int cameraSet;
        std::uint8_t firstPosed;        // record posed at the start
        std::vector<std::uint8_t> then; // records posed by the events, in order
        int keysAtEvent;                // the event that gives the keys
    } cases[] = {
        {{1, 1, 2, 2, 3, 3}, 4, 2, {1, 0}, 3},
        {{1, 1, 2, 2}, 5, 1, {0}, 2},
        // One couple: its keys come with the first event instead of never.
        {{1, 1}, 4, 255, {}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.teams.size());
        // The last case's screen leaves (and empties the room) first.
        states.reset();
        room.seats.fill(nullptr);
        room.seatStates.fill(CRoomState::kSeatOpen);
        ASSERT_NO_FATAL_FAILURE(StartCouples(c.teams));
        EXPECT_FALSE(screen->AreKeysEnabled());
        EXPECT_EQ(ReplayEvents(18).size(), 1u);
        EXPECT_GT(cameras.GetMainCount(), 0u);
        const auto posed = [&] {
            std::vector<std::uint8_t> seats;
            for (const SReplayEvent& e : ReplayEvents(13))
                if (e.f == CStateGameplay::kPoseGroup)
                    seats.push_back(std::uint8_t(e.subject));
            return seats;
        };
        // Member A of a record is the record's first seat: seat 2r.
        std::vector<std::uint8_t> expected;
        if (c.firstPosed != 255)
            expected.push_back(std::uint8_t(2 * c.firstPosed));
        EXPECT_EQ(posed(), expected);
        for (int event = 1; event <= 4; ++event) {
            CameraEvent();
            if (std::size_t(event) <= c.then.size())
                expected.push_back(std::uint8_t(2 * c.then[std::size_t(event) - 1]));
            EXPECT_EQ(posed(), expected) << event;
            EXPECT_EQ(screen->AreKeysEnabled(), event >= c.keysAtEvent) << event;
        }
        EXPECT_EQ(screen->GetPoseStep(), 999);
    }
}

TEST_F(CoupleGameTest, HeartsFillWithPerfectsAndTheBetterCoupleWalksToTheFront)
{
    ASSERT_NO_FATAL_FAILURE(StartCouples({1, 1, 2, 2}));
    ASSERT_NO_FATAL_FAILURE(MusicStarts());
    CDancer* frontA = screen->GetDancer(0);
    CDancer* backA = screen->GetDancer(2);
    CCoupleHeartSet* frontHearts = screen->GetHeartSet(0);
    CCoupleHeartSet* backHearts = screen->GetHeartSet(1);
    // Equal values: the front couple stays.
    for (std::size_t d = 0; d < 4; ++d)
        Perfects(d, 0.5);
    Step(1);
    EXPECT_FALSE(screen->IsCoupleSwapping());
    EXPECT_EQ(screen->GetHeartSet(0), frontHearts);
    EXPECT_EQ(frontHearts->GetShownCount(0), 10u);
    EXPECT_TRUE(frontHearts->IsShown(0));
    EXPECT_FALSE(frontHearts->IsShown(41));

    // The back couple perfect: all its hearts and the middle one, and the
    // walk.
    Perfects(2, 1.0);
    Perfects(3, 1.0);
    Step(1);
    EXPECT_TRUE(screen->IsCoupleSwapping());
    EXPECT_EQ(screen->GetHeartSet(0), backHearts);
    EXPECT_EQ(screen->GetCoupleMember(0, 0), 2);
    EXPECT_EQ(screen->GetCoupleMember(1, 0), 0);
    EXPECT_EQ(backHearts->GetShownCount(0), 20u);
    EXPECT_TRUE(backHearts->IsShown(41));
    // Each heart shown the first time is in the replay once, by its code.
    std::vector<std::int32_t> codes;
    for (const SReplayEvent& e : ReplayEvents(12))
        codes.push_back(e.subject);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 0xF0), 1);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 0xE1), 1); // the middle heart, then of record 1
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 2), 20);   // member A of record 1, heart by heart
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 0), 10);
    // Four walkers and two hearts move.
    EXPECT_EQ(ReplayEvents(2).size(), 6u);

    Step(10, 50);
    EXPECT_TRUE(screen->IsCoupleSwapping());
    EXPECT_FALSE(At(backA, CStateGameplay::CouplePlace(0).a));
    Step(12, 50);
    EXPECT_FALSE(screen->IsCoupleSwapping());
    EXPECT_TRUE(At(backA, CStateGameplay::CouplePlace(0).a));
    EXPECT_TRUE(At(frontA, CStateGameplay::CouplePlace(1).a));
    EXPECT_EQ(backA->facing, -90);
    const D3DXVECTOR3 heart = backHearts->GetPosition();
    EXPECT_TRUE(heart.x == 0 && heart.y == 60 && heart.z == 10);
    // The camera looks at the local dancer's couple, under its heart.
    const D3DXVECTOR3 target = cameras.GetTargetPoint();
    const D3DXVECTOR3 place = CStateGameplay::CouplePlace(1).heart;
    EXPECT_TRUE(target.x == place.x && target.y == place.y - 60 && target.z == place.z);
}

TEST_F(CoupleGameTest, AKnockedOutMemberIsOutAtOnceAndCountsNoHearts)
{
    ASSERT_NO_FATAL_FAILURE(StartCouples({1, 1, 2, 2}));
    ASSERT_NO_FATAL_FAILURE(MusicStarts());
    for (std::size_t d = 0; d < 4; ++d)
        Perfects(d, 0.5);
    Step(1);
    CDancer* partner = screen->GetDancer(1);
    partner->hp = CDancer::kHpFloor;
    Step(1);
    EXPECT_EQ(partner->state, 3);
    EXPECT_EQ(screen->GetOutCount(), 1);
    // Its couple now counts half and gives the front to the other.
    ASSERT_EQ(screen->GetCoupleMember(1, 1), 1);
    CCoupleHeartSet* hearts = screen->GetHeartSet(1);
    EXPECT_FALSE(hearts->IsShown(21));
    EXPECT_TRUE(hearts->IsShown(1));
    // Its value for the photograph counts nothing of it.
    EXPECT_NEAR(screen->GetCoupleValue(1), 0.25f, 0.01f);
}

TEST_F(CoupleGameTest, AMemberWhoLeavesIsNoneAndTheLastDancerKeepsItsCouple)
{
    ASSERT_NO_FATAL_FAILURE(StartCouples({1, 1, 2, 2}));
    ASSERT_NO_FATAL_FAILURE(MusicStarts());
    // Seat 1 leaves: dancer 3 (seat 3) takes its slot and its couple
    // follows it.
    Receive(kRoomLeaveBCAck, Payload().u8(1));
    EXPECT_EQ(screen->GetCoupleMember(0, 1), CStateGameplay::kNoDancer);
    EXPECT_EQ(screen->GetCoupleMember(1, 0), 2);
    EXPECT_EQ(screen->GetCoupleMember(1, 1), 1);
    EXPECT_EQ(screen->GetDancerCount(), 3u);
    Step(1);
    EXPECT_TRUE(screen->GetHeartSet(0)->IsVisible());
    // Both of a couple gone: its heart goes; the other couple's dancers
    // moved down again.
    Receive(kRoomLeaveBCAck, Payload().u8(0));
    EXPECT_EQ(screen->GetCoupleMember(0, 0), CStateGameplay::kNoDancer);
    EXPECT_FALSE(screen->GetHeartSet(0)->IsVisible());
    EXPECT_EQ(screen->GetCoupleMember(1, 0), 0);
    EXPECT_EQ(screen->GetCoupleMember(1, 1), 1);
    Step(1);
    EXPECT_EQ(screen->GetDancerCount(), 2u);
    EXPECT_TRUE(screen->GetHeartSet(1)->IsVisible());
}

TEST_F(CoupleGameTest, TheStandingsRankTheCouplesByTheirBetterMember)
{
    ASSERT_NO_FATAL_FAILURE(StartCouples({1, 1, 2, 2}));
    ASSERT_NO_FATAL_FAILURE(MusicStarts());
    // Seat 1 (team 1's member B) and seat 2 (team 2's member A) score.
    Receive(kSectionReportAck, Report(1, 0, 900, 800));
    Receive(kSectionReportAck, Report(2, 0, 500, 800));
    EXPECT_EQ(screen->GetLeaderSeat(0), 1);
    EXPECT_EQ(screen->GetLeaderSeat(1), 2);
}

TEST_F(CoupleGameTest, TheEndingPhotographsTheCouplesThatDancedWellThenOpensTheResults)
{
    ASSERT_NO_FATAL_FAILURE(StartCouples({1, 1, 2, 2}));
    ASSERT_NO_FATAL_FAILURE(MusicStarts());
    // The front couple perfect, the back one at half.
    for (std::size_t d = 0; d < 4; ++d)
        Perfects(d, d < 2 ? 1.0 : 0.5);
    Step(1);
    screen->GetNotePlayer()->GetEngine().SetState(CNewNote::kStateOver);
    Step(1);
    EXPECT_TRUE(screen->IsSongEnded());
    Step(2);
    EXPECT_TRUE(screen->IsCoupleEnding());
    // Happy for the perfect couple, sad for the other, each kept.
    std::vector<std::pair<std::int32_t, std::uint8_t>> ending;
    for (const SReplayEvent& e : ReplayEvents(13))
        if (e.f == CStateGameplay::kHappyGroup || e.f == CStateGameplay::kSadGroup)
            ending.emplace_back(e.subject, e.f);
    EXPECT_EQ(ending, (std::vector<std::pair<std::int32_t, std::uint8_t>>{{0, 10}, {1, 10}, {2, 11}, {3, 11}}));

    ASSERT_TRUE(StepUntil([&] { return screen->GetPhotoPhase() >= CStateGameplay::kPhotoPosing; }));
    EXPECT_EQ(screen->GetPhotoCouple(), 0);
    EXPECT_EQ(ReplayEvents(14).size(), 1u);
    EXPECT_FALSE(ui.GetLayer(CQelUIMgr::kMainLayer)->IsVisible());
    EXPECT_FALSE(ui.GetLayer(CQelUIMgr::kPanelLayer)->IsVisible());
    // The couple stands at the front, the others off the stage.
    EXPECT_EQ(screen->GetDancer(0)->walkPosition.z, 0);
    EXPECT_EQ(screen->GetDancer(2)->walkPosition.y, -500);
    // Nothing runs the path here: its event never comes, and the frame
    // comes after the path's length and a second, or 5 s.
    ASSERT_TRUE(StepUntil([&] { return screen->GetPhotoPhase() == CStateGameplay::kPhotoPathRuns; }));
    Step(1);
    const std::uint32_t pathStart = now;
    ASSERT_TRUE(StepUntil([&] { return screen->GetPhotoPhase() >= CStateGameplay::kPhotoFrame; }, 60000));
    EXPECT_GE(now - pathStart, CStateGameplay::kPhotoPathWaitMs - 100);
    ASSERT_NE(screen->GetPhotoFrameDlg(), nullptr);
    // The couple holds its pose for the picture: its idle dance does not
    // come back once the pose is over.
    for (const std::uint8_t d : {0, 1})
        EXPECT_FALSE(screen->GetDancer(d)->IsMotionPlaying()) << int(d);
    const std::int32_t style = screen->GetPhotoFrameStyle();
    EXPECT_GE(style, 0);
    EXPECT_LT(style, 3);
    EXPECT_EQ(screen->GetPhotoFrameDlg()->GetFrameStyle(), style);
    Step(1);
    EXPECT_EQ(screen->GetPhotoPhase(), CStateGameplay::kPhotoFrameShown);
    ASSERT_EQ(ReplayEvents(17).size(), 1u);
    EXPECT_EQ(ReplayEvents(17)[0].d, style);
    // A second later the shutter; five more and the next couple, which at
    // half perfect gets no photograph, and the results.
    Step(10, 50);
    EXPECT_EQ(screen->GetPhotoPhase(), CStateGameplay::kPhotoFrameShown);
    Step(12, 50);
    EXPECT_EQ(screen->GetPhotoPhase(), CStateGameplay::kPhotoShot);
    ASSERT_TRUE(StepUntil([&] { return screen->GetResultDlg() != nullptr; }, 8000));
    EXPECT_EQ(screen->GetPhotoPhase(), CStateGameplay::kPhotoIdle);
    EXPECT_EQ(screen->GetPhotoFrameStyle(), style);
    EXPECT_TRUE(ui.GetLayer(CQelUIMgr::kMainLayer)->IsVisible());
    EXPECT_TRUE(ui.GetLayer(CQelUIMgr::kPanelLayer)->IsVisible());
    // The back couple's value earns neither a pose nor a path.
    EXPECT_EQ(ReplayEvents(16).size(), 1u);
    EXPECT_EQ(ReplayEvents(15).size(), 3u);
    EXPECT_FALSE(cameras.IsMainRunning());

    // The replay behind the results films the song again with its cameras.
    Payload results;
    results.u32(4);
    for (std::uint8_t seat = 0; seat < 4; ++seat)
        Record(results, seat, 100, seat < 2 ? 1 : 2);
    Receive(kGameResultAck, results);
    Step(1);
    ASSERT_TRUE(screen->IsReplayShowStarted());
    EXPECT_TRUE(cameras.IsMainRunning());
    EXPECT_GT(cameras.GetMainCount(), 0u);
}

TEST_F(CoupleGameTest, EveryoneKnockedOutGoesToTheResultsWithoutPhotographs)
{
    ASSERT_NO_FATAL_FAILURE(StartCouples({1, 1}));
    ASSERT_NO_FATAL_FAILURE(MusicStarts());
    for (std::size_t d = 0; d < 2; ++d)
        screen->GetDancer(d)->hp = CDancer::kHpFloor;
    ASSERT_TRUE(StepUntil([&] { return screen->GetResultDlg() != nullptr; }));
    EXPECT_EQ(screen->GetPhotoPhase(), CStateGameplay::kPhotoIdle);
    EXPECT_TRUE(ReplayEvents(14).empty());
    EXPECT_FALSE(screen->IsCoupleEnding());
}

TEST_F(CoupleGameTest, TheResultsComeByCoupleAndTheWinnersAreToldToTheServer)
{
    ASSERT_NO_FATAL_FAILURE(StartCouples({1, 1, 2, 2}));
    // A result before the window is not read.
    Payload early;
    early.u32(0);
    Receive(kGameResultAck, early);
    EXPECT_TRUE(FramesSent(kCoupleEventReq).empty());

    ASSERT_NO_FATAL_FAILURE(MusicStarts());
    // Seat 3 leaves before the results.
    Receive(kRoomLeaveBCAck, Payload().u8(3));
    for (std::size_t d = 0; d < 3; ++d)
        screen->GetDancer(d)->hp = CDancer::kHpFloor;
    ASSERT_TRUE(StepUntil([&] { return screen->GetResultDlg() != nullptr; }));
    net.sent.clear();
    // Team 2's couple placed first.
    Payload results;
    results.u32(4);
    Record(results, 0, 300, 2);
    Record(results, 1, 200, 2);
    Record(results, 2, 500, 1);
    Record(results, 3, 400, 1);
    Receive(kGameResultAck, results);
    const std::vector<Bytes> reports = FramesSent(kCoupleEventReq);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], (Bytes{0x0A, 0x00, 0xCA, 0x0F, 255, 255, 254, 255, 255, 255}));
    EXPECT_EQ(ReplayEvents(7).size(), 1u);
}

TEST_F(CoupleGameTest, TheInstantReplayBuildsTheHeartsAgainAndSwapsTheCouplesAsTheSongDid)
{
    ASSERT_NO_FATAL_FAILURE(StartCouples({1, 1, 2, 2}));
    ASSERT_NO_FATAL_FAILURE(MusicStarts());
    // The back couple perfect walks to the front; then everyone drops out.
    for (std::size_t d = 0; d < 4; ++d)
        Perfects(d, d < 2 ? 0.5 : 1.0);
    Step(25, 50);
    ASSERT_EQ(screen->GetCoupleMember(0, 0), 2);
    for (std::size_t d = 0; d < 4; ++d)
        screen->GetDancer(d)->hp = CDancer::kHpFloor;
    ASSERT_TRUE(StepUntil([&] { return screen->GetResultDlg() != nullptr; }));
    // The pairs as the song began, in the replay's header.
    EXPECT_EQ(screen->GetReplay()->GetHeader().coupleMap, (std::array<std::uint8_t, 6>{0, 1, 2, 3, 255, 255}));
    Payload results;
    results.u32(4);
    for (std::uint8_t seat = 0; seat < 4; ++seat)
        Record(results, seat, 100, seat < 2 ? 2 : 1);
    Receive(kGameResultAck, results);
    Step(1);
    ASSERT_TRUE(screen->IsReplayShowStarted());
    // The replay's hearts start empty at the song's places.
    ASSERT_NE(screen->GetHeartSet(0), nullptr);
    EXPECT_EQ(screen->GetReplayPairSeat(0, 0), 0);
    const D3DXVECTOR3 front = screen->GetHeartSet(0)->GetPosition();
    EXPECT_TRUE(front.x == 0 && front.y == 60 && front.z == 10);
    // Its events fill them and swap the couples as the song did.
    ASSERT_TRUE(StepUntil([&] { return screen->GetReplayPairSeat(0, 0) == 2; }, 10000));
    EXPECT_EQ(screen->GetReplayPairSeat(1, 0), 0);
    Step(25, 50);
    CCoupleHeartSet* best = screen->GetHeartSet(0);
    EXPECT_TRUE(best->IsShown(20));
    EXPECT_TRUE(best->IsShown(40));
    EXPECT_TRUE(best->IsShown(41));
    const D3DXVECTOR3 at = best->GetPosition();
    EXPECT_TRUE(at.x == 0 && at.y == 60 && at.z == 10);
    EXPECT_TRUE(screen->GetHeartSet(1)->IsShown(10));
    EXPECT_FALSE(screen->GetHeartSet(1)->IsShown(11));
}
