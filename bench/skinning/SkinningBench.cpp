// CPU time per frame of the sample figure: animating (every figure advances
// its controller by one 16 ms frame and rebuilds its bone world matrices)
// and, separately, drawing the posed figures through the render queue on a
// small window (skipped without an X display). Six figures is a stage,
// sixteen a full room.
#include "System/AnimController.h"
#include "System/Hierarchy.h"
#include "System/Model.h"
#include "System/Motion.h"
#include "System/RenderQueue.h"
#include "System/RenderSysD3D.h"
#include "platform/Window.h"
#include "tools/modelgen/ModelWriter.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

void AnimateFigures(benchmark::State& state)
{
    const auto count = static_cast<std::size_t>(state.range(0));
    const auto dances = modelgen::SampleDances();
    std::vector<std::unique_ptr<CMotion>> motions;
    for (const auto& d : dances) {
        motions.push_back(std::make_unique<CMotion>());
        motions.back()->LoadFromMemory(modelgen::WriteMot(d));
    }
    const auto image = modelgen::WriteHrc(modelgen::SampleBones());
    std::vector<std::unique_ptr<CHierarchy>> figures;
    for (std::size_t i = 0; i < count; ++i) {
        figures.push_back(std::make_unique<CHierarchy>());
        figures.back()->LoadFromMemory(image);
        figures.back()->GetAnimController()->Play(motions[i % motions.size()].get(), false, 0, 0);
    }
    D3DXMATRIX model;
    for (auto _ : state) {
        for (auto& f : figures) {
            f->GetAnimController()->Update(16);
            f->UpdateWorld(model);
        }
        benchmark::DoNotOptimize(figures.front()->GetBone(1).world);
    }
    state.SetLabel("per frame");
}

// The frame after the transform pass: submitting, the state changes and the
// draw calls of every figure's eleven boxes, then the device's flush.
void DrawFigures(benchmark::State& state)
{
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        state.SkipWithError("no X display");
        return;
    }
    platform::Window window;
    if (!platform::InitVideo() ||
        !window.Create("bench", "bench", 0, 0, 320, 240, platform::Window::Style::Captioned, nullptr)) {
        state.SkipWithError("no window");
        return;
    }
    {
        CRenderSysD3D render;
        render.InitializeOn(window, 320, 240, true);
        CRenderQueue queue;
        CMesh body;
        body.LoadFromMemory(modelgen::WriteBoxMsh(modelgen::SampleBodyBoxes(), "", 0));
        body.PostLoad();
        CHierarchy skeleton;
        skeleton.LoadFromMemory(modelgen::WriteHrc(modelgen::SampleBones()));
        CMotion dance;
        dance.LoadFromMemory(modelgen::WriteMot(modelgen::SampleDances()[0]));
        const auto count = static_cast<int>(state.range(0));
        for (int i = 0; i < count; ++i) {
            // Each figure on a copy of its own, as the resource cache hands
            // them out: figures that share a skeleton share one pose.
            CHierarchy* const own = skeleton.Clone();
            CModelNode* const node = CreateModel(&body, own);
            ReleaseResource(own);
            node->SetObjectPositionXYZ(float(i % 8) * 60 - 210, 0, float(i / 8) * 80);
            node->PlayMotion(&dance, true, false, 0, 0);
            queue.GetRoot()->AddChild(node);
        }
        D3DXMATRIX view, projection;
        const D3DXVECTOR3 eye(0, 120, -500), at(0, 80, 0), up(0, 1, 0);
        D3DXMatrixLookAtLH(&view, &eye, &at, &up);
        D3DXMatrixPerspectiveFovLH(&projection, 3.14159265f / 4, 4.0f / 3, 10.0f, 3000.0f);
        queue.UpdateScene();
        for (auto _ : state) {
            render.BeginScene();
            render.Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f);
            render.SetViewMatrix(view);
            render.SetProjectionMatrix(&projection);
            render.SetAmbient(200, 200, 200);
            queue.Render();
            render.EndScene();
            render.SwapBuffers();
        }
        state.SetLabel("per frame");
        queue.ClearScene();
        render.Shutdown();
    }
    window.Destroy();
}

// The sample figure as one skinned part: each box's vertices moved into
// model space by its bone's bind pose and bound to that bone with weight 1.
std::unique_ptr<CSkinnedMeshPart> SkinnedFigure(const CMeshPart& rigid, CHierarchy& skeleton)
{
    skeleton.UpdateWorld(D3DXMATRIX());
    auto part = std::make_unique<CSkinnedMeshPart>();
    part->m_kind = CMeshPart::kSkinned;
    part->m_influences = 2;
    part->m_vertexFormat = D3DFVF_XYZB2 | D3DFVF_LASTBETA_UBYTE4 | D3DFVF_NORMAL;
    part->m_vertexStride = 32;
    part->m_indices = rigid.m_indices;
    part->m_indexSize = rigid.m_indexSize;
    part->m_materials.resize(1);
    part->m_materials[0].material = rigid.m_materials[0].material;
    part->m_boneSlots = 1;
    part->m_subsets = rigid.m_subsets;
    part->m_vertices.resize(std::size_t(rigid.GetVertexCount()) * 32);
    for (const SSubset& s : part->m_subsets) {
        const D3DXMATRIX& bind = skeleton.GetBone(std::uint32_t(s.bones[0])).world;
        for (std::uint32_t v = s.lowestVertex; v < s.lowestVertex + s.vertexCount; ++v) {
            D3DXVECTOR3 p, n;
            std::memcpy(&p, rigid.m_vertices.data() + v * 24, 12);
            std::memcpy(&n, rigid.m_vertices.data() + v * 24 + 12, 12);
            D3DXVec3TransformCoord(&p, &p, &bind);
            D3DXVec3TransformNormal(&n, &n, &bind);
            std::uint8_t* out = part->m_vertices.data() + v * 32;
            const float weight = 1;
            const std::uint32_t slots = 0;
            std::memcpy(out, &p, 12);
            std::memcpy(out + 12, &weight, 4);
            std::memcpy(out + 16, &slots, 4);
            std::memcpy(out + 20, &n, 12);
        }
    }
    for (std::uint32_t b = 0; b < skeleton.GetBoneCount(); ++b) {
        part->m_boneMap.push_back(b);
        part->m_offsets.emplace_back();
        D3DXMatrixInverse(&part->m_offsets.back().m, nullptr, &skeleton.GetBone(b).world);
    }
    part->CreateBuffers();
    return part;
}

// Animation, CPU skinning and drawing of skinned figures: the device has no
// blend matrices, so every draw blends its vertices on the CPU.
void SkinAndDrawFigures(benchmark::State& state)
{
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        state.SkipWithError("no X display");
        return;
    }
    platform::Window window;
    if (!platform::InitVideo() ||
        !window.Create("bench", "bench", 0, 0, 320, 240, platform::Window::Style::Captioned, nullptr)) {
        state.SkipWithError("no window");
        return;
    }
    {
        CRenderSysD3D render;
        render.InitializeOn(window, 320, 240, true);
        CMesh body;
        body.LoadFromMemory(modelgen::WriteBoxMsh(modelgen::SampleBodyBoxes(), "", 0));
        body.PostLoad();
        CMotion dance;
        dance.LoadFromMemory(modelgen::WriteMot(modelgen::SampleDances()[0]));
        const auto image = modelgen::WriteHrc(modelgen::SampleBones());
        CHierarchy bindPose;
        bindPose.LoadFromMemory(image);
        const auto part = SkinnedFigure(body.GetPart(0), bindPose);
        const auto count = static_cast<std::size_t>(state.range(0));
        std::vector<std::unique_ptr<CHierarchy>> figures;
        std::vector<D3DXMATRIX> places(count);
        for (std::size_t i = 0; i < count; ++i) {
            figures.push_back(std::make_unique<CHierarchy>());
            figures.back()->LoadFromMemory(image);
            figures.back()->GetAnimController()->Play(&dance, false, 0, 0);
            D3DXMatrixTranslation(&places[i], float(i % 8) * 60 - 210, 0, float(i / 8) * 80);
        }
        D3DXMATRIX view, projection;
        const D3DXVECTOR3 eye(0, 120, -500), at(0, 80, 0), up(0, 1, 0);
        D3DXMatrixLookAtLH(&view, &eye, &at, &up);
        D3DXMatrixPerspectiveFovLH(&projection, 3.14159265f / 4, 4.0f / 3, 10.0f, 3000.0f);
        for (auto _ : state) {
            render.BeginScene();
            render.Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f);
            render.SetViewMatrix(view);
            render.SetProjectionMatrix(&projection);
            render.SetAmbient(200, 200, 200);
            for (std::size_t i = 0; i < count; ++i) {
                figures[i]->GetAnimController()->Update(16);
                figures[i]->UpdateWorld(places[i]);
                part->DrawAll(*figures[i]);
            }
            render.EndScene();
            render.SwapBuffers();
        }
        state.SetLabel("per frame");
        render.Shutdown();
    }
    window.Destroy();
}

}  // namespace

BENCHMARK(SkinAndDrawFigures)->Arg(6)->Arg(16)->Unit(benchmark::kMicrosecond);
BENCHMARK(DrawFigures)->Arg(6)->Arg(16)->Unit(benchmark::kMicrosecond);
BENCHMARK(AnimateFigures)->Arg(6)->Arg(16)->Unit(benchmark::kMicrosecond);
