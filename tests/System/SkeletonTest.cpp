// Skeletons, motions and the animation controller on images written by hand.
#include "System/AnimController.h"
#include "System/Hierarchy.h"
#include "System/Motion.h"
#include "System/QelException.h"
#include "tests/System/SkeletonTestData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace skeleton_test;

namespace {

// Feeds byte images of skeletons and motions to the loaders and compares the outcome with matrices
// and times worked out by hand. A hierarchy image becomes bones with local and world matrices, a
// motion image becomes keyed tracks, and sampling writes the pose for a given time into the bones'
// local matrices. The animation controller, obtained from the skeleton, turns elapsed milliseconds
// into that time and blends poses. Damaged images must end in CQelException.
constexpr float kEps = 1e-4f;

void ExpectMatrix(const D3DXMATRIX& m, const float (&want)[16])
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(m.m[i / 4][i % 4], want[i], kEps) << "element " << i;
}

std::unique_ptr<CHierarchy> LoadedSkeleton(const Bytes& image = TwoBoneHrc())
{
    auto h = std::make_unique<CHierarchy>();
    h->LoadFromMemory(image);
    return h;
}

D3DXMATRIX Translation(float x, float y, float z)
{
    D3DXMATRIX m;
    D3DXMatrixTranslation(&m, x, y, z);
    return m;
}

}  // namespace

TEST(HierarchyTest, ReadsBonesAndBuildsWorldMatricesFromTheModelMatrix)
{
    const Bytes image = TwoBoneHrc();
    ASSERT_EQ(image.size(), 16u + 2 * 112u);
    CHierarchy h;
    h.LoadFromMemory(image);
    ASSERT_EQ(h.GetBoneCount(), 2u);
    EXPECT_EQ(h.GetBone(0).name, "Bip01");
    EXPECT_EQ(h.GetBone(0).firstChild, 1u);
    EXPECT_EQ(h.GetBone(1).name, "Bip01 Spine");
    ExpectMatrix(h.GetBone(1).local, kRotZ90Move5);
    ExpectMatrix(h.GetBone(1).world, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});

    EXPECT_EQ(h.FindBone("Bip01 Spine"), &h.GetBone(1));
    EXPECT_EQ(h.FindBone("bip01"), nullptr);  // case matters

    // The root's shape scale doubles its own axes but not its child.
    h.GetBone(0).shapeScale = {2, 2, 2};
    // The root lands at (100, 10, 0) and the child 5 further along X, at 105. An inherited shape
    // scale would put it at 110 and give its axes length 2.
    h.UpdateWorld(Translation(100, 0, 0));
    ExpectMatrix(h.GetBone(0).world, {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 100, 10, 0, 1});
    ExpectMatrix(h.GetBone(1).world, {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 105, 10, 0, 1});
    D3DXVECTOR3 p;
    const D3DXVECTOR3 x(1, 0, 0);
    D3DXVec3TransformCoord(&p, &x, &h.GetBone(1).world);
    EXPECT_NEAR(p.x, 105, kEps);
    EXPECT_NEAR(p.y, 11, kEps);
}

TEST(HierarchyTest, BadImagesAreRejected)
{
    const Bytes full = TwoBoneHrc();
    Bytes countBeyond = full;
    countBeyond[12] = 3;
    Bytes hugeCount = TwoBoneHrc();
    hugeCount[15] = 0xFF;
    // The last three images have the right size but wrong links: index 2 where only bones 0 and 1
    // exist, or links that lead back to a bone already visited, on which a walk of the tree would
    // never end.
    const struct {
        const char* what;
        Bytes image;
    } cases[] = {
        {"truncated header", Bytes(full.begin(), full.begin() + 14)},
        {"truncated bone", Bytes(full.begin(), full.end() - 1)},
        {"count beyond the data", countBeyond},
        {"huge count", hugeCount},
        {"child out of range", TwoBoneHrc(2)},
        {"sibling loops", TwoBoneHrc(1, 1)},
        {"child loops", TwoBoneHrc(1, 0, 1)},
    };
    for (const auto& c : cases) {
        CHierarchy h;
        EXPECT_THROW(h.LoadFromMemory(c.image), CQelException) << c.what;
    }
}

TEST(HierarchyTest, NameWithoutTerminatorIsCut)
{
    Bytes image = TwoBoneHrc();
    // The name fills the last 28 bytes of a 112-byte record, from offset 84. With no zero among
    // them, 27 characters are kept and the 28th is dropped.
    for (std::size_t i = 16 + 84; i < 16 + 112; ++i)
        image[i] = 'A';
    const auto h = LoadedSkeleton(image);
    EXPECT_EQ(h->GetBone(0).name, std::string(27, 'A'));
}

TEST(HierarchyTest, CloneHasItsOwnBonesFromTheFile)
{
    const auto h = LoadedSkeleton();
    h->GetBone(1).local = Translation(9, 9, 9);
    CHierarchy* copy = h->Clone();
    EXPECT_EQ(copy->GetRefCount(), 1);
    ExpectMatrix(copy->GetBone(1).local, kRotZ90Move5);
    copy->GetBone(0).shapeScale = {3, 3, 3};
    EXPECT_EQ(h->GetBone(0).shapeScale.x, 1);
    delete copy;
}

TEST(MotionTest, KeyLookup)
{
    const std::vector<float> times{0, 10, 20, 30};
    // The fraction is (x - time[lo]) / (time[hi] - time[lo]): 25 lies between 20 and 30, giving
    // 0.5. A value on a key, such as 10, opens the interval to its right, except on the last key,
    // which has none.
    const struct {
        float x;
        std::size_t lo, hi;
        float fraction;
    } cases[] = {
        {0, 0, 1, 0}, {5, 0, 1, 0.5f}, {10, 1, 2, 0}, {25, 2, 3, 0.5f},
        {30, 2, 3, 1}, {99, 2, 3, 1},   // clamped at the last key
        {-5, 0, 1, -0.5f},               // extrapolated before the first
    };
    for (const auto& c : cases) {
        const SKeyPos k = FindKey(times, c.x);
        EXPECT_EQ(k.lo, c.lo) << c.x;
        EXPECT_EQ(k.hi, c.hi) << c.x;
        EXPECT_NEAR(k.fraction, c.fraction, kEps) << c.x;
    }
    const std::vector<float> one{4};
    const SKeyPos k = FindKey(one, 9);
    EXPECT_EQ(k.lo, 0u);
    EXPECT_EQ(k.hi, 0u);
    EXPECT_EQ(k.fraction, 0);
    // Two equal times leave an interval of length 0; the fraction must be 0 rather than the result
    // of 0 / 0.
    const std::vector<float> flat{3, 3};
    EXPECT_EQ(FindKey(flat, 3).fraction, 0);
}

TEST(MotionTest, ReadsEveryKeyKindAndSamplesAPose)
{
    CMotion m;
    m.LoadFromMemory(EveryKeyMot());
    EXPECT_EQ(m.GetLength(), 10);
    ASSERT_EQ(m.GetTracks().size(), 2u);
    EXPECT_EQ(m.GetTracks()[0].rotationKeys.size(), 2u);
    EXPECT_EQ(m.GetTracks()[0].scaleKeys.size(), 1u);
    EXPECT_EQ(m.GetTracks()[0].positionTimes[1], 10);
    EXPECT_TRUE(m.GetTracks()[1].rotationKeys.empty());

    const auto skeleton = LoadedSkeleton();
    CHierarchy& h = *skeleton;
    EXPECT_FALSE(h.HasPose());
    m.Sample(5, 0, h);
    EXPECT_TRUE(h.HasPose());
    // S(2) x Rz(45 degrees) x T(5, 0, 0).
    const float c = std::cos(D3DX_PI / 4) * 2;
    ExpectMatrix(h.GetBone(0).local, {c, c, 0, 0, -c, c, 0, 0, 0, 0, 2, 0, 5, 0, 0, 1});
    // A quaternion and its negation describe the same turn, so the matrix above cannot show the
    // sign; this line pins it.
    EXPECT_NEAR(h.GetBone(0).rotation.w, -std::cos(D3DX_PI / 8), kEps);
    // Matrix keys are not interpolated: the nearer key wins, a tie the earlier.
    ExpectMatrix(h.GetBone(1).local, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 1});
    m.Sample(6, 0, h);
    EXPECT_NEAR(h.GetBone(1).local.m[3][0], 2, kEps);
    // Time before the first key extrapolates: -0.5 of the way from 0 to 10 carries the position to
    // -5.
    m.Sample(-5, 0, h);
    EXPECT_NEAR(h.GetBone(0).local.m[3][0], -5, kEps);
}

TEST(MotionTest, BadImagesAreRejected)
{
    const Bytes good = EveryKeyMot();
    Bytes keysBeyond = good;
    keysBeyond[16 + 8] = 0xFF;  // rotation key count of track 0
    Bytes tracksBeyond = good;
    tracksBeyond[15] = 0x10;
    // The length is the last four bytes of the image, so cutting them leaves complete tracks
    // without one. NaN needs its own row because it fails ordered comparisons: a test for length
    // <= 0 would let it pass.
    const struct {
        const char* what;
        Bytes image;
    } cases[] = {
        {"truncated header", Bytes(good.begin(), good.begin() + 15)},
        {"no length", Bytes(good.begin(), good.end() - 4)},
        {"keys beyond the data", keysBeyond},
        {"tracks beyond the data", tracksBeyond},
        {"zero length", EveryKeyMot(0)},
        {"negative length", EveryKeyMot(-1)},
        {"NaN length", EveryKeyMot(std::nanf(""))},
    };
    for (const auto& c : cases) {
        CMotion m;
        EXPECT_THROW(m.LoadFromMemory(c.image), CQelException) << c.what;
    }
}

TEST(MotionTest, TracksBeyondTheSkeletonAndEmptyTracksAreSkipped)
{
    Bytes b;
    PutText(b, "MOTSIGNATURE", 12);
    PutU32(b, 2);
    PutTrackHeader(b, 7, 0, 0, 0, 1);
    for (const float v : {1.f, 2.f, 3.f, 0.f})
        PutF32(b, v);
    PutTrackHeader(b, 1, 0, 0, 0, 0);
    PutF32(b, 1);
    CMotion m;
    m.LoadFromMemory(b);
    const auto h = LoadedSkeleton();
    m.Sample(0.5f, 0, *h);
    // Bone 1 ends at identity, not at the kRotZ90Move5 it was loaded with, so a track without keys
    // does not preserve the file's local matrix.
    ExpectMatrix(h->GetBone(1).local, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
}

class AnimControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        skeleton.LoadFromMemory(TwoBoneHrc());
        linear.LoadFromMemory(LinearMot(50));
        everyKey.LoadFromMemory(EveryKeyMot());
        // The controller comes from the skeleton and is not deleted here. Play takes motions by
        // pointer, so they are members that last as long as the test.
        ctl = skeleton.GetAnimController();
    }
    // The linear motion moves the root one unit along X per time unit, so while it plays X() reads
    // back the current time.
    float X() const { return skeleton.GetBone(0).local.m[3][0]; }

    CHierarchy skeleton;
    CMotion linear;
    CMotion everyKey;
    CAnimController* ctl = nullptr;
};

TEST_F(AnimControllerTest, PlaysForwardsBackwardsLoopedAndOnce)
{
    EXPECT_EQ(skeleton.GetAnimController(), ctl);
    // Speed is in time units per millisecond: 1000 ms advance 30.
    EXPECT_EQ(ctl->m_speed, 0.03f);
    ctl->Update(100);  // no motion: nothing
    EXPECT_FALSE(skeleton.HasPose());

    // Start and end 0: the whole motion; the first update does not advance.
    ctl->Play(&linear, false, 0, 0);
    EXPECT_EQ(ctl->m_endTime, 50);
    ctl->Update(1000);
    EXPECT_NEAR(X(), 0, kEps);
    ctl->Update(1000);  // 30 units per second
    EXPECT_NEAR(X(), 30, kEps);
    ctl->Update(1000);  // passes the end: back to the start, not the overshoot
    EXPECT_NEAR(X(), 0, kEps);
    EXPECT_TRUE(ctl->m_flags & CAnimController::kPlaying);

    // Backwards from 40 to 10, once: stops on the end and keeps the pose.
    ctl->m_loop = 0;
    // An end below the start selects backward play. 500 ms take off 15, leaving 25; the next 1000
    // ms would reach -5 and stop at 10 instead.
    ctl->Play(&linear, false, 40, 10);
    EXPECT_TRUE(ctl->m_flags & CAnimController::kBackwards);
    ctl->Update(0);
    ctl->Update(500);
    EXPECT_NEAR(X(), 25, kEps);
    ctl->Update(1000);
    EXPECT_NEAR(X(), 10, kEps);
    EXPECT_FALSE(ctl->m_flags & CAnimController::kPlaying);
    ctl->Update(1000);
    EXPECT_NEAR(X(), 10, kEps);

    ctl->m_loop = 1;
    ctl->Play(&linear, false, 40, 10);
    ctl->Update(0);
    ctl->Update(1100);  // 40 - 33 = 7, below the end: back to 40
    EXPECT_NEAR(X(), 40, kEps);
}

TEST_F(AnimControllerTest, WrapTimeFoldsIntoTheLength)
{
    EXPECT_EQ(ctl->WrapTime(25), 0);  // no motion yet
    ctl->Play(&everyKey, false, 0, 0);
    // With length 10, 20 folds to the end and not to 0, and -3 passes through unchanged. At 1e30
    // subtracting 10 changes nothing in a float, so folding by repeated subtraction would never
    // finish.
    const struct {
        float in, out;
    } cases[] = {{5, 5}, {10, 10}, {20, 10}, {25, 5}, {-3, -3}, {1e30f, ctl->WrapTime(1e30f)}};
    for (const auto& c : cases)
        EXPECT_NEAR(ctl->WrapTime(c.in), c.out, kEps) << c.in;
    EXPECT_LE(ctl->WrapTime(1e30f), 10);
}

TEST_F(AnimControllerTest, CrossFadeBlendsFromTheSavedPoseOver500ms)
{
    // Never posed: no fade.
    ctl->Play(&everyKey, true, 0, 0);
    EXPECT_FALSE(ctl->m_flags & CAnimController::kCrossFading);
    EXPECT_EQ(ctl->m_blendWeight, 0);

    ctl->Play(&everyKey, false, 10, 10);
    ctl->Update(0);  // pose at 10: quarter turn, 10 along X, scale 2
    ctl->Play(&everyKey, true, 0, 10);
    EXPECT_TRUE(ctl->m_flags & CAnimController::kCrossFading);
    ctl->Update(0);
    EXPECT_NEAR(X(), 10, kEps);  // all saved pose

    // 250 ms advance 7.5 units and use half of the fade, so X is 7.5 + 1.25 = 8.75.
    ctl->Update(250);  // time 7.5, weight 0.5
    EXPECT_NEAR(ctl->m_blendWeight, 0.5f, kEps);
    EXPECT_NEAR(X(), 7.5f + (10 - 7.5f) * 0.5f, kEps);
    // Halfway between 67.5 and 90 degrees about Z, at scale 2.
    const float a = D3DXToRadian(78.75f);
    EXPECT_NEAR(skeleton.GetBone(0).local.m[0][0], 2 * std::cos(a), kEps);
    EXPECT_NEAR(skeleton.GetBone(0).local.m[0][1], 2 * std::sin(a), kEps);

    // The fade counts elapsed time, not motion time, so looping does not restart it: 1 - 350 / 500
    // = 0.3.
    ctl->Update(100);  // time 10.5 passes the end: loops to 0; weight 0.3
    EXPECT_NEAR(ctl->m_blendWeight, 0.3f, kEps);
    EXPECT_NEAR(X(), 0 + 10 * 0.3f, kEps);
    // 550 ms in total exceed the fade: the weight stops at 0 instead of going negative, and the
    // motion alone gives 200 * 0.03 = 6.
    ctl->Update(200);
    EXPECT_EQ(ctl->m_blendWeight, 0);
    EXPECT_FALSE(ctl->m_flags & CAnimController::kCrossFading);
    EXPECT_NEAR(X(), 6, kEps);
}
