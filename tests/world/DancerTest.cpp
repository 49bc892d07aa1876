// The dancer: its gauges worked out by hand, the moves of a sample dance
// script's sections against a fake frame clock (the motion, its segment and
// speed at each section start, a seek into a section, moves that have
// nothing to play), rest, reaction and walking motions, clamping to the
// stage, its effects started and stopped with it, the hand trails following
// the hands, the head's screen point, and a dancer drawn at fixed times.
#include "world/Dancer.h"

#include "System/AnimController.h"
#include "System/ArcFile.h"
#include "System/CameraMgr.h"
#include "System/GameConfig.h"
#include "System/Hierarchy.h"
#include "System/Motion.h"
#include "System/RenderQueue.h"
#include "System/RenderSysD3D.h"
#include "System/ResourceMgr.h"
#include "System/TextureMgrD3D.h"
#include "System/Timer.h"
#include "game/RoomState.h"
#include "tests/System/ScreenTest.h"
#include "tests/platform/RenderTestUtil.h"
#include "tests/support/SampleInstallSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/world/FigureScene.h"
#include "tests/world/SceneLightNode.h"
#include "world/Avatar.h"
#include "world/DanceScript.h"
#include "world/DressTable.h"
#include "world/Effect.h"
#include "world/EffectSys.h"
#include "world/MotionMgr.h"
#include "world/Random.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

using render_test::MatchesReference;

TEST(DancerGauges, HpEnergyMagicAndCombo)
{
    CDancer d(1, nullptr);
    d.maxHp = 1000;
    struct HpCase {
        std::int32_t hp, delta, state, want;
    };
    const HpCase hps[] = {
        {990, 50, 0, 1000}, // capped
        {-100, -100, 0, -150}, // floor
        {500, -30, 0, 470},
        {500, -30, 1, 500}, // a knocked-out dancer's HP holds
        {500, 30, 2, 500},
    };
    for (const HpCase& c : hps) {
        d.hp = c.hp;
        d.state = c.state;
        d.AddHp(c.delta);
        EXPECT_EQ(d.hp, c.want) << c.hp << " " << c.delta << " " << c.state;
    }

    d.energyLevels = {60, 92, 160};
    struct EnergyCase {
        std::int32_t energy, delta, want;
    };
    const EnergyCase energies[] = {
        {30, -2, 0},   {60, -2, 30},   {61, -2, 21},  {92, -2, 52},   {93, -2, 43}, {160, -2, 110},
        {30, -1, 20},  {61, -1, 46},   {93, -1, 73},  {5, -1, 0},     {150, 30, 160}, {10, -3, 7},
    };
    for (const EnergyCase& c : energies) {
        d.energy = c.energy;
        d.AddEnergy(c.delta);
        EXPECT_EQ(d.energy, c.want) << c.energy << " " << c.delta;
    }

    d.maxMagic = 400;
    d.magic = 390;
    d.AddMagic(20);
    EXPECT_EQ(d.magic, 400);
    d.AddMagic(-500);
    EXPECT_EQ(d.magic, 0);

    d.combo = 12;
    d.UpdateMaxCombo();
    EXPECT_EQ(d.maxCombo, 12u);
    d.combo = 3;
    d.UpdateMaxCombo();
    EXPECT_EQ(d.maxCombo, 12u);
}

TEST(DancerGauges, MissMilestonesAndRates)
{
    // Each milestone is given by the miss that reaches it, once; a run of
    // misses that crosses two gives the first; none at the HP floor.
    struct MissCase {
        std::int32_t before, n, hp;
        std::uint16_t code;
    };
    const MissCase misses[] = {
        {8, 1, 500, CDancer::kNoMilestone}, {9, 1, 500, 0},  {10, 1, 500, CDancer::kNoMilestone},
        {19, 1, 500, 1},                    {49, 1, 500, 2}, {99, 1, 500, 3},
        {100, 1, 500, CDancer::kNoMilestone}, {5, 20, 500, 0}, {15, 40, 500, 1},
        {9, 1, -150, CDancer::kNoMilestone}, {9, 1, -149, 0},
    };
    for (const MissCase& c : misses) {
        CDancer d(0, nullptr);
        d.judgements[3] = c.before;
        d.hp = c.hp;
        EXPECT_EQ(d.AddMisses(c.n), c.code) << c.before << " + " << c.n << " at " << c.hp;
        EXPECT_EQ(d.judgements[3], c.before + c.n);
    }

    struct RateCase {
        std::array<std::int32_t, 4> judgements;
        float hit, perfect;
    };
    // Whole percentages come out whole (19 of 20 is 95, not 94.99999).
    const RateCase rates[] = {
        {{0, 0, 0, 0}, 0, 0}, // never judged: no rate, not a division by zero
        {{19, 0, 0, 1}, 95, 95},
        {{1, 1, 2, 0}, 50, 25},
        {{1, 2, 0, 0}, 100, float(100.0 / 3)},
        {{0, 0, 3, 1}, 0, 0},
        {{7, 3, 0, 0}, 100, 70},
    };
    for (const RateCase& c : rates) {
        CDancer d(0, nullptr);
        d.judgements = c.judgements;
        EXPECT_EQ(d.GetHitRate(), c.hit) << c.judgements[0] << " " << c.judgements[3];
        EXPECT_EQ(d.GetPerfectRate(), c.perfect) << c.judgements[0] << " " << c.judgements[3];
    }
}

TEST(DancerWalking, ClampsToTheRoomsSceneAndLeavesUnknownScenesAlone)
{
    CRoomState room;
    struct Case {
        std::uint32_t scene;
        D3DXVECTOR3 in, want;
    };
    const Case cases[] = {
        {0, {-500, 7, 500}, {-130, 7, 220}},
        {0, {500, 0, -50}, {130, 0, -6}},
        {0, {10, 0, 20}, {10, 0, 20}},
        {19, {0, 0, 0}, {0, 0, 194}},
        {20, {-500, 0, 900}, {-500, 0, 900}}, // scenes past the table walk unclamped
        {0xFFFFFFFFu, {900, 0, -900}, {900, 0, -900}},
    };
    for (const Case& c : cases) {
        room.sceneId = c.scene;
        D3DXVECTOR3 p = c.in;
        CDancer::ClampToStage(p);
        EXPECT_EQ(p.x, c.want.x) << c.scene;
        EXPECT_EQ(p.y, c.want.y) << c.scene;
        EXPECT_EQ(p.z, c.want.z) << c.scene;
    }
}

namespace {

constexpr int kWidth = 400, kHeight = 300;
constexpr int kTolerance = 8;

class DancerTest : public FigureSceneTest {
protected:
    DancerTest() : FigureSceneTest(kWidth, kHeight, float(kWidth) / float(kHeight)) {}
    void SetUp() override
    {
        FigureSceneTest::SetUp();
        if (IsSkipped())
            return;
        SetArcFolder("Datas\\Dance.bin");
        ASSERT_TRUE(script.Load("sample01.dps"));
        ASSERT_EQ(script.GetSectionCount(), 6u);
        SetArcFolder("Datas\\Motion.bin");
        ASSERT_TRUE(script.ResolveMotions());
        ClearArcFolder();
        GlobalRandom().seed(5489u);
        std::srand(1);
    }
    void TearDown() override
    {
        dancer.reset();
        FigureSceneTest::TearDown();
    }
    // A dressed man, set up the way the song screens set their dancers up.
    void MakeDancer(TextureHandle trailTexture = 0)
    {
        SUserInfo look;
        look.sex = 1;
        look.bodyShape = 110;
        for (int slot = 0; slot < 6; ++slot)
            look.wornItems[slot] = 900001 + slot;
        SetArcFolder("Datas\\Avatar.bin");
        CAvatar* avatar = CreateAvatar(look);
        ClearArcFolder();
        ASSERT_NE(avatar, nullptr);
        queue->GetRoot()->AddChild(avatar);
        dancer = std::make_unique<CDancer>(1, avatar);
        dancer->InitHandTrails(trailTexture);
        dancer->FindRootBones();
    }
    CAnimController* Controller() { return dancer->GetAvatar()->GetSkeleton()->GetAnimController(); }
    // The room's camera, the figure at the origin in the middle of its view.
    void LookFromTheRoomCamera()
    {
        cameras->GetDefaultCamera().InitFixed({0, 65, -240}, {0, 20, 200});
        cameras->Update();
    }
    // Frames of 16 ms up to `to`, the dancer driven as the song screens do.
    void RunTo(std::uint32_t to)
    {
        while (m_now < to) {
            m_now = std::min(m_now + 16, to);
            clock->Set(m_now);
            timer->Tick();
            dancer->Update();
            queue->UpdateScene();
            dancer->UpdateHandTrails();
            dancer->UpdateEffects();
            effects->Update();
            dancer->NextStep(1);
        }
    }
    platform::Image Frame()
    {
        EXPECT_TRUE(m_render->BeginScene());
        m_render->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF283848, 1.0f);
        m_render->SetAmbient(110, 110, 110);
        m_render->SetViewMatrix(cameras->GetViewMatrix());
        m_render->SetProjectionMatrix(&cameras->GetProjectionMatrix());
        queue->Render();
        effects->Render(1);
        dancer->GetLeftTrail().Draw();
        dancer->GetRightTrail().Draw();
        m_render->EndScene();
        platform::Image frame;
        EXPECT_TRUE(m_render->GetDevice()->ReadRenderTarget(frame));
        for (auto& p : frame.pixels)
            p |= 0xFF000000;
        return frame;
    }

    std::uint32_t m_now = 1000;
    CDanceScript script;
    std::unique_ptr<CDancer> dancer;
};

D3DXVECTOR3 WorldOf(CHierarchy* skeleton, const char* bone)
{
    const SBone* b = skeleton->FindBone(bone);
    return b ? D3DXVECTOR3(b->world(3, 0), b->world(3, 1), b->world(3, 2)) : D3DXVECTOR3(0, 0, 0);
}

} // namespace

// The installation's n-th burst dance of a level has n sections.
TEST_F(DancerTest, BurstDancesAreTheLevelsFilesChosenByIndexOrByRand)
{
    MakeDancer();
    const struct {
        int kind;
        int index;
        std::size_t sections; // 0: no script
    } cases[] = {
        {0, 0, 1}, {0, 5, 6}, {0, 6, 1}, {0, 13, 2},
        {1, 7, 8}, {1, 8, 1}, {2, 3, 4}, {2, -1, 8},
        {3, 0, 0}, {-1, 0, 0},
    };
    for (const auto& c : cases) {
        CDanceScript* const burst = dancer->LoadDance(c.kind, c.index);
        if (!c.sections) {
            EXPECT_EQ(burst, nullptr) << c.kind;
            continue;
        }
        ASSERT_NE(burst, nullptr) << c.kind << " " << c.index;
        EXPECT_EQ(burst->GetSectionCount(), c.sections) << c.kind << " " << c.index;
        EXPECT_EQ(burst, dancer->GetBurstScript(c.kind));
        // Its moves play motions of the library.
        const DanceMove& move = burst->GetSection(0)->moves.at(0);
        EXPECT_NE(CMotionMgr::GetInstance()->GetDanceMotion(move.motionIndex, 1), nullptr) << move.name;
    }

    // One of each level, drawn with rand in level order.
    std::srand(11);
    const int easy = std::rand(), normal = std::rand(), hard = std::rand();
    std::srand(11);
    dancer->LoadRandomDances();
    EXPECT_EQ(dancer->GetBurstScript(0)->GetSectionCount(), std::size_t(unsigned(easy) % 6 + 1));
    EXPECT_EQ(dancer->GetBurstScript(1)->GetSectionCount(), std::size_t((unsigned(normal) & 7) + 1));
    EXPECT_EQ(dancer->GetBurstScript(2)->GetSectionCount(), std::size_t((unsigned(hard) & 7) + 1));
    EXPECT_EQ(dancer->scriptChoice, std::uint8_t(unsigned(hard) & 7));
}

TEST_F(DancerTest, SectionsPlayTheirMovesForTheTimeGiven)
{
    MakeDancer();
    // Sample section moves: one second each, segments 0-90 and 0-60, moved
    // 20 units left and then right.
    DanceSection* section = script.GetSection(0);
    ASSERT_EQ(section->moves.size(), 2u);
    const CMotion* first = motions->GetDanceMotion(section->moves[0].motionIndex, 1);
    const CMotion* second = motions->GetDanceMotion(section->moves[1].motionIndex, 1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);

    dancer->trailsHidden = 1;
    dancer->SetDance(section, 1.5f);
    dancer->PlaySection();
    CAnimController* c = Controller();
    EXPECT_EQ(c->m_motion, first);
    EXPECT_EQ(c->m_loop, 0);
    EXPECT_FLOAT_EQ(c->m_startTime, 0);
    EXPECT_FLOAT_EQ(c->m_endTime, 90);
    EXPECT_FLOAT_EQ(c->m_speed, 0.09f);
    EXPECT_FLOAT_EQ(dancer->GetSectionTime(), 0.5f);
    EXPECT_EQ(dancer->trailsHidden, 0);
    EXPECT_EQ(dancer->GetMoveIndex(), 1u);
    // The offset blends from where it was to the move's over 500 ms.
    RunTo(1250);
    EXPECT_NEAR(dancer->GetOffset().x, -10, 0.5f);
    RunTo(1600);
    EXPECT_FLOAT_EQ(dancer->GetOffset().x, -20);

    // Half a second is left: half the second segment.
    dancer->PlaySection();
    EXPECT_EQ(c->m_motion, second);
    EXPECT_FLOAT_EQ(c->m_startTime, 0);
    EXPECT_FLOAT_EQ(c->m_endTime, 30);
    EXPECT_FLOAT_EQ(c->m_speed, 0.06f);
    EXPECT_FLOAT_EQ(dancer->GetSectionTime(), 0);
    dancer->PlaySection(); // past the last move: nothing
    EXPECT_EQ(dancer->GetMoveIndex(), 2u);
    EXPECT_EQ(c->m_motion, second);

    // A section with time for one move: the second only advances.
    DanceSection three = *section;
    three.moves.push_back(section->moves[0]);
    dancer->SetDance(&three, 2.0f);
    dancer->PlaySection();
    dancer->PlaySection();
    c->m_motion = nullptr;
    dancer->PlaySection();
    EXPECT_EQ(dancer->GetMoveIndex(), 3u);
    EXPECT_EQ(c->m_motion, nullptr);

    // Moves with no time or no segment play nothing and only advance, the
    // time left for the section unchanged.
    DanceSection broken = *section;
    broken.moves[0].duration = 0;
    broken.moves[1].segmentStart = 60;
    broken.moves[1].segmentEnd = 10;
    broken.moves.push_back(section->moves[0]);
    broken.moves[2].duration = -1;
    dancer->SetDance(&broken, 3.0f);
    for (std::uint32_t i = 1; i <= 3; ++i) {
        dancer->PlaySection();
        EXPECT_EQ(dancer->GetMoveIndex(), i);
        EXPECT_EQ(c->m_motion, nullptr) << i;
        EXPECT_FLOAT_EQ(dancer->GetSectionTime(), 3.0f);
    }

    // A full-segment move plays to its end even with little time left.
    DanceSection full = *section;
    full.moves[0].fullSegment = 1;
    dancer->SetDance(&full, 0.25f);
    dancer->PlaySection();
    EXPECT_EQ(c->m_motion, first);
    EXPECT_FLOAT_EQ(c->m_endTime, 90);
}

TEST_F(DancerTest, SeekStartsTheMoveAtThePointInsideTheSection)
{
    MakeDancer();
    DanceSection* section = script.GetSection(0);
    const CMotion* second = motions->GetDanceMotion(section->moves[1].motionIndex, 1);
    CAnimController* c = Controller();

    dancer->SetDance(section, 2.0f);
    dancer->SeekDance(1.2f);
    EXPECT_EQ(c->m_motion, second);
    EXPECT_NEAR(c->m_startTime, 12, 1e-3);
    EXPECT_FLOAT_EQ(c->m_endTime, 60);
    EXPECT_FLOAT_EQ(dancer->GetSectionTime(), 0);
    EXPECT_EQ(dancer->GetMoveIndex(), 2u);

    // Three seconds for the two moves: the rest stays for the next step.
    dancer->SetDance(section, 3.0f);
    dancer->SeekDance(0.5f);
    EXPECT_NEAR(c->m_startTime, 45, 1e-3);
    EXPECT_FLOAT_EQ(c->m_endTime, 90);
    EXPECT_FLOAT_EQ(dancer->GetSectionTime(), 2.0f);
    EXPECT_EQ(dancer->GetMoveIndex(), 1u);

    // Seeking past the section's time ends it.
    c->m_motion = nullptr;
    dancer->SetDance(section, 1.0f);
    dancer->SeekDance(1.0f);
    EXPECT_FLOAT_EQ(dancer->GetSectionTime(), 0);
    EXPECT_EQ(c->m_motion, nullptr);
}

TEST_F(DancerTest, EachSectionStartsItsFirstMoveAndRestsAfterTheLast)
{
    MakeDancer();
    // Each section given its two seconds at its start; the dancer steps on
    // by itself as each move ends.
    for (std::size_t s = 0; s < script.GetSectionCount(); ++s) {
        DanceSection* section = script.GetSection(s);
        dancer->SetDance(section, script.GetSectionLength(s));
        dancer->PlaySection();
        EXPECT_EQ(Controller()->m_motion, motions->GetDanceMotion(section->moves[0].motionIndex, 1)) << s;
        RunTo(m_now + 1100);
        EXPECT_EQ(Controller()->m_motion, motions->GetDanceMotion(section->moves[1].motionIndex, 1)) << s;
        EXPECT_EQ(dancer->GetMoveIndex(), 2u);
        RunTo(m_now + 900);
    }
    // After the last move the end-of-dance group (rest group without an
    // outfit) loops.
    RunTo(m_now + 400);
    EXPECT_EQ(Controller()->m_loop, 1);
    EXPECT_EQ(Controller()->m_motion, motions->GetMotion(CDancer::kIdleGroup, 0, 1));
}

TEST_F(DancerTest, ReactionsWalksAndRests)
{
    MakeDancer();
    CAnimController* c = Controller();
    dancer->motionFlag = 1;
    dancer->PlayReaction(3);
    EXPECT_EQ(c->m_motion, motions->GetMotion(CDancer::kReactionGroup, 3, 1));
    EXPECT_EQ(c->m_loop, 0);
    EXPECT_TRUE(dancer->IsReacting());
    EXPECT_EQ(dancer->motionFlag, 0);
    dancer->PlayReaction(4); // one reaction at a time
    EXPECT_EQ(c->m_motion, motions->GetMotion(CDancer::kReactionGroup, 3, 1));
    dancer->StopReaction();
    EXPECT_FALSE(dancer->IsReacting());
    EXPECT_EQ(c->m_motion, motions->GetMotion(CDancer::kIdleGroup, 0, 1));
    EXPECT_EQ(c->m_loop, 1);
    EXPECT_EQ(dancer->idleStamp, m_now);

    // Walking right from x 0 at speed 3: 0.06 units a millisecond.
    dancer->StartWalk(CDancer::kRight);
    EXPECT_TRUE(dancer->IsWalking());
    EXPECT_EQ(c->m_motion, motions->GetMotion(CDancer::kWalkGroup, 0, 1));
    EXPECT_EQ(c->m_loop, 1);
    RunTo(m_now + 500);
    EXPECT_NEAR(dancer->walkPosition.x, 30, 1e-3);
    EXPECT_FLOAT_EQ(dancer->facing, 270);
    // A target ahead stops the walk once passed, on the target.
    dancer->CheckWalkTarget({40, 0, 0});
    EXPECT_TRUE(dancer->HasWalkTarget());
    RunTo(m_now + 400);
    EXPECT_FALSE(dancer->IsWalking());
    EXPECT_FLOAT_EQ(dancer->walkPosition.x, 40);
    EXPECT_EQ(c->m_motion, motions->GetMotion(CDancer::kIdleGroup, 0, 1));
    // A target behind stops it at once.
    dancer->StartWalk(CDancer::kRight);
    RunTo(m_now + 100);
    dancer->CheckWalkTarget({20, 0, 0});
    EXPECT_FALSE(dancer->IsWalking());
    EXPECT_FALSE(dancer->HasWalkTarget());
    EXPECT_FLOAT_EQ(dancer->walkPosition.x, 20);
    EXPECT_EQ(c->m_motion, motions->GetMotion(CDancer::kIdleGroup, 0, 1));

    // Walking forward on scene 2 ends at its far edge.
    CRoomState room;
    room.sceneId = 2;
    dancer->StartWalk(CDancer::kForward);
    RunTo(m_now + 4000);
    EXPECT_FLOAT_EQ(dancer->walkPosition.z, 144);
    EXPECT_FLOAT_EQ(dancer->facing, 180);
    EXPECT_TRUE(dancer->IsWalking());
}

TEST_F(DancerTest, EffectsStartAndAllStopWithTheDancer)
{
    MakeDancer();
    RunTo(1100);
    struct Shown {
        CEffect& handle;
        std::int32_t id;
    };
    dancer->team = 2;
    dancer->ShowTeamRing();
    dancer->ShowStarEffect();
    EXPECT_EQ(dancer->ShowComboEffect(3), 1);
    dancer->ShowFinishEffect();
    const Shown shown[] = {{dancer->GetTeamRing(), 11},
                           {dancer->GetStar(), CDancer::kStarEffect},
                           {dancer->GetComboEffect(), 22},
                           {dancer->GetFinishEffect(), CDancer::kFinishEffect}};
    std::vector<std::uint64_t> tokens;
    for (const Shown& s : shown) {
        EXPECT_EQ(s.handle.GetId(), s.id);
        EXPECT_FALSE(effects->IsInstanceFinished(s.handle.GetToken())) << s.id;
        EXPECT_EQ(effects->GetInstanceRecord(s.handle.GetInstanceId()).pass, 1);
        tokens.push_back(s.handle.GetToken());
    }
    EXPECT_EQ(dancer->ShowComboEffect(5), 0);
    EXPECT_EQ(dancer->GetComboEffect().GetId(), 22);
    EXPECT_EQ(dancer->ShowComboEffect(-1), 0);

    // They follow the figure's root and pelvis over the floor.
    dancer->walkPosition = {50, 0, 30};
    RunTo(1200);
    CHierarchy* skeleton = dancer->GetAvatar()->GetSkeleton();
    const D3DXVECTOR3 root = WorldOf(skeleton, "Bip01"), pelvis = WorldOf(skeleton, "Bip01_Pelvis");
    EXPECT_NEAR(root.x, 50, 5);
    EXPECT_EQ(dancer->GetTeamRing().GetPosition(), D3DXVECTOR3(root.x, 0.1f, root.z));
    EXPECT_EQ(dancer->GetTeamRing().GetScale(), D3DXVECTOR3(20, 20, 20));
    EXPECT_EQ(dancer->GetStar().GetPosition(), D3DXVECTOR3(root.x, 40, root.z));
    EXPECT_EQ(dancer->GetComboEffect().GetPosition(), D3DXVECTOR3(pelvis.x, 0.1f, pelvis.z));
    EXPECT_EQ(dancer->GetComboEffect().GetScale(), D3DXVECTOR3(30, 30, 30));
    EXPECT_EQ(dancer->GetFinishEffect().GetScale(), D3DXVECTOR3(5, 5, 5));

    dancer->HideStarEffect();
    EXPECT_TRUE(effects->IsInstanceFinished(tokens[1]));
    dancer->ShowStarEffect();
    tokens[1] = dancer->GetStar().GetToken();
    dancer.reset();
    for (std::uint64_t token : tokens)
        EXPECT_TRUE(effects->IsInstanceFinished(token));
    EXPECT_EQ(effects->GetRunningCount(), 0);

    // Teams past the ring table show no ring.
    MakeDancer();
    dancer->team = 4;
    dancer->ShowTeamRing();
    EXPECT_EQ(dancer->GetTeamRing().GetId(), CEffect::kNone);
    EXPECT_EQ(effects->GetRunningCount(), 0);
}

TEST_F(DancerTest, HandTrailsFollowTheHandsAndTheHeadPointIsOnScreen)
{
    MakeDancer();
    DanceSection* section = script.GetSection(0);
    dancer->SetDance(section, 2.0f);
    dancer->PlaySection();
    CHierarchy* skeleton = dancer->GetAvatar()->GetSkeleton();
    for (std::uint32_t at : {1031u, 1319u, 1703u}) { // frames that step the trails
        RunTo(at);
        // The head edge of each ribbon: a + 2 (b - a) from hand and finger,
        // then the hand raised by half a unit.
        const struct {
            CLocusTrail& trail;
            const char *hand, *finger;
        } sides[] = {{dancer->GetLeftTrail(), "Bip01_L_Hand", "Bip01_L_Finger0"},
                     {dancer->GetRightTrail(), "Bip01_R_Hand", "Bip01_R_Finger0"}};
        for (const auto& s : sides) {
            const D3DXVECTOR3 hand = WorldOf(skeleton, s.hand), finger = WorldOf(skeleton, s.finger);
            const auto& v = s.trail.GetVertices();
            ASSERT_EQ(v.size(), 26u);
            const D3DXVECTOR3 tip = hand + (finger - hand) * 2;
            EXPECT_NEAR(v[0].x, tip.x, 1e-3) << at << s.hand;
            EXPECT_NEAR(v[0].y, tip.y, 1e-3) << at << s.hand;
            EXPECT_NEAR(v[1].x, hand.x, 1e-3) << at << s.hand;
            EXPECT_NEAR(v[1].y, hand.y + 0.5f, 1e-3) << at << s.hand;
            EXPECT_NEAR(v[1].z, hand.z, 1e-3) << at << s.hand;
        }
    }
    // Steps come no closer than 30 ms apart.
    const int shifts = dancer->GetLeftTrail().GetShiftCount();
    RunTo(m_now + 16);
    EXPECT_EQ(dancer->GetLeftTrail().GetShiftCount(), shifts);

    // The head point 70 units above the root, on the 800 x 600 screen.
    D3DXVECTOR3 head;
    dancer->GetHeadScreenPos(&head);
    const D3DXVECTOR3 root = WorldOf(skeleton, "Bip01");
    D3DXVECTOR3 p(root.x, 70, root.z), clip;
    D3DXMATRIX viewProjection;
    D3DXMatrixMultiply(&viewProjection, &cameras->GetViewMatrix(), &cameras->GetProjectionMatrix());
    D3DXVec3TransformCoord(&clip, &p, &viewProjection);
    EXPECT_EQ(head.x, float(int((clip.x + 1) * 400)));
    EXPECT_EQ(head.y, float(int(300 - clip.y * 300)));
    EXPECT_NEAR(head.x, 400, 60);
    EXPECT_NEAR(dancer->headDepth, 330, 5);
}

TEST_F(DancerTest, DrawnAtFixedTimesWithRingComboAndTrails)
{
    // The song screens' hand-trail texture.
    SetArcFolder("Datas\\3DEft.bin");
    CTextureMgr* textures = CTextureMgr::GetInstance();
    ASSERT_NE(textures, nullptr);
    const TextureHandle trail = textures->Load("locus\\locus.png", 1, true, false);
    ASSERT_NE(trail, 0u);
    ClearArcFolder();
    MakeDancer(trail);
    LookFromTheRoomCamera();
    dancer->team = 1;
    dancer->ShowTeamRing();
    dancer->SetDance(script.GetSection(0), 2.0f);
    dancer->PlaySection();
    std::vector<platform::Image> frames;
    RunTo(1400);
    frames.push_back(Frame());
    dancer->ShowComboEffect(0);
    RunTo(1650);
    frames.push_back(Frame());
    RunTo(2600);
    frames.push_back(Frame());
    EXPECT_TRUE(MatchesReference(render_test::SideBySide(frames), "dancer_dancing.png", kTolerance));
}

// Each of the dancer's effects on the standing figure under the room
// camera, started and placed by the dancer as the song screens ask, at
// fixed steps of the frame clock: the ring of every team, the star, the
// five combo milestones and the finish.
TEST_F(DancerTest, EachEffectOnTheFigure)
{
    MakeDancer();
    LookFromTheRoomCamera();
    std::vector<platform::Image> rings;
    for (std::uint8_t team = 0; team < 4; ++team) {
        dancer->HideTeamRing();
        dancer->team = team;
        dancer->ShowTeamRing();
        RunTo(m_now + 500);
        rings.push_back(Frame());
    }
    EXPECT_TRUE(MatchesReference(render_test::SideBySide(rings), "dancer_effect_rings.png", kTolerance));
    dancer->HideTeamRing();

    std::vector<platform::Image> stars;
    dancer->ShowStarEffect();
    for (int i = 0; i < 3; ++i) {
        RunTo(m_now + 400);
        stars.push_back(Frame());
    }
    EXPECT_TRUE(MatchesReference(render_test::SideBySide(stars), "dancer_effect_star.png", kTolerance));
    dancer->HideStarEffect();

    // Every milestone a third of a second in; then the first one as it runs.
    std::vector<platform::Image> combos;
    for (int level = 0; level < 5; ++level) {
        EXPECT_EQ(dancer->ShowComboEffect(level), 1);
        RunTo(m_now + 330);
        combos.push_back(Frame());
        RunTo(m_now + 1500);
    }
    EXPECT_TRUE(MatchesReference(render_test::SideBySide(combos), "dancer_effect_combos.png", kTolerance));
    std::vector<platform::Image> combo;
    dancer->ShowComboEffect(0);
    for (std::uint32_t after : {80u, 250u, 600u}) {
        RunTo(m_now + after);
        combo.push_back(Frame());
    }
    EXPECT_TRUE(MatchesReference(render_test::SideBySide(combo), "dancer_effect_combo.png", kTolerance));
    RunTo(m_now + 1500);

    std::vector<platform::Image> finish;
    dancer->ShowFinishEffect();
    for (std::uint32_t after : {150u, 450u, 700u}) {
        RunTo(m_now + after);
        finish.push_back(Frame());
    }
    EXPECT_TRUE(MatchesReference(render_test::SideBySide(finish), "dancer_effect_finish.png", kTolerance));
    RunTo(m_now + 1500);

    // What the song screens start by the dancers: the couple photograph's
    // flash before the figure, then the result window's three fireworks
    // over the stage.
    std::vector<platform::Image> screens;
    CEffect flash;
    ASSERT_TRUE(flash.StartAt(26, {0, 45, 10}, {0, 0, 0}, {30, 30, 30}, CEffect::kAlways, 1));
    RunTo(m_now + 250);
    screens.push_back(Frame());
    CEffect fireworks[3];
    const float fireworkScales[3] = {2.5f, 3, 2};
    for (int i = 0; i < 3; ++i) {
        const float s = fireworkScales[i];
        ASSERT_TRUE(fireworks[i].StartAt(33 + i, {-50.0f + 50 * i, 80, 0}, {0, 0, 0}, {s, s, s}, CEffect::kAlways, 1));
    }
    for (std::uint32_t after : {250u, 500u}) {
        RunTo(m_now + after);
        screens.push_back(Frame());
    }
    EXPECT_TRUE(MatchesReference(render_test::SideBySide(screens), "dancer_effect_flash_fireworks.png", kTolerance));
}
