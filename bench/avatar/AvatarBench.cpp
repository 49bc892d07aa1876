// CPU time per frame of dressed avatars: six figures (a stage) and sixteen
// (a full room), each wearing face, hair, coat, trousers, gloves and shoes
// on its own skeleton and dancing. "Update" is the transform pass alone
// (animation, bone matrices, blinking); "Draw" adds the queue's submission
// and drawing on a small window (skipped without an X display).
#include "System/Hierarchy.h"
#include "System/Mesh.h"
#include "System/Motion.h"
#include "System/RenderQueue.h"
#include "System/RenderSysD3D.h"
#include "System/Timer.h"
#include "bench/support/BenchWindow.h"
#include "platform/Window.h"
#include "tools/modelgen/ModelWriter.h"
#include "world/Avatar.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

namespace b = modelgen;

// The six garments of a dressed figure, as meshes of their own.
std::vector<CMesh*> Garments()
{
    // One inner list per garment. A garment's position here becomes its slot index in
    // DressAvatars, whose slot table has six elements, so a seventh garment would need a longer
    // table there.
    const std::vector<std::vector<b::BoxDesc>> boxes = {
        {{b::kHead, 0, 12, -1, 21, 25, 23}},
        {{b::kHead, 0, 24, 2, 24, 8, 26}, {b::kHead, 0, 14, 9, 24, 18, 8}},
        {{b::kSpine, 0, 22, 0, 40, 46, 24}, {b::kLUpperArm, 0, -13, 0, 12, 30, 12},
         {b::kRUpperArm, 0, -13, 0, 12, 30, 12}, {b::kLForearm, 0, -13, 0, 8, 28, 8},
         {b::kRForearm, 0, -13, 0, 8, 28, 8}},
        {{b::kPelvis, 0, 2, 0, 36, 18, 22}, {b::kLThigh, 0, -22, 0, 16, 47, 16}, {b::kRThigh, 0, -22, 0, 16, 47, 16},
         {b::kLCalf, 0, -23, 0, 11, 46, 11}, {b::kRCalf, 0, -23, 0, 11, 46, 11}},
        {{b::kLHand, 0, -4, 0, 8, 10, 8}, {b::kRHand, 0, -4, 0, 8, 10, 8}},
        {{b::kLCalf, 0, -46, -4, 12, 8, 22}, {b::kRCalf, 0, -46, -4, 12, 8, 22}},
    };
    std::vector<CMesh*> meshes;
    for (const auto& part : boxes) {
        // The caller owns the returned meshes and gives them up through ReleaseResource.
        CMesh* mesh = new CMesh;
        mesh->LoadFromMemory(b::WriteBoxMsh(part, "", 0));
        mesh->PostLoad();
        meshes.push_back(mesh);
    }
    return meshes;
}

// Dressed, dancing avatars under the queue's root.
void DressAvatars(CRenderQueue& queue, std::size_t count, const std::vector<CMotion*>& dances)
{
    // The skeleton is encoded once and loaded afresh for each avatar, so every figure has its own
    // bones, while the garment meshes are shared by all.
    const auto image = b::WriteHrc(b::SampleBones());
    const std::vector<CMesh*> garments = Garments();
    const int slots[6] = {0, 1, 2, 3, 4, 5};
    for (std::size_t i = 0; i < count; ++i) {
        auto* skeleton = new CHierarchy;
        skeleton->LoadFromMemory(image);
        CAvatar* avatar = NewAvatar(skeleton);
        // Gives up this function's own reference; the avatar keeps using the skeleton and has to
        // hold it itself.
        ReleaseResource(skeleton);
        for (std::size_t g = 0; g < garments.size(); ++g)
            avatar->SetPart(slots[g], garments[g], false);
        // The second factor cycles through 0.8 to 1.2 in steps of 0.1; avatar 7 gets 1.0.
        avatar->SetBodyShape(1.0f, 0.8f + 0.1f * float(i % 5));
        avatar->StartBlink(0, int(i % 2));
        // Rows of eight, 60 apart and centred on x = 0, with 80 between rows: avatar 9 stands at x
        // = -150, z = 80.
        avatar->SetObjectPositionXYZ(float(i % 8) * 60 - 210, 0, float(i / 8) * 80);
        // The dances are dealt out in turn. The list must not be empty, or the modulo divides by
        // zero.
        avatar->PlayMotion(dances[i % dances.size()], true, false, 0, 0);
        queue.GetRoot()->AddChild(avatar);
    }
    // Released only once every avatar has been given its parts.
    for (CMesh* mesh : garments)
        ReleaseResource(mesh);
}

// The caller owns the motions and releases them after the scene that plays them has been cleared.
std::vector<CMotion*> Dances()
{
    std::vector<CMotion*> dances;
    for (const auto& d : b::SampleDances()) {
        dances.push_back(new CMotion);
        dances.back()->LoadFromMemory(b::WriteMot(d));
    }
    return dances;
}

void UpdateAvatars(benchmark::State& state)
{
    CFrameTimer timer;
    CRenderQueue queue;
    const auto dances = Dances();
    // Building the scene stays outside the timed loop; the benchmark's argument is the number of
    // avatars.
    DressAvatars(queue, static_cast<std::size_t>(state.range(0)), dances);
    for (auto _ : state) {
        timer.Tick();
        queue.UpdateScene();
        // Reads a result of the update so that the compiler has to keep it. It needs at least one
        // avatar under the root.
        benchmark::DoNotOptimize(queue.GetRoot()->GetFirstChild()->m_worldPosition);
    }
    state.SetLabel("per frame");
    // The avatars go first, since they are still playing the motions released next.
    queue.ClearScene();
    for (CMotion* m : dances)
        ReleaseResource(m);
}

void DrawAvatars(benchmark::State& state)
{
    platform::Window window;
    if (!bench_support::OpenBenchWindow(state, window))
        return;
    {
        // The inner scope makes the queue, the renderer and the timer end, in that order, before
        // the window they draw on is destroyed.
        CFrameTimer timer;
        CRenderSysD3D render;
        render.InitializeOn(window, 320, 240, true);
        CRenderQueue queue;
        const auto dances = Dances();
        DressAvatars(queue, static_cast<std::size_t>(state.range(0)), dances);
        D3DXMATRIX view, projection;
        // The camera stands 500 in front of the first row, looking slightly down. The second row,
        // at z = 80, is still well inside the far plane of 3000, and the 4:3 aspect matches the
        // 320 x 240 target.
        const D3DXVECTOR3 eye(0, 120, -500), at(0, 80, 0), up(0, 1, 0);
        D3DXMatrixLookAtLH(&view, &eye, &at, &up);
        D3DXMatrixPerspectiveFovLH(&projection, 3.14159265f / 4, 4.0f / 3, 10.0f, 3000.0f);
        for (auto _ : state) {
            timer.Tick();
            // The scene is updated before drawing begins, so the queue renders this frame's poses;
            // the camera matrices are set before Render uses them.
            queue.UpdateScene();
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
        // Clears the scene while the renderer is still up, then releases the motions, and shuts
        // the device down last.
        queue.ClearScene();
        for (CMotion* m : dances)
            ReleaseResource(m);
        render.Shutdown();
    }
    window.Destroy();
}

} // namespace

BENCHMARK(UpdateAvatars)->Arg(6)->Arg(16)->Unit(benchmark::kMicrosecond);
BENCHMARK(DrawAvatars)->Arg(6)->Arg(16)->Unit(benchmark::kMicrosecond);
