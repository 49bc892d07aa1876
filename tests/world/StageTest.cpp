// Stages: the walk-mask reader on hand-written masks, bytes after their
// words and a table of damaged ones that leave the mask held; then, on the
// sample installation and a real device, types from outside 0..22, the
// type replacements, the room masks against their floor, effects stopped
// by building and deleting, counters that go on in a stage built again,
// the texture lists given back, the swing-light rounds, and each sample
// stage by screenshots over two and a half seconds of a fake clock.
#include "System/ArcFile.h"
#include "System/CameraMgr.h"
#include "System/AnimController.h"
#include "System/Hierarchy.h"
#include "System/LogMgr.h"
#include "System/Mesh.h"
#include "System/Motion.h"
#include "System/Model.h"
#include "System/RenderQueue.h"
#include "System/RenderSysD3D.h"
#include "System/ResourceMgr.h"
#include "System/Timer.h"
#include "game/RoomState.h"
#include "platform/ByteIO.h"
#include "tests/System/ScreenTest.h"
#include "tests/platform/RenderTestUtil.h"
#include "tests/support/SampleInstallSupport.h"
#include "tests/support/TestSupport.h"
#include "world/Avatar.h"
#include "world/DressTable.h"
#include "world/Effect.h"
#include "world/EffectSys.h"
#include "world/Random.h"
#include "world/Stage.h"
#include "world/StageProp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

using render_test::MatchesReference;

namespace {

std::vector<std::uint8_t> Mask(std::uint32_t bits, std::uint32_t count, std::uint32_t inlineWord,
                               const std::vector<std::uint32_t>& words)
{
    ByteWriter w;
    w.WriteU32(bits);
    w.WriteU32(count);
    w.WriteU32(inlineWord);
    for (std::uint32_t v : words)
        w.WriteU32(v);
    return w.Take();
}

} // namespace

TEST(StageMask, CellsFromTheFile)
{
    CStage stage(2); // no archive: the scene is empty, the mask too
    EXPECT_FALSE(stage.IsWalkable(0, 0));

    // Two rows' worth of cells, 1496 bits in 47 words: cell (5, 0) and (3, 1).
    std::vector<std::uint32_t> words(47, 0);
    words[0] = 1u << 5;
    const std::uint32_t bit = 748 + 3;
    words[bit / 32] |= 1u << (bit % 32);
    ASSERT_TRUE(stage.LoadMask(Mask(1496, 47, 0xFFFFFFFF, words)));
    EXPECT_TRUE(stage.IsWalkable(5, 0));
    EXPECT_TRUE(stage.IsWalkable(3, 1));
    EXPECT_FALSE(stage.IsWalkable(4, 0));
    EXPECT_FALSE(stage.IsWalkable(3, 2)); // past the bit count
    EXPECT_FALSE(stage.IsWalkable(-1, 0));
    EXPECT_FALSE(stage.IsWalkable(748, 0));
    EXPECT_FALSE(stage.IsWalkable(0, 525));

    // One word: it replaces the inline value; no words: the inline value is the set.
    ASSERT_TRUE(stage.LoadMask(Mask(32, 1, 0, {0x4})));
    EXPECT_TRUE(stage.IsWalkable(2, 0));
    ASSERT_TRUE(stage.LoadMask(Mask(32, 0, 0x8, {})));
    EXPECT_TRUE(stage.IsWalkable(3, 0));
    EXPECT_FALSE(stage.IsWalkable(2, 0));
}

class StageMaskTest : public TempDirTest {};

TEST_F(StageMaskTest, BytesAfterTheWordsAreNotPartOfTheMask)
{
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        std::vector<std::int32_t> walkable; // cells of row 0
    } const cases[] = {
        // 32 cells in one word 0x00000005, then three bytes of something else.
        {"one word", {0x20, 0, 0, 0, 0x01, 0, 0, 0, 0, 0, 0, 0, 0x05, 0, 0, 0, 0xEE, 0xEE, 0xEE}, {0, 2}},
        // 8 cells in the inline word 0x81, then a whole stray word.
        {"no words", {0x08, 0, 0, 0, 0, 0, 0, 0, 0x81, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}, {0, 7}},
    };
    for (const Case& c : cases) {
        CStage stage(2);
        ASSERT_TRUE(stage.LoadMask(c.bytes)) << c.what;
        std::vector<std::int32_t> found;
        for (std::int32_t x = 0; x < 40; ++x)
            if (stage.IsWalkable(x, 0))
                found.push_back(x);
        EXPECT_EQ(found, c.walkable) << c.what;
    }
}

TEST_F(StageMaskTest, DamagedMasksAreRefusedAndTheMaskHeldStays)
{
    const CLogMgr log;
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
    } const cases[] = {
        {"cut inside the words", {0x40, 0, 0, 0, 0x02, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"cut inside the header", {1, 0, 0, 0, 1, 0}},
        {"empty", {}},
        {"a word count past the file", Mask(64, 0x40000000, 0, {~0u, ~0u})},
        {"more bits than its words hold", Mask(100, 2, 0, {~0u, ~0u})},
        {"more bits than the inline word holds", Mask(33, 0, ~0u, {})},
    };
    for (const Case& c : cases) {
        CStage stage(2);
        // The mask held: row 0 walkable at 0, 2 and 4 of 32 cells.
        ASSERT_TRUE(stage.LoadMask(Mask(32, 1, 0, {0x15})));
        const std::int32_t events = log.GetPrimaryTarget()->GetEventCount();
        EXPECT_FALSE(stage.LoadMask(c.bytes)) << c.what;
        EXPECT_EQ(log.GetPrimaryTarget()->GetEventCount() - events, 1) << c.what;
        EXPECT_EQ(stage.GetWalkMask().GetBitCount(), 32u) << c.what;
        for (std::int32_t x = 0; x < 40; ++x)
            EXPECT_EQ(stage.IsWalkable(x, 0), x == 0 || x == 2 || x == 4) << c.what << " " << x;
    }
}

namespace {

constexpr int kSize = 200;

class StageTest : public ScreenTest {
protected:
    explicit StageTest(int width = kSize, int height = kSize) : ScreenTest(width, height), m_aspect(float(width) / float(height)) {}
    void SetUp() override
    {
        ScreenTest::SetUp();
        if (IsSkipped())
            return;
        setenv("TARNWICK_NO_DIALOGS", "1", 1);
        ASSERT_NO_FATAL_FAILURE(OpenSampleInstall(Dir()));
        clock = std::make_unique<testing_support::FakeClock>(1000);
        timer = std::make_unique<CFrameTimer>();
        resources = std::make_unique<CResourceMgr>();
        cameras = std::make_unique<CCameraMgr>();
        queue = std::make_unique<CRenderQueue>();
        effects = std::make_unique<CEffectSys>();
        effects->Init();
        ClearArcFolder();
    }
    void TearDown() override
    {
        if (queue)
            queue->ClearScene();
        if (effects)
            effects->ReleaseAll();
        effects.reset();
        queue.reset();
        cameras.reset();
        resources.reset();
        timer.reset();
        clock.reset();
        CloseSampleInstall();
        ScreenTest::TearDown();
    }
    // Frames of 33 ms up to the time `ms` after the start, each updating the
    // stage, the effects and the scene.
    void RunTo(CStage& stage, std::uint32_t ms)
    {
        while (m_now < 1000 + ms) {
            m_now += 33;
            clock->Set(m_now);
            timer->Tick();
            stage.Update();
            effects->Update();
            queue->UpdateScene();
        }
    }
    std::unique_ptr<CStage> Build(std::int32_t type)
    {
        auto stage = std::make_unique<CStage>(type);
        queue->GetRoot()->AddChild(stage->GetRoot());
        return stage;
    }
    platform::Image Frame(const D3DXVECTOR3& eye = {0, 170, -330}, const D3DXVECTOR3& target = {0, 50, 120})
    {
        cameras->GetDefaultCamera().InitFixed(eye, target);
        cameras->SetAspect(m_aspect);
        cameras->Update();
        EXPECT_TRUE(m_render->BeginScene());
        m_render->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f);
        m_render->SetAmbient(90, 90, 90);
        m_render->SetViewMatrix(cameras->GetViewMatrix());
        m_render->SetProjectionMatrix(&cameras->GetProjectionMatrix());
        queue->UpdateScene();
        queue->Render();
        effects->Render(0);
        m_render->EndScene();
        platform::Image frame;
        EXPECT_TRUE(m_render->GetDevice()->ReadRenderTarget(frame));
        for (auto& p : frame.pixels)
            p |= 0xFF000000;
        return frame;
    }

    std::unique_ptr<testing_support::FakeClock> clock;
    std::unique_ptr<CFrameTimer> timer;
    std::unique_ptr<CResourceMgr> resources;
    std::unique_ptr<CCameraMgr> cameras;
    std::unique_ptr<CRenderQueue> queue;
    std::unique_ptr<CEffectSys> effects;
    std::uint32_t m_now = 1000;
    float m_aspect;
};

} // namespace

TEST_F(StageTest, TypeFromOutsideTheTableBuildsThePlainScene)
{
    for (std::int32_t type : {-1, 23, 1000000, INT_MIN, INT_MAX}) {
        auto stage = Build(type);
        EXPECT_EQ(stage->GetStageType(), 0) << type;
        EXPECT_TRUE(stage->IsSceneOnly()) << type;
        EXPECT_EQ(stage->GetObjectCount(), 0u) << type;
        EXPECT_EQ(dynamic_cast<CStagePropPlain*>(stage->GetProp()), nullptr) << type;
        EXPECT_NE(stage->GetRoot()->GetInstance().GetMesh(), nullptr) << type;
        stage->Update();
    }
    auto plain = Build(0);
    EXPECT_FALSE(plain->IsSceneOnly());
    EXPECT_EQ(plain->GetObjectCount(), 2u);
    EXPECT_NE(dynamic_cast<CStagePropPlain*>(plain->GetProp()), nullptr);
}

// Every type a server may name builds its scene and its prop, runs and
// draws a few seconds of its animation, and stops its effects when it goes:
// the effect-only props start all theirs and the snow bursts as it falls.
TEST_F(StageTest, EveryTypeBuildsItsPropRunsAndDrawsItsAnimation)
{
    enum Kind { kPlain, kNeon, kSwing, kFlare, kSnow, kEffects, kBooks };
    const struct {
        Kind kind;
        std::size_t effects; // of an effect-only prop
    } props[CStage::kTypeCount] = {
        {kPlain, 0},   {kNeon, 0},    {kPlain, 0},   {kSwing, 0},   {kFlare, 0},   {kSnow, 0},
        {kPlain, 0},   {kEffects, 2}, {kEffects, 1}, {kPlain, 0},   {kEffects, 4}, {kEffects, 8},
        {kPlain, 0} /* built as 13 */, {kPlain, 0}, {kEffects, 5}, {kBooks, 0},  {kPlain, 0},
        {kPlain, 0},   {kPlain, 0},   {kPlain, 0},   {kPlain, 0},   {kPlain, 0},   {kPlain, 0},
    };
    std::uint32_t elapsed = 0;
    for (std::int32_t type = 0; type < CStage::kTypeCount; ++type) {
        auto stage = Build(type);
        EXPECT_EQ(stage->GetStageType(), type == 12 ? 13 : type);
        CStageProp* const prop = stage->GetProp();
        ASSERT_NE(prop, nullptr) << type;
        const Kind kind = props[type].kind;
        EXPECT_EQ(dynamic_cast<CStagePropPlain*>(prop) != nullptr, kind == kPlain) << type;
        EXPECT_EQ(dynamic_cast<CStagePropNeon*>(prop) != nullptr, kind == kNeon) << type;
        EXPECT_EQ(dynamic_cast<CStagePropSwing*>(prop) != nullptr, kind == kSwing) << type;
        EXPECT_EQ(dynamic_cast<CStagePropFlare*>(prop) != nullptr, kind == kFlare) << type;
        EXPECT_EQ(dynamic_cast<CStagePropSnow*>(prop) != nullptr, kind == kSnow) << type;
        EXPECT_EQ(dynamic_cast<CStagePropBookLights*>(prop) != nullptr, kind == kBooks) << type;
        const auto* placed = dynamic_cast<CStagePropEffects*>(prop);
        EXPECT_EQ(placed != nullptr, kind == kEffects) << type;
        if (placed) {
            EXPECT_EQ(placed->GetEffectCount(), props[type].effects) << type;
            EXPECT_GE(std::size_t(effects->GetRunningCount()), props[type].effects) << type;
        }
        const int atStart = effects->GetRunningCount();
        elapsed += 2100;
        RunTo(*stage, elapsed);
        if (kind == kSnow) {
            EXPECT_GT(effects->GetRunningCount(), atStart) << "a burst after two seconds";
        }
        Frame();
        stage->Render();
        elapsed += 900;
        RunTo(*stage, elapsed);
        stage.reset();
        EXPECT_EQ(effects->GetRunningCount(), 0) << type;
    }
}

TEST_F(StageTest, ReplacedTypesAndTheRoomMasks)
{
    EXPECT_EQ(Build(12)->GetStageType(), 13);
    auto room = Build(20);
    EXPECT_EQ(room->GetStageType(), 20);
    EXPECT_EQ(room->GetObjectCount(), 4u);
    EXPECT_TRUE(room->IsWalkable(300, 200));
    EXPECT_FALSE(room->IsWalkable(10, 10));
    EXPECT_FALSE(room->IsWalkable(600, 400)); // in front of the floor
    room.reset();
    {
        CRoomState state;
        state.weddingRoom = 1;
        auto wedding = Build(20);
        EXPECT_EQ(wedding->GetStageType(), 21);
        EXPECT_EQ(wedding->GetObjectCount(), 3u);
        EXPECT_TRUE(wedding->IsWalkable(300, 200));
    }
    EXPECT_FALSE(Build(22)->IsWalkable(300, 200)); // no mask
}

namespace {

// The faces of a scene mesh that look up from the ground (y = 0), in x and z.
struct GroundFace {
    float x[3], z[3];
};

std::vector<GroundFace> GroundFaces(CMesh& mesh)
{
    std::vector<GroundFace> faces;
    for (std::uint32_t p = 0; p < mesh.GetPartCount(); ++p) {
        const CMeshPart& part = mesh.GetPart(p);
        const auto at = [&](std::uint32_t vertex, int field) {
            float v;
            std::memcpy(&v, part.m_vertices.data() + std::size_t(vertex) * part.m_vertexStride + 4 * field, 4);
            return v;
        };
        for (std::uint32_t i = 0; i + 2 < part.GetIndexCount(); i += 3) {
            GroundFace face;
            bool ground = true;
            for (int k = 0; k < 3; ++k) {
                const std::uint32_t v = part.GetIndex(i + k);
                face.x[k] = at(v, 0);
                face.z[k] = at(v, 2);
                ground = ground && at(v, 1) == 0 && at(v, 4) > 0.5f; // position y, normal y
            }
            if (ground)
                faces.push_back(face);
        }
    }
    return faces;
}

bool OnGround(const std::vector<GroundFace>& faces, float x, float z)
{
    for (const GroundFace& f : faces) {
        float sign[3];
        for (int k = 0; k < 3; ++k) {
            const int n = (k + 1) % 3;
            sign[k] = (f.x[n] - f.x[k]) * (z - f.z[k]) - (f.z[n] - f.z[k]) * (x - f.x[k]);
        }
        if ((sign[0] >= 0 && sign[1] >= 0 && sign[2] >= 0) || (sign[0] <= 0 && sign[1] <= 0 && sign[2] <= 0))
            return true;
    }
    return false;
}

} // namespace

// Both rooms' masks against the floor of their scene: no point off the
// floor is walkable, and every point a step inside its edge is, the rows
// nearest the television and the right side too.
TEST_F(StageTest, TheRoomMasksAreTheirFloor)
{
    for (const int wedding : {0, 1}) {
        CRoomState state;
        state.weddingRoom = std::uint8_t(wedding);
        auto room = Build(20);
        SetArcFolder(CStage::GetTypeFolder(room->GetStageType()));
        CMesh* const mesh = resources->LoadMesh("scene.msh");
        ClearArcFolder();
        ASSERT_NE(mesh, nullptr);
        const std::vector<GroundFace> floor = GroundFaces(*mesh);
        ReleaseResource(mesh);
        ASSERT_FALSE(floor.empty());

        const auto walkable = [&](float x, float z) {
            return room->IsWalkable(std::int32_t(x - CStage::kMaskLeft), std::int32_t(CStage::kMaskBack - z));
        };
        const auto inside = [&](float x, float z) {
            return OnGround(floor, x - 1, z - 1) && OnGround(floor, x + 1, z - 1) && OnGround(floor, x - 1, z + 1) &&
                   OnGround(floor, x + 1, z + 1);
        };
        int walkableCount = 0;
        for (float x = CStage::kMaskLeft + 0.5f; x < CStage::kMaskLeft + 748; x += 3.1f)
            for (float z = CStage::kMaskBack - 0.5f; z > CStage::kMaskBack - 525; z -= 2.9f) {
                const bool w = walkable(x, z);
                walkableCount += w;
                if (w)
                    EXPECT_TRUE(OnGround(floor, x, z)) << x << " " << z << " wedding " << wedding;
                else
                    EXPECT_FALSE(inside(x, z)) << x << " " << z << " wedding " << wedding;
            }
        EXPECT_GT(walkableCount, 1000);

        struct Point {
            const char* where;
            float x, z;
            bool walkable;
        } const points[] = {
            {"before the television", 0, 255, true},  {"right side", 255, 0, true},
            {"left side", -255, 0, true},             {"front edge", 0, -115, true},
            {"left of the floor", -300, 0, false},    {"right of the floor", 290, 100, false},
            {"in front of the floor", 0, -150, false},
        };
        for (const Point& p : points) {
            EXPECT_EQ(walkable(p.x, p.z), p.walkable) << p.where << " wedding " << wedding;
            EXPECT_EQ(OnGround(floor, p.x, p.z), p.walkable) << p.where << " wedding " << wedding;
        }
    }
}

TEST_F(StageTest, BuildingAndDeletingStopEveryEffect)
{
    CEffect someone;
    ASSERT_TRUE(someone.Start(3, CEffect::kAlways)); // a looping glow
    EXPECT_GT(effects->GetRunningCount(), 0);
    auto stage = Build(2);
    EXPECT_EQ(effects->GetRunningCount(), 0);
    someone.Stop();
    ASSERT_TRUE(someone.Start(3, CEffect::kAlways));
    stage.reset();
    EXPECT_EQ(effects->GetRunningCount(), 0);
    EXPECT_EQ(effects->GetFreeIdCount(), 256u);
}

TEST_F(StageTest, CountersGoOnInAStageBuiltAgain)
{
    auto street = Build(10);
    RunTo(*street, 5 * 33);
    const float first = street->GetObjectNode(0)->m_localPosition.x;
    EXPECT_LT(first, 0);
    EXPECT_EQ(street->GetObjectNode(1)->m_localPosition.x - first, 2168.0f);
    street.reset();
    auto again = Build(10);
    EXPECT_EQ(again->GetObjectNode(0)->m_localPosition.x, 0.0f); // placed as listed
    RunTo(*again, 6 * 33);
    EXPECT_EQ(again->GetObjectNode(0)->m_localPosition.x, first - 1);
}

TEST_F(StageTest, TextureListsAreGivenBack)
{
    SetArcFolder("Datas\\scene\\Mapobj\\Room_obj\\dianshi.bin");
    const std::int32_t before = CTextureMgr::GetInstance()->GetRefCount("RoomObj_dianshi005.dds");
    ClearArcFolder();
    {
        auto room = Build(20);
        ASSERT_EQ(room->GetTextureListCount(), 4u);
        EXPECT_EQ(room->GetTextureList(0).size(), 11u);
        for (TextureHandle t : room->GetTextureList(0))
            EXPECT_NE(t, 0u);
        SetArcFolder("Datas\\scene\\Mapobj\\Room_obj\\dianshi.bin");
        EXPECT_EQ(CTextureMgr::GetInstance()->GetRefCount("RoomObj_dianshi005.dds"), std::max(before, 0) + 1);
        ClearArcFolder();
    }
    SetArcFolder("Datas\\scene\\Mapobj\\Room_obj\\dianshi.bin");
    EXPECT_LE(CTextureMgr::GetInstance()->GetRefCount("RoomObj_dianshi005.dds"), std::max(before, 0));
    ClearArcFolder();
}

TEST_F(StageTest, SwingLightsComeInRoundsAndSwing)
{
    auto stage = Build(3);
    auto* swing = dynamic_cast<CStagePropSwing*>(stage->GetProp());
    ASSERT_NE(swing, nullptr);
    EXPECT_EQ(swing->GetRound(), 1);
    EXPECT_EQ(swing->GetSwingLight(0).GetId(), CEffect::kNone);
    RunTo(*stage, 2100);
    EXPECT_EQ(swing->GetRound(), 2);
    EXPECT_EQ(swing->GetSwingLight(0).GetId(), 7);
    EXPECT_EQ(swing->GetSwingLight(5).GetId(), 6);
    EXPECT_EQ(swing->GetSwingLight(6).GetId(), CEffect::kNone);
    RunTo(*stage, 6300);
    EXPECT_EQ(swing->GetRound(), 4);
    EXPECT_EQ(swing->GetSwingLight(17).GetId(), 6);
    EXPECT_LE(swing->GetAngle(), 10.5f);
    EXPECT_GE(swing->GetAngle(), -10.5f);
    EXPECT_NE(swing->GetSwingLight(0).GetRotation().z, 0.0f);
}

TEST_F(StageTest, NeonLettersBlinkAndChase)
{
    GlobalRandom().seed(5489u);
    auto stage = Build(1);
    auto* neon = dynamic_cast<CStagePropNeon*>(stage->GetProp());
    ASSERT_NE(neon, nullptr);
    const std::size_t sizes[2] = {8, 9};
    for (int g = 0; g < 2; ++g) {
        ASSERT_EQ(neon->GetGroup(g)->GetEntries().size(), sizes[g]);
        for (const SLitSubset& e : neon->GetGroup(g)->GetEntries()) {
            ASSERT_NE(e.subset, nullptr);
            EXPECT_NE(e.alternative, 0u);
            EXPECT_TRUE(e.lit);
        }
    }
    // Over half a minute each group blinks and chases; a chase lights the
    // letters one by one, and a blink begins with every letter still lit.
    bool blinked[2] = {}, chased[2] = {};
    int mostLit[2] = {}, previousMode[2] = {};
    for (std::uint32_t t = 33; t < 30000; t += 33) {
        RunTo(*stage, t);
        for (int g = 0; g < 2; ++g) {
            const CLitSubsetGroup& group = *neon->GetGroup(g);
            blinked[g] |= group.GetMode() == 1;
            chased[g] |= group.GetMode() == 2;
            // A mode is drawn on one frame and starts on the next.
            if (group.GetMode() == 2 && previousMode[g] == 2) {
                int lit = 0;
                for (const SLitSubset& e : group.GetEntries())
                    lit += e.lit;
                EXPECT_EQ(lit, group.GetLitCount()) << t;
                mostLit[g] = std::max(mostLit[g], lit);
            }
            previousMode[g] = group.GetMode();
        }
    }
    for (int g = 0; g < 2; ++g) {
        EXPECT_TRUE(blinked[g]) << g;
        EXPECT_TRUE(chased[g]) << g;
        EXPECT_EQ(mostLit[g], int(sizes[g])) << g;
    }

    // Names that match no subset leave empty entries that change nothing.
    static const char* const none[] = {"nothing_.dds", "nothing.dds"};
    CLitSubsetGroup empty(stage->GetRoot()->GetInstance(), none, 2);
    ASSERT_EQ(empty.GetEntries().size(), 1u);
    EXPECT_EQ(empty.GetEntries()[0].subset, nullptr);
    EXPECT_EQ(empty.GetEntries()[0].alternative, 0u);
    for (int i = 0; i < 10; ++i)
        empty.Update();
}

TEST_F(StageTest, BackgroundDancersJoinInGroups)
{
    auto subway = Build(17);
    ASSERT_EQ(subway->GetDancerCount(), 10u);
    const auto dancing = [&] {
        std::vector<int> out;
        for (std::size_t i = 0; i < subway->GetDancerCount(); ++i) {
            CHierarchy* skeleton = subway->GetDancer(i)->GetSkeleton();
            out.push_back(skeleton && skeleton->GetAnimController()->m_motion ? 1 : 0);
        }
        return out;
    };
    EXPECT_EQ(dancing(), (std::vector<int>{0, 0, 0, 0, 0, 0, 0, 0, 0, 1})); // the DJ from the start
    RunTo(*subway, 33);
    EXPECT_EQ(dancing(), (std::vector<int>{1, 0, 0, 1, 0, 0, 1, 0, 0, 1}));
    RunTo(*subway, 1100);
    EXPECT_EQ(dancing(), (std::vector<int>{1, 1, 0, 1, 1, 0, 1, 1, 0, 1}));
    RunTo(*subway, 2200);
    EXPECT_EQ(dancing(), (std::vector<int>(10, 1)));
    EXPECT_EQ(subway->GetDancerRound(), 3);
    // The dancers hang under the queue's root and go with the stage.
    subway.reset();
    EXPECT_EQ(queue->GetRoot()->GetFirstChild(), nullptr);
}

TEST_F(StageTest, SampleStagesOverAFewSeconds)
{
    struct Case {
        std::int32_t type;
        const char* reference;
        D3DXVECTOR3 eye, target;
    };
    const D3DXVECTOR3 eye(0, 170, -330), target(0, 50, 120);
    GlobalRandom().seed(5489u);
    for (const Case& c : {Case{0, "stage_plain.png", eye, target}, Case{1, "stage_neon.png", eye, target},
                          Case{3, "stage_floor_lights.png", eye, target},
                          Case{20, "stage_room.png", eye, target},
                          Case{17, "stage_dancers.png", {0, 260, -650}, {0, 60, 120}}}) {
        effects->StopAll();
        CStage::ResetAnimation();
        auto stage = Build(c.type);
        platform::Image strip;
        strip.width = 3 * kSize;
        strip.height = kSize;
        strip.pixels.resize(std::size_t(strip.width) * kSize);
        const std::uint32_t start = m_now - 1000;
        for (int k = 0; k < 3; ++k) {
            RunTo(*stage, start + std::uint32_t(k) * 1200);
            const platform::Image frame = Frame(c.eye, c.target);
            for (int y = 0; y < kSize; ++y)
                for (int x = 0; x < kSize; ++x)
                    strip.pixels[std::size_t(y) * strip.width + k * kSize + x] = frame.At(x, y);
        }
        EXPECT_TRUE(MatchesReference(strip, c.reference, 8)) << c.type;
    }
}

namespace {

constexpr int kLookWidth = 320, kLookHeight = 240;

// Each stage as a player meets it: from the camera the song shows it by
// (the room's own camera for the rooms), empty and with six dancers of the
// sample figures dancing in the formation of six.
class StageLookTest : public StageTest {
protected:
    StageLookTest() : StageTest(kLookWidth, kLookHeight) {}
    void SetUp() override
    {
        StageTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(GetDressTable().Load());
    }
};

} // namespace

TEST_F(StageLookTest, EveryTypeEmptyAndWithSixDancers)
{
    struct View {
        D3DXVECTOR3 eye, target;
    };
    const View stage{{0, 125, -345}, {0, 48, 80}};
    const View room{{0, 65, -240}, {0, 20, 200}};
    const auto viewOf = [&](std::int32_t type) -> View {
        switch (type) {
        case 17: return {{0, 125, -350}, {0, 50, 100}};
        case 18: return {{0, 150, -360}, {0, 65, 150}};
        case 19: return {{0, 170, -430}, {0, 60, 150}};
        case 20:
        case 21:
        case 22: return room;
        default: return stage;
        }
    };
    // The formation of six of the free formation's first set.
    const D3DXVECTOR3 places[6] = {{-25, 0, 0}, {-100, 0, 50}, {100, 0, 50}, {-50, 0, 50}, {50, 0, 50}, {0, 0, 50}};
    SetArcFolder("Datas\\motion.bin");
    CMotion* const dances[2] = {resources->LoadMotion("wdance0001.mot"), resources->LoadMotion("mdance0001.mot")};
    ClearArcFolder();
    ASSERT_NE(dances[0], nullptr);
    ASSERT_NE(dances[1], nullptr);
    GlobalRandom().seed(5489u);
    for (std::int32_t type = 0; type < CStage::kTypeCount; ++type) {
        if (type == 12)
            continue; // built as 13
        effects->StopAll();
        CStage::ResetAnimation();
        auto stage = Build(type);
        const View view = viewOf(type);
        platform::Image strip;
        strip.width = 2 * kLookWidth;
        strip.height = kLookHeight;
        strip.pixels.resize(std::size_t(strip.width) * kLookHeight);
        const auto paste = [&](const platform::Image& frame, int at) {
            for (int y = 0; y < kLookHeight; ++y)
                for (int x = 0; x < kLookWidth; ++x)
                    strip.pixels[std::size_t(y) * strip.width + std::size_t(at * kLookWidth + x)] = frame.At(x, y);
        };
        RunTo(*stage, m_now - 1000 + 1500);
        paste(Frame(view.eye, view.target), 0);
        std::vector<CAvatar*> dancers;
        for (int i = 0; i < 6; ++i) {
            const int sex = i % 2;
            SetArcFolder("Datas\\Avatar.bin");
            CAvatar* dancer = NewOutfitAvatar(i / 2, sex);
            ClearArcFolder();
            ASSERT_NE(dancer, nullptr) << type << " " << i;
            dancer->SetObjectPosition(places[i]);
            dancer->PlayMotion(dances[sex], true, false, 0, 0);
            queue->GetRoot()->AddChild(dancer);
            dancers.push_back(dancer);
        }
        RunTo(*stage, m_now - 1000 + 700);
        paste(Frame(view.eye, view.target), 1);
        char name[40];
        std::snprintf(name, sizeof name, "stage_type_%02d.png", type);
        EXPECT_TRUE(MatchesReference(strip, name, 8)) << type;
        for (CAvatar* dancer : dancers)
            delete dancer;
        stage.reset();
    }
    for (CMotion* dance : dances)
        ReleaseResource(dance);
}

// 新天地's square seen as the song's low cameras from either side see it,
// across the stage: its far third above the floor is the lit windows of
// the houses along the square's side, not the night past the skyline's end
// (which the live song's ranking panel hid on the right, and the replay
// showed).
TEST_F(StageLookTest, TheNewWorldsHousesCloseTheViewAcrossTheStage)
{
    GlobalRandom().seed(5489u);
    auto stage = Build(16);
    RunTo(*stage, 1500);
    const auto litWindows = [](const platform::Image& frame, std::uint32_t left, std::uint32_t right) {
        int n = 0;
        for (std::uint32_t y = 0; y < frame.height / 2; ++y)
            for (std::uint32_t x = left; x < right; ++x) {
                const std::uint32_t p = frame.At(x, y);
                const int r = int(p >> 16 & 0xFF), g = int(p >> 8 & 0xFF), b = int(p & 0xFF);
                // Warm or cold window light; the city's orange haze is
                // redder than either.
                n += (r > 110 && g * 10 > r * 7 && b < g) || (b > 110 && g * 10 > b * 6 && r < g);
            }
        return n;
    };
    for (const float side : {-1.0f, 1.0f}) {
        for (const auto& [eye, target] : {std::pair<D3DXVECTOR3, D3DXVECTOR3>{{150 * side, 16, -270}, {0, 42, 15}},
                                          {{253 * side, 16, -197}, {0, 38, 15}}}) {
            const platform::Image frame = Frame(eye, target);
            // The far side, the right third from an eye on the left: one
            // part in fifty of its upper half lit, where the night past the
            // skyline showed a window or two.
            const std::uint32_t third = frame.width / 3;
            const int lit = side < 0 ? litWindows(frame, 2 * third, frame.width) : litWindows(frame, 0, third);
            EXPECT_GT(lit, int(third * frame.height / 2) / 50) << "from " << eye.x << ", " << eye.z;
        }
    }
}

// A dressed figure as the room's camera draws it, and the room's points
// over it: its name tag hangs from the root bone raised by 35, which stands
// at the top of the head, and its pick rectangle, from 35 under the root
// to 100 over it, reaches down to the feet. With the root at the feet the
// tag stood across the chest.
TEST_F(StageLookTest, TheRoomsTagStandsOnTheHeadOfTheFigureItDraws)
{
    for (const int sex : {1, 0}) {
        SCOPED_TRACE(sex ? "man" : "woman");
        SUserInfo look;
        look.sex = static_cast<std::uint8_t>(sex);
        look.bodyShape = 100;
        for (int slot = 0; slot < 6; ++slot)
            look.wornItems[slot] = (sex ? 900001 : 900007) + slot;
        SetArcFolder("Datas\\Avatar.bin");
        std::unique_ptr<CAvatar> figure(CreateAvatar(look));
        ClearArcFolder();
        ASSERT_NE(figure, nullptr);
        queue->GetRoot()->AddChild(figure.get());
        const D3DXVECTOR3 eye(0, 65, -240), target(0, 20, 200);
        const platform::Image frame = Frame(eye, target);
        queue->GetRoot()->RemoveChild(figure.get());
        // The figure's rows on the black.
        int top = -1, bottom = -1;
        for (std::uint32_t y = 0; y < frame.height; ++y)
            for (std::uint32_t x = 0; x < frame.width; ++x)
                if ((frame.At(x, y) & 0xFFFFFF) != 0) {
                    top = top < 0 ? int(y) : top;
                    bottom = int(y);
                }
        ASSERT_GE(top, 0);
        const SBone* root = figure->GetSkeleton()->FindBone("Bip01");
        ASSERT_NE(root, nullptr);
        D3DXMATRIX viewProjection;
        D3DXMatrixMultiply(&viewProjection, &cameras->GetViewMatrix(), &cameras->GetProjectionMatrix());
        const auto rowOf = [&](float above) {
            D3DXVECTOR3 clip;
            const D3DXVECTOR3 point(root->world(3, 0), root->world(3, 1) + above, root->world(3, 2));
            D3DXVec3TransformCoord(&clip, &point, &viewProjection);
            return float(frame.height) / 2 * (1 - clip.y);
        };
        // The tag's lowest line at most a few pixels into the hair, and no
        // higher than a head's height over it.
        EXPECT_LE(rowOf(35), float(top + 4));
        EXPECT_GE(rowOf(35), float(top - 15));
        EXPECT_NEAR(rowOf(-35), float(bottom), 6);
        EXPECT_LT(rowOf(100), float(top));
    }
}
