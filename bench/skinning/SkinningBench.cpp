// CPU time per frame of the sample figure: animating (every figure advances
// its controller by one 16 ms frame and rebuilds its bone world matrices)
// and, separately, drawing the posed figures through the render queue on a
// small window, and animating, skinning and drawing skinned figures of four
// subsets each (the drawing ones are skipped without an X display). Six
// figures is a stage, sixteen a full room. The dressed figures of the
// sample installation (a skinned body and garments, six parts a figure)
// are measured beside the box figures in the same run. Drawn frames end in glFinish, so
// the software rasteriser's work is not carried into the next frame; the
// CPU column is the main thread's.
#include "System/AnimController.h"
#include "System/Hierarchy.h"
#include "System/Model.h"
#include "System/Motion.h"
#include "System/RenderQueue.h"
#include "System/RenderSysD3D.h"
#include "bench/support/BenchWindow.h"
#include "platform/Window.h"
#include "tools/modelgen/ModelWriter.h"
#include "tools/modelgen/Motions.h"
#include "tools/modelgen/Wardrobe.h"

#include <benchmark/benchmark.h>

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

double Smallest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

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
    platform::Window window;
    if (!bench_support::OpenBenchWindow(state, window))
        return;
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
            glFinish();
        }
        state.SetLabel("per frame");
        queue.ClearScene();
        render.Shutdown();
    }
    window.Destroy();
}

// The sample figure as one skinned part of four subsets (trunk and head,
// each arm, the legs), each with a palette of up to four bones: every box's
// vertices moved into model space by its bone's bind pose and bound with
// weight 1 to that bone's slot in its subset's palette.
constexpr std::uint32_t kPaletteSlots = 4;

std::unique_ptr<CSkinnedMeshPart> SkinnedFigure(const CMeshPart& rigid, CHierarchy& skeleton)
{
    // The rigid part has one subset a box, in the sample's box order.
    static const std::vector<std::vector<std::uint32_t>> kGroups = {{0, 1, 2}, {3, 4}, {5, 6}, {7, 8, 9, 10}};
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
    part->m_boneSlots = kPaletteSlots;
    part->m_vertices.resize(std::size_t(rigid.GetVertexCount()) * 32);
    for (const auto& group : kGroups) {
        const SSubset& first = rigid.m_subsets[group.front()];
        const SSubset& last = rigid.m_subsets[group.back()];
        SSubset subset;
        subset.firstTriangle = first.firstTriangle;
        subset.triangleCount = last.firstTriangle + last.triangleCount - first.firstTriangle;
        subset.lowestVertex = first.lowestVertex;
        subset.vertexCount = last.lowestVertex + last.vertexCount - first.lowestVertex;
        subset.bones.assign(kPaletteSlots, -1);
        for (std::uint32_t slot = 0; slot < group.size(); ++slot) {
            const SSubset& box = rigid.m_subsets[group[slot]];
            subset.bones[slot] = box.bones[0];
            const D3DXMATRIX& bind = skeleton.GetBone(std::uint32_t(box.bones[0])).world;
            for (std::uint32_t v = box.lowestVertex; v < box.lowestVertex + box.vertexCount; ++v) {
                D3DXVECTOR3 p, n;
                std::memcpy(&p, rigid.m_vertices.data() + v * 24, 12);
                std::memcpy(&n, rigid.m_vertices.data() + v * 24 + 12, 12);
                D3DXVec3TransformCoord(&p, &p, &bind);
                D3DXVec3TransformNormal(&n, &n, &bind);
                std::uint8_t* out = part->m_vertices.data() + v * 32;
                const float weight = 1;
                const std::uint32_t slots = slot;
                std::memcpy(out, &p, 12);
                std::memcpy(out + 12, &weight, 4);
                std::memcpy(out + 16, &slots, 4);
                std::memcpy(out + 20, &n, 12);
            }
        }
        part->m_subsets.push_back(subset);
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
    platform::Window window;
    if (!bench_support::OpenBenchWindow(state, window))
        return;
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
        const std::uint64_t before = render.GetDevice()->GetCounters().draws;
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
            glFinish();
        }
        state.counters["draws_per_frame"] =
            double(render.GetDevice()->GetCounters().draws - before) / double(state.iterations());
        state.SetLabel("per frame");
        render.Shutdown();
    }
    window.Destroy();
}

// The sample man in the built-in outfit with face, trousers and hands of
// their own: six skinned parts over his skeleton, dancing the first dance,
// blended on the CPU and drawn.
void SkinAndDrawDressedFigures(benchmark::State& state)
{
    platform::Window window;
    if (!bench_support::OpenBenchWindow(state, window))
        return;
    {
        namespace fig = modelgen::figure;
        CRenderSysD3D render;
        render.InitializeOn(window, 320, 240, true);
        const fig::Skeleton& skeleton = fig::FigureSkeleton(true);
        std::vector<std::unique_ptr<CMesh>> parts;
        std::size_t vertices = 0;
        for (const std::int32_t id : {900001, 1449, 1450, 1451, 900005, 1452}) {
            for (const fig::WardrobeItem& item : fig::Wardrobe()) {
                if (item.id != id)
                    continue;
                parts.push_back(std::make_unique<CMesh>());
                parts.back()->LoadFromMemory(
                    modelgen::WriteSkinnedMsh(fig::BuildPieces(skeleton, item.pieces, item.materials), skeleton.bind));
                parts.back()->PostLoad();
                vertices += parts.back()->GetPart(0).GetVertexCount();
            }
        }
        CMotion dance;
        dance.LoadFromMemory(modelgen::WriteMot(fig::SampleFigureMotion(skeleton, fig::SampleDance(1, true))));
        const auto image = modelgen::WriteSkeleton(skeleton.bones);
        const auto count = static_cast<std::size_t>(state.range(0));
        std::vector<std::unique_ptr<CHierarchy>> figures;
        std::vector<D3DXMATRIX> places(count);
        for (std::size_t i = 0; i < count; ++i) {
            figures.push_back(std::make_unique<CHierarchy>());
            figures.back()->LoadFromMemory(image);
            figures.back()->GetAnimController()->Play(&dance, false, 0, 0);
            D3DXMatrixTranslation(&places[i], float(i % 8) * 24 - 84, 0, float(i / 8) * 30);
        }
        D3DXMATRIX view, projection;
        const D3DXVECTOR3 eye(0, 48, -200), at(0, 32, 0), up(0, 1, 0);
        D3DXMatrixLookAtLH(&view, &eye, &at, &up);
        D3DXMatrixPerspectiveFovLH(&projection, 3.14159265f / 4, 4.0f / 3, 10.0f, 3000.0f);
        const std::uint64_t before = render.GetDevice()->GetCounters().draws;
        for (auto _ : state) {
            render.BeginScene();
            render.Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f);
            render.SetViewMatrix(view);
            render.SetProjectionMatrix(&projection);
            render.SetAmbient(200, 200, 200);
            for (std::size_t i = 0; i < count; ++i) {
                figures[i]->GetAnimController()->Update(16);
                figures[i]->UpdateWorld(places[i]);
                for (const auto& mesh : parts)
                    mesh->GetPart(0).DrawAll(*figures[i]);
            }
            render.EndScene();
            render.SwapBuffers();
            glFinish();
        }
        state.counters["draws_per_frame"] =
            double(render.GetDevice()->GetCounters().draws - before) / double(state.iterations());
        state.counters["vertices_per_figure"] = double(vertices);
        state.SetLabel("per frame");
        render.Shutdown();
    }
    window.Destroy();
}

}  // namespace

BENCHMARK(SkinAndDrawDressedFigures)->Arg(6)->Arg(16)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", Smallest);
BENCHMARK(SkinAndDrawFigures)->Arg(6)->Arg(16)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", Smallest);
BENCHMARK(DrawFigures)->Arg(6)->Arg(16)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", Smallest);
BENCHMARK(AnimateFigures)->Arg(6)->Arg(16)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", Smallest);
