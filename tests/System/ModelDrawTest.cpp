// Models drawn through the render queue on a real device: the sample figure
// posed by its skeleton, material controllers and the special subsets'
// render settings. Pictures are compared with tests/data references within
// a few levels per channel (GL rasterisation under Mesa is deterministic,
// the tolerance covers rounding in the lighting).
#include "System/AnimController.h"
#include "System/Camera.h"
#include "System/CameraMgr.h"
#include "System/Hierarchy.h"
#include "System/Model.h"
#include "System/Motion.h"
#include "System/RenderQueue.h"
#include "System/RenderStateBatchMgrD3D.h"
#include "System/RenderSysD3D.h"
#include "tests/System/ScreenTest.h"
#include "tests/platform/RenderTestUtil.h"
#include "tests/support/TestSupport.h"
#include "tools/modelgen/ModelWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using render_test::HaveDisplay;
using render_test::MatchesReference;

namespace {

constexpr std::uint32_t kSize = 160;
constexpr int kTolerance = 6;
constexpr std::uint32_t kBack = 0xFF203040;

struct LightNode : CSceneNode {
    LightNode()
    {
        light.kind = 1;
        light.diffuse = {0.9f, 0.75f, 0.5f, 1};
        light.specular = {0, 0, 0, 0};
        light.direction = {0.4f, -0.5f, 0.77f};
    }
    void Submit() override { CRenderQueue::GetInstance()->AddLight(&light); }
    SSceneLight light;
};

// One rigid part of quads in the z = 0 plane facing -z, each quad its own
// material and subset following bone 0. Vertices carry a colour and one
// texture coordinate pair.
struct Quad {
    float x0, y0, x1, y1, z;
    std::uint32_t colour;
    std::uint32_t flags;
    bool clockwise = true;
};

std::vector<std::uint8_t> QuadMsh(const std::vector<Quad>& quads)
{
    using namespace modelgen::detail;
    modelgen::Bytes vertices, indices, b;
    std::uint16_t n = 0;
    for (const Quad& q : quads) {
        const float corners[4][4] = {{q.x0, q.y0, 0, 1}, {q.x0, q.y1, 0, 0}, {q.x1, q.y1, 1, 0}, {q.x1, q.y0, 1, 1}};
        for (const auto& c : corners) {
            F32(vertices, c[0]);
            F32(vertices, c[1]);
            F32(vertices, q.z);
            U32(vertices, q.colour);
            F32(vertices, c[2]);
            F32(vertices, c[3]);
        }
        const std::initializer_list<std::uint16_t> cw{0, 1, 2, 0, 2, 3}, ccw{0, 2, 1, 0, 3, 2};
        for (const std::uint16_t k : q.clockwise ? cw : ccw) {
            indices.push_back(std::uint8_t(n + k));
            indices.push_back(std::uint8_t((n + k) >> 8));
        }
        n += 4;
    }
    Text(b, "MSH0", 12);
    U32(b, 1);
    U32(b, D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    U32(b, std::uint32_t(indices.size()));
    U32(b, 101);
    b.insert(b.end(), indices.begin(), indices.end());
    U32(b, std::uint32_t(vertices.size()));
    U32(b, 24);
    b.insert(b.end(), vertices.begin(), vertices.end());
    for (int i = 0; i < 6; ++i)
        F32(b, 0);
    U32(b, std::uint32_t(quads.size()));
    for (const Quad& q : quads) {
        for (int i = 0; i < 17; ++i)
            F32(b, i < 8 ? 1.f : 0.f);
        Text(b, "", 336);
        U32(b, q.flags);
    }
    U32(b, 1);
    U32(b, 0);
    U32(b, std::uint32_t(quads.size() * 28));
    U32(b, std::uint32_t(quads.size()));
    for (std::uint32_t i = 0; i < quads.size(); ++i)
        for (const std::uint32_t v : {i, i * 2, 2u, i * 4, 4u, 0u})
            U32(b, v);
    for (std::size_t i = 0; i < quads.size(); ++i)
        U32(b, 0);
    for (std::size_t i = 0; i < quads.size(); ++i)
        for (int k = 0; k < 3; ++k)
            F32(b, 0);
    U32(b, 0);
    return b;
}

class ModelDrawTest : public ScreenTest {
protected:
    ModelDrawTest() : ScreenTest(kSize, kSize) {}
    void SetUp() override
    {
        ScreenTest::SetUp();
        if (IsSkipped())
            return;
        m_queue = std::make_unique<CRenderQueue>();
        m_skeleton = std::make_unique<CHierarchy>();
        m_skeleton->LoadFromMemory(modelgen::WriteHrc(modelgen::SampleBones()));
    }
    void TearDown() override
    {
        if (m_queue)
            m_queue->ClearScene();
        m_queue.reset();
        m_skeleton.reset();
        m_meshes.clear();
        ScreenTest::TearDown();
    }
    CMesh* Mesh(const std::vector<std::uint8_t>& bytes)
    {
        auto mesh = std::make_unique<CMesh>();
        mesh->LoadFromMemory(bytes);
        mesh->PostLoad();
        m_meshes.push_back(std::move(mesh));
        return m_meshes.back().get();
    }
    // Each model on a copy of its own, as the resource cache hands them out,
    // so that models placed apart are posed apart.
    CModelNode* Add(CMesh* mesh)
    {
        CHierarchy* const skeleton = m_skeleton->Clone();
        CModelNode* const node = CreateModel(mesh, skeleton);
        ReleaseResource(skeleton);
        m_queue->GetRoot()->AddChild(node);
        return node;
    }
    // Eye on the -z side at `eyeY`, looking along +z.
    platform::Image Frame(float eyeY, float distance)
    {
        EXPECT_TRUE(m_render->BeginScene());
        m_render->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBack, 1.0f);
        m_render->SetAmbient(70, 70, 70);
        D3DXMATRIX view, projection;
        const D3DXVECTOR3 eye(0, eyeY, -distance), at(0, eyeY, 0), up(0, 1, 0);
        D3DXMatrixLookAtLH(&view, &eye, &at, &up);
        D3DXMatrixPerspectiveFovLH(&projection, 3.14159265f / 4, 1.0f, 10.0f, 2000.0f);
        m_render->SetViewMatrix(view);
        m_render->SetProjectionMatrix(&projection);
        m_queue->UpdateScene();
        m_queue->Render();
        m_render->EndScene();
        platform::Image frame;
        EXPECT_TRUE(m_render->GetDevice()->ReadRenderTarget(frame));
        for (auto& p : frame.pixels)
            p |= 0xFF000000;
        return frame;
    }
    static std::uint32_t Rgb(const platform::Image& image, std::uint32_t x, std::uint32_t y)
    {
        return image.At(x, y) & 0xFFFFFF;
    }

    std::unique_ptr<CRenderQueue> m_queue;
    std::unique_ptr<CHierarchy> m_skeleton;
    std::vector<std::unique_ptr<CMesh>> m_meshes;
};

}  // namespace

TEST_F(ModelDrawTest, SampleFigureInBindPoseAndMidMotion)
{
    CMesh* const body = Mesh(modelgen::WriteBoxMsh(modelgen::SampleBodyBoxes(), "", 0));
    m_queue->GetRoot()->AddChild(new LightNode);
    CModelNode* const figure = Add(body);
    // Turned a little so that the light picks out the sides of the boxes.
    figure->SetRotationYawPitchRoll(0, 0.6f, 0);
    EXPECT_TRUE(MatchesReference(Frame(90, 300), "model_figure_bind.png", kTolerance));

    CMotion dance;
    dance.LoadFromMemory(modelgen::WriteMot(modelgen::SampleDances()[0]));
    figure->PlayMotion(&dance, true, false, 0, 0);
    CAnimController* const controller = figure->GetInstance().GetSkeleton()->GetAnimController();
    controller->Update(0);
    controller->Update(500);  // 15 units: both upper arms swung out, a bounce up
    EXPECT_TRUE(MatchesReference(Frame(90, 300), "model_figure_dance.png", kTolerance));

    // Paused, the pose holds while time passes.
    EXPECT_EQ(figure->PauseMotion(), controller);
    controller->Update(500);
    EXPECT_TRUE(MatchesReference(Frame(90, 300), "model_figure_dance.png", kTolerance));
}

TEST_F(ModelDrawTest, ReplacedTextureScrollsWithItsInstance)
{
    // Left half red, right half green, in u.
    CTextureMgr* const textures = CTextureMgr::GetInstance();
    ASSERT_NE(textures, nullptr);
    const TextureHandle stripes = textures->CreateNamed("stripes", 8, 8, 0, D3DFMT_A8R8G8B8);
    ASSERT_NE(stripes, 0u);
    platform::Image picture;
    picture.width = picture.height = 8;
    for (std::uint32_t y = 0; y < 8; ++y)
        for (std::uint32_t x = 0; x < 8; ++x)
            picture.pixels.push_back(x < 4 ? 0xFFFF0000 : 0xFF00FF00);
    textures->GetD3DTexture(stripes)->FillFromImage(picture);

    CMesh* const mesh = Mesh(QuadMsh({{-60, -60, 60, 60, 0, 0xFFFFFFFF, 0}}));
    CModelNode* const scrolled = Add(mesh);
    scrolled->SetObjectPositionXYZ(-70, 0, 0);
    CModelNode* const still = Add(mesh);
    still->SetObjectPositionXYZ(70, 0, 0);
    for (CModelNode* node : {scrolled, still}) {
        node->GetInstance().SetLighting(false);
        node->GetInstance().SetTexture(stripes);
    }
    m_render->SetSamplerState(0, kSamplerMag, kFilterPoint);
    m_render->SetSamplerState(0, kSamplerMin, kFilterPoint);
    scrolled->GetInstance().SetSubsetUVScroll(0, 1.0f, 0);
    const auto& controllers = scrolled->GetInstance().GetControllers();
    ASSERT_EQ(controllers.size(), 2u);
    // A quarter of a repeat: the red half starts a quarter further left.
    static_cast<CTexScrollController*>(controllers[1].get())->Advance(250);
    const platform::Image frame = Frame(0, 300);
    EXPECT_TRUE(MatchesReference(frame, "model_uv_scroll.png", kTolerance));
    // Left model (scrolled): u 0.25 to 0.5 red, then green, then red again.
    // Right model: red then green at the middle.
    const auto at = [&](float x) { return Rgb(frame, std::uint32_t(80 + x * 80 / 124.26f), 80); };
    EXPECT_EQ(at(-70 - 50), 0xFF0000u);
    EXPECT_EQ(at(-70 + 0), 0x00FF00u);
    EXPECT_EQ(at(-70 + 50), 0xFF0000u);
    EXPECT_EQ(at(70 - 20), 0xFF0000u);
    EXPECT_EQ(at(70 + 20), 0x00FF00u);
    textures->Release(stripes);
}

TEST_F(ModelDrawTest, SpecialSubsetsDrawWithTheirOwnSettings)
{
    const std::uint32_t blue = 0xFF0000FF, white = 0xFFFFFFFF;
    CMesh* const mesh = Mesh(QuadMsh({
        {-70, -70, 70, 70, 5, blue, 0},                       // backdrop
        {-60, 10, -10, 60, 0, 0x80FF0000, kMaterialAdditive},  // half red added
        {10, 10, 60, 60, 0, 0xC000FF00, kMaterialAlphaTest},   // alpha 192 passes
        {-60, -60, -10, -10, 0, 0x8000FF00, kMaterialAlphaTest},  // alpha 128 fails
        {10, -60, 35, -10, 0, white, kMaterialTwoSided, false},   // seen from behind
        {40, -60, 65, -10, 0, white, 0, false},                   // culled
    }));
    CModelNode* const node = Add(mesh);
    node->GetInstance().SetLighting(false);
    CModelInstance& instance = node->GetInstance();
    ASSERT_EQ(instance.GetSubsetCount(), 4u);
    const platform::Image frame = Frame(0, 200);
    EXPECT_TRUE(MatchesReference(frame, "model_special_subsets.png", kTolerance));

    EXPECT_EQ(m_queue->GetBucket(0).size(), 2u);  // the instance and the two-sided subset
    ASSERT_EQ(m_queue->GetBucket(1).size(), 2u);
    ASSERT_EQ(m_queue->GetBucket(2).size(), 1u);
    EXPECT_EQ(m_queue->GetBucket(2)[0], instance.GetSubset(0));

    const auto at = [&](float x, float y) {
        return Rgb(frame, std::uint32_t(80 + x * 80 / 82.84f), std::uint32_t(80 - y * 80 / 82.84f));
    };
    const auto near = [](std::uint32_t got, std::uint32_t want) {
        for (int s = 0; s < 24; s += 8)
            if (std::abs(int((got >> s) & 0xFF) - int((want >> s) & 0xFF)) > 2)
                return false;
        return true;
    };
    EXPECT_TRUE(near(at(-35, 35), 0x8000FF)) << std::hex << at(-35, 35);
    EXPECT_EQ(at(35, 35), 0x00FF00u);
    EXPECT_EQ(at(-35, -35), 0x0000FFu);
    EXPECT_EQ(at(22, -35), 0xFFFFFFu);
    EXPECT_EQ(at(52, -35), 0x0000FFu);
}

TEST_F(ModelDrawTest, SkinnedPartIsBlendedOnTheCpu)
{
    // Two bones, "b" 30 along x from "a". Quad A follows bone a; quad B's
    // lower corners follow b, its upper corners half a, half b. The device
    // offers no blend matrices, so the part draws with software processing.
    CHierarchy skeleton;
    skeleton.LoadFromMemory(modelgen::WriteHrc({{"a", -1, 0, 0, 0}, {"b", 0, 30, 0, 0}}));
    CSkinnedMeshPart part;
    part.m_kind = CMeshPart::kSkinned;
    part.m_influences = 2;
    part.m_vertexFormat = D3DFVF_XYZB2 | D3DFVF_LASTBETA_UBYTE4 | D3DFVF_DIFFUSE;
    part.m_vertexStride = 24;
    const auto vertex = [&](float x, float y, float weight, std::uint32_t colour) {
        modelgen::Bytes& v = part.m_vertices;
        modelgen::detail::F32(v, x);
        modelgen::detail::F32(v, y);
        modelgen::detail::F32(v, 0);
        modelgen::detail::F32(v, weight);
        modelgen::detail::U32(v, 0x0100);  // slots 0 and 1
        modelgen::detail::U32(v, colour);
    };
    const std::uint32_t yellow = 0xFFFFFF00, cyan = 0xFF00FFFF;
    vertex(-50, -15, 1, yellow), vertex(-50, 15, 1, yellow), vertex(-20, 15, 1, yellow), vertex(-20, -15, 1, yellow);
    vertex(20, -15, 0, cyan), vertex(20, 15, 0.5f, cyan), vertex(50, 15, 0.5f, cyan), vertex(50, -15, 0, cyan);
    for (const std::uint16_t i : {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}) {
        part.m_indices.push_back(std::uint8_t(i));
        part.m_indices.push_back(0);
    }
    part.m_materials.resize(1);
    part.m_materials[0].material.Diffuse = {1, 1, 1, 1};
    part.m_boneSlots = 3;
    part.m_subsets = {{0, 0, 4, 0, 8, {0, 1, -1}}};
    part.m_boneMap = {0, 1};
    part.m_offsets.resize(2);
    D3DXMatrixTranslation(&part.m_offsets[1].m, -30, 0, 0);  // model space into b's space
    part.CreateBuffers();
    EXPECT_TRUE(part.m_softwareProcessing);

    const auto draw = [&] {
        EXPECT_TRUE(m_render->BeginScene());
        m_render->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBack, 1.0f);
        D3DXMATRIX view, projection;
        const D3DXVECTOR3 eye(0, 0, -200), at(0, 0, 0), up(0, 1, 0);
        D3DXMatrixLookAtLH(&view, &eye, &at, &up);
        D3DXMatrixPerspectiveFovLH(&projection, 3.14159265f / 4, 1.0f, 10.0f, 2000.0f);
        m_render->SetViewMatrix(view);
        m_render->SetProjectionMatrix(&projection);
        m_render->SetLighting(false);
        skeleton.UpdateWorld(D3DXMATRIX());
        part.DrawAll(skeleton);
        EXPECT_FALSE(m_render->GetDevice()->IsSoftwareVertexProcessing());
        EXPECT_EQ(m_render->GetDevice()->GetRenderState(D3DRS_VERTEXBLEND), 0u);
        m_render->EndScene();
        platform::Image frame;
        EXPECT_TRUE(m_render->GetDevice()->ReadRenderTarget(frame));
        for (auto& p : frame.pixels)
            p |= 0xFF000000;
        return frame;
    };
    const auto at = [](const platform::Image& f, float x, float y) {
        return Rgb(f, std::uint32_t(80 + x * 80 / 82.84f), std::uint32_t(80 - y * 80 / 82.84f));
    };
    const platform::Image bind = draw();
    EXPECT_EQ(at(bind, -35, 0), 0xFFFF00u);
    EXPECT_EQ(at(bind, 35, -12), 0x00FFFFu);
    EXPECT_EQ(at(bind, 35, 18), kBack & 0xFFFFFF);

    // b raised by 20: B's lower edge rises 20, its upper edge 10.
    D3DXMatrixTranslation(&skeleton.GetBone(1).local, 30, 20, 0);
    const platform::Image posed = draw();
    EXPECT_TRUE(MatchesReference(posed, "model_skinned.png", kTolerance));
    EXPECT_EQ(at(posed, -35, 0), 0xFFFF00u);
    EXPECT_EQ(at(posed, 35, -12), kBack & 0xFFFFFF);
    EXPECT_EQ(at(posed, 35, 8), 0x00FFFFu);
    EXPECT_EQ(at(posed, 35, 22), 0x00FFFFu);
    EXPECT_EQ(at(posed, 35, 28), kBack & 0xFFFFFF);
}

TEST(ModelTest, InstanceControllersAndSubsetSettings)
{
    CMesh mesh;
    mesh.LoadFromMemory(QuadMsh({{-1, -1, 1, 1, 0, 0xFFFFFFFF, 0},
                                 {-1, -1, 1, 1, 0, 0xFFFFFFFF, kMaterialBlend | kMaterialAlphaTest},
                                 {-1, -1, 1, 1, 0, 0xFFFFFFFF, kMaterialDepthBias}}));
    mesh.PostLoad();
    CHierarchy skeleton;
    skeleton.LoadFromMemory(modelgen::WriteHrc({{"root", -1, 0, 0, 0}}));
    // As a "_TexAnimEx" name leaves it: the model animates it by itself.
    mesh.GetMaterial(2)->textureAnimations.push_back(std::make_unique<CTexAnimList>(100, true));
    CRenderQueue queue;
    CModelNode* const node = CreateModel(&mesh, &skeleton);
    queue.GetRoot()->AddChild(node);
    EXPECT_EQ(mesh.GetRefCount(), 2);
    CModelInstance& instance = node->GetInstance();
    EXPECT_EQ(instance.GetSkeleton(), &skeleton);
    EXPECT_EQ(skeleton.GetRefCount(), 2);

    // Blend and alpha test together: bucket 1 with the blend kept.
    ASSERT_EQ(instance.GetSubsetCount(), 2u);
    const CModelSubset& tested = *instance.GetSubset(0);
    EXPECT_EQ(&tested.GetMaterial(), mesh.GetMaterial(1));
    EXPECT_EQ(tested.m_bucket, 1);
    EXPECT_EQ(tested.m_blendSrc, kBlendSrcAlpha);
    EXPECT_EQ(tested.m_blendDest, kBlendInvSrcAlpha);
    EXPECT_EQ(tested.m_alphaCompare, kCmpGreater);
    EXPECT_EQ(tested.m_alphaRef, 160u);
    const CModelSubset& biased = *instance.GetSubset(1);
    EXPECT_EQ(biased.m_bucket, 0);
    EXPECT_EQ(biased.m_depthBias, 1u);
    EXPECT_EQ(instance.GetSubset(2), nullptr);

    instance.SetLighting(false);
    instance.DisableCulling();
    for (const CRenderState* s : {static_cast<const CRenderState*>(&instance),
                                  static_cast<const CRenderState*>(&tested), static_cast<const CRenderState*>(&biased)}) {
        EXPECT_FALSE(s->m_lighting);
        EXPECT_EQ(s->m_cull, kCullNone);
    }

    ASSERT_EQ(instance.GetControllers().size(), 1u);
    EXPECT_EQ(instance.GetControllers()[0]->GetKind(), 2u);
    EXPECT_EQ(instance.GetControllers()[0]->GetMaterial(), mesh.GetMaterial(2));
    instance.RemoveFinishedControllers();  // keeps all but replacements

    // One controller per material and kind; a second call updates it.
    instance.SetSubsetTexture(1, 5);
    instance.SetSubsetTexture(1, 6);
    instance.SetSubsetUVScroll(0, 1, 0);
    static_cast<CTexScrollController*>(instance.GetControllers()[2].get())->Advance(500);
    instance.SetSubsetUVScroll(0, 2, 0);
    instance.SetTexture(7);
    instance.SetSubsetTexture(99, 8);  // no such material
    const auto& controllers = instance.GetControllers();
    ASSERT_EQ(controllers.size(), 4u);
    EXPECT_EQ(static_cast<CTexSwapController*>(controllers[1].get())->m_texture, 6u);
    const auto* scroll = static_cast<CTexScrollController*>(controllers[2].get());
    EXPECT_FLOAT_EQ(scroll->m_uSpeed, 2);
    EXPECT_FLOAT_EQ(scroll->m_uOffset, 0.5f);
    EXPECT_EQ(controllers[3]->GetMaterial(), mesh.GetMaterial(0));
    instance.RemoveFinishedControllers();
    ASSERT_EQ(controllers.size(), 2u);
    EXPECT_EQ(controllers[0]->GetKind(), 2u);
    EXPECT_EQ(controllers[1]->GetKind(), 1u);

    // Queued: the instance and the biased subset in bucket 0 (no distance),
    // the tested one in bucket 1 at its squared distance from the eye (the
    // origin without a camera manager).
    node->SetObjectPositionXYZ(3, 4, 0);
    queue.UpdateScene();
    queue.Render();
    ASSERT_EQ(queue.GetBucket(0).size(), 2u);
    EXPECT_EQ(queue.GetBucket(0)[0], &instance);
    EXPECT_FLOAT_EQ(biased.m_distance, 0);
    ASSERT_EQ(queue.GetBucket(1).size(), 1u);
    EXPECT_FLOAT_EQ(tested.m_distance, 25);

    instance.m_visible = false;
    queue.Render();
    EXPECT_TRUE(queue.GetBucket(0).empty());
    EXPECT_TRUE(queue.GetBucket(1).empty());

    queue.ClearScene();
    EXPECT_EQ(mesh.GetRefCount(), 1);
    EXPECT_EQ(skeleton.GetRefCount(), 1);
}

namespace {

// Records its own deletion, to show when the last holder let go.
class WatchedSkeleton : public CHierarchy {
public:
    explicit WatchedSkeleton(bool& gone) : m_gone(gone)
    {
        LoadFromMemory(modelgen::WriteHrc({{"root", -1, 0, 0, 0}, {"hand", 0, 10, 0, 0}}));
    }
    ~WatchedSkeleton() override { m_gone = true; }

private:
    bool& m_gone;
};

D3DXVECTOR3 Translation(const D3DXMATRIX& m) { return {m.m[3][0], m.m[3][1], m.m[3][2]}; }

}  // namespace

TEST(ModelTest, ModelsPoseTheVerySkeletonTheyAreGiven)
{
    CMesh mesh;
    mesh.LoadFromMemory(QuadMsh({{-1, -1, 1, 1, 0, 0xFFFFFFFF, kMaterialBlend}}));
    mesh.PostLoad();
    bool gone = false;
    CHierarchy* const skeleton = new WatchedSkeleton(gone);  // as loaded: one reference, the caller's
    CRenderQueue queue;
    CModelNode* const body = CreateModel(&mesh, skeleton);
    CModelNode* const twin = CreateModel(&mesh, skeleton);
    auto part = std::make_unique<CModelInstance>(&mesh, body->GetInstance().GetSkeleton());
    for (CHierarchy* held : {body->GetInstance().GetSkeleton(), twin->GetInstance().GetSkeleton(), part->GetSkeleton()})
        EXPECT_EQ(held, skeleton);
    EXPECT_EQ(skeleton->GetRefCount(), 4);

    // The body's update poses the bones that the caller and the part read,
    // with the bone scale the caller set.
    queue.GetRoot()->AddChild(body);
    body->SetObjectPositionXYZ(5, 0, 0);
    skeleton->FindBone("hand")->shapeScale = {2, 2, 2};
    queue.UpdateScene();
    EXPECT_EQ(Translation(skeleton->FindBone("hand")->world), D3DXVECTOR3(15, 0, 0));
    EXPECT_EQ(&part->GetSkeleton()->GetBone(1), skeleton->FindBone("hand"));
    EXPECT_FLOAT_EQ(part->GetSkeleton()->GetBone(1).world.m[1][1], 2);

    // It lives while anyone holds it, whoever lets go first.
    ReleaseResource(skeleton);
    delete twin;
    part.reset();
    EXPECT_FALSE(gone);
    EXPECT_EQ(skeleton->GetRefCount(), 1);
    queue.ClearScene();
    EXPECT_TRUE(gone);
    EXPECT_EQ(mesh.GetRefCount(), 1);
}

TEST(ModelTest, ModelWithoutAMeshPosesItsSkeletonAndDrawsNothing)
{
    CHierarchy skeleton;
    skeleton.LoadFromMemory(modelgen::WriteHrc({{"root", -1, 0, 0, 0}, {"hand", 0, 10, 0, 0}}));
    CRenderQueue queue;
    CModelNode* const figure = CreateModel(nullptr, &skeleton, 0);
    queue.GetRoot()->AddChild(figure);
    CModelInstance& instance = figure->GetInstance();
    EXPECT_EQ(instance.GetMesh(), nullptr);
    EXPECT_EQ(instance.GetSubsetCount(), 0u);
    instance.SetTexture(3);
    instance.SetSubsetUVScroll(0, 0, 2);
    EXPECT_TRUE(instance.GetControllers().empty());

    // Something hung on it follows by its own offset, which the transform
    // pass leaves to whoever placed it.
    auto* follower = new CSceneNode;
    EXPECT_EQ(follower->m_baseOffset, D3DXVECTOR3());
    follower->m_baseOffset = {1, 0, 2};
    figure->AddChild(follower);
    figure->SetObjectPositionXYZ(0, 0, 4);
    queue.UpdateScene();
    queue.Render();
    EXPECT_EQ(Translation(skeleton.FindBone("hand")->world), D3DXVECTOR3(10, 0, 4));
    EXPECT_EQ(follower->m_worldPosition, D3DXVECTOR3(0, 0, 4));
    EXPECT_EQ(follower->m_baseOffset, D3DXVECTOR3(1, 0, 2));
    for (int b = 0; b < 4; ++b)
        EXPECT_TRUE(queue.GetBucket(b).empty()) << b;
    instance.Draw();
    instance.DrawNow();
    queue.ClearScene();
    EXPECT_EQ(skeleton.GetRefCount(), 1);
}

TEST(ModelTest, WorldMatrixSetOnTheNodeHoldsUntilTheNodeIsMarkedDirty)
{
    CHierarchy skeleton;
    skeleton.LoadFromMemory(modelgen::WriteHrc({{"root", -1, 0, 0, 0}}));
    D3DXMATRIX placed;
    D3DXMatrixTranslation(&placed, 7, 8, 9);

    // Outside the scene graph, updated by its owner: a fresh node is dirty,
    // and its own update keeps the matrix set on it all the same.
    std::unique_ptr<CModelNode> loose(CreateModel(nullptr, &skeleton));
    loose->SetWorldMatrix(placed);
    for (int frame = 0; frame < 2; ++frame) {
        loose->Update();
        EXPECT_EQ(Translation(loose->GetWorld()), D3DXVECTOR3(7, 8, 9));
        EXPECT_EQ(Translation(skeleton.GetBone(0).world), D3DXVECTOR3(7, 8, 9));
    }
    loose.reset();

    // In the graph it holds through clean passes; a setter's change wins.
    CRenderQueue queue;
    CModelNode* const node = CreateModel(nullptr, &skeleton);
    queue.GetRoot()->AddChild(node);
    queue.UpdateScene();
    node->SetWorldMatrix(placed);
    queue.UpdateScene();
    EXPECT_EQ(Translation(node->GetWorld()), D3DXVECTOR3(7, 8, 9));
    node->SetObjectPositionXYZ(1, 2, 3);
    queue.UpdateScene();
    EXPECT_EQ(Translation(node->GetWorld()), D3DXVECTOR3(1, 2, 3));
    EXPECT_EQ(Translation(skeleton.GetBone(0).world), D3DXVECTOR3(1, 2, 3));
}

TEST(ModelTest, TreePartCollectsTheTrianglesOfVisibleBoxesOnce)
{
    // Four triangles, subsets {0, 1} and {2, 3}. Leaves 1 and 2 lie ahead of
    // a camera looking down +z and share triangle 0; leaf 3 lies behind it.
    CTreeMeshPart part;
    part.m_kind = CMeshPart::kTree;
    part.m_vertexStride = 12;
    part.m_vertices.assign(12 * 12, 0);
    for (const std::uint16_t i : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}) {
        part.m_indices.push_back(std::uint8_t(i));
        part.m_indices.push_back(0);
    }
    part.m_materials.resize(1);
    part.m_subsets = {{0, 0, 2, 0, 6, {0}}, {0, 2, 2, 6, 6, {0}}};
    part.m_triangleNumbers = {0, 2, 0, 1, 3};
    const auto box = [](STreeNode& n, float z0, float z1) {
        const float b[6] = {-1, -1, z0, 1, 1, z1};
        std::copy(b, b + 6, n.box);
    };
    part.m_nodes.resize(4);
    box(part.m_nodes[0], -1000, 1000);
    part.m_nodes[0].children[0] = 1;
    part.m_nodes[0].children[3] = 2;
    part.m_nodes[0].children[7] = 3;
    box(part.m_nodes[1], 99, 101);
    part.m_nodes[1].firstEntry = 0;
    part.m_nodes[1].entryCount = 2;  // triangles 0 and 2
    box(part.m_nodes[2], 199, 201);
    part.m_nodes[2].firstEntry = 2;
    part.m_nodes[2].entryCount = 1;  // triangle 0 again
    box(part.m_nodes[3], -201, -199);
    part.m_nodes[3].firstEntry = 3;
    part.m_nodes[3].entryCount = 2;  // triangles 1 and 3
    part.Prepare();
    part.CreateBuffers();

    CCamera camera;
    camera.InitFixed({0, 0, 0}, {0, 0, 1});
    CCameraMgr cameras;
    cameras.ChangeCamera(&camera);
    cameras.Update();
    EXPECT_TRUE(part.UpdateVisibility());
    EXPECT_EQ(part.m_subsets[0].triangleCount, 1u);
    EXPECT_EQ(part.m_subsets[0].firstTriangle, 0u);
    EXPECT_EQ(part.m_subsets[0].lowestVertex, 0u);
    EXPECT_EQ(part.m_subsets[0].vertexCount, 3u);
    EXPECT_EQ(part.m_subsets[1].triangleCount, 1u);
    EXPECT_EQ(part.m_subsets[1].firstTriangle, 1u);
    EXPECT_EQ(part.m_subsets[1].lowestVertex, 6u);
    EXPECT_EQ(part.m_subsets[1].vertexCount, 3u);
    const std::vector<std::uint16_t> want0{0, 1, 2}, want1{6, 7, 8};
    EXPECT_EQ(part.m_visible[0], want0);
    EXPECT_EQ(part.m_visible[1], want1);

    // Turned round: only the leaf behind is in view.
    CCamera back;
    back.InitFixed({0, 0, 0}, {0, 0, -1});
    cameras.ChangeCamera(&back);
    cameras.Update();
    EXPECT_TRUE(part.UpdateVisibility());
    EXPECT_EQ(part.m_subsets[0].triangleCount, 1u);  // triangle 1
    EXPECT_EQ(part.m_subsets[0].lowestVertex, 3u);
    EXPECT_EQ(part.m_subsets[1].triangleCount, 1u);  // triangle 3
    EXPECT_EQ(part.m_subsets[1].firstTriangle, 1u);

    // Looking up, nothing is in view: empty subsets, still true.
    CCamera up;
    up.InitFixed({0, 0, 0}, {0, 1, 0.001f});
    cameras.ChangeCamera(&up);
    cameras.Update();
    EXPECT_TRUE(part.UpdateVisibility());
    for (const SSubset& s : part.m_subsets) {
        EXPECT_EQ(s.triangleCount, 0u);
        EXPECT_EQ(s.lowestVertex, 0u);
        EXPECT_EQ(s.vertexCount, 0u);
    }
}
