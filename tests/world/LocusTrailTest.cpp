// Hand trails: the ribbon's fixed texture coordinates, colours and indices,
// its positions after a number of shifts worked out by hand, and when it
// starts drawing.
#include "world/LocusTrail.h"

#include "System/RenderSysD3D.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Expected {
    float x, y, z, u, v;
    std::uint32_t colour;
};

// Records the states a draw sets; it has no device, so nothing is drawn.
class RecordingRender : public CRenderSysD3D {
public:
    void SetTexture(std::uint32_t stage, TextureHandle handle) override
    {
        log.push_back("texture " + std::to_string(stage) + " " + std::to_string(handle));
    }
    void SetBlend(std::int32_t source, std::int32_t dest) override
    {
        log.push_back("blend " + std::to_string(source) + " " + std::to_string(dest));
    }
    void SetCullMode(std::int32_t cull) override { log.push_back("cull " + std::to_string(cull)); }
    void SetDepth(bool test, bool write) override
    {
        log.push_back("depth " + std::to_string(test) + " " + std::to_string(write));
    }
    void SetWorldMatrix(const D3DXMATRIX& m) override
    {
        bool identity = true;
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                identity = identity && m(r, c) == (r == c ? 1.0f : 0.0f);
        log.push_back(identity ? "world identity" : "world other");
    }
    void SetLighting(bool on) override { log.push_back("lighting " + std::to_string(on)); }
    std::vector<std::string> log;
};

} // namespace

TEST(LocusTrail, PositionsAfterShiftsAndUpdates)
{
    CLocusTrail trail;
    ASSERT_TRUE(trail.Create(2, 77, 0xFF102030));
    ASSERT_EQ(trail.GetVertices().size(), 8u);
    const std::vector<std::uint16_t> indices = {0, 1, 2, 0, 2, 3, 2, 1, 4, 3, 2, 4,
                                                3, 4, 5, 3, 5, 6, 5, 4, 7, 6, 5, 7};
    EXPECT_EQ(trail.GetIndices(), indices);

    // Head k: a = (k, 0, 0), b = (k + 1, 0, 0), c = (0, k, 1).
    for (int k = 0; k < 3; ++k) {
        if (k > 0)
            trail.Shift();
        const float f = static_cast<float>(k);
        trail.Update({f, 0, 0}, {f + 1, 0, 0}, {0, f, 1});
    }
    EXPECT_EQ(trail.GetShiftCount(), 2);
    const Expected expected[8] = {
        {4, 0, 0, 0, 0, 0},                // head: a + 2 (b - a), transparent
        {0, 2.5f, 1, 0, 1, 0},             // head: c raised by 0.5
        {1.75f, 1, 0.5f, 0.25f, 0.5f, 0xFF102030}, // centre of the head and edge 1
        {3, 0, 0, 0.5f, 0, 0xFF102030},    // the head before it
        {0, 1.5f, 1, 0.5f, 1, 0xFF102030},
        {1.25f, 0.5f, 0.5f, 0.75f, 0.5f, 0xFF102030}, // the middle of segment 0 one shift ago
        {2, 0, 0, 1, 0, 0xFF102030},       // the first head at the tail
        {0, 0.5f, 1, 1, 1, 0xFF102030},
    };
    for (std::size_t i = 0; i < 8; ++i) {
        const SVertexColorTex& v = trail.GetVertices()[i];
        EXPECT_FLOAT_EQ(v.x, expected[i].x) << i;
        EXPECT_FLOAT_EQ(v.y, expected[i].y) << i;
        EXPECT_FLOAT_EQ(v.z, expected[i].z) << i;
        EXPECT_FLOAT_EQ(v.u, expected[i].u) << i;
        EXPECT_FLOAT_EQ(v.v, expected[i].v) << i;
        EXPECT_EQ(v.colour, expected[i].colour) << i;
    }

    // A shift without an update leaves the middle of segment 0 where it was.
    trail.Shift();
    EXPECT_FLOAT_EQ(trail.GetVertices()[2].x, 1.75f);
    EXPECT_FLOAT_EQ(trail.GetVertices()[5].x, 1.75f);
    EXPECT_FLOAT_EQ(trail.GetVertices()[3].x, 4.0f);
    EXPECT_FLOAT_EQ(trail.GetVertices()[6].x, 3.0f);
}

TEST(LocusTrail, DrawsOnlyAfterTwiceItsLengthInShifts)
{
    RecordingRender render;
    CLocusTrail trail;
    ASSERT_TRUE(trail.Create(8, 5, 0xFFFFFFFF));
    EXPECT_EQ(trail.GetVertices()[0].colour, 0u);
    EXPECT_EQ(trail.GetVertices()[1].colour, 0u);
    EXPECT_EQ(trail.GetVertices()[3].colour, 0xFFFFFFFFu);
    for (int i = 0; i < 15; ++i)
        trail.Shift();
    trail.Draw();
    EXPECT_FALSE(trail.IsFull());
    EXPECT_TRUE(render.log.empty());
    trail.Shift();
    trail.Draw();
    EXPECT_TRUE(trail.IsFull());
    const std::vector<std::string> states = {"world identity", "texture 0 5", "cull 0", "blend 4 1", "depth 1 1",
                                             "lighting 0"};
    EXPECT_EQ(render.log, states);
    // Once drawn, shifts are no longer counted.
    for (int i = 0; i < 5; ++i)
        trail.Shift();
    EXPECT_EQ(trail.GetShiftCount(), 16);
}

TEST(LocusTrail, SegmentCountsOutsideTheSharedBufferAreRefused)
{
    CLocusTrail trail;
    EXPECT_TRUE(trail.Create(CLocusTrail::kMaxSegments, 1, 0xFFFFFFFF));
    EXPECT_EQ(trail.GetVertices().size(), 2048u);
    for (int bad : {0, -1, CLocusTrail::kMaxSegments + 1}) {
        EXPECT_FALSE(trail.Create(bad, 1, 0xFFFFFFFF)) << bad;
        EXPECT_TRUE(trail.GetVertices().empty()) << bad;
        for (int i = 0; i < 4; ++i)
            trail.Shift();
        trail.Update({0, 0, 0}, {1, 1, 1}, {2, 2, 2});
        trail.Draw();
        EXPECT_FALSE(trail.IsFull()) << bad;
    }
}
