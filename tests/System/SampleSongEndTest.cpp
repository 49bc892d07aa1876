// What the end of a song takes from the sample installation: the winners' and
// losers' motions, played once while the screen waits for them (and those of
// a lesson's end, with the lesson's opening greeting and demonstration); the
// motions of the duel and the couple game, from their openings to the
// forfeits, for both sexes; the tutorial choice's preview dances; the couple
// meter's pictures, which the couple game and the replay load; and the
// photograph's camera path of the couple game, whose end is its event.
#include "2DControl/Delegate.h"
#include "System/ArcFile.h"
#include "System/Camera.h"
#include "System/Hierarchy.h"
#include "System/Motion.h"
#include "System/ResourceMgr.h"
#include "System/TextureMgrD3D.h"
#include "System/Timer.h"
#include "System/UIPicMgr.h"
#include "tests/support/SampleInstallSupport.h"
#include "world/MotionMgr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

class SampleSongEndTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(OpenSampleInstall(Dir()));
        SetTime(1000);
    }
    void TearDown() override
    {
        CloseSampleInstall();
        TempDirTest::TearDown();
    }
    void SetTime(std::uint32_t now)
    {
        clock.Set(now);
        timer.Update();
    }
    testing_support::FakeClock clock{1000};
    CFrameTimer timer;
};

D3DXVECTOR3 At(CHierarchy& skeleton, const char* bone)
{
    const SBone* found = skeleton.FindBone(bone);
    EXPECT_NE(found, nullptr) << bone;
    return found ? D3DXVECTOR3(found->world.m[3][0], found->world.m[3][1], found->world.m[3][2]) : D3DXVECTOR3();
}

// The top of the head: the head bone runs up its own x axis from under the
// skull.
D3DXVECTOR3 Crown(CHierarchy& skeleton)
{
    const SBone* head = skeleton.FindBone("Bip01_Head");
    if (!head)
        return {};
    D3DXVECTOR3 up(head->world.m[0][0], head->world.m[0][1], head->world.m[0][2]);
    D3DXVec3Normalize(&up, &up);
    return At(skeleton, "Bip01_Head") + up * 10;
}

// The skeleton posed by the motion at `time` units: where each bone stands.
std::vector<D3DXVECTOR3> Pose(CHierarchy& skeleton, const CMotion& motion, float time)
{
    motion.Sample(time, 0, skeleton);
    D3DXMATRIX model;
    skeleton.UpdateWorld(model);
    std::vector<D3DXVECTOR3> bones;
    for (std::uint32_t b = 0; b < skeleton.GetBoneCount(); ++b) {
        const D3DXMATRIX& world = skeleton.GetBone(b).world;
        bones.emplace_back(world.m[3][0], world.m[3][1], world.m[3][2]);
    }
    return bones;
}

} // namespace

TEST_F(SampleSongEndTest, WinnersAndLosersFinishOnceOnAHeldPose)
{
    CResourceMgr resources;
    CMotionMgr motions;
    motions.Load();
    enum Kind { kWin, kLoss, kGreeting, kDemonstration };
    // The song's winners and losers, the lesson's passed and failed ends,
    // and the lesson's openings: the greeting of the first two lessons and
    // the demonstration of the arrows of the last two.
    const struct {
        int group;
        std::size_t count;
        Kind kind[2];
    } groups[] = {{5, 1, {kWin}}, {4, 1, {kLoss}}, {31, 1, {kWin}}, {32, 1, {kLoss}}, {30, 2, {kGreeting, kDemonstration}}};
    for (const int sex : {1, 0}) {
        SetArcFolder("Datas\\Avatar.bin");
        CHierarchy* skeleton = resources.LoadHierarchy(sex ? "male.hrc" : "female.hrc");
        ASSERT_NE(skeleton, nullptr) << sex;
        for (const auto& g : groups) {
            const int group = g.group;
            ASSERT_EQ(motions.GetMotionCount(group, sex), g.count) << group;
            for (std::size_t i = 0; i < motions.GetMotionCount(group, sex); ++i) {
                const std::string what = "sex " + std::to_string(sex) + " group " + std::to_string(group) + "/" +
                                         std::to_string(i);
                const CMotion* motion = motions.GetMotion(group, i, sex);
                ASSERT_NE(motion, nullptr) << what;
                // Two to four seconds at the finish's 30 units a second.
                const float length = motion->GetLength();
                EXPECT_GE(length, 60.0f) << what;
                EXPECT_LE(length, 120.0f) << what;

                Pose(*skeleton, *motion, 0);
                const D3DXVECTOR3 restHead = At(*skeleton, "Bip01_Head"), restCrown = Crown(*skeleton);
                // Its last fifth of a second stands still: the motion ends on
                // a pose rather than being cut off in a move.
                const std::vector<D3DXVECTOR3> before = Pose(*skeleton, *motion, length - 6);
                const std::vector<D3DXVECTOR3> last = Pose(*skeleton, *motion, length);
                for (std::uint32_t b = 0; b < skeleton->GetBoneCount(); ++b) {
                    const D3DXVECTOR3 moved = last[b] - before[b];
                    EXPECT_LT(D3DXVec3Length(&moved), 0.5f) << what << " bone " << skeleton->GetBone(b).name;
                }
                const D3DXVECTOR3 head = At(*skeleton, "Bip01_Head"), crown = Crown(*skeleton);
                const D3DXVECTOR3 neck = At(*skeleton, "Bip01_Neck");
                const D3DXVECTOR3 left = At(*skeleton, "Bip01_L_Hand"), right = At(*skeleton, "Bip01_R_Hand");
                if (g.kind[i] == kGreeting || g.kind[i] == kDemonstration) {
                    // On the way a hand (the greeting's wave) or both (the
                    // demonstration's up arrow) over the head, the greeting
                    // bowing and the demonstration stepping to both sides;
                    // the figure left standing at rest.
                    bool waved = false, bothUp = false, bowed = false, leftStep = false, rightStep = false;
                    for (float t = 0; t <= length; t += 2) {
                        Pose(*skeleton, *motion, t);
                        const D3DXVECTOR3 at = At(*skeleton, "Bip01_Head");
                        const float l = At(*skeleton, "Bip01_L_Hand").y, r = At(*skeleton, "Bip01_R_Hand").y;
                        waved = waved || r > at.y + 5;
                        bothUp = bothUp || (l > at.y && r > at.y);
                        bowed = bowed || at.z < restHead.z - 4;
                        const float across = At(*skeleton, "Bip01_Pelvis").x - At(*skeleton, "Bip01").x;
                        leftStep = leftStep || across > 2.5f;
                        rightStep = rightStep || across < -2.5f;
                    }
                    Pose(*skeleton, *motion, length);
                    if (g.kind[i] == kGreeting) {
                        EXPECT_TRUE(waved) << what;
                        EXPECT_TRUE(bowed) << what;
                    } else {
                        EXPECT_TRUE(bothUp) << what;
                        EXPECT_TRUE(leftStep && rightStep) << what;
                    }
                    const D3DXVECTOR3 off = At(*skeleton, "Bip01_Head") - restHead;
                    EXPECT_LT(D3DXVec3Length(&off), 1.0f) << what;
                    EXPECT_LT(left.y, neck.y - 15) << what;
                    EXPECT_LT(right.y, neck.y - 15) << what;
                } else if (g.kind[i] == kWin) {
                    // Both arms thrown over the head on the way, and the
                    // winner left upright, the head raised, a hand held
                    // high.
                    bool bothUp = false;
                    for (float t = 0; t <= length && !bothUp; t += 2) {
                        Pose(*skeleton, *motion, t);
                        const float top = At(*skeleton, "Bip01_Head").y;
                        bothUp = At(*skeleton, "Bip01_L_Hand").y > top && At(*skeleton, "Bip01_R_Hand").y > top;
                    }
                    EXPECT_TRUE(bothUp) << what;
                    EXPECT_GT(std::max(left.y, right.y), head.y + 10) << what;
                    EXPECT_GT(head.y, restHead.y - 1) << what;
                    EXPECT_GT(crown.z - head.z, restCrown.z - restHead.z) << what;
                } else {
                    // The loser left stooping with the head hung forward
                    // (the figure faces -z) and both arms hanging below the
                    // neck.
                    EXPECT_LT(head.z, restHead.z - 3) << what;
                    EXPECT_LT(crown.y, restCrown.y - 3) << what;
                    EXPECT_LT(crown.z - head.z, restCrown.z - restHead.z - 4) << what;
                    EXPECT_LT(left.y, neck.y - 15) << what;
                    EXPECT_LT(right.y, neck.y - 15) << what;
                }
            }
        }
        ReleaseResource(skeleton);
    }
    motions.ReleaseAll();
}

TEST_F(SampleSongEndTest, TheDuelAndTheCoupleGameFindTheirMotionsForBothSexes)
{
    CResourceMgr resources;
    CMotionMgr motions;
    motions.Load();
    // What each group is played for: the duel's opening by either team
    // (played once, and looped after a dance by the women's figures, so it
    // ends where it began), its wins (arms over the head) and losses (the
    // head hung), the couple game's happy and sad ends, its opening and
    // photograph poses (held still for the picture), the forfeits' idle
    // (a loop) and the forfeits played once by a dressed loser.
    enum Kind { kOpening, kWin, kLoss, kHappy, kSad, kPose, kForfeitIdle, kForfeit };
    const struct {
        int group;
        std::size_t count;
        Kind kind;
    } groups[] = {{7, 2, kOpening}, {8, 2, kWin},   {9, 2, kLoss},  {10, 1, kHappy},       {11, 1, kSad},
                  {12, 3, kPose},    {13, 1, kPose},  {14, 2, kPose}, {15, 2, kPose},        {16, 2, kPose},
                  {17, 1, kForfeitIdle}, {18, 1, kForfeit}, {19, 2, kForfeit}, {20, 1, kForfeit},
                  {27, 1, kForfeit}, {28, 1, kForfeit}};
    const auto distance = [](const std::vector<D3DXVECTOR3>& a, const std::vector<D3DXVECTOR3>& b) {
        float most = 0;
        for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
            const D3DXVECTOR3 d = a[i] - b[i];
            most = std::max(most, D3DXVec3Length(&d));
        }
        return most;
    };
    for (const int sex : {1, 0}) {
        SetArcFolder("Datas\\Avatar.bin");
        CHierarchy* skeleton = resources.LoadHierarchy(sex ? "male.hrc" : "female.hrc");
        ASSERT_NE(skeleton, nullptr) << sex;
        // The plain rest, group 0, to hold the forfeits' idle against.
        ASSERT_NE(motions.GetMotion(0, 0, sex), nullptr);
        const std::vector<D3DXVECTOR3> rest = Pose(*skeleton, *motions.GetMotion(0, 0, sex), 0);
        const float restHands = std::max(At(*skeleton, "Bip01_L_Hand").y, At(*skeleton, "Bip01_R_Hand").y);
        for (const auto& g : groups) {
            ASSERT_EQ(motions.GetMotionCount(g.group, sex), g.count) << g.group;
            // Each motion's poses at fractions of its length.
            std::vector<std::vector<std::vector<D3DXVECTOR3>>> courses;
            for (std::size_t i = 0; i < g.count; ++i) {
                const std::string what = "sex " + std::to_string(sex) + " group " + std::to_string(g.group) + "/" +
                                         std::to_string(i);
                const CMotion* motion = motions.GetMotion(g.group, i, sex);
                ASSERT_NE(motion, nullptr) << what;
                const float length = motion->GetLength();
                EXPECT_GE(length, 60.0f) << what;
                EXPECT_LE(length, 120.0f) << what;
                const std::vector<D3DXVECTOR3> first = Pose(*skeleton, *motion, 0);
                const D3DXVECTOR3 restCrown = Crown(*skeleton), restRight = At(*skeleton, "Bip01_R_Hand");
                // On the way: the hands over the head, a hand reaching
                // forward (the figure faces -z), and how far any bone goes.
                bool bothUp = false, reached = false;
                float travel = 0;
                for (float t = 0; t <= length; t += 2) {
                    const std::vector<D3DXVECTOR3> now = Pose(*skeleton, *motion, t);
                    const float top = At(*skeleton, "Bip01_Head").y;
                    bothUp = bothUp || (At(*skeleton, "Bip01_L_Hand").y > top && At(*skeleton, "Bip01_R_Hand").y > top);
                    reached = reached || At(*skeleton, "Bip01_R_Hand").z < restRight.z - 12;
                    travel = std::max(travel, distance(now, first));
                }
                courses.emplace_back();
                for (const float at : {0.2f, 0.4f, 0.6f, 0.8f})
                    courses.back().push_back(Pose(*skeleton, *motion, length * at));
                const std::vector<D3DXVECTOR3> half = Pose(*skeleton, *motion, length * 0.5f);
                const std::vector<D3DXVECTOR3> last = Pose(*skeleton, *motion, length);
                const D3DXVECTOR3 crown = Crown(*skeleton), neck = At(*skeleton, "Bip01_Neck");
                const float left = At(*skeleton, "Bip01_L_Hand").y, right = At(*skeleton, "Bip01_R_Hand").y;
                EXPECT_GT(g.kind == kForfeitIdle ? distance(first, rest) : travel, 10.0f) << what;
                switch (g.kind) {
                case kOpening:
                    EXPECT_TRUE(reached) << what;
                    EXPECT_LT(distance(last, first), 0.5f) << what;
                    break;
                case kWin:
                case kHappy:
                    EXPECT_TRUE(bothUp) << what;
                    break;
                case kLoss:
                case kSad:
                    EXPECT_LT(crown.y, restCrown.y - 3) << what;
                    EXPECT_LT(left, neck.y - 15) << what;
                    EXPECT_LT(right, neck.y - 15) << what;
                    EXPECT_FALSE(g.kind == kLoss && bothUp) << what;
                    break;
                case kPose:
                    // Still from its middle to its end, away from the rest.
                    EXPECT_LT(distance(last, half), 0.5f) << what;
                    EXPECT_GT(distance(last, first), 8.0f) << what;
                    break;
                case kForfeitIdle:
                    // A loop that hugs the body, the hands up off the hips.
                    EXPECT_LT(distance(last, first), 0.5f) << what;
                    EXPECT_GT(std::min(left, right), restHands + 10) << what;
                    break;
                case kForfeit:
                    // Back at rest at the end, ready for the idle.
                    EXPECT_LT(distance(last, first), 1.0f) << what;
                    break;
                }
            }
            // Two motions of one group are two different movements.
            for (std::size_t i = 0; i < courses.size(); ++i)
                for (std::size_t j = i + 1; j < courses.size(); ++j) {
                    float apart = 0;
                    for (std::size_t k = 0; k < courses[i].size(); ++k)
                        apart = std::max(apart, distance(courses[i][k], courses[j][k]));
                    EXPECT_GT(apart, 8.0f) << "sex " << sex << " group " << g.group << ": " << i << " and " << j;
                }
        }
        ReleaseResource(skeleton);
    }
    // A loser rebuilt in a forfeit costume stands on the costume's skeleton.
    for (const char* name : {"male.hrc", "female.hrc", "manbone.hrc", "womanbone.hrc"}) {
        SetArcFolder("Datas\\Avatar.bin");
        CHierarchy* skeleton = resources.LoadHierarchy(name);
        ASSERT_NE(skeleton, nullptr) << name;
        EXPECT_NE(skeleton->FindBone("Bip01_Head"), nullptr) << name;
        ReleaseResource(skeleton);
    }
    motions.ReleaseAll();
}

TEST_F(SampleSongEndTest, TheTutorialChoicesPreviewsDanceARoutineThatLoops)
{
    CResourceMgr resources;
    for (const char* name : {"mdance9001.mot", "wdance9003.mot", "mdance9000.mot", "wdance9002.mot"}) {
        const bool man = name[0] == 'm';
        SetArcFolder("Datas\\Avatar.bin");
        CHierarchy* skeleton = resources.LoadHierarchy(man ? "male.hrc" : "female.hrc");
        ASSERT_NE(skeleton, nullptr) << name;
        SetArcFolder("Datas\\Motion.bin");
        CMotion* motion = resources.LoadMotion(name);
        ASSERT_NE(motion, nullptr) << name;
        // Four to eight seconds at 30 units a second.
        const float length = motion->GetLength();
        EXPECT_GE(length, 120.0f) << name;
        EXPECT_LE(length, 240.0f) << name;
        // The end is the start, so the loop has no jump, and the hands
        // travel on the way.
        const std::vector<D3DXVECTOR3> first = Pose(*skeleton, *motion, 0);
        const std::vector<D3DXVECTOR3> last = Pose(*skeleton, *motion, length);
        for (std::uint32_t b = 0; b < skeleton->GetBoneCount(); ++b) {
            const D3DXVECTOR3 jump = last[b] - first[b];
            EXPECT_LT(D3DXVec3Length(&jump), 0.5f) << name << " bone " << skeleton->GetBone(b).name;
        }
        Pose(*skeleton, *motion, 0);
        const D3DXVECTOR3 left0 = At(*skeleton, "Bip01_L_Hand"), right0 = At(*skeleton, "Bip01_R_Hand");
        float travel = 0;
        for (float t = 0; t <= length; t += 2) {
            Pose(*skeleton, *motion, t);
            const D3DXVECTOR3 l = At(*skeleton, "Bip01_L_Hand") - left0, r = At(*skeleton, "Bip01_R_Hand") - right0;
            travel = std::max({travel, D3DXVec3Length(&l), D3DXVec3Length(&r)});
        }
        EXPECT_GT(travel, 10.0f) << name;
        ReleaseResource(motion);
        ReleaseResource(skeleton);
    }
}

TEST_F(SampleSongEndTest, TheCoupleMetersPicturesAreWhereTheCoupleGameAndTheReplayLoadThem)
{
    CTextureMgrD3D textures(nullptr);
    CUIPicMgr pictures;
    ASSERT_NO_THROW(pictures.LoadPics("Hearts\\"));
    // The big heart beats and its glow runs out with a beat; the small and
    // middle hearts pop in; the wink holds exactly the plain and the lit
    // picture the strings take.
    const struct {
        const char* name;
        std::uint32_t size;
        std::size_t fewest, most;
    } hearts[] = {{"Hearts\\big_heart.an", 256, 2, 30},  {"Hearts\\big_heart_f.an", 256, 1, 30},
                  {"Hearts\\small_heart.an", 16, 1, 10}, {"Hearts\\middle_heart.an", 32, 1, 10},
                  {"Hearts\\small_heart_wink.an", 16, 2, 2}};
    for (const auto& heart : hearts) {
        std::vector<TextureHandle> frames;
        pictures.GetPic(heart.name, &frames);
        EXPECT_GE(frames.size(), heart.fewest) << heart.name;
        EXPECT_LE(frames.size(), heart.most) << heart.name;
        for (const TextureHandle frame : frames) {
            ASSERT_NE(frame, 0u) << heart.name;
            EXPECT_EQ(textures.GetPicWidth(frame), heart.size) << heart.name;
            EXPECT_EQ(textures.GetPicHeight(frame), heart.size) << heart.name;
        }
    }
    pictures.UnloadPics("Hearts\\");
    textures.ReleaseAll();
}

TEST_F(SampleSongEndTest, ThePhotographsPathEndsOnTheCoupleAtTheFrontHeadToFeet)
{
    SetArcFolder("Datas\\Camera.bin");
    CCamera camera("Couple\\TakePhoto.cv");
    ASSERT_TRUE(camera.HasKeys());
    EXPECT_FALSE(camera.IsStill());
    EXPECT_GE(camera.GetDuration(), 2000u);
    EXPECT_LE(camera.GetDuration(), 6000u);
    // The couple poses at the front, the man at x 20 and the woman at -20,
    // about 70 units tall; where the screen shows a point of them.
    const auto screen = [&](const D3DXVECTOR3& point) {
        const D3DXVECTOR3 eye = camera.GetEye(), target = camera.GetTarget(), up = camera.GetUp();
        D3DXMATRIX view, projection, both;
        D3DXMatrixLookAtLH(&view, &eye, &target, &up);
        D3DXMatrixPerspectiveFovLH(&projection, 3.1415927f / 4, 4.0f / 3.0f, 5, 75000);
        D3DXMatrixMultiply(&both, &view, &projection);
        D3DXVECTOR3 out;
        D3DXVec3TransformCoord(&out, &point, &both);
        return out;
    };
    // Its end is the event the photograph waits for to show its frame.
    struct EndCounter {
        int calls = 0;
        void OnEnd(CCamera*) { ++calls; }
    } ends;
    camera.GetEndCallbacks().Add(MakeDelegate(&ends, &EndCounter::OnEnd));
    SetTime(100000);
    camera.Restart();
    std::uint32_t lastKey = 0;
    for (std::uint32_t t = 0; t <= 3 * camera.GetDuration() && lastKey + 1 < camera.GetKeyCount(); t += 40) {
        SetTime(100000 + t);
        EXPECT_EQ(ends.calls, 0) << "before the last key, at " << t << " ms";
        camera.Update();
        lastKey = std::max(lastKey, camera.GetKeyIndex());
        // Every key shows both of them whole, inside the photo frame's edge.
        for (const float x : {-32.0f, 32.0f})
            for (const float y : {0.0f, 70.0f}) {
                const D3DXVECTOR3 at = screen({x, y, 0});
                ASSERT_TRUE(std::abs(at.x) <= 0.85f && std::abs(at.y) <= 0.85f && at.z > 0 && at.z < 1)
                    << "at " << t << " ms: (" << x << ", " << y << ") at (" << at.x << ", " << at.y << ")";
            }
    }
    EXPECT_EQ(lastKey + 1, camera.GetKeyCount());
    // The step past the last key ends the path, once.
    SetTime(100000 + 4 * camera.GetDuration());
    camera.Update();
    EXPECT_EQ(ends.calls, 1);
    // The picture: the couple from head to feet over most of its height,
    // seen from the front.
    EXPECT_GT(screen({0, 70, 0}).y - screen({0, 0, 0}).y, 1.2f);
    EXPECT_LT(camera.GetEye().z, -60.0f);
    EXPECT_NEAR(camera.GetEye().x, 0.0f, 10.0f);
}
