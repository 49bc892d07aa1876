// The scene graph's transform pass and the render queue's buckets, sorts and
// lights, drawn through a recording render system.
#include "System/RenderQueue.h"
#include "System/RenderStateBatchMgrD3D.h"
#include "System/RenderSysD3D.h"
#include "System/SceneNode.h"
#include "world/EffectSys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Checks the scene graph and render queue mostly by comparing call order as text: test subclasses
// of nodes, drawables, the render system and the effects append lines to the shared g_log. The
// fixture empties that log before a test and owns the queue, whose root receives the nodes. In a
// frame, Submit hands drawables and lights to the queue, which then sorts and draws them. The
// transform test leaves the log aside and reads world positions, scales and matrices from the
// nodes after UpdateScene.
constexpr float kEps = 1e-4f;
std::vector<std::string> g_log;

class LoggingNode : public CSceneNode {
public:
    explicit LoggingNode(std::string name) : m_name(std::move(name)) {}
    void Update() override { g_log.push_back("update " + m_name); }
    void Submit() override { g_log.push_back("submit " + m_name); }
    std::string m_name;
};

class LoggingDrawable : public CRenderState {
public:
    LoggingDrawable(std::string name, std::int32_t bucket, float distance) : m_name(std::move(name))
    {
        m_bucket = bucket;
        m_distance = distance;
    }
    void Draw() override { g_log.push_back("draw " + m_name); }
    std::string m_name;
};

class SubmittingNode : public CSceneNode {
public:
    void Submit() override
    {
        // The queue is given addresses of vector elements, so neither vector may grow or be
        // replaced between this call and the drawing that follows.
        for (auto& d : m_drawables)
            CRenderQueue::GetInstance()->Submit(&d);
        for (auto& l : m_lights)
            CRenderQueue::GetInstance()->AddLight(&l);
    }
    std::vector<LoggingDrawable> m_drawables;
    std::vector<SSceneLight> m_lights;
};

class RecordingRender : public CRenderSysD3D {
public:
    void SetLight(std::uint32_t index, const SSceneLight* light) override
    {
        g_log.push_back("light " + std::to_string(index) + (light ? " on" : " off"));
    }
    void SetBlend(std::int32_t source, std::int32_t dest) override
    {
        g_log.push_back("blend " + std::to_string(source) + " " + std::to_string(dest));
    }
    void SetAlphaTest(std::int32_t compare, std::uint32_t) override
    {
        g_log.push_back("alpha test " + std::to_string(compare));
    }
    void SetTextureAddress(std::uint32_t stage, std::int32_t address) override
    {
        g_log.push_back("address " + std::to_string(stage) + " " + std::to_string(address));
    }
};

// Logs each pass it is asked to draw with what the blended bucket holds at
// that moment.
class RecordingEffects : public CEffectSys {
public:
    explicit RecordingEffects(const CRenderQueue& queue) : m_queue(queue) {}
    void Render(int pass) override
    {
        std::string entry = "effects " + std::to_string(pass) + " over";
        // The cast holds because the drawables submitted in these tests are all LoggingDrawable;
        // another CRenderState in bucket 2 would make it undefined behaviour.
        for (const CRenderState* d : m_queue.GetBucket(2))
            entry += " " + static_cast<const LoggingDrawable*>(d)->m_name;
        g_log.push_back(entry);
    }
    const CRenderQueue& m_queue;
};

void ExpectNear(const D3DXVECTOR3& v, float x, float y, float z)
{
    EXPECT_NEAR(v.x, x, kEps);
    EXPECT_NEAR(v.y, y, kEps);
    EXPECT_NEAR(v.z, z, kEps);
}

class SceneGraphTest : public ::testing::Test {
protected:
    // g_log is a global that outlives the fixture, so a test would otherwise start with the
    // previous one's lines.
    void SetUp() override { g_log.clear(); }
    CRenderQueue queue;
};

}  // namespace

TEST_F(SceneGraphTest, NewestChildFirstInBothPasses)
{
    auto* a = new LoggingNode("a");
    auto* b = new LoggingNode("b");
    auto* a1 = new LoggingNode("a1");
    queue.GetRoot()->AddChild(a);
    queue.GetRoot()->AddChild(b);
    a->AddChild(a1);
    queue.UpdateScene();
    EXPECT_EQ(g_log, (std::vector<std::string>{"update b", "update a", "update a1"}));
    g_log.clear();
    queue.GetRoot()->SubmitTree();
    EXPECT_EQ(g_log, (std::vector<std::string>{"submit b", "submit a", "submit a1"}));
}

TEST_F(SceneGraphTest, ParentScaleAndRotationReachTheChild)
{
    auto* parent = new CSceneNode;
    auto* child = new CSceneNode;
    auto* sibling = new CSceneNode;
    queue.GetRoot()->AddChild(parent);
    parent->AddChild(child);
    parent->AddChild(sibling);
    parent->SetObjectPositionXYZ(10, 0, 0);
    parent->SetObjectScaleXYZ(2, 2, 2);
    parent->SetRotationYawPitchRoll(0, D3DX_PI / 2, 0);  // a quarter turn about Y
    child->SetObjectPositionXYZ(1, 0, 0);
    child->SetObjectScaleXYZ(3, 3, 3);
    queue.UpdateScene();
    // (1, 0, 0) doubled, then turned about Y onto -Z.
    ExpectNear(child->m_worldPosition, 10, 0, -2);
    ExpectNear(child->m_worldScale, 6, 6, 6);

    // The world matrix is the child's local matrix times the parent's.
    D3DXMATRIX childWorld, parentWorld, local, s, r;
    child->GetWorldMatrix(&childWorld);
    parent->GetWorldMatrix(&parentWorld);
    D3DXMatrixScaling(&s, 3, 3, 3);
    D3DXMatrixRotationQuaternion(&r, &child->m_localRotation);
    D3DXMatrixMultiply(&local, &s, &r);
    // Vectors are rows here, so translation sits in row 3. Writing it after scale times rotation
    // keeps the child's own scale of 3 from stretching its position.
    local.m[3][0] = 1;
    const D3DXMATRIX expected = local * parentWorld;
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(childWorld.m[i / 4][i % 4], expected.m[i / 4][i % 4], kEps) << i;
    // A null output pointer has to be accepted; the check is that the call returns.
    child->GetWorldMatrix(nullptr);

    // Moving the parent moves both children in the same pass; moving one
    // child leaves the rest.
    parent->SetObjectPositionXYZ(0, 5, 0);
    queue.UpdateScene();
    ExpectNear(child->m_worldPosition, 0, 5, -2);
    ExpectNear(sibling->m_worldPosition, 0, 5, 0);
    child->SetObjectPositionXYZ(0, 1, 0);
    queue.UpdateScene();
    // (0, 1, 0) doubles to 2, the turn about Y leaves it alone, and the parent's height of 5 makes
    // 7.
    ExpectNear(child->m_worldPosition, 0, 7, 0);
    ExpectNear(sibling->m_worldPosition, 0, 5, 0);
    ExpectNear(parent->m_worldPosition, 0, 5, 0);

    child->m_ignoreParent = true;
    child->SetObjectPositionXYZ(4, 4, 4);
    queue.UpdateScene();
    // With the parent ignored, world values equal local ones: scale 3 rather than 6, and no offset
    // of 5.
    ExpectNear(child->m_worldPosition, 4, 4, 4);
    ExpectNear(child->m_worldScale, 3, 3, 3);
}

TEST_F(SceneGraphTest, RemovedNodesAreOwnedByTheirRemover)
{
    auto* parent = new CSceneNode;
    auto* child = new LoggingNode("child");
    queue.GetRoot()->AddChild(parent);
    parent->AddChild(child);
    // Unlinking hands the node back to the caller, so ClearScene below does not delete it and the
    // test must.
    parent->RemoveChild(child);
    EXPECT_EQ(child->GetParent(), nullptr);
    parent->RemoveChild(child);  // not in the list: nothing
    queue.UpdateScene();
    EXPECT_TRUE(g_log.empty());
    queue.ClearScene();  // deletes the parent
    EXPECT_EQ(queue.GetRoot()->GetFirstChild(), nullptr);
    delete child;  // its former parent is gone: nothing to unlink

    auto* again = new CSceneNode;
    queue.GetRoot()->AddChild(again);
    EXPECT_EQ(queue.GetRoot()->GetFirstChild(), again);
}

TEST_F(SceneGraphTest, BucketsAreSortedAndDrawnInOrder)
{
    // Neither object is passed to the queue, yet its Render reaches both, so they have to stay
    // alive through the two Render calls below.
    RecordingRender render;
    RecordingEffects effects(queue);
    auto* node = new SubmittingNode;
    // Fields are name, bucket and distance. Bucket 1 draws nearest first (5, then 50), bucket 2
    // farthest first (80, then 1) so that near glass blends over far glass, and bucket 0 keeps 99
    // before 0, the order of submission.
    node->m_drawables = {{"late", 3, 0},      {"far cut", 1, 50}, {"opaque", 0, 99}, {"near glass", 2, 1},
                         {"near cut", 1, 5}, {"far glass", 2, 80}, {"opaque 2", 0, 0}};
    node->m_lights.resize(2);
    queue.Reserve();
    queue.GetRoot()->AddChild(node);
    queue.Render();
    // Two lights fill slots 0 and 1; slots 2 to 7 are switched off so that lights of an earlier
    // frame cannot linger.
    const std::vector<std::string> expected = {
        "address 0 0", "light 0 on", "light 1 on", "light 2 off", "light 3 off", "light 4 off", "light 5 off",
        "light 6 off", "light 7 off", "draw opaque", "draw opaque 2", "draw near cut", "draw far cut",
        // The effects' pass comes once the blended bucket is sorted, before
        // any of it is drawn.
        "blend 4 5", "alpha test 1", "effects 1 over far glass near glass", "address 0 0", "draw far glass",
        "draw near glass", "draw late"};
    EXPECT_EQ(g_log, expected);

    // Nine lights: all set, none switched off. An empty bucket 2 still
    // switches blending on and draws the effects. Buckets are emptied each
    // frame.
    g_log.clear();
    node->m_lights.resize(9);
    // Replacing the drawables destroys those of the first frame, which works because the buckets
    // no longer point at them.
    node->m_drawables = {{"late", 3, 0}};
    queue.Render();
    const std::vector<std::string> second = {
        "address 0 0", "light 0 on", "light 1 on", "light 2 on", "light 3 on", "light 4 on", "light 5 on",
        "light 6 on", "light 7 on", "light 8 on", "blend 4 5", "alpha test 1", "effects 1 over", "address 0 0",
        "draw late"};
    EXPECT_EQ(g_log, second);
    EXPECT_EQ(queue.GetBucket(0).size(), 0u);
    // Unlike the buckets, the light list survives Render. It holds 9 and not 11, so the first
    // frame's two were dropped before the nodes submitted again.
    EXPECT_EQ(queue.GetLights().size(), 9u);
}
