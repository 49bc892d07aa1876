// Models drawn through the render queue on a real device: the sample figure
// posed by its skeleton, material controllers and the special subsets'
// render settings. Pictures are compared with tests/data references within
// a few levels per channel (GL rasterisation under Mesa is deterministic,
// the tolerance covers rounding in the lighting).
#include "System/AnimController.h"
#include "System/Hierarchy.h"
#include "System/Model.h"
#include "System/Motion.h"
#include "System/RenderQueue.h"
#include "System/RenderStateBatchMgrD3D.h"
#include "System/RenderSysD3D.h"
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

class ModelDrawTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        if (!HaveDisplay())
            GTEST_SKIP() << "no X display";
        ASSERT_TRUE(platform::InitVideo());
        ASSERT_TRUE(m_window.Create("3d", "3d", 0, 0, kSize, kSize, platform::Window::Style::Captioned, nullptr));
        m_render = std::make_unique<CRenderSysD3D>();
        m_render->InitializeOn(m_window, kSize, kSize, true);
        ASSERT_NE(m_render->GetDevice(), nullptr);
        m_queue = std::make_unique<CRenderQueue>();
        m_skeleton = std::make_unique<CHierarchy>();
        m_skeleton->LoadFromMemory(modelgen::WriteHrc(modelgen::SampleBones()));
    }
    void TearDown() override
    {
        render_test::KeepActualPictures();
        if (m_queue)
            m_queue->ClearScene();
        m_queue.reset();
        m_skeleton.reset();
        m_meshes.clear();
        if (m_render)
            m_render->Shutdown();
        m_render.reset();
        m_window.Destroy();
        TempDirTest::TearDown();
    }
    CMesh* Mesh(const std::vector<std::uint8_t>& bytes)
    {
        auto mesh = std::make_unique<CMesh>();
        mesh->LoadFromMemory(bytes);
        mesh->PostLoad();
        m_meshes.push_back(std::move(mesh));
        return m_meshes.back().get();
    }
    CModelNode* Add(CMesh* mesh)
    {
        CModelNode* const node = CreateModel(mesh, m_skeleton.get());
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

    platform::Window m_window;
    std::unique_ptr<CRenderSysD3D> m_render;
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
