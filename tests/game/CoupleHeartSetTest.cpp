// One couple's heart on the sample installation's "Hearts\" pictures: the
// small hearts the members' perfects earn, the replay codes of the hearts
// shown for the first time, a member out of the song, the middle heart, and
// the chase and the blink of the lights.
#include "State/CoupleHeartSet.h"

#include "State/StateBase.h"
#include "System/RenderQueue.h"
#include "System/SceneNode.h"
#include "System/TextureMgrD3D.h"
#include "System/Timer.h"
#include "tests/game/ScreenFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

class CoupleHeartSetTest : public ScreenFixture {
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        // The hearts' pictures get handles of their own, drawn by nobody.
        textures = std::make_unique<CTextureMgrD3D>(nullptr);
        pictures.LoadPics("Hearts\\");
    }
    void TearDown() override
    {
        pictures.UnloadPics("Hearts\\");
        textures.reset();
        ScreenFixture::TearDown();
    }
    std::vector<int> Shown(const CCoupleHeartSet& set)
    {
        std::vector<int> shown;
        for (int i = 0; i < CCoupleHeartSet::kHearts; ++i)
            if (set.IsShown(i))
                shown.push_back(i);
        return shown;
    }
    std::vector<int> Lit(const CCoupleHeartSet& set)
    {
        std::vector<int> lit;
        for (int i = 0; i < CCoupleHeartSet::kHearts; ++i)
            if (set.IsLit(i))
                lit.push_back(i);
        return lit;
    }
    static std::vector<int> Range(int from, int to)
    {
        std::vector<int> r;
        for (int i = from; i <= to; ++i)
            r.push_back(i);
        return r;
    }

    CRenderQueue queue;
    std::unique_ptr<CTextureMgrD3D> textures;
};

TEST(CoupleHeartPlaces, TheStringsMirrorEachOtherAroundTheTipAndTheMiddle)
{
    EXPECT_EQ(CCoupleHeartSet::HeartOffset(0).y, -87);
    EXPECT_EQ(CCoupleHeartSet::HeartOffset(1).x, -11);
    EXPECT_EQ(CCoupleHeartSet::HeartOffset(21).x, 11);
    EXPECT_EQ(CCoupleHeartSet::HeartOffset(21).y, -77);
    EXPECT_EQ(CCoupleHeartSet::HeartOffset(40).x, 12);
    EXPECT_EQ(CCoupleHeartSet::HeartOffset(40).y, 63);
    EXPECT_EQ(CCoupleHeartSet::HeartOffset(41).y, 47);
}

TEST_F(CoupleHeartSetTest, PerfectsShowTheStringsAndEachHeartIsRecordedOnce)
{
    CCoupleHeartSet set;
    set.Create({-90, 60, 105}, false);
    EXPECT_TRUE(Shown(set).empty());
    std::vector<std::uint8_t> events;
    set.Update(1, {0, 0, true, true}, 100, events);
    EXPECT_TRUE(Shown(set).empty());
    EXPECT_TRUE(events.empty());

    // Half the notes perfect: the tip and ten hearts of A's string, each
    // recorded once; the same again records nothing.
    set.Update(1, {50, 0, true, true}, 100, events);
    std::vector<int> want = Range(0, 10);
    EXPECT_EQ(Shown(set), want);
    std::vector<std::uint8_t> codes = {0xF1};
    codes.insert(codes.end(), 10, 2);
    EXPECT_EQ(events, codes);
    events.clear();
    set.Update(1, {50, 0, true, true}, 100, events);
    EXPECT_TRUE(events.empty());

    // Both at 95 per cent: both strings whole and the middle heart.
    set.Update(1, {95, 95, true, true}, 100, events);
    want = Range(0, 41);
    EXPECT_EQ(Shown(set), want);
    EXPECT_EQ(std::count(events.begin(), events.end(), 2), 10);
    EXPECT_EQ(std::count(events.begin(), events.end(), 3), 20);
    EXPECT_EQ(std::count(events.begin(), events.end(), 0xE1), 1);
    events.clear();

    // B out of the song: his string goes, the middle with it; nothing is
    // recorded again and A's recorded count stays.
    set.Update(1, {95, 95, true, false}, 100, events);
    want = Range(0, 20);
    EXPECT_EQ(Shown(set), want);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(set.GetShownCount(1), 20u);
    // Nobody counting: not even the tip.
    set.Update(1, {95, 95, false, false}, 100, events);
    EXPECT_TRUE(Shown(set).empty());
}

TEST_F(CoupleHeartSetTest, TheGlowAndTheSmallHeartsSitInTheBigHeartAndGoWhereItGoes)
{
    CSceneNode* root = queue.GetRoot();
    const auto children = [](const CSceneNode* node) {
        std::vector<CSceneNode*> out;
        for (CSceneNode* c = node->GetFirstChild(); c; c = c->GetNextSibling())
            out.push_back(c);
        return out;
    };
    const std::size_t before = children(root).size();
    CCoupleHeartSet set;
    set.Create({-90, 60, 105}, false);
    std::vector<std::uint8_t> events;
    set.Update(1, {95, 95, true, true}, 100, events);
    ASSERT_EQ(Shown(set).size(), std::size_t(CCoupleHeartSet::kHearts));

    // The scene holds the big heart alone, the glow and every shown heart
    // in it, at its place and its scale.
    ASSERT_EQ(children(root).size(), before + 1);
    CSceneNode* big = root->GetFirstChild();
    EXPECT_EQ(children(big).size(), 1u + CCoupleHeartSet::kHearts);
    set.SetPosition({90, 60, 105});
    root->UpdateTransform(true);
    for (const CSceneNode* part : children(big)) {
        EXPECT_NEAR(part->m_worldPosition.x, 90, 1e-4);
        EXPECT_NEAR(part->m_worldPosition.y, 60, 1e-4);
        EXPECT_NEAR(part->m_worldPosition.z, 105 - 0.3, 1e-4);
        EXPECT_NEAR(part->m_worldScale.x, 0.3, 1e-6);
    }

    // Hidden for the photographs, none of it is left in the scene.
    set.SetVisible(false);
    EXPECT_EQ(children(root).size(), before);
}

TEST_F(CoupleHeartSetTest, TheChaseRunsOneLightUpEachStringAndTheBlinkLightsEveryOther)
{
    testing_support::FakeClock clock{1000};
    CFrameTimer frame;
    frame.Tick();
    std::vector<std::uint8_t> events;

    CCoupleHeartSet chase;
    chase.Create({0, 60, 10}, false);
    chase.Update(0, {30, 0, true, true}, 100, events);
    // The light runs up to the first heart still coming in.
    ASSERT_EQ(chase.GetLitCount(0), 2);
    // One light runs up the string's six hearts, a heart a step, and starts
    // again from nothing once it has passed them.
    std::vector<std::vector<int>> seen;
    for (std::uint32_t t = 1000; t <= 3400; t += 200) {
        chase.Update(0, {30, 0, true, true}, 100, events);
        chase.UpdateLights(t);
        seen.push_back(Lit(chase));
    }
    const std::vector<std::vector<int>> want = {{}, {1}, {2}, {3}, {4}, {5}, {6}, {}, {}, {1}, {2}, {3}, {4}};
    EXPECT_EQ(seen, want);

    CCoupleHeartSet blink;
    blink.Create({0, 60, 10}, true);
    blink.Update(0, {30, 30, true, true}, 100, events);
    blink.UpdateLights(1000);
    const std::vector<int> even = Lit(blink);
    blink.Update(0, {30, 30, true, true}, 100, events);
    blink.UpdateLights(1200);
    const std::vector<int> odd = Lit(blink);
    EXPECT_FALSE(even.empty());
    EXPECT_FALSE(odd.empty());
    for (const int heart : even)
        EXPECT_EQ(std::find(odd.begin(), odd.end(), heart), odd.end()) << heart;
}

} // namespace
