// Billboard animations: where the quad hangs, the frame sequence with and
// without loop and pause, permission to leave the first frame, one-frame
// lists, and showing and hiding.
#include "world/BillboardAnim.h"

#include "System/ArcFile.h"
#include "System/BillboardSet.h"
#include "System/RenderQueue.h"
#include "System/Timer.h"
#include "System/UIPicMgr.h"
#include "platform/ByteIO.h"
#include "platform/FileSystem.h"
#include "platform/Image.h"
#include "platform/PathResolver.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

void Put(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    ASSERT_TRUE(platform::WriteFileAtomic(path, bytes));
}

void Name(ByteWriter& w, const std::string& name)
{
    std::vector<std::uint8_t> field(260, 0);
    std::copy(name.begin(), name.end(), field.begin());
    for (const std::uint8_t b : field)
        w.WriteU8(b);
}

int ChildCount(const CSceneNode* node)
{
    int n = 0;
    for (const CSceneNode* c = node->GetFirstChild(); c; c = c->GetNextSibling())
        ++n;
    return n;
}

class BillboardAnimTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        platform::ClearPathCache();
        ClearArcFolder();
        std::filesystem::create_directories("datas/ui/anim");
        // "heart" has the three frames f0 to f2, "dot" the one frame f0.
        ByteWriter pid;
        for (int i = 0; i < 3; ++i) {
            Name(pid, "anim\\f" + std::to_string(i) + ".png");
            platform::Image img;
            img.width = 4 + i;
            img.height = 4;
            img.pixels.assign(std::size_t(img.width) * img.height, 0xFFFFFFFF);
            Put("datas/ui/anim/f" + std::to_string(i) + ".png", platform::EncodePng(img));
        }
        Put("datas/ui/anim/pid.dat", pid.Take());
        ByteWriter ann;
        for (const std::uint32_t v : {0u, 1u, 2u})
            ann.WriteU32(v);
        Put("datas/ui/anim/ann.dat", ann.Take());
        ByteWriter ani;
        Name(ani, "heart");
        ani.WriteU32(0);
        ani.WriteU32(3);
        Name(ani, "dot");
        ani.WriteU32(0);
        ani.WriteU32(1);
        Put("datas/ui/anim/ani.dat", ani.Take());

        textures = std::make_unique<CTextureMgrD3D>(nullptr);
        pics = std::make_unique<CUIPicMgr>();
        pics->LoadPics("anim\\");
        pics->GetPic("heart", &frames);
        ASSERT_EQ(frames.size(), 3u);
        queue = std::make_unique<CRenderQueue>();
        clock = std::make_unique<testing_support::FakeClock>(1000);
        timer = std::make_unique<CFrameTimer>();
    }
    void TearDown() override
    {
        timer.reset();
        clock.reset();
        queue.reset();
        pics.reset();
        textures.reset();
        TempDirTest::TearDown();
    }
    void At(std::uint32_t ms)
    {
        clock->Set(ms);
        timer->Update();
    }
    TextureHandle Shown(const CBillboardAnim& anim) const { return anim.GetSet()->GetTexture(); }

    std::unique_ptr<CTextureMgrD3D> textures;
    std::unique_ptr<CUIPicMgr> pics;
    std::unique_ptr<CRenderQueue> queue;
    std::unique_ptr<testing_support::FakeClock> clock;
    std::unique_ptr<CFrameTimer> timer;
    std::vector<TextureHandle> frames;
};

} // namespace

TEST_F(BillboardAnimTest, TheSetHangsFromTheRootOrFromItsHolder)
{
    CBillboardAnim free;
    free.Create("HEART", {2, 3}, 1, 2, 3, 0.5f, nullptr);
    CBillboardSet* set = free.GetSet();
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->GetParent(), queue->GetRoot());
    EXPECT_EQ(set->m_localPosition, D3DXVECTOR3(1, 2, 3));
    EXPECT_EQ(set->m_localScale, D3DXVECTOR3(0.5f, 0.5f, 0.5f));
    EXPECT_EQ(set->GetTexture(), frames[0]);
    EXPECT_EQ(set->m_blendSrc, 4);
    EXPECT_EQ(set->m_blendDest, 5);
    EXPECT_EQ(set->m_bucket, 2);
    ASSERT_EQ(set->GetBillboardCount(), 1u);
    ASSERT_NE(free.GetPosition(), nullptr);
    free.SetPosition(4, 5, 6);
    EXPECT_EQ(*free.GetPosition(), D3DXVECTOR3(4, 5, 6));

    // A set held by another stands, scales and hides with its holder: the
    // glow and the small hearts of a couple's heart sit in the big one.
    CSceneNode* holder = new CSceneNode;
    queue->GetRoot()->AddChild(holder);
    holder->SetObjectPositionXYZ(10, 20, 30);
    holder->SetObjectScaleXYZ(0.5f, 0.5f, 0.5f);
    CBillboardAnim held;
    held.Create("heart", {2, 3}, 7, 8, 9, 1, holder);
    ASSERT_NE(held.GetSet(), nullptr);
    EXPECT_EQ(held.GetSet()->GetParent(), holder);
    EXPECT_EQ(held.GetSet()->m_localPosition, D3DXVECTOR3(0, 0, -1));
    queue->GetRoot()->UpdateTransform(true);
    EXPECT_EQ(held.GetSet()->m_worldPosition, D3DXVECTOR3(10, 20, 29.5f));
    EXPECT_EQ(held.GetSet()->m_worldScale, D3DXVECTOR3(0.5f, 0.5f, 0.5f));
    // Made again, the old set goes.
    held.Create("heart", {1, 1}, 0, 0, 0, 1, holder);
    EXPECT_EQ(ChildCount(holder), 1);

    CBillboardAnim unknown;
    unknown.Create("nothing", {1, 1}, 0, 0, 0, 1, nullptr);
    EXPECT_EQ(unknown.GetSet(), nullptr);
    EXPECT_EQ(unknown.GetPosition(), nullptr);
    unknown.SetPosition(1, 1, 1);
    unknown.Update(100, true, false);
    EXPECT_EQ(unknown.GetIndex(), 0);
}

TEST_F(BillboardAnimTest, FramesAdvanceEveryIntervalAndANonLoopingOneStopsOnItsLast)
{
    CBillboardAnim anim;
    anim.Create("heart", {1, 1}, 0, 0, 0, 1, nullptr);
    const struct {
        std::uint32_t at;
        int index;
    } steps[] = {
        {1000, 1}, // the first update starts it
        {1050, 1}, {1100, 1}, {1101, 2}, {1202, 0},
        // Back at the first frame without a pause: one update only, and the
        // next frame's wait counts from the last timed step.
        {1203, 1}, {1302, 1}, {1303, 2},
    };
    for (const auto& s : steps) {
        At(s.at);
        anim.Update(100, true, false);
        EXPECT_EQ(anim.GetIndex(), s.index) << s.at;
        EXPECT_EQ(Shown(anim), frames[std::size_t(s.index)]) << s.at;
    }

    anim.SetLoop(false);
    EXPECT_EQ(anim.GetIndex(), 2);
    At(1405);
    anim.Update(100, true, false);
    // Past its last frame the animation keeps showing it and stays on it.
    EXPECT_TRUE(anim.HasEnded());
    EXPECT_EQ(anim.GetIndex(), 2);
    EXPECT_EQ(Shown(anim), frames[2]);
    for (std::uint32_t t = 1500; t < 3000; t += 101) {
        At(t);
        anim.Update(100, true, false);
        EXPECT_EQ(anim.GetIndex(), 2);
        EXPECT_EQ(Shown(anim), frames[2]);
    }
    // Looping again starts from the first frame.
    anim.SetLoop(true);
    EXPECT_FALSE(anim.HasEnded());
    At(3000);
    anim.Update(100, true, false);
    EXPECT_EQ(anim.GetIndex(), 1);

    // One frame that loops shows that frame at every advance.
    CBillboardAnim dot;
    dot.Create("dot", {1, 1}, 0, 0, 0, 1, nullptr);
    for (std::uint32_t t = 4000; t < 4500; t += 101) {
        At(t);
        dot.Update(100, true, false);
        EXPECT_EQ(dot.GetIndex(), 0);
        EXPECT_EQ(Shown(dot), frames[0]);
    }
}

TEST_F(BillboardAnimTest, TheFirstFrameWaitsForItsPauseAndForPermission)
{
    CBillboardAnim anim;
    anim.Create("heart", {1, 1}, 0, 0, 0, 1, nullptr);
    for (std::uint32_t t : {1000u, 1101u, 1202u}) {
        At(t);
        anim.Update(100, false, true);
    }
    ASSERT_EQ(anim.GetIndex(), 0);
    // Without permission it stays on the first frame however long it waits.
    for (std::uint32_t t = 1300; t < 20000; t += 997) {
        At(t);
        anim.Update(100, false, true);
        EXPECT_EQ(anim.GetIndex(), 0) << t;
    }
    EXPECT_EQ(anim.GetPause(), 0);

    anim.SetLoopAllowed(true);
    std::srand(4);
    const int pause = std::rand() % 8;
    std::srand(4);
    At(20001);
    anim.Update(100, false, true);
    EXPECT_EQ(anim.GetIndex(), 1);
    EXPECT_EQ(anim.GetPause(), pause);
    At(20102);
    anim.Update(100, false, true);
    At(20203);
    anim.Update(100, false, true);
    ASSERT_EQ(anim.GetIndex(), 0);
    // The new pause holds the first frame for that many seconds.
    At(20203 + std::uint32_t(pause) * 1000);
    anim.Update(100, false, true);
    EXPECT_EQ(anim.GetIndex(), 0);
    At(20204 + std::uint32_t(pause) * 1000);
    anim.Update(100, false, true);
    EXPECT_EQ(anim.GetIndex(), 1);
}

TEST_F(BillboardAnimTest, OneFrameListsAndShowingAndHiding)
{
    CBillboardAnim anim;
    anim.Create("heart", {1, 1}, 0, 0, 0, 1, nullptr);
    anim.SetLoop(false);
    for (std::uint32_t t : {1000u, 1101u, 1202u})
        At(t), anim.Update(100, true, false);
    ASSERT_TRUE(anim.HasEnded());
    // A frame set on an ended animation is its one frame, shown at once, and
    // the animation stays on it.
    anim.SetFrame(frames[1]);
    EXPECT_EQ(anim.GetIndex(), 0);
    EXPECT_EQ(anim.GetFrames().size(), 1u);
    EXPECT_EQ(Shown(anim), frames[1]);
    for (std::uint32_t t : {1303u, 1404u, 1505u}) {
        At(t);
        anim.Update(100, true, false);
        EXPECT_EQ(anim.GetIndex(), 0);
        EXPECT_EQ(Shown(anim), frames[1]);
    }

    CSceneNode* root = queue->GetRoot();
    ASSERT_EQ(ChildCount(root), 1);
    anim.SetVisible(true);
    EXPECT_EQ(ChildCount(root), 1);
    anim.SetVisible(false);
    EXPECT_EQ(ChildCount(root), 0);
    EXPECT_EQ(anim.GetSet()->GetParent(), nullptr);
    // A hidden animation does not move.
    anim.SetLoop(true);
    At(2000);
    anim.Update(100, true, false);
    EXPECT_EQ(anim.GetIndex(), 0);
    anim.SetVisible(true);
    anim.SetVisible(true);
    EXPECT_EQ(ChildCount(root), 1);

    // Made while hidden, the set is linked only when shown.
    CBillboardAnim hidden;
    hidden.SetVisible(false);
    hidden.Create("heart", {1, 1}, 0, 0, 0, 1, nullptr);
    EXPECT_EQ(ChildCount(root), 1);
    hidden.SetVisible(true);
    EXPECT_EQ(ChildCount(root), 2);
}
